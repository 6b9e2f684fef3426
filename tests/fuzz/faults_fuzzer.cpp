// Fault rules and the wildcard matcher fed any text: the first line a rule list, the lines after
// it names. A list that parses checks every operation on every name; matching ignores the case
// of a-z, `*` matches every name, and a name without wildcards or a dot, as a mask, matches
// itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/dos_case.h"
#include "engine/dos/faults.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    lines.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  vorn::FaultRules rules;
  if (rules.Parse(lines[0])) {
    for (size_t i = 1; i < lines.size(); ++i) {
      for (vorn::FaultOp op : {vorn::FaultOp::kOpen, vorn::FaultOp::kRead, vorn::FaultOp::kCreate,
                               vorn::FaultOp::kWrite, vorn::FaultOp::kFind, vorn::FaultOp::kHold}) {
        const int code = rules.Check(op, lines[i]);
        FUZZ_CHECK(code >= 0 && code <= 255);
      }
    }
  } else {
    FUZZ_CHECK(rules.Empty());
  }
  const std::string_view mask = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view name = lines[i];
    const bool match = vorn::WildcardMatch(mask, name);
    FUZZ_CHECK(vorn::WildcardMatch(vorn::UpperDos(mask), Lower(name)) == match);
    FUZZ_CHECK(vorn::WildcardMatch("*", name));
    if (name.find_first_of("*?.") == std::string_view::npos) {
      FUZZ_CHECK(vorn::WildcardMatch(name, name));
    }
  }
  return 0;
}
