#pragma once
// Test support: a fixture base for tests of the whole running program on the sample site. The
// program is made fresh on the control box type given, started with a command line's switches,
// and handed back once the sample plane's design is loaded and start-up's first reply has come;
// the device boxes of the response monitor are answered. Header-only.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "host/user/UserHost.h"

// The program as a test runs it: no process exit, and every message box answered with OK.
class CQuietKelvorApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

template <class App>
class CRunningProgramTest : public CAppTestEnvironment<App> {
 protected:
  explicit CRunningProgramTest(LONG controlBoxType) : m_lControlBoxType(controlBoxType) {}

  void SetUp() override {
    CAppTestEnvironment<App>::SetUp();
    SetControlBoxType(m_lControlBoxType);
    this->m_app.reset();
    this->m_app = std::make_unique<App>();
  }

  // Starts the program and waits for the sample plane's design and start-up's first reply.
  void StartOnTheSamplePlane(std::vector<std::string> arguments) {
    this->m_app->SetArguments(std::move(arguments));
    ASSERT_TRUE(this->m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    m_pFrame = this->m_app->GetMainFrame();
    ASSERT_NE(m_pFrame, nullptr);
    // The UI loop runs while the test waits: the main window answers the design change's tracked
    // notification only from it.
    ASSERT_TRUE(mainframe_testing::PumpUIUntil(
        [this] { return this->m_trace->Contains("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ"); },
        std::chrono::seconds(20)));
    ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
  }

  // No key held from before, the main window has the focus.
  void FocusTheMainWindow() {
    host::ResetInputState();
    SetFocus(m_pFrame->m_hWnd);
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CMainFrame* m_pFrame = nullptr;
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;

 private:
  LONG m_lControlBoxType;
};
