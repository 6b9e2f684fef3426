#include "lintar/line_index.h"

#include <cstring>

#include "engine/dos/console.h"

namespace vorn {
namespace {

uint64_t Mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

// A fast 64-bit hash of a short text, eight bytes at a time.
uint64_t HashText(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xBF58476D1CE4E5B9ull);
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = Mix(h ^ word) * 0x94D049BB133111EBull;
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return Mix(h ^ tail ^ (uint64_t{n} << 56));
}

}  // namespace

void LineIndex::Reset(bool case_sensitive) {
  Clear();
  case_sensitive_ = case_sensitive;
}

std::string_view LineIndex::Key(std::string_view text, char* buffer) const {
  if (case_sensitive_) return text;
  for (size_t i = 0; i < text.size(); ++i) {
    buffer[i] = static_cast<char>(UpCaseChar(static_cast<uint8_t>(text[i])));
  }
  return {buffer, text.size()};
}

void LineIndex::Append(LineItem* item) {
  char buffer[ShortStr::kMaxLength];
  items_.push_back(item);
  hashes_.push_back(HashText(Key(item->View(), buffer)));
}

bool LineIndex::SameKey(uint32_t pos, std::string_view key) const {
  std::string_view text = items_[pos]->View();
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
  table_.assign(capacity, Slot{0, 0});
  const size_t mask = capacity - 1;

  // Groups are numbered by first occurrence; group_start_ first counts each group's lines and
  // then becomes the offsets. While grouping, positions_[g] is the first position of group g,
  // whose text stands for the group.
  std::vector<uint32_t> group_of(n);
  group_start_.clear();
  positions_.clear();
  char buffer[ShortStr::kMaxLength];
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t h = hashes_[i];
    auto low = static_cast<uint32_t>(h);
    std::string_view key = Key(items_[i]->View(), buffer);
    size_t slot = (h >> 32) & mask;
    while (true) {
      Slot& s = table_[slot];
      if (s.group == 0) {
        s = Slot{low, static_cast<uint32_t>(group_start_.size()) + 1};
        group_of[i] = static_cast<uint32_t>(group_start_.size());
        group_start_.push_back(1);
        positions_.push_back(i);
        break;
      }
      if (s.hash == low && SameKey(positions_[s.group - 1], key)) {
        group_of[i] = s.group - 1;
        ++group_start_[s.group - 1];
        break;
      }
      slot = (slot + 1) & mask;
    }
  }
  hashes_.clear();
  hashes_.shrink_to_fit();
  // Counts to offsets, then the positions of each group in ascending order.
  const auto groups = static_cast<uint32_t>(group_start_.size());
  uint32_t offset = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    uint32_t count = group_start_[g];
    group_start_[g] = offset;
    offset += count;
  }
  group_start_.push_back(offset);
  positions_.assign(n, 0);
  std::vector<uint32_t> fill(group_start_.begin(), group_start_.end() - 1);
  for (uint32_t i = 0; i < n; ++i) positions_[fill[group_of[i]]++] = i;
}

void LineIndex::Clear() {
  items_ = {};
  hashes_ = {};
  table_ = {};
  group_start_ = {};
  positions_ = {};
}

std::span<const uint32_t> LineIndex::Positions(const ShortStr& line) const {
  if (table_.empty()) return {};
  char buffer[ShortStr::kMaxLength];
  std::string_view key = Key(line.View(), buffer);
  uint64_t h = HashText(key);
  auto low = static_cast<uint32_t>(h);
  const size_t mask = table_.size() - 1;
  for (size_t slot = (h >> 32) & mask; table_[slot].group != 0; slot = (slot + 1) & mask) {
    const Slot& s = table_[slot];
    uint32_t g = s.group - 1;
    if (s.hash == low && SameKey(positions_[group_start_[g]], key)) {
      return {positions_.data() + group_start_[g], group_start_[g + 1] - group_start_[g]};
    }
  }
  return {};
}

}  // namespace vorn
