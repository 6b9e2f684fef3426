// Path resolution's lexical part fed any DOS path: a path it forms lies under its drive's
// directory, is that directory joined with its names, and none of its names is empty, ".",
// ".." or holds "/" or NUL, so that no spelling of a path reaches above the drive it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dos/machine.h"
#include "engine/host/files/dos_path.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vorn::Machine* machine = [] {
    auto* m = new vorn::Machine(25, 0);
    m->drives['C' - 'A'] = "/";
    m->drives['D' - 'A'] = "/srv/data";
    m->drives['E' - 'A'] = "/srv/data/deeper";
    return m;
  }();
  const std::string_view dos(reinterpret_cast<const char*>(data), size);
  const vorn::HostPath p = vorn::LexicalHostPath(*machine, dos);
  if (p.error) {
    FUZZ_CHECK(p.error == 3);
    return 0;
  }
  FUZZ_CHECK(!p.root.empty() && p.root[0] == '/');
  std::string joined = p.root;
  for (const std::string& name : p.names) {
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
    if (joined.back() != '/') joined += '/';
    joined += name;
  }
  FUZZ_CHECK(p.path == joined);
  FUZZ_CHECK(p.is_drive_root() == p.names.empty());
  return 0;
}
