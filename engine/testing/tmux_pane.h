// A real terminal for a test: a tmux server of the test's own with one pane running a shell
// command, what the pane shows, keys typed into it, and waits for what it shows.
#pragma once

#include <string>

namespace vorn {

class TmuxPane {
 public:
  // A shell command for the end of a pane's command: it sets the pane's title, which Ended()
  // waits for. The title arrives through the terminal after everything written before it, so
  // once it is set the pane shows all that the programs before it wrote.
  static std::string EndMark();

  // What a pane's script runs, for a test that looks at a program's exit code and at the
  // terminal's settings before and after it.
  struct Script {
    std::string before{};              // shell lines first (a trap, say)
    std::string command{};             // the program's shell line
    std::string status = "$?";         // its exit code: "${PIPESTATUS[0]}" where it is piped on
    std::string code_file = "rc.txt";  // where that code is written
    std::string after{};               // shell lines after it is written
  };
  // Writes `dir`/run.sh: in `dir`, `before`, the terminal's settings (stty -g) to
  // stty-before.txt, `command`, its code to `code_file`, `after`, the settings to stty-after.txt
  // and EndMark(), then a sleep that keeps the pane open for capture. Returns the command that runs
  // the script with bash.
  static std::string WriteScript(const std::string& dir, const Script& script);

  // Starts the server, its socket in `dir` (so that parallel runs never meet; tmux leaves the
  // socket behind), with a pane of `columns` x `rows` running `command` through the shell.
  TmuxPane(const std::string& dir, const std::string& command, int columns, int rows);
  ~TmuxPane();  // ends the server
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool Started() const { return started_; }
  // Runs tmux with `args` (a shell command line) against this server: its output.
  std::string Tmux(const std::string& args) const;
  // The pane's text; `flags` are more capture-pane options ("-e", "-S -200").
  std::string Capture(const std::string& flags = "") const;
  // A tmux format of the pane ("#{cursor_x}"), without the line end.
  std::string Format(const std::string& format) const;
  // Types keys by their tmux names ("Up", "C-c", "Escape Escape").
  void Keys(const std::string& names) const;
  // Types `text` character by character.
  void Text(const std::string& text) const;
  // Gives the pane's window a new size.
  void Resize(int columns, int rows) const;

  // Waits until the pane shows `text`.
  bool Shows(const std::string& text) const;
  // Waits until a format of the pane has `value`.
  bool Reaches(const std::string& format, const std::string& value) const;
  // Waits until the pane's command has run EndMark().
  bool Ended() const;
  // Whether the pane's terminal reads its input by lines (canonical mode, as a shell leaves it)
  // rather than key by key; true also when that cannot be told.
  bool InLineMode() const;

 private:
  std::string tmux_;  // the tmux command line up to its arguments
  bool started_ = false;
};

}  // namespace vorn
