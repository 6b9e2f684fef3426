// The routines of the read-speed tester, grouped by the file that holds them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "brenik/brenik.h"

namespace vorn {

// main_sequence.cpp
void ScanSwitches(Brenik& b);
// The path through which the run reaches `name` (a mask or an entry's name) in the directory
// `relative_path` below the test directory: the directory as typed, and uncut, so that a path
// too long for DOS reaches the file layer whole and is refused there (code 3), where cut to
// 255 characters it would name another directory or file.
std::string TestPath(const Brenik& b, const ShortStr& relative_path, std::string_view name);

// layout.cpp
// The test directory as the heading and the protocol name it: "Current" when none was given.
ShortStr TestDirName(const Brenik& b);
void PaintScreen(Brenik& b);
void RunPreScan(Brenik& b);
void EnterTreePanel(Brenik& b);
void LeaveTreePanel(Brenik& b);
void AdvanceTableRow(Brenik& b);
void WriteTableClosingLines(Brenik& b);
// Writes a question the user must answer at the cursor, and shows it also where a user who does
// not see the screen types the answer.
void WriteQuestion(std::string_view question);

// protocol.cpp: every writer does nothing unless ProtocolOn; a failed write after the header
// stops the program with its I/O code.
void OpenProtocol(Brenik& b);
void CloseProtocol(Brenik& b);
void ProtocolSubdirLine(Brenik& b, const ShortStr& relative_path);
void ProtocolFileStart(Brenik& b, const ShortStr& name);
void ProtocolFileEnding(Brenik& b, std::string_view ending);
void ProtocolErrorEnding(Brenik& b, int code, std::string_view message);

// walk.cpp
void TestDirectory(Brenik& b, const ShortStr& relative_path, const ShortStr& mask);

// timed_read.cpp
void TestFiles(Brenik& b, const ShortStr& relative_path, const ShortStr& mask);

// totals_row.cpp: the totals row brought up to date at `end`; sets TotalTime and what comes
// with it.
void WriteTotalsRow(Brenik& b, const Moment& end);

// run_clock.cpp: one clock read per reading, the fine timer when the machine has one.
Moment Now();
Span SpanBetween(const Moment& from, const Moment& to);
// The span as the time columns show it: minutes right-aligned in `minute_width`, ":", seconds
// in 2, ".", hundredths in 2, blank-padded; returns the length written into `out`.
int FormatSpan(const Span& s, int minute_width, char* out);
void NormalizeSpan(int8_t& minutes, int8_t& seconds, int8_t& hundredths);
double SpanSeconds(int8_t minutes, int8_t seconds, int8_t hundredths);

// run_control.cpp
std::string_view IoErrorMessage(int code);
bool ReportIoError(Brenik& b);
void CheckKeys(Brenik& b);

// summary.cpp
void CloseRun(Brenik& b);

// wide_figures.cpp
// A field on a row: its own cells, where its text stands exactly as long as it fits them, and
// the length of its text. PlaceFields sets `start`, where the text goes.
struct RowField {
  int column = 0, width = 0;  // its own cells: column to column + width - 1
  int length = 0;
  // A wider text begins at `column` and runs on to the right; else it ends at the field's last
  // cell and reaches left.
  bool grows_right = false;
  int start = 0;
};
// Pre: the fields in row order, their own cells apart, between first and last.
// A text that fits its own cells begins at its column. A wider one begins there too and runs
// right (grows_right), or ends at the field's last cell and reaches left. A text that then
// comes nearer than a blank to the one before it moves right, pushing those after it; when the
// last one passes `last`, the texts move left as far as they must. Texts that do not fit from
// first to last with a blank between them stand without the blanks, and then further left, up
// to `reach`; past that the row is cut at `last` (WriteFieldText).
void PlaceFields(std::span<RowField> fields, int first, int last, int reach);
// Where the text of a field alone on its row begins: nearly always at its column, which is told
// here, where the field is made, and not through a call that takes the field apart again.
int PlaceWideField(RowField field, int first, int last, int reach);
inline int PlaceField(const RowField& field, int first, int last, int reach) {
  return field.length <= field.width ? field.column : PlaceWideField(field, first, last, reach);
}
// `text` from column `start` of `row`, without what would pass column `last`.
void WriteFieldText(std::string_view text, int start, int row, int last);
// `name` in at most `cells` (3 or more) cells: shortened in the middle as ShortenMiddle does,
// or, in fewer cells than that keeps a head in, "..." and the name's end.
ShortStr FitName(const ShortStr& name, int cells);

}  // namespace vorn
