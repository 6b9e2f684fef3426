// The DOS console services on the current machine's screen and keyboard.
#include "engine/dos/console.h"

#include "engine/cells/number_text.h"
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

bool KeyWaiting() { return M().keyboard->KeyWaiting(); }

uint8_t ReadKeyCode() {
  Machine& m = M();
  if (!m.keyboard->KeyWaiting()) m.display->Refresh();
  return m.keyboard->ReadKeyCode();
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
  while (true) {
    uint8_t key = ReadKeyCode();
    if (key == 13 || key == 10) break;
    if (key == 0) {
      ReadKeyCode();  // the scan code of a key without a character
      continue;
    }
    if (key == 8) {
      if (!line.Empty()) {
        line.Truncate(line.Length() - 1);
        WriteText("\b \b");
      }
      continue;
    }
    if (key == 27 && m.keyboard->EndOfInput()) break;
    if (key < 32) continue;
    if (line.Length() < max_length) {
      line += static_cast<char>(key);
      WriteChar(key);
    }
  }
  WriteLineEnd();
}

uint8_t UpCaseChar(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace vorn
