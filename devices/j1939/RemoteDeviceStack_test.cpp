#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/MemoryCANNetwork.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CJ1939TestBench;
using testing_can::MakeFrame;

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr J1939_NAME kPeerName = 0x0000810011600005ULL;   // manufacturer 139, function 129
constexpr J1939_NAME kOtherName = 0x0000810011600006ULL;  // another device of the same kind

struct Owner : CJ1939CallbackImplementorBase {
  explicit Owner(J1939_NAME name = kPeerName) : name(name) {}
  bool IsOwnDevice(const J1939_NAME& claim) override { return J1939::SameDevice(claim, name); }
  void OnAddressChanged(bool valid) override { changes.push_back(valid); }
  void OnDeviceLost() override { ++lost; }
  void OnMessageReceived(const CJ1939Message& message) override { messages.push_back(message); }
  bool IsRequestHandled(uint32_t pgn) override { return pgn == handledPgn; }
  void OnNameMismatch(const J1939_NAME&) override { ++mismatches; }
  J1939_NAME name;
  std::vector<bool> changes;
  std::vector<CJ1939Message> messages;
  int lost = 0;
  int mismatches = 0;
  uint32_t handledPgn = 0;
};

CCANFrame ClaimFrame(uint8_t source, J1939_NAME name) { return testing_can::MakeAddressClaimFrame(source, name); }

std::vector<uint8_t> Bytes(const CCANFrame& frame) { return std::vector<uint8_t>(frame.data, frame.data + frame.length); }

CJ1939Message MessageTo(uint8_t destination, uint32_t length) {
  CJ1939Message message;
  message.SetHeader(6, 0xEF00, destination, 0xF6);
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i);
  message.Append(bytes.data(), length);
  return message;
}

class RemoteDeviceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kLiveness = 2000;

  RemoteDeviceTest()
      : controlBox(bench.m_pRouter, kDisplayName, 0xF6, "SW", {}), stack(controlBox, owner, "GX", kLiveness, true) {
    bench.Epoch();
    bench.Run(260);  // the display holds 0xF6
    bench.TakeSent();
  }

  // The device claims 0x80 and the claim settles.
  void FindPeer() {
    bench.Receive(ClaimFrame(0x80, kPeerName));
    bench.Run(260);
    ASSERT_EQ(stack.GetPeerAddress(), 0x80);
    bench.TakeSent();
  }

  std::vector<CCANFrame> SentWithPgn(uint32_t pgn) {
    std::vector<CCANFrame> result;
    for (const CCANFrame& f : bench.TakeSent()) {
      if (J1939::PgnOf(f.id) == pgn) result.push_back(f);
    }
    return result;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox;
  Owner owner;
  CJ1939_RemoteDeviceHandlerStack stack;
};

TEST_F(RemoteDeviceTest, ClaimIsAcceptedAfterItStandsFor250ms) {
  EXPECT_TRUE(stack.HasRequester());
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(100);
  bench.Receive(ClaimFrame(0x80, kPeerName));  // the same claim again keeps the first start
  bench.Run(140);
  EXPECT_EQ(stack.GetPeerAddress(), J1939::kNullAddress);
  bench.Run(20);
  EXPECT_EQ(stack.GetPeerAddress(), 0x80);
  EXPECT_EQ(owner.changes, std::vector<bool>{true});
  EXPECT_FALSE(stack.HasRequester());
  EXPECT_FALSE(CGlobalAddressRequester::Exists());
  EXPECT_TRUE(controlBox.IsKnownDevice(0x80));
}

TEST_F(RemoteDeviceTest, NewerClaimOfTheSameDeviceReplacesThePendingOne) {
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(100);
  bench.Receive(ClaimFrame(0x81, kPeerName));
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX - pending AddressClaim (0x80) != new AddressClaim (0x81) - for device with ID 5, using newer claim"));
  bench.Run(240);
  EXPECT_EQ(stack.GetPeerAddress(), J1939::kNullAddress);
  bench.Run(20);
  EXPECT_EQ(stack.GetPeerAddress(), 0x81);
}

TEST_F(RemoteDeviceTest, ForeignClaimAtThePeerAddressLosesTheDeviceAtOnce) {
  FindPeer();
  bench.Receive(ClaimFrame(0x80, kOtherName));
  EXPECT_EQ(stack.GetPeerAddress(), J1939::kNullAddress);
  EXPECT_EQ(owner.lost, 1);
  EXPECT_TRUE(stack.HasRequester());
}

TEST_F(RemoteDeviceTest, SilentDeviceIsAskedThreeTimesThenGivenUp) {
  FindPeer();
  std::vector<DWORD> requests;
  const DWORD found = bench.m_clock.Now();
  while (owner.lost == 0 && bench.m_clock.Now() - found < 10000) {
    bench.Run(10);
    for (const CCANFrame& f : SentWithPgn(J1939::kPgnRequest)) {
      EXPECT_EQ(f.id, 0x18EA80F6u);                                   // request to 0x80 from 0xF6
      EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0x00, 0xEE, 0x00}));  // PGN 0xEE00
      requests.push_back(bench.m_clock.Now() - found);
    }
  }
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1] - requests[0], 1310u);  // "more than" 1300 at 10 ms epochs
  EXPECT_EQ(requests[2] - requests[1], 1310u);
  EXPECT_EQ(owner.lost, 1);
  EXPECT_EQ(stack.GetPeerAddress(), J1939::kNullAddress);
  EXPECT_FALSE(controlBox.IsKnownDevice(0x80));
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX:  no data timeout - Invalidating device address 0x80 - no response to request for address claim"));
  EXPECT_TRUE(stack.HasRequester());
}

TEST_F(RemoteDeviceTest, TrafficFromThePeerKeepsItAlive) {
  FindPeer();
  for (int i = 0; i < 5; ++i) {
    bench.Run(1500);
    bench.Receive(0x18FEF180, {1, 2, 3, 4, 5, 6, 7, 8});  // PGN 0xFEF1 from 0x80
  }
  EXPECT_TRUE(SentWithPgn(J1939::kPgnRequest).empty());
  EXPECT_EQ(owner.messages.size(), 5u);
  EXPECT_EQ(owner.messages[0].GetPGN(), 0xFEF1u);
}

TEST_F(RemoteDeviceTest, CannotClaimAndAnotherNameAreReportedToTheOwner) {
  struct AnyOwner : Owner {
    bool IsOwnDevice(const J1939_NAME&) override { return true; }  // accepts any device of its kind
  } any;
  CJ1939_RemoteDeviceHandlerStack family(controlBox, any, "Any", kLiveness, false);
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(260);
  ASSERT_EQ(family.GetPeerAddress(), 0x80);
  bench.Receive(ClaimFrame(0x81, kOtherName));  // a second device of the kind
  bench.Run(260);
  EXPECT_EQ(any.mismatches, 1);
  EXPECT_TRUE(family.HasNameMismatch());
  EXPECT_EQ(family.GetPeerAddress(), 0x80);

  bench.Receive(ClaimFrame(0xFE, kPeerName));  // the device cannot claim an address
  EXPECT_EQ(stack.GetPeerAddress(), J1939::kNullAddress);
  EXPECT_EQ(owner.changes, (std::vector<bool>{true, false}));
}

TEST_F(RemoteDeviceTest, ShutdownAbortsOpenTransfers) {
  FindPeer();
  bench.Receive(0x18ECF680, {0x10, 0x14, 0x00, 0x03, 0xFF, 0x00, 0xEF, 0x00});  // RTS from 0x80: 20 bytes, 3 packets, PGN 0xEF00
  ASSERT_TRUE(stack.SendMessage(MessageTo(0x80, 30)));
  bench.TakeSent();
  stack.Shutdown();
  auto sent = SentWithPgn(J1939::kPgnTransportConnection);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data[0], 0xFF);  // receive abort
  EXPECT_EQ(sent[1].data[0], 0xFF);  // transmit abort
  EXPECT_FALSE(stack.IsReceiveActive());
  EXPECT_FALSE(stack.IsTransmitActive());
  EXPECT_FALSE(stack.HasRequester());
}

TEST_F(RemoteDeviceTest, DeviceNotRequiredNeverHoldsARequester) {
  stack.SetRequired(false);
  EXPECT_FALSE(stack.HasRequester());
  FindPeer();
  bench.Receive(ClaimFrame(0x80, kOtherName));
  EXPECT_EQ(owner.lost, 1);
  EXPECT_FALSE(stack.HasRequester());
  EXPECT_FALSE(CGlobalAddressRequester::Exists());
}

TEST_F(RemoteDeviceTest, SearchingStacksShareOneRequestEveryTenSeconds) {
  Owner secondOwner(kOtherName);
  CJ1939_RemoteDeviceHandlerStack second(controlBox, secondOwner, "KV", kLiveness, true);
  bench.TakeSent();
  bench.Epoch();
  auto requests = SentWithPgn(J1939::kPgnRequest);
  ASSERT_EQ(requests.size(), 1u);  // the first heartbeat asks at once, once for both
  EXPECT_EQ(requests[0].id, 0x18EAFFF6u);
  bench.Run(9990);
  EXPECT_EQ(SentWithPgn(J1939::kPgnRequest).size(), 0u);
  bench.Run(20);
  EXPECT_EQ(SentWithPgn(J1939::kPgnRequest).size(), 1u);
  FindPeer();
  EXPECT_TRUE(CGlobalAddressRequester::Exists());  // the second stack still searches
  bench.Receive(ClaimFrame(0x90, kOtherName));
  bench.Run(260);
  EXPECT_FALSE(CGlobalAddressRequester::Exists());
}

TEST_F(RemoteDeviceTest, ReceivesAConnectionTransfer) {
  FindPeer();
  bench.Receive(0x18ECF680, {
                                0x10,              // request to send
                                0x14, 0x00,        // 20 bytes
                                0x03,              // 3 packets
                                0xFF,              // no packet limit per CTS
                                0x00, 0xEF, 0x00,  // PGN 0xEF00
                            });
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EC80F6u);  // TP.CM to 0x80
  EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{17, 3, 1, 0xFF, 0xFF, 0x00, 0xEF, 0x00}));  // CTS 3 from 1
  bench.Receive(0x18EBF680, {1, 0, 1, 2, 3, 4, 5, 6});           // sequence 1, bytes 0..6
  bench.Receive(0x18EBF680, {2, 7, 8, 9, 10, 11, 12, 13});       // sequence 2, bytes 7..13
  bench.Receive(0x18EBF680, {3, 14, 15, 16, 17, 18, 19, 0xFF});  // sequence 3, bytes 14..19, padding
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{19, 20, 0, 3, 0xFF, 0x00, 0xEF, 0x00}));  // EOM ACK
  ASSERT_EQ(owner.messages.size(), 1u);
  const CJ1939Message& message = owner.messages[0];
  EXPECT_EQ(message.GetLength(), 20u);
  EXPECT_EQ(message.GetData()[19], 19);
  EXPECT_EQ(message.GetPGN(), 0xEF00u);
  EXPECT_EQ(message.GetSource(), 0x80);
  EXPECT_EQ(message.GetDestination(), 0xF6);
  EXPECT_FALSE(stack.IsReceiveActive());
}

TEST_F(RemoteDeviceTest, RequestToSendWithAWrongPacketCountIsIgnored) {
  FindPeer();
  bench.Receive(0x18ECF680, {0x10, 0x14, 0x00, 0x04, 0xFF, 0x00, 0xEF, 0x00});  // RTS, 20 bytes in 4 packets
  EXPECT_TRUE(bench.TakeSent().empty());
  EXPECT_FALSE(stack.IsReceiveActive());
}

struct ReceiveTimeoutCase {
  const char* what;
  uint8_t perCts;                             // RTS byte 4: packets per clear to send, 0xFF no limit
  std::vector<std::vector<uint8_t>> packets;  // TP.DT frames from the peer after the first CTS
  DWORD timeout;                              // ms the stack waits after the last frame
};

TEST_F(RemoteDeviceTest, SilentSenderIsAbortedWhenItsTimerRunsOut) {
  // Within a window the sender has T1 (750 ms) between packets; after a clear to send it has T2
  // (1250 ms) for the first packet. Either way the receiver closes the connection with abort
  // reason 3 and never sends a clear to send into a window that is still open.
  const ReceiveTimeoutCase cases[] = {
      {"silent inside the window", 0xFF, {{1, 0, 1, 2, 3, 4, 5, 6}}, 750},
      {"a packet out of order, then silence",
       0xFF,
       {
           {1, 0, 1, 2, 3, 4, 5, 6},         // sequence 1
           {3, 14, 15, 16, 17, 18, 19, 0xFF},  // sequence 3 when 2 is expected: ignored
       },
       750},
      {"no data after the clear to send", 0xFF, {}, 1250},
      {"no data after the second window's clear to send",
       2,
       {
           {1, 0, 1, 2, 3, 4, 5, 6},      // sequence 1
           {2, 7, 8, 9, 10, 11, 12, 13},  // sequence 2 ends the window: CTS 1 from 3 goes out
       },
       1250},
  };
  FindPeer();
  for (const ReceiveTimeoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    trace.Clear();
    CCANFrame rts = MakeFrame(0x18ECF680, {
                                              0x10,              // TP.CM from 0x80 to 0xF6: request to send
                                              0x14, 0x00,        // 20 bytes
                                              0x03,              // 3 packets
                                              c.perCts,          // packets per clear to send
                                              0x00, 0xEF, 0x00,  // PGN 0xEF00
                                          });
    bench.Receive(rts);
    for (const std::vector<uint8_t>& bytes : c.packets) {
      CCANFrame packet = MakeFrame(0x18EBF680, {});  // TP.DT from 0x80 to 0xF6
      packet.length = 8;
      std::copy(bytes.begin(), bytes.end(), packet.data);
      bench.Receive(packet);
    }
    bench.TakeSent();
    bench.Run(c.timeout - 10);
    EXPECT_TRUE(SentWithPgn(J1939::kPgnTransportConnection).empty());  // no clear to send while waiting
    EXPECT_TRUE(stack.IsReceiveActive());
    bench.Run(20);
    auto sent = SentWithPgn(J1939::kPgnTransportConnection);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x18EC80F6u);  // TP.CM to 0x80
    EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{
                                  0xFF,              // connection abort
                                  3,                 // reason: time-out
                                  0xFF, 0xFF, 0xFF,  // reserved
                                  0x00, 0xEF, 0x00,  // PGN 0xEF00
                              }));
    EXPECT_FALSE(stack.IsReceiveActive());
    EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: Aborted peer connection (Rx). Timeout=" + std::to_string(c.timeout)));
    bench.Receive(0x18FEF180, {0});  // keep the device alive
    bench.Run(1500);
    EXPECT_TRUE(SentWithPgn(J1939::kPgnTransportConnection).empty());  // nothing follows the abort
    ASSERT_EQ(owner.messages.size(), 1u);  // only the keep-alive frame: no transfer was completed
    owner.messages.clear();
  }
}

TEST_F(RemoteDeviceTest, RespectsTheSendersPacketLimitPerClearToSend) {
  FindPeer();
  bench.Receive(0x18ECF680, {0x10, 0x14, 0x00, 0x03, 0x02, 0x00, 0xEF, 0x00});  // RTS, 20 bytes, 3 packets, 2 per CTS
  EXPECT_EQ(Bytes(bench.TakeSent()[0]), (std::vector<uint8_t>{17, 2, 1, 0xFF, 0xFF, 0x00, 0xEF, 0x00}));
  bench.Receive(0x18EBF680, {1, 0, 1, 2, 3, 4, 5, 6});  // TP.DT from 0x80: sequence 1, bytes 0..6
  bench.Receive(0x18EBF680, {2, 7, 8, 9, 10, 11, 12, 13});  // sequence 2, bytes 7..13
  EXPECT_EQ(Bytes(bench.TakeSent().at(0)), (std::vector<uint8_t>{17, 1, 3, 0xFF, 0xFF, 0x00, 0xEF, 0x00}));
  bench.Receive(0x18EBF680, {3, 14, 15, 16, 17, 18, 19, 0xFF});  // sequence 3, bytes 14..19, padding
  EXPECT_EQ(owner.messages.size(), 1u);
}

TEST_F(RemoteDeviceTest, ReceivesABroadcastAndRestartsOnANewAnnounce) {
  FindPeer();
  const uint8_t announce[8] = {0x20, 0x0A, 0x00, 0x02, 0xFF, 0xDA, 0xFE, 0x00};  // BAM, 10 bytes, 2 packets, PGN 0xFEDA
  CCANFrame bam = MakeFrame(0x18ECFF80, {});
  bam.length = 8;
  memcpy(bam.data, announce, 8);
  bench.Receive(bam);
  bench.Receive(0x18EBFF80, {1, 'a', 'b', 'c', 'd', 'e', 'f', 'g'});  // sequence 1
  bench.Receive(bam);                                                  // announced again before the end
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: Establishing new Rx (Broadcast) connection from 0x80...discarding old incomplete transmission of PGN:0x0feda"));
  bench.Receive(0x18EBFF80, {1, 'A', 'B', 'C', 'D', 'E', 'F', 'G'});  // sequence 1
  bench.Run(100);                                                      // senders space packets 50..200 ms
  bench.Receive(0x18EBFF80, {2, 'H', 'I', 'J', 0xFF, 0xFF, 0xFF, 0xFF});  // sequence 2, 3 bytes used
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(owner.messages[0].GetData()), owner.messages[0].GetLength()), "ABCDEFGHIJ");
  EXPECT_TRUE(owner.messages[0].IsGlobal());
  EXPECT_TRUE(SentWithPgn(J1939::kPgnTransportConnection).empty());  // a broadcast is never answered

  bench.Receive(bam);
  bench.Run(740);
  EXPECT_TRUE(stack.IsBroadcastReceiveActive());
  bench.Run(20);  // T1
  EXPECT_FALSE(stack.IsBroadcastReceiveActive());
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: Aborted peer broadcast (Rx). Timeout=750"));
}


TEST_F(RemoteDeviceTest, SendsAConnectionTransferWithHold) {
  FindPeer();
  EXPECT_FALSE(stack.SendMessage(MessageTo(0x81, 30)));  // not the peer
  EXPECT_TRUE(bench.TakeSent().empty());
  ASSERT_TRUE(stack.SendMessage(MessageTo(0x80, 30)));
  EXPECT_FALSE(stack.SendMessage(MessageTo(0x80, 30)));  // one at a time
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EC80F6u);
  EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{16, 30, 0, 5, 0xFF, 0x00, 0xEF, 0x00}));  // RTS 30 bytes, 5 packets

  bench.Run(1000);
  bench.Receive(0x18ECF680, {0x11, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // CTS 0: hold
  EXPECT_TRUE(bench.TakeSent().empty());
  bench.Run(1000);  // within T4 (1050) of the hold, though 2000 ms after the RTS
  EXPECT_TRUE(stack.IsTransmitActive());
  bench.Receive(0x18ECF680, {0x11, 0x03, 0x01, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // CTS 3 from 1
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].id, 0x18EB80F6u);  // TP.DT to 0x80
  EXPECT_EQ(Bytes(sent[2]), (std::vector<uint8_t>{3, 14, 15, 16, 17, 18, 19, 20}));
  bench.Receive(0x18ECF680, {0x11, 0x02, 0x04, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // CTS 2 from 4
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Bytes(sent[1]), (std::vector<uint8_t>{5, 28, 29, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  bench.Receive(0x18ECF680, {0x13, 30, 0x00, 0x05, 0xFF, 0x00, 0xEF, 0x00});  // EOM ACK 30 bytes, 5 packets
  EXPECT_FALSE(stack.IsTransmitActive());
  bench.Run(3000);
  EXPECT_TRUE(SentWithPgn(J1939::kPgnTransportConnection).empty());
}

struct TransmitFailureCase {
  const char* what;
  std::vector<uint8_t> answer;  // the peer's TP.CM after the RTS; empty: none
  DWORD wait;
  const char* line;
  uint8_t reason;
};

TEST_F(RemoteDeviceTest, TransmitTransferAbortsWithItsReason) {
  // Answers are TP.CM frames: control (0x11 CTS, 0x13 EOM ACK), count or size, next packet or size
  // high byte, then the packet count or reserved, reserved, and the PGN in three bytes.
  const TransmitFailureCase cases[] = {
      {"no CTS", {}, 1260, "Aborted peer connection (Tx). Timeout=1250", 3},
      {"hold never released", {0x11, 0, 1, 0xFF, 0xFF, 0x00, 0xEF, 0x00}, 1060, "Aborted peer connection (Tx). Timeout=1050", 3},
      {"hold without a next packet", {0x11, 0, 0xFF, 0xFF, 0xFF, 0x00, 0xEF, 0x00}, 1060, "Aborted peer connection (Tx). Timeout=1050", 3},
      {"CTS beyond the message", {0x11, 5, 2, 0xFF, 0xFF, 0x00, 0xEF, 0x00}, 0, "Aborted peer connection (Tx). CTS packet error", 255},
      {"CTS for another PGN", {0x11, 1, 1, 0xFF, 0xFF, 0x00, 0xEE, 0x00}, 0, "Aborted peer connection (Tx). CTS packet error", 255},
      {"EOM with a wrong size", {0x13, 29, 0, 5, 0xFF, 0x00, 0xEF, 0x00}, 0, "Aborted peer connection (Tx). EOM packet error", 255},
  };
  FindPeer();
  for (const TransmitFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    trace.Clear();
    ASSERT_TRUE(stack.SendMessage(MessageTo(0x80, 30)));
    bench.TakeSent();
    if (!c.answer.empty()) {
      CCANFrame frame = MakeFrame(0x18ECF680, {});  // TP.CM from 0x80 to 0xF6
      frame.length = 8;
      std::copy(c.answer.begin(), c.answer.end(), frame.data);
      bench.Receive(frame);
    }
    bench.Run(c.wait);
    EXPECT_FALSE(stack.IsTransmitActive());
    EXPECT_TRUE(trace.Contains(c.line));
    auto sent = SentWithPgn(J1939::kPgnTransportConnection);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{0xFF, c.reason, 0xFF, 0xFF, 0xFF, 0x00, 0xEF, 0x00}));
    bench.Receive(0x18FEF180, {0});  // keep the device alive
  }
}

TEST_F(RemoteDeviceTest, AbortFromThePeerEndsTheTransfer) {
  FindPeer();
  ASSERT_TRUE(stack.SendMessage(MessageTo(0x80, 30)));
  bench.Receive(0x18ECF680, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // abort, busy, PGN 0xEF00
  EXPECT_FALSE(stack.IsTransmitActive());
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: ABORT packet received...Aborting peer connection (Tx) to 0x80"));

  bench.Receive(0x18ECF680, {0x10, 0x14, 0x00, 0x03, 0xFF, 0x00, 0xEF, 0x00});  // RTS
  EXPECT_TRUE(stack.IsReceiveActive());
  bench.Receive(0x18ECF680, {0xFF, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // the peer gives up
  EXPECT_FALSE(stack.IsReceiveActive());
}

TEST_F(RemoteDeviceTest, UnhandledRequestFromThePeerGetsANack) {
  FindPeer();
  bench.Receive(0x18EAF680, {0xF0, 0xFE, 0x00});  // request from 0x80 to 0xF6: PGN 0xFEF0
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18E880F6u);
  EXPECT_EQ(Bytes(sent[0]), (std::vector<uint8_t>{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFE, 0x00}));
  bench.Receive(0x18EAFF80, {0xF0, 0xFE, 0x00});  // the same to everyone: no answer
  EXPECT_TRUE(bench.TakeSent().empty());
  owner.handledPgn = 0xFEF0;
  bench.Receive(0x18EAF680, {0xF0, 0xFE, 0x00});  // request from 0x80 to 0xF6: PGN 0xFEF0, now handled by the owner
  EXPECT_TRUE(bench.TakeSent().empty());
  ASSERT_FALSE(owner.messages.empty());
  EXPECT_EQ(owner.messages.back().GetPGN(), J1939::kPgnRequest);
}

struct AcknowledgementCase {
  const char* what;
  uint32_t id;
  std::vector<uint8_t> data;
  bool taken;  // handed to the owner as the peer's answer
};

TEST_F(RemoteDeviceTest, AcknowledgementIsTakenOnlyWhenItIsForUs) {
  // Acknowledgement data: control (1 NACK), group function, two reserved bytes, the address
  // acknowledged (0xFF from an older edition), then the PGN in three bytes.
  const AcknowledgementCase cases[] = {
      {"NACK sent to us", 0x18E8F680, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFE, 0x00}, true},
      {"NACK sent to us whatever its address byte", 0x18E8F680, {0x01, 0xFF, 0xFF, 0xFF, 0x33, 0xF0, 0xFE, 0x00}, true},
      {"global NACK naming us", 0x18E8FF80, {0x01, 0xFF, 0xFF, 0xFF, 0xF6, 0xF0, 0xFE, 0x00}, true},
      {"global ACK of an older edition", 0x18E8FF80, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFE, 0x00}, true},
      {"global NACK naming another node", 0x18E8FF80, {0x01, 0xFF, 0xFF, 0xFF, 0x33, 0xF0, 0xFE, 0x00}, false},
      {"global NACK too short to name anyone", 0x18E8FF80, {0x01, 0xFF, 0xFF, 0xFF}, false},
      {"NACK sent to another node", 0x18E83380, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFE, 0x00}, false},
  };
  FindPeer();
  for (const AcknowledgementCase& c : cases) {
    SCOPED_TRACE(c.what);
    owner.messages.clear();
    CCANFrame frame = MakeFrame(c.id, {});  // PGN 0xE800 from 0x80
    frame.length = static_cast<uint8_t>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), frame.data);
    bench.Receive(frame);
    ASSERT_EQ(owner.messages.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(owner.messages[0].GetPGN(), J1939::kPgnAcknowledgement);
    }
  }
  EXPECT_TRUE(bench.TakeSent().empty());  // an acknowledgement is never answered
}

TEST_F(RemoteDeviceTest, FrameMonitorSeesEveryFrame) {
  std::vector<uint32_t> seen;
  stack.SetFrameMonitor([&](const CCANFrame& frame) { seen.push_back(frame.id); });
  bench.Receive(0x18FEF133, {0});  // from a node the stack does not follow
  auto previous = stack.SetFrameMonitor({});
  bench.Receive(0x18FEF134, {0});  // from another node, after the monitor was removed
  EXPECT_EQ(seen, std::vector<uint32_t>{0x18FEF133});
  EXPECT_TRUE(owner.messages.empty());
  EXPECT_TRUE(static_cast<bool>(previous));
}

TEST_F(RemoteDeviceTest, BusOffStopsSendingAndEndsTheTransfer) {
  FindPeer();
  ASSERT_TRUE(stack.SendMessage(MessageTo(0x80, 30)));
  bench.TakeSent();
  bench.m_pPort->SetBusOff(true);
  bench.Epoch();  // the control-box stack goes idle: no own address
  EXPECT_FALSE(stack.CanSend());
  bench.Receive(0x18ECF680, {0x11, 0x05, 0x01, 0xFF, 0xFF, 0x00, 0xEF, 0x00});  // CTS: ignored without an address
  bench.Run(1300);
  EXPECT_FALSE(stack.IsTransmitActive());
  EXPECT_TRUE(bench.TakeSent().empty());
}

// Two devices send connection transfers at the same time, each to its own stack.
TEST_F(RemoteDeviceTest, TwoSessionsFromDifferentSourcesAtOnce) {
  Owner secondOwner(kOtherName);
  CJ1939_RemoteDeviceHandlerStack second(controlBox, secondOwner, "KV", kLiveness, true);
  bench.Receive(ClaimFrame(0x81, kOtherName));
  FindPeer();
  ASSERT_EQ(second.GetPeerAddress(), 0x81);
  bench.Receive(0x18ECF680, {0x10, 0x0E, 0x00, 0x02, 0xFF, 0x00, 0xEF, 0x00});  // RTS from 0x80: 14 bytes, 2 packets
  bench.Receive(0x18ECF681, {0x10, 0x09, 0x00, 0x02, 0xFF, 0x00, 0xEF, 0x00});  // RTS from 0x81: 9 bytes, 2 packets
  auto cts = SentWithPgn(J1939::kPgnTransportConnection);
  ASSERT_EQ(cts.size(), 2u);
  EXPECT_EQ(cts[0].id, 0x18EC80F6u);
  EXPECT_EQ(cts[1].id, 0x18EC81F6u);
  bench.Receive(0x18EBF680, {1, 1, 1, 1, 1, 1, 1, 1});  // 0x80 sequence 1
  bench.Receive(0x18EBF681, {1, 2, 2, 2, 2, 2, 2, 2});  // 0x81 sequence 1
  bench.Receive(0x18EBF681, {2, 2, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // 0x81 sequence 2
  bench.Receive(0x18EBF680, {2, 1, 1, 1, 1, 1, 1, 1});  // 0x80 sequence 2
  ASSERT_EQ(owner.messages.size(), 1u);
  ASSERT_EQ(secondOwner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].GetLength(), 14u);
  EXPECT_EQ(secondOwner.messages[0].GetLength(), 9u);
  EXPECT_EQ(secondOwner.messages[0].GetData()[8], 2);
}

// A 1785-byte message from the display to a device that runs the same stacks, over a memory bus.
TEST(RemoteDeviceEndToEnd, LargestMessageCrossesTheBus) {
  CDrivenTickClock clock;
  testing_can::CMemoryCANNetwork network;
  auto& display = network.AddNode();
  auto& device = network.AddNode();
  CJ1939_ControlBoxHandlerStack displayBox(display.router, kDisplayName, 0xF6, "", {});
  Owner displaySide(kPeerName);
  CJ1939_RemoteDeviceHandlerStack toDevice(displayBox, displaySide, "GX", 5000, true);
  // The device's own node: its control-box stack claims 0x80 with the device's NAME.
  CJ1939_ControlBoxHandlerStack deviceBox(device.router, kPeerName | 1ULL << 63, 0x80, "", {});
  Owner deviceSide(kDisplayName);
  CJ1939_RemoteDeviceHandlerStack toDisplay(deviceBox, deviceSide, "Display", 5000, true);
  for (int i = 0; i < 60; ++i) {
    clock.Advance(10);
    network.Epoch();
    network.Pump();
  }
  ASSERT_EQ(toDevice.GetPeerAddress(), 0x80);
  ASSERT_EQ(toDisplay.GetPeerAddress(), 0xF6);

  CJ1939Message message = MessageTo(0x80, 1785);
  ASSERT_TRUE(toDevice.SendMessage(message));
  for (int i = 0; i < 10 && deviceSide.messages.empty(); ++i) {
    network.Pump();
    clock.Advance(10);
    network.Epoch();
  }
  ASSERT_EQ(deviceSide.messages.size(), 1u);
  const CJ1939Message& received = deviceSide.messages[0];
  ASSERT_EQ(received.GetLength(), 1785u);
  EXPECT_EQ(0, memcmp(received.GetData(), message.GetData(), 1785));
  EXPECT_FALSE(toDevice.IsTransmitActive());
}

TEST_F(RemoteDeviceTest, AForeignClaimAtAPendingAddressWithdrawsThePendingClaim) {
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(100);
  bench.Receive(ClaimFrame(0x80, kOtherName));
  bench.Run(400);
  EXPECT_EQ(stack.GetPeerAddress(), 0xFE);
  EXPECT_TRUE(owner.changes.empty());
}

TEST_F(RemoteDeviceTest, AClaimRepeatedAtAKnownAddressIsNotReportedAgain) {
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(260);
  ASSERT_EQ(owner.changes, std::vector<bool>{true});
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(260);
  EXPECT_EQ(owner.changes, std::vector<bool>{true});
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: Already know about this address(80) - don't tell device handler"));
  // A claim of the null address makes the device unknown at once, without the 250 ms wait.
  bench.Receive(ClaimFrame(0xFE, kPeerName));
  EXPECT_EQ(stack.GetPeerAddress(), 0xFE);
  EXPECT_EQ(owner.changes, (std::vector<bool>{true, false}));
}

TEST_F(RemoteDeviceTest, AMutedStackDoesNotAskASilentDevice) {
  bench.Receive(ClaimFrame(0x80, kPeerName));
  bench.Run(260);
  bench.TakeSent();
  auto requests = [this] {
    size_t n = 0;
    for (const CCANFrame& f : bench.TakeSent()) n += f.id == 0x18EA80F6u && f.length == 3 && f.data[1] == 0xEE;
    return n;
  };
  stack.ProcessDeviceCommand(0);
  bench.Run(kLiveness + 5000);
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(owner.lost, 0);
  stack.ProcessDeviceCommand(1);
  bench.Run(20);
  EXPECT_EQ(requests(), 1u) << "the overdue check runs once unmuted";
}

}  // namespace
