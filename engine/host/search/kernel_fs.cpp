// Telling kernel file systems by the type the host reports.
#include "engine/host/search/kernel_fs.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/host/search/listing_reader.h"

namespace vorn {
namespace {

// Not in every <linux/magic.h>.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kFuseCtlMagic = 0x65735543;
constexpr unsigned long kMqueueMagic = 0x19800202;

bool IsKernelType(unsigned long type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case kConfigFsMagic:
    case kFuseCtlMagic:
    case kMqueueMagic:
    case HUGETLBFS_MAGIC:
    case BINFMTFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The type the mount table gives the file system of device `dev`; empty when none does.
std::string MountedType(dev_t dev) {
  FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (!table) return {};
  char want[32];
  std::snprintf(want, sizeof want, "%u:%u", major(dev), minor(dev));
  std::string type;
  char line[4096];
  while (type.empty() && std::fgets(line, sizeof line, table)) {
    // "id parent major:minor root mount-point options [optional fields] - type source ..."
    char id[16], parent[16], device[32];
    if (std::sscanf(line, "%15s %15s %31s", id, parent, device) != 3) continue;
    if (std::strcmp(device, want) != 0) continue;
    const char* dash = std::strstr(line, " - ");
    if (!dash) continue;
    char name[64];
    if (std::sscanf(dash + 3, "%63s", name) == 1) type = name;
  }
  std::fclose(table);
  return type;
}

}  // namespace

bool IsKernelFileSystem(int fd, dev_t dev) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type);
  if (IsKernelType(type)) return true;
  // devtmpfs is a tmpfs (or ramfs) to statfs.
  return (type == TMPFS_MAGIC || type == RAMFS_MAGIC) && MountedType(dev) == "devtmpfs";
}

int KernelRootIn(int dir_fd, const char* name, dev_t dev, dev_t dir_dev, bool make_room) {
  if (dev == dir_dev) return 0;
  // O_PATH without O_DIRECTORY looks at the directory without setting off an automount.
  constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  int fd = make_room ? OpenMakingRoom(dir_fd, name, kFlags) : openat(dir_fd, name, kFlags);
  if (fd < 0) return -1;
  bool kernel = IsKernelFileSystem(fd, dev);
  close(fd);
  return kernel ? 1 : 0;
}

}  // namespace vorn
