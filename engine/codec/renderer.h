// Draws the DOS screen on an ANSI terminal: given the screen and a shadow of what the terminal
// shows, produces the bytes that bring the terminal up to date. Only changed cells are sent, the
// cursor is moved only where the next cell is not where it stands, colours only when they
// change. Pure: bytes out, no I/O. The screen sits in the terminal's top left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/cells/screen.h"
#include "engine/codec/fixed_text.h"

namespace vorn {

// How the 16 DOS colours reach the terminal: as the terminal's own 16 colours, which each
// terminal theme maps to colours of its own, or as the exact colours of the VGA text palette
// in 24-bit SGR, for a terminal that takes them, so that the screen looks as it did on DOS.
enum class Palette : uint8_t { kTerminal16, kVga };

class Renderer {
 public:
  // A frame drawn from scratch stays below this, even with a cursor move and a full change of
  // 24-bit colours before every cell of the tallest screen (about 50 bytes a cell).
  static constexpr size_t kMaxFrameBytes = 1 << 18;

  explicit Renderer(Palette palette = Palette::kTerminal16);

  // Appends to `out` what makes the terminal show `screen` with its cursor: nothing when the
  // terminal already shows it. The cursor is hidden while cells are drawn. `Out` is std::string
  // or, where nothing may allocate (a signal handler), FixedText.
  template <class Out>
  void Render(const Screen& screen, Out& out);
  // The terminal's content, cursor and colours are no longer known: the next Render draws all.
  void Forget();

  // The SGR sequence for a DOS attribute from scratch ("\x1B[0;37;40m" for 7 in the terminal's
  // colours, "\x1B[0;38;2;170;170;170;48;2;0;0;0m" in the VGA colours).
  static std::string AttrSgr(uint8_t attr, Palette palette = Palette::kTerminal16);
  // The terminal's own cursor shape (DECSCUSR) for a DOS cursor of these scan lines.
  static int CursorStyle(uint8_t start_line, uint8_t end_line);

 private:
  template <class Out>
  void MoveTo(int col, int row, Out& out);
  template <class Out>
  void SetAttr(uint8_t attr, Out& out);

  Palette palette_;
  Cell shadow_[Screen::kMaxRows * Screen::kColumns];
  int shadow_rows_ = 0;  // 0: the shadow is not known
  // What the terminal is known to have; -1: not known.
  int col_ = -1, row_ = -1;  // where the next glyph lands
  int attr_ = -1;
  int cursor_style_ = -1;
  int cursor_shown_ = -1;
};

extern template void Renderer::Render(const Screen&, std::string&);
extern template void Renderer::Render(const Screen&, FixedText&);

}  // namespace vorn
