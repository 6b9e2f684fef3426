// What the host layer keeps of a machine for itself, installed on the machine as its host part:
// the names looked up without case, the text files open and the identities of every text input,
// the spools of the inputs that cannot be read twice, the reading ahead of the walk under way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/dos/host_part.h"
#include "engine/dos/machine.h"
#include "engine/host/files/dos_path.h"
#include "engine/host/files/text_spool.h"
#include "engine/host/search/kept_listing.h"

namespace vorn {

class ListingPool;
class TextFile;

struct HostState : HostPart {
  HostState();

  std::unordered_map<std::string, DirNames> name_cache;  // host directory -> its names
  // A host directory as a DOS path spells it -> the one a look-up without case found for it.
  std::unordered_map<std::string, std::string> resolved_dirs;
  std::vector<TextFile*> open_text_files;  // flushed before the program ends
  std::vector<std::unique_ptr<SpoolFile>> spools;
  // The host identity (device, inode) of every file opened as a text input during the run,
  // open or closed since: a create never empties one of them.
  std::vector<std::pair<uint64_t, uint64_t>> text_inputs;
  ListingPool* listing_pool = nullptr;  // reading ahead for the walk under way
  uint64_t listings_taken_ahead = 0;    // directory searches served by such a pool
  int ahead_threads = 0;                // the most threads such a pool read with
  uint64_t files_taken_ahead = 0;       // files found that a search had opened ahead
  uint64_t files_closed_ahead = 0;      // of them, those closed by the thread that opened them
  // The listing a search kept for the next search of its directory; any search takes it.
  std::unique_ptr<KeptListing> kept_listing;
  uint64_t listings_kept_used = 0;  // searches that read a kept listing
};

// The host part of `m`, installed on first use.
inline HostState& HostOf(Machine& m) {
  if (!m.host) [[unlikely]] {
    m.host.reset(new HostState());
  }
  return static_cast<HostState&>(*m.host);
}

}  // namespace vorn
