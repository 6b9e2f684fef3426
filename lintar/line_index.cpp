// The comparer's index of the second file's lines by text, in host memory.
#include "lintar/line_index.h"

#include <algorithm>
#include <new>

#include "engine/dos/console.h"
#include "engine/toolkit/text.h"
#include "lintar/prefetch.h"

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
  if (!serves_) return;
  // A place must leave a bit for the run mark (and for kMany); no heap is that large.
  if ((size_ > 1 && address <= last_item_) || PlaceOf(item) >> 31) {
    GiveUp();
    return;
  }
  const uint64_t hash = hash_->Of(item->View(), case_sensitive_);
  const bool continues =
      size_ > 1 && hash == hashes_[hashes_.Size() - 1] &&
      EqualStr(reinterpret_cast<LineItem*>(last_item_)->View(), item->View(), case_sensitive_);
  last_item_ = address;
  try {
    hashes_.PushBack(hash);
    marks_.PushBack(PlaceOf(item) << 1 | (continues ? kContinuesRun : 0));
  } catch (const std::bad_alloc&) {
    GiveUp();
  }
}

void LineIndex::Build() {
  if (!serves_) return;
  try {
    texts_.Build(
        hashes_.Size(), [this](size_t i) { return hashes_[i]; },
        [this](size_t i) { return marks_[i] >> 1; },
        [this](size_t i) { return (marks_[i] & kContinuesRun) != 0; },
        [this](uint32_t first, size_t i) {
          return EqualStr(ItemAt(first)->View(), ItemAt(marks_[i] >> 1)->View(), case_sensitive_);
        },
        true);
  } catch (const std::bad_alloc&) {
    GiveUp();
    return;
  }
  hashes_.Clear();
  marks_.Clear();
}

void LineIndex::GiveUp() {
  serves_ = false;
  hashes_.Clear();
  marks_.Clear();
  texts_.Clear();
}

void LineIndex::Clear() {
  size_ = 0;
  serves_ = true;
  first_item_ = last_item_ = nullptr;
  hashes_.Clear();
  marks_.Clear();
  texts_.Clear();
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

// Slots of other texts whose hashes meet the line's stand among those the look-up passes: each
// is confirmed by the text of its first item, so each text met costs one comparison.
std::optional<LineIndex::Match> LineIndex::FindFrom(std::string_view line, uint64_t hash,
                                                    const LineItem* from) const {
  char buffer[ShortStr::kMaxLength];
  const std::string_view key = LineKey(line, case_sensitive_, buffer);
  const std::span<const uint32_t> places =
      texts_.Find(hash, [&](uint32_t first) { return SameKey(ItemAt(first), key); });
  if (places.empty()) return std::nullopt;
  const auto at = std::lower_bound(places.begin(), places.end(), PlaceOf(from));
  if (at != places.end()) return Match{ItemAt(*at), false};
  return Match{ItemAt(places[0]), true};
}

void LineIndex::PrefetchSlots(std::span<const uint64_t> hashes) const {
  for (uint64_t hash : hashes) texts_.PrefetchSlot(hash);
}

void LineIndex::PrefetchItems(std::span<const uint64_t> hashes) const {
  for (uint64_t hash : hashes) {
    if (std::optional<uint32_t> place = texts_.LikelyFirst(hash)) {
      // An item's text block follows it on the heap as it was loaded: the two take up to
      // three cache lines for a line of a few dozen characters.
      const auto* item = reinterpret_cast<const char*>(ItemAt(*place));
      PrefetchAt(item);
      PrefetchAt(item + 64);
      PrefetchAt(item + 128);
    }
  }
}

}  // namespace vorn
