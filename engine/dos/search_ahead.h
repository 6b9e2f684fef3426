// Reading ahead for a depth-first walk: while a SearchAhead lives, the directory searches of a
// walk that lists every subdirectory as soon as it meets its entry are read ahead of it by a
// pool of threads sized to the host (none on a host with one processor, or when the machine's
// search_threads is 0). Every search still returns exactly what it returns without it.
#pragma once

#include <memory>

namespace vorn {

class ListingPool;

class SearchAhead {
 public:
  // With `wanted` false nothing is read ahead.
  explicit SearchAhead(bool wanted);
  ~SearchAhead();
  SearchAhead(const SearchAhead&) = delete;
  SearchAhead& operator=(const SearchAhead&) = delete;

  // Ends the reading ahead at once (the walk is stopping); searches go on without it.
  void Stop();

 private:
  std::unique_ptr<ListingPool> pool_;
  ListingPool* previous_ = nullptr;
};

}  // namespace vorn
