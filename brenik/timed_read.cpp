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
// Host names are long. A name in the table that does not fit its field (from column 4 to the
// size field's blank at 26) is shortened in the middle to fit it, so that the size and the rest
// of the row do not write over it; the protocol keeps the whole name. A path in the progress
// panel that would not fit its row (columns 3 to 79) is shortened in the middle to fit beside
// the counter (columns 3 to 64): otherwise the text runs over the borders of the rows below
// and, from the screen's last row, its line break scrolls the whole screen.
//
// Sizes are 64-bit. A size wider than its field ends where the field ends (column 35) and
// takes its room from the name, which is shortened to what is left; a counter or a size label
// that would pass column 79 ends there and reaches left along its row (wide_figures.cpp),
// the path then shortened to fit beside the counter; a count too wide for the statistics
// panel reaches left towards its label. Nothing passes a border or the screen's last column.
constexpr int kNameColumn = 4;
constexpr int kNameLeast = 4;  // cells the name keeps beside the widest size
constexpr int kPathColumn = 3;
constexpr int kPathRowCells = 77;
constexpr int kCounterColumn = 65;
constexpr int kLastCell = 79;       // the main frame's and progress panel's sides are at 80
constexpr int kStatsLastCell = 24;  // the statistics panel's side is at 25

// The whole percentage that `part` is of `whole` (above 0), truncated, in integers: a quotient
// in reals can land just below a whole percentage (29 of 100 gives 28.999...) and lose it. A
// part past 2^63 / 100 bytes (sparse files, sums of sizes) takes the product in 128 bits.
int64_t TruncPercent(int64_t part, int64_t whole) {
  if (part <= INT64_MAX / 100) return part * 100 / whole;
  return static_cast<int64_t>(static_cast<__int128>(part) * 100 / whole);
}

// Where the counter (bytes read, ", ", percentage, "%") of `length` cells begins: at column 65
// while it ends before the panel's side, else ending at column 79.
int CounterColumn(int length) {
  return PlaceField({kCounterColumn, kLastCell - kCounterColumn + 1, length, true}, kPathColumn,
                    kLastCell, kPathColumn);
}

// The cells of the widest counter a file of `size` bytes shows: when all of it is read.
int WidestCounter(int64_t size) {
  char text[kNumberTextMax];
  return FormatInt(size, 8, text) + static_cast<int>(std::string_view(", 100%").size());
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
    if (n != counter_length_) {
      counter_length_ = n;
      counter_column_ = CounterColumn(n);
    }
    MoveCursor(counter_column_, row_);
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
  int counter_length_ = 0, counter_column_ = 0;  // the counter's place for its length
};

void WriteFileTimeAndRate(Brenik& b, const Span& span, int64_t bytes, const ShortStr& path) {
  double t = span.seconds_total;
  if (t > 0.1) {
    SetTextColour(9);
    char text[kNumberTextMax];
    MoveCursor(39, b.TableRow);
    WriteText(std::string_view(text, FormatSpan(span, 2, text)));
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

// The path of a file of `size` bytes on the progress panel's first row. While the counter
// stands at its column the path has the whole row (the counter writes over its end); beside a
// counter that will reach further left it has the cells before it.
void WritePath(const ShortStr& path, int64_t size) {
  if (path.Length() <= kCounterColumn - kPathColumn) {
    WriteText(path);
    return;
  }
  int beside_counter = CounterColumn(WidestCounter(size)) - kPathColumn;
  bool counter_moves = beside_counter < kCounterColumn - kPathColumn;
  int path_room = counter_moves ? beside_counter : kPathRowCells;
  WriteText(path.Length() > path_room ? ShortenMiddle(path, beside_counter) : path);
}

// " Size: ", the size right-aligned in 6 and " B " from column 58 of the progress panel's
// bottom border; a label that would reach the panel's corner ends before it instead.
void WriteSizeLabel(int64_t size, int row) {
  char text[kNumberTextMax];
  int n = FormatInt(size, 6, text);
  const std::string_view before = " Size: ", after = " B ";
  int length = static_cast<int>(before.size() + n + after.size());
  WriteAt(PlaceField({58, kLastCell - 58 + 1, length, true}, 2, kLastCell, 2), row, before);
  WriteText(std::string_view(text, n));
  WriteText(after);
}

// The name and its listed size on the table row, the name in what the size leaves of it.
void WriteNameAndSize(Brenik& b, const SearchEntry& entry) {
  char size[kNumberTextMax];
  size[0] = ' ';
  int n = 1 + FormatInt(entry.size, 9, size + 1);
  int column =
      PlaceField({26, 10, n}, kNameColumn + kNameLeast, kLastCell, kNameColumn + kNameLeast);
  WriteAt(kNameColumn, b.TableRow, FitName(entry.name, column - kNameColumn));
  MoveCursor(column, b.TableRow);
  WriteText(std::string_view(size, n));
}

// A count of the statistics panel on `row`, right-aligned in its field; one too wide for it
// reaches left as far as a blank after the label that ends at `label_end`, and over the label's
// end only where even that leaves too few cells before the panel's side.
void WriteStatistic(int64_t count, int column, int width, int row, int label_end) {
  char text[kNumberTextMax];
  int n = FormatInt(count, width, text);
  int start = PlaceField({column, width, n}, label_end + 2, kStatsLastCell, 2);
  WriteFieldText(std::string_view(text, n), start, row, kStatsLastCell);
}

// Opening to closing of one opened file (the steps after a successful open).
void ReadOpenedFile(Brenik& b, BinaryFile& file, const ShortStr& path) {
  int64_t size = FileSizeOf(file);
  IoCheck();
  TextAttr = 47;
  WriteSizeLabel(size, b.ProgressRow + 3);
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
  WritePath(path, entry.size);
  WriteLineEnd();
  ProtocolFileStart(b, entry.name);
  TextAttr = 30;
  WriteNameAndSize(b, entry);

  BinaryFile file;
  OpenBinary(file, TestPath(b, relative_path, entry.name));
  if (!ReportIoError(b)) ReadOpenedFile(b, file, path);

  // Listed sizes are counted up to the largest total there is: beyond it the pre-scan's total
  // has overflowed, and the overall bar is not drawn.
  if (__builtin_add_overflow(b.DoneSizes, entry.size, &b.DoneSizes)) b.DoneSizes = INT64_MAX;
  if (!b.ScanIncomplete && b.FoundBytes != 0) {
    TextAttr = 75;
    DrawBar(3, b.StatsRow - 1, kBarWidth, BarPercent(TruncPercent(b.DoneSizes, b.FoundBytes)),
            kDarkShade, kLightShade);
    TextAttr = 31;
  }
  b.ProgressPanel.CloseFrame();
  AdvanceTableRow(b);

  // After the labels "  Tested:", "OK Files:", "Error Files:" and "Aborted:".
  WriteStatistic(b.TestedCount, 17, 5, b.StatsRow + 1, 11);
  WriteStatistic(b.TestedCount - b.ErrorCount - b.AbortedCount, 18, 4, b.StatsRow + 2, 13);
  WriteStatistic(b.ErrorCount, 18, 4, b.StatsRow + 3, 16);
  if (b.SkipFile || b.CancelRun) WriteStatistic(b.AbortedCount, 18, 4, b.StatsRow + 4, 12);
}

}  // namespace

void TestFiles(Brenik& b, const ShortStr& relative_path, const ShortStr& mask) {
  SearchEntry entry;
  FindFirst(TestPath(b, relative_path, mask), kFileAttrs, entry, FoundFiles::kRead);
  while (SearchResult() == 0 && !b.CancelRun) {
    TestOneFile(b, relative_path, entry);
    FindNext(entry);
    if (KeyWaiting()) CheckKeys(b);
  }
}

}  // namespace vorn
