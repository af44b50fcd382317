// The valve calibration limits state machine without a window: the settling of the angle
// statistics, the extent checks and the pivot distance, the time-outs, abandon, and the
// developer drive that runs only while its key is held.

#include "Kelvor/dialogs/valves/ValveCalibrationLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace valves {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// One PublishDrive call as the page received it, kept in order so that tests can tell a renewal
// from a stop.
struct CDrive {
  CValveDriveEntry m_entry;
  DWORD m_dwValidity;
};

// Stands in for the dialog: it records what the state machine asks for and gives scripted answers
// to boxes and elevation reads. Tests start a new case by assigning a fresh CFakePage to the same
// object, so the reference held by the state machine stays valid.
class CFakePage : public ILimitsPage {
 public:
  void SetTexts(const std::string& caption, const std::string& label, const std::string& instruction) override {
    m_strCaption = caption;
    m_strLabel = label;
    m_strInstruction = instruction;
  }
  void ShowElevationRow(bool show) override { m_bElevationRow = show; }
  void ShowAngle(const std::string& text) override { m_strAngle = text; }
  void ShowMeasuring(bool show) override { m_bMeasuring = show; }
  void PublishSaveEvent(int which) override { m_events.push_back(which); }
  int ShowBox(const calibration::MessageTexts& texts) override {
    // A box opened while a valve is driven would eat the key's release.
    m_drivingAtBox.push_back(m_drives.empty() ? false : m_drives.back().m_entry.m_nDrive != 0);
    m_boxes.push_back(texts);
    return m_nBoxAnswer;
  }
  void ShowSensorError(bool slope) override { m_sensorErrors.push_back(slope); }
  std::optional<double> ReadElevation() override { return m_elevation; }
  void PublishDrive(const CValveDriveEntry& entry, DWORD validity) override { m_drives.push_back({entry, validity}); }
  void StorePivotDistance(double metres) override { m_stored.push_back(metres); }
  void EndPage(int result) override { m_results.push_back(result); }

  std::string m_strCaption, m_strLabel, m_strInstruction, m_strAngle;
  bool m_bElevationRow = false;
  bool m_bMeasuring = false;
  std::vector<int> m_events;
  std::vector<calibration::MessageTexts> m_boxes;
  std::vector<bool> m_drivingAtBox;
  std::vector<bool> m_sensorErrors;
  // A typed elevation in metres; nullopt plays the part of text that is no distance. Tests change
  // it between extents to create a rise.
  std::optional<double> m_elevation = 0.05;
  std::vector<CDrive> m_drives;
  std::vector<double> m_stored;
  std::vector<int> m_results;
  // 1 accepts a box, as Enter does; 2 declines it, as Esc does.
  int m_nBoxAnswer = 1;
};

// A dozer with one lift and one tilt valve. The 3D deviation limit is left at its default, on
// which the blade tip test depends: a spread of 0.025 m passes there and 0.035 m does not.
CLimitsSetup LiftTilt(int valve) {
  CLimitsSetup setup;
  setup.m_nValveCode = valve;
  setup.m_bDozerKind = true;
  setup.m_dSettleVariance = std::pow(0.1 * kDeg, 2);
  setup.m_dMinLiftRange = 5 * kDeg;
  setup.m_dMinTiltRange = 1 * kDeg;
  setup.m_dPivotMin = 0.5;
  setup.m_dPivotMax = 5;
  setup.m_strPivotMinText = "0.500 m";
  setup.m_strPivotMaxText = "5.000 m";
  setup.m_dCurrentPivotDistance = 1.7;
  return setup;
}

// The same thresholds on a machine whose two valves lift the left and right ends. The valve codes
// then select left or right instead of lift or tilt, and both use the lift minimum.
CLimitsSetup TwoLift(int valve) {
  CLimitsSetup setup = LiftTilt(valve);
  setup.m_bTwoLift = true;
  setup.m_bDozerKind = false;
  return setup;
}

// Runs one state machine on a clock that moves only when a helper moves it. m_now is not reset
// between the cases of a loop, so times matter only as differences.
class ValveCalibrationLimitsTest : public ::testing::Test {
 public:
  void Open(const CLimitsSetup& setup) {
    // The new state machine is built before the old one is destroyed, so a stop sent by the old
    // one would land in the current page's record.
    m_limits = std::make_unique<CValveCalibrationLimits>(setup, m_page);
    m_limits->Start(m_now);
  }
  // Readings 10 ms apart, in degrees (radians when the scale is 1).
  void Feed(double degrees, int count) {
    // The clock moves before each reading, so ten readings cover 100 ms, well inside the 400 ms
    // silence limit. No tick is given here.
    for (int i = 0; i < count; ++i) {
      m_now += 10;
      m_limits->OnReading(degrees * m_dScale, m_now);
    }
  }
  // Passes time without a reading, so after a Feed the argument is exactly how long the sensor has
  // been silent.
  void Tick(DWORD ms = 100) {
    m_now += ms;
    m_limits->OnTick(m_now);
  }
  // From the setup page onto the first extent.
  void PassSetup() {
    // The setup page accepts OK only after its first tick, so the reading and the tick must come
    // before it.
    Feed(0, 1);
    Tick();
    m_limits->OnOK(m_now);
    // A failed ASSERT leaves only this helper, not the calling test, so later failures in a test
    // may start here.
    ASSERT_EQ(m_limits->GetState(), 2);
  }
  // Settles and acquires one extent at a steady angle.
  void Measure(double degrees) {
    // The first ten readings settle the angle and the next ten are averaged into the extent. That
    // takes the first extent through states 3 and 4 to page 6, and the second through 7 and 8 to
    // page 10 or, when no third is needed, to 14.
    Feed(degrees, 10);
    Feed(degrees, 10);
  }
  // As Measure, with a blade tip before each acquired reading, `spread` metres either side of `tip`
  // in z; no tip when `tip` is none.
  void MeasureWithTip(double degrees, std::optional<C3DCoord> tip, double spread = 0) {
    Feed(degrees, 10);
    // Tips come only with the acquired readings. Five lie above and five below, so their mean
    // stays at the tip and their standard deviation in z equals the spread.
    for (int i = 0; i < 10; ++i) {
      if (tip) m_limits->OnBladeTip(C3DCoord{tip->x, tip->y, tip->z + (i % 2 ? spread : -spread)});
      Feed(degrees, 1);
    }
  }
  int State() const { return m_limits->GetState(); }

  CFakePage m_page;
  std::unique_ptr<CValveCalibrationLimits> m_limits;
  DWORD m_now = 5000;
  // Turns Feed's argument into radians. Tests that need exact comparisons set it to 1 and give
  // binary fractions, which the conversion from degrees would round.
  double m_dScale = kDeg;
};

TEST_F(ValveCalibrationLimitsTest, ReadingsSettleFromTheTenthWhenTheVarianceIsWithinTheLimit) {
  // Exact binary angles: half the readings at +d and half at -d about 0.25 rad give a population
  // variance of exactly d^2.
  m_dScale = 1;
  const double d = 1.0 / 1024;
  const struct {
    int readings;
    double spread;
    bool settles;
  } cases[] = {
      {9, 0, false},
      {10, 0, true},
      {10, d, true},  // equal passes
      {10, d + 1.0 / (1 << 20), false},
      {30, 0.1, false},
  };
  // Nine steady readings are too few. Ten with spread d have a variance equal to the limit and
  // pass; widening the spread by 1/1048576 puts the variance about 0.2 percent over it, and that
  // fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.readings << " " << c.spread);
    CLimitsSetup setup = LiftTilt(kTiltOrRightValve);
    setup.m_dSettleVariance = d * d;
    Open(setup);
    PassSetup();
    m_limits->OnOK(m_now);
    ASSERT_EQ(State(), 3);
    EXPECT_TRUE(m_page.m_bMeasuring);
    // Even readings go below 0.25 and odd ones above, so ten readings hold five of each and their
    // mean stays 0.25.
    for (int i = 0; i < c.readings; ++i) {
      m_now += 10;
      m_limits->OnReading(0.25 + (i % 2 ? c.spread : -c.spread), m_now);
    }
    EXPECT_EQ(State(), c.settles ? 4 : 3);
  }
}

TEST_F(ValveCalibrationLimitsTest, LiftValveMeasuresThreeExtentsAndThePivotDistance) {
  Open(LiftTilt(kLiftOrLeftValve));
  EXPECT_EQ(m_page.m_strCaption, "Lift Valve Calibration Setup");
  EXPECT_EQ(m_page.m_strLabel, "Current blade pitch:");
  EXPECT_EQ(m_page.m_strAngle, "N/A");
  // OK waits for the page's first tick.
  m_limits->OnOK(m_now);
  EXPECT_EQ(State(), 1);
  PassSetup();
  EXPECT_EQ(m_page.m_strCaption, "Lift Valve Calibration Limits");
  EXPECT_TRUE(m_page.m_bElevationRow);
  EXPECT_NE(m_page.m_strInstruction.find("approximately 50 mm above"), std::string::npos);
  m_page.m_elevation = 0.05;
  m_limits->OnOK(m_now);
  Feed(-10, 10);
  EXPECT_EQ(State(), 4);
  // The save event for an extent goes out once its angle has settled, before the averaging starts,
  // so it is already there in state 4.
  EXPECT_EQ(m_page.m_events, std::vector<int>({0}));
  Feed(-10, 10);
  ASSERT_EQ(State(), 6);
  EXPECT_DOUBLE_EQ(m_limits->GetExtent(0), -10 * kDeg);
  EXPECT_TRUE(m_page.m_bElevationRow);
  // Together with the 0.05 m typed for the first extent this makes a rise of exactly 1 m, the
  // chord used below.
  m_page.m_elevation = 1.05;
  m_limits->OnOK(m_now);
  Measure(20);
  EXPECT_EQ(m_page.m_events, std::vector<int>({0, 1}));
  ASSERT_EQ(State(), 10);
  // The pivot distance needs only the first two elevations, so the third extent does not ask for
  // one.
  EXPECT_FALSE(m_page.m_bElevationRow);
  EXPECT_FALSE(m_page.m_bMeasuring);
  m_limits->OnOK(m_now);
  Measure(-11);
  ASSERT_EQ(State(), 14);
  EXPECT_TRUE(m_page.m_boxes.empty());
  // The chord of 1 m over 30 degrees of travel.
  const double pivot = 0.5 / std::sin(15 * kDeg);
  ASSERT_EQ(m_page.m_stored.size(), 1u);
  // A chord is 2 r sin(angle / 2), so r is 0.5 / sin(15 degrees), about 1.932 m, which lies within
  // the limits of 0.5 and 5 m.
  EXPECT_NEAR(m_page.m_stored[0], pivot, 1e-12);
  EXPECT_NEAR(m_limits->GetPivotDistance(), pivot, 1e-12);
  // The range runs from the third extent to the second, 20 - (-11) = 31 degrees, while the pivot
  // distance uses the 30 degrees between the first two.
  EXPECT_NEAR(m_limits->GetRange(), 31 * kDeg, 1e-12);
  EXPECT_EQ(m_page.m_results, std::vector<int>({1}));
}

TEST_F(ValveCalibrationLimitsTest, SettledHighAccuracyBladeTipsReplaceTheTypedElevations) {
  // Typed: 1 m of rise. Measured: 0.6 m forward and 0.8 m up, also a 1 m chord, but the pivot
  // distance differs where the typed elevations differ from it (here 2 m typed).
  const C3DCoord first{100, 200, 50.3}, second{100, 200.6, 51.1}, third{100, 200, 50.2};
  const double measured = 0.5 / std::sin(15 * kDeg);
  // Half of the 2 m typed chord gives about 3.86 m, against 1.93 m measured. Both lie within the
  // pivot limits, so neither source raises a box and the stored value shows which one was used.
  const double typed = 1.0 / std::sin(15 * kDeg);
  const struct {
    const char* name;
    double spread;  // metres either side in z of each tip
    bool thirdTip;
    bool use3D;
  } cases[] = {
      {"steady tips", 0, true, true},
      {"spread within the limit", 0.025, true, true},
      {"restless tips", 0.035, true, false},
      {"no third tip", 0, false, false},
  };
  // One missing or restless set of tips sends the whole calculation back to the typed elevations,
  // even where the other extents had good tips. No box appears and the calibration still finishes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_page = CFakePage();
    Open(LiftTilt(kLiftOrLeftValve));
    PassSetup();
    m_page.m_elevation = 0.05;
    m_limits->OnOK(m_now);
    MeasureWithTip(-10, first, c.spread);
    m_page.m_elevation = 2.05;
    m_limits->OnOK(m_now);
    MeasureWithTip(20, second, c.spread);
    ASSERT_EQ(State(), 10);
    m_limits->OnOK(m_now);
    MeasureWithTip(-11, c.thirdTip ? std::optional<C3DCoord>(third) : std::nullopt, c.spread);
    ASSERT_EQ(State(), 14);
    EXPECT_EQ(m_limits->IsMeasured3D(), c.use3D);
    ASSERT_EQ(m_page.m_stored.size(), 1u);
    EXPECT_NEAR(m_page.m_stored[0], c.use3D ? measured : typed, 1e-9);
    // The second position shows the source too: height 51.1 from the tips or 2.05 from the typed
    // value.
    EXPECT_NEAR(m_limits->GetPosition(1).z, c.use3D ? 51.1 : 2.05, 1e-9);
  }
}

TEST_F(ValveCalibrationLimitsTest, MeasuredTipsThatDoNotRiseAreAPivotError) {
  Open(LiftTilt(kLiftOrLeftValve));
  PassSetup();
  m_limits->OnOK(m_now);
  MeasureWithTip(-10, C3DCoord{0, 0, 51});
  m_page.m_elevation = 1.05;  // the typed elevations would pass
  m_limits->OnOK(m_now);
  MeasureWithTip(20, C3DCoord{0, 0.5, 50.9});
  // The angle rises by 30 degrees but the tip drops from 51 to 50.9 m. The box comes right after
  // the second extent, without waiting for the third.
  ASSERT_EQ(m_page.m_boxes.size(), 1u);
  EXPECT_EQ(m_page.m_boxes[0].m_strTitle, "Pivot Distance Error");
  EXPECT_EQ(State(), 2);
}

TEST(ReadLimitsBladeTipTest, OnlyFreshValidHighAccuracyPositionsGiveATip) {
  const DWORD now = 100000;
  const struct {
    int horizontal, vertical;  // status accuracy classes
    DWORD age;
    int valid;
    double z;
    bool gives;
  } cases[] = {
      {4, 5, 0, 1, 50, true},     {4, 6, 999, 1, 50, true}, {3, 5, 0, 1, 50, false},    {4, 4, 0, 1, 50, false},
      {4, 5, 1000, 1, 50, false}, {4, 5, 0, 0, 50, false},  {4, 5, 0, 1, 1e308, false},
  };
  // Horizontal class 4 gives a tip and 3 does not; vertical classes 5 and 6 do and 4 does not. An
  // age of 999 ms is still fresh and 1000 ms is not. A z of 1e308 means no coordinate.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.vertical << " " << c.age << " " << c.z);
    // The position is dated back by the case's age, so its freshness is judged against the fixed
    // now.
    CMachinePosition position(now - c.age, 2);
    position.m_nValid = c.valid;
    position.CentrePosition = {1, 2, c.z};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(c.horizontal, c.vertical);
    position.SetStatus(status);
    const std::optional<C3DCoord> tip = ReadLimitsBladeTip(position, now);
    EXPECT_EQ(tip.has_value(), c.gives);
    if (tip) {
      EXPECT_DOUBLE_EQ(tip->z, c.z);
    }
  }
  EXPECT_FALSE(ReadLimitsBladeTip(CMachinePosition(now, 2), now).has_value()) << "no status";
}

TEST_F(ValveCalibrationLimitsTest, BadExtentsShowTheirBoxAndGoBackToTheFirstExtent) {
  const struct {
    const char* name;
    CLimitsSetup setup;
    double first, second, third;  // degrees; third only for the lift valve
    double elevation1, elevation2;
    const char* title;  // empty: finishes
  } cases[] = {
      {"tilt, reversed", LiftTilt(kTiltOrRightValve), 0, 5, 0, 0, 0, "Tilt Valve Calibration Limits Error"},
      {"tilt, range above minimum", LiftTilt(kTiltOrRightValve), 1.1, 0, 0, 0, 0, ""},
      {"right, range below lift minimum", TwoLift(kTiltOrRightValve), 4, 0, 0, 0, 0, "Insufficient Lift Range Error"},
      {"lift, second below first", LiftTilt(kLiftOrLeftValve), 0, -1, 0, 0.05, 1,
       "Lift Valve Calibration Limits Error"},
      {"lift, elevations reversed", LiftTilt(kLiftOrLeftValve), -10, 20, -11, 1, 0.05, "Pivot Distance Error"},
      {"lift, third above second", LiftTilt(kLiftOrLeftValve), -10, 20, 21, 0.05, 1,
       "Lift Valve Calibration Limits Error"},
      {"lift, third range short", LiftTilt(kLiftOrLeftValve), -10, 20, 16, 0.05, 1, "Insufficient Lift Range Error"},
      // 1 m of chord over 30 degrees is 1.93 m of pivot, 0.05 m over 30 degrees is 0.097 m.
      {"lift, pivot below its limits", LiftTilt(kLiftOrLeftValve), -10, 20, -11, 0.05, 0.10, "Pivot Distance Error"},
  };
  // A tilt valve wants its first extent above its second, so 0 then 5 is reversed, while a lift
  // valve wants the second above the first. The third lift range is taken from the second extent:
  // 20 - 16 = 4 degrees, below the minimum of 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_page = CFakePage();
    Open(c.setup);
    PassSetup();
    m_page.m_elevation = c.elevation1;
    m_limits->OnOK(m_now);
    Measure(c.first);
    ASSERT_EQ(State(), 6);
    m_page.m_elevation = c.elevation2;
    m_limits->OnOK(m_now);
    Measure(c.second);
    // Errors found at the second extent have already returned to state 2, so only cases that reach
    // page 10 measure a third. The pivot limits are checked after that third extent.
    if (State() == 10) {
      m_limits->OnOK(m_now);
      Measure(c.third);
    }
    if (*c.title == 0) {
      EXPECT_TRUE(m_page.m_boxes.empty());
      EXPECT_EQ(m_page.m_results, std::vector<int>({1}));
      continue;
    }
    ASSERT_EQ(m_page.m_boxes.size(), 1u);
    EXPECT_EQ(m_page.m_boxes[0].m_strTitle, c.title);
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(m_page.m_stored.empty()) << "the old pivot distance is kept";
    EXPECT_TRUE(m_page.m_results.empty());
  }
}

TEST_F(ValveCalibrationLimitsTest, RangeEqualToTheMinimumFails) {
  // Exact binary angles, so that the mean of the readings is the reading itself.
  m_dScale = 1;
  const struct {
    int valve;
    double first;
    bool fails;
  } cases[] = {{kTiltOrRightValve, 0.25, true},
               {kTiltOrRightValve, 0.25 + 1.0 / 1024, false},
               {kLiftOrLeftValve, 0.5, true},
               {kLiftOrLeftValve, 0.5 + 1.0 / 1024, false}};
  // The range must exceed the minimum: 0.25 against 0.25 fails, and 1/1024 rad more passes. The
  // second extent is 0, so the first alone sets the range.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    m_page = CFakePage();
    CLimitsSetup setup = TwoLift(c.valve);
    // Without the lift pair, the other code means a tilt valve and is held to the tilt minimum of
    // 0.25 instead of 0.5.
    setup.m_bTwoLift = c.valve == kLiftOrLeftValve;  // the left valve of a two-lift machine, or a tilt valve
    setup.m_dMinTiltRange = 0.25;
    setup.m_dMinLiftRange = 0.5;
    Open(setup);
    PassSetup();
    m_limits->OnOK(m_now);
    // The left valve's readings are negated: the raised tip reads the lower slope.
    Measure(setup.m_bTwoLift ? -c.first : c.first);
    m_limits->OnOK(m_now);
    Measure(0);
    EXPECT_EQ(m_page.m_boxes.size(), c.fails ? 1u : 0u);
    EXPECT_EQ(State(), c.fails ? 2 : 14);
  }
}

TEST_F(ValveCalibrationLimitsTest, BoxTextsNameTheMinimumAndTheLimits) {
  Open(LiftTilt(kTiltOrRightValve));
  PassSetup();
  m_limits->OnOK(m_now);
  // Followed by an extent at 0, this gives a range of 0.5 degrees, under the 1.0 that the text
  // names.
  Measure(0.5);
  m_limits->OnOK(m_now);
  Measure(0);
  ASSERT_EQ(m_page.m_boxes.size(), 1u);
  EXPECT_EQ(m_page.m_boxes[0].m_strText,
            "Blade tilt range is too small. There must be at least 1.0 degrees between extents.");
  EXPECT_EQ(m_page.m_boxes[0].m_strWhatToDo,
            "Check that the KV755 is mounted correctly for blade slope measurement.\n");

  m_page = CFakePage();
  Open(LiftTilt(kLiftOrLeftValve));
  PassSetup();
  m_page.m_elevation = 0.05;
  m_limits->OnOK(m_now);
  Measure(-10);
  // Only 0.05 m of rise over 30 degrees makes a pivot distance of about 0.097 m. That passes the
  // check for a rise but falls below the 0.500 m limit, whose text comes ready-made from the
  // setup.
  m_page.m_elevation = 0.1;
  m_limits->OnOK(m_now);
  Measure(20);
  m_limits->OnOK(m_now);
  Measure(-11);
  ASSERT_EQ(m_page.m_boxes.size(), 1u);
  EXPECT_EQ(m_page.m_boxes[0].m_strText, "The calculated blade pivot distance must be between 0.500 m and 5.000 m.");
}

TEST_F(ValveCalibrationLimitsTest, LeftValveOfATwoLiftMachineShowsTheSlopeAndStoresItNegated) {
  Open(TwoLift(kLiftOrLeftValve));
  EXPECT_EQ(m_page.m_strCaption, "Left Valve Calibration Setup");
  EXPECT_EQ(m_page.m_strLabel, "Current blade slope:");
  PassSetup();
  m_limits->OnOK(m_now);
  // Raising the left tip lowers the slope; the stored angle grows.
  Measure(-8);
  // The operator sees the sensor's own sign; only the stored extent is negated.
  EXPECT_EQ(m_page.m_strAngle, "-8.0");
  EXPECT_DOUBLE_EQ(m_limits->GetExtent(0), 8 * kDeg);
  m_limits->OnOK(m_now);
  Measure(8);
  ASSERT_EQ(State(), 14) << (m_page.m_boxes.empty() ? "" : m_page.m_boxes[0].m_strTitle);
  // The slopes -8 and 8 are stored as 8 and -8, and the first minus the second gives 16 degrees.
  EXPECT_NEAR(m_limits->GetRange(), 16 * kDeg, 1e-12);
  EXPECT_DOUBLE_EQ(m_limits->GetPivotDistance(), 1.7) << "the stored setting is handed back";
  EXPECT_TRUE(m_page.m_stored.empty());
}

TEST_F(ValveCalibrationLimitsTest, SilentSensorAndRestlessBladeGoBackToThePageThatAsked) {
  const struct {
    const char* name;
    int measuringState;
    bool silent;  // else readings keep coming with too much spread
    DWORD ms;     // time since the last reading (silent) or since the state began
    int back;     // -1: stays
  } cases[] = {
      {"settle 1, silent for 400 ms", 3, true, 400, -1},
      {"settle 1, silent for 401 ms", 3, true, 401, 2},
      {"acquire 2, silent", 8, true, 500, 6},
      {"settle 2, restless for 4000 ms", 7, false, 4000, -1},
      {"settle 2, restless for 4010 ms", 7, false, 4010, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_page = CFakePage();
    Open(LiftTilt(kTiltOrRightValve));
    PassSetup();
    m_limits->OnOK(m_now);
    // States from 6 on lie beyond the first extent, so that one is measured first. Ten more steady
    // readings then move settling, state 7, on to acquiring, state 8.
    if (c.measuringState >= 6) {
      Measure(5);
      m_limits->OnOK(m_now);
      if (c.measuringState == 8) Feed(0, 10);
    }
    ASSERT_EQ(State(), c.measuringState);
    if (c.silent) {
      // This one reading restarts the silence, so the tick that follows ends exactly c.ms of it.
      // 400 ms is still tolerated and 401 ms is not.
      Feed(5, 1);
      Tick(c.ms);
    } else {
      const DWORD start = m_now;
      for (int i = 0; m_now - start < c.ms; ++i) {
        m_now += 10;
        // Swinging 3 degrees either way is far beyond the 0.1 degree limit, so the angle never
        // settles, while a reading every 10 ms keeps the silence check quiet.
        m_limits->OnReading((i % 2 ? 3 : -3) * kDeg, m_now);
        if ((m_now - start) % 100 == 0) m_limits->OnTick(m_now);
      }
      // 4010 ms is no multiple of 100, so the loop's own ticks would end at 4000 ms, where the
      // state still holds.
      m_limits->OnTick(m_now);
    }
    if (c.back < 0) {
      EXPECT_EQ(State(), c.measuringState);
      EXPECT_TRUE(m_page.m_boxes.empty() && m_page.m_sensorErrors.empty());
      continue;
    }
    EXPECT_EQ(State(), c.back);
    EXPECT_FALSE(m_page.m_bMeasuring);
    if (c.silent) {
      // True asks for the slope form of the error, since a tilt valve is measured by the blade
      // slope.
      EXPECT_EQ(m_page.m_sensorErrors, std::vector<bool>({true}));
      EXPECT_EQ(m_page.m_strAngle, "N/A");
    } else {
      ASSERT_EQ(m_page.m_boxes.size(), 1u);
      EXPECT_EQ(m_page.m_boxes[0].m_strTitle, "Slope Sensor Error");
      EXPECT_EQ(m_page.m_boxes[0].m_strText, "Too much blade movement.");
    }
  }
}

TEST_F(ValveCalibrationLimitsTest, PagesShowNoDataAfter400MsEvenRightAfterEnteringThem) {
  Open(LiftTilt(kTiltOrRightValve));
  PassSetup();
  Feed(3, 1);
  EXPECT_EQ(m_page.m_strAngle, "3.0");
  m_limits->OnOK(m_now);
  Measure(3);
  ASSERT_EQ(State(), 6);
  Tick(400);
  EXPECT_EQ(m_page.m_strAngle, "3.0");
  // Now 401 ms have passed since the last acquired reading; entering the page did not restart the
  // count. A waiting page only shows that data is missing, whereas a measuring state opens an
  // error and goes back.
  Tick(1);
  EXPECT_EQ(m_page.m_strAngle, "N/A");
  EXPECT_EQ(State(), 6);
}

TEST_F(ValveCalibrationLimitsTest, OkAndEscDoNothingWhileMeasuringAndEscAbandonsOnPages) {
  Open(LiftTilt(kTiltOrRightValve));
  PassSetup();
  m_limits->OnOK(m_now);
  // Three readings are too few to settle, so the page is sure to be measuring when OK and Esc
  // arrive.
  Feed(1, 3);
  m_limits->OnOK(m_now);
  m_limits->OnEsc(m_now);
  EXPECT_EQ(State(), 3);
  EXPECT_TRUE(m_page.m_boxes.empty());
  // Seven of these readings complete the ten for settling and ten are averaged; the last three
  // arrive on page 6 and change nothing.
  Measure(1);
  ASSERT_EQ(State(), 6);
  // Esc answered with Esc keeps the page.
  m_page.m_nBoxAnswer = 2;
  m_limits->OnEsc(m_now);
  ASSERT_EQ(m_page.m_boxes.size(), 1u);
  EXPECT_EQ(m_page.m_boxes[0].m_strTitle, "Tilt Valve Calibration Limits");
  EXPECT_EQ(m_page.m_boxes[0].m_strText, "Are you sure you want to abandon valve calibration?");
  EXPECT_TRUE(m_page.m_results.empty());
  m_page.m_nBoxAnswer = 1;
  m_limits->OnEsc(m_now);
  EXPECT_EQ(m_page.m_results, std::vector<int>({2}));
  // Nothing after the abandon moves the page.
  Feed(1, 20);
  // A full second of silence would count as a missing sensor on a live page; after the abandon it
  // raises nothing.
  Tick(1000);
  EXPECT_EQ(m_page.m_boxes.size(), 2u);
  EXPECT_TRUE(m_page.m_sensorErrors.empty());
}

TEST_F(ValveCalibrationLimitsTest, ElevationThatIsNoDistanceKeepsTheOperatorOnThePage) {
  Open(LiftTilt(kLiftOrLeftValve));
  PassSetup();
  m_page.m_elevation = std::nullopt;
  m_limits->OnOK(m_now);
  // OK is refused without a box, and measuring does not start until a distance can be read.
  EXPECT_EQ(State(), 2);
}

CLimitsSetup Developer(CLimitsSetup setup) {
  setup.m_bDeveloperDrive = true;
  return setup;
}

TEST_F(ValveCalibrationLimitsTest, DriveKeysFollowTheirCaptions) {
  CLimitsSetup programmable = Developer(TwoLift(kLiftOrLeftValve));
  programmable.m_nFirstDriveValve = 7;
  programmable.m_nSecondDriveValve = 8;
  const struct {
    const char* name;
    CLimitsSetup setup;
    int key;
    const char* caption;
    int valve, direction;  // valve 0: no drive
  } cases[] = {
      // Code 2 raises, 1 lowers; raising the tilt lifts the right end, so the left goes down.
      {"dozer raise", Developer(LiftTilt(4)), 0, "Raise", 1, 2},
      {"dozer lower", Developer(LiftTilt(4)), 1, "Lower", 1, 1},
      {"dozer tilt left", Developer(LiftTilt(4)), 2, "Tilt Down\nto Left", 2, 2},
      {"dozer tilt right", Developer(LiftTilt(4)), 3, "Tilt Down\nto Right", 2, 1},
      {"two-lift lower right", Developer(TwoLift(4)), 3, "Lower\nRight", 2, 1},
      {"programmable raise left", programmable, 0, "Raise\nLeft", 7, 2},
      {"programmable raise right", programmable, 2, "Raise\nRight", 8, 2},
      {"developer menu off", LiftTilt(4), 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_page = CFakePage();
    Open(c.setup);
    // A drive needs a recent reading but no finished setup, so the keys already work in state 1
    // once one reading has arrived.
    Feed(0, 1);
    EXPECT_EQ(GetDriveCaptions(c.setup)[c.key], c.caption);
    m_limits->OnDriveKeyDown(c.key, m_now);
    if (c.valve == 0) {
      EXPECT_TRUE(m_page.m_drives.empty());
      continue;
    }
    ASSERT_EQ(m_page.m_drives.size(), 1u);
    EXPECT_EQ(m_page.m_drives[0].m_entry, (CValveDriveEntry{c.valve, c.direction, 250, 0}));
    // The validity of 250 ms outlasts two of the page's 100 ms ticks, so a held drive bridges the
    // time between renewals and lapses soon after they cease.
    EXPECT_EQ(m_page.m_drives[0].m_dwValidity, 250u);
    m_limits->OnDriveKeyUp();
    ASSERT_EQ(m_page.m_drives.size(), 2u);
    // The stop repeats the valve and direction with drive 0 and validity 0, so it addresses the
    // same valve that was started.
    EXPECT_EQ(m_page.m_drives[1].m_entry, (CValveDriveEntry{c.valve, c.direction, 0, 0}));
    EXPECT_EQ(m_page.m_drives[1].m_dwValidity, 0u);
  }
  // A lift/tilt machine that is not dozer-kind has no tilt keys.
  CLimitsSetup grader = Developer(LiftTilt(4));
  grader.m_bDozerKind = false;
  EXPECT_EQ(GetDriveCaptions(grader)[2], "");
}

TEST_F(ValveCalibrationLimitsTest, HeldDriveIsRenewedEachTickAndStopsOnEveryWayOut) {
  const struct {
    const char* name;
    std::function<void(ValveCalibrationLimitsTest&)> exit;
  } cases[] = {
      {"release", [](auto& t) { t.m_limits->OnDriveKeyUp(); }},
      {"state change", [](auto& t) { t.m_limits->OnOK(t.m_now); }},
      {"abandon box",
       [](auto& t) {
         t.m_page.m_nBoxAnswer = 2;
         t.m_limits->OnEsc(t.m_now);
       }},
      {"sensor silent", [](auto& t) { t.Tick(401); }},
      {"stop", [](auto& t) { t.m_limits->Stop(); }},
      {"destruction", [](auto& t) { t.m_limits.reset(); }},
  };
  // Each way out must send exactly one stop, whether it comes from the operator, the sensor or the
  // end of the object.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_page = CFakePage();
    Open(Developer(LiftTilt(kLiftOrLeftValve)));
    Feed(0, 1);
    // Without this first tick the setup page would refuse OK, and the state change case would
    // never leave it.
    Tick();
    m_limits->OnDriveKeyDown(0, m_now);
    Feed(0, 1);
    Tick();
    Feed(0, 1);
    Tick();
    // The key press sends one drive and each of the two ticks renews it. The readings in between
    // keep the sensor alive but send nothing themselves.
    ASSERT_EQ(m_page.m_drives.size(), 3u);
    c.exit(*this);
    ASSERT_EQ(m_page.m_drives.size(), 4u);
    EXPECT_EQ(m_page.m_drives.back().m_entry.m_nDrive, 0);
    EXPECT_FALSE(std::count(m_page.m_drivingAtBox.begin(), m_page.m_drivingAtBox.end(), true));
    // The destruction case leaves no state machine, so these checks apply only to the others.
    if (m_limits) {
      EXPECT_FALSE(m_limits->IsDriving());
      Tick();
      // The key's own release can come after the drive was stopped for another reason, and it must
      // not send a second stop.
      m_limits->OnDriveKeyUp();
      EXPECT_EQ(m_page.m_drives.size(), 4u) << "nothing is sent after the stop";
    }
  }
  // No drive starts on a silent sensor.
  m_page = CFakePage();
  Open(Developer(LiftTilt(kLiftOrLeftValve)));
  Feed(0, 1);
  // The clock moves without a tick, so the key press itself has to notice that the last reading is
  // too old.
  m_now += 401;
  m_limits->OnDriveKeyDown(0, m_now);
  EXPECT_TRUE(m_page.m_drives.empty());
}

TEST(ReadLimitsAngleTest, OnlyFreshReadingsInAUsableStateCount) {
  const struct {
    int status;
    DWORD age;
    double value;
    bool counts;
  } cases[] = {
      {0, 0, 0.1, true},   {5, 999, 0.1, true},   {19, 10, 0.1, true}, {2, 10, 0.1, false},
      {4, 10, 0.1, false}, {0, 1000, 0.1, false}, {0, 10, NAN, false}, {0, 10, 1e308, false},
  };
  const DWORD now = 100000;
  // Statuses 0, 5 and 19 count while 2 and 4 do not. An age of 999 ms is fresh and 1000 ms is
  // stale, and NaN or 1e308 is no angle.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.age << " " << c.value);
    CCANSensorDiagnostics diagnostics;
    CTypicalSensorData reading(30, c.value, 0, 0);
    reading.SetStatus(c.status);
    reading.SetTimeStamp(now - c.age);
    diagnostics.Set(reading);
    const std::optional<double> angle = ReadLimitsAngle(diagnostics, 30, now);
    EXPECT_EQ(angle.has_value(), c.counts);
    // Only sensor 30 was set, so asking for 31 must give nothing instead of another sensor's
    // angle.
    EXPECT_FALSE(ReadLimitsAngle(diagnostics, 31, now).has_value());
  }
}

}  // namespace
}  // namespace valves
