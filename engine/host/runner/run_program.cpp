// Running a program on the host: the machine from VORN_* settings and the display.
#include "engine/host/runner/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/codec/cp437.h"
#include "engine/codec/dos_names.h"
#include "engine/host/clock/clocks.h"
#include "engine/host/ending/ending_signals.h"
#include "engine/host/console/frame_ticker.h"
#include "engine/host/console/plain_display.h"
#include "engine/host/runner/program_help.h"
#include "engine/host/posix/random_seed.h"
#include "engine/host/console/stream_keyboard.h"
#include "engine/host/console/terminal.h"
#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {

// The program whose settings are read: its name begins every message.
const char* g_program_name = "vorn";

[[noreturn]] void SettingError(const char* name, const char* what) {
  std::fprintf(stderr, "%s: %s %s\n", g_program_name, name, what);
  std::exit(2);
}

const char* Setting(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

uint64_t NumberSetting(const char* name, uint64_t fallback, uint64_t max) {
  const char* v = Setting(name);
  if (!v) return fallback;
  uint64_t n = 0;
  std::string_view text(v);
  auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n > max) {
    SettingError(name, "must be a whole number in range");
  }
  return n;
}

// VORN_COLOURS = 16 or vga; unset, the VGA colours where the terminal says that it takes
// 24-bit colour.
Palette ChoosePalette() {
  if (const char* colours = Setting("VORN_COLOURS")) {
    std::string_view value(colours);
    if (value == "16") return Palette::kTerminal16;
    if (value == "vga") return Palette::kVga;
    SettingError("VORN_COLOURS", "must be 16 or vga");
  }
  const char* colorterm = std::getenv("COLORTERM");
  std::string_view terminal_says(colorterm ? colorterm : "");
  return terminal_says == "truecolor" || terminal_says == "24bit" ? Palette::kVga
                                                                  : Palette::kTerminal16;
}

// A line the program said for the host, after its name, in UTF-8: its CP437 text is shown as
// the screen shows it, so no byte of it reaches a terminal as a control.
void WriteHostLine(const std::string& text) {
  std::string line = std::string(g_program_name) + ": ";
  AppendCp437Utf8(text, line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

[[noreturn]] void ScreenDumpError(const char* path, int error) {
  std::string what = std::string("cannot be written: ") + path + ": " + std::strerror(error);
  SettingError("VORN_SCREEN_DUMP", what.c_str());
}

// The screen dump's file, opened when the program starts but left as it is until the end, so
// that a name that cannot be written (a missing directory, a directory, no permission) stops the
// program before it runs, as every malformed setting does. A FIFO without a reader is refused
// rather than waited for.
int OpenScreenDump(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) ScreenDumpError(path, errno);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The visible cells, replacing what the file held; a write that fails (a full disk) is the
// setting's failure too.
void WriteScreenDump(const Screen& screen, int fd, const char* path) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    ScreenDumpError(path, errno);
  }
  size_t length = static_cast<size_t>(screen.Rows()) * Screen::kColumns * 2;
  const uint8_t* bytes = screen.Bytes();
  if (int error = posix::WriteAll(fd, bytes, length).error) ScreenDumpError(path, error);
  if (close(fd) != 0) ScreenDumpError(path, errno);
}

}  // namespace

int RunProgramOnHost(const Program& program, int argc, char** argv) {
  // A program started with standard input, output or error closed would otherwise get its own
  // files on those numbers, and read its keys from them.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  // Output to a pipe whose reader has gone fails like any other lost output instead of killing
  // the program before its files are flushed.
  signal(SIGPIPE, SIG_IGN);
  g_program_name = program.name;
  if (int code = 0; AnswerHelpOrVersion(program, argc, argv, &code)) return code;
  // Unset is 0 (the height chosen for the display); a value given must be one of the three.
  const bool rows_given = Setting("VORN_ROWS") != nullptr;
  int rows = static_cast<int>(NumberSetting("VORN_ROWS", 0, 50));
  if (rows_given && rows != 25 && rows != 43 && rows != 50) {
    SettingError("VORN_ROWS", "must be 25, 43 or 50");
  }
  auto heap = static_cast<uint32_t>(NumberSetting("VORN_HEAP", program.heap_bytes, 2147483647u));
  // A terminal that says it cannot address the cursor is shown the screen as plain text.
  bool terminal = isatty(STDOUT_FILENO) == 1 && TerminalAddressesCursor(std::getenv("TERM"));
  if (terminal) {
    rows = TerminalScreenRows(STDOUT_FILENO, rows);
  } else if (rows == 0) {
    rows = 25;
  }

  Machine machine(rows, heap);
  machine.hash_seed = HostRandomSeed();
  // The programs see the command line as DOS text, spelled as a directory listing spells
  // names, so that a name typed as the listing shows it reaches that file.
  for (int i = 0; i < argc; ++i) machine.params.push_back(DosParamFromHost(argv[i]));
  machine.params.resize(machine.params.empty() ? 1 : machine.params.size());
  machine.drives['C' - 'A'].assign(1, '/');
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("VORN_DRIVE_") + letter;
    if (const char* dir = Setting(name.c_str())) {
      std::string root(dir);
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      struct stat st;
      if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SettingError(name.c_str(), "must name an existing directory");
      }
      machine.drives[letter - 'A'] = root;
    }
  }
  if (const char* faults = Setting("VORN_FAULTS")) {
    if (!machine.faults.Parse(faults))
      SettingError("VORN_FAULTS",
                   "is not a comma-separated list of OP:MASK:CODE[:AFTER[:TIMES]] and "
                   "hold:MASK[:AFTER[:TIMES]] rules");
  }
  if (const char* cache = Setting("VORN_CACHE")) {
    if (std::string_view(cache) != "keep") SettingError("VORN_CACHE", "must be keep");
    machine.keep_cache = true;
  }
  if (const char* timing = Setting("VORN_TIMING")) {
    if (std::string_view(timing) != "fine") SettingError("VORN_TIMING", "must be fine");
    machine.fine_timer = true;
  }
  const Palette palette = ChoosePalette();

  const char* dump_path = Setting("VORN_SCREEN_DUMP");
  int dump_fd = dump_path ? OpenScreenDump(dump_path) : -1;

  std::unique_ptr<Clock> clock;
  if (Setting("VORN_TICK")) {
    clock = std::make_unique<SimulatedClock>(
        static_cast<uint32_t>(NumberSetting("VORN_TICK", 0, 8640000)));
  } else {
    clock = std::make_unique<RealClock>();
  }
  machine.clock = clock.get();

  // From here on a signal that ends the program first writes out what its files hold.
  EndingSignals ending_signals;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  PlainDisplay* plain = nullptr;
  if (terminal) {
    TerminalParts parts = OpenTerminal(machine.screen, STDOUT_FILENO, STDIN_FILENO, palette);
    display = std::move(parts.display);
    keyboard = std::move(parts.keyboard);
  } else {
    auto shown = std::make_unique<PlainDisplay>(machine.screen, STDOUT_FILENO, program.name,
                                                isatty(STDOUT_FILENO) == 1);
    plain = shown.get();
    display = std::move(shown);
  }
  if (!keyboard) keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
  machine.display = display.get();
  machine.keyboard = keyboard.get();
  machine.screen.SetObserver(display.get());

  int code;
  {
    FrameTicker ticker(machine, terminal);
    if (ticker.Running()) machine.ticker = &ticker;
    code = RunOn(machine, program);
    machine.ticker = nullptr;
  }

  display->Finish();
  machine.screen.SetObserver(nullptr);
  for (const std::string& line : machine.host_lines) WriteHostLine(line);
  // Output that could not be written is a failure even when the program itself ended well.
  if (plain && plain->Failure() != 0 && code == 0) code = plain->Failure();
  if (dump_fd >= 0) WriteScreenDump(machine.screen, dump_fd, dump_path);
  return code;
}

}  // namespace vorn
