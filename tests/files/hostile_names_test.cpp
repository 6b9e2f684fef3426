// Host names that DOS names could never hold, through the file services: every name a listing
// returns opens its own file again, every DOS name created lands on its own host name, and a
// name too long for its DOS form opens nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dos/files.h"
#include "engine/dos/search.h"
#include "temp_tree.h"

namespace vorn {
namespace {

struct Hostile {
  std::string host;
  std::string dos;
};

const std::vector<Hostile>& HostileNames() {
  static const std::vector<Hostile> names = {
      {"plain.txt", "plain.txt"},
      {"With Space.Txt", "With Space.Txt"},
      {"back\\slash.txt", "back|5Cslash.txt"},
      {"q:z", "q|3Az"},
      {"c:", "c|3A"},
      {"a|b", "a|7Cb"},
      {"|7C", "|7C7C"},
      {"line\nfeed", "line|0Afeed"},
      {"carriage\rreturn", "carriage|0Dreturn"},
      {"back\bspace", "back|08space"},
      {"\x1B[31mred", "|1B[31mred"},
      {"\x01\x1F\x07", "|01|1F|07"},
      {"del\x7F", "del|7F"},
      {"bad\xFF\xFE.txt", "bad|FF|FE.txt"},
      {"\x82.txt", "|82.txt"},
      {"\xC3\xA9.txt", "\x82.txt"},
      {"\xC3\xA9\xE2\x82\xAC.txt", "\x82|E2|82|AC.txt"},
      {"\xE2\x94\x9C\xE2\x8C\x90\xCE\x93\xC3\xA9\xC2\xBC.txt", "\xC3\xA9\xE2\x82\xAC.txt"},
      {"\xC3\x9C"
       "ber \xC2\xBD.txt",
       "\x9A"
       "ber \xAB.txt"},
      {"\xE4\xB8\xAD\xE6\x96\x87.txt", "|E4|B8|AD|E6|96|87.txt"},
      {"\\\\", "|5C|5C"},
      {"\n", "|0A"},
      {"|2E|2E", "|7C2E|7C2E"},
      {".hidden:x", ".hidden|3Ax"},
      {std::string(240, 'L'), std::string(240, 'L')},
      {std::string(80, '\n'),
       [] {
         std::string d;
         for (int i = 0; i < 80; ++i) d += "|0A";
         return d;
       }()},
  };
  return names;
}

bool HoldsForbiddenByte(const std::string& dos) {
  for (char ch : dos) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 32 || c == 127 || c == '\\' || c == ':') return true;
  }
  return false;
}

class HostileNamesTest : public TempTree {
 protected:
  std::vector<std::string> ListNames(const std::string& pattern, int* end = nullptr) {
    std::vector<std::string> names;
    SearchEntry e;
    for (FindFirst(pattern, 39, e); SearchResult() == 0; FindNext(e)) names.push_back(e.name.Str());
    if (end) *end = SearchResult();
    return names;
  }
  // The first line of a text file, or the DOS code that opening it gave.
  static std::string FirstLine(const std::string& dos_name) {
    TextFile f;
    AssignText(f, dos_name);
    OpenText(f);
    if (int code = IoResult()) return "error " + std::to_string(code);
    ShortStr line;
    ReadLine(f, line);
    CloseText(f);
    return line.Str();
  }
  // The host directory's entries and their contents.
  std::map<std::string, std::string> HostFiles(const std::string& relative) const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Host(relative)))
      files[e.path().filename().string()] = Content(relative + "/" + e.path().filename().string());
    return files;
  }
};

TEST_F(HostileNamesTest, EveryListedNameOpensItsOwnFile) {
  Dir("n");
  const auto& names = HostileNames();
  for (size_t i = 0; i < names.size(); ++i)
    Write("n/" + names[i].host, "file " + std::to_string(i) + "\n");
  std::vector<std::string> listed = ListNames("D:\\n\\*.*");
  EXPECT_EQ(listed.size(), names.size());
  for (const std::string& dos : listed) EXPECT_FALSE(HoldsForbiddenByte(dos)) << dos;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].dos);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), names[i].dos), 1);
    EXPECT_EQ(FirstLine("D:\\n\\" + names[i].dos), "file " + std::to_string(i));
    // Found again by a search for that very name, as a walker that names one entry does.
    EXPECT_EQ(ListNames("D:\\n\\" + names[i].dos), std::vector<std::string>{names[i].dos});
  }
}

TEST_F(HostileNamesTest, EveryCreatedNameIsItsOwnHostFile) {
  Dir("c");
  const auto& names = HostileNames();
  for (size_t i = 0; i < names.size(); ++i) {
    TextFile f;
    AssignText(f, "D:\\c\\" + names[i].dos);
    CreateText(f);
    WriteText(f, "made " + std::to_string(i));
    CloseText(f);
    ASSERT_EQ(IoResult(), 0) << names[i].dos;
  }
  std::map<std::string, std::string> want;
  for (size_t i = 0; i < names.size(); ++i) want[names[i].host] = "made " + std::to_string(i);
  EXPECT_EQ(HostFiles("c"), want);
  std::vector<std::string> listed = ListNames("D:\\c\\*.*");
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> dos_names;
  for (const Hostile& n : names) dos_names.push_back(n.dos);
  std::sort(dos_names.begin(), dos_names.end());
  EXPECT_EQ(listed, dos_names);
}

// Directories with such names are entered by their DOS names and by no other.
TEST_F(HostileNamesTest, DirectoriesAreEnteredByTheirDosNames) {
  Dir("x\\y");
  Write("x\\y/inner", "inner\n");
  Dir("x/y");
  Write("x/y/o1", "o1\n");
  Dir("q:z");
  Write("q:z/in.txt", "in q:z\n");
  EXPECT_EQ(FirstLine("D:\\x|5Cy\\inner"), "inner");
  EXPECT_EQ(FirstLine("D:\\x\\y\\o1"), "o1");
  EXPECT_EQ(FirstLine("D:\\x\\y\\inner"), "error 2");
  EXPECT_EQ(FirstLine("D:\\q|3Az\\in.txt"), "in q:z");
  EXPECT_EQ(ListNames("D:\\x|5Cy\\*.*"), std::vector<std::string>{"inner"});
}

// Escapes that no listing gives cannot reach past their own name.
TEST_F(HostileNamesTest, EscapedSeparatorsAndDotsStayInsideTheirName) {
  Dir("top/sub");
  Write("top/secret.txt", "above\n");
  Write("top/sub/|2F..|2Fsecret.txt", "literal\n");
  EXPECT_EQ(FirstLine("D:\\top\\sub\\..|2F..|2Fsecret.txt"), "error 2");
  EXPECT_EQ(FirstLine("D:\\top\\sub\\|7C2F..|7C2Fsecret.txt"), "literal");
  EXPECT_EQ(FirstLine("D:\\top\\sub\\|2E|2E\\secret.txt"), "above");     // an escaped ".." is ".."
  EXPECT_EQ(FirstLine("D:\\|2E|2E\\|2E|2E\\top\\secret.txt"), "above");  // held at the root
  EXPECT_EQ(FirstLine("D:\\top\\a|00b"), "error 2");
}

// A name whose DOS form passes 255 characters is listed cut; the cut name opens nothing, not
// even the file whose own DOS name it equals.
TEST_F(HostileNamesTest, ANameTooLongForItsDosFormOpensNothing) {
  Dir("long");
  std::string euros;
  for (int i = 0; i < 85; ++i) euros += "\xE2\x82\xAC";  // 255 bytes, 765 DOS characters
  Write("long/" + euros, "long\n");
  std::string decoy = euros.substr(0, 85);  // its DOS form is the long name's cut one
  Write("long/" + decoy, "decoy\n");
  std::vector<std::string> listed = ListNames("D:\\long\\*.*");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].size(), 255u);
  EXPECT_EQ(listed[0], listed[1]);
  ChangeDir in_long(Host("long"));
  EXPECT_EQ(FirstLine(listed[0]), "error 3");
  EXPECT_EQ(FirstLine("D:\\long\\" + listed[0]), "error 3");
}

}  // namespace
}  // namespace vorn
