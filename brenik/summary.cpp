// The end of a run: the credits panel with its chirp and its wait for a key, the protocol's
// footer, the panels closed, the start screen put back and the summary lines written on it.
#include <cmath>

#include "brenik/routines.h"
#include "brenik/texts.h"
#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

void ShowCredits(Brenik& b) {
  using namespace brenik_text;
  b.ProgressPanel.OpenFrame(1, b.ProgressRow, 80, 4, 15, 7, "\xFE");
  WriteText(kTitle);
  SetTextColour(14);
  WriteText(kCredit);
  MoveCursor(3, b.ProgressRow + 2);
  SetTextColour(10);
  WriteText(kCreditNotice1);
  SetTextColour(5);
  WriteText(kCreditNotice2);
  SetTextColour(11);
  WriteRight(kCreditThanks, 18);
  Chirp(900,
        static_cast<uint16_t>(static_cast<int>(std::trunc(std::sqrt(b.TotalTime))) * 60 + 950));
  // The wait only lets the user read the panel: none is made where the screen is not seen.
  if (ScreenSeenLive()) ReadKeyCode();
  b.ProgressPanel.CloseFrame();
}

void WriteSummary(Brenik& b) {
  TextAttr = 14;
  WriteText(" Tested ");
  WriteInt(b.TestedCount);
  WriteText(" files. Error files: ");
  WriteInt(b.ErrorCount);
  if (b.AbortedCount != 0) {
    WriteText("; Aborted: ");
    WriteInt(b.AbortedCount);
  }
  if (b.CancelRun) WriteText("; Esc Pressed.");
  WriteLineEnd();

  TextAttr = 11;
  if (b.TotalRateFormed) {
    double rate = static_cast<double>(b.TotalRead) / b.TotalTime / 1024;
    WriteText("  Xfer Index = ");
    WriteReal(rate / 150, 5, 2);
    WriteText("; ");
    WriteReal(rate, 9, 3);
    WriteText(" kB/s  (");
    if (b.TotalRead < 524288) {
      WriteInt(b.TotalRead);
      WriteText(" B");
    } else {
      WriteReal(static_cast<double>(b.TotalRead) / 1024, 0, 2);
      WriteText(" kB");
    }
    WriteText(" in ");
    WriteReal(b.TotalTimeShown, 0, 2);
    WriteText(" secs)");
    WriteLineEnd();
    if (b.MaxRate > 0) {
      SetTextColour(3);
      WriteText("   MaXfer Ix = ");
      WriteReal(b.MaxRate / 150, 5, 2);
      WriteText("; ");
      WriteReal(b.MaxRate, 9, 3);
      WriteText(" kB/s  [");
      WriteText(ShortenMiddle(b.MaxRateFile, 37));
      WriteText("]");
      WriteLineEnd();
    }
  } else {
    WriteText("  ");
    WriteInt(b.TotalRead);
    WriteText(" bytes read in less than 1 second.");
    WriteLineEnd();
  }

  TextAttr = 2;
  WriteText("By the Way, ");
  SeedRandom();
  if (RandomBelow(10) == 0) WriteText(brenik_text::kClosingRemark);
  WriteText("Bye...");
  TextAttr = 7;
  WriteLineEnd();
}

}  // namespace

void CloseRun(Brenik& b) {
  ShowCredits(b);
  CloseProtocol(b);
  b.InfoPanel.CloseFrame();
  b.StatsPanel.CloseFrame();
  b.MainFrame.CloseFrame();
  RestoreWindow();
  b.StartScreen.Restore();
  b.StartScreen.Done();
  WriteSummary(b);
  ExitProgram(0);
}

}  // namespace vorn
