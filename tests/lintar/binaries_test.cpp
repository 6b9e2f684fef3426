// The built executables run through a pipe: exit codes and what standard output receives.

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/tmux_pane.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

class BinariesTest : public LintarTest {
 protected:
  // Runs `program` with `parameters` in a shell with D: mapped, its input from /dev/null.
  ShellRun Shell(const std::string& env, const std::string& program,
                 const std::string& parameters) {
    return RunShell("VORN_DRIVE_D='" + dir_ + "' " + env + " " + ShellQuoted(ProgramPath(program)) +
                    parameters + " </dev/null");
  }
};

TEST_F(BinariesTest, ExitCodesAndStandardOutput) {
  WriteFile("A.TXT", DosLines({"one", "two", "three"}));
  WriteFile("B.TXT", "three\ntwo\n");
  const std::string banner =
      "The \u25A0Vorn Beadlist UNIT v1.01b...\n"
      "The \u25A0Vorn Engine v1.13+  (C) 1993-1997 Vorn\n";
  const std::string help_tail =
      "Compares 2 TEXT files whether are identical or writes out:\n"
      " - Lines from 1st file which are NOT in 2nd file (default)\n"
      " - Lines from 1st file which ARE in 2nd file (/= switch)\n";
  struct Case {
    std::string env, program, parameters;
    int code;
    std::string out;
  };
  // VORN_HEAP=330 holds both lines of B.TXT but then not the reserve: the re-reading mode.
  const Case cases[] = {
      {"", "lintar", "", 1,
       banner + "The Vorn Lintary v1.07d... Available Memory 573440 B\n" + help_tail +
           "Usage: Lintar <TxFile1> <TxFile2> [/=] [/c] [Output_File]\n"
           "   /c    Case NOT Sensitive switch\n"},
      {"", "lintar2", " D:\\\\A.TXT", 1,
       banner + "The Vorn Lintary v1p.07d... Available Memory 268435456 B\n" + help_tail +
           "Usage: LintarP <TxFile1> <TxFile2> [/=] [/c] [Output_File]\n"
           "   /c    Case NOT Sensitive switch\n"},
      {"", "lintar", " D:\\\\A.TXT D:\\\\B.TXT", 0,
       banner + "The Vorn Lintary v1.07d... Available Memory 573440 B\n"
                "Lines Read: 3:2  Turbo: ON\n"
                "one\n"
                " Number of Different Lines: 1\n"
                "  Number of Same Lines: 2\n"
                "Done. Bye...\n"},
      {"VORN_HEAP=330", "lintar2", " D:\\\\A.TXT D:\\\\B.TXT /= /c", 0,
       banner + "The Vorn Lintary v1p.07d... Available Memory 330 B\n"
                "Lines Read: 3:2+  Turbo: OFF  Case Sensitivity: OFF\n"
                "two\n"
                "three\n"
                " Number of Different Lines: 1\n"
                "  Number of Same Lines: 2\n"
                "Done. Bye...\n"},
      {"", "lintar", " D:\\\\A.TXT D:\\\\NONE.TXT", 1,
       banner + "The Vorn Lintary v1.07d... Available Memory 573440 B\n"
                "Error 2: D:\\NONE.TXT Not Found                            "
                "2nd File Preparing...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + c.parameters);
    ShellRun run = Shell(c.env, c.program, c.parameters);
    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_EQ(run.out, c.out);
  }
}

// "/" separates a path as "\\" does: a second name ending in "/" takes the first name's name
// part. A parameter from the third on that begins with "/" is still a switch. The tree holds a
// file of one name twice, one level apart, so that a file taken from the wrong level shows.
TEST_F(BinariesTest, ASlashSeparatesAsABackslashDoes) {
  WriteFile("small/f1.dat", "kiwi\napple\n");
  WriteFile("f1.dat", "apple\nmango\n");
  const std::string one_each = " Number of Different Lines: 1\n  Number of Same Lines: 1\n";
  struct Case {
    std::string parameters, out_lines, also = "";
  } cases[] = {
      {"small/f1.dat ./", "kiwi\n"},
      {"D:/small/f1.dat D:/", "kiwi\n"},
      {"'\\small/f1.dat' D:", "kiwi\n"},
      {"f1.dat small/", "mango\n"},
      {"f1.dat D:/small/ /c", "mango\n", "Case Sensitivity: OFF"},
      {"f1.dat D:/small/ /out.txt", "mango\n", "Error Parameter /out.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    ShellRun run =
        RunShell("cd '" + dir_ + "' && VORN_DRIVE_C='" + dir_ + "' VORN_DRIVE_D='" + dir_ + "' " +
                 ShellQuoted(ProgramPath("lintar")) + " " + c.parameters + " </dev/null");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find(c.out_lines + one_each), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.also), std::string::npos) << run.out;
  }
}

// In a pipe, each line lintar writes out of its first file reaches standard output as that
// line's own bytes, one output line each, whatever its length (cut only at 255, as the
// comparison cuts it) and whatever it holds; banner, status and report lines as the screen
// shows them. The screen itself stays the DOS screen, as its dump shows.
TEST_F(BinariesTest, InAPipeTheResultLinesAreTheirOwnBytes) {
  const std::string hundred(100, 'x');
  WriteFile("A.TXT", "caf\xC3\xA9\n" + hundred + "\n\tx\n" + std::string(80, 'y') +
                         "\nesc\x1B[31mred\a\b!\n\nfound\n");
  WriteFile("B.TXT", "found\n");
  ShellRun raw = RunShell("cd '" + dir_ + "' && " + ShellQuoted(ProgramPath("lintar")) +
                          " A.TXT B.TXT </dev/null | cat");
  EXPECT_EQ(raw.exit_code, 0);
  const std::string lines = "caf\xC3\xA9\n" + hundred + "\n\tx\n" + std::string(80, 'y') +
                            "\nesc\x1B[31mred\a\b!\n\n";
  const std::string status = "Lines Read: 7:1  Turbo: ON\n";
  size_t at = raw.out.find(status);
  ASSERT_NE(at, std::string::npos) << raw.out;
  EXPECT_EQ(raw.out.substr(at + status.size()),
            lines + " Number of Different Lines: 6\n  Number of Same Lines: 1\nDone. Bye...\n");
  // The same through od, with the DOS screen dumped on the way.
  ShellRun od = RunShell("cd '" + dir_ + "' && VORN_SCREEN_DUMP=dump " +
                         ShellQuoted(ProgramPath("lintar")) +
                         " A.TXT B.TXT </dev/null | od -An -v -tx1 | tr -d ' \\n'");
  std::string hex;
  for (unsigned char c : lines) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_NE(od.out.find(hex), std::string::npos) << od.out;
  // On the DOS screen the long line wraps at column 80 and its bytes are CP437 characters.
  std::string dump = ReadFile("dump");
  ASSERT_EQ(dump.size(), 25u * 80u * 2u);
  auto row = [&](int r) {
    std::string text;
    for (int c = 0; c < 80; ++c) text += dump[static_cast<size_t>(((r - 1) * 80 + c) * 2)];
    return text;
  };
  EXPECT_EQ(row(5).substr(0, 6), "caf\xC3\xA9 ");
  EXPECT_EQ(row(6), std::string(80, 'x'));
  EXPECT_EQ(row(7).substr(0, 21), std::string(20, 'x') + " ");
}

// A terminal that cannot address the cursor (TERM=dumb) gets the plain text too, and the result
// lines whole, but no control byte of a file: those show as their glyphs.
TEST_F(BinariesTest, OnADumbTerminalNoControlByteOfAFileReachesIt) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  WriteFile("A.TXT", "caf\xC3\xA9\nesc\x1B[31mred\a\b!\n" + std::string(90, 'x') + "\n");
  WriteFile("B.TXT", "");
  TmuxPane tmux(temp_.Root(),
                "cd '" + dir_ + "' && TERM=dumb " + ShellQuoted(ProgramPath("lintar")) +
                    " A.TXT B.TXT; echo rc=$?; " + TmuxPane::EndMark() + "; exec sleep 60",
                100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  std::string screen = tmux.Capture("-e");
  EXPECT_NE(screen.find("Lines Read: 3:0  Turbo: ON\n"
                        "caf\xC3\xA9\n"
                        "esc\xE2\x86\x90[31mred\xE2\x80\xA2\xE2\x97\x98!\n" +
                        std::string(90, 'x') + "\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("\x1B["), std::string::npos) << screen;
  EXPECT_NE(screen.find("rc=0"), std::string::npos) << screen;
}

// Many lines of every length around a row's width and the 255 cut, with tabs, bells,
// backspaces and UTF-8 in them, so that the screen scrolls them off at every point of a row:
// standard output holds exactly the lines of the first file that the second lacks.
TEST_F(BinariesTest, InAPipeEveryResultLineIsExact) {
  const size_t lengths[] = {0, 1, 79, 80, 81, 159, 160, 161, 254, 255, 256, 300};
  const std::string alphabet = "ab\tc\a\b \xC3\xA9~";
  std::string first, second, expected;
  for (int i = 0; i < 600; ++i) {
    std::string line = std::to_string(i) + " ";  // every line differs in its first 255
    for (size_t k = line.size(); k < lengths[i % 12]; ++k) {
      line += alphabet[(i * 7 + k * 3) % alphabet.size()];
    }
    first += line + "\n";
    if (i % 3 == 0) {
      second += line + "\n";
    } else {
      expected += line.substr(0, 255) + "\n";
    }
  }
  WriteFile("A.TXT", first);
  WriteFile("B.TXT", second);
  ShellRun run = RunShell("cd '" + dir_ + "' && " + ShellQuoted(ProgramPath("lintar")) +
                          " A.TXT B.TXT </dev/null | cat");
  size_t from = run.out.find("  Turbo: ");
  ASSERT_NE(from, std::string::npos) << run.out;
  from = run.out.find('\n', from) + 1;
  size_t to = run.out.find(" Number of Different Lines: 400\n");
  ASSERT_NE(to, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(from, to - from), expected);
}

// Inputs that cannot be read twice, named as a user would: a process substitution as the first
// file (read by the counting pass and again by the comparison), a FIFO, and a process
// substitution as the second file in the re-reading mode.
TEST_F(BinariesTest, PipesAndFifosAsInputsGiveTheRightResult) {
  WriteFile("OLD.TXT", DosLines({"kiwi", "apple"}));
  ASSERT_EQ(mkfifo(HostPath("FIFO").c_str(), 0644), 0);
  const std::string report = " Number of Different Lines: 1\n  Number of Same Lines: 2\n";
  struct Case {
    std::string what, command, status, out;
  } cases[] = {
      {"process substitution first",
       "\"$LINTAR\" <(printf 'apple\\nkiwi\\nmango\\n') OLD.TXT out.txt",
       "Lines Read: 3:2  Turbo: ON", "mango\r\n"},
      // The FIFO holds its lines, with no writer left, before lintar opens it: fd 3 (opened for
      // reading and writing, which never waits) lets printf write, fd 4 keeps the lines there.
      {"FIFO first",
       "exec 3<>FIFO; printf 'apple\\nkiwi\\nmango\\n' >FIFO; exec 4<FIFO 3>&-; "
       "\"$LINTAR\" FIFO OLD.TXT out.txt",
       "Lines Read: 3:2  Turbo: ON", "mango\r\n"},
      {"process substitution second, re-reading",
       "VORN_HEAP=300 \"$LINTAR\" OLD.TXT <(printf 'apple\\nmango\\n') out.txt",
       "Lines Read: 2:1+  Turbo: OFF", "kiwi\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("out.txt");
    std::ofstream(HostPath("run.sh"))
        << "cd '" << dir_ << "' && LINTAR=" << ShellQuoted(ProgramPath("lintar")) << " && "
        << c.command << "\n";
    ShellRun run = RunShell("bash '" + HostPath("run.sh") + "' </dev/null");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find(c.status), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile("out.txt"), c.out) << run.out;
    if (c.what.find("re-reading") == std::string::npos) {
      EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
    }
  }
}

// Names of the descriptors the program has open (/proc/self/fd/N, /dev/fd/N) reach the inputs
// open when the output is created: the first file, and in the re-reading mode the second. Each
// such name is refused as the input it reaches; no name of any descriptor loses a byte of
// either input. So is a FIFO or pipe that an input was read from (and spooled).
TEST_F(BinariesTest, DescriptorNamesOfTheInputsAreRefusedAsOutputFiles) {
  const std::string first = "apple\nbanana\n", second = "apple\n";
  const std::string refusal = " is an input file - nothing written\n";
  for (const char* program : {"lintar", "lintar2"}) {
    for (const char* heap : {"", "VORN_HEAP=300"}) {
      for (const char* spelling : {"C:\\proc\\self\\fd\\", "C:\\dev\\fd\\"}) {
        int refused = 0;
        for (int fd = 3; fd < 8; ++fd) {
          const std::string out = spelling + std::to_string(fd);
          SCOPED_TRACE(std::string(program) + " " + heap + " " + out);
          WriteFile("a.txt", first);
          WriteFile("b.txt", second);
          ShellRun run =
              RunShell("cd '" + dir_ + "' && " + heap + " " + ShellQuoted(ProgramPath(program)) +
                       " a.txt b.txt " + ShellQuoted(out) + " </dev/null");
          if (run.out.find(refusal) != std::string::npos) {
            ++refused;
            EXPECT_EQ(run.exit_code, 1) << run.out;
          }
          EXPECT_EQ(ReadFile("a.txt"), first) << run.out;
          EXPECT_EQ(ReadFile("b.txt"), second) << run.out;
        }
        EXPECT_EQ(refused, *heap ? 2 : 1) << program << " " << heap << " " << spelling;
      }
    }
  }
  ASSERT_EQ(mkfifo(HostPath("FIFO").c_str(), 0644), 0);
  WriteFile("b.txt", second);
  struct Case {
    std::string what, command;
  } cases[] = {
      {"a FIFO read first",
       "exec 3<>FIFO; printf 'apple\\nkiwi\\n' >FIFO; exec 4<FIFO 3>&-; "
       "\"$LINTAR\" FIFO b.txt FIFO"},
      {"a pipe read first",
       "exec 5< <(printf 'apple\\nkiwi\\n'); "
       "\"$LINTAR\" 'C:\\dev\\fd\\5' b.txt 'C:\\proc\\self\\fd\\5'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(HostPath("run.sh"))
        << "cd '" << dir_ << "' && LINTAR=" << ShellQuoted(ProgramPath("lintar")) << " && "
        << c.command << "\n";
    ShellRun run = RunShell("bash '" + HostPath("run.sh") + "' </dev/null");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile("b.txt"), second) << run.out;
  }
}

// Both comparers read their files by the line rules wherever a line stands in a file of over a
// mebibyte: lines ended by CR LF, LF or CR, a last line without an end, a Ctrl-Z that ends a file
// before its last lines, lines past 255 bytes that match by their first 255, and empty files.
// The result lines, the counts and the status line's line counts are the same in both (lintar
// re-reads its second file, lintar2 holds it).
TEST_F(BinariesTest, BothComparersReadEveryKindOfLineAlikeInLargeFiles) {
  // Lines 0 to n - 1 of a kind, each ended by `end`, about 25 bytes each.
  auto lines = [](int n, const std::string& kind, const std::string& end, int missing = -1) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      if (i != missing) text += kind + " line " + std::to_string(i) + " of many" + end;
    }
    return text;
  };
  const std::string long_start(255, 'L');
  struct Case {
    const char* name;
    std::string first, second;
    std::string out;  // the result lines, CR LF ended
    int lines1, lines2;
  };
  const Case cases[] = {
      {"CR LF, a last line without an end", lines(100000, "crlf", "\r\n") + "extra",
       lines(100000, "crlf", "\r\n", 50000), "crlf line 50000 of many\r\nextra\r\n", 100001, 99999},
      {"LF", lines(100000, "lf", "\n"), lines(100000, "lf", "\r\n", 99999),
       "lf line 99999 of many\r\n", 100000, 99999},
      {"CR", lines(100000, "cr", "\r") + "cr tail\r", lines(100000, "cr", "\n"), "cr tail\r\n",
       100001, 100000},
      {"Ctrl-Z", lines(100000, "z", "\r\n") + "\x1A" + "after the end\r\n",
       lines(100000, "z", "\n"), "", 100000, 100000},
      {"past 255 bytes",
       lines(100000, "long", "\r\n") + long_start + " first\r\n" + std::string(200, 'S') + "1\r\n",
       long_start + " second\n" + std::string(200, 'S') + "2\n" + lines(100000, "long", "\n"),
       std::string(200, 'S') + "1\r\n", 100002, 100002},
      {"an empty first file", "", lines(100000, "e", "\r\n"), "", 0, 100000},
      {"an empty second file", lines(3, "e", "\r\n"), "", lines(3, "e", "\r\n"), 3, 0},
  };
  for (const Case& c : cases) {
    WriteFile("A.TXT", c.first);
    WriteFile("B.TXT", c.second);
    const int different = static_cast<int>(SplitDosLines(c.out).size());
    for (const char* program : {"lintar", "lintar2"}) {
      SCOPED_TRACE(std::string(program) + ", " + c.name);
      Remove("OUT.TXT");
      const ShellRun run = Shell("", program, " D:\\\\A.TXT D:\\\\B.TXT D:\\\\OUT.TXT");
      ASSERT_EQ(run.exit_code, 0) << run.out;
      EXPECT_EQ(ReadFile("OUT.TXT"), c.out);
      const std::string counts =
          "Lines Read: " + std::to_string(c.lines1) + ":" +
          (std::string(program) == "lintar" && c.lines2 > 10000 ? "" : std::to_string(c.lines2));
      EXPECT_NE(run.out.find(counts), std::string::npos) << run.out;
      if (std::string(program) == "lintar2") {
        EXPECT_NE(run.out.find(counts + "  Turbo: ON\n"), std::string::npos) << run.out;
      }
      if (c.lines1 == 0) {
        EXPECT_NE(run.out.find("\n  No Lines in 1st File.\n"), std::string::npos) << run.out;
      } else if (different == 0) {
        EXPECT_NE(run.out.find("\n All 1st File Lines found in 2nd File.\n"), std::string::npos)
            << run.out;
      } else {
        EXPECT_NE(run.out.find("\n Number of Different Lines: " + std::to_string(different) + "\n"),
                  std::string::npos)
            << run.out;
      }
      const int same = c.lines1 - different;
      if (same > 0) {
        EXPECT_NE(run.out.find("\n  Number of Same Lines: " + std::to_string(same)),
                  std::string::npos)
            << run.out;
      }
    }
  }
}

// Both comparers under limits of their address space or data size, set before they start: the
// heap is as large as the limits leave room for beside the program's own memory (the
// " Available Memory " figure says how large), a second file that does not fit is re-read as
// with any heap too small for it, and where the indexes beside the heap cannot have their memory
// the searches walk the list or read the file again. The result lines and counts are those of a
// run without a limit, the whole screen where the heap is as large; "Runtime error 203" only
// where the heap cannot hold even the list; no run ends by a signal.
TEST_F(BinariesTest, UnderMemoryLimitsTheComparersGiveTheResultsOfARunWithout) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-sanitizer build reserves terabytes: no run under ulimit -v";
#endif
  // A second file of a million short lines, whose index of the re-reading mode needs more memory
  // than the tighter limits leave. The first file: the second's first lines, two lines it lacks
  // and one line out of order, so that reading the second file again costs only a few passes.
  std::string first, second;
  for (int i = 0; i < 1000000; ++i) {
    second += std::to_string(1000000 + i) + "\n";
    if (i < 3000) first += std::to_string(1000000 + i) + "\n";
  }
  first += "not in the second file\n1000040\nnor this\n";
  WriteFile("one.txt", first);
  WriteFile("two.txt", second);
  // The screen without the two lines that tell the heap's size and the mode.
  auto results = [](const std::string& out) {
    std::string kept;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Available Memory") == std::string::npos && line.rfind("Lines Read: ", 0)) {
        kept += line + "\n";
      }
    }
    return kept;
  };
  auto heap_figure = [](const std::string& out) {
    const size_t at = out.find("Available Memory ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  for (const char* program : {"lintar", "lintar2"}) {
    auto run = [&](const std::string& limit) {
      return RunShell("cd '" + dir_ + "' && " + limit + " && exec " +
                      ShellQuoted(ProgramPath(program)) + " one.txt two.txt </dev/null");
    };
    const ShellRun unlimited = run("true");
    ASSERT_EQ(unlimited.exit_code, 0) << unlimited.out;
    ASSERT_NE(unlimited.out.find(" Number of Different Lines: 2\n"), std::string::npos);
    int rereading = 0, smaller_heap_in_memory = 0;
    for (const char* limit :
         {"ulimit -v 9000", "ulimit -v 14000", "ulimit -v 20000", "ulimit -v 30000",
          "ulimit -v 60000", "ulimit -v 100000", "ulimit -v 1000000", "ulimit -d 2000", "ulimit -d 5000",
          "ulimit -d 10000", "ulimit -d 20000", "ulimit -d 60000"}) {
      SCOPED_TRACE(std::string(program) + " " + limit);
      const ShellRun limited = run(limit);
      if (heap_figure(limited.out) == "Available Memory 0 B") {
        EXPECT_EQ(limited.exit_code, 203) << limited.out;
        EXPECT_NE(limited.out.find("\nRuntime error 203\n"), std::string::npos) << limited.out;
        continue;
      }
      ASSERT_EQ(limited.exit_code, 0) << limited.out;
      EXPECT_EQ(results(limited.out), results(unlimited.out));
      if (heap_figure(limited.out) == heap_figure(unlimited.out)) {
        EXPECT_EQ(limited.out, unlimited.out);
      } else if (limited.out.find("Turbo: ON") != std::string::npos) {
        ++smaller_heap_in_memory;
      }
      if (limited.out.find("Turbo: OFF") != std::string::npos) ++rereading;
      if (std::string(limit) == "ulimit -v 1000000") {
        EXPECT_EQ(heap_figure(limited.out), heap_figure(unlimited.out));
      }
    }
    EXPECT_GT(rereading, 0);
    if (std::string(program) == "lintar2") {
      EXPECT_GT(smaller_heap_in_memory, 0);
    }
  }
}

// An output file that cannot take all the lines (a file size limit, a full file system): the
// run ends as the limit ends it, and the file holds the first lines, whole, and nothing of a
// line begun.
TEST_F(BinariesTest, AnOutputFileCutShortEndsWithAWholeLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) lines.push_back("line number " + std::to_string(i));
  const std::string all = DosLines(lines);
  WriteFile("A.TXT", all);
  WriteFile("EMPTY.TXT", "");
  const std::string lintar = ShellQuoted(ProgramPath("lintar"));
  struct Case {
    std::string what, command;
    int exit_code;  // as the shell reports it: 153 for SIGXFSZ
  } cases[] = {
      {"file size limit", "ulimit -f 64; exec " + lintar + " A.TXT EMPTY.TXT out.txt",
       128 + SIGXFSZ},
      {"full file system",
       "mount -t tmpfs -o size=64k tmpfs small 2>/dev/null || exit 99; " + lintar +
           " A.TXT EMPTY.TXT small/out.txt; code=$?; cp small/out.txt out.txt; umount small; "
           "exit $code",
       101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("out.txt");
    std::filesystem::create_directories(HostPath("small"));
    ShellRun run = RunShell("cd '" + dir_ + "' && bash -c " + ShellQuoted(c.command) +
                            " </dev/null >/dev/null 2>&1");
    if (run.exit_code == 99) {
      std::cout << "no tmpfs can be mounted here: " << c.what << " not tried\n";
      continue;
    }
    EXPECT_EQ(run.exit_code, c.exit_code);
    std::string out = ReadFile("out.txt");
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), all.size());
    EXPECT_EQ(all.compare(0, out.size(), out), 0) << "the first lines, as they are";
    EXPECT_EQ(out.substr(out.size() < 2 ? 0 : out.size() - 2), "\r\n");
  }
}

}  // namespace
}  // namespace vorn
