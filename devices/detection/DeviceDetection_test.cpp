#include "devices/detection/DeviceDetection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/testing/MemoryCANNetwork.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CSimulatedJ1939Sensor;
using testing_can::MakeJ1939Name;

constexpr int kOwnAddress = 0x28;

// Detection on one node of a memory bus, scripted sensors on another; time moves by the driven
// program tick in 10 ms steps, each step delivering frames and then a tick.
class DetectionTest : public ::testing::Test, public CCANPortRxClient {
 protected:
  void SetUp() override {
    m_detection = &m_net.AddNode();
    m_sensors = &m_net.AddNode();
    m_detection->router->AddClient(this);
    m_box.SetRouter(m_detection->router.get());
    m_box.SetOwnAddress(DH_J1939ControlBox::OwnAddress(this, [](void*) { return kOwnAddress; }));
    m_box.SetNotification(DH_NotifyDelegate::Bind<DetectionTest, &DetectionTest::Record>(this));
    m_box.Start(Now(), nullptr, nullptr);
  }
  void TearDown() override {
    m_box.Stop(Now());
    m_detection->router->RemoveClient(this);
  }
  void OnFrameReceived(const CCANFrame& frame) override { m_box.Frame(frame); }
  void OnPortStatus(const CCANPortStatus&) override {}
  void Record(const DH_StateNotification& n) { m_notes.push_back(n); }

  int64_t Now() const { return static_cast<int64_t>(m_clock.Now()) * 1000; }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      m_clock.Advance(10);
      m_net.Pump();
      m_box.Tick(m_clock.Now());
      m_net.Pump();
    }
  }
  std::unique_ptr<CSimulatedJ1939Sensor> Sensor(uint8_t address, uint64_t name) {
    auto s = std::make_unique<CSimulatedJ1939Sensor>(*m_sensors->router, address, name);
    s->Claim();
    return s;
  }
  int NotesFor(const DH_DeviceHandler* h, int state) const {
    int n = 0;
    for (const auto& note : m_notes) n += note.handler == h && note.state == state;
    return n;
  }
  // Manufacturer 139, industry group 3, vehicle system 0 and instance 0: the maker's sensors.
  static uint64_t Maker(int function, int functionInstance, uint32_t identity, int manufacturer = 139) {
    return MakeJ1939Name(manufacturer, 3, 0, 0, function, functionInstance, 0, identity);
  }

  CDrivenTickClock m_clock;
  testing_can::CMemoryCANNetwork m_net;
  testing_can::CMemoryCANNetwork::Node* m_detection = nullptr;
  testing_can::CMemoryCANNetwork::Node* m_sensors = nullptr;
  DH_ControlBox m_box;
  std::vector<DH_StateNotification> m_notes;
};

TEST(DeviceClassTable, NameFieldsAndClasses) {
  struct Case {
    uint64_t name;
    int cls;
  } cases[] = {
      {MakeJ1939Name(139, 3, 0, 0, 136, 1, 0, 5), 2},
      {MakeJ1939Name(139, 3, 0, 0, 160, 0, 0, 5), 3},
      {MakeJ1939Name(69, 3, 0, 0, 129, 0, 0, 5), 5},
      {MakeJ1939Name(69, 3, 0, 0, 143, 0, 0, 5), 6},
      {MakeJ1939Name(139, 3, 0, 0, 142, 0, 0, 5), 8},
      {MakeJ1939Name(69, 0, 0, 0, 56, 0, 0, 5), 10},
      {MakeJ1939Name(139, 3, 1, 0, 136, 0, 0, 5), 11},  // another vehicle system: generic
      {MakeJ1939Name(8, 2, 1, 0, 129, 0, 0, 5), 11},    // a known manufacturer-8 device
      {MakeJ1939Name(8, 3, 0, 0, 3, 0, 0, 5), 11},      // the other known one
      {MakeJ1939Name(8, 3, 0, 0, 4, 0, 0, 5), 0},       // unknown
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyDevice(c.name, -1, nullptr), c.cls) << std::hex << c.name;
  const DH_NameFields f = DecodeName(MakeJ1939Name(139, 3, 5, 2, 136, 9, 4, 1));
  EXPECT_EQ(f.manufacturer, 139);
  EXPECT_EQ(f.industryGroup, 3);
  EXPECT_EQ(f.vehicleSystem, 5);
  EXPECT_EQ(f.vehicleSystemInstance, 2);
  EXPECT_EQ(f.function, 136);
  EXPECT_EQ(f.functionInstance, 9);
  EXPECT_EQ(f.ecuInstance, 4);
}

TEST_F(DetectionTest, MakersSensorIsDetectedConfiguredAndRunning) {
  auto sensor = Sensor(0x80, Maker(136, 1, 77));
  Run(250);
  EXPECT_TRUE(m_notes.empty());  // settled at 250 ms, offered 105 ms later
  Run(200);
  DH_CrelvaneListener& listener = m_box.ClassA(1);
  ASSERT_EQ(listener.GetDevice(), m_box.J1939().GetByAddress(0x80));
  EXPECT_EQ(NotesFor(&listener, kHandlerConfiguring), 1);
  Run(1100);  // the shared 1 s version poll is answered
  EXPECT_EQ(listener.GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(NotesFor(&listener, kHandlerRunning), 1);
  EXPECT_EQ(listener.GetKind(), 2);
  EXPECT_EQ(listener.GetIdentity(), ((1 * 256) | 139) * 256 | 136);  // ECU 0, function instance 1
  EXPECT_EQ(listener.GetEcuNumber(), 1);
  EXPECT_EQ(listener.GetDeviceAddress(), 0x80);
  const int replies = sensor->versionReplies;
  Run(3000);
  EXPECT_EQ(sensor->versionReplies, replies);  // no version state holds the poll any more
}

TEST_F(DetectionTest, StoppingTheJ1939ViewReleasesBoundListeners) {
  auto sensor = Sensor(0x80, Maker(136, 2, 7));
  Run(500);
  DH_CrelvaneListener& listener = m_box.ClassA(2);
  ASSERT_EQ(listener.Devices().size(), 1u);
  m_box.J1939().Stop(Now());
  EXPECT_TRUE(listener.Devices().empty());
  EXPECT_EQ(listener.GetHandlerState(), kHandlerIdle);
  m_box.J1939().Start(Now(), nullptr, nullptr);
}

TEST_F(DetectionTest, StoppingDetectionReturnsRunningHandlersToIdleAndEndsTheirTraffic) {
  auto sensor = Sensor(0x80, Maker(136, 1, 77));
  Run(1600);
  DH_CrelvaneListener& listener = m_box.ClassA(1);
  ASSERT_EQ(listener.GetHandlerState(), kHandlerRunning);
  DH_ZB655Listener& tracer = m_box.Tracer(0);
  const CCANFrame f = testing_can::MakeFrame(0x18FFD5FC, {0x01, 0x10, 0x00});  // tracer instance 1
  unsigned sent = 0;
  m_sensors->router->Send(&f, 1, &sent);
  Run(10);
  ASSERT_EQ(tracer.GetHandlerState(), kHandlerConfiguring);

  m_notes.clear();
  m_box.Stop(Now());
  EXPECT_EQ(listener.GetHandlerState(), kHandlerIdle);
  EXPECT_TRUE(listener.Devices().empty());
  EXPECT_FALSE(listener.IsActive());
  EXPECT_EQ(NotesFor(&listener, kHandlerIdle), 1);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerIdle);
  EXPECT_FALSE(tracer.IsActive());
  EXPECT_EQ(NotesFor(&tracer, kHandlerIdle), 1);

  // Nothing polls or answers any more while stopped.
  m_notes.clear();
  const int replies = sensor->versionReplies;
  m_detection->port->ClearSent();
  Run(3000);
  EXPECT_EQ(sensor->versionReplies, replies);
  EXPECT_TRUE(m_detection->port->Sent().empty());
  EXPECT_TRUE(m_notes.empty());
  m_box.Start(Now(), nullptr, nullptr);
}

TEST_F(DetectionTest, OutOfRangeInstanceIsDroppedAndNotAttached) {
  auto sensor = Sensor(0x81, Maker(136, 4, 1));
  Run(500);
  EXPECT_EQ(m_box.J1939().GetByAddress(0x81), nullptr);
  EXPECT_TRUE(m_notes.empty());
}

TEST_F(DetectionTest, PairOfClassFiveThirdDeviceConflictsUntilItGoesSilent) {
  auto first = Sensor(0x90, Maker(129, 0, 1));
  auto second = Sensor(0x91, Maker(129, 3, 2));
  Run(1500);
  EXPECT_EQ(m_box.Pair(5, 0).GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(m_box.Pair(5, 1).GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(m_box.Pair(5, 1).GetDeviceAddress(), 0x91);

  auto third = Sensor(0x92, Maker(129, 7, 3, 69));
  Run(400);
  DH_CrelvaneListener& shared = m_box.Pair(5, 1);
  EXPECT_EQ(shared.GetHandlerState(), kHandlerConflict);
  EXPECT_EQ(NotesFor(&shared, kHandlerConflict), 1);
  EXPECT_EQ(shared.Devices().size(), 2u);

  // The third stops answering: dropped after 10 s and three unanswered requests 1 s apart;
  // the remaining device is configured again.
  third->silent = true;
  Run(14000);
  EXPECT_EQ(m_box.J1939().GetByAddress(0x92), nullptr);
  EXPECT_EQ(shared.Devices().size(), 1u);
  EXPECT_EQ(shared.GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(NotesFor(&shared, kHandlerRunning), 2);
  EXPECT_EQ(NotesFor(&shared, kHandlerConflict), 1);
  EXPECT_NE(m_box.J1939().GetByAddress(0x90), nullptr);  // the others kept answering
}

TEST_F(DetectionTest, GenericDeviceReachesRunningDespiteIgnoredQueriesAndKeepsItsListener) {
  const uint64_t name = MakeJ1939Name(200, 1, 2, 0, 20, 0, 0, 9);
  auto device = Sensor(0xA0, name);
  device->answersVersion = false;  // ignores both queries: both time-outs count as done
  Run(400);
  DH_GenericListener* generic = m_box.Generic(name);
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->GetHandlerState(), kHandlerConfiguring);
  Run(4000);
  EXPECT_EQ(generic->GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(generic->GetKind(), 11);

  // The device moves to another address with the same NAME: the old remote is removed, the new
  // one is attached to the same listener.
  device->MoveTo(0xA1);
  device->Claim();
  Run(400);
  EXPECT_EQ(m_box.J1939().GetByAddress(0xA0), nullptr);
  EXPECT_EQ(m_box.GenericCount(), 1u);
  EXPECT_EQ(m_box.Generic(name), generic);
  EXPECT_EQ(generic->GetDeviceAddress(), 0xA1);
}

TEST_F(DetectionTest, ManufacturerEightDevices) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  auto known = Sensor(0xB0, MakeJ1939Name(8, 3, 0, 0, 3, 0, 0, 1));
  auto unknown = Sensor(0xB1, MakeJ1939Name(8, 3, 0, 0, 4, 0, 0, 2));
  Run(500);
  EXPECT_NE(m_box.Generic(MakeJ1939Name(8, 3, 0, 0, 3, 0, 0, 1)), nullptr);
  EXPECT_EQ(m_box.J1939().GetByAddress(0xB1), nullptr);
  EXPECT_EQ(lines.Count("Found unknown device: [MC=0x8, IG=0x3, VS=0x0, F=0x4, FI=0x0]"), 1u);
}

TEST_F(DetectionTest, TracerConfiguredOnItsFramesAndIdleAfterSilence) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  DH_ZB655Listener& tracer = m_box.Tracer(0);  // instance 1
  m_box.Readdress(Now(), 0);  // no tracer running: nothing happens
  auto frame = [&](std::initializer_list<uint8_t> bytes) {
    const CCANFrame f = testing_can::MakeFrame(0x18FFD5FC, bytes);
    unsigned sent = 0;
    m_sensors->router->Send(&f, 1, &sent);
  };
  frame({0x01, 0x10, 0x00});  // instance 1, a measurement
  Run(10);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerConfiguring);
  frame({0x01,        // instance 1
         0x03,        // software-version reply
         0x02, 0x07});  // version 0x0207
  Run(10);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerRunning);
  EXPECT_EQ(NotesFor(&tracer, kHandlerRunning), 1);
  Run(500);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerIdle);
  frame({0x01, 0x10, 0x00});
  Run(10);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerConfiguring);  // the version query starts again
}

TEST_F(DetectionTest, RunningTracerIsReaddressedAndReturnsToIdle) {
  // What the tracers' side of the bus hears from detection.
  struct Ear : CCANPortRxClient {
    std::vector<CCANFrame> heard;
    void OnFrameReceived(const CCANFrame& f) override { heard.push_back(f); }
    void OnPortStatus(const CCANPortStatus&) override {}
  } ear;
  m_sensors->router->AddClient(&ear);
  auto frame = [&](std::initializer_list<uint8_t> bytes, uint32_t id = 0x18FFD5FC) {
    const CCANFrame f = testing_can::MakeFrame(id, bytes);
    unsigned sent = 0;
    m_sensors->router->Send(&f, 1, &sent);
    Run(10);
  };
  auto lastCommand = [&]() { return std::vector<uint8_t>(ear.heard.back().data, ear.heard.back().data + ear.heard.back().length); };
  DH_ZB655Listener& tracer = m_box.Tracer(0);  // instance 1
  frame({0x01, 0x10, 0x00});  // instance 1, a measurement
  frame({0x01, 0x03, 0x02, 0x07});  // software-version reply
  ASSERT_EQ(tracer.GetHandlerState(), kHandlerRunning);

  m_box.Readdress(Now(), 0);
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerConfiguring);
  Run(10);
  EXPECT_EQ(ear.heard.back().id, kZB655CommandId);
  EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{0x00, 0x04}));  // serial number query
  frame({0x01, 0x04, 0x34, 0x12});  // instance 1, serial 0x1234
  EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{0x00, 0x83, 0x34, 0x12, 0x00}));  // member address 0
  frame({0x01, 0x83});  // acknowledged
  const uint32_t id8 = 0x1555555Cu * 8;
  EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{0x00, 0x99, uint8_t(id8), uint8_t(id8 >> 8), uint8_t(id8 >> 16),
                                                 uint8_t(id8 >> 24)}));  // new message identifier
  frame({0x00, 0x99}, 0x1555555C);  // acknowledged on the new identifier
  EXPECT_EQ(tracer.GetHandlerState(), kHandlerIdle);
  // The tracer now sends as instance 0: that listener picks it up.
  frame({0x00, 0x10, 0x00}, 0x1555555C);
  EXPECT_EQ(m_box.Tracer(2).GetHandlerState(), kHandlerConfiguring);
  m_sensors->router->RemoveClient(&ear);
}

TEST_F(DetectionTest, LocalNodeRules) {
  // Frames from an address that has not won are dropped except claims and claim requests; the
  // same claim again does not restart settling; nothing is sent without an own address.
  auto sensor = Sensor(0x70, Maker(144, 0, 5));
  Run(200);
  sensor->Claim();  // identical claim at 200 ms
  Run(60);          // settled at 250 ms all the same
  EXPECT_TRUE(m_box.J1939().GetByAddress(0x70)->HasWon());

  // A 9-byte broadcast: announcement of two packets, then packets 1 and 2.
  const uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  m_sensors->port->ClearSent();
  ASSERT_EQ(SendJ1939(&m_box.J1939(), Now(), 6, 0xFF10, 255, data, 9), 0);
  testing_can::CMemoryCANPort& port = *m_detection->port;
  const auto& out = port.Sent();
  ASSERT_GE(out.size(), 3u);
  const CCANFrame& cm = out[out.size() - 3];
  EXPECT_EQ(cm.id, 0x18ECFF00u | kOwnAddress);
  const uint8_t announce[8] = {32,          // broadcast announce
                               9, 0,        // total length
                               2,           // packets
                               255,         // reserved
                               0x10, 0xFF, 0x00};  // PGN 0xFF10, least significant first
  EXPECT_EQ(0, memcmp(cm.data, announce, 8));
  const uint8_t second[8] = {2,  // sequence number
                             8, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(out.back().id, 0x18EBFF00u | kOwnAddress);
  EXPECT_EQ(0, memcmp(out.back().data, second, 8));

  // To an unknown address or through the local node with more than 8 bytes: refused.
  EXPECT_EQ(SendJ1939(&m_box.J1939(), Now(), 6, 0xEF00, 0x33, data, 2), -1);
  m_box.SetOwnAddress({});
  EXPECT_EQ(SendJ1939(&m_box.J1939(), Now(), 6, 0xFF10, 255, data, 2), -1);
}

TEST_F(DetectionTest, AWinningAddressRemovesTheEarlierRemoteOfTheSameName) {
  auto first = Sensor(0x70, Maker(144, 0, 5));
  Run(300);
  ASSERT_TRUE(m_box.J1939().GetByAddress(0x70)->HasWon());
  first->silent = true;
  auto second = Sensor(0x71, Maker(144, 0, 5));  // the same device, now at another address
  Run(200);
  EXPECT_NE(m_box.J1939().GetByAddress(0x70), nullptr) << "the new claim has not settled yet";
  Run(100);
  EXPECT_EQ(m_box.J1939().GetByAddress(0x70), nullptr);
  ASSERT_NE(m_box.J1939().GetByAddress(0x71), nullptr);
  EXPECT_TRUE(m_box.J1939().GetByAddress(0x71)->HasWon());
}

TEST_F(DetectionTest, ASilentDeviceIsAskedThreeTimesAndDropped13sAfterItWon) {
  auto sensor = Sensor(0x70, Maker(144, 0, 5));
  int64_t wonAt = -1;
  for (int t = 0; t < 400 && wonAt < 0; t += 10) {
    Run(10);
    if (m_box.J1939().GetByAddress(0x70)->HasWon()) wonAt = Now();
  }
  ASSERT_GE(wonAt, 0);
  sensor->silent = true;
  m_detection->port->ClearSent();
  auto requests = [&] {
    int n = 0;
    for (const CCANFrame& f : m_detection->port->Sent())
      n += f.id == (0x18EA7000u | kOwnAddress) && f.length == 3 && f.data[0] == 0x00 && f.data[1] == 0xEE;
    return n;
  };
  Run(9900);
  EXPECT_EQ(requests(), 0);
  Run(200);  // 10.1 s
  EXPECT_EQ(requests(), 1);
  Run(2700);  // 12.8 s
  EXPECT_EQ(requests(), 3);
  EXPECT_NE(m_box.J1939().GetByAddress(0x70), nullptr);
  Run(300);  // 13.1 s
  EXPECT_EQ(m_box.J1939().GetByAddress(0x70), nullptr);
  EXPECT_EQ(requests(), 3);
}

TEST_F(DetectionTest, InstanceAndIdentityIncludeTheEcuInstance) {
  // ECU instance 1, function instance 2, manufacturer 0x500, function 0x20: a generic device whose
  // 11-bit manufacturer code overlaps the byte above it in the identity.
  const uint64_t generic = MakeJ1939Name(0x500, 3, 0, 0, 0x20, 2, 1, 9);
  auto other = Sensor(0x90, generic);
  // Class 4 at instance 1 * 256 + 0: the second listener of the pair.
  auto classFour = Sensor(0x91, MakeJ1939Name(139, 3, 0, 0, 144, 0, 1, 3));
  // Class 2 at instance 256: beyond the four listeners, dropped.
  auto classTwo = Sensor(0x92, MakeJ1939Name(139, 3, 0, 0, 136, 0, 1, 4));
  Run(500);
  DH_GenericListener* listener = m_box.Generic(generic);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->GetKind(), 11);
  EXPECT_EQ(listener->GetIdentity(), 0x1070020);  // ((((1 * 256) | 2) * 256 | 0x500) * 256) | 0x20
  EXPECT_EQ(m_box.Pair(4, 1).GetDeviceAddress(), 0x91);
  EXPECT_EQ(m_box.Pair(4, 1).GetIdentity(), ((((1 * 256) | 0) * 256 | 139) * 256) | 144);
  EXPECT_EQ(m_box.J1939().GetByAddress(0x92), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(m_box.ClassA(i).Devices().empty());
}

TEST_F(DetectionTest, SoftwareBelowTheMinimumFailsTheSensor) {
  struct Case {
    int application, loader;
    int state;
  };
  // The sensor runs application 0x0102 and loader 0x0304.
  const Case cases[] = {{0x0102, 0x0304, kHandlerRunning}, {0x0103, 0, kHandlerFailed}, {0, 0x0305, kHandlerFailed}};
  uint8_t address = 0x80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    DH_CrelvaneListener& listener = m_box.ClassA(1);
    listener.GetVersionCheck().SetMinimums(c.application, c.loader);
    auto sensor = Sensor(address, Maker(136, 1, address));
    Run(1800);
    EXPECT_EQ(listener.GetHandlerState(), c.state);
    sensor->silent = true;
    Run(14000);  // the silent sensor is dropped and the listener freed
    ASSERT_TRUE(listener.Devices().empty());
    ++address;
  }
}

TEST_F(DetectionTest, J1939ViewTraceLines) {
  TraceCategory* category = RegisterTraceCategory("DH.J1939", 1);
  SetTraceThreshold(category, 0);
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  const uint64_t name = Maker(144, 0, 5);
  auto sensor = Sensor(0x70, name);
  Run(300);
  const uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto frame = [&](uint32_t id, uint8_t length) {
    const CCANFrame f = testing_can::MakeFrame(id, {data[0], data[1], data[2], data[3], data[4], data[5], data[6],
                                                    data[7]});
    CCANFrame g = f;
    g.length = length;
    unsigned sent = 0;
    m_sensors->router->Send(&g, 1, &sent);
    Run(10);
  };
  frame(0x18FF1070, 8);
  ASSERT_EQ(SendJ1939(&m_box.J1939(), Now(), 6, 0xFF10, 255, data, 2), 0);
  m_box.SetOwnAddress({});
  frame(0x18FF1170, 3);  // nobody to receive it while detection has no address

  char won[80];
  std::snprintf(won, sizeof won, "Remote address won: Address 0x70, Name 0x%016llX",
                static_cast<unsigned long long>(name));
  const std::string expected[] = {
      won,
      "Rx: Pri 6, Source 0x70, Dest 0xFF, PGN 0x00FF10, Data 01 02 03 04 05 06 07 08",
      "Tx: Pri 6, Dest 0xFF, PGN 0x00FF10, Data 01 02",
      "Dropping 0x00FF11",
  };
  for (const std::string& text : expected) EXPECT_EQ(lines.Count(" D <DH.J1939> " + text + "\r\n"), 1u) << text;
  SetTraceThreshold(category, 1);
}

}  // namespace
