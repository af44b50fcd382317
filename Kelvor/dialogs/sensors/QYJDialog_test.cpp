// The total-station dialog headless, the instrument handler's side played by the test: the status
// lines from the instrument's records, the keys and the requests they send with their answers, the
// failure boxes, Esc over the instrument's own wait, a mast move's message kept over the
// instrument's, and the automatic search written, announced or abandoned.

#include "Kelvor/dialogs/sensors/QYJDialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"

namespace sensors {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CQYJDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The instrument's and the masts' handlers: keep every request and cancel update.
class CScriptedHandlers : public CMessageTrigger {
 public:
  // Subscribed for the life of the object, so the tests see the requests of each dialog they open;
  // the destructor undoes both subscriptions.
  CScriptedHandlers() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CScriptedHandlers() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    // The test plays the handler and answers when it chooses, so the request's own timeout must
    // not answer first.
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    // An update without a request is kept as id 0, so that it still counts in the list.
    m_updates.push_back(update->m_pRequest ? update->m_pRequest->GetId() : 0);
  }
  // Answers the newest request. At least one must have arrived, since back() on an empty vector is
  // undefined; LastKind covers that case with -1.
  void Answer(LONG status) const { RespondToRequest(m_requests.back(), status); }
  LONG LastKind() const { return m_requests.empty() ? -1 : m_requests.back()->GetType(); }
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<DWORD> m_updates;
};

// Gives null while the dialog is not in front. The step conditions check for that, but Text uses
// the result directly and needs the dialog to be up.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
void Settle() {
  Pump([] { return true; });
}
std::string Caption(int index) { return CModalScript::SoftkeyCaption(index); }
std::string Text(int control) { return ui::testing::ControlText(Front()->m_hWnd, control); }

// The defaults describe an undisturbed instrument: tracking, battery at 60 percent, no levelling
// trouble, no search and no height. Tests fill it by position, so the order of the members
// matters: {56, 4, 2, 1} is state, battery, level, search.
struct CInfo {
  int state = 56;
  int battery = 3;
  int level = 2;
  int search = 0;
  double bench = 0;
  // The record's "no value", which GetQYJHeightSourceText does not take for a height.
  double instrument = 1e308;
};

std::shared_ptr<const CQYJInfo> MakeInfo(const CInfo& values) {
  auto info = std::make_shared<CQYJInfo>(GetCurrentTickCount());
  info->m_nState = values.state;
  // The record holds the level as a byte, so values passed here have to stay within 0 to 255.
  info->m_station.m_bBatteryLevel = static_cast<BYTE>(values.battery);
  info->m_station.m_nLevelStatus = values.level;
  info->m_nSearchState = values.search;
  info->m_dBenchHeight = values.bench;
  info->m_station.m_dInstrumentHeight = values.instrument;
  return info;
}

// Publishes the record and waits until the dialog has shown its status line.
void Report(const CInfo& values) {
  std::shared_ptr<const CQYJInfo> info = MakeInfo(values);
  (new CMessage<CQYJInfo>(info))->Publish();
  // Taken from the same function the dialog uses, so this wait proves that the record was shown
  // and not that the wording is right. The wording is checked in the text tests below.
  const std::string status = GetQYJStatusText(values.state, values.level);
  ASSERT_TRUE(Pump([&] { return Text(Dialog::kStatusText) == status; })) << status;
  // When the previous record had the same status text, the wait above can end at once; this gives
  // the rest of the delivery another turn.
  Settle();
}

void PublishMastStates(int state) {
  // Both masts go into one record, so the dialog never sees a state for one of them alone.
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (int device : {CElectricMastDialog::kLeftMast, CElectricMastDialog::kRightMast}) {
    CTypicalSensorData reading(device, 0.3, 0, 0);
    reading.SetStatus(state);
    diagnostics->Set(reading);
  }
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

// Every status code of the table, and the codes between them.
TEST(QYJTextsTest, EveryStatusCode) {
  std::map<int, std::string> expected;
  // The fallback text is filled in first and the known codes then overwrite it, so gaps such as 42
  // to 48 are checked as well. The range runs past the last known code, 57.
  for (int code = 0; code <= 60; ++code) expected[code] = "Waiting for start";
  expected[0] = "Processing";
  for (int code : {1, 2, 3}) expected[code] = "Check machine radio";
  for (int code : {22, 23, 26, 27, 30, 35, 36, 37, 38, 39, 40}) expected[code] = "Not initialized";
  expected[41] = "QYJ radio not found";
  expected[49] = "Invalid QYJ Firmware";
  expected[50] = expected[51] = "Waiting For QYJ";
  expected[52] = "Check QYJ Battery";
  expected[53] = expected[54] = "Search required";
  expected[55] = "Auto search";
  expected[56] = "Tracking";
  expected[57] = "Not benched";
  // Level state 0 keeps the "not level" override out of the way, and the code is printed so a
  // failure names its row.
  for (const auto& [code, text] : expected) EXPECT_EQ(GetQYJStatusText(code, 0), text) << code;
}

// Checks how the two inputs of each function rank. Level state 3 hides the tracking text while 1
// does not, a negative bench height still counts as one, and 1e-10 is as good as zero.
TEST(QYJTextsTest, StatusAndHeightSource) {
  const struct {
    int status, level;
    const char* text;
  } statuses[] = {
      {0, 0, "Processing"},
      {2, 0, "Check machine radio"},
      {36, 0, "Not initialized"},
      {41, 0, "QYJ radio not found"},
      {49, 0, "Invalid QYJ Firmware"},
      {51, 0, "Waiting For QYJ"},
      {52, 0, "Check QYJ Battery"},
      {54, 0, "Search required"},
      {55, 0, "Auto search"},
      {56, 0, "Tracking"},
      {57, 0, "Not benched"},
      {47, 0, "Waiting for start"},
      {56, 3, "QYJ not level"},
      {56, 1, "Tracking"},
  };
  for (const auto& c : statuses) EXPECT_EQ(GetQYJStatusText(c.status, c.level), c.text) << c.status << " " << c.level;
  const struct {
    double bench, instrument;
    const char* text;
  } heights[] = {
      {0.5, 1.6, "Benching"},
      {-0.2, 0, "Benching"},
      {0, 1.6, "QYJ"},
      {1e-10, 1e-10, "No heights"},
      // The instrument record's "no value" is no height.
      {0, 1e308, "No heights"},
  };
  for (const auto& c : heights) EXPECT_EQ(GetQYJHeightSourceText(c.bench, c.instrument), c.text) << c.instrument;
}

// The fixture plays the machine around the dialog: registry, device states, screen, clock and the
// handlers that receive its requests. Run opens a modal dialog and lets a list of steps act on it.
class QYJDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, 1);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::RightMastType, 1);
    // Connected before any dialog opens, as the dialog asks for the instrument's software state
    // when it is set up.
    m_records->m_states[Dialog::kInstrumentDevice] = CDeviceHandlerConnectionInfo::eConnected;
    SetMachineDeviceServices(m_records);
  }
  void TearDown() override {
    SetMachineDeviceServices(nullptr);
    // The kept record is shared by the whole process, so it is emptied under its lock; otherwise a
    // later test could refresh its battery from this one's record.
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CQYJInfo>::GetLock());
    KeepLatestMessage::GetLatest<CQYJInfo>::GetRecord() = {};
  }
  // Waits for the sheet to be visible, not merely for the dialog object, because the keys sent by
  // the step need a window in front.
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  // Waits until the dialog is back in front with its request finished, which is the state after a
  // failure box has closed.
  static CScriptStep Idle(const char* name, std::function<void()> act) {
    return {name, [] { return Front() && !Front()->IsRequestPending(); }, std::move(act)};
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // The script has to exist before DoModal, which does not return until a step closes the
    // dialog.
    CModalScript script(std::move(steps));
    INT_PTR result = 0;
    {
      // The inner block destroys the dialog before Run returns, so what its destructor publishes
      // is there for the test to check.
      Dialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
    }
    // A step whose condition was never met is reported by its name.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  bool WaitOutMessage() {
    // Messages stay up for a minimum time on the driven clock, so the clock is moved on by 50
    // until the message has gone. A dialog that has closed counts as done too.
    return Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->IsWaitMessageShown();
    });
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<testing::CDeviceRecords> m_records = std::make_shared<testing::CDeviceRecords>();
  CScriptedHandlers m_handlers;
  // Collects the events from before the dialog opens, so both the opening and the closing one are
  // caught.
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CDeviceConfigurationChangeMessage> m_changes;
};

TEST_F(QYJDialogTest, RecordsDriveTheDisplayAndTheKeys) {
  // Each row gives a record and then the battery text, the bar, the start/stop caption and whether
  // the other three instrument keys are offered. State 41 offers "Start" alone, as those keys need
  // a running instrument.
  const struct {
    CInfo info;
    const char* battery;
    int bar;
    const char* startStop;
    bool instrumentKeys;
  } cases[] = {
      {{56, 6}, "N/A", 0, "Stop", true},   {{56, 5}, "100%", 5, "Stop", true},
      {{41, 2}, "40%", 2, "Start", false}, {{53, 0, 3}, "0%", 0, "Stop", true},  // not level, and still running
      {{0, 1}, "20%", 1, "", false},                                             // an unknown state takes the key away
  };
  Run({Opened([&] {
    EXPECT_EQ(Caption(3), "") << "nothing known of the instrument yet";
    for (const auto& c : cases) {
      SCOPED_TRACE(c.info.state);
      Report(c.info);
      EXPECT_EQ(Text(Dialog::kBatteryText), c.battery);
      EXPECT_EQ(Front()->GetBatteryBar().GetPos(), c.bar);
      EXPECT_EQ(Caption(3), c.startStop);
      // The keys for battery, full search and quick search are offered or withdrawn together.
      for (int key : {2, 4, 5}) EXPECT_EQ(!Caption(key).empty(), c.instrumentKeys) << key;
    }
    // Heights from the record, and the keys withdrawn when the instrument's software fails its check.
    Report({56, 3, 2, 0, 0.0, 1.6});
    EXPECT_EQ(Text(Dialog::kHeightSourceText), "QYJ");
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nSystemDevice = Dialog::kInstrumentDevice;
    // The record asks for a version and names none that is installed, so the software check fails.
    record->m_requiredVersions.m_application = CSoftwareVersion(CSoftwareVersion::kNoBuild, 2, 0);
    (new CMessage<CDeviceHandlerConnectionInfo>(std::shared_ptr<const CDeviceHandlerConnectionInfo>(record)))
        ->Publish();
    ASSERT_TRUE(Pump([] { return Caption(4).empty(); }));
    EXPECT_EQ(Caption(2), "");
    // Stopping stays possible, as this key does not depend on the software check.
    EXPECT_EQ(Caption(3), "Stop");
    CModalScript::Key(VK_ESCAPE);
  })});
  // Picks out the one event the dialog publishes with 1 when it opens and with 0 from its
  // destructor; other events may come between.
  std::vector<unsigned> open;
  for (const CUIEvent& event : m_events.Messages())
    if (event.GetEvent() == static_cast<ESimpleUIEvent>(78)) open.push_back(event.GetParam());
  EXPECT_EQ(open, (std::vector<unsigned>{1, 0}));
}

TEST_F(QYJDialogTest, KeysSendTheirRequestAndItsAnswerEndsTheWait) {
  // The state in each row is chosen so that the key under test is offered: 41 brings "Start", 56
  // brings "Stop" and with it the other instrument keys.
  const struct {
    int state;
    BYTE key;
    LONG kind;
    const char* text;
    const char* startStopAfter;
  } cases[] = {
      {56, VK_F3, Dialog::eRefreshBattery, "", "Stop"},
      {41, VK_F4, Dialog::eStart, "Waiting For QYJ\nPress Esc to cancel.", "Stop"},
      {56, VK_F4, Dialog::eStop, "Stopping QYJ ...\nPress Esc to cancel.", "Start"},
      {56, VK_F5, Dialog::eFullSearch, "Full Searching...\nPress Esc to cancel.", "Stop"},
      {56, VK_F6, Dialog::eQuickSearch, "Quick Searching...\nPress Esc to cancel.", "Stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each row opens a new dialog while the handlers live on, so older requests are dropped to
    // keep the count and index 0 valid for this row.
    m_handlers.m_requests.clear();
    Run({Opened([&] {
      Report({c.state, 4});
      CModalScript::Key(c.key);
      ASSERT_EQ(m_handlers.m_requests.size(), 1u);
      EXPECT_EQ(m_handlers.LastKind(), c.kind);
      EXPECT_EQ(m_handlers.m_requests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
      // The battery refresh runs without a message, so its row expects an empty text.
      EXPECT_EQ(Front()->GetWaitText(), c.text);
      EXPECT_EQ(Caption(3), "") << "no second instrument request while one runs";
      // The refreshed battery is read from the newest kept record.
      {
        // The level differs from the reported one, 1 against 4, so the text can change from "80%"
        // to "20%" only by reading this record. The lock is needed because the record is shared.
        std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CQYJInfo>::GetLock());
        KeepLatestMessage::GetLatest<CQYJInfo>::GetRecord() = {MakeInfo({c.state, 1}), GetCurrentTickCount()};
      }
      m_handlers.Answer(0);
      ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
      // The answer alone sets the caption here: a finished start turns it to "Stop" and a finished
      // stop to "Start", with no new status record.
      EXPECT_EQ(Caption(3), c.startStopAfter);
      if (c.kind == Dialog::eRefreshBattery) {
        EXPECT_EQ(Text(Dialog::kBatteryText), "20%");
      }
      // Esc over a message would not close the dialog, so the message has to go first.
      ASSERT_TRUE(WaitOutMessage());
      CModalScript::Key(VK_ESCAPE);
    })});
    // No request was cancelled on the way, as Esc was pressed only after each had been answered.
    EXPECT_TRUE(m_handlers.m_updates.empty());
  }
}

TEST_F(QYJDialogTest, FailuresShowTheirBoxes) {
  Run({Opened([&] {
         Report({41, 4});
         CModalScript::Key(VK_F4);
         m_handlers.Answer(eResponseFailed);
       }),
       BoxTitled("QYJ start failure",
                 [] {
                   EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                             "An error has occurred starting the QYJ. The QYJ is not initialized properly.");
                   CModalScript::Key(VK_RETURN);
                 }),
       Idle("idle after the start failure",
            [&] {
              // A failed start leaves the key as it was, ready for another try.
              EXPECT_EQ(Caption(3), "Start");
              // State 54 brings "Stop", and with it the search key that F5 needs.
              Report({54, 4});
              ASSERT_TRUE(WaitOutMessage());
              CModalScript::Key(VK_F5);
              // An answer that did not come in time counts as a failure, like an outright one.
              m_handlers.Answer(eResponseNoAnswerInTime);
            }),
       // The instrument tracking again closes the search failure box by itself.
       BoxTitled("Machine target search failure",
                 [] {
                   (new CMessage<CQYJInfo>(MakeInfo({56, 4})))->Publish();
                 }),
       Idle("idle after the search failure", [&] {
         // No key is pressed on this box: the tracking record published in the step before has to
         // close it.
         ASSERT_TRUE(Pump([] { return !Front()->IsSearchFailureBoxOpen(); }));
         EXPECT_FALSE(CModalScript::IsBoxUp("Machine target search failure"));
         ASSERT_TRUE(WaitOutMessage());
         CModalScript::Key(VK_ESCAPE);
       })});
}

TEST_F(QYJDialogTest, EscOverTheInstrumentsWaitSendsItBackToTracking) {
  const INT_PTR result = Run({Opened([&] {
    // State 50 raises the waiting message without any request from the dialog, which the two
    // checks below tell apart.
    Report({50, 4});
    EXPECT_EQ(Front()->GetWaitText(), "Waiting For QYJ\nPress Esc to cancel.");
    EXPECT_FALSE(Front()->IsRequestPending());
    // Enter is ignored while a message is up.
    CModalScript::Key(VK_RETURN);
    ASSERT_TRUE(Front() != nullptr) << "Enter closed the dialog under a message";
    // Esc over the instrument's own message sends a request instead of closing the dialog, and the
    // text changes to show it.
    CModalScript::Key(VK_ESCAPE);
    ASSERT_TRUE(Front() != nullptr);
    EXPECT_EQ(m_handlers.LastKind(), Dialog::eLastTrackingPosition);
    EXPECT_EQ(Front()->GetWaitText(), "Canceling ...");
    m_handlers.Answer(0);
    ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
    // A search the instrument starts by itself: quick, then widened to full.
    ASSERT_TRUE(WaitOutMessage());
    // State 55 alone would show the waiting text; search state 1 takes its place with the quick
    // search.
    Report({55, 4, 2, 1});
    EXPECT_EQ(Front()->GetWaitText(), "Quick Searching...\nPress Esc to cancel.");
    Report({53, 4, 2, 2});
    EXPECT_EQ(Front()->GetWaitText(), "Full Searching...\nPress Esc to cancel.");
    // Search state 0 ends the search, after which the message may go and Esc closes the dialog
    // again.
    Report({56, 4, 2, 0});
    ASSERT_TRUE(WaitOutMessage());
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(result, IDCANCEL);
  // The one request is the return to the last position; the searches were reported by the
  // instrument and the last Esc sent nothing.
  EXPECT_EQ(m_handlers.m_requests.size(), 1u);
}

TEST_F(QYJDialogTest, AMastMoveKeepsItsMessage) {
  // One connected mast is enough for the raise key; the instrument alone would not bring it.
  m_records->m_states[CElectricMastDialog::kLeftMast] = CDeviceHandlerConnectionInfo::eConnected;
  Run({Opened([&] {
    PublishMastStates(0);
    ASSERT_TRUE(Pump([] { return Caption(0) == "Raise\nMast(s)"; }));
    CModalScript::Key(VK_F1);
    EXPECT_EQ(m_handlers.LastKind(), CElectricMastDialog::kRaise);
    // Both records would put up a message of their own, one for a search and one for waiting, and
    // neither may replace the mast's.
    Report({55, 4, 2, 2});
    Report({50, 4, 2, 0});
    EXPECT_EQ(Front()->GetWaitText(), "Raising mast(s) ...\nPress Esc to stop the mast(s).");
    m_handlers.Answer(0);
    ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
    ASSERT_TRUE(WaitOutMessage());
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(QYJDialogTest, AutoSearchIsWrittenAndAnnouncedOrAbandoned) {
  // Stored as on, so the edit starts at 0, which is "Yes", and one press of the up key makes it 1,
  // "No".
  m_registry.Set(ESection::eGPS, regid::GPS::EnableQYJAutoSearch, true);
  // Esc with a change asks; Esc on the question keeps the dialog, OK closes it unsaved.
  const INT_PTR abandoned =
      Run({Opened([] {
             EXPECT_EQ(Front()->GetAutoSearchEdit().GetValue(), 0);
             CModalScript::Key(VK_UP);
             CModalScript::Key(VK_ESCAPE);
           }),
           BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }), Opened([] { CModalScript::Key(VK_ESCAPE); }),
           BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(abandoned, IDCANCEL);
  // The abandoned change reached neither the store nor the message bus.
  EXPECT_TRUE(ReadBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch));
  EXPECT_EQ(m_changes.Count(), 0u);

  // A new dialog starts from the stored setting again, so the same key press makes a change once
  // more.
  const INT_PTR saved = Run({Opened([] {
    CModalScript::Key(VK_UP);
    EXPECT_EQ(Front()->GetAutoSearchEdit().GetValue(), 1);
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(saved, IDOK);
  EXPECT_FALSE(ReadBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch));
  ASSERT_TRUE(m_changes.WaitFor(1));
  EXPECT_EQ(static_cast<int>(m_changes.Last()->GetEvent()), 0);
  // The parameter carries the new setting, 0 for off, and matches what was written to the
  // registry.
  EXPECT_EQ(m_changes.Last()->GetParam(), 0u);
}

TEST_F(QYJDialogTest, Screens) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/";
  Run({Opened([&] {
    // Taken before any record arrives, so the first picture shows the dialog with nothing known of
    // the instrument.
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "total_station_not_connected.png");
    Report({56, 4, 2, 0, 0.0, 1.6});
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "total_station_tracking.png");
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace sensors
