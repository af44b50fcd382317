#include "Kavren/setup/TotalStationDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/TamsoInfo.h"
#include "host/testing/ScreenReference.h"

namespace kavren::setup {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// The instrument's handler as the dialog sees it: it takes every request and answers none, so
// each stays pending; cancellations are recorded.
class CSilentTotalStation : public CMessageTrigger {
 public:
  CSilentTotalStation() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CSilentTotalStation() override {
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CRequest>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request->GetType());
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled.push_back(update->m_lUpdateKind == 0 ? update->m_pRequest->GetType() : -1);
  }
  std::vector<LONG> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  std::vector<LONG> Cancelled() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
  }

 private:
  std::mutex m_mutex;
  std::vector<LONG> m_requests, m_cancelled;
};

HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CStandaloneDialog>();
  return page ? page->m_hWnd : ::GetActiveWindow();
}
std::string ControlText(int control) { return ui::testing::ControlText(Page(), control); }
// Each publishes and, unless told not to, pumps until the dialog has taken it. A step that opens
// or closes a modal window publishes without pumping and lets the window's loop take it.
void State(int state, const std::string& text, bool pump = true) {
  auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
  info->m_nSystemDevice = 8;
  info->m_nConnectionState = state;
  info->m_strStatusText = text;
  (new CMessage<CDeviceHandlerConnectionInfo>(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info)))->Publish();
  if (pump) ui::testing::PumpThroughChain();
}
void Info(const std::function<void(CTamsoInfo&)>& fill, bool pump = true) {
  auto info = std::make_shared<CTamsoInfo>();
  fill(*info);
  (new CMessage<CTamsoInfo>(std::shared_ptr<const CTamsoInfo>(info)))->Publish();
  if (pump) ui::testing::PumpThroughChain();
}
void Power(int battery, int externalState, int level, bool pump = true) {
  Info(
      [=](CTamsoInfo& info) {
        info.m_nValue3 = battery;
        info.m_nValue4 = externalState;
        info.m_nValue5 = level;
      },
      pump);
}
void Press(int position) {
  CModalScript::Key(static_cast<BYTE>(VK_F1 + position));
  ui::testing::PumpThroughChain();
}

class TotalStationDialogTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().MachineType.SetValue(ePaver, nullptr);
    Keys().PaverMastPosition.SetValue(3, nullptr);
  }
  void TearDown() override {
    DestroyTotalStationRequestHandler();
    CSetupDialogTest::TearDown();
  }
  void Run(std::function<void()> act) {
    CModalScript script({{"ZWJ", [] { return Caption() == "ZWJ"; },
                          [act] {
                            act();
                            CModalScript::Key(VK_ESCAPE);
                          }}});
    ShowTotalStationDialog();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  CSilentTotalStation m_station;
};

// Stop while a start or a search is pending cancels that request and sends no stop; with
// nothing pending Stop sends one, and Stop while that is pending does nothing.
TEST_F(TotalStationDialogTest, StopCancelsAPendingRequest) {
  Run([this] {
    State(5, "Waiting for start");
    EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Change\nTarget");
    EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Target ID");
    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Start");
    Press(3);
    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Stop");
    Press(3);
    EXPECT_EQ(m_station.Cancelled(), std::vector<LONG>{14});
    // The search key carries no caption: pressed through the sheet.
    ASSERT_NE(CModalScript::FrontSheet(), nullptr);
    CModalScript::FrontSheet()->SoftkeyPressed(4);
    Press(3);
    EXPECT_EQ(m_station.Cancelled(), (std::vector<LONG>{14, 12}));
    Press(3);
    Press(3);
  });
  EXPECT_EQ(m_station.Requests(), (std::vector<LONG>{66, 14, 12, 15}));
  // The stop stays pending after the dialog has closed.
  ASSERT_NE(GetPendingTotalStationRequest(), nullptr);
  EXPECT_EQ(GetPendingTotalStationRequest()->GetType(), 15);
}

// Stopping the instrument on a kerb machine takes the run screen's "Calculating Orientation"
// message (14) down, as the orientation search ends with the tracking; a paver has none.
TEST_F(TotalStationDialogTest, StopOnAKerbMachineWithdrawsTheOrientationMessage) {
  for (const EMachineType type : {eKerbAndGutterMachine, ePaver}) {
    SCOPED_TRACE(type);
    Keys().MachineType.SetValue(type, nullptr);
    CPublishedMessages<CQM_FlashingMessageData> flashing;
    Run([] {
      State(3, "Tracking");
      EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Stop");
      Press(3);
    });
    EXPECT_EQ(m_station.Requests().back(), 15);
    if (type == eKerbAndGutterMachine) {
      ASSERT_EQ(flashing.Count(), 1u);
      EXPECT_EQ(flashing.Last()->GetIdentifier(), 14u);
      EXPECT_EQ(flashing.Last()->GetShowFlag(), 0);
      EXPECT_EQ(flashing.Last()->GetText(), "");
    } else {
      EXPECT_EQ(flashing.Count(), 0u);
    }
    DestroyTotalStationRequestHandler();
  }
}

// Waiting for start with "Check machine radio": neither Start nor Stop is offered.
TEST_F(TotalStationDialogTest, CheckMachineRadioOffersNeitherKey) {
  Run([] {
    State(5, "Check machine radio");
    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "");
    Press(3);
  });
  EXPECT_EQ(m_station.Requests().back(), 66);
}

// The power read-out: above 100 % the battery is "N/A" with an empty bar; a one-mast paver hides
// the current target and its "Change\nTarget" does nothing.
TEST_F(TotalStationDialogTest, PowerAndOneMastPaver) {
  Keys().PaverMastPosition.SetValue(1, nullptr);
  Run([] {
    State(3, "Tracking");
    Power(101, 2, 6);
    EXPECT_EQ(ControlText(6), "N/A");
    EXPECT_EQ(::SendMessage(::GetDlgItem(Page(), 188), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(ControlText(86), "N/A");
    Power(55, 1, 2);
    EXPECT_EQ(ControlText(6), "55%");
    EXPECT_EQ(ControlText(86), "Medium");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), 52)));
    Press(1);
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/total_station.png");
  });
  EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 1);
}

// The machine radio's state is the record's flag; the sixth integer (the instrument's search
// mode, 1 during a quick search) does not take Start and Stop away.
TEST_F(TotalStationDialogTest, MachineRadioStateComesFromTheRecordsFlag) {
  const struct {
    const char* name;
    std::function<void(CTamsoInfo&)> fill;
    const char* key3;
  } cases[] = {
      {"radio needs checking", [](CTamsoInfo& info) { info.m_bFlag = true; }, ""},
      {"quick search running", [](CTamsoInfo& info) { info.m_nValue6 = 1; }, "Stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key3 = "?";
    Run([&] {
      Info(c.fill);
      State(5, "Instrument ready");
      key3 = CModalScript::SoftkeyCaption(3);
    });
    EXPECT_EQ(key3, c.key3);
    DestroyTotalStationRequestHandler();
  }
}

// The current target follows the switched-target notice: "Front" or "Rear".
TEST_F(TotalStationDialogTest, SwitchedTargetShowsFrontOrRear) {
  std::vector<std::string> shown;
  Run([&shown] {
    for (uint8_t front : {1, 0}) {
      (new CMessage<CSwitchedTarget>(std::make_shared<const CSwitchedTarget>(front)))->Publish();
      ui::testing::PumpThroughChain();
      shown.push_back(ControlText(52));
    }
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"Front", "Rear"}));
}

// A failed search shows its box; the box closes by itself once the instrument reports a state
// other than 0 and 5 with its status record at hand.
TEST_F(TotalStationDialogTest, SearchFailureBoxClosesWhenTheInstrumentRecovers) {
  bool boxSeen = false, closedByItself = false;
  CModalScript script({
      {"ZWJ", [] { return Caption() == "ZWJ"; },
       [] {
         State(5, "Waiting for start");
         ASSERT_NE(CModalScript::FrontSheet(), nullptr);
         CModalScript::FrontSheet()->SoftkeyPressed(4);
         const std::shared_ptr<const CRequest> search = GetPendingTotalStationRequest();
         ASSERT_NE(search, nullptr);
         (new CMessage<CResponse>(std::make_shared<const CResponse>(search->GetId(), 1)))->Publish();
       }},
      {"search failure box", [] { return CModalScript::IsBoxUp("Machine target search failure"); },
       [&boxSeen] {
         boxSeen = true;
         State(3, "Tracking", false);
         Power(80, 1, 1, false);
       }},
      {"box gone", [] { return Caption() == "ZWJ" && CModalScript::FrontBox() == nullptr; },
       [&closedByItself] {
         closedByItself = true;
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  ShowTotalStationDialog();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(closedByItself);
  EXPECT_EQ(m_station.Requests(), (std::vector<LONG>{66, 12}));
}

// The dimensions reported doubtful before the dialog opened still bring the question before a
// kerb machine's start; Esc sends no start.
TEST_F(TotalStationDialogTest, DimensionsReportedBeforeOpeningAreAskedAboutAtStart) {
  kavren::GetLatestValueStore();
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  (new CMessage<CDimensionsStatus>(std::make_shared<const CDimensionsStatus>(CDimensionsStatus::kDimensionsIncomplete)))
      ->PublishSynchronous();
  std::string question;
  CModalScript script({
      {"ZWJ", [] { return Caption() == "ZWJ"; },
       [] {
         State(5, "Waiting for start");
         CModalScript::Key(VK_F4);
       }},
      {"question", [] { return CModalScript::FrontBox() != nullptr; },
       [&question] {
         question = CModalScript::FrontBox()->GetMessageText();
         CModalScript::Key(VK_ESCAPE);
       }},
      {"closed", [] { return Caption() == "ZWJ" && !CModalScript::FrontBox(); }, [] { CModalScript::Key(VK_ESCAPE); }},
  });
  ShowTotalStationDialog();
  kavren::ClearLatestValues();
  kavren::DeleteLatestValueStore();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(question, "Machine dimensions may be invalid");
  EXPECT_EQ(m_station.Requests(), std::vector<LONG>{66});
}

// The power texts: the level decides the words while external power is in use.
TEST_F(TotalStationDialogTest, PowerTextsByStateAndLevel) {
  EXPECT_EQ(BatteryText(100), "100%");
  EXPECT_EQ(BatteryText(0), "0%");
  EXPECT_EQ(BatteryText(101), "N/A");
  const struct {
    int state;
    int level;
    const char* text;
  } cases[] = {{1, 0, "High"}, {1, 1, "High"},     {1, 2, "Medium"}, {1, 3, "Low"},        {1, 5, "Low"},
               {1, 6, "N/A"},  {1, 7, "previous"}, {2, 0, "N/A"},    {0, 0, "Not in use"}, {3, 2, "Not in use"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExternalPowerText(c.state, c.level, "previous"), c.text) << c.state << "," << c.level;
  }
}

// The dialog's cases with the configuration changes and simple UI events it publishes.
class TotalStationDialogEventsTest : public TotalStationDialogTest {
 protected:
  void SetUp() override {
    TotalStationDialogTest::SetUp();
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
    TotalStationDialogTest::TearDown();
  }
  std::vector<std::pair<int, unsigned int>> Changes() { return m_changes.Take(); }
  std::vector<std::pair<int, unsigned int>> Events() { return m_events.Take(); }
  CConfigurationChangeReceiver m_changes;
  CSimpleMessageReceiver<ESimpleUIEvent> m_events;
};

// A two-mast paver changes the tracked mast both ways, announcing each change; the dialog tells
// the program when it opens and when it has gone.
TEST_F(TotalStationDialogEventsTest, ChangeTargetSwapsTheMastAndOpeningAndClosingAreAnnounced) {
  Keys().PaverMastSelected.SetValue(1, nullptr);
  Events();
  Run([this] {
    EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned int>>{{77, 1}}));
    EXPECT_EQ(ControlText(52), "Left");
    State(5, "Waiting for start");
    Changes();
    Press(1);
    EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 2);
    EXPECT_EQ(ControlText(52), "Right");
    EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{1, 0}}));
    EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned int>>{{98, 0}}));
    Press(1);
    EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 1);
    EXPECT_EQ(ControlText(52), "Left");
  });
  ui::testing::PumpThroughChain();
  const auto events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (std::pair<int, unsigned int>{77, 0}));
}

// Tracking on a kerb-and-gutter machine offers the orientation search on key 0; the quick search
// key sends its request.
TEST_F(TotalStationDialogEventsTest, KerbMachineTrackingKeysAndTheQuickSearch) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Run([this] {
    EXPECT_EQ(ControlText(52), "Rear");
    State(3, "Tracking");
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Find\nOrientation");
    EXPECT_EQ(CModalScript::SoftkeyCaption(2), "");
    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Stop");
    Events();
    Press(0);
    EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned int>>{{117, 0}}));
    ASSERT_NE(CModalScript::FrontSheet(), nullptr);
    CModalScript::FrontSheet()->SoftkeyPressed(5);
    ui::testing::PumpThroughChain();
  });
  EXPECT_EQ(m_station.Requests().back(), 13);
}

// A start the instrument refuses shows the start failure; a refused stop the stop failure; a
// start answered with 2 (abandoned) shows nothing.
TEST_F(TotalStationDialogTest, RefusedStartAndStopShowTheirFailures) {
  std::vector<std::string> boxes;
  auto answerPending = [](LONG result) {
    const std::shared_ptr<const CRequest> pending = GetPendingTotalStationRequest();
    ASSERT_NE(pending, nullptr);
    (new CMessage<CResponse>(std::make_shared<const CResponse>(pending->GetId(), result)))->Publish();
  };
  auto box = [&boxes](const char* title) -> CScriptStep {
    return {title, [title] { return CModalScript::IsBoxUp(title); },
            [&boxes] {
              boxes.push_back(CModalScript::FrontBox()->GetMessageText());
              CModalScript::Key(VK_RETURN);
            }};
  };
  CModalScript script({
      {"ZWJ", [] { return Caption() == "ZWJ"; },
       [&] {
         State(5, "Waiting for start");
         Press(3);
         answerPending(1);
       }},
      box("ZWJ Start Failure"),
      {"stop", [] { return Caption() == "ZWJ" && !CModalScript::FrontBox(); },
       [&] {
         State(3, "Tracking");
         Press(3);
         answerPending(5);
       }},
      box("ZWJ Stop Failure"),
      {"start abandoned", [] { return Caption() == "ZWJ" && !CModalScript::FrontBox(); },
       [&] {
         State(5, "Waiting for start");
         Press(3);
         answerPending(2);
         ui::testing::PumpThroughChain();
         EXPECT_EQ(CModalScript::FrontBox(), nullptr);
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  ShowTotalStationDialog();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("An error has occurred starting the ZWJ. The ZWJ is not initialized properly."),
            std::string::npos);
  EXPECT_NE(boxes[1].find("An error has occurred stopping the ZWJ. The ZWJ is not shutdown properly."),
            std::string::npos);
}

}  // namespace
}  // namespace kavren::setup
