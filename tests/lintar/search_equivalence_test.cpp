// The search through the index against the item-by-item walk it stands for: on many random
// file pairs (repeated lines, misses, wraps, both letter-case modes, both selections) the two
// give the same console output, counts, verdict suffix and output file.
#include <random>

#include "beadlist/startup.h"
#include "engine/toolkit/toolkit.h"
#include "lintar/lintar_main.h"
#include "lintar/programs.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

void WalkMain() {
  LintarMain(kLintarTexts, MemorySearch::kItemWalk);
}
void ToolkitStart() {
  ToolkitStartUp(BannerVariant::kV113Plus);
}
const Program kLintarByWalk = {
    "LINTAR", kRealModeHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &WalkMain};

using SearchEquivalenceTest = LintarTest;

// Random lines from a small set, in mixed letter case, so that repeats and case-only
// differences are common; sometimes a line of the first file is absent from the second.
std::vector<std::string> RandomLines(std::mt19937& rng, int count, int kinds) {
  static const char* const kWords[] = {"alpha",    "Beta",  "gamma", "",     "x",   "\x84pfel",
                                       "\x8Epfel", "delta", "ALPHA", "beta", "y y", "gAmMa"};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(kWords[rng() % kinds]);
  return lines;
}

TEST_F(SearchEquivalenceTest, IndexFindsWhatTheWalkFinds) {
  std::mt19937 rng(20240611);
  int suffixes_seen[3] = {0, 0, 0};  // none, same order, identical
  for (int round = 0; round < 400; ++round) {
    int kinds = 1 + static_cast<int>(rng() % 12);
    std::vector<std::string> second = RandomLines(rng, static_cast<int>(rng() % 12), kinds);
    std::vector<std::string> first;
    switch (rng() % 5) {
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
      default:
        first = RandomLines(rng, static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 12));
    }
    WriteFile("ONE.TXT", DosLines(first));
    WriteFile("TWO.TXT", DosLines(second));
    std::vector<std::string> args = {"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"};
    if (rng() % 2) args.push_back("/c");
    if (rng() % 3 == 0) args.push_back("/=");
    std::string label = "round " + std::to_string(round);

    // Each run starts without an output file, so that the second cannot pass on the first's.
    Remove("OUT.TXT");
    LintarRun indexed = Run(args);
    bool indexed_wrote = Exists("OUT.TXT");
    std::string indexed_out = ReadFile("OUT.TXT");
    Remove("OUT.TXT");
    Options walk;
    walk.program = &kLintarByWalk;
    LintarRun walked = Run(args, walk);
    EXPECT_EQ(indexed_wrote, Exists("OUT.TXT")) << label;
    ASSERT_EQ(indexed.code, 0) << label;
    ASSERT_EQ(walked.code, 0) << label;
    ASSERT_TRUE(indexed.Shows("Lines Read: ")) << label;
    EXPECT_TRUE(indexed.LineStartingWith("Lines Read: ").find("Turbo: ON") != std::string::npos);
    EXPECT_EQ(indexed.lines, walked.lines) << label;
    EXPECT_EQ(indexed_out, ReadFile("OUT.TXT")) << label;

    std::string same = indexed.LineStartingWith("  Number of Same Lines: ");
    int kind = same.find("(Identical)") != std::string::npos    ? 2
               : same.find("(same order)") != std::string::npos ? 1
                                                                : 0;
    ++suffixes_seen[kind];
  }
  // The rounds covered every verdict.
  EXPECT_GT(suffixes_seen[0], 20);
  EXPECT_GT(suffixes_seen[1], 20);
  EXPECT_GT(suffixes_seen[2], 20);
}

}  // namespace
}  // namespace vorn
