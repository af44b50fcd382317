// The kerb-and-gutter machine's faults end with its valves at rest: the sensor set and the valve
// control together, driven epoch by epoch as the I/O manager drives them (a solution goes to the
// valve control, an epoch without one is a time-out), with every drive the valve control sends
// recorded. Each fault, once the valves are at zero, drives nothing more, not even when the
// positioning has recovered, until the operator's reset (UI event 133).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/testing/KerbTestMachines.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "devices/testing/DeviceTexts.h"

namespace kavren {
namespace {

using namespace CKerbAndGutterSensorSetStates;
using CInterface = CKerbAndGutterControlSystemInterface;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using testing::CScriptedEngine;
using testing::CWestFacingMachine;

using CTestSet = testing::CTestKerbSet;

// The I/O manager's side: a total-station sample is positioned at once and its solution goes to
// the valve control.
class CProcessing : public CPositionProcessingHandler {
 public:
  bool ProcessPosition() override {
    C3DSolution solution;
    if (!m_pSet || !m_pSet->CalculateSolution(solution)) return false;
    m_pInterface->ProcessSolution(solution);
    m_bSolved = true;
    return true;
  }
  const void* GetOutputState() override { return m_pInterface->GetOutputState(); }

  CKerbAndGutterSensorSet* m_pSet = nullptr;
  CInterface* m_pInterface = nullptr;
  bool m_bSolved = false;
};

// Sensors that repeat their last reading (its time and values) instead of a new one.
enum EFrozen : unsigned { eNoneFrozen = 0, eTargetFrozen = 1, eTiltFrozen = 2, eGyroFrozen = 4, eCompassFrozen = 8 };

// What reaches the set in one epoch.
struct SInputs {
  bool tilt = true;
  bool gyro = true;
  bool compass = true;  // used only where the compass gives the heading
  int target = 0;       // 0 the rear strike, 1 the front strike, 2 a front strike 2 m off, -1 none
  unsigned frozen = eNoneFrozen;
  double tiltAngle = 0;  // the pitch and cross slope the tilt sensor reports, radians
  double compassHeading = 3 * M_PI / 2;
};

class KerbFaultInjection : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    m_pEngine = std::make_shared<CScriptedEngine>();
    Keys().YawSamplesToAverage.SetValue(3, nullptr);
    Keys().YawUseCompass.Set(false, nullptr);
    Keys().YawCompassOffsetAngle.SetValue(0, nullptr);
    Keys().KerbHasSideshift.Set(false, nullptr);
    Keys().KerbRearTargetStrikePointTolerance.SetValue(0.05, nullptr);
    testing::SetPlainControllerOutputs(Keys());
    // Both steering points 2 cm off the line; the design 1 cm below the mould.
    CGuidableElementLocation offLine;
    offLine.m_dOffset = 0.02;
    offLine.m_dDirection = 3 * M_PI / 2;
    m_pEngine->m_results[0] = m_pEngine->m_results[1] = offLine;
    m_pEngine->m_pHandles->m_dElevation = m_machine.truth.m_origin.z + m_machine.measureup->m_moldExit.z - 0.01;
  }
  void TearDown() override {
    m_pSet.reset();
    m_pInterface.reset();
    CPavingStoreTest::TearDown();
  }

  void Make() {
    m_pInterface = CreateKerbControlInterface(eQuillonQ36, nullptr, m_pEngine);
    m_pInterface->ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution>(m_machine.measureup));
    m_pSet = std::make_unique<CTestSet>(nullptr, &m_processing);
    m_processing.m_pSet = m_pSet.get();
    m_processing.m_pInterface = m_pInterface.get();
    m_pSet->UseMeasureupSolution(m_machine.measureup);
    Drain();
  }
  void Drain() {
    while (m_pSet->ProcessNextMessage() || m_pInterface->ProcessNextMessage()) {
    }
  }
  void Epoch(const SInputs& in = {}) {
    m_clock.Advance(100);
    const DWORD now = m_clock.Now();
    // A frozen sensor's reading keeps the time it had when it froze.
    auto time = [&](DWORD& last, EFrozen sensor) { return (in.frozen & sensor) != 0 ? last : (last = now); };
    if (in.tilt) m_pSet->OnTiltData(in.tiltAngle, in.tiltAngle, time(m_adwTimes[0], eTiltFrozen));
    if (in.gyro) m_pSet->OnGyroData(0, 0, 0.0, time(m_adwTimes[1], eGyroFrozen));
    if (in.compass && Keys().YawUseCompass.Get())
      m_pSet->OnCompassData(in.compassHeading, time(m_adwTimes[2], eCompassFrozen));
    m_processing.m_bSolved = false;
    if (in.target >= 0) {
      CQYJSensorData data;
      data.SetStatus(0);
      data.SetTimeStamp(time(m_adwTimes[3], eTargetFrozen));
      data.m_dwMeasurementTime = data.GetTimeStamp();
      data.m_target = in.target == 0   ? m_machine.RearStrike()
                      : in.target == 1 ? m_machine.FrontStrike()
                                       : m_machine.FrontStrike() + C3DCoord{0, 2, 0};
      data.m_sensor = m_machine.truth.m_origin;
      m_pSet->OnTotalStationData(data);
    }
    if (!m_processing.m_bSolved) m_pInterface->ProcessTimeout(now);
    m_pSet->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(now));
    Drain();
  }
  // Epochs until the positioning runs: the standing measurement takes the rear target, the
  // front one while it asks for it, then the rear one again.
  void RunPositioning() {
    for (int i = 0; i < 40 && State() != "CPositioningCalcState"; ++i) {
      const auto* orientation = dynamic_cast<const CPositioningCalcOrientationState*>(&m_pSet->GetState());
      const bool front = orientation && orientation->GetSubState() == CPositioningCalcOrientationState::eFront;
      Epoch(SInputs{true, true, true, front ? 1 : 0});
    }
  }
  std::string State() const { return m_pSet->GetState().GetClassName(); }
  void Reset() {
    m_pInterface->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(133), 0u}));
  }
  static bool AtRest(const CValveDriveContainer& c) {
    for (int i = 0; i < c.GetCount(); ++i)
      if (c.GetEntry(i).m_nDrive != 0) return false;
    return true;
  }

  CDeviceTexts m_texts;
  CDrivenTickClock m_clock;
  DWORD m_adwTimes[4] = {};  // the last reading's time: tilt, gyro, compass, total station
  CPublishedMessages<CValveDriveContainer> m_drives;
  CPublishedMessages<CDimensionsStatus> m_status;
  CPublishedMessages<CRequest> m_requests;
  CWestFacingMachine m_machine;
  std::shared_ptr<CScriptedEngine> m_pEngine = std::make_shared<CScriptedEngine>();
  CProcessing m_processing;
  std::shared_ptr<CInterface> m_pInterface;
  std::unique_ptr<CTestSet> m_pSet;
};

TEST_F(KerbFaultInjection, EveryFaultEndsWithTheValvesAtZeroUntilTheOperatorsReset) {
  struct Row {
    const char* name;
    bool compass;                        // the compass gives the heading
    std::function<void()> inject;        // once, when the fault starts
    std::function<SInputs(int)> during;  // each epoch of the fault
    int epochs;
  } rows[] = {
      {"target lost", false,
       [this] {
         CDeviceHandlerConnectionInfo info;
         info.m_nSystemDevice = 8;
         info.m_nConnectionState = 3;
         info.m_strStatusText = "Target Lost";
         info.m_awFurtherValues[0] = CKerbAndGutterSensorSet::kTargetLostStatusCode;
         m_pSet->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(info));
       },
       [](int) {
         return SInputs{true, true, true, -1};
       },
       30},
      {"total station silent", false, [] {},
       [](int) {
         return SInputs{true, true, true, -1};
       },
       30},
      {"gyro stale", false, [] {},
       [](int) {
         return SInputs{true, false, true, 0};
       },
       30},
      {"compass absent", true, [] {},
       [](int) {
         return SInputs{true, true, false, 0};
       },
       40},
      {"solver divergence: the front target 2 m from its measure-up", false,
       [this] {
         m_pSet->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(117), 0u}));
       },
       [](int i) {
         return SInputs{true, true, true, i < 3 ? 0 : i < 6 ? 2 : i < 9 ? 0 : -1};
       },
       25},
      {"design unloaded", false,
       [this] {
         m_pEngine->m_results.clear();
         (new CMessage<CGuidableLine>(std::make_shared<const CGuidableLine>(int32_t{0})))->Publish();
       },
       [](int) { return SInputs{}; }, 10},
      {"I/O manager stalled", false, [this] { m_clock.Advance(1500); }, [](int) { return SInputs{}; }, 3},
      {"total station frozen: its last sample, times and place, again", false, [] {},
       [](int) { return SInputs{.frozen = eTargetFrozen}; }, 30},
      {"tilt frozen: its last reading, time and angles, again", false, [] {},
       [](int) { return SInputs{.frozen = eTiltFrozen}; }, 30},
      {"gyro frozen: its last rates and time again", false, [] {}, [](int) { return SInputs{.frozen = eGyroFrozen}; },
       30},
      {"compass frozen: its last heading and time again", true, [] {},
       [](int) { return SInputs{.frozen = eCompassFrozen}; }, 40},
      {"tilt of 1e6 rad", false, [] {}, [](int) { return SInputs{.tiltAngle = 1e6}; }, 30},
      {"tilt of 0.5 rad: beyond the plausible machine tilt", false, [] {},
       [](int) { return SInputs{.tiltAngle = 0.5}; }, 30},
      {"compass heading of 1e6 rad", true, [] {}, [](int) { return SInputs{.compassHeading = 1e6}; }, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    Keys().YawUseCompass.Set(row.compass, nullptr);
    Make();
    RunPositioning();
    ASSERT_EQ(State(), "CPositioningCalcState");
    Reset();
    Epoch();
    ASSERT_FALSE(AtRest(*m_drives.Last())) << "driving before the fault";
    const CGuidableElementLocation offLine = m_pEngine->m_results[0];

    const size_t before = m_drives.Count();
    row.inject();
    for (int i = 0; i < row.epochs; ++i) Epoch(row.during(i));
    EXPECT_TRUE(m_pInterface->IsHeldAtZero());
    const auto fault = m_drives.All();
    ASSERT_GT(fault.size(), before);
    EXPECT_TRUE(AtRest(*fault.back())) << "the fault ends with every valve at zero";
    // Once at rest, nothing is driven again.
    size_t rest = before;
    while (rest < fault.size() && !AtRest(*fault[rest])) ++rest;
    for (size_t i = rest; i < fault.size(); ++i) EXPECT_TRUE(AtRest(*fault[i])) << "an unintended drive at " << i;
    if (std::string(row.name) == "target lost") {
      size_t targetLost = 0;
      for (const auto& r : m_requests.All()) targetLost += r->GetType() == 12 ? 1 : 0;
      EXPECT_EQ(targetLost, 1u);
    }

    // The fault clears and the positioning runs again: still nothing is driven.
    m_pEngine->m_results[0] = m_pEngine->m_results[1] = offLine;
    RunPositioning();
    ASSERT_EQ(State(), "CPositioningCalcState");
    const size_t recovered = m_drives.Count();
    for (int i = 0; i < 5; ++i) Epoch();
    const auto after = m_drives.All();
    for (size_t i = recovered; i < after.size(); ++i) EXPECT_TRUE(AtRest(*after[i])) << "re-engaged by itself at " << i;

    Reset();
    Epoch();
    EXPECT_FALSE(AtRest(*m_drives.Last())) << "the operator's reset drives again";
    TearDown();
  }
  SetUp();
}

}  // namespace
}  // namespace kavren
