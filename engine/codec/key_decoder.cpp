// The key decoder: terminal bytes and their arrival times into DOS key codes.
#include "engine/codec/key_decoder.h"

#include <string_view>

#include "engine/codec/cp437.h"
#include "engine/codec/key_codes.h"

namespace vorn {
namespace {

// Longest escape sequence taken for one; anything longer is not a key.
constexpr size_t kMaxSequence = 32;

// The key of a final letter, as in CSI A or SS3 A (xterm, tmux, rxvt, the Linux console); 0
// when no key ends in it.
uint8_t ScanOfLetter(char final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
      return kScanF1;
    case 'Q':
      return kScanF1 + 1;
    case 'R':
      return kScanF1 + 2;
    case 'S':
      return kScanF1 + 3;
    case 'Z':
      return kScanShiftTab;
    default:
      return 0;
  }
}

// The key of CSI n ~ (VT220 style), 0 for an unknown n.
uint8_t ScanOfNumber(int n) {
  switch (n) {
    case 1:  // tmux and the Linux console send Home as 1~
    case 7:  // rxvt
      return kScanHome;
    case 4:  // tmux and the Linux console send End as 4~
    case 8:  // rxvt
      return kScanEnd;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:  // F1-F5 of rxvt and old xterm
      return static_cast<uint8_t>(kScanF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:  // F6-F10
      return static_cast<uint8_t>(kScanF1 + 5 + n - 17);
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

constexpr bool IsParameter(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
constexpr bool IsIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
constexpr bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The first number of a parameter string ("15;5" gives 15), -1 when there is none.
int FirstNumber(std::string_view params) {
  int n = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 1000) return -1;
  }
  return n;
}

}  // namespace

void KeyDecoder::Feed(const char* bytes, size_t length, uint64_t now_ms) {
  Tick(now_ms);
  if (pending_.empty()) pending_since_ms_ = now_ms;
  pending_.append(bytes, length);
  Decode(now_ms);
}

void KeyDecoder::Tick(uint64_t now_ms) {
  if (pending_.empty() || now_ms - pending_since_ms_ < kLoneEscMs) return;
  if (static_cast<uint8_t>(pending_[0]) == kKeyEsc) {
    // An Esc that nothing completed: the key itself, and what followed it plain keys.
    keys_.push_back(kKeyEsc);
    pending_.erase(0, 1);
    Decode(now_ms);
  }
  // A UTF-8 character that never completed is dropped.
  pending_.clear();
}

int KeyDecoder::MsUntilTimeout(uint64_t now_ms) const {
  if (pending_.empty()) return -1;
  uint64_t waited = now_ms - pending_since_ms_;
  return waited >= kLoneEscMs ? 0 : static_cast<int>(kLoneEscMs - waited);
}

uint8_t KeyDecoder::NextKey() {
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Decode(uint64_t now_ms) {
  while (!pending_.empty()) {
    size_t taken = DecodeOne();
    if (taken == 0) return;
    pending_.erase(0, taken);
    pending_since_ms_ = now_ms;  // what is left started arriving with these bytes
  }
}

void KeyDecoder::Plain(uint8_t byte) {
  switch (byte) {
    case kKeyDel:  // most terminals send Backspace as DEL
      keys_.push_back(kKeyBackspace);
      break;
    case 0:  // Ctrl-Space: DOS gives it as an extended key
      Extended(kScanCtrlSpace);
      break;
    default:
      keys_.push_back(byte);
  }
}

size_t KeyDecoder::DecodeOne() {
  auto first = static_cast<uint8_t>(pending_[0]);
  if (first >= 0x80) {
    char32_t u;
    int length = DecodeUtf8(pending_, &u);
    if (length == 0) return 0;
    if (length < 0) return 1;  // not UTF-8: the byte is dropped
    int code = Cp437FromUnicode(u);
    if (code > 0) keys_.push_back(static_cast<uint8_t>(code));
    return static_cast<size_t>(length);
  }
  if (first != kKeyEsc) {
    Plain(first);
    return 1;
  }
  if (pending_.size() < 2) return 0;
  switch (pending_[1]) {
    case '[':
      return DecodeCsi();
    case 'O':
      return DecodeSs3();
    default:
      // Esc Esc is two Esc keys; Esc and another byte (Alt and a key) is Esc, then that key.
      keys_.push_back(kKeyEsc);
      return 1;
  }
}

// Pre: pending_ starts with "\x1B[".
size_t KeyDecoder::DecodeCsi() {
  size_t i = 2;
  if (pending_.size() > 2 && pending_[2] == '[') {
    // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
    if (pending_.size() < 4) return 0;
    char letter = pending_[3];
    if (letter >= 'A' && letter <= 'E') {
      Extended(static_cast<uint8_t>(kScanF1 + letter - 'A'));
      return 4;
    }
    keys_.push_back(kKeyEsc);
    return 1;
  }
  while (i < pending_.size() && IsParameter(static_cast<uint8_t>(pending_[i]))) ++i;
  size_t params_end = i;
  // rxvt ends modified keys in $ (Shift), which is an intermediate byte of the grammar.
  while (i < pending_.size() && IsIntermediate(static_cast<uint8_t>(pending_[i])) &&
         pending_[i] != '$') {
    ++i;
  }
  // Too long to be a key, however its bytes arrived: plain keys.
  if (i >= kMaxSequence) {
    keys_.push_back(kKeyEsc);
    return 1;
  }
  if (i >= pending_.size()) return 0;
  auto final = static_cast<uint8_t>(pending_[i]);
  if (!IsFinal(final) && final != '$') {
    keys_.push_back(kKeyEsc);  // malformed: the bytes are plain keys
    return 1;
  }
  std::string_view params(pending_.data() + 2, params_end - 2);
  uint8_t scan = 0;
  if (i == params_end) {
    // ~ is VT220 style; rxvt ends Ctrl and Ctrl-Shift variants in ^ and @, Shift in $.
    if (final == '~' || final == '^' || final == '@' || final == '$') {
      scan = ScanOfNumber(FirstNumber(params));
    } else if (params.empty() || params[0] != '?') {
      scan = ScanOfLetter(static_cast<char>(final));
    }
  }
  if (scan != 0) Extended(scan);  // unknown sequences are dropped whole
  return i + 1;
}

// Pre: pending_ starts with "\x1BO" (xterm's application cursor and function keys).
size_t KeyDecoder::DecodeSs3() {
  size_t i = 2;
  while (i < pending_.size() && IsParameter(static_cast<uint8_t>(pending_[i]))) ++i;
  // Too long to be a key, however its bytes arrived: plain keys.
  if (i >= kMaxSequence) {
    keys_.push_back(kKeyEsc);
    return 1;
  }
  if (i >= pending_.size()) return 0;
  auto final = static_cast<uint8_t>(pending_[i]);
  if (!IsFinal(final)) {
    keys_.push_back(kKeyEsc);
    return 1;
  }
  if (final == 'M') {
    keys_.push_back(kKeyEnter);  // keypad Enter in application mode
  } else if (uint8_t scan = ScanOfLetter(static_cast<char>(final))) {
    Extended(scan);
  }
  return i + 1;
}

}  // namespace vorn
