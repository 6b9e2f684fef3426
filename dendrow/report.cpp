// The totals report with its column-34 rule, and the one-line error report.
#include "dendrow/report.h"

#include <algorithm>
#include <string>

#include "dendrow/scan_tree.h"
#include "engine/cells/number_text.h"
#include "engine/dos/console.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

constexpr int kFiguresColumn = 34;  // the byte figures of both lines line up here
constexpr int kFigureGap = 3;       // blanks between two byte figures

// "<bytes> B   (<kB> kB)   <MB> MB" from the figures column on (or after the counts before it,
// when they ran past it), then the line end. Unsigned: the bytes of the clusters of a byte total
// near its 64-bit limit pass that limit.
//
// A line ends before the window's last column: a character written there moves the cursor on to
// the next row, and the line end after it would leave that row empty. A line of wide figures
// that would reach it gives up as many blanks as it must to end in time: first those of the
// move to the figures column, then those of the gaps between figures, down to one each. Only
// figures too wide even then (totals of many terabytes beside long counts) take a second row:
// each figure stays whole, and the first that does not fit begins the next row at the figures
// column.
void WriteByteFigures(uint64_t bytes) {
  char number[kNumberTextMax];
  std::string figures[3];
  figures[0].assign(number, FormatUnsigned(bytes, 7, number)).append(" B");
  figures[1]
      .assign("(")
      .append(number, FormatReal(static_cast<double>(bytes) / 1024, 0, 1, number))
      .append(" kB)");
  figures[2]
      .assign(number, FormatReal(static_cast<double>(bytes) / 1024 / 1024, 0, 2, number))
      .append(" MB");

  const int last_column = StartWin.X2 - StartWin.X1;  // the one before the window's last
  const int after_counts = CursorColumn();
  int column = std::max(after_counts, kFiguresColumn);
  int gaps[2] = {kFigureGap, kFigureGap};
  int end = column - 1 + gaps[0] + gaps[1];
  for (const std::string& figure : figures) end += static_cast<int>(figure.size());

  int excess = end - last_column;
  const int moved = std::min(std::max(excess, 0), column - after_counts);
  column -= moved;
  excess -= moved;
  while (excess > 0 && (gaps[0] > 1 || gaps[1] > 1)) {
    --gaps[gaps[1] >= gaps[0] ? 1 : 0];  // the wider gap, the later one of two alike
    --excess;
  }

  MoveCursor(column, CursorRow());
  WriteText(figures[0]);
  for (int i = 1; i < 3; ++i) {
    if (excess > 0 && CursorColumn() + static_cast<int>(figures[i].size()) > last_column) {
      WriteLineEnd();
      MoveCursor(kFiguresColumn, CursorRow());
    } else {
      WriteText(std::string(gaps[i - 1], ' '));
    }
    WriteText(figures[i]);
  }
  WriteLineEnd();
}

}  // namespace

void WriteTotalsReport(const WalkCounts& totals) {
  WriteText(" Found: ");
  WriteInt(totals.files, 2);
  WriteText(" files, ");
  WriteInt(totals.dirs, 0);
  WriteText(" dirs; ");
  WriteByteFigures(static_cast<uint64_t>(totals.bytes));

  WriteText("  CD Clusters (");
  WriteInt(kClusterBytes, 0);
  WriteText("): ");
  WriteInt(totals.clusters, 2);
  WriteText(" => ");
  // 64-bit, so that any number of clusters is shown in full.
  WriteByteFigures(static_cast<uint64_t>(totals.clusters) * kClusterBytes);
}

void WriteErrorReport(uint8_t code) {
  WriteText(" Interrupted. Error ");
  WriteInt(code, 0);
  WriteText(" occured: ");
  WriteText(ScanErrorText[code]);
  WriteLineEnd();
}

}  // namespace vorn
