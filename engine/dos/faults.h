// Injected file-operation failures for tests: OP:MASK:CODE[:AFTER[:TIMES]] rules, comma
// separated. OP is open, read, create, write or find; MASK a DOS wildcard matched without case
// against the last name of the file or directory; AFTER (default 0) how many matching
// operations succeed first; TIMES (default: no end) how many fail after that. A rule
// hold:MASK[:AFTER[:TIMES]] instead holds block reads: such a read waits, as the read of a
// stalled device does, until a waiting key interrupts it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class FaultOp { kOpen, kRead, kCreate, kWrite, kFind, kHold };

class FaultRules {
 public:
  // Parses a rule list; false (and no rules) when it is malformed.
  bool Parse(std::string_view text);
  bool Empty() const { return rules_.empty(); }
  // Whether a rule holds reads (such a run needs the frame ticker to watch them).
  bool Holds() const;
  // The DOS code this operation on `name` (a DOS name, the last component) fails with, or 0;
  // for kHold, non-zero when the block read is held.
  int Check(FaultOp op, std::string_view name);

 private:
  struct Rule {
    FaultOp op;
    std::string mask;
    int code;
    uint32_t after;
    uint32_t times;  // 0: no end
    uint32_t seen = 0;
  };
  std::vector<Rule> rules_;
};

// DOS wildcard matching without case: `*` any run of characters, `?` exactly one, and `*.*`
// (like `*`) matches every name, with or without a dot. A name without a dot has an empty
// extension: a mask ending in `.*` also matches it without that ending, and one ending in `.`
// matches only such names.
bool WildcardMatch(std::string_view mask, std::string_view name);

// The last component of a DOS or host path (after the last `\`, `/` or `:`).
std::string_view LastName(std::string_view path);

}  // namespace vorn
