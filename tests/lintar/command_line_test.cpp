// The comparer's start-up lines, help text, switches, output name, name completion, open errors
// and the refusal of an output file that is an input file.
#include <unistd.h>

#include <filesystem>

#include "lintar/programs.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

using CommandLineTest = LintarTest;

TEST_F(CommandLineTest, FewerThanTwoParametersGiveTheHelpTextAndExitCode1) {
  const std::vector<std::string> help = {
      "The \u25A0Vorn Beadlist UNIT v1.01b...",
      "The \u25A0Vorn Engine v1.13+  (C) 1993-1997 Vorn",
      "The Vorn Lintary v1.07d... Available Memory 573440 B",
      "Compares 2 TEXT files whether are identical or writes out:",
      " - Lines from 1st file which are NOT in 2nd file (default)",
      " - Lines from 1st file which ARE in 2nd file (/= switch)",
      "Usage: Lintar <TxFile1> <TxFile2> [/=] [/c] [Output_File]",
      "   /c    Case NOT Sensitive switch",
  };
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"D:\\A.TXT"}}) {
    LintarRun run = Run(args);
    EXPECT_EQ(run.code, 1) << args.size() << " parameters";
    EXPECT_EQ(run.lines, help) << args.size() << " parameters";
  }
}

TEST_F(CommandLineTest, Lintar2DiffersOnlyInTitleUsageAndHeap) {
  Options lintar2;
  lintar2.heap_bytes = kProtectedModeHeapBytes;
  lintar2.program = &kLintar2;
  LintarRun run = Run({}, lintar2);
  EXPECT_EQ(run.code, 1);
  ASSERT_EQ(run.lines.size(), 8u);
  EXPECT_EQ(run.lines[2], "The Vorn Lintary v1p.07d... Available Memory 268435456 B");
  EXPECT_EQ(run.lines[6], "Usage: LintarP <TxFile1> <TxFile2> [/=] [/c] [Output_File]");
  EXPECT_EQ(kLintar2.heap_bytes, kProtectedModeHeapBytes);
  EXPECT_EQ(kLintar.heap_bytes, kRealModeHeapBytes);
}

TEST_F(CommandLineTest, TitleAndHelpColours) {
  TestMachine tm;
  ASSERT_EQ(tm.Run(kLintar, {}), 1);
  EXPECT_EQ(tm.Attr(1, 3), 10) << "title";
  EXPECT_EQ(tm.Attr(28, 3), 15) << "available memory";
  EXPECT_EQ(tm.Attr(1, 4), 7);
  EXPECT_EQ(tm.Attr(1, 7), 14) << "usage line";
  EXPECT_EQ(tm.Attr(1, 8), 7);
}

// First file: Abc, xyz, Abc; second file: aBC. What a run shows tells the settings apart.
struct SwitchCase {
  std::vector<std::string> extra;
  bool case_sensitive;
  bool write_missing;
  std::string out_name;                   // "" : results on the console
  std::vector<std::string> error_params;  // "Error Parameter " lines, in order
};

TEST_F(CommandLineTest, SwitchesOutputNameAndErrorParameters) {
  const SwitchCase cases[] = {
      {{"/c"}, false, true, "", {}},
      {{"/C"}, false, true, "", {}},
      {{"/Case"}, false, true, "", {}},
      {{"/="}, true, false, "", {}},
      {{"/=x"}, true, false, "", {}},
      {{"/x"}, true, true, "", {"/x"}},
      {{"/"}, true, true, "", {"/"}},
      {{"/=", "/c"}, false, false, "", {}},
      {{"D:\\OUT1.TXT", "OUT2.TXT"}, true, true, "D:\\OUT1.TXT", {"OUT2.TXT"}},
      {{"/q", "D:\\OUT1.TXT", "/c", "-x"}, false, true, "D:\\OUT1.TXT", {"/q", "-x"}},
  };
  WriteFile("A.TXT", DosLines({"Abc", "xyz", "Abc"}));
  WriteFile("B.TXT", DosLines({"aBC"}));
  for (const SwitchCase& c : cases) {
    std::string label;
    for (const auto& e : c.extra) label += e + " ";
    std::vector<std::string> args = {"D:\\A.TXT", "D:\\B.TXT"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string out_file = c.out_name.empty() ? "" : c.out_name.substr(3);
    if (!out_file.empty()) std::filesystem::remove(HostPath(out_file));
    Options traced;
    traced.trace = true;
    LintarRun run = Run(args, traced);
    EXPECT_EQ(run.code, 0) << label;
    EXPECT_EQ(run.bells, static_cast<int>(c.error_params.size())) << label << "one bell each";

    std::vector<std::string> errors;
    for (const auto& line : run.lines) {
      if (line.rfind("Error Parameter ", 0) == 0) errors.push_back(line.substr(16));
    }
    EXPECT_EQ(errors, c.error_params) << label;
    EXPECT_EQ(run.Shows("Lines Read: 3:1  Turbo: ON  Case Sensitivity: OFF"), !c.case_sensitive)
        << label;

    // Found lines: two Abc under /c, none without it.
    std::vector<std::string> found =
        c.case_sensitive ? std::vector<std::string>{} : std::vector<std::string>{"Abc", "Abc"};
    std::vector<std::string> missing = c.case_sensitive
                                           ? std::vector<std::string>{"Abc", "xyz", "Abc"}
                                           : std::vector<std::string>{"xyz"};
    const auto& expected = c.write_missing ? missing : found;
    if (c.out_name.empty()) {
      for (const auto& line : expected) EXPECT_TRUE(run.Shows(line)) << label << line;
    } else {
      EXPECT_TRUE(run.Shows("  Writing to File \"" + c.out_name + "\"")) << label;
      EXPECT_EQ(SplitDosLines(ReadFile(out_file)), expected) << label;
    }
  }
}

TEST_F(CommandLineTest, ErrorParameterLineColours) {
  WriteFile("A.TXT", DosLines({"x"}));
  TestMachine tm;
  tm.machine->drives['D' - 'A'] = dir_;
  ASSERT_EQ(tm.Run(kLintar, {"D:\\A.TXT", "D:\\A.TXT", "/x"}), 0);
  EXPECT_EQ(tm.RowText(4).substr(0, 19), "Error Parameter /x ");
  EXPECT_EQ(tm.Attr(1, 4), 12);
  EXPECT_EQ(tm.Attr(1, 5), 15) << "white again after the error line";
}

TEST_F(CommandLineTest, SlashNamesInPositionsOneAndTwoAreFileNames) {
  WriteFile("WORK/x", "");
  LintarRun run = Run({"/c", "/="});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.Shows("Error 2: /c Not Found")) << "parameter 1 is taken as a file";
}

// The second file's name completed from the first file's name part.
struct CompletionCase {
  std::vector<std::string> args;
  std::string expected_line;  // the one line the compared second file lacks
};

TEST_F(CommandLineTest, SecondNameEndingInBackslashOrColonTakesTheFirstNamePart) {
  // The first file has the lines one, two, three; each candidate second file lacks another.
  WriteFile("WORK/A.TXT", DosLines({"one", "two", "three"}));
  WriteFile("OLD/A.TXT", DosLines({"two", "three"}));
  WriteFile("A.TXT", DosLines({"one", "three"}));
  WriteFile("OLD.TXT", DosLines({"one", "two"}));
  const CompletionCase cases[] = {
      {{"D:\\WORK\\A.TXT", "D:\\OLD\\"}, "one"},      // D:\OLD\A.TXT
      {{"D:\\WORK\\A.TXT", "D:"}, "two"},             // D:A.TXT, at the drive's root
      {{"D:\\WORK\\A.TXT", "D:\\"}, "two"},           // D:\A.TXT
      {{"D:\\WORK\\A.TXT", "D:\\OLD.TXT"}, "three"},  // a whole name: taken unchanged
  };
  for (const CompletionCase& c : cases) {
    LintarRun run = Run(c.args);
    EXPECT_EQ(run.code, 0) << c.args[1];
    EXPECT_TRUE(run.Shows(" Number of Different Lines: 1")) << c.args[1];
    EXPECT_TRUE(run.Shows(c.expected_line)) << c.args[1];
  }
}

TEST_F(CommandLineTest, OpenErrorsShowTheParameterAsTyped) {
  WriteFile("WORK/A.TXT", DosLines({"one"}));
  WriteFile("EMPTY/x", "");
  struct Case {
    std::vector<std::string> args;
    std::string error_line;
    bool first_pass_ran;
  };
  const Case cases[] = {
      {{"D:\\NOPE.TXT", "D:\\WORK\\A.TXT"}, "Error 2: D:\\NOPE.TXT Not Found", false},
      {{"D:\\NODIR\\A.TXT", "D:\\WORK\\A.TXT"}, "Error 3: D:\\NODIR\\A.TXT Path Not Found", false},
      {{"D:\\WORK\\A.TXT", "D:\\EMPTY\\"}, "Error 2: D:\\EMPTY\\ Not Found", true},
      {{"D:\\WORK\\A.TXT", "D:\\NODIR\\"}, "Error 3: D:\\NODIR\\ Path Not Found", true},
      {{"D:\\WORK\\A.TXT", "D:\\WORK"}, "Error 5: D:\\WORK Access Denied (?read-only)", true},
      {{"D:\\WORK\\A.TXT", "Q:B.TXT"}, "Error 3: Q:B.TXT Path Not Found", true},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = dir_;
    EXPECT_EQ(tm.Run(kLintar, c.args), 1) << c.error_line;
    // The error line overwrites the start of the preparing line it stands on.
    EXPECT_EQ(tm.RowText(4).substr(0, c.error_line.size()), c.error_line);
    EXPECT_EQ(tm.Attr(1, 4), 12) << c.error_line;
    std::string preparing = c.first_pass_ran ? "2nd File Preparing..." : "1st File Preparing...";
    EXPECT_EQ(tm.RowText(4).substr(58, 21), preparing) << c.error_line;
    EXPECT_EQ(tm.machine->screen.CursorRow(), 5) << "a line end follows";
    ASSERT_FALSE(tm.Tones().empty()) << c.error_line;
    EXPECT_EQ(tm.Tones()[0].hz, 99);
    EXPECT_EQ(tm.Tones()[0].length_ms, 299u);
  }
}

TEST_F(CommandLineTest, OpenErrorMessagesByCode) {
  WriteFile("A.TXT", DosLines({"one"}));
  WriteFile("B.TXT", DosLines({"one"}));
  const std::pair<int, std::string> cases[] = {
      {2, "Not Found"},
      {3, "Path Not Found"},
      {4, "Too many open files"},
      {5, "Access Denied (?read-only)"},
      {6, "Invalid file handle"},
      {150, "Share- or Write-protected"},
      {152, "Drive not Ready"},
      {154, "CRC failed"},
      {158, "Sector not found"},
      {161, "Device read fault"},
      {162, "Hardware failure"},
      {31, "- Unexpected error"},
      {101, "- Unexpected error"},
  };
  for (const auto& [code, message] : cases) {
    Options fault;
    fault.faults = "open:b.txt:" + std::to_string(code);
    LintarRun run = Run({"D:\\A.TXT", "D:\\B.TXT"}, fault);
    EXPECT_EQ(run.code, 1) << code;
    std::string line = "Error " + std::to_string(code) + ": D:\\B.TXT " + message;
    EXPECT_EQ(run.LineStartingWith("Error ").substr(0, line.size()), line);
  }
}

// An output file that is one of the input files, by any name that reaches it, is refused when
// it is to be created: the error line follows the "Writing to File" line, exit code 1, and both
// inputs keep every byte. In both modes: re-reading keeps the second file open, in memory it is
// closed again before the output is created.
TEST_F(CommandLineTest, AnOutputFileThatIsAnInputFileIsRefusedWhateverItsName) {
  const std::string first = DosLines({"one", "two"});
  const std::string second = DosLines({"two"});
  WriteFile("A.TXT", first);
  WriteFile("OLD/A.TXT", second);
  ASSERT_EQ(link(HostPath("A.TXT").c_str(), HostPath("LINK.TXT").c_str()), 0);
  ASSERT_EQ(link(HostPath("OLD/A.TXT").c_str(), HostPath("LINK2.TXT").c_str()), 0);
  ASSERT_EQ(symlink("A.TXT", HostPath("SYM.TXT").c_str()), 0);
  ASSERT_EQ(symlink("OLD/A.TXT", HostPath("SYM2.TXT").c_str()), 0);
  ASSERT_EQ(symlink("SYM2.TXT", HostPath("SYMSYM.TXT").c_str()), 0);
  const std::vector<std::string> cases[] = {
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\A.TXT"},       // the first file
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "d:\\old\\a.txt"},  // the second, in other letters
      {"D:\\A.TXT", "D:\\OLD\\", "D:\\OLD\\A.TXT"},       // the completed second name
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\LINK.TXT"},    // a hard link to the first
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\link2.txt"},   // a hard link to the second
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\SYM.TXT"},     // a symbolic link to the first
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\SYM2.TXT"},    // a symbolic link to the second
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "D:\\SYMSYM.TXT"},  // a link to that link
      {"D:\\A.TXT", "D:\\OLD\\A.TXT", "/=", "D:\\OLD\\..\\A.TXT", "/c"},
  };
  for (uint32_t heap : {kRealModeHeapBytes, 300u}) {
    for (const auto& args : cases) {
      const std::string& out_name = args[2][0] == '/' ? args[3] : args[2];
      SCOPED_TRACE(out_name + (heap == 300 ? ", re-reading" : ", in memory"));
      Options options;
      options.heap_bytes = heap;
      LintarRun run = Run(args, options);
      EXPECT_EQ(run.code, 1);
      ASSERT_GE(run.lines.size(), 2u);
      EXPECT_EQ(run.lines[run.lines.size() - 2], "  Writing to File \"" + out_name + "\"");
      EXPECT_EQ(run.lines.back(),
                "Error Output_File " + out_name + " is an input file - nothing written");
      EXPECT_EQ(ReadFile("A.TXT"), first);
      EXPECT_EQ(ReadFile("OLD/A.TXT"), second);
    }
  }
}

// A file that is no input (an old output, a new name, the missing target of a link) is emptied
// and written.
TEST_F(CommandLineTest, AnOutputFileThatIsNoInputIsEmptiedAndWritten) {
  WriteFile("A.TXT", DosLines({"one", "two"}));
  WriteFile("B.TXT", DosLines({"two"}));
  WriteFile("OUT.TXT", "an old output that is longer than the new one\r\n");
  ASSERT_EQ(symlink("GONE.TXT", HostPath("DANGLING.TXT").c_str()), 0);
  for (const char* out : {"D:\\OUT.TXT", "D:\\NEW.TXT", "D:\\DANGLING.TXT"}) {
    SCOPED_TRACE(out);
    LintarRun run = Run({"D:\\A.TXT", "D:\\B.TXT", out});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.lines.back(), "Done. Bye...");
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), DosLines({"one"}));
  EXPECT_EQ(ReadFile("NEW.TXT"), DosLines({"one"}));
  EXPECT_EQ(ReadFile("GONE.TXT"), DosLines({"one"}));
}

}  // namespace
}  // namespace vorn
