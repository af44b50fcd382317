// The heading track on a fresh settings store: spacing, reversal, gear conflicts, steep and long
// steps, and the track kept across a re-creation with every stored form it must refuse.

#include "gnc/OrientationEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gnc/Engine.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/PositionBuffer.h"
#include "settings/schema/GNCEngineKeys.h"

namespace GNC {
namespace {

constexpr double kNone = kNoValue;
// Stands for a failed reading, which the estimator must tell apart from the absent marker.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds a settings store, an engine that logs into a list, and round parameters: positions 1 m
// apart, 3 m for low accuracy, at most 5 of them, and no step over 10 m. Estimators live inside
// the tests, so they are destroyed, and save their track, while the store still exists.
class OrientationEstimatorTest : public ::testing::Test {
 protected:
  OrientationEstimatorTest() {
    // The keys have to be declared first; otherwise StoreTrack would fail its assertions and the
    // estimator would save nothing.
    DeclareGNCEngineKeys(m_store);
    m_parameters.m_nGearDirConflictsAllowed = 2;
    m_parameters.m_dOrientationIntervalLength = 1.0;
    m_parameters.m_dLowAccuracyOrientationIntervalLength = 3.0;
    m_parameters.m_bOrientationIntervalCount = 5;
    m_parameters.m_dMaxOrientationIntervalLength = 10.0;
    m_parameters.m_dGNSSAccuracyLimit = 1.0;
  }
  // A fresh estimator starts from no stored track unless told to restore what the last one left.
  enum EStart { eFresh, eRestore };
  // Destroying an estimator writes its track to the shared store, so a fresh start overwrites what
  // an earlier one in the same test left behind.
  std::unique_ptr<COrientationEstimator> Make(bool gearKnown = false, EStart start = eFresh) {
    if (start == eFresh) StoreTrack("", 1, 0);
    // The estimator reads its parameters once, during construction. A test must therefore change
    // m_parameters before it calls Make.
    m_engine.SetApplicationParameters(m_parameters);
    return std::make_unique<COrientationEstimator>(&m_engine, gearKnown, m_store);
  }
  // By default a flat, accurate position with default references, so that a test spells out just
  // what it is about.
  static int Feed(COrientationEstimator& e, double x, double y, double z = 0.0, CTrackReferences r = {},
                  bool accurate = true) {
    return e.Update({x, y, z}, r, accurate);
  }
  // Writes the three entries the way the destructor does, but with contents a test chooses. A
  // failed assertion leaves only this helper; the calling test goes on.
  void StoreTrack(const std::string& text, int forwards, int index) {
    store::CKeyID<std::string> track;
    store::CKeyID<int> f, i;
    ASSERT_TRUE(track.Find(m_store, COrientationEstimator::kTrackKey));
    ASSERT_TRUE(f.Find(m_store, COrientationEstimator::kForwardsKey));
    ASSERT_TRUE(i.Find(m_store, COrientationEstimator::kLowAccuracyIndexKey));
    store::CChangeSet changes;
    track.SetValue(text, &changes);
    f.SetValue(forwards, &changes);
    i.SetValue(index, &changes);
    changes.Commit();
  }
  // Searches for a part of a line, so a message with a changing number can be found by its fixed
  // words.
  bool Logged(const std::string& text) const {
    for (const std::string& line : m_log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  store::CAppSettings m_store;
  // Declared before the engine, whose log function appends to it, so it is constructed earlier and
  // destroyed later.
  std::vector<std::string> m_log;
  CEngine m_engine{0.1, 50.0, nullptr, [this](int, const std::string& text) { m_log.push_back(text); }};
  CApplicationParameters m_parameters;
};

TEST_F(OrientationEstimatorTest, ThreeSpacedPositionsGiveTheHeading) {
  auto e = Make();
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eUnknown);
  EXPECT_EQ(Feed(*e, 0, 0), COrientationEstimator::eUpdateAccepted);
  // An ignored position leaves the track alone, so the next step is again measured from the
  // origin: to (1, 1) it is about 1.41 m, enough for the 1 m interval.
  EXPECT_EQ(Feed(*e, 0, 0.9), COrientationEstimator::eUpdateIgnored) << "closer than the interval";
  EXPECT_EQ(Feed(*e, 1, 1), COrientationEstimator::eUpdateAccepted);
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eForwards) << "known once a second position is in";
  EXPECT_FALSE(e->IsValid());
  EXPECT_TRUE(IsCoordInvalid(e->GetHeadingVector()));
  Feed(*e, 2, 2);
  ASSERT_TRUE(e->IsValid());
  // From the oldest (0, 0) to the newest (2, 2) x and y grow alike, which is 45 degrees clockwise
  // from +y.
  EXPECT_NEAR(e->GetHeadingAzimuth(), kPi / 4, 1e-12);
  EXPECT_NEAR(e->GetHeadingVector().x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(e->GetHeadingVector().y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(e->GetHeadingVector().z, 0.0);
  // Heading west: the azimuth is in [0, 2 pi).
  auto west = Make();
  // The line runs from (0, 0) to (-2, 0), a quarter turn anticlockwise from +y. Brought into the
  // range, -pi/2 becomes 3 pi/2.
  for (double x : {0.0, -1.0, -2.0}) Feed(*west, x, 0);
  EXPECT_NEAR(west->GetHeadingAzimuth(), 3 * kPi / 2, 1e-12);
}

// The rows agree on 0.2 m more spacing for each 0.05 rad of change at an interval of 1 m. Slope
// and rotation add up: 0.05 rad of each makes 1.4 m. A reference missing on either side adds
// nothing.
TEST_F(OrientationEstimatorTest, AReferenceChangeWidensTheSpacing) {
  struct Case {
    const char* what;
    CTrackReferences first, second;
    double neededAbove;  // metres: the spacing the second position needs
  } cases[] = {
      {"no change", {0.1, kNone, 0.2}, {0.1, kNone, 0.2}, 1.0},
      {"0.05 rad of cross slope", {0.0, kNone, kNone}, {0.05, kNone, kNone}, 1.2},
      {"the second slope replaces the first", {0.0, 0.0, kNone}, {0.5, 0.05, kNone}, 1.2},
      {"rotation adds to the slope", {0.0, kNone, 0.0}, {0.05, kNone, 0.05}, 1.4},
      {"one side absent counts nothing", {kNone, kNone, 0.0}, {0.05, kNone, kNone}, 1.0},
      {"a non-finite reference counts as absent", {0.0, kNone, kNone}, {kNaN, kNone, kNone}, 1.0},
  };
  for (const Case& c : cases) {
    auto e = Make();
    Feed(*e, 0, 0, 0, c.first);
    // Tries 1 mm below the spacing, then 1 mm above it. The ignored try must leave both the newest
    // position and its references untouched, or the second try would be measured against the wrong
    // ones.
    EXPECT_EQ(Feed(*e, 0, c.neededAbove - 0.001, 0, c.second), COrientationEstimator::eUpdateIgnored) << c.what;
    EXPECT_EQ(Feed(*e, 0, c.neededAbove + 0.001, 0, c.second), COrientationEstimator::eUpdateAccepted) << c.what;
  }
  // A low-accuracy position needs the low-accuracy interval and marks its place in the track.
  auto e = Make();
  Feed(*e, 0, 0);
  // 2.5 m would satisfy the normal interval but not the 3 m for low accuracy; 3.1 m does.
  EXPECT_EQ(Feed(*e, 0, 2.5, 0, {}, false), COrientationEstimator::eUpdateIgnored);
  EXPECT_EQ(Feed(*e, 0, 3.1, 0, {}, false), COrientationEstimator::eUpdateAccepted);
  EXPECT_EQ(e->GetLowAccuracyIndex(), 2);
  // The fourth of these makes six positions, one more than allowed. The oldest goes, and the index
  // moves from 2 to 1 with the position it marks.
  for (double y : {4.2, 5.3, 6.4, 7.5}) Feed(*e, 0, y);
  EXPECT_EQ(e->GetLowAccuracyIndex(), 1) << "the index follows its position as the oldest drop out";
  EXPECT_EQ(e->GetTrack().size(), 5u);
}

TEST_F(OrientationEstimatorTest, AReversalMirrorsTheTrackUnlessTheDirectionIsLocked) {
  for (bool locked : {false, true}) {
    m_parameters.m_bDirectionLocked = locked;
    auto e = Make();
    // Three positions due north give the track a last step for the turn to be measured against.
    for (double y : {0.0, 1.0, 2.0}) Feed(*e, 0, y);
    ASSERT_EQ(e->GetDirectionState(), COrientationEstimator::eForwards);
    Feed(*e, 1, 1);  // 135 degrees back from north
    if (!locked) {
      EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eReverse);
      ASSERT_EQ(e->GetTrack().size(), 4u);
      // Each old position is reflected through the newest, (0, 2): y = 0 becomes 4 and y = 1
      // becomes 3, while the newest stays in place.
      EXPECT_EQ(e->GetTrack()[0], (C3DCoord{0, 4, 0}));
      EXPECT_EQ(e->GetTrack()[1], (C3DCoord{0, 3, 0}));
      EXPECT_EQ(e->GetTrack()[2], (C3DCoord{0, 2, 0}));
      // The line now runs from (0, 4) to (1, 1), a difference of 1 in x and -3 in y. As the
      // azimuth starts at +y, x is the first argument of atan2.
      EXPECT_NEAR(e->GetHeadingAzimuth(), NormaliseAngle(std::atan2(1.0, -3.0)), 1e-12);
    } else {
      // The same step is still appended, but neither the direction nor the older positions change.
      EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eForwards);
      EXPECT_EQ(e->GetTrack()[0], (C3DCoord{0, 0, 0}));
    }
  }
  // A turn just under 90 degrees keeps the track as it is.
  m_parameters.m_bDirectionLocked = 0;
  auto e = Make();
  for (double y : {0.0, 1.0, 2.0}) Feed(*e, 0, y);
  // The step from (0, 2) goes 2 m east and 0.01 m north, a turn of about 89.7 degrees.
  Feed(*e, 2, 2.01);
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eForwards);
  EXPECT_EQ(e->GetTrack()[0], (C3DCoord{0, 0, 0}));
}

// The lock is the operator's word only on machines that report no gear direction.
TEST_F(OrientationEstimatorTest, AKnownGearDirectionOverridesTheDirectionLock) {
  m_parameters.m_bDirectionLocked = 1;
  // The gear counts as known but no direction has been set, so Append finds no conflict and the
  // reversal below comes from the turn alone.
  auto e = Make(true);
  EXPECT_FALSE(e->IsDirectionLocked());
  for (double y : {0.0, 1.0, 2.0}) Feed(*e, 0, y);
  Feed(*e, 1, 1);
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eReverse);
  EXPECT_EQ(e->GetTrack()[0], (C3DCoord{0, 4, 0}));
}

TEST_F(OrientationEstimatorTest, TheGearWinsAfterTheAllowedConflictsOrAtOnceOnTheSecondPosition) {
  auto e = Make(true);
  e->SetGearDirection(COrientationEstimator::eReverse);
  Feed(*e, 0, 0);
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eUnknown) << "one position: the conflict is counted";
  // On the first position the conflict count went to 1, within the allowed 2. The second brings it
  // to 2, still within, but with two positions in the track the gear wins regardless.
  Feed(*e, 0, 1);
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eReverse) << "two positions: adopted at once";

  auto later = Make(true);
  // The gear is known but has no direction yet, so the second position makes the state forwards.
  // The gear set afterwards contradicts an established track.
  for (double y : {0.0, 1.0, 2.0}) Feed(*later, 0, y);
  later->SetGearDirection(COrientationEstimator::eReverse);
  Feed(*later, 0, 3);
  Feed(*later, 0, 4);
  EXPECT_EQ(later->GetDirectionState(), COrientationEstimator::eForwards) << "two conflicts are allowed";
  // Third conflict in a row: 3 is more than the allowed 2, so the gear direction is adopted.
  Feed(*later, 0, 5);
  EXPECT_EQ(later->GetDirectionState(), COrientationEstimator::eReverse);
  // A cleared gear counts nothing.
  later->ClearGearDirection();
  // Straight steps north contain no turn, so nothing else changes the direction either.
  for (double y : {7.0, 8.0, 9.0, 10.0}) Feed(*later, 0, y);
  EXPECT_EQ(later->GetDirectionState(), COrientationEstimator::eReverse);
}

TEST_F(OrientationEstimatorTest, SteepStepsAreIgnoredAndLongStepsRestartTheTrack) {
  auto e = Make();
  // Steps of exactly 1 m are accepted, so the interval itself is already enough.
  for (double y : {0.0, 1.0, 2.0}) Feed(*e, 0, y);
  EXPECT_EQ(Feed(*e, 0, 3.0, 1.0), COrientationEstimator::eUpdateIgnored) << "rises as much as it runs";
  EXPECT_EQ(Feed(*e, 0, 3.0, 0.99), COrientationEstimator::eUpdateAccepted);
  // A jump of 12 m sideways must not bend the heading: the track starts again from it.
  EXPECT_EQ(Feed(*e, 12, 3.0, 20.0), COrientationEstimator::eUpdateRestarted);
  // The far position becomes the first of the new track. That step also climbed about 19 m over 12
  // m, so a step that is both long and steep restarts the track instead of being ignored.
  EXPECT_EQ(e->GetTrack().size(), 1u);
  EXPECT_FALSE(e->IsValid());
  EXPECT_TRUE(IsCoordInvalid(e->GetHeadingVector()));
  EXPECT_EQ(e->GetRestartCount(), 1);
  EXPECT_TRUE(Logged("track restarted"));
  // Positions that are not finite are dropped and counted.
  for (const C3DCoord& bad : {C3DCoord{kNaN, 0, 0}, C3DCoord{0, INFINITY, 0}, GetInvalidCoord()})
    EXPECT_EQ(e->Update(bad, {}, true), COrientationEstimator::eUpdateDropped);
  // One count for each of the three positions, the invalid coordinate included. The track still
  // holds the position it restarted from.
  EXPECT_EQ(e->GetDroppedInputCount(), 3);
  EXPECT_EQ(e->GetTrack().size(), 1u);
}

TEST_F(OrientationEstimatorTest, TheTrackIsKeptAcrossARecreation) {
  {
    // The inner block ends the first estimator's life, and its destructor is what writes the
    // settings read further down.
    auto e = Make();
    for (double y : {0.0, 1.0, 2.0}) Feed(*e, 0, y);
    // Low accuracy needs 3 m, and the step from 2 to 5.1 is 3.1 m. It is the fourth position,
    // hence the index 4 expected later.
    Feed(*e, 0, 5.1, 0, {}, false);
    // Going back reflects the track through y = 5.1: 0, 1, 2 become 10.2, 9.2, 8.2. With the new
    // position there are five, so none drops out.
    Feed(*e, 0, 2.0);  // reverses
    ASSERT_EQ(e->GetDirectionState(), COrientationEstimator::eReverse);
  }
  // Restores, since a fresh start would overwrite the entries under test.
  auto e = Make(false, eRestore);
  ASSERT_EQ(e->GetTrack().size(), 5u);
  EXPECT_EQ(e->GetTrack().back(), (C3DCoord{0, 2, 0}));
  EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eReverse);
  EXPECT_EQ(e->GetLowAccuracyIndex(), 4);
  EXPECT_TRUE(e->IsValid());
  // The restored track runs from y = 10.2 down to y = 2, due south. The heading is there without a
  // new position because the constructor computes it.
  EXPECT_NEAR(e->GetHeadingAzimuth(), kPi, 1e-12);
  // The first position after a move beyond the maximum step starts a new track.
  EXPECT_EQ(Feed(*e, 50, 50), COrientationEstimator::eUpdateRestarted);
  EXPECT_FALSE(e->IsValid());
}

TEST_F(OrientationEstimatorTest, AStoredTrackThatCannotBeTrustedStartsEmpty) {
  // Turns a flat list of x, y, z into the stored text; numbers left over after the last full
  // triple are passed over.
  auto bytes = [](std::vector<double> values) {
    std::vector<C3DCoord> points;
    for (size_t i = 0; i + 2 < values.size(); i += 3) points.push_back({values[i], values[i + 1], values[i + 2]});
    return EncodePositionList(points);
  };
  // Each row breaks one rule. Six positions exceed the limit of five, and the step from y = 1 to y
  // = 20 is 19 m against 10 m. The last two rows hold a sound track of three positions, so the
  // index alone causes the refusal: 3 would still pass, 4 does not.
  struct Case {
    const char* what;
    std::string track;
    int index;
  } cases[] = {
      {"not a blob", "0102", 0},
      {"not whole positions", bytes({0, 0, 0, 0, 1, 0}).substr(0, 40), 0},
      {"longer than the track", bytes({0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0}), 0},
      {"not finite", bytes({0, 0, 0, 0, kNaN, 0}), 0},
      {"a step beyond the maximum", bytes({0, 0, 0, 0, 1, 0, 0, 20, 0}), 0},
      {"an index past the track", bytes({0, 0, 0, 0, 1, 0, 0, 2, 0}), 4},
      {"a negative index", bytes({0, 0, 0, 0, 1, 0, 0, 2, 0}), -1},
  };
  for (const Case& c : cases) {
    // Written anew for each row, because the estimator of the row before saved its own empty track
    // when it was destroyed.
    StoreTrack(c.track, 1, c.index);
    // Otherwise the warning of an earlier row would satisfy the check for this one.
    m_log.clear();
    auto e = Make(false, eRestore);
    EXPECT_TRUE(e->GetTrack().empty()) << c.what;
    EXPECT_EQ(e->GetDirectionState(), COrientationEstimator::eUnknown) << c.what;
    EXPECT_EQ(e->GetLowAccuracyIndex(), 0) << c.what;
    EXPECT_TRUE(Logged("OrientationEstimator: Failed to restore from registry due conflicting entries")) << c.what;
  }
  // A sound one with one position: unknown direction, or forwards when locked.
  StoreTrack(bytes({0, 0, 0}), 0, 1);
  // The stored direction is 0, reverse, yet a single position leaves it unread. This temporary
  // estimator saves its state when the statement ends, so the entries are stored again for the
  // locked case.
  EXPECT_EQ(Make(false, eRestore)->GetDirectionState(), COrientationEstimator::eUnknown);
  StoreTrack(bytes({0, 0, 0}), 0, 1);
  m_parameters.m_bDirectionLocked = 1;
  auto locked = Make(false, eRestore);
  EXPECT_EQ(locked->GetDirectionState(), COrientationEstimator::eForwards);
  // Index 1 in a track of one position is the highest that is accepted.
  EXPECT_EQ(locked->GetLowAccuracyIndex(), 1);
}

}  // namespace
}  // namespace GNC
