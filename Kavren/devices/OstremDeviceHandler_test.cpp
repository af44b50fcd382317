/*
 * Checks the deviation encoding, the way to the connected state, the bytes sent, the status
 * records and training mode against a simulated bus. In the fixture a scripted peer plays the box:
 * Connect claims its address and sends the message that ends the version state, after which
 * box.Send feeds the handler and Deviations collects what went out. The encoding test needs no
 * bus, and the training test builds its own handler because its connection info differs.
 */
#include "Kavren/devices/OstremDeviceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;

constexpr uint8_t kBoxAddress = 0x40;
constexpr int kKind = 86;

TEST(OstremEncoding, ValuesAreOffsetOrNoValueBeyondTheRange) {
  struct Row {
    double value;
    uint16_t tenThousandths, hundredths;
  };
  // Each row goes through both encoders, whose limits differ: 5.0 is beyond 3.2 and gives 64001 in
  // the first, but 32000 + 500 = 32500 in the second.
  const Row rows[] = {
      {0.0125, 32125, 32001},   {-0.0125, 31875, 31999},  {1.5, 47000, 32150},       {-1.5, 17000, 31850},
      {3.2, 64000, 32320},      {-3.2, 0, 31680},         {-4.0, 64001, 31600},      {5.0, 64001, 32500},
      {400.0, 64001, 64001},    {-400.0, 64001, 64001},   {320.0, 64001, 64000},     {1e308, 64001, 64001},
      {-1e308, 64001, 64001},    // a negated absent value is still absent
      {-0.00019, 31999, 32000},  // toward zero, not rounded
      {-320.0, 64001, 0},       {INFINITY, 64001, 64001}, {-INFINITY, 64001, 64001}, {NAN, 64001, 64001},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ostrem::EncodeTenThousandths(row.value), row.tenThousandths) << row.value;
    EXPECT_EQ(ostrem::EncodeHundredths(row.value), row.hundredths) << row.value;
  }
}

class OstremTest : public ::testing::Test {
 protected:
  // The claim alone brings the handler to the version state; the 0xFFCA message completes it. A
  // failed ASSERT leaves only this function, so the calling test would run on.
  void Connect() {
    box.Claim();
    ASSERT_EQ(handler.GetCurrentStateName(), "CGetSoftwareVersionState");
    box.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});
    ASSERT_EQ(handler.GetCurrentStateName(), "COstremConnectedState");
  }
  // The deviation messages that went out, as data bytes.
  std::vector<Bytes> Deviations() {
    std::vector<Bytes> result;
    for (const CCANFrame& frame : bench.TakeSentWithPgn(ostrem::kPgn)) {
      EXPECT_EQ(J1939::PriorityOf(frame.id), 6);
      // The low byte of a J1939 identifier is the source address, so this shows that the display's
      // node is the sender.
      EXPECT_EQ(frame.id & 0xFF, bench.kDisplayAddress);
      result.emplace_back(frame.data, frame.data + frame.length);
    }
    return result;
  }

  // Members are destroyed in reverse order, so the handler goes first, while the bench it is
  // attached to and the status vector its callback fills still exist.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer box{bench, kBoxAddress, ostrem::kBoxName};
  std::vector<COstremControlStatusData> status;
  COstremDeviceHandler handler{bench.m_controlBox,
                               Info(kKind, CSoftwareVersionPair::UnknownTwoPart(), 0xFF, "OstremL", 2, false, 0),
                               [this](const COstremControlStatusData& record) { status.push_back(record); }, false};
};

TEST_F(OstremTest, DeviationMessagesCarryTheSideAndThreeLittleEndianValues) {
  Connect();
  bench.TakeSent();
  ASSERT_TRUE(handler.SendDeviation(true, 0.0125, 1.5, 1e308));
  ASSERT_TRUE(handler.SendDeviation(false, -4.0, 400.0, 3.2));
  ASSERT_TRUE(handler.SendDeviation(true, -0.0125, -1.5, 0.0));
  ASSERT_TRUE(handler.SendDeviation(true, -1e308, NAN, -INFINITY));
  // In the first row 0.0125 gives 32125 (0x7D7D), 1.5 gives 32150 (0x7D96) and the absent value
  // 64001 (0xFA01), low byte first. In the second, -4.0 and 400.0 are out of range, while 3.2 is
  // still a measurement at 64000 (0xFA00).
  EXPECT_EQ(Deviations(), (std::vector<Bytes>{
                              {0x00, 0x00, 0x7D, 0x7D, 0x96, 0x7D, 0x01, 0xFA},
                              {0x00, 0x80, 0x01, 0xFA, 0x01, 0xFA, 0x00, 0xFA},
                              {0x00, 0x00, 0x83, 0x7C, 0x6A, 0x7C, 0x00, 0x7D},
                              {0x00, 0x00, 0x01, 0xFA, 0x01, 0xFA, 0x01, 0xFA},
                          }));
}

// The deviation is for every box on the bus: the handler of a box that has no address (the
// interface sends to the right box's handler when no box is connected) still puts it out.
TEST_F(OstremTest, ADeviationGoesOutWhileTheHandlersOwnBoxHasNoAddress) {
  // The peer makes no claim in this test, so the handler's peer address is still null after a
  // second.
  bench.Run(1000);
  ASSERT_EQ(handler.GetStack().GetPeerAddress(), J1939::kNullAddress);
  bench.TakeSent();
  ASSERT_TRUE(handler.SendDeviation(false, 0.0125, 1.5, 1e308));
  EXPECT_EQ(Deviations(), (std::vector<Bytes>{{0x00, 0x80, 0x7D, 0x7D, 0x96, 0x7D, 0x01, 0xFA}}));
}

TEST_F(OstremTest, StatusMessagesBecomeRecordsOnlyWhenConnected) {
  box.Send(ostrem::kPgn, {0x02, 0xC0});  // not connected yet
  EXPECT_TRUE(status.empty());
  Connect();
  struct Row {
    Bytes bytes;
    bool left, first, second;
  };
  // 0xC0 sets bits 7 and 6: right side, first switch on. 0x60 leaves bit 7 clear and sets 6 and 5:
  // left side, both on. The one-byte row takes its missing second byte as 0, and the last row
  // shows that further bytes change nothing.
  const Row rows[] = {
      {{0x02, 0xC0}, false, true, false},
      {{0x02, 0x20}, true, false, true},
      {{0x02}, true, false, false},
      {{0x02, 0x60, 1, 2, 3, 4, 5, 6}, true, true, true},
  };
  for (const Row& row : rows) {
    status.clear();
    box.Send(ostrem::kPgn, row.bytes);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].m_bLeft, row.left);
    EXPECT_EQ(status[0].m_bFirstAutomatic, row.first);
    EXPECT_EQ(status[0].m_bSecondAutomatic, row.second);
    EXPECT_EQ(status[0].GetKind(), kKind);
    EXPECT_EQ(status[0].GetTimeStamp(), bench.m_bus.m_clock.Now());
  }
  status.clear();
  // The first message fails the PGN test and the second the leading-byte test; neither costs the
  // connection.
  box.Send(0xFFDC, {0x02, 0xC0});
  box.Send(ostrem::kPgn, {0x03, 0xC0});
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, Info::eConnected);
  EXPECT_TRUE(trace.Contains("OstremL: Transitioning from CGetSoftwareVersionState to COstremConnectedState"));
}

TEST_F(OstremTest, RequestsBeforeTheBoxHasAnAddressAreDropped) {
  trace.Clear();
  // The trace line tells acceptance from dropping, since it is written only after the address and
  // busy checks have passed.
  handler.ProcessMessage(std::make_shared<const CRequest>(5, 0, 1000));
  EXPECT_FALSE(trace.Contains("Received."));
  Connect();
  handler.ProcessMessage(std::make_shared<const CRequest>(5, 0, 1000));
  EXPECT_TRUE(trace.Contains("COstremDeviceHandler::ProcessMessage(CRequest) : 5 Received."));
}

TEST(OstremTraining, AssumedPresentGoesStraightToTrainingMode) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  // The status callback is left empty, which the handler allows because it tests the callback
  // before calling it.
  COstremDeviceHandler handler{bench.m_controlBox, Info(kKind, {}, 0xFF, "OstremR", 2, true, 0), {}, false};
  bench.Run(100);
  EXPECT_EQ(handler.GetCurrentStateName(), "CTrainingModeState");
  // Without the assumed-present setting this event would lead to the version state. Here it must
  // neither leave training mode nor enter it again, hence the count of one.
  handler.OnDeviceEvent(eDeviceConfiguringStateEvent);
  EXPECT_EQ(handler.GetCurrentStateName(), "CTrainingModeState");
  EXPECT_EQ(trace.Count("to CTrainingModeState"), 1u);
}

}  // namespace
