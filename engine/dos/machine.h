// The DOS machine a program runs on: its screen, keyboard, clock, speaker, heap, drives, file
// state and command line. Exactly one machine is current while a program runs; the DOS
// services (console.h, files.h, search.h, system.h) act on it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cells/screen.h"
#include "engine/dos/devices.h"
#include "engine/dos/faults.h"
#include "engine/dos/heap.h"
#include "engine/dos/host_part.h"

namespace vorn {

class FrameTicker;

struct Tone {
  uint16_t hz;
  uint64_t start_ms;
  uint64_t length_ms;
};

// The PC speaker: silent on the host; every tone it played is kept.
struct Speaker {
  uint16_t sounding_hz = 0;  // 0: off
  uint64_t since_ms = 0;
  std::vector<Tone> played;
};

// The line being written to the text file bound to the console: where it began on the screen
// and its bytes, so that the display learns which rows show it.
struct ConsoleFileLine {
  static constexpr int kMaxBytes = 1024;
  bool begun = false;
  bool kept = false;     // begun at column 1 of the whole screen; no CR or LF; not too long
  int row = 0;           // the screen row it began on
  int blank_rows = 0;    // rows blank then from that row down (as many as a line can take)
  uint64_t scrolls = 0;  // the screen's whole-screen scrolls then
  int length = 0;
  char bytes[kMaxBytes];
};

struct Machine {
  Machine(int rows, uint32_t heap_bytes) : screen(rows), heap(heap_bytes) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Screen screen;
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  FrameTicker* ticker = nullptr;  // watches the reads that may wait; null when none runs
  Speaker speaker;
  Heap heap;

  std::vector<std::string> params;     // [0] is the program's name
  std::vector<std::string> host_lines;  // for the host's error stream once the program has ended
  std::array<std::string, 26> drives;  // host directory of each drive letter; empty: unmapped
  FaultRules faults;
  bool keep_cache = false;  // binary reads go through the host's page cache
  bool fine_timer = false;  // programs may time spans with the clock's fine timer

  int io_result = 0;        // the pending I/O result; 0 when none
  int search_result = 0;    // the last directory search's result
  int search_threads = -1;  // threads that read a walk's listings ahead; -1: sized to the host
  // Those they may grow to while the listings wait for the disk; -1: sized to the host when
  // search_threads is, otherwise search_threads.
  int search_threads_waiting = -1;
  uint8_t open_mode = 2;
  std::atomic<uint32_t> reads_held{0};  // block reads a fault rule has held so far
  ConsoleFileLine console_line;
  uint32_t random_state = 0;
  // What keys the hashes of a program's indexes, so that no input can aim at them: a run on
  // the host draws it from the host's random source; a test machine keeps this one.
  uint64_t hash_seed = 0;
  std::unique_ptr<HostPart, HostPartDeleter> host;  // null until the host needs it
};

namespace machine_detail {
extern Machine* current;
[[noreturn]] void NoMachine();
}  // namespace machine_detail

// The current machine. Only valid while a program runs (or a test set one up). Inline, as every
// console write and cell of a frame asks for it.
inline Machine& M() {
  if (!machine_detail::current) [[unlikely]] {
    machine_detail::NoMachine();
  }
  return *machine_detail::current;
}
bool HasMachine();
// Makes `machine` current for the lifetime of the scope.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace vorn
