// The protocol file: header variants, body lines, footer, the dialog when it cannot be created,
// and a write failure after the header.
#include <filesystem>

#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class Protocol : public BrenikTest {};

TEST_F(Protocol, HeaderForEachHeading) {
  struct Case {
    std::vector<std::string> args;
    std::string second_line;
  };
  for (const Case& c : std::vector<Case>{
           {{"D:\\", "/f"}, "Test *.* in D:\\ directory"},
           {{"d:\\*.dat", "-F"}, "Test *.dat in D:\\ directory"},
           {{"D:\\", "/fil", "/d"}, "Test *.* in D:\\ directory and subdirectories"},
           // Both a switch and the what, which as a path names f in the root ("/" separates).
           {{"/f"}, "Test f in / directory"},
       }) {
    SCOPED_TRACE(c.second_line);
    Start();
    ASSERT_EQ(Run(c.args), 0);
    std::vector<std::string> lines = ProtocolLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "The Vorn Brenik v1.08f... Error Listing...");
    EXPECT_EQ(lines[1], c.second_line);
    EXPECT_EQ(lines[2], "");
  }
}

TEST_F(Protocol, OkAndErrorLinesAndFooter) {
  MakeFile("GOOD.DAT", 100);
  MakeFile("LOCKED.DAT", 100);
  Start();
  tm_->machine->faults.Parse("open:LOCKED.DAT:5");
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  std::vector<std::string> lines = ProtocolLines();
  ASSERT_EQ(lines.size(), 8u);
  std::vector<std::string> body{lines[3], lines[4]};
  std::sort(body.begin(), body.end());
  EXPECT_EQ(body[0], "    GOOD.DAT   O.K.");
  EXPECT_EQ(body[1], "  LOCKED.DAT  Error 5:  Access Denied (?read-only)");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "- End Of Listing -");
  EXPECT_EQ(lines[7], "Tested 2 files. Error files: 1");
}

TEST_F(Protocol, CannotBeCreatedEscCancelsTheRun) {
  MakeFile("A", 10);
  Start();
  tm_->machine->faults.Parse("create:Brenik.Txt:5");
  tm_->Keys("\x1b");
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  ASSERT_EQ(keys_->shots.size(), 2u);
  const Screen& dialog = keys_->shots[0];
  EXPECT_NE(dialog.At(1, 1).ch, 201);  // painted before the main frame
  EXPECT_EQ(dialog.At(9, 9).ch, 201);
  EXPECT_EQ(dialog.At(9, 9).attr, 0x4F);
  EXPECT_EQ(Text(dialog, 11, 9, 3), " ! ");
  EXPECT_EQ(Text(dialog, 11, 10, 44), "Error Writing Protocol File. Continue? [Esc]");
  EXPECT_EQ(Credits().At(9, 9).attr, 0x11);  // the main frame's interior: the dialog is gone
  EXPECT_EQ(Text(Credits(), 4, 5, 8), "no files");
  EXPECT_EQ(Text(Credits(), 3, 6, 35), "Interrupted by User. Esc Pressed...");
  EXPECT_FALSE(ProtocolExists());
  EXPECT_EQ(FinalLines().at(2), " Tested 0 files. Error files: 0; Esc Pressed.");
}

TEST_F(Protocol, CannotBeCreatedOtherKeyRunsWithout) {
  MakeFile("A", 10);
  Start();
  tm_->machine->faults.Parse("create:Brenik.Txt:5");
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  EXPECT_EQ(Text(Credits(), 3, 6, 30), "1 file(s) found to test. Done.");
  EXPECT_EQ(Text(Credits(), 68, 5, 6), "  O.K.");
  EXPECT_FALSE(ProtocolExists());
}

TEST_F(Protocol, WriteFailureAfterHeaderIsFatalAndKeepsTheHeader) {
  MakeFile("A", 10);
  Start();
  // The header takes ten writes; the first body write fails.
  tm_->machine->faults.Parse("write:Brenik.Txt:101:10");
  EXPECT_EQ(Run({"D:\\", "/f"}), 101);
  std::vector<std::string> lines = ProtocolLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Test *.* in D:\\ directory");
  bool shown = false;
  for (int row = 1; row <= 25; ++row) {
    shown |= tm_->RowText(row).find("Runtime error 101") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vorn
