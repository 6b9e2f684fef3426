// Plain mode's lines of the console's text file: each goes out as its own bytes, one output line,
// while the rows that show it still show only it; otherwise the rows go out as the screen shows
// them. On a terminal no control byte of a line reaches it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/host/console/plain_display.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// What plain mode writes for a run of `act` on a 25-row screen, `to_terminal` as it is told.
std::string PlainOutput(const std::function<void(TextFile&)>& act, bool to_terminal = false) {
  TempDir temp;
  std::FILE* out = std::fopen(temp.Host("out").c_str(), "w+");
  TestMachine tm;
  {
    PlainDisplay plain(tm.screen(), fileno(out), "test", to_terminal);
    tm.machine->display = &plain;
    tm.screen().SetObserver(&plain);
    MachineScope scope(*tm.machine);
    TextFile con;
    BindToConsole(con);
    CreateText(con);
    act(con);
    plain.Finish();
    tm.screen().SetObserver(nullptr);
  }
  std::fclose(out);
  return temp.Content("out");
}

void Line(TextFile& con, const std::string& text) {
  WriteText(con, text);
  WriteLineEnd(con);
}

TEST(PlainLines, Table) {
  const std::string hundred(100, 'x'), eighty(80, 'y');
  std::string thirty_out;
  for (int i = 1; i <= 30; ++i) thirty_out += "l\a" + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::function<void(TextFile&)> act;
    std::string out;
  } cases[] = {
      {"its bytes, not their glyphs", [](TextFile& c) { Line(c, "caf\xC3\xA9\tx\b!"); },
       "caf\xC3\xA9\tx\b!\n"},
      {"longer than a row: one line", [&](TextFile& c) { Line(c, hundred); }, hundred + "\n"},
      {"a full row and its line end: one line, no empty one",
       [&](TextFile& c) {
         Line(c, eighty);
         Line(c, "next");
       },
       eighty + "\nnext\n"},
      {"an empty line", [](TextFile& c) { Line(c, ""); Line(c, "b"); }, "\nb\n"},
      {"lines that scroll off keep their bytes and their order",
       [](TextFile& c) {
         for (int i = 1; i <= 30; ++i) Line(c, "l\a" + std::to_string(i));
       },
       thirty_out},
      {"amid screen output",
       [](TextFile& c) {
         WriteText("banner");
         WriteLineEnd();
         Line(c, "a\tb");
         WriteText("report");
       },
       "banner\na\tb\nreport\n"},
      {"written over afterwards: as the screen shows it",
       [](TextFile& c) {
         Line(c, "abc");
         MoveCursor(1, 1);
         WriteText("Z");
       },
       "Zbc\n"},
      {"begun after other text on its row: as the screen shows it",
       [](TextFile& c) {
         WriteText("pre ");
         Line(c, "a\tb");
       },
       "pre a\xE2\x97\x8B" "b\n"},
      {"onto a row that showed something: as the screen shows it",
       [&](TextFile& c) {
         MoveCursor(1, 2);
         WriteText("below and more text to see");
         MoveCursor(1, 1);
         Line(c, hundred);
       },
       std::string(80, 'x') + "\n" + std::string(20, 'x') + "to see\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlainOutput(c.act), c.out);
  }
}

// A terminal (one that cannot address the cursor) gets the line with its control bytes (C0, DEL,
// C1, bytes that are not UTF-8) as their glyphs; its UTF-8 characters stay.
TEST(PlainLines, OnATerminalNoControlByteOfALine) {
  std::string out = PlainOutput(
      [](TextFile& c) { Line(c, "caf\xC3\xA9 \x1B[31mred\a\x7F\xC2\x9B\xE9"); }, true);
  EXPECT_EQ(out,
            "caf\xC3\xA9 \xE2\x86\x90[31mred\xE2\x80\xA2\xE2\x8C\x82\xE2\x94\xAC\xC2\xA2\xCE\x98"
            "\n");
}

}  // namespace
}  // namespace vorn
