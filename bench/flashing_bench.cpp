// The flashing message window on the 800x480 screen: one blink step of 500 ms and the repaint it
// causes, over a page that paints the whole screen. Goal: under 2 ms a step, the steps that show
// or hide the box included.

#include <benchmark/benchmark.h>

#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/testing/PaintedPage.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

template <class Step>
void WithBlinkingWindow(Step step) {
  ui::testing::CToolkitScreen screen(3);
  SetFontFromSpec(5, "Tahoma:24:1:0:0");
  SetFontFromSpec(6, "Tahoma:16:0:0:0");
  ui::testing::CPaintedPage parent("Cut 0.125 m");
  parent.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 480), screen.GetWindow(), 1);
  CQM_FlashingMessageWindow window(&parent, RECT{0, 0, 800, 480}, 0, 1000, 1500);
  window.MessageToDisplay("Left mast sensor lost", "Check the cable & connector", RGB(200, 0, 0));
  host::PumpMessages();
  step(window);
  window.KillMessage(true);
  parent.DestroyWindow();
}

// Every step of the cycle (two shown, three hidden), each with the repaint it causes.
void BM_BlinkStepWithRepaint(benchmark::State& state) {
  WithBlinkingWindow([&](CQM_FlashingMessageWindow& window) {
    for (auto _ : state) {
      window.Tick(500);
      host::PumpMessages();
    }
  });
}
BENCHMARK(BM_BlinkStepWithRepaint)->Unit(benchmark::kMicrosecond);

// Only the steps that show or hide the box: the box painted, or the parent under it repainted.
void BM_BlinkTransitionWithRepaint(benchmark::State& state) {
  WithBlinkingWindow([&](CQM_FlashingMessageWindow& window) {
    for (auto _ : state) {
      // Run the quiet steps untimed until the next one changes the box.
      state.PauseTiming();
      while (window.GetCountdown() > 500) window.Tick(500);
      state.ResumeTiming();
      window.Tick(500);
      host::PumpMessages();
    }
  });
}
BENCHMARK(BM_BlinkTransitionWithRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
