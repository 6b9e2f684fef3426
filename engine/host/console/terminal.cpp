// Terminal mode: the DOS screen drawn on the terminal, keys read raw from it.
#include "engine/host/console/terminal.h"

#include <string>
#include <string_view>

#include "engine/codec/fixed_text.h"
#include "engine/codec/renderer.h"
#include "engine/host/console/tty_keyboard.h"
#include "engine/host/console/tty_session.h"
#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {

// Between the waits for keys and the delays the frame ticker raises Screen::draw_due about 30
// times a second, so that a program writing thousands of times a second spends next to nothing
// on its terminal.
class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(const Screen& screen, int fd, Palette palette)
      : screen_(screen), fd_(fd), renderer_(palette) {
    if (!tty::Size(fd_, &columns_, &rows_)) {
      columns_ = Screen::kColumns;
      rows_ = screen_.Rows();
    }
    // Held from the start, so that drawing from the frame ticker's thread never allocates.
    frame_.reserve(Renderer::kMaxFrameBytes);
    tty::Install(fd_, screen_, palette);
    PushUp(frame_);
    Send();
    Draw();
  }
  ~TerminalDisplay() override { Finish(); }

  void Refresh() override { Draw(); }
  void DrawWaiting() override { Draw(); }
  void DrawDue() override { Draw(); }
  // At most one bell between two drawings: a screenful of BEL bytes rings once, not thousands
  // of times.
  void Bell() override {
    if (bell_rung_) return;
    bell_rung_ = true;
    posix::WriteAll(fd_, "\a", 1, posix::WhenFull::kWaitASecond);
  }
  void Finish() override;

 private:
  bool Fits() const { return columns_ >= Screen::kColumns && rows_ >= screen_.Rows(); }
  // Moves what the terminal shows up into its scrollback and leaves it blank.
  void PushUp(std::string& out) const {
    out += "\x1B[0m\x1B[" + std::to_string(rows_) + ";1H";
    out.append(static_cast<size_t>(rows_), '\n');
    out += "\x1B[H";
  }
  void Draw();
  void DrawFrame(bool resumed);
  void Send() {
    if (!frame_.empty()) {
      posix::WriteAll(fd_, frame_.data(), frame_.size(), posix::WhenFull::kWaitASecond);
    }
    frame_.clear();
  }

  const Screen& screen_;
  int fd_;
  int columns_ = 0, rows_ = 0;
  Renderer renderer_;
  std::string frame_;
  bool too_small_shown_ = false;
  bool bell_rung_ = false;  // since the last drawing
  bool finished_ = false;
};

void TerminalDisplay::Draw() {
  Screen::draw_due = false;
  bell_rung_ = false;
  if (finished_ || tty::Ending()) return;
  // A resume during a drawing leaves the drawing to it: part of the frame may have gone to the
  // shell's terminal, so it is drawn again.
  bool resumed = false;
  do {
    tty::SetDrawing(true);
    DrawFrame(resumed);
    tty::SetDrawing(false);
  } while ((resumed = tty::TakeResumed()));
}

void TerminalDisplay::DrawFrame(bool resumed) {
  resumed = tty::TakeResumed() || resumed;
  bool resized = tty::TakeResized();
  if (resumed || resized) tty::Size(fd_, &columns_, &rows_);
  if (!Fits()) {
    if (!too_small_shown_ || resumed || resized) {
      frame_ =
          "\x1B[0m\x1B[0 q\x1B[?25h\x1B[H\x1B[2JTerminal too small: " + std::to_string(columns_) +
          " x " + std::to_string(rows_) + ", needs 80 x " + std::to_string(screen_.Rows()) + ".";
      Send();
      too_small_shown_ = true;
      renderer_.Forget();
      tty::SetPromptRow(0);
    }
    return;
  }
  if (resumed) {
    // What the terminal shows is no longer what was drawn: the shell wrote on it, or the resume
    // drew the screen itself after pushing the shell's lines up.
    if (!tty::TakePushedUp()) PushUp(frame_);
    renderer_.Forget();
  } else if (resized || too_small_shown_) {
    frame_ += "\x1B[0m\x1B[H\x1B[2J";
    renderer_.Forget();
  }
  too_small_shown_ = false;
  renderer_.Render(screen_, frame_);
  Send();
  tty::SetPromptRow(screen_.CursorScreenRow());
}

void TerminalDisplay::Finish() {
  if (finished_) return;
  Draw();
  finished_ = true;
  if (Fits()) {
    tty::Leave(screen_.CursorScreenRow());
    return;
  }
  // The screen did not fit: it is printed as text, so that the user still sees how it ended.
  frame_.resize(Renderer::kMaxFrameBytes);
  FixedText text(frame_.data(), frame_.size());
  tty::AppendScreenAsText(screen_, text);
  frame_.resize(text.size());
  Send();
  tty::Leave(0);
}

}  // namespace

bool TerminalAddressesCursor(const char* term) {
  return term == nullptr || std::string_view(term) != "dumb";
}

int TerminalScreenRows(int out_fd, int requested) {
  if (requested != 0) return requested;
  int columns = 0, rows = 0;
  if (!tty::Size(out_fd, &columns, &rows)) return 25;
  for (int height : {50, 43, 25}) {
    if (rows >= height) return height;
  }
  return 25;
}

TerminalParts OpenTerminal(const Screen& screen, int out_fd, int in_fd, Palette palette) {
  TerminalParts parts;
  parts.display = std::make_unique<TerminalDisplay>(screen, out_fd, palette);
  if (tty::EnterRaw(in_fd)) {
    parts.keyboard = std::make_unique<TerminalKeyboard>(in_fd, parts.display.get());
  }
  return parts;
}

}  // namespace vorn
