// The VORN_* settings, one table entry each (see host_settings.h).
#include "engine/host/runner/host_settings.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "engine/dos/faults.h"

namespace vorn {
namespace {

using Outcome = std::optional<SettingError>;

Outcome Malformed(const char* name, const char* what) {
  return SettingError{name, what};
}

// A whole number up to `max`, or false.
bool ParseNumber(const char* value, uint64_t max, uint64_t* n) {
  // from_chars accepts no leading blank or plus sign, and none of the minus signs for an unsigned
  // type. Requiring it to stop at the very end rejects "25x", an empty text fails as invalid, and
  // a value too large for 64 bits gives an error code.
  std::string_view text(value);
  auto r = std::from_chars(text.data(), text.data() + text.size(), *n);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && *n <= max;
}

constexpr const char* kNotANumber = "must be a whole number in range";

Outcome Rows(const char* value, HostSettings& s) {
  uint64_t n;
  // The limit of 50 decides which message is given: 60 is told it is out of range, while 30 passes
  // here and is told the three heights below.
  if (!ParseNumber(value, 50, &n)) return Malformed("VORN_ROWS", kNotANumber);
  if (n != 25 && n != 43 && n != 50) return Malformed("VORN_ROWS", "must be 25, 43 or 50");
  s.rows = static_cast<int>(n);
  return {};
}

Outcome Heap(const char* value, HostSettings& s) {
  uint64_t n;
  // The limit is below 2^32, so the cast to uint32_t loses nothing. Zero is accepted.
  if (!ParseNumber(value, 2147483647u, &n)) return Malformed("VORN_HEAP", kNotANumber);
  s.heap_bytes = static_cast<uint32_t>(n);
  return {};
}

Outcome Faults(const char* value, HostSettings& s) {
  // These rules exist only to check the syntax and are dropped on return; what is kept is the
  // text, which its user has to parse again.
  FaultRules rules;
  if (!rules.Parse(value)) {
    return Malformed("VORN_FAULTS",
                     "is not a comma-separated list of OP:MASK:CODE[:AFTER[:TIMES]] and "
                     "hold:MASK[:AFTER[:TIMES]] rules");
  }
  s.faults = value;
  return {};
}

Outcome Cache(const char* value, HostSettings& s) {
  // Comparing through string_view compares the characters, not the pointers. The match is exact,
  // so "KEEP" is refused.
  if (std::string_view(value) != "keep") return Malformed("VORN_CACHE", "must be keep");
  s.keep_cache = true;
  return {};
}

Outcome Timing(const char* value, HostSettings& s) {
  if (std::string_view(value) != "fine") return Malformed("VORN_TIMING", "must be fine");
  s.fine_timer = true;
  return {};
}

Outcome Colours(const char* value, HostSettings& s) {
  std::string_view v(value);
  if (v == "16") {
    s.palette = Palette::kTerminal16;
  } else if (v == "vga") {
    s.palette = Palette::kVga;
  } else {
    // Returning here leaves `palette` without a value, as if the setting were unset.
    return Malformed("VORN_COLOURS", "must be 16 or vga");
  }
  return {};
}

Outcome ScreenDump(const char* value, HostSettings& s) {
  // Any text is taken as it is; whether the file can be written is not tested here.
  s.screen_dump = value;
  return {};
}

Outcome Tick(const char* value, HostSettings& s) {
  uint64_t n;
  // The limit itself is accepted. Because `tick` is optional, a value of 0 still counts as set and
  // differs from an absent setting.
  if (!ParseNumber(value, 8640000, &n)) return Malformed("VORN_TICK", kNotANumber);
  s.tick = static_cast<uint32_t>(n);
  return {};
}

// A parser stores its value in `s` and returns an empty Outcome, or returns the error to report.
// It is called only for a value that the source has.
struct Entry {
  const char* name;
  Outcome (*parse)(const char* value, HostSettings& s);
};

// In the order they are checked; the drives come after VORN_HEAP.
constexpr Entry kBeforeDrives[] = {{"VORN_ROWS", Rows}, {"VORN_HEAP", Heap}};
// The order decides which error is reported when several settings are malformed, since parsing
// stops at the first.
constexpr Entry kAfterDrives[] = {
    {"VORN_FAULTS", Faults}, {"VORN_CACHE", Cache},           {"VORN_TIMING", Timing},
    {"VORN_COLOURS", Colours}, {"VORN_SCREEN_DUMP", ScreenDump}, {"VORN_TICK", Tick},
};

// N is deduced from the array, so one function serves both tables despite their different lengths.
template <size_t N>
Outcome ParseEntries(const Entry (&entries)[N], const SettingSource& source, HostSettings& s) {
  for (const Entry& entry : entries) {
    if (const char* value = source.Get(entry.name)) {
      // An Outcome tests true when it holds an error, not when parsing succeeded.
      if (Outcome error = entry.parse(value, s)) return error;
    }
  }
  return {};
}

// VORN_DRIVE_A to VORN_DRIVE_Z: an existing directory each, without its trailing slashes; C is
// the root unless it is set.
Outcome Drives(const SettingSource& source, HostSettings& s) {
  // Set before the loop, so that VORN_DRIVE_C replaces it and an unset one leaves "/" in place.
  s.drives['C' - 'A'].assign(1, '/');
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("VORN_DRIVE_") + letter;
    const char* dir = source.Get(name.c_str());
    if (!dir) continue;
    // Trailing slashes are removed down to one character: "/srv/dos//" becomes "/srv/dos", while
    // "///" becomes "/" and not an empty string, which would mean an unmapped drive.
    std::string root(dir);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!source.IsDirectory(root)) return SettingError{name, "must name an existing directory"};
    // The letter's distance from 'A' is the index: drive E is entry 4 of 26.
    s.drives[letter - 'A'] = root;
  }
  return {};
}

}  // namespace

const char* EnvironmentSettings::Get(const char* name) const {
  const char* v = std::getenv(name);
  // The pointer leads into the environment itself, so the parsers copy what they keep.
  return (v && *v) ? v : nullptr;
}

bool EnvironmentSettings::IsDirectory(const std::string& path) const {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
  // examined gives false.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<SettingError> ParseHostSettings(const SettingSource& source,
                                              uint32_t program_heap_bytes,
                                              HostSettings* settings) {
  HostSettings& s = *settings;
  // Everything is reset first, so no value from an earlier parse survives. After an error,
  // `*settings` holds whatever was parsed before it.
  s = HostSettings();
  // Must come after the reset and before the tables: it is the default that VORN_HEAP overrides.
  s.heap_bytes = program_heap_bytes;
  if (Outcome error = ParseEntries(kBeforeDrives, source, s)) return error;
  if (Outcome error = Drives(source, s)) return error;
  return ParseEntries(kAfterDrives, source, s);
}

}  // namespace vorn
