#include "gnc/valvecal/GenericValveCal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/iomanager/ControlsStateInterface.h"

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;

// A blade on one valve: the valve's speed follows the command from a dead band to the maximum,
// the blade stops at its end stops, and a valve stops by itself when no command renews it within
// the drive time-out. Its angle sensor reports every 40 ms.
struct CPlant {
  double m_dAngle = 0.05;
  double m_dMin = 0.0, m_dMax = 0.8;
  int m_nRaiseDeadband = 40, m_nLowerDeadband = 50;
  double m_dRaiseMaxSpeed = 0.30, m_dLowerMaxSpeed = 0.35;  // rad/s at command 250
  double m_dMinSpeed = 0.02;
  double m_dDrift = 0;  // rad/s with no command, up to the drift limit
  double m_dDriftLimit = 1e9;
  int m_nCode = 1, m_nCommand = 0;
  DWORD m_dwLastCommand = 0, m_dwTimeout = 0;

  double Speed(int code, int command) const {
    const bool raise = code == CValveCalibrationData::kDriveRaise;
    const int deadband = raise ? m_nRaiseDeadband : m_nLowerDeadband;
    if (command < deadband) return 0;
    const double top = raise ? m_dRaiseMaxSpeed : m_dLowerMaxSpeed;
    const double fraction = static_cast<double>(command - deadband) / (250 - deadband);
    return m_dMinSpeed + (top - m_dMinSpeed) * std::pow(fraction, 1.5);
  }
  void Step(DWORD now, double seconds) {
    double speed = m_dAngle < m_dDriftLimit ? m_dDrift : 0;
    if (m_nCommand != 0 && now - m_dwLastCommand <= m_dwTimeout) {
      const double v = Speed(m_nCode, m_nCommand);
      speed += m_nCode == CValveCalibrationData::kDriveRaise ? v : -v;
    }
    m_dAngle = std::clamp(m_dAngle + speed * seconds, m_dMin, m_dMax);
  }
};

class ValveCalibrationTest : public ::testing::Test {
 protected:
  CValveCalServices Services() {
    CValveCalServices services;
    services.now = [this] { return m_dwNow; };
    services.sendDrive = [this](const CValveDriveContainer& drive) {
      ASSERT_EQ(drive.GetCount(), 1);
      const CValveDriveEntry& entry = drive.GetEntry(0);
      EXPECT_GT(drive.m_dwDriveTimeoutMs, 0u);
      m_drives.push_back(entry);
      if (entry.m_nDrive != 0 && !Allowed()) ++m_nUnintendedDrives;
      m_plant.m_nCode = entry.m_nDirection;
      m_plant.m_nCommand = entry.m_nDrive;
      m_plant.m_dwLastCommand = m_dwNow;
      m_plant.m_dwTimeout = drive.m_dwDriveTimeoutMs;
    };
    services.report = [this](LONG status, DWORD percent) { m_reports.push_back({status, percent}); };
    services.saveCalibration = [this](int mask, const CValveCalibrationData& record, LONG) {
      m_nSavedMask = mask;
      m_saved = record;
      ++m_nSaves;
      return true;
    };
    services.controls = [this] { return m_controls; };
    return services;
  }
  bool Allowed() const {
    return m_controls.m_nMode == 3 && (m_controls.m_bModeMask & m_request.m_bValveMask) && m_controls.m_nInterlock != 5;
  }

  void Make() {
    m_pCal = std::make_unique<CGenericValveCalKV755>(m_request, nullptr, m_settings, Services());
    m_pCal->Start();
  }

  // Runs in 5 ms steps: the sensor every 40 ms, a control tick every 20 ms. Stops when the
  // calibration finishes, the predicate holds or the time is up.
  template <class Stop>
  bool RunUntil(Stop stop, DWORD limitMs = 2000000) {
    for (DWORD t = 0; t < limitMs; t += 5) {
      m_dwNow += 5;
      m_plant.Step(m_dwNow, 0.005);
      if (m_bSensorOn && m_dwNow % 40 == 0) m_pCal->OnBladeAngle(m_plant.m_dAngle, 0, m_dwNow);
      if (m_dwNow % 20 == 0) {
        m_states.insert(m_pCal->GetState());
        if (m_pCal->Tick()) return true;
      }
      if (stop()) return false;
    }
    return false;
  }
  bool RunToEnd() {
    return RunUntil([] { return false; });
  }
  LONG FinalStatus() const { return m_reports.empty() ? -1 : m_reports.back().first; }
  // Every drive after the given count is a stop.
  bool OnlyStopsSince(size_t from) const {
    for (size_t i = from; i < m_drives.size(); ++i)
      if (m_drives[i].m_nDrive != 0) return false;
    return true;
  }

  DWORD m_dwNow = 1000;
  CPlant m_plant;
  bool m_bSensorOn = true;
  CCANCalibrateValveRequest m_request{4, 0, 0.6, 1.0};
  CValveCalSettings m_settings;
  CValveCalControls m_controls{3, 4, 0};
  std::vector<CValveDriveEntry> m_drives;
  std::vector<std::pair<LONG, DWORD>> m_reports;
  std::set<int> m_states;
  CValveCalibrationData m_saved{};
  int m_nSavedMask = 0;
  int m_nSaves = 0;
  int m_nUnintendedDrives = 0;
  // Last, so it goes first: its destructor stops the valve through the services above.
  std::unique_ptr<CGenericValveCalKV755> m_pCal;
};

TEST_F(ValveCalibrationTest, MeasuresThirteenPointsPerDirectionWithinFivePercentOfThePlant) {
  Make();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(FinalStatus(), CGenericValveCalBase::eSucceeded);
  EXPECT_EQ(m_reports.back().second, 100u);
  ASSERT_EQ(m_nSaves, 1);
  EXPECT_EQ(m_nSavedMask, 4);
  ASSERT_EQ(m_saved.GetCount(), 13);
  for (int direction : {CValveCalibrationData::kRaise, CValveCalibrationData::kLower}) {
    const int code = direction == CValveCalibrationData::kRaise ? CValveCalibrationData::kDriveRaise
                                                                : CValveCalibrationData::kDriveLower;
    for (int i = 0; i < 13; ++i) {
      const int command = m_saved.GetCommand(i, direction);
      const double expected = m_plant.Speed(code, command) * 1000;  // mm/s on a 1 m lever
      EXPECT_NEAR(m_saved.GetSpeed(i, direction), expected, 0.05 * expected + 1)
          << "direction " << direction << " entry " << i << " command " << command;
      if (i > 0) {
        EXPECT_GT(command, m_saved.GetCommand(i - 1, direction));
      }
    }
    EXPECT_EQ(m_saved.GetCommand(12, direction), 250);
  }
  // Progress rose to the end; the valve rests and the sensor reports as before.
  for (size_t i = 1; i < m_reports.size(); ++i) {
    if (m_reports[i].first == CGenericValveCalBase::eRunning) {
      EXPECT_GE(m_reports[i].second, m_reports[i - 1].second);
    }
  }
  EXPECT_EQ(m_drives.back().m_nDrive, 0);
  EXPECT_EQ(m_pCal->GetSensorPhase(), CGenericValveCalKV755::eSensorRestored);
  EXPECT_EQ(m_nUnintendedDrives, 0);
  EXPECT_GE(m_plant.m_dAngle, m_plant.m_dMin);
}

TEST_F(ValveCalibrationTest, DrivesOnTheChannelOfAProgrammableModuleAndInvertsAnInvertedValve) {
  m_settings.m_bValveModule = 6;
  m_settings.m_bLeftProgrammableValve = 9;
  m_settings.m_wValvesToInvert = 4;
  Make();
  // The raise search drives the inverted valve with the lower code, which this plant reads as
  // lowering: the blade leaves the travel and the search stops.
  RunUntil([this] { return m_pCal->GetState() >= 60; });
  ASSERT_FALSE(m_drives.empty());
  for (const CValveDriveEntry& entry : m_drives) {
    EXPECT_EQ(entry.m_nValve, 9);
    if (entry.m_nDrive != 0) {
      EXPECT_EQ(entry.m_nDirection, CValveCalibrationData::kDriveLower);
    }
  }
}

// Each state the calibration passes through, cancelled there: the valve stops at once, no drive
// follows, the sensor goes back to its own reporting and the outcome is "cancelled".
TEST_F(ValveCalibrationTest, ACancelInEveryStateStopsRestoresTheSensorAndReportsCancelled) {
  Make();
  ASSERT_TRUE(RunToEnd());
  std::set<int> visited = m_states;
  visited.erase(63);
  visited.erase(61);
  ASSERT_GE(visited.size(), 20u);
  for (int state : visited) {
    SCOPED_TRACE(state);
    m_plant = CPlant();
    m_drives.clear();
    m_reports.clear();
    m_states.clear();
    Make();
    ASSERT_FALSE(RunUntil([&] { return m_pCal->GetState() == state; }));
    m_pCal->Cancel();
    const size_t from = m_drives.size();
    ASSERT_EQ(m_drives.back().m_nDrive, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(OnlyStopsSince(from));
    EXPECT_EQ(FinalStatus(), CGenericValveCalBase::eCancelled);
    if (state >= 2) {
      EXPECT_EQ(m_pCal->GetSensorPhase(), CGenericValveCalKV755::eSensorRestored);
    }
  }
}

// What the controls or the sensor do in the middle of a sweep: the valve stops within a tick and
// nothing drives afterwards.
TEST_F(ValveCalibrationTest, LosingTheControlsOrTheSensorStopsTheValveInOneTick) {
  struct {
    const char* name;
    CValveCalControls controls;
    bool silent;
    LONG status;
  } cases[] = {
      {"interlock 5", {3, 4, 5}, false, CGenericValveCalBase::eCancelled},
      {"left valve calibration mode", {1, 4, 0}, false, CGenericValveCalBase::eCancelled},
      {"another valve's mask", {3, 1, 0}, false, CGenericValveCalBase::eCancelled},
      // The sensor does not confirm its restore either: timed out.
      {"silent sensor", {3, 4, 0}, true, CGenericValveCalBase::eTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_plant = CPlant();
    m_drives.clear();
    m_reports.clear();
    m_bSensorOn = true;
    m_controls = {3, 4, 0};
    Make();
    // In the middle of a measuring drive.
    ASSERT_FALSE(RunUntil([&] { return m_pCal->GetState() == 40; }));
    const DWORD changed = m_dwNow;
    if (c.silent) {
      m_bSensorOn = false;
    } else {
      m_controls = c.controls;
    }
    RunUntil([&] { return m_plant.m_nCommand == 0; });
    const DWORD limit = c.silent ? 5 * 40 + 20 : 20;
    EXPECT_LE(m_dwNow - changed, limit);
    const size_t from = m_drives.size();
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(OnlyStopsSince(from));
    EXPECT_EQ(FinalStatus(), c.status);
    EXPECT_EQ(m_nUnintendedDrives, 0);
  }
}

TEST_F(ValveCalibrationTest, FailuresStopTheValveRestoreTheSensorAndReportFailed) {
  struct {
    const char* name;
    void (*setUp)(CPlant&);
  } cases[] = {
      // Nothing moves up to the maximum command.
      {"dead valve", [](CPlant& p) { p.m_nRaiseDeadband = 251; }},
      // The blade races past the soft limit before the search sees it move: it stops there
      // instead of at the end stop.
      {"runaway search",
       [](CPlant& p) {
         p.m_nRaiseDeadband = 1;
         p.m_dMinSpeed = 3;
         p.m_dRaiseMaxSpeed = 3;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_plant = CPlant();
    c.setUp(m_plant);
    m_drives.clear();
    m_reports.clear();
    Make();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(FinalStatus(), CGenericValveCalBase::eFailed);
    EXPECT_EQ(m_drives.back().m_nDrive, 0);
    EXPECT_EQ(m_pCal->GetSensorPhase(), CGenericValveCalKV755::eSensorRestored);
    EXPECT_LT(m_plant.m_dAngle, m_plant.m_dMax);
    EXPECT_EQ(m_nSaves, 0);
  }
}

TEST_F(ValveCalibrationTest, NoFirstReadingTimesOutAfterTenSeconds) {
  m_bSensorOn = false;
  Make();
  const DWORD start = m_dwNow;
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(FinalStatus(), CGenericValveCalBase::eTimedOut);
  EXPECT_GT(m_dwNow - start, 10000u);
  EXPECT_LE(m_dwNow - start, 10040u);
  EXPECT_TRUE(OnlyStopsSince(0));
}

TEST_F(ValveCalibrationTest, ADriftingBladeRaisesTheMovementThresholdInsteadOfTakingCommandZero) {
  Make();
  ASSERT_FALSE(RunUntil([this] { return m_pCal->GetState() == 10; }));
  // The blade sinks onto its pins as the search begins: it moves by itself with command 0.
  m_plant.m_dDrift = 0.02;
  m_plant.m_dDriftLimit = m_plant.m_dAngle + 0.012;
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(FinalStatus(), CGenericValveCalBase::eSucceeded);
  EXPECT_GE(m_saved.GetCommand(0, CValveCalibrationData::kRaise), m_plant.m_nRaiseDeadband);
}

TEST_F(ValveCalibrationTest, DestructionWithoutCancelStopsTheValveAndRestoresTheSensor) {
  Make();
  ASSERT_FALSE(RunUntil([this] { return m_pCal->GetState() == 40; }));
  ASSERT_NE(m_plant.m_nCommand, 0);
  m_pCal.reset();
  EXPECT_EQ(m_drives.back().m_nDrive, 0);
  EXPECT_EQ(m_plant.m_nCommand, 0);
}

// The names the state-change log line gives the states: the settle after a sweep's soft-limit
// seek carries the seek's name, and a code that is no state is named as such.
TEST(ValveCalibrationStates, TheLogNamesEachStateAsItsRecordsDo) {
  const std::pair<int, const char*> cases[] = {
      {0, "eVCalStateInitial"},
      {13, "eVCalStateDetermineMinRaiseValveSpeedRefineSettle"},
      {37, "eVCalStateMaxSpeedSpecialSeekLowerSettle"},
      {42, "eVCalStateSeekSoftLimit"},
      {43, "eVCalStateSeekSoftLimit"},
      {50, "eVCalStatePlaceBladeAtLowerLimit"},
      {63, "eVCalStateFinished"},
      {4, "Unhandled case!"},
      {64, "Unhandled case!"},
  };
  for (const auto& [state, name] : cases) EXPECT_STREQ(CGenericValveCalBase::GetStateName(state), name) << state;
}

TEST(ValveCalibrationFactory, RefusesRequestsItCannotCalibrateSafely) {
  RegisterAutomaticValveCalibration([](const CAutomaticValveCalibrationStart&) { return CValveCalServices{}; },
                                    [] { return CValveCalSettings{}; });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    BYTE mask;
    double range;
    bool made;
  } cases[] = {{4, 0.6, true}, {1, 0.6, true},   {2, 0.6, true},        {3, 0.6, false}, {0, 0.6, false},
               {4, 0, false},  {4, -0.2, false}, {4, kHalfTurn, false}, {4, nan, false}};
  for (const auto& c : cases) {
    CAutomaticValveCalibrationStart start;
    start.m_pRequest = std::make_shared<CCANCalibrateValveRequest>(c.mask, 0, c.range, 1.0);
    EXPECT_EQ(CreateAutomaticValveCalibration(start) != nullptr, c.made) << int(c.mask) << " " << c.range;
  }
  // Another kind of request makes none either.
  CAutomaticValveCalibrationStart other;
  other.m_pRequest = std::make_shared<CRequest>(8, 30, 10000);
  EXPECT_EQ(CreateAutomaticValveCalibration(other), nullptr);
  SetAutomaticValveCalibrationFactory(nullptr);
}

// The program's calibrations ask the controls state of the inner manager that runs them.
TEST(ValveCalibrationFactory, TheProgramsServicesAskTheControlsState) {
  class CControls : public CControlsStateInterface {
   public:
    void SetDesignState(int, DWORD) override {}
    void SetDataLoading(bool) override {}
    void OnGuidanceSettingsChanged() override {}
    void Reset() override {}
    int GetOperatingMode() const override { return 3; }
    BYTE GetModeValveMask() const override { return 4; }
    int GetInterlockState() const override { return 1; }
  } controls;
  CAutomaticValveCalibrationStart start;
  start.m_pControls = &controls;
  const CValveCalServices services = MakeProgramValveCalServices(start);
  ASSERT_TRUE(services.controls);
  const CValveCalControls asked = services.controls();
  EXPECT_EQ(asked.m_nMode, 3);
  EXPECT_EQ(asked.m_bModeMask, 4);
  EXPECT_EQ(asked.m_nInterlock, 1);
  // Without a controls state the calibration never drives.
  EXPECT_FALSE(MakeProgramValveCalServices(CAutomaticValveCalibrationStart{}).controls);
}

TEST(ValveCalSampleWindow, MovesSettlesAndAveragesAgainstItsReference) {
  CValveCalSampleWindow window(4, 100, 0.01);
  EXPECT_EQ(window.GetAverage(), 0);
  EXPECT_EQ(window.GetStandardDeviation(), CValveCalSampleWindow::kNoValue);
  window.Add(0, 0.0);
  window.Add(40, 0.0);
  window.Add(80, 0.02);
  window.Add(99, 0.02);
  EXPECT_FALSE(window.HasMoved()) << "before the settling time";
  window.Add(100, 0.02);
  EXPECT_TRUE(window.HasMoved());
  EXPECT_NEAR(window.GetAverage(), 0.015, 1e-12);  // four newest: 0, 0.02, 0.02, 0.02
  window.SetSettleLimit(0.001);
  EXPECT_FALSE(window.HasSettled());
  window.Add(140, 0.02);
  EXPECT_TRUE(window.HasSettled());
  EXPECT_EQ(CValveCalSampleWindow(0, 0, 0).GetSize(), 2u);
}

// A single outlying sample is no movement; the spread is the population deviation of a full window.
TEST(ValveCalSampleWindow, OneSpikeIsNoMovementAndTheSpreadIsOverTheWholeWindow) {
  CValveCalSampleWindow window(4, 0, 0.01);
  window.Add(0, 0.0);
  window.Add(40, 0.0);
  window.Add(80, 0.05);  // newest far off, the one before still at the reference
  EXPECT_FALSE(window.HasMoved());
  EXPECT_EQ(window.GetStandardDeviation(), CValveCalSampleWindow::kNoValue) << "not full";
  window.Add(120, 0.01);  // the reference (0.0 at 0 ms) still counts after it leaves the window
  window.Add(160, 0.02);
  EXPECT_TRUE(window.HasMoved());
  // 0.0, 0.05, 0.01, 0.02: mean 0.02, squares 4e-4, 9e-4, 1e-4, 0 over 4.
  EXPECT_NEAR(window.GetStandardDeviation(), std::sqrt(14e-4 / 4), 1e-12);
}

}  // namespace
