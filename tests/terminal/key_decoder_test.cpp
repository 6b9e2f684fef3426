// The key decoder: the byte sequences of the common terminals (xterm, tmux, rxvt, the Linux
// console) become DOS key codes; a lone Esc is decided by the time that passes after it.
#include "engine/codec/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Takes out all keys that are ready and leaves the queue empty, so a later call returns only what
// was decoded since. Bytes the decoder still holds as a possible sequence are not included.
std::vector<int> Drain(KeyDecoder& d) {
  std::vector<int> keys;
  while (d.HasKey()) keys.push_back(d.NextKey());
  return keys;
}

// Feeds `bytes` at t=0, then lets the lone-Esc time pass.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder d;
  d.Feed(bytes.data(), bytes.size(), 1000);
  // The tick comes exactly kLoneEscMs after the bytes, the first moment at which the wait is over,
  // so an unfinished sequence is given up and its bytes come out as keys.
  d.Tick(1000 + KeyDecoder::kLoneEscMs);
  return Drain(d);
}

struct KeyCase {
  const char* what;
  // A std::string rather than a C string, because the Ctrl-Space case is a single zero byte, which
  // a literal would turn into an empty string.
  std::string bytes;
  std::vector<int> keys;
};

// A DOS extended key is read as two codes, a zero and then the scan code: Up is 0, 72.
const std::vector<int> Ext(int scan) {
  return {0, scan};
}

// Three outcomes are kept apart. A complete sequence with no key, such as Esc [ 99 ~, vanishes.
// One that is broken off by a byte that cannot belong to it, or by the timeout, comes out as plain
// keys: Esc [ 1 Enter gives 27, '[', '1', 13. When the byte breaking in is another Esc, it starts
// a sequence of its own, so Esc [ Esc [ B gives 27, '[' and then Down.
TEST(KeyDecoder, TableOfKeys) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\xAC"
  // followed directly by "a" would be read as one escape.
  const KeyCase cases[] = {
      {"xterm Up", "\x1B[A", Ext(72)},
      {"xterm Down", "\x1B[B", Ext(80)},
      {"xterm Right", "\x1B[C", Ext(77)},
      {"xterm Left", "\x1B[D", Ext(75)},
      {"application Up", "\x1BOA", Ext(72)},
      {"application Left", "\x1BOD", Ext(75)},
      {"Ctrl-Up with modifier", "\x1B[1;5A", Ext(72)},
      {"xterm Home", "\x1B[H", Ext(71)},
      {"xterm End", "\x1B[F", Ext(79)},
      {"application Home", "\x1BOH", Ext(71)},
      {"application End", "\x1BOF", Ext(79)},
      {"tmux Home", "\x1B[1~", Ext(71)},
      {"tmux End", "\x1B[4~", Ext(79)},
      {"rxvt Home", "\x1B[7~", Ext(71)},
      {"rxvt End", "\x1B[8~", Ext(79)},
      {"Ins", "\x1B[2~", Ext(82)},
      {"Del", "\x1B[3~", Ext(83)},
      {"Shift-Del", "\x1B[3;2~", Ext(83)},
      {"PgUp", "\x1B[5~", Ext(73)},
      {"PgDn", "\x1B[6~", Ext(81)},
      {"rxvt Ctrl-PgDn", "\x1B[6^", Ext(81)},
      {"rxvt Shift-Ins", "\x1B[2$", Ext(82)},
      {"xterm F1", "\x1BOP", Ext(59)},
      {"xterm F2", "\x1BOQ", Ext(60)},
      {"xterm F3", "\x1BOR", Ext(61)},
      {"xterm F4", "\x1BOS", Ext(62)},
      {"xterm Shift-F1", "\x1B[1;2P", Ext(59)},
      {"rxvt F1", "\x1B[11~", Ext(59)},
      {"rxvt F4", "\x1B[14~", Ext(62)},
      {"F5", "\x1B[15~", Ext(63)},
      {"F6", "\x1B[17~", Ext(64)},
      {"F7", "\x1B[18~", Ext(65)},
      {"F8", "\x1B[19~", Ext(66)},
      {"F9", "\x1B[20~", Ext(67)},
      {"F10", "\x1B[21~", Ext(68)},
      {"F11", "\x1B[23~", Ext(133)},
      {"F12", "\x1B[24~", Ext(134)},
      {"Ctrl-F12", "\x1B[24;5~", Ext(134)},
      {"Linux console F1", "\x1B[[A", Ext(59)},
      {"Linux console F5", "\x1B[[E", Ext(63)},
      {"Shift-Tab", "\x1B[Z", Ext(15)},
      {"keypad Enter", "\x1BOM", {13}},
      {"lone Esc", "\x1B", {27}},
      {"Esc Esc", "\x1B\x1B", {27, 27}},
      {"Esc Esc then Up", "\x1B\x1B[A", {27, 0, 72}},
      {"Alt-x", "\x1Bx", {27, 'x'}},
      {"Enter", "\r", {13}},
      {"Backspace as DEL", "\x7F", {8}},
      {"Backspace as BS", "\x08", {8}},
      {"Tab", "\t", {9}},
      {"Space", " ", {32}},
      {"Ctrl-A", "\x01", {1}},
      {"Ctrl-Space", std::string(1, '\0'), Ext(3)},
      {"letters in order", "aZ9", {'a', 'Z', '9'}},
      {"UTF-8 e acute", "\xC3\xA9", {130}},
      {"UTF-8 pound", "\xC2\xA3", {156}},
      {"UTF-8 box corner", "\xE2\x95\x94", {201}},
      {"UTF-8 full block", "\xE2\x96\x88", {219}},
      {"UTF-8 not in CP437 dropped",
       "\xE2\x82\xAC"
       "a",
       {'a'}},
      {"invalid UTF-8 dropped",
       "\xFF"
       "b",
       {'b'}},
      {"unknown CSI dropped", "\x1B[99~x", {'x'}},
      {"focus event dropped", "\x1B[I", {}},
      {"private CSI dropped",
       "\x1B[?1;2c"
       "y",
       {'y'}},
      {"unknown SS3 dropped",
       "\x1BOz"
       "k",
       {'k'}},
      {"malformed CSI is plain keys", "\x1B[1\r", {27, '[', '1', 13}},
      {"CSI cut by Esc", "\x1B[\x1B[B", {27, '[', 0, 80}},
      {"incomplete CSI at timeout", "\x1B[1;", {27, '[', '1', ';'}},
      {"keys around a sequence", "a\x1B[Ab", {'a', 0, 72, 'b'}},
      {"two sequences in one read", "\x1B[A\x1B[B", {0, 72, 0, 80}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder d;
  d.Feed("\x1B", 1, 0);
  EXPECT_FALSE(d.HasKey());
  // The wait left shrinks with the time passed: 10 ms after the Esc it is 10 less than the whole.
  EXPECT_EQ(d.MsUntilTimeout(10), static_cast<int>(KeyDecoder::kLoneEscMs) - 10);
  d.Tick(KeyDecoder::kLoneEscMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Tick(KeyDecoder::kLoneEscMs);
  EXPECT_EQ(Drain(d), std::vector<int>{27});
  // With nothing held there is no timeout to wait for, which is told as -1.
  EXPECT_EQ(d.MsUntilTimeout(100), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTimeout) {
  KeyDecoder d;
  d.Feed("\x1B[", 2, 0);
  d.Feed("2", 1, 5);
  d.Feed("4~", 2, 10);
  // No Tick is needed: the final '~' completes Esc [ 24 ~, which is F12.
  EXPECT_EQ(Drain(d), (std::vector<int>{0, 134}));
}

TEST(KeyDecoder, EscThenLateBracketIsEscAndBracket) {
  KeyDecoder d;
  d.Feed("\x1B", 1, 0);
  // No Tick comes between the two reads, so Feed itself must see from its time that the Esc has
  // expired, and settle it before it looks at the bracket.
  d.Feed("[A", 2, KeyDecoder::kLoneEscMs + 5);
  EXPECT_EQ(Drain(d), (std::vector<int>{27, '[', 'A'}));
}

TEST(KeyDecoder, TimeoutCountsFromTheStartOfEachSequence) {
  KeyDecoder d;
  d.Feed("\x1B[A", 3, 0);
  d.Feed("\x1B", 1, 100);
  d.Tick(100 + KeyDecoder::kLoneEscMs - 1);
  EXPECT_EQ(Drain(d), (std::vector<int>{0, 72}));
  // One millisecond before the second Esc expires, its sequence can still be completed and gives
  // Down. Were the time counted from the first Esc at 0, the second would have been given up as a
  // key 27 by the Tick above.
  d.Feed("[B", 2, 100 + KeyDecoder::kLoneEscMs - 1);
  EXPECT_EQ(Drain(d), (std::vector<int>{0, 80}));
}

TEST(KeyDecoder, SplitUtf8Character) {
  KeyDecoder d;
  d.Feed("\xE2\x95", 2, 0);
  // Two of the three bytes of a character give no key yet; the third makes it the box corner, 188
  // in CP437.
  EXPECT_FALSE(d.HasKey());
  d.Feed("\x9D", 1, 1);
  EXPECT_EQ(Drain(d), std::vector<int>{188});
}

TEST(KeyDecoder, OverlongSequenceFallsBackToPlainKeys) {
  std::string bytes = "\x1B[" + std::string(40, '1');
  std::vector<int> keys = Decode(bytes);
  // All 42 bytes must come back, one key each: none is dropped when the decoder gives up on the
  // sequence. The size is asserted first because the lines below index into the keys.
  ASSERT_EQ(keys.size(), bytes.size());
  EXPECT_EQ(keys[0], 27);
  EXPECT_EQ(keys[1], '[');
  EXPECT_EQ(keys.back(), '1');
}

// A sequence too long to be a key gives the same plain keys whether it arrives in one read,
// with its final byte, or a byte at a time.
void ExpectPlainKeysHoweverTheyArrive(const std::string& bytes) {
  const std::vector<int> at_once = Decode(bytes);
  KeyDecoder d;
  std::vector<int> byte_at_a_time;
  for (char c : bytes) {
    // Every byte has the same time, so no timeout can split the sequence and only its length can
    // make the decoder give it up.
    d.Feed(&c, 1, 0);
    for (int key : Drain(d)) byte_at_a_time.push_back(key);
  }
  d.Tick(KeyDecoder::kLoneEscMs);
  for (int key : Drain(d)) byte_at_a_time.push_back(key);
  ASSERT_EQ(at_once.size(), bytes.size());
  EXPECT_EQ(at_once[0], 27);
  EXPECT_EQ(at_once[1], static_cast<uint8_t>(bytes[1]));
  // The bytes given must end in '~' and one more character. The '~' has to come out as a key, not
  // be swallowed as the end of an unknown sequence.
  EXPECT_EQ(at_once[bytes.size() - 2], '~');
  EXPECT_EQ(byte_at_a_time, at_once);
}

// Both introducers are tried, each with 44 bytes in all: the two of the introducer, 40 digits, '~'
// and 'x'. Unlike the short unknown sequences in TableOfKeys, nothing of these may be dropped.
TEST(KeyDecoder, OverlongSequenceWithItsFinalByteIsPlainKeysHoweverItArrives) {
  for (const char* introducer : {"\x1B[", "\x1BO"}) {
    const std::string bytes = introducer + std::string(40, '1') + "~x";
    SCOPED_TRACE(bytes.substr(0, 2));
    ExpectPlainKeysHoweverTheyArrive(bytes);
  }
}

}  // namespace
}  // namespace vorn
