/*
 * Tests the DXF drawing reader by writing small drawings to a temporary root, reading them into an
 * entity store and checking the result code, the origin and the entities. Integer units are a
 * ten-thousandth of a metre, counted from an origin of whole metres. The face tests read the same
 * bytes twice, once with faces grouped and once through CPolylineFacesReader, and take the second
 * store as the oracle for drawing, searching and marking. Further tests cover the header's unit,
 * points that are not finite, the memory budget and a missing file, and the last compares a drawn
 * site plan with a stored image.
 */
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/FaceGroupEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/testing/DeviceContextArtist.h"
#include "NavigationEngineLib/testing/DxfExpectedLines.h"
#include "NavigationEngineLib/testing/PolylineFacesReader.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace Plimvar {
namespace {

// Fixture that turns DXF text into a filled store. The text helpers return code and value lines in
// turn, so that their results can be joined before Entities wraps them into a drawing.
class KelvorDrawingDXFReaderTest : public host::testing::CTempRootTest {
 protected:
  // What is left of a read once its reader is gone. The store sits behind a pointer, so it keeps
  // its address when the result is returned or moved.
  struct SRead {
    // 0 is success; otherwise one of the reader's error codes.
    uint32_t code = 0;
    std::unique_ptr<CGraphicalEntityStore> store;
    CIntegerSpace space;
  };

  // Units is the display unit's code, 1 for metres, and has to be set before the read because
  // points are converted while the file is read. The reader ends with this call, so its integer
  // space is copied out; the store may hold entities even when code is not 0.
  SRead Read(const std::string& bytes, int units = 1) {
    WriteHost("drawing.dxf", bytes);
    SRead result;
    result.store = std::make_unique<CGraphicalEntityStore>(0, true);
    CKelvorDrawingDXFReader reader(*result.store, "\\drawing.dxf", 4096);
    reader.SetDistanceUnits(units);
    result.code = reader.ReadDrawingFile();
    result.space = reader.GetIntegerSpace();
    return result;
  }

  // Whatever is passed as tables goes in front of the ENTITIES section unchanged; it may be empty.
  // Each element of groups becomes one line, so codes and values must alternate.
  static std::string Entities(const std::string& tables, const std::vector<std::string>& groups) {
    std::string text = tables + "0\nSECTION\n2\nENTITIES\n";
    for (const std::string& group : groups) text += group + "\n";
    return text + "0\nENDSEC\n0\nEOF\n";
  }
  // Gives no heights (groups 30 and 31). std::to_string writes six decimals, so 1000.7 goes into
  // the file as "1000.700000".
  static std::vector<std::string> Line(const char* layer, double x0, double y0, double x1, double y1) {
    return {"0",  "LINE",
            "8",  layer,
            "10", std::to_string(x0),
            "20", std::to_string(y0),
            "11", std::to_string(x1),
            "21", std::to_string(y1)};
  }
  // Collects the store's entities through a query square that reaches 2147483647 units from the
  // origin. The pointers are borrowed and must not be used after the store is gone; their order is
  // the store's own, so callers take front() when one entity is expected and otherwise go through
  // them all.
  static std::vector<CGraphicalEntity*> All(CGraphicalEntityStore& store) {
    std::vector<CGraphicalEntity*> all;
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(store.Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
    for (CGraphicalEntity* e = nullptr; it->Next(e);) all.push_back(e);
    return all;
  }
};

// Covers the conversion to integer units together with the cases in which a line gives no entity.
TEST_F(KelvorDrawingDXFReaderTest, PointsAreConvertedIntoTheStoresIntegerSpace) {
  // A negative colour number, here -3, marks the layer as switched off. Layer "A" of the cases is
  // not in this table, so the reader enters it as visible.
  const std::string off =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nOff\n70\n0\n62\n-3\n6\n"
      "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
  struct SCase {
    const char* name;
    std::vector<std::string> groups;
    int units;
    uint32_t code;
    size_t entities;
    CIntegerPoint origin;       // whole metres
    CIntegerPoint secondPoint;  // of the first line, integer units
  };
  // Takes the first list by value, so the caller's list is not changed.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // In the first case the origin is cut to (1000, 2000) and the second point lies 10.7 m and 0.2 m
  // from it, which gives (107000, 2000). Ten international feet are 3.048 m, or 30480 units. In
  // the last case 300000 m would be 3000000000 units, more than 32 bits hold; the read stops
  // there, so the valid second line is not drawn, though the first point has already set the
  // origin.
  const SCase cases[] = {
      {"metres, origin at the first point",
       Line("A", 1000.7, 2000.2, 1010.7, 2000.2),
       1,
       0,
       1,
       {1000, 2000},
       {107000, 2000}},
      {"international feet", Line("A", 0, 0, 10, 0), 2, 0, 1, {0, 0}, {30480, 0}},
      {"a line of one point is left out",
       join(Line("A", 5, 5, 5, 5), Line("A", 5, 5, 6, 5)),
       1,
       0,
       1,
       {5, 5},
       {10000, 0}},
      {"layers compare without case", join(Line("OFF", 0, 0, 1, 0), Line("off", 0, 0, 2, 0)), 1, 0, 0, {0, 0}, {}},
      {"a point outside the space ends the read",
       join(Line("A", 0, 0, 300000, 0), Line("A", 0, 0, 1, 0)),
       1,
       kDxfPointOutsideSpace,
       0,
       {0, 0},
       {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SRead result = Read(Entities(off, c.groups), c.units);
    EXPECT_EQ(c.code, result.code);
    // Fatal, because the steps below take the first entity of the store.
    ASSERT_EQ(c.entities, result.store->GetCount());
    EXPECT_EQ(c.origin.x, result.space.GetOriginX());
    EXPECT_EQ(c.origin.y, result.space.GetOriginY());
    // Without an entity front() would be called on an empty vector.
    if (c.entities == 0) continue;
    const CGraphicalEntity* line = All(*result.store).front();
    // The type must be settled before the static_cast, which checks nothing itself.
    ASSERT_EQ(CGraphicalEntity::eLine, line->GetType());
    EXPECT_EQ(c.secondPoint, static_cast<const CLineEntity*>(line)->GetPoints()[1]);
  }
  // A coordinate that is no number has to fail the read; which error code it gives is left open.
  EXPECT_NE(0u, Read("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n0\nENDSEC\n0\nEOF\n").code);
}

// The primitives as the drawing reader calls them, for points no DXF text spells directly (a
// block transform can still make them).
class CPrimitiveReader : public CKelvorDrawingDXFReader {
 public:
  using CKelvorDrawingDXFReader::CKelvorDrawingDXFReader;
  using CKelvorDrawingDXFReader::DrawCircle;
  using CKelvorDrawingDXFReader::DrawLine;
  using CKelvorDrawingDXFReader::DrawPoint;
  using CKelvorDrawingDXFReader::DrawPolyline;
};

// A drawing whose header names its unit is read in that unit whatever the display unit; one that
// names none, or a unit without a distance code, is read in the display unit.
TEST_F(KelvorDrawingDXFReaderTest, TheUnitTheHeaderNamesWinsOverTheDisplayUnit) {
  // The expected origin shows which unit was used, because the same coordinates land on different
  // whole metres.
  struct SCase {
    const char* header;  // the $INSUNITS group's value, or none
    int displayUnits;
    CIntegerPoint origin;  // whole metres of the point (3048, 6096)
  };
  // 3048 feet are 929.03 m and 6096 feet 1858.06 m, cut to 929 and 1858. The two kinds of foot
  // differ by about 2 mm at this distance, so they share one expected origin. As centimetres the
  // point is at 30.48 m and 60.96 m, cut, not rounded, to 30 and 60.
  const SCase cases[] = {
      {nullptr, 1, {3048, 6096}},  // no unit named: the display unit, metres
      {nullptr, 2, {929, 1858}},   // and feet
      {"6", 2, {3048, 6096}},      // metres, shown in feet
      {"6", 0, {3048, 6096}},      // metres, shown in US survey feet
      {"2", 1, {929, 1858}},       // feet, shown in metres
      {"21", 1, {929, 1858}},      // US survey feet
      {"5", 1, {30, 60}},          // centimetres
      {"0", 2, {929, 1858}},       // unitless: the display unit
      {"4", 1, {3048, 6096}},      // millimetres have no distance code: the display unit
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.header ? c.header : "none") + " shown in " + std::to_string(c.displayUnits));
    std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n";
    // Group 70 carries the value; ReadHeaderVariable reads it and looks the number up among the
    // units that have a distance code.
    if (c.header) header += std::string("9\n$INSUNITS\n70\n") + c.header + "\n";
    // A variable after the unit makes the reader go on from the group that ReadHeaderVariable has
    // just consumed.
    header += "9\n$PDMODE\n70\n3\n0\nENDSEC\n";
    // The line's ends differ, since a line of one point would be left out and its conversion would
    // set no origin.
    const SRead read = Read(header + Entities("", Line("0", 3048, 6096, 3049, 6097)), c.displayUnits);
    ASSERT_EQ(0u, read.code);
    EXPECT_EQ(1u, read.store->GetCount());
    EXPECT_EQ(c.origin.x, read.space.GetOriginX());
    EXPECT_EQ(c.origin.y, read.space.GetOriginY());
  }
}

TEST_F(KelvorDrawingDXFReaderTest, APointThatIsNotFiniteFailsItsEntity) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Each case has at least one coordinate that is not finite in x or y, the two that ToInteger
  // tests.
  const CDxfPoint bad[] = {{kNaN, 0, 0}, {0, kNaN, 0}, {kInf, 0, 0}, {0, -kInf, 0}, {kNaN, kNaN, 0}};
  for (const CDxfPoint& point : bad) {
    SCOPED_TRACE(std::to_string(point.x) + " " + std::to_string(point.y));
    CGraphicalEntityStore store(0, true);
    // No file is needed: the primitives are called directly and ReadDrawingFile is not.
    CPrimitiveReader reader(store, nullptr, 4096);
    const CDxfPoint good{10, 20, 0};
    // The good point comes first, so the polyline fails after part of it has been converted.
    // DrawPolyline converts all its points before it makes the entity, so nothing is left over.
    const CDxfPoint pair[] = {good, point};
    // As the first point (it would set the origin) and after a good one.
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawPoint(point, 1));
    // The bad end is converted first here and fails before an origin is set. In the next call the
    // good end goes first and sets the origin to (10, 20), although the line itself then fails.
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawLine(point, good, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawLine(good, point, 1));
    // The bad point is the one on the circle; the centre, which is converted first, is good.
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawCircle(point, good, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawPolyline(2, pair, 1));
    EXPECT_EQ(0u, store.GetCount()) << "nothing is drawn";
    // ToInteger reads x and y alone, so a height that is not a number does no harm. The point is
    // cut to the same origin (10, 20) that the failed line has set.
    EXPECT_EQ(0u, reader.DrawPoint({10.5, 20.5, kNaN}, 1)) << "the height is not kept";
    EXPECT_EQ(10, reader.GetIntegerSpace().GetOriginX());
    EXPECT_EQ(20, reader.GetIntegerSpace().GetOriginY());
  }
}

TEST_F(KelvorDrawingDXFReaderTest, EntitiesBeyondTheDesignMemoryBudgetEndTheReadAsOutOfMemory) {
  std::vector<std::string> groups;
  for (int i = 0; i < 50; ++i) {
    // Upright lines of 1 m at different x, so none is dropped as a line of one point.
    const std::vector<std::string> line = Line("A", i, 0, i, 1);
    groups.insert(groups.end(), line.begin(), line.end());
  }
  // The budget's use is counted for the whole program, so the limit and the final check are
  // relative to what is in use now.
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  // Declared outside the block so that the store outlives the reader and the limit.
  SRead result;
  {
    // A line is charged at least 192 bytes, so 1000 bytes cannot hold six lines, and fifty would
    // need 9600 or more. The read has to stop part of the way.
    CScopedDesignMemoryLimit limit(before + 1000);
    WriteHost("drawing.dxf", Entities("", groups));
    result.store = std::make_unique<CGraphicalEntityStore>(0, true);
    // The reader is made here and not through Read, because IsOutOfMemory has to be asked before
    // it ends.
    CKelvorDrawingDXFReader reader(*result.store, "\\drawing.dxf", 4096);
    EXPECT_EQ(kDxfOutOfMemory, reader.ReadDrawingFile());
    EXPECT_TRUE(reader.IsOutOfMemory());
    // Entities made before the refused charge stay in the store; the refused one is released and
    // not added.
    EXPECT_GT(result.store->GetCount(), 0u);
    EXPECT_LT(result.store->GetCount(), 50u);
  }
  // The store still holds its lines here. Their charge belonged to the reader, and nobody took it
  // over with TakeEntityCharge.
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed()) << "the reader's charge ends with it";
}

// Records what a store draws: each polyline's pen and points.
class CRecordingArtist : public CForegroundArtist {
 public:
  using CDrawn = std::tuple<int, int, std::vector<CIntegerPoint>>;  // colour, width, points

  // Kept until the next pen is selected. Record pairs an entity with the latest pen, so a pen
  // selected after its entity would show up as a wrong colour or width.
  void SelectPen(CDC*, int colour, int width) override { m_pen = {colour, width}; }
  void RestorePen(CDC*) override {}
  void SelectBrush(CDC*, int) override {}
  void RestoreBrush(CDC*) override {}
  void SelectFont(CDC*, int) override {}
  void DrawLineEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  // The extent handed over has to be the entity's own; its left and bottom are compared.
  void DrawPolylineEntity(CDC*, const CGraphicalEntity& entity, const CIntegerRect& extent) override {
    EXPECT_EQ(entity.GetExtent().left, extent.left);
    EXPECT_EQ(entity.GetExtent().bottom, extent.bottom);
    Record(entity);
  }
  void DrawSmoothedPolylineEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  void DrawPolygonEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  void DrawArcEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  void DrawPointEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  void DrawTextEntity(CDC*, const CGraphicalEntity& entity) override { Record(entity); }
  // A fixed scale, origin and rotation, so that two stores drawn through this artist get the same
  // view.
  int32_t GetUnitsPerPixel() const override { return 1000; }
  CIntegerPoint GetViewOrigin() const override { return {}; }
  int GetViewRotation() const override { return 0; }

  // In a fixed order: a store's order of entities is its own.
  std::vector<CDrawn> Sorted() const {
    std::vector<CDrawn> sorted = m_drawn;
    std::sort(sorted.begin(), sorted.end(), [](const CDrawn& a, const CDrawn& b) {
      // The key is the colour, the width and then x and y of each point, compared in that order.
      // It holds everything a CDrawn holds, so entries with equal keys are equal and their order
      // cannot matter.
      auto key = [](const CDrawn& d) {
        std::vector<int64_t> k{std::get<0>(d), std::get<1>(d)};
        for (const CIntegerPoint& p : std::get<2>(d)) k.insert(k.end(), {p.x, p.y});
        return k;
      };
      return key(a) < key(b);
    });
    return sorted;
  }

 private:
  // The points are copied into the record, which therefore does not depend on the entity
  // afterwards.
  void Record(const CGraphicalEntity& entity) { m_drawn.emplace_back(m_pen.first, m_pen.second, entity.GetPoints()); }

  // Colour and width of -1 show that nothing has selected a pen yet.
  std::pair<int, int> m_pen{-1, -1};
  std::vector<CDrawn> m_drawn;
};

// Fixture for 3D faces: it builds a mesh drawing, reads it with a chosen reader and records what
// the store draws.
class KelvorDrawingDXFReaderFacesTest : public KelvorDrawingDXFReaderTest {
 protected:
  // Takes three or four corners; for three, the groups of a fourth are simply not written. The
  // colour is given on the face itself in group 62.
  static std::vector<std::string> Face(const char* layer, int colour, std::vector<CDxfPoint> corners) {
    std::vector<std::string> groups{"0", "3DFACE", "8", layer, "62", std::to_string(colour)};
    for (size_t i = 0; i < corners.size(); ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        // The tens digit names the axis and the units digit the corner: corner 2 has its x in
        // group 12, its y in 22 and its z in 32.
        groups.push_back(std::to_string(10 * (axis + 1) + static_cast<int>(i)));
        groups.push_back(std::to_string(axis == 0 ? corners[i].x : axis == 1 ? corners[i].y : corners[i].z));
      }
    }
    return groups;
  }

  // A row of unit squares split into triangles along x from (x0, y), then a quadrilateral and
  // a line, some of the triangles in a second colour.
  static std::string Drawing(int squares, double x0 = 100, double y = 200) {
    std::vector<std::string> groups;
    auto add = [&groups](const std::vector<std::string>& more) {
      groups.insert(groups.end(), more.begin(), more.end());
    };
    for (int i = 0; i < squares; ++i) {
      const double x = x0 + i;
      // Each tenth square, at i = 9, 19 and so on, has colour 3. The change of colour ends a
      // group, because a face group has one colour.
      const int colour = i % 10 == 9 ? 3 : 1;
      // The two triangles of a square share its diagonal, and neighbouring squares share an
      // upright edge. The first corner of the first triangle, (x0, y), is the point that sets the
      // origin.
      add(Face("MESH", colour, {{x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 2}}));
      add(Face("MESH", colour, {{x, y, 1}, {x + 1, y + 1, 2}, {x, y + 1, 2}}));
    }
    // Lies 2 to 3 units below the row in a colour of its own, so it cannot join the last group of
    // triangles.
    add(Face("PAD", 5, {{x0, y - 3, 0}, {x0 + 2, y - 3, 0}, {x0 + 2, y - 2, 0}, {x0, y - 2, 0}}));
    // Adding a line does not close a face group, so the quadrilateral's group is still being
    // filled here and reaches the store at the end of ReadDrawingFile.
    add(Line("PAD", x0, y - 5, x0 + 4, y - 5));
    return Entities("", groups);
  }

  // Reader is the grouping reader or the one that makes a polyline of each face; both get the same
  // file name, store settings and buffer size, so the results differ by the reader alone.
  template <class Reader>
  SRead ReadWith(const std::string& bytes) {
    WriteHost("drawing.dxf", bytes);
    SRead result;
    result.store = std::make_unique<CGraphicalEntityStore>(0, false);
    Reader reader(*result.store, "\\drawing.dxf", 4096);
    result.code = reader.ReadDrawingFile();
    result.space = reader.GetIntegerSpace();
    // Taken while the reader still exists. The next ReadWith overwrites it, so a test has to check
    // it before reading again.
    m_nFaces = reader.GetEntityCount();
    return result;
  }

  // Draws the whole plane into a recorder and gives the result sorted, so that stores that keep
  // their entities in different orders can be compared. The recorder ignores the device context,
  // so an empty one will do.
  static std::vector<CRecordingArtist::CDrawn> DrawnBy(CGraphicalEntityStore& store) {
    CRecordingArtist artist;
    CDC dc;
    store.Draw(CIntegerRect::FromCentre({0, 0}, CGraphicalEntityStore::kWholePlane), artist, &dc);
    return artist.Sorted();
  }

  // The entity count of the latest ReadWith: faces and the other primitives together.
  uint64_t m_nFaces = 0;
};

TEST_F(KelvorDrawingDXFReaderFacesTest, FacesAreHeldInGroupsAndDrawnAsTheirPolylines) {
  SRead groups = ReadWith<CKelvorDrawingDXFReader>(Drawing(100));
  ASSERT_EQ(0u, groups.code);
  // Two triangles for each of 100 squares, the quadrilateral and the line: 200 + 1 + 1.
  EXPECT_EQ(202u, m_nFaces) << "every face counts as an entity drawn, and the line";
  SRead polylines = ReadWith<CPolylineFacesReader>(Drawing(100));
  ASSERT_EQ(0u, polylines.code);
  EXPECT_EQ(202u, polylines.store->GetCount());
  // DrawFace converts the corners in the order of the polyline, so both readers must take the same
  // first point as origin.
  EXPECT_EQ(groups.space.GetOriginX(), polylines.space.GetOriginX());
  EXPECT_EQ(groups.space.GetOriginY(), polylines.space.GetOriginY());

  // 200 triangles in runs of one colour (18 of colour 1, 2 of colour 3) and groups of at most
  // 64 faces, the quadrilateral in a group of its own, and the line.
  size_t faces = 0, largest = 0;
  for (CGraphicalEntity* entity : All(*groups.store)) {
    // The line is in the store as well and has to be passed over before the cast.
    if (entity->GetType() != CGraphicalEntity::eFaceGroup) continue;
    const auto* group = static_cast<const CFaceGroupEntity*>(entity);
    faces += static_cast<size_t>(group->GetFaceCount());
    largest = std::max(largest, static_cast<size_t>(group->GetFaceCount()));
  }
  // The 200 triangles and the quadrilateral; the line is no face.
  EXPECT_EQ(201u, faces);
  EXPECT_LE(largest, static_cast<size_t>(CFaceGroupEntity::kMaxFaces));
  // Ten runs of each colour, the quadrilateral's group and the line make 22 entities, against 202
  // when each face is its own polyline.
  EXPECT_LT(groups.store->GetCount(), 40u);
  EXPECT_EQ(polylines.store->GetExtents().left, groups.store->GetExtents().left);
  EXPECT_EQ(polylines.store->GetExtents().bottom, groups.store->GetExtents().bottom);

  // Drawing takes the groups apart again: the recorder has to receive 202 separate entities, not
  // one for each group.
  const auto drawn = DrawnBy(*groups.store);
  EXPECT_EQ(202u, drawn.size());
  EXPECT_EQ(DrawnBy(*polylines.store), drawn) << "the same polylines in the same pens";
}

TEST_F(KelvorDrawingDXFReaderFacesTest, ASearchHandsOutTheNearestFaceAsItsOwnPolyline) {
  // With 40 squares the row is 400000 units long and 10000 high, and the test points are placed
  // against those measures.
  SRead groups = ReadWith<CKelvorDrawingDXFReader>(Drawing(40));
  SRead polylines = ReadWith<CPolylineFacesReader>(Drawing(40));
  ASSERT_EQ(0u, groups.code);
  // Points in integer units (origin 100, 200, the first face's first corner) each nearest one
  // face's edge that no other face shares: the bottom and the top of the row, inside the
  // quadrilateral; then near the line, and far off the row's top left corner.
  const CIntegerPoint points[] = {{53000, 500}, {206000, 9700}, {12000, -25000}, {1000, -49000}, {-300000, 200000}};
  for (const CIntegerPoint& point : points) {
    SCOPED_TRACE(std::to_string(point.x) + " " + std::to_string(point.y));
    // Starting from -1 shows a distance that a search did not write.
    double expected = -1, distance = -1;
    // Both searches write to this index. The grouped store is searched last, so the value carried
    // on belongs to that store.
    int index = -1;
    CGraphicalEntity* oracle =
        polylines.store->FindNearestEntity(point, &expected, &index, CGraphicalEntityStore::kWholePlane, nullptr, 0);
    CGraphicalEntity* found =
        groups.store->FindNearestEntity(point, &distance, &index, CGraphicalEntityStore::kWholePlane, nullptr, 0);
    ASSERT_NE(nullptr, oracle);
    ASSERT_NE(nullptr, found);
    // Compared exactly, without a tolerance: grouping must not change a distance at all.
    EXPECT_EQ(expected, distance);
    // For a face the type must be that of the oracle's polyline, so the search may not hand out
    // the group.
    EXPECT_EQ(oracle->GetType(), found->GetType());
    EXPECT_EQ(oracle->GetColour(), found->GetColour());
    EXPECT_EQ(oracle->GetPoints(), found->GetPoints());
    // The face is made once: a second search, from another point near it, finds the same one.
    const CIntegerPoint near{point.x + 1, point.y};
    // Compares pointers, not contents. It also writes the index again, which the next check uses
    // with the same point.
    EXPECT_EQ(found,
              groups.store->FindNearestEntity(near, &distance, &index, CGraphicalEntityStore::kWholePlane, nullptr, 0));
    EXPECT_EQ(found, groups.store->GetNthEntityNear(index, near, CGraphicalEntityStore::kWholePlane));
  }
}

TEST_F(KelvorDrawingDXFReaderFacesTest, AFaceInAGuidableListIsDrawnInItsMark) {
  SRead groups = ReadWith<CKelvorDrawingDXFReader>(Drawing(40));
  SRead polylines = ReadWith<CPolylineFacesReader>(Drawing(40));
  // 5.3 m along the row and 0.05 m above its bottom edge, so the nearest edge belongs to a single
  // triangle.
  const CIntegerPoint point{53000, 500};
  std::unique_ptr<CGuidableGraphicalEntityList> list(
      groups.store->BuildGuidableList(point, -1, CGraphicalEntityStore::kWholePlane, false, nullptr));
  std::unique_ptr<CGuidableGraphicalEntityList> oracle(
      polylines.store->BuildGuidableList(point, -1, CGraphicalEntityStore::kWholePlane, false, nullptr));
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, oracle);
  // Fatal, because front() of both lists is read next.
  ASSERT_EQ(oracle->GetMembers().size(), list->GetMembers().size());
  EXPECT_EQ(oracle->GetMembers().front()->GetPoints(), list->GetMembers().front()->GetPoints());
  // Both lists are still held while the stores are drawn, and the pen is part of the comparison: a
  // mark on the wrong face, or on a whole group, would make the records differ.
  EXPECT_EQ(DrawnBy(*polylines.store), DrawnBy(*groups.store)) << "the marked face in its mark, the others as before";
}

TEST_F(KelvorDrawingDXFReaderFacesTest, FacesBeyondTheDesignMemoryBudgetEndTheReadAsOutOfMemory) {
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  {
    // The mesh has 20 runs of one colour, each needing a group of its own. At 192 bytes a group
    // that is 3840 bytes before any corner is counted, so 2000 must run out.
    CScopedDesignMemoryLimit limit(before + 2000);
    SRead result = ReadWith<CKelvorDrawingDXFReader>(Drawing(100));
    EXPECT_EQ(kDxfOutOfMemory, result.code);
    // The group being filled when the budget refuses is still handed to the store by
    // CloseFaceGroup, so its faces are not lost.
    EXPECT_GT(result.store->GetCount(), 0u) << "the faces read before stay";
  }
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed());
}

TEST_F(KelvorDrawingDXFReaderTest, AFileThatCannotBeOpenedIsAReadFailure) {
  CGraphicalEntityStore store(0, true);
  CKelvorDrawingDXFReader reader(store, "\\absent.dxf", 4096);
  // ReadDrawingFile tests for an open file before it reads the header, and gives its own failure
  // code in place of the parser's.
  EXPECT_EQ(kDxfReadFailure, reader.ReadDrawingFile());
  // The flag stays clear, so a caller can tell a missing file from a full budget.
  EXPECT_FALSE(reader.IsOutOfMemory());
}

TEST_F(KelvorDrawingDXFReaderTest, SitePlanDrawnThroughTheCanvasUnionMatchesTheReferenceImage) {
  // At 2000 units a pixel the picture covers 480000 by 320000 units, or 48 m by 32 m.
  constexpr int kWidth = 240;
  constexpr int kHeight = 160;
  constexpr int32_t kUnitsPerPixel = 2000;  // 0.2 m a pixel
  SRead result = Read(testing::DxfTestdata("site-plan.dxf"));
  ASSERT_EQ(0u, result.code);
  // The boundary, the kerb (two runs and an arc between), the pad, an arc, four trees of three
  // entities, a point and a label; the line on the switched-off layer is left out.
  EXPECT_EQ(20u, result.store->GetCount());
  // Fatal, because the view below is given in units from this origin; with another one the picture
  // would be shifted.
  ASSERT_EQ(1002, result.space.GetOriginX());
  ASSERT_EQ(2002, result.space.GetOriginY());

  host::testing::CScreenSizeForTest screenSize(kWidth, kHeight);
  CDC window;
  window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
  {
    // The canvas is given the window's address, so it is kept in a block that ends before the
    // window's handle is detached.
    CCanvasUnion canvas(&window, CRect(0, 0, kWidth, kHeight));
    canvas.Render();
    // The view's top left at (1000, 2033): 2 m west and 31 m north of the origin.
    const CIntegerPoint topLeft{-20000, 310000};
    CDeviceContextArtist renderer(kUnitsPerPixel, topLeft);
    // World y grows upwards, so the lower edge is the top less the height: 310000 - 160 * 2000 =
    // -10000. The right edge is -20000 + 240 * 2000 = 460000.
    canvas.DrawEntityStore(renderer, result.store.get(),
                           CIntegerRect::FromCorners({topLeft.x, topLeft.y - kHeight * kUnitsPerPixel},
                                                     {topLeft.x + kWidth * kUnitsPerPixel, topLeft.y}));
    // The renderer finishes on the background context before the canvas is rendered again and
    // presented.
    renderer.Finish(&canvas.GetBackgroundDC());
    canvas.Render();
    canvas.Present();
  }
  // Detach takes the handle out of window, which then no longer holds it when it is destroyed at
  // the end of the test.
  host::DeleteScreenDC(window.Detach());
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/site-plan.png");
}

}  // namespace
}  // namespace Plimvar
