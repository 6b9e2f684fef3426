// The renderer: the ANSI bytes that bring a terminal's shown cells up to the DOS screen.
#include "engine/codec/renderer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/codec/cp437.h"

namespace vorn {
namespace {

struct Glyph {
  char bytes[4];
  uint8_t length;
};

// The UTF-8 of every CP437 byte, control bytes shown as their glyphs: no cell byte can ever
// reach the terminal as a control.
const std::array<Glyph, 256>& Glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (int c = 0; c < 256; ++c) {
      t[c].length = static_cast<uint8_t>(Cp437GlyphUtf8(static_cast<uint8_t>(c), t[c].bytes));
    }
    return t;
  }();
  return table;
}

// One palette's SGR parameters, in DOS colour order (blue, green, red from bit 0; bright +8):
// the foreground of each of the 16 colours, the background of the first 8. Literal text, held
// with its length: a signal handler draws with them too.
struct PaletteCodes {
  std::string_view foreground[16];
  std::string_view background[8];
};
// The terminal's 16 colours are numbered red, green, blue from bit 0.
constexpr PaletteCodes kTerminal16Codes = {{"30", "34", "32", "36", "31", "35", "33", "37", "90",
                                            "94", "92", "96", "91", "95", "93", "97"},
                                           {"40", "44", "42", "46", "41", "45", "43", "47"}};
// The VGA text palette: 0x00, or 0xAA for a colour bit, 0x55 more in all three for bright, and
// brown with green at 0x55 instead of 0xAA.
constexpr PaletteCodes kVgaCodes = {
    {"38;2;0;0;0", "38;2;0;0;170", "38;2;0;170;0", "38;2;0;170;170", "38;2;170;0;0",
     "38;2;170;0;170", "38;2;170;85;0", "38;2;170;170;170", "38;2;85;85;85", "38;2;85;85;255",
     "38;2;85;255;85", "38;2;85;255;255", "38;2;255;85;85", "38;2;255;85;255", "38;2;255;255;85",
     "38;2;255;255;255"},
    {"48;2;0;0;0", "48;2;0;0;170", "48;2;0;170;0", "48;2;0;170;170", "48;2;170;0;0",
     "48;2;170;0;170", "48;2;170;85;0", "48;2;170;170;170"}};

const PaletteCodes& CodesOf(Palette palette) {
  return palette == Palette::kVga ? kVgaCodes : kTerminal16Codes;
}

template <class Out>
void Append(Out& out, std::string_view text) {
  out.append(text.data(), text.size());
}

template <class Out>
void AppendNumber(Out& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

template <class Out>
void AppendAttrSgr(Out& out, uint8_t attr, Palette palette) {
  const PaletteCodes& codes = CodesOf(palette);
  out += "\x1B[0;";
  Append(out, codes.foreground[attr & 0x0F]);
  out += ';';
  Append(out, codes.background[(attr >> 4) & 0x07]);
  if (attr & 0x80) out += ";5";
  out += 'm';
}

}  // namespace

Renderer::Renderer(Palette palette) : palette_(palette) {
  Forget();
}

void Renderer::Forget() {
  shadow_rows_ = 0;
  col_ = row_ = attr_ = cursor_style_ = cursor_shown_ = -1;
}

std::string Renderer::AttrSgr(uint8_t attr, Palette palette) {
  std::string out;
  AppendAttrSgr(out, attr, palette);
  return out;
}

int Renderer::CursorStyle(uint8_t start_line, uint8_t end_line) {
  int start = start_line & 0x1F;
  // Two scan lines or fewer at the bottom is the underline DOS starts with; a taller cursor (or
  // one split around the cell's middle, start below end) is a block. DOS cursors blink.
  bool underline = start <= end_line && end_line - start < 2;
  return underline ? 3 : 1;
}

template <class Out>
void Renderer::MoveTo(int col, int row, Out& out) {
  if (row == row_ && col == col_) return;
  out += "\x1B[";
  if (row == row_ && col > col_ && col_ > 0) {
    AppendNumber(out, col - col_);
    out += 'C';
  } else {
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
  }
  col_ = col;
  row_ = row;
}

template <class Out>
void Renderer::SetAttr(uint8_t attr, Out& out) {
  if (attr_ == attr) return;
  if (attr_ < 0) {
    AppendAttrSgr(out, attr, palette_);
  } else {
    const PaletteCodes& codes = CodesOf(palette_);
    auto old = static_cast<uint8_t>(attr_);
    out += "\x1B[";
    bool first = true;
    auto part = [&](std::string_view code) {
      if (!first) out += ';';
      Append(out, code);
      first = false;
    };
    if ((old ^ attr) & 0x0F) part(codes.foreground[attr & 0x0F]);
    if ((old ^ attr) & 0x70) part(codes.background[(attr >> 4) & 0x07]);
    if ((old ^ attr) & 0x80) part(attr & 0x80 ? "5" : "25");
    out += 'm';
  }
  attr_ = attr;
}

template <class Out>
void Renderer::Render(const Screen& screen, Out& out) {
  const auto& glyphs = Glyphs();
  int rows = screen.Rows();
  bool known = shadow_rows_ == rows;
  bool drawing = false;
  for (int r = 1; r <= rows; ++r) {
    const Cell* row = screen.Row(r);
    Cell* shadow = shadow_ + (r - 1) * Screen::kColumns;
    if (known && std::memcmp(row, shadow, sizeof(Cell) * Screen::kColumns) == 0) continue;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      Cell cell = row[c - 1];
      if (known && shadow[c - 1] == cell) continue;
      if (!drawing) {
        if (cursor_shown_ != 0) out += "\x1B[?25l";
        cursor_shown_ = 0;
        drawing = true;
      }
      MoveTo(c, r, out);
      SetAttr(cell.attr, out);
      const Glyph& g = glyphs[cell.ch];
      out.append(g.bytes, g.length);
      shadow[c - 1] = cell;
      // After the last column the terminal waits to wrap: where the next glyph lands is
      // up to the terminal, so the next cell is placed explicitly.
      if (c < Screen::kColumns) {
        ++col_;
      } else {
        col_ = row_ = -1;
      }
    }
  }
  shadow_rows_ = rows;

  MoveTo(screen.CursorScreenColumn(), screen.CursorScreenRow(), out);
  int style = CursorStyle(screen.cursor_start, screen.cursor_end);
  if (style != cursor_style_) {
    out += "\x1B[";
    AppendNumber(out, style);
    out += " q";
    cursor_style_ = style;
  }
  int shown = screen.CursorHidden() ? 0 : 1;
  if (shown != cursor_shown_) {
    out += shown ? "\x1B[?25h" : "\x1B[?25l";
    cursor_shown_ = shown;
  }
}

template void Renderer::Render(const Screen&, std::string&);
template void Renderer::Render(const Screen&, FixedText&);

}  // namespace vorn
