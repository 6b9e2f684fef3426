// The timed read of a directory's files: each file is opened read only, read to its first empty
// block in 65535-byte blocks, and timed with the run's clock (run_clock.cpp); its size, time,
// rate and result go into the table, the run's totals, statistics and bars are brought up to
// date.
//
// The read loop measures the device, so what it does per block must cost far less than the
// block's arrival: the counter is formatted once into one write, and the file bar only paints
// the cells that turn from rest to fill.
#include <algorithm>

#include "brenik/routines.h"
#include "engine/cells/number_text.h"
#include "engine/dos/console.h"
#include "engine/dos/search.h"
#include "engine/dos/system.h"
#include "engine/toolkit/frames.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

constexpr uint8_t kFileAttrs = 39;  // read-only, hidden, system, archive
constexpr int kBarWidth = 76;
constexpr uint8_t kDarkShade = 178, kFullBlock = 219, kLightShade = 176;
// Host names are long. A name in the table that does not fit its field (columns 4 to 25, before
// the size field's blank) is shortened in the middle to fit it, so that the size and the rest
// of the row do not write over it; the protocol keeps the whole name. A path in the progress
// panel that would not fit its row (columns 3 to 79) is shortened in the middle to fit beside
// the counter (columns 3 to 64): otherwise the text runs over the borders of the rows below
// and, from the screen's last row, its line break scrolls the whole screen.
constexpr int kTableNameCells = 22;
constexpr int kPathRowCells = 77;
constexpr int kPathBesideCounter = 62;

// The whole percentage that `part` is of `whole` (above 0), truncated, in integers: a quotient
// in reals can land just below a whole percentage (29 of 100 gives 28.999...) and lose it.
int64_t TruncPercent(int64_t part, int64_t whole) {
  return part / whole * 100 + part % whole * 100 / whole;
}

// A bar's percentage: one above 100 (a file that grew while it was read) fills the bar and no
// more.
int BarPercent(int64_t percent) {
  return static_cast<int>(std::min<int64_t>(percent, 100));
}

// The per-file progress: bytes read, percentage and the file bar, on the progress panel. The
// first update paints the whole bar (the empty bar before it is in other colours); later ones
// paint only the cells that became full and leave the cursor where a full repaint leaves it.
class FileProgress {
 public:
  FileProgress(int row, int64_t size) : row_(row), size_(size) {}

  void Show(int64_t bytes_read) {
    int64_t percent = TruncPercent(bytes_read, size_);
    char text[2 * kNumberTextMax];
    int n = FormatInt(bytes_read, 8, text);
    text[n++] = ',';
    text[n++] = ' ';
    n += FormatInt(percent, 2, text + n);
    text[n++] = '%';
    MoveCursor(65, row_);
    WriteText(std::string_view(text, n));

    int bar_percent = BarPercent(percent);
    int fill = static_cast<uint16_t>(kBarWidth * bar_percent) / 100;
    if (fill_drawn_ < 0) {
      DrawBar(3, row_ + 1, kBarWidth, bar_percent, kFullBlock, kLightShade);
    } else if (fill > fill_drawn_) {
      char cells[kBarWidth];
      std::fill_n(cells, fill - fill_drawn_, static_cast<char>(kFullBlock));
      MoveCursor(3 + fill_drawn_, row_ + 1);
      WriteText(std::string_view(cells, fill - fill_drawn_));
      MoveCursor(3 + kBarWidth, row_ + 1);
    } else {
      MoveCursor(3 + kBarWidth, row_ + 1);
    }
    fill_drawn_ = fill;
  }

 private:
  int row_;
  int64_t size_;
  int fill_drawn_ = -1;
};

void WriteSpan(const Span& s, int minute_width) {
  WriteInt(s.minutes, minute_width);
  WriteChar(':');
  WriteInt(s.seconds, 2);
  WriteChar('.');
  WriteInt(s.hundredths, 2);
}

void WriteFileTimeAndRate(Brenik& b, const Span& span, int64_t bytes, const ShortStr& path) {
  double t = span.seconds_total;
  if (t > 0.1) {
    SetTextColour(9);
    MoveCursor(39, b.TableRow);
    WriteSpan(span, 2);
  }
  MoveCursor(52, b.TableRow);
  SetTextColour(10);
  if (!span.rate_formed) {
    WriteRight("-", 6);
    return;
  }
  double rate = static_cast<double>(bytes) / t / 1024;
  WriteReal(rate, 9, 3);
  if (rate > b.MaxRate) {
    SetTextColour(14);
    WriteChar('*');
    b.MaxRate = rate;
    b.MaxRateFile = path;
    MoveCursor(10, b.StatsRow + 5);
    WriteReal(b.MaxRate, 7, 2);
  }
}

// A figure of the totals row written again in place: one wider than its field (a fast disk's
// rate) runs on to the right, and what a wider figure before it left there is blanked when it
// narrows again, so that no digit of an old figure stays behind a new one.
void WriteTotalsFigure(double value, int width, std::string_view unit, uint8_t& cells) {
  char text[kNumberTextMax];
  int n = FormatReal(value, width, 2, text);
  WriteText(std::string_view(text, n));
  WriteText(unit);
  n += static_cast<int>(unit.size());
  for (int i = n; i < cells; ++i) WriteChar(' ');
  cells = static_cast<uint8_t>(n);
}

void WriteTotalsRow(Brenik& b, const Moment& end) {
  SetTextColour(13);
  Span total = SpanBetween(b.StartTime, end);
  MoveCursor(38, 3);
  WriteSpan(total, 3);
  b.TotalTime = total.seconds_total;
  b.TotalRateFormed = total.rate_formed;
  MoveCursor(52, 3);
  if (b.TotalRateFormed) {
    double rate = static_cast<double>(b.TotalRead) / b.TotalTime / 1024;
    WriteTotalsFigure(rate, 8, "", b.TotalRateCells);
    MoveCursor(15, 3);
    WriteTotalsFigure(rate / 150, 7, "x", b.TotalIndexCells);
  } else {
    WriteText("   N/A");
  }
  MoveCursor(27, 3);
  WriteInt(b.TotalRead, 9);
  if (b.TotalRead > 10000) {
    MoveCursor(65, 3);
    WriteReal(static_cast<double>(b.TotalRead) / 1048576, 10, 2);
    WriteText(" MB");
  }
}

// Opening to closing of one opened file (the steps after a successful open).
void ReadOpenedFile(Brenik& b, BinaryFile& file, const ShortStr& path) {
  int64_t size = FileSizeOf(file);
  IoCheck();
  TextAttr = 47;
  WriteAt(58, b.ProgressRow + 3, " Size: ");
  WriteInt(size, 6);
  WriteText(" B ");
  TextAttr = 31;

  int64_t bytes = 0;
  bool read_error = false;
  b.SkipFile = false;
  b.ReadBuffer = static_cast<uint8_t*>(GetBlock(kReadBlockBytes));
  if (size != 0) DrawBar(3, b.ProgressRow + 2, kBarWidth, 0, kDarkShade, kLightShade);
  FileProgress progress(b.ProgressRow + 1, size);

  Moment t1 = Now();
  while (true) {
    b.NumRead = ReadBlock(file, b.ReadBuffer, kReadBlockBytes);
    if (InterruptedByKey(file)) {
      // The read waited for its data and a key came: met as between two blocks, then the
      // block is read again unless the key ended the file.
      CheckKeys(b);
      if (b.CancelRun || b.SkipFile) break;
      continue;
    }
    if (ReportIoError(b)) {
      read_error = true;
    } else {
      bytes += b.NumRead;
      b.TotalRead += b.NumRead;
      if (size != 0) {
        TextAttr = 32;
        progress.Show(bytes);
        TextAttr = 31;
      }
      if (KeyWaiting()) CheckKeys(b);
    }
    if (b.NumRead == 0 || b.CancelRun || b.SkipFile || read_error) break;
  }
  Moment t2 = Now();

  if (!read_error && !b.CancelRun) WriteFileTimeAndRate(b, SpanBetween(t1, t2), bytes, path);
  WriteTotalsRow(b, t2);

  SetTextColour(11);
  MoveCursor(68, b.TableRow);
  FreeBlock(b.ReadBuffer, kReadBlockBytes);
  b.ReadBuffer = nullptr;
  if (!read_error) {
    std::string_view word;
    if (b.SkipFile) {
      word = " Abort!";
      ++b.AbortedCount;
    } else if (b.CancelRun) {
      word = "  Esc!";
      ++b.AbortedCount;
    } else {
      SetTextColour(10);
      word = "  O.K.";
    }
    WriteText(word);
    ProtocolFileEnding(b, word);
  }
  CloseBinary(file);
  IoCheck();
}

void TestOneFile(Brenik& b, const ShortStr& relative_path, const SearchEntry& entry) {
  b.ProgressPanel.OpenFrame(1, b.ProgressRow, 80, 4, 15, 2, "In Progress...");
  ++b.TestedCount;
  ShortStr path = b.TestDir + relative_path + entry.name;
  WriteText(path.Length() > kPathRowCells ? ShortenMiddle(path, kPathBesideCounter) : path);
  WriteLineEnd();
  ProtocolFileStart(b, entry.name);
  TextAttr = 30;
  WriteAt(4, b.TableRow, ShortenMiddle(entry.name, kTableNameCells));
  MoveCursor(26, b.TableRow);
  WriteChar(' ');
  WriteInt(entry.size, 9);

  BinaryFile file;
  OpenBinary(file, TestPath(b, relative_path, entry.name));
  if (!ReportIoError(b)) ReadOpenedFile(b, file, path);

  b.DoneSizes += entry.size;
  if (!b.ScanIncomplete && b.FoundBytes != 0) {
    TextAttr = 75;
    DrawBar(3, b.StatsRow - 1, kBarWidth, BarPercent(TruncPercent(b.DoneSizes, b.FoundBytes)),
            kDarkShade, kLightShade);
    TextAttr = 31;
  }
  b.ProgressPanel.CloseFrame();
  AdvanceTableRow(b);

  MoveCursor(17, b.StatsRow + 1);
  WriteInt(b.TestedCount, 5);
  MoveCursor(18, b.StatsRow + 2);
  WriteInt(b.TestedCount - b.ErrorCount - b.AbortedCount, 4);
  MoveCursor(18, b.StatsRow + 3);
  WriteInt(b.ErrorCount, 4);
  if (b.SkipFile || b.CancelRun) {
    MoveCursor(18, b.StatsRow + 4);
    WriteInt(b.AbortedCount, 4);
  }
}

}  // namespace

void TestFiles(Brenik& b, const ShortStr& relative_path, const ShortStr& mask) {
  SearchEntry entry;
  FindFirst(TestPath(b, relative_path, mask), kFileAttrs, entry);
  while (SearchResult() == 0 && !b.CancelRun) {
    TestOneFile(b, relative_path, entry);
    FindNext(entry);
    if (KeyWaiting()) CheckKeys(b);
  }
}

}  // namespace vorn
