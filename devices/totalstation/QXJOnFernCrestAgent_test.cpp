/*
 * Exercises the agent on a simulated bus, with a scripted link device at one end and the
 * total-station handler as the agent's owner. Time moves when a test runs the link in 10 ms steps,
 * and those heartbeats make the owner poll the agent, start it and later hear that the start is
 * complete. The tests then compare the payloads sent, the raw marker frames and the owner's mode.
 * Looking at messages or frames also removes them, so each check covers what happened since the
 * previous look.
 */
#include "devices/totalstation/QXJOnFernCrestAgent.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/totalstation/TamsoDeviceHandler.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kLinkAddress = 0x2A;

// The defaults form the NAME that the agent accepts (0x91 is 145). Tests change a field by
// position, so LinkName(69, 3, 1) differs from the accepted NAME in its vehicle system alone.
J1939_NAME LinkName(int manufacturer = 69, int industryGroup = 3, int vehicleSystem = 0, int function = 0x91,
                    int functionInstance = 0, uint32_t identity = 4711, int ecu = 2) {
  J1939::NameFields fields;
  fields.identityNumber = identity;
  fields.manufacturerCode = manufacturer;
  fields.industryGroup = industryGroup;
  fields.vehicleSystem = vehicleSystem;
  fields.function = function;
  fields.functionInstance = functionInstance;
  fields.ecuInstance = ecu;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

Bytes Payload(const CJ1939Message& message) {
  return Bytes(message.GetData(), message.GetData() + message.GetLength());
}

class AgentTest : public ::testing::Test {
 protected:
  AgentTest() { owner.SetAgents(&agent, nullptr); }

  // The proprietary A payloads the display sent to the link device since the last look.
  std::vector<Bytes> Sent() {
    std::vector<Bytes> payloads;
    // Taking the messages empties the link's list, so a second call without new traffic returns
    // nothing.
    for (const CJ1939Message& message : link.TakeMessages()) {
      EXPECT_EQ(message.GetPGN(), 0xEF00u);
      EXPECT_EQ(message.GetPriority(), 6);
      EXPECT_EQ(message.GetSource(), CJ1939DeviceHandlerTestBench::kDisplayAddress);
      payloads.push_back(Payload(message));
    }
    return payloads;
  }
  // Runs in epochs until the owner is in `mode`; the time it took, or 0 after `limit` ms.
  DWORD RunUntil(CTamsoDeviceHandler::EMode mode, DWORD limit = 5000) {
    // The mode is tested after each step, so the shortest result is 10 even if the owner is
    // already in the mode; 0 can therefore stand for a time-out.
    for (DWORD done = 10; done <= limit; done += 10) {
      link.Run(10);
      if (owner.GetMode() == mode) return done;
    }
    return 0;
  }
  // The link device claims its address and the owner's poll starts it and the start completes.
  void Connect() {
    link.Claim();
    // A failed ASSERT leaves this helper but not the test that called it. The last line removes
    // the start message, so that callers see just their own traffic.
    ASSERT_NE(RunUntil(CTamsoDeviceHandler::eWaitingForInstrumentStart), 0u);
    ASSERT_TRUE(agent.IsConnected());
    EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{0}});
  }
  size_t MarkerFrames() {
    size_t count = 0;
    // Frames other than the marker are taken and dropped as well, so the count starts afresh with
    // each call.
    for (const CCANFrame& frame : link.TakeOtherFrames()) {
      if (frame.id == CQXJOnFernCrestAgent::kMarkerIdentifier && frame.extended && frame.length == 1) ++count;
    }
    return count;
  }

  // The order of these members matters: the link and the agent are built on the bench, and the
  // agent is given the owner's address. Destruction runs in reverse, so the agent goes before the
  // objects it refers to.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer link{bench, kLinkAddress, LinkName()};
  CTamsoDeviceHandler owner;
  CQXJOnFernCrestAgent agent{bench.m_controlBox, &owner, CQXJOnFernCrestAgent::MakeConnectionInfo(2)};
};

TEST(QXJOnFernCrestAgent, LinkDeviceIsKnownByFiveNAMEFields) {
  struct Row {
    J1939_NAME name;
    bool accepted;
  };
  const Row rows[] = {
      {LinkName(), true},
      {LinkName(69, 3, 0, 0x91, 0, 1, 0), true},  // identity and ECU instance are not looked at
      {LinkName(70), false},
      {LinkName(69, 2), false},
      {LinkName(69, 3, 1), false},
      {LinkName(69, 3, 0, 0x90), false},
      {LinkName(69, 3, 0, 0x91, 1), false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CQXJOnFernCrestAgent::IsFernCrestDevice(row.name), row.accepted) << std::hex << row.name;
}

TEST_F(AgentTest, ConstructedAsTheDeviceSetsMakeIt) {
  EXPECT_EQ(agent.GetName(), "QXJOnFernCrestAgent");
  EXPECT_EQ(agent.GetConnectionInfo().m_nSystemDevice, 7);
  EXPECT_EQ(agent.GetStack().GetPeerAddress(), J1939::kNullAddress);
  EXPECT_FALSE(agent.IsConnected());
}

TEST_F(AgentTest, ReadyToStartAtMostOncePer2000msAndOnlyWithAnIdleKnownDevice) {
  agent.Detach();  // no owner to poll and start it
  CQXJAgent& api = agent;
  EXPECT_FALSE(api.IsReadyToStart());  // arms the hold-off
  link.Run(2010);
  EXPECT_FALSE(api.IsReadyToStart()) << "no address known";
  EXPECT_FALSE(api.IsReadyToStart());  // re-armed
  link.Claim();
  // The claim has already used 260 ms, and 260 + 1740 = 2000. The hold-off must be exceeded, not
  // just reached: the poll at 2000 ms is refused and the one at 2010 ms is granted.
  link.Run(1740);  // 2000 ms since arming
  EXPECT_FALSE(api.IsReadyToStart());
  link.Run(10);
  EXPECT_TRUE(api.IsReadyToStart());
  EXPECT_FALSE(api.IsReadyToStart()) << "the next call arms it again";
  api.Start();
  link.Run(1010);
  ASSERT_TRUE(agent.IsConnected());
  // The last poll armed the hold-off 1010 + 1000 = 2010 ms ago, so it has run out and the refusal
  // can come from the open connection alone.
  link.Run(1000);
  EXPECT_FALSE(api.IsReadyToStart()) << "connected";
}

TEST_F(AgentTest, StartMessageGoesOut1000msAfterStartAndTheOwnerHearsItFromTheHeartbeat) {
  // The first heartbeat has the owner poll, which arms the hold-off; the claim stands 250 ms later
  // and the owner's poll then is held off until 2000 ms have passed.
  link.Claim(0);
  const DWORD toStart = RunUntil(CTamsoDeviceHandler::eStartingAgent);
  // The upper bound leaves one 10 ms step for the heartbeat that arms the hold-off and one for the
  // step that passes 2000 ms.
  EXPECT_GT(toStart, 2000u);
  EXPECT_LE(toStart, 2020u);
  EXPECT_EQ(owner.GetActiveAgent(), &agent);
  EXPECT_TRUE(Sent().empty()) << "Start sends nothing";
  // At exactly 1000 ms the start is still pending; the heartbeat at 1010 ms completes it.
  link.Run(1000);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(owner.GetMode(), CTamsoDeviceHandler::eStartingAgent);
  link.Run(10);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{0}});
  EXPECT_EQ(owner.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
}

TEST_F(AgentTest, StopWithin1000msOfStartCancelsTheStart) {
  link.Claim();
  ASSERT_NE(RunUntil(CTamsoDeviceHandler::eStartingAgent), 0u);
  link.Run(500);
  // Both base classes declare a Stop, so a plain agent.Stop() would be ambiguous; the cast picks
  // the connection's. The stop message goes out although no start message was sent.
  static_cast<CQXJAgent&>(agent).Stop();
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{1}});
  EXPECT_EQ(owner.GetMode(), CTamsoDeviceHandler::eWaitingForAgent);
  // This passes the moment at which the start would have completed, but is shorter than the 2000
  // ms hold-off that the owner's next poll arms, so no new start can disturb the checks.
  link.Run(1500);
  EXPECT_TRUE(Sent().empty()) << "no start message";
  EXPECT_FALSE(agent.IsConnected());
  EXPECT_EQ(owner.GetMode(), CTamsoDeviceHandler::eWaitingForAgent);
}

TEST_F(AgentTest, DetachWhileConnectedStopsWithoutTellingTheOwner) {
  Connect();
  agent.Detach();
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{1}});
  EXPECT_FALSE(agent.IsConnected());
  EXPECT_EQ(owner.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
  // The framework's stop of the handler is the same operation.
  CQXJOnFernCrestAgent other{bench.m_controlBox, &owner, CQXJOnFernCrestAgent::MakeConnectionInfo(1)};
  static_cast<CDeviceHandlerBase&>(other).Stop();
  // Longer than the hold-off and the start delay together, 2000 + 1000 ms.
  link.Run(3500);
  EXPECT_FALSE(other.IsConnected());
}

TEST_F(AgentTest, RecordsOf0And1700BytesAreSentAnd1701Refused) {
  Connect();
  CQXJAgent& api = agent;
  // An empty record is valid and needs no data pointer; the message is then the kind byte alone.
  api.SendQXJData(0, nullptr);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{2}});

  Bytes record(1701);
  // Neighbouring bytes differ and the pattern repeats after 256 bytes, so lost or swapped packets
  // would show. With the kind byte the longest message has 1701 bytes, exactly 243 packets of 7.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7 + 1);
  api.SendQXJData(1700, record.data());
  link.Run(20);  // through the transport: request to send, clear to send, 243 packets, acknowledgement
  Bytes expected{2};
  expected.insert(expected.end(), record.begin(), record.begin() + 1700);
  EXPECT_EQ(Sent(), std::vector<Bytes>{expected});
  // The transport must be idle here, so that the refusal below is due to the length and not to a
  // transfer still running.
  EXPECT_FALSE(agent.GetStack().IsTransmitActive());

  api.SendQXJData(1701, record.data());
  link.Run(20);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(
      trace.Contains("CQXJOnFernCrestAgent::SendQXJData - 1701 bytes is too much [01 08 0f 16 1d 24 2b 32 ...]"));
  EXPECT_TRUE(agent.IsConnected());
}

TEST_F(AgentTest, ReceivedRecordsGoToTheOwnersModeByHeaderWithOneMarkerFrameEach) {
  std::vector<SQXJHeader> headers;
  std::vector<Bytes> records;
  owner.SetModeHandler(CTamsoDeviceHandler::eWaitingForInstrumentStart,
                       [&](const SQXJHeader& header, const CQXJData& record) {
                         headers.push_back(header);
                         records.push_back(Bytes(record.GetData(), record.GetData() + record.GetLength()));
                       });
  Connect();
  // Drops the frames left from connecting, so that the marker counts below start at zero.
  link.TakeOtherFrames();

  link.Send(0xEF00, {2});  // no record byte
  link.Send(0xEF00, {0});  // kinds 0 and 1 are never taken
  link.Send(0xEF00, {1, 5, 6});
  EXPECT_EQ(MarkerFrames(), 0u);

  // One record byte is enough for the marker but not for the two-byte header, so this record is
  // marked and yet does not reach the mode handler.
  link.Send(0xEF00, {2, 0x55});
  EXPECT_EQ(MarkerFrames(), 1u);
  EXPECT_TRUE(trace.Contains("function-call record of 1 bytes has no header"));

  // Header 0x9A05: type 2, handle 3, message id 0x205.
  link.Send(0xEF00, {2, 0x05, 0x9A, 0x11, 0x22});
  EXPECT_EQ(MarkerFrames(), 1u);
  ASSERT_EQ(headers.size(), 1u);
  // The header arrives low byte first, 05 9A. In binary 0x9A05 is 10 011 01000000101: the top two
  // bits give type 2, the next three handle 3, and the low eleven 0x205.
  EXPECT_EQ(headers[0].m_bType, 2);
  EXPECT_EQ(headers[0].m_bHandle, 3);
  EXPECT_EQ(headers[0].m_wMessageId, 0x205);
  EXPECT_EQ(records[0], (Bytes{0x05, 0x9A, 0x11, 0x22}));

  // Passed straight to the agent, past the stack. The result says that the message was taken,
  // while the missing marker shows that it was not treated as a record.
  CJ1939Message other;
  other.SetHeader(6, 0xFF10, 0xFF, kLinkAddress);
  other.AppendByte(2);
  other.AppendByte(3);
  EXPECT_TRUE(agent.OnMessageReceived(other)) << "other PGNs are taken and ignored";
  EXPECT_EQ(MarkerFrames(), 0u);
}

TEST_F(AgentTest, NothingIsTakenWhileTheLinkDeviceHasNoAddress) {
  CJ1939Message message;
  message.SetHeader(6, 0xEF00, CJ1939DeviceHandlerTestBench::kDisplayAddress, kLinkAddress);
  // A well-formed record of two bytes, so the missing address is what makes the agent refuse it.
  message.Append(Bytes{2, 1, 2}.data(), 3);
  EXPECT_FALSE(agent.OnMessageReceived(message));
  EXPECT_EQ(MarkerFrames(), 0u);
}

TEST_F(AgentTest, LostDeviceEndsAnOpenConnectionWithoutAStopMessage) {
  Connect();
  // The loss has to be noticed from silence alone, hence the longer limit of 8000 ms.
  link.SetSilent(true);
  ASSERT_NE(RunUntil(CTamsoDeviceHandler::eWaitingForAgent, 8000), 0u);
  EXPECT_FALSE(agent.IsConnected());
  EXPECT_TRUE(Sent().empty());
}

// A start still pending when the link device goes away is cancelled: no start message (to
// address 254 or any other), and the owner hears that the agent stopped.
TEST_F(AgentTest, PendingStartIsCancelledWhenTheLinkDeviceGoesAway) {
  struct Way {
    const char* what;
    CCANFrame claim;
  };
  // Both ways invalidate the address at once, without waiting for silence: a foreign NAME takes
  // the address over, or the link device's own NAME claims from the null address, which in J1939
  // means that it could not claim one.
  const Way ways[] = {
      {"another device claims its address", testing_can::MakeAddressClaimFrame(kLinkAddress, LinkName(139))},
      {"it cannot claim an address", testing_can::MakeAddressClaimFrame(J1939::kNullAddress, LinkName())},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Each way gets its own bus, link, owner and agent, so the second does not begin with the
    // device lost in the first.
    CJ1939DeviceHandlerTestBench localBench;
    CScriptedJ1939Peer localLink{localBench, kLinkAddress, LinkName()};
    CTamsoDeviceHandler localOwner;
    CQXJOnFernCrestAgent localAgent{localBench.m_controlBox, &localOwner, CQXJOnFernCrestAgent::MakeConnectionInfo(2)};
    localOwner.SetAgents(&localAgent, nullptr);
    localLink.Claim();
    // Together with the claim this is about 2290 ms: after the owner's start at about 2020 ms, and
    // well before the start message due some 1000 ms later.
    localLink.Run(2030);
    ASSERT_EQ(localOwner.GetMode(), CTamsoDeviceHandler::eStartingAgent);
    // Silenced first, so that the link does not answer the claim injected next.
    localLink.SetSilent(true);
    localBench.Receive(way.claim);
    localLink.Run(10);
    EXPECT_EQ(localOwner.GetMode(), CTamsoDeviceHandler::eWaitingForAgent);
    EXPECT_FALSE(localAgent.IsStartPending());
    // Past the time of the cancelled start, but within the owner's next 2000 ms hold-off.
    localLink.Run(1500);
    EXPECT_TRUE(localLink.TakeMessages().empty());
    // Messages to the link were checked above; this looks for a start message sent to some other
    // address, such as 254.
    for (const CCANFrame& frame : localLink.TakeOtherFrames()) {
      EXPECT_FALSE(J1939::PgnOf(frame.id) == 0xEF00 && frame.length == 1 && frame.data[0] == 0)
          << "start message to " << int(J1939::DestinationOf(frame.id));
    }
    EXPECT_FALSE(localAgent.IsConnected());
    EXPECT_NE(localOwner.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
  }
}

}  // namespace
