// The temporary tree fixture of the file tests.
#include "temp_tree.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vorn {

TempTree::TempTree() {
  // Slots count from A, so D: is slot 3.
  tm.machine->drives['D' - 'A'] = Root();
}

// The target goes into the link as given, not through Host: "in.txt" names a file beside the link.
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
  // Strictly less, because the copy below also takes the terminating NUL.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << relative;
  // The bind has made the socket's file, which stays in the tree after its descriptor is closed.
  close(fd);
}

}  // namespace vorn
