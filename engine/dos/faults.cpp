// The fault rules of VORN_FAULTS and the DOS wildcard matcher they share with the search.
#include "engine/dos/faults.h"

#include <charconv>

#include "engine/codec/dos_case.h"
#include "engine/codec/path_separators.h"

namespace vorn {
namespace {

// The whole field must be decimal digits that fit 32 bits: a sign, a space, an overflow or
// trailing text fails it. `out` can be changed even then, as "12x" stores 12 before the end check
// fails.
bool ParseNumber(std::string_view text, uint32_t* out) {
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

namespace {

// Iterative glob with one backtrack point: linear for masks with a single star, quadratic at
// worst, never recursive.
bool Glob(std::string_view mask, std::string_view name) {
  // `star` is the last star met and `resume` the place in the name where its run ends. For "*.TXT"
  // on "A.B.TXT", the first dot matches but T against B fails, so the run grows until it covers
  // "A.B".
  size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || DosUpper(mask[m]) == DosUpper(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Only stars can match nothing, so anything else left in the mask is a mismatch.
  return m == mask.size();
}

}  // namespace

bool WildcardMatch(std::string_view mask, std::string_view name) {
  if (mask == "*.*" || mask == "*") return true;
  if (Glob(mask, name)) return true;
  // As on DOS, a name without an extension has an empty one: "README.*" finds README, and
  // "*." finds exactly the names without a dot.
  bool dotless = name.find('.') == std::string_view::npos;
  if (dotless && mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
    return Glob(mask.substr(0, mask.size() - 2), name);
  }
  if (dotless && mask.size() >= 2 && mask.back() == '.') {
    return Glob(mask.substr(0, mask.size() - 1), name);
  }
  return false;
}

// A path that ends in a separator gives an empty name.
std::string_view LastName(std::string_view path) {
  size_t cut = path.find_last_of(kDirectoryPartEnds);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool FaultRules::Parse(std::string_view text) {
  rules_.clear();
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    std::vector<std::string_view> fields;
    while (true) {
      size_t colon = item.find(':');
      fields.push_back(item.substr(0, colon));
      if (colon == std::string_view::npos) break;
      item = item.substr(colon + 1);
    }
    Rule rule{};
    if (fields[0] == "hold") {
      // No code: the fields after the mask stand one place earlier.
      if (fields.size() < 2) return rules_.clear(), false;
      // "hold:*.DAT:2:1" becomes hold, *.DAT, 1, 2, 1, so the checks below serve both forms. The 1
      // only has to be non-zero for Check to report the hold.
      fields.insert(fields.begin() + 2, "1");
    }
    if (fields.size() < 3 || fields.size() > 5) return rules_.clear(), false;
    if (fields[0] == "hold")
      rule.op = FaultOp::kHold;
    else if (fields[0] == "open")
      rule.op = FaultOp::kOpen;
    else if (fields[0] == "read")
      rule.op = FaultOp::kRead;
    else if (fields[0] == "create")
      rule.op = FaultOp::kCreate;
    else if (fields[0] == "write")
      rule.op = FaultOp::kWrite;
    else if (fields[0] == "find")
      rule.op = FaultOp::kFind;
    else
      return rules_.clear(), false;
    rule.mask = std::string(fields[1]);
    uint32_t code = 0;
    // Code 0 is refused because Check returns 0 for an operation that goes ahead.
    if (!ParseNumber(fields[2], &code) || code == 0 || code > 255) return rules_.clear(), false;
    rule.code = static_cast<int>(code);
    if (fields.size() > 3 && !ParseNumber(fields[3], &rule.after)) return rules_.clear(), false;
    // An explicit 0 is refused, since 0 stands for a rule without an end.
    if (fields.size() > 4 && (!ParseNumber(fields[4], &rule.times) || rule.times == 0)) {
      return rules_.clear(), false;
    }
    rules_.push_back(rule);
  }
  return true;
}

// Counters are not consulted, so a hold rule that is used up still counts.
bool FaultRules::Holds() const {
  for (const Rule& rule : rules_) {
    if (rule.op == FaultOp::kHold) return true;
  }
  return false;
}

// With "read:*.DAT:5:2:3" the matching reads 0 and 1 pass, 2 to 4 give 5, and later ones pass
// again. A rule that lets the operation pass has still counted it, and the next rules are tried;
// the first that fires ends the search, so the rules after it do not count that operation.
int FaultRules::Check(FaultOp op, std::string_view name) {
  for (Rule& rule : rules_) {
    if (rule.op != op || !WildcardMatch(rule.mask, name)) continue;
    uint32_t index = rule.seen++;
    if (index < rule.after) continue;
    if (rule.times != 0 && index - rule.after >= rule.times) continue;
    return rule.code;
  }
  return 0;
}

}  // namespace vorn
