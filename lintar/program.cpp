// The comparer as a program of the suite. Compiled once per build: VORN_LINTAR2 selects the
// protected-mode build, which differs only in its two texts and its heap.
#include "beadlist/startup.h"
#include "engine/toolkit/toolkit.h"
#include "lintar/lintar_main.h"
#include "lintar/programs.h"

namespace vorn {
namespace {

// Takes no argument so that its address fits the start-up list of the Program below, next to
// BeadlistStartUp; the banner variant is bound here.
void ToolkitStart() {
  ToolkitStartUp(BannerVariant::kV113Plus);
}

#ifdef VORN_LINTAR2
// A macro, not a constant, because the usage text joins it to its neighbouring string literals at
// compile time.
#define VORN_HOST_NAME "lintar2"
// The heap size moves the point where LoadSecondFile gives up the in-memory mode: after a line of
// 80 characters it needs a free block of 256 + 80 = 336 bytes.
constexpr uint32_t kHeapBytes = kProtectedModeHeapBytes;
constexpr const char* kVersion = "1p.07d";
#define VORN_BUILD_TEXTS kLintar2Texts
#define VORN_HEAP_WORDS                                                                  \
  "This is the protected-mode build: its heap of 256 MB holds far larger second files\n" \
  "than lintar's.\n"
#else
// Both branches must define the same five names, since the shared code below uses them without a
// further #ifdef.
#define VORN_HOST_NAME "lintar"
constexpr uint32_t kHeapBytes = kRealModeHeapBytes;
constexpr const char* kVersion = "1.07d";
#define VORN_BUILD_TEXTS kLintarTexts
#define VORN_HEAP_WORDS \
  "lintar2 is the same comparer with a heap of 256 MB, for far larger second files.\n"
#endif

// Passes no probe, so the run keeps its keyed hash and may map the second file. The texts are
// defined further down; their declarations in programs.h make them usable here.
void Main() {
  LintarMain(VORN_BUILD_TEXTS, SearchMethod::kIndexed);
}

constexpr ProgramAbout kAbout = {
    kVersion,
    "1.13+",
    "Usage: " VORN_HOST_NAME
    " TXFILE1 TXFILE2 [/=] [/c] [OUTPUT_FILE]\n"
    "       " VORN_HOST_NAME
    " --help | -h | --version\n"
    "Compares two text files line by line: writes the lines of TXFILE1 that are not in\n"
    "TXFILE2 (or, with /=, those that are), counts both and says whether the files are\n"
    "identical or in the same order. Lines end at CR, LF or CR LF.\n"
    "\n"
    "  TXFILE1 TXFILE2  DOS paths, quoted in the shell; a TXFILE2 ending in \\, / or : takes\n"
    "                   TXFILE1's name ('D:\\old\\')\n"
    "  /=               write the lines of TXFILE1 that are in TXFILE2\n"
    "  /c               ignore the case of the letters a-z\n"
    "  OUTPUT_FILE      write the result lines (CR LF) to this file instead of the screen\n"
    "Switches begin with / only: " VORN_HOST_NAME
    " A B -c writes its output to a file named -c.\n"
    "With fewer than two files it shows its own help (exit code 1).\n"
    "Keys: Esc stops the comparison.\n" VORN_HEAP_WORDS,
    "",
};

}  // namespace

#ifdef VORN_LINTAR2
const BuildTexts kLintar2Texts = {
    "The Vorn Lintary v1p.07d...",
    "Usage: LintarP <TxFile1> <TxFile2> [/=] [/c] [Output_File]",
};
// External linkage comes from the extern declaration in programs.h; a const at namespace scope
// would otherwise be local to this file and main.cpp could not link to it.
const Program kLintar2 = {
    VORN_HOST_NAME, kHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &Main, &kAbout};
#else
const BuildTexts kLintarTexts = {
    "The Vorn Lintary v1.07d...",
    "Usage: Lintar <TxFile1> <TxFile2> [/=] [/c] [Output_File]",
};
const Program kLintar = {
    VORN_HOST_NAME, kHeapBytes, {&BeadlistStartUp, &ToolkitStart}, &Main, &kAbout};
#endif

}  // namespace vorn
