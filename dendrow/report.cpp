// The totals report with its column-34 rule, and the one-line error report.
#include "dendrow/report.h"

#include <string_view>

#include "dendrow/scan_tree.h"
#include "engine/cells/number_text.h"
#include "engine/dos/console.h"

namespace vorn {
namespace {

constexpr int kFiguresColumn = 34;  // the byte figures of both lines line up here

// "<bytes> B   (<kB> kB)   <MB> MB" from the figures column on (or later, when the counts
// before it ran past it), then the line end. Unsigned: the bytes of the clusters of a byte total
// near its 64-bit limit pass that limit.
void WriteByteFigures(uint64_t bytes) {
  if (CursorColumn() < kFiguresColumn) MoveCursor(kFiguresColumn, CursorRow());
  char text[kNumberTextMax];
  WriteText(std::string_view(text, FormatUnsigned(bytes, 7, text)));
  WriteText(" B   (");
  WriteReal(static_cast<double>(bytes) / 1024, 0, 1);
  WriteText(" kB)   ");
  WriteReal(static_cast<double>(bytes) / 1024 / 1024, 0, 2);
  WriteText(" MB");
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
