#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

CSmoothedPolylineEntity* Smoothed(std::initializer_list<CIntegerPoint> points,
                                  std::initializer_list<EntitySmoothingPair> pairs) {
  auto* e = new CSmoothedPolylineEntity(static_cast<int>(points.size()));
  int i = 0;
  for (const CIntegerPoint& p : points) e->SetPoint(i++, p);
  i = 0;
  for (const EntitySmoothingPair& pair : pairs) e->SetSmoothing(i++, pair);
  e->UpdateExtent();
  return e;
}

// The curve point of stored segment `segment` at parameter u, in doubles.
std::pair<double, double> CurvePoint(const CSmoothedPolylineEntity& e, size_t segment, double u) {
  const CIntegerPoint& p0 = e.GetPoints()[segment];
  const CIntegerPoint& p1 = e.GetPoints()[segment + 1];
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double f = SmoothedSegmentOffset(e.GetSmoothing()[segment].first, e.GetSmoothing()[segment].second, u);
  return {p0.x + u * dx - f * dy, p0.y + u * dy + f * dx};  // L * N = (-dy, dx)
}

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// A smoothed record of n vertices (i * 100, i * i) with pairs (0.25, -0.5), `delivered` of them
// in the stream, and the header rectangle (0, 0)..(10, 10).
CContainerBytes SmoothedRecord(int n, int delivered) {
  CContainerBytes b;
  b.Byte(2)                            // width, pixels
      .Byte(9)                         // colour code 9 -> palette 9
      .Byte(0xEE)                      // unused
      .U32(0)                          // extent left
      .U32(0)                          // extent minimum y
      .U32(10)                         // extent right
      .U32(10)                         // extent maximum y
      .U16(static_cast<uint32_t>(n));  // vertex count
  for (int i = 0; i < delivered; ++i) {
    b.U32(static_cast<uint32_t>(i * 100)).U32(static_cast<uint32_t>(i * i));  // x, y
    if (i > 0) b.U32(FloatBits(0.25f)).U32(FloatBits(-0.5f));                 // pair of the segment before
  }
  return b;
}

TEST(SolveSmoothedOffsetTest, Cases) {
  const double general = std::sqrt(10.0) / 6 - 2.0 / 27;  // a = b = 1 at (0.5, 0.5): t = 1/3
  struct {
    double a, b, u, v;
    bool keep;
    double distance, t;
  } const cases[] = {
      {0, 0, 0.5, 0.3, false, 0.3, 0.5},                                     // straight: the chord, |v|
      {0, 0, 0.5, -0.3, false, 0.3, 0.5},                                    // either side
      {0.4, 0.1, 0.7, 0, false, SmoothedSegmentOffset(0.4, 0.1, 0.7), 0.7},  // on the chord: t = u
      {0.5, -0.5, 0.5, 0.2, false, 0.2 - 0.125, 0.5},                        // a + b = 0: t = (u + av) / (2av + 1)
      {1, 1, 0.5, 0.5, false, general, 1.0 / 3},
      // An uneven curve on either side of its chord: the root of each side's sign (worked out
      // from the normal condition by a short script).
      {0.3, 0.1, 0.4, 0.2, false, 0.16597540146497708, 0.38753427813710933},
      {0.3, 0.1, 0.4, -0.2, false, 0.2330935425441013, 0.41485421551267604},
      {0, 0, -0.5, 0.1, false, std::sqrt(0.26), 0},    // before the start: distance to P0
      {0, 0, -0.5, 0.1, true, std::sqrt(0.26), -0.5},  // kept
      {0, 0, 1.5, -0.1, false, std::sqrt(0.26), 1},    // beyond the end: distance to P1
  };
  for (const auto& c : cases) {
    double t = 99;
    const double d = SolveSmoothedOffset(c.a, c.b, c.u, c.v, t, c.keep);
    EXPECT_NEAR(d, c.distance, 1e-12) << c.a << " " << c.u << " " << c.v;
    EXPECT_NEAR(t, c.t, 1e-12) << c.a << " " << c.u << " " << c.v;
  }
  double t = 42;
  EXPECT_EQ(SolveSmoothedOffset(1, 1, 2, 1, t, false), kNoValue);  // no real root
  EXPECT_EQ(t, 42);
}

TEST(SmoothedPolylineEntityTest, SquaredDistance) {
  CHeld straight{Smoothed({{0, 0}, {10000, 0}}, {{0.0f, 0.0f}})};
  EXPECT_EQ(straight->GetSquaredDistance({5000, 300}), 90000);
  EXPECT_EQ(straight->GetType(), CGraphicalEntity::eSmoothedPolyline);
  CHeld curved{Smoothed({{0, 0}, {10000, 0}}, {{1.0f, 1.0f}})};
  const auto d = static_cast<int64_t>((std::sqrt(10.0) / 6 - 2.0 / 27) * 10000);
  EXPECT_EQ(curved->GetSquaredDistance({5000, 5000}), d * d);
  CHeld single{Smoothed({{0, 0}}, {})};
  EXPECT_EQ(single->GetSquaredDistance({0, 0}), CGraphicalEntity::kNoDistance);
  // Across the 32-bit range the square leaves 64 bits and saturates.
  CHeld wide{Smoothed({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}}, {{0.0f, 0.0f}})};
  EXPECT_EQ(wide->GetSquaredDistance({0, INT32_MAX}), CGraphicalEntity::kNoDistance - 1);
  // A pair that is not a number gives no distance instead of reaching an integer.
  CHeld bad{Smoothed({{0, 0}, {10000, 0}}, {{std::numeric_limits<float>::quiet_NaN(), 0.0f}})};
  EXPECT_EQ(bad->GetSquaredDistance({5000, 300}), CGraphicalEntity::kNoDistance);
}

TEST(SmoothedPolylineEntityTest, OffsetCopies) {
  CHeld original{Smoothed({{0, 0}, {10000, 0}, {20000, 5000}}, {{0.3f, -0.1f}, {0.2f, 0.4f}})};
  const auto& e = static_cast<const CSmoothedPolylineEntity&>(*original.m_p);
  {
    CHeld copy{original->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
    const auto& c = static_cast<const CSmoothedPolylineEntity&>(*copy.m_p);
    EXPECT_EQ(c.GetPoints(), e.GetPoints());
    EXPECT_EQ(c.GetSmoothing(), e.GetSmoothing());
  }
  // Reversed, the copy runs the other way and passes through the same curve: its point at t is
  // the original's at 1 - t on the mirrored segment.
  original->SetReversed(true);
  CHeld copy{original->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  const auto& c = static_cast<const CSmoothedPolylineEntity&>(*copy.m_p);
  EXPECT_FALSE(copy->IsReversed());
  EXPECT_EQ(c.GetPoints().front(), (CIntegerPoint{20000, 5000}));
  ASSERT_EQ(c.GetSmoothing().size(), 2u);
  EXPECT_EQ(c.GetSmoothing()[0], (EntitySmoothingPair{0.4f, 0.2f}));
  for (size_t segment = 0; segment < 2; ++segment) {
    for (double t : {0.1, 0.25, 0.5, 0.8}) {
      const auto [x, y] = CurvePoint(c, segment, t);
      const auto [ox, oy] = CurvePoint(e, 1 - segment, 1 - t);
      EXPECT_NEAR(x, ox, 1e-6) << segment << " " << t;
      EXPECT_NEAR(y, oy, 1e-6) << segment << " " << t;
    }
  }
  // Offset 100 moves the vertices of a straight chain to the right of travel.
  CHeld line{Smoothed({{0, 0}, {1000, 0}, {2000, 0}}, {{0.0f, 0.0f}, {0.0f, 0.0f}})};
  CHeld moved{line->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
  for (const CIntegerPoint& p : moved->GetPoints()) EXPECT_EQ(p.y, -100);
  EXPECT_EQ(moved->GetExtent().top, -100);
}

TEST(SmoothedPolylineEntityTest, ReadRecord) {
  auto* raw = new CSmoothedPolylineEntity;
  CHeld held{raw};
  CByteStream stream(SmoothedRecord(3, 3).Get());
  ASSERT_EQ(raw->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(raw->GetPointCount(), 3);
  EXPECT_EQ(raw->GetPoints()[2], (CIntegerPoint{200, 4}));
  ASSERT_EQ(raw->GetSmoothing().size(), 2u);
  EXPECT_EQ(raw->GetSmoothing()[1], (EntitySmoothingPair{0.25f, -0.5f}));
  EXPECT_EQ(raw->GetColour(), 9);
  EXPECT_EQ(raw->GetLineWidth(), 2);
  // The header rectangle (0, 0)..(10, 10) misses the vertices up to (200, 4): the extent covers
  // both, so that searches still find the entity.
  const CIntegerRect extent = raw->GetExtent();
  EXPECT_EQ(extent.left, 0);
  EXPECT_EQ(extent.top, 0);
  EXPECT_EQ(extent.right, 200);
  EXPECT_EQ(extent.bottom, 10);

  CHeld one{new CSmoothedPolylineEntity};
  CByteStream single(SmoothedRecord(1, 1).Get());
  ASSERT_EQ(one->ReadRecord([] { return 0; }, single), LWKReadError::eNoError);
  EXPECT_EQ(one->GetPointCount(), 1);
  EXPECT_TRUE(static_cast<CSmoothedPolylineEntity*>(one.m_p)->GetSmoothing().empty());
}

TEST(SmoothedPolylineEntityTest, ReadRecordStatuses) {
  {
    CHeld e{new CSmoothedPolylineEntity};
    CByteStream stream(SmoothedRecord(25, 25).Get());
    int calls = 0;
    ASSERT_EQ(e->ReadRecord([&calls] { return ++calls, 0; }, stream), LWKReadError::eNoError);
    EXPECT_EQ(calls, 3);  // before vertices 0, 11 and 22
  }
  struct {
    int n, delivered, abortValue;
    LWKReadError::ERR expected;
  } const cases[] = {
      {25, 25, 4, LWKReadError::eReadAborted},    // the abort value is returned
      {0, 0, 0, LWKReadError::eFileInvalid},      // no vertex: no segment count of -1
      {65535, 3, 0, LWKReadError::eFileInvalid},  // short read
  };
  for (const auto& c : cases) {
    CHeld e{new CSmoothedPolylineEntity};
    CByteStream stream(SmoothedRecord(c.n, c.delivered).Get());
    const int abortValue = c.abortValue;
    EXPECT_EQ(e->ReadRecord([abortValue] { return abortValue; }, stream), c.expected) << c.n;
  }
  {
    CByteStream headerOnly(SmoothedRecord(3, 3).Get().data(), 20);
    CHeld e{new CSmoothedPolylineEntity};
    EXPECT_EQ(e->ReadRecord([] { return 0; }, headerOnly), LWKReadError::eFileInvalid);
  }
  CScopedDesignMemoryLimit limit(16);
  CHeld e{new CSmoothedPolylineEntity};
  CByteStream stream(SmoothedRecord(25, 25).Get());
  EXPECT_EQ(e->ReadRecord([] { return 0; }, stream), LWKReadError::eOutOfMemory);
}

TEST(SmoothedPolylineEntityTest, CollectSegments) {
  // A cut line through (0, 0) along grid north, 10 m either way.
  auto crossings = [](const CGraphicalEntity& e) {
    CSectionCutLine cut(0, 0, 0.0, 10.0, 1);
    e.CollectSegments(cut);
    return cut.GetIntersections();
  };
  // Straight pairs cross where the chord does.
  CHeld straight{Smoothed({{-5000, 2000}, {5000, 2000}}, {{0.0f, 0.0f}})};
  CSectionCutLine chordCut(0, 0, 0.0, 10.0, 1);
  chordCut.IntersectSegment(CGraphicalEntity::kNoIdentifier, {-5000, 2000}, {5000, 2000});
  const auto straightCrossings = crossings(*straight.m_p);
  ASSERT_EQ(straightCrossings.size(), 1u);
  ASSERT_EQ(chordCut.GetIntersections().size(), 1u);
  EXPECT_NEAR(straightCrossings[0].m_dT, chordCut.GetIntersections()[0].m_dT, 1e-9);
  // A bulge to the left of eastward travel moves the crossing north: f(0.5) = (a - b) / 8 chords.
  CHeld curved{Smoothed({{-5000, 2000}, {5000, 2000}}, {{0.4f, -0.4f}})};
  const auto curvedCrossings = crossings(*curved.m_p);
  ASSERT_EQ(curvedCrossings.size(), 1u);
  EXPECT_NEAR(std::fabs(curvedCrossings[0].m_dT - straightCrossings[0].m_dT), 1000.0 / 200000, 1e-6);
  // A chord along the cut line records nothing, even though the curve crosses it.
  CHeld parallel{Smoothed({{0, -5000}, {0, 5000}}, {{0.4f, 0.4f}})};
  EXPECT_TRUE(crossings(*parallel.m_p).empty());
}

}  // namespace
