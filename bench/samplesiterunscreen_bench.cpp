// A full repaint of the grade program's run screen at 800x480 on the training sample site: the
// whole program in training mode on the simulated dozer (display size of control box type 3),
// guiding on the sample plane, with the machine standing on the plane's origin. Each frame
// invalidates the main window with all its children and the soft-key panel and paints them on
// the UI thread: the status bar along the bottom, the information window's strip, the soft-key
// panel and the real views of the screen (the plan view, or the cross-section view), which paint
// the pictures their own threads keep drawing as positions arrive. Goal: under 3 ms a frame.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/DisplayManager.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/registry/Registry.h"
#include "host/user/UserHost.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

class CBenchApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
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

// The program on a fresh system root until it guides on the sample plane, and its end.
class CRunningProgram {
 public:
  CRunningProgram() {
    std::string root = (std::filesystem::temp_directory_path() / "quenrix-runscreen-bench-XXXXXX").string();
    if (!mkdtemp(root.data())) return;
    m_strRoot = root;
    host::SetSystemRoot(m_strRoot);
    m_hive = std::make_unique<CTemporaryHive>();
    SetBrandCode(1);
    SetControlBoxType(3);
    SetProgramRegistryKeyName("Kelvor");
    GetKelvorRootKey().SetName("Kelvor");
    InitialiseRegistryVersions();
    m_app = std::make_unique<CBenchApp>();
    m_app->SetArguments({"-nosplash", "-simdozer"});
    if (!m_app->DoInitInstance()) return;
    SetDeviceResponseMonitorServices(
        std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices()));
    // Guidance on the plane, 30 s at the most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && !m_bGuiding) {
      PumpFor(std::chrono::milliseconds(100));
      const std::shared_ptr<const CVerticalGuidanceParameters> guidance =
          KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>::Get(1000);
      m_bGuiding = guidance && guidance->m_pDesignPlane && guidance->m_pDesignPlane->IsUsable();
    }
  }
  ~CRunningProgram() {
    if (m_app) {
      SetDeviceResponseMonitorServices(nullptr);
      m_app->ExitInstance();
      m_app.reset();
    }
    m_hive.reset();
    std::error_code ignored;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ignored);
  }

  bool IsGuiding() const { return m_bGuiding; }
  CKelvorApp& App() { return *m_app; }

 private:
  runscreen::testing::CProgramStrings m_strings;  // the program's texts and pictures
  std::string m_strRoot;
  std::unique_ptr<CTemporaryHive> m_hive;
  std::unique_ptr<CBenchApp> m_app;
  bool m_bGuiding = false;
};

CRunningProgram& Program() {
  static CRunningProgram program;
  return program;
}

// range(0): the screen, 0 the plan view, 1 the cross-section view (the sample site's navigation
// model has no split screen).
void BM_SampleSiteRunScreenRepaint800x480(benchmark::State& state) {
  CRunningProgram& program = Program();
  if (!program.IsGuiding()) {
    state.SkipWithError("the program did not come to guide on the sample plane");
    return;
  }
  CMainFrame* frame = program.App().GetMainFrame();
  auto* display = dynamic_cast<CQM_DisplayManager*>(program.App().GetDisplayManager());
  if (!frame || !display || host::GetScreen().GetWidth() != 800 || host::GetScreen().GetHeight() != 480) {
    state.SkipWithError("no run screen at 800x480");
    return;
  }
  const int screen = static_cast<int>(state.range(0));
  program.App().GetDisplayManager()->SelectScreen(screen);
  PumpFor(std::chrono::seconds(2));  // the views draw their first pictures
  if (display->GetCurrentScreen() != screen) {
    state.SkipWithError("the screen is not enabled");
    return;
  }
  const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  for (auto _ : state) {
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, flags);
    ::RedrawWindow(display->GetPanel().GetPanelWindow(), nullptr, nullptr, flags);
    PumpUI();
    host::GetScreen().TakeDamage();
  }
  // QUENRIX_BENCH_SCREEN=<file.png> keeps the last frame, to look at what was measured.
  if (const char* keep = std::getenv("QUENRIX_BENCH_SCREEN"))
    host::GetScreen().SaveAsPng((std::string(keep) + "-screen" + std::to_string(screen) + ".png").c_str());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}
BENCHMARK(BM_SampleSiteRunScreenRepaint800x480)->ArgName("screen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
