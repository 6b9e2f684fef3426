// The toolkit's start-up, window, screen snapshot, cursor and sound routines.
#include "engine/toolkit/toolkit.h"

#include <cstring>

#include "engine/dos/console.h"
#include "engine/dos/machine.h"
#include "engine/dos/system.h"

namespace vorn {

// Records the console window at start-up, takes and puts back snapshots of the screen, and sounds
// tones. ToolkitStartUp has to run before RestoreWindow, which would otherwise set the default
// window held in StartWin. In a ScreenSave, Init copies the cells into allocated blocks and
// Restore copies them back along with colour and cursor. Beep and Chirp hold the program until
// their tones are over.
StartWindow StartWin;

const ShortStr OnOffText[4] = {"OFF", "ON", "NO", "YES"};

namespace {
constexpr uint32_t kPageBytes = 4000;

// The window test: the current window ends on row 27 or lower.
bool TallWindow() {
  return M().screen.WindowBottom() - 1 > 25;
}
}  // namespace

void ToolkitStartUp(BannerVariant variant) {
  Screen& screen = M().screen;
  StartWin.X1 = static_cast<uint8_t>(screen.WindowLeft());
  StartWin.Y1 = static_cast<uint8_t>(screen.WindowTop());
  StartWin.X2 = static_cast<uint8_t>(screen.WindowRight());
  StartWin.Y2 = static_cast<uint8_t>(screen.WindowBottom());
  // The banner is written in the colour of the cell under the cursor; the mask drops bit 7, the
  // blink bit of a text-mode attribute.
  TextAttr = screen.At(screen.CursorScreenColumn(), screen.CursorScreenRow()).attr & 0x7F;
  WriteText(variant == BannerVariant::kV114Minus ? "The \xFEVorn Engine v1.14-"
                                                 : "The \xFEVorn Engine v1.13+");
  WriteText("  (C) 1993-1997 Vorn");
  WriteLineEnd();
}

void RestoreWindow() {
  SetWindow(StartWin.X1, StartWin.Y1, StartWin.X2, StartWin.Y2);
}

bool ScreenSave::Init() {
  // Colour and cursor are recorded before memory is asked for, so they are set even when Init
  // returns false.
  Attr = TextAttr;
  Col = static_cast<uint8_t>(CursorColumn());
  Row = static_cast<uint8_t>(CursorRow());
  uint8_t* cells = M().screen.Bytes();
  if (LargestFreeBlock() <= kPageBytes) return false;
  Page1 = static_cast<uint8_t*>(GetBlock(kPageBytes));
  std::memcpy(Page1, cells, kPageBytes);
  if (!TallWindow()) return true;
  if (LargestFreeBlock() <= kPageBytes) {
    // A tall window is saved in two pages or not at all: the first is given back and its pointer
    // cleared, so that Restore does not copy from a freed block.
    FreeBlock(Page1, kPageBytes);
    Page1 = nullptr;
    return false;
  }
  Page2 = static_cast<uint8_t*>(GetBlock(kPageBytes));
  std::memcpy(Page2, cells + kPageBytes, kPageBytes);
  return true;
}

void ScreenSave::Restore() {
  TextAttr = Attr;
  MoveCursor(Col, Row);
  uint8_t* cells = M().screen.Bytes();
  if (Page1) std::memcpy(cells, Page1, kPageBytes);
  if (Page2 && TallWindow()) std::memcpy(cells + kPageBytes, Page2, kPageBytes);
}

void ScreenSave::Done() {
  if (Page1) FreeBlock(Page1, kPageBytes);
  Page1 = nullptr;
  if (Page2 && TallWindow()) {
    FreeBlock(Page2, kPageBytes);
    Page2 = nullptr;
  }
}

void CursorOn() {
  SetCursorShape(7, 8);
}
void CursorOff() {
  SetCursorShape(32, 0);
}

void Beep(uint16_t duration_ms, uint16_t hz) {
  if (SoundsOff) return;
  ToneOn(hz);
  DelayMs(duration_ms);
  ToneOff();
}

void Chirp(uint16_t from, uint16_t to) {
  if (SoundsOff) return;
  // The counter is 32-bit so that the loop ends when to is 65535; a 16-bit one would wrap to 0 and
  // go on.
  for (uint32_t i = from; i <= to; ++i) {
    auto step = static_cast<uint16_t>(i);
    // Step 100 plays 900, 1100, 200 and 1400 Hz.
    for (uint16_t hz : {static_cast<uint16_t>(1000 - step), static_cast<uint16_t>(1000 + step),
                        static_cast<uint16_t>(2 * step), static_cast<uint16_t>(1500 - step)}) {
      ToneOn(hz);
      DelayMs(ChirpStepMs);
    }
  }
  ToneOff();
}

}  // namespace vorn
