// The comparer's index of the second file's lines by text, in host memory.
#include "lintar/line_index.h"

#include <cstring>

#include "engine/dos/console.h"
#include "engine/toolkit/text.h"
#include "lintar/line_key.h"

namespace vorn {
void LineIndex::Reset(bool case_sensitive) {
  Clear();
  case_sensitive_ = case_sensitive;
}

void LineIndex::Append(LineItem* item) {
  char buffer[ShortStr::kMaxLength];
  items_.push_back(item);
  hashes_.push_back(HashKey(LineKey(item->View(), case_sensitive_, buffer)));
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

void LineIndex::Build() {
  const uint32_t n = Size();
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(n)) capacity *= 2;
  table_.assign(capacity, Slot{0, 0, nullptr});
  const size_t mask = capacity - 1;

  // Each distinct text gets a slot and a group number, by first occurrence; group_start_ first
  // counts the group's items.
  std::vector<uint32_t> group_of(n);
  std::vector<uint32_t> first_position;
  group_start_.clear();
  constexpr uint32_t kPrefetchAhead = 16;  // slots are met in random order: ask for them early
  for (uint32_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      __builtin_prefetch(&table_[(hashes_[i + kPrefetchAhead] >> 32) & mask]);
    }
    uint64_t h = hashes_[i];
    auto low = static_cast<uint32_t>(h);
    size_t slot = (h >> 32) & mask;
    while (true) {
      Slot& s = table_[slot];
      if (!s.first) {
        auto group = static_cast<uint32_t>(group_start_.size());
        s = Slot{low, group, items_[i]};
        group_of[i] = group;
        group_start_.push_back(1);
        first_position.push_back(i);
        break;
      }
      // Two items' texts compared as they stand: no key is made for a text met the first time.
      if (s.hash == low && EqualStr(s.first->View(), items_[i]->View(), case_sensitive_)) {
        group_of[i] = s.info;
        ++group_start_[s.info];
        break;
      }
      slot = (slot + 1) & mask;
    }
  }
  hashes_.clear();
  hashes_.shrink_to_fit();
  // Counts to offsets; the positions of each repeated text in ascending order.
  const auto groups = static_cast<uint32_t>(group_start_.size());
  uint32_t offset = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    uint32_t count = group_start_[g];
    group_start_[g] = offset;
    if (count > 1) offset += count;
  }
  group_start_.push_back(offset);
  positions_.assign(offset, 0);
  std::vector<uint32_t> fill(group_start_.begin(), group_start_.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t g = group_of[i];
    if (group_start_[g + 1] > group_start_[g]) positions_[fill[g]++] = i;
  }
  for (Slot& s : table_) {
    if (!s.first) continue;
    uint32_t g = s.info;
    s.info = group_start_[g + 1] > group_start_[g] ? kGroupBit | g : first_position[g];
  }
}

void LineIndex::Clear() {
  items_ = {};
  hashes_ = {};
  table_ = {};
  group_start_ = {};
  positions_ = {};
}

void LineIndex::Prefetch(uint64_t soon, uint64_t sooner) const {
  if (table_.empty()) return;
  const size_t mask = table_.size() - 1;
  __builtin_prefetch(&table_[(soon >> 32) & mask]);
  const auto low = static_cast<uint32_t>(sooner);
  for (size_t slot = (sooner >> 32) & mask; table_[slot].first; slot = (slot + 1) & mask) {
    if (table_[slot].hash != low) continue;
    // An item's text block follows it on the heap as it was loaded.
    const auto* item = reinterpret_cast<const char*>(table_[slot].first);
    __builtin_prefetch(item);
    __builtin_prefetch(item + 64);
    return;
  }
}

LineIndex::Hit LineIndex::Find(const ShortStr& line, uint64_t h) const {
  if (table_.empty()) return {{}, nullptr};
  char buffer[ShortStr::kMaxLength];
  std::string_view key = LineKey(line.View(), case_sensitive_, buffer);
  auto low = static_cast<uint32_t>(h);
  const size_t mask = table_.size() - 1;
  for (size_t slot = (h >> 32) & mask; table_[slot].first; slot = (slot + 1) & mask) {
    const Slot& s = table_[slot];
    if (s.hash != low || !SameKey(s.first, key)) continue;
    if (!(s.info & kGroupBit)) return {{&s.info, 1}, s.first};
    uint32_t g = s.info & ~kGroupBit;
    return {{positions_.data() + group_start_[g], group_start_[g + 1] - group_start_[g]}, s.first};
  }
  return {{}, nullptr};
}

}  // namespace vorn
