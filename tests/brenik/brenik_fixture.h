// A brenik run in the test machine: a data directory mapped to drive D, a working directory for
// the protocol file, and a snapshot of the screen at every key the program reads (the last one
// is the credits panel's wait, while every panel is still up).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brenik/brenik.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"

namespace vorn {

class SnapshotKeyboard : public Keyboard {
 public:
  explicit SnapshotKeyboard(TestMachine& tm) : tm_(tm) {}
  bool KeyWaiting() override { return tm_.keyboard.KeyWaiting(); }
  uint8_t ReadKeyCode() override;
  bool EndOfInput() override { return tm_.keyboard.EndOfInput(); }
  bool Typed() const override { return tm_.keyboard.Typed(); }
  std::vector<Screen> shots;

 private:
  TestMachine& tm_;
};

class BrenikTest : public testing::Test {
 protected:
  void SetUp() override;

  // A new machine; call before Keys() and Run().
  void Start(int rows = 25, uint32_t tick = 0);
  void MakeFile(const std::string& relative, size_t size);
  void MakeDir(const std::string& relative);
  void ClearData();  // the data directory emptied
  int Run(const std::vector<std::string>& args);

  // Text of `length` cells from col, row of a snapshot (CP437 bytes).
  static std::string Text(const Screen& s, int col, int row, int length);
  // The last snapshot; a blank screen, and a failure, when the program read no key at all.
  const Screen& Credits() const;
  std::string CreditsText(int col, int row, int length) const {
    return Text(Credits(), col, row, length);
  }
  // The protocol file's lines (CR LF removed); fails the test on a bare LF.
  std::vector<std::string> ProtocolLines() const;
  bool ProtocolExists() const;
  // The final screen's lines as plain mode shows them.
  std::vector<std::string> FinalLines() const;

  TempDir temp_;
  std::string data_ = temp_.Host("data");
  std::string work_ = temp_.Host("work");
  std::optional<ChangeDir> in_work_;  // left before temp_ is removed
  std::unique_ptr<TestMachine> tm_;
  std::unique_ptr<SnapshotKeyboard> keys_;
};

}  // namespace vorn
