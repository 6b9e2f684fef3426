// The scan at the heart of every text read: how far a line's text runs before the byte that
// ends it (CR, LF) or ends the file (Ctrl-Z).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

constexpr uint8_t kCtrlZ = 26;

// The bytes at which reading a text line stops: CR, LF and Ctrl-Z; and, reading a file through
// a mapping, also NUL, which the mapping shows where the file lost its bytes (it shrank), so that
// such a line is read again from the file as it now is.
inline constexpr auto kEndsText = [] {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[kCtrlZ] = true;
  return stops;
}();
inline constexpr auto kEndsMappedText = [] {
  std::array<bool, 256> stops = kEndsText;
  stops[0] = true;
  return stops;
}();

// The number of bytes of [p, p + n) before the first CR, LF or Ctrl-Z (or, with `kStopAtNul`,
// NUL); n when there is none. Sixteen bytes at a time where the processor can: this is the
// per-byte path of every text read.
#if defined(__SSE2__)
// The bytes of [p, p + 16) that end text, as bit i for byte i.
template <bool kStopAtNul>
inline uint32_t TextStops16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCtrlZ))));
  if constexpr (kStopAtNul) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  return static_cast<uint32_t>(_mm_movemask_epi8(hit));
}
#endif

template <bool kStopAtNul = false>
inline size_t TextRunLength(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    if (uint32_t mask = TextStops16<kStopAtNul>(p + i)) {
      return i + static_cast<size_t>(__builtin_ctz(mask));
    }
  }
#endif
  const auto& stops = kStopAtNul ? kEndsMappedText : kEndsText;
  while (i < n && !stops[static_cast<uint8_t>(p[i])]) ++i;
  return i;
}

// The bytes of [p, p + 64) that end text (CR, LF, Ctrl-Z, and with `kStopAtNul` NUL), as bit i
// for byte i: how whole lines are skipped without a scan of each.
template <bool kStopAtNul = false>
inline uint64_t TextStops64(const char* p) {
  uint64_t stops = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 64; i += 16) stops |= uint64_t{TextStops16<kStopAtNul>(p + i)} << i;
#else
  const auto& ends = kStopAtNul ? kEndsMappedText : kEndsText;
  for (int i = 0; i < 64; ++i) stops |= uint64_t{ends[static_cast<uint8_t>(p[i])]} << i;
#endif
  return stops;
}

}  // namespace vorn
