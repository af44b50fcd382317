// The KWOBL dozer manager on the test thread, which plays the I/O manager thread: the design data
// it sends the K7W3 controller on the CAN bus for each offsets reading, and only from fresh input;
// the offsets sample on the hub; its sensor set and statuses; its signed supervision of the error;
// the measure-up requests and the broadcasts it lets through.

#include "Kelvor/control/GNCManagerDozerKWOBL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/control/KWOBLMachineMeasureUp.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionDozerKWOBL.h"
#include "gnc/SE_Dozer_KWOBL.h"
#include "gnc/SensorDataHub.h"

namespace {

using testing_dozer::CDozerManagerBench;
using CLatestPosition = KeepLatestMessage::GetLatest<CMachinePosition>;
using CAutoEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
constexpr double kPi = 3.14159265358979323846;

// Records what the manager asks of the measure-up object.
class CRecordingMeasureUp : public CKWOBLMachineMeasureUpTTT {
 public:
  void OnConfigurationChange(unsigned event) override { m_vecChanges.push_back(event); }
  void OnParInfoEditData(const CParInfoEditData& data) override { m_vecBroadcasts.push_back(data.m_bySource); }
  void RequestParameterInfoRange(int first, int last) override { m_vecRanges.emplace_back(first, last); }
  void Tick(DWORD now) override { m_vecTicks.push_back(now); }
  // Hands out a settable address, so a test can play a controller that has claimed one or has not.
  BYTE GetControllerAddress() const override { return m_byAddress; }

  BYTE m_byAddress = 0x2A;
  std::vector<unsigned> m_vecChanges;
  std::vector<BYTE> m_vecBroadcasts;
  std::vector<std::pair<int, int>> m_vecRanges;
  std::vector<DWORD> m_vecTicks;
};

class CTestKWOBL : public CGNCManager_Dozer_KWOBL {
 public:
  using CGNCManager_Dozer_KWOBL::CGNCManager_Dozer_KWOBL;
  // Writes the inherited limits directly, so a test need not go through the settings that normally
  // supply them.
  void SetLimits(double onGrade, double outOfRange) {
    m_dOnGradeThreshold = onGrade;
    m_dMaximumControlsDeviation = outOfRange;
  }
  int GetSensorStatus(int index) const { return GetStatusPublisher().GetSensorStatus(index); }
};

// Builds a manager on a simulated bus and clock, with a recording measure-up object in place of
// the real one. Inputs go in through the position record, the plane message and the device sinks;
// results are read from the sent CAN frames, the hub and the recorder.
class DozerKWOBLManagerTest : public ::testing::Test {
 public:
  DozerKWOBLManagerTest() {
    // The factory must be replaced before the manager is made, because the manager's constructor
    // asks it for the measure-up object. The previous factory is kept for the destructor.
    m_previousFactory =
        SetKWOBLMeasureUpFactory([this](CJ1939_ControlBoxHandlerStack&, CK7W3CrelvaneCANDeviceHandler*) {
          m_pMeasureUp = std::make_shared<CRecordingMeasureUp>();
          return m_pMeasureUp;
        });
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    // The assembly with the K7W3 controller.
    m_bench.m_handlers.clear();
    CGNCDeviceFacts facts;
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    // The devices are rebuilt on the emptied handler list, and before Make, since the manager
    // looks up its controller handler while it is being constructed.
    m_bench.m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_bench.m_controlBox, m_bench.m_inner,
                                                       m_bench.m_handlers, CDeviceSet{{54, 20, 1, 23}}, facts);
    m_bench.m_bench.Run(300);  // the display's address claim completes
    m_pManager = m_bench.Make<CTestKWOBL>();
    // Wired by hand because the fixture does not start the manager; without this call the readings
    // given to the sinks would reach no handler.
    m_pManager->BindSensorData();
    // Drops the frames of the start-up phase, so that they cannot mix with those a test looks at.
    m_bench.m_bench.TakeSent();
  }
  ~DozerKWOBLManagerTest() override {
    // The latest-position record is static and outlives the fixture; left filled, it would give
    // the next test a position it never set.
    CLatestPosition::GetRecord() = {};
    // The installed factory captures this fixture, so it has to be replaced before the fixture is
    // gone.
    SetKWOBLMeasureUpFactory(std::move(m_previousFactory));
  }

  // A position at (x, y) heading h, kept as the latest now.
  void KeepPosition(double x, double y, double h) {
    auto position = std::make_shared<CMachinePosition>(m_bench.m_clock.Now());
    position->CentrePosition = {x, y, 100};
    position->MachOrientation = h;
    CLatestPosition::GetRecord().m_pMessage = std::move(position);
    // The record carries a tick of its own beside the message; both are set to now, so the
    // position starts with age zero.
    CLatestPosition::GetRecord().m_dwTick = m_bench.m_clock.Now();
  }
  // A kind-1 plane through (0, 0, z) with the given (not necessarily unit) normal, made now.
  void SendPlane(double z, C3DCoord normal, int kind = 1) {
    // The time stamp comes from the test clock, so advancing that clock afterwards is what makes
    // the plane old.
    auto plane = std::make_shared<CDesignPlaneParameters>(m_bench.m_clock.Now());
    plane->m_nResult = kind;
    plane->m_point = {0, 0, z};
    plane->m_normal = normal;
    m_pManager->ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>(std::move(plane)));
  }
  void Offsets(BYTE echo) {
    CVZQDynamicOffsets reading;
    // In milliseconds; the hub sample is expected at 12.345 s.
    reading.m_dwTimeStamp = 12345;
    reading.m_byEcho = echo;
    reading.m_aVectors[2] = {1.0, 2.0, -0.5};
    reading.m_adValues[0] = 0.01;
    reading.m_adValues[1] = -0.02;
    // Delivered through the sink, so the wiring made by BindSensorData is exercised along with the
    // handler.
    m_bench.m_pDevices->Sinks().VZQDynamicOffset.OnData(reading);
  }
  std::vector<CCANFrame> DesignFrames() {
    return m_bench.m_bench.TakeSentWithPgn(CK7W3CrelvaneCANDeviceHandler::kDesignDataPgn);
  }
  // Bytes 1 to 3, low byte first; the shifts bind tighter than the ors.
  static uint32_t Elevation(const CCANFrame& f) { return f.data[1] | f.data[2] << 8 | f.data[3] << 16; }
  // Two bytes, low byte first, in steps of 0.004 degrees from -131.072. The raw value 0x8000 is
  // 32768, and 32768 x 0.004 = 131.072, so it stands for zero.
  static double Degrees(const CCANFrame& f, int at) { return (f.data[at] | f.data[at + 1] << 8) * 0.004 - 131.072; }
  std::vector<int> AutoEvents() const {
    std::vector<int> events;
    for (const auto& message : m_events.All()) events.push_back(static_cast<int>(message->GetEvent()));
    return events;
  }

  // Declared first and therefore destroyed last: the manager refers to the bench's devices and
  // buses and has to go before them.
  CDozerManagerBench m_bench{38};
  CKWOBLMeasureUpFactory m_previousFactory;
  std::shared_ptr<CRecordingMeasureUp> m_pMeasureUp;
  std::unique_ptr<CTestKWOBL> m_pManager;
  CPublishedMessages<CAutoEvent> m_events;
};

TEST_F(DozerKWOBLManagerTest, DesignDataOfTheLevelAndTheNorthRisingPlaneByteForByte) {
  // About 5.71 degrees, the angle of a 10% slope.
  const double rise = std::atan(0.1) * 180 / kPi;
  struct Case {
    const char* what;
    C3DCoord normal;
    double x, y, heading;
    uint32_t elevation;  // (z + 8388.608) x 1000
    double mainfall, crossSlope;
  } const cases[] = {
      {"level, heading 0", {0, 0, 1}, 3, 7, 0, 8488608, 0, 0},
      {"level, heading 1", {0, 0, 1}, -20, 4, 1.0, 8488608, 0, 0},
      {"10% north, heading 0", {0, -0.1, 1}, 0, 10, 0, 8489608, rise, 0},
      {"10% north, heading pi/2", {0, -0.1, 1}, 5, -10, kPi / 2, 8487608, 0, rise},
  };
  // Elevations by hand: on the plane rising north, y = 10 lies 1 m above the 100 m point, so 101 m
  // is sent as (101 + 8388.608) x 1000 = 8489608; y = -10 gives 99 m and 8487608. Facing pi/2 on
  // that plane, the rise lies across the machine, so it moves from mainfall to cross slope.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendPlane(100, c.normal);
    KeepPosition(c.x, c.y, c.heading);
    Offsets(0x5A);
    const auto frames = DesignFrames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].length, 8);
    EXPECT_EQ(frames[0].data[0], 0x5A);  // the reading's echo byte, unchanged
    EXPECT_EQ(Elevation(frames[0]), c.elevation);
    // Rounding to the 0.004 degree step can cost 0.002; the tolerance is just above that.
    EXPECT_NEAR(Degrees(frames[0], 4), c.mainfall, 0.0021);
    EXPECT_NEAR(Degrees(frames[0], 6), c.crossSlope, 0.0021);
  }
  // The level plane's slopes are exactly the field's zero.
  SendPlane(100, {0, 0, 1});
  Offsets(1);
  const auto frames = DesignFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[4], 0x00);
  EXPECT_EQ(frames[0].data[5], 0x80);
  EXPECT_EQ(frames[0].data[6], 0x00);
  EXPECT_EQ(frames[0].data[7], 0x80);
}

TEST_F(DozerKWOBLManagerTest, StaleOrIncompleteInputSendsNoDesignDataButTheSampleIsPublished) {
  std::vector<double> times;
  // Listens under the manager's own offsets id, the same id its sensor record carries.
  auto listener = GNC::CSensorDataHub<GNC::CSensorDataQDMRDynamicOffsets>::Connect(
      [&times](const GNC::CSensorDataQDMRDynamicOffsets& s) { times.push_back(s.m_dTime); },
      m_pManager->GetDynamicOffsetsId());
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and get the fixture
    // as an argument.
    void (*arrange)(DozerKWOBLManagerTest&);
  } const cases[] = {
      {"no plane yet", [](DozerKWOBLManagerTest& t) { t.KeepPosition(0, 0, 0); }},
      {"no position",
       [](DozerKWOBLManagerTest& t) {
         t.SendPlane(100, {0, 0, 1});
         // The case before left a position in the record, so it has to be emptied here.
         CLatestPosition::GetRecord() = {};
       }},
      {"position 500 ms old",
       [](DozerKWOBLManagerTest& t) {
         t.KeepPosition(0, 0, 0);
         // The plane is sent after the advance, so it is fresh while the position is exactly 500
         // ms old, the first age that is refused.
         t.m_bench.m_clock.Advance(500);
         t.SendPlane(100, {0, 0, 1});
       }},
      {"plane 1000 ms old",
       [](DozerKWOBLManagerTest& t) {
         t.SendPlane(100, {0, 0, 1});
         // The reverse order: the plane ages by exactly 1000 ms and the position is made
         // afterwards.
         t.m_bench.m_clock.Advance(1000);
         t.KeepPosition(0, 0, 0);
       }},
      {"vertical plane",
       [](DozerKWOBLManagerTest& t) {
         // A z of 1e-10 is below the 1e-9 minimum though not zero, so the threshold itself is
         // tested and not just a division by zero.
         t.SendPlane(100, {1, 0, 1e-10});
         t.KeepPosition(0, 0, 0);
       }},
      {"plane of kind 2",
       [](DozerKWOBLManagerTest& t) {
         t.SendPlane(100, {0, 0, 1}, 2);
         t.KeepPosition(0, 0, 0);
       }},
      {"position without heading",
       [](DozerKWOBLManagerTest& t) {
         t.SendPlane(100, {0, 0, 1});
         t.KeepPosition(0, 0, 1e308);
       }},
      {"position without centre",
       [](DozerKWOBLManagerTest& t) {
         t.SendPlane(100, {0, 0, 1});
         t.KeepPosition(1e308, 0, 0);
       }},
  };
  // The cases share one manager and run in order. The one without a plane must stay first, because
  // later cases leave a plane held in the manager.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    times.clear();
    c.arrange(*this);
    Offsets(7);
    EXPECT_TRUE(DesignFrames().empty());
    // One sample per reading even though nothing went to the controller: publication does not
    // depend on the design-data checks.
    ASSERT_EQ(times.size(), 1u);
    EXPECT_DOUBLE_EQ(times[0], 12.345);
  }
  const GNC::CSensorDataQDMRDynamicOffsets* sample =
      GNC::CSensorDataHub<GNC::CSensorDataQDMRDynamicOffsets>::Latest(m_pManager->GetDynamicOffsetsId());
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->m_offsets[2].y, 2.0);
  EXPECT_EQ(sample->m_dPitch, 0.01);
  EXPECT_EQ(sample->m_dRoll, -0.02);
  // The listener holds a reference to the local vector, so it must be disconnected before the test
  // returns.
  GNC::CSensorDataHub<GNC::CSensorDataQDMRDynamicOffsets>::Disconnect(listener);
}

TEST_F(DozerKWOBLManagerTest, StatusesAndTheOnlySensorSetHandedToTheEngine) {
  EXPECT_EQ(m_pManager->GetSensorStatus(0), 1);
  EXPECT_EQ(m_pManager->GetSensorStatus(CGNC_3D_System::kPositioningIndex), 3);
  m_pManager->ConfigureValves();
  m_pManager->ConfigureValves();  // records are replaced, not repeated
  const auto& sensors = m_pManager->GetKWOBLSet().m_vecSensors;
  ASSERT_EQ(sensors.size(), 3u);
  EXPECT_EQ(sensors[0].m_nId, static_cast<int>(m_pManager->GetLeftSlot().m_nSensorId));
  EXPECT_EQ(sensors[0].m_nKind, 0);
  EXPECT_EQ(sensors[1].m_nId, static_cast<int>(m_pManager->GetTravelDirectionId()));
  EXPECT_EQ(sensors[1].m_nKind, 1);
  EXPECT_EQ(sensors[2].m_nId, static_cast<int>(m_pManager->GetDynamicOffsetsId()));
  EXPECT_EQ(sensors[2].m_nKind, 2);
  EXPECT_TRUE(m_pManager->GetBodySet().m_vecSensors.empty());  // the 3D declarations are not made

  // The whole rebuild makes the estimating engine from that set alone.
  m_pManager->Reinitialise();
  ASSERT_NE(m_pManager->GetEngine(), nullptr);
  EXPECT_TRUE(m_pManager->GetEngine()->IsInitialised());
  const auto* definition = dynamic_cast<const GNC::CMachineDefinitionDozerKWOBL*>(m_pManager->GetMachineDefinition());
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->m_vecImplements.size(), 1u);
  // Number 0 is the number m_kwoblSet is created with; as the sole implement it shows that no body
  // or blade set was added beside it.
  EXPECT_EQ(definition->m_vecImplements[0].m_nNumber, 0);
  EXPECT_EQ(definition->m_vecImplements[0].m_vecSensors.size(), 3u);
}

TEST_F(DozerKWOBLManagerTest, SignedOutOfRangeAndOnGrade) {
  m_pManager->SetLimits(0.02, 0.3);
  // Automatics configured and active; without an active axis neither limit would apply.
  m_bench.Controls().Allow(5, 5);
  m_pManager->UpdateDeviationInterlock(-2.0);  // below grade: neither off grade nor out of range
  EXPECT_FALSE(m_pManager->IsOutOfRange());
  EXPECT_TRUE(m_pManager->IsOnGrade());
  EXPECT_TRUE(AutoEvents().empty());
  // 2.0 exceeds both 0.02 and 0.3, so the grade state and the range state change together.
  m_pManager->UpdateDeviationInterlock(2.0);
  EXPECT_TRUE(m_pManager->IsOutOfRange());
  EXPECT_FALSE(m_pManager->IsOnGrade());
  EXPECT_EQ(AutoEvents(), (std::vector<int>{3}));
  EXPECT_EQ(m_bench.Controls().m_vecLargeError, (std::vector<bool>{true}));
  m_pManager->UpdateDeviationInterlock(1e308);  // absent: nothing changes
  EXPECT_TRUE(m_pManager->IsOutOfRange());
  // The error stays at 2.0 on the next call, so leaving automatic is what ends the out-of-range
  // state, and the two further events follow from that.
  m_bench.Controls().Allow(5, 0);  // out of automatic: the limits do not apply
  m_pManager->UpdateDeviationInterlock(2.0);
  EXPECT_FALSE(m_pManager->IsOutOfRange());
  EXPECT_EQ(AutoEvents(), (std::vector<int>{3, 2, 4}));
}

TEST_F(DozerKWOBLManagerTest, MeasureUpRequestsBroadcastsAndEvents) {
  // Type 5 asks for parameters 1 to 17 each time it arrives; other types ask nothing.
  auto& machineType = m_bench.m_pDevices->Sinks().MachineType;
  machineType.OnData(static_cast<EDetectedMachineType>(5));
  machineType.OnData(static_cast<EDetectedMachineType>(4));
  machineType.OnData(static_cast<EDetectedMachineType>(5));
  EXPECT_EQ(m_pMeasureUp->m_vecRanges, (std::vector<std::pair<int, int>>{{1, 17}, {1, 17}}));

  // Broadcasts only from the controller's claimed address, none while it is not known.
  auto& broadcasts = m_bench.m_pDevices->Sinks().ParameterEditBroadcast;
  broadcasts.OnData({0x2A, 1, 3});
  // A source other than 0x2A is dropped.
  broadcasts.OnData({0x33, 1, 3});
  // The next broadcast carries this same null address as its source, so a bare comparison of the
  // two would let it through.
  m_pMeasureUp->m_byAddress = J1939::kNullAddress;
  broadcasts.OnData({J1939::kNullAddress, 1, 3});
  EXPECT_EQ(m_pMeasureUp->m_vecBroadcasts, (std::vector<BYTE>{0x2A}));

  m_pManager->RunControlCycle(m_bench.m_clock.Now());
  EXPECT_EQ(m_pMeasureUp->m_vecTicks, (std::vector<DWORD>{m_bench.m_clock.Now()}));
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  // The manager passes the number on unchanged, after its base class has handled the message.
  m_pManager->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(10), 0}));
  EXPECT_EQ(m_pMeasureUp->m_vecChanges, (std::vector<unsigned>{10}));
}

TEST_F(DozerKWOBLManagerTest, TheFactoryMakesItForTheKWOBLDozer) {
  auto factory = CGNCManagerBase::GetManagerFactory(1);
  ASSERT_NE(factory, nullptr);
  auto manager = factory->Create(m_bench.m_inner, m_bench.m_bench.m_controlBox, m_bench.m_pDevices.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetClassName(), "class CGNCManager_Dozer_KWOBL");
  // The log line would appear if the factory had no manager for this machine; its absence is
  // checked along with the class name.
  EXPECT_FALSE(m_bench.Log().Contains("is not built"));
}

// The controller is told it runs on a KWOBL TTT: machine kind 2 in the indication.
TEST_F(DozerKWOBLManagerTest, TheControllersIndicationNamesTheKWOBLTTT) {
  using CLatestID = SubscribeMessage::GetLatest<CK7W3SoftwareID>;
  // Placed straight into the static record, as if the controller had already reported its
  // software.
  CLatestID::GetRecord().m_pMessage = std::make_shared<const CK7W3SoftwareID>("GP_UI=1*");
  m_bench.m_inner.GetPositionStatusPublisher().ForcePublication();
  // A forced publication and one full period make the status due; frames sent up to then are
  // dropped, so the one counted below comes from the control cycle.
  m_bench.m_clock.Advance(CPositionStatusPublisher::kPeriodMs);
  m_bench.m_bench.TakeSent();
  m_pManager->RunControlCycle(GetCurrentTickCount());
  const auto frames = m_bench.m_bench.TakeSentWithPgn(CMachineInterfaceDeviceHandler::kIndicationPgn);
  // Emptied before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // leave the record filled for later tests.
  CLatestID::GetRecord() = {};
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].length, 2);
  // The low two bits hold the machine kind, so the mask keeps the other bits of the byte out of
  // the comparison.
  EXPECT_EQ(frames[0].data[0] & 3, 2);
}

}  // namespace
