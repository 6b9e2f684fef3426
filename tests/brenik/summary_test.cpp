// The closing summary on the restored screen, the credits panel and its wait for a key.
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class Summary : public BrenikTest {
 protected:
  // The summary's lines: after the banner and the title.
  std::vector<std::string> SummaryLines() {
    std::vector<std::string> lines = FinalLines();
    // Stepping two past the start of a shorter list would be undefined, so a short screen is
    // recorded as a failure and yields an empty list, which the callers' size checks or at() then
    // reject.
    if (lines.size() < 2) {
      ADD_FAILURE() << "no banner and title on the final screen";
      return {};
    }
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }
};

TEST_F(Summary, NoFileTested) {
  Start();
  ASSERT_EQ(Run({"D:\\"}), 0);
  std::vector<std::string> lines = SummaryLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " Tested 0 files. Error files: 0");
  EXPECT_EQ(lines[1], "  0 bytes read in less than 1 second.");
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix;
  // the text between it and the ending is left open.
  EXPECT_EQ(lines[2].rfind("By the Way, ", 0), 0u);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 6), "Bye...");
  // Column, then row: the summary starts on row 3, and the columns skip each line's leading
  // blanks.
  EXPECT_EQ(tm_->Attr(2, 3), 14);
  EXPECT_EQ(tm_->Attr(3, 4), 11);
  EXPECT_EQ(tm_->Attr(1, 5), 2);
  EXPECT_EQ(tm_->screen().text_attr, 7);
}

TEST_F(Summary, LongRunWithoutLongFileHasNoMaxLine) {
  MakeFile("A", 1000);
  MakeFile("B", 1000);
  MakeFile("C", 1000);
  Start(25, 50);
  ASSERT_EQ(Run({"D:\\"}), 0);
  std::vector<std::string> lines = SummaryLines();
  ASSERT_EQ(lines.size(), 3u);
  // Each file spans two ticks of 0.50 s, so three take 3.00 s, and 3000 / 1024 / 3 gives 0.977. A
  // single file's 0.50 s is too short for a rate, hence no fastest file.
  EXPECT_EQ(lines[1], "  Xfer Index =  0.01;     0.977 kB/s  (3000 B in 3.00 secs)");
  EXPECT_EQ(lines[2].rfind("By the Way, ", 0), 0u);
}

TEST_F(Summary, AmountInBytesOrKilobytes) {
  struct Case {
    size_t bytes;
    std::string line;
  };
  // The unit changes at 512 * 1024 bytes; one byte less still prints as bytes, though both rates
  // round to 128.000.
  for (const Case& c :
       {Case{524287, "  Xfer Index =  0.85;   128.000 kB/s  (524287 B in 4.00 secs)"},
        Case{524288, "  Xfer Index =  0.85;   128.000 kB/s  (512.00 kB in 4.00 secs)"}}) {
    SCOPED_TRACE(c.bytes);
    ClearData();
    MakeFile("A", c.bytes);
    Start(25, 200);
    ASSERT_EQ(Run({"D:\\"}), 0);
    EXPECT_EQ(SummaryLines().at(1), c.line);
  }
}

TEST_F(Summary, FastestFileShortenedInTheMiddle) {
  std::string name = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJK";  // 47: with D:\, 50
  ASSERT_EQ(name.size(), 47u);
  MakeFile(name, 204800);
  Start(25, 200);
  ASSERT_EQ(Run({"D:\\"}), 0);
  std::string full = "D:\\" + name;
  // Of the 50 characters, the first 19 and the last 15 remain around the dots.
  EXPECT_EQ(SummaryLines().at(2), "   MaXfer Ix =  0.67;   100.000 kB/s  [" + full.substr(0, 19) +
                                      "..." + full.substr(35) + "]");
  EXPECT_EQ(tm_->Attr(1, 5), 3);
}

TEST_F(Summary, WaitsForAKeyAtTheCredits) {
  MakeFile("A", 10);
  Start();
  tm_->KeyAfterPolls('q', 1000000);  // never seen by a poll, only by the wait
  ASSERT_EQ(Run({"D:\\"}), 0);
  EXPECT_TRUE(tm_->keyboard.keys.empty());
  EXPECT_EQ(tm_->keyboard.waits_at_end, 0u);
  ASSERT_EQ(keys_->shots.size(), 1u);
  EXPECT_EQ(CreditsText(3, 23, 25), "The Vorn Brenik v1.08f...");
  EXPECT_EQ(Credits().At(30, 23).attr, 0x7E);
  // The chirp of a run under one second: 51 steps from 900 to 950.
  int chirp_top = 0;
  for (const Tone& t : tm_->Tones()) chirp_top = std::max<int>(chirp_top, t.hz);
  EXPECT_EQ(chirp_top, 1950);
}

}  // namespace
}  // namespace vorn
