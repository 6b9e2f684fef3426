// The clock (simulated with a tick, and the real one), random numbers and the speaker's record.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "engine/dos/system.h"
#include "engine/host/clock/clocks.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

struct Time {
  uint16_t h, m, s, hs;
  bool operator==(const Time&) const = default;
};
// GoogleTest prints a Time through this when an EXPECT_EQ fails; the hundredths are not
// zero-padded, so 7 shows as ".7".
std::ostream& operator<<(std::ostream& out, const Time& t) {
  return out << t.h << ":" << t.m << ":" << t.s << "." << t.hs;
}
// Each call is one clock reading, so under a simulated clock with a nonzero tick it also moves the
// time on for the next call.
Time Now() {
  Time t{};
  TimeOfDay(t.h, t.m, t.s, t.hs);
  return t;
}

TEST(SimulatedClockTest, StartsAtTenAndAdvancesByTheTickAfterEachReading) {
  TestMachine tm(25, kRealModeHeapBytes, 7);
  MachineScope scope(*tm.machine);
  EXPECT_EQ(Now(), (Time{10, 0, 0, 0}));
  EXPECT_EQ(Now(), (Time{10, 0, 0, 7}));
  EXPECT_EQ(Now(), (Time{10, 0, 0, 14}));
}

// Milliseconds short of a whole hundredth are dropped: 1234 ms is 123 hundredths, so 10:00:01.23,
// and 9 ms moves nothing.
TEST(SimulatedClockTest, DelayAdvancesByItsWholeHundredths) {
  struct Case {
    uint32_t ms;
    Time after;
  } cases[] = {
      {0, {10, 0, 0, 0}},     {9, {10, 0, 0, 0}},      {10, {10, 0, 0, 1}},
      {1234, {10, 0, 1, 23}}, {61999, {10, 1, 1, 99}}, {3600000, {11, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TestMachine tm(25, kRealModeHeapBytes, 0);
    MachineScope scope(*tm.machine);
    DelayMs(c.ms);
    EXPECT_EQ(Now(), c.after) << c.ms << " ms";
    EXPECT_EQ(Now(), c.after) << "a tick of 0 stands still";
  }
}

TEST(SimulatedClockTest, WrapsAtMidnight) {
  SimulatedClock clock(0);
  // The clock starts at 10:00, so 14 hours land exactly on 24:00, which must read as 0.
  clock.Delay(14 * 3600 * 1000);
  EXPECT_EQ(clock.Hundredths(), 0u);
}

TEST(RandomTest, IsRepeatableUnderTheSimulatedClockAndStaysBelowN) {
  std::vector<uint32_t> runs[2];
  for (auto& run : runs) {
    // A new machine for each run starts the clock at the same time again, so both runs seed alike.
    TestMachine tm(25, kRealModeHeapBytes, 3);
    MachineScope scope(*tm.machine);
    SeedRandom();
    for (int i = 0; i < 200; ++i) run.push_back(RandomBelow(10));
    EXPECT_EQ(RandomBelow(0), 0u);
    EXPECT_EQ(RandomBelow(1), 0u);
  }
  EXPECT_EQ(runs[0], runs[1]);
  // 200 draws over ten values average 20 each, so a value that never comes up points to a broken
  // range.
  std::vector<int> seen(10);
  for (uint32_t r : runs[0]) {
    ASSERT_LT(r, 10u);
    ++seen[r];
  }
  for (int count : seen) EXPECT_GT(count, 0);
}

TEST(RealClockTest, IsAnchoredToLocalTimeAndNeverRunsBackwards) {
  RealClock clock;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int64_t expected = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100;
  int64_t start = clock.Hundredths();
  // Distance around a day of 8640000 hundredths, kept from going negative: start 5 and expected
  // 8639990 give 15. A clock slightly behind gives a figure near 8640000, hence the two-sided
  // check with 2 seconds of slack.
  int64_t apart = (start - expected + 8640000) % 8640000;
  EXPECT_TRUE(apart <= 200 || apart >= 8640000 - 200) << start << " vs " << expected;

  uint32_t last = clock.Hundredths();
  uint64_t last_ms = clock.ElapsedMs();
  for (int i = 0; i < 5; ++i) {
    clock.Delay(15);
    uint32_t t = clock.Hundredths();
    uint64_t ms = clock.ElapsedMs();
    EXPECT_GE(ms, last_ms + 15);
    // The hundredths restart at midnight, so a smaller reading is accepted as that wrap; ElapsedMs
    // is checked regardless.
    bool passed_midnight = t < last;
    if (!passed_midnight) {
      EXPECT_GE(t, last + 1);
    }
    last = t;
    last_ms = ms;
  }
}

TEST(SpeakerTest, RecordsEveryToneWithItsStartAndLength) {
  TestMachine tm(25, kRealModeHeapBytes, 0);
  MachineScope scope(*tm.machine);
  DelayMs(20);
  ToneOn(440);
  DelayMs(100);
  ToneOn(18);  // no change: 440 goes on
  DelayMs(50);
  ToneOn(880);  // ends 440
  DelayMs(30);
  ToneOff();
  ToneOff();  // nothing sounds: nothing to end
  DelayMs(10);
  ToneOn(5);  // stays silent
  DelayMs(10);
  ToneOff();
  const auto& tones = tm.Tones();
  // The requests for 18 and 5 leave no record.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 440);
  EXPECT_EQ(tones[0].start_ms, 20u);
  // 100 ms plus the 50 ms after the ignored request; 880 therefore starts at 20 + 150 = 170.
  EXPECT_EQ(tones[0].length_ms, 150u);
  EXPECT_EQ(tones[1].hz, 880);
  EXPECT_EQ(tones[1].start_ms, 170u);
  EXPECT_EQ(tones[1].length_ms, 30u);
}

}  // namespace
}  // namespace vorn
