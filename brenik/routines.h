// The routines of the read-speed tester, grouped by the file that holds them.
#pragma once

#include <cstdint>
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

// run_clock.cpp: one clock read per reading, the fine timer when the machine has one.
Moment Now();
Span SpanBetween(const Moment& from, const Moment& to);
void NormalizeSpan(int8_t& minutes, int8_t& seconds, int8_t& hundredths);
double SpanSeconds(int8_t minutes, int8_t seconds, int8_t hundredths);

// run_control.cpp
std::string_view IoErrorMessage(int code);
bool ReportIoError(Brenik& b);
void CheckKeys(Brenik& b);

// summary.cpp
void CloseRun(Brenik& b);

}  // namespace vorn
