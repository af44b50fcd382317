#include "Kelvor/office/transport/Mac.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Kelvor/office/transport/MacDetail.h"
#include "Kelvor/office/transport/testing/MacTestPeer.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/testing/TemporaryFolder.h"

using namespace office_testing;

namespace {

std::vector<MacReceivedPacket> g_delivered;
std::vector<std::vector<uint8_t>> g_payloads;
int g_notifyResult = 0;
std::vector<MacPendingNotice> g_notices;

int Receive(const MacReceivedPacket* packet) {
  g_delivered.push_back(*packet);
  g_payloads.emplace_back(packet->m_descriptor.m_pPayload,
                          packet->m_descriptor.m_pPayload + packet->m_descriptor.m_payloadLength);
  return 0;
}

int Notify(MacPendingNotice* notice) {
  g_notices.push_back(*notice);
  return g_notifyResult;
}

uint32_t Counter(int counter) {
  MacStatistics s;
  MacGetStatistics(&s);
  return s.m_counters[counter];
}

class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    g_delivered.clear();
    g_payloads.clear();
    g_notices.clear();
    g_notifyResult = 0;
    m_config.m_bNoReceiveThread = true;
    m_config.m_management = MacServiceParams{64, 5, 0, 0, 0, 1, 0, nullptr, 0};
    m_config.m_pszLogFolder = m_folder.Path().c_str();
    ASSERT_EQ(MacInitialise(&m_config), 0);
    MacServiceParams link{64, 5, 0, 0, 0, 2, 0, &Receive, 77};
    ASSERT_EQ(MacRegisterService(&link, &m_pService), 0);
    m_port = MacGetServicePort(m_pService);
  }
  void TearDown() override { MacShutdown(); }

  // Reads and dispatches what the peer sent (a real socket wait: the datagram is on its way).
  int Pump() { return MacReceivePass(1000); }
  // Moves the program tick on and runs one timer pass.
  void Advance(uint32_t ms) {
    m_clock.Advance(ms);
    MacReceivePass(0);
  }
  MacPacketDescriptor To(uint16_t code, const std::vector<uint8_t>& payload = {}, uint16_t notify = 10) {
    MacPacketDescriptor d;
    d.m_address = kLoopback;
    d.m_port = m_peer.Port();
    d.m_code = code;
    d.m_notifyPeriod = notify;
    d.m_retryIntervalMs = 10000;
    m_payload = payload;
    d.m_payloadLength = static_cast<uint16_t>(payload.size());
    d.m_pPayload = m_payload.data();
    return d;
  }

  CDrivenTickClock m_clock;
  host::testing::CTemporaryFolder m_folder{"office-mac"};
  MacInitConfig m_config;
  MacService* m_pService = nullptr;
  uint16_t m_port = 0;
  CMacTestPeer m_peer;
  std::vector<uint8_t> m_payload;
};

TEST_F(Transport, RequestsAreNumberedPerDestinationAndResentWithMarks231) {
  uint8_t sequence = 99;
  MacPacketDescriptor d = To(1000, {1, 2, 3});
  ASSERT_EQ(MacSendRequest(m_pService, &d, &Notify, 5, &sequence), 0);
  EXPECT_EQ(sequence, 0);
  auto first = m_peer.Receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->m_bytes, (std::vector<uint8_t>{0x11, 0x00, 0x03, 0xE8, 1, 2, 3}));
  ASSERT_EQ(MacSendRequest(m_pService, &d, &Notify, 5, &sequence), 0);
  EXPECT_EQ(sequence, 1);
  ASSERT_TRUE(m_peer.Receive());

  // Both resend after their retry interval; the marks run 2, 3, 1, 2 ...
  const uint8_t marks[] = {2, 3, 1, 2};
  for (uint8_t mark : marks) {
    Advance(10000);
    for (int n = 0; n < 2; ++n) {
      auto again = m_peer.Receive();
      ASSERT_TRUE(again);
      EXPECT_EQ(again->Mark(), mark);
      EXPECT_EQ(again->Sequence(), n);
    }
  }
  EXPECT_EQ(Counter(eRequestsSent), 2u);
  EXPECT_EQ(Counter(eRequestResends), 8u);
  EXPECT_EQ(Counter(eRequestsPending), 2u);
  EXPECT_TRUE(g_notices.empty());

  // A response matches the pending request, is delivered and leaves the pending count.
  m_peer.Send(m_port, 14, 1, 0, 1001, {9});
  ASSERT_EQ(Pump(), 1);
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].m_category, kMacResponse);
  EXPECT_EQ(g_delivered[0].m_userContext, 77u);
  EXPECT_EQ(g_payloads[0], std::vector<uint8_t>{9});
  EXPECT_EQ(Counter(eRequestsPending), 1u);
  EXPECT_EQ(Counter(eMostRequestsPending), 2u);
}

TEST_F(Transport, NotifyCallbackIsConsultedByItsPeriod) {
  struct Case {
    uint16_t period;
    bool callback;
    int result;
    std::vector<int> consultedAtExpiry;  // 1-based expiries at which the callback ran
    int givenUpAt;                       // expiry at which the entry left, 0 never (within 25)
  };
  const Case cases[] = {
      {10, true, 0, {11, 21}, 0},
      {0, true, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, 0},
      {10, true, -1, {11}, 11},
      {0, false, 0, {}, 1},
  };
  for (const Case& c : cases) {
    g_notices.clear();
    g_notifyResult = c.result;
    MacStatistics before;
    MacGetStatistics(&before);
    uint8_t sequence = 0;
    MacPacketDescriptor d = To(1000, {}, c.period);
    ASSERT_EQ(MacSendRequest(m_pService, &d, c.callback ? &Notify : nullptr, 0, &sequence), 0);
    std::vector<int> consulted;
    int givenUpAt = 0;
    for (int expiry = 1; expiry <= 25 && givenUpAt == 0; ++expiry) {
      const size_t notices = g_notices.size();
      Advance(10000);
      if (g_notices.size() > notices) {
        consulted.push_back(expiry);
        EXPECT_EQ(g_notices.back().m_attempt, expiry);
      }
      if (Counter(eRequestsGivenUp) > before.m_counters[eRequestsGivenUp]) givenUpAt = expiry;
    }
    EXPECT_EQ(consulted, c.consultedAtExpiry) << "period " << c.period;
    EXPECT_EQ(givenUpAt, c.givenUpAt) << "period " << c.period;
    while (m_peer.Receive(0)) {
    }
    // Leave nothing pending for the next case.
    MacUnregisterService(m_pService);
    MacServiceParams link{64, 5, 0, 0, 0, 2, 0, &Receive, 77};
    ASSERT_EQ(MacRegisterService(&link, &m_pService), 0);
    m_port = MacGetServicePort(m_pService);
  }
}

TEST_F(Transport, DuplicateFilterDeliversRetransmissionsFlaggedAndDropsCopies) {
  struct Step {
    uint32_t advanceMs;
    uint8_t mark;
    bool delivered;
    uint8_t deliveredMark;
  };
  const Step steps[] = {
      {0, 0, true, 0},       // new
      {0, 0, false, 0},      // same mark within 60 s: duplicate
      {1000, 2, true, 255},  // retransmission: delivered again, flagged
      {59000, 2, false, 0},  // same mark, 59 s later: still a duplicate
      {60001, 2, true, 2},   // same mark after more than 60 s: new again
      {60001, 3, true, 3},   // another mark after more than 60 s: new
  };
  size_t delivered = 0;
  for (const Step& s : steps) {
    m_clock.Advance(s.advanceMs);
    m_peer.Send(m_port, 1, 5, s.mark, 1022);
    Pump();
    ASSERT_EQ(g_delivered.size(), delivered + (s.delivered ? 1 : 0)) << int(s.mark);
    if (s.delivered) {
      EXPECT_EQ(g_delivered.back().m_mark, s.deliveredMark);
      ++delivered;
    }
  }
  EXPECT_EQ(Counter(eDuplicateRequests), 2u);
}

TEST_F(Transport, AnswerToARepeatedRequestCarriesMark3) {
  m_peer.Send(m_port, 1, 7, 0, 1022);
  Pump();
  m_peer.Send(m_port, 1, 7, 2, 1022);
  Pump();
  ASSERT_EQ(g_delivered.size(), 2u);
  ASSERT_EQ(MacRespondToLastRequest(m_pService, 1023, 1, reinterpret_cast<const uint8_t*>("x")), 0);
  auto answer = m_peer.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->m_bytes, (std::vector<uint8_t>{0x1E, (7 << 2) | 3, 0x03, 0xFF, 'x'}));
}

TEST_F(Transport, MessagesAreAcknowledgedAndARepeatIsAcknowledgedButNotDelivered) {
  m_peer.Send(m_port, 2, 9, 0, 1005, {'a', 0, 11});
  Pump();
  auto ack = m_peer.Receive();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->m_bytes, (std::vector<uint8_t>{0x1D, 9 << 2, 0x03, 0xED}));
  m_peer.Send(m_port, 2, 9, 2, 1005, {'a', 0, 11});
  Pump();
  ack = m_peer.Receive();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->Mark(), 2);
  EXPECT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(Counter(eMessagesReceived), 2u);
  EXPECT_EQ(Counter(eAcksSent), 2u);
}

TEST_F(Transport, AMessageWhoseAckFailsIsDeliveredOnceItsResendIsAcknowledged) {
  mac_detail::Library().m_nFailNextSends = 1;
  m_peer.Send(m_port, 2, 4, 0, 1007, {'f', 0});
  Pump();
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_FALSE(m_peer.Receive(50));
  EXPECT_EQ(Counter(eAckSendFailures), 1u);
  m_peer.Send(m_port, 2, 4, 2, 1007, {'f', 0});
  Pump();
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_TRUE(m_peer.Receive());
}

TEST_F(Transport, AnswersAreMatchedBySourceTypeAndSequence) {
  uint8_t sequence = 0;
  MacPacketDescriptor d = To(1000);
  ASSERT_EQ(MacSendRequest(m_pService, &d, &Notify, 0, &sequence), 0);
  ASSERT_TRUE(m_peer.Receive());
  // From another port: not matched, counted as unmatched.
  CMacTestPeer other;
  other.Send(m_port, 14, sequence, 0, 1001);
  Pump();
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(Counter(eResponsesReceived), 1u);
  EXPECT_EQ(Counter(eUnmatchedResponses), 1u);
  // An acknowledgement does not answer a request; a response with another number neither.
  m_peer.Send(m_port, 13, sequence, 0, 1000);
  Pump();
  m_peer.Send(m_port, 14, sequence + 1, 0, 1001);
  Pump();
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(Counter(eUnmatchedAcks), 1u);
  m_peer.Send(m_port, 14, sequence, 0, 1001);
  Pump();
  EXPECT_EQ(g_delivered.size(), 1u);
  // Rejected headers: version, short, unknown types.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0x21, 0, 0, 0}, std::vector<uint8_t>{0x11, 0},
                                          std::vector<uint8_t>{0x17, 0, 0, 0}, std::vector<uint8_t>{0x1F, 0, 0, 0}}) {
    m_peer.SendRaw(m_port, bad);
    Pump();
  }
  EXPECT_EQ(Counter(ePacketsRejected), 4u);
  EXPECT_EQ(g_delivered.size(), 1u);
}

TEST_F(Transport, PayloadLimitsAddressesAndServicesWithoutSockets) {
  uint8_t sequence = 0;
  MacPacketDescriptor full = To(1014, std::vector<uint8_t>(512, 0xAB));
  ASSERT_EQ(MacSendRequest(m_pService, &full, &Notify, 0, &sequence), 0);
  auto datagram = m_peer.Receive();
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->m_bytes.size(), 516u);

  // 513 bytes: queued, every transmission fails, the timer goes on until the callback gives up.
  MacPacketDescriptor over = To(1014, std::vector<uint8_t>(513, 0xCD));
  ASSERT_EQ(MacSendRequest(m_pService, &over, &Notify, 0, &sequence), 0);
  EXPECT_EQ(Counter(eRequestSendFailures), 1u);
  Advance(10000);
  EXPECT_EQ(Counter(eRequestResendFailures), 1u);
  while (m_peer.Receive(0)) {
  }

  MacPacketDescriptor nowhere = To(1000);
  nowhere.m_address = 0;
  EXPECT_EQ(MacSendRequest(m_pService, &nowhere, &Notify, 0, &sequence), eMacNoPacketType);
  MacPacketDescriptor badVersion = To(1000);
  badVersion.m_version = 2;
  EXPECT_EQ(MacSendRequest(m_pService, &badVersion, &Notify, 0, &sequence), eMacBadVersion);
  EXPECT_EQ(MacSendRequest(m_pService, &full, &Notify, 0, nullptr), eMacNullArgument);

  MacService* quiet = nullptr;
  MacServiceParams noSocket{8, 2, kMacNoSocket, 0, 0, 3, 0, &Receive, 0};
  ASSERT_EQ(MacRegisterService(&noSocket, &quiet), 0);
  EXPECT_EQ(MacSendRequest(quiet, &full, &Notify, 0, &sequence), eMacNoDefaultSocketForSend);
  EXPECT_EQ(MacSendInfo(quiet, &full), eMacNoDefaultSocketForAnswer);
  MacServiceParams duplicate{8, 2, kMacNoSocket, 0, 0, 3, 0, nullptr, 0};
  EXPECT_EQ(MacRegisterService(&duplicate, &quiet), eMacDuplicateIdentifier);

  // Infos count from 1; a response needs an answerable request type.
  MacPacketDescriptor info = To(8502, {1});
  ASSERT_EQ(MacSendInfo(m_pService, &info), 0);
  datagram = m_peer.Receive();
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->Type(), 0);
  EXPECT_EQ(datagram->Sequence(), 1);
  MacPacketDescriptor response = To(1023);
  response.m_answeredType = 2;
  EXPECT_EQ(MacSendResponse(m_pService, &response), eMacNoAnswerType);
  response.m_answeredType = 1;
  response.m_answeredSequence = 33;
  ASSERT_EQ(MacSendResponse(m_pService, &response), 0);
  datagram = m_peer.Receive();
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->Type(), 14);
  EXPECT_EQ(datagram->Sequence(), 33);

  EXPECT_EQ(MacInitialise(&m_config), 0);  // a second call does nothing
}

// Broadcast and multicast sends number in one space per kind and class, whatever the address;
// their answers complete them from any sender while the number is in flight. A service without
// a receive callback reads nothing.
TEST_F(Transport, BroadcastAndMulticastSendsShareASequenceSpaceAndAnySenderAnswersThem) {
  struct Send {
    bool request;
    uint32_t address;
    uint8_t sequence;
  };
  const Send sends[] = {
      {true, 0x7FFFFFFF, 0},   // broadcast (last octet 255)
      {true, 0x0A0000FF, 1},   // another broadcast address: the same space
      {true, kLoopback, 0},    // unicast: its own
      {false, 0x7FFFFFFF, 0},  // a broadcast message: the messages' space
      {true, 0xEF010203, 0},   // multicast (1110 in the top bits)
      {true, 0xE0000001, 1},
  };
  for (const Send& s : sends) {
    MacPacketDescriptor d = To(1000);
    d.m_address = s.address;
    uint8_t sequence = 99;
    ASSERT_EQ((s.request ? MacSendRequest : MacSendMessage)(m_pService, &d, &Notify, 0, &sequence), 0);
    EXPECT_EQ(sequence, s.sequence) << std::hex << s.address;
  }
  while (m_peer.Receive(50)) {
  }
  // Broadcast response 11, multicast response 12, broadcast acknowledgement 9, from the peer,
  // which is none of the addresses sent to; a second answer finds nothing.
  const std::pair<uint8_t, uint8_t> answers[] = {{11, 1}, {11, 1}, {12, 0}, {9, 0}, {10, 0}};
  const size_t deliveredAfter[] = {1, 1, 2, 3, 3};
  for (size_t i = 0; i < std::size(answers); ++i) {
    m_peer.Send(m_port, answers[i].first, answers[i].second, 0, 1001);
    Pump();
    EXPECT_EQ(g_delivered.size(), deliveredAfter[i]) << int(answers[i].first);
  }
  EXPECT_EQ(Counter(eUnmatchedResponses), 1u);
  EXPECT_EQ(Counter(eUnmatchedAcks), 1u);
  EXPECT_EQ(Counter(eRequestsPending), 3u);
  EXPECT_EQ(Counter(eMessagesPending), 0u);

  MacService* deaf = nullptr;
  MacServiceParams noCallback{8, 2, 0, 0, 0, 9, 0, nullptr, 0};
  ASSERT_EQ(MacRegisterService(&noCallback, &deaf), 0);
  const uint32_t received = Counter(eRequestsReceived);
  m_peer.Send(MacGetServicePort(deaf), 1, 3, 0, 1022);
  EXPECT_EQ(MacReceivePass(100), 0);
  EXPECT_EQ(Counter(eRequestsReceived), received);
  EXPECT_EQ(g_delivered.size(), 3u);
}

TEST_F(Transport, SixtyFourExchangesExhaustTheNumbersUntilAgeingFreesThem) {
  uint8_t sequence = 0;
  MacPacketDescriptor d = To(1000);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(MacSendRequest(m_pService, &d, &Notify, 0, &sequence), 0) << i;
    EXPECT_EQ(sequence, i);
    m_peer.Send(m_port, 14, sequence, 0, 1001);
    Pump();
  }
  EXPECT_EQ(MacSendRequest(m_pService, &d, &Notify, 0, &sequence), eMacNoSequenceNumber);
  // One ageing moves the numbers to the older map: still blocked; the second frees them.
  Advance(30001);
  EXPECT_EQ(MacSendRequest(m_pService, &d, &Notify, 0, &sequence), eMacNoSequenceNumber);
  Advance(30001);
  ASSERT_EQ(MacSendRequest(m_pService, &d, &Notify, 0, &sequence), 0);
  EXPECT_EQ(sequence, 0);
}

TEST_F(Transport, ManagementServiceAnswersStatusEchoAndPortLookups) {
  const uint16_t management = MacGetServicePort(m_config.m_pManagement);
  m_peer.Send(management, 1, 1, 0, 0x8400);
  Pump();
  auto status = m_peer.Receive();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Type(), 14);
  EXPECT_EQ(status->Code(), 0x8400);
  const std::vector<uint8_t> payload = status->Payload();
  ASSERT_EQ(payload.size(), 126u);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 5), (std::vector<uint8_t>{3, 1, 3, 1, 1}));
  // Counter 8 (requests received) is 1, big-endian.
  EXPECT_EQ(std::vector<uint8_t>(payload.begin() + 5 + 7 * 4, payload.begin() + 5 + 8 * 4),
            (std::vector<uint8_t>{0, 0, 0, 1}));

  std::vector<uint8_t> echo(600, 0x5A);
  m_peer.Send(management, 1, 2, 0, 0x8402, std::vector<uint8_t>(echo.begin(), echo.begin() + 300));
  Pump();
  auto echoed = m_peer.Receive();
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->Payload().size(), 300u);

  std::vector<uint8_t> lookup;
  PutU32(lookup, 2);
  m_peer.Send(management, 1, 3, 0, 0x8403, lookup);
  Pump();
  auto port = m_peer.Receive();
  ASSERT_TRUE(port);
  std::vector<uint8_t> expected;
  PutU32(expected, 2);
  PutU16(expected, m_port);
  EXPECT_EQ(port->Payload(), expected);

  // No answer: unknown service, short payload, unknown code.
  std::vector<uint8_t> unknown;
  PutU32(unknown, 99);
  m_peer.Send(management, 1, 4, 0, 0x8403, unknown);
  Pump();
  m_peer.Send(management, 1, 5, 0, 0x8403, {0, 0});
  Pump();
  m_peer.Send(management, 1, 6, 0, 0x84FF);
  Pump();
  EXPECT_FALSE(m_peer.Receive(50));

  // Service list, all services: management and link, each with its port.
  m_peer.Send(management, 1, 7, 0, 0x8401, {0});
  Pump();
  auto list = m_peer.Receive();
  ASSERT_TRUE(list);
  std::vector<uint8_t> services = {2};
  PutU32(services, 1);
  PutU16(services, management);
  PutU32(services, 2);
  PutU16(services, m_port);
  EXPECT_EQ(list->Payload(), services);

  // By identifiers: each as sent, with its port or 0; an empty request gets an empty reply.
  std::vector<uint8_t> asked = {2};
  PutU32(asked, 2);
  PutU32(asked, 42);
  m_peer.Send(management, 1, 8, 0, 0x8401, asked);
  Pump();
  list = m_peer.Receive();
  ASSERT_TRUE(list);
  std::vector<uint8_t> answered = {2};
  PutU32(answered, 2);
  PutU16(answered, m_port);
  PutU32(answered, 42);
  PutU16(answered, 0);
  EXPECT_EQ(list->Payload(), answered);
  m_peer.Send(management, 1, 9, 0, 0x8401);
  Pump();
  list = m_peer.Receive();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Payload().empty());
}

std::vector<uint8_t> WideString(const std::string& text) {
  std::vector<uint8_t> out;
  PutU16(out, static_cast<uint32_t>(text.size()));
  for (char c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Transport, PacketLogStartsByRequestWithGuardsLimitsAndFilters) {
  const uint16_t management = MacGetServicePort(m_config.m_pManagement);
  // Start: token 7, a name the log does not take (it keeps its fixed one), format "%! %i %2b",
  // size limit 1000 bytes, an exclusion filter on the peer's port for sent datagrams.
  std::vector<uint8_t> start;
  PutU32(start, 7);
  start.push_back(1 | 2 | 4 | 32);
  const std::vector<uint8_t> name = WideString("../../etc/evil");
  start.insert(start.end(), name.begin(), name.end());
  const std::vector<uint8_t> format = WideString("%! %i %2b%q");
  start.insert(start.end(), format.begin(), format.end());
  PutU32(start, 1000);
  start.push_back(1);
  start.push_back(2);  // sent
  start.push_back(2);  // compare the destination
  PutU32(start, 0);
  PutU32(start, 0);
  PutU16(start, 1);  // port 1: excludes nothing we send
  m_peer.Send(management, 1, 10, 0, 0x8405, start);
  Pump();
  auto reply = m_peer.Receive();
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->Payload().size(), 8u);
  EXPECT_EQ(reply->Payload()[7], 0);  // started
  MacPacketLogStatus status;
  MacGetPacketLogStatus(&status);
  EXPECT_TRUE(status.m_bRunning);
  const std::string path = status.m_szFileName;
  EXPECT_EQ(path.rfind(m_folder.Path() + "/tpkt", 0), 0u) << path;

  // A retransmitted start (same sequence, sender, token) is answered without truncating again.
  m_peer.Send(management, 1, 10, 2, 0x8405, start);
  Pump();
  ASSERT_TRUE(m_peer.Receive());
  const std::string log = ReadAll(path);
  EXPECT_EQ(log.find("*** BEGIN LOG"), log.rfind("*** BEGIN LOG"));
  EXPECT_NE(log.find("> 8405 00,00 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("< 8405 "), std::string::npos) << log;

  // The size limit stops the log with an END line.
  for (int i = 0; i < 40 && status.m_bRunning; ++i) {
    m_peer.Send(management, 1, static_cast<uint8_t>(20 + i), 0, 0x8402, {1});
    Pump();
    m_peer.Receive();
    MacGetPacketLogStatus(&status);
  }
  EXPECT_FALSE(status.m_bRunning);
  EXPECT_NE(ReadAll(path).find("*** END LOG ***\r\n"), std::string::npos);

  // Stop when none runs: -1.
  std::vector<uint8_t> stop;
  PutU32(stop, 8);
  m_peer.Send(management, 1, 63, 0, 0x8406, stop);
  Pump();
  reply = m_peer.Receive();
  ASSERT_TRUE(reply);
  const std::vector<uint8_t> stopped = reply->Payload();
  EXPECT_EQ(std::vector<uint8_t>(stopped.begin() + 4, stopped.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// The packet-log status answers the groups its first selector names: here the size limit with
// the bytes written, and whether the log runs and its file is open.
TEST_F(Transport, PacketLogStatusAnswersTheSelectedGroups) {
  const uint16_t management = MacGetServicePort(m_config.m_pManagement);
  auto ask = [&](uint8_t sequence) {
    std::vector<uint8_t> request;
    PutU32(request, 1);
    request.push_back(1);
    request.push_back(4 | 0x40);
    m_peer.Send(management, 1, sequence, 0, 0x8404, request);
    Pump();
    auto reply = m_peer.Receive();
    EXPECT_TRUE(reply);
    return reply ? reply->Payload() : std::vector<uint8_t>{};
  };
  std::vector<uint8_t> idle = ask(30);
  ASSERT_EQ(idle.size(), 4u + 1 + 8 + 2);
  EXPECT_EQ(idle[4], 0x44);
  EXPECT_EQ(std::vector<uint8_t>(idle.begin() + 5, idle.end()), (std::vector<uint8_t>(10, 0)));

  ASSERT_EQ(MacStartPacketLog(nullptr, "%!", nullptr, 5000, 0, 0, nullptr, 0, nullptr), 0);
  std::vector<uint8_t> running = ask(31);
  ASSERT_EQ(running.size(), 4u + 1 + 8 + 2);
  EXPECT_EQ(std::vector<uint8_t>(running.begin() + 5, running.begin() + 9), (std::vector<uint8_t>{0, 0, 0x13, 0x88}));
  EXPECT_GT(running[12], 0) << "the BEGIN line and the request's line are written";
  EXPECT_EQ(running[13], 1);
  EXPECT_EQ(running[14], 1);
  MacStopPacketLog();
}

TEST(TransportLogLine, DirectivesExpandFromTheDatagram) {
  const uint8_t request[] = {0x11, (5 << 2) | 2, 0x03, 0xE8, 0xAB};
  const uint8_t broken[] = {0x17, 0x04};
  struct Case {
    const char* format;
    const uint8_t* datagram;
    int length;
    const char* expected;
  };
  const Case cases[] = {
      {"%! %m %r %i %s %c %v %l", request, 5, "> REQ UNI 03e8 05 02 01 5"},
      {"%2b|", request, 5, "ab,-- |"},
      {"%b", request, 4, "--"},
      {"%", request, 5, ""},
      {"%%%z%A:%P", request, 5, "%127.0.0.1:4000"},
      {"%m%r%i %s %u", broken, 2, "07 07 ---- 01 [HDR PARSE FAIL]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mac_detail::ExpandLogLine(c.format, false, kLoopback, 4000, 0, 12333, c.datagram, c.length, nullptr),
              c.expected)
        << c.format;
}

TEST_F(Transport, PacketLogFiltersIncludeByAddressAndExclusionWins) {
  const MacLogFilter include[] = {{1 | 2, 1, 0x0A000001, 0xFFFFFFFF, 0}};  // source 10.0.0.1
  const MacLogFilter exclude[] = {{1, 1, 0x0A000001, 0xFFFFFFFF, 7}};      // ... but not from its port 7
  ASSERT_EQ(MacStartPacketLog(nullptr, "%A:%P", nullptr, 0, 0, 1, include, 1, exclude), 0);
  const uint8_t header[] = {0x10, 0, 0, 1};
  mac_detail::LogPacket(false, 0x0A000001, 5, 0, 1, header, 4, nullptr, 0);  // written
  mac_detail::LogPacket(false, 0x0A000002, 5, 0, 1, header, 4, nullptr, 0);  // not included
  mac_detail::LogPacket(false, 0x0A000001, 7, 0, 1, header, 4, nullptr, 0);  // excluded
  MacPacketLogStatus status;
  MacGetPacketLogStatus(&status);
  EXPECT_EQ(status.m_linesWritten[0], 1u);
  EXPECT_EQ(status.m_filtered[0], 2u);
  ASSERT_EQ(MacStopPacketLog(), 0);
  const std::string log = ReadAll(status.m_szFileName);
  EXPECT_NE(log.find("\r\n10.0.0.1:5\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("10.0.0.2"), std::string::npos);
  EXPECT_EQ(MacStopPacketLog(), -1);
}

TEST(TransportErrorLog, RingOf50SlotsWrapsAndTheTotalCountsOn) {
  host::testing::CTemporaryFolder folder("office-errlog");
  const std::string path = folder.File("terr.log");
  MacErrorLogParams params{path.c_str(), 0};
  MacInitConfig config;
  config.m_bNoReceiveThread = true;
  config.m_eventFlags[0] = 1;
  config.m_pErrorLog = &params;
  config.m_management = MacServiceParams{8, 2, kMacNoSocket, 0, 0, 1, 0, nullptr, 0};
  ASSERT_EQ(MacInitialise(&config), 0);
  for (uint32_t i = 0; i < 53; ++i) MacReportEvent(4122, i, 0, 0);
  MacShutdown();
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 12u + 24u * 50u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\x03\x01\x00", 4));
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 50);
  EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 3);   // next position
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 53);  // total
  // Slot 2 holds the 53rd event (value 52), slot 3 still the 4th (value 3).
  EXPECT_EQ(static_cast<uint8_t>(bytes[12 + 24 * 2 + 12]), 52);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12 + 24 * 3 + 12]), 3);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12 + 24 * 2 + 8]), 4122 & 0xFF);
}

// The versions the library reports, and the counters of what went out and came in.
TEST_F(Transport, VersionsAndTrafficCounters) {
  uint8_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(MacGetVersion(&a, &b, &c, &d), 0);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{3, 1, 3, 1}));
  MacPacketDescriptor info = To(8502, {1, 2});
  ASSERT_EQ(MacSendInfo(m_pService, &info), 0);
  uint8_t sequence = 0;
  MacPacketDescriptor request = To(1000);
  ASSERT_EQ(MacSendRequest(m_pService, &request, &Notify, 0, &sequence), 0);
  EXPECT_EQ(Counter(eInfosSent), 1u);
  EXPECT_EQ(Counter(eRequestsSent), 1u);
  EXPECT_EQ(Counter(eRequestsPending), 1u);
  m_peer.Send(m_port, 0, 5, 0, 1014, {9});  // an info
  Pump();
  EXPECT_EQ(Counter(eInfosReceived), 1u);
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].m_category, kMacInfo);
  EXPECT_EQ(g_payloads[0], std::vector<uint8_t>{9});
}

}  // namespace
