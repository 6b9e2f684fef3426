// The toolkit's start-up, window, screen snapshot, cursor and sound routines.
#pragma once

#include <cstdint>

#include "engine/cells/short_str.h"

namespace vorn {

// The console window in force when the toolkit started, in screen columns and rows from 1.
struct StartWindow {
  uint8_t X1 = 1, Y1 = 1, X2 = 80, Y2 = 25;
};
extern StartWindow StartWin;

enum class BannerVariant { kV114Minus, kV113Plus };  // Brenik; Lintar, Lintar2 and Dendrow

// The toolkit's start-up step: records StartWin and writes the banner line.
void ToolkitStartUp(BannerVariant variant);
void RestoreWindow();

struct ScreenSave {
  uint8_t* Page1 = nullptr;  // rows 1 to 25
  uint8_t* Page2 = nullptr;  // rows 26 to 50, when the window reaches below row 26
  uint8_t Attr = 0;
  uint8_t Col = 0;
  uint8_t Row = 0;

  bool Init();
  void Restore();
  void Done();
};

void CursorOn();
void CursorOff();

// When true, Beep and Chirp return at once, without sound and without waiting.
inline bool SoundsOff = false;
constexpr uint8_t ChirpStepMs = 1;  // how long each tone of Chirp lasts
void Beep(uint16_t duration_ms, uint16_t hz);
void Chirp(uint16_t from, uint16_t to);

extern const ShortStr OnOffText[4];  // "OFF", "ON", "NO", "YES"

}  // namespace vorn
