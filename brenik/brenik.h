// The read-speed tester's program object and its run state: one Brenik holds every variable of a
// run, created fresh when the program starts, and the routines of each concern act on it.
#pragma once

#include <cstdint>

#include "engine/cells/short_str.h"
#include "engine/dos/files.h"
#include "engine/dos/program.h"
#include "engine/toolkit/frames.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {

extern const Program kBrenik;

// Layout settings: a screen row, or one of the two markers resolved from the bottom row.
constexpr uint8_t kRowMarkerLow = 128;  // StatsRow: B - 5; ProgressRow: B - 3
constexpr uint8_t kRowMarkerHigh = 64;  // both: B - 9
constexpr uint8_t kCompiledProgressRow = kRowMarkerLow;
constexpr uint8_t kCompiledStatsRow = kRowMarkerHigh;

constexpr uint32_t kReadBlockBytes = 65535;

// A time of day as TimeOfDay gives it.
struct DayTime {
  uint16_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// A reading of the run's clock: the time of day, or the fine timer's microseconds when the
// machine has one.
struct Moment {
  DayTime day;
  uint64_t us = 0;
};

// The span between two readings: minutes, seconds and hundredths as the time columns show them,
// the seconds in all (what rates are formed from), the seconds the columns show, and whether it
// is long enough for a rate.
struct Span {
  int minutes = 0, seconds = 0, hundredths = 0;
  uint64_t us = 0;  // with the fine timer
  double seconds_total = 0;
  double seconds_shown = 0;
  bool rate_formed = false;
};

struct Brenik {
  // Command line and run control.
  ShortStr WhatArg;
  // Parameter 1, the what, is longer than any DOS path: it names nothing, and nothing is read.
  bool WhatTooLong = false;
  ShortStr TestDir;
  // The directory part of WhatArg as it was typed. TestDir, upper-cased, is what the screen and
  // the protocol show; every look at the host (pre-scan, listings, opens) names the directory
  // as typed (TestPath), so that on a host that tells letter case apart the directory typed is
  // the one tested.
  ShortStr TypedDir;
  ShortStr TestMask;
  bool SubdirsOn = false;
  bool ProtocolOn = false;
  uint8_t ProgressRow = kCompiledProgressRow;
  uint8_t StatsRow = kCompiledStatsRow;
  uint8_t FrameHeight = 0;
  ScreenSave StartScreen;
  bool CancelRun = false;
  uint32_t TestedCount = 0;
  uint32_t ErrorCount = 0;
  uint32_t AbortedCount = 0;

  // Panels and layout.
  FrameWin MainFrame;
  FrameWin StatsPanel;
  FrameWin InfoPanel;
  FrameWin ProgressPanel;
  FrameWin DialogBox;
  bool ScanIncomplete = false;
  uint32_t FoundFiles = 0;
  uint32_t FoundDirs = 0;
  int64_t FoundBytes = 0;
  uint8_t TableRow = 0;
  struct {
    uint8_t col = 1, row = 1;
  } TreeCursor;

  // Timing and totals (bytes in 64 bits, so runs past 2 GiB measure right).
  int64_t TotalRead = 0;
  int64_t DoneSizes = 0;
  Moment StartTime;
  double TotalTime = 0;
  double TotalTimeShown = 0;     // TotalTime as the totals row shows it, to the hundredth
  bool TotalRateFormed = false;  // TotalTime is long enough for the overall rate
  // The cells of the totals row that each of its figures took when it was last written, in the
  // row's order (first above last: none).
  struct {
    int first = 1, last = 0;
  } TotalsCells[5];
  double MaxRate = 0;
  ShortStr MaxRateFile;
  uint8_t* ReadBuffer = nullptr;
  uint32_t NumRead = 0;
  bool SkipFile = false;

  TextFile Protocol;
};

}  // namespace vorn
