// The device connections dialog (one row per shown device in kind order, kind 74 never, the
// recheck held for 3500 ms) and direct steering (behind developer access, the typed outputs held
// to the valves' limits, renewed from the dialog's timer, ended on closing).

#include "Kavren/setup/PavingDiagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/ConfigMenu.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceInfoResponse.h"

namespace setup {
namespace {

using namespace testing;

// The status text follows from the state alone: 3 reads "Connected" and any other value "Not
// Found", so Device(10, 1, 1, ...) gives a record that reads "Not Found".
CDeviceHandlerConnectionInfo Device(int kind, int expectation, int state, const std::string& name) {
  CDeviceHandlerConnectionInfo info;
  info.m_nSystemDevice = kind;
  info.m_nExpectation = expectation;
  info.m_nConnectionState = state;
  info.m_strSystemDeviceName = name;
  info.m_strStatusText = state == 3 ? "Connected" : "Not Found";
  return info;
}

// Puts a copy of the record on the bus, so callers can pass a temporary. The tests then wait for
// the row count in a following step instead of reading the list straight away.
void Publish(const CDeviceHandlerConnectionInfo& info) {
  (new CMessage<CDeviceHandlerConnectionInfo>(std::make_shared<const CDeviceHandlerConnectionInfo>(info)))->Publish();
}

std::string Caption() {
  char text[256] = {};
  ::GetWindowText(CModalScript::Front(), text, sizeof text);
  return text;
}

void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(ReferenceFolder() + name);
}

class PavingDiagnosticsTest : public CSetupDialogTest {
 protected:
  void TearDown() override {
    // The services are set through a free function and outlive the fixture, so the isManagerMode
    // of one test would otherwise still answer in the next.
    SetConfigMenuServices({});
    CSetupDialogTest::TearDown();
  }
  // The list's rows: item data and the text up to the first tab.
  static std::vector<std::pair<int, std::string>> Rows() {
    CMultipleColumnListBox& list = Front<CDiagnosticsDialog>()->GetList();
    std::vector<std::pair<int, std::string>> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
      char text[256] = {};
      list.GetText(i, text);
      const std::string line = text;
      // The item data carries the device kind. A row without a tab gives npos here, and substr
      // then returns the whole line, which is the case after "Recheck".
      rows.emplace_back(static_cast<int>(list.GetItemData(i)), line.substr(0, line.find('\t')));
    }
    return rows;
  }
  static int Columns(int row) {
    char text[256] = {};
    Front<CDiagnosticsDialog>()->GetList().GetText(row, text);
    // One more than the number of tabs: three tabs make 4 columns, and a row cut down to its name
    // makes 1.
    return static_cast<int>(std::count(text, text + std::strlen(text), '\t')) + 1;
  }
  std::shared_ptr<const CRequest> DeviceListRequest() {
    // Takes the first request of type 66 and passes over requests of other types; null when none
    // was published, which the callers assert on before use.
    for (const auto& request : m_requests.All())
      if (request->GetType() == 66) return request;
    return nullptr;
  }
  void GrantDeveloperAccess(bool manager) {
    SConfigMenuServices services;
    services.isManagerMode = [manager] { return manager; };
    SetConfigMenuServices(services);
    // Access counts as granted when this key holds the same value as the access code. The manager
    // flag is separate, so GrantDeveloperAccess(false) leaves only manager mode missing.
    Keys().EnableDeveloperMenu.SetValue(Keys().DeveloperAccessCode.GetValue(), nullptr);
  }

  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CRequest> m_requests;
  CPublishedMessages<CManualRestart> m_restarts;
  CPublishedMessages<CDirectValveDrive> m_drives;
};

// Records from the device-list answer and later from the devices themselves keep one row per
// device in kind order; kind 74 never shows, nor a required device whose state is not yet set.
TEST_F(PavingDiagnosticsTest, OneRowPerShownDeviceInKindOrderAndKind74Never) {
  using Rows_t = std::vector<std::pair<int, std::string>>;
  Run(
      [] {
        CDiagnosticsDialog dialog;
        return dialog.DoModal();
      },
      {Up("answer",
          [this] {
            EXPECT_EQ(Caption(), "Diagnostics - Device Connections");
            EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Recheck");
            EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{77, 1}}));
            const auto request = DeviceListRequest();
            ASSERT_NE(request, nullptr);
            // The test gives the answer itself, so the request's time-out is cancelled and cannot
            // come in between.
            request->GetTimeoutMessage()->Cancel();
            // The answer carries the request's id. Of its five records two get a row: 20, although
            // its state is 0, and 10. Kind 74 is left out as such, 5 has expectation 1 with state
            // 0, and 0 has expectation 0 even though its state is 3.
            PublishResponse(new CDeviceInfoResponse(
                request->GetId(), 0,
                {Device(20, 2, 0, "Radio"), Device(74, 2, 3, "Hidden"), Device(10, 1, 3, "Left sensor"),
                 Device(5, 1, 0, "Not set"), Device(0, 0, 3, "Not needed")}));
          }),
       {"rows", [] { return Rows().size() == 2; },
        [] {
          EXPECT_EQ(Rows(), (Rows_t{{10, "Left sensor"}, {20, "Radio"}}));
          EXPECT_EQ(Columns(0), 4);
          // Kind 10 updates the row it already has, kind 3 gets a new row at the top and 74 gets
          // none, so the next step waits for 2 + 1 = 3 rows.
          Publish(Device(10, 1, 1, "Left sensor"));
          Publish(Device(3, 2, 3, "Control box"));
          Publish(Device(74, 2, 3, "Hidden"));
        }},
       {"updated", [] { return Rows().size() == 3; },
        [] {
          EXPECT_EQ(Rows(), (Rows_t{{3, "Control box"}, {10, "Left sensor"}, {20, "Radio"}}));
          Shot("device_connections.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
  // The {77, 1} seen while the dialog was open is gone from the list, and closing adds one entry
  // with 0.
  EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{77, 0}}));
}

// "Recheck" restarts the devices once per 3500 ms and strips the rows to the device names.
TEST_F(PavingDiagnosticsTest, RecheckPublishesOneRestartPer3500ms) {
  Run(
      [] {
        CDiagnosticsDialog dialog;
        return dialog.DoModal();
      },
      {Up("device", [] { Publish(Device(10, 2, 3, "Left sensor")); }),
       {"row", [] { return Rows().size() == 1; },
        [this] {
          Press(5);
          Press(5);
          EXPECT_EQ(m_restarts.Count(), 1u);
          EXPECT_EQ(Columns(0), 1) << "only the name until fresh records come";
          EXPECT_EQ(Rows()[0], (std::pair<int, std::string>{10, "Left sensor"}));
          // The restart timer and the device list's own 10 s time-out.
          ASSERT_TRUE(m_timers.WaitForScheduled(2));
          // One millisecond short of the hold; the 2 ms added in the next step bring the total to
          // 3501.
          m_timers.Advance(3499);
        }},
       {"held", [] { return true; },
        [this] {
          Press(5);
          EXPECT_EQ(m_restarts.Count(), 1u);
          // The timer fires once its due tick has passed.
          m_timers.Advance(2);
        }},
       {"released", [] { return !Front<CDiagnosticsDialog>()->IsRestartHeld(); },
        [this] {
          Press(5);
          EXPECT_EQ(m_restarts.Count(), 2u);
          CModalScript::Key(VK_RETURN);
        }}});
}

TEST_F(PavingDiagnosticsTest, EscEndsTheDiagnosticsWithOkAndDirectSteeringHasItsCaptionAndKey) {
  EXPECT_EQ(Run(
                [] {
                  CDiagnosticsDialog dialog;
                  return dialog.DoModal();
                },
                {Up("open", [] { CModalScript::Key(VK_ESCAPE); })}),
            IDOK);
  GrantDeveloperAccess(true);
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Run(
      [] {
        ShowDirectSteeringControl();
        return INT_PTR{0};
      },
      {Up("open", [] {
        EXPECT_EQ(Caption(), "Track Angles");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Update");
        EXPECT_EQ(Text(27), "0");
        // Nothing was typed, so Esc closes without a question; the tests that change an edit
        // expect a box after Esc.
        CModalScript::Key(VK_ESCAPE);
      })});
}

// Each pass lacks one condition: the first has the right code without manager mode, the second has
// manager mode with a code that is off by one.
TEST_F(PavingDiagnosticsTest, DirectSteeringNeedsManagerModeAndDeveloperAccess) {
  for (bool manager : {false, true}) {
    GrantDeveloperAccess(manager);
    if (!manager) {
      // An opened dialog publishes two drive records at once, as the next test shows, so a count
      // of 0 proves that it did not open.
      ShowDirectSteeringControl();
      EXPECT_EQ(m_drives.Count(), 0u) << "refused without opening";
      continue;
    }
    Keys().EnableDeveloperMenu.SetValue(Keys().DeveloperAccessCode.GetValue() + 1, nullptr);
    ShowDirectSteeringControl();
    EXPECT_EQ(m_drives.Count(), 0u) << "manager mode without the access code";
  }
}

// Both valves start at 0; "Update" takes the typed outputs as integers held to the valves'
// limits; the timer renews both records; OK with an empty field is refused; Esc ends the drive.
TEST_F(PavingDiagnosticsTest, DirectSteeringDrivesTheTypedOutputsUntilTheDialogCloses) {
  GrantDeveloperAccess(true);
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  // Gives controller 1, the rear valve, a lower limit of its own, which the typed "-150" is then
  // held to.
  kavren::GetKerbControllerKeys(1).MinDrive.SetValue(-100, nullptr);
  // Kept across the steps: the dialog writes new outputs into the records it published on opening,
  // so these two pointers show the effect of each "Update".
  std::shared_ptr<const CDirectValveDrive> front, rear;
  size_t renewals = 0;
  Run(
      [] {
        ShowDirectSteeringControl();
        return INT_PTR{0};
      },
      {Up("open",
          [&] {
            ASSERT_EQ(m_drives.Count(), 2u);
            front = m_drives.All()[0];
            rear = m_drives.All()[1];
            EXPECT_EQ(front->GetController(), 0);
            EXPECT_EQ(rear->GetController(), 1);
            EXPECT_EQ(front->GetDrive(), 0);
            EXPECT_EQ(rear->GetDrive(), 0);
            EXPECT_EQ(Text(24), "0");
            struct SCase {
              const char *front, *rear;
              double frontDrive, rearDrive;
            };
            // A leading sign and digits are read up to the first other character: "+12x" gives 12
            // and "abc" gives 0. Values past a limit are held to it, so "-150" becomes -100 and
            // "999" becomes 200.
            for (const SCase& c :
                 {SCase{"-25", "abc", -25, 0}, SCase{"+12x", "-150", 12, -100}, SCase{"999", "7", 200, 7}}) {
              Type(24, c.front);
              Type(27, c.rear);
              CModalScript::Key(VK_F1);
              EXPECT_EQ(front->GetDrive(), c.frontDrive) << c.front;
              EXPECT_EQ(rear->GetDrive(), c.rearDrive) << c.rear;
            }
            Shot("direct_steering.png");
            // Counted after the updates, so that only what is published from here on is seen as a
            // renewal.
            renewals = m_drives.Count();
            ASSERT_TRUE(m_timers.WaitForScheduled(1));
            m_timers.Advance(200);
          }),
       {"renewed", [&] { return m_drives.Count() >= renewals + 2; },
        [&] {
          // Compares pointers: the timer publishes the same two records again, front first, not
          // copies of them.
          EXPECT_EQ(m_drives.All()[renewals], front);
          EXPECT_EQ(m_drives.All()[renewals + 1], rear);
          Type(27, "");
          CModalScript::Key(VK_RETURN);
        }},
       Up("refused",
          [] {
            EXPECT_NE(Front<DirectSteeringControl::CDirectSteeringDialog>(), nullptr);
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  ASSERT_FALSE(m_drives.All().empty());
  EXPECT_TRUE(m_drives.Last()->IsEmpty()) << "closing ends direct drive for every controller";
}

// The device list is asked of target 0; the direct steering dialog's caption and its one key; its
// output edits take digits and signs only.
TEST_F(PavingDiagnosticsTest, DeviceListTargetAndTheDirectSteeringTemplate) {
  Run(
      [] {
        CDiagnosticsDialog dialog;
        return dialog.DoModal();
      },
      {Up("open", [this] {
        const auto request = DeviceListRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->GetArgument(), 0);
        request->GetTimeoutMessage()->Cancel();
        CModalScript::Key(VK_RETURN);
      })});
  GrantDeveloperAccess(true);
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Run(
      [] {
        ShowDirectSteeringControl();
        return INT_PTR{0};
      },
      {Up("open",
          [] {
            EXPECT_EQ(Caption(), "Track Angles");
            EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Update");
            const HWND edit = ::GetDlgItem(FrontWnd()->m_hWnd, 27);
            ::SetWindowText(edit, "");
            // Sent one by one as WM_CHAR, as typed keys arrive, so each passes the edit's own
            // filter: of the five, 'a' and '.' are dropped and "-42" is left.
            for (char c : {'-', '4', 'a', '.', '2'}) ::SendMessage(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
            EXPECT_EQ(Text(27), "-42");
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
}

}  // namespace
}  // namespace setup
