// The toolkit's start-up and banner, RestoreWindow, the cursor shape, and the tones of Beep and
// Chirp as the speaker recorded them on the simulated clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

// Each variant starts on a fresh machine, so the banner lands on row 1 of a blank screen. The row
// is compared in two parts, banner then notice, and the cursor must end at the start of row 2.
TEST(ToolkitStartUp, WritesTheBannerOfEachVariant) {
  struct Case {
    BannerVariant variant;
    const char* banner;
  };
  // The escape \xFE ends at the V because V is no hex digit; a letter from A to F there would be
  // read as part of the escape.
  const Case cases[] = {{BannerVariant::kV114Minus, "The \xFEVorn Engine v1.14-  "},
                        {BannerVariant::kV113Plus, "The \xFEVorn Engine v1.13+  "}};
  const std::string notice = "(C) 1993-1997 Vorn";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    TestMachine tm;
    MachineScope scope(*tm.machine);
    ToolkitStartUp(c.variant);
    std::string row = tm.RowText(1);
    // The banner takes 25 characters with its two closing blanks and the notice 18, which leaves
    // 37 blanks up to column 80.
    EXPECT_EQ(row.substr(0, std::string(c.banner).size()), c.banner);
    // The notice after the two blanks, and nothing more on the row.
    EXPECT_EQ(row.substr(std::string(c.banner).size()),
              notice + std::string(80 - std::string(c.banner).size() - notice.size(), ' '));
    EXPECT_EQ(tm.Attr(1, 1), 7);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
  }
}

TEST(ToolkitStartUp, RecordsTheWindowAndTakesTheAttributeAtTheCursor) {
  TestMachine tm(50);
  MachineScope scope(*tm.machine);
  tm.screen().At(1, 1).attr = 0x9E;  // blinking yellow on blue
  ToolkitStartUp(BannerVariant::kV113Plus);
  EXPECT_EQ(StartWin.X1, 1);
  EXPECT_EQ(StartWin.Y1, 1);
  EXPECT_EQ(StartWin.X2, 80);
  EXPECT_EQ(StartWin.Y2, 50);
  // 0x9E without its blink bit (0x80) is 0x1E, so the banner takes the colours found at the cursor
  // but does not blink.
  EXPECT_EQ(tm.Attr(1, 1), 0x1E);
  EXPECT_EQ(tm.Attr(20, 1), 0x1E);

  // A small window with the cursor off its first cell makes both effects of RestoreWindow visible:
  // the bounds come back from StartWin, which ToolkitStartUp filled above, and the cursor goes to
  // the top left.
  SetWindow(3, 13, 79, 14);
  MoveCursor(5, 2);
  RestoreWindow();
  EXPECT_EQ(tm.screen().WindowRight(), 80);
  EXPECT_EQ(tm.screen().WindowBottom(), 50);
  EXPECT_EQ(tm.screen().CursorScreenColumn(), 1);
  EXPECT_EQ(tm.screen().CursorScreenRow(), 1);
}

TEST(Cursor, OffThenOnGivesTheUnderline) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  SetCursorShape(0, 13);
  CursorOff();
  EXPECT_TRUE(tm.screen().CursorHidden());
  CursorOn();
  EXPECT_FALSE(tm.screen().CursorHidden());
  EXPECT_EQ(tm.screen().cursor_start, 7);
  EXPECT_EQ(tm.screen().cursor_end, 8);
}

// The entries form two pairs, so a flag of 0 or 1 picks OFF or ON directly and NO or YES when 2 is
// added. Code that indexes this way depends on the order.
TEST(OnOffText, Entries) {
  EXPECT_EQ(OnOffText[0], "OFF");
  EXPECT_EQ(OnOffText[1], "ON");
  EXPECT_EQ(OnOffText[2], "NO");
  EXPECT_EQ(OnOffText[3], "YES");
}

// Holds a recorded tone with equality and printing, so that whole lists can be compared in one
// EXPECT_EQ and a mismatch prints readable tones.
struct PlayedTone {
  uint16_t hz;
  uint64_t start_ms;
  uint64_t length_ms;
  friend bool operator==(const PlayedTone&, const PlayedTone&) = default;
  friend std::ostream& operator<<(std::ostream& out, const PlayedTone& t) {
    return out << t.hz << " Hz at " << t.start_ms << " for " << t.length_ms;
  }
};

std::vector<PlayedTone> Played(const TestMachine& tm) {
  std::vector<PlayedTone> tones;
  for (const Tone& t : tm.Tones()) tones.push_back({t.hz, t.start_ms, t.length_ms});
  return tones;
}

// scope_ is built from tm_.machine, so tm_ must be declared first; it is then also destroyed last.
// Each test gets its own fixture, and so a clock that starts at 0.
class SoundTest : public testing::Test {
 protected:
  TestMachine tm_;
  MachineScope scope_{*tm_.machine};
};

// Beep takes the length before the frequency: 9 ms at 99 Hz, then 3 ms at 1000 Hz. The second tone
// starts at 9 because Beep waits out its tone on the simulated clock.
TEST_F(SoundTest, BeepIsOneTone) {
  Beep(9, 99);
  Beep(3, 1000);
  EXPECT_EQ(Played(tm_), (std::vector<PlayedTone>{{99, 0, 9}, {1000, 9, 3}}));
  EXPECT_EQ(tm_.machine->speaker.sounding_hz, 0);
}

// For each f from 900 to 950, both included, the four tones are 1000 - f, 1000 + f, 2f and 1500 -
// f, 1 ms each. So f = 900 gives 100, 1900, 1800 and 600, and 51 steps take 204 ms.
TEST_F(SoundTest, ChirpFrom900To950) {
  Chirp(900, 950);
  auto tones = Played(tm_);
  ASSERT_EQ(tones.size(), 51u * 4);
  const std::vector<PlayedTone> first(tones.begin(), tones.begin() + 4);
  const std::vector<PlayedTone> last(tones.end() - 4, tones.end());
  EXPECT_EQ(first, (std::vector<PlayedTone>{{100, 0, 1}, {1900, 1, 1}, {1800, 2, 1}, {600, 3, 1}}));
  EXPECT_EQ(last,
            (std::vector<PlayedTone>{{50, 200, 1}, {1950, 201, 1}, {1900, 202, 1}, {550, 203, 1}}));
  for (size_t k = 4; k < tones.size(); ++k) {
    // Every tone moves by 1 Hz a step: the first and fourth fall, the second rises, the third
    // rises by 2.
    int step = static_cast<int>(tones[k].hz) - static_cast<int>(tones[k - 4].hz);
    const int want[] = {-1, 1, 2, -1};
    EXPECT_EQ(step, want[k % 4]) << "tone " << k;
    EXPECT_EQ(tones[k].length_ms, 1u);
  }
  EXPECT_EQ(tm_.clock.ElapsedMs(), 204u);
  EXPECT_EQ(tm_.machine->speaker.sounding_hz, 0);
}

// Frequencies wrap in 16 bits; 18 Hz or less leaves the speaker as it was, so the tone before
// sounds on.
TEST_F(SoundTest, ChirpFrequenciesWrapIn16Bits) {
  // 1000 - f is 1 and then 0 for the first two steps, so neither starts a tone: the list begins at
  // 1 ms, and the 501 Hz tone lasts 2 ms. At f = 1001 it is -1, which wraps to 65535.
  Chirp(999, 1001);
  EXPECT_EQ(Played(tm_), (std::vector<PlayedTone>{{1999, 1, 1},
                                                  {1998, 2, 1},
                                                  {501, 3, 2},
                                                  {2000, 5, 1},
                                                  {2000, 6, 1},
                                                  {500, 7, 1},
                                                  {65535, 8, 1},
                                                  {2001, 9, 1},
                                                  {2002, 10, 1},
                                                  {499, 11, 1}}));
  // Three steps of four waits: the milliseconds of the two skipped tones are still spent.
  EXPECT_EQ(tm_.clock.ElapsedMs(), 12u);
}

TEST_F(SoundTest, ChirpPast1500) {
  // Both differences wrap here: 1000 - 1501 is -501, or 65035, and 1500 - 1501 is -1, or 65535.
  Chirp(1501, 1501);
  EXPECT_EQ(Played(tm_),
            (std::vector<PlayedTone>{{65035, 0, 1}, {2501, 1, 1}, {3002, 2, 1}, {65535, 3, 1}}));
}

// With the start above the end no step runs and no time passes, but the speaker is still switched
// off. The 440 Hz tone begun beforehand shows this, as it ends at 5 ms.
TEST_F(SoundTest, ChirpFromAboveToPlaysNothingButSilences) {
  ToneOn(440);
  DelayMs(5);
  Chirp(951, 950);
  Chirp(65535, 0);
  EXPECT_EQ(Played(tm_), (std::vector<PlayedTone>{{440, 0, 5}}));
  EXPECT_EQ(tm_.machine->speaker.sounding_hz, 0);
  EXPECT_EQ(tm_.clock.ElapsedMs(), 5u);
}

TEST_F(SoundTest, SoundsOffNeitherSoundsNorWaits) {
  // SoundsOff outlives the test, so the destructor clears it however the test ends; left set, it
  // would mute the sound tests that run later in the same process.
  struct Restore {
    ~Restore() { SoundsOff = false; }
  } restore;
  SoundsOff = true;
  Beep(500, 750);
  Chirp(900, 950);
  EXPECT_TRUE(tm_.Tones().empty());
  EXPECT_EQ(tm_.clock.ElapsedMs(), 0u);
}

}  // namespace
}  // namespace vorn
