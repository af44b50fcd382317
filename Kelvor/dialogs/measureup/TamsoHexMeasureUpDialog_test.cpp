// The measure-up transfer on a scripted total-station handler: the three steps in order (a
// connection record completes a step without the list), a scratchpad that arrived after the
// transfer's request stored and announced, an older or invalid one refused, and a step without
// an answer ending at its request's time-out with the box that offers another try.

#include "Kelvor/dialogs/measureup/TamsoHexMeasureUpDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/Request.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"
#include "host/user/UserHost.h"

namespace measureup {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The environmental record always comes first, then the body records, then the arm. For one body
// and an arm the order is environmental 0, body 1, arm 2, and the finder checks below rely on
// these positions.
std::shared_ptr<CScratchPad> MakeScratchPad(bool single, bool dual, bool arm, double pressure = 1013.25) {
  auto pad = std::make_shared<CScratchPad>("Dravin", 1, 0, 0, SYSTEMTIME{});
  auto environmental = std::make_shared<CScratchPad::CEnvironmental>();
  environmental->m_dPressure = pressure;
  pad->Append(environmental);
  if (single) pad->Append(std::make_shared<CScratchPad::CHexSingle3DBodyMeasureUp>());
  if (dual) pad->Append(std::make_shared<CScratchPad::CHexDual3DBodyMeasureUp>());
  if (arm) pad->Append(std::make_shared<CScratchPad::CHexArmMeasureUp>());
  return pad;
}

TEST(MeasureUpScratchPadTest, ValidOnlyWithOneBodyEnvironmentalAndArmRecords) {
  EXPECT_TRUE(IsMeasureUpScratchPadValid(MakeScratchPad(true, false, true).get()));
  EXPECT_TRUE(IsMeasureUpScratchPadValid(MakeScratchPad(false, true, true).get()));
  EXPECT_FALSE(IsMeasureUpScratchPadValid(MakeScratchPad(true, true, true).get())) << "two body kinds";
  EXPECT_FALSE(IsMeasureUpScratchPadValid(MakeScratchPad(false, false, true).get())) << "no body";
  EXPECT_FALSE(IsMeasureUpScratchPadValid(MakeScratchPad(true, false, false).get())) << "no arm";
  // The pad is complete apart from its pressure, so only the check for finite values can refuse
  // it.
  EXPECT_FALSE(
      IsMeasureUpScratchPadValid(MakeScratchPad(true, false, true, std::numeric_limits<double>::quiet_NaN()).get()))
      << "a value that is not finite";
  EXPECT_FALSE(IsMeasureUpScratchPadValid(nullptr));
  auto many = MakeScratchPad(true, false, true);
  for (int i = 0; i < 1500; ++i) many->Append(std::make_shared<CScratchPad::CSearchWindow>());
  EXPECT_TRUE(IsMeasureUpScratchPadValid(many.get())) << "stored points and earlier records beside the measure-up";

  // The finders walk the records of one kind in order.
  auto pad = MakeScratchPad(true, false, true);
  // Adds a second arm record at position 3, after the one at 2. The finder takes the record passed
  // in as its place: null starts at the front, and when no further record is found it returns
  // false and sets the pointer back to null.
  pad->Append(std::make_shared<CScratchPad::CHexArmMeasureUp>());
  const CScratchPad::CHexArmMeasureUp* arm = nullptr;
  ASSERT_TRUE(pad->FindNextHexArmMeasureUp(&arm));
  EXPECT_EQ(arm, pad->GetRecords()[2]->AsHexArmMeasureUp());
  ASSERT_TRUE(pad->FindNextHexArmMeasureUp(&arm));
  EXPECT_EQ(arm, pad->GetRecords()[3]->AsHexArmMeasureUp());
  EXPECT_FALSE(pad->FindNextHexArmMeasureUp(&arm));
  EXPECT_EQ(arm, nullptr);
}

class TamsoTransferTest : public ::testing::Test {
 protected:
  // The services go in before a dialog is made, because the dialog calls them as soon as it opens.
  TamsoTransferTest() { SetConfigMenuServices(m_services); }
  // These three outlive a test: the services, the latest scratchpad and the transfer mode, which
  // the dialog leaves set. Without the reset, a scratchpad or mode from one test could decide the
  // outcome of the next.
  ~TamsoTransferTest() override {
    SetConfigMenuServices(nullptr);
    KeepLatestMessage::GetLatest<CTamsoScratchpadMessage>::GetRecord() = {};
    SetTransferMeasureUpMode(false);
  }
  static void Connect(int device, int state) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = device;
    info->m_nConnectionState = state;
    (new CMessage<CDeviceHandlerConnectionInfo>(info))->Publish();
  }
  // A later request of the same kind replaces an earlier one in the loop, so after a retry, or
  // when two steps send the same kind, this gives the newest. It is null when none was published.
  std::shared_ptr<const CRequest> LastRequest(LONG kind) const {
    std::shared_ptr<const CRequest> last;
    for (const auto& request : m_requests.All())
      if (request->GetType() == kind) last = request;
    return last;
  }
  // Puts the scratchpad straight into the store of latest messages with the current tick as its
  // arrival time. That tick is what the dialog's age check works on.
  void StoreScratchPad(std::shared_ptr<const CScratchPad> pad) {
    KeepLatestMessage::GetLatest<CTamsoScratchpadMessage>::GetRecord() = {
        std::make_shared<const CTamsoScratchpadMessage>(std::move(pad)), m_clock.Now()};
  }
  static CTamsoHexHeasureUpDialog* Front() { return CModalScript::FrontPage<CTamsoHexHeasureUpDialog>(); }
  // The action runs once the named step is the one waiting and no box lies over the dialog. The
  // name is captured as a pointer, so it has to outlive the script; the tests pass string
  // literals.
  static CScriptStep Step(const char* name, std::function<void()> act) {
    return {name,
            [name] {
              return Front() && Front()->GetActiveStep() && Front()->GetActiveStep()->GetStepName() == name &&
                     !CModalScript::FrontBox();
            },
            std::move(act)};
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // Counted before the dialog opens, so the wait at the end can tell when every window made
    // since then is gone.
    const size_t windows = host::CountLiveWindows();
    INT_PTR result = 0;
    {
      // The script has to exist before DoModal, which does not return until the dialog has closed.
      CModalScript script(std::move(steps));
      CTamsoHexHeasureUpDialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
      EXPECT_EQ(script.GetStuckStep(), "");
      EXPECT_TRUE(script.IsDone());
    }
    // Each step's name stays up its time after the step.
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([this, windows] {
      m_timers.Advance(500);
      return host::CountLiveWindows() <= windows;
    }));
    return result;
  }
  // Counts the one change the dialog publishes for a valid scratchpad; other configuration changes
  // do not disturb the result.
  size_t Changes() const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(1)) ++count;
    return count;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  // Declared before m_timers, which is built on it; members are constructed in the order of their
  // declaration.
  CDrivenTickClock m_clock;
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  std::shared_ptr<wizard::testing::CRecordingMenuServices> m_services =
      std::make_shared<wizard::testing::CRecordingMenuServices>();
  // The recorders are fixture members, so they listen before the dialog opens and also catch what
  // it publishes while opening.
  CPublishedMessages<CRequest> m_requests;
  CPublishedMessages<CChange> m_changes;
  CPublishedMessages<CUIEvent> m_events;
};

TEST_F(TamsoTransferTest, ThreeStepsStoreAScratchpadThatArrivedAfterTheRequest) {
  const INT_PTR result = Run({
      Step("Radio",
           [this] {
             EXPECT_TRUE(IsTransferMeasureUpMode());
             ASSERT_TRUE(LastRequest(67));
             Connect(53, 2);  // not yet
             Connect(53, 3);
           }),
      Step("Tamso", [] { Connect(8, 5); }),
      Step("Scratchpad",
           [this] {
             const auto request = LastRequest(22);
             ASSERT_TRUE(request);
             // Status 13 must leave the step waiting. The next script entry checks this before it
             // sends the final status 0.
             PublishResponseFor(request->GetId(), 13);  // still coming
             // Moves the arrival to 100 after the request. The check then allows an age of 101,
             // and the scratchpad, stored at the current tick, is well inside it.
             m_clock.Advance(100);
             StoreScratchPad(MakeScratchPad(true, false, true));
           }),
      {"still transferring",
       [this] {
         return Front() && Front()->GetTransferStep().IsWaiting() && LastRequest(22) &&
                KeepLatestMessage::GetLatest<CTamsoScratchpadMessage>::Get(0);
       },
       [this] { PublishResponseFor(LastRequest(22)->GetId(), 0); }},
      {"saved", [] { return CModalScript::IsBoxUp("Success"); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Changes(), 1u);
  // The order matters as much as the calls: the reconfiguration is begun before the modules are
  // made again.
  EXPECT_EQ(m_services->m_calls, (std::vector<std::string>{"BeginReconfiguration 0", "RecreateThreadedModules"}));
  ASSERT_GE(m_events.Count(), 2u);
  // The last event carries 0, which shows that the closing event followed the opening one.
  EXPECT_EQ(m_events.Messages().back().GetParam(), 0u);
}

TEST_F(TamsoTransferTest, AnOlderScratchpadIsNotThisTransfers) {
  StoreScratchPad(MakeScratchPad(true, false, true));
  // The scratchpad is 1000 old when the dialog opens. With the 50 added in the last step the check
  // allows an age of 51, while the scratchpad is 1050 old, so it is refused although its records
  // are valid.
  m_clock.Advance(1000);
  const INT_PTR result = Run({
      Step("Radio",
           [this] {
             // Here the radio step is completed by the device list and not by a connection record.
             // The list has to carry the id of the step's own request, or the step ignores it.
             auto list = std::make_unique<CDeviceInfoResponse>(LastRequest(67)->GetId(), 0,
                                                               std::vector<CDeviceHandlerConnectionInfo>(1));
             list->m_records[0].m_nSystemDevice = 53;
             list->m_records[0].m_nConnectionState = 3;
             PublishResponse(list.release());
           }),
      Step("Tamso", [] { Connect(8, 3); }),
      Step("Scratchpad",
           [this] {
             m_clock.Advance(50);
             PublishResponseFor(LastRequest(22)->GetId(), 0);
           }),
      {"refused", [] { return CModalScript::IsBoxUp("Error"); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Invalid measure up information.");
         CModalScript::Key(VK_RETURN);
       }},
  });
  // Refused data still closes the dialog with IDOK; the absence of a change below is what marks
  // the refusal.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Changes(), 0u) << "nothing announced";
}

TEST_F(TamsoTransferTest, AStepWithoutAnAnswerEndsAtItsTimeOutAndOffersAnotherTry) {
  // Set by the script when it handles the box. The box can come up and be answered while the loop
  // below is still pumping messages, and FrontBox alone would then miss it. The loop would go on
  // moving the tick and could time out the following step as well.
  bool boxSeen = false;
  // Past the step's time-out. The dialog's polling timer is registered as it opens and may reach
  // the timer thread only after the tick has jumped, due one interval later: the tick moves on
  // until the step's box has come up.
  const auto timeOut = [this, &boxSeen] {
    // Reset on each use, because the same function times out the radio first and the instrument
    // later.
    boxSeen = false;
    m_timers.Advance(CWaitForMessage::kRequestTimeoutMs + 200);
    ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      if (boxSeen || CModalScript::FrontBox()) return true;
      m_timers.Advance(200);
      return false;
    }));
  };
  const INT_PTR result = Run({
      Step("Radio", timeOut),
      {"radio failed", [] { return CModalScript::IsBoxUp("Hello1"); },
       [&] {
         boxSeen = true;
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Failed to configure to Radio");
         // Return accepts the retry, so the next entry finds the radio step waiting again, this
         // time with a new request.
         CModalScript::Key(VK_RETURN);
       }},
      Step("Radio", [] { Connect(53, 3); }),
      Step("Tamso", timeOut),
      {"instrument failed", [] { return CModalScript::IsBoxUp("Hello1"); },
       [&] {
         boxSeen = true;
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Failed to connect to ZWJ");
         // Escape declines the retry, which closes the dialog with IDCANCEL.
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Changes(), 0u);
}

// Only the step's own device in one of its states moves it on, and the transfer takes any
// answer to its request but "in progress", a timed-out one too.
TEST_F(TamsoTransferTest, OnlyItsDeviceMovesAStepOnAndAnyFinalAnswerEndsTheTransfer) {
  const INT_PTR result = Run({
      Step("Radio", [] { Connect(53, 3); }),
      Step("Tamso",
           [] {
             // Three records that must not count: the right device in state 4, the radio again,
             // and device 9 in a state that would suit device 8. The next entry finds the
             // instrument step still waiting.
             Connect(8, 4);
             Connect(53, 3);
             Connect(9, 5);
           }),
      Step("Tamso", [] { Connect(8, 5); }),
      Step("Scratchpad",
           [this] {
             // The newest request of kind 67 belongs to the instrument step. Its id differs from
             // that of the transfer's request, so the scratchpad step stays waiting.
             PublishResponseFor(LastRequest(67)->GetId(), 0);  // not this step's request
             StoreScratchPad(MakeScratchPad(true, false, true));
           }),
      {"still transferring", [] { return Front() && Front()->GetTransferStep().IsWaiting(); },
       [this] { PublishResponseFor(LastRequest(22)->GetId(), 3); }},
      {"saved", [] { return CModalScript::IsBoxUp("Success"); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Changes(), 1u);
}

}  // namespace
}  // namespace measureup
