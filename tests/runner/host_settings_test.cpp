// The VORN_* settings as a table: each case the values set, and what they give or the first
// malformed one with what it is told.
#include "engine/host/runner/host_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace vorn {
namespace {

// Serves the settings from a map and the existing directories from a set, so that no case depends
// on the environment or the disk of the machine it runs on.
class FakeSettings final : public SettingSource {
 public:
  FakeSettings(std::map<std::string, std::string> values, std::set<std::string> dirs)
      : values_(std::move(values)), dirs_(std::move(dirs)) {}
  const char* Get(const char* name) const override {
    auto it = values_.find(name);
    // An empty value reads as null, just like a name that is not in the map. The pointer leads
    // into values_, so it is good only while this object lives; the temporaries passed below last
    // until ParseHostSettings has returned.
    return it == values_.end() || it->second.empty() ? nullptr : it->second.c_str();
  }
  // The match is exact: "/data///" is not found in a set that holds "/data", so
  // WellFormedValuesAreTaken passes only if the path is asked for without its trailing slashes.
  bool IsDirectory(const std::string& path) const override { return dirs_.count(path) > 0; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> dirs_;
};

// Handed to the parser as the program's own heap size, 560 * 1024 bytes, and expected back when
// VORN_HEAP is not set.
constexpr uint32_t kProgramHeap = 573440;

struct ErrorCase {
  std::map<std::string, std::string> values;
  std::string name, what;
};

// A number can fail in two ways: "24" and "0" are in range but are no permitted row count, while
// "51", "25x" and "-25" already fail as numbers. The upper limits are tried one past the largest
// value that WellFormedValuesAreTaken accepts: 2147483648 for the heap and 8640001 for the tick.
TEST(HostSettings, MalformedValuesNameTheSettingAndWhatItMustBe) {
  const std::string number = "must be a whole number in range";
  const ErrorCase cases[] = {
      {{{"VORN_ROWS", "24"}}, "VORN_ROWS", "must be 25, 43 or 50"},
      {{{"VORN_ROWS", "0"}}, "VORN_ROWS", "must be 25, 43 or 50"},
      {{{"VORN_ROWS", "51"}}, "VORN_ROWS", number},
      {{{"VORN_ROWS", "25x"}}, "VORN_ROWS", number},
      {{{"VORN_ROWS", "-25"}}, "VORN_ROWS", number},
      {{{"VORN_HEAP", "2147483648"}}, "VORN_HEAP", number},
      {{{"VORN_HEAP", " 1"}}, "VORN_HEAP", number},
      {{{"VORN_DRIVE_D", "/nowhere"}}, "VORN_DRIVE_D", "must name an existing directory"},
      {{{"VORN_FAULTS", "open"}},
       "VORN_FAULTS",
       "is not a comma-separated list of OP:MASK:CODE[:AFTER[:TIMES]] and "
       "hold:MASK[:AFTER[:TIMES]] rules"},
      {{{"VORN_CACHE", "drop"}}, "VORN_CACHE", "must be keep"},
      {{{"VORN_TIMING", "coarse"}}, "VORN_TIMING", "must be fine"},
      {{{"VORN_COLOURS", "256"}}, "VORN_COLOURS", "must be 16 or vga"},
      {{{"VORN_TICK", "8640001"}}, "VORN_TICK", number},
      // The first in the order they are checked: rows, heap, drives, then the rest.
      {{{"VORN_TICK", "x"}, {"VORN_ROWS", "1"}}, "VORN_ROWS", "must be 25, 43 or 50"},
      {{{"VORN_CACHE", "x"}, {"VORN_DRIVE_Z", "/nowhere"}, {"VORN_HEAP", "x"}}, "VORN_HEAP", number},
      {{{"VORN_CACHE", "x"}, {"VORN_DRIVE_Z", "/nowhere"}}, "VORN_DRIVE_Z",
       "must name an existing directory"},
      {{{"VORN_DRIVE_Q", "/a"}, {"VORN_DRIVE_B", "/b"}}, "VORN_DRIVE_B",
       "must name an existing directory"},
  };
  for (const ErrorCase& c : cases) {
    std::string given;
    for (const auto& [name, value] : c.values) given += name + "=" + value + " ";
    HostSettings settings;
    // Only "/a" exists here, so in the last case VORN_DRIVE_Q is well formed and VORN_DRIVE_B is
    // the one named.
    auto error = ParseHostSettings(FakeSettings(c.values, {"/a"}), kProgramHeap, &settings);
    // Ends the test when there is no error, since the lines below read through the optional.
    ASSERT_TRUE(error.has_value()) << given;
    EXPECT_EQ(error->name, c.name) << given;
    EXPECT_EQ(error->what, c.what) << given;
  }
}

TEST(HostSettings, UnsetOrEmptySettingsGiveTheDefaults) {
  const std::map<std::string, std::string> unset, empty = {
                                                      {"VORN_ROWS", ""},
                                                      {"VORN_DRIVE_D", ""},
                                                      {"VORN_TICK", ""},
                                                  };
  for (const auto& values : {unset, empty}) {
    HostSettings s;
    ASSERT_FALSE(ParseHostSettings(FakeSettings(values, {}), kProgramHeap, &s).has_value());
    // Zero here means that no row count was set; given as a value, "0" is refused.
    EXPECT_EQ(s.rows, 0);
    EXPECT_EQ(s.heap_bytes, kProgramHeap);
    // Drive C falls back to the root although this FakeSettings knows no directories, so the
    // default must not depend on IsDirectory.
    EXPECT_EQ(s.drives['C' - 'A'], "/");
    for (int d = 0; d < 26; ++d) {
      if (d != 'C' - 'A') {
        EXPECT_TRUE(s.drives[d].empty()) << static_cast<char>('A' + d);
      }
    }
    EXPECT_TRUE(s.faults.empty());
    EXPECT_FALSE(s.keep_cache);
    EXPECT_FALSE(s.fine_timer);
    EXPECT_FALSE(s.palette.has_value());
    EXPECT_TRUE(s.screen_dump.empty());
    EXPECT_FALSE(s.tick.has_value());
  }
}

TEST(HostSettings, WellFormedValuesAreTaken) {
  const std::map<std::string, std::string> values = {
      {"VORN_ROWS", "43"},
      {"VORN_HEAP", "2147483647"},
      {"VORN_DRIVE_D", "/data///"},
      {"VORN_DRIVE_C", "/c"},
      {"VORN_DRIVE_R", "/"},
      {"VORN_FAULTS", "open:*.TXT:5"},
      {"VORN_CACHE", "keep"},
      {"VORN_TIMING", "fine"},
      {"VORN_COLOURS", "vga"},
      {"VORN_SCREEN_DUMP", "/tmp/x"},
      {"VORN_TICK", "8640000"},
  };
  HostSettings s;
  ASSERT_FALSE(ParseHostSettings(FakeSettings(values, {"/data", "/c", "/"}), kProgramHeap, &s)
                   .has_value());
  EXPECT_EQ(s.rows, 43);
  EXPECT_EQ(s.heap_bytes, 2147483647u);
  EXPECT_EQ(s.drives['D' - 'A'], "/data");
  EXPECT_EQ(s.drives['C' - 'A'], "/c");
  // The root keeps its single slash, while "/data///" above loses all its trailing ones.
  EXPECT_EQ(s.drives['R' - 'A'], "/");
  EXPECT_EQ(s.faults, "open:*.TXT:5");
  EXPECT_TRUE(s.keep_cache);
  EXPECT_TRUE(s.fine_timer);
  EXPECT_EQ(s.palette, Palette::kVga);
  EXPECT_EQ(s.screen_dump, "/tmp/x");
  EXPECT_EQ(s.tick, 8640000u);

  // VORN_COLOURS holds one value at a time, so its other form needs a second parse into fresh
  // settings.
  HostSettings sixteen;
  ASSERT_FALSE(ParseHostSettings(FakeSettings({{"VORN_COLOURS", "16"}, {"VORN_ROWS", "50"}}, {}),
                                 kProgramHeap, &sixteen)
                   .has_value());
  EXPECT_EQ(sixteen.palette, Palette::kTerminal16);
  EXPECT_EQ(sixteen.rows, 50);
}

}  // namespace
}  // namespace vorn
