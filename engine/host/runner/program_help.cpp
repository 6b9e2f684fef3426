// The answers to --help and --version.
#include "engine/host/runner/program_help.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vorn {
namespace {

// The settings every program reads, around the program's own (after VORN_HEAP).
constexpr const char* kSettingsBefore =
    "Settings (environment):\n"
    "  VORN_DRIVE_C=DIR ...   the host directory of a drive letter (C: is / unless set)\n"
    "  VORN_ROWS=25|43|50     the screen height (default: the tallest that fits)\n"
    "  VORN_COLOURS=16|vga    the terminal's 16 colours or the exact VGA colours (default: vga\n"
    "                         where COLORTERM is truecolor or 24bit)\n";
// Kept apart from the first half because the VORN_HEAP line and the program's own settings go
// between the two.
constexpr const char* kSettingsAfter =
    "  VORN_SCREEN_DUMP=FILE  the screen's cells written to FILE at the end\n"
    "  VORN_TICK=N            for tests: a simulated clock, N hundredths a reading\n"
    "  VORN_FAULTS=RULES      for tests: file operations that fail (see the manual page)\n";

// Needs a non-null `program.about`, which AnswerHelpOrVersion checks before calling.
std::string HelpText(const Program& program) {
  const ProgramAbout& about = *program.about;
  std::string text = about.usage;
  text += '\n';
  text += kSettingsBefore;
  // Built at run time, unlike the constant lines around it, because it shows this program's own
  // heap size.
  text += "  VORN_HEAP=N            a heap of N bytes instead of " +
          std::to_string(program.heap_bytes) + "\n";
  text += about.own_settings;
  text += kSettingsAfter;
  text += "\nManual page: man ";
  text += program.name;
  text += " (in a build tree: man -l build/man/";
  text += program.name;
  text += ".1)\n";
  return text;
}

std::string VersionText(const Program& program) {
  const ProgramAbout& about = *program.about;
  // VORN_SUITE_VERSION is joined to its neighbours by the preprocessor's string concatenation, so
  // it has to be a string literal.
  return std::string(program.name) + " " + about.version + " (Vorn Engine " + about.engine_version +
         ")\nVorn console suite " VORN_SUITE_VERSION "\n";
}

}  // namespace

bool AnswerHelpOrVersion(const Program& program, int argc, char** argv, int* exit_code) {
  // A program without `about` treats --help like any other parameter. The null test matters
  // because a string_view cannot be made from a null pointer.
  if (!program.about || argc < 2 || !argv[1]) return false;
  // Only the first parameter is looked at, and only as a whole: "--help" in second place or
  // "--helpme" leaves the command line to the program.
  std::string_view first(argv[1]);
  std::string text;
  if (first == "--help" || first == "-h") {
    text = HelpText(program);
  } else if (first == "--version") {
    text = VersionText(program);
  } else {
    return false;
  }
  *exit_code = 0;
  // Cleared after the text is built, so that the value tested below comes from writing and not
  // from some earlier call.
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Output may sit in the stdio buffer, so a full disk can show only at this flush. The flush
  // stands before `&& written` so that it runs even after a short fwrite.
  written = std::fflush(stdout) == 0 && written;
  if (!written && errno != EPIPE) {
    std::fprintf(stderr, "%s: standard output: %s\n", program.name, std::strerror(errno));
    *exit_code = 1;
  }
  // True even when writing failed: the request was recognised, and the caller learns of the
  // failure from `*exit_code`.
  return true;
}

}  // namespace vorn
