// Plain mode, for standard output that is not a terminal: every line that scrolls off the top of
// the whole screen is written as it leaves, and at the end the screen's rows down to the last
// one that is not blank; each line as UTF-8 text without its trailing blanks.
#pragma once

#include <string>

#include "engine/dos/devices.h"

namespace vorn {

class PlainDisplay : public Display {
 public:
  PlainDisplay(const Screen& screen, int fd) : screen_(screen), fd_(fd) {}
  void RowScrolledOff(const Cell* row) override;
  void Refresh() override { Flush(); }
  void Finish() override;

  // One screen row as UTF-8 text without trailing blanks.
  static std::string RowText(const Cell* row);

 private:
  void Flush();
  const Screen& screen_;
  int fd_;
  std::string pending_;
};

}  // namespace vorn
