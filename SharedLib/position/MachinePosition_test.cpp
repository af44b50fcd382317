/*
 * Pins down how a machine position record starts out, which points it hands out, how it prints and
 * how it is cleared of not-a-number values. The NaN tests pass a throttle map and a tick value to
 * CheckForNaN, then look both at the record, where 1e308 replaces the bad value, and at the
 * captured trace lines. CNaNThrottleMap reads the tick count and may write when it is destroyed,
 * so the tests that provoke reports declare the clock and the trace capture before the map.
 * Destruction runs in reverse order, which leaves both usable for the map's last lines.
 */
#include "SharedLib/position/MachinePosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/NaNThrottle.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

// A NaN compares unequal even to itself, so the tests look for the 1e308 that replaces it and not
// for the NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MachinePosition, StartsWithAbsentValuesAndUprightMasts) {
  const CMachinePosition position(1234);
  EXPECT_EQ(position.GetTimeStamp(), 1234u);
  EXPECT_EQ(position.m_nValid, 1);
  EXPECT_TRUE(IsCoordInvalid(position.LeftPosition));
  EXPECT_TRUE(IsCoordInvalid(position.m_fifthPoint));
  // Unlike the points above, the mast vector starts with a usable value: a unit vector straight up
  // along z.
  EXPECT_EQ(position.LeftMastUnitVector, (C3DCoord{0, 0, 1}));
  // The no-value marker is an ordinary finite double, so exact comparison works here, which it
  // would not with NaN.
  EXPECT_EQ(position.BladeRoll, 1e308);
  EXPECT_EQ(position.m_nMachineGear, 7);
  EXPECT_EQ(position.m_nCalculatorState, 2);
  EXPECT_EQ(position.m_nControlsHint, 6);
  EXPECT_EQ(position.m_bGNSSMode, 15);
  const CExcavatorMachinePosition excavator(5);
  EXPECT_TRUE(IsCoordInvalid(excavator.KL));
  EXPECT_EQ(excavator.EStick, 1e308);
  const CCompactorMachinePosition compactor(5);
  EXPECT_EQ(compactor.m_anCompaction[3], -1);
}

TEST(MachinePosition, FocusTrackAndOutlinePoints) {
  CMachinePosition position(0, 1);
  position.LeftPosition = {1, 0, 0};
  position.RightPosition = {2, 0, 0};
  position.CentrePosition = {3, 0, 0};
  position.m_fourthPoint = {4, 0, 0};
  position.m_fifthPoint = {5, 0, 0};
  // Focus 0, 1 and 2 pick the left, right and centre points; numbers outside that range, here 3
  // and -1, fall back to the left one. The x values differ so that each result identifies its
  // source point.
  const struct {
    int focus;
    double x;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(position.GetFocusPoint(c.focus).x, c.x) << c.focus;
  EXPECT_EQ(position.GetTrackPoint().x, 5);
  // With blade focus 2 the track point is taken from the fourth point instead of the fifth.
  position.m_nBladeFocus = 2;
  EXPECT_EQ(position.GetTrackPoint().x, 4);
  // The outline holds nine points: of the twelve offered, i = 0 to 8 are kept and the last three
  // are dropped without overwriting index 8, whose first coordinate stays 8.
  for (int i = 0; i < 12; ++i) position.AppendOutlinePoint(i, -i);
  EXPECT_EQ(position.m_nOutlinePointCount, 9);
  EXPECT_EQ(position.m_adOutline[8][0], 8);
}

TEST(MachinePosition, ToStringShowsGradesDegreesAndComponents) {
  CMachinePosition position(0);
  position.LeftPosition = {1, 2, 3};
  const std::string absent = position.ToString();
  // An absent point prints as nan although its stored components are 1e308, whereas absent single
  // values print as 1e+308.
  EXPECT_NE(absent.find(" : L(x=1.000, y=2.000, z=3.000) R(x=nan, y=nan, z=nan)"), std::string::npos) << absent;
  EXPECT_NE(absent.find("M(1e+308%) VelAz(1e+308) MacOr(1e+308) BladeOr(1e+308)"), std::string::npos) << absent;
  EXPECT_NE(absent.find("\r\n\tComponents:()"), std::string::npos) << absent;

  // Pitch is held in radians and printed as a grade: tan(0.05) * 100 = 5.0042. The angles below
  // are radians too but print in degrees, so M_PI / 2 gives 90.
  position.MachinePitch = 0.05;
  position.VelocityAzimuth = M_PI / 2;
  position.MachOrientation = M_PI;
  position.BladeOrientation = 0;
  // The vertical quality stays unset, to show how an unknown quality prints beside a known one.
  position.m_dHorizontalQuality = 0.012;
  position.SetStatus(std::make_shared<CMachinePositionStatus>());
  const std::string present = position.ToString();
  EXPECT_EQ(present.rfind("High Accuracy : L(", 0), 0u) << present;
  EXPECT_NE(present.find("M(5.0042%) VelAz(90) MacOr(180) BladeOr(0) GPS(Hacc(0.012) Vacc(1e+308))"), std::string::npos)
      << present;
  EXPECT_NE(
      present.find("Components:(4:6 (00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ))"),
      std::string::npos)
      << present;

  CExcavatorMachinePosition excavator(0);
  excavator.StickPivotPosition = {0, 0, 1};
  EXPECT_NE(excavator.ToString().find("\r\n\tBoomPivot(x=nan, y=nan, z=nan) StickPivot(x=0.000, y=0.000, z=1.000)"),
            std::string::npos);
}

TEST(MachinePosition, CheckForNaNReplacesEveryNotANumber) {
  CDrivenTickClock clock(1000);
  CTraceCapture trace;
  CNaNThrottleMap throttle;
  CExcavatorMachinePosition position(0);
  // One bad component spoils the whole point: x is 1 here, yet it is expected to become 1e308
  // together with y.
  position.CentrePosition = {1, kNaN, 3};
  position.LeftMastUnitVector = {kNaN, 0, 1};
  position.BladeRoll = kNaN;
  position.DesignMainfall = kNaN;
  position.InterAntennaDistance = kNaN;
  position.m_fourthPoint = {kNaN, 1, 1};
  position.m_fifthPoint = {1, 1, kNaN};
  position.AppendOutlinePoint(kNaN, 2);
  position.m_dHorizontalQuality = kNaN;
  position.m_dVerticalQuality = kNaN;
  position.m_dLeftLiftValue = kNaN;
  position.m_dRightLiftValue = kNaN;
  position.KL = {0, 0, kNaN};
  position.EStick = kNaN;
  // The time of the check is this argument, not the clock's 1000. It lies more than the 10000 ms
  // interval after a new entry's starting value of 0, so the first detection of a field is written
  // at once.
  position.CheckForNaN(throttle, 60000);
  EXPECT_TRUE(IsCoordInvalid(position.CentrePosition));
  EXPECT_EQ(position.CentrePosition.x, 1e308);
  EXPECT_EQ(position.LeftMastUnitVector.z, 1e308);
  EXPECT_EQ(position.BladeRoll, 1e308);
  EXPECT_EQ(position.DesignMainfall, 1e308);
  EXPECT_EQ(position.InterAntennaDistance, 1e308);
  EXPECT_EQ(position.m_fourthPoint.y, 1e308);
  EXPECT_EQ(position.m_fifthPoint.x, 1e308);
  EXPECT_EQ(position.m_adOutline[0][0], 1e308);
  // Outline points are treated differently from the 3D points: only the coordinate that was NaN is
  // replaced, and its partner keeps its 2.
  EXPECT_EQ(position.m_adOutline[0][1], 2);
  EXPECT_EQ(position.m_dHorizontalQuality, 1e308);
  EXPECT_EQ(position.m_dVerticalQuality, 1e308);
  EXPECT_EQ(position.m_dLeftLiftValue, 1e308);
  EXPECT_EQ(position.m_dRightLiftValue, 1e308);
  EXPECT_EQ(position.KL.x, 1e308);
  EXPECT_EQ(position.EStick, 1e308);
  EXPECT_TRUE(trace.Contains("NAN detected: E-Stick"));
  EXPECT_TRUE(trace.Contains("NAN detected: LeftLiftValue"));
}

// Every double and every point of both records, one at a time: replaced, and reported under its name.
TEST(MachinePosition, CheckForNaNCoversEveryField) {
  const struct {
    const char* name;
    // A pointer to a member of CMachinePosition converts to one of the derived excavator record,
    // so a single table can hold the fields of both.
    double CExcavatorMachinePosition::*value;
  } values[] = {
      {"BladeRoll", &CMachinePosition::BladeRoll},
      {"FilteredBladeRoll", &CMachinePosition::FilteredBladeRoll},
      {"BladeOrientation", &CMachinePosition::BladeOrientation},
      {"MachinePitch", &CMachinePosition::MachinePitch},
      {"MachineRoll", &CMachinePosition::MachineRoll},
      {"BladePitch", &CMachinePosition::BladePitch},
      {"BOGSensorValue", &CMachinePosition::BOGSensorValue},
      {"BOGDetectionValue", &CMachinePosition::BOGDetectionValue},
      {"MoldBoardRoll", &CMachinePosition::MoldBoardRoll},
      {"MachOrientation", &CMachinePosition::MachOrientation},
      {"VelocityAzimuth", &CMachinePosition::VelocityAzimuth},
      {"VelocityHorizontalSize", &CMachinePosition::VelocityHorizontalSize},
      {"VelocityVerticalSize", &CMachinePosition::VelocityVerticalSize},
      {"DesignCrossSlope", &CMachinePosition::DesignCrossSlope},
      {"DesignMainfall", &CMachinePosition::DesignMainfall},
      {"InterAntennaDistance", &CMachinePosition::InterAntennaDistance},
      {"HorizontalQuality", &CMachinePosition::m_dHorizontalQuality},
      {"VerticalQuality", &CMachinePosition::m_dVerticalQuality},
      {"LeftLiftValue", &CMachinePosition::m_dLeftLiftValue},
      {"RightLiftValue", &CMachinePosition::m_dRightLiftValue},
      {"E-Stick", &CExcavatorMachinePosition::EStick},
  };
  // The reported name is not simply the member's name: m_fourthPoint is reported as TrackPoint and
  // m_fifthPoint as SecondTrackPoint.
  const struct {
    const char* name;
    C3DCoord CExcavatorMachinePosition::*point;
  } points[] = {
      {"LeftPosition", &CMachinePosition::LeftPosition},
      {"RightPosition", &CMachinePosition::RightPosition},
      {"CentrePosition", &CMachinePosition::CentrePosition},
      {"LeftMastUnitVector", &CMachinePosition::LeftMastUnitVector},
      {"RightMastUnitVector", &CMachinePosition::RightMastUnitVector},
      {"TerrainPosition", &CMachinePosition::TerrainPosition},
      {"TrackPoint", &CMachinePosition::m_fourthPoint},
      {"SecondTrackPoint", &CMachinePosition::m_fifthPoint},
      {"BoomPivotPosition", &CExcavatorMachinePosition::BoomPivotPosition},
      {"VABoomPivotPosition", &CExcavatorMachinePosition::VABoomPivotPosition},
      {"StickPivotPosition", &CExcavatorMachinePosition::StickPivotPosition},
      {"BucketPivotPosition", &CExcavatorMachinePosition::BucketPivotPosition},
      {"BucketLinkagePosition", &CExcavatorMachinePosition::BucketLinkagePosition},
      {"StickLaserCatcherPosition", &CExcavatorMachinePosition::StickLaserCatcherPosition},
      {"TiltBucketPivotPosition", &CExcavatorMachinePosition::TiltBucketPivotPosition},
      {"KL", &CExcavatorMachinePosition::KL},
  };
  CDrivenTickClock clock(60000);
  for (const auto& v : values) {
    // A fresh trace, map and record for each field keep the counts below at exactly one and stop
    // an earlier field's report from hiding a wrong name.
    CTraceCapture trace;
    CNaNThrottleMap throttle;
    CExcavatorMachinePosition position(0);
    position.*v.value = kNaN;
    position.CheckForNaN(throttle, 60000);
    EXPECT_EQ(position.*v.value, 1e308) << v.name;
    EXPECT_EQ(trace.Count(std::string("[1 times in 60000ms] NAN detected: ") + v.name), 1u) << v.name;
    // A size of 1 also shows that the other fields, left at their defaults, are not taken for NaN.
    EXPECT_EQ(throttle.GetSize(), 1u) << v.name;
  }
  for (const auto& p : points) {
    for (int component = 0; component < 3; ++component) {
      CTraceCapture trace;
      CNaNThrottleMap throttle;
      CExcavatorMachinePosition position(0);
      C3DCoord& point = position.*p.point;
      // The other two components get real values, so finding 1e308 in x proves that the whole
      // point is replaced even when y or z was the bad one.
      point = {1, 2, 3};
      (component == 0 ? point.x : component == 1 ? point.y : point.z) = kNaN;
      position.CheckForNaN(throttle, 60000);
      EXPECT_TRUE(IsCoordInvalid(point)) << p.name;
      EXPECT_EQ(point.x, 1e308) << p.name;
      EXPECT_EQ(trace.Count(std::string("NAN detected: ") + p.name), 1u) << p.name;
    }
  }
  CTraceCapture trace;
  CNaNThrottleMap throttle;
  CMachinePosition outline(0);
  // Outline coordinates are array elements, which the member-pointer tables above cannot address,
  // so they are checked separately.
  outline.AppendOutlinePoint(1, kNaN);
  outline.CheckForNaN(throttle, 60000);
  EXPECT_EQ(outline.m_adOutline[0][1], 1e308);
  EXPECT_TRUE(trace.Contains("NAN detected: OutlinePoint"));
}

TEST(MachinePosition, NotANumberReportsAreThrottledPerField) {
  CDrivenTickClock clock(60000);
  CTraceCapture trace;
  {
    CNaNThrottleMap throttle;
    // Each call checks a new record, which shows that the throttling state lives in the map and
    // not in the position.
    auto detect = [&throttle](DWORD now) {
      CMachinePosition position(now);
      position.CentrePosition.y = kNaN;
      position.CheckForNaN(throttle, now);
    };
    detect(60000);
    EXPECT_EQ(trace.Count("[1 times in 60000ms] NAN detected: CentrePosition"), 1u);
    // Only 2000 ms after the last report: the detection is counted but not written, so the total
    // stays at one line.
    detect(62000);
    EXPECT_EQ(trace.Count("NAN detected"), 1u);
    // 71000 - 60000 = 11000 ms exceeds the interval, and the line counts both the silent detection
    // at 62000 and this one.
    detect(71000);
    EXPECT_EQ(trace.Count("[2 times in 11000ms] NAN detected: CentrePosition"), 1u);
    // 1000 ms after the last report, so this one is left pending for the destructor.
    detect(72000);
    // The clock moves from 60000 to 73000. The destructor reads the clock, not the last `now`, and
    // so measures 73000 - 71000 = 2000 ms.
    clock.Advance(13000);
  }
  // The pending count is written when the map goes.
  EXPECT_EQ(trace.Count("[1 times in 2000ms] NAN detected: CentrePosition"), 1u);
}

TEST(MachinePosition, CleanRecordLeavesTheThrottleMapEmpty) {
  CNaNThrottleMap throttle;
  CMachinePosition position(0);
  position.LeftPosition = {1, 2, 3};
  // The unset fields hold 1e308, which is a number, so no entry is made for them.
  position.CheckForNaN(throttle, 100);
  EXPECT_EQ(throttle.GetSize(), 0u);
}

}  // namespace
