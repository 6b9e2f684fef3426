// Reading the first file ahead of the comparison, in batches.
#include "lintar/first_file_ahead.h"

#include <new>

#include "engine/dos/system.h"

namespace vorn {

bool FirstFileAhead::RoomForALine() {
  // Each grows as a vector does, to twice its room, so that the room for one more line is not
  // more than the batch has already.
  auto room_for = [](auto& values, size_t more) {
    if (values.capacity() - values.size() < more) {
      values.reserve(std::max(2 * values.capacity(), values.size() + more));
    }
  };
  try {
    room_for(text_, ShortStr::kMaxLength);
    room_for(starts_, 1);
    room_for(hashes_, 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void FirstFileAhead::ReadBatch(TextFile& file) {
  text_.clear();
  starts_.assign(1, 0);
  hashes_.clear();
  next_ = 0;
  while (hashes_.size() < batch_lines_) {
    // Where the host has no memory for a further line, the batch ends before it (a batch that
    // cannot hold a single line ends the program, with 203).
    if (!RoomForALine()) {
      if (hashes_.empty()) throw std::bad_alloc();
      return;
    }
    const bool at_end = vorn::AtEnd(file);
    if (int code = IoResult()) {
      failed_ = Failed::kAtEnd;
      failure_code_ = code;
      return;
    }
    if (at_end) {
      file_ended_ = true;
      return;
    }
    const std::string_view line = ReadLineView(file);
    if (int code = IoResult()) {
      failed_ = Failed::kRead;
      failure_code_ = code;
      return;
    }
    // Hashed as kept: the text read in place may change under the program (a file that
    // shrinks), and the hash must be that of the text compared.
    const size_t start = text_.size();
    text_.insert(text_.end(), line.begin(), line.end());
    starts_.push_back(static_cast<uint32_t>(text_.size()));
    hashes_.push_back(
        hash_.Of(std::string_view(text_.data() + start, line.size()), case_sensitive_));
  }
}

bool FirstFileAhead::AtEnd(TextFile& file) {
  if (next_ < hashes_.size()) return false;
  if (failed_ == Failed::kAtEnd) FatalError(failure_code_);
  if (failed_ == Failed::kRead) return false;
  if (file_ended_) return true;
  ReadBatch(file);
  return AtEnd(file);
}

void FirstFileAhead::Read(ShortStr& line) {
  if (next_ == hashes_.size()) FatalError(failure_code_);
  const uint32_t length = starts_[next_ + 1] - starts_[next_];
  // A batch of empty lines has no text at all.
  if (length) {
    line = std::string_view(text_.data() + starts_[next_], length);
  } else {
    line = ShortStr();
  }
  ++next_;
}

}  // namespace vorn
