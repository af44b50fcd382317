#include "devices/radio/SiteNetwork.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "devices/testing/RecordingSource.h"

namespace {

constexpr int64_t kMs = 1000;
constexpr int kBoxAddress = 0x30;

// A scripted radio station of ours: a link on the far side of the radio box. What it sends comes
// back to the program as the box's data messages from that station.
class Station final : public BB_QYXCirronetPLBase {
 public:
  Station(CRecordingSource& box, TraceCategory* category, int address)
      : m_box(box), m_address(address), link(category, "Station ", *this, 1) {
    link.Start(0, nullptr, nullptr);
    link.Connect();
    link.SetReceive(BB_QYXCirronetLL::Receive(this, [](void* self, const BB_QYXMessage& m) {
      static_cast<Station*>(self)->received.emplace_back(m.data, m.data + m.dataLength);
    }));
  }
  int SendChunk(int64_t now, int, const uint8_t* chunk, uint32_t length) override {
    std::vector<uint8_t> msg = {0xE4, 0x01,                          // from box: radio data
                                0, 0, 0, 0, 0, 0,                    // further header bytes
                                0xE9, static_cast<uint8_t>(m_address),  // station data
                                static_cast<uint8_t>(length)};       // chunk length
    msg.insert(msg.end(), chunk, chunk + length);
    m_box.Message(now, 0xEF00, msg);
    return 0;
  }
  void LinkTimedOut(int64_t, int) override {}
  void Say(int64_t now, std::vector<uint8_t> data) {
    BB_QYXMessage m{};
    m.kind = kControlSendSiteMessage, m.time = now, m.priority = 2, m.internal = true, m.acknowledge = true;
    m.data = data.data(), m.dataLength = static_cast<uint32_t>(data.size());
    link.Send(now, m);
  }

  CRecordingSource& m_box;
  int m_address;
  BB_QYXCirronetLL link;
  std::vector<std::vector<uint8_t>> received;
};

class SiteNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_box.deviceAddress = kBoxAddress;
    m_manager.SetAvailable(BB_QYXSlaveManager::Available(this, [](void* self, bool available) {
      static_cast<SiteNetworkTest*>(self)->m_availability.push_back(available);
    }));
    m_manager.Start(0, nullptr, &m_box);
    m_pl.Start(0, nullptr, &m_box);
  }
  void TearDown() override { m_pl.Stop(0); }

  Station& AddStation(int address) {
    auto& s = m_stations[address];
    s = std::make_unique<Station>(m_box, m_category, address);
    return *s;
  }
  // Carries every chunk the program sent through the box to its station, until none is left.
  void Pump() {
    while (m_carried < m_box.requests.size()) {
      const RecordedRequest r = m_box.requests[m_carried++];
      if (r.kind != kControlSendJ1939 || r.data.size() < 11 || r.data[0] != 0xE3 || r.data[1] != 0x00) continue;
      EXPECT_EQ(r.data[2], kBoxAddress);
      auto it = m_stations.find(r.data[9]);
      if (it != m_stations.end()) it->second->link.ReceiveChunk(r.time, r.data.data() + 11, r.data[10]);
    }
  }
  void Connected(int station) {
    m_box.Message(0, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0,  // from box: radio, header
                              0xE9, static_cast<uint8_t>(0x80 | station),  // station connected
                              0, 0, 0, 0, 0});                             // rest of the indication
    Pump();
  }
  void Tick(int64_t now) {
    m_box.ticks.Dispatch(now);
    Pump();
  }

  TraceCategory* m_category = RegisterTraceCategory("QYX.Net", 1);
  CRecordingSource m_box;
  BB_QYXSlaveManager m_manager{m_category};
  BB_QYXDirectCirronetPL m_pl{m_category, m_manager};
  std::map<int, std::unique_ptr<Station>> m_stations;
  size_t m_carried = 0;
  std::vector<bool> m_availability;
};

TEST_F(SiteNetworkTest, StationIsQueriedEnumeratedAndItsNetworkAndNodesKnown) {
  Station& station = AddStation(5);
  Connected(5);
  BB_QYXCirronetLL* link = m_pl.Link(5);
  ASSERT_NE(link, nullptr);
  BB_QYXSlave* slave = m_manager.Slave(link->GetLinkNumber());
  ASSERT_NE(slave, nullptr);
  // Network query, then enumerate (the second waits for the first's acknowledgement).
  ASSERT_EQ(station.received.size(), 2u);
  EXPECT_EQ(station.received[0], std::vector<uint8_t>{9});
  EXPECT_EQ(station.received[1], std::vector<uint8_t>{7});

  station.Say(10 * kMs, {10,                      // network identity
                         0x21,                    // network identifier
                         0x04, 0x03, 0x02, 0x01,  // network value
                         4, 'S', 'I', 0, 'X'});   // name length, name (ends at the zero)
  Pump();
  EXPECT_TRUE(slave->IsNetworkConnected());
  EXPECT_EQ(slave->GetNetworkName(), "SI");
  EXPECT_EQ(slave->GetNetworkValue(), 0x01020304u);
  station.Say(20 * kMs, {10, 0x22, 0, 0, 0, 0, 0});  // a second identity changes nothing
  Pump();
  EXPECT_EQ(slave->GetNetworkId(), 0x21);

  const std::vector<uint8_t> node = {6,           // node status
                                     2,           // initialised
                                     7,           // QXJ number
                                     1, 0, 0, 0,  // serial
                                     2, 'T', 'S'};  // name length, name
  station.Say(30 * kMs, node);
  station.Say(40 * kMs, node);
  Pump();
  Tick(300 * kMs);
  EXPECT_EQ(slave->Nodes(), (std::vector<int>{7, 7}));
  std::vector<uint8_t> gone = node;
  gone[1] = 1;  // unregistered
  station.Say(50 * kMs, gone);
  Pump();
  Tick(600 * kMs);
  EXPECT_TRUE(slave->Nodes().empty());
}

TEST_F(SiteNetworkTest, RegistrationCutsTheNameAndUnknownUnregisterIsRefused) {
  Station& station = AddStation(5);
  Connected(5);
  BB_QYXSlave* slave = m_manager.Slave(m_pl.Link(5)->GetLinkNumber());
  station.received.clear();
  ASSERT_NE(slave->Register(0, 4, 0x0A0B0C0D, std::string(60, 'n')), nullptr);
  Pump();
  ASSERT_EQ(station.received.size(), 2u);
  const auto& reg = station.received[0];
  ASSERT_EQ(reg.size(), 7u + 50u);  // type, number, serial, name length, name
  EXPECT_EQ(reg[0], 1);   // register
  EXPECT_EQ(reg[1], 4);   // QXJ number
  EXPECT_EQ(reg[2], 0x0D);  // serial, least significant first
  EXPECT_EQ(reg[5], 0x0A);
  EXPECT_EQ(reg[6], 50);  // name length cut to 50
  EXPECT_EQ(station.received[1], (std::vector<uint8_t>{11, 4, 0x0D, 0x0C, 0x0B, 0x0A}));

  station.received.clear();
  EXPECT_FALSE(slave->Unregister(0, 9));  // never registered
  Pump();
  EXPECT_TRUE(station.received.empty());
  EXPECT_TRUE(slave->Unregister(0, 4));
  Pump();
  ASSERT_EQ(station.received.size(), 1u);
  EXPECT_EQ(station.received[0], (std::vector<uint8_t>{3, 4, 0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST_F(SiteNetworkTest, TraceLinesNameTheStationAndCarryTheBoxMessage) {
  SetTraceThreshold(m_category, 0);
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  AddStation(5);
  Connected(5);
  BB_QYXSlave* slave = m_manager.Slave(m_pl.Link(5)->GetLinkNumber());
  slave->Register(0, 4, 0x0A0B0C0D, "mast");
  slave->Unregister(0, 9);
  m_box.Message(0, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0xC5, 0});  // station 5 gone
  const std::string link = std::to_string(m_pl.Link(5)->GetLinkNumber());
  const std::string expected[] = {
      "Remote connected: 0x5",
      "Remote 0x05 Connect",
      "Link layer connected: Link " + link,
      "Sending network query",
      "Sending enumerate QXJ",
      "Register: QXJ 4, Serial 0x0A0B0C0D, Name 'mast'",
      "Unregister: QXJ 9",
      "Remote disconnected: 0x5",
      "Remote 0x05 Disconnect",
  };
  for (const std::string& text : expected) EXPECT_EQ(lines.Count(" D <QYX.Net> " + text + "\r\n"), 1u) << text;
  // Box message: send to station, box address, five reserved bytes, station data, station 5,
  // then the chunk of the network query.
  EXPECT_GE(lines.Count(" D <QYX.Net> Sending data to cirronet E3 00 30 FF FF FF FF FF E9 05 "), 1u);
  SetTraceThreshold(m_category, 1);
}

TEST_F(SiteNetworkTest, AvailabilityFollowsTheNumberOfStationLinks) {
  AddStation(5);
  AddStation(6);
  Connected(5);
  EXPECT_TRUE(m_availability.empty());
  Connected(6);
  EXPECT_EQ(m_availability, std::vector<bool>{true});
  // Station 6 goes away: its link is removed one second later.
  m_box.Message(100 * kMs, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0xC6, 0});  // station 6 disconnected
  Tick(1099 * kMs);
  EXPECT_NE(m_pl.Link(6), nullptr);
  Tick(1100 * kMs);
  EXPECT_EQ(m_pl.Link(6), nullptr);
  EXPECT_EQ(m_manager.SlaveCount(), 1u);
  EXPECT_EQ(m_availability, (std::vector<bool>{true, false}));
  Connected(6);
  EXPECT_EQ(m_availability, (std::vector<bool>{true, false, true}));
}

TEST_F(SiteNetworkTest, BoxMessagesThatCreateNoLink) {
  m_box.Message(0, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0x85, 0, 0});  // connected, too short
  m_box.Message(0, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0xC7, 0});     // disconnected, no link
  m_box.Message(0, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0x00, 1, 0x40});  // data from station 0
  EXPECT_EQ(m_manager.SlaveCount(), 0u);
  // Data from a station never announced: its link is created before the chunk is read.
  Station& station = AddStation(9);
  station.Say(0, {6, 2, 1, 0, 0, 0, 0, 0});
  ASSERT_NE(m_pl.Link(9), nullptr);
  BB_QYXSlave* slave = m_manager.Slave(m_pl.Link(9)->GetLinkNumber());
  ASSERT_NE(slave, nullptr);
  EXPECT_EQ(slave->Nodes(), std::vector<int>{1});
}

TEST_F(SiteNetworkTest, ChunksGoToTheBoxAddressedToTheirStation) {
  for (int boxAddress : {kBoxAddress, -1}) {
    SCOPED_TRACE(boxAddress);
    m_box.deviceAddress = boxAddress;
    m_box.requests.clear();
    m_carried = 0;
    Connected(0x47 & 0x3F);  // station 7
    ASSERT_NE(m_pl.Link(7), nullptr);
    const uint8_t chunk[3] = {0x40, 0x00, 0x7E};
    m_pl.SendChunk(0, 7, chunk, 3);
    const RecordedRequest& r = m_box.requests.back();
    EXPECT_EQ(r.kind, kControlSendJ1939);
    EXPECT_EQ(r.pgn, 0xEF00);
    EXPECT_EQ(r.priority, 6);
    EXPECT_EQ(r.destination, 255);
    const uint8_t box = boxAddress < 0 ? 0xFF : static_cast<uint8_t>(boxAddress);
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0xE3, 0x00, box, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // to box: radio
                                            0xE9, 7, 3,                                     // to station 7, 3 bytes
                                            0x40, 0x00, 0x7E}));
  }
}

TEST_F(SiteNetworkTest, LosingTheLinkUnregistersEveryNodeAndDisconnectsTheNetwork) {
  Station& station = AddStation(5);
  Connected(5);
  BB_QYXSlave* slave = m_manager.Slave(m_pl.Link(5)->GetLinkNumber());
  ASSERT_NE(slave, nullptr);
  struct Seen {
    std::vector<int> unregistered;
    int disconnected = 0;
  } seen;
  slave->SetNodeUnregistered(BB_QYXSlave::NodeUnregistered(&seen, [](void* s, int64_t, BB_QYXSlave*, int number) {
    static_cast<Seen*>(s)->unregistered.push_back(number);
  }));
  slave->SetNetworkDisconnected(
      BB_QYXSlave::SlaveEvent(&seen, [](void* s, int64_t, BB_QYXSlave*) { ++static_cast<Seen*>(s)->disconnected; }));
  station.Say(10 * kMs, {10, 0x21, 0, 0, 0, 0, 0});
  station.Say(20 * kMs, {6, 2, 3, 1, 0, 0, 0, 0});
  station.Say(30 * kMs, {6, 2, 4, 1, 0, 0, 0, 2, 'A'});  // name longer than the message: ignored
  station.Say(40 * kMs, {6, 2, 8, 1, 0, 0, 0, 1, 'B'});
  Pump();
  Tick(300 * kMs);
  ASSERT_EQ(slave->Nodes(), (std::vector<int>{3, 8}));
  m_box.Message(400 * kMs, 0xEF00, {0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0xE9, 0xC5, 0});  // station 5 disconnected
  Tick(1500 * kMs);
  EXPECT_EQ(m_pl.Link(5), nullptr);
  EXPECT_EQ(seen.unregistered, (std::vector<int>{3, 8}));
  EXPECT_EQ(seen.disconnected, 1);
}

}  // namespace
