// The VORN_* settings a program run on the host reads, parsed from a source of named values:
// one entry of a table per setting, in the order they are checked, each with what a malformed
// value is told. Pure: the source gives the values and says which names are directories, so
// that a table of cases tests every setting without an environment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/codec/renderer.h"

namespace vorn {

// Where the settings come from.
class SettingSource {
 public:
  virtual ~SettingSource() = default;
  // The value of `name`; null when it is unset or empty.
  virtual const char* Get(const char* name) const = 0;
  virtual bool IsDirectory(const std::string& path) const = 0;
};

// The process's environment and file system.
class EnvironmentSettings final : public SettingSource {
 public:
  const char* Get(const char* name) const override;
  bool IsDirectory(const std::string& path) const override;
};

struct HostSettings {
  int rows = 0;                         // 25, 43 or 50; 0: as the display fits
  uint32_t heap_bytes = 0;              // the program's own when VORN_HEAP is unset
  std::array<std::string, 26> drives;   // host directory of each drive letter; empty: unmapped
  std::string faults;                   // VORN_FAULTS as given, already checked to parse
  bool keep_cache = false;              // VORN_CACHE=keep
  bool fine_timer = false;              // VORN_TIMING=fine
  std::optional<Palette> palette;       // VORN_COLOURS; unset: as the terminal says
  std::string screen_dump;              // VORN_SCREEN_DUMP; empty: none
  std::optional<uint32_t> tick;         // VORN_TICK: a simulated clock from this tick
};

// A setting that is malformed: its name and what it must be ("must be 25, 43 or 50").
struct SettingError {
  std::string name;
  std::string what;
};

// Parses every setting of `source` into `*settings`; the first malformed one, in the table's
// order, is returned instead.
std::optional<SettingError> ParseHostSettings(const SettingSource& source,
                                              uint32_t program_heap_bytes,
                                              HostSettings* settings);

}  // namespace vorn
