// Reads that may wait, with the screen drawn and the keyboard heard.
#include "engine/host/files/waiting_read.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "engine/host/console/frame_ticker.h"

namespace vorn {
namespace {

// After a frame interval without data.
bool KeyAfterFrame(Machine& m, bool keys) {
  m.display->Refresh();
  return keys && m.keyboard->KeyWaiting();
}

}  // namespace

// Sets `*hung_up` but never clears it: ReadIntoSpool passes `writer_seen` here, so a FIFO whose
// writer came and left without sending a byte then reads as ended. An interrupted poll counts as a
// frame without data.
bool WaitReadable(Machine& m, int fd, bool keys, bool* hung_up) {
  while (true) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, FrameTicker::kFrameIntervalMs);
    if (ready > 0 && hung_up && (p.revents & POLLHUP)) *hung_up = true;
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // the read tells what came
    if (KeyAfterFrame(m, keys)) return false;
  }
}

ssize_t WaitingRead(Machine& m, int fd, WaitHow how, void* buf, size_t n, bool keys,
                    bool* key_waiting) {
  bool idle = false;  // poll(2) called the file ready, and then it had nothing
  while (true) {
    if (how == WaitHow::kPoll) {
      // Polling no descriptors is a plain sleep of one frame; without it, a file that poll calls
      // ready but that answers EAGAIN would spin this loop.
      if (idle) {
        poll(nullptr, 0, FrameTicker::kFrameIntervalMs);
        if (KeyAfterFrame(m, keys)) return *key_waiting = true, errno = EINTR, -1;
      }
      if (!WaitReadable(m, fd, keys)) return *key_waiting = true, errno = EINTR, -1;
    }
    FrameTicker* ticker = how == WaitHow::kAtOnce ? m.ticker : nullptr;
    if (ticker) ticker->BeginRead(keys);
    ssize_t got = read(fd, buf, n);
    // Saved before EndRead, which may change errno.
    const int error = errno;
    const bool key = ticker && ticker->EndRead();
    if (got > 0 && key) *key_waiting = true;
    if (got >= 0) return got;
    if (error == EINTR) {
      if (key) return *key_waiting = true, errno = EINTR, -1;
      continue;
    }
    if (error == EAGAIN && (keys || how == WaitHow::kPoll)) {
      // Tests the old `how`, so it must precede the assignment below: the first EAGAIN of a
      // kAtOnce read goes straight to poll, and only one after a poll sets `idle`.
      idle = how == WaitHow::kPoll;
      how = WaitHow::kPoll;
      continue;
    }
    errno = error;
    return -1;
  }
}

bool WaitingPopulate(Machine& m, const MappedFile& file, uint64_t offset, uint64_t length) {
  FrameTicker* ticker = m.ticker;
  // Without keys, since Populate retries on EINTR and a key could not end it; EndRead's result is
  // therefore dropped.
  if (ticker) ticker->BeginRead(false);
  const bool done = file.Populate(offset, length);
  if (ticker) ticker->EndRead();
  return done;
}

}  // namespace vorn
