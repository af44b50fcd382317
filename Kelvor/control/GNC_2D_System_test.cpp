// The 2D blade control system inside a minimal manager on the test thread, which plays the I/O
// manager thread: the sensor adaptors' status tables, both rotation dip reduction methods and the
// hold's latch, and the machine position step's geometry, filtering and rate.

#include "Kelvor/control/GNC_2D_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "gnc/ApplicationParameters.h"
#include "gnc/Records.h"
#include "gnc/SensorDataDeviation.h"

namespace {

constexpr double kNone = 1e308;
constexpr uint32_t kSensorId = 9001;

// A manager that drives a blade from 2D sensors and records what the system asks of it. Its
// SetAutoState applies the bits through the dip hold, as every 2D manager's must.
class CTest2DManager : public CGNCManagerBase, public CGNC_2D_System {
 public:
  CTest2DManager(CIOManagerGNC& io, CJ1939_ControlBoxHandlerStack& stack, double bladeWidth)
      : CGNCManagerBase(io, stack, nullptr), CGNC_2D_System(bladeWidth) {}

  void Start() override {}
  DWORD GetCyclePeriodMs() const override { return 100; }
  void BindSensorData() override {}
  void RunControlCycle(DWORD now) override { CGNCManagerBase::RunControlCycle(now); }
  void SetAutoState(unsigned bits) override { m_vecApplied.push_back(HoldAutoState(bits)); }
  void SetSensorStatus(int index, int status) override {
    m_vecStatuses.emplace_back(index, status);
    CGNCManagerBase::SetSensorStatus(index, status);
  }
  std::shared_ptr<CMachinePosition> CreateMachinePosition(DWORD timeStamp) override {
    return m_bPoolExhausted ? nullptr : CGNCManagerBase::CreateMachinePosition(timeStamp);
  }
  void SetControlMode(int32_t mode) { m_nControlMode = mode; }

  std::vector<unsigned> m_vecApplied;  // the automatic bits in force after each SetAutoState
  std::vector<std::pair<int, int>> m_vecStatuses;
  bool m_bPoolExhausted = false;
};

// Controls that have the lift and tilt in automatic (selector 3), for the whole test.
class CActiveControls : public CControlsStateInterface {
 public:
  void SetDesignState(int, DWORD) override {}
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  BYTE GetControlsMask(int selector) const override { return selector == 3 ? 3 : 0; }
};
struct CActiveControlsInstalled {
  CActiveControlsInstalled()
      : m_previous(SetControlsStateFactory([] { return std::make_unique<CActiveControls>(); })) {}
  ~CActiveControlsInstalled() { SetControlsStateFactory(m_previous); }
  CControlsStateFactory m_previous;
};

class GNC2DSystemTest : public ::testing::Test {
 protected:
  GNC2DSystemTest() {
    EXPECT_TRUE(m_pPort->Open());
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
  }

  CTest2DManager& Manager() {
    if (!m_pManager) m_pManager = std::make_unique<CTest2DManager>(m_io, m_bench.m_controlBox, 3.0);
    return *m_pManager;
  }
  // The manager reads the settings as of its last heartbeat.
  void RefreshSettings() { Manager().ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now())); }

  CActiveControlsInstalled m_controls;
  CDrivenTickClock m_clock{100000};
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry{23};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  CIOManagerGNC m_io{m_pPort, false, 64, nullptr};
  CRegisteredVerticalGuidanceFakes m_fakes;
  std::unique_ptr<CTest2DManager> m_pManager;
};

// ---- Sensor adaptors ----

template <class T>
struct CHubRecorder {
  explicit CHubRecorder(uint32_t id) : m_listener(id, [this](const T& sample) { m_vecSamples.push_back(sample); }) {}
  std::vector<T> m_vecSamples;
  GNC::CSensorListener<T> m_listener;
};

enum EAdaptor { eLaser, eLift, eMast, eAngle };

TEST_F(GNC2DSystemTest, AdaptorsTurnReadingStatusesIntoSamplesAndStatusCodes) {
  struct Case {
    EAdaptor adaptor;
    int readingStatus;
    double value;
    int code;
    bool sample;
  } const cases[] = {
      {eLaser, 0, 0.12, 1, true},     // OK
      {eLaser, 0, kNone, 1, false},   // OK, but no value to publish
      {eLaser, 1, 0.12, 54, false},   // no laser strikes
      {eLaser, 2, 0.12, 1, false},    // an averaged result
      {eLaser, 7, 0.12, 57, false},   // laser hardware error
      {eLaser, 8, 0.12, 56, false},   // laser interference
      {eLaser, 9, 0.12, 60, false},   // lift offset too large
      {eLaser, 11, 0.12, 59, false},  // lift not benched
      {eLaser, 18, 0.12, 55, false},  // laser out of window
      {eLaser, 3, 0.12, 3, false},    // no data
      {eLaser, 4, 0.12, 3, false},    //
      {eLaser, 19, 0.12, 3, false},   //
      {eLift, 0, 0.12, 1, true},      // OK
      {eLift, 1, 0.12, 58, false},    // lift out of range
      {eLift, 11, 0.12, 59, false},   // lift not benched
      {eLift, 18, 0.12, 55, false},   // laser out of window
      {eLift, 5, 0.12, 3, false},     // no data
      {eMast, 0, 0.12, 1, true},      // OK
      {eMast, 0, kNone, 1, false},    // OK, but no value to publish
      {eMast, 1, 0.12, 4, false},     // out of range
      {eMast, 2, 0.12, 1, false},     // an averaged result
      {eMast, 4, 0.12, 3, false},     // no data
      {eMast, 10, 0.12, 6, false},    // not at benched position
      {eMast, 13, 0.12, 7, false},    // no linked mast calibration
      {eMast, 3, 0.12, 5, false},     // not benched
      {eMast, 11, 0.12, 5, false},    //
      {eAngle, 0, 0.12, 1, true},     // OK
      {eAngle, 19, 0.12, 1, true},    // a repeated value is still good
      {eAngle, 0, kNone, 1, false},   // OK, but no value to publish
      {eAngle, 2, 0.12, 1, false},    // an averaged result
      {eAngle, 5, 0.12, 61, false},   // slope value too large
      {eAngle, 1, 0.12, 3, false},    // no data
      {eAngle, 4, 0.12, 3, false},    //
  };
  CTest2DManager& manager = Manager();
  const int index = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "adaptor " << c.adaptor << ", reading status " << c.readingStatus);
    CHubRecorder<GNC::CSensorDataDeviation> deviations(kSensorId);
    CHubRecorder<GNC::CSensorDataAngle> angles(kSensorId);
    manager.m_vecStatuses.clear();
    CLiftSensorData lift(51, c.value, 0.0, c.readingStatus, 123456);
    CTypicalSensorData typical(30, c.value, 0, 0);
    typical.SetStatus(c.readingStatus);
    typical.SetTimeStamp(123456);
    switch (c.adaptor) {
      case eLaser: CGNC_2D_System::ForwardLaserLiftReading(manager, lift, index, kSensorId, true); break;
      case eLift: CGNC_2D_System::ForwardLiftReading(manager, lift, index, kSensorId, true); break;
      case eMast: CGNC_2D_System::ForwardMastReading(manager, typical, index, kSensorId, true); break;
      case eAngle: manager.OnAngleReading(manager, index, kSensorId, true, typical); break;
    }
    ASSERT_EQ(manager.m_vecStatuses, (std::vector<std::pair<int, int>>{{index, c.code}}));
    const size_t samples = deviations.m_vecSamples.size() + angles.m_vecSamples.size();
    ASSERT_EQ(samples, c.sample ? 1u : 0u);
    if (!c.sample) continue;
    if (c.adaptor == eAngle) {
      EXPECT_DOUBLE_EQ(angles.m_vecSamples[0].m_dTime, 123.456);
      EXPECT_EQ(angles.m_vecSamples[0].m_dAngle, 0.12);
      EXPECT_EQ(angles.m_vecSamples[0].m_nStatus, 0);
    } else {
      EXPECT_DOUBLE_EQ(deviations.m_vecSamples[0].m_dTime, 123.456);
      EXPECT_EQ(deviations.m_vecSamples[0].m_dValue, 0.12);
      EXPECT_EQ(deviations.m_vecSamples[0].m_dAuxiliary, 0.0);
    }
  }
}

TEST_F(GNC2DSystemTest, TheReportFlagGatesTheStatusAndSlot26DropsTheReadingWhole) {
  CTest2DManager& manager = Manager();
  CHubRecorder<GNC::CSensorDataDeviation> deviations(kSensorId);
  CHubRecorder<GNC::CSensorDataAngle> angles(kSensorId);
  const CLiftSensorData lift(51, 0.05, 0.0, 0, 1000);
  CTypicalSensorData angle(30, 0.05, 0, 0);

  CGNC_2D_System::ForwardLaserLiftReading(manager, lift, 8, kSensorId, false);
  manager.OnAngleReading(manager, 2, kSensorId, false, angle);
  EXPECT_TRUE(manager.m_vecStatuses.empty());
  EXPECT_EQ(deviations.m_vecSamples.size(), 1u);
  EXPECT_EQ(angles.m_vecSamples.size(), 1u);

  for (int slot : {26, -1}) {
    CGNC_2D_System::ForwardLaserLiftReading(manager, lift, slot, kSensorId, true);
    CGNC_2D_System::ForwardLiftReading(manager, lift, slot, kSensorId, true);
    CGNC_2D_System::ForwardMastReading(manager, angle, slot, kSensorId, true);
    manager.OnAngleReading(manager, slot, kSensorId, true, angle);
  }
  EXPECT_TRUE(manager.m_vecStatuses.empty());
  EXPECT_EQ(deviations.m_vecSamples.size(), 1u);
  EXPECT_EQ(angles.m_vecSamples.size(), 1u);
}

TEST_F(GNC2DSystemTest, PitchAndBladeOnGroundReadingsAreKeptUntilABadStatus) {
  CTest2DManager& manager = Manager();
  EXPECT_FALSE(manager.IsMachinePitchKnown());
  EXPECT_EQ(manager.GetLastMachinePitch(), kNone);
  CTypicalSensorData reading(30, 0.03, 0, 0);
  manager.OnAngleReading(manager, CGNC_2D_System::kMachinePitchIndex, kSensorId, true, reading);
  reading.m_dValue = 0.7;
  manager.OnAngleReading(manager, CGNC_2D_System::kBladeOnGroundIndex, kSensorId + 1, true, reading);
  EXPECT_TRUE(manager.IsMachinePitchKnown());
  EXPECT_EQ(manager.GetLastMachinePitch(), 0.03);
  EXPECT_TRUE(manager.IsBladeOnGroundKnown());
  EXPECT_EQ(manager.GetLastBladeOnGroundReading(), 0.7);

  // Averaged and out-of-range readings leave the flags; any other bad status clears its own.
  reading.SetStatus(eSensorDataOutOfRange);
  manager.OnAngleReading(manager, CGNC_2D_System::kMachinePitchIndex, kSensorId, true, reading);
  EXPECT_TRUE(manager.IsMachinePitchKnown());
  reading.SetStatus(eSensorDataInvalid);
  manager.OnAngleReading(manager, CGNC_2D_System::kMachinePitchIndex, kSensorId, true, reading);
  EXPECT_FALSE(manager.IsMachinePitchKnown());
  EXPECT_EQ(manager.GetLastMachinePitch(), 0.03);
  EXPECT_TRUE(manager.IsBladeOnGroundKnown());
  manager.OnAngleReading(manager, CGNC_2D_System::kBladeOnGroundIndex, kSensorId + 1, true, reading);
  EXPECT_FALSE(manager.IsBladeOnGroundKnown());
}

TEST_F(GNC2DSystemTest, AGenericMachineWithFixedPitchPublishesLevelButKeepsTheMeasuredPitch) {
  m_registry.SetMachineType(34);
  m_registry.Set(ESection::eGPS, regid::GPS::UseFixedPitch, true);
  CTest2DManager& manager = Manager();
  CHubRecorder<GNC::CSensorDataAngle> angles(kSensorId);
  const CTypicalSensorData reading(30, 0.04, 0, 0);
  manager.OnAngleReading(manager, CGNC_2D_System::kMachinePitchIndex, kSensorId, true, reading);
  manager.OnAngleReading(manager, 5, kSensorId, true, reading);
  ASSERT_EQ(angles.m_vecSamples.size(), 2u);
  EXPECT_EQ(angles.m_vecSamples[0].m_dAngle, 0.0);
  EXPECT_EQ(angles.m_vecSamples[1].m_dAngle, 0.04);
  EXPECT_EQ(manager.GetLastMachinePitch(), 0.04);
}

// ---- Rotation dip reduction ----

class GNC2DDipTest : public GNC2DSystemTest {
 protected:
  // Thresholds 10 and 2 degrees per second.
  void SetUpDip(bool highLow) {
    WriteDouble(ESection::eControls, regid::Controls::HighRotationDipReductionThreshold, 10.0, eLogNever);
    WriteDouble(ESection::eControls, regid::Controls::LowRotationDipReductionThreshold, 2.0, eLogNever);
    m_registry.Set(ESection::eControls, regid::Controls::RotationDipReductionHighLowMethod, highLow);
    Manager().SetUpRotationDipReduction(Manager(), kSensorId);
    Sample(0.0);  // the first sample only becomes the previous one
  }
  // A rotation sample 100 ms after the previous one (sample time and program tick) turning at
  // `rate` degrees per second.
  void Sample(double rate, double dt = 0.1) {
    m_clock.Advance(static_cast<DWORD>(std::lround(dt * 1000)));
    m_dTime += dt;
    m_dAngle += rate * kPi / 180 * dt;
    GNC::CSensorDataHub<GNC::CSensorDataAngle>::Publish({m_dTime, m_dAngle, 0}, kSensorId);
  }
  std::vector<unsigned>& Applied() { return Manager().m_vecApplied; }

  double m_dTime = 50.0;
  double m_dAngle = 0.0;
};

TEST_F(GNC2DDipTest, HighLowMethodHoldsAutosOffForEachBandCrossing) {
  SetUpDip(true);
  struct Step {
    double rate;
    DWORD waitMs;  // before the sample
    bool held;     // the hold after the sample
    size_t calls;  // SetAutoState calls so far
  } const steps[] = {
      {5, 100, false, 0},    // between the thresholds: no dip
      {9.9, 100, false, 0},  //
      {10.5, 100, true, 1},  // into the high band: autos off
      {15, 500, true, 1},    // still high: the hold runs on
      {15, 380, true, 1},    // 980 ms not yet over
      {15, 100, false, 2},   // over: automatic comes back
      {5, 100, false, 2},    // between: the band stays high
      {1.5, 100, true, 3},   // into the low band: a fresh hold
      {12, 100, true, 4},    // and back into the high band: another
      {12, 979, true, 4},    //
      {12, 1, false, 5},     //
  };
  for (const Step& s : steps) {
    Sample(s.rate, s.waitMs / 1000.0);
    SCOPED_TRACE(testing::Message() << "rate " << s.rate << " after " << s.waitMs << " ms");
    EXPECT_EQ(Manager().IsDipHoldActive(), s.held);
    EXPECT_EQ(Applied().size(), s.calls);
  }
  EXPECT_EQ(Applied(), (std::vector<unsigned>{0, 3, 0, 0, 3}));
}

TEST_F(GNC2DDipTest, SimpleMethodHoldsWhileTurningFastAndReleases480msAfter) {
  SetUpDip(false);
  Sample(12);
  EXPECT_TRUE(Manager().IsDipHoldActive());
  ASSERT_EQ(Applied(), std::vector<unsigned>{0});
  Sample(12, 0.9);  // a long turn keeps switching automatic off
  Sample(11);
  EXPECT_EQ(Applied().size(), 3u);
  Sample(9);  // slower: the 480 ms start
  Sample(3, 0.379);
  EXPECT_TRUE(Manager().IsDipHoldActive());
  Sample(3, 0.101);
  EXPECT_FALSE(Manager().IsDipHoldActive());
  Sample(5);
  EXPECT_EQ(Applied(), (std::vector<unsigned>{0, 0, 0, 3}));
}

TEST_F(GNC2DDipTest, SamplesWithoutAUsableIntervalGiveNoRate) {
  SetUpDip(false);
  // A long gap: the sample only becomes the previous one, whatever the turn.
  m_dAngle += 1.0;
  Sample(0, 1.5);
  EXPECT_FALSE(Manager().IsDipHoldActive());
  Sample(0);  // measured from the stored sample: no turn
  EXPECT_FALSE(Manager().IsDipHoldActive());
  // The same time again, and a time before it: no rate, no division by zero.
  const double time = m_dTime;
  GNC::CSensorDataHub<GNC::CSensorDataAngle>::Publish({time, m_dAngle + 0.5, 0}, kSensorId);
  GNC::CSensorDataHub<GNC::CSensorDataAngle>::Publish({time - 0.05, m_dAngle + 1.0, 0}, kSensorId);
  EXPECT_FALSE(Manager().IsDipHoldActive());
  EXPECT_TRUE(Applied().empty());
}

TEST_F(GNC2DDipTest, TheHoldIsALatchThatNoAutoStateRequestOpensEarly) {
  SetUpDip(true);
  Sample(20);
  ASSERT_TRUE(Manager().IsDipHoldActive());
  // Event 26 asks for the controls state's automatic bits again while the hold lasts.
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  Manager().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
  Manager().RebuildEngine();
  EXPECT_EQ(Applied(), (std::vector<unsigned>{0, 0, 0}));
  // When the timer ends the latch opens before the controls' bits are asked for again.
  Sample(20, 0.98);
  EXPECT_FALSE(Manager().IsDipHoldActive());
  EXPECT_EQ(Applied(), (std::vector<unsigned>{0, 0, 0, 3}));
}

// ---- Machine position step ----

GNC::CImplementPose TiltedBlade(double height, double roll) {
  GNC::CImplementPose pose;
  pose.m_nImplement = 1;
  pose.m_origin = {0, 0, height};
  pose.m_xAxis = {std::cos(roll), 0, std::sin(roll)};
  pose.m_yAxis = {0, 1, 0};
  pose.m_zAxis = {-std::sin(roll), 0, std::cos(roll)};
  return pose;
}

GNC::CImplementPose MachineBody(double pitch, double heading) {
  GNC::CImplementPose pose;
  pose.m_xAxis = {1, 0, 0};
  pose.m_yAxis = {std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch)};
  pose.m_zAxis = Cross(pose.m_xAxis, pose.m_yAxis);
  return pose;
}

class GNC2DPositionTest : public GNC2DSystemTest {
 protected:
  // The manager, and with it the publish limiter, starts 200 ms before the first publication.
  GNC2DPositionTest() {
    m_estimates.m_dMeasurementTime = 100.2345;
    Manager();
  }

  void SetBlade(const GNC::CImplementPose& pose) { m_estimates.AddImplement(1) = pose; }
  void SetMachine(const GNC::CImplementPose& pose) { m_estimates.AddImplement(0) = pose; }
  void Publish(const CDesignPlaneSource& source, double ratio = 0.5, bool left = true, bool right = true,
               DWORD waitMs = 200) {
    m_clock.Advance(waitMs);
    Manager().PublishMachinePosition(Manager(), source, m_estimates, ratio, 2, left, right);
  }
  // Both sides guided by lasers, so that no blade roll is asked for.
  void SetSources(int left, int right) {
    const CVerticalGuidanceSettings settings;
    settings.SetLeftSensorType(left, nullptr);
    settings.SetRightSensorType(right, nullptr);
    RefreshSettings();
  }

  GNC::CEstimates3D m_estimates;
  CPublishedMessages<CMachinePosition> m_positions;
  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;
  CPublishedMessages<CDesignPlaneParameters> m_planes;
};

CDesignPlaneSource PlaneAt(double height, double slope = 0) {
  return [height, slope](DWORD time) -> std::shared_ptr<const CDesignPlaneParameters> {
    auto plane = std::make_shared<CDesignPlaneParameters>(time);
    plane->m_nResult = 2;
    plane->m_point = {0, 0, height};
    plane->m_normal = {0, -std::sin(slope), std::cos(slope)};
    return plane;
  };
}

TEST_F(GNC2DPositionTest, TheBladePoseGivesTipsAndCutFillAgainstThePlane) {
  struct Case {
    const char* what;
    double height, roll, ratio, planeHeight, planeSlope;
    bool leftValid, rightValid;
    C3DCoord left, right;
    double leftCutFill, rightCutFill;
  } const cases[] = {
      {"level blade over a level plane", 0.1, 0, 0.5, 0, 0, true, true, {0, -1.5, 0.1}, {0, 1.5, 0.1}, -0.1, -0.1},
      {"blade at the plane's slope",
       0.1,
       0.1,
       0.5,
       0.0,
       0.1,
       true,
       true,
       {0, -1.5 * std::cos(0.1), 0.1 - 1.5 * std::sin(0.1)},
       {0, 1.5 * std::cos(0.1), 0.1 + 1.5 * std::sin(0.1)},
       -0.1,
       -0.1},
      {"reference at the left tip",
       0.0,
       0.05,
       0.0,
       0.2,
       0,
       true,
       true,
       {0, 0, 0},
       {0, 3 * std::cos(0.05), 3 * std::sin(0.05)},
       0.2,
       0.2 - 3 * std::sin(0.05)},
      {"left side not shown", 0.1, 0, 0.5, 0.3, 0, false, true, {0, -1.5, 0.1}, {0, 1.5, 0.1}, kNone, 0.2},
      {"right side not shown", 0.1, 0, 0.5, 0.3, 0, true, false, {0, -1.5, 0.1}, {0, 1.5, 0.1}, 0.2, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_positions.Clear();
    m_guidance.Clear();
    SetBlade(TiltedBlade(c.height, c.roll));
    Publish(PlaneAt(c.planeHeight, c.planeSlope), c.ratio, c.leftValid, c.rightValid);
    const auto position = m_positions.WaitFor(1);
    const auto guidance = m_guidance.WaitFor(1);
    ASSERT_TRUE(position && guidance);
    EXPECT_NEAR(position->LeftPosition.y, c.left.y, 1e-12);
    EXPECT_NEAR(position->LeftPosition.z, c.left.z, 1e-12);
    EXPECT_NEAR(position->RightPosition.y, c.right.y, 1e-12);
    EXPECT_NEAR(position->RightPosition.z, c.right.z, 1e-12);
    EXPECT_NEAR(position->CentrePosition.z, (c.left.z + c.right.z) / 2, 1e-12);
    EXPECT_EQ(guidance->m_pPosition, position);
    EXPECT_NEAR(guidance->m_dLeftCutFill, c.leftCutFill, 1e-12);
    EXPECT_NEAR(guidance->m_dRightCutFill, c.rightCutFill, 1e-12);
    EXPECT_EQ(guidance->m_dLeftFilteredCutFill == kNone, c.leftCutFill == kNone);
    EXPECT_EQ(guidance->m_dRightFilteredCutFill == kNone, c.rightCutFill == kNone);
    const double tangent = std::tan(c.planeSlope);
    EXPECT_NEAR(guidance->m_adDesignElevation[1], c.planeHeight + c.left.y * tangent, 1e-12);
    EXPECT_NEAR(guidance->m_adDesignElevation[2], c.planeHeight + c.right.y * tangent, 1e-12);
  }
}

TEST_F(GNC2DPositionTest, TheMachinePoseGivesPitchAndOrientationAndTheRecordItsFixedFields) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  SetBlade(TiltedBlade(0, 0.02));
  Publish(PlaneAt(0));
  SetMachine(MachineBody(0.05, 0.3));
  Publish(PlaneAt(0));
  const auto without = m_positions.WaitFor(1);
  ASSERT_TRUE(m_positions.WaitFor(2));
  EXPECT_EQ(without->MachinePitch, kNone);
  EXPECT_DOUBLE_EQ(without->MachOrientation, -kPi / 2);
  EXPECT_DOUBLE_EQ(without->VelocityAzimuth, -kPi / 2);
  const auto with = m_positions.WaitFor(2);
  EXPECT_NEAR(with->MachinePitch, 0.05, 1e-12);
  EXPECT_NEAR(with->MachOrientation, -0.3 - kPi / 2, 1e-12);
  EXPECT_EQ(with->VelocityAzimuth, with->MachOrientation);
  EXPECT_EQ(with->GetTimeStamp(), 100234u);
  EXPECT_EQ(with->m_nBladeFocus, 2);
  EXPECT_EQ(with->BladePitch, 0.0);
  EXPECT_DOUBLE_EQ(with->BladeOrientation, -kPi / 2);
  EXPECT_EQ(with->m_nMachineGear, 7);
  EXPECT_EQ(with->m_nCalculatorState, 2);
  EXPECT_EQ(with->m_nControlsHint, 0);
  EXPECT_EQ(with->m_nValid, 1);
  EXPECT_TRUE(with->GetStatus());
  // No guidance source is a cross-slope sensor and the mode is not benching: no blade roll.
  EXPECT_EQ(with->BladeRoll, kNone);
}

TEST_F(GNC2DPositionTest, BladeRollIsShownForACrossSlopeSideOrWhileBenching) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  SetBlade(TiltedBlade(0, 0.02));
  Manager().SetControlMode(CGNCManagerBase::eModeBenchingAutos);
  Publish(PlaneAt(0));
  Manager().SetControlMode(CGNCManagerBase::eModeNormal);
  SetSources(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
  Publish(PlaneAt(0));
  ASSERT_TRUE(m_positions.WaitFor(2));
  for (size_t n : {1u, 2u}) {
    EXPECT_NEAR(m_positions.WaitFor(n)->BladeRoll, -0.02, 1e-12);
    EXPECT_EQ(m_positions.WaitFor(n)->FilteredBladeRoll, m_positions.WaitFor(n)->BladeRoll);
  }
}

TEST_F(GNC2DPositionTest, MissingPosesAndPlanesLeaveTheirValuesAbsent) {
  Publish(PlaneAt(0));  // no blade pose
  GNC::CImplementPose unsolved = TiltedBlade(0.1, 0);
  unsolved.m_origin.z = kNone;  // an invalid frame counts as none
  SetBlade(unsolved);
  Publish(PlaneAt(0));
  SetBlade(TiltedBlade(0.1, 0));
  Publish([](DWORD) { return nullptr; });
  Publish([](DWORD time) {
    return std::shared_ptr<const CDesignPlaneParameters>(std::make_shared<CDesignPlaneParameters>(time));  // result 0
  });
  SetBlade(TiltedBlade(0.4, 0));
  Publish(PlaneAt(0.5));
  ASSERT_TRUE(m_positions.WaitFor(5));
  for (size_t n : {1u, 2u}) {
    SCOPED_TRACE(n);
    const auto position = m_positions.WaitFor(n);
    EXPECT_TRUE(IsCoordInvalid(position->LeftPosition));
    EXPECT_TRUE(IsCoordInvalid(position->CentrePosition));
    EXPECT_EQ(position->BladeRoll, kNone);
    const auto guidance = m_guidance.WaitFor(n);
    ASSERT_TRUE(guidance);
    EXPECT_EQ(guidance->m_dLeftCutFill, kNone);
    EXPECT_EQ(guidance->m_dRightFilteredCutFill, kNone);
    EXPECT_EQ(guidance->m_adDesignElevation[0], kNone);
  }
  // Neither the missing plane nor the one of result 0 gave guidance: the next is the last call's.
  const auto next = m_guidance.WaitFor(3);
  ASSERT_TRUE(next);
  EXPECT_NEAR(next->m_dLeftCutFill, 0.1, 1e-12);
  ASSERT_TRUE(m_planes.WaitFor(3));
  EXPECT_EQ(m_planes.WaitFor(3)->m_point.z, 0.5);
}

// Each call has its own blade height, so the published heights tell which calls went out.
TEST_F(GNC2DPositionTest, PositionsGoOutAtMostEvery180ms) {
  const struct {
    DWORD waitMs;
    double height;
  } calls[] = {{200, 0.1}, {179, 0.2}, {1, 0.3}, {100, 0.4}, {80, 0.5}};
  for (const auto& call : calls) {
    SetBlade(TiltedBlade(call.height, 0));
    Publish(PlaneAt(0), 0.5, true, true, call.waitMs);
  }
  SetBlade(TiltedBlade(0.9, 0));
  Publish(PlaneAt(0));
  const double expected[] = {0.1, 0.3, 0.5, 0.9};
  for (size_t n = 1; n <= 4; ++n) {
    const auto position = m_positions.WaitFor(n);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->CentrePosition.z, expected[n - 1], 1e-12);
  }
}

TEST_F(GNC2DPositionTest, AnExhaustedPoolSkipsTheStep) {
  SetBlade(TiltedBlade(0.1, 0));
  Manager().m_bPoolExhausted = true;
  Publish(PlaneAt(0));
  Manager().m_bPoolExhausted = false;
  SetBlade(TiltedBlade(0.2, 0));
  Publish(PlaneAt(0));
  const auto position = m_positions.WaitFor(1);
  const auto guidance = m_guidance.WaitFor(1);
  ASSERT_TRUE(position && guidance);
  EXPECT_NEAR(position->CentrePosition.z, 0.2, 1e-12);
  EXPECT_EQ(guidance->m_pPosition, position);
}

TEST_F(GNC2DPositionTest, AnAbsentCutFillPassesTheDisplayFilterBy) {
  SetBlade(TiltedBlade(0.1, 0));
  CDesignPlaneSource onEdge = [](DWORD time) -> std::shared_ptr<const CDesignPlaneParameters> {
    auto plane = std::make_shared<CDesignPlaneParameters>(time);
    plane->m_nResult = 2;
    plane->m_normal = {0, 1, 0};  // no height anywhere
    return plane;
  };
  Publish(PlaneAt(0.3));
  Publish(onEdge);
  Publish(PlaneAt(0.3));
  ASSERT_TRUE(m_guidance.WaitFor(3));
  EXPECT_EQ(m_guidance.WaitFor(2)->m_dLeftCutFill, kNone);
  EXPECT_EQ(m_guidance.WaitFor(2)->m_dLeftFilteredCutFill, kNone);
  EXPECT_EQ(m_guidance.WaitFor(2)->m_adDesignElevation[1], kNone);
  // The filter goes on as if the absent value had never come.
  LowPassFilter reference{};
  InitialiseLowPassFilter(&reference, 4.0, CGNC_2D_System::kDisplayFilterRate);
  ApplyLowPassFilter(&reference, 0.2);
  const double expected = ApplyLowPassFilter(&reference, 0.2);
  EXPECT_NEAR(m_guidance.WaitFor(3)->m_dLeftFilteredCutFill, expected, 1e-12);
  EXPECT_NEAR(m_guidance.WaitFor(3)->m_dRightFilteredCutFill, expected, 1e-12);
}

// ---- Design-plane sources and gain keys ----

TEST_F(GNC2DSystemTest, PlaneSourcesGiveALevelPlaneOrOneAtTheTargetCrossSlope) {
  const auto level = MakeLevelPlane(1234);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->m_dwTimeStamp, 1234u);
  EXPECT_EQ(level->m_nResult, 2);
  EXPECT_EQ(level->m_point, (C3DCoord{0, 0, 0}));
  EXPECT_EQ(level->m_normal, (C3DCoord{0, 0, 1}));

  const CVerticalGuidanceSettings settings;
  struct Case {
    int method;
    double slope, expected;
  } const cases[] = {
      {eVGMCrossSlope, 0.03, 0.03},
      {eVGMLiftCrossSlope, -0.02, -0.02},
      {eVGMLift, 0.03, 0.0},         // the lift method guides level
      {eVGMCrossSlope, kNone, 0.0},  // no slope set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    settings.SetVerticalGuidanceMethod(c.method, nullptr);
    settings.SetTargetCrossSlope(c.slope, nullptr);
    const auto plane = MakeTargetCrossSlopePlane(settings, 5);
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->m_nResult, 2);
    EXPECT_NEAR(plane->m_normal.y, -std::sin(c.expected), 1e-15);
    EXPECT_NEAR(plane->m_normal.z, std::cos(c.expected), 1e-15);
  }
}

TEST(GNC2DGainKeysTest, TheFiveMasterGainsAreNamedAndTheAuxiliarySlotIsLeft) {
  GNC::CApplicationParameters parameters;
  parameters.m_strMasterGainKeys[4] = "kept";
  CGNC_2D_System::SetGainKeys(parameters);
  const std::string expected[6] = {"Machine.GNC.GlobalMasterGainLift",
                                   "Machine.GNC.GlobalMasterGainTilt",
                                   "Machine.GNC.GlobalMasterGainLeft",
                                   "Machine.GNC.GlobalMasterGainRight",
                                   "kept",
                                   "Machine.GNC.GlobalMasterGainDecoupling"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(parameters.m_strMasterGainKeys[i], expected[i]);
}

}  // namespace
