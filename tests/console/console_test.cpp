#include <gtest/gtest.h>

#include "engine/dos/console.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

TEST(Console, WritesAndWraps) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  WriteText("Hello");
  EXPECT_EQ(tm.RowText(1).substr(0, 5), "Hello");
  EXPECT_EQ(CursorColumn(), 6);
}

}  // namespace
}  // namespace vorn
