// The robotic total station's dialog and the machine target ID dialog headless, the instrument
// handler's side played by the test: the keys by the handler's connection state, the status lines
// from the kept status record, start with its failure box, automatic search written or abandoned,
// and the target ID within the setting's limits with its default key.

#include "Kelvor/dialogs/sensors/TamsoDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"

namespace sensors {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CTamsoDialog;

// Can be null while something else is in front, so the step conditions test it before use.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
std::string Caption(int index) { return CModalScript::SoftkeyCaption(index); }
// Needs the instrument dialog in front, as the pointer is used unchecked.
std::string Text(int control) { return ui::testing::ControlText(Front()->m_hWnd, control); }

// The reverse of ReadTamsoStatus: a field moved there must be moved here too. The record is stored
// without a message, so an open dialog shows it only at its next redraw, which the tests bring
// about with Connection.
void Keep(const CTamsoStatus& values) {
  auto info = std::make_shared<CTamsoInfo>();
  info->m_nValue3 = values.m_nBattery;
  info->m_nValue4 = values.m_nExternalPowerState;
  info->m_nValue5 = values.m_nExternalPowerLevel;
  info->m_nValue6 = values.m_nSearchMode;
  info->m_dValue1 = values.m_dBenchHeight;
  info->m_dValue2 = values.m_dInstrumentHeight;
  // The slot is shared by the whole process, so it is replaced under its own lock.
  std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CTamsoInfo>::GetLock());
  KeepLatestMessage::GetLatest<CTamsoInfo>::GetRecord() = {info, GetCurrentTickCount()};
}

// The instrument handler reports its state; the dialog has taken it when its status line shows.
void Connection(int state, const std::string& status) {
  auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
  record->m_nSystemDevice = Dialog::kInstrumentDevice;
  record->m_nConnectionState = state;
  record->m_strStatusText = status;
  (new CMessage<CDeviceHandlerConnectionInfo>(std::shared_ptr<const CDeviceHandlerConnectionInfo>(record)))->Publish();
  // Waits on the status line, so consecutive calls need different texts; with a repeated one the
  // wait would end before the new state was taken.
  ASSERT_TRUE(Pump([&] { return Text(Dialog::kStatusText) == status; })) << status;
}

// Covers both sides of each level boundary, such as 5 Low and 6 "N/A", and shows that the level is
// ignored outside state 1.
TEST(TamsoTextsTest, ExternalPower) {
  const struct {
    int state, level;
    const char* text;
  } cases[] = {{1, 0, "High"}, {1, 1, "High"}, {1, 2, "Medium"}, {1, 3, "Low"},        {1, 4, "Low"},
               {1, 5, "Low"},  {1, 6, "N/A"},  {2, 0, "N/A"},    {0, 1, "Not in use"}, {3, 2, "Not in use"}};
  for (const auto& c : cases) EXPECT_EQ(GetExternalPowerText(c.state, c.level), c.text) << c.state << " " << c.level;
}

class TamsoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMachineDeviceServices(m_records);
    // Value 12 differs from the default 10 and from both limits, so a reset or a clamp shows up in
    // the checks.
    m_target.Initialise(store::GetAppSettings(), "Machine.ZWJ.DeviceHandler.TargetID",
                        store::MakeIntegerKeyAttributes(10, 1, 16));
    m_target.Set(12, nullptr);
    // The automatic search as the settings declare it, at its default.
    m_autoSearch.Find(store::GetAppSettings(), "Machine.ZWJ.DeviceHandler.bEnableQYJAutoSearch");
    // Put back by hand, because an earlier test may have left the setting at 0.
    if (m_autoSearch.IsBound()) m_autoSearch.Set(m_autoSearch.GetDefault(), nullptr);
  }
  void TearDown() override {
    SetMachineDeviceServices(nullptr);
    // The kept record would outlive the test and fill the next dialog's lines, so it is emptied
    // here.
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CTamsoInfo>::GetLock());
    KeepLatestMessage::GetLatest<CTamsoInfo>::GetRecord() = {};
  }
  // The first step of each script: it waits until the sheet is visible, so that keys and texts
  // reach a finished dialog.
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // Set up before DoModal, which returns only once the dialog has closed; the steps act while it
    // runs, and one of them has to close it.
    CModalScript script(std::move(steps));
    INT_PTR result = 0;
    {
      Dialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
    }
    // Names the step whose condition was never met, which tells more than the plain check after
    // it.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<testing::CDeviceRecords> m_records = std::make_shared<testing::CDeviceRecords>();
  store::CKeyIDint<unsigned char> m_target;
  store::CKeyIDint<int> m_autoSearch;
  // Catches what the dialog publishes, so that a test can inspect a request and answer it in the
  // handler's place.
  CPublishedMessages<CRequest> m_requests;
};

TEST_F(TamsoDialogTest, TheKeysAndLinesFollowTheInstrumentsState) {
  // Without a usable target the "Target ID" key would stay blank in state 5.
  m_records->m_states[Dialog::kTargetDevice] = CDeviceHandlerConnectionInfo::eConnected;
  // Battery 101 and power level 6 each lie one past the last valid value, so both lines must read
  // "N/A".
  Keep({101, 1, 6, 0, 0.0, 1.6});
  // State 5 with two texts shows that Start needs the exact wording, and state 6 with the right
  // wording shows that the text alone is not enough. Battery reads "N/A" throughout: states 0 and
  // 5 hide the record, the others reject 101.
  const struct {
    int state;
    const char* status;
    const char* keys[4];  // 2 to 5
    const char* battery;
  } cases[] = {
      {3, "Tracking", {"", "Stop", "Search", "Quick\nSearch"}, "N/A"},
      {5, "Waiting for start", {"Target ID", "Start", "", ""}, "N/A"},
      {5, "Not initialized", {"Target ID", "", "", ""}, "N/A"},
      {2, "Configuring", {"", "Stop", "", ""}, "N/A"},
      {0, "Not connected", {"", "", "", ""}, "N/A"},
      {6, "Waiting for start", {"", "", "", ""}, "N/A"},
      {4, "Configuring", {"", "Stop", "", ""}, "N/A"},
  };
  Run({Opened([&] {
    EXPECT_EQ(Text(Dialog::kTargetIdText), "12");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.status);
      Connection(c.state, c.status);
      for (int key = 2; key < 6; ++key) EXPECT_EQ(Caption(key), c.keys[key - 2]) << key;
      EXPECT_EQ(Text(Dialog::kBatteryText), c.battery);
    }
    // Running: the record's lines.
    Connection(3, "Tracking");
    EXPECT_EQ(Text(Dialog::kExternalPowerText), "N/A");
    EXPECT_EQ(Text(Dialog::kHeightSourceText), "ZWJ");
    // Now 100, the highest valid level, and a bench height that must win over the instrument's
    // 1.6. Nothing changes on screen until the next connection record.
    Keep({100, 0, 0, 0, 0.2, 1.6});
    Connection(1, "Searching");
    EXPECT_EQ(Text(Dialog::kBatteryText), "100%");
    EXPECT_EQ(Front()->GetBatteryBar().GetPos(), 100);
    EXPECT_EQ(Text(Dialog::kExternalPowerText), "Not in use");
    EXPECT_EQ(Text(Dialog::kHeightSourceText), "Benching");
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(TamsoDialogTest, StartFailureShowsItsBox) {
  Run({Opened([&] {
         // The target is not reported connected here: Start depends on the state and the text
         // alone.
         Connection(5, "Waiting for start");
         CModalScript::Key(VK_F4);
         ASSERT_EQ(m_requests.Count(), 1u);
         EXPECT_EQ(m_requests.Last()->GetType(), 14);
         EXPECT_EQ(Front()->GetWaitText(), "Waiting For ZWJ\nPress Esc to cancel.");
         // No handler runs in the test, so the failure is answered by hand; OnResponse then puts
         // up the box for the next step.
         RespondToRequest(m_requests.Last(), eResponseFailed);
       }),
       BoxTitled("ZWJ Start Failure", [] { CModalScript::Key(VK_RETURN); }),
       {"idle", [] { return Front() && !Front()->IsRequestPending(); },
        [&] {
          // The timers are driven by hand, so each turn moves them on until the wait message has
          // gone. Only then is Esc meant for the dialog itself.
          ASSERT_TRUE(Pump([this] {
            m_timers.Advance(50);
            return !Front()->IsWaitMessageShown();
          }));
          CModalScript::Key(VK_ESCAPE);
        }}});
}

TEST_F(TamsoDialogTest, AutoSearchIsWrittenOrAbandoned) {
  ASSERT_TRUE(m_autoSearch.IsBound()) << "the settings declare the key";
  ASSERT_EQ(m_autoSearch.Get(), 1) << "on by default";
  // Up turns Yes into No, Esc raises the question and Return accepts it, so the dialog cancels
  // with the setting still 1.
  const INT_PTR abandoned = Run({Opened([] {
                                   EXPECT_EQ(Front()->GetAutoSearchEdit().GetValue(), 0) << "shown as Yes";
                                   CModalScript::Key(VK_UP);
                                   CModalScript::Key(VK_ESCAPE);
                                 }),
                                 BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(abandoned, IDCANCEL);
  EXPECT_EQ(m_autoSearch.Get(), 1);
  // The same change closed with Return is written: edit value 1 is stored as 0.
  const INT_PTR saved = Run({Opened([] {
    CModalScript::Key(VK_UP);
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(saved, IDOK);
  EXPECT_EQ(m_autoSearch.Get(), 0);
  // Opened again, the dialog shows the stored setting.
  Run({Opened([] {
    EXPECT_EQ(Front()->GetAutoSearchEdit().GetValue(), 1) << "shown as No";
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(TamsoDialogTest, TheTargetIdStaysInTheSettingsLimits) {
  m_records->m_states[Dialog::kTargetDevice] = CDeviceHandlerConnectionInfo::eConnected;
  auto target = [] { return CModalScript::FrontPage<CLurdoDialog>(); };
  Run({Opened([&] {
         // F3 works only with state 5 and the target connected, both of which UpdateSoftkeys asks
         // for.
         Connection(5, "Waiting for start");
         CModalScript::Key(VK_F3);
       }),
       {"the target ID", [&] { return target() != nullptr; },
        [&] {
          EXPECT_EQ(target()->GetEdit().GetValue(), 12);
          EXPECT_EQ(target()->GetEdit().GetMinimum(), 1);
          EXPECT_EQ(target()->GetEdit().GetMaximum(), 16);
          EXPECT_EQ(Caption(5), "Default");
          // F6 is index 5, the Default key: the edit goes from 12 to 10 while the stored value
          // stays 12.
          CModalScript::Key(VK_F6);
          EXPECT_EQ(target()->GetEdit().GetValue(), 10);
          // The edit now differs from the setting, so this raises the question. The next step
          // refuses it, and the editor must still be there with its 10.
          CModalScript::Key(VK_ESCAPE);
        }},
       BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }),
       {"the target ID again", [&] { return target() != nullptr; },
        [&] {
          // Past the maximum the edit holds at 16.
          for (int i = 0; i < 8; ++i) CModalScript::Key(VK_UP);
          // Eight steps up from 10 would reach 18.
          EXPECT_EQ(target()->GetEdit().GetValue(), 16);
          CModalScript::Key(VK_RETURN);
        }},
       {"back", [] { return Front() && Text(Dialog::kTargetIdText) == "16"; }, [] { CModalScript::Key(VK_ESCAPE); }}});
  // Only the OK in the editor wrote this; the instrument dialog itself was cancelled.
  EXPECT_EQ(m_target.Get(), 16);
}

TEST_F(TamsoDialogTest, Screens) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/";
  // Kept before the dialog opens, yet the first picture must not show these values, as no
  // connection has been reported. They belong to the second one: 80%, Medium and "ZWJ".
  Keep({80, 1, 2, 0, 0.0, 1.6});
  Run({Opened([&] {
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "robotic_station_not_connected.png");
    Connection(3, "Tracking");
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "robotic_station_tracking.png");
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace sensors
