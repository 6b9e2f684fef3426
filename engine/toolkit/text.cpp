// The toolkit's path and text routines.
#include "engine/toolkit/text.h"

#include "engine/cells/number_text.h"
#include "engine/codec/path_separators.h"
#include "engine/dos/console.h"

namespace vorn {

// Splits paths at their last separator, sorts search entries for a directory walk, and formats,
// shortens, aligns and compares text. The routines keep no state between calls.
void SplitPath(const ShortStr& path, ShortStr& dir, ShortStr& mask) {
  int i = path.Length();
  while (i > 0 && !EndsDirectoryPart(static_cast<char>(path[i - 1]))) --i;
  ShortStr whole = path;  // path may be dir or mask itself
  dir = whole.Sub(0, i);
  mask = whole.Sub(i);
}

bool IsDirEntry(const SearchEntry& entry) {
  return (entry.attr & kAttrDirectory) != 0;
}

bool IsDotEntry(const SearchEntry& entry) {
  return entry.name == "." || entry.name == "..";
}

bool IsWalkedDirEntry(const SearchEntry& entry) {
  return IsDirEntry(entry) && !IsDotEntry(entry) && !entry.made_up;
}

ShortStr UpperStr(ShortStr& s) {
  for (int i = 0; i < s.Length(); ++i) s.Set(i, UpCaseChar(s[i]));
  return s;
}

ShortStr ShortenMiddle(std::string_view s, int max_len) {
  const int length = static_cast<int>(s.size());
  if (length <= max_len) return s;
  // 18 is the "..." plus the tail of 15: 60 characters with max_len 40 keep 22 + 3 + 15 = 40. A
  // negative count would become a huge size_t.
  int head = max_len - 18 > 0 ? max_len - 18 : 0;
  int tail_from = length - 15 > 0 ? length - 15 : 0;
  return ShortStr(s.substr(0, head)) + "..." + s.substr(tail_from);
}

ShortStr IntToStr(int64_t n) {
  char text[kNumberTextMax];
  return ShortStr(std::string_view(text, FormatInt(n, 0, text)));
}

void WriteRight(std::string_view text, int width) {
  // The size is made signed first, so wider text gives a negative pad and no blanks.
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) WriteChar(' ');
  WriteText(text);
}

bool EqualStr(std::string_view a, std::string_view b, bool case_sensitive) {
  if (a == b) return true;
  if (case_sensitive || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpCaseChar(static_cast<uint8_t>(a[i])) != UpCaseChar(static_cast<uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace vorn
