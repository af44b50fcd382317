// The main window on an application that provides only its own operations: the pieces of
// subsystems not in this build are missing, and the window still opens, relays boxes and closes.

#include <gtest/gtest.h>

#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

class CApplicationOnly : public CMainFrameHost {
 public:
  std::string GetProductName() override { return "Product"; }
  std::string GetManufacturer() override { return "Maker"; }
  bool IsJxoMode() override { return false; }
  bool IsDemonstrationMode() override { return false; }
  bool IsOperatorOptionEnabled(int) override { return true; }
  bool IsShutdownInProgress() override { return false; }
  void StartShutdown(bool) override { m_calls.push_back("StartShutdown"); }
  void MarkFatalError() override {}
  void OnMainWindowClose() override { m_calls.push_back("OnMainWindowClose"); }
  void OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>&) override {}
  void OnSimpleUIEvent(unsigned int, unsigned int) override {}
  void OnOptionsChange(unsigned int) override {}
  void PlayBeep(int pattern) override { m_calls.push_back("PlayBeep " + std::to_string(pattern)); }
  void BeeperTick() override {}
  void RebuildRegistrySections() override {}
  void NotifySettingsChanged(int) override {}
  void ChangeSystemType(const std::shared_ptr<const CSetSystemType>&) override {}
  CCalls m_calls;
};

TEST(MainFrameHostDefaults, TheWindowRunsWithoutThePiecesOfOtherSubsystems) {
  host::testing::CScreenSizeForTest screenSize(480, 234);
  host::ResetInputState();
  CTraceCapture trace;
  CApplicationOnly app;
  auto* frame = new CMainFrame(&app, 480, 234, true, false, false);
  HWND hwnd = frame->m_hWnd;
  ASSERT_NE(hwnd, nullptr);
  // The base of the run screen: one empty screen left of the soft-key panel.
  CMainFrameDisplay* display = frame->GetDisplayManager();
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(trace.Contains("The run screen is not in this build yet"));
  EXPECT_EQ(CRect(display->GetRect()), CRect(0, 0, 480 - CSoftkeyButtonArray::GetPanelWidth(), 234));
  ASSERT_NE(display->GetSoftkeyPanel(), nullptr);
  EXPECT_TRUE(display->TakeKeyDown(VK_F1));
  EXPECT_TRUE(display->TakeKeyUp(VK_F1));
  EXPECT_FALSE(display->TakeKeyDown('A'));
  EXPECT_EQ(display->DescribeScreen(), "");
  frame->ShowMainWindow(true);
  ::SetFocus(hwnd);

  PublishMessageBoxDetails("Title", "Text", "", 0, true, false);
  {
    ui::testing::CMessageBoxAnswer answer(VK_RETURN);
    PumpUI();
    EXPECT_TRUE(answer.WasShown());
  }
  EXPECT_EQ(app.m_calls, (CCalls{"PlayBeep 4"}));
  ::SendMessage(hwnd, WM_CLOSE_FOR_SHUTDOWN, 0, 0);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(app.m_calls, (CCalls{"PlayBeep 4", "OnMainWindowClose"}));
  PumpUI();
  host::DeleteTempMaps();
  host::ResetInputState();
}

}  // namespace
