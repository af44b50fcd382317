#pragma once
// What the paving program's start-up tests share: a system clock that stands still, the
// application with its settings store in the test's hands (every box answered OK, no internal
// error box), and a fixture that runs it on a temporary root and pumps the UI thread.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/app/testing/FixedClock.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "ShellLib/testing/SteadyScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/testing/ScreenSize.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren::testing {

class CQuietTestApp final : public CKavrenApp {
 public:
  explicit CQuietTestApp(store::CAppSettings& settings) : m_settings(settings) {}
  store::CAppSettings& GetSettingsStore() override { return m_settings; }

 protected:
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
  void ShowInternalErrorBox() override {}
  CSystemClock& GetSystemClock() override { return m_clock; }

 private:
  store::CAppSettings& m_settings;
  CFixedClock m_clock;
};

// The application (the quiet one unless a test has its own, made on the settings store) on a
// temporary root; the test starts it. At the end it exits, the UI thread's messages are dropped
// and the root folder and screen size are put back.
template <class App = CQuietTestApp>
class CStartedAppTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    m_trace.emplace();
    m_pStore = std::make_unique<store::CAppSettings>();
    m_pApp = std::make_unique<App>(*m_pStore);
  }
  void TearDown() override {
    m_pApp->ExitInstance();
    m_pApp.reset();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    AfterTheApp();
    m_trace.reset();
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // What a fixture ends once the application has gone.
  virtual void AfterTheApp() {}

  // Pumps the UI thread's messages (real time: the modules and views run on their own threads)
  // until the condition holds; false after the time.
  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
      MSG msg;
      // Looked at after every message: a window that re-posts itself (a modal script unwinding)
      // would keep the queue from ever running empty.
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (condition()) return true;
      }
      if (condition()) return true;
      // The next message wakes the thread at once; what other threads do is looked at again
      // after at most 10 ms.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
  }
  // Pumps until the screen is steady: unchanged over rounds in which every shown view drew again
  // and the UI thread's queue ran empty, spanning 600 ms of the program tick
  // (ShellLib/testing/SteadyScreen.h); false when it never settles.
  static bool PumpUntilTheScreenSettles() {
    return shell_testing::PumpUntilSteadyScreen(
        [] {
          MSG msg;
          while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
          }
        },
        {}, {600});
  }

  std::optional<CTraceCapture> m_trace;
  std::string m_savedRoot;
  std::unique_ptr<store::CAppSettings> m_pStore;
  std::unique_ptr<App> m_pApp;
  // The main window sizes the screen to the display; the size found is put back at the end.
  host::testing::CScreenSizeForTest m_screenSize;
};

}  // namespace kavren::testing
