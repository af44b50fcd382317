// A full repaint of the paving program's run screen at 480x234 on the sample road: the whole
// program started as `tools/run --paving` starts it ("-3dtraining" on a fresh data root, so the
// sample road is placed and loaded and the simulated paver moves along it). Each frame
// invalidates the main window with all its children and the soft-key panel and paints them on
// the UI thread: the status bar, the soft-key panel and the views of the screen (the plan view,
// or the cross-section view), which paint the pictures their own threads keep drawing as
// positions arrive. Goal: under 3 ms a frame with the cross-section view.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/runscreen/DisplayManager.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/threads/LatestMessage.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/mfc/Wnd.h"
#include "host/testing/TemporaryFolder.h"
#include "host/user/WinUser.h"

namespace {

using namespace kavren;

// The program with no box that waits for a key.
class CBenchApp final : public CKavrenApp {
 protected:
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
  void ShowInternalErrorBox() override {}
};

void PumpUI() {
  MSG msg;
  for (int i = 0; i < 10000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (host::PreTranslateChain(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

// Pumps the UI for the time given.
void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    PumpUI();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The program on a fresh data root until positions arrive on the sample road with the design's
// section under the screed, and its end.
class CRunningProgram {
 public:
  CRunningProgram() : m_root("quenrix-paving-runscreen-bench") {
    if (m_root.Path().empty()) return;
    host::SetSystemRoot(m_root.Path());
    host::GetScreen().Resize(CKavrenApp::kScreenWidth, CKavrenApp::kScreenHeight);
    m_app = std::make_unique<CBenchApp>();
    m_app->SetArguments({"-3dtraining"});
    if (!m_app->DoInitInstance() || !m_app->GetMainFrame()) return;
    // The cross-section view shown, the section under the screed is cut for it.
    m_app->GetMainFrame()->GetDisplayManager()->SelectScreen(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && !m_bGuiding) {
      PumpFor(std::chrono::milliseconds(100));
      const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
      const auto section = KeepLatestMessage::GetLatest<CCrossSectionDesignEntities>(1000).Get();
      m_bGuiding = station && station->m_dStation != kNoValue && section && !section->m_bEmpty &&
                   section->m_nVerticalResult != 0;
    }
  }
  ~CRunningProgram() {
    if (!m_app) return;
    m_app->ExitInstance();
    m_app.reset();
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  bool IsGuiding() const { return m_bGuiding; }
  CKavrenApp& App() { return *m_app; }

 private:
  host::testing::CTemporaryFolder m_root;
  std::unique_ptr<CBenchApp> m_app;
  bool m_bGuiding = false;
};

CRunningProgram& Program() {
  static CRunningProgram program;
  return program;
}

// range(0): the screen, 0 the plan view, 1 the cross-section view.
void BM_PavingSampleSiteRunScreenRepaint480x234(benchmark::State& state) {
  CRunningProgram& program = Program();
  if (!program.IsGuiding()) {
    state.SkipWithError("positions and the design's section did not arrive on the sample road");
    return;
  }
  CKavrenMainFrame* frame = program.App().GetMainFrame();
  const std::shared_ptr<CDisplayManager> display = frame->GetDisplayManager();
  if (host::GetScreen().GetWidth() != 480 || host::GetScreen().GetHeight() != 234) {
    state.SkipWithError("no run screen at 480x234");
    return;
  }
  const int screen = static_cast<int>(state.range(0));
  display->SelectScreen(screen);
  PumpFor(std::chrono::seconds(2));  // the view draws its first pictures
  if (display->GetCurrentScreen() != screen) {
    state.SkipWithError("the screen is not enabled");
    return;
  }
  const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  std::vector<double> frameMs;
  frameMs.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, flags);
    ::RedrawWindow(display->GetPanel().GetPanelWindow(), nullptr, nullptr, flags);
    PumpUI();
    host::GetScreen().TakeDamage();
    if (frameMs.size() < frameMs.capacity())
      frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(frameMs.begin(), frameMs.end());
  if (!frameMs.empty()) {
    state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
  }
  // QUENRIX_BENCH_SCREEN=<file> keeps the last frame, to look at what was measured.
  if (const char* keep = std::getenv("QUENRIX_BENCH_SCREEN"))
    host::GetScreen().SaveAsPng((std::string(keep) + "-screen" + std::to_string(screen) + ".png").c_str());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}
BENCHMARK(BM_PavingSampleSiteRunScreenRepaint480x234)->ArgName("screen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
