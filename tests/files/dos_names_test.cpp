// The mapping between host names and DOS names: the escaped form, its inverse, the parameter
// rule, and the mapping's promises checked over every short name and many random ones.
#include "engine/codec/dos_names.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace vorn {
namespace {

// True when a DOS name holds a byte that a path split, a drive test or the console would act on.
bool HoldsForbiddenByte(std::string_view dos) {
  for (char ch : dos) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 32 || c == 127 || c == '\\' || c == ':') return true;
  }
  return false;
}

struct NameCase {
  const char* what;
  std::string host;
  std::string dos;
};

const NameCase kNames[] = {
    {"plain", "plain.txt", "plain.txt"},
    {"empty", "", ""},
    {"blank and punctuation", "With Space (1) #2 ~$&!.Txt", "With Space (1) #2 ~$&!.Txt"},
    {"backslash", "back\\slash.txt", "back|5Cslash.txt"},
    {"colon", "q:z", "q|3Az"},
    {"the escape itself", "a|b", "a|7Cb"},
    {"only escapes", "|||", "|7C|7C|7C"},
    {"a name that looks escaped", "|41", "|7C41"},
    {"line feed", "a\nb", "a|0Ab"},
    {"carriage return", "a\rb", "a|0Db"},
    {"backspace", "a\bb", "a|08b"},
    {"escape and bell", "\x1B[2J\a", "|1B[2J|07"},
    {"control 1 and 31", "\x01\x1F", "|01|1F"},
    {"delete", "x\x7F", "x|7F"},
    {"UTF-8 e acute", "caf\xC3\xA9", "caf\x82"},
    {"raw 0x82 beside it", "\x82.txt", "|82.txt"},
    {"Latin-1 e acute", "caf\xE9", "caf|E9"},
    {"euro sign", "\xE2\x82\xAC.txt", "|E2|82|AC.txt"},
    {"e acute and euro", "\xC3\xA9\xE2\x82\xAC.txt", "\x82|E2|82|AC.txt"},
    // The glyphs that the bytes of "é€" show in code page 437.
    {"the glyphs of those bytes", "\xE2\x94\x9C\xE2\x8C\x90\xCE\x93\xC3\xA9\xC2\xBC.txt",
     "\xC3\xA9\xE2\x82\xAC.txt"},
    {"pound, u umlaut, no-break space", "\xC2\xA3\xC3\xBC\xC2\xA0", "\x9C\x81\xFF"},
    {"shade and block", "\xE2\x96\x91\xE2\x96\x88", "\xB0\xDB"},
    {"a glyph of a control byte", "\xE2\x98\xBA", "|E2|98|BA"},
    {"the glyph of 127", "\xE2\x8C\x82", "|E2|8C|82"},
    {"another script", "\xE4\xB8\xAD", "|E4|B8|AD"},
    {"cut UTF-8", "cut\xC3", "cut|C3"},
    {"lone continuation byte", "\x80x", "|80x"},
    {"overlong slash", "\xC0\xAF", "|C0|AF"},
    {"surrogate", "\xED\xA0\x80", "|ED|A0|80"},
    {"bytes FE FF", "\xFE\xFF", "|FE|FF"},
    {"long name", std::string(255, 'n'), std::string(255, 'n')},
    {"long escaped name", std::string(85, '\n'),
     [] {
       std::string d;
       for (int i = 0; i < 85; ++i) d += "|0A";
       return d;
     }()},
};

TEST(DosNames, HostNamesTakeTheirDosFormAndComeBack) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DosNameFromHost(c.host), c.dos);
    EXPECT_EQ(HostNameFromDos(c.dos), c.host);
    std::string storage;
    EXPECT_EQ(DosNameOf(c.host, storage), c.dos);
  }
}

TEST(DosNames, EveryByteOfTheUpperHalfRoundTripsThroughItsGlyph) {
  for (int c = 128; c < 256; ++c) {
    std::string dos = "x" + std::string(1, static_cast<char>(c)) + ".txt";
    std::string host = HostNameFromDos(dos);
    EXPECT_NE(host, dos) << c;  // UTF-8 on the host
    EXPECT_EQ(DosNameFromHost(host), dos) << c;
  }
}

TEST(DosNames, AnOwnDosNameIsGivenBackWithoutACopy) {
  std::string storage = "untouched";
  std::string_view plain = "Readme.Txt";
  EXPECT_EQ(DosNameOf(plain, storage).data(), plain.data());
  EXPECT_EQ(storage, "untouched");
  std::string_view escaped = "a:b";
  EXPECT_EQ(DosNameOf(escaped, storage).data(), storage.data());
  EXPECT_EQ(storage, "a|3Ab");
}

// DOS text that no listing gives still names one host name.
TEST(DosNames, DosTextThatNoListingGivesStillNamesOneHostName) {
  struct Case {
    const char* what;
    std::string dos;
    std::string host;
  } cases[] = {
      {"lower-case hex digits", "a|0ab|e9", "a\nb\xE9"},
      {"an escaped plain letter", "|41", "A"},
      {"a bar alone", "|", "|"},
      {"a bar at the end", "ab|", "ab|"},
      {"one hex digit", "a|4", "a|4"},
      {"not hex", "|G0|4g", "|G0|4g"},
      {"NUL is never a name's byte", "a|00b", "a|00b"},
      {"nor is the host's separator", "..|2F..|2fetc", "..|2F..|2fetc"},
      {"an escaped dot", "|2E|2E", ".."},
  };
  for (const Case& c : cases) EXPECT_EQ(HostNameFromDos(c.dos), c.host) << c.what;
}

TEST(DosNames, ParametersKeepTheirSeparatorsAndTypedEscapes) {
  struct Case {
    const char* what;
    std::string typed;
    std::string dos;
    std::string reaches;  // the host text its names lead to
  } cases[] = {
      {"a DOS path", "C:\\Tools\\*.EXE", "C:\\Tools\\*.EXE", "C:\\Tools\\*.EXE"},
      {"slashes and switches", "a/b /d /f /=", "a/b /d /f /=", "a/b /d /f /="},
      {"a typed escape", "back|5Cslash.txt", "back|5Cslash.txt", "back\\slash.txt"},
      {"a typed escaped bar", "a|7Cb", "a|7Cb", "a|b"},
      {"a bar without digits", "a|x", "a|x", "a|x"},
      {"UTF-8 e acute", "D:\\caf\xC3\xA9.txt", "D:\\caf\x82.txt", "D:\\caf\xC3\xA9.txt"},
      {"a byte that is not UTF-8", "caf\xE9.txt", "caf|E9.txt", "caf\xE9.txt"},
      {"raw 0x82", "\x82.txt", "|82.txt", "\x82.txt"},
      {"a line feed", "a\nb", "a|0Ab", "a\nb"},
      {"escape", "\x1B", "|1B", "\x1B"},
      {"euro sign", "\xE2\x82\xAC", "|E2|82|AC", "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DosParamFromHost(c.typed), c.dos);
    EXPECT_EQ(HostNameFromDos(c.dos), c.reaches);
  }
}

// The three promises: host -> DOS -> host is the identity, a DOS name never holds a forbidden
// byte, and no two host names share a DOS name.
void CheckPromises(const std::string& host, std::unordered_map<std::string, std::string>& seen) {
  std::string dos = DosNameFromHost(host);
  ASSERT_EQ(HostNameFromDos(dos), host);
  ASSERT_FALSE(HoldsForbiddenByte(dos)) << dos;
  auto [it, fresh] = seen.emplace(dos, host);
  ASSERT_TRUE(fresh || it->second == host) << "two host names give " << dos;
}

TEST(DosNames, PromisesHoldForEveryNameOfUpToTwoBytes) {
  std::unordered_map<std::string, std::string> seen;
  for (int a = 1; a < 256; ++a) {
    if (a == '/') continue;
    CheckPromises(std::string(1, static_cast<char>(a)), seen);
    for (int b = 1; b < 256; ++b) {
      if (b == '/') continue;
      CheckPromises(std::string{static_cast<char>(a), static_cast<char>(b)}, seen);
      if (HasFatalFailure()) return;
    }
  }
}

// Random names, drawn from bytes that matter (escapes, separators, controls, lead and
// continuation bytes, pieces of real UTF-8) so that most names mix several kinds.
TEST(DosNames, PromisesHoldForRandomNames) {
  static const std::string kPieces[] = {
      "a",
      "Z",
      ".",
      " ",
      "|",
      "\\",
      ":",
      "\n",
      "\r",
      "\b",
      "\x1B",
      "\x7F",
      "\x01",
      "0",
      "A",
      "7C",
      "|7C",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xE2\x94\x9C",
      "\xC2\xA0",
      "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80",
      "\x82",
      "\xC3",
      "\xE2\x82",
      "\xFF",
      "\xED\xA0\x80",
  };
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
  std::uniform_int_distribution<int> any_byte(1, 255);
  std::uniform_int_distribution<int> length(0, 24);
  std::unordered_map<std::string, std::string> seen;
  for (int n = 0; n < 200000; ++n) {
    std::string host;
    for (int k = length(random); k > 0; --k) {
      if (random() % 3 == 0) {
        int b = any_byte(random);
        host += static_cast<char>(b == '/' ? 'x' : b);
      } else {
        host += kPieces[piece(random)];
      }
    }
    CheckPromises(host, seen);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vorn
