// The console write path (a text line, a 76-cell bar of single-cell writes, a number field) and
// the terminal renderer, measured beside a copy of one 65535-byte block in the same run, and the
// share of its time a program writing flat out spends drawing under the frame throttle.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/codec/renderer.h"
#include "engine/dos/console.h"
#include "engine/host/console/frame_ticker.h"
#include "engine/testing/test_machine.h"
#include "engine/toolkit/frames.h"

namespace vorn {
namespace {

void BM_CopyBlock65535(benchmark::State& state) {
  std::vector<char> from(65535, 'a'), to(65535);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBlock65535);

void BM_WriteText80(benchmark::State& state) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  std::string line(80, 'x');
  for (auto _ : state) {
    MoveCursor(1, 5);
    WriteText(line);
  }
  benchmark::DoNotOptimize(tm.Char(80, 5));
}
BENCHMARK(BM_WriteText80);

void BM_Bar76SingleCellWrites(benchmark::State& state) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  for (auto _ : state) {
    for (int c = 3; c < 3 + 76; ++c) WriteAt(c, 10, "\xDB");
  }
  benchmark::DoNotOptimize(tm.Char(78, 10));
}
BENCHMARK(BM_Bar76SingleCellWrites);

void BM_WriteInt10(benchmark::State& state) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  int64_t n = 0;
  for (auto _ : state) {
    MoveCursor(3, 11);
    WriteInt(++n, 10);
  }
  benchmark::DoNotOptimize(tm.Char(12, 11));
}
BENCHMARK(BM_WriteInt10);

// Every cell of a 50-row screen changes (character and colour) between two frames.
void RenderFullScreenChange(benchmark::State& state, Palette palette) {
  Screen screen(50);
  Renderer renderer(palette);
  std::string out;
  out.reserve(1 << 16);
  uint8_t k = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    ++k;
    for (int r = 1; r <= 50; ++r) {
      for (int c = 1; c <= 80; ++c) {
        screen.At(c, r) = Cell{static_cast<uint8_t>(c + r + k), static_cast<uint8_t>(r * 5 + k)};
      }
    }
    out.clear();
    renderer.Render(screen, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
void BM_RenderFullScreenChange(benchmark::State& state) {
  RenderFullScreenChange(state, Palette::kTerminal16);
}
BENCHMARK(BM_RenderFullScreenChange);
// The same in the VGA colours, whose 24-bit SGR are longer.
void BM_RenderFullScreenChangeVga(benchmark::State& state) {
  RenderFullScreenChange(state, Palette::kVga);
}
BENCHMARK(BM_RenderFullScreenChangeVga);

uint64_t ThreadNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// A program updating a progress bar and a counter flat out, drawn as terminal mode draws it:
// the frame ticker raises draw_due about 30 times a second and each frame is a full repaint
// (the worst case) written to /dev/null. draw_share is the part of the time spent drawing.
void BM_ThrottledDrawingShare(benchmark::State& state) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  struct DrawingDisplay : Display {
    void DrawDue() override {
      Screen::draw_due = false;
      uint64_t start = ThreadNs();
      renderer.Forget();
      frame.clear();
      renderer.Render(*screen, frame);
      ssize_t written = write(fd, frame.data(), frame.size());
      benchmark::DoNotOptimize(written);
      draw_ns += ThreadNs() - start;
      ++frames;
    }
    const Screen* screen = nullptr;
    int fd = -1;
    Renderer renderer;
    std::string frame;
    uint64_t draw_ns = 0;
    uint64_t frames = 0;
  } display;
  display.screen = &tm.screen();
  display.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  tm.screen().SetObserver(&display);
  uint64_t start = ThreadNs();
  uint64_t writes = 0;
  {
    FrameTicker ticker(*tm.machine, true);
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i) {
        DrawBar(3, 10, 76, static_cast<int>(writes % 101), 0xDB, 0xB0);
        MoveCursor(3, 11);
        WriteInt(static_cast<int64_t>(writes), 10);
        writes += 77;
      }
    }
  }
  uint64_t total_ns = ThreadNs() - start;
  tm.screen().SetObserver(nullptr);
  close(display.fd);
  state.counters["draw_share_pct"] = 100.0 * static_cast<double>(display.draw_ns) /
                                     static_cast<double>(total_ns);
  state.counters["frames_per_s"] = static_cast<double>(display.frames) * 1e9 / total_ns;
  state.counters["writes_per_s"] = static_cast<double>(writes) * 1e9 / total_ns;
}
BENCHMARK(BM_ThrottledDrawingShare)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
