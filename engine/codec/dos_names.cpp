// The one-to-one mapping between host file names and DOS names, and command-line parameters.
#include "engine/codec/dos_names.h"

#include <array>
#include <cstdint>

#include "engine/codec/cp437.h"

namespace vorn {
namespace {

// Converts host text to CP437 and back, writing bytes that have no direct DOS form as hex escapes.
// Names and parameters both go through DosText, which copies the leading run of unchanged bytes
// and leaves the rest to AppendDosText; only the byte table passed in differs. HostNameFromDos
// reads the escapes back. The only shared state is constant tables, so calls need no order.
constexpr char kEscape = '|';

// The bytes that stand for themselves in a DOS name, and in a parameter.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet kNameItself = [] {
  ByteSet itself{};
  for (int b = 32; b < 127; ++b) itself[b] = true;
  // The escape character is itself escaped, or a host name holding the text "|41" would decode to
  // "A".
  itself['\\'] = itself[':'] = itself[kEscape] = false;
  return itself;
}();

constexpr ByteSet kParamItself = [] {
  ByteSet itself = kNameItself;
  itself['\\'] = itself[':'] = itself[kEscape] = true;
  return itself;
}();

void AppendEscape(uint8_t b, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += kEscape;
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Converts host[from, end) and appends it to `out`.
void AppendDosText(std::string_view host, size_t from, const ByteSet& itself, std::string& out) {
  size_t i = from;
  while (i < host.size()) {
    auto b = static_cast<uint8_t>(host[i]);
    if (b < 0x80) {
      if (itself[b]) {
        out += static_cast<char>(b);
      } else {
        AppendEscape(b, out);
      }
      ++i;
      continue;
    }
    char32_t u;
    int length = DecodeUtf8(host.substr(i), &u);
    // A sequence cut off at the end (0) and an invalid one (-1) are treated alike: one byte is
    // escaped and decoding resumes at the next, so a valid character after a stray byte survives.
    if (length <= 0) {  // not part of a valid UTF-8 sequence
      AppendEscape(b, out);
      ++i;
      continue;
    }
    if (uint8_t c = Cp437UpperHalfByte(u)) {
      out += static_cast<char>(c);
    } else {
      for (int k = 0; k < length; ++k) AppendEscape(static_cast<uint8_t>(host[i + k]), out);
    }
    i += static_cast<size_t>(length);
  }
}

// How many leading bytes of `host` stand for themselves.
size_t ItselfPrefix(std::string_view host, const ByteSet& itself) {
  size_t i = 0;
  while (i < host.size() && itself[static_cast<uint8_t>(host[i])]) ++i;
  return i;
}

// Both tables hold only ASCII, so the prefix never ends inside a UTF-8 character.
std::string DosText(std::string_view host, const ByteSet& itself) {
  size_t same = ItselfPrefix(host, itself);
  std::string dos(host.substr(0, same));
  if (same < host.size()) AppendDosText(host, same, itself, dos);
  return dos;
}

}  // namespace

std::string DosNameFromHost(std::string_view host_name) {
  return DosText(host_name, kNameItself);
}

bool IsOwnDosName(std::string_view host_name) {
  return ItselfPrefix(host_name, kNameItself) == host_name.size();
}

// The result lives only as long as the memory behind `host_name` or `storage`; `storage` is left
// untouched when nothing needs converting.
std::string_view DosNameOf(std::string_view host_name, std::string& storage) {
  if (IsOwnDosName(host_name)) return host_name;
  storage = DosNameFromHost(host_name);
  return storage;
}

std::string DosParamFromHost(std::string_view host_text) {
  return DosText(host_text, kParamItself);
}

std::string HostNameFromDos(std::string_view dos_name) {
  std::string host;
  host.reserve(dos_name.size() * 2);
  size_t i = 0;
  while (i < dos_name.size()) {
    char ch = dos_name[i];
    if (ch == kEscape && i + 2 < dos_name.size() && HexValue(dos_name[i + 1]) >= 0 &&
        HexValue(dos_name[i + 2]) >= 0) {
      // For "|5C" this is 5 << 4 | 12 = 92, the backslash.
      int b = HexValue(dos_name[i + 1]) << 4 | HexValue(dos_name[i + 2]);
      // A refused escape falls through: "|" is copied alone, and its digits follow as plain
      // characters.
      if (b != 0 && b != '/') {
        host += static_cast<char>(b);
        i += 3;
        continue;
      }
    }
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x80) {
      host += ch;
    } else {
      char utf8[4];
      host.append(utf8, static_cast<size_t>(Cp437GlyphUtf8(c, utf8)));
    }
    ++i;
  }
  return host;
}

}  // namespace vorn
