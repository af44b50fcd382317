// The CAN traffic viewer's refresh on the 800x480 screen with a fully loaded bus: 7,600 frames a
// second reach the frame buffer, 1,520 in each 200 ms tick, and the frame list takes them into
// account and redraws its rows once a tick. Only the refresh (the UI thread's share) is timed.
// Goal: under 2 ms a tick.

#include <benchmark/benchmark.h>

#include <memory>

#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canviewer/CANFrameList.h"
#include "host/controls/Controls.h"

namespace {

constexpr int kFramesPerTick = 7600 / 5;

void BM_RefreshOnAFullyLoadedBus(benchmark::State& state) {
  ui::testing::CToolkitScreen screen(3);
  const HWND window =
      CreateWindowEx(0, "static", "", WS_CHILD | WS_VISIBLE, 0, 30, 690, static_cast<int>(state.range(1)),
                     screen.GetWindow()->m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  CCANFrameList list;
  list.SubclassWindow(window);
  list.Size();
  auto buffer = std::make_shared<CCANFrameBuffer>(static_cast<size_t>(state.range(0)));
  list.SetBuffer(buffer);
  CCANFrame frame;
  frame.length = 8;
  uint32_t sequence = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kFramesPerTick; ++i) {
      frame.id = 0x18FEF100 | (sequence & 0xFF);
      frame.data[0] = static_cast<uint8_t>(sequence++);
      buffer->Record(0, frame, (sequence & 7) == 0);
    }
    state.ResumeTiming();
    list.Refresh();
  }
  state.counters["rows"] = list.GetVisibleRows();
  list.UnsubclassWindow();
  ::DestroyWindow(window);
}
// The buffer's capacity in frames (the I/O manager's is 20480) and the list's height in pixels:
// 17 rows, the list's size before it is sized, and 38, the grade program's template on the large
// screen.
BENCHMARK(BM_RefreshOnAFullyLoadedBus)
    ->Args({1000, 184})
    ->Args({20480, 184})
    ->Args({20480, 390})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
