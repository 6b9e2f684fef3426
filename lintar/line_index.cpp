// The comparer's index of the second file's lines by text, in host memory.
#include "lintar/line_index.h"

#include "engine/dos/console.h"
#include "engine/toolkit/text.h"

namespace vorn {

void LineIndex::Reset(bool case_sensitive, const LineHash& hash) {
  Clear();
  case_sensitive_ = case_sensitive;
  hash_ = &hash;
}

void LineIndex::Append(LineItem* item) {
  auto* address = reinterpret_cast<char*>(item);
  if (size_ == 0) first_item_ = address;
  ++size_;
  if (!in_list_order_) return;
  // A place must leave a bit for the run mark; no heap is that large.
  if ((size_ > 1 && address <= last_item_) || PlaceOf(item) >> 31) {
    in_list_order_ = false;
    entries_.Clear();
    return;
  }
  const uint64_t hash = hash_->Of(item->View(), case_sensitive_);
  const bool continues =
      size_ > 1 && hash == last_hash_ &&
      EqualStr(reinterpret_cast<LineItem*>(last_item_)->View(), item->View(), case_sensitive_);
  last_item_ = address;
  last_hash_ = hash;
  entries_.Add(hash, PlaceOf(item) << 1 | (continues ? kContinuesRun : 0));
}

void LineIndex::Build() {
  if (in_list_order_) entries_.Build();
}

void LineIndex::Clear() {
  size_ = 0;
  in_list_order_ = true;
  first_item_ = last_item_ = nullptr;
  entries_.Clear();
}

bool LineIndex::SameKey(const LineItem* item, std::string_view key) const {
  ++comparisons_;
  std::string_view text = item->View();
  if (text.size() != key.size()) return false;
  if (case_sensitive_) return text == key;
  for (size_t i = 0; i < key.size(); ++i) {
    if (UpCaseChar(static_cast<uint8_t>(text[i])) != static_cast<uint8_t>(key[i])) return false;
  }
  return true;
}

// Entries of other texts with the same hash half may stand among the line's: each is confirmed
// by its text. An entry that continues a run follows the entry of an item of its own text, so
// only the first entry a pass looks at can be one whose run is not known yet.
std::optional<LineIndex::Match> LineIndex::FindFrom(const ShortStr& line, uint64_t hash,
                                                    const LineItem* from) const {
  if (!entries_.Built()) return std::nullopt;
  char buffer[ShortStr::kMaxLength];
  const std::string_view key = LineKey(line.View(), case_sensitive_, buffer);
  const Entries::Entry* end = entries_.BucketEnd(hash);
  const Entries::Entry* first = entries_.First(hash);
  const Entries::Entry* at =
      Entries::Seek(first, end, uint64_t{Entries::High(hash)} << 32 | PlaceOf(from) << 1);
  for (const Entries::Entry* e = at; e < end && Entries::Of(*e, hash); ++e) {
    if (e != at && ContinuesRun(*e)) continue;
    if (SameKey(ItemAt(*e), key)) return Match{ItemAt(*e), false};
  }
  for (const Entries::Entry* e = first; e < at; ++e) {
    if (e != first && ContinuesRun(*e)) continue;
    if (SameKey(ItemAt(*e), key)) return Match{ItemAt(*e), true};
  }
  return std::nullopt;
}

void LineIndex::Prefetch(uint64_t hash1, uint64_t hash2, uint64_t hash3) const {
  if (!entries_.Built()) return;
  entries_.PrefetchDirectory(hash1);
  entries_.PrefetchBucket(hash2);
  const Entries::Entry* e3 = entries_.First(hash3);
  if (e3 != entries_.BucketEnd(hash3) && Entries::Of(*e3, hash3)) {
    // An item's text block follows it on the heap as it was loaded.
    const auto* item = reinterpret_cast<const char*>(ItemAt(*e3));
    __builtin_prefetch(item);
    __builtin_prefetch(item + 64);
  }
}

}  // namespace vorn
