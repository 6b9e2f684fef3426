// File names between the host and the DOS machine: a host name (any bytes but "/" and NUL) and
// its DOS name (CP437 text that never holds "\", ":" or the bytes 0-31 and 127), one-to-one.
//
// Host -> DOS, character by character: printable ASCII other than "\", ":" and "|" is itself; a
// UTF-8 character that is the glyph of a CP437 byte 128-255 is that byte (é -> 0x82); every
// other byte (controls, "\", ":", "|", bytes that are not UTF-8, each byte of a character that
// CP437 lacks) is "|" and its two hex digits, upper case: "a\b" -> "a|5Cb", "€" -> "|E2|82|AC".
// DOS -> host undoes it: "|" and two hex digits of either case are that byte, other bytes
// 128-255 the UTF-8 of their glyph, ASCII itself, and a "|" without two hex digits stays "|".
// "|00" and "|2F" stay as they are written: no host name holds NUL or "/", and decoding them
// would let one name reach past its own path component.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

std::string DosNameFromHost(std::string_view host_name);
std::string HostNameFromDos(std::string_view dos_name);

// The DOS name of a directory entry without copying when it is its own DOS name (most names
// are): a view of `host_name`, or of `storage`, which then holds the converted name.
std::string_view DosNameOf(std::string_view host_name, std::string& storage);
// Whether `host_name` is its own DOS name (DosNameOf then converts nothing).
bool IsOwnDosName(std::string_view host_name);

// A host command-line parameter as DOS text: as DosNameFromHost, except that "\", ":" and "/"
// stay themselves (they separate a path) and so does "|" (an escape typed in a parameter
// reaches the file it names).
std::string DosParamFromHost(std::string_view host_text);

}  // namespace vorn
