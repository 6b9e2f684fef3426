// lintar's files named by names that DOS names could never hold as they are: an output name
// whose bytes once took another file's DOS form writes its own file and leaves that other file
// untouched, and parameters typed with escapes or with bytes that are not UTF-8 reach exactly
// the files they name.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

const std::string kOld = "apple\r\nbanana\r\ncherry\r\ndate\r\n";
const std::string kNew = "apple\r\ncherry\r\nDate\r\n";
const std::string kMissing = "banana\r\ndate\r\n";  // the lines of kOld that kNew lacks

class HostileNames : public LintarTest {
 protected:
  HostileNames() {
    WriteFile("OLD.TXT", kOld);
    WriteFile("NEW.TXT", kNew);
    WriteFile("\xC3\xA9.txt", kOtherFile);  // e acute in UTF-8; its DOS form is the byte 0x82
  }
  // The binary `program` run in drive D:'s directory, D: mapped; `args` is shell text.
  ShellRun RunBinary(const std::string& program, const std::string& args) {
    return RunShell("cd '" + dir_ + "' && VORN_DRIVE_D='" + dir_ + "' " +
                    ShellQuoted(ProgramPath(program)) + " " + args + " </dev/null");
  }
  const std::string kOtherFile = std::string("\x82 other file, not to be touched\r\n", 34);
};

TEST_F(HostileNames, AnOutputNameOfTheRawByteLeavesTheFileOfItsOldFormAlone) {
  LintarRun run = Run({"D:\\OLD.TXT", "D:\\NEW.TXT", "D:\\|82.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadFile("\x82.txt"), kMissing);
  EXPECT_EQ(ReadFile("\xC3\xA9.txt"), kOtherFile);
}

TEST_F(HostileNames, TheBinaryWritesTheFileItsOutputNameNames) {
  struct Case {
    const char* what;
    std::string args;     // after OLD.TXT NEW.TXT, as shell text
    std::string written;  // host name of the output file
  } cases[] = {
      {"a raw byte 0x82", "\"$(printf '\\202.txt')\"", "\x82.txt"},
      {"a byte that is not UTF-8", "\"$(printf 'caf\\351.txt')\"", "caf\xE9.txt"},
      {"a typed escape", "'out|0Aname'", "out\nname"},
      {"a typed escaped bar", "'a|7Cb.txt'", "a|b.txt"},
      {"a bar without two hex digits", "'a|b.txt'", "a|b.txt"},
      {"a typed backslash in a name", "'D:\\back|5Cslash.txt'", "back\\slash.txt"},
      {"a line feed typed as itself", "\"$(printf 'raw\\nlf')\"", "raw\nlf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove(c.written);
    ShellRun run = RunBinary("lintar", "OLD.TXT NEW.TXT " + c.args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(ReadFile(c.written), kMissing);
    EXPECT_EQ(ReadFile("\xC3\xA9.txt"), kOtherFile);
    Remove(c.written);
  }
  // Nothing else was made.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries += e.exists();
  EXPECT_EQ(entries, 3u);
}

TEST_F(HostileNames, TheBinaryReadsInputFilesByTheirEscapedNames) {
  WriteFile("q:z.txt", kOld);
  WriteFile("back\\slash.txt", kNew);
  ShellRun run = RunBinary("lintar", "'q|3Az.txt' 'back|5Cslash.txt'");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("Lines Read: 4:3  Turbo: ON\nbanana\ndate\n"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace vorn
