// The comparer's preparation: counting the first file, loading the second.
#include "lintar/preparation.h"

#include "beadlist/line_item.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"
#include "engine/toolkit/text.h"
#include "engine/toolkit/toolkit.h"
#include "lintar/comparison.h"
#include "lintar/io_errors.h"

namespace vorn {
namespace {

// The preparing text at the right end of the line; the cursor goes back to column 1.
void WritePreparing(const char* text) {
  WriteRight(text, 79);
  WriteChar(13);
}

void WriteLineCount(uint32_t count) {
  WriteText("Line: ");
  WriteInt(count);
  WriteChar(13);
}

// Esc while an input kept its open busy: the run ends as a pass that Esc stopped before its
// first line, no output file made and nothing compared.
[[noreturn]] void EndByEsc(LintarState& s) {
  WriteChar(13);
  ClearToLineEnd();
  s.LineNo = 1;
  TextAttr = 14;
  WriteEscPressed(s);
  TextAttr = 7;
  WriteLineEnd();
  ExitProgram(0);
}

void OpenInput(LintarState& s, TextFile& file, int param) {
  OpenText(file);
  // An input read once as it is opened may keep the open waiting (a FIFO whose writer comes
  // later, a slow process substitution) or busy without end (a device): a key that waits is
  // met as at a progress check, Esc ends the run and any other key lets the reading go on.
  while (InterruptedByKey(file)) {
    if (ReadKeyCode() == kKeyEsc) EndByEsc(s);
    OpenText(file);
  }
  if (ReportIoError(ParamStr(param))) {
    TextAttr = 7;
    WriteLineEnd();
    ExitProgram(1);
  }
}

}  // namespace

bool HeapHasRoom(const LintarState& s) {
  return static_cast<int64_t>(LargestFreeBlock()) >= 256 + s.Line2.Length();
}

void CountFirstFile(LintarState& s) {
  WritePreparing("1st File Preparing...");
  OpenInput(s, s.File1, 1);
  s.Lines1 = 0;
  s.DiffCount = 0;
  s.SameCount = 0;
  // The lines up to the next progress line in one go: their texts are not used.
  while (!AtEndChecked(s.File1)) {
    if (s.Lines1 % 64 == 0) WriteLineCount(s.Lines1);
    s.Lines1 += SkipLines(s.File1, 64 - s.Lines1 % 64);
    IoCheck();
  }
  CloseText(s.File1);
  IoCheck();
}

void LoadSecondFile(LintarState& s, SearchMethod search) {
  WritePreparing("2nd File Preparing...");
  s.Loaded2 = 0;
  s.List = ItemList::New();
  OpenInput(s, s.File2, 2);
  const bool indexed = search == SearchMethod::kIndexed;
  if (indexed) s.Index.Reset(s.CaseSensitive, s.Hash);
  // A line item that the heap cannot give ends the loading as a failed HeapHasRoom does.
  bool heap_gave_out = false;
  while (!AtEndChecked(s.File2) && HeapHasRoom(s)) {
    ++s.Loaded2;
    if (s.Loaded2 % 64 == 0) WriteLineCount(s.Loaded2);
    ReadLine(s.File2, s.Line2);
    IoCheck();
    s.Line2Read = true;
    LineItem* item = LineItem::New(s.Line2);
    if (!item) {
      --s.Loaded2;
      heap_gave_out = true;
      break;
    }
    s.List->Add(item);
    if (indexed) s.Index.Append(item);
  }
  CloseText(s.File2);
  IoCheck();
  ClearToLineEnd();
  if (!heap_gave_out && HeapHasRoom(s)) {
    s.List->First();
    s.Cur = s.List->Current();
    if (indexed) s.Index.Build();
  } else {
    s.InMemory = false;
    s.Index.Clear();
    OpenText(s.File2);
    IoCheck();
    // The searches confirm their matches in the second file mapped: mapped whole now, the
    // reading that indexes it finds its pages there instead of bringing in and letting go each
    // part that the searches then need again.
    if (indexed && s.MapSecondFile) MapForPositions(s.File2);
    // Without the index and its plans (no memory for them) the searches read the file again
    // from its start.
    if (indexed &&
        !(s.Reread.Build(s.File2, s.CaseSensitive, s.Hash) && s.Plan.Reserve(kRereadBatchLines))) {
      IoCheck();
      s.Reread.Clear();
      CloseText(s.File2);
      IoCheck();
      OpenText(s.File2);
    }
    IoCheck();
  }
}

void WriteStatusLine(const LintarState& s) {
  WriteText("Lines Read: ");
  WriteInt(s.Lines1);
  WriteText(":");
  WriteInt(s.Loaded2);
  if (!s.InMemory) WriteText("+");
  TextAttr = 13;
  WriteText("  Turbo: ");
  WriteText(OnOffText[s.InMemory ? 1 : 0]);
  if (!s.CaseSensitive) {
    TextAttr = 11;
    WriteText("  Case Sensitivity: OFF");
  }
  TextAttr = 7;
  WriteLineEnd();
}

}  // namespace vorn
