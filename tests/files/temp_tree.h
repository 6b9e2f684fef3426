// A temporary directory tree on the host, mapped as drive D: of a test machine that is current
// for the fixture's lifetime, with helpers to make files, directories, links, FIFOs and sockets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/dos/machine.h"
#include "engine/testing/test_machine.h"

namespace vorn {

class TempTree : public ::testing::Test {
 protected:
  TempTree();
  ~TempTree() override;

  // Host path of `relative` (host names, `/` separated) below the tree's root.
  std::string Host(std::string_view relative) const;
  void File(std::string_view relative, std::string_view content = {});
  void Dir(std::string_view relative);
  void Link(std::string_view relative, std::string_view target);
  void Fifo(std::string_view relative);
  void Socket(std::string_view relative);
  std::string Content(std::string_view relative) const;

  std::string root;
  TestMachine tm;
  MachineScope scope{*tm.machine};
};

}  // namespace vorn
