// The walker's progress line, written as one row of cells where it can be.
#include "engine/toolkit/progress_line.h"

#include <algorithm>
#include <cstring>

#include "engine/cells/number_text.h"
#include "engine/cells/screen.h"
#include "engine/dos/console.h"
#include "engine/dos/machine.h"

namespace vorn {
namespace {

constexpr int kCountsColumn = 56;
constexpr char kLabel[] = "Files/Dirs: ";
constexpr int kLabelLength = sizeof kLabel - 1;

// Copies `count` bytes of P, `dir` followed by `name`, from its byte `from` on.
void CopyOfPath(const ShortStr& dir, const ShortStr& name, int from, int count, char* out) {
  if (from < dir.Length()) {
    const int n = std::min(count, dir.Length() - from);
    std::memcpy(out, dir.Data() + from, n);
    out += n;
    count -= n;
    from = dir.Length();
  }
  std::memcpy(out, name.Data() + (from - dir.Length()), count);
}

}  // namespace

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    if (Screen::IsControl(static_cast<uint8_t>(c))) return true;
  }
  return false;
}

// A walk counts one entry at a time: the new value is mostly the last one plus one, whose
// digits change from the right only as far as a carry goes.
void ProgressLine::Update(Field& field, uint32_t value, int width) {
  if (field.shown && value == field.value) return;
  if (field.shown && uint64_t{value} == uint64_t{field.value} + 1) {
    int i = field.length - 1;
    while (i >= 0 && field.text[i] == '9') field.text[i--] = '0';
    if (i >= 0) {
      field.text[i] = field.text[i] == ' ' ? '1' : static_cast<char>(field.text[i] + 1);
      field.value = value;
      return;
    }
  }
  char text[kNumberTextMax];
  field.length = FormatInt(value, width, text);
  std::memcpy(field.text, text, field.length);
  field.value = value;
  field.shown = true;
}

// P, then the block at column 56. Counts wider than their fields move the block left, over the
// end of P, so that it never reaches the window's last column: writing there would wrap the
// cursor, and a one-row window would scroll the whole line away.
void ProgressLine::Show(const ShortStr& dir, bool plain_dir, const ShortStr& name, uint32_t files,
                        uint32_t dirs) {
  Update(files_, files, 5);
  Update(dirs_, dirs, 4);
  char block[kLabelLength + 2 * sizeof Field::text];
  std::memcpy(block, kLabel, kLabelLength);
  std::memcpy(block + kLabelLength, files_.text, files_.length);
  std::memcpy(block + kLabelLength + files_.length, dirs_.text, dirs_.length);
  const int n = kLabelLength + files_.length + dirs_.length;

  Screen& screen = M().screen;
  const int width = screen.WindowRight() - screen.WindowLeft() + 1;
  int column = kCountsColumn;
  if (column + n > width) column = std::max(1, width - n);
  const int end = column - 1 + n;
  // The steps below leave the row holding what P put there after its last wrap (in a one-row
  // window each wrap scrolled the row away), blanks, and the block over them. When that part of
  // P ends before the block does and P holds no byte the console acts on, the row is rewritten
  // at once with those cells and the cursor after the block.
  const int length = std::min(dir.Length() + name.Length(), int{ShortStr::kMaxLength});
  const bool one_row = screen.WindowTop() == screen.WindowBottom();
  const int from = length < width ? 0 : one_row ? length - length % width : -1;
  if (from >= 0 && end < width && length - from <= end && plain_dir &&
      !HasControlByte(name.View())) {
    char row[Screen::kColumns];
    const int kept = std::min(length - from, column - 1);
    CopyOfPath(dir, name, from, kept, row);
    std::memset(row + kept, ' ', column - 1 - kept);
    std::memcpy(row + column - 1, block, n);
    screen.WriteWindowRow(std::string_view(row, end));
    return;
  }
  MoveCursor(1, CursorRow());
  WriteText(dir + name);
  ClearToLineEnd();
  MoveCursor(column, CursorRow());
  WriteText(std::string_view(block, n));
}

}  // namespace vorn
