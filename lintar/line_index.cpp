// The comparer's index of the second file's lines by text, in host memory.
#include "lintar/line_index.h"

#include <algorithm>

#include "engine/dos/console.h"
#include "lintar/line_key.h"

namespace vorn {

void LineIndex::Reset(bool case_sensitive) {
  Clear();
  case_sensitive_ = case_sensitive;
}

void LineIndex::Append(LineItem* item) {
  const uint64_t hash = LineKeyHash(item->View(), case_sensitive_);
  entries_.PushBack(uint64_t{High(hash)} << 32 | Size());
  items_.PushBack(item);
}

void LineIndex::Build() {
  // Sorted, the entries of one hash stand together and in list order.
  std::sort(entries_.begin(), entries_.end());
  // About four entries per bucket: a look-up reads one or two cache lines of entries.
  bucket_bits_ = 0;
  while (bucket_bits_ < 32 && (uint64_t{4} << bucket_bits_) < entries_.Size()) ++bucket_bits_;
  const uint32_t buckets = uint32_t{1} << bucket_bits_;
  directory_.Assign(buckets + 1, 0);
  for (const uint64_t entry : entries_) ++directory_[Bucket(High(entry)) + 1];
  for (uint32_t b = 0; b < buckets; ++b) directory_[b + 1] += directory_[b];
}

void LineIndex::Clear() {
  items_.Clear();
  entries_.Clear();
  directory_.Clear();
}

bool LineIndex::SameKey(const LineItem* item, std::string_view key) const {
  std::string_view text = item->View();
  if (text.size() != key.size()) return false;
  if (case_sensitive_) return text == key;
  for (size_t i = 0; i < key.size(); ++i) {
    if (UpCaseChar(static_cast<uint8_t>(text[i])) != static_cast<uint8_t>(key[i])) return false;
  }
  return true;
}

const uint64_t* LineIndex::FirstEntry(uint32_t high) const {
  const uint32_t bucket = Bucket(high);
  const uint64_t* end = entries_.begin() + directory_[bucket + 1];
  return std::lower_bound(entries_.begin() + directory_[bucket], end, uint64_t{high} << 32);
}

std::optional<LineIndex::Match> LineIndex::FindFrom(const ShortStr& line, uint64_t hash,
                                                    uint32_t from) const {
  if (directory_.Empty()) return std::nullopt;
  char buffer[ShortStr::kMaxLength];
  const std::string_view key = LineKey(line.View(), case_sensitive_, buffer);
  const uint32_t high = High(hash);
  const uint64_t* end = entries_.begin() + directory_[Bucket(high) + 1];
  const uint64_t* first = FirstEntry(high);
  const uint64_t* at = std::lower_bound(first, end, uint64_t{high} << 32 | from);
  // Entries of other texts with the same hash half may stand among them: each is confirmed.
  for (const uint64_t* e = at; e < end && High(*e) == high; ++e) {
    const auto position = static_cast<uint32_t>(*e);
    if (SameKey(items_[position], key)) return Match{position, false};
  }
  for (const uint64_t* e = first; e < at; ++e) {
    const auto position = static_cast<uint32_t>(*e);
    if (SameKey(items_[position], key)) return Match{position, true};
  }
  return std::nullopt;
}

void LineIndex::Prefetch(uint64_t hash1, uint64_t hash2, uint64_t hash3, uint64_t hash4) const {
  if (directory_.Empty()) return;
  __builtin_prefetch(&directory_[Bucket(High(hash1))]);
  __builtin_prefetch(entries_.begin() + directory_[Bucket(High(hash2))]);
  const uint64_t* e3 = FirstEntry(High(hash3));
  if (e3 < entries_.end() && High(*e3) == High(hash3)) {
    __builtin_prefetch(items_.begin() + static_cast<uint32_t>(*e3));
  }
  const uint64_t* e4 = FirstEntry(High(hash4));
  if (e4 < entries_.end() && High(*e4) == High(hash4)) {
    // An item's text block follows it on the heap as it was loaded.
    const auto* item = reinterpret_cast<const char*>(items_[static_cast<uint32_t>(*e4)]);
    __builtin_prefetch(item);
    __builtin_prefetch(item + 64);
  }
}

}  // namespace vorn
