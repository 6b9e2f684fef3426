// The comparer's command line: help text, switches, input and output names.
#include "lintar/command_line.h"

#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"
#include "engine/toolkit/text.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {

// Writes the help and turns the command line into the comparison's switches and file names.
// NameInputFiles takes parameters 1 and 2, ScanParameters the rest. Both use Line1 of the state as
// scratch space, so they belong before the pass that reads the first file's lines into it.
// RefuseOutputIsInput is reached later, when creating the output file fails with a sharing
// violation.
void WriteHelp(const BuildTexts& texts) {
  TextAttr = 7;
  WriteText("Compares 2 TEXT files whether are identical or writes out:");
  WriteLineEnd();
  WriteText(" - Lines from 1st file which are NOT in 2nd file (default)");
  WriteLineEnd();
  WriteText(" - Lines from 1st file which ARE in 2nd file (/= switch)");
  WriteLineEnd();
  TextAttr = 14;
  WriteText(texts.usage);
  WriteLineEnd();
  TextAttr = 7;
  WriteText("   /c    Case NOT Sensitive switch");
  WriteLineEnd();
}

namespace {
void ErrorParameter(const ShortStr& param) {
  SetTextColour(12);
  WriteText("Error Parameter ");
  WriteText(param);
  WriteChar(7);
  WriteLineEnd();
  SetTextColour(15);
}
}  // namespace

void ScanParameters(LintarState& s) {
  for (int i = 3; i <= ParamCount(); ++i) {
    s.Line1 = ParamStr(i);
    if (s.Line1.Length() > 0 && s.Line1[0] == '/') {
      // Only the character after the slash counts; "/" alone has none and is no switch.
      uint8_t key = s.Line1.Length() > 1 ? UpCaseChar(s.Line1[1]) : 0;
      if (key == 'C') {
        s.CaseSensitive = false;
      } else if (key == '=') {
        // Turns the selection round: lines found in the second file are written instead of those
        // missing from it.
        s.WriteMissing = false;
      } else {
        ErrorParameter(s.Line1);
      }
    } else if (s.OutName.Empty()) {
      // The first parameter that is no switch becomes the output name; a second one is reported as
      // an error.
      s.OutName = s.Line1;
    } else {
      ErrorParameter(s.Line1);
    }
  }
}

void NameInputFiles(LintarState& s) {
  AssignText(s.File1, ParamStr(1));
  ShortStr second = ParamStr(2);
  SplitPath(second, s.Line1, s.Line2);
  if (s.Line2.Empty()) {
    SplitPath(ParamStr(1), s.Line1, s.Line2);
    second += s.Line2.View();
  }
  AssignText(s.File2, second);
}

void RefuseOutputIsInput(const LintarState& s) {
  SetTextColour(12);
  WriteText("Error Output_File ");
  WriteText(s.OutName);
  WriteText(" is an input file ");
  Beep(299, 99);
  WriteText("- nothing written");
  // Set before the line end, so that the error colour is not left in force when the program exits.
  TextAttr = 7;
  WriteLineEnd();
  ExitProgram(1);
}

}  // namespace vorn
