// The toolkit's path and text routines.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/short_str.h"
#include "engine/dos/search.h"

namespace vorn {

// Dir: Path up to and including its last separator ("\" or "/") or ":" (scanning from the end);
// Mask: the rest.
void SplitPath(const ShortStr& path, ShortStr& dir, ShortStr& mask);
bool IsDirEntry(const SearchEntry& entry);
// The "." and ".." entries a listing of any directory but a drive's root begins with.
bool IsDotEntry(const SearchEntry& entry);
// A directory entry that a walk goes into: neither "." nor "..", nor a directory whose inside
// the host makes up (its processes, devices, settings) met below where the walk began.
bool IsWalkedDirEntry(const SearchEntry& entry);
// Upper-cases a-z in S itself and returns a copy of the changed S.
ShortStr UpperStr(ShortStr& s);
// S itself when it has at most max_len characters; otherwise its first max_len - 18 characters,
// "..." and its last 15.
ShortStr ShortenMiddle(std::string_view s, int max_len);
ShortStr IntToStr(int64_t n);
// Writes `text` right-aligned in a field of `width` blanks; wider text is written in full.
void WriteRight(std::string_view text, int width);
// Whether a and b are the same text, or differ only in the case of a-z when not case_sensitive.
// Takes views, so that text held elsewhere (a list item's) is compared without a copy.
bool EqualStr(std::string_view a, std::string_view b, bool case_sensitive);

}  // namespace vorn
