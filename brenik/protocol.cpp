// The protocol file "Brenik.Txt": header, subdirectory and file lines, footer. Lines end in
// CR LF. A write that fails after the header stops the program with its I/O code; the runner
// then flushes what was written and gives the terminal back.
#include <string>

#include "brenik/routines.h"
#include "brenik/texts.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/system.h"

namespace vorn {
namespace {

constexpr const char* kProtocolName = "Brenik.Txt";

}  // namespace

void OpenProtocol(Brenik& b) {
  TextFile& p = b.Protocol;
  AssignText(p, kProtocolName);
  CreateText(p);
  WriteText(p, brenik_text::kTitle);
  WriteText(p, " Error Listing...");
  WriteLineEnd(p);
  WriteText(p, "Test ");
  WriteText(p, b.TestMask);
  WriteText(p, " in ");
  WriteText(p, TestDirName(b));
  WriteText(p, " directory");
  if (b.SubdirsOn) WriteText(p, " and subdirectories");
  WriteLineEnd(p);
  WriteLineEnd(p);
  int code = IoResult();
  if (code == 0) return;

  b.ProtocolOn = false;
  // The dialog says that the protocol failed; a user who does not see it is told why.
  TellAside(std::string("cannot write the protocol file ") + kProtocolName + ": " +
            std::string(IoErrorMessage(code)) + " (error " + std::to_string(code) + ")");
  b.DialogBox.OpenFrame(9, 9, 48, 3, 15, 4, "!");
  WriteQuestion("Error Writing Protocol File. Continue? [Esc]");
  if (ReadKeyCode() == kKeyEsc) b.CancelRun = true;
  b.DialogBox.CloseFrame();
}

void CloseProtocol(Brenik& b) {
  if (!b.ProtocolOn) return;
  TextFile& p = b.Protocol;
  WriteLineEnd(p);
  WriteText(p, "- End Of Listing -");
  WriteLineEnd(p);
  WriteText(p, "Tested ");
  WriteInt(p, b.TestedCount);
  WriteText(p, " files. Error files: ");
  WriteInt(p, b.ErrorCount);
  if (b.CancelRun) WriteText(p, "  Interrupted by User. Esc Pressed...");
  WriteLineEnd(p);
  CloseText(p);
  IoCheck();
}

void ProtocolSubdirLine(Brenik& b, const ShortStr& relative_path) {
  if (!b.ProtocolOn) return;
  WriteText(b.Protocol, "* SubDirectory: \\");
  WriteText(b.Protocol, relative_path);
  WriteLineEnd(b.Protocol);
  IoCheck();
}

void ProtocolFileStart(Brenik& b, const ShortStr& name) {
  if (!b.ProtocolOn) return;
  for (int pad = 12 - name.Length(); pad > 0; --pad) WriteChar(b.Protocol, ' ');
  WriteText(b.Protocol, name);
  WriteChar(b.Protocol, ' ');
  IoCheck();
}

void ProtocolFileEnding(Brenik& b, std::string_view ending) {
  if (!b.ProtocolOn) return;
  WriteText(b.Protocol, ending);
  WriteLineEnd(b.Protocol);
  IoCheck();
}

void ProtocolErrorEnding(Brenik& b, int code, std::string_view message) {
  if (!b.ProtocolOn) return;
  TextFile& p = b.Protocol;
  WriteText(p, " Error ");
  WriteInt(p, code);
  WriteText(p, ":  ");
  WriteText(p, message);
  WriteLineEnd(p);
  IoCheck();
}

}  // namespace vorn
