// The paving run screen: one refresh of the first information screen with ten lines (every line
// reading its message and drawn off-screen, then copied to the screen), goal under 2 ms; and the
// flashing-warning manager's choice with every warning raised, goal no heap allocation.

#include <benchmark/benchmark.h>

#include <memory>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/FlashingMessageManager.h"
#include "Kavren/runscreen/InfoScreenLines.h"
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/HeapAllocations.h"
#include "host/mfc/DC.h"
#include "settings/AppSettings.h"

namespace {

using namespace kavren;

// Keys declared in a store of the benchmark's own, released when it ends.
class CPavingKeysInStore {
 public:
  CPavingKeysInStore() { DeclareKeys(m_store); }
  // The destructor body runs before m_store is destroyed, so the keys are released while their
  // store still exists.
  ~CPavingKeysInStore() { ReleasePavingKeys(m_store); }

 private:
  store::CAppSettings m_store;
};

void BM_InformationScreenRefreshTenLines(benchmark::State& state) {
  CDrivenTickClock clock;
  // Locals are destroyed in reverse order, so the window and the screen below are gone before
  // these keys are released.
  CPavingKeysInStore keys;
  ui::testing::CToolkitScreen screen(1);
  CPavingKeys& k = GetPavingKeys();
  k.MachineType.SetValue(ePaver, nullptr);
  k.UnitsDistance.SetValue(1, nullptr);
  const int types[] = {eNorthingLine,       eEastingLine,         eElevationLine,       eStationLine,    eOffLineLine,
                       eLeftRaiseLowerLine, eRightRaiseLowerLine, eDesignElevationLine, eCrossSlopeLine, eSpeedLine};
  // The bound of 10 must match the number of entries in types; line i of the first view shows
  // types[i].
  for (size_t i = 0; i < 10; ++i) k.InfoLines[eInfoTextView1][i].SetValue(types[i], nullptr);
  auto solution = std::make_shared<C3DSolution>();
  solution->m_points[6] = C3DCoord{512345.678, 6123456.789, 101.234};
  solution->m_dSpeed = 0.08;
  solution->m_frames.resize(1);
  // The x axis drops 0.025 per unit of length, a slope of 2.5%, so the slope shown is not zero.
  solution->m_frames[0].m_xAxis = C3DCoord{1, 0, -0.025};
  KeepAsLatest<C3DSolution>(solution);
  auto guidance = std::make_shared<CNavigationParameters>();
  guidance->m_bValid = true;
  guidance->m_dOffLineDistance = 0.034;
  guidance->m_dLeftEdgeHeight = 0.015;
  guidance->m_dRightEdgeHeight = -0.004;
  guidance->m_dDesignElevation = 101.219;
  KeepAsLatest<CNavigationParameters>(guidance);
  KeepAsLatest(std::make_shared<const CStationingAndOffset>(1250.0, -3.5, kNoValue, 0));

  CKavrenInformationDisplayWindow window(5, k.InfoLines[eInfoTextView1]);
  window.OnSize(480, 234);
  // A null window asks for the DC of the whole screen. It is taken once, outside the timed loop,
  // and given back by handle afterwards.
  CDC* dc = CDC::FromHandle(::GetDC(nullptr));
  // Neither the messages nor the clock change between iterations, so each pass paints the same
  // values.
  for (auto _ : state) window.Paint(dc, CRect());
  ::ReleaseDC(nullptr, dc->GetSafeHdc());
  // Clears what was kept above, so a later benchmark in this process does not read these values.
  // The type is spelled out because nullptr gives the template nothing to deduce it from.
  KeepAsLatest<C3DSolution>(nullptr);
  KeepAsLatest<CNavigationParameters>(nullptr);
  KeepAsLatest<CStationingAndOffset>(nullptr);
}
BENCHMARK(BM_InformationScreenRefreshTenLines)->Unit(benchmark::kMicrosecond);

void BM_FlashingUpdateEveryWarningRaised(benchmark::State& state) {
  CDrivenTickClock clock;
  ui::testing::CToolkitScreen screen(1);
  CPaverFlashingMessageManager manager(screen.GetWindow(), nullptr);
  for (const CFlashingMessageRow& row : GetFlashingMessageTable()) manager.Raise(row.m_nIdentifier);
  // Read after the warnings are raised, so allocations made by construction and by Raise are not
  // counted.
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) manager.Update();
  // The count is divided by the iterations: 5 allocations over 1,000 updates show as 0.005, so
  // even a one-off allocation in the first update keeps the figure above zero.
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(bench_heap::HeapAllocations() - before),
                                                     benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FlashingUpdateEveryWarningRaised);

}  // namespace
