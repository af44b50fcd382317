/*
 * Checks lines, polylines and polygons built in memory or read from hand-made byte records. The
 * geometry tests pin how the reversed flag affects directions and offset copies, with small
 * coordinates whose results can be worked out by hand. The record tests feed complete, shortened,
 * aborted and memory-limited input and compare the status and what the entity holds afterwards.
 * Two record builders let a test make a header disagree with the vertices behind it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// Returns a raw pointer that each test hands straight to a CHeld. Points go through AddPoint, so
// the extent is current without a call to UpdateExtent.
CPolylineEntity* Polyline(std::initializer_list<CIntegerPoint> points) {
  auto* p = new CPolylineEntity;
  for (const CIntegerPoint& q : points) p->AddPoint(q);
  return p;
}

TEST(LineEntityTest, EqualityDirectionsAndDistance) {
  CHeld a{new CLineEntity({0, 0}, {10000, 0})};
  CHeld b{new CLineEntity({10000, 0}, {0, 0})};
  // The two lines have the same ends in opposite order, which still counts as equal.
  EXPECT_TRUE(a->IsEqual(b.m_p));
  EXPECT_FALSE(a->IsEqual(nullptr));
  // Travel along +x is pi/2, because directions are measured a quarter turn on from the x axis.
  EXPECT_DOUBLE_EQ(a->GetStartDirection(), kHalfPi);
  EXPECT_DOUBLE_EQ(a->GetEndDirection(), kHalfPi);
  a->SetReversed(true);
  EXPECT_DOUBLE_EQ(a->GetStartDirection(), -kHalfPi);  // wrapped into [-pi, pi)
  // The nearest point lies inside the segment, so the distance is purely vertical: 30 squared is
  // 900.
  EXPECT_EQ(a->GetSquaredDistance({5000, 30}), 900);
  // This point lies beyond the end at (0, 0), so the distance is to that vertex: 9 + 16 = 25.
  EXPECT_EQ(a->GetSquaredDistance({-3, 4}), 25);
  CHeld point{new CLineEntity({7, 7}, {7, 7})};
  // A line of no length has no direction, but its grade is a plain 0.0.
  EXPECT_EQ(point->GetStartDirection(), kNoValue);
  EXPECT_EQ(point->GetStartGrade(), 0.0);
  EXPECT_EQ(a->GetStartGrade(), 0.0);  // no elevations
  // The count is 1 although two vertices are stored.
  EXPECT_EQ(a->GetPointCount(), 1);
  EXPECT_EQ(a->GetExtent().right, 10000);
}

TEST(LineEntityTest, OffsetCopyRunsFromTheTraversalStart) {
  CHeld line{new CLineEntity({0, 0}, {1000, 0})};
  CHeld copy{line->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
  // Travel is along +x and y grows to the left, so 100 to the right means y = -100.
  EXPECT_EQ(copy->GetPoints()[0], (CIntegerPoint{0, -100}));
  EXPECT_EQ(copy->GetPoints()[1], (CIntegerPoint{1000, -100}));
  EXPECT_EQ(copy->GetColour(), 0);  // not copied
  line->SetReversed(true);
  CHeld reversed{line->CreateOffsetCopy(CEntityOffset{100, 0, 0, 0}, kNoValue, kNoValue)};
  // The copy already stores its vertices in travel order. A reversed flag on top would turn it
  // back.
  EXPECT_FALSE(reversed->IsReversed());
  EXPECT_EQ(reversed->GetPoints()[0], (CIntegerPoint{1000, 100}));  // right of -x travel is +y
  EXPECT_EQ(reversed->GetPoints()[1], (CIntegerPoint{0, 100}));
}

TEST(LineEntityTest, ReadRecord) {
  CContainerBytes b;
  b.Byte(3)        // width, pixels
      .Byte(2)     // colour code 2 -> palette 13
      .Byte(0xEE)  // unused
      .U32(100)
      .U32(static_cast<uint32_t>(-200))  // vertex 0
      .U32(300)
      .U32(400);  // vertex 1
  CHeld line{new CLineEntity};
  CByteStream stream(b.Get());
  ASSERT_EQ(line->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(line->GetLineWidth(), 3);
  EXPECT_EQ(line->GetColour(), 13);
  EXPECT_EQ(line->GetPoints()[0], (CIntegerPoint{100, -200}));
  EXPECT_EQ(line->GetPoints()[1], (CIntegerPoint{300, 400}));

  // Short: the header alone, then half a vertex block. The line keeps its two vertices.
  for (size_t size : {size_t{2}, size_t{11}}) {
    // Size 2 ends inside the three header bytes. Size 11 is the header and 8 more bytes, which is
    // vertex 0 without vertex 1.
    CHeld shortLine{new CLineEntity};
    std::vector<uint8_t> bytes(b.Get().begin(), b.Get().begin() + static_cast<long>(size));
    CByteStream shortStream(bytes);
    EXPECT_EQ(shortLine->ReadRecord([] { return 0; }, shortStream), LWKReadError::eFileInvalid) << size;
    // Other line code indexes both vertices unchecked, so a failed read must not leave fewer than
    // two.
    EXPECT_EQ(shortLine->GetPoints().size(), 2u);
    EXPECT_EQ(shortLine->GetExtent().empty, false);
  }
}

TEST(PolylineEntityTest, EqualityDirectionsAndGrades) {
  CHeld a{Polyline({{0, 0}, {0, 10000}, {10000, 10000}})};
  CHeld mirrored{Polyline({{10000, 10000}, {0, 10000}, {0, 0}})};
  EXPECT_TRUE(a->IsEqual(mirrored.m_p));
  // The shorter polyline matches the first two vertices of the longer one, so a comparison that
  // stopped at the shorter length would wrongly pass.
  CHeld shorter{Polyline({{0, 0}, {0, 10000}})};
  EXPECT_FALSE(a->IsEqual(shorter.m_p));
  a->SetReversed(true);
  // Reversed travel ends with (0, 10000) to (0, 0). That is along -y, where atan2 gives -pi/2 and
  // the quarter turn brings it to 0.
  EXPECT_DOUBLE_EQ(a->GetEndDirection(), 0.0);
  // Reversed travel starts along -x, giving pi + pi/2. A line entity would report the same heading
  // as -pi/2, so the two kinds cannot be compared directly.
  EXPECT_DOUBLE_EQ(a->GetStartDirection(), 3 * kHalfPi);  // not wrapped
  EXPECT_EQ(a->GetStartGrade(), 0.0);                     // no elevations
  CHeld single{Polyline({{1, 1}})};
  // With a single vertex there is no segment to take a grade from, so the result is kNoValue and
  // not the 0.0 of a line of no length.
  EXPECT_EQ(single->GetStartGrade(), kNoValue);
  EXPECT_EQ(single->GetEndGrade(), kNoValue);
  // AddPoint keeps the extent current.
  EXPECT_EQ(a->GetExtent().left, 0);
  EXPECT_EQ(a->GetExtent().right, 10000);
  // The bottom of the extent is the largest y, not the smallest.
  EXPECT_EQ(a->GetExtent().bottom, 10000);
  CHeld withID{new CPolylineWithIDEntity(42)};
  EXPECT_EQ(withID->GetID(), 42);
  EXPECT_EQ(a->GetID(), CGraphicalEntity::kNoIdentifier);
}

TEST(PolylineEntityTest, OffsetCopies) {
  struct Case {
    bool reversed;
    int32_t offset;
    std::vector<CIntegerPoint> expected;  // in the traversal order of the original
    const char* what;
  };
  // The offset is relative to travel, so the same +100 lands at y = -100 when running along +x and
  // at y = 100 when running along -x.
  const Case cases[] = {
      {false, 100, {{0, -100}, {500, -100}, {1000, -100}}, "straight, 100 to the right"},
      {true, 100, {{1000, 100}, {500, 100}, {0, 100}}, "reversed: copy in traversal order, not reversed"},
      {false, -50, {{0, 50}, {500, 50}, {1000, 50}}, "negative: to the left"},
  };
  CHeld straight{Polyline({{0, 0}, {500, 0}, {1000, 0}})};
  for (const Case& c : cases) {
    // All cases share one polyline, so the flag has to be written on each pass and not only for
    // the reversed case.
    straight->SetReversed(c.reversed);
    CHeld copy{straight->CreateOffsetCopy(CEntityOffset{c.offset, 0, 0, 0}, kNoValue, kNoValue)};
    EXPECT_EQ(copy->GetPoints(), c.expected) << c.what;
    EXPECT_FALSE(copy->IsReversed()) << c.what;
    EXPECT_EQ(copy->GetType(), CGraphicalEntity::ePolyline) << c.what;
    // Top is the smallest y. The expected points are all level, so either end gives the value.
    EXPECT_EQ(copy->GetExtent().top, std::min(c.expected[0].y, c.expected[2].y)) << c.what;
  }
  CHeld withID{new CPolylineWithIDEntity(7)};
  withID->AddPoint({0, 0});
  withID->AddPoint({10, 0});
  CHeld idCopy{withID->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(idCopy->GetID(), CGraphicalEntity::kNoIdentifier);  // identifier not copied
}

// A polyline record: width, colour code, 17 unused bytes, vertex count, vertices.
CContainerBytes PolylineRecord(uint32_t count, int verticesWritten) {
  // The count in the header and the number of vertices written are separate arguments, so that a
  // record can promise more than it holds. Vertex i is (i, 2i), which makes the extents easy to
  // predict.
  CContainerBytes b;
  b.Byte(2).Byte(9);                          // width 2, colour code 9 -> palette 9
  for (int i = 0; i < 17; ++i) b.Byte(0xAA);  // unused
  b.U16(count);                               // vertex count
  for (int i = 0; i < verticesWritten; ++i) b.U32(static_cast<uint32_t>(i)).U32(static_cast<uint32_t>(2 * i));
  return b;
}

TEST(PolylineEntityTest, ReadRecordStatuses) {
  {
    CHeld p{new CPolylineEntity};
    CByteStream stream(PolylineRecord(25, 25).Get());
    int calls = 0;
    // The callback counts its calls and returns 0, which lets the read go on.
    ASSERT_EQ(p->ReadRecord([&calls] { return ++calls, 0; }, stream), LWKReadError::eNoError);
    // Pins how often 25 vertices poll the abort callback. A change to the polling interval shows
    // up here.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(p->GetPointCount(), 25);
    EXPECT_EQ(p->GetColour(), 9);
    EXPECT_EQ(p->GetLineWidth(), 2);
    // The last vertex is number 24, so the largest y is 2 x 24 = 48.
    EXPECT_EQ(p->GetExtent().bottom, 48);
  }
  {
    // An abort is reported as its own value.
    CHeld p{new CPolylineEntity};
    CByteStream stream(PolylineRecord(25, 25).Get());
    // The callback returns 4, yet the status is eReadAborted: a nonzero value stops the read and
    // is not passed through as the result.
    EXPECT_EQ(p->ReadRecord([] { return 4; }, stream), LWKReadError::eReadAborted);
  }
  {
    // The largest count with a few vertices behind it: a short read.
    CHeld p{new CPolylineEntity};
    CByteStream stream(PolylineRecord(65535, 3).Get());
    EXPECT_EQ(p->ReadRecord([] { return 0; }, stream), LWKReadError::eFileInvalid);
  }
  {
    CHeld p{new CPolylineEntity};
    CByteStream stream(PolylineRecord(0, 0).Get());
    // A polyline without vertices is a valid record. Its extent must then be flagged empty and not
    // be a rectangle at the origin.
    EXPECT_EQ(p->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
    EXPECT_TRUE(p->GetExtent().empty);
  }
}

TEST(PolylineEntityTest, CollectSegmentsCrossesTheCutLine) {
  // A cut line through (0, 0) along grid north, 10 m either way; a polyline crossing it twice.
  CSectionCutLine cut(0, 0, 0.0, 10.0, 1);
  // The identifier is larger than 65535, so storing it in 16 bits anywhere on the way to the
  // intersection would turn it into 4464 and fail the last check.
  CHeld p{new CPolylineWithIDEntity(70000)};
  p->AddPoint({-1000, -5000});
  p->AddPoint({1000, -5000});
  p->AddPoint({1000, 5000});
  p->AddPoint({-1000, 5000});
  p->CollectSegments(cut);
  // The edges at y = -5000 and y = 5000 each pass through x = 0. The edge between them runs
  // parallel to the cut line at x = 1000 and adds nothing.
  ASSERT_EQ(cut.GetIntersections().size(), 2u);
  EXPECT_EQ(cut.GetIntersections()[0].m_nIdentifier, 70000);
}

}  // namespace

namespace {

// A polygon record: width, colour code, fill colour code, flags, extent, vertex count, vertices.
CContainerBytes PolygonRecord(uint8_t flags, int32_t extentRight, std::vector<CIntegerPoint> ring) {
  // The right edge of the header rectangle is given separately from the ring, so a test can write
  // an extent that does not fit the vertices.
  CContainerBytes b;
  b.Byte(1)         // width
      .Byte(4)      // colour code 4 -> palette 11
      .Byte(13)     // fill colour code 13 -> palette 8
      .Byte(flags)  // bit 1: filled
      .U32(0)
      .U32(0)  // extent: left, minimum y
      .U32(static_cast<uint32_t>(extentRight))
      .U32(10)                                   // right, maximum y
      .U16(static_cast<uint32_t>(ring.size()));  // vertex count
  for (const CIntegerPoint& p : ring) b.U32(static_cast<uint32_t>(p.x)).U32(static_cast<uint32_t>(p.y));
  return b;
}

// The first vertex is repeated at the end, so four corners make five entries and the ring counts
// as closed.
const std::vector<CIntegerPoint> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

TEST(PolygonEntityTest, ReadRecordFlagsAndExtent) {
  for (uint8_t flags : {uint8_t{0x00}, uint8_t{0x02}}) {
    CHeld polygon{new CPolygonEntity};
    CByteStream stream(PolygonRecord(flags, 10, kSquare).Get());
    ASSERT_EQ(polygon->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
    EXPECT_EQ(polygon->GetColour(), 11);
    // The fill colour code is in both records, but without the flag bit it must be ignored and the
    // polygon stay unfilled.
    EXPECT_EQ(polygon->GetFillColour(), flags ? 8 : CGraphicalEntity::kNoColour);
    EXPECT_EQ(polygon->GetExtent().right, 10);
  }
  // A header rectangle that misses the vertices: the extent still covers every vertex, so an
  // avoidance polygon meets the machine's window where it really lies.
  CHeld bad{new CPolygonEntity};
  // The header claims a right edge of 10 while the vertices reach 500.
  CByteStream stream(PolygonRecord(0, 10, {{0, 0}, {500, 0}, {500, 10}, {0, 0}}).Get());
  ASSERT_EQ(bad->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(bad->GetExtent().right, 500);
  // This window starts at x = 400, so it overlaps the extent taken from the vertices but would
  // miss the header's rectangle entirely.
  EXPECT_TRUE(bad->GetOverlap(CIntegerRect::FromCorners({400, 2}, {450, 8})));
}

TEST(PolygonEntityTest, ReadStatusesKeepAbortAndOutOfMemory) {
  struct Case {
    int abortValue;
    size_t cut;  // bytes left off the end
    LWKReadError::ERR expected;
  };
  // The abort case has complete data, so only the callback can stop it. The second case loses 5
  // bytes, which cuts into the last 8-byte vertex.
  const Case cases[] = {
      {4, 0, LWKReadError::eReadAborted},
      {0, 5, LWKReadError::eFileInvalid},
      {0, 0, LWKReadError::eNoError},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = PolygonRecord(0, 10, kSquare).Get();
    bytes.resize(bytes.size() - c.cut);
    CHeld polygon{new CPolygonEntity};
    CByteStream stream(bytes);
    const int abortValue = c.abortValue;
    EXPECT_EQ(polygon->ReadRecord([abortValue] { return abortValue; }, stream), c.expected) << c.abortValue;
  }
  // A vertex block the design memory budget refuses stays out of memory.
  CScopedDesignMemoryLimit limit(16);
  CHeld polygon{new CPolygonEntity};
  CByteStream stream(PolygonRecord(0, 10, kSquare).Get());
  EXPECT_EQ(polygon->ReadRecord([] { return 0; }, stream), LWKReadError::eOutOfMemory);
}

TEST(PolygonEntityTest, WindingReversalAndPen) {
  CHeld polygon{new CPolygonEntity};
  for (const CIntegerPoint& p : kSquare) polygon->AddPoint(p);
  // Going (0, 0), (10, 0), (10, 10) turns left with y pointing up, which is counterclockwise.
  EXPECT_TRUE(polygon->IsCounterClockwise());
  polygon->ReverseVertexOrder(polygon->GetPointCount());
  EXPECT_FALSE(polygon->IsCounterClockwise());
  // The reversed ring is (0, 0), (0, 10), (10, 10), (10, 0), (0, 0). Its first and last vertices
  // are equal, so it stays closed.
  EXPECT_EQ(polygon->GetPoints()[1], (CIntegerPoint{0, 10}));
  EXPECT_TRUE(polygon->IsClosed());
  polygon->UpdateExtent();
  CHeld copy{polygon->CreateOffsetCopy(CEntityOffset{}, kNoValue, kNoValue)};
  EXPECT_EQ(copy->GetType(), CGraphicalEntity::ePolygon);
  // With a zero offset the copy must reproduce every vertex exactly, including the repeated
  // closing one.
  EXPECT_EQ(copy->GetPoints(), polygon->GetPoints());
}

}  // namespace
