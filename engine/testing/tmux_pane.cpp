// TmuxPane: a tmux server on a socket of its own, driven through the tmux command line.
#include "engine/testing/tmux_pane.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "engine/testing/shell.h"
#include "engine/testing/wait_for.h"

namespace vorn {
namespace {

constexpr const char* kSession = "t";
constexpr const char* kEndTitle = "vorn-pane-ended";

// Gone, or a zombie that a parent which does not reap (some containers' init) may leave.
bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t end = stat.rfind(") ");
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z';
}

}  // namespace

std::string TmuxPane::EndMark() {
  return std::string("printf '\\033]2;%s\\033\\\\' ") + kEndTitle;
}

std::string TmuxPane::WriteScript(const std::string& dir, const Script& script) {
  const std::string path = dir + "/run.sh";
  std::ofstream(path) << "cd " << ShellQuoted(dir) << "\n"
                      << script.before << "stty -g > stty-before.txt\n"
                      << script.command << "\n"
                      << "echo " << script.status << " > " << script.code_file << "\n"
                      << script.after << "stty -g > stty-after.txt\n"
                      << EndMark() << "\n"
                      << "exec sleep 60\n";
  return "bash " + ShellQuoted(path);
}

TmuxPane::TmuxPane(const std::string& dir, const std::string& command, int columns, int rows)
    : tmux_("tmux -S " + ShellQuoted(dir + "/tmux.socket") + " -f /dev/null ") {
  std::string start = tmux_ + "new-session -d -s " + kSession + " -x " + std::to_string(columns) +
                      " -y " + std::to_string(rows) + " " + ShellQuoted(command) + " 2>&1";
  started_ = RunShell(start).exit_code == 0;
}

// kill-server returns before the server has gone, and a server started on the same socket while
// the old one is still ending meets it and fails ("server exited unexpectedly"): so this waits
// for the old server's process to be gone.
TmuxPane::~TmuxPane() {
  std::string pid = Tmux("display-message -p '#{pid}'");
  Tmux("kill-server");
  pid_t server = static_cast<pid_t>(std::atol(pid.c_str()));
  if (server > 0) WaitFor([&] { return ProcessGone(server); });
}

std::string TmuxPane::Tmux(const std::string& args) const {
  return RunShell(tmux_ + args + " 2>&1").out;
}

std::string TmuxPane::Capture(const std::string& flags) const {
  return Tmux("capture-pane -p " + flags + " -t " + kSession);
}

std::string TmuxPane::Format(const std::string& format) const {
  std::string s =
      Tmux("display-message -p -t " + std::string(kSession) + " " + ShellQuoted(format));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void TmuxPane::Keys(const std::string& names) const {
  Tmux("send-keys -t " + std::string(kSession) + " " + names);
}

void TmuxPane::Text(const std::string& text) const {
  Tmux("send-keys -t " + std::string(kSession) + " -l " + ShellQuoted(text));
}

void TmuxPane::Resize(int columns, int rows) const {
  Tmux("resize-window -t " + std::string(kSession) + " -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
}

bool TmuxPane::Shows(const std::string& text) const {
  return WaitFor([&] { return Capture().find(text) != std::string::npos; });
}

bool TmuxPane::Reaches(const std::string& format, const std::string& value) const {
  return WaitFor([&] { return Format(format) == value; });
}

bool TmuxPane::Ended() const {
  return Reaches("#{pane_title}", kEndTitle);
}

bool TmuxPane::InLineMode() const {
  int fd = open(Format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  termios settings;
  bool by_line = tcgetattr(fd, &settings) != 0 || (settings.c_lflag & ICANON) != 0;
  close(fd);
  return by_line;
}

}  // namespace vorn
