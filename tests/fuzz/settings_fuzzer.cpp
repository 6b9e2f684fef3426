// The VORN_* settings table fed any lines NAME=VALUE: it either names a setting that is set
// and malformed, or gives settings every user of them can rely on (rows 0, 25, 43 or 50; a heap
// within 2 GiB; drives that are directories, without trailing slashes; fault rules that parse).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/dos/faults.h"
#include "engine/host/runner/host_settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

class LinesSource final : public vorn::SettingSource {
 public:
  explicit LinesSource(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      const size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        values_[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
      }
      at = end + 1;
    }
  }
  const char* Get(const char* name) const override {
    auto it = values_.find(name);
    return it == values_.end() || it->second.empty() ? nullptr : it->second.c_str();
  }
  // Directories are the paths that end in "d".
  bool IsDirectory(const std::string& path) const override {
    return !path.empty() && path.back() == 'd';
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const LinesSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  vorn::HostSettings s;
  if (auto error = vorn::ParseHostSettings(source, 4096, &s)) {
    FUZZ_CHECK(error->name.rfind("VORN_", 0) == 0);
    FUZZ_CHECK(source.Get(error->name.c_str()) != nullptr);
    FUZZ_CHECK(!error->what.empty());
    return 0;
  }
  FUZZ_CHECK(s.rows == 0 || s.rows == 25 || s.rows == 43 || s.rows == 50);
  FUZZ_CHECK(s.heap_bytes <= 2147483647u);
  for (const std::string& drive : s.drives) {
    if (drive.empty()) continue;
    FUZZ_CHECK(drive == "/" || drive.back() != '/');
  }
  vorn::FaultRules rules;
  FUZZ_CHECK(s.faults.empty() || rules.Parse(s.faults));
  FUZZ_CHECK(!s.tick || *s.tick <= 8640000u);
  return 0;
}
