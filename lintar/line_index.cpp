// The comparer's index of the second file's lines by text, in host memory.
#include "lintar/line_index.h"

#include "engine/dos/console.h"
#include "engine/dos/program.h"
#include "lintar/line_key.h"

namespace vorn {

// Two items are less than the largest heap apart.
static_assert(kProtectedModeHeapBytes <= INT32_MAX);

void LineIndex::Reset(bool case_sensitive) {
  Clear();
  case_sensitive_ = case_sensitive;
}

void LineIndex::Append(LineItem* item) {
  auto* address = reinterpret_cast<char*>(item);
  if (size_ == 0) first_item_ = address;
  entries_.Add(LineKeyHash(item->View(), case_sensitive_), size_++,
               static_cast<int32_t>(address - first_item_));
}

void LineIndex::Build() {
  entries_.Build();
}

void LineIndex::Clear() {
  size_ = 0;
  entries_.Clear();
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

std::optional<LineIndex::Match> LineIndex::FindFrom(const ShortStr& line, uint64_t hash,
                                                    uint32_t from) const {
  using Entries = HashEntries<int32_t>;
  if (!entries_.Built()) return std::nullopt;
  char buffer[ShortStr::kMaxLength];
  const std::string_view key = LineKey(line.View(), case_sensitive_, buffer);
  const Entries::Entry* end = entries_.BucketEnd(hash);
  const Entries::Entry* first = entries_.First(hash);
  const Entries::Entry* at = Entries::Seek(first, end, uint64_t{Entries::High(hash)} << 32 | from);
  // Entries of other texts with the same hash half may stand among them: each is confirmed.
  for (const Entries::Entry* e = at; e < end && Entries::Of(*e, hash); ++e) {
    LineItem* item = ItemAt(e->payload);
    if (SameKey(item, key)) return Match{Entries::Number(*e), item, false};
  }
  for (const Entries::Entry* e = first; e < at; ++e) {
    LineItem* item = ItemAt(e->payload);
    if (SameKey(item, key)) return Match{Entries::Number(*e), item, true};
  }
  return std::nullopt;
}

void LineIndex::Prefetch(uint64_t hash1, uint64_t hash2, uint64_t hash3) const {
  if (!entries_.Built()) return;
  entries_.PrefetchDirectory(hash1);
  entries_.PrefetchBucket(hash2);
  const auto* e3 = entries_.First(hash3);
  if (e3 != entries_.BucketEnd(hash3) && HashEntries<int32_t>::Of(*e3, hash3)) {
    // An item's text block follows it on the heap as it was loaded.
    const auto* item = reinterpret_cast<const char*>(ItemAt(e3->payload));
    __builtin_prefetch(item);
    __builtin_prefetch(item + 64);
  }
}

}  // namespace vorn
