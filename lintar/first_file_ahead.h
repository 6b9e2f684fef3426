// The first file read a batch of lines ahead of the comparison, with the hash of each line's
// key, so that the look-ups of the lines to come can ask for their memory early. The pass sees
// the file as if it were read line by line: a read or end test that fails ends the batch, and
// its code becomes the fatal error when the pass reaches the point where it happened.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/cells/short_str.h"
#include "engine/dos/files.h"
#include "lintar/line_key.h"

namespace vorn {

class FirstFileAhead {
 public:
  // Batches of up to `batch_lines` lines, hashed by `hash` (which must outlive this).
  FirstFileAhead(const LineHash& hash, bool case_sensitive, size_t batch_lines)
      : hash_(hash), case_sensitive_(case_sensitive), batch_lines_(batch_lines) {}

  // Whether the file has no line left; reads the next batch when none is buffered.
  bool AtEnd(TextFile& file);
  // The next line, and its hash; pre: AtEnd was false.
  void Read(ShortStr& line);
  uint64_t Hash() const { return hashes_[next_ - 1]; }

  // The batch as a whole: whether the next line read is its first, its lines and their
  // hashes, and the place in it of the line read last.
  bool BatchStarts() const { return next_ == 0; }
  size_t BatchLines() const { return hashes_.size(); }
  std::string_view TextAt(size_t i) const {
    return {text_.data() + starts_[i], starts_[i + 1] - starts_[i]};
  }
  uint64_t HashAt(size_t i) const { return hashes_[i]; }
  // The hashes of up to `count` lines from line `from` of the batch on.
  std::span<const uint64_t> HashesFrom(size_t from, size_t count) const {
    if (from >= hashes_.size()) return {};
    return std::span<const uint64_t>(hashes_).subspan(from, std::min(count, hashes_.size() - from));
  }
  size_t Place() const { return next_ - 1; }

 private:
  enum class Failed { kNo, kAtEnd, kRead };
  void ReadBatch(TextFile& file);
  // Makes room for one more line of the batch; false when the host cannot give it.
  bool RoomForALine();

  const LineHash& hash_;
  bool case_sensitive_;
  size_t batch_lines_;
  std::vector<char> text_;        // the batch's lines one after another
  std::vector<uint32_t> starts_;  // line i is text_[starts_[i], starts_[i + 1])
  std::vector<uint64_t> hashes_;
  size_t next_ = 0;  // the next line to read
  bool file_ended_ = false;
  Failed failed_ = Failed::kNo;
  int failure_code_ = 0;
};

}  // namespace vorn
