// The kerb-and-gutter positioning life cycle through the sensor set: waiting for start, the
// standing orientation measurement, running, and every way out of running, with the flashing
// messages and dimensions statuses they publish; and the set's own track, speed and calibration
// rules.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kavren/kerb/CalibrateGrunoRequest.h"
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/kerb/testing/KerbTestMachines.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/RestartPositioning.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "devices/testing/DeviceTexts.h"

namespace kavren {
namespace {

using namespace CKerbAndGutterSensorSetStates;

using CTestSet = testing::CTestKerbSet;

// The I/O manager's side: each total-station sample is processed at once.
class CProcessing : public CPositionProcessingHandler {
 public:
  // Returns whether a solution was made and keeps each one that was. SetUp does not empty the
  // list, so a test that builds the fixture several times compares its size before and after a
  // step.
  bool ProcessPosition() override {
    // The set receives this handler in its constructor, before SetUp can fill in the pointer back,
    // so a call in that interval finds null.
    if (!m_pSet) return false;
    C3DSolution solution;
    const bool made = m_pSet->CalculateSolution(solution);
    if (made) m_solutions.push_back(solution);
    return made;
  }
  // The pointer is untyped, so m_output must have the type the set reads through it. The speed
  // test changes the line direction in m_output directly and the set picks it up.
  const void* GetOutputState() override { return &m_output; }

  // Not owned; SetUp points it at the set it has just built.
  CKerbAndGutterSensorSet* m_pSet = nullptr;
  CKerbOutputState m_output;
  std::vector<C3DSolution> m_solutions;
};

using testing::CWestFacingMachine;

// Drives the sensor set by hand: the helpers feed readings stamped from m_clock, and the
// CPublishedMessages members record what the set publishes. Several tests call SetUp and TearDown
// themselves to get a new set for each row, but the recorders live as long as the fixture and keep
// the messages of earlier rows until they are cleared.
class KerbPositioningStates : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    // The loops of three epochs in StartRunning and in the tests depend on this count. With a
    // larger one the measurement would not be finished when they end.
    Keys().YawSamplesToAverage.SetValue(3, nullptr);
    // No helper feeds a compass reading, so a required compass would make the standing measurement
    // fail. The row that tests this turns the setting on after SetUp.
    Keys().YawUseCompass.Set(false, nullptr);
    Keys().KerbHasSideshift.Set(false, nullptr);
    // In metres. The rows with a rear target moved by 4 cm and 6 cm lie on either side of this
    // limit.
    Keys().KerbRearTargetStrikePointTolerance.SetValue(0.05, nullptr);
    m_pSet = std::make_unique<CTestSet>(nullptr, &m_processing);
    m_processing.m_pSet = m_pSet.get();
    // Stands in for the total station's target search: it notes which target was asked for, true
    // for the front one, and accepts, so that the switch goes ahead.
    m_pSet->SetTargetSearch([this](bool front, double, const C3DCoord*) {
      m_searches.push_back(front);
      return true;
    });
  }
  // The reverse of SetUp: the set goes first, while the base fixture it was built on still stands.
  void TearDown() override {
    m_pSet.reset();
    CPavingStoreTest::TearDown();
  }

  std::string State() const { return m_pSet->GetState().GetClassName(); }
  // The defaults describe a level machine. Passing kNoValue delivers a reading whose angles are
  // absent, which is not the same as sending no reading.
  void Tilt(double pitch = 0, double crossSlope = 0) { m_pSet->OnTiltData(pitch, crossSlope, m_clock.Now()); }
  void Gyro() { m_pSet->OnGyroData(0, 0, 0.001, m_clock.Now()); }
  void Sample(const C3DCoord& measured, const C3DCoord& centre) {
    CQYJSensorData data;
    data.SetStatus(0);
    data.SetTimeStamp(m_clock.Now());
    data.m_dwMeasurementTime = m_clock.Now();  // a new measurement each time
    data.m_target = measured;
    data.m_sensor = centre;
    m_pSet->OnTotalStationData(data);
  }
  // One measuring cycle of 100 ms. Tilt and gyro come before the sample because the sample is
  // processed as soon as it arrives and has to find the angles of its own tick.
  void Epoch(const C3DCoord& measured) {
    m_clock.Advance(100);
    Tilt();
    Gyro();
    Sample(measured, m_machine.truth.m_origin);
  }
  // Carries the current time of the driven clock. The row with the silent total station relies on
  // it, since no sample arrives there that could show the timeout.
  void Heartbeat() { m_pSet->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now())); }
  // From waiting for start to running with the standing measurement.
  void StartRunning() {
    // The dimensions have to come first, because samples are ignored without them.
    m_pSet->UseMeasureupSolution(m_machine.measureup);
    Epoch(m_machine.RearStrike());  // starts the orientation
    for (int i = 0; i < 3; ++i) Epoch(m_machine.RearStrike());
    // The strike point must follow the target the state is measuring: rear, front, then rear
    // again. With the first epoch that makes ten epochs, or 1000 ms on the clock.
    for (int i = 0; i < 3; ++i) Epoch(m_machine.FrontStrike());
    for (int i = 0; i < 3; ++i) Epoch(m_machine.RearStrike());
  }
  // The statuses in the order published since the last Clear, so a test can check that nothing
  // else was sent in between.
  std::vector<int32_t> Statuses() const {
    std::vector<int32_t> statuses;
    for (const CDimensionsStatus& s : m_status.Messages()) statuses.push_back(s.m_nStatus);
    return statuses;
  }
  // Gives identifier and show flag as text: "8+" is message 8 being shown and "8-" the same
  // message being taken away.
  std::vector<std::string> Flashes() const {
    std::vector<std::string> flashes;
    for (const CQM_FlashingMessageData& f : m_flashes.Messages())
      flashes.push_back(std::to_string(f.GetIdentifier()) + (f.GetShowFlag() ? "+" : "-"));
    return flashes;
  }
  // Type 15 is the request that resets the machine stop. m_requests is not cleared between rows,
  // so an expected count of zero covers the earlier rows as well.
  size_t StopResets() const {
    size_t count = 0;
    for (const auto& r : m_requests.All()) count += r->GetType() == 15 ? 1 : 0;
    return count;
  }

  CDeviceTexts m_texts;
  CDrivenTickClock m_clock;
  // The recorders exist before SetUp builds the set, so they also catch what it publishes at the
  // start, such as the status for incomplete dimensions.
  CPublishedMessages<CDimensionsStatus> m_status;
  CPublishedMessages<CQM_FlashingMessageData> m_flashes;
  CPublishedMessages<CSwitchedTarget> m_switched;
  CPublishedMessages<CRequest> m_requests;
  CProcessing m_processing;
  CWestFacingMachine m_machine;
  std::vector<bool> m_searches;
  // Declared last and so destroyed first, before the clock, the recorders and the processing
  // handler.
  std::unique_ptr<CTestSet> m_pSet;
};

// Walks the normal path one step at a time, checking the substate and the searches after each
// group of three samples, where StartRunning only runs through it.
TEST_F(KerbPositioningStates, FromWaitingForStartThroughTheStandingMeasurementToRunning) {
  EXPECT_EQ(State(), "CPositioningWaitForStartState");
  EXPECT_EQ(Statuses(), std::vector<int32_t>{CDimensionsStatus::kDimensionsIncomplete}) << "no mould stored";
  Epoch(m_machine.RearStrike());
  EXPECT_EQ(State(), "CPositioningWaitForStartState") << "no samples reach a state without dimensions";

  m_pSet->UseMeasureupSolution(m_machine.measureup);
  Epoch(m_machine.RearStrike());
  ASSERT_EQ(State(), "CPositioningCalcOrientationState");
  // The cast holds only while the orientation state is current, which the assertion before it
  // ensures. The reference is not used after the last three epochs, which replace that state.
  auto& orientation = static_cast<CPositioningCalcOrientationState&>(m_pSet->GetState());
  for (int i = 0; i < 3; ++i) Epoch(m_machine.RearStrike());
  EXPECT_EQ(orientation.GetSubState(), CPositioningCalcOrientationState::eFront);
  // One search only: the front target is asked for when the rear average is complete, not with
  // each rear sample.
  EXPECT_EQ(m_searches, std::vector<bool>{true});
  for (int i = 0; i < 3; ++i) Epoch(m_machine.FrontStrike());
  EXPECT_EQ(orientation.GetSubState(), CPositioningCalcOrientationState::eRearAgain);
  EXPECT_EQ(m_searches, (std::vector<bool>{true, false}));
  EXPECT_TRUE(m_processing.m_solutions.empty());
  for (int i = 0; i < 3; ++i) Epoch(m_machine.RearStrike());

  ASSERT_EQ(State(), "CPositioningCalcState");
  // Only the last status is compared, because the list still begins with the one for incomplete
  // dimensions.
  EXPECT_EQ(Statuses().back(), CDimensionsStatus::kValidAndRunning);
  // The order matters: the first message is taken away before the second is shown, and none is
  // left standing once the machine runs.
  EXPECT_EQ(Flashes(), (std::vector<std::string>{"8+", "8-", "14+", "14-"}));
  std::vector<uint8_t> switched;
  for (const CSwitchedTarget& s : m_switched.Messages()) switched.push_back(s.m_bFront);
  // The first announcement names the rear target, although the list of searches begins with the
  // front one.
  EXPECT_EQ(switched, (std::vector<uint8_t>{0, 1, 0}));
  ASSERT_EQ(m_processing.m_solutions.size(), 1u) << "the initial solve";
  // Headings run clockwise from north in radians, so 3π/2 is 270°, due west.
  EXPECT_NEAR(m_processing.m_solutions[0].m_dHeading, 3 * M_PI / 2, 1e-9);

  Epoch(m_machine.RearStrike());
  ASSERT_EQ(m_processing.m_solutions.size(), 2u) << "every running sample gives a solution";
  const C3DSolution& running = m_processing.m_solutions.back();
  EXPECT_NEAR(running.m_dHeading, 3 * M_PI / 2, 1e-6);
  // The frame's origin is the centre passed with the sample. As the machine faces west, a point
  // one metre behind it has x = 20 + 1 = 21.
  EXPECT_NEAR(running.m_frames[0].m_origin.x, 20, 1e-9);
  EXPECT_NEAR(running.m_points[0].x, 20 + 1, 1e-6) << "mould exit one metre behind, to the east";
  EXPECT_NEAR(running.m_points[0].z, 1 - 2.5, 1e-6);
}

// Each row brings a new set to running, applies one fault and compares the state reached and the
// statuses published. A fault leads either back to measuring the orientation or to waiting for
// start, and the failed flag is separate from that: losing the connection leads to waiting without
// a failure status.
TEST_F(KerbPositioningStates, EveryWayOutOfRunning) {
  struct Row {
    const char* name;
    std::function<void()> fault;
    const char* state;
    bool failed;  // CDimensionsStatus 2
  } rows[] = {
      {"total station silent for 2000 ms",
       [this] {
         // A last sample fixes the start of the silence. Then 20 steps of 100 ms make exactly 2000
         // ms, while tilt and gyro go on so that the total station alone is missing.
         Epoch(m_machine.RearStrike());
         for (int i = 0; i < 20; ++i) {
           m_clock.Advance(100);
           Tilt();
           Gyro();
         }
         Heartbeat();
       },
       "CPositioningCalcOrientationState", false},
      {"tilt readings absent for 2000 ms",
       [this] {
         // The heartbeat reaches the state once a second, so the 2000 ms show within 3 s.
         for (int i = 0; i < 31 && State() == "CPositioningCalcState"; ++i) {
           m_clock.Advance(100);
           Tilt(kNoValue, kNoValue);
           // Samples keep arriving, so the total station's own timeout cannot be what ends the
           // run.
           Sample(m_machine.RearStrike(), m_machine.truth.m_origin);
           Heartbeat();
         }
       },
       "CPositioningWaitForStartState", true},
      {"heading lost: the yaw filter has no angle",
       [this] {
         // Takes the heading away from the running filter. The full epochs that follow keep the
         // other readings present, so the absent angle is the one fault.
         m_pSet->GetYawFilter().Reset(kNoValue, 0, kNoValue, kNoValue);
         for (int i = 0; i < 31 && State() == "CPositioningCalcState"; ++i) {
           const size_t before = m_processing.m_solutions.size();
           Epoch(m_machine.RearStrike());
           EXPECT_EQ(m_processing.m_solutions.size(), before) << "no frame from an absent heading";
           Heartbeat();
         }
       },
       "CPositioningWaitForStartState", true},
      {"orientation asked for by the operator",
       [this] {
         // The message alone changes the state; neither a sample nor a heartbeat has to follow.
         m_pSet->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
             CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(117), 0u}));
       },
       "CPositioningCalcOrientationState", false},
      {"total station lost its connection",
       [this] {
         CDeviceHandlerConnectionInfo info;
         // Kind 8 is the total station, so the record concerns the device that positioning depends
         // on.
         info.m_nSystemDevice = 8;
         info.m_nConnectionState = 5;
         m_pSet->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(info));
       },
       "CPositioningWaitForStartState", false},
  };
  for (const Row& row : rows) {
    SetUp();
    StartRunning();
    ASSERT_EQ(State(), "CPositioningCalcState") << row.name;
    // Drops the statuses from the start of this row and from earlier rows, leaving only what the
    // fault causes.
    m_status.Clear();
    row.fault();
    EXPECT_EQ(State(), row.state) << row.name;
    EXPECT_EQ(Statuses(), row.failed ? std::vector<int32_t>{2} : std::vector<int32_t>{}) << row.name;
    EXPECT_EQ(StopResets(), 0u) << "a positioning failure never resets the machine stop: " << row.name;
    TearDown();
  }
  // The last row tore the fixture down and the framework calls TearDown once more after the body,
  // so it is built again here.
  SetUp();
}

// Each row goes through the same ten epochs as StartRunning with one condition changed. A missing
// reading ends in waiting with status 2, while a rear target that moved too far starts the
// measurement again with no status at all.
TEST_F(KerbPositioningStates, TheStandingMeasurementFailsOrStartsAgain) {
  struct Row {
    const char* name;
    bool tilt;
    bool useCompass;
    C3DCoord rearAgainShift;
    const char* state;
    bool failed;
  } rows[] = {
      {"no tilt readings", false, false, {0, 0, 0}, "CPositioningWaitForStartState", true},
      {"compass required but silent", true, true, {0, 0, 0}, "CPositioningWaitForStartState", true},
      {"rear target moved 6 cm", true, false, {0.06, 0, 0}, "CPositioningCalcOrientationState", false},
      {"rear target moved 4 cm is accepted", true, false, {0.04, 0, 0}, "CPositioningCalcState", false},
  };
  for (const Row& row : rows) {
    SetUp();
    // Has to come after SetUp, which turns the compass off.
    Keys().YawUseCompass.Set(row.useCompass, nullptr);
    m_pSet->UseMeasureupSolution(m_machine.measureup);
    // Removes the status for incomplete dimensions that the new set published.
    m_status.Clear();
    auto epoch = [&](const C3DCoord& p) {
      m_clock.Advance(100);
      // Differs from Epoch only in leaving out the tilt reading when the row asks for it.
      if (row.tilt) Tilt();
      Gyro();
      Sample(p, m_machine.truth.m_origin);
    };
    epoch(m_machine.RearStrike());
    for (int i = 0; i < 3; ++i) epoch(m_machine.RearStrike());
    for (int i = 0; i < 3; ++i) epoch(m_machine.FrontStrike());
    // Only the second rear measurement is shifted. Compared with the first, 0.06 m exceeds the
    // tolerance of 0.05 m and 0.04 m does not.
    for (int i = 0; i < 3; ++i) epoch(m_machine.RearStrike() + row.rearAgainShift);
    EXPECT_EQ(State(), row.state) << row.name;
    EXPECT_EQ(Statuses(), row.failed                                          ? std::vector<int32_t>{2}
                          : std::string(row.state) == "CPositioningCalcState" ? std::vector<int32_t>{0}
                                                                              : std::vector<int32_t>{})
        << row.name;
    EXPECT_EQ(StopResets(), 0u) << row.name;
    TearDown();
  }
  SetUp();
}

// The two halves need separate sets: the first restarts before a heading was ever found, the
// second while running.
TEST_F(KerbPositioningStates, ARestartKeepsTheLastHeadingOrMeasuresTheOrientationAgain) {
  m_pSet->UseMeasureupSolution(m_machine.measureup);
  m_pSet->ProcessMessage(std::make_shared<const CRestartPositioning>());
  EXPECT_EQ(State(), "CPositioningCalcOrientationState") << "no heading known yet";

  TearDown();
  SetUp();
  StartRunning();
  ASSERT_EQ(State(), "CPositioningCalcState");
  m_pSet->ProcessMessage(std::make_shared<const CRestartPositioning>());
  EXPECT_EQ(State(), "CPositioningCalcState");
  EXPECT_NEAR(m_pSet->GetYawFilter().GetAngle(), 3 * M_PI / 2, 1e-9) << "the new filter starts at the last heading";
  const size_t before = m_processing.m_solutions.size();
  // The next sample already gives a solution, so no second standing measurement took place.
  Epoch(m_machine.RearStrike());
  EXPECT_EQ(m_processing.m_solutions.size(), before + 1);
}

// Calls UpdateYawWithTrack directly, so only the tick in the record counts and the driven clock
// plays no part. The gaps add up: the ticks after the first are 5350, 5450, 5480, 5480 and 7480.
TEST_F(KerbPositioningStates, TrackWeightsCountMissedRadioPacketsFromTheSampleTicks) {
  Keys().KerbMaxMissingRadioPackets.Set(10, nullptr);
  struct Row {
    DWORD gapMs;
    DWORD weight;
  } rows[] = {{350, 4}, {100, 1}, {30, 1}, {0, 1}, {2000, 11}};
  CQYJSensorData data;
  data.m_sensor = {1, 2, 3};
  data.SetTimeStamp(5000);
  m_pSet->UpdateYawWithTrack(data);
  EXPECT_EQ(m_pSet->GetLastTrackWeight(), 1u) << "the first sample";
  DWORD t = 5000;
  for (const Row& row : rows) {
    t += row.gapMs;
    data.SetTimeStamp(t);
    m_pSet->UpdateYawWithTrack(data);
    EXPECT_EQ(m_pSet->GetLastTrackWeight(), row.weight) << row.gapMs << " ms";
  }
}

TEST_F(KerbPositioningStates, SpeedIsTheHorizontalMoveUntilTheLineDirectionIsKnown) {
  m_pSet->UpdateSpeed({0, 0, 0});
  // Steps of 0.05 m give 0.5 m/s, so one update stands for 0.1 s. Fifty of them let the filter
  // settle to within the tolerance.
  for (int i = 1; i <= 50; ++i) m_pSet->UpdateSpeed({0.05 * i, 0, 0});
  EXPECT_NEAR(m_pSet->GetSpeed(), 0.5, 0.05) << "an eastward move is speed too";
  m_processing.m_output.m_dFrontLineDirection = 0;  // the line runs north
  // The move goes on eastward at the same pace. Its part along a line running north is zero, so
  // the filtered speed dies away.
  for (int i = 51; i <= 100; ++i) m_pSet->UpdateSpeed({0.05 * i, 0, 0});
  EXPECT_NEAR(m_pSet->GetSpeed(), 0, 0.05) << "across the line is no speed along it";
  // The last position was x = 0.05 * 100 = 5, so this step is 0.1 m north, along the line. The
  // comparison is exact because a reset filter gives zero and not merely a small value.
  m_pSet->UpdateSpeed({5, 0.1, 0});
  EXPECT_EQ(m_pSet->GetSpeed(), 0) << "a step of 0.1 m resets the filter";
}

// Covers the plain request, which names no angles, so the null points become the means themselves.
TEST_F(KerbPositioningStates, TiltCalibrationAnswers) {
  CPublishedMessages<CResponse> responses;
  auto request = std::make_shared<const CRequest>(CKerbAndGutterSensorSet::kCalibrateTiltRequest, 0, 0);
  m_pSet->ProcessMessage(request);
  ASSERT_NE(responses.WaitFor(1), nullptr);
  EXPECT_EQ(responses.WaitFor(1)->m_lStatus, 2) << "no tilt reading yet";

  Keys().KerbCalibrationTriggerSampleCount.SetValue(4, nullptr);
  Keys().KerbMaxCalibrationVariance.SetValue(1e-6, nullptr);
  // One reading has to be there for the request to be accepted. It is not part of the mean: with
  // this zero among the four samples the pitch would come to 0.0075 instead of 0.01.
  Tilt();
  m_pSet->ProcessMessage(std::make_shared<const CRequest>(CKerbAndGutterSensorSet::kCalibrateTiltRequest, 0, 0));
  for (int i = 0; i < 4; ++i) {
    m_clock.Advance(10);  // a reading repeated at the same time is not a new sample
    Tilt(0.01, -0.02);
  }
  ASSERT_NE(responses.WaitFor(2), nullptr);
  EXPECT_EQ(responses.WaitFor(2)->m_lStatus, 0);
  // The null points are in the derived response, so the cast also checks that the answer is of
  // that kind.
  const auto* answer = dynamic_cast<const CCalibrateGrunoResponse*>(responses.WaitFor(2).get());
  ASSERT_NE(answer, nullptr);
  EXPECT_NEAR(answer->m_dPitchNullPoint, 0.01, 1e-12);
  EXPECT_NEAR(m_pSet->GetPitchNullPoint(), 0.01, 1e-12);
  EXPECT_NEAR(m_pSet->GetCrossSlopeNullPoint(), -0.02, 1e-12);
}

// The calibration request names the angles the sensor is to read now: each null point is its
// mean less that angle. Without a steady mean the null points in use stay, and the answer gives
// the angle that could not be calibrated no value.
TEST_F(KerbPositioningStates, TiltCalibrationTakesTheRequestedAnglesAndNamesTheUnsteadyOne) {
  CPublishedMessages<CResponse> responses;
  Keys().KerbCalibrationTriggerSampleCount.SetValue(4, nullptr);
  Keys().KerbMaxCalibrationVariance.SetValue(1e-6, nullptr);
  Tilt();
  // The second argument is the pitch to be read and the third the cross slope.
  m_pSet->ProcessMessage(std::make_shared<const CCalibrateGrunoRequest>(0, 0.004, -0.005));
  for (int i = 0; i < 4; ++i) {
    m_clock.Advance(10);
    Tilt(0.01, -0.02);
  }
  const auto* done = dynamic_cast<const CCalibrateGrunoResponse*>(responses.WaitFor(1).get());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->m_lStatus, 0);
  EXPECT_NEAR(done->m_dPitchNullPoint, 0.006, 1e-12);        // 0.01 - 0.004
  EXPECT_NEAR(done->m_dCrossSlopeNullPoint, -0.015, 1e-12);  // -0.02 - (-0.005)
  EXPECT_NEAR(m_pSet->GetPitchNullPoint(), 0.006, 1e-12);
  EXPECT_NEAR(m_pSet->GetCrossSlopeNullPoint(), -0.015, 1e-12);

  // The pitch swings by 0.02 rad between samples (variance 1e-4, above the limit); the cross
  // slope holds still.
  m_pSet->ProcessMessage(std::make_shared<const CCalibrateGrunoRequest>(0, 0.0, 0.0));
  for (int i = 0; i < 4; ++i) {
    m_clock.Advance(10);
    // The pitch samples are 0, 0.02, 0 and 0.02, each 0.01 away from their mean, which gives the
    // squared deviation of 1e-4.
    Tilt(i % 2 ? 0.02 : 0.0, -0.03);
  }
  const auto* unsteady = dynamic_cast<const CCalibrateGrunoResponse*>(responses.WaitFor(2).get());
  ASSERT_NE(unsteady, nullptr);
  EXPECT_EQ(unsteady->m_lStatus, 1);
  EXPECT_EQ(unsteady->m_dPitchNullPoint, 1e308) << "the pitch could not be calibrated";
  EXPECT_NEAR(unsteady->m_dCrossSlopeNullPoint, -0.03, 1e-12);
  EXPECT_NEAR(m_pSet->GetPitchNullPoint(), 0.006, 1e-12) << "the null points in use stay";
  // The answer reports -0.03 for the steady cross slope, yet the set keeps -0.015: one unsteady
  // angle holds back both null points.
  EXPECT_NEAR(m_pSet->GetCrossSlopeNullPoint(), -0.015, 1e-12);
}

// A connected total station that has lost its target is told by its record's status code, in
// whatever language its status text is; the text alone asks for nothing.
TEST_F(KerbPositioningStates, TargetLostIsToldByTheStatusCodeNotTheText) {
  struct Row {
    const char* name;
    int32_t state;
    WORD code;
    const char* text;
    size_t searches;
  } rows[] = {
      {"the code with a translated text", 3, CKerbAndGutterSensorSet::kTargetLostStatusCode, "Ziel verloren", 1},
      {"the English text without the code", 3, 0, "Target Lost", 0},
      {"the code on a record not connected", 1, CKerbAndGutterSensorSet::kTargetLostStatusCode, "", 0},
  };
  for (const Row& row : rows) {
    // A new recorder for each row, so requests caused by earlier rows are not counted.
    CPublishedMessages<CRequest> requests;
    CDeviceHandlerConnectionInfo info;
    info.m_nSystemDevice = CKerbAndGutterSensorSet::kTotalStationKind;
    info.m_nConnectionState = row.state;
    info.m_strStatusText = row.text;
    // The status code travels in the first of the further values, separate from the status text.
    info.m_awFurtherValues[0] = row.code;
    m_pSet->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(info));
    size_t searches = 0;
    // Adds one for each matching request, so the first row also fails if the search is asked for
    // twice.
    for (const auto& r : requests.All()) searches += r->GetType() == CKerbAndGutterSensorSet::kTargetLostRequest;
    EXPECT_EQ(searches, row.searches) << row.name;
  }
}

}  // namespace
}  // namespace kavren
