// The file a search found for reading, held open until the open that follows takes it.
#include "engine/host/search/found_file.h"

#include <unistd.h>

#include <utility>

#include "engine/cells/short_str.h"
#include "engine/codec/dos_case.h"
#include "engine/dos/machine.h"
#include "engine/host/search/open_ahead.h"

namespace vorn {
namespace {

// Keeps at most one descriptor that a search opened, from HoldFoundFile until a take function
// claims it or DropFoundFile closes it. Both take functions compare the request with what is held
// and, on a match, go through Taken, which hands the descriptor over and notes in g_taken whether
// the OpenAhead thread may close it later. An fd of -1 marks either slot as empty, whatever its
// other fields still say.
struct FoundFile {
  const void* owner = nullptr;
  std::string host_path;
  int fd = -1;
  struct stat st {};
  FoundSpelling spelling;
  OpenAhead* closer = nullptr;
};

FoundFile g_found;
// The last file taken that its thread may close, while the program has not closed it.
struct {
  int fd = -1;
  OpenAhead* closer = nullptr;
} g_taken;

int Taken(struct stat* st) {
  *st = g_found.st;
  // Must run before the exchange below empties the slot.
  g_taken.fd = g_found.closer && g_found.closer->ClosesLater(g_found.st) ? g_found.fd : -1;
  g_taken.closer = g_found.closer;
  return std::exchange(g_found.fd, -1);
}

}  // namespace

void HoldFoundFile(const void* owner, std::string host_path, int fd, const struct stat& st,
                   FoundSpelling spelling, OpenAhead* closer) {
  // Passing the current owner makes the owner test succeed, so whatever is held gets closed before
  // its fd is overwritten.
  DropFoundFile(g_found.owner);
  g_found.owner = owner;
  g_found.host_path = std::move(host_path);
  g_found.fd = fd;
  g_found.st = st;
  g_found.spelling = spelling;
  g_found.closer = closer;
}

int TakeFoundFileSpelled(std::string_view dos_path, struct stat* st) {
  const FoundSpelling& s = g_found.spelling;
  if (g_found.fd < 0 || !s.dos_dir ||
      dos_path.size() >= static_cast<size_t>(ShortStr::kMaxLength)) {
    return -1;
  }
  const std::string_view dir = *s.dos_dir;
  const std::string_view host = g_found.host_path;
  const std::string_view name = host.substr(host.find_last_of('/') + 1);
  // With "C:\GAMES\" (9) and a host name "A.TXT" (5), only the 14 characters "C:\GAMES\A.TXT"
  // match, case included.
  if (dos_path.size() != dir.size() + name.size() || dos_path.substr(0, dir.size()) != dir ||
      dos_path.substr(dir.size()) != name || M().drives[DosUpper(dir[0]) - 'A'] != *s.drive_root) {
    return -1;
  }
  return Taken(st);
}

int TakeFoundFile(const std::string& host_path, struct stat* st) {
  if (g_found.fd < 0 || g_found.host_path != host_path) return -1;
  return Taken(st);
}

bool CloseFoundFileLater(int fd) {
  if (fd != g_taken.fd) return false;
  // Cleared first, so that a later descriptor reusing this number is not taken for the same file.
  g_taken.fd = -1;
  return g_taken.closer && g_taken.closer->CloseLater(fd);
}

void ForgetCloser(const OpenAhead* closer) {
  if (!closer) return;
  if (g_found.closer == closer) g_found.closer = nullptr;
  if (g_taken.closer == closer) g_taken = {};
}

void DropFoundFile(const void* owner) {
  if (g_found.fd >= 0 && g_found.owner == owner) close(std::exchange(g_found.fd, -1));
}

}  // namespace vorn
