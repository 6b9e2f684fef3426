// The programs of the build a test belongs to: VORN_BUILD_BIN is that build's bin directory.
#include "engine/testing/programs.h"

#include <cstdlib>

namespace vorn {

std::string ProgramPath(const std::string& name) {
  const char* bin = std::getenv("VORN_BIN");
  return std::string(bin && *bin ? bin : VORN_BUILD_BIN) + "/" + name;
}

}  // namespace vorn
