// Host errors become DOS codes: produced for real where the host allows it, through fault rules
// for the rest; the pending code is cleared when read and stops other file operations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/dos/files.h"
#include "engine/dos/search.h"
#include "engine/host/files/dos_path.h"
#include "temp_tree.h"

namespace vorn {
namespace {

// Provokes failures in the text, binary and search calls and checks the DOS code that each leaves.
// Some come from the host itself, through missing paths, a link loop, a lowered descriptor limit
// or a full device; others are injected by rules given to the machine's fault parser. File
// operations share one pending code, which IoResult returns and clears, so a test has to read it
// before the next operation can work. The static helpers do one open or create and hand back its
// code.
TEST(ErrnoTableTest, EachHostErrorHasItsDosCode) {
  struct Case {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 2},      {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},       {EMFILE, 4},
      {ENFILE, 4},      {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},      {EBADF, 6},
      {ENOSPC, 101},    {EDQUOT, 101}, {EFBIG, 101},      {EROFS, 150},     {EBUSY, 150},
      {ENOMEDIUM, 152}, {ENODEV, 152}, {ENXIO, 152},      {ETIMEDOUT, 152}, {EBADMSG, 154},
      {EIO, 161},       {EINVAL, 31},  {EAGAIN, 31},      {EXDEV, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCodeOfErrno(c.error), c.code) << "errno " << c.error;
}

class ErrorTest : public TempTree {
 protected:
  ErrorTest() {
    Dir("dir");
    // The five bytes matter: the fault rule test expects its first block read to return 5.
    Write("dir/file.txt", "text\n");
  }
  // Reading the code also clears it, so a failed open does not affect the next call. The file is
  // closed only if it was opened.
  static int OpenTextCode(const std::string& name) {
    TextFile f;
    AssignText(f, name);
    OpenText(f);
    int code = IoResult();
    if (code == 0) CloseText(f);
    return code;
  }
  // Closing after a failed open would leave code 103 pending and spoil the next check.
  static int OpenBinaryCode(const std::string& name) {
    BinaryFile f;
    OpenBinary(f, name);
    int code = IoResult();
    if (code == 0) CloseBinary(f);
    return code;
  }
  static int CreateTextCode(const std::string& name) {
    TextFile f;
    AssignText(f, name);
    CreateText(f);
    int code = IoResult();
    if (code == 0) CloseText(f);
    return code;
  }
};

TEST_F(ErrorTest, RealHostErrorsGiveTheirCodes) {
  Link("dir/loop", "loop");
  // The two long names fail for different reasons. The 200 characters are a short enough DOS path,
  // but each becomes two bytes of UTF-8 and the host refuses a name of 400. The 250 characters
  // would suit the host, but with the 7 of the directory the path has 257.
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {"D:\\dir\\file.txt", 0},
      {"D:\\dir\\missing.txt", 2},               // ENOENT, the directory exists
      {"D:\\nodir\\file.txt", 3},                // ENOENT, the directory does not
      {"D:\\dir\\file.txt\\inner.txt", 3},       // ENOTDIR
      {"D:\\dir", 5},                            // EISDIR
      {"D:\\", 5},                               // a drive's root
      {"D:\\dir\\loop\\x", 3},                   // ELOOP
      {"D:\\" + std::string(200, '\x82'), 3},    // ENAMETOOLONG: 400 bytes on the host
      {"Z:\\file.txt", 3},                       // unmapped drive
      {"D:\\dir\\" + std::string(250, 'x'), 3},  // 255 characters or more
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenTextCode(c.name), c.code) << "text " << c.name;
    EXPECT_EQ(OpenBinaryCode(c.name), c.code) << "binary " << c.name;
  }
  EXPECT_EQ(CreateTextCode("D:\\dir"), 5);
  EXPECT_EQ(CreateTextCode("D:\\"), 5);
  EXPECT_EQ(CreateTextCode("D:\\nodir\\new.txt"), 3);
  EXPECT_EQ(CreateTextCode("D:\\dir\\file.txt\\new.txt"), 3);
  EXPECT_EQ(CreateTextCode("D:\\dir\\new.txt"), 0);
}

// Only static helpers run while the limit is lowered: the sanitizers cannot open files then.
TEST_F(ErrorTest, TooManyOpenFilesGives4) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);  // also when stdin is closed
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit lowered = saved;
  // The limit is one above the highest descriptor number allowed, so setting it to the lowest free
  // number leaves none to hand out. With 0 to 2 in use it becomes 3, and the next open fails with
  // EMFILE.
  lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  int text = OpenTextCode("D:\\dir\\file.txt");
  int binary = OpenBinaryCode("D:\\dir\\file.txt");
  int create = CreateTextCode("D:\\dir\\other.txt");
  SearchEntry e;
  FindFirst("D:\\dir\\*.*", 54, e);
  int find = SearchResult();
  // The limit is restored before the codes are compared, so that reporting a failure does not run
  // without descriptors.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(text, 4);
  EXPECT_EQ(binary, 4);
  EXPECT_EQ(create, 4);
  EXPECT_EQ(find, 4);
}

TEST_F(ErrorTest, WritingToAFullDiskGives101) {
  // With /dev as a drive, F:\full is the host's /dev/full, which opens normally but refuses each
  // write with ENOSPC. That is why the create must give 0 and the error shows only after the
  // writes.
  tm.machine->drives['F' - 'A'] = "/dev";
  TextFile f;
  AssignText(f, "F:\\full");
  CreateText(f);
  ASSERT_EQ(IoResult(), 0);
  WriteText(f, "lost");
  WriteLineEnd(f);
  CloseText(f);
  EXPECT_EQ(IoResult(), 101);
}

// Codes that root cannot provoke on a host file come from fault rules, for every operation.
TEST_F(ErrorTest, FaultRulesGiveEveryOtherCode) {
  for (int code : {5, 6, 101, 150, 152, 154, 161, 31}) {
    // The read rule's last number, 1, lets one read succeed before the fault. The rules name files
    // in capitals and also match paths typed in lower case.
    std::string rules =
        "open:FILE.TXT:" + std::to_string(code) + ",create:NEW.TXT:" + std::to_string(code) +
        ",read:FILE.TXT:" + std::to_string(code) + ":1,write:NEW2.TXT:" + std::to_string(code);
    ASSERT_TRUE(tm.machine->faults.Parse(rules));
    EXPECT_EQ(OpenTextCode("D:\\dir\\file.txt"), code);
    EXPECT_EQ(OpenBinaryCode("D:\\DIR\\FILE.TXT"), code);
    EXPECT_EQ(CreateTextCode("D:\\dir\\new.txt"), code);
    EXPECT_FALSE(std::filesystem::exists(Host("dir/new.txt")));
    // Parsing again replaces the rules. Without the open and create parts, file.txt can be opened
    // and the read and write faults can be reached.
    ASSERT_TRUE(tm.machine->faults.Parse(rules.substr(rules.find(",read"))));
    BinaryFile b;
    OpenBinary(b, "D:\\dir\\file.txt");
    char block[16];
    EXPECT_EQ(ReadBlock(b, block, sizeof block), 5u);  // the first read succeeds
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadBlock(b, block, sizeof block), 0u);
    EXPECT_EQ(IoResult(), code);
    CloseBinary(b);
    TextFile w;
    AssignText(w, "D:\\dir\\new2.txt");
    CreateText(w);
    WriteText(w, "x");
    EXPECT_EQ(IoResult(), code);
    // A code left pending by this close would be reported by the first open of the next round, in
    // place of that round's own.
    CloseText(w);
  }
}

TEST_F(ErrorTest, IoResultIsClearedWhenRead) {
  EXPECT_EQ(OpenTextCode("D:\\dir\\missing.txt"), 2);
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(ErrorTest, NothingHappensWhileACodeIsPending) {
  TextFile missing;
  AssignText(missing, "D:\\dir\\missing.txt");
  OpenText(missing);  // leaves 2 pending

  TextFile good;
  AssignText(good, "D:\\dir\\file.txt");
  OpenText(good);
  // Given a value first, to show that a skipped read empties the line and does not leave the old
  // text in it.
  ShortStr line = "unchanged";
  ReadLine(good, line);
  EXPECT_TRUE(line.Empty());
  // A skipped open must also look like the end of the file, or a loop that reads until AtEnd would
  // not stop.
  EXPECT_TRUE(AtEnd(good));

  TextFile out;
  AssignText(out, "D:\\dir\\made.txt");
  CreateText(out);
  EXPECT_FALSE(std::filesystem::exists(Host("dir/made.txt")));

  BinaryFile b;
  OpenBinary(b, "D:\\dir\\file.txt");
  EXPECT_EQ(b.fd, -1);
  EXPECT_EQ(IoResult(), 2);  // still the first failure's code

  // Reading the code just above has cleared it, so the same variable now opens without being
  // assigned again.
  OpenText(good);
  ReadLine(good, line);
  EXPECT_EQ(line, "text");
  CloseText(good);
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(ErrorTest, OperationsOnFilesNotOpenGiveTheirCodes) {
  BinaryFile b;
  char block[4];
  EXPECT_EQ(ReadBlock(b, block, 4), 0u);
  EXPECT_EQ(IoResult(), 103);
  CloseBinary(b);
  EXPECT_EQ(IoResult(), 103);
  TextFile t;
  // The file exists and has a name assigned but was not opened, so the codes are about its state:
  // 104 for reading and 105 for writing. Each code is read before the next call, which would
  // otherwise be skipped.
  AssignText(t, "D:\\dir\\file.txt");
  ShortStr line;
  ReadLine(t, line);
  EXPECT_EQ(IoResult(), 104);
  WriteText(t, "x");
  EXPECT_EQ(IoResult(), 105);
}

}  // namespace
}  // namespace vorn
