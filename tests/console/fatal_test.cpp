// The fatal-error line: "Runtime error N" on a line of its own, then the program's end with N.
#include <gtest/gtest.h>

#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

void FailAfterAProgressLine() {
  WriteLineEnd();
  WriteText(" In Progress      33 progress bar left standing");
  WriteChar(13);  // back to column 1, as progress lines leave the cursor
  WriteText("half");
  FatalError(161);
}

void FailAtColumnOne() {
  WriteText("done");
  WriteLineEnd();
  FatalError(101);
}

TEST(FatalError, StandsOnALineOfItsOwnAndEndsWithItsCode) {
  const Program mid_line{"fatal", 4096, {}, FailAfterAProgressLine};
  TestMachine tm;
  EXPECT_EQ(tm.Run(mid_line), 161);
  EXPECT_EQ(tm.PlainText(),
            "\nhalfProgress      33 progress bar left standing\nRuntime error 161\n");

  const Program at_column_1{"fatal", 4096, {}, FailAtColumnOne};
  TestMachine tm2;
  EXPECT_EQ(tm2.Run(at_column_1), 101);
  EXPECT_EQ(tm2.PlainText(), "done\nRuntime error 101\n");
}

}  // namespace
}  // namespace vorn
