#include "gnc/valvepid/PIDController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"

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
  record.UpdateMaxima();
  return record;
}

class ValvePIDControllerTest : public ::testing::Test {
 protected:
  ValvePIDControllerTest() {
    m_settings.m_nMachineType = 23;
    m_settings.m_lift[CValvePIDSettings::eLiftGeneric] = {1, 1, 0, 0, 0, 0};
    m_settings.m_bInDeadbandCountLimit = 3;
    m_settings.m_strSerialLine = "Serial#: 12345";
  }

  CValvePIDServices Services() {
    CValvePIDServices services;
    services.settings = [this] { return m_settings; };
    services.loadCalibration = [this](int valve, CValveCalibrationData* record, LONG* time) {
      m_nLoadedValve = valve;
      *record = m_stored;
      *time = m_nStoredTime;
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

  std::unique_ptr<CLiftPIDController> Lift(int kind = 1, double period = 100) {
    auto controller = std::make_unique<CLiftPIDController>(eLeftValveBit, period, kind, Services());
    controller->LoadSettings(false);
    return controller;
  }

  // One measurement per period, the clock moving with it.
  bool Step(CPIDController& controller, float error, CValveDriveEntry& entry, bool hold = false) {
    m_dwNow += 100;
    m_dwMeasured += 100;
    return controller.Update(m_dwMeasured, error, 0, hold, false, entry);
  }

  CValvePIDSettings m_settings;
  CValveCalibrationData m_stored = Table();
  LONG m_nStoredTime = 1718000040;  // a whole minute: the time line holds minutes
  int m_nLoadedValve = 0;
  DWORD m_dwNow = 1000;
  DWORD m_dwMeasured = 1000;
  bool m_bDeveloper = false;
};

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
  primed.Update(20, 100);
  EXPECT_NEAR(16 * 0.2, primed.GetModelPosition(), 1e-5);
  primed.Update(0, 200);  // a stop empties the primer
  primed.Update(20, 300);
  EXPECT_NEAR(23 * 0.2, primed.GetModelPosition(), 1e-5);
  // The delayed position trails the newest by the latency's four ticks.
  EXPECT_NEAR(0.8, primed.GetLatestPosition() - primed.GetDelayedPosition(), 1e-5);
}

TEST(SmithPredictorTest, TimeJumpsBeyondTheLatencyRestartTheModel) {
  const CValveCalibrationData record = Table();
  CSmithPredictor smith(record, 100);
  smith.Configure(35, 0, 0, 0, 1, 1);
  smith.Update(20, 0);
  smith.Update(20, 100);
  ASSERT_GT(smith.GetModelPosition(), 0);
  smith.Update(20, 5000);  // far beyond 4 ticks: start again from rest
  EXPECT_NEAR(9 * 0.2, smith.GetModelPosition(), 1e-5);
  smith.Update(std::nanf(""), 5100);
  EXPECT_EQ(0, smith.GetModelPosition());
  EXPECT_EQ(0u, smith.GetCount());
}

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
    lift->Reset();
    ASSERT_TRUE(Step(*lift, row.error, entry)) << row.error;
    EXPECT_FLOAT_EQ(row.output, lift->GetLastOutput()) << row.error;
    EXPECT_EQ(row.direction, entry.m_nDirection) << row.error;
    EXPECT_EQ(m_stored.CommandForDemand(row.output).second, entry.m_nDrive) << row.error;
    EXPECT_EQ(3, entry.m_nValve);
  }
}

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
  Step(*lift, 1, entry);  // still in: no second message
  Step(*lift, 10, entry);
  EXPECT_TRUE(lift->IsActive());
  const auto sent = messages.Messages();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(4, sent[0].m_Event);
  EXPECT_EQ(5, sent[1].m_Event);
  EXPECT_EQ(0u, sent[1].m_Param);
}

TEST_F(ValvePIDControllerTest, HysteresisReportsTheDeadbandOnlyOnceWellInside) {
  m_settings.m_bGPSLiftDeadband = 10;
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

TEST_F(ValvePIDControllerTest, ValveSensitivityScalesTheDeadband) {
  m_settings.m_bGPSLiftDeadband = 10;
  struct {
    BYTE sensitivity;
    int deadband;
  } const rows[] = {{0, 0}, {50, 10}, {100, 33}};
  for (const auto& row : rows) {
    m_settings.m_bValveSensitivity = row.sensitivity;
    CTraceCapture trace;
    auto lift = Lift();
    EXPECT_EQ(row.deadband, lift->GetDeadband()) << int(row.sensitivity);
    EXPECT_TRUE(trace.Contains("Controls | New deadband for valve 4 is: " + std::to_string(row.deadband)));
  }
}

TEST_F(ValvePIDControllerTest, FastUpdatesAndLateMeasurementsAreNoticed) {
  m_settings.m_lift[CValvePIDSettings::eLiftGeneric] = {1, 1, 1, 1, 0, 0};
  auto lift = Lift();
  CValveDriveEntry entry;
  lift->Update(1000, 5, 0, false, false, entry);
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

TEST_F(ValvePIDControllerTest, NeutralWithoutCalibrationOnBadInputAndOnStaleMeasurements) {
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
  EXPECT_TRUE(lift->Update(m_dwMeasured + 100, std::nanf(""), 0, false, false, entry));
  EXPECT_EQ((CValveDriveEntry{3, 1, 0, 0}), entry);
  EXPECT_TRUE(lift->Update(m_dwMeasured + 200, INFINITY, 0, false, false, entry));
  EXPECT_EQ(0, entry.m_nDrive);

  // The same measurement again: driven on for three periods, then the valve rests.
  m_dwMeasured += 300;
  lift->Update(m_dwMeasured, 20, 0, false, false, entry);
  EXPECT_NE(0, entry.m_nDrive);
  m_dwNow += 300;
  lift->Update(m_dwMeasured, 20, 0, false, false, entry);
  EXPECT_NE(0, entry.m_nDrive);
  m_dwNow += 1;
  EXPECT_TRUE(lift->Update(m_dwMeasured, 20, 0, false, false, entry));
  EXPECT_EQ((CValveDriveEntry{3, 1, 0, 0}), entry);
  // A hold stops the drive too.
  Step(*lift, 20, entry, true);
  EXPECT_EQ(0, entry.m_nDrive);
}

TEST_F(ValvePIDControllerTest, FileSectionsLoadOnlyForThisModuleAndWhole) {
  auto writer = Lift();
  std::string text;
  writer->WriteCalibrationTable(text);
  EXPECT_EQ(0u, text.find("Valve Calibration Table (valve mask: 4"));

  auto Load = [&](const std::string& section, CPIDController& reader) {
    std::istringstream in(section);
    std::string header;
    std::getline(in, header);
    int mask = 0, version = 0;
    EXPECT_TRUE(ParseValveCalibrationSectionHeader(header, &mask, &version));
    return reader.LoadCalibrationFromFile(in, version);
  };
  m_stored.Clear();
  auto reader = Lift();
  EXPECT_EQ(eValveSectionLoaded, Load(text, *reader));
  EXPECT_TRUE(reader->HasCalibration());
  reader->SaveCalibration();
  EXPECT_EQ(5, m_stored.GetCount());
  EXPECT_EQ(1718000040, m_nStoredTime);

  std::string foreign = text;
  foreign.replace(foreign.find("Serial#: 12345"), 14, "Serial#: 99999");
  m_stored.Clear();
  auto other = Lift();
  EXPECT_EQ(eValveSectionOtherModule, Load(foreign, *other));
  m_settings.m_bAllowAnyValveSerialNumber = true;
  other = Lift();
  EXPECT_EQ(eValveSectionOtherModule, Load(foreign, *other));  // developer access closed
  m_bDeveloper = true;
  CTraceCapture trace;
  EXPECT_EQ(eValveSectionLoaded, Load(foreign, *other));
  EXPECT_TRUE(trace.Contains("calibration of another valve module loaded (Serial#: 99999)"));

  // A table that breaks off leaves the one in use as it was.
  std::string broken = text.substr(0, text.size() - 12);
  const int before = other->GetCalibration().GetCount();
  other->GetCalibration().SetSpeed(0, CValveCalibrationData::kRaise, 7);
  EXPECT_EQ(eValveSectionFailed, Load(broken + "garbage\r\n", *other));
  EXPECT_EQ(before, other->GetCalibration().GetCount());
  EXPECT_EQ(7, other->GetCalibration().GetSpeed(0, CValveCalibrationData::kRaise));
}

TEST_F(ValvePIDControllerTest, TheFactoryMakesEachKindForItsValve) {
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
  EXPECT_EQ(CValvePIDController::kCalibrated, tilt->ReloadCalibration(false));
  EXPECT_EQ(eRightValveBit, m_nLoadedValve);
  SetValveControllerFactory(previous);
}

}  // namespace
