// Reading text lines in place and at positions: every kind of line end at every place around the
// ends of the windows of a file read through its mapping, and of the read buffer of a file read
// from the host after a NUL, reads as the line rules say, by ReadLine, ReadLineView and
// SkipLines alike; a file that grows or shrinks while it is read reads as the file it became;
// LineAt at the position of each line reads that line, from the file mapped into memory and
// from the file read at positions; and a mapped file that shrinks under the program reads as
// zeros at positions where it lost its bytes instead of ending the program with SIGBUS.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dos/files.h"
#include "engine/host/files/text_run.h"
#include "temp_tree.h"

namespace vorn {
namespace {

// The lines of `content` by the rules of a text file, told byte by byte: a line ends at CR, LF
// or CR LF, is kept to its first 255 characters, and Ctrl-Z or the end ends the file.
std::vector<std::string> LinesByTheRules(const std::string& content) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < content.size() && content[i] != kCtrlZ) {
    size_t j = i;
    while (j < content.size() && !kEndsText[static_cast<uint8_t>(content[j])]) ++j;
    lines.push_back(content.substr(i, std::min<size_t>(j - i, ShortStr::kMaxLength)));
    if (j < content.size() && content[j] == kCtrlZ) break;
    if (j < content.size()) {
      const bool cr_lf = content[j] == '\r' && j + 1 < content.size() && content[j + 1] == '\n';
      j += cr_lf ? 2 : 1;
    }
    i = j;
  }
  return lines;
}

class TextPositionsTest : public TempTree {
 protected:
  struct Read {
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;  // where each line starts
  };
  // Every line of D:\in.txt in place, with its position.
  Read ReadInPlace(TextFile& f) {
    Read read;
    while (!AtEnd(f) && read.lines.size() < 1000000) {
      read.positions.push_back(TextPosition(f));
      read.lines.emplace_back(ReadLineView(f));
    }
    EXPECT_EQ(IoResult(), 0);
    return read;
  }
  void Open(TextFile& f) {
    AssignText(f, "D:\\in.txt");
    OpenText(f);
    ASSERT_EQ(IoResult(), 0);
  }
};

// Texts whose line ends of every kind stand at every place near 256 KiB and 768 KiB, where a
// read buffer of 256 KiB ends (the file is read from the host from its first line on, which a
// NUL begins), and near 1 MiB, where the first window of a file read through its mapping ends,
// after short lines or one long line.
std::vector<std::string> TextsAroundBufferEnds() {
  std::vector<std::string> texts;
  const std::string ends[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n", "\x1A", "\r\x1A"};
  const std::pair<size_t, std::string> boundaries[] = {{size_t{1} << 18, std::string("\0\r\n", 3)},
                                                       {size_t{3} << 18, std::string("a\0b\n", 4)},
                                                       {size_t{1} << 20, ""}};
  for (const auto& [boundary, start] : boundaries) {
    for (int shift = -3; shift <= 3; ++shift) {
      for (const std::string& end : ends) {
        for (bool short_lines : {true, false}) {
          std::string text = start;
          const size_t at = boundary + shift;
          if (short_lines) {
            // Of an odd length, so that line ends stand at every place of a block of 64 bytes.
            const std::string line = std::string(59, 'l') + "\r\n";
            while (text.size() + line.size() + 1 < at) text += line;
          }
          text += std::string(at - text.size(), 'x');
          texts.push_back(text + end + "tail\r\nlast");
        }
      }
    }
  }
  return texts;
}

TEST_F(TextPositionsTest, LinesInPlaceAndSkippedReadByTheLineRulesAcrossBufferEnds) {
  for (const std::string& text : TextsAroundBufferEnds()) {
    Write("in.txt", text);
    const std::vector<std::string> expected = LinesByTheRules(text);
    SCOPED_TRACE(testing::Message() << text.size() << " bytes, " << expected.size() << " lines");
    TextFile f;
    Open(f);
    EXPECT_EQ(ReadInPlace(f).lines, expected);
    CloseText(f);
    Open(f);
    std::vector<std::string> copied;
    ShortStr line;
    while (!AtEnd(f)) {
      ReadLine(f, line);
      copied.push_back(line.Str());
    }
    EXPECT_EQ(copied, expected);
    CloseText(f);
    // Skipped in steps of 64, as the comparer counts, and of 1.
    for (uint32_t step : {64u, 1u}) {
      Open(f);
      size_t skipped = 0;
      while (!AtEnd(f)) skipped += SkipLines(f, step);
      EXPECT_EQ(skipped, expected.size()) << step;
      CloseText(f);
    }
    EXPECT_EQ(IoResult(), 0);
  }
}

TEST_F(TextPositionsTest, AnEmptyFileOrOneOfOnlyACtrlZHasNoLines) {
  for (const std::string text : {"", "\x1A", "\x1A\r\nafter the end\r\n"}) {
    Write("in.txt", text);
    TextFile f;
    Open(f);
    EXPECT_TRUE(AtEnd(f)) << text.size();
    EXPECT_EQ(SkipLines(f, 64), 0u);
    EXPECT_EQ(IoResult(), 0);
    CloseText(f);
  }
}

// Lines of about 40 bytes, CR LF and LF ended, every 97th past 255 bytes, until `bytes`; the
// last one without a line end.
std::string LinesOfBytes(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text +=
        i % 97 ? "line " + std::to_string(i) + " of a file that changes" : std::string(300, 'L');
    text += i % 2 ? "\r\n" : "\n";
  }
  return text + "last";
}

// A file that grows while it is read: its lines read on into what was added, also a last line
// that had no end and now goes on.
TEST_F(TextPositionsTest, AFileThatGrowsWhileItIsReadReadsOnIntoWhatWasAdded) {
  for (size_t bytes : {size_t{100000}, size_t{2500000}}) {
    const std::string text = LinesOfBytes(bytes);
    Write("in.txt", text);
    TextFile f;
    Open(f);
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.emplace_back(ReadLineView(f));
    const std::string added = " goes on\r\nadded 1\r\nadded 2\n";
    std::ofstream(Host("in.txt"), std::ios::binary | std::ios::app) << added;
    while (!AtEnd(f)) lines.emplace_back(ReadLineView(f));
    EXPECT_EQ(IoResult(), 0);
    CloseText(f);
    EXPECT_EQ(lines, LinesByTheRules(text + added)) << bytes;
  }
}

// A file that shrinks while it is read, to the middle of a line and of a page, in the part being
// read and in a part not yet reached: its lines are those of the file it became, none of them
// with bytes it lost (zeros), and the program is not ended by SIGBUS.
TEST_F(TextPositionsTest, AFileThatShrinksWhileItIsReadReadsAsTheFileItBecame) {
  const std::string text = LinesOfBytes(3500000);
  for (size_t cut : {size_t{600123}, size_t{2100077}}) {
    Write("in.txt", text);
    TextFile f;
    Open(f);
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.emplace_back(ReadLineView(f));
    ASSERT_EQ(truncate(Host("in.txt").c_str(), static_cast<off_t>(cut)), 0);
    while (!AtEnd(f)) lines.emplace_back(ReadLineView(f));
    EXPECT_EQ(IoResult(), 0);
    CloseText(f);
    EXPECT_EQ(lines, LinesByTheRules(text.substr(0, cut))) << cut;
  }
}

TEST_F(TextPositionsTest, ALineAtItsPositionReadsAsItWasReadMappedOrNot) {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    text += i % 7 ? "line " + std::to_string(i) : std::string(300 + i % 50, 'L');
    text += i % 3 ? "\r\n" : "\n";
  }
  text += "last, without end";
  Write("in.txt", text);
  for (bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "read at positions");
    TextFile f;
    Open(f);
    const Read read = ReadInPlace(f);
    ASSERT_EQ(read.lines, LinesByTheRules(text));
    if (mapped) {
      ASSERT_TRUE(MapForPositions(f));
    } else {
      // A fresh open that is never mapped reads at positions.
      CloseText(f);
      Open(f);
    }
    // Backwards, so that a read never finds its line in what the one before brought in.
    for (size_t i = read.lines.size(); i-- > 0;) {
      if (mapped) PrefetchLineAt(f, read.positions[i]);
      ASSERT_EQ(std::string(LineAt(f, read.positions[i])), read.lines[i]) << i;
    }
    EXPECT_EQ(IoResult(), 0);
    CloseText(f);
  }
}

TEST_F(TextPositionsTest, AMappedFileThatShrinksReadsAsZerosWhereItLostItsBytes) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + "\r\n";
  Write("in.txt", text);
  TextFile f;
  Open(f);
  const Read read = ReadInPlace(f);
  ASSERT_TRUE(MapForPositions(f));
  const uint64_t late = read.positions[90000];
  EXPECT_EQ(std::string(LineAt(f, late)), "line 90000");
  ASSERT_EQ(truncate(Host("in.txt").c_str(), 4096), 0);
  // The pages past the new end are gone: they read as zeros, which no line end stops.
  EXPECT_EQ(std::string(LineAt(f, late)), std::string(ShortStr::kMaxLength, '\0'));
  EXPECT_EQ(std::string(LineAt(f, read.positions[1])), "line 1");
  EXPECT_EQ(IoResult(), 0);
  CloseText(f);
  // Unmapped, the program's SIGBUS handling is the one it had.
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
  EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
  EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before.sa_handler));
}

}  // namespace
}  // namespace vorn
