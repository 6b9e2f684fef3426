// The program's spine: title, command line, help and about block, the two prompts, the screen
// rows for the screen's height, and the fixed order of the run's steps.
#include <memory>
#include <string>

#include "brenik/routines.h"
#include "brenik/texts.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/search_ahead.h"
#include "engine/dos/system.h"
#include "engine/toolkit/path_not_found.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

// Carries one run from start to finish on a single Brenik object. Parameters or prompts fill in
// what to test, the screen rows follow from the start window's height, the frames are painted and
// a pre-scan counts the files. The walk then reads them, and the closing lines and CloseRun end
// the run. Each step uses fields that an earlier one set, so their order matters. kBrenik at the
// end ties the start-up and main routines to the program's description.
constexpr int kWhatMax = 80;

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd();
}

void WriteUsage() {
  WriteLine("Syntax: BRENIK.EXE <what> [/d] [/f] [/?]");
  WriteLine("Tests file(s) by reading and determines Speed of a device.");
  WriteLine(" what - [drive:][path][filename] - files to test (You can use wildcards)");
  WriteLine("  /d  - Test also in Subdirectories");
  WriteText("  /f  - Write file Protocol to file ");
  WriteLine("Brenik.Txt");
  WriteLine("  /?  - Help and information");
}

void WriteAbout() {
  using namespace brenik_text;
  WriteLineEnd();
  struct Line {
    const char* text;
    int width;
    int colour;
  };
  for (const Line& line : {Line{kAuthor, 50, 10}, Line{kAddress, 58, 11}, Line{kCountry, 29, 15},
                           Line{kPhone, 38, 14}, Line{kEmail, 34, 5}}) {
    SetTextColour(line.colour);
    WriteRight(line.text, line.width);
    WriteLineEnd();
  }
  NormalColours();
  WriteLineEnd();
  WriteText(kDistribution);
  WriteRight(kThanks, 9);
  WriteLineEnd();
}

// Only Enter turns subdirectories on; another key leaves SubdirsOn as it was. The carriage return
// puts the cursor back on the question's first column, so that ClearToLineEnd wipes the question
// once the key has been read.
void AskPrompts(Brenik& b) {
  WriteQuestion("What to test... [Enter = All] ");
  ReadLine(b.WhatArg, kWhatMax);
  WriteQuestion("Test Subdirectories too? [Enter = Yes]");
  WriteChar(13);
  if (ReadKeyCode() == kKeyEnter) b.SubdirsOn = true;
  ClearToLineEnd();
}

// The length is tested before the first character is read, so an empty string is simply no switch.
// A lone "/" passes, which is why callers check for a second character themselves.
bool IsSwitch(const ShortStr& s) {
  return s.Length() >= 1 && (s[0] == '/' || s[0] == '-');
}

// A setting that is neither marker is already a screen row and is returned unchanged.
uint8_t ResolveRow(uint8_t setting, int bottom, int marker_low_offset) {
  if (setting == kRowMarkerLow) return static_cast<uint8_t>(bottom - marker_low_offset);
  if (setting == kRowMarkerHigh) return static_cast<uint8_t>(bottom - 9);
  return setting;
}

void RunBrenik(Brenik& b) {
  TextAttr = 10;
  WriteText(brenik_text::kTitle);
  WriteLine(brenik_text::kTitleNotice);
  TextAttr = 7;

  // The what is taken whole: cut, it would name another directory or mask. One too long for
  // any DOS path names nothing; it is kept shortened in the middle, for the screen only, so
  // that its mask and the end of its directory are shown as typed.
  if (ParamCount() > 0) {
    b.WhatTooLong = !ParamFits(1);
    b.WhatArg = ShortenMiddle(ParamText(1), ShortStr::kMaxLength);
  }
  bool help = b.WhatArg == "/?" || b.WhatArg == "-?";
  if (b.WhatArg.Empty() || help) {
    WriteUsage();
    if (help) {
      WriteAbout();
      ExitProgram(1);
    }
    AskPrompts(b);
  }

  b.CancelRun = false;
  ScanSwitches(b);
  // Parameter 1 is both the what and a possible switch. For "brenik /d", ScanSwitches has already
  // set SubdirsOn, so the what is emptied here and the split below ends in the current directory
  // with mask *.*.
  if (IsSwitch(b.WhatArg) && b.WhatArg.Length() >= 2 && UpCaseChar(b.WhatArg[1]) == 'D') {
    b.WhatArg = ShortStr();
    b.WhatTooLong = false;
  }

  int bottom = StartWin.Y2;
  b.FrameHeight = static_cast<uint8_t>(bottom - 10);
  // With the compiled settings and a bottom row of 25, the main frame takes rows 1 to 15, the
  // statistics start at 16 (25 - 9) and the progress panel at 22 (25 - 3), so the three do not
  // overlap.
  b.StatsRow = ResolveRow(b.StatsRow, bottom, 5);
  b.ProgressRow = ResolveRow(b.ProgressRow, bottom, 3);

  b.StartScreen.Init();

  SplitPath(b.WhatArg, b.TypedDir, b.TestMask);
  b.TestDir = b.TypedDir;
  UpperStr(b.TestDir);
  if (b.TestMask.Empty() || b.TestMask == "*") b.TestMask = "*.*";

  // Comes after the split because the header prints the directory and mask. Esc in its failure
  // dialog sets CancelRun, so the reset of that flag has to stay above this call.
  if (b.ProtocolOn) OpenProtocol(b);

  PaintScreen(b);
  b.TestedCount = b.ErrorCount = b.AbortedCount = 0;

  RunPreScan(b);

  OpenMode = 0;
  b.MaxRate = 0;
  b.TotalRead = 0;
  b.DoneSizes = 0;
  // Read after the pre-scan, so that the scan's time stays out of the span measured from here.
  b.StartTime = Now();

  if (!b.WhatTooLong) {
    // The test walk enters every subdirectory as it meets its entry: threads can read the
    // subdirectory listings ahead while the files are read.
    SearchAhead ahead(b.SubdirsOn);
    TestDirectory(b, ShortStr(), b.TestMask);
  }

  CursorOn();
  WriteTableClosingLines(b);
  // WhatArg holds only a shortened form of an overlong what, so the message takes the parameter
  // itself.
  if (b.WhatTooLong) {
    SayPathNotFound(ParamText(1));
  } else if (b.TestedCount == 0) {
    SayIfPathNotFound(b.WhatArg);
  }
  CloseRun(b);
}

void BrenikMain() {
  auto state = std::make_unique<Brenik>();
  RunBrenik(*state);
}

void BrenikStartUp() {
  ToolkitStartUp(BannerVariant::kV114Minus);
}

constexpr ProgramAbout kAbout = {
    "1.08f",
    "1.14-",
    "Usage: brenik [WHAT] [/d] [/f]\n"
    "       brenik /?\n"
    "       brenik --help | -h | --version\n"
    "Reads every file that WHAT names in 65535-byte blocks and shows how fast the device\n"
    "delivers them: each file's rate in kB/s, the run's totals and the transfer index (the\n"
    "overall rate in multiples of 150 kB/s).\n"
    "\n"
    "  WHAT  [drive:][path][mask], a DOS path with wildcards * and ?, quoted in the shell\n"
    "        ('C:\\var\\log\\*.log'); without WHAT brenik asks what to test and whether to\n"
    "        include the subdirectories\n"
    "  /d    test the subdirectories too, deepest first\n"
    "  /f    write the protocol Brenik.Txt in the current directory\n"
    "  /?    the program's own help and about text (exit code 1)\n"
    "A switch begins with / or - and may stand anywhere; only its second letter counts.\n"
    "Keys: Space skips the file being read; Esc pauses, and Esc again cancels the run.\n",
    "  VORN_CACHE=keep        read through the host's page cache instead of dropping it\n"
    "  VORN_TIMING=fine       time in microseconds: a rate for every span of 100 us or more\n",
};

}  // namespace

// Switches are only ever turned on, so a yes given at the prompt stands. Cutting to 80 characters
// changes nothing, since only the first two count: "-data" works as /d.
void ScanSwitches(Brenik& b) {
  for (int i = 1; i <= ParamCount(); ++i) {
    ShortStr p = ParamStr(i).Sub(0, kWhatMax);
    if (!IsSwitch(p) || p.Length() < 2) continue;
    uint8_t letter = UpCaseChar(p[1]);
    if (letter == 'D') b.SubdirsOn = true;
    if (letter == 'F') b.ProtocolOn = true;
  }
}

std::string TestPath(const Brenik& b, const ShortStr& relative_path, std::string_view name) {
  // The parts are joined without a separator, so a directory or relative path that is not empty
  // must bring its own trailing one.
  std::string path(b.TypedDir.View());
  path += relative_path.View();
  path += name;
  return path;
}

const Program kBrenik = {"brenik", kRealModeHeapBytes, {&BrenikStartUp}, &BrenikMain, &kAbout};

}  // namespace vorn
