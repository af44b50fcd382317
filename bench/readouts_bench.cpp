// The guidance read-outs: one paint of the first information screen with 10 lines at 800 x 480
// (snapshot, update, draw, copy), with a warm font cache and from a cold one; the line set's
// snapshot; the lightbar from a guidance message to the frame bytes of its units; and the age of
// the vertical guidance when the lightbar module's thread shows it.
//
// Goals: the warm paint under 1 ms (the cold first paint is reported); RefreshLatest under 2 us;
// the lightbar under 5 ms per message, and three units at 10 Hz using under half of the 38400
// baud link ("link_share" counter: the share of the link's bytes per second, 10 bits a byte).
// The guidance age ("age_p99_ms", "age_mean_ms") is what the module's own latency figures hold:
// the program tick of the update step less the guidance's time stamp, guidance at 10 Hz; the
// module updates every 200 ms, so about 200 ms is the most it can be.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/KelvorInformationDisplayWindow.h"
#include "Kelvor/runscreen/LightbarController.h"
#include "Kelvor/runscreen/LightbarModule.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ModuleLists.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"

namespace {

template <class T>
void Keep(std::shared_ptr<const T> message) {
  using Reader = SubscribeMessage::GetLatest<T>;
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord().m_pMessage = std::move(message);
  Reader::GetRecord().m_dwTick = GetCurrentTickCount();
}

// The large display, its fonts and one set of values every line can show.
struct SReadoutScene {
  SReadoutScene() {
    SetControlBoxType(3);
    host::GetScreen().Resize(800, 480);
    EnsureInfoScreenFonts();
    auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
    m_pLines = std::make_unique<CDisplayLineSet>([settings] { return settings; });
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
    g->m_dLeftCutFill = 0.034;
    g->m_dRightCutFill = -0.052;
    Keep<CVerticalGuidanceParameters>(g);
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), 0);
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    position->SetStatus(status);
    position->LeftPosition = C3DCoord{512345.678, 6123456.789, 123.456};
    position->VelocityHorizontalSize = 1.5;
    position->VelocityVerticalSize = 0;
    position->VelocityAzimuth = 1.0;
    Keep<CMachinePosition>(position);
    Keep<CMachinePositionStatus>(status);
  }
  std::unique_ptr<CKelvorInformationDisplayWindow> MakeInfo1() {
    auto window = std::make_unique<CKelvorInformationDisplayWindow>(5, m_pLines.get());
    for (int item : {eCutFillLeft, eCutFillRight, eCutFill, eElevation, eNorthing, eEasting, eHeading, eSpeed,
                     eMachinePositionStatus, eDesignElevation})
      window->AddLine(CreateInfoLine(m_pLines.get(), item));
    window->OnSize(700, 480);
    return window;
  }
  std::unique_ptr<CDisplayLineSet> m_pLines;
};

// The screen's DC stands for the managed window's.
class CScreenDC {
 public:
  CScreenDC() { m_dc.Attach(::GetDC(nullptr)); }
  ~CScreenDC() { ::ReleaseDC(nullptr, m_dc.Detach()); }
  CDC* Get() { return &m_dc; }

 private:
  CDC m_dc;
};

void BM_Info1TenLinesWarm(benchmark::State& state) {
  SReadoutScene scene;
  auto window = scene.MakeInfo1();
  CScreenDC dc;
  window->Paint(dc.Get(), CRect());  // fills the font cache
  for (auto _ : state) window->Paint(dc.Get(), CRect());
}
BENCHMARK(BM_Info1TenLinesWarm)->Unit(benchmark::kMicrosecond);

void BM_Info1TenLinesColdFirstPaint(benchmark::State& state) {
  SReadoutScene scene;
  auto window = scene.MakeInfo1();
  CScreenDC dc;
  for (auto _ : state) {
    state.PauseTiming();
    CInfoScreenFontManager::ClearCache();
    state.ResumeTiming();
    window->Paint(dc.Get(), CRect());
  }
}
BENCHMARK(BM_Info1TenLinesColdFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_RefreshLatest(benchmark::State& state) {
  SReadoutScene scene;
  for (auto _ : state) scene.m_pLines->RefreshLatest();
}
BENCHMARK(BM_RefreshLatest);

// Counts the frame bytes the external interface would write for each command.
class CFrameCountingLightbar final : public CQM_LightbarInterface {
 public:
  bool Open() override { return true; }
  void AllOff(BYTE address, BYTE) override { Count(lightbar::BuildFrame(address, 1, lightbar::kCommandLeds, {})); }
  bool SetLeds(BYTE address, BYTE value, DWORD mask) override {
    Count(lightbar::BuildFrame(address, 1, lightbar::kCommandLeds, lightbar::BuildLedPayload(value, mask)));
    return true;
  }
  bool SendUnitAddress(BYTE) override { return true; }
  void Count(const std::vector<BYTE>& frame) {
    m_nBytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  size_t m_nBytes = 0;
};

void BM_LightbarGuidanceToFrames(benchmark::State& state) {
  CLightbarUnit left, horizontal, right;
  left.m_byAddress = 33;
  horizontal.m_byAddress = 34;
  right.m_byAddress = 35;
  auto counting = std::make_unique<CFrameCountingLightbar>();
  CFrameCountingLightbar* bytes = counting.get();
  CLightbarController controller(std::move(counting), &left, &horizontal, &right, nullptr, false, 0);
  SLightbarFacts facts;
  facts.m_bRightSideDefined = true;
  controller.SetFacts(facts);
  DWORD now = 0;
  while (controller.GetState() == CLightbarController::eStartup) controller.Update(now += 201);
  controller.SetGuidanceAvailable(true);
  controller.SetAccuracyGood(true);
  controller.Update(now += 100);
  bytes->m_nBytes = 0;
  double error = 0;
  for (auto _ : state) {
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, now);
    error = error > 0.1 ? -0.1 : error + 0.007;  // a pattern change on most messages
    g->m_dLeftCutFill = error;
    g->m_dRightCutFill = -error;
    controller.SetVerticalGuidance(g, now);
    auto h = std::make_shared<CHorizontalGuidanceParameters>(now, error, CHorizontalGuidanceParameters::kValidGuidance);
    h->m_nOfflineSide = error < 0 ? 2 : 3;
    controller.SetHorizontalGuidance(h, now);
    controller.Update(now += 100);  // 10 Hz
  }
  const double bytesPerMessage = static_cast<double>(bytes->m_nBytes) / static_cast<double>(state.iterations());
  // Ten messages a second; the link carries 3840 bytes a second.
  state.counters["bytes_per_message"] = bytesPerMessage;
  state.counters["link_share"] = bytesPerMessage * 10 / 3840.0;
}
BENCHMARK(BM_LightbarGuidanceToFrames)->Unit(benchmark::kMicrosecond);

// One iteration: one guidance message stamped with the program tick, published to the module on
// its thread, then the rest of the 100 ms until the next message.
void BM_LightbarGuidanceAge(benchmark::State& state) {
  CMachineTestRegistry registry(23);
  SLightbarMachine machine;
  machine.m_nLightbarKind = 1;
  CModuleLists lists;
  auto module = std::make_shared<CLightbarModule>(
      lists.GetStartEvent(), machine, [](bool, BYTE) { return std::make_unique<CFrameCountingLightbar>(); });
  lists.AddModule(module, CModuleLists::kNormalModules);
  lists.StartAllThreads();
  for (auto _ : state) {
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
    g->m_dLeftCutFill = 0.01;
    (new CMessage<CVerticalGuidanceParameters>(std::shared_ptr<const CVerticalGuidanceParameters>(g)))->Publish();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  lists.DeleteModules(CModuleLists::kNormalModules);  // the thread has stopped: its figures are still
  const SLightbarLatency& latency = module->GetLatency();
  std::vector<DWORD> ages(latency.m_last.begin(), latency.m_last.end());
  std::sort(ages.begin(), ages.end());
  state.counters["ages_seen"] = static_cast<double>(latency.m_dwCount);
  state.counters["age_mean_ms"] = latency.m_dwCount ? latency.m_dSum / latency.m_dwCount : 0;
  state.counters["age_p99_ms"] = ages.empty() ? 0 : ages[std::min(ages.size() - 1, (ages.size() * 99) / 100)];
}
BENCHMARK(BM_LightbarGuidanceAge)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
