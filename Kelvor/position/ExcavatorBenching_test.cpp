/*
 * Drives the excavator calculator with operator events, sensor records and bench requests, and
 * checks the stored bench entries, the published messages and the returned codes. The fixtures
 * build on one another: the first supplies a good cycle, and later ones add the laser catcher,
 * averaged readings, configured limits or a laser augmentation set-up. Time is moved by hand, so a
 * test has to set the clock before it feeds records or sends a heartbeat. The settings store is
 * shared, so tests first put the entries they rely on into a known state. Event codes, modes and
 * results appear as plain numbers, as in the calculator.
 */
#include <gtest/gtest.h>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/KeySet.h"

namespace {

using C = CExcavatorMachinePositionCalculator;
using Simple = CExcavatorMessageSink::Simple;

// A missing entry reads as T{}, so a bench mode that was never written looks the same as mode 0.
template <class T>
T StoreValue(const char* name) {
  store::CKeyID<T> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : T{};
}

// These readers go to the settings store and not to the calculator, so they show what was really
// committed.
int BenchMode() { return StoreValue<int>("Operation.VGSettings.2DBench.2dBenchMode"); }
C3DCoord BenchPoint() { return StoreValue<C3DCoord>("Operation.VGSettings.2DBench.2dBenchPoint"); }
C3DCoord ReferencePoint() { return StoreValue<C3DCoord>("Operation.VGSettings.2DBench.2dReferencePoint"); }
double RotationOffset() { return StoreValue<double>("Operation.VGSettings.2DBench.2dHexRotationBenchOffset"); }

class ExcavatorBenching : public ExcavatorTestBench {
 protected:
  // A published cycle with every arm reading present, the boom at the angle; the focus point.
  C3DCoord GoodCycle(CTestExcavatorCalculator& calculator, DWORD offset, double boom = 0.5) {
    MoveTo(offset);
    calculator.OnDualAxisRecord(Level());
    calculator.OnTypicalRecord(C::eBoomStore, Reading(36, boom));
    calculator.OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + kPi));
    calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4));
    calculator.CalculateAndPublish(GetCurrentTickCount());
    const auto& record = m_sink.m_vecPositions.back();
    // Events 61, 66 and 67 look at this same status on the previous position. If it did not hold,
    // 61 and 66 would do nothing and a later check would fail for a reason hard to see.
    EXPECT_TRUE(record->GetStatus()->AllowsControl());
    // The point that the calculator takes as the bucket position when the next event arrives.
    return record->GetFocusPoint(record->m_nBladeFocus);
  }
  // Compares the code alone and ignores the second value of the message.
  size_t Count(const std::vector<Simple>& events, int code) {
    return std::count_if(events.begin(), events.end(), [code](const Simple& e) { return e.first == code; });
  }
};

// Follows one bench through its life: refused, set, marked, moved, and its reference dropped. Each
// step starts from what the one before it stored.
TEST_F(ExcavatorBenching, TwoDBenchEvents) {
  auto calculator = Make();
  // Without a previous position good enough for automatics nothing is benched.
  calculator->OnExcavatorConfigurationChange(65, 0);
  calculator->OnExcavatorConfigurationChange(61, 0);
  EXPECT_EQ(BenchMode(), 0);
  // Event 65 needs no position and publishes; the refused 61 publishes nothing. Exactly one change
  // shows both.
  EXPECT_EQ(m_sink.ChangesBesidesGuidanceSettings(), (std::vector<Simple>{{18, 2}}));

  const C3DCoord benched = GoodCycle(*calculator, 300);
  calculator->OnExcavatorConfigurationChange(61, 0);
  EXPECT_EQ(BenchMode(), 1);
  ExpectNear(BenchPoint(), benched);
  EXPECT_TRUE(IsCoordInvalid(ReferencePoint()));

  // Another boom angle puts the bucket elsewhere, so a reference that wrongly repeated the bench
  // point would show.
  const C3DCoord marked = GoodCycle(*calculator, 600, 0.6);
  calculator->OnExcavatorConfigurationChange(66, 0);
  EXPECT_EQ(BenchMode(), 3);
  ExpectNear(BenchPoint(), benched);
  ExpectNear(ReferencePoint(), marked);

  // Moving the bucket and pressing 67 moves the bench by the difference.
  const C3DCoord moved = GoodCycle(*calculator, 900, 0.4);
  calculator->OnExcavatorConfigurationChange(67, 0);
  EXPECT_EQ(BenchMode(), 1);
  // The expected point is the first bench plus the way the bucket went between events 66 and 67,
  // not the bucket's present place.
  ExpectNear(BenchPoint(), benched + (moved - marked));
  EXPECT_TRUE(IsCoordInvalid(ReferencePoint()));

  // 67 outside mode 3 drops the reference, as 68 does.
  calculator->OnExcavatorConfigurationChange(67, 0);
  // Only the mode is checked here; the bench point is checked after 68, which shows that neither
  // event moved it again.
  EXPECT_EQ(BenchMode(), 1);
  calculator->OnExcavatorConfigurationChange(68, 0);
  EXPECT_EQ(BenchMode(), 1);
  ExpectNear(BenchPoint(), benched + (moved - marked));
  // The six writes are 65, the second 61, 66, 67 twice and 68. The 61 refused at the start is not
  // among them.
  EXPECT_EQ(Count(m_sink.ChangesBesidesGuidanceSettings(), 18), 6u);
}

TEST_F(ExcavatorBenching, ResetAllClearsTheBenchAndTheZeroAndLeavesMethodFourteen) {
  // The entry has to exist before event 73, which looks it up and never creates it.
  store::CKeyID<int> method;
  method.Initialise(store::GetAppSettings(), "Display.VGSettings.General.InsetMethodEntry2D",
                    store::MakeIntegerKeyAttributes(15, 0, 15));
  method.SetValue(14, nullptr);
  // The event takes the method in force from the settings collaborator and writes the store, so 14
  // must be set in both places.
  m_settings->Set({.nMethod = 14});
  // A zero that is there from the start makes its clearing visible.
  m_config.m_dimensions.m_dCabRotationZero = 0.3;
  auto calculator = Make();
  GoodCycle(*calculator, 300);
  calculator->OnExcavatorConfigurationChange(61, 0);
  calculator->OnExcavatorConfigurationChange(73, 0);
  EXPECT_EQ(BenchMode(), 0);
  EXPECT_EQ(calculator->GetCabRotationZero(), kNoValue);
  EXPECT_EQ(RotationOffset(), kNoValue);
  EXPECT_EQ(method.GetValue(), 13);
}

TEST_F(ExcavatorBenching, CabRotationZeroClearAndRestore) {
  auto calculator = Make();
  // Two readings, 0.2 and 0.4, whose mean of 0.3 is the zero expected below.
  calculator->OnTypicalRecord(C::eCabRotationStore, Averaged(47, {0.2, 0.4}));
  calculator->OnExcavatorConfigurationChange(62, 0);
  EXPECT_NEAR(calculator->GetCabRotationZero(), 0.3, 1e-12);
  EXPECT_NEAR(RotationOffset(), 0.3, 1e-12);
  // Event 62 empties the store, which is what the second 62 below depends on.
  EXPECT_EQ(calculator->GetAveragedStore(C::eCabRotationStore).m_average.m_dwCount, 0u);

  // A second 62 finds the store empty: the zero stays, nothing is written.
  CTraceCapture capture;
  // Drops the change published by the first 62, so the empty list below speaks for the second one
  // alone.
  m_sink.m_vecChanges.clear();
  calculator->OnExcavatorConfigurationChange(62, 0);
  EXPECT_NEAR(calculator->GetCabRotationZero(), 0.3, 1e-12);
  EXPECT_NEAR(RotationOffset(), 0.3, 1e-12);
  EXPECT_TRUE(m_sink.ChangesBesidesGuidanceSettings().empty());
  EXPECT_TRUE(capture.Contains("Cab rotation zero not set"));

  calculator->OnExcavatorConfigurationChange(63, 0);
  EXPECT_EQ(calculator->GetCabRotationZero(), kNoValue);
  EXPECT_EQ(RotationOffset(), kNoValue);
  calculator->OnExcavatorConfigurationChange(64, 0);
  // Event 63 saved 0.3 before clearing it, so 64 has a value to bring back, in the calculator and
  // in the store.
  EXPECT_NEAR(calculator->GetCabRotationZero(), 0.3, 1e-12);
  EXPECT_NEAR(RotationOffset(), 0.3, 1e-12);
  // One change each for 63 and 64; the 62 on the empty store adds none.
  EXPECT_EQ(m_sink.ChangesBesidesGuidanceSettings(), (std::vector<Simple>{{18, 2}, {18, 2}}));
}

// Adds the laser catcher to the set-up before the calculator is made from it.
class ExcavatorCatcherBench : public ExcavatorBenching {
 protected:
  ExcavatorCatcherBench() { EnableLaserCatcher(); }
  // Two steady on-grade samples with the boom at the angle: the catcher point.
  C3DCoord Catch(CTestExcavatorCalculator& calculator, DWORD offset, double boom) {
    // The two samples are 100 ticks apart and have the same boom angle, so the bucket stands still
    // between them.
    for (DWORD step : {0u, 100u}) {
      MoveTo(offset + step);
      calculator.OnTypicalRecord(C::eLaserCatcherStore, Reading(95, 3));
      GoodCycle(calculator, offset + step, boom);
    }
    // Stops a failed catch from passing unnoticed, as event 70 does nothing without a catcher
    // point.
    EXPECT_FALSE(IsCoordInvalid(calculator.GetCatcherPoint()));
    return calculator.GetCatcherPoint();
  }
};

TEST_F(ExcavatorCatcherBench, BenchFromTheCatcherByBenchMode) {
  auto calculator = Make();
  // Puts the bench in mode 0 whatever the store held, so that the first catch below leads to mode
  // 4.
  calculator->OnExcavatorConfigurationChange(65, 0);
  calculator->OnExcavatorConfigurationChange(70, 0);  // no catcher point yet: nothing
  EXPECT_EQ(BenchMode(), 0);
  // With nothing caught the event returns before the beep, so event 3 must not be in the list.
  EXPECT_TRUE(std::find(m_sink.m_vecBeeps.begin(), m_sink.m_vecBeeps.end(), 3) == m_sink.m_vecBeeps.end());

  const C3DCoord first = Catch(*calculator, 300, 0.5);
  calculator->OnExcavatorConfigurationChange(70, 0);
  EXPECT_EQ(BenchMode(), 4);
  ExpectNear(BenchPoint(), first);
  // From mode 0 the catch serves as both points, which is why bench and reference are equal.
  ExpectNear(ReferencePoint(), first);
  EXPECT_EQ(m_sink.m_vecBeeps.back(), 3);

  // In modes 2 and 4 a new catch moves the bench by the difference from the reference.
  const C3DCoord second = Catch(*calculator, 600, 0.55);
  calculator->OnExcavatorConfigurationChange(70, 0);
  EXPECT_EQ(BenchMode(), 4);
  // The sum comes to the second catch, but it is written the way the calculator gets there: old
  // bench plus the distance between the catches.
  ExpectNear(BenchPoint(), first + (second - first));
  // The reference follows each catch, so the third is measured from the second and not from the
  // first.
  ExpectNear(ReferencePoint(), second);

  // Under method 15 only the height moves.
  m_settings->Set({.nMethod = 15});
  const C3DCoord third = Catch(*calculator, 900, 0.5);
  calculator->OnExcavatorConfigurationChange(70, 0);
  // The bench stood at the second catch, so its x and y stay and its height becomes that of the
  // third.
  const C3DCoord bench = second + C3DCoord{0, 0, third.z - second.z};
  ExpectNear(BenchPoint(), bench);

  // 71 in mode 4 clears the bench; from mode 1 a catch makes mode 2 keeping the bench point.
  calculator->OnExcavatorConfigurationChange(71, 0);
  EXPECT_EQ(BenchMode(), 0);
  GoodCycle(*calculator, 1200);
  calculator->OnExcavatorConfigurationChange(61, 0);
  // Read after event 61, because the catch below has to leave exactly this point alone.
  const C3DCoord benchPoint = BenchPoint();
  const C3DCoord fourth = Catch(*calculator, 1500, 0.5);
  calculator->OnExcavatorConfigurationChange(70, 0);
  EXPECT_EQ(BenchMode(), 2);
  ExpectNear(BenchPoint(), benchPoint);
  ExpectNear(ReferencePoint(), fourth);
  calculator->OnExcavatorConfigurationChange(71, 0);
  // Leaving mode 2 goes back to mode 1, not to 0: this bench was there before the catch.
  EXPECT_EQ(BenchMode(), 1);
  EXPECT_TRUE(IsCoordInvalid(ReferencePoint()));
}

class ExcavatorArmAveraging : public ExcavatorBenching {
 protected:
  // StartArmAveraging and StartBench choose the receiver to average from these flags, so they are
  // set before the calculator is made.
  ExcavatorArmAveraging() {
    m_config.m_facts.m_b2DSetup = false;
    m_config.m_facts.m_bGNSSSetup = true;
  }
};

// Sends the event twice to show that a pending request is not published again.
TEST_F(ExcavatorArmAveraging, EventEightyNineRequestsAveragedReadingsOnce) {
  auto calculator = Make();
  calculator->OnExcavatorUIEvent(89, 0);
  calculator->OnExcavatorUIEvent(89, 0);
  ASSERT_EQ(m_sink.m_vecRequests.size(), 1u);
  EXPECT_EQ(m_sink.m_vecRequests[0]->GetType(), 43);
  // The argument is the averaging time plus one second: 10 + 1.
  EXPECT_EQ(m_sink.m_vecRequests[0]->GetArgument(), 11);
  // Five positions a second for 10 seconds.
  EXPECT_EQ(calculator->GetRequiredAverageCount(), 50u);
  EXPECT_TRUE(calculator->IsGNSSAveraging());

  // The first averaged reading releases the request; 90 then has nothing to cancel.
  calculator->OnTypicalRecord(C::eBoomStore, Averaged(36, {0.5}));
  EXPECT_FALSE(calculator->GetPendingAveragingRequest());
  calculator->OnExcavatorUIEvent(90, 0);
  // An update would cancel a request that has already been answered, so none may go out.
  EXPECT_TRUE(m_sink.m_vecUpdates.empty());
  // Event 90 still ends the averaging itself, even with no request left to cancel.
  EXPECT_EQ(calculator->GetRequiredAverageCount(), 1u);
  EXPECT_FALSE(calculator->IsGNSSAveraging());
}

// On a total-station set-up the station's averaging is asked for, with the same count and a
// ten-second time-out.
TEST_F(ExcavatorBenching, ArmAveragingOnATotalStationAsksTheStation) {
  m_config.m_facts.m_b2DSetup = false;
  m_config.m_facts.m_bTotalStationSetup = true;
  // Four seconds give 4 x 5 = 20 required positions and a request argument of 4 + 1 = 5.
  m_config.m_dimensions.m_nArmPositionsRequiredAverageTime = 4;
  auto calculator = Make();
  calculator->OnExcavatorUIEvent(89, 0);
  EXPECT_TRUE(calculator->IsTotalStationAveraging());
  EXPECT_FALSE(calculator->IsGNSSAveraging());
  EXPECT_EQ(calculator->GetRequiredAverageCount(), 20u);
  ASSERT_EQ(m_sink.m_vecRequests.size(), 1u);
  EXPECT_EQ(m_sink.m_vecRequests[0]->GetType(), 43);
  EXPECT_EQ(m_sink.m_vecRequests[0]->GetArgument(), 5);
  ASSERT_TRUE(m_sink.m_vecRequests[0]->GetTimeoutMessage());
  // The time-out is fixed at 10000 and does not follow the averaging time, which is 4 seconds
  // here.
  EXPECT_EQ(m_sink.m_vecRequests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
}

// The counterpart of the test above: no averaged reading has come, so event 90 finds the request
// pending and must call it off.
TEST_F(ExcavatorArmAveraging, EventNinetyCancelsAPendingRequest) {
  auto calculator = Make();
  calculator->OnExcavatorUIEvent(89, 0);
  calculator->OnExcavatorUIEvent(90, 0);
  ASSERT_EQ(m_sink.m_vecUpdates.size(), 1u);
  EXPECT_EQ(m_sink.m_vecUpdates[0]->m_lUpdateKind, 0);
  // The update has to name the very request that was published, not an equal one, so that its
  // receiver can tell which to drop.
  EXPECT_EQ(m_sink.m_vecUpdates[0]->m_pRequest, m_sink.m_vecRequests[0]);
  EXPECT_FALSE(calculator->GetPendingAveragingRequest());
}

TEST_F(ExcavatorArmAveraging, AveragedPositionsCompleteOnceBothReceiversHaveTheCount) {
  auto calculator = Make();
  calculator->OnExcavatorUIEvent(89, 0);
  // Builds an averaged record of count equal positions for one receiver, so that only the count
  // differs from call to call.
  auto averaged = [](int receiver, DWORD count) {
    CGPSPositionData record(receiver, eSensorDataAveraged, GetCurrentTickCount());
    for (DWORD i = 0; i < count; ++i) record.m_average.AddMeasurement({1, 2, 3});
    return record;
  };
  // One live position for receiver 1, sent before the averaged ones.
  CGPSPositionData live(1, eSensorDataValid, GetCurrentTickCount());
  calculator->OnGPSPositionData(live);
  calculator->OnGPSPositionData(averaged(1, 49));  // below the required count: ignored
  // Exactly the required 50, one more than the record just ignored, which pins the limit from both
  // sides.
  calculator->OnGPSPositionData(averaged(1, 50));
  auto record = Cycle(*calculator);
  // Cycle may return a null pointer here, so the state is read only if there is a record.
  EXPECT_EQ(record ? record->m_anExcavatorState[1] : -1, -1);  // no body baseline: no record
  calculator->SetBodyBaseline({1, 0, 0});
  // Receiver 1 has its 50 positions but receiver 2 has none, so the state still reads 0.
  EXPECT_EQ(Cycle(*calculator)->m_anExcavatorState[1], 0);
  calculator->OnGPSPositionData(averaged(2, 50));
  // The positions of receiver 1 were kept from the earlier cycles, so the second receiver's 50
  // complete the pair.
  EXPECT_EQ(Cycle(*calculator)->m_anExcavatorState[1], 1);
}

// Supplies averaged records, the only kind a bench counts. A live reading alone does not make
// IsBenchReady true.
class ExcavatorBench : public ExcavatorBenching {
 protected:
  // A level body with one reading for each pitch given and a roll of 0 beside it. An empty list
  // gives a record marked as averaged with nothing in it, which CalculateBenchCodes fills itself.
  static CPitchRollSensorData AveragedLevel(std::initializer_list<double> pitches) {
    CPitchRollSensorData r = Level();
    r.SetStatus(eSensorDataAveraged);
    r.m_eUpdatedChannel = CPitchRollSensorData::eBoth;
    for (double p : pitches) {
      r.m_pitchAverage.AddMeasurement(p);
      r.m_rollAverage.AddMeasurement(0);
    }
    return r;
  }
  // Gives the three separate arm sensors count readings each. They alternate between 0.5 and 0.5 +
  // spread, so sigma is about half the spread; a spread of 0 makes them all equal.
  void FeedArm(CTestExcavatorCalculator& calculator, int count, double spread = 0) {
    for (C::EStore store : {C::eBoomStore, C::eStickStore, C::eLinkageStore}) {
      CTypicalSensorData r = Averaged(36 + store, {});
      for (int i = 0; i < count; ++i) r.m_average.AddMeasurement(0.5 + (i % 2) * spread);
      calculator.OnTypicalRecord(store, r);
    }
  }
};

TEST_F(ExcavatorBench, ADualAxisBodyIsReadyWithoutTheGyro) {
  auto calculator = Make();
  // Called directly and not through a request, so readiness can be tested without the conditions
  // for accepting a bench.
  calculator->StartBench(CRequest('0', 1, 10000));
  EXPECT_FALSE(calculator->IsBenchReady());
  calculator->OnDualAxisRecord(AveragedLevel({0, 0}));
  // The body has reported but the arm has not, so one averaged record does not end the wait.
  EXPECT_FALSE(calculator->IsBenchReady());
  FeedArm(*calculator, 2);
  EXPECT_TRUE(calculator->IsBenchReady());

  // With the gyro switched on its averaged readings are awaited too.
  calculator->OnExcavatorUIEvent(150, 0);
  // Starting again marks every store as empty; otherwise the readings from the first half would
  // still count.
  calculator->StartBench(CRequest('0', 1, 10000));
  calculator->OnDualAxisRecord(AveragedLevel({0, 0}));
  FeedArm(*calculator, 2);
  // The same records that were enough before now fall short, because the gyro store has no data.
  EXPECT_FALSE(calculator->IsBenchReady());
}

// Each row spoils one thing, so the code returned belongs to that fault alone. Both minimums are
// 4: five readings pass and two do not.
TEST_F(ExcavatorBench, CalculateBenchCodes) {
  struct Case {
    const char* what;
    int bodyReadings, armReadings;
    double armSpread;
    bool laser;
    int expected;
  } cases[] = {
      {"all good", 5, 5, 0, false, 47},
      {"too few body readings", 2, 5, 0, false, 18},
      {"too few arm readings", 5, 2, 0, false, 21},
      {"arm spread", 5, 5, 0.01, false, 47},  // no limit configured
      {"no laser calculator", 5, 5, 0, true, 20},
  };
  for (const Case& c : cases) {
    CTraceCapture capture;
    // A copy, so that the laser flag of one row does not carry over to the next.
    CExcavatorConfiguration config = m_config;
    config.m_facts.m_bLaserAugmentation = c.laser;
    CTestExcavatorCalculator calculator(Collaborators(), config);
    // A laser-augmented set-up that has lost its laser augmentation calculator.
    if (c.laser) calculator.SetLaserAugmentation(nullptr);
    calculator.StartBench(CRequest('0', 1, 10000));
    std::vector<double> pitches(c.bodyReadings, 0.0);
    // Filled by hand instead of through the list argument, as the number of readings comes from
    // the table.
    CPitchRollSensorData body = AveragedLevel({});
    for (double p : pitches) {
      body.m_pitchAverage.AddMeasurement(p);
      body.m_rollAverage.AddMeasurement(p);
    }
    calculator.OnDualAxisRecord(body);
    FeedArm(calculator, c.armReadings, c.armSpread);
    std::vector<CMachinePositionCalculator::CBenchCluster> strikes;
    // The body is checked before the arm and the arm before the laser, so the laser row gets its
    // 20 only because its other readings are good.
    EXPECT_EQ(calculator.CalculateBench(4, 4, &strikes), c.expected) << c.what;
    // The fatal trace must appear in the laser row and must be absent from all the others.
    EXPECT_EQ(capture.Contains("FATAL - Laser augmentation calculator unavailable!"), c.laser) << c.what;
  }
}

// Runs a bench from request to answer by way of heartbeats, as CheckBenchTimeout does the
// answering.
TEST_F(ExcavatorBench, ABenchIsAnsweredExactlyOnce) {
  auto calculator = Make();
  MoveTo(300);
  calculator->OnDualAxisRecord(Level());
  FeedArm(*calculator, 0);
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, 0.5));
  calculator->OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + kPi));
  calculator->OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4));
  // A bench is refused without an earlier cycle of sufficient accuracy, so one is published before
  // the request.
  calculator->CalculateAndPublish(GetCurrentTickCount());
  auto request = std::make_shared<CRequest>('0', 1, 10000);
  calculator->OnRequest(request);
  // An assertion, not an expectation: with no bench running, the checks after it would mean
  // nothing.
  ASSERT_TRUE(calculator->GetBenchRequest()) << "the bench did not start";
  EXPECT_TRUE(calculator->IsGNSSAveraging() || !m_config.m_facts.m_bGNSSSetup);
  calculator->OnHeartbeat(GetCurrentTickCount());  // nothing averaged yet: still in progress
  // No averaged data means no answer yet, not a failure.
  EXPECT_TRUE(m_sink.m_vecResponses.empty());

  // Averaged readings arrive, too few for a bench of one second: the bench ends with 18.
  calculator->OnDualAxisRecord(AveragedLevel({0, 0}));
  FeedArm(*calculator, 5);
  MoveTo(400);
  calculator->OnHeartbeat(GetCurrentTickCount());
  // A second heartbeat after the answer: a request that was still held would be answered again
  // here.
  MoveTo(500);
  calculator->OnHeartbeat(GetCurrentTickCount());
  // One response after two heartbeats shows that the first answer also ended the request.
  ASSERT_EQ(m_sink.m_vecResponses.size(), 1u);
  auto answer = std::dynamic_pointer_cast<const C3DLaserBenchResponse>(m_sink.m_vecResponses[0]);
  ASSERT_TRUE(answer);
  // Ties the answer to the request that asked for it.
  EXPECT_EQ(answer->m_dwRequestId, request->GetId());
  EXPECT_EQ(answer->m_lStatus, 18);
  EXPECT_TRUE(answer->m_vecStrikes.empty());
  // No laser height was found, so the field holds the no-value number.
  EXPECT_EQ(answer->m_dLaserHeight, 1e308);
  EXPECT_FALSE(calculator->GetBenchRequest());
  EXPECT_FALSE(calculator->IsGNSSAveraging());
}

// Checks the three ways a bench can end without a result of its own: refused, timed out and
// cancelled. In each the averaging flag must be cleared too, or later cycles would go on waiting
// for averaged positions.
TEST_F(ExcavatorBench, AveragingEndsWithABenchThatTimesOutOrIsCancelled) {
  CExcavatorConfiguration gnss = m_config;
  gnss.m_facts.m_bGNSSSetup = true;
  {
    // Without a cycle of bench accuracy the bench is refused and averages nothing.
    auto refused = Make();
    refused->Reconfigure(gnss);
    refused->OnRequest(std::make_shared<CRequest>('0', 1, 10000));
    ASSERT_FALSE(m_sink.m_vecResponses.empty());
    EXPECT_EQ(m_sink.m_vecResponses.back()->m_lStatus, 18);
    // StartBench sets the flag before the base decides, so a refusal has to take it back.
    EXPECT_FALSE(refused->IsGNSSAveraging());
  }
  // Moves on by 5000 for each pass, so the second calculator starts well after the time-out of the
  // first.
  DWORD at = 300;
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "timed out");
    auto calculator = Make();
    // Run on the original set-up, before the change to GNSS: the bench is accepted on the strength
    // of this cycle.
    GoodCycle(*calculator, at);
    // A GNSS set-up, whose bench waits for averaged positions that never come.
    calculator->Reconfigure(gnss);
    auto request = std::make_shared<CRequest>('0', 1, 10000);
    calculator->OnRequest(request);
    ASSERT_TRUE(calculator->GetBenchRequest()) << "the bench did not start";
    // Shows that the flag was on, without which the last check of the pass would prove nothing.
    ASSERT_TRUE(calculator->IsGNSSAveraging());
    if (cancel) {
      // Kind 0 is the update that event 90 also sends to cancel. It reaches OnRequestUpdate, which
      // compares the bench request before and after the base has handled it.
      calculator->OnRequestUpdate(CRequestUpdate(0, request));
    } else {
      MoveTo(at + 2100);  // past the bench's second and its margin
      calculator->OnHeartbeat(GetCurrentTickCount());
      ASSERT_FALSE(m_sink.m_vecResponses.empty());
      EXPECT_EQ(m_sink.m_vecResponses.back()->m_lStatus, eResponseNoAnswerInTime);
    }
    // Both ways must end the request as well as the averaging.
    EXPECT_FALSE(calculator->GetBenchRequest());
    EXPECT_FALSE(calculator->IsGNSSAveraging()) << "live cycles again";
    at += 5000;
  }
}

}  // namespace

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/schema/SensorSections.h"

namespace {

// Made without collaborators: CalculateBench only checks that a calculator is there before it
// looks at the strikes.
std::unique_ptr<CLaserAugmentationCalculator> MakeLaser() {
  return std::make_unique<CLaserAugmentationCalculator>(CLaserAugmentationCalculator::CCollaborators{});
}

// The earlier bench tests run with no limits configured, where any spread passes. This fixture
// sets a tilt limit of 0.001 and a strike limit of 0.002, so the checks on spread take effect.
class ExcavatorBenchLimits : public ExcavatorBench {
 protected:
  ExcavatorBenchLimits() {
    // Members are built before this body runs, so m_registry is already in place although it is
    // declared last.
    WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.001, eLogNever);
    WriteDouble(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation, 0.002, eLogNever);
  }
  // The body gets ten equal readings, enough for every minimum used here and with no spread, so
  // the arm readings or the strikes decide the result.
  std::unique_ptr<CTestExcavatorCalculator> Ready(int armReadings, double armSpread) {
    auto calculator = Make();
    calculator->StartBench(CRequest('0', 1, 10000));
    calculator->OnDualAxisRecord(AveragedLevel({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    FeedArm(*calculator, armReadings, armSpread);
    return calculator;
  }
  // A receiver record that holds only binned strikes; both of its own values are the no-value
  // number.
  static CLiftWithMultiAverageSensorData Strikes(std::initializer_list<double> heights) {
    CLiftWithMultiAverageSensorData r(48, 1e308, 1e308, eSensorDataAveraged, 0);
    // Set before the first strike is added, since the limit decides which cluster each one joins.
    // At 0.05, heights of 1.0 and 1.002 fall together while 1.0 and 1.5 stay apart.
    r.m_binnedAverage.m_dBinLimit = 0.05;
    for (double h : heights) r.m_binnedAverage.AddMeasurement(h);
    return r;
  }
  CMachineTestRegistry m_registry{25};
};

TEST_F(ExcavatorBenchLimits, SpreadsAboveTheLimitEndTheBench) {
  std::vector<CMachinePositionCalculator::CBenchCluster> strikes;
  // The readings 0.5 and 0.5005 have a variance of about 0.00000006, below the squared limit of
  // 0.000001.
  EXPECT_EQ(Ready(5, 0.0005)->CalculateBench(4, 4, &strikes), 47);  // sigma 0.00025
  // With 0.5 and 0.51 the variance is about 0.000024, above the limit, so the code is 22 although
  // the count is sufficient.
  EXPECT_EQ(Ready(5, 0.01)->CalculateBench(4, 4, &strikes), 22);    // sigma 0.005
}

TEST_F(ExcavatorBenchLimits, LaserStrikeClusters) {
  // Set before Ready makes the calculator from this configuration; without the flag CalculateBench
  // returns 47 before it reaches the strikes.
  m_config.m_facts.m_bLaserAugmentation = true;
  std::vector<CMachinePositionCalculator::CBenchCluster> strikes;

  // Two clusters and no laser value: the base must ask which one.
  auto two = Ready(10, 0);
  two->SetLaserAugmentation(MakeLaser());
  // Four strikes near 1.0, four near 1.5 and one at 2.0: nine in all, which meets the minimum of
  // 8.
  two->OnLaserReceiverRecord(Strikes({1.00, 1.001, 1.0, 1.002, 1.5, 1.5, 1.501, 1.5, 2.0}));
  CTraceCapture capture;
  // The whole-number share is 8 / 3 = 2, so both clusters of four are kept and the single strike
  // is dropped. Two remain and no live value picks one.
  EXPECT_EQ(two->CalculateBench(8, 4, &strikes), 25);
  ASSERT_EQ(strikes.size(), 2u);
  // The mean of 1.000, 1.001, 1.000 and 1.002.
  EXPECT_NEAR(strikes[0].dHeight, 1.00075, 1e-9);
  // The variance is about 0.0000007, within the squared strike limit of 0.000004.
  EXPECT_TRUE(strikes[0].bTight);
  EXPECT_TRUE(capture.Contains("QJ655 dropping a cluster of 1 strikes, at height 2.000m"));

  // A laser value in a thin cluster; then in a full one.
  auto thin = Ready(10, 0);
  thin->SetLaserAugmentation(MakeLaser());
  // Six strikes at 1.0 and three at 1.5, so the total of nine meets the minimum of 6 but only one
  // cluster does so by itself.
  thin->OnLaserReceiverRecord(Strikes({1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 1.5, 1.5}));
  CLiftSensorData live(48, 1.5, 1e308, eSensorDataValid, GetCurrentTickCount());
  thin->OnLaserReceiverRecord(live);
  // The live value 1.5 is nearest the cluster of three, which is fewer than 6.
  EXPECT_EQ(thin->CalculateBench(6, 4, &strikes), 20);
  live.m_dValue = 1.0;
  thin->OnLaserReceiverRecord(live);
  // The strikes are the same as before; moving the live value to the cluster of six is enough to
  // pass.
  EXPECT_EQ(thin->CalculateBench(6, 4, &strikes), 47);

  // Too few strikes in all.
  auto few = Ready(10, 0);
  few->SetLaserAugmentation(MakeLaser());
  few->OnLaserReceiverRecord(Strikes({1.0, 1.0}));
  // Two strikes fail on the total, before any cluster is looked at.
  EXPECT_EQ(few->CalculateBench(6, 4, &strikes), 20);
}

// Writes registry and store entries and checks that ReadExcavatorConfiguration puts each into its
// field. All the writes must come before the read, as the result is a plain copy of that moment.
TEST_F(ExcavatorBenchLimits, TheConfigurationIsReadFromTheSettings) {
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ArmSensorType, 2);
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, 3);
  m_registry.Set(ESection::eDimensions, regid::Dimensions::kStickCalibrateInvert, true);
  WriteStoreDouble("Machine.Dimensions.Hex.BoomLength_AB", 5.5);
  WriteStoreDouble("Machine.Dimensions.Hex.StickLength_BG", 2.75);
  // The bucket is stored under its name with its values and then selected; the configuration holds
  // the data of the selected bucket.
  CExcavatorBucket bucket("Machine.Dimensions.Hex.Buckets.Grading", "Grading");
  bucket.m_LengthGJ.SetValue(1.4, nullptr);
  bucket.m_TiltMechanismStyle.SetValue(1, nullptr);
  SelectExcavatorBucket("Grading");

  m_registry.Registry().GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 5, eLogNever);
  m_registry.Registry().GetCoverageRegKey()->SetBool(regid::Coverage::TerrainRecordingOnStatus, true, eLogNever);
  // The calibration records are process-wide: another test may have left some behind.
  for (const char* table :
       {"Machine.Dimensions.Hex.N7W3BoomCalibration", "Machine.Dimensions.Hex.N7W3StickCalibration"})
    store::DeleteKeys(store::GetAppSettings(), table, nullptr);
  for (const char* field : {"1.SensorReading", "1.HeightMeasurement", "2.SensorReading"})
    WriteStoreDouble(std::string("Machine.Dimensions.Hex.N7W3StickCalibration.") + field, 0.5);
  const CExcavatorConfiguration c = ReadExcavatorConfiguration();
  // The vector size is asserted before its elements are used.
  ASSERT_EQ(c.m_dimensions.m_moduleStickObservations.size(), 2u);
  EXPECT_EQ(c.m_dimensions.m_moduleStickObservations[0].m_dHeight, 0.5);
  // The second observation was written with a reading but no height. It is kept, with its height
  // marked as missing.
  EXPECT_EQ(c.m_dimensions.m_moduleStickObservations[1].m_dHeight, kNoValue);
  // The boom table was deleted above and nothing was written to it since.
  EXPECT_TRUE(c.m_dimensions.m_moduleBoomObservations.empty());
  EXPECT_TRUE(c.m_dimensions.m_bTerrainRecordingOn);
  EXPECT_EQ(c.m_dimensions.m_nTerrainRecordingMode, 5);
  EXPECT_EQ(c.m_dimensions.m_nArmSensorType, 2);
  EXPECT_EQ(c.m_dimensions.m_nBodySensorType, 3);
  // Tests only the stick's bit, set by the invert flag above, so the other bits may hold anything.
  EXPECT_TRUE(c.m_dimensions.m_uInvertBits & 2u);
  EXPECT_EQ(c.m_dimensions.AB, 5.5);
  EXPECT_EQ(c.m_dimensions.BG, 2.75);
  EXPECT_EQ(c.m_dimensions.AB1, kNoValue);  // no VA boom
  // Nothing in this test writes the averaging time, so this is the value it has without an entry.
  EXPECT_EQ(c.m_dimensions.m_nArmPositionsRequiredAverageTime, 10);
  EXPECT_TRUE(c.m_bBucketSelected);
  EXPECT_EQ(c.m_bucket.LengthGJ, 1.4);
  EXPECT_EQ(c.m_bucket.TiltMechanismStyle, 1);
}

}  // namespace

namespace {

// Writes the 2D bench entries as a starting state.
void SetBench(int mode, const C3DCoord& bench, const C3DCoord& reference) {
  // The type of the value picks the type of the key: int for the mode, C3DCoord for the points.
  // The parameter is taken by value, so decltype gives the plain type.
  auto set = [](const char* name, auto value) {
    using T = decltype(value);
    store::CKeyID<T> key;
    // An entry that exists keeps its attributes. A new one is nullable, as the rows also store
    // invalid points.
    if (!key.Find(store::GetAppSettings(), name)) {
      store::CKeyAttributes attributes;
      attributes.nullable = true;
      key.Initialise(store::GetAppSettings(), name, attributes);
    }
    key.SetValue(value, nullptr);
  };
  set("Operation.VGSettings.2DBench.2dBenchMode", mode);
  set("Operation.VGSettings.2DBench.2dBenchPoint", bench);
  set("Operation.VGSettings.2DBench.2dReferencePoint", reference);
}

// One row for each event and starting state, with the bench expected afterwards and whether
// anything was written. The rows for events without effect matter as much: they must leave the
// store alone and publish nothing.
TEST_F(ExcavatorBenching, EventTable) {
  const C3DCoord none = GetInvalidCoord(), p{1, 2, 3}, r{1.5, 2.5, 3.5};
  // Stand-ins for the previous position's focus point, and for the bench moved by it.
  constexpr C3DCoord kFocus{-99, -99, -99}, kMoved{-98, -98, -98};
  struct Case {
    const char* what;
    unsigned code;
    bool goodPrevious;
    int mode;
    C3DCoord bench, reference;
    int expectedMode;
    C3DCoord expectedBench, expectedReference;
    bool written;
  } cases[] = {
      {"61 benches at the bucket", 61, true, 0, none, none, 1, kFocus, none, true},
      {"61 needs a good position", 61, false, 0, none, none, 0, none, none, false},
      {"65 clears", 65, false, 1, p, r, 0, none, none, true},
      {"66 marks the reference", 66, true, 1, p, none, 3, p, kFocus, true},
      {"66 needs a usable bench", 66, true, 0, none, none, 0, none, none, false},
      {"67 in mode 3 moves the bench", 67, true, 3, p, r, 1, kMoved, none, true},
      {"67 otherwise drops the reference", 67, true, 1, p, r, 1, p, none, true},
      {"68 drops the reference", 68, false, 3, p, r, 1, p, none, true},
      {"71 in mode 2", 71, false, 2, p, r, 1, p, none, true},
      {"71 in mode 4", 71, false, 4, p, r, 0, none, none, true},
      {"71 in mode 1", 71, false, 1, p, r, 1, p, r, false},
      {"73 resets all", 73, false, 3, p, r, 0, none, none, true},
  };
  for (const Case& c : cases) {
    m_sink.m_vecPositions.clear();
    // A new calculator for each row, so a good position from an earlier row cannot let a refused
    // event through.
    auto calculator = Make();
    C3DCoord focus = none;
    // In the other rows the calculator has no previous position at all, and the focus point stays
    // invalid.
    if (c.goodPrevious) focus = GoodCycle(*calculator, 300);
    SetBench(c.mode, c.bench, c.reference);
    // Forgets what the good cycle and the set-up published, so the count below belongs to the
    // event alone.
    m_sink.m_vecChanges.clear();
    calculator->OnExcavatorConfigurationChange(c.code, 0);
    auto resolve = [&](const C3DCoord& v) {
      if (v == kFocus) return focus;
      if (v == kMoved) return c.bench + (focus - c.reference);
      return v;
    };
    EXPECT_EQ(BenchMode(), c.expectedMode) << c.what;
    const C3DCoord bench = resolve(c.expectedBench), reference = resolve(c.expectedReference);
    // An invalid coordinate is tested for being invalid; a comparison by distance would say
    // nothing about it.
    if (IsCoordInvalid(bench)) {
      EXPECT_TRUE(IsCoordInvalid(BenchPoint())) << c.what;
    } else {
      ExpectNear(BenchPoint(), bench);
    }
    if (IsCoordInvalid(reference)) {
      EXPECT_TRUE(IsCoordInvalid(ReferencePoint())) << c.what;
    } else {
      ExpectNear(ReferencePoint(), reference);
    }
    // Event 73 publishes twice because it clears the rotation zero and the bench in separate
    // commits.
    EXPECT_EQ(Count(m_sink.ChangesBesidesGuidanceSettings(), 18), c.written ? (c.code == 73 ? 2u : 1u) : 0u) << c.what;
    // Puts the clock back, so every row runs its cycle at the same moment.
    MoveTo(0);
  }
}

// Each switch is turned both ways, so that a handler that only ever sets it would fail.
TEST_F(ExcavatorBenching, SwitchEvents) {
  auto calculator = Make();
  calculator->OnExcavatorConfigurationChange(34, 1);
  EXPECT_TRUE(calculator->IsTiltSetupMode());
  calculator->OnExcavatorConfigurationChange(34, 0);
  EXPECT_FALSE(calculator->IsTiltSetupMode());
  calculator->OnExcavatorUIEvent(150, 0);
  EXPECT_TRUE(calculator->IsGyroSwitchOn());
  calculator->OnExcavatorUIEvent(151, 0);
  EXPECT_FALSE(calculator->IsGyroSwitchOn());
  CTraceCapture capture;
  calculator->OnExcavatorUIEvent(136, 1);
  calculator->OnExcavatorUIEvent(136, 0);
  // With no handler the mask goes to the trace: 8 for the nonzero parameter and 3 for zero.
  EXPECT_TRUE(capture.Contains("Machine target function instance mask 8: no machine target handler"));
  EXPECT_TRUE(capture.Contains("Machine target function instance mask 3: no machine target handler"));
  std::vector<unsigned> masks;
  calculator->SetMachineTargetFunctionInstance([&](unsigned mask) { masks.push_back(mask); });
  calculator->OnExcavatorUIEvent(136, 5);
  calculator->OnExcavatorUIEvent(136, 0);
  // The parameter 5 also gives 8, so only zero or not zero counts. The two events sent before the
  // handler was set are not delivered later.
  EXPECT_EQ(masks, (std::vector<unsigned>{8, 3}));
  // The events arrive as bus messages too.
  calculator->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(34), 1}));
  // Event 34 with 0 had cleared the mode above, so only the message can have set it again.
  EXPECT_TRUE(calculator->IsTiltSetupMode());
  calculator->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(150), 0}));
  // Event 151 had switched the gyro off, so this too can only come from the message.
  EXPECT_TRUE(calculator->IsGyroSwitchOn());
}

}  // namespace

namespace {

// A GNSS set-up with laser augmentation. The flags are set before the calculator is made; the
// laser calculator itself is handed in by the test.
class ExcavatorLaserAugmentation : public ExcavatorBench {
 protected:
  ExcavatorLaserAugmentation() {
    m_config.m_facts.m_b2DSetup = false;
    m_config.m_facts.m_bGNSSSetup = true;
    m_config.m_facts.m_bLaserAugmentation = true;
  }
};

TEST_F(ExcavatorLaserAugmentation, BenchesTakeTheHeightOfTheClusterOfTheLaserValue) {
  auto calculator = Make();
  // Handed in before the first cycle, so that the check below covers a laser calculator that is
  // present but has nothing benched.
  calculator->SetLaserAugmentation(MakeLaser());
  calculator->SetBodyBaseline({1, 0, 0});
  calculator->m_bFixedMaster = true;
  calculator->m_fixedMaster = {10, 20, 30};
  calculator->m_fixedBaseline = {0, 2, 0};
  calculator->OnDualAxisRecord(Level());
  auto record = Cycle(*calculator);
  // A laser augmentation that has no benched plane corrects nothing.
  EXPECT_NEAR(record->BoomPivotPosition.z, 30 + 1.5, 1e-9);

  calculator->StartBench(CRequest('0', 1, 10000));
  calculator->OnDualAxisRecord(AveragedLevel({0, 0}));
  CLiftWithMultiAverageSensorData strikes(48, 1e308, 1e308, eSensorDataAveraged, 0);
  strikes.m_binnedAverage.m_dBinLimit = 0.05;
  // Two clusters, 1.0 and 1.6, far enough apart at a bin limit of 0.05 to stay separate.
  for (double h : {1.0, 1.0, 1.6, 1.6}) strikes.m_binnedAverage.AddMeasurement(h);
  calculator->OnLaserReceiverRecord(strikes);
  // The live value lies 0.01 from the upper cluster and 0.61 from the lower one. It differs from
  // both means, so the check can tell a cluster height from the live height.
  calculator->OnLaserReceiverRecord(CLiftSensorData(48, 1.61, 1e308, eSensorDataValid, GetCurrentTickCount()));
  CMachinePositionStatus status;
  calculator->CalculatePosition(GetCurrentTickCount(), status, true);
  const double compensation = calculator->GetLaserAugmentationCalculator()->GetOffsetCompensation();
  // The height is the cluster's mean of 1.6 and not the live 1.61, plus the offset compensation
  // where there is one; a missing compensation counts as 0.
  EXPECT_NEAR(calculator->GetCycleLaserHeight(), 1.6 + (compensation == kNoValue ? 0 : compensation), 1e-12);
}

}  // namespace
