// The renderer checked by its effect: its bytes are replayed into a real terminal emulator
// (libvterm) and the emulator's cells, colours and cursor are compared with the DOS screen.
#include "engine/codec/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "engine/codec/cp437.h"

namespace vorn {

// Names the palette in test output, instead of the byte of the enum.
void PrintTo(Palette palette, std::ostream* out) {
  *out << (palette == Palette::kVga ? "VGA colours" : "the terminal's 16 colours");
}

namespace {

int AnsiOfDos(int dos) {
  return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2) | (dos & 8);
}

// The standard VGA text palette, in DOS order.
constexpr uint32_t kVgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Whether the emulator's colour is DOS colour `dos` as `palette` draws it: the terminal's own
// colour of that number, or exactly its VGA colour.
bool ShowsColour(const VTermColor& colour, int dos, Palette palette) {
  if (palette == Palette::kTerminal16) {
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == AnsiOfDos(dos);
  }
  uint32_t rgb = kVgaRgb[dos];
  return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == rgb >> 16 &&
         colour.rgb.green == ((rgb >> 8) & 0xFF) && colour.rgb.blue == (rgb & 0xFF);
}

std::string ColourText(const VTermColor& colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) return "index " + std::to_string(colour.indexed.idx);
  if (!VTERM_COLOR_IS_RGB(&colour)) return "default";
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.rgb.red, colour.rgb.green,
                colour.rgb.blue);
  return text;
}

class Emulator {
 public:
  explicit Emulator(int rows, Palette palette = Palette::kTerminal16)
      : rows_(rows), palette_(palette) {
    vt_ = vterm_new(rows, 100);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }

  void Replay(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Compares every cell of `screen` with the emulator's; reports the first few that differ.
  void ExpectShows(const Screen& screen, const std::string& when) {
    int faults = 0;
    for (int r = 1; r <= rows_ && faults < 5; ++r) {
      for (int c = 1; c <= Screen::kColumns && faults < 5; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
        Cell want = screen.At(c, r);
        std::string where = when + " at column " + std::to_string(c) + ", row " +
                            std::to_string(r) + ", char " + std::to_string(want.ch) + ", attr " +
                            std::to_string(want.attr);
        bool ok = cell.chars[0] == Cp437Glyph(want.ch) && cell.chars[1] == 0 &&
                  ShowsColour(cell.fg, want.attr & 0x0F, palette_) &&
                  ShowsColour(cell.bg, (want.attr >> 4) & 0x07, palette_) &&
                  cell.attrs.blink == ((want.attr & 0x80) ? 1u : 0u) && cell.attrs.bold == 0 &&
                  cell.attrs.reverse == 0 && cell.attrs.underline == 0;
        if (!ok) {
          ++faults;
          ADD_FAILURE() << where << ": terminal has U+" << std::hex << cell.chars[0] << std::dec
                        << " fg " << ColourText(cell.fg) << " bg " << ColourText(cell.bg)
                        << " blink " << cell.attrs.blink;
        }
      }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    EXPECT_EQ(pos.row + 1, screen.CursorScreenRow()) << when;
    EXPECT_EQ(pos.col + 1, screen.CursorScreenColumn()) << when;
    EXPECT_EQ(cursor_visible, !screen.CursorHidden()) << when;
  }

  bool cursor_visible = true;
  int cursor_shape = 0;

 private:
  int rows_;
  Palette palette_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// The tests that hold for both palettes, each run in each.
class RendererInPalette : public testing::TestWithParam<Palette> {};

// Every (character, attribute) pair of the 65536 appears in one of a series of full screens.
TEST_P(RendererInPalette, EveryCharacterInEveryAttributeFullAndIncremental) {
  Screen screen(50);
  Emulator term(50, GetParam());
  Renderer renderer(GetParam());
  constexpr int kCells = 50 * Screen::kColumns;
  for (int frame = 0; frame * kCells < 65536; ++frame) {
    for (int i = 0; i < kCells; ++i) {
      int pair = (frame * kCells + i) % 65536;
      screen.At(i % 80 + 1, i / 80 + 1) =
          Cell{static_cast<uint8_t>(pair & 255), static_cast<uint8_t>(pair >> 8)};
    }
    screen.MoveCursor(frame + 1, frame + 2);
    std::string out;
    renderer.Render(screen, out);
    term.Replay(out);
    term.ExpectShows(screen, "frame " + std::to_string(frame));
  }
}

TEST_P(RendererInPalette, RandomIncrementalChangesAndForget) {
  Screen screen(25);
  Emulator term(25, GetParam());
  Renderer renderer(GetParam());
  std::mt19937 random(1234);
  for (int step = 0; step < 300; ++step) {
    int changes = static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      screen.At(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1) =
          Cell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    if (step % 7 == 0) {
      screen.text_attr = static_cast<uint8_t>(random());
      screen.Write("scrolling text\r\n");  // the whole screen moves up
    }
    screen.MoveCursor(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
    screen.cursor_start = (step % 5 == 0) ? 0x20 : 6;
    std::string out;
    renderer.Render(screen, out);
    term.Replay(out);
    term.ExpectShows(screen, "step " + std::to_string(step));
  }
  // A full repaint after forgetting reaches a terminal that shows something else entirely.
  Emulator fresh(25, GetParam());
  fresh.Replay("garbage on the terminal\x1B[44m\x1B[2J");
  renderer.Forget();
  std::string out;
  renderer.Render(screen, out);
  fresh.Replay(out);
  fresh.ExpectShows(screen, "after Forget");
}

INSTANTIATE_TEST_SUITE_P(Palettes, RendererInPalette,
                         testing::Values(Palette::kTerminal16, Palette::kVga),
                         [](const testing::TestParamInfo<Palette>& info) {
                           return std::string(info.param == Palette::kVga ? "Vga" : "Terminal16");
                         });

TEST(Renderer, SendsOnlyWhatChanged) {
  Screen screen(25);
  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  EXPECT_GT(out.size(), 2000u);
  out.clear();
  renderer.Render(screen, out);
  EXPECT_EQ(out, "");

  screen.At(10, 5) = Cell{'X', 7};
  screen.At(11, 5) = Cell{'Y', 7};
  screen.MoveCursor(1, 1);
  renderer.Render(screen, out);
  // Hide the cursor, go to the cell, two glyphs in the same colour, back to the cursor, show it.
  EXPECT_EQ(out, "\x1B[?25l\x1B[5;10HXY\x1B[1;1H\x1B[?25h");

  out.clear();
  screen.At(20, 5) = Cell{'Z', 0x1E};
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1B[?25l\x1B[5;20H\x1B[93;44mZ\x1B[1;1H\x1B[?25h");

  out.clear();
  screen.At(22, 5) = Cell{'W', 0x9E};
  screen.MoveCursor(23, 5);
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1B[?25l\x1B[5;22H\x1B[5mW\x1B[?25h");
}

// In the VGA colours a change sends the same steps, the colours as 24-bit SGR.
TEST(Renderer, SendsOnlyWhatChangedInTheVgaColours) {
  Screen screen(25);
  Renderer renderer(Palette::kVga);
  std::string out;
  renderer.Render(screen, out);
  EXPECT_EQ(out.rfind("\x1B[?25l\x1B[1;1H\x1B[0;38;2;170;170;170;48;2;0;0;0m ", 0), 0u) << out;
  out.clear();
  screen.At(20, 5) = Cell{'Z', 0x1E};
  screen.MoveCursor(1, 1);
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1B[?25l\x1B[5;20H\x1B[38;2;255;255;85;48;2;0;0;170mZ\x1B[1;1H\x1B[?25h");
  out.clear();
  screen.At(21, 5) = Cell{'W', 0x9E};
  screen.MoveCursor(22, 5);
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1B[?25l\x1B[5;21H\x1B[5mW\x1B[?25h");
}

TEST(Renderer, ColoursAndCursorShapes) {
  EXPECT_EQ(Renderer::AttrSgr(0x07), "\x1B[0;37;40m");
  EXPECT_EQ(Renderer::AttrSgr(0x1E), "\x1B[0;93;44m");    // yellow on blue
  EXPECT_EQ(Renderer::AttrSgr(0x4C), "\x1B[0;91;41m");    // light red on red
  EXPECT_EQ(Renderer::AttrSgr(0xF1), "\x1B[0;34;47;5m");  // blinking blue on light grey
  EXPECT_EQ(Renderer::AttrSgr(0x36), "\x1B[0;33;46m");    // brown on cyan
  EXPECT_EQ(Renderer::AttrSgr(0x36, Palette::kVga), "\x1B[0;38;2;170;85;0;48;2;0;170;170m");
  EXPECT_EQ(Renderer::AttrSgr(0xF1, Palette::kVga), "\x1B[0;38;2;0;0;170;48;2;170;170;170;5m");
  EXPECT_EQ(Renderer::AttrSgr(0x78, Palette::kVga), "\x1B[0;38;2;85;85;85;48;2;170;170;170m");
  EXPECT_EQ(Renderer::CursorStyle(6, 7), 3);     // the DOS underline
  EXPECT_EQ(Renderer::CursorStyle(0, 7), 1);     // block
  EXPECT_EQ(Renderer::CursorStyle(4, 7), 1);     // half block shown as a block
  EXPECT_EQ(Renderer::CursorStyle(0x26, 7), 3);  // hidden; shape kept for when shown

  Screen screen(25);
  Emulator term(25);
  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  term.Replay(out);
  EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  screen.cursor_start = 0;
  out.clear();
  renderer.Render(screen, out);
  term.Replay(out);
  EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_TRUE(term.cursor_visible);
  screen.cursor_start = 0x20;
  out.clear();
  renderer.Render(screen, out);
  term.Replay(out);
  EXPECT_FALSE(term.cursor_visible);
}

// Checks that every control byte in `bytes` starts one of the renderer's own sequences.
void ExpectOnlyOwnSequences(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b >= 0x20 && b != 0x7F) continue;
    ASSERT_EQ(b, 0x1B) << "control byte " << int(b) << " at " << i;
    ASSERT_LT(i + 1, bytes.size());
    ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
    size_t j = i + 2;
    if (j < bytes.size() && bytes[j] == '?') ++j;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    ASSERT_LT(j, bytes.size());
    std::string final = bytes.substr(j, bytes[j] == ' ' ? 2 : 1);
    EXPECT_TRUE(final == "H" || final == "C" || final == "m" || final == "h" || final == "l" ||
                final == " q")
        << "sequence " << bytes.substr(i + 1, j - i);
    i = j + final.size() - 1;
  }
}

TEST(Renderer, ProgramTextNeverBecomesControlSequences) {
  Screen screen(25);
  Emulator term(25);
  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  term.Replay(out);
  // Escape sequences, C1 controls in both encodings and an OSC, written as console text.
  screen.Write(
      "\x1B[2J\x1B[31mred?\x1B]0;title\x1B\\ \x9B"
      "1m \xC2\x9B"
      "1m\x1B"
      "c\x0E\x0F\x7F");
  for (int c = 0; c < 256; ++c)
    screen.At(c % 80 + 1, 10 + c / 80) = Cell{static_cast<uint8_t>(c), 7};
  out.clear();
  renderer.Render(screen, out);
  ExpectOnlyOwnSequences(out);
  term.Replay(out);
  term.ExpectShows(screen, "after program text with escapes");
  EXPECT_EQ(screen.At(1, 1).ch, 27);
}

}  // namespace
}  // namespace vorn
