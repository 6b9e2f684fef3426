// The text a second-file line is indexed by, and its hash: the line itself, or with "/c" the
// line upper-cased as EqualStr folds it (a to z only), so that two lines have the same key
// exactly when EqualStr finds them equal. The hash is keyed per run, so that no input can aim
// its lines at one hash; no result depends on the key, as every line a hash leads to is
// confirmed by its text.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/short_str.h"
#include "engine/dos/console.h"

namespace vorn {

// The key of `text`; `buffer` (255 bytes) holds it when it must be folded.
inline std::string_view LineKey(std::string_view text, bool case_sensitive, char* buffer) {
  if (case_sensitive) return text;
  for (size_t i = 0; i < text.size(); ++i) {
    buffer[i] = static_cast<char>(UpCaseChar(static_cast<uint8_t>(text[i])));
  }
  return {buffer, text.size()};
}

class LineHash {
 public:
  // A hash in place of the keyed one, for tests that make texts meet as often as they like.
  using Function = uint64_t (*)(std::string_view key);

  // Keyed by secrets drawn from `seed` (the machine's hash seed: random on the host).
  explicit LineHash(uint64_t seed);
  explicit LineHash(Function function) : function_(function) {}

  // A fast 64-bit hash of a key, sixteen bytes at a time.
  uint64_t OfKey(std::string_view key) const;
  // OfKey of LineKey.
  uint64_t Of(std::string_view text, bool case_sensitive) const {
    char buffer[ShortStr::kMaxLength];
    return OfKey(LineKey(text, case_sensitive, buffer));
  }

 private:
  uint64_t secret_[3] = {};
  Function function_ = nullptr;
};

}  // namespace vorn
