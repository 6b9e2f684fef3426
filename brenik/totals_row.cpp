// The totals row on row 3 of the main frame, written after every file: the transfer index, the
// bytes read, the elapsed time, the overall rate and the megabytes read, each in its field.
//
// A figure wider than its field (a fast disk's rate, a run of terabytes) takes room beside it
// without writing over another figure or the frame's side (wide_figures.cpp). Cells that a
// figure took when the row was last written and none takes now are blanked, so that no digit
// of an old figure stays behind a narrower one; every other cell of the row is left as it is.
#include <algorithm>

#include "brenik/routines.h"
#include "engine/cells/number_text.h"
#include "engine/dos/console.h"

namespace vorn {
namespace {

constexpr int kRow = 3;
constexpr int kFirstCell = 12;  // a blank after "Totals:"
constexpr int kLastCell = 79;   // the frame's side is at 80
constexpr int kReach = 2;       // over "Totals:" only where nothing else fits

// The row's figures, in its order, with their fields and texts. A figure not shown (no rate
// yet, 10000 bytes or fewer) keeps its field, so that no other figure takes it, and leaves its
// cells as they are.
enum { kIndex, kBytes, kTime, kRate, kMegabytes, kFigures };
struct Figures {
  RowField fields[kFigures];
  char texts[kFigures][kNumberTextMax];
  bool shown[kFigures] = {};

  void Show(int i, int column, int width, int length, bool grows_right = false) {
    fields[i] = {column, width, length, grows_right};
    shown[i] = true;
  }
  void Keep(int i, int column, int width) { fields[i] = {column, width, width}; }
  // `tail` after the figure's first n characters; returns the length.
  int Append(int i, int n, std::string_view tail) {
    tail.copy(texts[i] + n, tail.size());
    return n + static_cast<int>(tail.size());
  }
};

}  // namespace

void WriteTotalsRow(Brenik& b, const Moment& end) {
  Span total = SpanBetween(b.StartTime, end);
  b.TotalTime = total.seconds_total;
  b.TotalTimeShown = total.seconds_shown;
  b.TotalRateFormed = total.rate_formed;

  Figures f;
  // A rate and its index run on to the right, as a file's rate does in the table; byte
  // figures and the time keep their ends in line with the fields' ends.
  if (b.TotalRateFormed) {
    double rate = static_cast<double>(b.TotalRead) / b.TotalTime / 1024;
    f.Show(kIndex, 15, 8, f.Append(kIndex, FormatReal(rate / 150, 7, 2, f.texts[kIndex]), "x"),
           true);
    f.Show(kRate, 52, 8, FormatReal(rate, 8, 2, f.texts[kRate]), true);
  } else {
    f.Keep(kIndex, 15, 8);
    f.Show(kRate, 52, 8, f.Append(kRate, 0, "   N/A"), true);
  }
  f.Show(kBytes, 27, 9, FormatInt(b.TotalRead, 9, f.texts[kBytes]));
  f.Show(kTime, 38, 9, FormatSpan(total, 3, f.texts[kTime]));
  if (b.TotalRead > 10000) {
    double megabytes = static_cast<double>(b.TotalRead) / 1048576;
    f.Show(kMegabytes, 65, 13,
           f.Append(kMegabytes, FormatReal(megabytes, 10, 2, f.texts[kMegabytes]), " MB"));
  } else {
    f.Keep(kMegabytes, 65, 13);
  }
  PlaceFields(f.fields, kFirstCell, kLastCell, kReach);

  int firsts[kFigures], lasts[kFigures];
  for (int i = 0; i < kFigures; ++i) {
    firsts[i] = f.shown[i] ? f.fields[i].start : 1;
    lasts[i] = f.shown[i] ? std::min(f.fields[i].start + f.fields[i].length - 1, kLastCell) : 0;
  }
  auto taken = [&](int c) {
    for (int i = 0; i < kFigures; ++i) {
      if (firsts[i] <= c && c <= lasts[i]) return true;
    }
    return false;
  };
  SetTextColour(13);
  for (int i = 0; i < kFigures; ++i) {
    auto& old = b.TotalsCells[i];
    if (old.first != firsts[i] || old.last != lasts[i]) {
      for (int c = old.first; c <= old.last; ++c) {
        if (!taken(c)) WriteFieldText(" ", c, kRow, kLastCell);
      }
    }
    old.first = firsts[i];
    old.last = lasts[i];
  }
  for (int i = 0; i < kFigures; ++i) {
    if (f.shown[i]) {
      WriteFieldText(std::string_view(f.texts[i], f.fields[i].length), f.fields[i].start, kRow,
                     kLastCell);
    }
  }
}

}  // namespace vorn
