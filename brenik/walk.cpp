// The directory walk of the test run: depth-first and post-order, so that every subdirectory's
// tree is tested before the directory's own files; a directory that cannot be listed is offered
// for retry, and each tested directory is shown in the "Local Tree" panel and logged.
#include <string>

#include "brenik/routines.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/search.h"
#include "engine/toolkit/frames.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

constexpr uint8_t kListAttrs = 55;  // read-only, hidden, system, directory, archive
// How often a failing step of a listing is tried again before the listing counts as ended.
constexpr int kStepRetries = 3;

bool ListingGoesOn(int code) {
  return code == 0 || code == kDosNoMoreFiles;
}

// Starts the subdirectory listing, offering the read error dialog while it fails; Esc there
// gives the directory's subdirectories up.
int StartListing(Brenik& b, const ShortStr& relative_path, SearchEntry& entry) {
  while (true) {
    FindFirst(TestPath(b, relative_path, "*.*"), kListAttrs, entry,
              FoundFiles::kLookedAtThenSearchedAgain);
    int code = SearchResult();
    if (ListingGoesOn(code)) return code;
    // The dialog names only the code; a user who does not see it is told which directory.
    std::string dir = TestPath(b, relative_path, "");
    TellAside("cannot list " + (dir.empty() ? std::string(".") : dir) + ": " +
              std::string(IoErrorMessage(code)) + " (error " + std::to_string(code) + ")");
    b.DialogBox.OpenFrame(13, 9, 55, 3, 15, 4, "Read Error " + IntToStr(code));
    TextAttr = 78;
    WriteQuestion("  Press [Esc] to Abort. Any other key to Retry...");
    Beep(500, 750);
    bool retry = ReadKeyCode() != kKeyEsc;
    b.DialogBox.CloseFrame();
    TextAttr = 31;
    if (!retry) return code;
  }
}

int StepListing(SearchEntry& entry) {
  for (int attempt = 0;; ++attempt) {
    FindNext(entry);
    int code = SearchResult();
    if (ListingGoesOn(code)) return code;
    if (attempt == kStepRetries) return kDosNoMoreFiles;
  }
}

}  // namespace

void TestDirectory(Brenik& b, const ShortStr& relative_path, const ShortStr& mask) {
  if (b.SubdirsOn) {
    SearchEntry entry;
    int code = StartListing(b, relative_path, entry);
    while (code == 0 && !b.CancelRun) {
      if (IsWalkedDirEntry(entry)) {
        TestDirectory(b, relative_path + entry.name + "\\", mask);
        Beep(3, 1000);
      }
      code = StepListing(entry);
    }
    EnterTreePanel(b);
    WriteText("\\");
    WriteText(relative_path);
    LeaveTreePanel(b);
    if (!b.CancelRun) ProtocolSubdirLine(b, relative_path);
  }
  TestFiles(b, relative_path, mask);
}

}  // namespace vorn
