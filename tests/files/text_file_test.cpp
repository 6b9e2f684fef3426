// Text files: the line rules when reading, CR LF and buffering when writing, flushing at the end
// of a program and on a fatal error, and a text file bound to the console; pipes, FIFOs and
// terminals read the same at every open, long lines of a pipe to their end, up to a Ctrl-Z.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/program.h"
#include "engine/dos/system.h"
#include "engine/host/host_state.h"
#include "temp_tree.h"

namespace vorn {
namespace {

class TextFileTest : public TempTree {
 protected:
  std::vector<std::string> Lines(const std::string& content) {
    Write("in.txt", content);
    TextFile f;
    AssignText(f, "D:\\in.txt");
    OpenText(f);
    EXPECT_EQ(IoResult(), 0);
    std::vector<std::string> lines;
    ShortStr line;
    while (!AtEnd(f) && lines.size() < 100000) {
      ReadLine(f, line);
      lines.push_back(line.Str());
    }
    CloseText(f);
    EXPECT_EQ(IoResult(), 0);
    return lines;
  }
};

TEST_F(TextFileTest, ReadsLinesByTheDosAndHostRules) {
  using V = std::vector<std::string>;
  std::string cut(255, 'x');
  struct Case {
    const char* what;
    std::string content;
    V lines;
  } cases[] = {
      {"CR", "a\rb\r", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"LF CR", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z in the middle",
       std::string("ab\x1A"
                   "cd\nef\n"),
       {"ab"}},
      {"Ctrl-Z at a line start",
       std::string("ab\n\x1A"
                   "cd\n"),
       {"ab"}},
      {"300 characters", std::string(300, 'x') + "\nnext\n", {cut, "next"}},
      {"255 characters", cut + "\r\n", {cut}},
      {"256 characters", cut + "y\r\nz", {cut, "z"}},
      {"last line without end", "one\ntwo", {"one", "two"}},
      {"empty file", "", {}},
      {"line feeds only", "\n\n\n", {"", "", ""}},
      {"CR LF only", "\r\n\r\n", {"", ""}},
      {"CR LF across the read buffer", std::string(65535, 'x') + "\r\ny", {cut, "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.content), c.lines) << c.what;
}

TEST_F(TextFileTest, ReadsManyLinesAcrossBufferRefills) {
  std::string content;
  for (int i = 0; i < 30000; ++i) content += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  auto lines = Lines(content);
  ASSERT_EQ(lines.size(), 30000u);
  EXPECT_EQ(lines[12345], "line 12345");
  EXPECT_EQ(lines.back(), "line 29999");
}

TEST_F(TextFileTest, WritesCrLfAndFlushesAtClose) {
  TextFile f;
  AssignText(f, "D:\\out.txt");
  CreateText(f);
  WriteText(f, "one");
  WriteLineEnd(f);
  WriteInt(f, 42, 5);
  WriteChar(f, '!');
  WriteLineEnd(f);
  WriteReal(f, 2.5, 6, 2);
  EXPECT_EQ(Content("out.txt"), "");  // still buffered
  CloseText(f);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Content("out.txt"), "one\r\n   42!\r\n  2.50");
}

TEST_F(TextFileTest, CreateEmptiesAnExistingFileAndLongOutputReachesTheFile) {
  Write("out.txt", "old content that must go");
  TextFile f;
  AssignText(f, "D:\\OUT.TXT");
  CreateText(f);
  std::string line(99, 'z');
  for (int i = 0; i < 2000; ++i) {
    WriteText(f, line);
    WriteLineEnd(f);
  }
  CloseText(f);
  std::string content = Content("out.txt");
  EXPECT_EQ(content.size(), 2000u * 101u);
  EXPECT_EQ(content.substr(0, 101), line + "\r\n");
}

// The descriptor the process has open on a host file, found through /proc/self/fd; -1 if none.
int DescriptorOf(const std::string& host_path) {
  char target[4096];
  for (int fd = 0; fd < 1024; ++fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == host_path) return fd;
  }
  return -1;
}

// A file opened as a text input is never emptied by a create, by whichever name reaches it, also
// once it is closed again; a file that was only written before is emptied as always.
TEST_F(TextFileTest, CreateLeavesEveryTextInputAsItIs) {
  Write("in.txt", "kept\r\n");
  Write("other.txt", "old\r\n");
  Link("link.txt", "in.txt");
  tm.machine->drives['P' - 'A'] = "/proc/self/fd";
  TextFile in;
  AssignText(in, "D:\\in.txt");
  OpenText(in);
  ASSERT_EQ(IoResult(), 0);
  const int fd = DescriptorOf(Host("in.txt"));
  ASSERT_GE(fd, 0);
  auto create = [](const std::string& name) {
    TextFile out;
    AssignText(out, name);
    CreateText(out);
    int code = IoResult();
    CloseText(out);
    return code;
  };
  EXPECT_EQ(create("P:\\" + std::to_string(fd)), kDosSharingViolation);
  CloseText(in);
  for (const char* name : {"D:\\in.txt", "D:\\IN.TXT", "D:\\link.txt"}) {
    EXPECT_EQ(create(name), kDosSharingViolation) << name;
  }
  EXPECT_EQ(Content("in.txt"), "kept\r\n");
  EXPECT_EQ(create("D:\\other.txt"), 0);
  EXPECT_EQ(Content("other.txt"), "");
}

TEST_F(TextFileTest, FlushAllTextFilesWritesWhatIsBuffered) {
  TextFile f;
  AssignText(f, "D:\\out.txt");
  CreateText(f);
  WriteText(f, "kept");
  FlushAllTextFiles();
  EXPECT_EQ(Content("out.txt"), "kept");
  CloseText(f);
}

// A program that writes a line to a file and then stops on a fatal error.
TextFile g_log;
void WriteThenFail() {
  AssignText(g_log, "D:\\log.txt");
  CreateText(g_log);
  WriteText(g_log, "before the failure");
  WriteLineEnd(g_log);
  FatalError(101);
}
void WriteThenEnd() {
  AssignText(g_log, "D:\\log2.txt");
  CreateText(g_log);
  WriteText(g_log, "at the end");
}

TEST_F(TextFileTest, BufferedOutputIsFlushedOnAFatalErrorAndAtTheEnd) {
  EXPECT_EQ(tm.Run(Program{"FAILS", kRealModeHeapBytes, {}, WriteThenFail}), 101);
  EXPECT_EQ(Content("log.txt"), "before the failure\r\n");
  EXPECT_NE(tm.PlainText().find("Runtime error 101"), std::string::npos);
  EXPECT_EQ(tm.Run(Program{"ENDS", kRealModeHeapBytes, {}, WriteThenEnd}), 0);
  EXPECT_EQ(Content("log2.txt"), "at the end");
  CloseText(g_log);
}

TEST_F(TextFileTest, AFileBoundToTheConsoleWritesOnTheScreen) {
  TextFile con;
  BindToConsole(con);
  CreateText(con);
  WriteText(con, "on screen");
  WriteLineEnd(con);
  WriteInt(con, 7, 3);
  CloseText(con);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(tm.PlainText(), "on screen\n  7\n");
}

// A FIFO whose writer has not come yet is waited for, as `cat` waits: a key that waits stops the
// wait (the file not open, no error), and the next open goes on waiting and reads what the
// writer then writes.
TEST_F(TextFileTest, AFifoWaitsForItsWriterAndAWaitingKeyStopsTheWait) {
  Fifo("pipe");
  tm.KeyAfterPolls('x', 2);  // seen at the third look, a frame interval after each other
  TextFile f;
  AssignText(f, "D:\\pipe");
  OpenText(f);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_TRUE(InterruptedByKey(f));
  EXPECT_EQ(tm.keyboard.polls, 3u);
  EXPECT_EQ(ReadKeyCode(), 'x');
  // The reader stays there, so that the writer's open does not wait.
  int writer = open(Host("pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "kiwi\n", 5), 5);
  close(writer);
  OpenText(f);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_FALSE(InterruptedByKey(f));
  ShortStr line;
  ASSERT_FALSE(AtEnd(f));
  ReadLine(f, line);
  EXPECT_EQ(line.Str(), "kiwi");
  EXPECT_TRUE(AtEnd(f));
  CloseText(f);
}

// Reads a text file from its start to its end.
std::vector<std::string> ReadAll(TextFile& f) {
  std::vector<std::string> lines;
  ShortStr line;
  while (!AtEnd(f) && lines.size() < 1000) {
    ReadLine(f, line);
    lines.push_back(line.Str());
  }
  return lines;
}

// An input that cannot be read twice (a pipe named through /dev/fd, as a process substitution
// names it; a FIFO) reads the same lines at every open, and two opens at once keep their own
// places in it.
TEST_F(TextFileTest, APipeOrFifoReadsTheSameLinesAtEveryOpen) {
  const std::vector<std::string> expected{"apple", "kiwi", "mango"};
  const std::string content = "apple\nkiwi\r\nmango\n";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(ends[1]);
  tm.machine->drives['P' - 'A'] = "/dev/fd";
  // The FIFO holds its lines before the test opens it: a reader that stays open keeps them.
  Fifo("fifo");
  int keeper = open(Host("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  int writer = open(Host("fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(writer);
  for (std::string name : {"P:\\" + std::to_string(ends[0]), std::string("D:\\fifo")}) {
    SCOPED_TRACE(name);
    TextFile first, second;
    AssignText(first, name);
    AssignText(second, name);
    OpenText(first);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadAll(first), expected);
    CloseText(first);
    OpenText(first);
    ShortStr line;
    ReadLine(first, line);
    EXPECT_EQ(line.Str(), "apple");
    OpenText(second);
    EXPECT_EQ(ReadAll(second), expected);
    ReadLine(first, line);
    EXPECT_EQ(line.Str(), "kiwi");
    CloseText(first);
    CloseText(second);
    EXPECT_EQ(IoResult(), 0);
  }
  close(ends[0]);
  close(keeper);
}

// A pipe's line runs on for 2 MiB without an end: it is read to its end however long it runs,
// also where no key can come any more; a character device's line without end (/dev/zero) is
// there met as a key, so that its reading ends.
TEST_F(TextFileTest, APipesLongLineIsReadToItsEndAndADevicesEndlessLineIsNot) {
  ASSERT_TRUE(tm.keyboard.keys.empty());  // no key can come: the keyboard's input has ended
  auto previous_sigpipe = signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([w = ends[1]] {
    std::string text = "first\n" + std::string(2 << 20, 'a') + "\napple\n";
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(w, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(w);
  });
  tm.machine->drives['P' - 'A'] = "/dev/fd";
  TextFile pipe_file;
  AssignText(pipe_file, "P:\\" + std::to_string(ends[0]));
  OpenText(pipe_file);
  // A reading that stopped early would leave the writer blocked: with the spool's reading and the
  // test's own reader closed, its writes fail instead.
  const bool interrupted = InterruptedByKey(pipe_file);
  HostOf(*tm.machine).spools.clear();
  close(ends[0]);
  writer.join();
  signal(SIGPIPE, previous_sigpipe);
  ASSERT_FALSE(interrupted);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadAll(pipe_file), (std::vector<std::string>{"first", std::string(255, 'a'), "apple"}));
  CloseText(pipe_file);

  TextFile zero;
  AssignText(zero, "C:\\dev\\zero");
  OpenText(zero);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_TRUE(InterruptedByKey(zero));
}

// A Ctrl-Z ends the text of a pipe and of a FIFO whose writer stays: the reading stops there at
// once, without waiting for the writer or for a key (one waits from the start), and the input is
// closed, so that the writer's next write finds no reader.
TEST_F(TextFileTest, ACtrlZEndsTheReadingOfAnInputReadOnce) {
  const std::string content = "kiwi\n\x1Amore\n";
  auto previous_sigpipe = signal(SIGPIPE, SIG_IGN);
  tm.machine->drives['P' - 'A'] = "/dev/fd";
  Fifo("fifo");
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "pipe");
    tm.keyboard.keys.clear();
    tm.KeyAfterPolls('x', 0);
    int reader = -1, writer = -1;
    std::string name;
    if (fifo) {
      // The test's own reader keeps the writer's open from failing until the machine's comes.
      reader = open(Host("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      writer = open(Host("fifo").c_str(), O_WRONLY | O_CLOEXEC);
      name = "D:\\fifo";
    } else {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      reader = ends[0];
      writer = ends[1];
      name = "P:\\" + std::to_string(reader);
    }
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    TextFile f;
    AssignText(f, name);
    OpenText(f);
    close(reader);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_FALSE(InterruptedByKey(f));
    EXPECT_EQ(tm.keyboard.keys.size(), 1u);  // the key was never looked at
    EXPECT_EQ(ReadAll(f), std::vector<std::string>{"kiwi"});
    CloseText(f);
    errno = 0;
    EXPECT_EQ(write(writer, "late\n", 5), -1);
    EXPECT_EQ(errno, EPIPE);
    close(writer);
  }
  signal(SIGPIPE, previous_sigpipe);
}

// A terminal is read once to its end of file, a Ctrl-D on an empty line, as `cat` takes it:
// every open sees the lines typed before it, and the Ctrl-D typed after it stays unread.
TEST_F(TextFileTest, ATerminalIsReadOnceToItsEndOfFile) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_path = ptsname(master);
  // Held open, so that what is typed waits in the terminal's line discipline.
  int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  const std::string typed = "kiwi\napple\n\x04\x04";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  TextFile first, again;
  AssignText(first, "C:" + slave_path);
  AssignText(again, "C:" + slave_path);
  OpenText(first);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadAll(first), (std::vector<std::string>{"kiwi", "apple"}));
  CloseText(first);
  OpenText(again);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadAll(again), (std::vector<std::string>{"kiwi", "apple"}));
  CloseText(again);
  char rest[16];
  fcntl(slave, F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(slave, rest, sizeof rest), 0) << "the second Ctrl-D was read";
  close(slave);
  close(master);
}

// A buffer that fills up goes to the file up to its last line end: while the program runs, the
// file never ends in the middle of a line (unless one line outgrows the buffer).
TEST_F(TextFileTest, AFullBufferGoesOutInWholeLines) {
  TextFile f;
  AssignText(f, "D:\\out.txt");
  CreateText(f);
  std::string line(99, 'z');
  for (int i = 0; i < 700; ++i) {  // 70700 bytes: more than the buffer holds
    WriteText(f, line);
    WriteLineEnd(f);
  }
  std::string written = Content("out.txt");
  EXPECT_GT(written.size(), 0u);
  EXPECT_EQ(written.size() % 101, 0u);
  CloseText(f);
  EXPECT_EQ(Content("out.txt").size(), 700u * 101u);
}

}  // namespace
}  // namespace vorn
