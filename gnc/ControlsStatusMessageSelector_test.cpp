/*
 * Checks which code wins for given combinations of facts, and what is published when the code
 * changes. The precedence test runs a table of setups, each on a new selector, and compares the
 * code after a final Refresh. The other two capture the published messages and follow a sequence
 * of calls, through repeats, the debug frame gate and shutdown. The position status reaches the
 * selector through a shared latest-message record, which has to be reset between cases.
 */
#include "gnc/ControlsStatusMessageSelector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/can/DebugCANFrame.h"

namespace {

using StatusRecord = SubscribeMessage::GetLatest<CMachinePositionStatus>;

using SelectorSetup = std::function<void(CControlsStatusMessageSelector&)>;

// A guidance source and the status inputs in order.
SelectorSetup inputs(std::vector<int> list) {
  // The list is captured by copy because the returned function outlives the argument. A selector
  // starts without a guidance source, which would hide the effect of these inputs, so the source
  // is set first.
  return [list](CControlsStatusMessageSelector& s) {
    s.SetNoGuidanceSource(false);
    for (int input : list) s.SetStatusInput(input);
  };
}

class ControlsStatusMessageSelectorTest : public ::testing::Test {
 protected:
  // The record is not owned by the selector, so a status left in it would decide the codes of
  // later tests. It is emptied on both sides of each test.
  void SetUp() override { StatusRecord::GetRecord().m_pMessage = nullptr; }
  void TearDown() override { StatusRecord::GetRecord().m_pMessage = nullptr; }

  // A newest position status; registryCode 8 makes it carry its own message 64, 0 nothing (1).
  static void SetStatus(int horizontal, int registryCode) {
    // The horizontal value is what the selector compares with 2. Replacing the record does not
    // notify a selector; the code changes only at its next Refresh.
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetSensorStatus(ePosSensorRegistry, registryCode);
    status->SetAccuracy(horizontal, 5);
    StatusRecord::GetRecord().m_pMessage = status;
  }

  CScopedPositionStatusFacts m_facts;
};

TEST_F(ControlsStatusMessageSelectorTest, TheCodeFollowsTheOrderOfPrecedence) {
  struct Row {
    const char* name;
    SelectorSetup setup;
    int expected;
  };
  const Row rows[] = {
      {"nothing", inputs({}), 0},
      {"design loading beats everything",
       [](CControlsStatusMessageSelector& s) {
         // The status and the error text would give 64 and 140 by themselves, so 19 shows that
         // design loading outranks both.
         SetStatus(1, 8);
         s.SetDeviceErrorText("bus off");
         s.SetDesignLoading(true);
       },
       19},
      {"status message below class 2", [](CControlsStatusMessageSelector&) { SetStatus(1, 8); }, 64},
      {"status message while the device monitor is off", [](CControlsStatusMessageSelector&) { SetStatus(4, 8); }, 64},
      {"device monitor at class 2 or more",
       [](CControlsStatusMessageSelector& s) {
         // Accuracy 2 is the first value at which the device status takes over from the status's
         // own message 64.
         SetStatus(2, 8);
         s.SetStatusInput(15);
       },
       84},
      {"a status with nothing to say lets the device error decide",
       [](CControlsStatusMessageSelector& s) {
         // The status carries id 1 and, at accuracy 1, the device status does not count, so the
         // choice falls through to the error text.
         SetStatus(1, 0);
         s.SetStatusInput(15);
         s.SetDeviceErrorText("bus off");
       },
       140},
      {"valve calibration 8", inputs({8, 7, 5, 3}), 61},
      {"valve calibration 13", inputs({13}), 115},
      {"calibrated valves give way to no design", inputs({8, 14, 7}), 30},
      {"interlock 1",
       [](CControlsStatusMessageSelector& s) {
         // Off design would give 29, so 94 shows the interlock ranking above it.
         inputs({5})(s);
         s.SetInterlockDisplay(1);
       },
       94},
      {"interlock 4",
       [](CControlsStatusMessageSelector& s) {
         inputs({5})(s);
         s.SetInterlockDisplay(4);
       },
       96},
      {"interlock 3",
       [](CControlsStatusMessageSelector& s) {
         // No position status is present here, so 84 comes from the interlock table and not from
         // the device status.
         inputs({})(s);
         s.SetInterlockDisplay(3);
       },
       84},
      {"off design", inputs({3, 1, 5}), 29},
      {"on design clears off design", inputs({5, 6}), 0},
      {"large control error", inputs({1, 3, 17}), 27},
      {"large control error ended", inputs({1, 3, 4}), 28},
      {"side shift 17", inputs({17}), 38},
      {"side shift 21", inputs({21}), 44},
      {"side shift 22 says nothing", inputs({21, 22}), 0},
      {"unknown inputs change nothing", inputs({0, 23, 99}), 0},
      {"no guidance source hides the guidance facts",
       [](CControlsStatusMessageSelector& s) {
         // The inputs helper is avoided on purpose: it would supply a guidance source and turn
         // this into code 61.
         s.SetStatusInput(8);
         s.SetStatusInput(7);
       },
       0},
      {"design state loading without a source",
       [](CControlsStatusMessageSelector& s) {
         s.SetStatusInput(8);
         s.SetDesignStateLoading(true);
       },
       42},
      {"design state loading under a side-shift code",
       [](CControlsStatusMessageSelector& s) {
         // Side-shift input 18 gives 39 and outranks the 42 for loading, although it is the lowest
         // of the guidance facts.
         inputs({18})(s);
         s.SetDesignStateLoading(true);
       },
       39},
  };
  for (const Row& row : rows) {
    // A status set by an earlier row must not reach this one.
    StatusRecord::GetRecord().m_pMessage = nullptr;
    CControlsStatusMessageSelector selector;
    row.setup(selector);
    // Rows that only set a status call no setter on the selector, so without this call their code
    // would stay 0.
    selector.Refresh();  // as on a new machine position status
    EXPECT_EQ(row.expected, selector.GetCurrentCode()) << row.name;
  }
}

// Eight calls after the source is set give four codes: 30 for no design, 140 for the error text,
// 30 again once it is emptied, and 27 when the design input uncovers the stored large error.
TEST_F(ControlsStatusMessageSelectorTest, OnlyANewCodeIsPublishedAsFlashingMessageAndDebugFrame) {
  CPublishedMessages<CQM_FlashingMessageData> flashing;
  CPublishedMessages<CDebugCANFrame_Internal> frames;
  CControlsStatusMessageSelector selector;
  bool debugFrames = true;
  // The flag is captured by reference, so changing it later closes the gate without setting a new
  // one.
  selector.SetDebugFrameGate([&] { return debugFrames; });
  selector.SetNoGuidanceSource(false);
  selector.SetStatusInput(7);
  selector.SetStatusInput(7);            // same facts
  selector.SetStatusInput(3);            // no design still wins: same code
  selector.SetDeviceErrorText("CAN 2");  // the device error outranks guidance facts
  selector.SetDeviceErrorText("CAN 2");
  selector.SetDeviceErrorText("");
  selector.SetStatusInput(6);  // large control error now
  selector.Refresh();

  const auto messages = flashing.Messages();
  ASSERT_EQ(4u, messages.size());
  const uint32_t codes[] = {30, 140, 30, 27};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(codes[i], messages[i].GetIdentifier());
    EXPECT_EQ(1, messages[i].GetShowFlag());
    // Only code 140 carries the device error text; the others go out with an empty one.
    EXPECT_EQ(codes[i] == 140 ? "CAN 2" : "", messages[i].GetText());
  }
  const auto sent = frames.Messages();
  ASSERT_EQ(4u, sent.size());
  EXPECT_EQ(CControlsStatusMessageSelector::kDebugFrameId, sent[1].GetFrame().id);
  EXPECT_EQ(1, sent[1].GetFrame().length);
  EXPECT_EQ(140, sent[1].GetFrame().data[0]);

  // Without the CAN debug messages enabled only the flashing message goes.
  debugFrames = false;
  // Ending the large error changes the code from 27 to 0, a fifth flashing message, while the
  // closed gate keeps the frame count at four.
  selector.SetStatusInput(4);
  EXPECT_EQ(5u, flashing.Messages().size());
  EXPECT_EQ(4u, frames.Messages().size());
}

// Setting the text publishes 140 and the first shutdown after it publishes 0. The second finds
// code 0 and sends nothing, hence two messages.
TEST_F(ControlsStatusMessageSelectorTest, ShutdownWithdrawsAShowingMessageOnlyOnce) {
  CPublishedMessages<CQM_FlashingMessageData> flashing;
  CControlsStatusMessageSelector selector;
  selector.ClearOnShutdown();  // nothing showing: nothing sent
  selector.SetDeviceErrorText("gone");
  selector.ClearOnShutdown();
  selector.ClearOnShutdown();
  const auto messages = flashing.Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(0u, messages[1].GetIdentifier());
  EXPECT_EQ("", messages[1].GetText());
  // Had the text been kept, this would choose 140 again.
  selector.Refresh();  // the text was dropped with the message
  EXPECT_EQ(0, selector.GetCurrentCode());
}

}  // namespace
