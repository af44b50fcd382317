// The run screen's soft keys and the guidance message counters.
//
// Figures: time per call and heap allocations per call ("allocs_per_call").
// Goals: RefreshSoftkeys with nothing changed under 50 us and no repaint ("placements" stays 0);
// the counter's push of one CMachinePosition under 100 ns with no allocation. F3 down and up on a
// shown key, to the button's damage, is reported as it is.

#include <benchmark/benchmark.h>

#include <memory>

#include "HeapAllocations.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "ShellLib/MessagePublishCounter.h"
#include "host/gdi/Screen.h"
#include "host/mfc/Wnd.h"

namespace {

class CBenchServices final : public CDisplayManagerServices {
 public:
  CBenchServices() {
    m_facts.m_options.set();
    m_facts.m_nMachineType = 23;
    m_facts.m_nSystemType = 20;
    m_facts.m_bIs3DSystemType = true;
    m_facts.m_nMastSensorType = 2;
    m_facts.m_nLeftSource = m_facts.m_nRightSource = 2;
    m_facts.m_bOffsetAllowed = true;
    m_facts.m_nModel = 1;
  }
  SSoftkeyFacts ReadFacts() override { return m_facts; }
  void RunDialog(const std::string&, int) override {}
  SSoftkeyFacts m_facts;
};

struct CRunScreen {
  CRunScreen() {
    // The texts the dozer's keys show.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{1185, "Blade:\n"},
                                                                    {20308, "Left"},
                                                                    {20665, "Direction:\n"},
                                                                    {20668, "Unknown"},
                                                                    {20283, "H. Offset"},
                                                                    {20287, "V. Offset"},
                                                                    {1269, "None"},
                                                                    {2829, "GPS"}}));
    host::GetScreen().Resize(480, 272);
    m_frame.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 480, 272), nullptr, 0);
    m_manager = std::make_unique<CDisplayManager>(&m_frame, std::make_shared<CBenchServices>(), false);
    m_manager->CreateStatusBarAndWindows();
    m_manager->UpdateWindowSizes();
  }
  ~CRunScreen() {
    m_manager.reset();
    m_frame.DestroyWindow();
    host::SetCurrentResourceModule(nullptr);
  }
  CWnd m_frame;
  std::unique_ptr<CDisplayManager> m_manager;
};

void BM_RefreshSoftkeysWithNothingChanged(benchmark::State& state) {
  CRunScreen screen;
  screen.m_manager->RefreshSoftkeys();
  const int placements = screen.m_manager->GetPlacementCount();
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) screen.m_manager->RefreshSoftkeys();
  state.counters["allocs_per_call"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["placements"] = screen.m_manager->GetPlacementCount() - placements;
}
BENCHMARK(BM_RefreshSoftkeysWithNothingChanged);

void BM_F3DownAndUp(benchmark::State& state) {
  CRunScreen screen;
  for (auto _ : state) {
    screen.m_manager->TakeKeyDown(VK_F3);
    screen.m_manager->TakeKeyUp(VK_F3);
  }
}
BENCHMARK(BM_F3DownAndUp);

void BM_CounterPushOfAPosition(benchmark::State& state) {
  MessageCounter::CMessagePublishCounter<CMachinePosition> counter("class CMachinePosition");
  const std::shared_ptr<const CMachinePosition> position = MakePooled<CMachinePosition>(0);
  for (int i = 0; i < 40; ++i) counter.ProcessMessage(position);  // the ring is full from here on
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) counter.ProcessMessage(position);
  state.counters["allocs_per_call"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CounterPushOfAPosition);

}  // namespace

BENCHMARK_MAIN();
