// A block read that waits (a fault rule holds it, as a stalled device would) with keys typed
// during the wait: each key acts as the same key typed between two blocks, the screen is drawn
// while the read waits, and no byte is counted twice or lost.
#include <cstring>

#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

constexpr size_t kBigBytes = 5 * 65535 + 100;

class WaitingRead : public BrenikTest {
 protected:
  struct Outcome {
    Screen credits;
    std::vector<std::string> protocol, summary;
  };
  // One run over BIG.DAT with the protocol: `keys`, the first of them typed while the third
  // block read waits (`held`) or between the second and third blocks.
  Outcome RunWith(const std::string& keys, bool held) {
    ClearData();
    MakeFile("BIG.DAT", kBigBytes);
    Start(25, 200);
    if (held) {
      EXPECT_TRUE(tm_->machine->faults.Parse("hold:BIG.DAT:2:1"));
      tm_->KeyDuringHold(static_cast<uint8_t>(keys[0]));
    } else {
      tm_->KeyAfterPolls(static_cast<uint8_t>(keys[0]), 2);  // at the poll after block 2
    }
    tm_->Keys(keys.substr(1));
    EXPECT_EQ(Run({"D:\\", "/f"}), 0);
    return {Credits(), ProtocolLines(), FinalLines()};
  }
};

TEST_F(WaitingRead, AKeyDuringTheWaitActsAsBetweenBlocks) {
  struct Case {
    const char* what;
    std::string keys;
    std::string result;  // the table row's result column
    const char* bytes;   // the totals row's bytes read
  } cases[] = {
      {"Space skips the rest of the file", " ", " Abort!", "   131070"},
      {"Esc, Esc cancels the run", "\x1B\x1B", "  Esc!", "   131070"},
      {"Esc, then another key goes on reading", "\x1Bx", "  O.K.", "   327775"},
      {"another key goes on reading", "x", "  O.K.", "   327775"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome between = RunWith(c.keys, false);
    Outcome held = RunWith(c.keys, true);
    EXPECT_EQ(tm_->machine->reads_held.load(), 1u);
    EXPECT_GT(tm_->DrawsWhileWaiting(), 0u);
    EXPECT_EQ(Text(held.credits, 68, 5, 7).substr(0, c.result.size()), c.result);
    EXPECT_EQ(Text(held.credits, 27, 3, 9), c.bytes);
    for (int row = 1; row <= held.credits.Rows(); ++row) {
      EXPECT_EQ(Text(held.credits, 1, row, 80), Text(between.credits, 1, row, 80)) << row;
    }
    EXPECT_EQ(std::memcmp(held.credits.Bytes(), between.credits.Bytes(),
                          static_cast<size_t>(held.credits.Rows()) * 160),
              0);
    EXPECT_EQ(held.protocol, between.protocol);
    EXPECT_EQ(held.summary, between.summary);
  }
}

}  // namespace
}  // namespace vorn
