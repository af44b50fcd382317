/*
 * Feeds positions straight into the two estimators, with settings made in code, and checks the
 * buffer, the direction and the events that come out. AddPosition decides whether a position is
 * taken, refused, starts the track again or reflects it; the buffer runs from the oldest position
 * at the front to the newest at the back. The pitch tests come first, then the check of stored
 * bytes, then the orientation tests, which add a direction state (0 forwards, 1 reverse, 2
 * unknown), gear conflicts and the low-accuracy index.
 */
#include "Kelvor/position/AttitudeEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

// Passed for a slope or rotation that is not known. It adds nothing to the spacing: 2 m steps are
// still taken at a 1 m interval.
constexpr double kAbsent = 1e308;

// Interval 1 m, at most 10 positions, jumps beyond 20 m.
CPitchEstimator MakePitch(bool startUpFlag = false) {
  CAttitudeEstimatorSettings settings;
  settings.m_nMaximumCount = 10;
  settings.m_dIntervalLength = 1.0;
  settings.m_dLowAccuracyIntervalLength = 2.0;
  return CPitchEstimator(settings, startUpFlag);
}

std::vector<uint8_t> Points(const std::vector<double>& values, size_t extraBytes = 0) {
  // Three doubles make one point of 24 bytes; the extra bytes are zero and stand for a cut-off
  // point.
  std::vector<uint8_t> bytes(values.size() * sizeof(double) + extraBytes);
  std::memcpy(bytes.data(), values.data(), values.size() * sizeof(double));
  return bytes;
}

}  // namespace

// The cases fit a spacing of 1 m plus 4 m per radian of rotation and cross slope change together:
// 0.1 rad needs 1.4 m, and 0.1 of both needs 1.8 m, so 1.75 m is refused. The slope limit compares
// rise with run: 2 m up over 2 m is refused, 1.99 m is taken.
TEST(AttitudeEstimatorTest, SpacingGrowsWithRotationAndSlopeChangeAndSteepPositionsAreRefused) {
  struct {
    const char* name;
    C3DCoord second;
    double crossSlope, rotation;
    bool taken;
  } const cases[] = {
      {"closer than the interval", {0, 0.9, 0}, 0, 0, false},
      {"just past the interval", {0, 1.1, 0}, 0, 0, true},
      {"0.1 rad of rotation needs 1.4 m", {0, 1.3, 0}, 0, 0.1, false},
      {"0.1 rad of rotation, 1.45 m", {0, 1.45, 0}, 0, 0.1, true},
      {"0.1 rad of cross slope needs 1.4 m", {0, 1.3, 0}, 0.1, 0, false},
      {"0.2 rad of both needs 1.8 m", {0, 1.75, 0}, 0.1, 0.1, false},
      {"rising at 45 degrees", {0, 2, 2}, 0, 0, false},
      {"rising just under 45 degrees", {0, 2, 1.99}, 0, 0, true},
      {"a jump restarts the track", {0, 25, 0}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPitchEstimator pitch = MakePitch();
    pitch.AddPosition({0, 0, 0}, 0, kAbsent, 0);
    pitch.AddPosition(c.second, c.crossSlope, kAbsent, c.rotation);
    // A jump leaves one position, just as a refusal does; only the newest entry tells the two
    // apart.
    const bool jump = c.second.y > 20;  // the buffer starts again from the new position
    ASSERT_EQ(c.taken ? 2u : 1u, pitch.GetBuffer().size());
    EXPECT_TRUE(pitch.GetBuffer().back() == (c.taken || jump ? c.second : C3DCoord{0, 0, 0}));
  }
}

// The turn is measured at (0,4,0) against the drive north: 1.03 rad is 59 degrees and 2.08 rad is
// 119 degrees. Forgetting keeps the newest old position and adds the new one. Reflecting maps y to
// 8 - y, so 0, 2, 4 become 8, 6, 4 and the new position at 2 carries the track on southwards
// without a kink.
TEST(AttitudeEstimatorTest, PitchForgetsOnATurnOf60To120AndReflectsBeyond) {
  struct {
    const char* name;
    C3DCoord next;
    std::vector<C3DCoord> buffer;
  } const cases[] = {
      {"straight on keeps the track", {0, 6, 0}, {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}}},
      {"59 degrees keeps the track",
       {2 * std::sin(1.03), 4 + 2 * std::cos(1.03), 0},
       {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {2 * std::sin(1.03), 4 + 2 * std::cos(1.03), 0}}},
      {"90 degrees forgets", {2, 4, 0}, {{0, 4, 0}, {2, 4, 0}}},
      {"119 degrees forgets",
       {2 * std::sin(2.08), 4 + 2 * std::cos(2.08), 0},
       {{0, 4, 0}, {2 * std::sin(2.08), 4 + 2 * std::cos(2.08), 0}}},
      {"reversing reflects round the newest point", {0, 2, 0.5}, {{0, 8, 0}, {0, 6, 0}, {0, 4, 0}, {0, 2, 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPitchEstimator pitch = MakePitch();
    for (double y : {0.0, 2.0, 4.0}) pitch.AddPosition({0, y, 0}, kAbsent, kAbsent, kAbsent);
    pitch.AddPosition(c.next, kAbsent, kAbsent, kAbsent);
    ASSERT_EQ(c.buffer.size(), pitch.GetBuffer().size());
    for (size_t i = 0; i < c.buffer.size(); ++i) {
      EXPECT_NEAR(c.buffer[i].x, pitch.GetBuffer()[i].x, 1e-12) << i;
      EXPECT_NEAR(c.buffer[i].y, pitch.GetBuffer()[i].y, 1e-12) << i;
      EXPECT_NEAR(c.buffer[i].z, pitch.GetBuffer()[i].z, 1e-12) << i;
    }
  }
}

TEST(AttitudeEstimatorTest, PitchDirectionAndValidity) {
  CPitchEstimator pitch = MakePitch();
  pitch.AddPosition({0, 0, 0}, kAbsent, kAbsent, kAbsent);
  pitch.AddPosition({0, 3, 0}, kAbsent, kAbsent, kAbsent);
  EXPECT_FALSE(pitch.IsValid());
  EXPECT_TRUE((pitch.GetDirection() == C3DCoord{0, 1, 0}));
  pitch.AddPosition({0, 6, 0.6}, kAbsent, kAbsent, kAbsent);
  pitch.AddPosition(GetInvalidCoord(), kAbsent, kAbsent, kAbsent);
  ASSERT_TRUE(pitch.IsValid());
  const C3DCoord d = pitch.GetDirection();
  // The direction runs from the oldest to the newest position, 6 m along and 0.6 m up, so its
  // length is the root of 36 + 0.36. The last step alone, 3 m along, would give a z of about 0.196
  // instead of 0.0995.
  EXPECT_NEAR(0.6 / std::sqrt(36.36), d.z, 1e-12);
  EXPECT_NEAR(6 / std::sqrt(36.36), d.y, 1e-12);
  // Past the maximum count the oldest position goes.
  for (int i = 3; i < 12; ++i) pitch.AddPosition({0, 3.0 * i, 0.6}, kAbsent, kAbsent, kAbsent);
  // Three positions and nine more make 12, so those at y 0 and 3 have gone and 6 is the oldest.
  EXPECT_EQ(10u, pitch.GetBuffer().size());
  EXPECT_EQ(6.0, pitch.GetBuffer().front().y);
  // With the start-up system-type flag a jump is taken as a position.
  CPitchEstimator flagged = MakePitch(true);
  flagged.AddPosition({0, 0, 0}, kAbsent, kAbsent, kAbsent);
  flagged.AddPosition({0, 30, 0}, kAbsent, kAbsent, kAbsent);
  EXPECT_EQ(2u, flagged.GetBuffer().size());
}

TEST(AttitudeEstimatorTest, StoredBuffersAreCheckedBeforeUse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> eleven;
  for (int i = 0; i < 33; ++i) eleven.push_back(i);
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool kept;
  } const cases[] = {
      {"two whole points", Points({1, 2, 3, 4, 5, 6}), true},
      {"empty", {}, true},
      {"a partial point", Points({1, 2, 3, 4, 5, 6}, 5), false},
      {"more points than the maximum count", Points(eleven), false},
      {"a NaN", Points({1, 2, 3, nan, 5, 6}), false},
      {"an infinity", Points({1, 2, std::numeric_limits<double>::infinity()}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPitchEstimator pitch = MakePitch();
    // The position put in first shows that a restore replaces the buffer: it is gone after an
    // empty restore and after a refused one.
    pitch.AddPosition({9, 9, 9}, kAbsent, kAbsent, kAbsent);
    CTraceCapture trace;
    EXPECT_EQ(c.kept, pitch.RestoreBuffer(c.bytes));
    EXPECT_EQ(c.kept ? 0u : 1u, trace.Count("PitchEstimator: Failed to restore from registry due conflicting entries"));
    if (c.kept) {
      EXPECT_EQ(c.bytes.size() / 24, pitch.GetBuffer().size());
      EXPECT_EQ(c.bytes, pitch.SaveBuffer());
    } else {
      EXPECT_TRUE(pitch.GetBuffer().empty());
    }
  }
  // Stored newest first: the first stored point is the newest.
  CPitchEstimator pitch = MakePitch();
  ASSERT_TRUE(pitch.RestoreBuffer(Points({1, 2, 3, 4, 5, 6})));
  EXPECT_TRUE((pitch.GetBuffer().back() == C3DCoord{1, 2, 3}));
}

namespace {

// Owns the event list that the estimators it makes write to. Their callback holds this object's
// address, so declare the fixture before the estimator and do not move it.
struct COrientationFixture {
  std::vector<unsigned int> m_events;
  COrientationEstimator Make(bool locked = false, int state = -1, double lowAccuracyInterval = 1.0,
                             int maximumCount = 10) {
    CAttitudeEstimatorSettings settings;
    settings.m_dIntervalLength = 1.0;
    settings.m_dLowAccuracyIntervalLength = lowAccuracyInterval;
    settings.m_nMaximumCount = maximumCount;
    COrientationEstimatorOptions options;
    options.m_bEnabled = true;
    options.m_bDirectionLocked = locked;
    options.m_bOneReceiverOrTotalStation = true;
    options.m_bHas3DSensor = true;
    options.m_publish = [this](unsigned int e) { m_events.push_back(e); };
    COrientationEstimator estimator(settings, options);
    // Events 22 and 23 set forwards and reverse; any other state value leaves the estimator as
    // built, which without a lock is state 2. The list is cleared afterwards so that a test sees
    // only its own events.
    if (state == 0) estimator.OnDirectionEvent(22);
    if (state == 1) estimator.OnDirectionEvent(23);
    m_events.clear();
    return estimator;
  }
};

void DriveNorth(COrientationEstimator* estimator) {
  // Steps of 2 m exceed the 1 m interval, so all three are taken and the newest lies at y 4.
  for (double y : {0.0, 2.0, 4.0}) estimator->AddPosition({0, y, 0}, kAbsent, kAbsent, kAbsent, true);
}

}  // namespace

TEST(AttitudeEstimatorTest, OrientationReversalReflectsAndFlipsTheState) {
  struct {
    const char* name;
    bool locked;
    int state;
    int stateAfter;
    bool reflected;
    std::vector<unsigned int> events;
  } const cases[] = {
      {"forwards becomes reverse", false, 0, 1, true, {18}},
      {"reverse becomes forwards", false, 1, 0, true, {17}},
      {"unknown reflects without an announcement", false, 2, 2, true, {}},
      {"a locked direction neither reflects nor flips", true, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COrientationFixture fixture;
    COrientationEstimator estimator = fixture.Make(c.locked, c.state);
    DriveNorth(&estimator);
    EXPECT_NEAR(0.0, estimator.GetHeading(), 1e-12);
    // Going back from 4 to 2 is a turn of 180 degrees. The track is reflected round y 4, which
    // moves the oldest entry from 0 to 8; with the lock it stays at 0, and the state stays as it
    // was.
    estimator.AddPosition({0, 2, 0}, kAbsent, kAbsent, kAbsent, true);
    EXPECT_EQ(c.stateAfter, estimator.GetDirectionState());
    EXPECT_EQ(c.events, fixture.m_events);
    EXPECT_EQ(c.reflected ? 8.0 : 0.0, estimator.GetBuffer().front().y);
  }
}

TEST(AttitudeEstimatorTest, OrientationGearConflictsAndHeading) {
  COrientationFixture fixture;
  COrientationEstimator estimator = fixture.Make(false, 0);
  EXPECT_FALSE(estimator.IsValid());
  EXPECT_TRUE(estimator.GetTravelVector() == GetInvalidCoord());
  estimator.SetGearDirection(1);
  EXPECT_EQ((std::vector<unsigned int>{20}), fixture.m_events);  // a known gear: no longer single-sensor
  fixture.m_events.clear();
  // Driving east in reverse gear: the second position of a track takes the gear at once.
  estimator.AddPosition({0, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  estimator.AddPosition({2, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  EXPECT_EQ(1, estimator.GetDirectionState());
  EXPECT_FALSE(estimator.IsValid());
  EXPECT_EQ(0.0, estimator.GetHeading());
  estimator.AddPosition({4, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  ASSERT_TRUE(estimator.IsValid());
  // Headings count from north towards east, so driving east gives a quarter turn.
  EXPECT_NEAR(std::numbers::pi / 2, estimator.GetHeading(), 1e-12);
  EXPECT_TRUE((estimator.GetTravelVector() == C3DCoord{1, 0, 0}));
  // Later a forwards gear wins only after more than the two allowed conflicts.
  estimator.SetGearDirection(0);
  fixture.m_events.clear();
  // Gear 0 contradicts state 1 at 6, 8 and 10 m. Two conflicts are allowed, so the third flips the
  // state and event 17 announces forwards.
  estimator.AddPosition({6, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  estimator.AddPosition({8, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  EXPECT_EQ(1, estimator.GetDirectionState());
  estimator.AddPosition({10, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  EXPECT_EQ(0, estimator.GetDirectionState());
  EXPECT_EQ((std::vector<unsigned int>{17}), fixture.m_events);
  // A position that is not accurate marks the low-accuracy index.
  estimator.AddPosition({12, 0, 0}, kAbsent, kAbsent, kAbsent, false);
  // Equal to the size, the index names the newest position, counted from one.
  EXPECT_EQ(static_cast<int>(estimator.GetBuffer().size()), estimator.GetLowAccuracyIndex());
}

// A position not marked accurate needs the low-accuracy spacing; the low-accuracy index follows it
// when the oldest positions leave the buffer.
TEST(AttitudeEstimatorTest, LowAccuracyPositionsNeedTheirSpacingAndKeepTheirIndex) {
  COrientationFixture fixture;
  COrientationEstimator estimator = fixture.Make(false, -1, 2.0);
  auto add = [&estimator](double y, bool accurate) {
    estimator.AddPosition({0, y, 0}, kAbsent, kAbsent, kAbsent, accurate);
  };
  add(0, true);
  add(1.5, false);  // enough when accurate, not for the 2 m low-accuracy spacing
  EXPECT_EQ(estimator.GetBuffer().size(), 1u);
  add(2.1, false);
  EXPECT_EQ(estimator.GetBuffer().size(), 2u);
  EXPECT_EQ(estimator.GetLowAccuracyIndex(), 2);
  add(3.2, true);  // accurate: the interval length alone
  EXPECT_EQ(estimator.GetBuffer().size(), 3u);

  // With room for three, the fourth position pushes out the one at y 0. The index drops from 2 to
  // 1 and so still names the position at 2.5.
  COrientationEstimator short3 = fixture.Make(false, -1, 2.0, 3);
  short3.AddPosition({0, 0, 0}, kAbsent, kAbsent, kAbsent, true);
  short3.AddPosition({0, 2.5, 0}, kAbsent, kAbsent, kAbsent, false);
  short3.AddPosition({0, 4.0, 0}, kAbsent, kAbsent, kAbsent, true);
  short3.AddPosition({0, 5.5, 0}, kAbsent, kAbsent, kAbsent, true);
  EXPECT_EQ(short3.GetBuffer().size(), 3u);
  EXPECT_EQ(short3.GetBuffer().front().y, 2.5);
  EXPECT_EQ(short3.GetLowAccuracyIndex(), 1);
}
