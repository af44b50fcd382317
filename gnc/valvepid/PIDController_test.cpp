/*
 * Exercises the valve feedback controllers and their Smith predictor with a small linear
 * calibration table and a clock moved by hand, checking against values worked out on paper. The
 * predictor tests feed commands straight into the model. The controller tests use a fixture whose
 * service callbacks read and write its own fields: a test prepares settings and a stored table,
 * builds a controller, steps it with errors, then inspects the drive entry, the last output or the
 * table saved back. The last fixture instead sends values through registry sections and the
 * settings reader.
 */
#include "gnc/valvepid/PIDController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineSections.h"

namespace {

using CDeadbandMessage = CSimpleMessage<EDeadbandStatusChange, unsigned int>;

// Raise and lower: speeds 10 to 50 for commands 40 to 200.
CValveCalibrationData Table() {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(5);
  for (int i = 0; i < 5; ++i) {
    for (int direction : {CValveCalibrationData::kRaise, CValveCalibrationData::kLower}) {
      record.SetSpeed(i, direction, static_cast<WORD>(10 * (i + 1)));
      record.SetCommand(i, direction, static_cast<BYTE>(40 * (i + 1)));
    }
  }
  // The maxima come from the points, so they are refreshed once all five are in place. The
  // resulting top speed of 50 is what the predictor test with a demand of 80 relies on.
  record.UpdateMaxima();
  return record;
}

// The callbacks handed to a controller capture this fixture, so a controller must not be used
// after the fixture is gone. Changing a field is how a test changes what the controller sees.
class ValvePIDControllerTest : public ::testing::Test {
 protected:
  ValvePIDControllerTest() {
    m_settings.m_nMachineType = 23;
    // Proportional gains of 1 in both directions and no derivative gain make the output equal the
    // error, so expected outputs can be read straight from the inputs.
    m_settings.m_lift[CValvePIDSettings::eLiftGeneric] = {1, 1, 0, 0, 0, 0};
    m_settings.m_bInDeadbandCountLimit = 3;
    m_settings.m_strSerialLine = "Serial#: 12345";
  }

  // Leaves autoControlsState unset; the side-shift test that needs it adds it to the copy it gets
  // from here.
  CValvePIDServices Services() {
    CValvePIDServices services;
    // Returns a copy, so a controller gets the fields as they stand at the moment of the call and
    // later edits do not reach that copy.
    services.settings = [this] { return m_settings; };
    services.loadCalibration = [this](int valve, CValveCalibrationData* record, LONG* time) {
      m_nLoadedValve = valve;
      *record = m_stored;
      *time = m_nStoredTime;
      // An empty table counts as a failed load. Tests clear m_stored to obtain a controller
      // without calibration.
      return m_stored.GetCount() != 0;
    };
    services.saveCalibration = [this](int, const CValveCalibrationData& record, LONG time) {
      m_stored = record;
      m_nStoredTime = time;
      return true;
    };
    services.now = [this] { return m_dwNow; };
    services.developerAccessOpen = [this] { return m_bDeveloper; };
    return services;
  }

  // Settings are loaded here, once, so a test has to fill m_settings and m_stored before calling
  // this.
  std::unique_ptr<CLiftPIDController> Lift(int kind = 1, double period = 100) {
    auto controller = std::make_unique<CLiftPIDController>(eLeftValveBit, period, kind, Services());
    controller->LoadSettings(false);
    return controller;
  }

  // One measurement per period, the clock moving with it.
  bool Step(CPIDController& controller, float error, CValveDriveEntry& entry, bool hold = false) {
    // Both clocks advance by 100 ms, the default period of Lift, so a step counts neither as a
    // fast update nor as a stale measurement. Tests that want either move the two clocks
    // separately.
    m_dwNow += 100;
    m_dwMeasured += 100;
    return controller.Update(m_dwMeasured, error, 0, hold, false, entry);
  }

  CValvePIDSettings m_settings;
  CValveCalibrationData m_stored = Table();
  LONG m_nStoredTime = 1718000040;  // a whole minute: the time line holds minutes
  // The valve mask of the latest load request, kept so that a test can tell which valve's table
  // was asked for.
  int m_nLoadedValve = 0;
  // The clock the controller reads through its services; m_dwMeasured is the time stamp of the
  // measurement. Their distance decides whether a measurement is stale.
  DWORD m_dwNow = 1000;
  DWORD m_dwMeasured = 1000;
  bool m_bDeveloper = false;
};

// Latency is rounded to the nearest tick, but the ring is sized in whole periods rounded up. With
// a 50 ms period and 270 ms latency that gives 27 ticks and 2 x 6 x 5 + 1 = 61 positions.
TEST(SmithPredictorTest, TicksLatencyAndCapacityFollowThePeriod) {
  const CValveCalibrationData record = Table();
  struct {
    double period;
    WORD latency;
    unsigned ticks, latencyTicks;
    size_t capacity;
  } const rows[] = {
      {100, 35, 10, 4, 21},                                  // ceil(35/100) x 10 x 2 + 1
      {50, 270, 5, 27, 61},                                  // ceil(270/50) = 6 periods
      {100, 0, 10, 0, 1},                                    // no latency: the ring holds the newest position only
      {10, 65535, 1, 6554, CSmithPredictor::kMaxPositions},  // a wild latency stays bounded
      {0, 35, 1, 4, 9},                                      // a period that is no period is held to one 10 ms tick
  };
  for (const auto& row : rows) {
    CSmithPredictor smith(record, row.period);
    smith.Configure(row.latency, 0, 0, 0, 1, 1);
    EXPECT_EQ(row.ticks, smith.GetTicksPerPeriod()) << row.period << " " << row.latency;
    EXPECT_EQ(row.latencyTicks, smith.GetLatencyTicks()) << row.period << " " << row.latency;
    EXPECT_EQ(row.capacity, smith.GetCapacity()) << row.period << " " << row.latency;
  }
}

// Two models get the same first command and differ only in the primer count, so the gap between
// them is the primer's effect alone.
TEST(SmithPredictorTest, PrimerHoldsTheModelForTheFirstCommandsAfterAStop) {
  const CValveCalibrationData record = Table();
  CSmithPredictor primed(record, 100);
  primed.Configure(35, 0, 0, 3, 1, 1);
  CSmithPredictor plain(record, 100);
  plain.Configure(35, 0, 0, 0, 1, 1);
  // Speed 20 for 10 ticks of 10 ms: 0.2 a tick. The very first push only starts the ring.
  primed.Update(20, 0);
  plain.Update(20, 0);
  EXPECT_NEAR(9 * 0.2, plain.GetModelPosition(), 1e-5);
  EXPECT_NEAR(6 * 0.2, primed.GetModelPosition(), 1e-5);  // three primer pushes did not move it
  // The primer is already full, so all ten ticks move the model: 6 + 10 = 16.
  primed.Update(20, 100);
  EXPECT_NEAR(16 * 0.2, primed.GetModelPosition(), 1e-5);
  primed.Update(0, 200);  // a stop empties the primer
  // After the stop the primer swallows three ticks again and seven count: 16 + 7 = 23. The update
  // times follow on without a gap, so no resynchronisation interferes.
  primed.Update(20, 300);
  EXPECT_NEAR(23 * 0.2, primed.GetModelPosition(), 1e-5);
  // The delayed position trails the newest by the latency's four ticks.
  EXPECT_NEAR(0.8, primed.GetLatestPosition() - primed.GetDelayedPosition(), 1e-5);
}

TEST(SmithPredictorTest, DirectionGainsTheValvesTopSpeedAndTheAccelerationFilter) {
  const CValveCalibrationData record = Table();
  CSmithPredictor raise(record, 100), lower(record, 100), fast(record, 100);
  raise.Configure(35, 0, 0, 0, 0.5, 0.25);
  lower.Configure(35, 0, 0, 0, 0.5, 0.25);
  fast.Configure(35, 0, 0, 0, 1, 1);
  raise.Update(20, 0);  // nine moving ticks of 10 ms at 20 x 0.5
  lower.Update(-20, 0);
  fast.Update(80, 0);  // the valve delivers at most 50
  // Per 10 ms tick, 20 x 0.5 = 10 gives 0.1 and 20 x 0.25 = 5 gives 0.05, while the demand of 80
  // is held to 50 and gives 0.5. The first of the ten pushes only starts the ring, hence the
  // factor 9.
  EXPECT_NEAR(9 * 0.1, raise.GetModelPosition(), 1e-5);
  EXPECT_NEAR(9 * -0.05, lower.GetModelPosition(), 1e-5);
  EXPECT_NEAR(9 * 0.5, fast.GetModelPosition(), 1e-5);

  // A two-sample acceleration filter: 0, 10, then 20 a tick; a reversal refills it with zeros, so
  // the first reversed tick stands still and the model retraces exactly.
  CSmithPredictor smooth(record, 100);
  smooth.Configure(35, 0, 2, 0, 1, 1);
  smooth.Update(20, 0);
  EXPECT_NEAR(0.1 + 8 * 0.2, smooth.GetModelPosition(), 1e-5);
  // The way back is one tick at rest, one at -0.1 and eight at -0.2, together -1.7, which cancels
  // the 1.7 of the first update.
  smooth.Update(-20, 100);
  EXPECT_NEAR(0.0, smooth.GetModelPosition(), 1e-5);
}

TEST(SmithPredictorTest, TimeJumpsBeyondTheLatencyRestartTheModel) {
  const CValveCalibrationData record = Table();
  CSmithPredictor smith(record, 100);
  smith.Configure(35, 0, 0, 0, 1, 1);
  smith.Update(20, 0);
  smith.Update(20, 100);
  ASSERT_GT(smith.GetModelPosition(), 0);
  // The newest entry is stamped 200, so the gap is 4800 ms against a latency of 40 ms. The history
  // is dropped and the first push again only starts the ring.
  smith.Update(20, 5000);  // far beyond 4 ticks: start again from rest
  EXPECT_NEAR(9 * 0.2, smith.GetModelPosition(), 1e-5);
  // A command that is not a number empties the ring as well as zeroing the position, so nothing of
  // it can linger in later integration.
  smith.Update(std::nanf(""), 5100);
  EXPECT_EQ(0, smith.GetModelPosition());
  EXPECT_EQ(0u, smith.GetCount());
}

// With gain 1, an error of 0.5 asks for an output of 0.5, which is raised to the minimum of 2 and
// keeps its sign. An error of 0 stays 0 instead of being lifted to the minimum, and its direction
// is the neutral 1.
TEST_F(ValvePIDControllerTest, OutputIsAtLeastTheMinimumWithTheSignOfTheTerms) {
  m_settings.m_fMinGPSLiftVelocity = 2;
  auto lift = Lift();
  CValveDriveEntry entry{3, 1, 0, 0};
  struct {
    float error, output;
    int direction;
  } const rows[] = {
      {0.5f, 2, CValveCalibrationData::kDriveRaise},
      {-0.5f, -2, CValveCalibrationData::kDriveLower},
      {0, 0, 1},
      {20, 20, CValveCalibrationData::kDriveRaise},
  };
  for (const auto& row : rows) {
    // Clears the history of the previous row, so each output depends on its own error only.
    lift->Reset();
    ASSERT_TRUE(Step(*lift, row.error, entry)) << row.error;
    EXPECT_FLOAT_EQ(row.output, lift->GetLastOutput()) << row.error;
    EXPECT_EQ(row.direction, entry.m_nDirection) << row.error;
    // The expected drive is looked up in the same table the controller loaded, for the output
    // after the minimum was applied and not for the raw error.
    EXPECT_EQ(m_stored.CommandForDemand(row.output).second, entry.m_nDrive) << row.error;
    EXPECT_EQ(3, entry.m_nValve);
  }
}

// The side's kP by the sign of the corrected error; kD = max(0, static + min(dynamic x speed,
// 0.75 kP)), with a speed beyond 36 or the no-value marker counting as standing still.
TEST_F(ValvePIDControllerTest, GainsFollowTheErrorSideAndTheSpeed) {
  // The order is raise kP, lower kP, raise static kD, lower static kD, raise dynamic kD, lower
  // dynamic kD. For an error of -0.5 at speed 8 that yields kP 4 and kD -1 + 0.25 x 8 = 1, below
  // the cap of 3 on the dynamic part.
  m_settings.m_lift[CValvePIDSettings::eLiftGeneric] = {2.0f, 4.0f, 0.1f, -1.0f, 0.5f, 0.25f};
  auto lift = Lift();
  const struct {
    float error, speed, kP, kD;
  } rows[] = {
      {0.5f, 0.0f, 2.0f, 0.1f},           // raise, standing
      {0.5f, 2.0f, 2.0f, 0.1f + 1.0f},    // raise: 0.5 x 2 below 0.75 x 2
      {0.5f, 10.0f, 2.0f, 0.1f + 1.5f},   // capped at 0.75 kP
      {0.5f, 40.0f, 2.0f, 0.1f},          // beyond 36: no speed
      {0.5f, 1e38f, 2.0f, 0.1f},          // no value
      {-0.5f, 2.0f, 4.0f, 0.0f},          // lower: -1 + 0.5 is below 0
      {-0.5f, 8.0f, 4.0f, -1.0f + 2.0f},  // lower: 0.25 x 8
  };
  for (const auto& row : rows) {
    CValveDriveEntry entry;
    // Clock and time stamp move on by a whole period, so every row is a fresh, regular
    // measurement.
    m_dwNow += 100;
    m_dwMeasured += 100;
    ASSERT_TRUE(lift->Update(m_dwMeasured, row.error, row.speed, false, false, entry));
    EXPECT_FLOAT_EQ(lift->GetCurrentKp(), row.kP) << row.error << " at " << row.speed;
    EXPECT_FLOAT_EQ(lift->GetCurrentKd(), row.kD) << row.error << " at " << row.speed;
  }
}

// The limit of 3 from the fixture applies: two in-band steps keep the controller active and the
// third silences it. A single step outside the band is enough to make it active again.
TEST_F(ValvePIDControllerTest, DeadbandNeedsTheCountAndReportsEntryAndExit) {
  m_settings.m_bGPSLiftDeadband = 5;
  auto lift = Lift();
  lift->SetDeadbandNotification(true);
  CPublishedMessages<CDeadbandMessage> messages;
  CValveDriveEntry entry;
  Step(*lift, 1, entry);
  EXPECT_TRUE(lift->IsActive());
  Step(*lift, 1, entry);
  EXPECT_TRUE(lift->IsActive());
  Step(*lift, 1, entry);  // the third in-band step
  EXPECT_FALSE(lift->IsActive());
  EXPECT_EQ(0, entry.m_nDrive);
  // The controller is inactive already. Were the message sent per step instead of per change, the
  // count of two below would fail.
  Step(*lift, 1, entry);  // still in: no second message
  Step(*lift, 10, entry);
  EXPECT_TRUE(lift->IsActive());
  const auto sent = messages.Messages();
  ASSERT_EQ(2u, sent.size());
  // Event 4 marks the entry into the deadband and event 5 the exit.
  EXPECT_EQ(4, sent[0].m_Event);
  EXPECT_EQ(5, sent[1].m_Event);
  EXPECT_EQ(0u, sent[1].m_Param);
}

// The band is 10 and the ratio 0.5, so the controller goes quiet only within 5 but stays quiet up
// to 10. That is why an error of 8 appears with both results: coming from outside it is still
// active, coming from 4 it is not.
TEST_F(ValvePIDControllerTest, HysteresisReportsTheDeadbandOnlyOnceWellInside) {
  m_settings.m_bGPSLiftDeadband = 10;
  // One step suffices here, so the result of each row shows the hysteresis and not the counting.
  m_settings.m_bInDeadbandCountLimit = 1;
  m_settings.m_dHysteresisRatio = 0.5;
  auto lift = Lift();
  CValveDriveEntry entry;
  struct {
    float error;
    bool inBand;
  } const steps[] = {{8, false}, {4, true}, {8, true}, {12, false}, {8, false}};
  for (const auto& step : steps) {
    Step(*lift, step.error, entry);
    EXPECT_EQ(step.inBand, !lift->IsActive()) << step.error;
  }
}

// Sensitivity 50 leaves the deadband of 10 as it is, 0 removes it and 100 widens it to 33.
TEST_F(ValvePIDControllerTest, ValveSensitivityScalesTheDeadband) {
  m_settings.m_bGPSLiftDeadband = 10;
  struct {
    BYTE sensitivity;
    int deadband;
  } const rows[] = {{0, 0}, {50, 10}, {100, 33}};
  for (const auto& row : rows) {
    m_settings.m_bValveSensitivity = row.sensitivity;
    // Capturing has to start before Lift, because the deadband message is traced while the
    // settings load.
    CTraceCapture trace;
    auto lift = Lift();
    EXPECT_EQ(row.deadband, lift->GetDeadband()) << int(row.sensitivity);
    EXPECT_TRUE(trace.Contains("Controls | New deadband for valve 4 is: " + std::to_string(row.deadband)));
  }
}

TEST_F(ValvePIDControllerTest, FastUpdatesAndLateMeasurementsAreNoticed) {
  // A static kD of 1 on both sides, unlike the fixture's 0, so that a derivative term would show
  // up in the output.
  m_settings.m_lift[CValvePIDSettings::eLiftGeneric] = {1, 1, 1, 1, 0, 0};
  auto lift = Lift();
  CValveDriveEntry entry;
  lift->Update(1000, 5, 0, false, false, entry);
  // Clock and measurement both advance by 40 ms, less than half the period of 100.
  m_dwNow += 40;
  lift->Update(1040, 6, 0, false, false, entry);
  EXPECT_TRUE(lift->IsFastUpdate());
  lift->Reset();
  EXPECT_FALSE(lift->IsFastUpdate());
  // 1.2 s after the previous measurement: no derivative term, only the proportional one.
  m_dwNow += 1200;
  lift->Update(2240, 20, 0, false, false, entry);
  EXPECT_FLOAT_EQ(20, lift->GetLastOutput());
}

// Covers the ways to a neutral entry: no table, an error that is not finite, an old measurement
// and a hold. Only the missing table makes the update return false.
TEST_F(ValvePIDControllerTest, NeutralWithoutCalibrationOnBadInputAndOnStaleMeasurements) {
  // Starts with leftover values in every field, so the comparison proves that a refused update
  // overwrites direction and drive while keeping valve 3.
  CValveDriveEntry entry{3, 2, 99, 7};
  m_stored.Clear();
  auto uncalibrated = Lift();
  EXPECT_FALSE(uncalibrated->HasCalibration());
  EXPECT_FALSE(Step(*uncalibrated, 20, entry));
  EXPECT_EQ((CValveDriveEntry{3, 1, 0, 0}), entry);

  m_stored = Table();
  auto lift = Lift();
  ASSERT_TRUE(Step(*lift, 20, entry));
  EXPECT_NE(0, entry.m_nDrive);
  // Bad input still counts as a handled update: the result is true, yet the entry is neutral.
  EXPECT_TRUE(lift->Update(m_dwMeasured + 100, std::nanf(""), 0, false, false, entry));
  EXPECT_EQ((CValveDriveEntry{3, 1, 0, 0}), entry);
  EXPECT_TRUE(lift->Update(m_dwMeasured + 200, INFINITY, 0, false, false, entry));
  EXPECT_EQ(0, entry.m_nDrive);

  // The same measurement again: driven on for three periods, then the valve rests.
  m_dwMeasured += 300;
  lift->Update(m_dwMeasured, 20, 0, false, false, entry);
  EXPECT_NE(0, entry.m_nDrive);
  // Exactly 300 ms, three periods of 100, after the measurement was first seen: the valve is still
  // driven.
  m_dwNow += 300;
  lift->Update(m_dwMeasured, 20, 0, false, false, entry);
  EXPECT_NE(0, entry.m_nDrive);
  // At 301 ms the limit is passed and the same error no longer moves the valve.
  m_dwNow += 1;
  EXPECT_TRUE(lift->Update(m_dwMeasured, 20, 0, false, false, entry));
  EXPECT_EQ((CValveDriveEntry{3, 1, 0, 0}), entry);
  // A hold stops the drive too.
  Step(*lift, 20, entry, true);
  EXPECT_EQ(0, entry.m_nDrive);
}

// Writes a table to text and reads it back in three variants: unchanged, with another module's
// serial line, and cut short.
TEST_F(ValvePIDControllerTest, FileSectionsLoadOnlyForThisModuleAndWhole) {
  auto writer = Lift();
  std::string text;
  writer->WriteCalibrationTable(text);
  EXPECT_EQ(0u, text.find("Valve Calibration Table (valve mask: 4"));

  // The reader expects the stream just after the header line, so the header is taken off and
  // parsed first, and its version is passed on.
  auto Load = [&](const std::string& section, CPIDController& reader) {
    std::istringstream in(section);
    std::string header;
    std::getline(in, header);
    int mask = 0, version = 0;
    EXPECT_TRUE(ParseValveCalibrationSectionHeader(header, &mask, &version));
    return reader.LoadCalibrationFromFile(in, version);
  };
  // With nothing stored the reader starts uncalibrated, so the calibration it has afterwards can
  // only come from the text.
  m_stored.Clear();
  auto reader = Lift();
  EXPECT_EQ(eValveSectionLoaded, Load(text, *reader));
  EXPECT_TRUE(reader->HasCalibration());
  reader->SaveCalibration();
  EXPECT_EQ(5, m_stored.GetCount());
  EXPECT_EQ(1718000040, m_nStoredTime);

  std::string foreign = text;
  // The replacement has the same 14 characters as the original, which leaves the rest of the
  // section untouched.
  foreign.replace(foreign.find("Serial#: 12345"), 14, "Serial#: 99999");
  m_stored.Clear();
  auto other = Lift();
  EXPECT_EQ(eValveSectionOtherModule, Load(foreign, *other));
  // The setting alone does not open the way to another module's table; developer access must be
  // open as well.
  m_settings.m_bAllowAnyValveSerialNumber = true;
  other = Lift();
  EXPECT_EQ(eValveSectionOtherModule, Load(foreign, *other));  // developer access closed
  // Takes effect on the existing controller, because access is asked for through the callback
  // during the load.
  m_bDeveloper = true;
  CTraceCapture trace;
  EXPECT_EQ(eValveSectionLoaded, Load(foreign, *other));
  EXPECT_TRUE(trace.Contains("calibration of another valve module loaded (Serial#: 99999)"));

  // A table that breaks off leaves the one in use as it was.
  std::string broken = text.substr(0, text.size() - 12);
  // The count and a marker speed of 7, where the table had 10, are noted in the table in use. A
  // failed load that had copied even its first point would change the marker.
  const int before = other->GetCalibration().GetCount();
  other->GetCalibration().SetSpeed(0, CValveCalibrationData::kRaise, 7);
  EXPECT_EQ(eValveSectionFailed, Load(broken + "garbage\r\n", *other));
  EXPECT_EQ(before, other->GetCalibration().GetCount());
  EXPECT_EQ(7, other->GetCalibration().GetSpeed(0, CValveCalibrationData::kRaise));
}

// Each kind is created through the registered factory and recognised by its dynamic type.
TEST_F(ValvePIDControllerTest, TheFactoryMakesEachKindForItsValve) {
  // The factory is shared by the process and the new one works with callbacks into this fixture,
  // so the previous one is kept and put back at the end.
  const CValveControllerFactory previous = SetValveControllerFactory({});
  RegisterValvePIDControllers(Services());
  auto lift = CreateValveController(EValveControllerKind::eLift, eLeftValveBit, 100, 1);
  auto tilt = CreateValveController(EValveControllerKind::eTilt, eRightValveBit, 100, 2);
  auto side = CreateValveController(EValveControllerKind::eSideShift, eAuxValveBit, 100, 1);
  ASSERT_TRUE(lift && tilt && side);
  EXPECT_NE(nullptr, dynamic_cast<CLiftPIDController*>(lift.get()));
  EXPECT_NE(nullptr, dynamic_cast<CTiltPIDController*>(tilt.get()));
  EXPECT_NE(nullptr, dynamic_cast<CSideShiftPIDController*>(side.get()));
  EXPECT_EQ(eAuxValveBit, side->GetValveMask());
  tilt->LoadSettings(true);
  EXPECT_EQ(2, static_cast<CTiltPIDController*>(tilt.get())->GetDeadband());  // KV755 tilt
  // Reloading asks for the table of the tilt controller's own valve, which the recorded mask
  // confirms.
  EXPECT_EQ(CValvePIDController::kCalibrated, tilt->ReloadCalibration(false));
  EXPECT_EQ(eRightValveBit, m_nLoadedValve);
  SetValveControllerFactory(previous);
}

// Machine types 23 and 29 use the lift and tilt names, type 24 the left, right and auxiliary ones.
TEST_F(ValvePIDControllerTest, EachValveRunsAtTheSpeedSetForItsValveNames) {
  // Dozers name their valves lift and tilt, other machines left and right, as the valve speed
  // dialog writes them; a change reaches the next step.
  const char* names[] = {"Machine.Controls.LiftValveSpeed_3D", "Machine.Controls.TiltValveSpeed_3D",
                         "Machine.Controls.LeftValveSpeed_3D", "Machine.Controls.RightValveSpeed_3D",
                         "Machine.Controls.AuxValveSpeed_3D"};
  store::CKeyID<double> keys[5];
  for (int i = 0; i < 5; ++i) {
    keys[i].Initialise(store::GetAppSettings(), names[i], store::MakeKeyAttributes(1.0, 0.0, 10.0, kNoValue, kNoValue));
    // Five different values, so an output also tells which key was read.
    keys[i].SetValue(2.0 + i, nullptr);  // lift 2, tilt 3, left 4, right 5, aux 6
  }
  m_settings.m_fLeftSideshiftKp = 1;
  m_settings.m_fRightSideshiftKp = 1;
  struct {
    int machineType, valve, key;
  } const rows[] = {{23, eLeftValveBit, 0}, {23, eRightValveBit, 1}, {29, eLeftValveBit, 0},
                    {24, eLeftValveBit, 2}, {24, eRightValveBit, 3}, {24, eAuxValveBit, 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.machineType) + " valve " + std::to_string(row.valve));
    m_settings.m_nMachineType = row.machineType;
    std::unique_ptr<CPIDController> controller;
    // The side-shift controller takes no valve argument, since it belongs to the auxiliary valve.
    if (row.valve == eAuxValveBit)
      controller = std::make_unique<CSideShiftPIDController>(100, 1, Services());
    else
      controller = std::make_unique<CLiftPIDController>(row.valve, 100, 1, Services());
    controller->LoadSettings(false);
    CValveDriveEntry entry;
    Step(*controller, 10, entry);  // kP 1, no derivative on the first measurement
    // The error of 10 is multiplied by the valve's speed: for the left valve of type 24, key 2
    // holds 4 and the output is 40.
    EXPECT_FLOAT_EQ((2.0f + row.key) * 10, controller->GetLastOutput());
    // No settings are loaded again in between, so the 70 that follows shows that the speed is read
    // on every step.
    keys[row.key].SetValue(7.0, nullptr);
    Step(*controller, 10, entry);  // the same error: no derivative
    EXPECT_FLOAT_EQ(70, controller->GetLastOutput());
    // Other rows use the same keys, so the value is put back before the next one.
    keys[row.key].SetValue(2.0 + row.key, nullptr);
  }
  // The settings store is shared beyond this test; the keys return to their default of 1.
  for (store::CKeyID<double>& key : keys) key.SetValue(1.0, nullptr);
}

TEST_F(ValvePIDControllerTest, TheSideshiftOnItsOwnModuleCarriesThatModulesSerialLine) {
  m_settings.m_strAuxSerialLine = "Serial#: 777";
  unsigned controlled = eLeftValveBit | eRightValveBit;
  CValvePIDServices services = Services();
  // Captures the local mask by reference, so each row changes what the controller sees without
  // building it again.
  services.autoControlsState = [&](int selector) { return selector == 0 ? controlled : 0u; };
  CSideShiftPIDController side(100, 1, services);
  side.LoadSettings(false);
  struct {
    unsigned controlled;
    const char* serial;
  } const rows[] = {{eLeftValveBit | eRightValveBit, "Serial#: 12345"}, {7, "Serial#: 777"}};
  for (const auto& row : rows) {
    controlled = row.controlled;
    std::string text;
    side.WriteCalibrationTable(text);
    // The line ends on both sides make this match a whole line, not part of a longer serial
    // number.
    EXPECT_NE(std::string::npos, text.find(std::string("\r\n") + row.serial + "\r\n")) << text;
    // And a section of that module is this valve's own.
    std::istringstream in(text);
    std::string header;
    std::getline(in, header);
    int mask = 0, version = 0;
    ASSERT_TRUE(ParseValveCalibrationSectionHeader(header, &mask, &version));
    EXPECT_EQ(eValveSectionLoaded, side.LoadCalibrationFromFile(in, version)) << row.controlled;
  }
}

// Gives each test a registry of its own, with the hive in the temporary root and the sections
// built for machine type 23.
class ValvePIDSettingsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The path is set before the sections are built, so their entries go to the temporary hive.
    host::SetRegistryHivePath(Host("hive.db"));
    m_registry.BuildSections(23, false);
    m_registry.ValidateEntries(false);
  }
  void TearDown() override {
    // The hive lies inside the temporary root, so it is closed before the base class takes that
    // down.
    host::CloseRegistryHive();
    CTempRootTest::TearDown();
  }
  CRegistry m_registry;
};

// The two deadbands are set to different values, 5 for laser and 2 for GPS, so the controller's
// deadband reveals which one was chosen. Devices 27 and 28 select the laser value and 16 the GPS
// one.
TEST_F(ValvePIDSettingsTest, ThePitchAndCrossSlopeSensorsTakeTheLaserLiftDeadband) {
  const CKelvorRegKey* controls = m_registry.GetControlsRegKey();
  const CKelvorRegKey* application = m_registry.GetMachineApplicationRegKey();
  ASSERT_TRUE(controls && application);
  controls->SetByte(regid::Controls::LaserLiftDeadband_05Nov2007, 50, eLogNever);  // tenths: 5
  controls->SetByte(regid::Controls::GPSLiftDeadband__05Nov2007, 20, eLogNever);   // 2
  controls->SetByte(regid::Controls::ValveSensitivity, 50, eLogNever);             // scale 1
  struct {
    int device;  // device entry in the used set
    bool laser;
  } const rows[] = {{27, true}, {28, true}, {16, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.device);
    application->SetDeviceSet(regid::MachineApplication::UsedDevices, CDeviceSet{CDeviceEntry(row.device, 1, -1, 95)},
                              eLogNever);
    // Reads a snapshot, so it has to follow the change of the device set.
    const CValvePIDSettings settings = ReadValvePIDSettings(m_registry);
    EXPECT_EQ(row.laser, settings.m_bLaserDeadbandSensors);
    // Loading the settings is all this test does with the controller, so the other callbacks stay
    // empty.
    CValvePIDServices services;
    services.settings = [&] { return settings; };
    CLiftPIDController lift(eLeftValveBit, 100, 1, services);
    lift.LoadSettings(false);
    EXPECT_EQ(row.laser ? 5 : 2, lift.GetDeadband());
  }
}

}  // namespace
