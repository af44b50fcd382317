// The upgrade dialog headless, keys injected: the device list from the I/O manager's answer, the
// warnings, the progress window with its outcome, Esc while an upgrade runs, automatic control.

#include "devices/firmwaredialogs/UpgradeFirmwareDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/testing/RequestRecorder.h"
#include "host/testing/ScreenReference.h"

namespace {

using namespace firmware;
using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PumpThroughChain;

// Versions without a build number; V(1, 23) is shown as 1.23.
constexpr CSoftwareVersion V(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

// The program's texts the dialog shows (Kelvor/resources/strings.qrc).
const std::map<UINT, std::string> kStrings = {
    {20007, "V"},
    {20333, "Upgrade Firmware"},
    {20340, "WARNING: Disconnect all %1 sensors except the one to be upgraded."},
    {20350, "Select the device to upgrade to application firmware version %1."},
    {20351, "Press OK to continue, or press Esc to cancel."},
    {20352, "WARNING: About to upgrade from version %1 to %2.\n"},
    {20354, "The selected file is a lower version than currently installed.\n"},
    {20357,
     "Upgrading Firmware\n\nPlease do not remove the data card or turn the Control Box off during the firmware "
     "upgrade process."},
    {20358, "Please wait ..."},
    {20365, "Upgrade Succeeded\n\nThe device is restarting."},
    {20366, "Upgrade Failed"},
    {20367, "The card has been removed. Please reinsert the card and repeat the firmware upgrade."},
    {20373, "You are about to update the KJ205 monitor."},
    {20376, "Automatic control is engaged. Switch every side to manual before upgrading firmware."},
    {20509, "Press OK to continue."},
};

// The templates of Kelvor/resources/dialogs.qrc.
std::vector<host::CDialogTemplate> Templates() {
  // One template for each of the three windows a test can reach: the device list, the monitor
  // warning and the progress window. The message boxes need none here.
  host::CDialogTemplate upgrade;
  upgrade.m_nId = CUpgradeFirmwareDialog::kDialogId;
  upgrade.m_dwStyle = WS_POPUP | WS_CAPTION;
  upgrade.m_cx = 200;
  upgrade.m_cy = 100;
  upgrade.m_strCaption = "Upgrade Firmware";
  upgrade.m_controls = {
      MakeControl("static", CUpgradeFirmwareDialog::kInstructionControl, 5, 5, 190, 20, "", 0),
      MakeControl("listbox", CUpgradeFirmwareDialog::kDeviceListControl, 5, 28, 190, 68, "",
                  LBS_USETABSTOPS | LBS_NOTIFY | WS_VSCROLL),
  };
  host::CDialogTemplate monitor;
  monitor.m_nId = CKJ205MonitorUpgradeWarningDialog::kDialogId;
  monitor.m_dwStyle = WS_POPUP | WS_CAPTION;
  monitor.m_cx = 200;
  monitor.m_cy = 100;
  monitor.m_strCaption = "Upgrade Firmware";
  monitor.m_controls = {MakeControl("static", CKJ205MonitorUpgradeWarningDialog::kTextControl, 5, 5, 190, 90, "", 0)};
  host::CDialogTemplate progress;
  progress.m_nId = CProgress::kDialogId;
  progress.m_dwStyle = WS_POPUP | WS_CAPTION;
  progress.m_cx = 200;
  progress.m_cy = 100;
  progress.m_controls = {
      MakeControl("static", CProgress::kTitleControl, 10, 5, 180, 12, "", 0),
      MakeControl("static", CProgress::kHeadingLine1Control, 10, 22, 180, 10, "", 0),
      MakeControl("static", CProgress::kHeadingLine2Control, 10, 34, 180, 24, "", 0),
      MakeControl("msctls_progress32", CProgress::kBarControl, 10, 62, 180, 12, "", 0),
      MakeControl("static", CProgress::kStatusControl, 10, 80, 180, 10, "", 0),
  };
  return {upgrade, monitor, progress};
}

// The constructor's versions are replaced afterwards: `installed` becomes the application version,
// which the list and the warning show for an application file, and the loader stays at 1.0. The
// record is connected with expectation 2, so that it counts as present.
CDeviceHandlerConnectionInfo Device(BYTE address, const std::string& name, CSoftwareVersion installed) {
  CDeviceHandlerConnectionInfo info(40 + address, CSoftwareVersionPair{V(1, 0), V(1, 0)}, address, name, 2, false, 0);
  info.m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
  info.m_softwareVersions = CSoftwareVersionPair{installed, V(1, 0)};
  return info;
}

using ui::testing::ControlText;

// The row comes back with the tab between name and version. A row must fit in 256 characters,
// since the message carries no buffer size.
std::string ListLine(CListBox& list, int index) {
  char text[256] = {};
  list.SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// Runs the real dialog, session and message boxes on a headless screen. The tests stand in for the
// I/O manager and the device handler by publishing responses, and m_requests shows what the dialog
// asked of them.
class UpgradeFirmwareDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(kStrings, Templates()));
    // The query reads the member at each call, so a test may engage automatic control after SetUp.
    // It captures this fixture and must therefore be removed in TearDown, before the fixture is
    // gone.
    SetAutomaticControlEngagedQuery([this] { return m_bAutomaticControl; });
  }
  void TearDown() override {
    SetAutomaticControlEngagedQuery(nullptr);
    host::SetCurrentResourceModule(m_previous);
    host::DeleteTempMaps();
  }
  // Runs the dialog with the step inside its loop; a dialog the step left open is ended with 8.
  INT_PTR Run(CUpgradeFirmwareDialog& dialog, const std::function<void()>& step) {
    // A failed ASSERT leaves only the step, so the dialog is still ended below and DoModal
    // returns. The value 8 differs from IDOK and IDCANCEL.
    CInsideModalLoop inside([&] {
      step();
      INT_PTR result = 0;
      if (!host::IsDialogEnded(dialog.GetDialogSheet().m_hWnd, &result)) dialog.GetDialogSheet().EndDialog(8);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(inside.HasRun());
    return result;
  }
  // The I/O manager's answer to the dialog's device-information request.
  static void AnswerDevices(CUpgradeFirmwareDialog& dialog, std::vector<CDeviceHandlerConnectionInfo> records) {
    // Uses the id the dialog holds at this moment, since it changes with every new device request.
    PublishResponse(new CDeviceInfoResponse(dialog.GetDeviceInformationRequestId(), eResponseDone, std::move(records)));
    PumpThroughChain();
  }
  // Speaks for the device's handler: kStatusInProgress moves the bar, while a final status such as
  // 0 or 2 makes the window show its outcome. The id must be that of the upgrade request, or the
  // session does not take the response.
  static void Progress(DWORD requestId, LONG status, DWORD percent) {
    PublishResponse(new CCANProgressResponse(requestId, status, percent));
    PumpThroughChain();
  }
  static void Press(BYTE key) {
    ui::testing::PressKey(key, true);
    ui::testing::PressKey(key, false);
  }
  std::vector<std::shared_ptr<const CRequest>> Upgrades() const {
    return m_requests.OfType(CFirmwareUpgradeRequest::kType);
  }
  // OK on the dialog: `warning` runs inside the warning box, which is then confirmed, and
  // `upgrade` inside the progress window that follows. False when that window never came. The
  // progress step is armed only once the box is up, so that the box's loop cannot use it up.
  bool ConfirmAndUpgrade(CUpgradeFirmwareDialog& dialog, const std::function<void(CQM_MessageBox&)>& warning,
                         const std::function<void(CUpgradeFirmwareProgress&)>& upgrade) {
    // Lives outside the box's step, because it is created there but has to last until the progress
    // window's loop has run.
    std::unique_ptr<CInsideModalLoop> inProgress;
    CInsideModalLoop confirm(
        [&] {
          CQM_MessageBox* box = ActiveBox();
          // Without a box nothing is armed, inProgress stays null and the function returns false.
          if (!box) return;
          warning(*box);
          // Armed while the box is still open; once the box ends, OnOK goes straight on into the
          // progress window's loop and the test has no other chance to step in. The captured
          // references stay valid because OnOK has not returned yet.
          inProgress = std::make_unique<CInsideModalLoop>([&] { upgrade(*dialog.GetProgress()); },
                                                          [&] { return ProgressIsUp(dialog); }, false);
          box->EndDialog(IDOK);  // as OK would
        },
        [] { return ActiveBox() != nullptr; }, false);
    // Blocks through both windows: the warning box, then the progress window until the upgrade
    // step closes it.
    dialog.OnOK();
    return inProgress && inProgress->HasRun();
  }
  // Null when no window is active and also when the active one is of another class, so it can
  // serve to rule a message box out as well.
  static CQM_MessageBox* ActiveBox() {
    return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  }
  // The dialog publishes its progress pointer before the window is created, so the window handle
  // is checked too. The active window is the sheet around the progress page, not the page itself.
  static bool ProgressIsUp(CUpgradeFirmwareDialog& dialog) {
    return dialog.GetProgress() && dialog.GetProgress()->m_hWnd && ::GetActiveWindow() &&
           CWnd::FromHandlePermanent(::GetActiveWindow()) == &dialog.GetProgress()->GetDialogSheet();
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previous;
  CTraceCapture m_trace;
  CRequestRecorder m_requests;
  // Read by the query installed in SetUp; false lets upgrades start.
  bool m_bAutomaticControl = false;
};

// The name stays KV_123.s whatever version is passed. The dialog works with the version of the
// entry, so V(1, 10) gives a 1.10 file here.
CFirmwareFileEntry KV83File(CSoftwareVersion version) {
  return {"\\_Storage Card\\KV_123.s", "KV_123.s", 0, version, true};
}

// Follows one upgrade from the device list to a cancelled end. Esc is pressed three times with
// different effects: the first asks for the cancel, the second changes nothing, and the last
// closes the dialog after the progress window is gone.
TEST_F(UpgradeFirmwareDialogTest, EscDuringAnUpgradeAsksForTheCancelAndTheOutcomeIsShown) {
  CUpgradeFirmwareDialog dialog(KV83File(V(1, 23)), m_screen.GetWindow());
  std::string warning;
  Run(dialog, [&] {
    EXPECT_EQ(m_requests.OfType(CUpgradeFirmwareDialog::kDeviceInformationRequest).size(), 1u);
    EXPECT_EQ(ControlText(dialog.m_hWnd, CUpgradeFirmwareDialog::kInstructionControl),
              "Select the device to upgrade to application firmware version 1.23.");
    // Two devices are reported, but the KV83 file fits only the first, so one row remains and is
    // selected.
    AnswerDevices(dialog, {Device(9, "KV83 Left", V(1, 20)), Device(30, "KV755", V(1, 0))});
    ASSERT_EQ(dialog.GetDeviceList().GetCount(), 1);
    // Compares from the tab onwards, so only the version column is checked.
    EXPECT_EQ(ListLine(dialog.GetDeviceList(), 0).substr(ListLine(dialog.GetDeviceList(), 0).find('\t')), "\tV1.20");
    EXPECT_EQ(dialog.GetDeviceList().GetCurSel(), 0);

    const bool upgraded = ConfirmAndUpgrade(
        dialog, [&](CQM_MessageBox& box) { warning = box.GetMessageText(); },
        [&](CUpgradeFirmwareProgress& progress) {
          // The id of the recorded upgrade request; the responses below must carry it. at() throws
          // if no request was made.
          const DWORD id = Upgrades().at(0)->GetId();
          Progress(id, kStatusInProgress, 40);
          EXPECT_EQ(::SendMessage(::GetDlgItem(progress.m_hWnd, CProgress::kBarControl), PBM_GETPOS, 0, 0), 40);
          // Goes through the progress window's OnCancel to the session, which sends the cancel
          // update because the upgrade is running.
          Press(VK_ESCAPE);
          EXPECT_EQ(m_requests.m_vecUpdates, std::vector<LONG>{CUpgradeFirmwareSession::kUpdateCancel});
          EXPECT_TRUE(ProgressIsUp(dialog)) << "Esc while the upgrade runs keeps the window for the outcome";
          Press(VK_ESCAPE);
          EXPECT_EQ(m_requests.m_vecUpdates.size(), 1u) << "one cancel";
          Progress(id, 2, 40);  // the handler's answer to the cancel
          // A heading of one line appears in the second heading line, and the operator's text goes
          // to the title control.
          EXPECT_EQ(progress.GetHeadingLine2(), "Upgrade Failed");
          EXPECT_EQ(ControlText(progress.m_hWnd, CProgress::kTitleControl),
                    "The card has been removed. Please reinsert the card and repeat the firmware upgrade.");
          EXPECT_EQ(progress.GetStatusText(), "Press OK to continue.");
          // Closes the window now that the outcome is shown; without it dialog.OnOK would not
          // return.
          Press(VK_RETURN);
        });
    EXPECT_TRUE(upgraded);
    EXPECT_EQ(dialog.GetProgress(), nullptr);
    // Status 2 is one of the outcomes after which the dialog stays, so a second device request
    // follows the one made on opening.
    EXPECT_EQ(m_requests.OfType(CUpgradeFirmwareDialog::kDeviceInformationRequest).size(), 2u)
        << "the devices are asked for again";
    Press(VK_ESCAPE);
  });
  // The version warning names the installed version first and the file's second, with no sentence
  // about a lower version, since 1.23 is above 1.20.
  EXPECT_EQ(warning, "WARNING: About to upgrade from version 1.20 to 1.23.\n");
  ASSERT_EQ(Upgrades().size(), 1u);
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Start upgrade of application firmware 1.23 to device ecu=0x09"));
  EXPECT_TRUE(m_trace.Contains("Application firmware 1.23 upgrade to device ecu=0x09 - has been cancelled."));
}

// The refusal comes ahead of the warnings: the one box answered here is the refusal itself, and no
// upgrade request is recorded.
TEST_F(UpgradeFirmwareDialogTest, NoUpgradeWhileAutomaticControlIsEngagedAndTheOperatorIsTold) {
  m_bAutomaticControl = true;
  CUpgradeFirmwareDialog dialog(KV83File(V(1, 23)), m_screen.GetWindow());
  std::string text, title;
  Run(dialog, [&] {
    AnswerDevices(dialog, {Device(9, "KV83", V(1, 20))});
    // Must be in place before OnOK, which opens the box modally and waits for the key.
    ui::testing::CMessageBoxAnswer refusal(VK_RETURN);
    dialog.OnOK();
    text = refusal.Text();
    title = refusal.Title();
    EXPECT_EQ(dialog.GetProgress(), nullptr);
  });
  EXPECT_TRUE(Upgrades().empty());
  EXPECT_EQ(text, "Automatic control is engaged. Switch every side to manual before upgrading firmware.");
  EXPECT_EQ(title, "Upgrade Firmware");
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: not started while automatic control is engaged"));
}

// Compares three pictures along one upgrade: the list, the warning for going from 1.20 down to
// 1.10, and the progress at 40 percent.
TEST_F(UpgradeFirmwareDialogTest, TheDeviceListTheWarningAndTheProgressOnTheScreen) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/firmware/";
  CUpgradeFirmwareDialog dialog(KV83File(V(1, 10)), m_screen.GetWindow());
  Run(dialog, [&] {
    // Both records use address 9 and differ in name and version. The first row is preselected, so
    // the warning is about the device at 1.20.
    AnswerDevices(dialog, {Device(9, "KV83 Left", V(1, 20)), Device(9, "KV83 Right", V(1, 5))});
    PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(folder + "upgrade_devices_800x480.png");
    const bool upgraded = ConfirmAndUpgrade(
        dialog,
        [&](CQM_MessageBox&) {
          // The box must have been painted before the picture is compared; the same holds for the
          // other two pictures.
          PumpThroughChain();
          host::testing::ExpectScreenMatchesFile(folder + "upgrade_downgrade_warning_800x480.png");
        },
        [&](CUpgradeFirmwareProgress&) {
          Progress(Upgrades().at(0)->GetId(), kStatusInProgress, 40);
          PumpThroughChain();
          host::testing::ExpectScreenMatchesFile(folder + "upgrade_progress_800x480.png");
          // Status 0 ends the upgrade successfully, and Return then closes the window. The dialog
          // stays open after a success, so Run ends it.
          Progress(Upgrades().at(0)->GetId(), 0, 100);
          Press(VK_RETURN);
        });
    EXPECT_TRUE(upgraded);
  });
  EXPECT_TRUE(m_trace.Contains("Application firmware 1.10 upgrade to device ecu=0x09 - successful."));
}

// A file for the KJ205 monitor has its own warning ahead of the version warning. Esc there makes
// ConfirmWarnings return false, so RunUpgrade is never reached.
TEST_F(UpgradeFirmwareDialogTest, TheMonitorWarningComesFirstAndEscAbandonsTheUpgrade) {
  CUpgradeFirmwareDialog dialog({"\\_Storage Card\\KJMON205.s", "KJMON205.s", kKindKJ205Monitor, V(2, 0), true},
                                m_screen.GetWindow());
  std::string shown;
  Run(dialog, [&] {
    AnswerDevices(dialog, {Device(25, "KJ205 Receiver", V(1, 0))});
    ASSERT_EQ(dialog.GetDeviceList().GetCount(), 1);
    // The condition excludes message boxes, so the step cannot run in the version warning's box;
    // that the step ran and found the text shows that the monitor warning came first.
    CInsideModalLoop monitor(
        [&] {
          // The soft-key sheet is active; the text sits in its page, one of the sheet's children.
          for (HWND child = ::GetWindow(::GetActiveWindow(), GW_CHILD); child && shown.empty();
               child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Children without this control give an empty string, and the loop goes on until one
            // yields the text.
            shown = ControlText(child, CKJ205MonitorUpgradeWarningDialog::kTextControl);
          }
          Press(VK_ESCAPE);
        },
        [] { return ActiveBox() == nullptr && ::GetActiveWindow() != nullptr; }, false);
    dialog.OnOK();
    EXPECT_TRUE(monitor.HasRun());
    // No progress window was left behind, and the test below confirms that no upgrade request went
    // out.
    EXPECT_EQ(dialog.GetProgress(), nullptr);
  });
  EXPECT_EQ(shown, "You are about to update the KJ205 monitor.");
  EXPECT_TRUE(Upgrades().empty()) << "Esc on the monitor warning abandons the upgrade";
}

}  // namespace
