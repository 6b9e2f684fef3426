// brenik for a user who does not see its screen while it runs (plain mode): no wait that only
// closes the credits panel, each question shown beside the screen when its answer is typed, and
// the directory that could not be listed or the reason a protocol could not be written.
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class UnseenScreen : public BrenikTest {};

TEST_F(UnseenScreen, NoWaitAtTheCredits) {
  MakeFile("A", 10);
  Start();
  tm_->SetScreenSeen(false);
  tm_->KeyAfterPolls('q', 1000000);  // never seen by a poll: only a wait could take it
  ASSERT_EQ(Run({"D:\\"}), 0);
  EXPECT_EQ(tm_->keyboard.keys.size(), 1u);
  EXPECT_EQ(tm_->keyboard.waits_at_end, 0u);
  EXPECT_TRUE(keys_->shots.empty());
  EXPECT_EQ(FinalLines().at(2), " Tested 1 files. Error files: 0");
}

const char kWhat[] = "? What to test... [Enter = All] ";
const char kSubdirs[] = "? Test Subdirectories too? [Enter = Yes]";
const char kPause[] = "? Press Esc once more to Cancel testing. Any other key to Continue";
const char kListWhy[] = "! cannot list D:\\S\\: Drive not Ready (error 152)";
const char kRetry[] = "?   Press [Esc] to Abort. Any other key to Retry...";
const char kProtocolWhy[] =
    "! cannot write the protocol file Brenik.Txt: Access Denied (?read-only) (error 5)";
const char kProtocolAsk[] = "? Error Writing Protocol File. Continue? [Esc]";

// Every question brenik asks, and what goes beside the screen: the questions only when the
// answer is typed at a terminal, which directory could not be listed and why the protocol
// failed whenever the screen is not seen, and nothing where the screen is seen.
TEST_F(UnseenScreen, QuestionsAndTheProtocolFailureBesideTheScreen) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    void (*setup)(TestMachine&);
    std::vector<std::string> typed, not_typed;
  } cases[] = {
      {"the two prompts",
       {},
       [](TestMachine& tm) { tm.Keys("D:\\\r\r"); },
       {kWhat, kSubdirs},
       {}},
      {"the pause dialog",
       {"D:\\"},
       [](TestMachine& tm) {
         tm.KeyAfterPolls(27, 2);  // past the pre-scan (A.D, S): at the first block's poll
         tm.Keys("x");
       },
       {kPause},
       {}},
      // A mask other than *.* keeps the pre-scan out of the tree: the walk meets the fault.
      {"the read error dialog",
       {"D:\\*.D", "/d"},
       [](TestMachine& tm) {
         tm.machine->faults.Parse("find:S:152");
         tm.Keys("\x1b");
       },
       {kListWhy, kRetry},
       {kListWhy}},
      {"the protocol dialog",
       {"D:\\", "/f"},
       [](TestMachine& tm) {
         tm.machine->faults.Parse("create:Brenik.Txt:5");
         tm.Keys("x");
       },
       {kProtocolWhy, kProtocolAsk},
       {kProtocolWhy}},
  };
  for (const Case& c : cases) {
    for (int mode = 0; mode < 3; ++mode) {
      const bool seen = mode == 0, typed = mode == 1;
      SCOPED_TRACE(std::string(c.what) + (seen ? ", screen seen" : typed ? ", typed" : ""));
      ClearData();
      MakeDir("S");
      MakeFile("A.D", 204800);
      Start();
      tm_->SetScreenSeen(seen);
      tm_->keyboard.typed = typed;
      c.setup(*tm_);
      ASSERT_EQ(Run(c.args), 0);
      EXPECT_EQ(tm_->Asides(), seen ? std::vector<std::string>{} : typed ? c.typed : c.not_typed);
    }
  }
}

}  // namespace
}  // namespace vorn
