#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

CIntegerPoint OnCircle(double degrees, double radius = 10000) {
  const double a = degrees * kPi / 180;
  return {CIntegerPoint::Truncate(std::round(std::cos(a) * radius)),
          CIntegerPoint::Truncate(std::round(std::sin(a) * radius))};
}

TEST(ArcEntityTest, PointAngles) {
  const struct {
    CIntegerPoint q;
    double angle;
  } cases[] = {
      {{0, 5}, kHalfPi}, {{0, -5}, -kHalfPi}, {{-5, 0}, kPi}, {{5, 0}, 0}, {{0, 0}, -kHalfPi}, {{3, 3}, kPi / 4},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(CArcEntity::GetPointAngle(c.q, {0, 0}), c.angle) << c.q.x << "," << c.q.y;
}

TEST(ArcEntityTest, QuarterArcDistancesAndDirections) {
  // Clockwise from (10000, 0) to (0, -10000) about the origin.
  CHeld arc{new CArcEntity({0, -10000}, {10000, 0}, {0, 0}, false)};
  EXPECT_EQ(arc->GetSquaredDistance({7072, -7072}), 1);  // 10001 - 10000
  EXPECT_EQ(arc->GetSquaredDistance({20000, 20000}), int64_t{10000} * 10000 + int64_t{20000} * 20000);
  // Beyond the sweep on the far side: the end (0, -10000) is the nearer.
  EXPECT_EQ(arc->GetSquaredDistance({-10000, -1}), int64_t{10000} * 10000 + int64_t{9999} * 9999);
  EXPECT_DOUBLE_EQ(arc->GetStartDirection(), 0.0);  // travelling -y: the left-hand normal is +x
  EXPECT_DOUBLE_EQ(arc->GetEndDirection(), -kHalfPi);
  arc->SetReversed(true);
  EXPECT_DOUBLE_EQ(arc->GetStartDirection(), kHalfPi);  // from (0, -10000) counter-clockwise
  EXPECT_DOUBLE_EQ(arc->GetEndDirection(), -kPi);
  EXPECT_EQ(arc->GetPointCount(), 1);
  EXPECT_EQ(arc->GetFillColour(), CGraphicalEntity::kNoColour);
  EXPECT_EQ(arc->GetStartGrade(), kNoValue);
  EXPECT_DOUBLE_EQ(arc->GetRadius(), 10000);
  // A start and end at opposite corners of the integer range measure without overflow.
  CHeld wide{new CArcEntity({INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {0, 0}, true)};
  EXPECT_EQ(wide->GetSquaredDistance({INT32_MAX, INT32_MIN}), CGraphicalEntity::kNoDistance - 1);
}

TEST(ArcEntityTest, ExtentFollowsTheClockwiseSweepForEveryPairOfQuadrants) {
  // Angles well inside each quadrant (1..4) so that the end points themselves never sit on an axis.
  const double inside[5][2] = {{}, {20, 70}, {110, 160}, {-160, -110}, {-70, -20}};
  // The axis directions 0, 90, 180, 270 degrees lie on the clockwise sweep from s to e.
  auto passes = [](double s, double e, double axis) {
    auto cw = [](double from, double to) { return std::fmod(std::fmod(from - to, 360) + 360, 360); };
    return cw(s, axis) < cw(s, e);
  };
  for (int qs = 1; qs <= 4; ++qs) {
    for (int qe = 1; qe <= 4; ++qe) {
      for (int order = 0; order < (qs == qe ? 2 : 1); ++order) {
        const double s = inside[qs][order == 0 ? 1 : 0], e = inside[qe][order == 0 ? 0 : 1];
        const CIntegerPoint start = OnCircle(s), end = OnCircle(e);
        CHeld arc{new CArcEntity(end, start, {0, 0}, false)};
        CIntegerRect expected = CIntegerRect::FromCorners(start, end);
        if (passes(s, e, 0)) expected.right = 10000;
        if (passes(s, e, 90)) expected.bottom = 10000;  // maximum y
        if (passes(s, e, 180)) expected.left = -10000;
        if (passes(s, e, 270)) expected.top = -10000;  // minimum y
        const CIntegerRect got = arc->GetExtent();
        const std::string what = std::to_string(s) + " -> " + std::to_string(e);
        EXPECT_NEAR(got.left, expected.left, 2) << what;
        EXPECT_NEAR(got.right, expected.right, 2) << what;
        EXPECT_NEAR(got.top, expected.top, 2) << what;
        EXPECT_NEAR(got.bottom, expected.bottom, 2) << what;
      }
    }
  }
  // The cases named for the arc: a quarter and the three quarters back.
  CHeld quarter{new CArcEntity({0, -10000}, {10000, 0}, {0, 0}, false)};
  EXPECT_EQ(quarter->GetExtent().left, 0);
  EXPECT_EQ(quarter->GetExtent().top, -10000);
  EXPECT_EQ(quarter->GetExtent().right, 10000);
  EXPECT_EQ(quarter->GetExtent().bottom, 0);
  CHeld threeQuarters{new CArcEntity({10000, 0}, {0, -10000}, {0, 0}, false)};
  EXPECT_EQ(threeQuarters->GetExtent().left, -10000);
  EXPECT_EQ(threeQuarters->GetExtent().top, -10000);
  EXPECT_EQ(threeQuarters->GetExtent().right, 10000);
  EXPECT_EQ(threeQuarters->GetExtent().bottom, 10000);
  // Coinciding ends: a full turn unless the small-sweep flag says the arc is tiny.
  CHeld full{new CArcEntity({10000, 0}, {10000, 0}, {0, 0}, false)};
  EXPECT_EQ(full->GetExtent().left, -10000);
  EXPECT_EQ(full->GetExtent().bottom, 10000);
  CHeld tiny{new CArcEntity({10000, 0}, {10000, 0}, {0, 0}, true)};
  EXPECT_EQ(tiny->GetExtent().left, 10000);
  EXPECT_EQ(tiny->GetExtent().bottom, 0);
}

TEST(ArcEntityTest, OffsetCopyMovesBothEndsAlongTheirDirections) {
  CHeld arc{new CArcEntity({0, -10000}, {10000, 0}, {0, 0}, false)};
  arc->SetColour(5);
  CHeld inward{arc->CreateOffsetCopy(CEntityOffset{1000, 0, 0, 0}, 0.3, 0.7)};  // directions unused
  EXPECT_EQ(inward->GetType(), CGraphicalEntity::eArc);
  EXPECT_EQ(inward->GetPoints(), (std::vector<CIntegerPoint>{{9000, 0}, {0, -9000}, {0, 0}}));
  EXPECT_EQ(inward->GetColour(), 0);  // not copied
  EXPECT_FALSE(inward->IsReversed());
  EXPECT_EQ(inward->GetExtent().top, -9000);
  arc->SetReversed(true);  // counter-clockwise travel: right of it is outward
  CHeld outward{arc->CreateOffsetCopy(CEntityOffset{1000, 0, 0, 0}, kNoValue, kNoValue)};
  EXPECT_EQ(outward->GetPoints(), (std::vector<CIntegerPoint>{{11000, 0}, {0, -11000}, {0, 0}}));
  EXPECT_TRUE(outward->IsReversed());
}

TEST(ArcEntityTest, ReadRecord) {
  CContainerBytes b;
  b.Byte(2)                                // width
      .Byte(4)                             // colour code 4 -> palette 11
      .Byte(0xAA)                          // unused
      .U32(0)                              // extent left
      .U32(static_cast<uint32_t>(-10000))  // minimum y
      .U32(10000)                          // right
      .U32(0)                              // maximum y
      .U32(0)
      .U32(0)  // centre
      .U32(10000)
      .U32(0)  // vertex 0, the start
      .U32(0)
      .U32(static_cast<uint32_t>(-10000));    // vertex 1, the end
  for (int i = 0; i < 12; ++i) b.Byte(0xCC);  // not used
  CHeld arc{new CArcEntity};
  CByteStream stream(b.Get());
  ASSERT_EQ(arc->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(stream.GetBytesRead(), b.Size());
  EXPECT_EQ(arc->GetPoints(), (std::vector<CIntegerPoint>{{10000, 0}, {0, -10000}, {0, 0}}));
  EXPECT_EQ(arc->GetColour(), 11);
  EXPECT_EQ(arc->GetLineWidth(), 2);
  EXPECT_FALSE(arc->IsSmallSweep());  // a quarter turn
  EXPECT_EQ(arc->GetExtent().top, -10000);
  // Every shorter record is invalid and leaves the arc its three vertices.
  for (size_t size = 0; size < b.Size(); size += 7) {
    CHeld cut{new CArcEntity};
    CByteStream shortStream(std::vector<uint8_t>(b.Get().begin(), b.Get().begin() + static_cast<long>(size)));
    EXPECT_EQ(cut->ReadRecord([] { return 0; }, shortStream), LWKReadError::eFileInvalid) << size;
    EXPECT_EQ(cut->GetPoints().size(), 3u);
  }
  // A header rectangle that misses the end points is widened to them (not to the centre).
  CContainerBytes bad = b;
  bad.PatchU32(3, 5000);  // left beyond the end point at x 0
  CHeld widened{new CArcEntity};
  CByteStream badStream(bad.Get());
  ASSERT_EQ(widened->ReadRecord([] { return 0; }, badStream), LWKReadError::eNoError);
  EXPECT_EQ(widened->GetExtent().left, 0);
  EXPECT_EQ(widened->GetExtent().right, 10000);
  EXPECT_EQ(widened->GetExtent().top, -10000);
  // A sweep below pi/4 is small: start at 10 degrees, end at 0.
  CContainerBytes small;
  small.Byte(1).Byte(0).Byte(0).U32(0).U32(0).U32(10000).U32(1736).U32(0).U32(0);
  small.U32(9848).U32(1736).U32(10000).U32(0);
  for (int i = 0; i < 12; ++i) small.Byte(0);
  CHeld smallArc{new CArcEntity};
  CByteStream smallStream(small.Get());
  ASSERT_EQ(smallArc->ReadRecord([] { return 0; }, smallStream), LWKReadError::eNoError);
  EXPECT_TRUE(smallArc->IsSmallSweep());
}

TEST(CircleEntityTest, DistanceCopyAndEnds) {
  CHeld circle{new CCircleEntity({100, 200}, 10000)};
  EXPECT_EQ(circle->GetPoints()[0], (CIntegerPoint{10100, 200}));
  EXPECT_EQ(circle->GetSquaredDistance({100, 200 + 10003}), 9);
  EXPECT_EQ(circle->GetSquaredDistance({100, 200}), int64_t{10000} * 10000);
  EXPECT_EQ(circle->GetStartDirection(), kNoValue);
  EXPECT_EQ(circle->GetEndDirection(), kNoValue);
  EXPECT_EQ(circle->GetEndPoint(true), nullptr);
  EXPECT_EQ(circle->GetExtent().left, 100 - 10000);
  EXPECT_EQ(circle->GetExtent().bottom, 200 + 10000);
  circle->SetReversed(true);  // does not matter to the copy
  CHeld larger{circle->CreateOffsetCopy(CEntityOffset{500, 0, 0, 0}, kNoValue, kNoValue)};
  EXPECT_EQ(larger->GetType(), CGraphicalEntity::eCircle);
  EXPECT_EQ(larger->GetPoints(), (std::vector<CIntegerPoint>{{10600, 200}, {10600, 200}, {100, 200}}));
  EXPECT_EQ(larger->GetExtent().right, 10600);
}

TEST(CircleEntityTest, ReadRecord) {
  auto record = [](float radius, int32_t cx, int32_t cy) {
    CContainerBytes b;
    b.Byte(3)                            // width
        .Byte(1)                         // colour code 1 -> palette 15
        .Byte(0)                         // unused
        .U32(static_cast<uint32_t>(cx))  // centre x
        .U32(static_cast<uint32_t>(cy))  // centre y
        .U32(Bits(radius));              // radius, design units
    return b.Get();
  };
  CHeld circle{new CCircleEntity};
  CByteStream stream(record(1.5f, 1000, -2000));
  ASSERT_EQ(circle->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(circle->GetPoints(), (std::vector<CIntegerPoint>{{16000, -2000}, {16000, -2000}, {1000, -2000}}));
  EXPECT_EQ(circle->GetColour(), 15);
  EXPECT_EQ(circle->GetLineWidth(), 3);
  EXPECT_EQ(circle->GetExtent().left, 1000 - 15000);
  EXPECT_EQ(circle->GetExtent().top, -2000 - 15000);
  EXPECT_EQ(circle->GetExtent().right, 1000 + 15000);
  EXPECT_EQ(circle->GetExtent().bottom, -2000 + 15000);
  // Radii that are not numbers or reach outside the integer range are refused, not converted.
  const struct {
    float radius;
    int32_t cx;
    const char* what;
  } bad[] = {
      {std::numeric_limits<float>::quiet_NaN(), 0, "not a number"},
      {std::numeric_limits<float>::infinity(), 0, "infinite"},
      {1e30f, 0, "beyond 32 bits"},
      {1.0f, INT32_MAX - 5000, "the point on the circle wraps"},
  };
  for (const auto& c : bad) {
    CHeld refused{new CCircleEntity};
    CByteStream badStream(record(c.radius, c.cx, 0));
    EXPECT_EQ(refused->ReadRecord([] { return 0; }, badStream), LWKReadError::eFileInvalid) << c.what;
  }
  CHeld shortCircle{new CCircleEntity};
  CByteStream shortStream(std::vector<uint8_t>(14, 0));
  EXPECT_EQ(shortCircle->ReadRecord([] { return 0; }, shortStream), LWKReadError::eFileInvalid);
}

TEST(PointEntityTest, DistanceOverlapAndRecord) {
  CHeld point{new CPointEntity({INT32_MIN, INT32_MIN})};
  EXPECT_FALSE(point->IsConnectable());
  EXPECT_EQ(point->GetSquaredDistance({INT32_MIN + 3, INT32_MIN + 4}), 25);
  // From the opposite corner the exact square exceeds 63 bits and saturates.
  EXPECT_EQ(point->GetSquaredDistance({INT32_MAX, INT32_MAX}), CGraphicalEntity::kNoDistance - 1);
  EXPECT_EQ(point->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, 0, 0), nullptr);
  EXPECT_EQ(point->GetEndPoint(true), nullptr);
  point->SetLineWidth(7);
  EXPECT_EQ(point->GetLineWidth(), 1);

  CHeld inside{new CPointEntity({5, 5})};
  CIntegerRect rect;
  rect.Set(0, 0, 10, 10);
  EXPECT_TRUE(inside->GetOverlap(rect));
  rect.Set(5, 0, 10, 10);
  EXPECT_FALSE(inside->GetOverlap(rect));  // on the edge is not inside

  CContainerBytes b;
  b.Byte(6)        // colour code 6 -> palette 12
      .Byte(0xFF)  // unused
      .U32(123)
      .U32(static_cast<uint32_t>(-456));  // the vertex
  CHeld read{new CPointEntity};
  read->SetConnectable(true);
  CByteStream stream(b.Get());
  ASSERT_EQ(read->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(read->GetPoints()[0], (CIntegerPoint{123, -456}));
  EXPECT_EQ(read->GetColour(), 12);
  EXPECT_FALSE(read->IsConnectable());
  CHeld shortPoint{new CPointEntity};
  CByteStream shortStream(std::vector<uint8_t>(b.Get().begin(), b.Get().end() - 1));
  EXPECT_EQ(shortPoint->ReadRecord([] { return 0; }, shortStream), LWKReadError::eFileInvalid);
  EXPECT_EQ(shortPoint->GetPoints().size(), 1u);
}

TEST(ExtensionEntityTest, DirectionsAndOffsetCopies) {
  CHeld end{new CExtensionEntity};
  end->InitialiseExtension(true, {0, 0}, 5.0, kHalfPi, 0.0);
  EXPECT_EQ(end->GetType(), CGraphicalEntity::eExtension);
  EXPECT_DOUBLE_EQ(end->GetStartDirection(), kHalfPi);
  // Of no length, the copy exists only where the joints agree.
  EXPECT_EQ(end->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, 0.1, 0.2), nullptr);
  CHeld same{end->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, 0.1, 0.1)};
  EXPECT_EQ(same->GetType(), CGraphicalEntity::eLine);
  end->SetExtensionLength(10000);
  EXPECT_EQ(end->GetPoints(), (std::vector<CIntegerPoint>{{0, 0}, {10000, 0}}));
  CHeld copy{end->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
  EXPECT_EQ(copy->GetType(), CGraphicalEntity::eLine);  // a plain line
  EXPECT_EQ(copy->GetPoints(), (std::vector<CIntegerPoint>{{0, -100}, {10000, -100}}));

  CHeld start{new CExtensionEntity};
  start->InitialiseExtension(false, {0, 0}, 0.0, kHalfPi, 0.0);
  // Both kinds run with the line they continue; reversed, the other way (not wrapped).
  EXPECT_DOUBLE_EQ(start->GetEndDirection(), kHalfPi);
  start->SetReversed(true);
  EXPECT_DOUBLE_EQ(start->GetStartDirection(), kHalfPi - kPi);
  start->SetReversed(false);
  start->SetExtensionLength(-10000);                        // behind the anchor: back from the start
  EXPECT_EQ(start->GetPoints()[1], (CIntegerPoint{0, 0}));  // the anchor
  EXPECT_EQ(start->GetPoints()[0], (CIntegerPoint{-10000, 0}));
}

}  // namespace
