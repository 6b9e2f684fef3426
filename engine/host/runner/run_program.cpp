// Running a program on the host: the machine from VORN_* settings and the display.
#include "engine/host/runner/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/codec/cp437.h"
#include "engine/codec/dos_names.h"
#include "engine/host/clock/clocks.h"
#include "engine/host/console/choose_display.h"
#include "engine/host/console/frame_ticker.h"
#include "engine/host/console/plain_display.h"
#include "engine/host/ending/ending_signals.h"
#include "engine/host/posix/random_seed.h"
#include "engine/host/posix/write_all.h"
#include "engine/host/runner/host_settings.h"
#include "engine/host/runner/program_help.h"

namespace vorn {
namespace {

// The program whose settings are read: its name begins every message.
const char* g_program_name = "vorn";

[[noreturn]] void SettingFails(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "%s: %s %s\n", g_program_name, name.c_str(), what.c_str());
  std::exit(2);
}

// A program started with standard input, output or error closed would otherwise get its own
// files on those numbers, and read its keys from them or write its screen into them. A closed
// input reads as empty; a closed output or error is held by a descriptor that cannot be
// written, so that writing to it still fails as writing to the closed one would (EBADF) and the
// program says so instead of reporting output nobody got.
void OpenMissingStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDONLY);
  }
}

// A line the program said for the host, after its name, in UTF-8: its CP437 text is shown as
// the screen shows it, so no byte of it reaches a terminal as a control.
void WriteHostLine(const std::string& text) {
  std::string line = std::string(g_program_name) + ": ";
  AppendCp437Utf8(text, line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

[[noreturn]] void ScreenDumpError(const std::string& path, int error) {
  SettingFails("VORN_SCREEN_DUMP", "cannot be written: " + path + ": " + std::strerror(error));
}

// The screen dump's file, opened when the program starts but left as it is until the end, so
// that a name that cannot be written (a missing directory, a directory, no permission) stops the
// program before it runs, as every malformed setting does. A FIFO without a reader is refused
// rather than waited for.
int OpenScreenDump(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) ScreenDumpError(path, errno);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The visible cells, replacing what the file held; a write that fails (a full disk) is the
// setting's failure too.
void WriteScreenDump(const Screen& screen, int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    ScreenDumpError(path, errno);
  }
  size_t length = static_cast<size_t>(screen.Rows()) * Screen::kColumns * 2;
  const uint8_t* bytes = screen.Bytes();
  if (int error = posix::WriteAll(fd, bytes, length).error) ScreenDumpError(path, error);
  if (close(fd) != 0) ScreenDumpError(path, errno);
}

// The machine's command line, drives and switches from the settings.
void SetUpMachine(Machine& machine, const HostSettings& settings, int argc, char** argv) {
  machine.hash_seed = HostRandomSeed();
  // The programs see the command line as DOS text, spelled as a directory listing spells
  // names, so that a name typed as the listing shows it reaches that file.
  for (int i = 0; i < argc; ++i) machine.params.push_back(DosParamFromHost(argv[i]));
  machine.params.resize(machine.params.empty() ? 1 : machine.params.size());
  machine.drives = settings.drives;
  if (!settings.faults.empty()) machine.faults.Parse(settings.faults);
  machine.keep_cache = settings.keep_cache;
  machine.fine_timer = settings.fine_timer;
}

std::unique_ptr<Clock> MakeClock(const HostSettings& settings) {
  if (settings.tick) return std::make_unique<SimulatedClock>(*settings.tick);
  return std::make_unique<RealClock>();
}

// Runs the program with the frame ticker watching it.
int RunTicked(Machine& machine, const Program& program, bool terminal) {
  FrameTicker ticker(machine, terminal);
  if (ticker.Running()) machine.ticker = &ticker;
  int code = RunOn(machine, program);
  machine.ticker = nullptr;
  return code;
}

// The settings, the machine, its console, the run and what follows it.
int RunWithHost(const Program& program, int argc, char** argv) {
  // Output to a pipe whose reader has gone fails like any other lost output instead of killing
  // the program before its files are flushed.
  signal(SIGPIPE, SIG_IGN);
  g_program_name = program.name;
  if (int code = 0; AnswerHelpOrVersion(program, argc, argv, &code)) return code;
  HostSettings settings;
  if (auto error = ParseHostSettings(EnvironmentSettings(), program.heap_bytes, &settings)) {
    SettingFails(error->name, error->what);
  }
  const bool terminal = ShowsTerminal();
  Machine machine(ScreenRows(terminal, settings.rows), settings.heap_bytes);
  SetUpMachine(machine, settings, argc, argv);
  const int dump_fd = settings.screen_dump.empty() ? -1 : OpenScreenDump(settings.screen_dump);
  std::unique_ptr<Clock> clock = MakeClock(settings);
  machine.clock = clock.get();

  // From here on a signal that ends the program first writes out what its files hold.
  EndingSignals ending_signals;
  HostConsole console = OpenHostConsole(machine.screen, terminal,
                                        ChoosePalette(settings.palette), program.name);
  machine.display = console.display.get();
  machine.keyboard = console.keyboard.get();
  machine.screen.SetObserver(console.display.get());
  int code = RunTicked(machine, program, terminal);
  console.display->Finish();
  machine.screen.SetObserver(nullptr);

  for (const std::string& line : machine.host_lines) WriteHostLine(line);
  // Output that could not be written is a failure even when the program itself ended well.
  if (console.plain && console.plain->Failure() != 0 && code == 0) code = console.plain->Failure();
  if (dump_fd >= 0) WriteScreenDump(machine.screen, dump_fd, settings.screen_dump);
  return code;
}

}  // namespace

int RunProgramOnHost(const Program& program, int argc, char** argv) {
  OpenMissingStandardFiles();
  try {
    return RunWithHost(program, argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory the host does not give before the program runs or after it (the display's
    // buffers, the machine itself): inside the run it ends with Runtime error 203, and so it
    // does here, said on standard error once the terminal is given back.
    static const char kText[] = ": not enough memory (Runtime error 203)\n";
    (void)!write(STDERR_FILENO, program.name, std::strlen(program.name));
    (void)!write(STDERR_FILENO, kText, sizeof kText - 1);
    return 203;
  }
}

}  // namespace vorn
