// The file a search found for reading, held open until the open that follows takes it.
#include "engine/host/search/found_file.h"

#include <unistd.h>

#include <utility>

#include "engine/cells/short_str.h"
#include "engine/codec/dos_case.h"
#include "engine/dos/machine.h"

namespace vorn {
namespace {

struct FoundFile {
  const void* owner = nullptr;
  std::string host_path;
  int fd = -1;
  struct stat st {};
  FoundSpelling spelling;
};

FoundFile g_found;

}  // namespace

void HoldFoundFile(const void* owner, std::string host_path, int fd, const struct stat& st,
                   FoundSpelling spelling) {
  DropFoundFile(g_found.owner);
  g_found.owner = owner;
  g_found.host_path = std::move(host_path);
  g_found.fd = fd;
  g_found.st = st;
  g_found.spelling = spelling;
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
  if (dos_path.size() != dir.size() + name.size() || dos_path.substr(0, dir.size()) != dir ||
      dos_path.substr(dir.size()) != name || M().drives[DosUpper(dir[0]) - 'A'] != *s.drive_root) {
    return -1;
  }
  *st = g_found.st;
  return std::exchange(g_found.fd, -1);
}

int TakeFoundFile(const std::string& host_path, struct stat* st) {
  if (g_found.fd < 0 || g_found.host_path != host_path) return -1;
  *st = g_found.st;
  return std::exchange(g_found.fd, -1);
}

void DropFoundFile(const void* owner) {
  if (g_found.fd >= 0 && g_found.owner == owner) close(std::exchange(g_found.fd, -1));
}

}  // namespace vorn
