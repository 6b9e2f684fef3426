// The sorted entries both line indexes are made of: per line one entry whose key is the high
// half of the line's key hash above its number (an item's place on the heap or a line of the
// file), sorted by key so that the entries of one hash stand together in line order, and a
// directory by the hash's top bits of about one word per four entries. Sorted in place: no second
// copy of the entries is ever held.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "lintar/growing_array.h"

namespace vorn {

class HashEntries {
 public:
  struct Entry {
    uint64_t key;
  };

  static uint32_t High(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  static uint32_t Number(const Entry& entry) { return static_cast<uint32_t>(entry.key); }
  static bool Of(const Entry& entry, uint64_t hash) { return High(entry.key) == High(hash); }

  // Entries are added in ascending order of their numbers.
  void Add(uint64_t hash, uint32_t number) {
    entries_.PushBack(Entry{uint64_t{High(hash)} << 32 | number});
  }
  // Sorts the entries and makes the directory; after it they can be looked up.
  void Build();
  void Clear() {
    entries_.Clear();
    directory_.Clear();
    bucket_bits_ = 0;
  }
  bool Built() const { return !directory_.Empty(); }

  // The entries of `hash` are [First(hash), ...) while Of(entry, hash), all before
  // BucketEnd(hash). Pre: Built.
  const Entry* First(uint64_t hash) const { return FirstFrom(hash, 0); }
  const Entry* BucketEnd(uint64_t hash) const {
    return entries_.begin() + directory_[Bucket(High(hash)) + 1];
  }
  // The first entry of `hash` whose number is at least `from`, or where it would stand.
  const Entry* FirstFrom(uint64_t hash, uint32_t from) const {
    const uint32_t bucket = Bucket(High(hash));
    return Seek(entries_.begin() + directory_[bucket], entries_.begin() + directory_[bucket + 1],
                uint64_t{High(hash)} << 32 | from);
  }
  // The first entry of the sorted [begin, end) whose key is not below `key`.
  static const Entry* Seek(const Entry* begin, const Entry* end, uint64_t key) {
    // A bucket holds a few entries: searched in a row; a long one (many lines of one text)
    // is halved instead.
    constexpr ptrdiff_t kShort = 16;
    if (end - begin > kShort) {
      return std::lower_bound(begin, end, key,
                              [](const Entry& e, uint64_t k) { return e.key < k; });
    }
    while (begin < end && begin->key < key) ++begin;
    return begin;
  }

  // Asks for the directory word, and for the bucket's entries (reading the word now).
  void PrefetchDirectory(uint64_t hash) const {
    __builtin_prefetch(&directory_[Bucket(High(hash))]);
  }
  void PrefetchBucket(uint64_t hash) const {
    uint32_t first = directory_[Bucket(High(hash))];
    // GCC 12 drops a prefetch whose address rests on a loaded index like this one; the empty
    // statement makes the index a value it cannot see through.
    asm volatile("" : "+r"(first));
    __builtin_prefetch(entries_.begin() + first);
  }

 private:
  uint32_t Bucket(uint32_t high) const { return bucket_bits_ ? high >> (32 - bucket_bits_) : 0; }

  GrowingArray<Entry> entries_;
  GrowingArray<uint32_t> directory_;  // per bucket: its first entry; one more for the end
  uint32_t bucket_bits_ = 0;
};

static_assert(sizeof(HashEntries::Entry) == 8, "an entry is its key");

// Sorts [begin, end) by key, whose bits above `shift` + 8 are the same throughout: into 256
// parts by the next byte, in place by swaps (each swap puts one entry where it belongs, and the
// 256 places being filled stay in the cache), then each part the same way by the byte below;
// a few entries are sorted by insertion. Keys are distinct (they hold the line's number).
template <typename Entry>
void SortByKey(Entry* begin, Entry* end, int shift) {
  constexpr ptrdiff_t kFew = 32;
  if (end - begin <= kFew || shift < 0) {
    for (Entry* i = begin + (begin < end); i < end; ++i) {
      Entry moving = *i;
      Entry* j = i;
      for (; j > begin && (j - 1)->key > moving.key; --j) *j = *(j - 1);
      *j = moving;
    }
    return;
  }
  auto part_of = [shift](const Entry& e) { return static_cast<uint32_t>(e.key >> shift) & 255; };
  uint32_t start[257] = {};
  for (const Entry* e = begin; e < end; ++e) ++start[part_of(*e) + 1];
  for (int p = 0; p < 256; ++p) start[p + 1] += start[p];
  uint32_t fill[256];
  std::copy(start, start + 256, fill);
  for (uint32_t p = 0; p < 256; ++p) {
    while (fill[p] < start[p + 1]) {
      Entry& slot = begin[fill[p]];
      const uint32_t home = part_of(slot);
      if (home == p) {
        ++fill[p];
      } else {
        std::swap(slot, begin[fill[home]++]);
      }
    }
  }
  for (int p = 0; p < 256; ++p) SortByKey(begin + start[p], begin + start[p + 1], shift - 8);
}

inline void HashEntries::Build() {
  SortByKey(entries_.begin(), entries_.end(), 56);
  const size_t n = entries_.Size();
  bucket_bits_ = 0;
  while (bucket_bits_ < 32 && (uint64_t{4} << bucket_bits_) < n) ++bucket_bits_;
  const uint32_t buckets = uint32_t{1} << bucket_bits_;
  directory_.Assign(buckets + 1, 0);
  for (const Entry& entry : entries_) ++directory_[Bucket(High(entry.key)) + 1];
  for (uint32_t b = 0; b < buckets; ++b) directory_[b + 1] += directory_[b];
}

}  // namespace vorn
