// A new user's first simulated start: the paving program started with "-3dtraining" on an empty
// data root, its real modules running on the simulated paver, reaches the run screen with the
// sample road loaded, positions arriving and the station and MA offset shown.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

class CFixedClock final : public CSystemClock {
 public:
  void GetUtc(SYSTEMTIME* time) override { *time = m_now; }
  bool SetUtc(const SYSTEMTIME& time) override {
    m_now = time;
    return true;
  }
  SYSTEMTIME m_now{2026, 3, 0, 12, 9, 0, 0, 0};
};

class CSimulatedStartApp final : public CKavrenApp {
 public:
  explicit CSimulatedStartApp(store::CAppSettings& settings) : m_settings(settings) {}
  store::CAppSettings& GetSettingsStore() override { return m_settings; }

 protected:
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
  void ShowInternalErrorBox() override {}
  CSystemClock& GetSystemClock() override { return m_clock; }

 private:
  store::CAppSettings& m_settings;
  CFixedClock m_clock;
};

class SimulatedStartTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    m_trace.emplace();
    m_pStore = std::make_unique<store::CAppSettings>();
    m_pApp = std::make_unique<CSimulatedStartApp>(*m_pStore);
  }
  void TearDown() override {
    m_pApp->ExitInstance();
    m_pApp.reset();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    m_trace.reset();
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // Pumps the UI thread's messages (real time: the modules run on the program's clock) until
  // the condition holds; false after the time.
  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (condition()) return true;
      Sleep(10);
    }
    return false;
  }

  std::optional<CTraceCapture> m_trace;
  std::string m_savedRoot;
  std::unique_ptr<store::CAppSettings> m_pStore;
  std::unique_ptr<CSimulatedStartApp> m_pApp;
};

TEST_F(SimulatedStartTest, AnEmptyRootStartsOnTheSampleRoadWithPositionsStationAndOffset) {
  m_pApp->SetArguments({"-3dtraining"});
  ASSERT_TRUE(m_pApp->DoInitInstance());
  EXPECT_TRUE(m_trace->Contains("Sample site: road placed in \\Kavren\\Sample Road"));
  ASSERT_TRUE(PumpUntil([] {
    return GetPavingKeys().CurrentDesign.GetValue() == "\\Kavren\\Sample Road\\sample-road.JXD";
  })) << "the sample road is loaded";
  ASSERT_TRUE(PumpUntil([] {
    const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
    return KeepLatestMessage::GetLatest<C3DSolution>(1000).Get() != nullptr && station != nullptr &&
           station->m_dStation != kNoValue;
  })) << "positions arrive and the station and MA offset come with them";
  const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
  // The left screed end starts near station 20, about 4 m left of the centreline.
  EXPECT_NEAR(station->m_dStation, 20, 2);
  EXPECT_NEAR(station->m_dOffset, -4, 1);
}

}  // namespace
}  // namespace kavren
