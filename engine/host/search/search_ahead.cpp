// SearchAhead: makes a listing pool the current machine's for the lifetime of a walk.
#include "engine/dos/search_ahead.h"

#include <algorithm>

#include "engine/dos/machine.h"
#include "engine/host/host_state.h"
#include "engine/host/search/listing_pool.h"

namespace vorn {

SearchAhead::SearchAhead(bool wanted) {
  Machine& m = M();
  HostState& host = HostOf(m);
  previous_ = host.listing_pool;
  int threads = m.search_threads < 0 ? AheadThreadsForHost() : m.search_threads;
  int most = m.search_threads_waiting >= 0 ? m.search_threads_waiting
             : m.search_threads < 0        ? AheadThreadsWaitingForHost()
                                           : threads;
  if (!wanted || threads <= 0 || previous_) return;
  pool_ = std::make_unique<ListingPool>(threads, most);
  // The limits on open files and memory may leave no room for a thread.
  if (pool_->Threads() == 0) {
    pool_.reset();
    return;
  }
  host.listing_pool = pool_.get();
}

SearchAhead::~SearchAhead() {
  Stop();
  HostOf(M()).listing_pool = previous_;
}

void SearchAhead::Stop() {
  if (!pool_) return;
  pool_->Stop();
  int& most = HostOf(M()).ahead_threads;
  most = std::max(most, pool_->Threads());
}

}  // namespace vorn
