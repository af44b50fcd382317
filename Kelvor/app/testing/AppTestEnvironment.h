#pragma once
// The program-wide state a test of the application object starts from and leaves behind: a
// temporary system root and registry hive, a trace capture, control box type 1, no jxo mode, the
// program key "Kelvor", the settings version table, no shutdown started; and at the end an empty
// message queue on this thread (shutdown requests post WM_QUIT, which must reach no later test),
// the key click off and the program's root folder as it was (start-up sets both), the control
// box type as it was, and the settings store's values as they were (the store outlives the
// program object: a program started by the next test would find the values this one left).
// While the test runs, the program's own questions are answered and no window waits for an
// answer nobody gives (CAnsweredQuestions).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kelvor/app/testing/AnsweredQuestions.h"

#include "SharedLib/platform/Beeper.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenSize.h"
#include "host/user/WinUser.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/RegistryVersion.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/testing/StoreValues.h"
#include "settings/upgrade/RegistryUpgrader.h"

template <class App>
class CAppTestEnvironment : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_storeValues.emplace();
    m_savedRootFolder = GetRootFolder();
    m_lSavedControlBoxType = GetControlBoxType();
    m_hive.emplace();
    m_trace.emplace();
    SetControlBoxType(1);
    SetSystemTypeFlag(false);
    SetProgramRegistryKeyName("Kelvor");
    GetKelvorRootKey().SetName("Kelvor");
    InitialiseRegistryVersions();
    SetShutdownStarted(false);
    m_app = std::make_unique<App>();
    m_questions.emplace(sensors::CDirectionSelectionDialog::kForwardKey, std::chrono::seconds(60));
  }

  void TearDown() override {
    BeforeExit();
    m_questions.reset();
    m_app->ExitInstance();
    m_app.reset();
    EnableKeyClick(false);  // start-up switches the key click on; the program keeps it to its end
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    SetShutdownStarted(false);
    m_trace.reset();
    m_hive.reset();
    SetRootFolder(m_savedRootFolder);
    SetControlBoxType(m_lSavedControlBoxType);
    m_storeValues.reset();
    CTempRootTest::TearDown();
  }

  // What a test releases before the application exits (windows it made, say).
  virtual void BeforeExit() {}

 public:
  // Settings as the first start of this release leaves them: every value at its default and the
  // current settings version stamped.
  void PrepareCurrentSettings(const std::function<void(CRegistry&)>& change = {}) {
    {
      App first;
      ASSERT_TRUE(first.InitialiseRegistry());
      if (change) change(*first.GetRegistryObject());
      first.ExitInstance();
    }
    SetStoredVersion(CurrentRegistryVersion);
  }

  static void SetStoredVersion(DWORD version) {
    ASSERT_TRUE(WriteRegistryBinary4(GetProgramRootKeyPath() + "Common", "Version", &version));
  }

 protected:
  std::optional<CTemporaryHive> m_hive;
  std::optional<CTraceCapture> m_trace;
  std::unique_ptr<App> m_app;
  std::optional<CAnsweredQuestions> m_questions;

 private:
  // The main window sizes the screen to the display; the next test finds it as it was.
  host::testing::CScreenSizeForTest m_screenSize;
  std::optional<CStoreValuesForTest> m_storeValues;
  std::string m_savedRootFolder;
  LONG m_lSavedControlBoxType = 1;
};
