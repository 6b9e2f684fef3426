/*
 * Runs the comparer in process and gathers what it shows. Each run gets a fresh machine, but drive
 * D: is the fixture's one temporary directory, so files written by one run are still there for the
 * next. Faults and the caller's setup are applied before the program starts, and the console is
 * read once it has ended.
 */
#include "tests/lintar/lintar_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "beadlist/startup.h"
#include "engine/cells/screen.h"
#include "engine/host/console/plain_display.h"
#include "engine/toolkit/toolkit.h"
#include "lintar/programs.h"

namespace vorn {

namespace {
void ToolkitStart() {
  ToolkitStartUp(BannerVariant::kV113Plus);
}
void ReferenceMain() {
  LintarMain(kLintarTexts, SearchMethod::kReference);
}
// A program's main takes no arguments, so the probe reaches ProbedMain through this pointer.
SearchProbe* g_probe = nullptr;
void ProbedMain() {
  LintarMain(kLintarTexts, SearchMethod::kIndexed, g_probe);
}
const Program kProbedLintar = {
    "LINTAR", kRealModeHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &ProbedMain};
}  // namespace

const Program kLintarReference = {
    "LINTAR", kRealModeHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &ReferenceMain};

// The same Program comes back each time: a later call also changes the probe for references handed
// out earlier.
const Program& ProbedLintar(SearchProbe& probe) {
  g_probe = &probe;
  return kProbedLintar;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> SplitDosLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    // For a last line without CR LF this steps past the size and ends the loop. "a\r\nb" gives "a"
    // and "b"; "a\r\n" gives just "a", with no empty line after it.
    from = end + 2;
  }
  return lines;
}

std::string LintarRun::LineStartingWith(const std::string& prefix) const {
  for (const auto& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  }
  return "";
}

LintarTest::LintarTest() : dir_(temp_.Root()) {}

LintarTest::~LintarTest() = default;

std::string LintarTest::HostPath(const std::string& name) const { return temp_.Host(name); }

void LintarTest::WriteFile(const std::string& name, const std::string& content) {
  temp_.Write(name, content);
}

// A missing file reads as "", just like an empty one; Exists tells them apart.
std::string LintarTest::ReadFile(const std::string& name) const {
  return Exists(name) ? temp_.Content(name) : std::string();
}

bool LintarTest::Exists(const std::string& name) const {
  return std::filesystem::exists(HostPath(name));
}

void LintarTest::Remove(const std::string& name) const {
  std::filesystem::remove(HostPath(name));
}

namespace {

// Records the cursor's row after every console write in which it changed.
class RowTrace : public ScreenObserver {
 public:
  RowTrace(const Screen& screen, ScreenObserver& display, LintarRun& run)
      : screen_(screen), display_(display), run_(run) {}
  void RowScrolledOff(const Cell* row) override { display_.RowScrolledOff(row); }
  void Bell() override { ++run_.bells; }
  void DrawDue() override {
    std::string row = PlainDisplay::RowText(screen_.Row(screen_.CursorScreenRow()));
    // Only neighbours are compared: rows A, A, B, A are recorded as A, B, A.
    if (run_.trace.empty() || run_.trace.back() != row) run_.trace.push_back(row);
  }

 private:
  const Screen& screen_;
  ScreenObserver& display_;
  LintarRun& run_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

LintarRun LintarTest::Run(const std::vector<std::string>& args, const Options& options) {
  TestMachine tm(25, options.heap_bytes);
  tm.machine->drives['D' - 'A'] = dir_;
  if (!options.faults.empty()) {
    EXPECT_TRUE(tm.machine->faults.Parse(options.faults)) << options.faults;
  }
  // Called after the drive and the faults are set, so it can still change either.
  if (options.setup) options.setup(tm);
  LintarRun run;
  RowTrace trace(tm.screen(), *tm.machine->display, run);
  if (options.trace) {
    tm.screen().SetObserver(&trace);
    Screen::draw_due = true;
  }
  run.code = tm.Run(options.program ? *options.program : kLintar, args);
  // The flag is static and outlives this machine; left set, it would carry over into the next
  // untraced run.
  Screen::draw_due = false;
  run.lines = tm.ScrolledOff();
  for (auto& line : Lines(tm.PlainText())) run.lines.push_back(line);
  return run;
}

}  // namespace vorn
