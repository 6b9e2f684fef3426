// The DOS console: window, cursor, text attribute and output on the current machine's screen,
// and the keyboard. Positions count from 1 and are relative to the current window.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/short_str.h"

namespace vorn {

void SetWindow(int x1, int y1, int x2, int y2);  // an invalid window is ignored
void MoveCursor(int col, int row);                // a position outside the window is ignored
int CursorColumn();
int CursorRow();
void ClearToLineEnd();
void SetTextColour(int colour);  // foreground bits 0-3; clears blink; keeps the background
void NormalColours();            // the attribute found at start
void SetCursorShape(int start_line, int end_line);

// TextAttr, the attribute of all console output, read and assigned like a variable.
struct TextAttrVariable {
  operator uint8_t() const;  // NOLINT
  const TextAttrVariable& operator=(int attr) const;
};
inline constexpr TextAttrVariable TextAttr{};

void WriteText(std::string_view text);
void WriteChar(uint8_t c);
void WriteInt(int64_t n, int width = 0);
void WriteReal(double x, int width, int decimals);
void WriteLineEnd();
// Output of the text file bound to the console (DOS's standard output, BindToConsole): shown as
// WriteText and WriteLineEnd show it, and each line, once ended, told to the display as its own
// bytes with the rows that show it.
void ConsoleFileText(std::string_view text);
void ConsoleFileLineEnd();

bool KeyWaiting();
uint8_t ReadKeyCode();
// Whether the user sees the screen while the program runs. When not (the screen reaches them as
// text after it has left the screen or the program has ended), a wait that only closes a panel
// is not made.
bool ScreenSeenLive();
// Before the key or line that answers `question` is read: for a user who does not see the
// screen but types the answer, the question is shown where they type it. Otherwise nothing.
void AskAside(std::string_view question);
// What a panel tells, for a user who does not see the screen: a line beside it that names the
// program. Otherwise nothing (the panel shows it).
void TellAside(std::string_view text);
// Reads a line from the keyboard with echo and editing (printable characters, Backspace,
// Enter), keeping at most max_length characters.
void ReadLine(ShortStr& line, int max_length = ShortStr::kMaxLength);

uint8_t UpCaseChar(uint8_t c);  // a-z only

}  // namespace vorn
