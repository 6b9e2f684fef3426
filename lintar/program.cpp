// The comparer as a program of the suite. Compiled once per build: VORN_LINTAR2 selects the
// protected-mode build, which differs only in its two texts and its heap.
#include "beadlist/startup.h"
#include "engine/toolkit/toolkit.h"
#include "lintar/lintar_main.h"
#include "lintar/programs.h"

namespace vorn {
namespace {

void ToolkitStart() {
  ToolkitStartUp(BannerVariant::kV113Plus);
}

#ifdef VORN_LINTAR2
constexpr const char* kName = "LINTAR2";
constexpr uint32_t kHeapBytes = kProtectedModeHeapBytes;
#define VORN_BUILD_TEXTS kLintar2Texts
#else
constexpr const char* kName = "LINTAR";
constexpr uint32_t kHeapBytes = kRealModeHeapBytes;
#define VORN_BUILD_TEXTS kLintarTexts
#endif

void Main() {
  LintarMain(VORN_BUILD_TEXTS, SearchMethod::kIndexed);
}

}  // namespace

#ifdef VORN_LINTAR2
const BuildTexts kLintar2Texts = {
    "The Vorn Lintary v1p.07d...",
    "Usage: LintarP <TxFile1> <TxFile2> [/=] [/c] [Output_File]",
};
const Program kLintar2 = {kName, kHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &Main};
#else
const BuildTexts kLintarTexts = {
    "The Vorn Lintary v1.07d...",
    "Usage: Lintar <TxFile1> <TxFile2> [/=] [/c] [Output_File]",
};
const Program kLintar = {kName, kHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &Main};
#endif

}  // namespace vorn
