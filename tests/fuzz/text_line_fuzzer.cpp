// The text line reader fed any file: the lines ReadLine reads are those of a plain model of the
// DOS rules (a line ends at CR, LF or CR LF; the first 255 characters of it are kept; a Ctrl-Z
// or the end of the file ends the text), SkipLines counts as many, and LineAt at each line's
// TextPosition reads that line again, from the buffer and from the file mapped. The first byte
// of the input picks a repetition count, so that short inputs also make files that cross the
// reader's buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cells/short_str.h"
#include "engine/dos/files.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<std::string> ModelLines(std::string_view text) {
  const size_t ctrl_z = text.find('\x1A');
  if (ctrl_z != std::string_view::npos) text = text.substr(0, ctrl_z);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, std::min<size_t>(end - at, vorn::ShortStr::kMaxLength)));
    at = end;
    if (at < text.size()) at += text.substr(at, 2) == "\r\n" ? 2 : 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // For the whole process, and removed as it ends.
  static const vorn::TempDir dir;
  static vorn::TestMachine tm;
  tm.machine->drives['D' - 'A'] = dir.Root();
  if (size == 0) return 0;
  const std::string_view unit(reinterpret_cast<const char*>(data + 1), size - 1);
  // Up to 2^17 times, and never past 1 MiB.
  const size_t wanted = data[0] < 250 ? 1 : size_t{1} << (data[0] - 238);
  const size_t most = std::max<size_t>(1, (size_t{1} << 20) / (unit.size() + 1));
  const size_t repeats = std::min(wanted, most);
  std::string content;
  for (size_t i = 0; i < repeats; ++i) content += unit;
  dir.Write("in.txt", content);

  vorn::MachineScope scope(*tm.machine);
  const std::vector<std::string> model = ModelLines(content);
  vorn::TextFile file;
  vorn::AssignText(file, "D:\\in.txt");
  vorn::OpenText(file);
  FUZZ_CHECK(vorn::IoResult() == 0);
  std::vector<std::string> read;
  std::vector<uint64_t> positions;
  vorn::ShortStr line;
  while (!vorn::AtEnd(file) && read.size() <= model.size()) {
    positions.push_back(vorn::TextPosition(file));
    vorn::ReadLine(file, line);
    read.push_back(line.Str());
  }
  FUZZ_CHECK(vorn::IoResult() == 0);
  FUZZ_CHECK(read == model);
  for (bool mapped : {false, true}) {
    if (mapped && !vorn::MapForPositions(file)) break;
    for (size_t i = 0; i < read.size(); i += 1 + read.size() / 64) {
      FUZZ_CHECK(std::string(vorn::LineAt(file, positions[i])) == read[i]);
    }
  }
  vorn::CloseText(file);

  vorn::OpenText(file);
  FUZZ_CHECK(vorn::SkipLines(file, static_cast<uint32_t>(model.size() + 1)) == model.size());
  FUZZ_CHECK(vorn::AtEnd(file));
  vorn::CloseText(file);
  FUZZ_CHECK(vorn::IoResult() == 0);
  return 0;
}
