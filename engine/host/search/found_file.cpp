// The file a search found for reading, held open until the open that follows takes it.
#include "engine/host/search/found_file.h"

#include <unistd.h>

#include <utility>

namespace vorn {
namespace {

struct FoundFile {
  const void* owner = nullptr;
  std::string host_path;
  int fd = -1;
  struct stat st {};
};

FoundFile g_found;

}  // namespace

void HoldFoundFile(const void* owner, std::string host_path, int fd, const struct stat& st) {
  DropFoundFile(g_found.owner);
  g_found.owner = owner;
  g_found.host_path = std::move(host_path);
  g_found.fd = fd;
  g_found.st = st;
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
