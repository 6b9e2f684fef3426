// A temporary directory tree on the host, mapped as drive D: of a test machine that is current
// for the fixture's lifetime, with helpers to make links, FIFOs and sockets besides the files
// and directories of TempDir.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "engine/dos/machine.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"

namespace vorn {

class TempTree : public ::testing::Test, protected TempDir {
 protected:
  TempTree();

  void Link(std::string_view relative, std::string_view target);
  void Fifo(std::string_view relative);
  void Socket(std::string_view relative);

  TestMachine tm;
  MachineScope scope{*tm.machine};
};

}  // namespace vorn
