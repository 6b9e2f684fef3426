// dendrow's main routine: heading, the scan inside its "Scanning..." frame, then the report.
#include "dendrow/dendrow.h"

#include <string_view>

#include "dendrow/report.h"
#include "dendrow/scan_tree.h"
#include "engine/codec/path_separators.h"
#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/toolkit/frames.h"
#include "engine/toolkit/path_not_found.h"
#include "engine/toolkit/text.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

constexpr int kParameterMax = 80;
constexpr int kProgressEveryEntry = 2;

// Everything one run of dendrow keeps; made fresh at the start of each run.
struct DendrowState {
  ShortStr Parameter;     // the first parameter as the heading shows it, at most 80 characters
  bool Recursion = true;  // scan the subdirectories too
  WalkCounts TreeTotals;
  uint8_t SavedCol = 1;  // the cursor just below the heading
  uint8_t SavedRow = 1;
  vorn::FrameWin FrameWin;  // "Scanning..."
};

void WriteHeading(DendrowState& s) {
  TextAttr = 10;
  WriteText("The Vorn Dendrow v1.06...");
  WriteText("  (C) 1996-1997 Vorn Tools");
  WriteLineEnd();
  TextAttr = 7;

  // A parameter longer than the heading's 80 characters is shown shortened in the middle, so
  // that its end, which says what is scanned, stays in view.
  const std::string_view whole = ParamText(1);
  s.Parameter = ShortenMiddle(whole, kParameterMax);
  if (s.Parameter.Empty()) {
    WriteText("Scanning Current Directory");
  } else {
    WriteText("Scanning: ");
    WriteText(s.Parameter);
  }
  // Only a directory with its trailing separator (or a bare drive) is scanned with its
  // subdirectories; the whole parameter says so, not a copy cut short.
  if (!whole.empty() && !EndsDirectoryPart(whole.back())) s.Recursion = false;
  if (s.Recursion) WriteText(" and SubDirectories");
  WriteLineEnd();
}

void DendrowMain() {
  DendrowState s;
  WriteHeading(s);
  s.SavedCol = static_cast<uint8_t>(CursorColumn());
  s.SavedRow = static_cast<uint8_t>(CursorRow());
  s.TreeTotals = WalkCounts{};

  s.FrameWin.OpenFrame(1, 12, 80, 3, 15, 1, "Scanning...");
  SetWindow(3, 13, 79, 13);
  // The whole parameter, not the copy of the heading. One too long for any DOS path names
  // nothing, as the file layer takes every such path: nothing is scanned.
  uint8_t code = kScanDone;
  if (ParamFits(1)) code = ScanTree(ParamStr(1), s.TreeTotals, kProgressEveryEntry, s.Recursion);

  RestoreWindow();
  s.FrameWin.CloseFrame();
  NormalColours();
  MoveCursor(s.SavedCol, s.SavedRow);
  ClearToLineEnd();

  if (code != kScanDone) {
    WriteErrorReport(code);
  } else {
    WriteTotalsReport(s.TreeTotals);
    if (!ParamFits(1)) {
      SayPathNotFound(ParamText(1));
    } else if (s.TreeTotals.files == 0 && s.TreeTotals.dirs == 0) {
      SayIfPathNotFound(ParamStr(1));
    }
  }
}

void DendrowStartUp() {
  ToolkitStartUp(BannerVariant::kV113Plus);
}

constexpr ProgramAbout kAbout = {
    "1.06",
    "1.13+",
    "Usage: dendrow [PATH]\n"
    "       dendrow --help | -h | --version\n"
    "Totals a directory tree: the files and directories below PATH, their bytes, and the\n"
    "2048-byte CD clusters those files would fill.\n"
    "\n"
    "  PATH  a DOS path, quoted in the shell ('engine\\'). Ending in \\, / or : (or no PATH:\n"
    "        the current directory) it is scanned with its subdirectories; anything else\n"
    "        (a mask such as '*.cpp', a name) counts the matching entries of one directory\n"
    "Keys: Esc stops the scan. The exit code is 0.\n",
    "",
};

}  // namespace

const Program kDendrow = {"dendrow", kRealModeHeapBytes, {DendrowStartUp}, DendrowMain, &kAbout};

}  // namespace vorn
