// The rest of the DOS machine: command line and exit, fatal errors, clock and random numbers,
// speaker and delay, heap.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/short_str.h"

namespace vorn {

int ParamCount();
ShortStr ParamStr(int i);  // 0 is the program's name; past the last: empty
// Whether ParamStr(i) holds all of parameter i: a longer one (the host's command line has no
// DOS limit) comes cut at 255 characters, a copy that names something else.
bool ParamFits(int i);
// Parameter i whole, for messages about it; past the last: empty.
std::string_view ParamText(int i);

// A line for the host's error stream, where the host writes it after the program's name once
// the program has ended and its screen is given back, so that it never lands on the screen.
void SayOnHost(std::string_view text);

// Ends the program with `code` as its exit status (files flushed, screen shown, terminal back).
[[noreturn]] void ExitProgram(int code);
// "Runtime error N" on a fresh console line, then ExitProgram(N).
[[noreturn]] void FatalError(int code);

void TimeOfDay(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& hundredths);
// The machine's fine timer (VORN_TIMING=fine): whether it has one, and its reading, microseconds
// from a monotonic clock whose zero means nothing; only differences of readings do.
bool HasFineTimer();
uint64_t FineTimerMicroseconds();
void SeedRandom();
uint32_t RandomBelow(uint32_t n);  // 0 .. n-1 (0 when n is 0)

void ToneOn(uint16_t hz);  // 18 Hz or less leaves the speaker as it is
void ToneOff();
void DelayMs(uint32_t ms);

uint32_t LargestFreeBlock();
uint32_t FreeMemory();
void* GetBlock(uint32_t size);      // stops the program with 203 when the heap cannot meet it
void* TryGetBlock(uint32_t size);   // nullptr instead of stopping
void FreeBlock(void* block, uint32_t size);  // 204 unless a live block of exactly that size

// The exception that carries a program's end through its callers to the program runner.
struct ProgramExit {
  int code;
};

}  // namespace vorn
