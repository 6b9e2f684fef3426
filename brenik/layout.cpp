// Where everything is shown: the main frame with heading, totals row and results table, the
// statistics and info panels, the pre-scan in the progress panel, and the table's closing lines.
#include <algorithm>
#include <string>
#include <string_view>

#include "brenik/routines.h"
#include "brenik/texts.h"
#include "engine/cells/number_text.h"
#include "engine/dos/console.h"
#include "engine/toolkit/text.h"
#include "engine/toolkit/walk_tree.h"

namespace vorn {
namespace {

// The heading's row, columns 3 to 78. A what of up to 80 characters, as long as a DOS command
// line could be, is shown whole, running on into the row below where it must; a longer one
// gives way to fit the row, its directory first and then its mask, shortened as the table's
// names are, so that the totals row below does not cut into it and each name keeps its end.
constexpr int kHeadingCells = 76;
constexpr int kWhatShownWhole = 80;
constexpr std::string_view kHeadingWords[] = {"Test ", " File(s) in ", " Directory",
                                              " and Subdirectories"};

void WriteHeading(const Brenik& b) {
  ShortStr mask = b.TestMask == "*.*" ? ShortStr("All") : b.TestMask;
  ShortStr dir = TestDirName(b);
  if (b.WhatArg.Length() > kWhatShownWhole) {
    int room = kHeadingCells;
    for (int i = 0; i < (b.SubdirsOn ? 4 : 3); ++i) {
      room -= static_cast<int>(kHeadingWords[i].size());
    }
    dir = FitName(dir, std::max(room - mask.Length(), room / 2));
    mask = FitName(mask, room - dir.Length());
  }
  SetWindow(3, 2, 78, 3);
  SetTextColour(11);
  WriteText(kHeadingWords[0]);
  SetTextColour(14);
  WriteText(mask);
  SetTextColour(11);
  WriteText(kHeadingWords[1]);
  SetTextColour(14);
  WriteText(dir);
  SetTextColour(11);
  WriteText(kHeadingWords[2]);
  if (b.SubdirsOn) WriteText(kHeadingWords[3]);
  RestoreWindow();
}

void WriteAboutPanel(Brenik& b) {
  using namespace brenik_text;
  EnterTreePanel(b);
  TextAttr = 106;
  WriteRight(kAuthor, 41);
  WriteLineEnd();
  SetTextColour(11);
  WriteRight(kAddress, 49);
  WriteLineEnd();
  SetTextColour(15);
  WriteRight(kCountry, 20);
  WriteLineEnd();
  SetTextColour(14);
  WriteRight(kPhone, 29);
  RestoreWindow();
}

constexpr int kFoundColumn = 37;
constexpr int kFoundLastColumn = 79;  // the main frame's corner is at 80

// " Found: " with the pre-scan's counts and bytes on the main frame's top border, from column
// 37. Counts and byte totals wider than DOS's (32-bit counters, 64-bit bytes) move the line
// left as far as it needs to end before the frame's corner, over the border and, only when
// it must, the title: wrapped, it would write over the heading below it.
void WriteFoundLine(const Brenik& b) {
  char number[kNumberTextMax];
  std::string line = " Found: ";
  line.append(number, FormatInt(b.FoundFiles, 0, number));
  line += " Files, ";
  line.append(number, FormatInt(b.FoundDirs, 0, number));
  line += " Dirs; ";
  if (b.FoundBytes < 1000000) {
    line.append(number, FormatInt(b.FoundBytes, 0, number));
    line += " B ";
  } else {
    line.append(number, FormatReal(b.FoundBytes / 1048576.0, 0, 2, number));
    line += " MB ";
  }
  const int length = static_cast<int>(line.size());
  int column = kFoundColumn;
  if (column + length - 1 > kFoundLastColumn) column = std::max(2, kFoundLastColumn - length + 1);
  MoveCursor(column, 1);
  WriteText(line);
  WriteLineEnd();
}

}  // namespace

ShortStr TestDirName(const Brenik& b) {
  return b.TestDir.Empty() ? ShortStr("Current") : b.TestDir;
}

void PaintScreen(Brenik& b) {
  b.MainFrame.OpenFrame(1, 1, 80, b.FrameHeight, 15, 1, brenik_text::kTitle);
  WriteHeading(b);
  SetTextColour(13);
  WriteAt(4, 3, "Totals:");
  SetTextColour(15);
  WriteAt(3, 4, "Tested Files              Size[B]      Time      Xfer[kB/s]       Result");
  WriteLineEnd();
  b.TableRow = static_cast<uint8_t>(CursorRow());

  b.StatsPanel.OpenFrame(1, b.StatsRow, 25, 6, 15, 1, "Statistics");
  WriteText("  Tested:");
  WriteAt(5, b.StatsRow + 2, "OK Files:");
  WriteAt(5, b.StatsRow + 3, "Error Files:");
  WriteAt(5, b.StatsRow + 4, "Aborted:        0");

  b.TreeCursor.col = 1;
  b.TreeCursor.row = 1;
  b.InfoPanel.OpenFrame(26, b.StatsRow, 55, 6, 15, 6, "About Author");
  WriteAboutPanel(b);
}

void RunPreScan(Brenik& b) {
  b.ProgressPanel.OpenFrame(1, b.ProgressRow, 80, 4, 15, 2, "Scanning...");
  SetWindow(3, b.ProgressRow + 1, 79, b.ProgressRow + 2);
  // The tree as typed, its paths shown with the test directory as the heading shows it.
  WalkRules rules;
  rules.shown_start = b.TestDir;
  WalkCounts found;
  b.ScanIncomplete = !b.WhatTooLong && WalkTreeWith(ShortStr(TestPath(b, ShortStr(), b.TestMask)),
                                                    found, 1, b.SubdirsOn, rules) != 0;
  b.FoundFiles = found.files;
  b.FoundDirs = found.dirs;
  b.FoundBytes = found.bytes;
  RestoreWindow();
  b.ProgressPanel.CloseFrame();

  if (b.SubdirsOn) {
    b.InfoPanel.CloseFrame();
    b.InfoPanel.OpenFrame(26, b.StatsRow, 55, 6, 15, 1, "Local Tree");
  }
  CursorOff();
  if (!b.ScanIncomplete) WriteFoundLine(b);
}

void EnterTreePanel(Brenik& b) {
  SetWindow(28, b.StatsRow + 1, 78, b.StatsRow + 4);
  TextAttr = 29;
  MoveCursor(b.TreeCursor.col, b.TreeCursor.row);
  WriteLineEnd();
}

void LeaveTreePanel(Brenik& b) {
  b.TreeCursor.col = static_cast<uint8_t>(CursorColumn());
  b.TreeCursor.row = static_cast<uint8_t>(CursorRow());
  RestoreWindow();
}

void AdvanceTableRow(Brenik& b) {
  SetWindow(4, 5, 79, b.FrameHeight - 1);
  MoveCursor(1, b.TableRow - 4);
  WriteLineEnd();
  b.TableRow = static_cast<uint8_t>(CursorRow() + 4);
  RestoreWindow();
}

void WriteQuestion(std::string_view question) {
  WriteText(question);
  AskAside(question);
}

void WriteTableClosingLines(Brenik& b) {
  if (b.TestedCount == 0) {
    TextAttr = 30;
    WriteAt(4, b.TableRow, "no files");
    ++b.TableRow;
  }
  TextAttr = 31;
  MoveCursor(3, b.TableRow);
  if (b.CancelRun) {
    WriteText("Interrupted by User. Esc Pressed...");
  } else {
    WriteInt(b.TestedCount);
    WriteText(" file(s) found to test. Done.");
  }
}

}  // namespace vorn
