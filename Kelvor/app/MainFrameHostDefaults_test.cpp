// The main window on an application that provides only its own operations: the pieces of
// subsystems not in this build are missing, and the window still opens, relays boxes and closes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Kelvor/app/CommandLineInfo.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "ShellLib/LatestMessageStore.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

// Overrides just the operations below; any other host call runs the body that CMainFrameHost
// itself provides. Those default bodies are what the tests here exercise, so an override added to
// this class takes one of them out of reach.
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
  // Notes shutdown, close and beep calls in the order they come. The first test compares the whole
  // list, so an unexpected call fails it just as a missing one does.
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
  // The run screen with its screens still empty, left of the soft-key panel.
  CMainFrameDisplay* display = frame->GetDisplayManager();
  ASSERT_NE(display, nullptr);
  // Left of the soft keys and above the status bar.
  EXPECT_EQ(CRect(display->GetRect()),
            CRect(0, 0, 480 - CSoftkeyButtonArray::GetPanelWidth(), 234 - GetStatusBarHeight()));
  ASSERT_NE(display->GetSoftkeyPanel(), nullptr);
  // The result tells whether the screen used the key: F1 is taken on the way down and up even
  // while the screens are empty, but a letter is refused.
  EXPECT_TRUE(display->TakeKeyDown(VK_F1));
  EXPECT_TRUE(display->TakeKeyUp(VK_F1));
  EXPECT_FALSE(display->TakeKeyDown('A'));
  EXPECT_EQ(display->DescribeScreen(), "");
  frame->ShowMainWindow(true);
  ::SetFocus(hwnd);

  PublishMessageBoxDetails("Title", "Text", "", 0, true, false);
  {
    // The answer has to be in place before PumpUI runs, because pumping delivers the request
    // published above and the relay then stays inside the box until a key ends it.
    ui::testing::CMessageBoxAnswer answer(VK_RETURN);
    PumpUI();
    EXPECT_TRUE(answer.WasShown());
  }
  EXPECT_EQ(app.m_calls, (CCalls{"PlayBeep 4"}));
  ::SendMessage(hwnd, WM_CLOSE_FOR_SHUTDOWN, 0, 0);
  EXPECT_FALSE(::IsWindow(hwnd));
  // Closing for the shutdown reports the close to the host but does not ask for a shutdown again,
  // so no StartShutdown entry appears in the list.
  EXPECT_EQ(app.m_calls, (CCalls{"PlayBeep 4", "OnMainWindowClose"}));
  PumpUI();
  host::DeleteTempMaps();
  host::ResetInputState();
}

class MainFrameHostDefaultsSurround : public host::testing::CTempRootTest {};

// The command line's "surround=" pictures hold the main window at the control box type's offset.
TEST_F(MainFrameHostDefaultsSurround, TheKeypadSurroundHoldsTheMainWindowInsideItsPicture) {
  // The pictures are copied byte for byte into the temporary root. Binary mode matters, since text
  // mode on Windows would alter line-end bytes inside a bitmap.
  for (const char* name : {"unit.bmp", "unit-open.bmp", "unit-mask.bmp"}) {
    std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/ui/surround/" + name, std::ios::binary);
    WriteHost(name, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  }
  host::testing::CScreenSizeForTest screenSize(800, 480);
  host::ResetInputState();
  // Box type and surround name are settings that outlast the window, so both are saved here and
  // put back at the end. The inner scope ends the host and the trace capture before that happens.
  const LONG previousType = GetControlBoxType();
  SetControlBoxType(2);
  const std::string previousName = GetKeypadSurroundName();
  SetKeypadSurroundName("\\unit");
  {
    CTraceCapture trace;
    CApplicationOnly app;
    auto* frame = new CMainFrame(&app, 480, 234, true, false, false, true);
    HWND hwnd = frame->m_hWnd;
    ASSERT_NE(hwnd, nullptr);
    // The surround is the owner of the main window and not its parent, so it is reached through
    // GW_OWNER.
    HWND surround = ::GetWindow(hwnd, GW_OWNER);
    ASSERT_NE(surround, nullptr);
    char className[32] = {};
    ::GetClassName(surround, className, sizeof className);
    EXPECT_STREQ(className, "CPopupWindow");
    EXPECT_TRUE(trace.Contains("Keypad surround: Loading \\unit.bmp, image size 40 x 30"));
    // Cut to the key map's non-black part, the inside of its one-pixel frame, through the boundary
    // of the design files.
    EXPECT_TRUE(trace.Contains("Keypad surround: Generating boundary from 5 points"));
    // GetWindowRgn copies into a region that must already exist, hence the empty one made here.
    // The test owns it and deletes it once the box has been read.
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(surround, shape), SIMPLEREGION);
    RECT box{};
    ::GetRgnBox(shape, &box);
    ::DeleteObject(shape);
    // In a 40 x 30 picture the pixels inside a one-pixel frame run from 1 to 38 across and 1 to 28
    // down, and those corners come back as the region's box.
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{1, 1, 38, 28}));
    ::SetWindowPos(surround, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    // The offset for box type 2 is 139 across and 155 down, so with the surround moved to 20, 10
    // the client area starts at 159, 165.
    EXPECT_EQ(origin.x, 20 + 139);
    EXPECT_EQ(origin.y, 10 + 155);
    frame->ShowMainWindow(true);
    EXPECT_TRUE(::IsWindowVisible(surround));
    ::SendMessage(hwnd, WM_CLOSE_FOR_SHUTDOWN, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    PumpUI();
  }
  SetKeypadSurroundName(previousName);
  SetControlBoxType(previousType);
  host::DeleteTempMaps();
  host::ResetInputState();
}

}  // namespace

namespace {

// The host answers the position questions from the latest published records.
TEST(MainFrameHostDefaults, HighAccuracyAnswersFromTheLatestPositionAndStatus) {
  // The clock starts at the tick the position below is stamped with, so that position has age 0
  // until Advance is called.
  CDrivenTickClock clock(50000);
  ClearLatestMessages();
  // Called for its effect alone: the store has to exist before the first record is published.
  GetLatestMessageStore();
  CApplicationOnly app;
  double measured = 0;
  double deviation = 0;
  EXPECT_FALSE(app.IsLatestPositionStatusHighAccuracy());
  EXPECT_FALSE(app.GetRecentHighAccuracySeparation(1000, &measured, &deviation));

  auto high = std::make_shared<CMachinePositionStatus>();
  auto low = std::make_shared<CMachinePositionStatus>();
  // A status left at its defaults counts as high accuracy; these two values are what make the
  // second one low.
  low->SetAccuracy(3, 4);
  EXPECT_TRUE(app.IsHighAccuracy(*high));
  EXPECT_FALSE(app.IsHighAccuracy(*low));
  (new CMessage<CMachinePositionStatus>(std::shared_ptr<const CMachinePositionStatus>(high)))->Publish();
  EXPECT_TRUE(app.IsLatestPositionStatusHighAccuracy());
  (new CMessage<CMachinePositionStatus>(std::shared_ptr<const CMachinePositionStatus>(low)))->Publish();
  EXPECT_FALSE(app.IsLatestPositionStatusHighAccuracy());

  auto position = std::make_shared<CMachinePosition>(50000);
  position->InterAntennaDistance = 2.5;
  // The latest published status is still the low one, so the position must bring its own high
  // status for the separation to be accepted.
  position->SetStatus(high);
  (new CMessage<CMachinePosition>(std::shared_ptr<const CMachinePosition>(position)))->Publish();
  EXPECT_TRUE(app.GetRecentHighAccuracySeparation(1000, &measured, &deviation));
  EXPECT_EQ(measured, 2.5);
  // No deviation was set, and 1e308 is the mark for an unknown value. EvaluateBladeAntennaCheck
  // stays undecided when it gets it.
  EXPECT_EQ(deviation, 1e308);
  clock.Advance(1000);
  // The age now equals the limit of 1000 and the position is refused, so an accepted position has
  // to be younger than the limit.
  EXPECT_FALSE(app.GetRecentHighAccuracySeparation(1000, &measured, &deviation));
  DeleteLatestMessageStore();
  ClearLatestMessages();
}

}  // namespace
