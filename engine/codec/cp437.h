// Code page 437, the PC character set of the DOS screen and of DOS file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// The Unicode glyph that the DOS screen shows for a character byte, control bytes included
// (1 is a smiling face, 27 an arrow), so that no byte ever reaches a terminal as a control.
char32_t Cp437Glyph(uint8_t c);

// The glyph as UTF-8 (1 to 3 bytes, not terminated); `out` needs room for 4 bytes.
int Cp437GlyphUtf8(uint8_t c, char* out);

// Appends the glyphs of CP437 `text` to `out` as UTF-8, as the screen shows them.
void AppendCp437Utf8(std::string_view text, std::string& out);

// `bytes` (a line of a file) as text that can do nothing to a terminal: a UTF-8 character that
// is not a control stays as it is; every other byte (C0 and C1 controls, DEL, a byte that is not
// part of UTF-8) becomes its CP437 glyph. `out` needs 3 bytes for each byte of `bytes`; gives
// the length. Async-signal-safe once a glyph has been asked for.
size_t TerminalSafeUtf8(std::string_view bytes, char* out);

// The CP437 byte for a typed Unicode character, or -1 when code page 437 does not have it.
// Characters below 128 are themselves; the glyphs of the bytes 1-31 and 127 map back to them.
int Cp437FromUnicode(char32_t u);

// The CP437 byte 128-255 whose glyph is `u`, or 0 when no byte of the upper half shows it.
uint8_t Cp437UpperHalfByte(char32_t u);

// Decodes one UTF-8 character at the start of `text`: its length, or 0 when incomplete, or -1
// when the bytes are not UTF-8.
int DecodeUtf8(std::string_view text, char32_t* out);

}  // namespace vorn
