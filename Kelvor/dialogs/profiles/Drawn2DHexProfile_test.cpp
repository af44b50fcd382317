// The drawn profile's editing rules on small profiles given segment by segment: each case sets
// the cursor, runs one edit and compares the segments, the cursor and the answer.

#include "Kelvor/dialogs/profiles/Drawn2DHexProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Segments = std::vector<CProfileVector>;

CDistanceUnitsDescriptor Units(int kind) {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(kind, false, &units);
  return units;
}

// The unit set here replaces the one the constructor read, so results do not depend on the
// operator's setting. Segments go in as metres whatever the unit is, and each insertion moves the
// cursor past itself, which keeps them in list order until SetCursor selects the vertex under
// test.
CDrawn2DHexProfile Make(const Segments& segments, uint32_t cursor, int kind = eMetres) {
  CDrawn2DHexProfile profile("Test");
  profile.SetDistanceUnit(Units(kind));
  for (const CProfileVector& s : segments) profile.InsertSegmentFromDisplay(s, true);
  profile.SetCursor(cursor);
  return profile;
}

void ExpectSegments(const CDrawn2DHexProfile& profile, const Segments& expected, const char* name) {
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from indexing
  // past the profile's segments.
  ASSERT_EQ(profile.GetPieceCount(), expected.size()) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(profile.GetPieces()[i].x, expected[i].x, 1e-9) << name << " segment " << i;
    EXPECT_NEAR(profile.GetPieces()[i].y, expected[i].y, 1e-9) << name << " segment " << i;
  }
}

TEST(Drawn2DHexProfileTest, EditsFollowTheProfileRules) {
  const struct {
    const char* name;
    Segments before;
    uint32_t cursor;
    // Each edit takes the profile by reference and passes on the method's answer, so one loop can
    // check the answer, the segments and the cursor.
    std::function<bool(CDrawn2DHexProfile&)> edit;
    bool changed;
    Segments after;
    uint32_t cursorAfter;
  } cases[] = {
      {"split halves below 1 cm",
       {{0.015, 0.015}},
       0,
       [](auto& p) { return p.SplitOrExtend(); },
       false,
       {{0.015, 0.015}},
       0},
      {"split at the midpoint",
       {{0.03, 0}},
       0,
       [](auto& p) { return p.SplitOrExtend(); },
       true,
       {{0.015, 0}, {0.015, 0}},
       1},
      {"extend past the last vertex",
       {{1, 0}},
       1,
       [](auto& p) { return p.SplitOrExtend(); },
       true,
       {{1, 0}, {0.5, 0}},
       2},
      {"extend an empty profile", {}, 0, [](auto& p) { return p.SplitOrExtend(); }, true, {{0.5, 0}}, 1},
      {"free move right",
       {{1, 0}, {1, 0}},
       1,
       [](auto& p) {
         // The current segment gains 0.01 and the next loses it, so the total stays 2 and the last
         // vertex does not move.
         return p.MoveCursorVertex({0.01, 0}, true);
       },
       true,
       {{1.01, 0}, {0.99, 0}},
       1},
      {"free move up",
       {{1, 0}, {1, 0}},
       1,
       [](auto& p) {
         // A vertical step has no neighbour to pass: the 0.2 added to the first segment is taken
         // from the second.
         return p.MoveCursorVertex({0, 0.2}, true);
       },
       true,
       {{1, 0.2}, {1, -0.2}},
       1},
      {"move clamped onto the next vertex",
       {{1, 0}, {1, 0}},
       1,
       [](auto& p) {
         // The step overshoots the next vertex by 0.5, so the vertex lands on it at x = 2. The
         // vertical 0.3 is dropped, as a clamped move is horizontal only.
         return p.MoveCursorVertex({1.5, 0.3}, true);
       },
       true,
       {{2, 0}, {0, 0}},
       1},
      {"move clamped onto the previous vertex",
       {{1, 0}, {1, 0}},
       1,
       [](auto& p) {
         // The vertex lands on the start, and the next segment takes over the whole length of 2.
         return p.MoveCursorVertex({-1.5, 0}, true);
       },
       true,
       {{0, 0}, {2, 0}},
       1},
      {"move the start",
       {{1, 0}, {1, 0}},
       0,
       [](auto& p) {
         // The start itself stays at (0, 0) in its own frame, so moving it by (-0.25, 0.1) shows
         // up as the opposite change of the first segment.
         return p.MoveCursorVertex({-0.25, 0.1}, true);
       },
       true,
       {{1.25, -0.1}, {1, 0}},
       0},
      {"zero move",
       {{1, 0}},
       1,
       [](auto& p) {
         // A zero step is refused before any segment is touched.
         return p.MoveCursorVertex({0, 0}, true);
       },
       false,
       {{1, 0}},
       1},
      {"delete keeps later vertices",
       {{1, 1}, {2, 0}},
       1,
       [](auto& p) { return p.DeleteCursorVertex(); },
       true,
       {{3, 1}},
       0},
      {"delete the last vertex",
       {{1, 1}, {2, 0}},
       2,
       [](auto& p) { return p.DeleteCursorVertex(); },
       true,
       {{1, 1}},
       1},
      {"delete at the start", {{1, 1}}, 0, [](auto& p) { return p.DeleteCursorVertex(); }, false, {{1, 1}}, 0},
  };
  for (const auto& c : cases) {
    CDrawn2DHexProfile profile = Make(c.before, c.cursor);
    // The edit has to run first, since the checks after it read the profile it changed.
    EXPECT_EQ(c.edit(profile), c.changed) << c.name;
    ExpectSegments(profile, c.after, c.name);
    EXPECT_EQ(profile.GetCursor(), static_cast<int32_t>(c.cursorAfter)) << c.name;
    EXPECT_EQ(profile.IsAtStart(), c.cursorAfter == 0) << c.name;
  }
}

TEST(Drawn2DHexProfileTest, FeetProfilesStepInDisplayUnits) {
  // Half a foot past the end, and an arrow step of 0.1 ft.
  CDrawn2DHexProfile profile = Make({{1, 0}}, 1, eInternationalFeet);
  // 0.5 ft is 0.1524 m. The cursor moves on to the new last vertex, which is the one the next step
  // moves.
  EXPECT_TRUE(profile.SplitOrExtend());
  ExpectSegments(profile, {{1, 0}, {0.1524, 0}}, "half a foot");
  // With false the step is in feet: 0.1 ft is 0.03048 m, and no following segment has to absorb
  // it.
  EXPECT_TRUE(profile.MoveCursorVertex({0, 0.1}, false));
  ExpectSegments(profile, {{1, 0}, {0.1524, 0.03048}}, "a tenth of a foot up");
}

// Walks the bucket: the first position is the origin, the later ones are recorded.
TEST(Drawn2DHexProfileTest, RecordedPointsSplitExtendOrStartTheProfile) {
  // With the origin at (0, 10, 100) the recorded point is (bucket y - 10, bucket z - 100); {0, 12,
  // 99.5} therefore means 2 m ahead and 0.5 m down.
  const struct {
    const char* name;
    Segments before;
    uint32_t cursor;
    C3DCoord bucket;  // the origin is (0, 10, 100)
    // The segments add up to the same end as before when a point splits one: {2, -2} split at (1,
    // -0.5) leaves {1, -1.5}.
    Segments after;
    uint32_t cursorAfter;
    // Stays at (0, 0) unless the point lies behind the start; then the start, and the reference
    // with it, moves to the bucket.
    CProfileVector reference;
  } cases[] = {
      {"first point of an empty profile", {}, 0, {0, 12, 99}, {{2, -1}}, 1, {0, 0}},
      {"first point behind the origin turns the direction", {}, 0, {0, 8, 99}, {{-2, -1}}, 1, {0, 0}},
      {"past the end appends", {{1, 0}, {1, -1}}, 2, {0, 13, 99}, {{1, 0}, {1, -1}, {1, 0}}, 3, {0, 0}},
      {"inside a middle segment splits it",
       {{1, 0}, {2, -2}},
       2,
       {0, 12, 99.5},
       {{1, 0}, {1, -0.5}, {1, -1.5}},
       2,
       {0, 0}},
      {"inside the first segment at the start",
       {{2, 0}, {1, 0}},
       0,
       {0, 11, 100.5},
       {{1, 0.5}, {1, -0.5}, {1, 0}},
       1,
       {0, 0}},
      {"beyond the first vertex with the cursor at the start",
       {{1, 0}, {2, 0}},
       0,
       {0, 12, 100},
       {{1, 0}, {1, 0}, {1, 0}},
       2,
       {0, 0}},
      {"behind the start becomes the new start",
       {{1, 0}, {1, -1}},
       0,
       {0, 9.5, 100.25},
       {{0.5, -0.25}, {1, 0}, {1, -1}},
       0,
       {-0.5, 0.25}},
  };
  for (const auto& c : cases) {
    CDrawn2DHexProfile profile = Make(c.before, c.cursor);
    // The origin has to come first: it resets the current position to (0, 0), which would wipe out
    // an earlier update.
    profile.SetOriginPosition({0, 10, 100});
    profile.UpdateCurrentPosition(c.bucket);
    EXPECT_TRUE(profile.RecordCurrentPosition()) << c.name;
    ExpectSegments(profile, c.after, c.name);
    EXPECT_EQ(profile.GetCursor(), static_cast<int32_t>(c.cursorAfter)) << c.name;
    EXPECT_NEAR(profile.GetReference().x, c.reference.x, 1e-9) << c.name;
    EXPECT_NEAR(profile.GetReference().y, c.reference.y, 1e-9) << c.name;
  }
  // The new start keeps every old vertex on the ground: the old start is 0.5 m on, 0.25 m down.
  CDrawn2DHexProfile behind = Make({{1, 0}}, 0);
  behind.SetOriginPosition({0, 10, 100});
  behind.UpdateCurrentPosition({0, 9.5, 100.25});
  ASSERT_TRUE(behind.RecordCurrentPosition());
  // The reference (-0.5, 0.25) plus the new first segment (0.5, -0.25) has to lead back to the
  // origin position.
  const CProfileVector oldStart{behind.GetReference().x + behind.GetPieces()[0].x,
                                behind.GetReference().y + behind.GetPieces()[0].y};
  EXPECT_NEAR(oldStart.x, 0, 1e-9);
  EXPECT_NEAR(oldStart.y, 0, 1e-9);
}

TEST(Drawn2DHexProfileTest, NothingIsRecordedWithoutAnOriginOrAtTheReference) {
  CDrawn2DHexProfile profile = Make({{1, 0}}, 1);
  // This yields a usable position, but recording is still refused because no origin has been set.
  profile.UpdateCurrentPosition({0, 12, 99});
  EXPECT_FALSE(profile.RecordCurrentPosition());
  profile.SetOriginPosition({0, 10, 100});
  EXPECT_FALSE(profile.RecordCurrentPosition());  // the bucket at the origin
  // 1e308 is the marker for an unknown coordinate; it clears the current position, although the
  // origin remains set.
  profile.UpdateCurrentPosition({0, 1e308, 1e308});
  EXPECT_FALSE(profile.RecordCurrentPosition());  // a lost position
  EXPECT_EQ(profile.GetPieceCount(), 1u);
}

TEST(Drawn2DHexProfileTest, ExtentsHoldEveryVertexAndTheBucketInDisplayUnits) {
  CDrawn2DHexProfile profile = Make({{1, -1}, {2, 0}}, 2);
  profile.SetOriginPosition({0, 0, 0});
  // The bucket at (-0.5, 0.5) sets the left and bottom edges, and the vertices at x = 3 and y = -1
  // the other two; at 10000 units per metre that gives -5000, 5000, 30000 and -10000.
  profile.UpdateCurrentPosition({0, -0.5, 0.5});
  const CIntegerRect rect = profile.GetExtents(0);
  EXPECT_EQ(rect.left, -5000);
  EXPECT_EQ(rect.right, 30000);
  EXPECT_EQ(rect.top, -10000);
  EXPECT_EQ(rect.bottom, 5000);
  // Scaling by 2 about the centre doubles the width of 35000 to 70000.
  const CIntegerRect wider = profile.GetExtents(2);
  EXPECT_EQ(wider.GetWidth(), 70000);
}

TEST(Drawn2DHexProfileTest, ANonFiniteVertexIsReported) {
  EXPECT_TRUE(Make({{1, 0}}, 1).HasFiniteVertices());
  // NaN compares unequal to 0, so the zero-segment check lets it into the profile and
  // HasFiniteVertices has something to find.
  EXPECT_FALSE(Make({{1, std::numeric_limits<double>::quiet_NaN()}}, 1).HasFiniteVertices());
  EXPECT_FALSE(Make({{std::numeric_limits<double>::infinity(), 0}}, 1).HasFiniteVertices());
}

}  // namespace
