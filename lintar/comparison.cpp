// The comparer's pass over the first file, its progress line and its report.
#include "lintar/comparison.h"

#include <algorithm>

#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"
#include "engine/toolkit/frames.h"
#include "lintar/command_line.h"
#include "lintar/first_file_ahead.h"
#include "lintar/io_errors.h"
#include "lintar/search.h"

namespace vorn {
namespace {

void SetUpPass(LintarState& s) {
  s.LineNo = 1;
  OpenText(s.File1);
  IoCheck();
  if (!s.OutName.Empty()) {
    TextAttr = 7;
    WriteText("  Writing to File \"");
    WriteText(s.OutName);
    WriteText("\"");
    WriteLineEnd();
    AssignText(s.OutFile, s.OutName);
  } else {
    BindToConsole(s.OutFile);
  }
  CreateText(s.OutFile);
  if (int code = IoResult()) {
    if (code == kDosSharingViolation) RefuseOutputIsInput(s);
    FatalError(code);
  }
  s.EscPressed = false;
}

}  // namespace

void ShowProgress(LintarState& s) {
  WriteText(" In Progress ");
  WriteInt(s.LineNo, 7);
  // The bar stands one blank after the line number, at column 22 while the number fits its
  // field; a wider number pushes it right instead of being drawn over.
  const int bar_column = std::max(22, CursorColumn() + 1);
  // The integer part of LineNo / Lines1 * 100, exact: a division in floating point first can
  // fall just short of a whole percentage (513 of 900 would give 56). The first file may have
  // grown since it was counted: the bar never passes its end.
  uint64_t exact = s.Lines1 ? uint64_t{s.LineNo} * 100 / s.Lines1 : 100;
  int percent = exact < 100 ? static_cast<int>(exact) : 100;
  DrawBar(bar_column, CursorRow(), 48, percent, 178, 176);
  WriteText(" ");
  WriteInt(s.Lines1);
  WriteChar(13);
  if (KeyWaiting() && ReadKeyCode() == kKeyEsc) s.EscPressed = true;
}

namespace {

// Line1, looked up (Found set), counted and written when selected.
void CountAndWrite(LintarState& s) {
  bool selected;
  if (s.Found) {
    ++s.SameCount;
    selected = !s.WriteMissing;
  } else {
    ++s.DiffCount;
    selected = s.WriteMissing;
  }
  if (selected) {
    if (s.OutName.Empty()) ClearToLineEnd();
    WriteText(s.OutFile, s.Line1);
    IoCheck();
    WriteLineEnd(s.OutFile);
    IoCheck();
  }
  ++s.LineNo;
}

}  // namespace

void ComparePass(LintarState& s, SearchMethod search) {
  SetUpPass(s);
  if (search == SearchMethod::kReference) {
    while (!AtEndChecked(s.File1) && !s.EscPressed) {
      if (s.LineNo % 32 == 1) ShowProgress(s);
      ReadLine(s.File1, s.Line1);
      IoCheck();
      s.Found = false;
      s.InMemory ? SearchListByWalk(s) : SearchByRereading(s);
      CountAndWrite(s);
    }
    return;
  }
  constexpr size_t kGroup = 64;
  const bool plans = !s.InMemory && s.Reread.Built();
  FirstFileAhead ahead(s.Hash, s.CaseSensitive, plans ? kRereadBatchLines : kMemoryBatchLines);
  while (!ahead.AtEnd(s.File1) && !s.EscPressed) {
    if (s.LineNo % 32 == 1) ShowProgress(s);
    if (plans && ahead.BatchStarts()) {
      s.Plan.Make(s.Reread, s.File2, s.CaseSensitive, ahead, s.NextLine2, s.MapSecondFile);
    }
    ahead.Read(s.Line1);
    s.Line1Hash = ahead.Hash();
    s.Found = false;
    if (s.InMemory) {
      // At a group's first line the next group asks for its items (its slots came in the
      // meantime) and the group after it for its slots, so that neither waits; a batch's first
      // groups ask at its first line.
      const size_t place = ahead.Place();
      if (place == 0) {
        s.Index.PrefetchSlots(ahead.HashesFrom(0, 2 * kGroup));
        s.Index.PrefetchItems(ahead.HashesFrom(0, kGroup));
      }
      if (place % kGroup == 0) {
        s.Index.PrefetchItems(ahead.HashesFrom(place + kGroup, kGroup));
        s.Index.PrefetchSlots(ahead.HashesFrom(place + 2 * kGroup, kGroup));
      }
      s.Index.Serves() ? SearchListByIndex(s, ahead.TextAt(place)) : SearchListByWalk(s);
    } else if (plans) {
      ApplyRereadStep(s, s.Plan.At(ahead.Place()));
    } else {
      SearchByRereading(s);
    }
    CountAndWrite(s);
  }
}

namespace {
void WriteSameLines(LintarState& s, SearchMethod search) {
  WriteText("  Number of Same Lines: ");
  WriteInt(s.SameCount);
  if (s.SameOrder) {
    bool used_up = SecondFileUsedUp(s, search);
    WriteText(s.Identical && used_up ? "     (Identical)" : "     (same order)");
  }
  WriteLineEnd();
}
}  // namespace

void WriteEscPressed(const LintarState& s) {
  WriteText("Esc Pressed (Line ");
  WriteInt(s.LineNo);
  WriteText("). Bye...");
}

void WriteReport(LintarState& s, SearchMethod search) {
  CloseText(s.File1);
  IoCheck();
  WriteChar(13);
  ClearToLineEnd();
  if (!s.OutName.Empty()) {
    if (s.EscPressed) {
      WriteText(s.OutFile, "***** Esc Pressed. ***** (Line ");
      IoCheck();
      WriteInt(s.OutFile, s.LineNo);
      IoCheck();
      WriteText(s.OutFile, ")");
      IoCheck();
      WriteLineEnd(s.OutFile);
      IoCheck();
    }
    CloseText(s.OutFile);
    IoCheck();
  }
  TextAttr = 14;
  if (s.EscPressed) {
    WriteEscPressed(s);
  } else {
    // The verdicts rest on the lines compared: a first file that changed since it was counted
    // must not be reported both as wholly found and as not found at all.
    if (s.SameCount + s.DiffCount == 0) {
      WriteText("  No Lines in 1st File.");
      WriteLineEnd();
    } else {
      if (s.DiffCount == 0) {
        WriteText(" All 1st File Lines found in 2nd File.");
      } else {
        WriteText(" Number of Different Lines: ");
        WriteInt(s.DiffCount);
      }
      WriteLineEnd();
      if (s.SameCount == 0) {
        WriteText("  No 1st File Lines found in 2nd File.");
        WriteLineEnd();
      } else {
        WriteSameLines(s, search);
      }
    }
    TextAttr = 10;
    WriteText("Done. Bye...");
  }
  if (!s.InMemory) {
    CloseText(s.File2);
    IoCheck();
  }
  TextAttr = 7;
  WriteLineEnd();
  ExitProgram(0);
}

}  // namespace vorn
