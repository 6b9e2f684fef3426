// The in-process test machine: scripted keys, the simulated clock, the display that records what
// scrolls off, and the screen read back as text.
#include "engine/testing/test_machine.h"

#include <optional>

#include "engine/codec/key_codes.h"
#include "engine/host/console/frame_ticker.h"
#include "engine/host/console/plain_display.h"

namespace vorn {

// Runs programs against scripted devices and reads back the result. The constructor wires the
// keyboard, clock and display into the machine; a test then queues keys, calls Run and looks at
// the screen text. Keys leave one queue from the front, so a key that is not there yet also holds
// back those behind it.
bool ScriptKeyboard::KeyWaiting() {
  ++polls;
  if (keys.empty()) return false;
  if (keys.front().during_hold && machine->reads_held.load() < keys.front().polls_before) {
    return false;
  }
  if (keys.front().during_hold) return true;
  if (keys.front().polls_before > 0) {
    --keys.front().polls_before;
    return false;
  }
  return true;
}

// Takes the front key at once, even one that KeyWaiting would still deny. With an empty queue it
// answers Esc instead of blocking.
uint8_t ScriptKeyboard::ReadKeyCode() {
  if (keys.empty()) {
    ++waits_at_end;
    return kKeyEsc;
  }
  uint8_t code = keys.front().code;
  keys.pop_front();
  return code;
}

void TestMachine::RecordingDisplay::RowScrolledOff(const Cell* row) {
  lines.push_back(PlainDisplay::RowText(row));
}

void TestMachine::RecordingDisplay::Aside(std::string_view text, bool question) {
  asides.push_back((question ? "? " : "! ") + std::string(text));
}

TestMachine::TestMachine(int rows, uint32_t heap_bytes, uint32_t tick_hundredths)
    : machine(std::make_unique<Machine>(rows, heap_bytes)),
      clock(tick_hundredths),
      display_(std::make_unique<RecordingDisplay>()) {
  machine->params = {"PROGRAM"};
  machine->drives['C' - 'A'].assign(1, '/');
  // The machine keeps the addresses of members of this object, so the object must stay where it
  // was built.
  machine->keyboard = &keyboard;
  keyboard.machine = machine.get();
  machine->clock = &clock;
  machine->display = display_.get();
  machine->screen.SetObserver(display_.get());
}

void TestMachine::Keys(const std::string& codes) {
  for (char c : codes) keyboard.keys.push_back({static_cast<uint8_t>(c), 0});
}

void TestMachine::KeyAfterPolls(uint8_t code, uint32_t polls) {
  keyboard.keys.push_back({code, polls});
}

// Two calls store 1 and 2, so the second key waits until reads_held reaches 2.
void TestMachine::KeyDuringHold(uint8_t code) {
  // For such a key, polls_before counts the held reads that must have begun.
  keyboard.keys.push_back({code, ++holds_typed_, true});
}

int TestMachine::Run(const Program& program, const std::vector<std::string>& args) {
  // Keeps only the program name, so arguments of an earlier run do not carry over.
  machine->params.resize(1);
  machine->params.insert(machine->params.end(), args.begin(), args.end());
  std::optional<FrameTicker> ticker;
  if (machine->faults.Holds()) {
    ticker.emplace(*machine, false);
    if (ticker->Running()) machine->ticker = &*ticker;
  }
  int code = RunOn(*machine, program);
  // The ticker is local to this call, so the machine must drop its pointer before the return
  // destroys it.
  machine->ticker = nullptr;
  return code;
}

std::string TestMachine::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= Screen::kColumns; ++c) text += static_cast<char>(machine->screen.At(c, row).ch);
  return text;
}

// Only blank rows at the bottom are dropped: text in rows 1 and 3 gives three lines, the second
// empty.
std::string TestMachine::PlainText() const {
  const Screen& s = machine->screen;
  int last = s.Rows();
  while (last > 0 && PlainDisplay::RowText(s.Row(last)).empty()) --last;
  std::string text;
  for (int r = 1; r <= last; ++r) text += PlainDisplay::RowText(s.Row(r)) + "\n";
  return text;
}

}  // namespace vorn
