// The key decoder fed any bytes: the same keys whether the bytes come at once or in pieces
// (cut where the input's first byte says, each piece within the lone-Esc time), every extended
// key followed by its scan code, and nothing left pending once the time for a lone Esc is over.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codec/key_codes.h"
#include "engine/codec/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<uint8_t> Drain(vorn::KeyDecoder& decoder) {
  std::vector<uint8_t> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 7 + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  constexpr uint64_t kLater = 10 * vorn::KeyDecoder::kLoneEscMs;

  vorn::KeyDecoder whole;
  whole.Feed(bytes, length, 0);
  std::vector<uint8_t> at_once = Drain(whole);
  whole.Tick(kLater);
  FUZZ_CHECK(whole.MsUntilTimeout(kLater) == -1);
  std::vector<uint8_t> tail = Drain(whole);
  at_once.insert(at_once.end(), tail.begin(), tail.end());

  vorn::KeyDecoder pieces;
  std::vector<uint8_t> in_pieces;
  for (size_t at = 0; at < length; at += piece) {
    const size_t n = length - at < piece ? length - at : piece;
    pieces.Feed(bytes + at, n, 0);
    FUZZ_CHECK(pieces.MsUntilTimeout(0) <= static_cast<int>(vorn::KeyDecoder::kLoneEscMs));
    std::vector<uint8_t> got = Drain(pieces);
    in_pieces.insert(in_pieces.end(), got.begin(), got.end());
  }
  pieces.Tick(kLater);
  std::vector<uint8_t> rest = Drain(pieces);
  in_pieces.insert(in_pieces.end(), rest.begin(), rest.end());
  FUZZ_CHECK(in_pieces == at_once);

  for (size_t i = 0; i < at_once.size(); ++i) {
    if (at_once[i] == vorn::kKeyExtended) {
      FUZZ_CHECK(i + 1 < at_once.size() && at_once[i + 1] != vorn::kKeyExtended);
      ++i;
    }
  }
  return 0;
}
