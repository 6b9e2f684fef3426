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

// P, then the block at column 56: "Files/Dirs: " and the two counts in their fields, nothing
// between them. A count wider than its field puts a blank before the directory count, so that
// the two read apart, and moves the block left. P gives way where it would reach the block, and
// the block ends before the window's last column (cut, in a window narrower than it): writing
// there would wrap the cursor, and a one-row window would scroll the whole line away.
void ProgressLine::Show(const ShortStr& dir, bool plain_dir, const ShortStr& name, uint32_t files,
                        uint32_t dirs) {
  Update(files_, files, 5);
  Update(dirs_, dirs, 4);
  char block[kLabelLength + 2 * sizeof Field::text + 1];
  std::memcpy(block, kLabel, kLabelLength);
  int n = kLabelLength;
  std::memcpy(block + n, files_.text, files_.length);
  n += files_.length;
  if (files_.length > 5 || dirs_.length > 4) block[n++] = ' ';
  std::memcpy(block + n, dirs_.text, dirs_.length);
  n += dirs_.length;

  Screen& screen = M().screen;
  const int width = screen.WindowRight() - screen.WindowLeft() + 1;
  int column = kCountsColumn;
  if (column + n > width) column = std::max(1, width - n);
  n = std::max(0, std::min(n, width - column));
  const int kept =
      std::min({dir.Length() + name.Length(), int{ShortStr::kMaxLength}, column - 1});
  const int kept_of_name = std::max(0, kept - dir.Length());
  // Without a byte the console acts on in what is kept of P, the row is rewritten at once with
  // the cells and the cursor that the steps below leave.
  if (plain_dir && !HasControlByte(name.View().substr(0, kept_of_name))) {
    char row[Screen::kColumns];
    CopyOfPath(dir, name, 0, kept, row);
    std::memset(row + kept, ' ', column - 1 - kept);
    std::memcpy(row + column - 1, block, n);
    screen.WriteWindowRow(std::string_view(row, column - 1 + n));
    return;
  }
  const ShortStr p = dir + name;
  MoveCursor(1, CursorRow());
  WriteText(std::string_view(p.Data(), kept));
  ClearToLineEnd();
  MoveCursor(column, CursorRow());
  WriteText(std::string_view(block, n));
}

}  // namespace vorn
