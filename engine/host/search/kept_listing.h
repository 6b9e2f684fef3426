// The records of a directory listing read to its end by a search whose caller searches the
// same directory again once it has gone through it (FoundFiles::kLookedAtThenSearchedAgain),
// kept for that next search: it reads them instead of the directory while the directory is
// still what was read (see dir_change.h). Only the names and types are kept; the search looks
// at every entry afresh.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct KeptListing {
  std::string host_dir;
  struct stat dir_stat {};  // taken before the first record was read
  // getdents64 records in the order read, read-only once kept: a search reading them and the
  // thread opening its files ahead share them.
  std::shared_ptr<std::vector<char>> records;
};

}  // namespace vorn
