// A small program of the suite for the end-to-end tests of the displays:
//   console_demo box         coloured text and a box, then waits for a key and names it
//   console_demo lines       60 numbered lines, each after a progress text overwritten with CR
//   console_demo flood N     N progress updates (a 76-cell bar and a number) as fast as it can
//   console_demo busy        "Working", then busy without any output until a key is waiting
//   console_demo bells N     a line of N BEL bytes written at once, twice, with a key wait between
//   console_demo log FILE    three lines and a line begun in the text file FILE, "Logged" and 24
//                            filler lines on the screen, then waits for a key before it ends the
//                            line and closes the file
#include <cstdlib>
#include <string>

#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"
#include "engine/host/runner/run_program.h"
#include "engine/toolkit/frames.h"

namespace {

using namespace vorn;

void Box() {
  TextAttr = 0x1E;
  WriteAt(3, 2, "Yellow on blue");
  TextAttr = 0x4F;
  WriteAt(20, 2, "White on red");
  TextAttr = 0x0A;
  WriteAt(3, 4, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  WriteAt(3, 5, "\xBA Box  \xBA");
  WriteAt(3, 6, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  NormalColours();
  MoveCursor(1, 8);
  WriteText("Press a key");
  uint8_t key = ReadKeyCode();
  bool extended = key == 0;
  if (extended) key = ReadKeyCode();
  WriteLineEnd();
  WriteText(extended ? "Extended key " : "Key ");
  WriteInt(key);
  WriteLineEnd();
}

void Lines() {
  for (int i = 1; i <= 60; ++i) {
    WriteText("progress ");
    WriteInt(i);
    WriteChar(13);
    ClearToLineEnd();
    WriteText("Line ");
    WriteInt(i);
    WriteLineEnd();
  }
}

void Flood(long count) {
  for (long i = 0; i < count; ++i) {
    TextAttr = 0x1E;
    DrawBar(3, 10, 76, static_cast<int>(i % 101), 0xDB, 0xB0);
    MoveCursor(3, 11);
    WriteInt(i, 10);
  }
}

void Busy() {
  WriteText("Working");
  DelayMs(1);  // drawn at the delay
  while (!KeyWaiting()) {
  }
  ReadKeyCode();
  WriteText(" done");
  WriteLineEnd();
}

void Bells(long count) {
  std::string bells(static_cast<size_t>(count), '\a');
  for (int i = 0; i < 2; ++i) {
    WriteText(bells);
    WriteText("Rung");
    ReadKeyCode();
  }
}

void Log(const ShortStr& name) {
  TextFile log;
  AssignText(log, name);
  CreateText(log);
  for (int i = 1; i <= 3; ++i) {
    WriteText(log, "line ");
    WriteInt(log, i);
    WriteLineEnd(log);
  }
  WriteText(log, "unfinished");
  IoCheck();
  WriteText("Logged");
  WriteLineEnd();
  for (int i = 1; i <= 24; ++i) {
    WriteText("filler ");
    WriteInt(i);
    WriteLineEnd();
  }
  ReadKeyCode();
  WriteLineEnd(log);
  CloseText(log);
  IoCheck();
}

void Main() {
  std::string mode = ParamStr(1).Str();
  if (mode == "box") Box();
  if (mode == "lines") Lines();
  if (mode == "flood") Flood(std::atol(ParamStr(2).Str().c_str()));
  if (mode == "busy") Busy();
  if (mode == "log") Log(ParamStr(2));
  if (mode == "bells") Bells(std::atol(ParamStr(2).Str().c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  static const Program kDemo{"console_demo", kRealModeHeapBytes, {}, Main};
  return RunProgramOnHost(kDemo, argc, argv);
}
