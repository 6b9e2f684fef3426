// DOS key codes as ReadKeyCode gives them: a character code, or kKeyExtended and then the scan
// code of a key that has no character.
#pragma once

#include <cstdint>

namespace vorn {

constexpr uint8_t kKeyExtended = 0;  // a scan code follows
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyLineFeed = 10;  // Ctrl-Enter; a line end in a stream of keys
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kKeyDel = 127;  // the byte most terminals send for Backspace

// DOS scan codes of the keys without a character.
enum Scan : uint8_t {
  kScanCtrlSpace = 3,  // Ctrl-Space, which DOS gives as an extended key
  kScanShiftTab = 15,
  kScanF1 = 59,  // F1-F10 are 59-68
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};

}  // namespace vorn
