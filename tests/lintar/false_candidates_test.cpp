// What lines whose hashes meet cost the searches through the indexes: under a hash that gives
// every line one value, each second-file text that a search meets costs one text comparison,
// a run of one repeated text is met once, and the re-reading plan takes at most two rounds a
// batch however many texts turn out different; the results stay those of the reference. Under
// the keyed hash a found line costs one comparison and a missing one none, and the line family
// that once shared one hash value spreads as well as any.
#include <set>
#include <string>
#include <vector>

#include "engine/host/posix/random_seed.h"
#include "lintar/line_key.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

uint64_t OneHash(std::string_view) {
  return 0x0123456789ABCDEF;
}

class FalseCandidatesTest : public LintarTest {
 protected:
  struct Counted {
    LintarRun run;
    SearchProbe probe;
  };
  // The pair written, compared through the indexes under `hash` (none: the keyed one) and by
  // the reference, with the same screen and output file from both.
  Counted Compare(const std::vector<std::string>& first, const std::vector<std::string>& second,
                  uint32_t heap_bytes, LineHash::Function hash, bool mapped = true) {
    WriteFile("ONE.TXT", DosLines(first));
    WriteFile("TWO.TXT", DosLines(second));
    const std::vector<std::string> args = {"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"};
    Counted counted;
    counted.probe.hash = hash;
    counted.probe.second_file_mapped = mapped;
    Options options;
    options.heap_bytes = heap_bytes;
    options.program = &ProbedLintar(counted.probe);
    Remove("OUT.TXT");
    counted.run = Run(args, options);
    const std::string indexed_out = ReadFile("OUT.TXT");
    options.program = &kLintarReference;
    Remove("OUT.TXT");
    const LintarRun reference = Run(args, options);
    EXPECT_EQ(counted.run.code, 0);
    EXPECT_EQ(counted.run.lines, reference.lines);
    EXPECT_EQ(indexed_out, ReadFile("OUT.TXT"));
    return counted;
  }
};

// `distinct` different lines with a run of `repeats` copies of one more text in their middle.
std::vector<std::string> SecondWithARun(int distinct, int repeats) {
  std::vector<std::string> lines;
  for (int i = 0; i < distinct; ++i) {
    if (i == distinct / 2) lines.insert(lines.end(), repeats, "the repeated line");
    lines.push_back("second " + std::to_string(i));
  }
  return lines;
}

std::vector<std::string> Missing(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("missing " + std::to_string(i));
  return lines;
}

constexpr uint32_t kRereadingHeap = 330;

TEST_F(FalseCandidatesTest, InMemoryEachTextMetCostsOneComparisonAndARunIsMetOnce) {
  constexpr int kMissing = 40;
  for (int distinct : {5, 50}) {
    for (int repeats : {1, 500}) {
      SCOPED_TRACE(testing::Message() << distinct << " texts, a run of " << repeats);
      Counted c = Compare(Missing(kMissing), SecondWithARun(distinct, repeats), kRealModeHeapBytes,
                          &OneHash);
      ASSERT_TRUE(
          c.run.Shows("Lines Read: 40:" + std::to_string(distinct + repeats) + "  Turbo: ON"));
      // Every search meets each text once: the distinct ones and the repeated one.
      EXPECT_EQ(c.probe.text_comparisons, uint64_t{kMissing} * (distinct + 1));
      EXPECT_EQ(c.probe.plan_rounds, 0u);
    }
  }
}

TEST_F(FalseCandidatesTest, RereadingRoundsDoNotGrowWithTheTextsThatDiffer) {
  constexpr int kMissing = 40;
  for (bool mapped : {true, false}) {
    for (int distinct : {5, 200}) {
      for (int repeats : {1, 500}) {
        SCOPED_TRACE(testing::Message() << distinct << " texts, a run of " << repeats
                                        << (mapped ? ", mapped" : ", read at positions"));
        Counted c = Compare(Missing(kMissing), SecondWithARun(distinct, repeats), kRereadingHeap,
                            &OneHash, mapped);
        ASSERT_NE(c.run.LineStartingWith("Lines Read: ").find("Turbo: OFF"), std::string::npos);
        // One batch. Mapped: one round that confirms as it goes. Read at positions: the sweep
        // that finds the first texts taken wrongly, then one round that confirms as it goes.
        EXPECT_EQ(c.probe.plan_rounds, mapped ? 1u : 2u);
        // Each search: its next line or the last, then each text once from the first line on;
        // the sweep's comparisons are not made again.
        EXPECT_LE(c.probe.text_comparisons, uint64_t{kMissing} * (distinct + 3));
        EXPECT_GE(c.probe.text_comparisons, uint64_t{kMissing} * distinct);
      }
    }
  }
}

// A first file of two batches, half its lines found, under one hash: at most two rounds a
// batch (one where the second file is mapped).
TEST_F(FalseCandidatesTest, RereadingTakesAtMostTwoRoundsABatch) {
  std::vector<std::string> first;
  for (int i = 0; i < 40000; ++i) {
    first.push_back(i % 2 ? "missing " + std::to_string(i % 7) : "second " + std::to_string(i % 3));
  }
  for (bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "read at positions");
    Counted c = Compare(first, SecondWithARun(3, 50), kRereadingHeap, &OneHash, mapped);
    ASSERT_TRUE(c.run.Shows(" Number of Different Lines: 20000"));
    EXPECT_LE(c.probe.plan_rounds, mapped ? 2u : 4u);
    // Per line its next line and the four texts of the second file at most.
    EXPECT_LE(c.probe.text_comparisons, uint64_t{40000} * 5);
  }
}

// Under the keyed hash of the test machine's seed, texts meet only where they are equal.
TEST_F(FalseCandidatesTest, UnderTheKeyedHashAFoundLineCostsOneComparisonAndAMissingOneNone) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 20000; ++i) second.push_back("line " + std::to_string(i));
  for (int i = 0; i < 20000; i += 2) first.push_back("line " + std::to_string(i * 2));
  Counted c = Compare(first, second, kRealModeHeapBytes * 8, nullptr);
  ASSERT_TRUE(c.run.Shows("  Number of Same Lines: 5000"));
  EXPECT_GE(c.probe.text_comparisons, 5000u);
  EXPECT_LE(c.probe.text_comparisons, 5000u + 5);
}

// 16-byte lines that begin with the same eight bytes, whatever those are (here the seed that
// once made every such line hash alike), get different hashes under any key, and one line
// gets different hashes under different keys.
TEST(KeyedLineHashTest, SpreadsTheFamilyThatOnceSharedOneValue) {
  const std::string prefix = "\xDB\x28\xB4\xA0\xD1\x7E\x03\xE7";
  for (uint64_t seed : {uint64_t{0}, uint64_t{1}, HostRandomSeed()}) {
    const LineHash hash(seed);
    std::set<uint64_t> hashes;
    std::set<uint32_t> high_halves;
    constexpr int kLines = 100000;
    for (int i = 0; i < kLines; ++i) {
      char number[9];
      std::snprintf(number, sizeof number, "%08d", i);
      const uint64_t h = hash.Of(prefix + number, true);
      hashes.insert(h);
      high_halves.insert(static_cast<uint32_t>(h >> 32));
    }
    EXPECT_EQ(hashes.size(), size_t{kLines}) << seed;
    EXPECT_GT(high_halves.size(), size_t{kLines} - 10) << seed;
  }
  EXPECT_NE(LineHash(uint64_t{0}).Of("kiwi", true), LineHash(uint64_t{1}).Of("kiwi", true));
  EXPECT_NE(HostRandomSeed(), HostRandomSeed());
}

}  // namespace
}  // namespace vorn
