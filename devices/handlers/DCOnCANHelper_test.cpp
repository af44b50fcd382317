/*
 * Drives CDCOnCANHelper through whole transfers against a scripted receiver on a simulated bus
 * with a virtual clock, checking both the bytes that reach the receiver and the helper's state
 * after each reply. Frames leave the display's stack and reach the receiver through Pump(); frames
 * from the receiver come back through the stack to Owner, which hands the message to the helper
 * and notes whether it was consumed. The tests build the transfer replies themselves with
 * receiver.Response() and pass them to Deliver(), so a test decides when the handshake moves on.
 * The helper sends its frame groups and reports its result when Step() is called, so a reply alone
 * is not enough to finish a transfer.
 */
#include "devices/handlers/DCOnCANHelper.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/ScriptedGNSSReceiver.h"
#include "devices/testing/TestFrames.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = CDCOnCANHelper;

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr J1939_NAME kReceiverName = 0x0000810011600005ULL;
constexpr uint8_t kDisplay = 0xF6;
constexpr uint8_t kReceiver = 0x80;
constexpr BYTE kCommandType = 0x4C;

// Stands in for the device handler that owns the stack. While helper is null, messages are dropped
// without a record, so traffic from before the fixture connects it does not show up in consumed.
struct Owner : CJ1939CallbackImplementorBase {
  bool IsOwnDevice(const J1939_NAME& name) override { return J1939::SameDevice(name, kReceiverName); }
  void OnMessageReceived(const CJ1939Message& message) override {
    if (helper) consumed.push_back(helper->OnJ1939Message(GetCurrentTickCount(), message));
  }
  CDCOnCANHelper* helper = nullptr;
  std::vector<bool> consumed;
};

// The data counts upward from first and wraps at 256, so misplaced or repeated bytes show up in a
// comparison. The length is cast to BYTE, so 255 is the largest usable value.
CDataCollectorPacket Packet(BYTE type, size_t length, BYTE first = 0) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(length));
  for (size_t i = 0; i < length; ++i) packet.m_abData[i] = static_cast<BYTE>(first + i);
  return packet;
}

class DCOnCANHelperTest : public ::testing::Test {
 protected:
  // The order matters: the display gets its address first, then the receiver's claim arrives and
  // is given time to settle, so that the stack has a destination before a test starts a transfer.
  // The claim traffic is thrown away at the end, which keeps it out of the first Pump().
  DCOnCANHelperTest() {
    bench.Epoch();
    bench.Run(260);  // the display holds 0xF6
    bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kReceiverName));
    bench.Run(260);
    bench.TakeSent();
    owner.helper = &helper;
  }

  // Hands the display's frames to the receiver and its answers back, until both are quiet.
  void Pump() {
    // The bound keeps a test from hanging if the two sides should answer each other without end; a
    // normal exchange leaves the loop as soon as the display has nothing more to send.
    for (int round = 0; round < 100; ++round) {
      const std::vector<CCANFrame> sent = bench.TakeSent();
      if (sent.empty()) return;
      for (const CCANFrame& frame : sent)
        for (const CCANFrame& reply : receiver.OnFrame(frame)) bench.Receive(reply);
    }
  }
  // Pumps on both sides of the helper's step: before it, so that a transport session still open
  // can finish, and after it, so that what the step sent has reached the receiver when the test
  // looks.
  H::EStepResult Step() {
    Pump();
    const H::EStepResult result = helper.Step(GetCurrentTickCount());
    Pump();
    return result;
  }
  // The receiver's frame, delivered through the stack; returns whether the helper consumed it.
  bool Deliver(const CCANFrame& frame) {
    // The record is emptied first, so the answer concerns this frame alone. A frame that produces
    // no message, or more than one, gives false, the same as one the helper left alone.
    owner.consumed.clear();
    bench.Receive(frame);
    Pump();
    return owner.consumed.size() == 1 && owner.consumed[0];
  }
  // Starts a transfer of the packets and has it cleared to send and its groups sent.
  void SendAll(const std::vector<CDataCollectorPacket>& packets) {
    // A failed ASSERT here leaves this method but not the test that called it, so the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(helper.Start(packets));
    Pump();
    ASSERT_TRUE(Deliver(receiver.Response(0, packets[0].m_bType, 0x01)));
    ASSERT_EQ(helper.GetTransferState(), H::eCTS);
    // Ten steps are far more than the one or two groups used here need. The 10 ms between steps
    // lets the stack finish a transport session before the next group is tried.
    for (int i = 0; i < 10 && helper.GetTransferState() != H::eWaitingForAMATransferStatus; ++i) {
      ASSERT_EQ(Step(), H::eStepBusy);
      bench.Run(10);
    }
    ASSERT_EQ(helper.GetTransferState(), H::eWaitingForAMATransferStatus);
  }

  // The members are built in the order they stand and lean on the ones above: controlBox needs the
  // bench's router, stack needs controlBox and owner, and helper needs stack. Moving one up would
  // hand it something not yet constructed.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  testing_can::CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox{bench.m_pRouter, kDisplayName, kDisplay, "SW", {}};
  Owner owner;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack =
      std::make_shared<CJ1939_RemoteDeviceHandlerStack>(controlBox, owner, "GNSS", 60000, true);
  testing_can::CScriptedGNSSReceiver receiver{kReceiver, kDisplay};
  CDCOnCANHelper helper{stack};
};

// Follows one transfer from request to result. The 20 data bytes format to 23, because each packet
// gets three bytes in front (0, type, length), and 23 bytes fit one frame group.
TEST_F(DCOnCANHelperTest, OnePacketInOneFirstGroupThenApplied) {
  const CDataCollectorPacket packet = Packet(kCommandType, 20, 0x30);
  ASSERT_TRUE(helper.Start({packet}));
  Pump();
  ASSERT_EQ(receiver.m_vecMessages.size(), 1u);
  EXPECT_EQ(receiver.m_vecMessages[0], (Bytes{
                                           0xE0,          // transfer command
                                           0x01,          // request
                                           kCommandType,  // type of the first packet
                                           0x00,          // frame groups, high byte
                                           0x01,          // frame groups, low byte
                                           0xFF,
                                           0xFF,
                                           0xFF,
                                       }));
  EXPECT_TRUE(trace.Contains("DCOnCANHelper[0x80]: DC packets (type: 0x4c) to transfer: 1, 23 total"));
  EXPECT_EQ(helper.GetTransferState(), H::eWaitingForAMAResponse);

  // Bit 0 of the status says accepted, and the bits above it carry a reason: 0x01 is accepted,
  // while 3 << 1 = 0x06 is reason 3 with the accepted bit clear.
  EXPECT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));  // accepted: clear to send
  EXPECT_EQ(helper.GetTransferState(), H::eCTS);
  EXPECT_EQ(Step(), H::eStepBusy);
  EXPECT_EQ(helper.GetTransferState(), H::eWaitingForAMATransferStatus);
  ASSERT_EQ(receiver.m_vecMessages.size(), 2u);
  Bytes group{
      0xD2,          // first frame group
      0x08,          // group flags: one packet, not a page
      0xFF,          //
      0x00,          // formatted packet: 0
      kCommandType,  // type
      20,            // length
  };
  for (BYTE i = 0; i < 20; ++i) group.push_back(static_cast<BYTE>(0x30 + i));
  EXPECT_EQ(receiver.m_vecMessages[1], group);

  EXPECT_TRUE(Deliver(receiver.Response(0, kCommandType, 3 << 1)));  // took the data
  EXPECT_EQ(helper.GetTransferState(), H::eWaitingForHalvocommResponse);
  EXPECT_TRUE(Deliver(receiver.Response(1, kCommandType, 0)));  // applied
  EXPECT_EQ(helper.GetTransferState(), H::eHalvocommTransferSuccessful);
  // A finished transfer is reported by one step, which also returns the helper to eIdle; the step
  // after it finds nothing to do.
  EXPECT_EQ(Step(), H::eStepDone);
  EXPECT_EQ(Step(), H::eStepIdle);
  EXPECT_TRUE(trace.Contains("DCOnCANHelper[0x80] - old transfer state eHalvocommTransferSuccessful, new state eIdle"));
}

// Three header bytes and five formatted bytes (0, type, length and two of data) make 8, so one
// 0xFF is added. At nine bytes the message is too long for a single CAN frame and goes through the
// transport protocol.
TEST_F(DCOnCANHelperTest, ShortFirstGroupIsPaddedToNineBytes) {
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 2, 0x30)}));
  Pump();
  ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));
  EXPECT_EQ(Step(), H::eStepBusy);
  ASSERT_EQ(receiver.m_vecMessages.size(), 2u);
  EXPECT_EQ(receiver.m_vecMessages[1], (Bytes{0xD2, 0x08, 0xFF, 0x00, kCommandType, 2, 0x30, 0x31, 0xFF}));
}

// Two command packets are sent with the flags of several packets (0x10), each formatted in turn;
// a reply that names another packet type is not the transfer's.
TEST_F(DCOnCANHelperTest, TwoPacketsAreFlaggedAsSeveralAndRepliesOfOtherTypesAreNotTaken) {
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 1, 0x30), Packet(0x58, 2, 0x40)}));
  Pump();
  // 0x58 is the type of the second packet in this very transfer, yet the reply is refused: a
  // transfer is known by the type of its first packet.
  EXPECT_FALSE(Deliver(receiver.Response(0, 0x58, 0x01)));
  EXPECT_EQ(helper.GetTransferState(), H::eWaitingForAMAResponse);
  ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));
  EXPECT_EQ(Step(), H::eStepBusy);
  ASSERT_EQ(receiver.m_vecMessages.size(), 2u);
  EXPECT_EQ(receiver.m_vecMessages[1],
            (Bytes{0xD2, 0x10, 0xFF, 0x00, kCommandType, 1, 0x30, 0x00, 0x58, 2, 0x40, 0x41}));
}

// Tests both sides of the group limit. Six full pages take 6 * 258 = 1548 bytes; a last page of
// 231 + 3 = 234 fills the group to exactly 1782, while 232 + 3 = 235 gives 1783 and leaves one
// byte for a second group. The three header bytes are not counted in the 1782: with them the
// message is 1785 bytes, the most that the J1939 transport protocol carries (255 packets of 7
// bytes).
TEST_F(DCOnCANHelperTest, FrameGroupsOf1782Bytes) {
  struct Case {
    size_t lastLength;  // data bytes of the last page after six full ones
    uint8_t groups;
    size_t lastGroup;  // formatted bytes in the last group
  };
  // Six pages of 255 data bytes format to 1548 bytes; the seventh page brings the rest.
  const Case cases[] = {{231, 1, 1782}, {232, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastLength);
    receiver.m_vecMessages.clear();
    std::vector<CDataCollectorPacket> pages;
    for (int i = 0; i < 6; ++i) pages.push_back(Packet(100, 255, static_cast<BYTE>(i)));
    pages.push_back(Packet(100, c.lastLength, 0x77));
    Bytes formatted;
    for (const CDataCollectorPacket& p : pages) {
      // 258 is the largest formatted packet: three bytes in front and 255 of data.
      BYTE buffer[258];
      formatted.insert(formatted.end(), buffer, buffer + p.ToUnframed(buffer));
    }
    SendAll(pages);
    // One message is the transfer request, the others are the groups.
    ASSERT_EQ(receiver.m_vecMessages.size(), 1u + c.groups);
    EXPECT_EQ(receiver.m_vecMessages[0][3], 0);
    EXPECT_EQ(receiver.m_vecMessages[0][4], c.groups);
    Bytes first{0xD2, 0x10, 0xFF};  // flags: pages
    first.insert(first.end(), formatted.begin(), formatted.begin() + 1782);
    EXPECT_EQ(receiver.m_vecMessages[1], first);
    if (c.groups == 2) {
      EXPECT_EQ(receiver.m_vecMessages[2], (Bytes{
                                               100,   // type of the first packet
                                               0x00,  // group length, high byte
                                               0x01,  // group length, low byte
                                               formatted.back(),
                                               0xFF,
                                               0xFF,
                                               0xFF,
                                               0xFF,
                                               0xFF,
                                           }));
    }
    ASSERT_TRUE(Deliver(receiver.Response(0, 100, 3 << 1)));
    ASSERT_TRUE(Deliver(receiver.Response(1, 100, 0)));
    EXPECT_EQ(Step(), H::eStepDone);
  }
}

TEST_F(DCOnCANHelperTest, NextGroupWaitsForTheTransportSession) {
  // Seven pages format to 7 * 258 = 1806 bytes, so a second group of 24 bytes is still due after
  // the first.
  std::vector<CDataCollectorPacket> pages(7, Packet(100, 255));
  ASSERT_TRUE(helper.Start(pages));
  Pump();
  ASSERT_TRUE(Deliver(receiver.Response(0, 100, 0x01)));
  // From here the receiver leaves the request to send unanswered, so the session of the first
  // group stays open. The second step must then keep the state and not push another group into the
  // busy stack.
  receiver.m_bClearsTransfers = false;
  EXPECT_EQ(Step(), H::eStepBusy);
  EXPECT_EQ(helper.GetTransferState(), H::eNextFrameGroup);
  ASSERT_TRUE(stack->IsTransmitActive());
  EXPECT_EQ(Step(), H::eStepBusy);
  EXPECT_EQ(helper.GetTransferState(), H::eNextFrameGroup);
}

// Every reply after the groups are sent, with what it does to the transfer.
TEST_F(DCOnCANHelperTest, ReplyPaths) {
  // One reply and what it should do: consumed is whether the helper takes the message, after is
  // the state it leaves behind. A reply that does not fit the state must change nothing.
  struct Reply {
    uint8_t kind;
    uint8_t status;
    uint8_t detail;
    bool consumed;
    H::ETransferState after;
  };
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    H::EStepResult result;
    const char* line;
  };
  const Case cases[] = {
      {"took and applied",
       {{0, 0x06, 0, true, H::eWaitingForHalvocommResponse}, {1, 0, 0, true, H::eHalvocommTransferSuccessful}},
       H::eStepDone,
       nullptr},
      {"applied with status 2, then data",
       {{0, 0x06, 0, true, H::eWaitingForHalvocommResponse}, {1, 2, 0, true, H::eExpectingHalvocommData}},
       H::eStepBusy,
       nullptr},
      {"progress reasons 0 to 2",
       {{0, 0x00, 0, true, H::eWaitingForAMATransferStatus},
        {0, 0x05, 0, true, H::eWaitingForAMATransferStatus},
        {0, 0x06, 0, true, H::eWaitingForHalvocommResponse}},
       H::eStepBusy,
       nullptr},
      {"transfer status reason 4", {{0, 0x08, 0, true, H::eHalvocommTransferFailed}}, H::eStepFailed, nullptr},
      {"not applied",
       {{0, 0x06, 0, true, H::eWaitingForHalvocommResponse}, {1, 1, 0x2A, true, H::eHalvocommTransferFailed}},
       H::eStepFailed,
       "DCOnCANHelper[0x80]: got NAK response - 0x2a"},
      {"kind 1 before the status", {{1, 0, 0, false, H::eWaitingForAMATransferStatus}}, H::eStepBusy, nullptr},
      {"kind 0 after the status",
       {{0, 0x06, 0, true, H::eWaitingForHalvocommResponse}, {0, 0x06, 0, false, H::eWaitingForHalvocommResponse}},
       H::eStepBusy,
       nullptr},
      {"unknown kind", {{2, 0x06, 0, false, H::eWaitingForAMATransferStatus}}, H::eStepBusy, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases end in the middle of a transfer, and Start() refuses while one is under way,
    // so each case begins from a reset helper.
    helper.Reset();
    SendAll({Packet(kCommandType, 20)});
    for (const Reply& r : c.replies) {
      EXPECT_EQ(Deliver(receiver.Response(r.kind, kCommandType, r.status, r.detail)), r.consumed);
      EXPECT_EQ(helper.GetTransferState(), r.after);
    }
    EXPECT_EQ(Step(), c.result);
    if (c.line) {
      EXPECT_TRUE(trace.Contains(c.line));
    }
  }
}

// A frame group that the bus will not take ends the transfer as failed.
TEST_F(DCOnCANHelperTest, FrameGroupNotSentFailsTheTransfer) {
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 20, 0x30)}));
  Pump();
  EXPECT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));  // clear to send
  // The group is 3 + 23 = 26 bytes and so opens with a request to send; refusing that one frame
  // makes the whole group fail.
  bench.m_pPort->RefuseNext(1);                                    // the group's request to send
  // The step in which sending fails still reports busy. The failure is kept in the state and comes
  // out of the next step, which also returns the helper to idle.
  EXPECT_EQ(Step(), H::eStepBusy);
  EXPECT_TRUE(trace.Contains("DCOnCANHelper[0x80]: Call to SendMessage() failed!"));
  EXPECT_EQ(helper.GetTransferState(), H::eHalvocommTransferFailed);
  EXPECT_EQ(Step(), H::eStepFailed);
  EXPECT_EQ(helper.GetTransferState(), H::eIdle);
}

TEST_F(DCOnCANHelperTest, RequestRefused) {
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 20)}));
  Pump();
  // The first two replies carry the refusal status but the wrong type or the wrong kind, and must
  // leave the request waiting for the third.
  EXPECT_FALSE(Deliver(receiver.Response(0, kCommandType + 1, 0x06))) << "another packet type";
  EXPECT_FALSE(Deliver(receiver.Response(1, kCommandType, 0x06))) << "kind 1 to the request";
  EXPECT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x06)));  // not accepted, reason 3
  EXPECT_EQ(helper.GetTransferState(), H::eRequestDenied);
  EXPECT_TRUE(trace.Contains("DCOnCANHelper[0x80]: got NAK response, reason - 0x3"));
  EXPECT_EQ(Step(), H::eStepFailed);
  EXPECT_EQ(helper.GetTransferState(), H::eIdle);
}

TEST_F(DCOnCANHelperTest, ReceiverDataEndsTheReport) {
  SendAll({Packet(kCommandType, 20)});
  ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x06)));
  ASSERT_TRUE(Deliver(receiver.Response(1, kCommandType, 2)));
  ASSERT_EQ(helper.GetTransferState(), H::eExpectingHalvocommData);
  // Each of these differs in one respect from the message that ends the wait: low bits set in the
  // second byte, a third byte other than 0xFF, another first byte, or a length of only two. The
  // accepted 0xF8 below shows that the upper five bits of the second byte do not matter (0xF8 &
  // 0x07 = 0).
  for (const Bytes& data :
       {Bytes{0xD2, 0x01, 0xFF, 0}, Bytes{0xD2, 0x00, 0xFE, 0}, Bytes{0xD3, 0x00, 0xFF, 0}, Bytes{0xD2, 0x00}}) {
    EXPECT_FALSE(Deliver(receiver.Message(data)));
    EXPECT_EQ(helper.GetTransferState(), H::eExpectingHalvocommData);
  }
  EXPECT_FALSE(Deliver(receiver.Message({0xD2, 0xF8, 0xFF, 1, 2})));  // watched, not consumed
  EXPECT_EQ(helper.GetTransferState(), H::eHalvocommTransferSuccessful);
  EXPECT_EQ(Step(), H::eStepDone);
}

// A state may last exactly 6000 ms; the step at 6001 ms ends it. The limit counts from the last
// change of state and not from the start of the transfer.
TEST_F(DCOnCANHelperTest, EveryWaitTimesOutAfter6000ms) {
  struct Case {
    int replies;  // how far the transfer gets before the receiver falls silent
    H::ETransferState waiting;
  };
  const Case cases[] = {{0, H::eWaitingForAMAResponse},
                        {1, H::eWaitingForAMATransferStatus},
                        {2, H::eWaitingForHalvocommResponse},
                        {3, H::eExpectingHalvocommData}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replies);
    trace.Clear();
    ASSERT_TRUE(helper.Start({Packet(kCommandType, 20)}));
    Pump();
    if (c.replies >= 1) {
      ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));
      ASSERT_EQ(Step(), H::eStepBusy);
    }
    if (c.replies >= 2) {
      ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x06)));
    }
    if (c.replies >= 3) {
      ASSERT_TRUE(Deliver(receiver.Response(1, kCommandType, 2)));
    }
    ASSERT_EQ(helper.GetTransferState(), c.waiting);
    const DWORD entered = GetCurrentTickCount();
    virtual_tick::Add(6000);
    EXPECT_EQ(helper.Step(entered + 6000), H::eStepBusy);
    EXPECT_EQ(helper.Step(entered + 6001), H::eStepTimedOut);
    EXPECT_TRUE(trace.Contains("DCOnCANHelper: Timing out."));
    EXPECT_EQ(helper.GetTransferState(), H::eIdle);
    // Brings the clock level with the 6001 ms already passed to Step(), so the next case does not
    // start at an earlier tick than the helper has seen.
    virtual_tick::Add(1);
    Pump();
  }
}

TEST_F(DCOnCANHelperTest, StartWhileBusyIsRefused) {
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 20)}));
  Pump();
  EXPECT_FALSE(helper.Start({Packet(0x55, 3)}));
  // The 1 in the text is eWaitingForAMAResponse, the state the first transfer has reached.
  EXPECT_TRUE(
      trace.Contains("Packet(s) not sent because m_DataTransferState(1) != eIdle : 1st waiting(0x4c) : 1st new(0x55)"));
  EXPECT_EQ(receiver.m_vecMessages.size(), 1u);
  // The running transfer goes on with its own packet.
  ASSERT_TRUE(Deliver(receiver.Response(0, kCommandType, 0x01)));
  EXPECT_EQ(Step(), H::eStepBusy);
  ASSERT_EQ(receiver.m_vecMessages.size(), 2u);
  EXPECT_EQ(receiver.m_vecMessages[1][4], kCommandType);
  EXPECT_EQ(receiver.m_vecMessages[1][5], 20);
}

TEST_F(DCOnCANHelperTest, AbortTellsTheReceiver) {
  helper.Abort();  // nothing under way: nothing sent
  Pump();
  EXPECT_TRUE(receiver.m_vecMessages.empty());
  ASSERT_TRUE(helper.Start({Packet(kCommandType, 20)}));
  // Aborted before anything is pumped, so the request and the abort reach the receiver in one go
  // and must arrive in that order.
  helper.Abort();
  Pump();
  ASSERT_EQ(receiver.m_vecMessages.size(), 2u);
  EXPECT_EQ(receiver.m_vecMessages[1], (Bytes{
                                           0xE0,          // transfer command
                                           0x02,          // abort
                                           kCommandType,  // type of the first packet
                                           0x00,
                                           0x00,
                                           0xFF,
                                           0xFF,
                                           0xFF,
                                       }));
  EXPECT_TRUE(trace.Contains("DCOnCANHelper[0x80]: Abort current transfer"));
  EXPECT_EQ(helper.GetTransferState(), H::eIdle);
  EXPECT_TRUE(helper.Start({Packet(kCommandType, 20)}));
}

TEST_F(DCOnCANHelperTest, NothingStartsWithoutPacketsOrAddress) {
  EXPECT_FALSE(helper.Start({}));
  EXPECT_EQ(helper.GetTransferState(), H::eIdle);
  Owner other;
  // This stack is created after the receiver's claim went over the bus and sees no other, so it
  // knows no address to send to.
  auto unclaimed = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(controlBox, other, "None", 60000, true);
  CDCOnCANHelper lonely(unclaimed);
  EXPECT_FALSE(lonely.Start({Packet(kCommandType, 20)}));
  EXPECT_EQ(lonely.GetTransferState(), H::eIdle);
}

TEST(DCOnCANHelperNames, StateNames) {
  EXPECT_STREQ(CDCOnCANHelper::GetStateName(0), "eIdle");
  EXPECT_STREQ(CDCOnCANHelper::GetStateName(5), "eWaitingForAMATransferStatus");
  EXPECT_STREQ(CDCOnCANHelper::GetStateName(9), "eHalvocommTransferFailed");
  // The first value past the last state and a negative one: the name lookup takes a plain integer
  // and must cope with both.
  EXPECT_STREQ(CDCOnCANHelper::GetStateName(10), "Unhandled case!");
  EXPECT_STREQ(CDCOnCANHelper::GetStateName(-1), "Unhandled case!");
}

}  // namespace
