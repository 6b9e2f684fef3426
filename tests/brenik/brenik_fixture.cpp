/*
 * Runs the program inside a simulated machine and keeps what it showed. Start builds the machine
 * and puts a SnapshotKeyboard in front of its keyboard, so each key read first copies the screen
 * into shots. Run then executes the program, and the tests read the outcome from the last copy,
 * the final screen or the protocol file in the working directory.
 */
#include "tests/brenik/brenik_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {

uint8_t SnapshotKeyboard::ReadKeyCode() {
  shots.push_back(tm_.machine->screen);
  return tm_.keyboard.ReadKeyCode();
}

void BrenikTest::SetUp() {
  temp_.Dir("data");
  temp_.Dir("work");
  in_work_.emplace(work_);
}

void BrenikTest::Start(int rows, uint32_t tick) {
  tm_ = std::make_unique<TestMachine>(rows, kRealModeHeapBytes, tick);
  tm_->machine->drives['D' - 'A'] = data_;
  // The wrapper holds a reference to the machine, so each new machine needs a new wrapper.
  keys_ = std::make_unique<SnapshotKeyboard>(*tm_);
  tm_->machine->keyboard = keys_.get();
}

void BrenikTest::MakeFile(const std::string& relative, size_t size) {
  temp_.File("data/" + relative, static_cast<int64_t>(size));
}

void BrenikTest::MakeDir(const std::string& relative) {
  temp_.Dir("data/" + relative);
}

void BrenikTest::ClearData() {
  std::filesystem::remove_all(data_);
  std::filesystem::create_directory(data_);
}

int BrenikTest::Run(const std::vector<std::string>& args) {
  // A machine from an earlier Start is kept, along with its settings and typed keys.
  if (!tm_) Start();
  return tm_->Run(kBrenik, args);
}

const Screen& BrenikTest::Credits() const {
  // Static, so that the returned reference outlives the call.
  static const Screen blank;
  if (!keys_ || keys_->shots.empty()) {
    ADD_FAILURE() << "the program read no key: there is no snapshot";
    return blank;
  }
  return keys_->shots.back();
}

std::string BrenikTest::Text(const Screen& s, int col, int row, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) text += static_cast<char>(s.At(c, row).ch);
  return text;
}

std::vector<std::string> BrenikTest::ProtocolLines() const {
  std::ifstream in(work_ + "/Brenik.Txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      // An unterminated rest is marked, so "a\r\nb" gives "a" and "b<no CR LF>" and cannot equal
      // an expected line.
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool BrenikTest::ProtocolExists() const {
  return std::filesystem::exists(work_ + "/Brenik.Txt");
}

std::vector<std::string> BrenikTest::FinalLines() const {
  std::vector<std::string> lines;
  std::stringstream text(tm_->PlainText());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace vorn
