// The text a second-file line is indexed by, and its hash: the line itself, or with "/c" the
// line upper-cased as EqualStr folds it (a to z only), so that two lines have the same key
// exactly when EqualStr finds them equal.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

// The key of `text`; `buffer` (255 bytes) holds it when it must be folded.
std::string_view LineKey(std::string_view text, bool case_sensitive, char* buffer);
// A fast 64-bit hash of a key, sixteen bytes at a time.
uint64_t HashKey(std::string_view key);
// HashKey of LineKey.
uint64_t LineKeyHash(std::string_view text, bool case_sensitive);

}  // namespace vorn
