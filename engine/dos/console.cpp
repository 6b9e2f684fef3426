// The DOS console services on the current machine's screen and keyboard.
#include "engine/dos/console.h"

#include <algorithm>
#include <cstring>

#include "engine/cells/number_text.h"
#include "engine/codec/dos_case.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/machine.h"

namespace vorn {

void SetWindow(int x1, int y1, int x2, int y2) { M().screen.SetWindow(x1, y1, x2, y2); }
void MoveCursor(int col, int row) { M().screen.MoveCursor(col, row); }
int CursorColumn() { return M().screen.CursorColumn(); }
int CursorRow() { return M().screen.CursorRow(); }
void ClearToLineEnd() { M().screen.ClearToLineEnd(); }

void SetTextColour(int colour) {
  uint8_t& attr = M().screen.text_attr;
  attr = static_cast<uint8_t>((attr & 0x70) | (colour & 0x0F));
}

void NormalColours() { M().screen.text_attr = Screen::kStartAttr; }

void SetCursorShape(int start_line, int end_line) {
  M().screen.cursor_start = static_cast<uint8_t>(start_line);
  M().screen.cursor_end = static_cast<uint8_t>(end_line);
}

TextAttrVariable::operator uint8_t() const { return M().screen.text_attr; }
const TextAttrVariable& TextAttrVariable::operator=(int attr) const {
  M().screen.text_attr = static_cast<uint8_t>(attr);
  return *this;
}

void WriteText(std::string_view text) { M().screen.Write(text); }
void WriteChar(uint8_t c) { M().screen.WriteChar(c); }

void WriteInt(int64_t n, int width) {
  char text[kNumberTextMax];
  M().screen.Write(std::string_view(text, FormatInt(n, width, text)));
}

void WriteReal(double x, int width, int decimals) {
  char text[kNumberTextMax];
  M().screen.Write(std::string_view(text, FormatReal(x, width, decimals, text)));
}

void WriteLineEnd() { M().screen.LineEnd(); }

namespace {
// The rows the longest line can take: its glyphs, and the row a line end after a full row adds.
constexpr int kConsoleLineRows = ConsoleFileLine::kMaxBytes / Screen::kColumns + 2;

bool BlankRow(const Screen& s, int row) {
  for (int c = 1; c <= Screen::kColumns; ++c) {
    if (s.At(c, row).ch != ' ' && s.At(c, row).ch != 0) return false;
  }
  return true;
}

// A line is told to the display only when the rows it is written on showed nothing before (so
// that they show the line alone): they are checked as it begins.
void BeginConsoleFileLine(Machine& m) {
  ConsoleFileLine& line = m.console_line;
  const Screen& s = m.screen;
  line.begun = true;
  line.row = s.CursorScreenRow();
  line.scrolls = s.WholeScreenScrolls();
  line.length = 0;
  line.blank_rows = 0;
  line.kept = s.CursorScreenColumn() == 1 && s.WindowIsWholeScreen();
  while (line.kept && line.blank_rows < kConsoleLineRows &&
         line.row + line.blank_rows <= s.Rows() && BlankRow(s, line.row + line.blank_rows)) {
    ++line.blank_rows;
  }
}
}  // namespace

void ConsoleFileText(std::string_view text) {
  Machine& m = M();
  ConsoleFileLine& line = m.console_line;
  if (!line.begun) BeginConsoleFileLine(m);
  if (line.kept) {
    // A line end inside the text would move the cursor as no line of the file does.
    if (text.size() > static_cast<size_t>(ConsoleFileLine::kMaxBytes - line.length) ||
        text.find_first_of("\r\n") != std::string_view::npos) {
      line.kept = false;
    } else {
      std::memcpy(line.bytes + line.length, text.data(), text.size());
      line.length += static_cast<int>(text.size());
    }
  }
  m.screen.Write(text);
}

void ConsoleFileLineEnd() {
  Machine& m = M();
  ConsoleFileLine& line = m.console_line;
  if (!line.begun) BeginConsoleFileLine(m);
  const Screen& s = m.screen;
  // The rows the line began on moved up with every scroll of the screen since; the rows that
  // were on the screen when it began must have been blank then.
  int scrolled = static_cast<int>(s.WholeScreenScrolls() - line.scrolls);
  int first = line.row - scrolled;
  int last = s.CursorScreenRow();
  int rows_there_before = std::min(last + scrolled, s.Rows()) - line.row + 1;
  if (line.kept && first >= 1 && s.WindowIsWholeScreen() &&
      rows_there_before <= line.blank_rows) {
    m.display->TextLine(std::string_view(line.bytes, line.length), first, last);
  }
  line.begun = false;
  m.screen.LineEnd();
}

bool KeyWaiting() { return M().keyboard->KeyWaiting(); }

uint8_t ReadKeyCode() {
  Machine& m = M();
  if (!m.keyboard->KeyWaiting()) m.display->Refresh();
  uint8_t key = m.keyboard->ReadKeyCode();
  m.display->Answered(false);
  return key;
}

bool ScreenSeenLive() { return M().display->ScreenSeenLive(); }

void AskAside(std::string_view question) {
  Machine& m = M();
  if (!m.display->ScreenSeenLive() && m.keyboard->Typed()) m.display->Aside(question, true);
}

void TellAside(std::string_view text) {
  Machine& m = M();
  if (!m.display->ScreenSeenLive()) m.display->Aside(text, false);
}

void ReadLine(ShortStr& line, int max_length) {
  Machine& m = M();
  line = ShortStr();
  if (max_length > ShortStr::kMaxLength) max_length = ShortStr::kMaxLength;
  // A terminal shows the line as it is typed, and its end.
  m.keyboard->LineMode(true);
  m.display->Answered(true);
  while (true) {
    uint8_t key = ReadKeyCode();
    if (key == kKeyEnter || key == kKeyLineFeed) break;
    if (key == kKeyExtended) {
      ReadKeyCode();  // the scan code of a key without a character
      continue;
    }
    if (key == kKeyBackspace) {
      if (!line.Empty()) {
        line.Truncate(line.Length() - 1);
        WriteText("\b \b");
      }
      continue;
    }
    if (key == kKeyEsc && m.keyboard->EndOfInput()) break;
    if (key < kKeySpace) continue;  // a control key
    if (line.Length() < max_length) {
      line += static_cast<char>(key);
      WriteChar(key);
    }
  }
  m.keyboard->LineMode(false);
  WriteLineEnd();
}

uint8_t UpCaseChar(uint8_t c) { return DosUpper(c); }

}  // namespace vorn
