// The CAN bus listener on the test thread, which plays the I/O manager thread: a control-box stack
// on one node of a memory bus, scripted sensors on another, the driven program tick, and a fresh
// settings hive in which `PresentDevices` is kept from one run to the next.

#include "devices/iomanager/CanBusListener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManager.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/MemoryCANNetwork.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/ZB655OnTheBus.h"
#include "host/registry/Registry.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using testing_can::CSimulatedJ1939Sensor;
using testing_can::MakeJ1939Name;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class CTracerModeRequest : public CRequest {
 public:
  explicit CTracerModeRequest(LONG kind) : CRequest(kind, 0, 5000) {}
};

// One program run's settings object over the test's hive: the first validates, as start-up does.
class CRun {
 public:
  explicit CRun(bool validate) {
    m_registry.BuildSections(kNoMachineTypeGiven, false);
    if (validate) m_registry.ValidateEntries(false);
    SetApplicationRegistry(&m_registry);
  }
  ~CRun() { SetApplicationRegistry(nullptr); }
  CKelvorRegKey* Application() { return m_registry.GetMachineApplicationRegKey(); }
  CDeviceSet Present() { return Application()->GetDeviceSet(regid::MachineApplication::PresentDevices); }

 private:
  CRegistry m_registry;
};

class CanBusListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_listenerNode = &m_net.AddNode();
    m_sensorNode = &m_net.AddNode();
    NewRun(true);
  }
  // The next program run over the same hive.
  void NewRun(bool validate) {
    m_run.reset();
    m_run = std::make_unique<CRun>(validate);
  }
  void TearDown() override {
    m_listener.reset();
    m_pStack.reset();
    m_run.reset();
  }

  std::unique_ptr<CCanBusListener> MakeListener(CPresentDeviceFacts facts = {}) {
    return std::make_unique<CCanBusListener>([facts] { return facts; });
  }
  void Connect() {
    m_pStack =
        std::make_shared<CJ1939_ControlBoxHandlerStack>(m_listenerNode->router, 2, 0xF7, "", CSoftwareVersionRecord{});
    m_listener->Connect(m_pStack);
  }
  // 10 ms steps: frames delivered, then the heartbeat the listener takes on every epoch.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      m_clock.Advance(10);
      m_net.Epoch();
      m_net.Pump();
      m_listener->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now()));
      m_net.Pump();
    }
  }
  int64_t NowUs() const { return static_cast<int64_t>(m_clock.Now()) * 1000; }
  // A tracer listener (members in instance order 1, 2, 0) put into a state as its frames would.
  void SetTracer(int member, int state) { m_listener->GetControlBox().Tracer(member).SetState(NowUs(), state); }
  size_t Events(unsigned event) const {
    size_t n = 0;
    for (const CUIEvent& e : m_events.Messages()) n += static_cast<unsigned>(e.m_Event) == event;
    return n;
  }

  CTraceCapture m_trace;
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;  // the wait set's thread, never started
  CTemporaryHive m_hive;
  std::unique_ptr<CRun> m_run;
  testing_can::CMemoryCANNetwork m_net;
  testing_can::CMemoryCANNetwork::Node* m_listenerNode = nullptr;
  testing_can::CMemoryCANNetwork::Node* m_sensorNode = nullptr;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  std::unique_ptr<CCanBusListener> m_listener;
  CPublishedMessages<CUIEvent> m_events;
};

TEST_F(CanBusListenerTest, StartupPeriodHoldsBackChangesUntilTheComparisonWithThePreviousRun) {
  m_listener = MakeListener();
  EXPECT_EQ(m_trace.Count("CanBusListener: Startup period initiated."), 1u);
  Connect();
  ASSERT_TRUE(m_listener->IsStartupPeriodRunning());
  SetTracer(0, kHandlerRunning);  // instance 1 present within the period
  EXPECT_EQ(Events(CCanBusListener::kSonicTracerPresentEvent), 1u);
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 0u);
  // Stored at once, though nothing is announced yet.
  EXPECT_EQ(m_run->Present().ToText(), "((27, 26))");

  Run(11990);
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 0u);
  Run(20);
  EXPECT_FALSE(m_listener->IsStartupPeriodRunning());
  EXPECT_EQ(m_trace.Count("Detect Sensors: Startup period over, Old (), New ((27, 26))"), 1u);
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 1u);
  Run(100);  // compared once only
  EXPECT_EQ(m_trace.Count("Detect Sensors: Startup period over"), 1u);

  // After the period every present report and every absent report of a known device announces.
  SetTracer(1, kHandlerRunning);
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 2u);
  EXPECT_EQ(Events(CCanBusListener::kSonicTracerPresentEvent), 2u);
  SetTracer(1, kHandlerIdle);
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 3u);
  SetTracer(2, kHandlerConfiguring);  // absent, and never present: nothing
  EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent), 3u);
  EXPECT_EQ(m_run->Present().ToText(), "((27, 26))");
}

// Between inner managers the listener holds no stack: the start-up period ends without a comparison.
TEST_F(CanBusListenerTest, DisconnectingEndsTheStartupPeriodWithoutAComparison) {
  m_listener = MakeListener();
  Connect();
  ASSERT_TRUE(m_listener->IsStartupPeriodRunning());
  m_listener->Connect(nullptr);
  EXPECT_FALSE(m_listener->IsStartupPeriodRunning());
  for (int i = 0; i < 1300; ++i) {
    m_clock.Advance(10);
    m_listener->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now()));
  }
  EXPECT_EQ(m_trace.Count("Detect Sensors: Startup period over"), 0u);
  Connect();  // the next inner manager starts a new period
  EXPECT_TRUE(m_listener->IsStartupPeriodRunning());
}

TEST_F(CanBusListenerTest, TheNextRunComparesWithTheLastSetSeenAndAnnouncesOnlyADifference) {
  m_listener = MakeListener();
  Connect();
  SetTracer(0, kHandlerRunning);
  SetTracer(2, kHandlerRunning);  // instance 0
  m_listener.reset();             // shutting down reports the tracers idle: not an absence
  m_pStack.reset();
  NewRun(true);
  const CDeviceSet stored = m_run->Present();
  EXPECT_EQ(stored.ToText(), "((27, 26), (31, 26))");
  EXPECT_EQ(stored.begin()->m_nUniqueIdKind, 76);
  EXPECT_EQ(stored.begin()->m_nIdentity, 257);

  // The same tracers again: no announcement. One fewer: announced.
  for (bool same : {true, false}) {
    const size_t before = Events(CCanBusListener::kPresentDevicesChangedEvent);
    m_listener = MakeListener();
    Connect();
    SetTracer(0, kHandlerRunning);
    if (same) SetTracer(2, kHandlerRunning);
    Run(12010);
    EXPECT_EQ(Events(CCanBusListener::kPresentDevicesChangedEvent) - before, same ? 0u : 1u) << same;
    m_listener.reset();
    m_pStack.reset();
  }
  EXPECT_EQ(m_run->Present().ToText(), "((27, 26))");
}

TEST_F(CanBusListenerTest, AJ1939SensorHeardOnTheBusIsStoredWithItsAddressAndName) {
  m_listener = MakeListener();
  Connect();
  const uint64_t name = MakeJ1939Name(139, 3, 0, 0, 136, 1, 0, 77);  // class 2, instance code 1
  CSimulatedJ1939Sensor sensor(*m_sensorNode->router, 0x80, name);
  sensor.Claim();
  Run(1600);
  const CDeviceSet present = m_run->Present();
  ASSERT_EQ(present.size(), 1u);
  const CDeviceEntry& entry = *present.begin();
  EXPECT_EQ(entry.m_nDeviceCode, 12);  // blade slope: instance 1 in mask A
  EXPECT_EQ(entry.m_nModelCode, 15);
  EXPECT_EQ(entry.m_nUniqueIdKind, 30);
  EXPECT_EQ(entry.m_nIdentity, 2 * 256 + 1);
  EXPECT_EQ(static_cast<uint32_t>(entry.m_anIdentityWords[0]), static_cast<uint32_t>(name));
  EXPECT_EQ(static_cast<uint32_t>(entry.m_anIdentityWords[1]), static_cast<uint32_t>(name >> 32));
  EXPECT_EQ(entry.m_anIdentityWords[2], 0x80);

  // Disconnected (between inner managers): no frames reach the control box.
  m_listener->Connect(nullptr);
  EXPECT_FALSE(m_listener->IsStartupPeriodRunning());
}

// The set table: (type, instance code) and the facts against (unique-id kind, device, model).
TEST(PresentDeviceRules, TableOfCases) {
  CPresentDeviceFacts dozer;
  CPresentDeviceFacts excavator;
  excavator.m_nMachineType = 25;
  CPresentDeviceFacts mml3;
  mml3.m_nMastMountingLocation = 3;
  CPresentDeviceFacts mml2 = dozer;
  mml2.m_nMastMountingLocation = 2;
  CPresentDeviceFacts mainFall;
  mainFall.m_bHasMainFallSensor = true;
  CPresentDeviceFacts leftMast3 = mml3;
  leftMast3.m_nLeftMastType = 3;
  CPresentDeviceFacts rightMast3;
  rightMast3.m_nRightMastType = 3;
  struct Case {
    int type, instance;
    const CPresentDeviceFacts* facts;
    int kind, device, model;  // kind -1: no entry
  } cases[] = {
      {1, 0, &dozer, 75, 31, 26},    {1, 1, &dozer, 76, 27, 26},    {1, 2, &dozer, 77, 28, 26},
      {1, 3, &dozer, -1, 0, 0},      {2, 0, &excavator, 32, 2, 15}, {2, 1, &dozer, 30, 12, 15},
      {2, 33, &dozer, 30, 12, 15},   {2, 2, &dozer, 31, 13, 15},    {2, 3, &dozer, -1, 0, 0},
      {2, 3, &mainFall, 33, 1, 15},  {2, 3, &excavator, 33, 1, 15}, {2, 0, &dozer, -1, 0, 0},
      {3, 0, &excavator, 1, 20, 2},  {3, 1, &excavator, 2, 21, 2},  {3, 0, &mml3, 1, 17, 2},
      {3, 0, &dozer, 1, 16, 2},      {3, 1, &mml2, 1, 18, 2},       {3, 1, &dozer, 2, 18, 2},
      {3, 3, &dozer, 1, 19, 2},      {3, 2, &dozer, -1, 0, 0},      {4, 0, &excavator, 4, 25, 42},
      {4, 1, &excavator, 4, 26, 42}, {4, 0, &mml3, 4, 23, 42},      {4, 0, &dozer, 4, 22, 42},
      {4, 1, &dozer, 4, 24, 42},     {5, 0, &mml3, 51, 33, 8},      {5, 0, &dozer, 51, 32, 8},
      {5, 1, &dozer, 52, 34, 8},     {6, 0, &dozer, 78, 27, 27},    {6, 1, &dozer, 79, 28, 27},
      {7, 0, &mml3, 49, 40, 10},     {7, 0, &dozer, 49, 39, 10},    {7, 1, &dozer, 50, 41, 10},
      {8, 5, &dozer, 47, 14, 16},    {9, 0, &leftMast3, 48, 36, 9}, {9, 0, &rightMast3, 48, 37, 9},
      {9, 0, &dozer, 48, 35, 9},     {10, 0, &dozer, 53, 53, 40},   {11, 0, &dozer, 95, 68, 52},
      {12, 0, &dozer, -1, 0, 0},
  };
  for (const Case& c : cases) {
    CDetectedDevice device;
    device.m_nType = c.type;
    device.m_nIdentity = c.instance;
    device.m_nInstanceCode = c.instance;
    CDeviceEntry entry;
    const bool made = MakePresentDeviceEntry(device, *c.facts, &entry);
    EXPECT_EQ(made, c.kind != -1) << c.type << "/" << c.instance;
    if (!made) continue;
    EXPECT_EQ(entry.m_nUniqueIdKind, c.kind) << c.type << "/" << c.instance;
    EXPECT_EQ(entry.m_nDeviceCode, c.device) << c.type << "/" << c.instance;
    EXPECT_EQ(entry.m_nModelCode, c.model) << c.type << "/" << c.instance;
  }
  // The left mast rule needs MML 3 for its own sensor code; otherwise 35.
  CPresentDeviceFacts leftMastOnly;
  leftMastOnly.m_nLeftMastType = 3;
  CDetectedDevice receiver;
  receiver.m_nType = 9;
  CDeviceEntry entry;
  ASSERT_TRUE(MakePresentDeviceEntry(receiver, leftMastOnly, &entry));
  EXPECT_EQ(entry.m_nDeviceCode, 35);
  EXPECT_EQ(entry.m_anIdentityWords[2], -1);  // plain CAN: no address
}

TEST_F(CanBusListenerTest, TracerModeRequestsGiveTheModeToTheFirstConnectedTracerOrFail) {
  m_listener = MakeListener();
  Connect();
  CPublishedMessages<CResponse> responses;
  // No tracer connected: answered once, as failed, and nothing is sent.
  m_listenerNode->port->ClearSent();
  auto lonely = std::make_shared<const CTracerModeRequest>(54);
  m_listener->ProcessMessage(std::shared_ptr<const CRequest>(lonely));
  ASSERT_EQ(responses.All().size(), 1u);
  EXPECT_EQ(responses.All()[0]->m_dwRequestId, lonely->GetId());
  EXPECT_EQ(responses.All()[0]->m_lStatus, eResponseFailed);
  EXPECT_TRUE(lonely->GetTimeoutMessage()->IsCancelled());
  EXPECT_TRUE(m_listenerNode->port->Sent().empty());

  // Instance 2 connected: requests 54 to 56 are done and the tracer is readdressed.
  SetTracer(1, kHandlerRunning);
  for (LONG kind : {54, 55, 56}) {
    responses.Clear();
    m_listenerNode->port->ClearSent();
    auto request = std::make_shared<const CTracerModeRequest>(kind);
    m_listener->ProcessMessage(std::shared_ptr<const CRequest>(request));
    ASSERT_EQ(responses.All().size(), 1u) << kind;
    EXPECT_EQ(responses.All()[0]->m_lStatus, eResponseDone) << kind;
    EXPECT_FALSE(m_listenerNode->port->Sent().empty()) << kind;
    SetTracer(1, kHandlerRunning);  // back to running for the next mode
  }
  // Other kinds are not the listener's.
  responses.Clear();
  m_listener->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CTracerModeRequest>(57)));
  EXPECT_TRUE(responses.All().empty());
}

TEST_F(CanBusListenerTest, ASetSideRequestMovesTheConnectedTracerToThatSide) {
  m_listener = MakeListener();
  Connect();
  testing_zb655::CZB655OnTheBus tracer(*m_sensorNode);
  auto measureFor = [&](int ms) {
    for (int t = 0; t < ms; t += 50) {
      tracer.Measure();
      Run(50);
    }
  };
  measureFor(300);
  ASSERT_EQ(m_run->Present().ToText(), "((31, 26))");  // found on its factory identifier

  CPublishedMessages<CResponse> responses;
  for (const auto& [kind, side, present] :
       {std::tuple{LONG{54}, 1, "((27, 26))"}, std::tuple{LONG{55}, 2, "((28, 26))"}}) {
    auto request = std::make_shared<const CTracerModeRequest>(kind);
    m_listener->ProcessMessage(std::shared_ptr<const CRequest>(request));
    ASSERT_EQ(responses.Count(), kind == 54 ? 1u : 2u);
    EXPECT_EQ(responses.Last()->m_dwRequestId, request->GetId());
    EXPECT_EQ(responses.Last()->m_lStatus, eResponseDone);
    // Serial number, member address with that serial, then the new identifier.
    measureFor(600);
    EXPECT_EQ(tracer.m_tracer.m_uIdentifier, side) << kind;
    EXPECT_EQ(tracer.m_tracer.m_nMemberAddress, side) << kind;
    EXPECT_EQ(m_run->Present().ToText(), present) << kind;
  }
}

TEST_F(CanBusListenerTest, ADamagedStoredSetReadsAsWhatDecodesAndIsReplaced) {
  CDeviceEntry tracer(27, 26, 257, 76);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const char* previous;
  };
  std::vector<BYTE> truncated = {40, 0, 0, 0};
  truncated.resize(4 + 40 + 13, 0xEE);
  std::memcpy(truncated.data() + 4, &tracer, sizeof tracer);
  const Case cases[] = {
      {"too short", {1, 2}, "()"},
      {"wrong record size", {41, 0, 0, 0, 1, 2, 3, 4}, "()"},
      {"a record and a fragment", truncated, "((27, 26))"},
  };
  for (const Case& c : cases) {
    m_run.reset();
    {
      CRun writer(true);
      const std::string path = writer.Application()->GetRegistryPath();
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
      DWORD type = 0;
      ASSERT_EQ(RegQueryValueEx(key, "PresentDevices", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
      EXPECT_EQ(RegSetValueEx(key, "PresentDevices", 0, type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    NewRun(false);  // read as stored, not repaired by validation
    m_trace.Clear();
    m_listener = MakeListener();
    Connect();
    EXPECT_EQ(m_listener->GetPreviousSet().ToText(), c.previous) << c.what;
    Run(12010);
    EXPECT_EQ(m_trace.Count(std::string("Old ") + c.previous + ", New ()"), 1u) << c.what;
    m_listener.reset();
    m_pStack.reset();
    NewRun(false);
    EXPECT_EQ(m_run->Present().ToText(), "()") << c.what;  // replaced by a good value
  }
}

}  // namespace
