// Code page 437 tables: the glyph of every byte, its UTF-8 form, and the byte of each glyph.
#include "engine/codec/cp437.h"

#include <array>

namespace vorn {
namespace {

// Indexed by byte. Bytes 0 and 32 both show a blank, so going back from glyph to byte is ambiguous
// there. Every entry is below U+10000, which EncodeUtf8 relies on, and the upper half must stay
// below U+2600, the size of HighHalf's array.
constexpr char32_t kGlyphs[256] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Has no four-byte form because no table entry needs one. U+2502 becomes E2 94 82: 2 goes into the
// lead byte, then six bits into each following byte. No terminator is written, so the returned
// length is needed.
int EncodeUtf8(char32_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

struct GlyphUtf8 {
  // The constructor fills only the first length[c] bytes of each entry; the rest are zero because
  // the one instance is static.
  std::array<std::array<char, 4>, 256> bytes;
  std::array<uint8_t, 256> length;
  GlyphUtf8() {
    for (int c = 0; c < 256; ++c)
      length[c] = static_cast<uint8_t>(EncodeUtf8(kGlyphs[c], bytes[c].data()));
  }
};

const GlyphUtf8& GlyphTable() {
  // Built on the first call, and the language lets only one thread build it while others wait.
  static const GlyphUtf8 table;
  return table;
}

// The byte 128-255 of each glyph of the code page's upper half, indexed by code point (0: none).
// Every such glyph lies below U+2600.
struct HighHalf {
  std::array<uint8_t, 0x2600> byte{};
  HighHalf() {
    // Only bytes from 128 up are stored, so 0 is free to mean "none". Going downwards, a glyph
    // entered twice would keep its lower byte.
    for (int c = 255; c >= 128; --c) byte[kGlyphs[c]] = static_cast<uint8_t>(c);
  }
};

const HighHalf& HighHalfTable() {
  static const HighHalf table;
  return table;
}

}  // namespace

char32_t Cp437Glyph(uint8_t c) {
  return kGlyphs[c];
}

// Copies four bytes whatever the length, so `out` needs room for four even though at most three
// count.
int Cp437GlyphUtf8(uint8_t c, char* out) {
  const GlyphUtf8& t = GlyphTable();
  for (int i = 0; i < 4; ++i) out[i] = t.bytes[c][i];
  return t.length[c];
}

void AppendCp437Utf8(std::string_view text, std::string& out) {
  char glyph[4];
  for (char c : text)
    out.append(glyph, static_cast<size_t>(Cp437GlyphUtf8(static_cast<uint8_t>(c), glyph)));
}

// A complete, well-formed sequence that is no control character is copied unchanged. Otherwise one
// byte is replaced by its code page glyph and decoding resumes at the next: 1B becomes U+2190, and
// C2 85, a control character in two bytes, becomes U+252C and U+00E0. Each input byte can grow to
// three, and the glyph copy writes four, so `out` needs 3 * size + 1 bytes.
size_t TerminalSafeUtf8(std::string_view bytes, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < bytes.size();) {
    char32_t u = 0;
    int length = DecodeUtf8(bytes.substr(i), &u);
    bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
    if (length > 0 && !control) {
      for (int k = 0; k < length; ++k) out[n++] = bytes[i + k];
      i += static_cast<size_t>(length);
    } else {
      n += static_cast<size_t>(Cp437GlyphUtf8(static_cast<uint8_t>(bytes[i]), out + n));
      ++i;
    }
  }
  return n;
}

// Code points below 0x80 return as they are, control codes included. Others get the lowest byte
// with that glyph, such as 1 for U+263A, or -1 if there is none.
int Cp437FromUnicode(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int c = 1; c < 256; ++c) {
    if (c == 32) continue;
    if (kGlyphs[c] == u) return c;
  }
  return -1;
}

// Returns the sequence's length, 0 when the text ends before the sequence does, or -1 when it is
// malformed; `*out` is set only on success.
int DecodeUtf8(std::string_view text, char32_t* out) {
  if (text.empty()) return 0;
  auto b = static_cast<uint8_t>(text[0]);
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  int need;
  char32_t u;
  if ((b & 0xE0) == 0xC0) {
    need = 2;
    u = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    need = 3;
    u = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    need = 4;
    u = b & 0x07;
  } else {
    // A continuation byte with no lead byte before it, or F8 and above.
    return -1;
  }
  for (int i = 1; i < need; ++i) {
    // The bytes present are checked before the end is reported: E2 94 gives 0, but E2 41 gives -1.
    if (i >= static_cast<int>(text.size())) return 0;
    auto c = static_cast<uint8_t>(text[i]);
    if ((c & 0xC0) != 0x80) return -1;
    u = (u << 6) | (c & 0x3F);
  }
  // The smallest code point that needs each length. C0 AF decodes to 0x2F, below 0x80, and is
  // refused as overlong; surrogates and values past U+10FFFF are refused too.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < kMin[need] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
  *out = u;
  return need;
}

// A single lookup instead of Cp437FromUnicode's search, but blind to bytes below 128: U+00A7 gives
// 0 here and 21 there.
uint8_t Cp437UpperHalfByte(char32_t u) {
  const HighHalf& high = HighHalfTable();
  return u < high.byte.size() ? high.byte[u] : 0;
}

}  // namespace vorn
