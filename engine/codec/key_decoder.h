// Turns the bytes a terminal sends for typed keys into DOS key codes: a character code, or 0 and
// then a scan code for a key without one. Pure: the caller feeds bytes with the time they arrived,
// so a lone Esc is told from the start of an escape sequence by a timeout the caller's clock
// decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "engine/codec/key_codes.h"

namespace vorn {

class KeyDecoder {
 public:
  // An Esc with no further byte within this time is the Esc key itself.
  static constexpr uint64_t kLoneEscMs = 40;

  // Bytes that arrived at `now_ms` (any clock that never goes back).
  void Feed(const char* bytes, size_t length, uint64_t now_ms);
  // Lets time pass: a sequence left incomplete for kLoneEscMs becomes plain keys.
  void Tick(uint64_t now_ms);

  bool HasKey() const { return !keys_.empty(); }
  uint8_t NextKey();  // pre: HasKey()
  // Milliseconds until an incomplete sequence times out, or -1 when nothing is pending.
  int MsUntilTimeout(uint64_t now_ms) const;

 private:
  // Decodes keys from the start of pending_ as far as they are complete.
  void Decode(uint64_t now_ms);
  // Decodes one key (or drops one unknown sequence) at the start of pending_: the bytes taken,
  // or 0 when the bytes there are the incomplete start of something longer.
  size_t DecodeOne();
  size_t DecodeCsi();
  size_t DecodeSs3();
  void Plain(uint8_t byte);
  void Extended(uint8_t scan) {
    keys_.push_back(kKeyExtended);
    keys_.push_back(scan);
  }

  std::string pending_;  // bytes of a key not yet complete
  uint64_t pending_since_ms_ = 0;
  std::deque<uint8_t> keys_;
};

}  // namespace vorn
