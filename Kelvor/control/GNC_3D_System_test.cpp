// The 3D blade control system inside a minimal manager on the test thread, which plays the I/O
// manager thread: the positioning status over one and two receivers and the total station, epoch
// pairing, speeds, the travel direction, the sensor declarations and guidance points, the offline
// design's plane and age, and the baseline test setting.

#include "Kelvor/control/GNC_3D_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/FixedSwitchInputs.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/GPSInfo.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/GPSPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/QYJPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/SensorData3D.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// Marks an absent coordinate or guidance point. It is a finite double, so EXPECT_EQ and
// EXPECT_DOUBLE_EQ match it exactly, which a NaN would never do.
constexpr double kNone = 1e308;
// In metres. The blade tips lie at plus and minus half of it, so at -2 and 2, and the expected
// guidance points and sensor positions are built from that half.
constexpr double kBladeWidth = 4.0;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// Joins the manager base and the 3D system in one object. The 3D system's methods take the manager
// they work for as an argument, which is why tests pass the object to its own methods, as in
// OnReceiverPosition(record, manager).
class CTest3DManager : public CGNCManagerBase, public CGNC_3D_System {
 public:
  CTest3DManager(CIOManagerGNC& io, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices)
      : CGNCManagerBase(io, stack, devices), CGNC_3D_System(kBladeWidth) {}

  // Starts nothing: the control cycle runs only when a test calls RunControlCycle, at the clock
  // time the test has set.
  void Start() override {}
  DWORD GetCyclePeriodMs() const override { return 100; }
  void BindSensorData() override { CGNC_3D_System::BindSensorData(*this); }
  using CGNCManagerBase::RefreshSettingsSnapshot;  // what each I/O manager heartbeat does
  // Both bases define this method, so each call is qualified; the base part runs first and both
  // parts see the same time.
  void RunControlCycle(DWORD now) override {
    CGNCManagerBase::RunControlCycle(now);
    CGNC_3D_System::RunControlCycle(now);
  }
  // Notes the code before handing it on. The map keeps just the last code per index, so a test
  // sees the final status and not how often it was set.
  void SetSensorStatus(int index, int status) override {
    m_statuses[index] = status;
    CGNCManagerBase::SetSensorStatus(index, status);
  }
  // Answers -1 for an index that was never set, which keeps "no status given" apart from the real
  // codes; the total station test depends on that after clearing the map.
  int Status(int index) const {
    const auto found = m_statuses.find(index);
    return found == m_statuses.end() ? -1 : found->second;
  }
  // Replaces an engine made earlier, and the new one starts without the offline design, so
  // InstallDesign has to follow each call. The callback drops whatever the engine reports.
  void MakeEngine() {
    m_pEngine = std::make_unique<GNC::CEngine>(0.1, 50, GetTimeSource(), [](int, const std::string&) {});
  }
  const CQYJSensorData& LastTotalStationReading() const { return m_lastTotalStationReading; }

  std::map<int, int> m_statuses;
};

// A GNSS position record of a receiver.
CGPSPositionData Position(int kind, DWORD time, int type, BYTE epoch, WORD accuracy = 20, C3DCoord at = {0, 0, 0}) {
  // The one time argument serves as both the record's time stamp and the receiver time. Tests
  // about late or replayed positions overwrite m_dwReceiverTime afterwards to pull the two apart.
  CGPSPositionData d(kind, eSensorDataValid, time);
  d.m_dwReceiverTime = time;  // a live receiver's time advances with every epoch
  d.m_nQuality = type;
  d.m_bEpochCounter = epoch;
  // One value fills both error estimates, so neither axis can pass an accuracy check that the
  // other fails.
  d.m_wErrorEstimate1 = accuracy;
  d.m_wErrorEstimate2 = accuracy;
  d.m_position = at;
  return d;
}

// Collects the samples published under one sensor id. The callback captures this, so a recorder
// must stay where it was constructed and must not be copied or moved.
template <class T>
struct CHubRecorder {
  explicit CHubRecorder(uint32_t id) : m_listener(id, [this](const T& sample) { m_vecSamples.push_back(sample); }) {}
  // Declared before the listener on purpose: members are built in order and destroyed in reverse,
  // so the vector exists before the first sample can arrive and outlives the listener that writes
  // to it.
  std::vector<T> m_vecSamples;
  GNC::CSensorListener<T> m_listener;
};

// Tests write the settings they need, call Make, then feed records and move m_clock by hand.
// Nothing advances time on its own, so limits can be checked to the millisecond.
class GNC3DSystemTest : public ::testing::Test {
 protected:
  enum EReceivers { eNoReceiver, eOneReceiver, eTwoReceivers, eTotalStation };

  GNC3DSystemTest() {
    m_pPort->Open();
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    // Clears state that the class keeps beyond the life of one manager; otherwise a test's outcome
    // could depend on the tests run before it in the same process.
    CGNC_3D_System::ResetProcessWideState();
    m_fakes.Machine().m_b3DSystem = true;
  }
  ~GNC3DSystemTest() override {
    // The manager goes first because it was given a raw pointer to the devices. The explicit order
    // also clears the handler list before the devices go, where plain member destruction would
    // take the devices first.
    m_pManager.reset();
    m_handlers.clear();
    m_pDevices.reset();
  }

  // The machine's positioning sensors, then a fresh manager with Initialise done.
  CTest3DManager& Make(EReceivers receivers) {
    // Drops the previous set in the same order as the destructor, so a reference returned by an
    // earlier Make is dangling from here on. Settings that Initialise should pick up have to be in
    // the registry before this call.
    m_pManager.reset();
    m_handlers.clear();
    m_pDevices.reset();
    CDeviceSet records;
    // This is a type and not a count of receivers: one receiver gives 2, two receivers give 1, the
    // total station 3, and no sensor leaves 0.
    int mastSensor = 0;
    switch (receivers) {
      case eNoReceiver: break;
      case eOneReceiver:
        records = CDeviceSet{{16, 2, 1, 1}};
        mastSensor = 2;
        break;
      case eTwoReceivers:
        records = CDeviceSet{{16, 2, 1, 1}, {18, 2, 1, 2}};
        mastSensor = 1;
        break;
      case eTotalStation:
        records = CDeviceSet{{53, 4, 1, 8}};
        mastSensor = 3;
        break;
    }
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, mastSensor);
    CGNCDeviceFacts facts;
    facts.m_config.m_nMachineType = 23;
    facts.m_config.m_nSystemType = 12;
    facts.m_config.m_requirement = [](int) { return 2; };
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(true);
    // The devices must exist before the manager, which takes a raw pointer to them, and the sensor
    // type above must be in the registry before Initialise runs.
    m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_controlBox, m_io, m_handlers, records, facts);
    m_pManager = std::make_unique<CTest3DManager>(m_io, m_bench.m_controlBox, m_pDevices.get());
    m_pManager->Initialise(*m_pManager);
    return *m_pManager;
  }
  // OnReceiverPosition is not told a side; the record's kind names the receiver. Reading the kind
  // from the manager's own slot keeps the tests in step with the side each receiver was assigned
  // to. Needs a manager from Make.
  int LeftKind() const { return m_pManager->GetLeftSlot().m_position.GetKind(); }
  int RightKind() const { return m_pManager->GetRightSlot().m_position.GetKind(); }
  // Both receivers deliver the same epoch every 100 ms, 5 ms apart (the right one first unless
  // told), from epoch `first` on.
  void FeedPairs(int count, BYTE first, bool leftFirst = false) {
    for (int i = 0; i < count; ++i) {
      // The cast wraps as the one-byte counter does: starting at 252, the fifth pair (i = 4) gives
      // 256, which becomes epoch 0.
      const BYTE epoch = static_cast<BYTE>(first + i);
      // The clock moves once per pair, so the later record of the pair is stamped 5 ms ahead of
      // it.
      m_clock.Advance(100);
      const CGPSPositionData left = Position(LeftKind(), m_clock.Now() + (leftFirst ? 0 : 5), 6, epoch);
      const CGPSPositionData right = Position(RightKind(), m_clock.Now() + (leftFirst ? 5 : 0), 6, epoch);
      // The record with the earlier stamp is delivered first, so arrival order and time order
      // agree whichever side leads.
      m_pManager->OnReceiverPosition(leftFirst ? left : right, *m_pManager);
      m_pManager->OnReceiverPosition(leftFirst ? right : left, *m_pManager);
    }
  }

  // Declared first, so it is constructed before the other members and destroyed after them. Times
  // are in milliseconds.
  CDrivenTickClock m_clock{100000};
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry{23};
  CRegisteredVerticalGuidanceFakes m_fakes;
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  CIOManagerGNC m_io{m_pPort, false, 64, nullptr};
  CGNCDeviceHandlerList m_handlers;
  std::unique_ptr<CGNCDevices> m_pDevices;
  std::unique_ptr<CTest3DManager> m_pManager;
};

// ---- Positioning status ----

TEST_F(GNC3DSystemTest, PositioningStatusFromThePositionTypes) {
  struct Case {
    const char* what;
    EReceivers receivers;
    int left, right;  // position types; the right one only with two receivers
    // 4095 is the value for an unknown accuracy, and it fails the check even with a fixed
    // position.
    WORD accuracy;    // mm, both receivers, both axes
    // 0 is fine, 1 medium and 2 coarse. An estimate of 60 mm gives code 47 in medium mode, whose
    // limit is 50 mm, and code 1 in coarse mode. The estimate alone does not decide: a float
    // position claiming 10 mm still gives 47 in fine mode.
    int accuracyMode;
    bool sbas;
    // 0 is a full receiver, 1 location-RTK, and 2 a mode that is refused even with an accepted
    // configuration and a body-mounted antenna.
    DWORD leftMode, rightMode;  // location-RTK modes
    // Exists for the left receiver only; a right receiver in location-RTK mode gives 37 in the
    // table's case without any such exception.
    bool accepted;              // the left receiver's location-RTK configuration
    // Decides between codes 37 and 38 for a refused location-RTK position: 37 with the antenna on
    // the blade, 38 on the body.
    bool bodyMounted;
    // 1 means positioning is good. With two receivers the code also names the side: 41 when the
    // left one has no position, 40 when the right one has none beside a float left one, and 3 when
    // both have none.
    int code;
  } const cases[] = {
      {"fixed, accurate", eOneReceiver, 6, 0, 20, 1, false, 0, 0, false, false, 1},
      {"float, accurate, medium mode: not accepted", eOneReceiver, 5, 0, 20, 1, false, 0, 0, false, false, 47},
      {"fixed, above the medium limit", eOneReceiver, 6, 0, 60, 1, false, 0, 0, false, false, 47},
      {"fixed, accuracy unknown", eOneReceiver, 6, 0, 4095, 1, false, 0, 0, false, false, 47},
      {"fixed, within the coarse limit", eOneReceiver, 6, 0, 60, 2, false, 0, 0, false, false, 1},
      {"float claiming 10 mm, fine mode", eOneReceiver, 5, 0, 10, 0, false, 0, 0, false, false, 47},
      {"float within the coarse limit", eOneReceiver, 5, 0, 60, 2, false, 0, 0, false, false, 1},
      {"DGPS claiming 10 mm, medium mode", eOneReceiver, 4, 0, 10, 1, false, 0, 0, false, false, 47},
      {"right float claiming 10 mm, medium mode", eTwoReceivers, 6, 5, 10, 1, false, 0, 0, false, false, 47},
      {"invalid configuration", eOneReceiver, 0, 0, 20, 1, false, 0, 0, false, false, 42},
      {"no position, one receiver", eOneReceiver, 1, 0, 20, 1, false, 0, 0, false, false, 3},
      {"old position", eOneReceiver, 2, 0, 20, 1, false, 0, 0, false, false, 44},
      {"autonomous", eOneReceiver, 3, 0, 20, 1, false, 0, 0, false, false, 45},
      {"SBAS, coarse mode allows it", eOneReceiver, 7, 0, 20, 2, true, 0, 0, false, false, 1},
      {"SBAS, fine mode", eOneReceiver, 7, 0, 20, 0, true, 0, 0, false, false, 45},
      {"SBAS, coarse mode without SBAS", eOneReceiver, 7, 0, 20, 2, false, 0, 0, false, false, 45},
      {"out of geoid range", eOneReceiver, 9, 0, 20, 1, false, 0, 0, false, false, 43},
      {"location-RTK position from a full receiver", eOneReceiver, 8, 0, 20, 1, false, 0, 0, false, false, 37},
      {"... on a body-mounted antenna", eOneReceiver, 8, 0, 20, 1, false, 0, 0, false, true, 38},
      {"location-RTK, accepted, body-mounted", eOneReceiver, 8, 0, 20, 1, false, 1, 0, true, true, 1},
      {"location-RTK receiver on the blade", eOneReceiver, 6, 0, 20, 1, false, 1, 0, true, false, 37},
      {"location-RTK, not accepted", eOneReceiver, 6, 0, 20, 1, false, 1, 0, false, true, 38},
      {"unsupported location-RTK mode", eOneReceiver, 6, 0, 20, 1, false, 2, 0, true, true, 38},
      {"both fixed", eTwoReceivers, 6, 6, 20, 1, false, 0, 0, false, false, 1},
      {"left without position", eTwoReceivers, 1, 4, 20, 1, false, 0, 0, false, false, 41},
      {"both without position", eTwoReceivers, 1, 1, 20, 1, false, 0, 0, false, false, 3},
      {"right invalid configuration", eTwoReceivers, 6, 0, 20, 1, false, 0, 0, false, false, 42},
      {"right without position, left fixed", eTwoReceivers, 4, 1, 20, 1, false, 0, 0, false, false, 48},
      {"right without position, left float", eTwoReceivers, 5, 1, 20, 1, false, 0, 0, false, false, 40},
      {"right old", eTwoReceivers, 6, 2, 20, 1, false, 0, 0, false, false, 44},
      {"right autonomous", eTwoReceivers, 6, 3, 20, 1, false, 0, 0, false, false, 45},
      {"right SBAS keeps the left code", eTwoReceivers, 6, 7, 20, 1, false, 0, 0, false, false, 1},
      {"right location-RTK position", eTwoReceivers, 6, 8, 20, 1, false, 0, 0, false, false, 37},
      {"right out of geoid range", eTwoReceivers, 6, 9, 20, 1, false, 0, 0, false, false, 43},
      {"right location-RTK receiver", eTwoReceivers, 6, 6, 20, 1, false, 0, 1, false, false, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three settings are written in every pass, including their plain values, so no row
    // inherits one from the row before. They precede Make so that the new manager starts with
    // them.
    m_registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, c.accuracyMode);
    m_registry.Set(ESection::eGPS, regid::GPS::GPSAccuracyCoarseAllowsSBAS, c.sbas);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, c.bodyMounted ? 4 : 1);
    CTest3DManager& manager = Make(c.receivers);
    // If both slots had the same kind, a record could not be assigned to one receiver and the rows
    // for the right side would prove nothing.
    ASSERT_NE(LeftKind(), RightKind());
    // Three epochs give two receivers something to pair, yet are few enough that the rows with
    // failed accuracy still read 47 and not the extended code 48.
    for (int i = 0; i < 3; ++i) {
      m_clock.Advance(100);
      const BYTE epoch = static_cast<BYTE>(i);
      CGPSPositionData left = Position(LeftKind(), m_clock.Now(), c.left, epoch, c.accuracy);
      left.m_dwBaseStationState = c.leftMode;
      left.m_bBaseFlag = c.accepted ? 1 : 0;
      manager.OnReceiverPosition(left, manager);
      // With a single receiver the row's right type is a filler and must not be fed.
      if (c.receivers != eTwoReceivers) continue;
      CGPSPositionData right = Position(RightKind(), m_clock.Now() + 5, c.right, epoch, c.accuracy);
      right.m_dwBaseStationState = c.rightMode;
      manager.OnReceiverPosition(right, manager);
    }
    // Evaluated once more after the last record, so the code compared is the one for both
    // receivers' final state.
    manager.EvaluatePositioningStatus(manager);
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), c.code);
  }
}

TEST_F(GNC3DSystemTest, LowAccuracyBecomesExtendedOnceMostOfTheFilterWindowFailed) {
  // Sets the window to five positions; written before Make so that the manager starts with it.
  m_registry.SetByte(ESection::eGPS, regid::GPS::KJ2x5ContinuousLowAccuracyDetectionFilterLength, 5);
  CTest3DManager& manager = Make(eOneReceiver);
  std::vector<int> codes;
  for (WORD accuracy : {20, 4095, 4095, 4095, 4095, 20}) {
    m_clock.Advance(100);
    // The epoch stays 0 throughout: with one receiver there is nothing to pair, and the advancing
    // time is what makes each record new.
    manager.OnReceiverPosition(Position(LeftKind(), m_clock.Now(), 6, 0, accuracy), manager);
    // Read without calling EvaluatePositioningStatus, since taking a position updates the status
    // by itself.
    codes.push_back(manager.Status(CGNC_3D_System::kPositioningIndex));
  }
  // The third failure makes three of five, more than half, and turns 47 into 48. The last,
  // accurate position clears the code at once, although four of the latest five positions had
  // failed.
  EXPECT_EQ(codes, (std::vector<int>{1, 47, 47, 48, 48, 1}));
}

TEST_F(GNC3DSystemTest, TwoReceiversPairAcrossTheEpochCounterWrapInEitherOrder) {
  // A pair is complete only with its second record, so each side has to be tried as the one that
  // completes it.
  for (bool leftFirst : {false, true}) {
    SCOPED_TRACE(leftFirst ? "left first" : "right first");
    CTest3DManager& manager = Make(eTwoReceivers);
    CHubRecorder<GNC::CSensorDataGPS> left(manager.GetLeftSlot().m_nSensorId);
    CHubRecorder<GNC::CSensorDataGPS> right(manager.GetRightSlot().m_nSensorId);
    FeedPairs(6, 252, leftFirst);  // 252 ... 255, 0, 1
    // Six epochs from 252 end at 257, which is 1 in a byte. A comparison without regard to the
    // wrap would take epoch 0 for older than 255 and stop pairing there.
    EXPECT_EQ(manager.GetLastPairedEpoch(), 1);
    manager.EvaluatePositioningStatus(manager);
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 1);
    // The engine pairs the two antennas by the count the samples carry: one count for both
    // records of an epoch, another for the next epoch.
    ASSERT_EQ(left.m_vecSamples.size(), 6u);
    ASSERT_EQ(right.m_vecSamples.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(left.m_vecSamples[i].m_nEpoch, right.m_vecSamples[i].m_nEpoch);
      if (i > 0) {
        EXPECT_NE(left.m_vecSamples[i].m_nEpoch, left.m_vecSamples[i - 1].m_nEpoch);
      }
    }
  }
}

TEST_F(GNC3DSystemTest, AReceiverThatFallsBehindIsReportedBySide) {
  for (bool rightBehind : {true, false}) {
    SCOPED_TRACE(rightBehind ? "right behind" : "left behind");
    CTest3DManager& manager = Make(eTwoReceivers);
    // Five complete pairs first, epochs 0 to 4, so the side that stops afterwards counts as one
    // that fell behind and not as one that was never there.
    FeedPairs(5, 0);
    // Fifteen epochs of 100 ms leave the other side silent for 1500 ms, past the 1100 ms after
    // which a sensor counts as silent.
    for (int i = 0; i < 15; ++i) {
      m_clock.Advance(100);
      const int kind = rightBehind ? LeftKind() : RightKind();
      manager.OnReceiverPosition(Position(kind, m_clock.Now(), 6, static_cast<BYTE>(5 + i)), manager);
    }
    manager.EvaluatePositioningStatus(manager);
    // The code names the side without data, not the one still delivering: 40 for the right and 41
    // for the left. Code 3 would be wrong here because one receiver is alive.
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), rightBehind ? 40 : 41);
  }
}

TEST_F(GNC3DSystemTest, AnEpochCounterRunningAheadOfTheLastPairingNamesTheLaggingSide) {
  CTest3DManager& manager = Make(eTwoReceivers);
  FeedPairs(3, 10);  // last paired epoch 12
  m_clock.Advance(100);
  // Still inside the pairing window, but the left counter jumped 40 epochs.
  manager.OnReceiverPosition(Position(LeftKind(), m_clock.Now(), 6, 52), manager);
  // The left counter is ahead, so the right side is named as lagging. The 40 here is the status
  // code for that side; that 52 is also 40 epochs past the last paired 12 is a coincidence.
  EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 40);
}

TEST_F(GNC3DSystemTest, ReceiversThatNeverPairCountMismatchesAndLogAtFifteen) {
  CTest3DManager& manager = Make(eTwoReceivers);
  std::vector<int> codes;
  // Twenty passes take the mismatch count past fifteen, so the check below also shows that the
  // warning is not repeated on the passes that follow.
  for (int i = 0; i < 20; ++i) {
    m_clock.Advance(100);
    // The right receiver runs 5 epochs ahead: no epoch pairs, yet both keep arriving.
    manager.OnReceiverPosition(Position(LeftKind(), m_clock.Now(), 6, static_cast<BYTE>(i)), manager);
    // When the left receiver is at epoch 3 the right one is at 8, and by the time the left reaches
    // 8 the right has gone on to 13.
    manager.OnReceiverPosition(Position(RightKind(), m_clock.Now() + 5, 6, static_cast<BYTE>(i + 5)), manager);
    codes.push_back(manager.Status(CGNC_3D_System::kPositioningIndex));
  }
  // The left time was not newer at the first mismatch: the left side is reported.
  EXPECT_EQ(codes.back(), 41);
  const char* line = "The configured data rate of the different GPS receivers may be different";
  EXPECT_EQ(m_registry.Log().Count(line), 1u);
}

TEST_F(GNC3DSystemTest, ASilentSensorReadsNoDataAfter1100ms) {
  for (EReceivers receivers : {eOneReceiver, eTwoReceivers, eTotalStation}) {
    SCOPED_TRACE(receivers);
    CTest3DManager& manager = Make(receivers);
    if (receivers == eTotalStation) {
      CQYJSensorData reading;
      // 13 is the tracking state that gives the good code 1, so the status starts from 1 with each
      // kind of sensor.
      reading.m_nStatusCode = 13;
      reading.SetTimeStamp(m_clock.Now());
      manager.OnTotalStationReading(manager, reading, manager.GetTotalStationTargetId());
    } else if (receivers == eTwoReceivers) {
      FeedPairs(3, 0);
    } else {
      manager.OnReceiverPosition(Position(LeftKind(), m_clock.Now(), 6, 0), manager);
    }
    manager.EvaluatePositioningStatus(manager);
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 1);
    // One millisecond short of the limit. No record arrives in the meantime, so the status can
    // change only through the explicit evaluation that follows.
    m_clock.Advance(1099);
    manager.EvaluatePositioningStatus(manager);
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 1);
    m_clock.Advance(1);
    manager.EvaluatePositioningStatus(manager);
    // With two receivers both fall silent together, so the answer is the general no-data code 3
    // and not the 40 or 41 of one side, even though the left record of the last pair was stamped 5
    // ms later than the right one.
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 3);
  }
}

TEST_F(GNC3DSystemTest, TotalStationStatesGiveTheirCodesAndOnlyTrackingOnesAPosition) {
  // Indexed by state, 0 to 13. State 14 has no entry, so its branch in the loop has to continue
  // before the table is read.
  const int codes[] = {3, 23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 1};
  CTest3DManager& manager = Make(eTotalStation);
  const uint32_t target = manager.GetTotalStationTargetId();
  CHubRecorder<GNC::CSensorData3DPoint> points(target);
  for (int state = 0; state <= 14; ++state) {
    SCOPED_TRACE(state);
    // Emptied in each pass so that a -1 afterwards proves the reading set no status, instead of
    // showing the code of the state before.
    manager.m_statuses.clear();
    points.m_vecSamples.clear();
    m_clock.Advance(100);
    CQYJSensorData reading;
    reading.m_nStatusCode = state;
    reading.SetTimeStamp(m_clock.Now());
    reading.m_sensor = {1.0 * state, 2, 3};
    manager.OnTotalStationReading(manager, reading, target);
    if (state == 14) {
      // Changes nothing, not even the stored reading.
      EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), -1);
      // Relies on the states running upwards: the reading before 14 was 13, and that one must
      // still be stored.
      EXPECT_EQ(manager.LastTotalStationReading().m_nStatusCode, 13);
      continue;
    }
    EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), codes[state]);
    // State 12 passes its point on too, although its status is 36 and not the good code 1.
    EXPECT_EQ(points.m_vecSamples.size(), state >= 12 ? 1u : 0u);
    EXPECT_EQ(manager.LastTotalStationReading().m_nStatusCode, state);
  }
}

TEST_F(GNC3DSystemTest, ConfigurationChange40ReadsTheNewAccuracyModeAtOnce) {
  CTest3DManager& manager = Make(eOneReceiver);
  EXPECT_DOUBLE_EQ(manager.GetAccuracyLimit(), 0.05);
  m_registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 0);
  manager.OnConfigurationChange(39);
  // The new mode is already in the registry, yet the limit is unchanged: the manager keeps the
  // value it has read, and change 39 does not make it read again.
  EXPECT_DOUBLE_EQ(manager.GetAccuracyLimit(), 0.05);
  // Change 40 is the one that refreshes the limit, from 0.05 m to 0.03 m. A 40 mm estimate lies
  // between the two, so the position fed next would have passed before this call.
  manager.OnConfigurationChange(40);
  EXPECT_DOUBLE_EQ(manager.GetAccuracyLimit(), 0.03);
  // A position 40 mm accurate now fails the check.
  manager.OnReceiverPosition(Position(LeftKind(), m_clock.Now(), 6, 0, 40), manager);
  EXPECT_EQ(manager.Status(CGNC_3D_System::kPositioningIndex), 47);
}

TEST_F(GNC3DSystemTest, OnlyValidFullRTKOrAcceptedBodyMountedPositionsReachTheHub) {
  // Location 4 is the body-mounted one, without which the location-RTK position below would be
  // refused.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, 4);
  CTest3DManager& manager = Make(eTwoReceivers);
  CHubRecorder<GNC::CSensorDataGPS> left(manager.GetLeftSlot().m_nSensorId);
  CHubRecorder<GNC::CSensorDataGPS> right(manager.GetRightSlot().m_nSensorId);
  CGPSPositionData d = Position(LeftKind(), 123456, 6, 0, 20, {1, 2, 3});
  manager.OnReceiverPosition(d, manager);
  ASSERT_EQ(left.m_vecSamples.size(), 1u);
  // The record's time is in milliseconds and the sample's in seconds, so 123456 becomes 123.456.
  EXPECT_DOUBLE_EQ(left.m_vecSamples[0].m_dTime, 123.456);
  EXPECT_EQ(left.m_vecSamples[0].m_position, (C3DCoord{1, 2, 3}));
  d.SetStatus(eSensorDataInvalid);
  manager.OnReceiverPosition(d, manager);
  // 100 ms later than the first record, so this position counts as new by its receiver time.
  d = Position(LeftKind(), 123556, 6, 1, 20, {1, 2, 3});
  d.m_dwBaseStationState = 1;
  d.m_bBaseFlag = 1;
  manager.OnReceiverPosition(d, manager);  // accepted location-RTK, left, body-mounted
  // Two samples in all: the first position and the accepted location-RTK one. The invalid record
  // in between added none.
  EXPECT_EQ(left.m_vecSamples.size(), 2u);
  CGPSPositionData r = Position(RightKind(), 123456, 6, 0);
  // The same mode and acceptance flag as on the left, but the exception holds for the left
  // receiver only, so nothing may reach the right antenna's samples.
  r.m_dwBaseStationState = 1;
  r.m_bBaseFlag = 1;
  manager.OnReceiverPosition(r, manager);
  EXPECT_TRUE(right.m_vecSamples.empty());
}

// A position no newer than the last one taken is stale, whatever its place: a frozen receiver's
// repeat or an older epoch replayed. A time further back than the epoch counter can step is a
// count that started again, and new.
TEST_F(GNC3DSystemTest, PositionsNoNewerThanTheLastOneTakenDoNotReachTheHub) {
  CTest3DManager& manager = Make(eOneReceiver);
  CHubRecorder<GNC::CSensorDataGPS> hub(manager.GetLeftSlot().m_nSensorId);
  // Only a taken position moves the time to beat: after 50100 was taken, 50000 is refused and
  // 50200 passes. 40000 lies 10200 ms behind 50200, more than the counter's 2560 ms wrap, so it
  // starts a new count and 40100 is then compared with it.
  struct Step {
    DWORD receiverTime;
    double east;  // m
    bool taken;
  } steps[] = {
      {50000, 0.0, true},  {50100, 0.1, true}, {50100, 0.2, false},  // the same time, another place
      {49200, 0.1, false},                                           // a second back, replayed
      {50000, 0.2, false}, {50200, 0.3, true}, {40000, 0.4, true},   // ten seconds back: restarted
      {40100, 0.5, true},
  };
  for (const Step& step : steps) {
    m_clock.Advance(100);
    CGPSPositionData d = Position(LeftKind(), m_clock.Now(), 6, 0, 20, {step.east, 0, 0});
    // The clock runs on evenly while the receiver time jumps, so the outcome depends on the
    // receiver time alone.
    d.m_dwReceiverTime = step.receiverTime;
    const size_t before = hub.m_vecSamples.size();
    manager.OnReceiverPosition(d, manager);
    EXPECT_EQ(hub.m_vecSamples.size() - before, step.taken ? 1u : 0u) << step.receiverTime;
  }
}

// A position is as old as its receiver time says against the time base its receiver's positions
// came with while on time: later than the staleness limit it is stale, however its time compares
// with the last one taken. The base follows a receiver clock that drifts from the tick, and is
// learned afresh after the receiver was silent.
TEST_F(GNC3DSystemTest, APositionLaterThanTheLimitByItsReceiversTimeDoesNotReachTheHub) {
  CTest3DManager& manager = Make(eOneReceiver);
  CHubRecorder<GNC::CSensorDataGPS> hub(manager.GetLeftSlot().m_nSensorId);
  DWORD receiverTime = 0;
  // How many of `count` epochs reached the hub, which come every 100 ms (the first after gapMs)
  // with receiver times late(i) ms behind where the receiver's time ran so far.
  const auto epochs = [&](int count, const std::function<int(int)>& late, DWORD gapMs = 100) {
    const size_t before = hub.m_vecSamples.size();
    for (int i = 0; i < count; ++i) {
      // The gap applies to the first epoch of a call; the remaining ones follow at 100 ms.
      const DWORD step = i == 0 ? gapMs : 100;
      m_clock.Advance(step);
      // Runs with the clock whatever the lateness. A delay is subtracted from a record's time
      // only, so it does not carry over into the next call.
      receiverTime += step;
      CGPSPositionData d = Position(LeftKind(), m_clock.Now(), 6, 0, 20, {0.01 * i, 0, 0});
      d.m_dwReceiverTime = receiverTime - static_cast<DWORD>(late(i));
      manager.OnReceiverPosition(d, manager);
    }
    return hub.m_vecSamples.size() - before;
  };
  const auto onTime = [](int) { return 0; };
  // Twenty positions on time let the manager learn the time base against which the later ones are
  // judged.
  EXPECT_EQ(epochs(20, onTime), 20u);
  // A second behind from here on: its times rise past the last one taken after ten epochs.
  EXPECT_EQ(epochs(30, [](int) { return 1000; }), 0u);
  // The first late records are also older than the last one taken. From the eleventh on their
  // times are newer again, 2100 against 2000, so only the comparison with the time base can refuse
  // them.
  EXPECT_TRUE(m_registry.Log().Contains("positions are late by 1000 ms"));
  // All ten are taken at once, which shows that the thirty late positions did not pull the time
  // base with them.
  EXPECT_EQ(epochs(10, onTime), 10u);
  // Falling behind by 50 ms an epoch: taken up to the limit, stale beyond it.
  EXPECT_EQ(epochs(10, [](int i) { return 50 * (i + 1); }), CGNC_3D_System::kPositionAgeLimitMs / 50);
  EXPECT_EQ(epochs(10, onTime), 10u);
  // A receiver clock 200 ppm slower than the tick for 40 minutes ends 480 ms behind: all taken.
  EXPECT_EQ(epochs(24000, [](int i) { return i / 50; }), 24000u);
  // Silent for two seconds, then a receiver time 1.5 s off (its counter wrapped unseen): the base
  // is learned again.
  receiverTime -= 1500;
  // After the 2000 ms gap the first record is only 500 ms newer than the last one sent. Against
  // the old time base it would be 1500 ms late and refused, so all ten arrive only if the base was
  // learned anew.
  EXPECT_EQ(epochs(10, onTime, 2000), 10u);
}

// A receiver back after a silence, its records as the epoch decoder makes them: each carries the
// receiver's running time before that epoch's step, and the step after the silence counts it
// only within the counter's wrap (2560 ms). Its positions are on time again whatever the silence
// lasted: epochs 2 s, 4.8 s and 15 s apart step the counter by 2000, 2240 and 2200 ms, which the
// second record after the silence would read 660, 420 and 460 ms late against a base taken from
// the first alone.
TEST_F(GNC3DSystemTest, AReceiverBackAfterASilenceIsOnTimeWhateverItsCounterSteppedOver) {
  for (const DWORD silenceMs : {2000u, 4800u, 15000u}) {
    CTest3DManager& manager = Make(eOneReceiver);
    CHubRecorder<GNC::CSensorDataGPS> hub(manager.GetLeftSlot().m_nSensorId);
    // Belongs to one pass of the loop, so each silence starts with a new manager and a new
    // receiver count.
    DWORD running = 7000;  // the decoder's running receiver time
    const auto epochs = [&](int count, DWORD firstStepMs) {
      const size_t before = hub.m_vecSamples.size();
      for (int i = 0; i < count; ++i) {
        const DWORD step = i == 0 ? firstStepMs : 100;
        m_clock.Advance(step);
        CGPSPositionData d = Position(LeftKind(), m_clock.Now(), 6, 0, 20, {0.01 * i, 0, 0});
        // Taken before the step is added, so the first record after a silence does not show it
        // yet. With 2 s of silence that record says 8000 and the next one, 100 ms later by the
        // clock, says 10000.
        d.m_dwReceiverTime = running;
        running += step % CGNC_3D_System::kReceiverTimeWrapMs;
        manager.OnReceiverPosition(d, manager);
      }
      return hub.m_vecSamples.size() - before;
    };
    EXPECT_EQ(epochs(10, 100), 10u) << silenceMs;
    EXPECT_EQ(epochs(10, silenceMs), 10u) << "silent for " << silenceMs << " ms";
    // The log is not cleared between the silences, so a warning from an earlier pass would show up
    // here as well.
    EXPECT_FALSE(m_registry.Log().Contains("positions are late")) << silenceMs;
  }
}

// The engine takes each receiver's height moved by the stored 3D bench adjustment; the blade
// heights it estimates and publishes follow it.
TEST_F(GNC3DSystemTest, TheBenchAdjustmentMovesTheReceiverHeightsTheEngineTakes) {
  CTest3DManager& manager = Make(eTwoReceivers);
  CHubRecorder<GNC::CSensorDataGPS> left(manager.GetLeftSlot().m_nSensorId);
  CVerticalGuidanceSettings().SetBenchHeightAdjustment(-0.35, nullptr);
  // The adjustment was stored after Make and no heartbeat runs in the test, so the snapshot is
  // renewed by hand before the position arrives.
  manager.RefreshSettingsSnapshot();
  manager.OnReceiverPosition(Position(LeftKind(), 123456, 6, 0, 20, {1, 2, 3}), manager);
  ASSERT_EQ(left.m_vecSamples.size(), 1u);
  EXPECT_NEAR(left.m_vecSamples[0].m_position.z, 3 - 0.35, 1e-12);
  // Only the height moves, here from 3 to 2.65; the horizontal place has to stay exactly as
  // received.
  EXPECT_EQ(left.m_vecSamples[0].m_position.x, 1);
}

TEST_F(GNC3DSystemTest, InitialiseWritesTheOrientationSettingsIntoTheSettingsBlock) {
  namespace g = regid::GPS;
  // The numeric settings all get different values, so two settings read into each other's fields
  // would be noticed. They are written before Make because Initialise copies them.
  m_registry.Set(ESection::eGPS, g::DirectionIsLocked, true);
  GetSectionKey(ESection::eGPS)->SetLong(g::OrientationBufferGearDirConflictsAllowed, 3, eLogNever);
  WriteDouble(ESection::eGPS, g::OrientationIntervalLength, 1.5, eLogNever);
  WriteDouble(ESection::eGPS, g::OrientationLowAccuracyIntervalLength, 2.5, eLogNever);
  m_registry.SetByte(ESection::eGPS, g::OrientationIntervalCount, 7);
  WriteDouble(ESection::eGPS, g::MaxOrientationIntervalLength, 12, eLogNever);
  // A reference into the manager, which the fixture keeps alive; it holds until the next Make.
  const CGNCSettings& settings = Make(eTwoReceivers).GetSettings();
  EXPECT_EQ(settings.m_bDirectionLocked, 1);
  EXPECT_EQ(settings.m_nGearDirConflictsAllowed, 3);
  EXPECT_EQ(settings.m_dOrientationIntervalLength, 1.5);
  EXPECT_EQ(settings.m_dLowAccuracyOrientationIntervalLength, 2.5);
  EXPECT_EQ(settings.m_bOrientationIntervalCount, 7);
  EXPECT_EQ(settings.m_dMaxOrientationIntervalLength, 12);
  EXPECT_EQ(settings.m_dGNSSAccuracyLimit, 1.0);
}

// ---- Speeds ----

TEST_F(GNC3DSystemTest, SpeedsFollowTheLeftReceiverAndResetAfterAGapOf1001ms) {
  CTest3DManager& manager = Make(eOneReceiver);
  DWORD t = m_clock.Now();
  double x = 0;
  double z = 0;
  // Moves the record's time and not the clock, which stands still in this test, so the speeds must
  // come from the times in the records.
  const auto feed = [&](DWORD dt, double dx, double dz) {
    t += dt;
    x += dx;
    z += dz;
    manager.OnReceiverPosition(Position(LeftKind(), t, 6, 0, 20, {x, 0, z}), manager);
  };
  // The first position only sets the starting point; it has nothing before it to measure a
  // movement from.
  feed(100, 0, 0);
  for (int i = 0; i < 100; ++i) feed(100, 0.3, -0.05);  // 3 m/s forward, 0.5 m/s down
  // The run of 100 equal steps gives any smoothing time to settle, so the tolerance can be this
  // small.
  EXPECT_NEAR(manager.GetHorizontalSpeed(), 3.0, 1e-6);
  EXPECT_NEAR(manager.GetVerticalSpeed(), -0.5, 1e-6);
  // 3 m in 1000 ms is the same 3 m/s as before, so the speed holds if the gap is still accepted.
  feed(1000, 3.0, 0);  // a 1000 ms gap still counts
  EXPECT_GT(manager.GetHorizontalSpeed(), 2.9);
  feed(1001, 0.3, 0);
  // Exactly zero in spite of the 0.3 m step: past the gap limit the position starts the
  // measurement again instead of adding to it.
  EXPECT_EQ(manager.GetHorizontalSpeed(), 0.0);
  EXPECT_EQ(manager.GetVerticalSpeed(), 0.0);
  // An absent coordinate feeds nothing; a repeated time counts as 100 ms.
  t += 100;
  manager.OnReceiverPosition(Position(LeftKind(), t, 6, 0, 20, {kNone, 0, 0}), manager);
  EXPECT_EQ(manager.GetHorizontalSpeed(), 0.0);
  feed(100, 0, 0);
  // Each step is 0.3 m at an unchanged time. Counted as 100 ms that is 3 m/s, where dividing by
  // the real difference would be a division by zero.
  for (int i = 0; i < 100; ++i) feed(0, 0.3, 0);
  EXPECT_NEAR(manager.GetHorizontalSpeed(), 3.0, 1e-6);
}

TEST_F(GNC3DSystemTest, NoSpeedFromARecordWithoutAPosition) {
  // A no-data record carries zeros: the step from it to the site coordinates is no movement.
  for (EReceivers receivers : {eOneReceiver, eTotalStation}) {
    SCOPED_TRACE(receivers);
    CTest3DManager& manager = Make(receivers);
    // Coordinates of realistic size. Taken as a movement from the zeros of a no-data record, they
    // would mean thousands of kilometres within 100 ms.
    const C3DCoord site{650000, 5200000, 300};
    const auto feed = [&](int state, const C3DCoord& at) {
      m_clock.Advance(100);
      if (receivers == eTotalStation) {
        CQYJSensorData reading;
        reading.m_nStatusCode = state == eSensorDataValid ? 13 : 9;  // 9: not tracking
        reading.SetTimeStamp(m_clock.Now());
        reading.m_sensor = at;
        manager.OnTotalStationReading(manager, reading, manager.GetTotalStationTargetId());
      } else {
        CGPSPositionData d = Position(LeftKind(), m_clock.Now(), 6, 0, 20, at);
        d.SetStatus(state);
        manager.OnReceiverPosition(d, manager);
      }
    };
    feed(eSensorDataValid, site);  // the first position after construction
    EXPECT_EQ(manager.GetHorizontalSpeed(), 0.0);
    feed(eSensorDataValid, site + C3DCoord{0.1, 0, 0});
    EXPECT_GT(manager.GetHorizontalSpeed(), 0.0);
    feed(eSensorDataNoData, {0, 0, 0});
    feed(eSensorDataValid, site);
    // The position before the no-data record was 0.1 m away, so a zero here shows that the speed
    // is not measured across the gap from that position either.
    EXPECT_EQ(manager.GetHorizontalSpeed(), 0.0);
  }
}

// ---- Travel direction ----

TEST_F(GNC3DSystemTest, GearAnnouncesTheTravelDirection) {
  CTest3DManager& manager = Make(eOneReceiver);
  CPublishedMessages<CUIEvent> events;
  CHubRecorder<GNC::CSensorDataGearDirection> gear(manager.GetTravelDirectionId());
  // Returns the events since the last call and clears them, so each expectation covers one action
  // only. WaitFor counts from 1, hence the loop's start.
  const auto taken = [&events] {
    std::vector<int> values;
    for (size_t i = 1; i <= events.Count(); ++i) values.push_back(static_cast<int>(events.WaitFor(i)->GetEvent()));
    events.Clear();
    return values;
  };
  manager.OnMachineGear(1);
  // 17 goes with travel direction 0 and 18 with direction 1. 20 reports that the direction is
  // announced, and 21 that it no longer is.
  EXPECT_EQ(taken(), (std::vector<int>{17, 20}));
  EXPECT_EQ(manager.GetTravelDirection(), 0);
  manager.OnMachineGear(2);  // still forward: nothing new to announce
  EXPECT_EQ(taken(), (std::vector<int>{}));
  manager.OnMachineGear(-1);
  EXPECT_EQ(taken(), (std::vector<int>{18}));
  // A gear value without a direction: 21 withdraws the announcement, and the next gear 0 brings it
  // back with 20.
  manager.OnMachineGear(7);
  EXPECT_EQ(taken(), (std::vector<int>{21}));
  EXPECT_FALSE(manager.IsTravelDirectionAnnounced());
  manager.OnMachineGear(0);
  EXPECT_EQ(taken(), (std::vector<int>{20}));
  EXPECT_EQ(manager.GetTravelDirection(), 1);  // neutral keeps the direction
  // Event 22 selects direction 0 and does not toggle: the first one changes from 1 and announces
  // 17, the second finds nothing to change.
  manager.OnUIEvent(22);
  EXPECT_EQ(taken(), (std::vector<int>{17}));
  manager.OnUIEvent(22);
  EXPECT_EQ(taken(), (std::vector<int>{}));
  std::vector<int> directions;
  for (const auto& sample : gear.m_vecSamples) directions.push_back(sample.m_nDirection);
  // Every gear call gives a sample, also gear 2, which announced no event: the five calls give 2,
  // 2, 3, 1 and 4. The two UI events together add the last 4.
  EXPECT_EQ(directions, (std::vector<int>{2, 2, 3, 1, 4, 4}));
}

// ---- Sensor declarations and guidance points ----

TEST_F(GNC3DSystemTest, GuidancePointsFollowTheInsetMethodAndFocus) {
  CTest3DManager& manager = Make(eOneReceiver);
  // Zero apart from the width, so the expected points depend on nothing but width, method, focus
  // and insets.
  CGNCManagerBase::CBladeGeometry geometry{};
  geometry[6] = kBladeWidth;
  CVerticalGuidanceSettings settings;
  const double h = kBladeWidth / 2;
  // Per method, per focus 0 left, 1 right, 2 centre, 3 other: primary and secondary.
  struct Row {
    int method;
    double points[4][2];
  } const rows[] = {
      {0, {{0, kNone}, {0, kNone}, {0, kNone}, {0, kNone}}},
      {1, {{-h, kNone}, {h, kNone}, {0, kNone}, {kNone, kNone}}},
      {2, {{-h, h}, {-h, h}, {-h, h}, {-h, h}}},
      {3, {{-h - 0.25, kNone}, {h - 0.5, kNone}, {0, kNone}, {kNone, kNone}}},
      {4, {{-h - 0.25, h - 0.5}, {h - 0.5, -h - 0.25}, {0, kNone}, {kNone, kNone}}},
      {5, {{kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}}},
  };
  // For the centre and for any other focus the tip is the blade's middle, 0, and never the absent
  // value.
  const double tips[4] = {-h, h, 0, 0};
  // Method 3 leaves the non-focus inset absent: no point from it, rather than one 1e308 m off
  // the blade.
  settings.SetVerticalGuidanceMethod(3, nullptr);
  // Focus right is chosen because method 3 takes its point there from the non-focus inset, the one
  // left absent.
  manager.SetGuidancePoints(manager, geometry, CVerticalGuidanceSettings(), 1);
  EXPECT_EQ(manager.GetGuidancePoints().m_dPrimary, kNone);
  for (const Row& row : rows) {
    settings.SetVerticalGuidanceMethod(row.method, nullptr);
    // Written after the method in each pass, since choosing a method can leave an inset absent. In
    // methods 3 and 4 this value belongs to the left end and the other to the right, whatever the
    // focus: the points are -2 - 0.25 = -2.25 and 2 - 0.5 = 1.5, and a change of focus only swaps
    // which is primary.
    settings.SetCrossSlopeFocusInset(0.25, nullptr);
    settings.SetCrossSlopeNonFocusInset(0.5, nullptr);
    for (int focus = 0; focus < 4; ++focus) {
      SCOPED_TRACE(testing::Message() << "method " << row.method << ", focus " << focus);
      // A newly built settings object is passed, so the values travel through the settings store
      // and not through the object that wrote them.
      manager.SetGuidancePoints(manager, geometry, CVerticalGuidanceSettings(), focus);
      EXPECT_DOUBLE_EQ(manager.GetGuidancePoints().m_dPrimary, row.points[focus][0]);
      EXPECT_DOUBLE_EQ(manager.GetGuidancePoints().m_dSecondary, row.points[focus][1]);
      EXPECT_DOUBLE_EQ(manager.GetGuidancePoints().m_dFocusTip, tips[focus]);
    }
  }
}

TEST_F(GNC3DSystemTest, DeclareSensorsPlacesEachPositioningSensorAndAngleSensor) {
  namespace a = regid::MachineApplication;
  CGNCManagerBase::CBladeGeometry g{};
  // A, B, W, K, M, then two scalars the receivers do not use; D and E are the two doubles after
  // the converter's fifteen.
  const double values[] = {-1.8, 0.4, 2.5, 1.7, 0.6, 2.4, kBladeWidth, 0.3, 0.5, 7, 8};
  // Fills the first eleven entries. The two set separately below enter only the right receiver's
  // expected position.
  std::copy(std::begin(values), std::end(values), g.begin());
  g[15] = 0.1;
  g[16] = 0.2;
  struct Found {
    int kind;
    C3DCoord position, axis;
  };
  // The result points into the record's sensor list, so it must not be used after the set is
  // declared again.
  const auto find = [](const GNC::CImplementRecord& set, uint32_t id) -> const GNC::CSensorRecord* {
    for (const GNC::CSensorRecord& s : set.m_vecSensors)
      if (s.m_nId == static_cast<int>(id)) return &s;
    return nullptr;
  };
  // With the values above this is {-1.7, -0.4, -2.5}: 0.3 in from the left tip at -2.
  const C3DCoord leftAt{0.3 - kBladeWidth / 2, -0.4, -2.5};
  // This is {1.5, -0.5, -2.3}: 0.5 in from the right tip at 2, with the separate 0.1 and 0.2 taken
  // off the other two distances.
  const C3DCoord rightAt{kBladeWidth / 2 - 0.5, -(0.6 - 0.1), -(2.5 - 0.2)};
  const C3DCoord up{0, 0, 1};

  for (EReceivers receivers : {eOneReceiver, eTwoReceivers, eTotalStation}) {
    SCOPED_TRACE(receivers);
    // The angle sensors are switched on only in the two-receiver pass, so the other two passes
    // check that an unused sensor is not declared.
    const bool angles = receivers == eTwoReceivers;
    m_registry.Set(ESection::eMachineApplication, a::UsingBladeCrossSlopeSensor, angles);
    m_registry.Set(ESection::eMachineApplication, a::UsingBladePitchSensor, angles);
    m_registry.Set(ESection::eMachineApplication, a::UsingBladeRotationSensor, angles);
    m_registry.Set(ESection::eMachineApplication, a::UsingMainFallSensor, angles);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, angles ? 1 : 0);
    CTest3DManager& manager = Make(receivers);
    GNC::CImplementRecord blade(1);
    GNC::CImplementRecord body(0);
    // A stale declaration of an earlier call goes first.
    GNC::AddOrReplaceSensor(blade, {static_cast<int>(manager.GetRightSlot().m_nSensorId), 0, {9, 9, 9}, up});
    manager.DeclareSensors(blade, body, manager, g);

    const uint32_t leftId =
        receivers == eTotalStation ? manager.GetTotalStationTargetId() : manager.GetLeftSlot().m_nSensorId;
    const GNC::CSensorRecord* left = find(blade, leftId);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->m_nKind, receivers == eTotalStation ? 3 : 0);
    EXPECT_EQ(left->m_position, leftAt);
    EXPECT_EQ(left->m_axis, up);
    const GNC::CSensorRecord* right = find(blade, manager.GetRightSlot().m_nSensorId);
    const GNC::CSensorRecord* travel = find(body, manager.GetTravelDirectionId());
    if (receivers == eTwoReceivers) {
      ASSERT_NE(right, nullptr);
      // The earlier declaration at {9, 9, 9} must have been replaced, not joined by a second one:
      // find returns the first match and would show the old place.
      EXPECT_EQ(right->m_position, rightAt);
      // Two receivers do without the travel direction sensor; it is declared on the body only when
      // there is a single positioning sensor.
      EXPECT_EQ(travel, nullptr);
    } else {
      // Here the earlier right-hand declaration has to disappear, although no new one takes its
      // place.
      EXPECT_EQ(right, nullptr);
      ASSERT_NE(travel, nullptr);
      EXPECT_EQ(travel->m_nKind, 1);
      // The direction sensor has no place on the machine, so its position is the absent value and
      // not the origin.
      EXPECT_EQ(travel->m_position.x, kNone);
    }
    const GNC::CSensorRecord* mast = find(blade, manager.GetLeftMastId());
    EXPECT_EQ(mast != nullptr, angles);
    if (mast) {
      EXPECT_EQ(mast->m_nKind, 14);
      EXPECT_EQ(mast->m_axis, manager.GetLeftMastDirection());
    }
    const struct {
      const GNC::CImplementRecord* set;
      uint32_t id;
      int kind;
      C3DCoord axis;
    } angleSensors[] = {{&blade, manager.GetBladeSlopeId(), 9, {0, 1, 0}},
                        {&blade, manager.GetBladePitchId(), 9, {1, 0, 0}},
                        {&blade, manager.GetBladeRotationId(), 10, {0, 0, 1}},
                        {&body, manager.GetMachinePitchId(), 9, {1, 0, 0}}};
    for (const auto& s : angleSensors) {
      const GNC::CSensorRecord* found = find(*s.set, s.id);
      ASSERT_EQ(found != nullptr, angles);
      if (!found) continue;
      EXPECT_EQ(found->m_nKind, s.kind);
      EXPECT_EQ(found->m_axis, s.axis);
    }
    // While a bench runs the machine pitch stays out.
    manager.SetBenchRunning(true);
    // Runs on the sets already filled above. In the two-receiver pass the machine pitch is in the
    // body set by now, so the call has to remove it and not merely leave it out.
    manager.DeclareSensors(blade, body, manager, g);
    EXPECT_EQ(find(body, manager.GetMachinePitchId()), nullptr);
  }
}

TEST_F(GNC3DSystemTest, MastDirectionsComeFromTheLeanAngles) {
  namespace d = regid::Dimensions;
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  WriteDouble(ESection::eDimensions, d::LeftUW755LeanInFromBladeTip_n[0], 10, eLogNever);
  WriteDouble(ESection::eDimensions, d::LeftUW755LeanBack_n[0], 5, eLogNever);
  WriteDouble(ESection::eDimensions, d::RightUW755LeanInFromBladeTip_n[0], 10, eLogNever);
  WriteDouble(ESection::eDimensions, d::RightUW755LeanBack_n[0], 0, eLogNever);
  CAccessorMachineFacts facts;
  facts.m_bIs3DSystem = true;
  // The hooks have to be in place before Make, where the lean angles are turned into directions,
  // and they are taken out again right after it so that no later code uses them.
  SetSettingsAccessorHooks({[facts] { return facts; }, nullptr, nullptr});
  CTest3DManager& manager = Make(eTwoReceivers);
  SetSettingsAccessorHooks({});
  const double degree = std::acos(-1.0) / 180;
  // Leaning in by 10 degrees moves the mast's top towards the blade centre, +0.176 in x per unit
  // of height for the left mast and the same with a minus sign for the right; leaning back by 5
  // degrees gives -0.087 in y.
  C3DCoord left{std::tan(10 * degree), -std::tan(5 * degree), 1};
  left.Normalise();
  C3DCoord right{-std::tan(10 * degree), 0, 1};
  right.Normalise();
  EXPECT_NEAR(Distance(manager.GetLeftMastDirection(), left), 0, 1e-12);
  EXPECT_NEAR(Distance(manager.GetRightMastDirection(), right), 0, 1e-12);
}

TEST_F(GNC3DSystemTest, BindSensorDataWiresTheSinksOfTheMachinesSensors) {
  namespace a = regid::MachineApplication;
  for (EReceivers receivers : {eOneReceiver, eTwoReceivers, eTotalStation}) {
    SCOPED_TRACE(receivers);
    m_registry.Set(ESection::eMachineApplication, a::UsingBladeCrossSlopeSensor, receivers == eTwoReceivers);
    CTest3DManager& manager = Make(receivers);
    // Takes off whatever is wired by now, so each sink found wired below was wired by
    // BindSensorData itself.
    m_pDevices->UnwireAllSinks();
    manager.BindSensorData();
    CGNCDeviceSinks& sinks = m_pDevices->Sinks();
    EXPECT_EQ(sinks.TotalStation.IsWired(), receivers == eTotalStation);
    EXPECT_EQ(sinks.MasterGPSPositionData.IsWired(), receivers != eTotalStation);
    EXPECT_EQ(sinks.SlaveGPSPositionData.IsWired(), receivers == eTwoReceivers);
    // Both of these are wired in every pass, whichever positioning sensor the machine has.
    EXPECT_TRUE(sinks.LeftEM.IsWired());
    EXPECT_TRUE(sinks.RightEM.IsWired());
    EXPECT_EQ(sinks.BladeSlope.IsWired(), receivers == eTwoReceivers);
    // Wired exactly when the sink has a source attached, so the expectation holds for device sets
    // with and without gear data.
    EXPECT_EQ(sinks.MachineGear.IsWired(), sinks.MachineGear.IsAttached());
    if (receivers != eTwoReceivers) continue;
    // A right position through its sink reaches the right antenna's samples.
    CHubRecorder<GNC::CSensorDataGPS> right(manager.GetRightSlot().m_nSensorId);
    sinks.SlaveGPSPositionData.OnData(Position(RightKind(), m_clock.Now(), 6, 0));
    EXPECT_EQ(right.m_vecSamples.size(), 1u);
  }
}

// ---- The offline design ----

TEST_F(GNC3DSystemTest, TheDesignTakesFreshPlanesAndGoesInvalidWhenThePlaneAges) {
  CTest3DManager& manager = Make(eTwoReceivers);
  manager.MakeEngine();
  manager.InstallDesign(manager);
  // The copied pointer keeps the first design alive to the end, so the later comparison with the
  // new design cannot be misled by a reused address.
  const std::shared_ptr<GNC::C3DDesignWithOffline> design = manager.GetOfflineDesign();
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(manager.GetEngine()->GetDesign(), design.get());
  EXPECT_FALSE(design->IsEnabled());  // no plane yet

  CDesignPlaneParameters plane(m_clock.Now());
  plane.m_nResult = 1;
  plane.m_point = {1, 2, 3};
  plane.m_normal = {0, -0.6, -0.8};
  manager.OnDesignPlane(plane);
  EXPECT_TRUE(design->IsEnabled());
  // The plane came with its normal pointing down, and the design holds it turned to point up; the
  // plane itself is the same.
  EXPECT_EQ(design->GetNormal(), (C3DCoord{0, 0.6, 0.8}));

  // Zero and non-finite normals are dropped; the plane before them still ages.
  m_clock.Advance(500);
  for (C3DCoord bad :
       {C3DCoord{0, 0, 0}, C3DCoord{std::numeric_limits<double>::quiet_NaN(), 0, 1}, C3DCoord{kNone, kNone, kNone}}) {
    plane.m_normal = bad;
    manager.OnDesignPlane(plane);
    EXPECT_EQ(design->GetNormal(), (C3DCoord{0, 0.6, 0.8}));
  }
  // 999 ms after the good plane. Had one of the dropped planes counted as fresh, the age would be
  // only 499 ms here and the design would stay valid past the next step as well.
  m_clock.Advance(499);
  manager.RunControlCycle(m_clock.Now());
  EXPECT_TRUE(design->IsEnabled());
  m_clock.Advance(1);
  // The age is looked at in the control cycle, so moving the clock alone would leave the design
  // enabled.
  manager.RunControlCycle(m_clock.Now());
  EXPECT_FALSE(design->IsEnabled());

  // A rebuilt engine gets a new design with the plane in force.
  plane.m_normal = {0, 0, 1};
  manager.OnDesignPlane(plane);
  manager.MakeEngine();
  manager.InstallDesign(manager);
  EXPECT_NE(manager.GetOfflineDesign(), design);
  // No plane is fed after the rebuild: the new design is valid only because InstallDesign hands it
  // the plane already in force.
  EXPECT_TRUE(manager.GetOfflineDesign()->IsEnabled());
  EXPECT_EQ(manager.GetEngine()->GetDesign(), manager.GetOfflineDesign().get());
}

TEST_F(GNC3DSystemTest, TheGuidanceReaderAnswersTheKeptOfflineWhileItIsYoung) {
  using Latest = SubscribeMessage::GetLatest<CHorizontalGuidanceParameters>;
  const auto reader = CGNC_3D_System::MakeHorizontalGuidanceReader();
  double offline = 0;
  uint32_t age = 0;
  // The newest message is kept in a record shared by the whole process, so it is emptied before
  // the first check and again at the end, for the sake of other tests.
  Latest::GetRecord() = {};
  EXPECT_FALSE(reader->ReadNewest(&offline, &age));
  Latest::GetRecord() = {std::make_shared<const CHorizontalGuidanceParameters>(m_clock.Now(), -0.25, 0), m_clock.Now()};
  m_clock.Advance(1499);
  ASSERT_TRUE(reader->ReadNewest(&offline, &age));
  EXPECT_EQ(offline, -0.25);
  // The age is in milliseconds. The value is answered up to 1499 ms, and one millisecond later the
  // reader reports nothing.
  EXPECT_EQ(age, 1499u);
  m_clock.Advance(1);
  EXPECT_FALSE(reader->ReadNewest(&offline, &age));
  Latest::GetRecord() = {};
}

// ---- The baseline test setting ----

TEST_F(GNC3DSystemTest, TheFixedBaselineTestMovesTheRightReceiverOnlyInASimulationRun) {
  m_registry.Set(ESection::eGPS, regid::GPS::GPSFixedBaselineTest, true);
  for (bool training : {false, true}) {
    SCOPED_TRACE(training ? "simulation" : "machine");
    // Set before Make so that the manager finds the mode when it starts and logs the matching
    // line.
    m_pPort->SetTrainingMode(training);
    // Cleared in each pass; otherwise the line logged by the first pass would still be there in
    // the second.
    m_registry.Log().Clear();
    CTest3DManager& manager = Make(eTwoReceivers);
    manager.OnReceiverPosition(Position(RightKind(), m_clock.Now(), 6, 0, 20, {10, 0, 0}), manager);
    // The setting moves x by 3 m, from 10 to 13, in the record the manager stores. On a machine
    // the position stays as received.
    EXPECT_EQ(manager.GetRightSlot().m_position.m_position.x, training ? 13.0 : 10.0);
    EXPECT_TRUE(
        m_registry.Log().Contains(training ? "GPSFixedBaselineTest is on" : "GPSFixedBaselineTest is set but ignored"));
  }
  m_pPort->SetTrainingMode(false);
}

// ---- Screens ----

TEST_F(GNC3DSystemTest, GPSInfoShowsOnlyWhatValidRecordsSay) {
  CTest3DManager& manager = Make(eTwoReceivers);
  CGPSPositionDiagnosticsData diagnostics(LeftKind(), eSensorDataValid, m_clock.Now());
  diagnostics.m_wSecondValue = 12;
  diagnostics.m_bSatellitesUsed = 9;
  diagnostics.m_bInfoBits = 6;
  manager.OnReceiverData(manager, diagnostics);
  CGPSPositionData left = Position(LeftKind(), m_clock.Now(), 6, 0, 17);
  // The left receiver ends up with valid diagnostics and an invalid position, the right one with a
  // valid position and no diagnostics, so each source is seen missing on its own.
  left.SetStatus(eSensorDataInvalid);
  manager.OnReceiverPosition(left, manager);
  manager.OnReceiverPosition(Position(RightKind(), m_clock.Now(), 5, 0, 21), manager);

  const std::shared_ptr<CGPSInfo> info = manager.CreateGPSInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_nFirstDiagnosticsValue, 12);
  EXPECT_EQ(info->m_bFirstDiagnosticsByte, 9);
  EXPECT_EQ(info->m_wFirstHorizontalPrecision, 4095);  // its position is not valid
  EXPECT_EQ(info->m_nSecondDiagnosticsValue, -1);      // no valid diagnostics on the right
  // Unknown as well, although the right position record was valid and carried 21.
  EXPECT_EQ(info->m_wSecondHorizontalPrecision, 4095);

  // Published only while somebody listens, at most every 2 s and every 450 ms.
  CPublishedMessages<CGPSInfo> infos;
  CPublishedMessages<CGPSDiagnosticInfo> diagnosticInfos;
  for (int i = 0; i < 40; ++i) {
    m_clock.Advance(50);
    manager.RunControlCycle(m_clock.Now());
  }
  EXPECT_EQ(infos.Count(), 1u);
  // Forty cycles of 50 ms make 2000 ms: room for one message at the 2 s spacing and for four at
  // 450 ms, at 450, 900, 1350 and 1800 ms.
  EXPECT_EQ(diagnosticInfos.Count(), 4u);

  const std::shared_ptr<CGPSDiagnosticInfo> diagnosticInfo = manager.CreateGPSDiagnosticInfo();
  ASSERT_NE(diagnosticInfo, nullptr);
  // The left record was fed with type 6 but marked invalid, so the screen shows type 1, no
  // position; the valid right record keeps its type 5.
  EXPECT_EQ(diagnosticInfo->m_nFirstPositionType, 1);
  EXPECT_EQ(diagnosticInfo->m_nSecondPositionType, 5);
  ASSERT_NE(diagnosticInfo->m_pFirstDiagnostics, nullptr);
  EXPECT_EQ(diagnosticInfo->m_pFirstDiagnostics->m_bSatellitesUsed, 9);
}

}  // namespace
