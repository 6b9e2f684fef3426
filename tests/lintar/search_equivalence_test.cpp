// The searches through the indexes against the searches they stand for (the item-by-item walk
// in the in-memory mode, reading the second file again in the re-reading mode): on many random
// file pairs (repeated lines, misses, wraps, lines out of order, lines over 255 characters,
// both letter-case modes, both selections) the two give the same console output, counts,
// verdict suffix and output file, under the run's keyed hash with many keys and under hashes
// made to meet for different texts as often as can be.
#include <functional>
#include <ostream>
#include <random>
#include <tuple>
#include <unordered_map>

#include "engine/testing/case_name.h"
#include "lintar/line_key.h"
#include "lintar/lintar_main.h"
#include "lintar/programs.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

// Random lines from a small set, in mixed letter case, so that repeats and case-only
// differences are common; sometimes a line of the first file is absent from the second.
// Among them lines over 255 characters that differ only after their 255th.
std::vector<std::string> RandomLines(std::mt19937& rng, int count, int kinds) {
  static const std::string kLong(255, 'L');
  static const std::string kWords[] = {
      "alpha", "Beta", "gamma", "",      "x",         "\x84pfel",   "\x8Epfel",  "delta",
      "ALPHA", "beta", "y y",   "gAmMa", kLong + "1", kLong + "22", "l" + kLong, "L" + kLong};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(kWords[rng() % kinds]);
  return lines;
}

// The heap for each mode: the real-mode heap holds every second file of these rounds; 330 bytes
// hold the list and a short line or two, so that the rest is read from the file again, with the
// second file mapped into memory or read at positions as where it cannot be mapped.
struct Mode {
  const char* name;
  uint32_t heap_bytes;
  const char* turbo;
  bool mapped;
};
// Names the mode in test listings, instead of the bytes of the struct.
void PrintTo(const Mode& mode, std::ostream* out) {
  *out << mode.name;
}
const Mode kModes[] = {{"in memory", kRealModeHeapBytes, "Turbo: ON", true},
                       {"re-reading", 330, "Turbo: OFF", true},
                       {"re-reading at positions", 330, "Turbo: OFF", false}};

class SearchEquivalenceModeTest : public LintarTest, public ::testing::WithParamInterface<Mode> {};

// The hashes the indexes are tried with: the run's own, keyed anew for every round, and hashes
// that make texts meet: all of them, two classes of them, or the half that either index sorts
// by (the other half telling them apart).
struct Hash {
  const char* name;
  LineHash::Function function;  // none: the keyed hash
};
void PrintTo(const Hash& hash, std::ostream* out) {
  *out << hash.name;
}
uint64_t SameHalves(std::string_view key, bool high) {
  const uint64_t low = std::hash<std::string_view>()(key) & 0xFFFFFFFF;
  return high ? uint64_t{0x5EED} << 32 | low : low << 32 | 0x5EED;
}
const Hash kHashes[] = {
    {"keyed hash", nullptr},
    {"every line one hash", [](std::string_view) -> uint64_t { return 0x0123456789ABCDEF; }},
    {"two classes",
     [](std::string_view key) -> uint64_t { return key.size() % 2 ? 0x1111 : 0x2222; }},
    {"high halves meet", [](std::string_view key) { return SameHalves(key, true); }},
    {"low halves meet", [](std::string_view key) { return SameHalves(key, false); }},
};

// The seed each round's run keys its hash with.
uint64_t g_round_seed = 0;
void SeedForTheRound(TestMachine& tm) {
  tm.machine->hash_seed = g_round_seed;
}

class SearchEquivalenceHashTest : public LintarTest,
                                  public ::testing::WithParamInterface<std::tuple<Mode, Hash>> {};

TEST_P(SearchEquivalenceHashTest, IndexFindsWhatTheReferenceFinds) {
  const auto& [mode, hash] = GetParam();
  SearchProbe probe;
  probe.hash = hash.function;
  probe.second_file_mapped = mode.mapped;
  std::mt19937 rng(20240611);
  int suffixes_seen[3] = {0, 0, 0};  // none, same order, identical
  int rounds_in_mode = 0;
  for (int round = 0; round < 400; ++round) {
    int kinds = 1 + static_cast<int>(rng() % 16);
    std::vector<std::string> second = RandomLines(rng, static_cast<int>(rng() % 12), kinds);
    std::vector<std::string> first;
    switch (rng() % 6) {
      case 0:  // a copy, perhaps cut short, perhaps with a line changed
        first = second;
        if (!first.empty() && rng() % 2) first.resize(rng() % first.size());
        if (!first.empty() && rng() % 2) first[rng() % first.size()] = "changed";
        break;
      case 1:  // the second file's lines in another order
        first = second;
        std::shuffle(first.begin(), first.end(), rng);
        break;
      case 2:  // some of the second file's lines, in its order
        for (const auto& line : second) {
          if (rng() % 3) first.push_back(line);
        }
        break;
      case 3:  // a copy that goes on past the second file's end with one of its lines repeated
        first = second;
        if (!second.empty()) {
          const std::string& repeated = rng() % 2 ? second.back() : second[rng() % second.size()];
          first.insert(first.end(), 1 + rng() % 3, repeated);
        }
        break;
      default:
        first = RandomLines(rng, static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 16));
    }
    WriteFile("ONE.TXT", DosLines(first));
    WriteFile("TWO.TXT", DosLines(second));
    std::vector<std::string> args = {"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"};
    if (rng() % 2) args.push_back("/c");
    if (rng() % 3 == 0) args.push_back("/=");
    std::string label = std::string(mode.name) + ", round " + std::to_string(round);

    // Each run starts without an output file, so that the second cannot pass on the first's.
    Remove("OUT.TXT");
    Options indexed_options;
    indexed_options.heap_bytes = mode.heap_bytes;
    indexed_options.program = &ProbedLintar(probe);
    g_round_seed = rng();
    indexed_options.setup = &SeedForTheRound;
    LintarRun indexed = Run(args, indexed_options);
    bool indexed_wrote = Exists("OUT.TXT");
    std::string indexed_out = ReadFile("OUT.TXT");
    Remove("OUT.TXT");
    Options reference_options = indexed_options;
    reference_options.program = &kLintarReference;
    LintarRun reference = Run(args, reference_options);
    EXPECT_EQ(indexed_wrote, Exists("OUT.TXT")) << label;
    ASSERT_EQ(indexed.code, 0) << label;
    ASSERT_EQ(reference.code, 0) << label;
    ASSERT_TRUE(indexed.Shows("Lines Read: ")) << label;
    // A second file of a few short lines fits even the small heap: most are in the mode.
    if (indexed.LineStartingWith("Lines Read: ").find(mode.turbo) != std::string::npos) {
      ++rounds_in_mode;
    }
    EXPECT_EQ(indexed.lines, reference.lines) << label;
    EXPECT_EQ(indexed_out, ReadFile("OUT.TXT")) << label;

    std::string same = indexed.LineStartingWith("  Number of Same Lines: ");
    int kind = same.find("(Identical)") != std::string::npos    ? 2
               : same.find("(same order)") != std::string::npos ? 1
                                                                : 0;
    ++suffixes_seen[kind];
  }
  EXPECT_GT(rounds_in_mode, 300);
  // The rounds covered every verdict.
  EXPECT_GT(suffixes_seen[0], 20);
  EXPECT_GT(suffixes_seen[1], 20);
  EXPECT_GT(suffixes_seen[2], 20);
}

// The indexed pass reads the first file ahead in batches; a read that fails is still fatal at
// the line where reading line by line meets it, with the lines before it written.
TEST_P(SearchEquivalenceModeTest, AFailedReadOfTheFirstFileStopsAtTheSameLine) {
  const Mode& mode = GetParam();
  std::vector<std::string> first;
  for (int i = 0; i < 700; ++i) first.push_back("line " + std::to_string(i));
  WriteFile("ONE.TXT", DosLines(first));
  WriteFile("TWO.TXT", DosLines({"line 1", "line 2", "other", "more", "and more"}));
  // 700 reads in the counting pass, then the pass fails at its 301st and 601st read.
  for (const char* faults : {"read:ONE.TXT:161:1000", "read:ONE.TXT:161:1300"}) {
    SearchProbe probe;
    probe.second_file_mapped = mode.mapped;
    Options options;
    options.heap_bytes = mode.heap_bytes;
    options.program = &ProbedLintar(probe);
    options.faults = faults;
    Remove("OUT.TXT");
    LintarRun indexed = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, options);
    std::string indexed_out = ReadFile("OUT.TXT");
    Remove("OUT.TXT");
    options.program = &kLintarReference;
    LintarRun reference = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, options);
    EXPECT_EQ(indexed.code, 161) << faults;
    EXPECT_EQ(indexed.lines, reference.lines) << faults;
    EXPECT_EQ(indexed_out, ReadFile("OUT.TXT")) << faults;
    EXPECT_GT(SplitDosLines(indexed_out).size(), 290u) << faults;
  }
}

// Two different lines whose hashes meet in the half that the indexes keep per line (found by
// trying numbered lines, in capitals so that they meet under "/c" too, under the hash that the
// test machine's fixed seed keys): the indexes must tell them apart by their text.
// Two lines whose hashes meet in the 32 bits from bit `shift` on: the low half is what the
// re-reading index tells lines apart by first, the high half what the in-memory index keeps.
std::pair<std::string, std::string> LinesWhoseHashesMeet(int shift) {
  const LineHash hash(TestMachine().machine->hash_seed);
  std::unordered_map<uint32_t, std::string> seen;
  for (int i = 0;; ++i) {
    std::string line = "LINE " + std::to_string(i);
    auto [it, fresh] = seen.emplace(static_cast<uint32_t>(hash.Of(line, true) >> shift), line);
    if (!fresh) return {it->second, line};
  }
}

TEST_P(SearchEquivalenceModeTest, LinesWhoseHashesMeetAreToldApartByTheirText) {
  const Mode& mode = GetParam();
  for (int shift : {0, 32}) {
    SCOPED_TRACE(testing::Message() << "hashes meet from bit " << shift);
    const auto [x, y] = LinesWhoseHashesMeet(shift);
    ASSERT_NE(x, y);
    struct Case {
      std::vector<std::string> first, second;
    };
    // x is compared with y as the next line of the second file, as a line of it and as its last.
    const Case cases[] = {{{"p", x, "q"}, {"p", y, "q", "r", "s", "t", "u", "v"}},
                          {{"p", y, x, y}, {"p", y, "q", "r", "s", "t", "u", "v"}},
                          {{x, "p"}, {"p", "q", "r", "s", "t", "u", "v", y}},
                          {{"v", x, y, x}, {"p", "q", "r", "s", "t", "u", "v", y}}};
    for (const Case& c : cases) {
      WriteFile("ONE.TXT", DosLines(c.first));
      WriteFile("TWO.TXT", DosLines(c.second));
      for (const std::vector<std::string>& switches :
           {std::vector<std::string>{}, {"/c"}, {"/="}, {"/c", "/="}}) {
        std::vector<std::string> args = {"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"};
        args.insert(args.end(), switches.begin(), switches.end());
        SearchProbe probe;
        probe.second_file_mapped = mode.mapped;
        Options options;
        options.heap_bytes = mode.heap_bytes;
        options.program = &ProbedLintar(probe);
        LintarRun indexed = Run(args, options);
        std::string indexed_out = ReadFile("OUT.TXT");
        options.program = &kLintarReference;
        LintarRun reference = Run(args, options);
        const std::string label = c.first[1] + " " + std::to_string(switches.size());
        EXPECT_EQ(indexed.lines, reference.lines) << label;
        EXPECT_EQ(indexed_out, ReadFile("OUT.TXT")) << label;
        EXPECT_NE(indexed.LineStartingWith("Lines Read: ").find(mode.turbo), std::string::npos);
        // x is never in the second file: without "/=" it is written.
        const std::vector<std::string> written = SplitDosLines(indexed_out);
        const bool x_written = std::find(written.begin(), written.end(), x) != written.end();
        const bool x_selected = std::find(switches.begin(), switches.end(), "/=") == switches.end();
        EXPECT_EQ(x_written, x_selected) << label;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, SearchEquivalenceModeTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return CaseName(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(BothModesEveryHash, SearchEquivalenceHashTest,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::ValuesIn(kHashes)),
                         [](const ::testing::TestParamInfo<std::tuple<Mode, Hash>>& info) {
                           return CaseName(std::string(std::get<0>(info.param).name) + " " +
                                           std::get<1>(info.param).name);
                         });

}  // namespace
}  // namespace vorn
