// The temporary tree fixture of the file tests.
#include "temp_tree.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {

TempTree::TempTree() {
  char pattern[] = "/tmp/vorn-files-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  root = pattern;
  tm.machine->drives['D' - 'A'] = root;
}

TempTree::~TempTree() {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string TempTree::Host(std::string_view relative) const {
  return root + "/" + std::string(relative);
}

void TempTree::File(std::string_view relative, std::string_view content) {
  std::ofstream out(Host(relative), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << relative;
}

void TempTree::Dir(std::string_view relative) {
  std::filesystem::create_directories(Host(relative));
}

void TempTree::Link(std::string_view relative, std::string_view target) {
  ASSERT_EQ(symlink(std::string(target).c_str(), Host(relative).c_str()), 0) << relative;
}

void TempTree::Fifo(std::string_view relative) {
  ASSERT_EQ(mkfifo(Host(relative).c_str(), 0644), 0) << relative;
}

void TempTree::Socket(std::string_view relative) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = Host(relative);
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << relative;
  close(fd);
}

std::string TempTree::Content(std::string_view relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace vorn
