// The level view's frame at 800x480: a new machine position (pitch and roll) taken and the whole
// view composed and copied, as its own thread does for each position (goal under 2 ms a frame).

#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/views/LevelView.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

void BM_LevelViewFrame(benchmark::State& state) {
  host::GetScreen().Resize(kWidth, kHeight);
  HANDLE start = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HDC screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  {
    level::CLevelView view(start);
    view.SetSize(kWidth, kHeight);
    view.InitialiseCanvas();
    view.OnScreenWindowMessage(screen, CRect(0, 0, kWidth, kHeight));
    CIntegerRect all;
    all.Set(0, 0, kWidth * 1000, kHeight * 1000);
    view.SetView(all);
    int i = 0;
    for (auto _ : state) {
      auto position = std::make_shared<CMachinePosition>(0);
      position->MachinePitch = 0.01 * (i % 50);
      position->MachineRoll = -0.01 * (i % 30);
      view.ProcessMessage(std::shared_ptr<const CMachinePosition>(position));
      view.InvalidateCanvas(true);
      benchmark::DoNotOptimize(view.RedrawIfRequired());
      ++i;
    }
    view.Start();
    view.Die(10000);
  }
  host::DeleteScreenDC(screen);
  CloseHandle(start);
}
BENCHMARK(BM_LevelViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
