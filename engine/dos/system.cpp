// Command line and exit, fatal errors, clock, random numbers, speaker and delay.
#include "engine/dos/system.h"

#include "engine/dos/console.h"
#include "engine/dos/machine.h"

namespace vorn {

int ParamCount() { return static_cast<int>(M().params.size()) - 1; }

ShortStr ParamStr(int i) {
  return ShortStr(ParamText(i));
}

bool ParamFits(int i) {
  return ParamText(i).size() <= static_cast<size_t>(ShortStr::kMaxLength);
}

std::string_view ParamText(int i) {
  const auto& params = M().params;
  // An empty text that still points somewhere, as the copies made of it expect.
  if (i < 0 || i >= static_cast<int>(params.size())) return "";
  return params[i];
}

void SayOnHost(std::string_view text) { M().host_lines.emplace_back(text); }

void ExitProgram(int code) { throw ProgramExit{code}; }

void FatalError(int code) {
  // On a line of its own, so that it never lands on top of a progress line.
  if (CursorColumn() > 1) WriteLineEnd();
  ClearToLineEnd();
  WriteText("Runtime error ");
  WriteInt(code);
  WriteLineEnd();
  ExitProgram(code);
}

void TimeOfDay(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& hundredths) {
  uint32_t t = M().clock->Hundredths() % (24u * 3600u * 100u);
  hundredths = static_cast<uint16_t>(t % 100);
  t /= 100;
  seconds = static_cast<uint16_t>(t % 60);
  t /= 60;
  minutes = static_cast<uint16_t>(t % 60);
  hours = static_cast<uint16_t>(t / 60);
}

bool HasFineTimer() { return M().fine_timer; }
uint64_t FineTimerMicroseconds() { return M().clock->Microseconds(); }

void SeedRandom() {
  // Mixed so that nearby clock readings give unrelated sequences.
  uint32_t x = M().clock->Hundredths() * 2654435761u + 0x9E3779B9u;
  M().random_state = x ? x : 1;
}

uint32_t RandomBelow(uint32_t n) {
  if (n == 0) return 0;
  uint32_t& x = M().random_state;
  if (x == 0) x = 0x2545F491u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * n) >> 32);
}

namespace {
constexpr size_t kMaxTonesKept = 1 << 20;

void EndTone(Machine& m) {
  if (m.speaker.sounding_hz == 0) return;
  uint64_t now = m.clock->ElapsedMs();
  if (m.speaker.played.size() < kMaxTonesKept) {
    m.speaker.played.push_back({m.speaker.sounding_hz, m.speaker.since_ms, now - m.speaker.since_ms});
  }
  m.speaker.sounding_hz = 0;
}
}  // namespace

void ToneOn(uint16_t hz) {
  if (hz <= 18) return;
  Machine& m = M();
  EndTone(m);
  m.speaker.sounding_hz = hz;
  m.speaker.since_ms = m.clock->ElapsedMs();
}

void ToneOff() { EndTone(M()); }

void DelayMs(uint32_t ms) {
  Machine& m = M();
  m.display->Refresh();
  m.clock->Delay(ms);
}

uint32_t LargestFreeBlock() { return M().heap.LargestFreeBlock(); }
uint32_t FreeMemory() { return M().heap.FreeMemory(); }

void* GetBlock(uint32_t size) {
  void* block = M().heap.TryGet(size);
  if (!block) FatalError(203);
  return block;
}

void* TryGetBlock(uint32_t size) { return M().heap.TryGet(size); }

void FreeBlock(void* block, uint32_t size) {
  if (!M().heap.Release(block, size)) FatalError(204);
}

}  // namespace vorn
