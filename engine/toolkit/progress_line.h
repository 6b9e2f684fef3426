// The walker's progress line: the path of the entry met, then "Files/Dirs: " with the file and
// directory counts at column 56, rewritten for every entry a walk meets, the path cut where it
// would reach the counts so that the line never wraps its window. Each line leaves the cells and
// cursor that writing it step by step leaves; what it costs is mostly what changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/short_str.h"

namespace vorn {

class ProgressLine {
 public:
  // The line for P, the directory part `dir` followed by `name`, in the current window's cursor
  // row, with `files` and `dirs` counted so far. `plain_dir`: `dir` holds no byte the console
  // acts on (bell, backspace, line feed, carriage return).
  void Show(const ShortStr& dir, bool plain_dir, const ShortStr& name, uint32_t files,
            uint32_t dirs);

 private:
  // A count right-aligned in its field, as last shown.
  struct Field {
    bool shown = false;
    uint32_t value = 0;
    int length = 0;
    char text[16];
  };
  static void Update(Field& field, uint32_t value, int width);
  Field files_, dirs_;
};

// Whether `text` holds a byte the console acts on.
bool HasControlByte(std::string_view text);

}  // namespace vorn
