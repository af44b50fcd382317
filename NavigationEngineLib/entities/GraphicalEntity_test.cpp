/*
 * Exercises the shared behaviour of CGraphicalEntity: segment distances, directions, attribute
 * access, reference counts, reading of vertex blocks, offsetting and pen selection. An abstract
 * base cannot be created, so the tests drive it through CBareEntity, whose type and attribute
 * lists can be set freely from outside. Entities are created with new and handed to CHeld, which
 * gives up the creation reference at scope end; the two lifetime tests keep raw pointers and count
 * destructor runs instead. Read tests build their input with VertexBlock and feed it through a
 * byte stream, while the drawing test compares the call logs of two recording artists.
 */
#include "NavigationEngineLib/entities/GraphicalEntity.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <thread>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// The least entity the base needs: vertices and the three attribute lists, each optional.
class CBareEntity : public CGraphicalEntity {
 public:
  // Shared by the whole test program and raised by entities of other tests too, so a test that
  // checks it must set it to 0 first.
  static inline int s_nDestroyed = 0;

  explicit CBareEntity(std::initializer_list<CIntegerPoint> points = {}) {
    for (const CIntegerPoint& p : points) AddPoint(p);
  }
  // The pen goes through the base's cache, which is what the pen test observes; it has to be
  // selected before the artist draws.
  void Draw(CForegroundArtist& artist, CDC* dc) override {
    SelectOwnPen(artist, dc);
    artist.DrawPolylineEntity(dc, *this, GetExtent());
  }
  int GetPointCount() const override { return static_cast<int>(m_vecPoints.size()); }
  // Vertices and the reversed flag must be in place before OffsetVertices runs, because the side
  // it moves to depends on the direction of travel. The type, extent and attribute lists are not
  // carried over. The caller owns the one reference of the returned copy.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double start, double end) const override {
    auto* copy = new CBareEntity;
    copy->m_vecPoints = m_vecPoints;
    copy->SetReversed(IsReversed());
    copy->OffsetVertices(offset.m_nHorizontalOffset, start, end);
    return copy;
  }
  int GetType() const override { return m_nType; }
  CIntegerRect GetExtent() const override { return m_extent; }
  // Starts again from an empty rectangle; including points in the old one could only enlarge it,
  // leaving it too big after vertices had moved.
  void UpdateExtent() override {
    m_extent = CIntegerRect{};
    for (const CIntegerPoint& p : m_vecPoints) m_extent.IncludePoint(p);
  }
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  LWKReadError::ERR ReadRecord(const EntityAbortCallback&, CSimpleStream&) override { return LWKReadError::eNoError; }
  // Goes by stored order and ignores the reversed flag; null when there are no vertices.
  const CIntegerPoint* GetEndPoint(bool first) const override {
    if (m_vecPoints.empty()) return nullptr;
    return first ? &m_vecPoints.front() : &m_vecPoints.back();
  }
  void TranslateExtent(const CIntegerPoint& offset) override { m_extent.Offset(offset.x, offset.y); }
  // A list whose flag is off reads as absent (null), which is how the base learns that the entity
  // lacks that attribute. The contents stay in the member either way.
  EntityStationList* GetStationing() override { return m_bStations ? &m_stations : nullptr; }
  const EntityStationList* GetStationing() const override { return m_bStations ? &m_stations : nullptr; }
  EntityElevationList* GetElevations() override { return m_bElevations ? &m_elevations : nullptr; }
  const EntityElevationList* GetElevations() const override { return m_bElevations ? &m_elevations : nullptr; }
  EntityCrossSlopeList* GetCrossSlopeList() override { return m_bSlopes ? &m_slopes : nullptr; }
  const EntityCrossSlopeList* GetCrossSlopeList() const override { return m_bSlopes ? &m_slopes : nullptr; }

  int m_nType = ePolyline;
  bool m_bStations = false, m_bElevations = false, m_bSlopes = false;
  EntityStationList m_stations;
  EntityElevationList m_elevations;
  EntityCrossSlopeList m_slopes;

 protected:
  // Not public, so tests cannot delete an entity or put one on the stack; it has to die through
  // Release, which keeps the destruction counts meaningful.
  ~CBareEntity() override { ++s_nDestroyed; }

 private:
  CIntegerRect m_extent;
};

// Releases the test's own reference.
struct CHeld {
  // Takes over the reference that new gives, without adding one. A CHeld must not be copied, since
  // both copies would release that same reference.
  CGraphicalEntity* m_p;
  ~CHeld() { CGraphicalEntity::Release(m_p); }
  // The cast is unchecked and holds because the tests store only CBareEntity objects here,
  // including those from its CreateOffsetCopy.
  CBareEntity* operator->() const { return static_cast<CBareEntity*>(m_p); }
};

// Records the artist calls it gets.
class CRecordingArtist : public CForegroundArtist {
 public:
  // Logs colour and width but not the DC, so expected logs read like "pen 18 1".
  void SelectPen(CDC*, int colour, int width) override {
    m_calls.push_back("pen " + std::to_string(colour) + " " + std::to_string(width));
  }
  void RestorePen(CDC*) override { m_calls.push_back("restore"); }
  void SelectBrush(CDC*, int) override {}
  void RestoreBrush(CDC*) override {}
  void SelectFont(CDC*, int) override {}
  void DrawLineEntity(CDC*, const CGraphicalEntity&) override {}
  void DrawPolylineEntity(CDC*, const CGraphicalEntity&, const CIntegerRect&) override {
    m_calls.push_back("polyline");
  }
  void DrawSmoothedPolylineEntity(CDC*, const CGraphicalEntity&) override {}
  void DrawPolygonEntity(CDC*, const CGraphicalEntity&) override {}
  void DrawArcEntity(CDC*, const CGraphicalEntity&) override {}
  void DrawPointEntity(CDC*, const CGraphicalEntity&) override {}
  void DrawTextEntity(CDC*, const CGraphicalEntity&) override {}
  int32_t GetUnitsPerPixel() const override { return 100; }
  CIntegerPoint GetViewOrigin() const override { return {}; }
  int GetViewRotation() const override { return 0; }

  std::vector<std::string> m_calls;
};

// Gives the bit pattern of a float, since the block builder writes 32-bit words.
uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(GraphicalEntityTest, SquaredDistanceToSegmentCases) {
  struct Case {
    // Both pairs are relative to the segment's start: (ax, ay) is its other end and (px, py) the
    // point measured. For {10, 0, 13, 4} the nearest place is the end (10, 0), so the result is 3
    // * 3 + 4 * 4 = 25.
    int32_t ax, ay, px, py;
    int64_t expected;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 3, 4, 25, "zero-length segment measures to its start"},
      {10, 0, 5, 3, 9, "perpendicular foot inside"},
      {10, 0, 13, 4, 25, "beyond the end measures to the end"},
      {10, 0, -3, 4, 25, "before the start measures to the start"},
      {10, 0, 10, 2, 4, "foot exactly at the end"},
      {3, 3, 0, 2, 2, "diagonal, truncated toward zero"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGraphicalEntity::SquaredDistanceToSegment(c.ax, c.ay, c.px, c.py), c.expected) << c.what;
}

TEST(GraphicalEntityTest, DistanceAcrossTheWholeRangeSaturatesBelowNoDistance) {
  // Vertices at opposite corners of the 32-bit range: the relative vector needs 33 bits.
  CHeld e{new CBareEntity{{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN + 1}}};
  // Both differences are close to 2^32, so the sum of squares is near 2^65 and does not fit in 64
  // bits. Capping one below kNoDistance keeps a very distant point distinguishable from "no
  // segment to measure".
  EXPECT_EQ(e->GetSquaredDistance({INT32_MAX, INT32_MAX}), CGraphicalEntity::kNoDistance - 1);
  CHeld diagonal{new CBareEntity{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}};
  // The segment lies on the line y = x and so passes exactly through the origin.
  EXPECT_EQ(diagonal->GetSquaredDistance({0, 0}), 0);
  // Point just off a segment that spans the range: the perpendicular case stays exact.
  CHeld horizontal{new CBareEntity{{INT32_MIN, 0}, {INT32_MAX, 0}}};
  EXPECT_EQ(horizontal->GetSquaredDistance({0, 1000}), 1000000);
  // The foot falls on the segment's end, and the square, just under 2^62, still fits without
  // capping.
  EXPECT_EQ(horizontal->GetSquaredDistance({INT32_MAX, INT32_MAX}), int64_t{INT32_MAX} * INT32_MAX);
  CHeld single{new CBareEntity{{5, 5}}};
  // One vertex makes no segment, so there is no distance at all rather than the distance to that
  // vertex.
  EXPECT_EQ(single->GetSquaredDistance({0, 0}), CGraphicalEntity::kNoDistance);
}

TEST(GraphicalEntityTest, DirectionsAndTheirReversal) {
  // Directions count from 0 at -y through pi/2 at +x and pi at +y to 3 pi/2 at -x. The start
  // direction is that of the first segment travelled, the end direction that of the last.
  CHeld e{new CBareEntity{{0, 0}, {10, 0}, {10, 10}}};
  EXPECT_DOUBLE_EQ(e->GetStartDirection(), kHalfPi);  // travel +x
  EXPECT_DOUBLE_EQ(e->GetEndDirection(), kPi);        // travel +y
  // (1, 0) is 1 away from the stored first vertex. Reversal makes (10, 10) the start, so the same
  // point is then nearer to the end.
  EXPECT_TRUE(e->IsNearerToStart({1, 0}));
  e->SetReversed(true);
  EXPECT_DOUBLE_EQ(e->GetStartDirection(), 0.0);          // travel -y
  EXPECT_DOUBLE_EQ(e->GetEndDirection(), kPi + kHalfPi);  // travel -x, not wrapped
  EXPECT_FALSE(e->IsNearerToStart({1, 0}));
  CHeld single{new CBareEntity{{1, 1}}};
  EXPECT_EQ(single->GetStartDirection(), kNoValue);
  EXPECT_EQ(single->GetEndDirection(), kNoValue);
}

TEST(GraphicalEntityTest, AttributesInTraversalOrder) {
  CHeld e{new CBareEntity{{0, 0}, {10, 0}, {20, 0}}};
  // With the lists still switched off, reads give the "no value" markers and writes are refused.
  EXPECT_EQ(e->GetElevation(0), kNoValue);
  EXPECT_FALSE(e->SetElevation(0, 1.0));
  EXPECT_EQ(e->GetStation(0), kNoValue);
  EXPECT_EQ(e->GetCrossSlopes(0).first, CGraphicalEntity::kNoCrossSlope);
  EXPECT_EQ(e->GetEndElevationValue(true), nullptr);

  e->m_bElevations = e->m_bStations = e->m_bSlopes = true;
  e->m_elevations = {10000, 20000, 30000};
  e->m_stations = {0.0, 1.0, 2.0};
  e->m_slopes = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
  ASSERT_TRUE(e->SetElevation(1, 123.45678));
  // The stored form is the elevation times 10000 with the rest cut off, not rounded: 1234567.8
  // becomes 1234567 and reads back as 123.4567.
  EXPECT_EQ(e->m_elevations[1], 1234567);
  EXPECT_DOUBLE_EQ(e->GetElevation(1), 123.4567);
  EXPECT_FALSE(e->SetElevation(3, 1.0));
  EXPECT_EQ(e->GetElevation(-1), kNoValue);

  e->SetReversed(true);
  // Indexed access follows travel, so index 0 now reaches the last stored entry, 30000, which
  // reads as 3.0. The end accessors checked below keep to stored order despite the reversal.
  EXPECT_DOUBLE_EQ(e->GetElevation(0), 3.0);
  EXPECT_DOUBLE_EQ(e->GetStation(0), 2.0);
  EXPECT_EQ(e->GetCrossSlopes(0), (EntityCrossSlope{0.5f, 0.6f}));  // the pair itself is not swapped
  EXPECT_EQ(*e->GetEndElevationValue(true), 10000);                 // stored order
  EXPECT_DOUBLE_EQ(e->GetEndStation(false), 2.0);
  EXPECT_EQ(e->GetVertexEndCrossSlopes(true), (EntityCrossSlope{0.1f, 0.2f}));
}

TEST(GraphicalEntityTest, EqualityTranslationAndColourCodes) {
  CHeld a{new CBareEntity{{0, 0}, {5, 5}}};
  CHeld b{new CBareEntity{{0, 0}, {5, 5}}};
  EXPECT_TRUE(a->IsEqual(b.m_p));
  EXPECT_FALSE(a->IsEqual(nullptr));
  // The vertices still match; a different type alone makes the entities unequal.
  b->m_nType = CGraphicalEntity::eLine;
  EXPECT_FALSE(a->IsEqual(b.m_p));
  a->UpdateExtent();
  a->Translate({100, -100});
  EXPECT_EQ(a->GetPoints()[1], (CIntegerPoint{105, -95}));
  EXPECT_EQ(a->GetExtent().left, 100);
  // Bottom is the larger y: 5 - 100 = -95.
  EXPECT_EQ(a->GetExtent().bottom, -95);

  // The position is the file code and the entry the expected colour. Codes outside 0 to 15 give 0,
  // the same as code 0.
  const int expected[] = {0, 15, 13, 16, 11, 14, 12, 2, 4, 9, 7, 10, 5, 8, 6, 1};
  for (int code = 0; code < 16; ++code) EXPECT_EQ(CGraphicalEntity::ColourFromFileCode(code), expected[code]);
  EXPECT_EQ(CGraphicalEntity::ColourFromFileCode(16), 0);
  EXPECT_EQ(CGraphicalEntity::ColourFromFileCode(-1), 0);
  EXPECT_STREQ(GetEntityReadStatusText(6), "Unsupported entity type");
  EXPECT_STREQ(GetEntityReadStatusText(4), "Read aborted");
}

TEST(GraphicalEntityTest, ReferenceCountIsFullWidth) {
  CBareEntity::s_nDestroyed = 0;
  // Held by a raw pointer because the test itself must drop the last reference and then see the
  // destructor run. Creation counts as one holder, so 20 more make 21.
  auto* e = new CBareEntity{{0, 0}};
  // Past 16 holders a 4-bit count would wrap to 0 and destroy an entity still held.
  for (int i = 0; i < 20; ++i) e->AddReference();
  EXPECT_EQ(e->GetReferenceCount(), 21u);
  for (int i = 0; i < 20; ++i) CGraphicalEntity::Release(e);
  // One reference is left after 20 releases, so the entity must still exist; the next release
  // destroys it.
  EXPECT_EQ(CBareEntity::s_nDestroyed, 0);
  CGraphicalEntity::Release(e);
  EXPECT_EQ(CBareEntity::s_nDestroyed, 1);
  // Releasing null is allowed and does nothing.
  CGraphicalEntity::Release(nullptr);
}

TEST(GraphicalEntityTest, ReversingWhileOthersCountKeepsEveryCount) {
  // The reversed flag and the count are separate atomics: flipping one loses nothing of the other.
  CBareEntity::s_nDestroyed = 0;
  auto* e = new CBareEntity{{0, 0}, {1, 1}};
  std::thread counter([e] {
    for (int i = 0; i < 20000; ++i) e->AddReference();
  });
  std::thread flipper([e] {
    for (int i = 0; i < 20000; ++i) e->SetReversed(i % 2 == 0);
  });
  // Both threads must have finished before the totals are read; a thread object destroyed unjoined
  // would also end the program.
  counter.join();
  flipper.join();
  // The creation reference plus 20000 added ones. The last flip has i = 19999, which is odd, so
  // the entity ends up not reversed.
  EXPECT_EQ(e->GetReferenceCount(), 20001u);
  EXPECT_FALSE(e->IsReversed());
  EXPECT_TRUE(e->IsConnectable());
  for (int i = 0; i < 20001; ++i) CGraphicalEntity::Release(e);
  EXPECT_EQ(CBareEntity::s_nDestroyed, 1);
}

// A vertex block: `n` vertices (x = 10 i, y = -i), each with the attributes asked for.
std::vector<uint8_t> VertexBlock(int n, bool elevation, bool slopes, bool station) {
  CContainerBytes b;
  for (int i = 0; i < n; ++i) {
    // The order of fields within a vertex must match what ReadPoints expects: x, y, elevation, the
    // two slopes, station. Negative values go in as their two's complement words.
    b.U32(static_cast<uint32_t>(10 * i)).U32(static_cast<uint32_t>(-i));  // x, y
    if (elevation) b.U32(static_cast<uint32_t>(1000 * i));                // elevation x 10000
    if (slopes) b.U32(FloatBits(0.5f)).U32(FloatBits(-0.25f));            // first, second side
    if (station) {
      const uint64_t bits = std::bit_cast<uint64_t>(1.5 * i);  // station, 64-bit float
      // The low half of the 64-bit value comes first.
      b.U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
  }
  return b.Get();
}

TEST(GraphicalEntityTest, ReadPointsWithAndWithoutLists) {
  // The three bits of the mask run through all eight combinations of optional attributes.
  for (int mask = 0; mask < 8; ++mask) {
    const bool elevation = mask & 1, slopes = mask & 2, station = mask & 4;
    CHeld e{new CBareEntity};
    EntityStationList stations;
    EntityElevationList elevations;
    EntityCrossSlopeList crossSlopes;
    CByteStream stream(VertexBlock(25, elevation, slopes, station));
    int calls = 0;
    // The callback counts its calls and returns 0, which lets the read go on. A null list tells
    // ReadPoints that the block has no such field, so the lists passed must agree with the block's
    // layout.
    const auto status = e->ReadPoints([&calls] { return ++calls, 0; }, stream, 25, station ? &stations : nullptr,
                                      elevation ? &elevations : nullptr, slopes ? &crossSlopes : nullptr);
    ASSERT_EQ(status, LWKReadError::eNoError) << mask;
    // Without lists after 10, 20 and 25 vertices; with lists before vertices 0, 11 and 22.
    EXPECT_EQ(calls, 3) << mask;
    ASSERT_EQ(e->GetPoints().size(), 25u);
    EXPECT_EQ(e->GetPoints()[24], (CIntegerPoint{240, -24}));
    if (elevation) {
      EXPECT_EQ(elevations.at(24), 24000);
    }
    if (slopes) {
      EXPECT_EQ(crossSlopes.at(3), (EntityCrossSlope{0.5f, -0.25f}));
    }
    if (station) {
      EXPECT_DOUBLE_EQ(stations.at(24), 36.0);
    }
    // Exactly the block is consumed, no more and no less. With all attributes a vertex takes 8 + 4
    // + 8 + 8 = 28 bytes, so 25 vertices take 700.
    EXPECT_EQ(stream.GetBytesRead(), VertexBlock(25, elevation, slopes, station).size());
  }
}

TEST(GraphicalEntityTest, ReadPointsStatuses) {
  EntityElevationList elevations;
  // Each status is checked with and without a list, as the two ways of reading consult the
  // callback at different vertices.
  for (bool withList : {false, true}) {
    {
      // The abort callback's value comes back at once.
      CHeld e{new CBareEntity};
      CByteStream stream(VertexBlock(25, withList, false, false));
      int calls = 0;
      // The second call returns 4, the value of eReadAborted. A full read of 25 vertices would
      // make three calls, so a count of 2 shows that reading stopped there.
      EXPECT_EQ(e->ReadPoints([&calls] { return ++calls == 2 ? 4 : 0; }, stream, 25, nullptr,
                              withList ? &elevations : nullptr, nullptr),
                LWKReadError::eReadAborted);
      EXPECT_EQ(calls, 2);
    }
    {
      // A count far beyond what the stream holds: a short read, nothing allocated for the count.
      CHeld e{new CBareEntity};
      CByteStream stream(VertexBlock(3, withList, false, false));
      EXPECT_EQ(e->ReadPoints([] { return 0; }, stream, 10000000, nullptr, withList ? &elevations : nullptr, nullptr),
                LWKReadError::eFileInvalid);
      // Storage has to grow with the vertices really read, not with the ten million claimed.
      EXPECT_LE(e->GetPoints().capacity(), 64u);
    }
    {
      CHeld e{new CBareEntity};
      CByteStream stream(VertexBlock(3, withList, false, false));
      // A negative count is invalid even though the stream holds readable vertices.
      EXPECT_EQ(e->ReadPoints([] { return 0; }, stream, -1, nullptr, withList ? &elevations : nullptr, nullptr),
                LWKReadError::eFileInvalid);
    }
  }
  // A count the design memory budget cannot take is out of memory.
  CScopedDesignMemoryLimit limit(1000);
  CHeld e{new CBareEntity};
  // The stream does hold all 200 vertices, so the failure can only come from the memory limit and
  // not from a short read.
  CByteStream stream(VertexBlock(200, false, false, false));
  EXPECT_EQ(e->ReadPoints([] { return 0; }, stream, 200, nullptr, nullptr, nullptr), LWKReadError::eOutOfMemory);
}

TEST(GraphicalEntityTest, OffsetVerticesMovesJointsAlongTheMeanDirection) {
  // An L: +x then +y. Offset 10 to the right of travel.
  CHeld e{new CBareEntity{{0, 0}, {100, 0}, {100, 100}}};
  // Passing kNoValue for both directions makes the end vertices move square to their own segments.
  CHeld copy{e->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, kNoValue, kNoValue)};
  const auto& p = copy->GetPoints();
  EXPECT_EQ(p[0], (CIntegerPoint{0, -10}));   // right of +x is -y
  EXPECT_EQ(p[1], (CIntegerPoint{109, -9}));  // trunc(10 / cos 45 deg) = 14 along the bisector
  EXPECT_EQ(p[2], (CIntegerPoint{110, 100}));
  // Reversed: the offset is to the right of reversed travel, i.e. the other side.
  e->SetReversed(true);
  CHeld reversed{e->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, kNoValue, kNoValue)};
  // The copy keeps stored order, so entry 0 is still the vertex at the origin. Reversed travel
  // there runs along -x, whose right-hand side is +y.
  EXPECT_EQ(reversed->GetPoints()[0], (CIntegerPoint{0, 10}));
  EXPECT_EQ(reversed->GetPoints()[2], (CIntegerPoint{90, 100}));
  // A given end direction bends the last vertex's move.
  e->SetReversed(false);
  // The last segment runs along +y and the given direction is +x, so the vertex is treated like a
  // joint: 14 along the bisector is about (9.9, -9.9), cut to (9, -9), which gives (109, 91).
  CHeld bent{e->CreateOffsetCopy(CEntityOffset{10, 0, 0, 0}, kNoValue, kHalfPi)};
  EXPECT_EQ(bent->GetPoints()[2], (CIntegerPoint{109, 91}));
}

TEST(GraphicalEntityTest, PenCacheReselectsOnlyOnChange) {
  CRecordingArtist first, second;
  CDC* dc = reinterpret_cast<CDC*>(&first);  // only compared, never used
  CHeld a{new CBareEntity{{0, 0}, {1, 1}}};
  CGraphicalEntity::BeginEntityDrawing();
  a->Draw(first, dc);
  a->Draw(second, dc);  // same DC, colour and width: no reselection, whatever the artist
  // The mark changes the pen the entity asks for from colour 18, width 1 to colour 9, width 2, so
  // the cached pen no longer fits.
  a->SetUsageMark(CGraphicalEntity::kMarkedListColour);
  a->Draw(second, dc);
  CGraphicalEntity::EndEntityDrawing();
  // The first artist selected the first pen and the second artist the other, and each log holds
  // one restore for its own selection.
  EXPECT_EQ(first.m_calls, (std::vector<std::string>{"pen 18 1", "polyline", "restore"}));
  EXPECT_EQ(second.m_calls, (std::vector<std::string>{"polyline", "pen 9 2", "polyline", "restore"}));
}

}  // namespace
