/*
 * Loads TIN files through CTINFileReader into a CTINModel and checks the surface, the lines logged
 * and the design memory left charged. A test takes its bytes from a fixture or from TINFileBytes,
 * patches them in place with Put at offsets read from the file's own header, and hands them to
 * Load. Load writes them as a file and makes the reader's calls in the order they need: header,
 * extents, vertices, triangles. Good surfaces are compared with triangles worked out by scipy, and
 * bad files with the log line they must give. A CTraceCapture has to exist before the Load whose
 * lines it is to hold.
 */
#include "NavigationEngineLib/surface/TINFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "NavigationEngineLib/testing/TINBuilder.h"
#include "NavigationEngineLib/testing/TINFileBytes.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

// A fixture that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/" + name, std::ios::binary);
  // Stream buffer iterators take the bytes as they are; formatted reading would skip those that
  // look like white space.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct CTarget {
  double m_dX, m_dY;
  std::array<size_t, 3> m_aVertices;  // numbers from 1, sorted; all 0 for none
};

std::vector<CTarget> Targets(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/" + name);
  std::vector<CTarget> targets;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    // Zeroed first, so that vertex numbers a line leaves out stay 0, which stands for a target off
    // the surface.
    CTarget target{};
    fields >> target.m_dX >> target.m_dY >> target.m_aVertices[0] >> target.m_aVertices[1] >> target.m_aVertices[2];
    targets.push_back(target);
  }
  return targets;
}

// The type of the value decides how many bytes are overwritten, so a literal needs its type
// spelled out: Put<uint16_t> at kVertexTable + 8 fills bytes 117 and 118, while a plain int would
// run on into the triangle table's offset at 119. Nothing checks the range: offset plus size must
// lie inside the vector.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Copied byte by byte, since header fields are not aligned: the table offsets begin at odd places
// such as 109.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset) {
  uint16_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

class TINFileReaderTest : public host::testing::CTempRootTest {
 protected:
  // The defaults describe a load that stopped early: m_bError stays true unless the triangle loop
  // was reached. m_pModel is null after a refused header, but is there, without vertices, after
  // refused vertices.
  struct CLoad {
    bool m_bHeader = false;
    bool m_bVertices = false;
    bool m_bError = true;
    uint32_t m_nTrianglesRead = 0;
    std::unique_ptr<CTINModel> m_pModel;
  };

  // Drives the reader as the TIN engine does: header, model, vertices, then 800 triangles a turn.
  CLoad Load(const std::vector<uint8_t>& bytes) {
    WriteHost("design.tin", std::string(bytes.begin(), bytes.end()));
    CLoad load;
    CTINFileReader reader;
    load.m_bHeader = reader.ReadHeader("\\design.tin");
    if (!load.m_bHeader) return load;
    load.m_pModel = std::make_unique<CTINModel>();
    // The extents go in before the vertices because CTINModel::SetVertices sizes its edge index
    // from them; with empty extents the index would span just -1 to 1.
    reader.SetModelExtents(*load.m_pModel);
    load.m_bVertices = reader.ReadVertices(*load.m_pModel);
    if (!load.m_bVertices) return load;
    // The bound, 100000 turns of 800 calls, ends the test if the reader never reports that it has
    // finished.
    for (int turn = 0; turn < 100000; ++turn) {
      bool done = false;
      // Testing done in the loop condition keeps the reader from being called again once it has
      // returned true.
      for (int i = 0; i < 800 && !done; ++i) done = reader.ReadNextTriangle(*load.m_pModel);
      if (done) break;
    }
    load.m_bError = reader.HasError();
    load.m_nTrianglesRead = reader.GetTrianglesRead();
    return load;
  }

  // The vertex numbers (from 1, sorted) of a triangle of the model.
  static std::array<size_t, 3> Numbers(const CTINModel& model, uint32_t triangle) {
    std::array<size_t, 3> numbers{};
    // The model counts vertices from 0 and the targets from 1. The comparison holds while the
    // model keeps the file's vertex order; FinishTriangles may renumber the vertices of a surface
    // with kOrderedFrom triangles or more.
    for (int k = 0; k < 3; ++k) numbers[k] = model.GetRecord(triangle).m_anVertex[k] + 1;
    // Sorted because the model may list the corners in another turn or from another start than
    // scipy does.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // Walks one handle through scipy's targets, each answered with scipy's triangle.
  static void ExpectScipyTriangles(const CTINModel& model, const std::vector<CTarget>& targets) {
    // The handle carries over from target to target, so each walk starts where the last one ended,
    // also from a point off the surface. The order of the targets therefore decides which walks
    // are tested.
    CTINDesignLocationHandle handle = TINTesting::FirstTriangleHandle();
    for (const CTarget& target : targets) {
      const uint32_t found = model.Locate(handle, target.m_dX, target.m_dY);
      if (target.m_aVertices[0] == 0) {
        EXPECT_EQ(CTINModel::kNoTriangle, found) << target.m_dX << ", " << target.m_dY;
      } else {
        // Must stop here on a miss: Numbers would use kNoTriangle as an index into the records.
        ASSERT_NE(CTINModel::kNoTriangle, found) << target.m_dX << ", " << target.m_dY;
        EXPECT_EQ(target.m_aVertices, Numbers(model, found)) << target.m_dX << ", " << target.m_dY;
      }
    }
  }
};

TEST_F(TINFileReaderTest, EverySizeCombinationReadsTheSameSurface) {
  const auto targets = Targets("delaunay.targets");
  // An empty list would let ExpectScipyTriangles pass without looking at a single point.
  ASSERT_EQ(300u, targets.size());
  for (int c : {4, 8})
    for (int v : {4, 8})
      for (int n : {2, 4})
        for (int t : {2, 4}) {
          const std::string name = "delaunay-c" + std::to_string(c) + "-v" + std::to_string(v) + "-n" +
                                   std::to_string(n) + "-t" + std::to_string(t) + ".tin";
          SCOPED_TRACE(name);
          const auto bytes = Fixture(name);
          ASSERT_FALSE(bytes.empty());
          CTraceCapture trace;
          const CLoad load = Load(bytes);
          ASSERT_TRUE(load.m_bVertices);
          EXPECT_FALSE(load.m_bError);
          const CTINModel& model = *load.m_pModel;
          EXPECT_DOUBLE_EQ(512000, model.GetOriginX());
          EXPECT_DOUBLE_EQ(6700000, model.GetOriginY());
          EXPECT_EQ(80u, model.GetVertices()->GetCount());
          // Two zero-width triangles were dropped, the edge one counted as discarded.
          EXPECT_EQ(load.m_nTrianglesRead - 2, model.GetTriangleCount());
          EXPECT_TRUE(trace.Contains("TIN File reader: discarding zero-width edge triangle (index 6)"));
          EXPECT_TRUE(trace.Contains("TIN File reader: discarding zero-width internal triangle (index 10)"));
          // The file's edge-triangle count must agree with the model's although one edge triangle
          // was dropped.
          EXPECT_FALSE(trace.Contains("mismatch"));
          // Listed either way round, every triangle is stored clockwise.
          for (uint32_t i = 0; i < model.GetTriangleCount(); ++i) EXPECT_LT(model.GetNormal(i).z, 0);
          ExpectScipyTriangles(model, targets);
        }
}

TEST_F(TINFileReaderTest, WalksOnAHoledSurfaceAgreeWithScipyAndWithEveryTriangle) {
  const CLoad load = Load(Fixture("delaunay-hole.tin"));
  ASSERT_TRUE(load.m_bVertices);
  EXPECT_FALSE(load.m_bError);
  const CTINModel& model = *load.m_pModel;
  ExpectScipyTriangles(model, Targets("delaunay-hole.targets"));
  // Targets on vertices and on edges, visited in a row so that walks pass through vertices.
  CTINDesignLocationHandle handle = TINTesting::FirstTriangleHandle();
  // A step of 7 leaves remainder 1 on division by 3, so the corner changes each time: triangle 0
  // gives corners 0 and 1, triangle 7 corners 1 and 2, triangle 14 corners 2 and 0.
  for (uint32_t i = 0; i < model.GetTriangleCount(); i += 7) {
    const C3DCoord& a = model.GetTriangleVertex(i, static_cast<int>(i % 3));
    const C3DCoord& b = model.GetTriangleVertex(i, static_cast<int>((i + 1) % 3));
    const C3DCoord points[2] = {a, {(a.x + b.x) / 2, (a.y + b.y) / 2, 0}};
    for (const C3DCoord& p : points) {
      // Locate takes world coordinates and subtracts the origin itself, while ContainsPoint and
      // HeightOnPlane work in the model's own.
      const uint32_t found = model.Locate(handle, p.x + model.GetOriginX(), p.y + model.GetOriginY());
      ASSERT_NE(CTINModel::kNoTriangle, found) << p.x << ", " << p.y;
      // The triangle found need not be triangle i, since a vertex or an edge belongs to its
      // neighbours too; it has to hold the point.
      EXPECT_TRUE(model.ContainsPoint(found, p.x, p.y));
      EXPECT_FALSE(std::isnan(model.HeightOnPlane(found, model.GetNormal(found), p.x, p.y)));
    }
  }
}

// Header offsets of the fields the cases change.
constexpr size_t kCoordinateUnits = 54, kInterpolation = 56, kOriginNorthing = 57, kMaxEasting = 97,
                 kCoordinateSize = 105, kTriangleNumberSize = 108, kVertexTable = 109, kTriangleTable = 119,
                 kEdgeTable = 129;

TEST_F(TINFileReaderTest, HeadersAreCheckedBeforeAnythingIsRead) {
  const auto good = Fixture("delaunay-c8-v8-n4-t4.tin");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    // Whether ReadHeader accepts the file: an interpolation method that is not linear is logged,
    // yet the load goes on.
    bool header;
    const char* line;  // nullptr: no line at all
  };
  // With 8-byte reals and 4-byte numbers a vertex takes 3 x 8 = 24 bytes, a triangle 6 x 4 = 24
  // (three vertices, three neighbours) and an edge entry 4. The two large values catch 32-bit
  // arithmetic: 0x40000000 records of 24 bytes come to 6 x 2^32, which would wrap to 0, and a
  // table starting at 0xFFFFFF00 would wrap past the end after 256 bytes.
  const Case cases[] = {
      {"not a TIN file", [](auto& b) { b[10] = 'X'; }, false, nullptr},
      {"short header", [](auto& b) { b.resize(148); }, false, nullptr},
      {"feet", [](auto& b) { b[kCoordinateUnits] = 2; }, false, "Coordinate units are not in metres."},
      {"elevation feet", [](auto& b) { b[kCoordinateUnits + 1] = 3; }, false, "Vertex units are not in metres."},
      {"not linear", [](auto& b) { b[kInterpolation] = 2; }, true, "Interpolation method is not linear."},
      {"coordinate size", [](auto& b) { b[kCoordinateSize] = 2; }, false, "Unsupported vertex coordinate size."},
      {"triangle number size", [](auto& b) { b[kTriangleNumberSize] = 8; }, false, "Unsupported triangle number size."},
      {"nan origin", [nan](auto& b) { Put(b, kOriginNorthing, nan); }, false,
       "Origin or extents are not finite numbers."},
      {"infinite extent", [inf](auto& b) { Put(b, kMaxEasting, inf); }, false,
       "Origin or extents are not finite numbers."},
      {"vertex record too small", [](auto& b) { Put<uint16_t>(b, kVertexTable + 8, 23); }, false,
       "Vertex record size 23 is smaller than its fields (24)."},
      {"triangle record too small", [](auto& b) { Put<uint16_t>(b, kTriangleTable + 8, 20); }, false,
       "Triangle record size 20 is smaller than its fields (24)."},
      {"edge record too small", [](auto& b) { Put<uint16_t>(b, kEdgeTable + 8, 0); }, false,
       "Edge-triangle record size 0 is smaller than its fields (4)."},
      {"vertex count beyond the file", [](auto& b) { Put<uint32_t>(b, kVertexTable + 4, 0x40000000); }, false,
       "Vertex table (1073741824 records) lies beyond the end of the file."},
      {"triangle table beyond the file", [](auto& b) { Put<uint32_t>(b, kTriangleTable, 0xFFFFFF00); }, false,
       "Triangle table"},
      {"edge table cut off", [](auto& b) { b.resize(b.size() - 1); }, false, "Edge-triangle table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.change(bytes);
    CTraceCapture trace;
    EXPECT_EQ(c.header, Load(bytes).m_bHeader);
    if (c.line == nullptr)
      EXPECT_TRUE(trace.Lines().empty());
    else
      EXPECT_TRUE(trace.Contains(c.line));
    // The CLoad above is a temporary, gone with its model by now, so even the case whose header is
    // accepted must have given back its charge.
    EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
  }
  // Every bad size is named, not only the first.
  auto bytes = good;
  // The four sizes are single bytes in a row, 105 to 108, and each must get its own line.
  bytes[kCoordinateSize] = bytes[kCoordinateSize + 1] = bytes[kCoordinateSize + 2] = bytes[kCoordinateSize + 3] = 3;
  CTraceCapture trace;
  EXPECT_FALSE(Load(bytes).m_bHeader);
  EXPECT_EQ(4u, trace.Count("TIN File Reader: Unsupported"));
}

TEST_F(TINFileReaderTest, BadVerticesAndTrianglesEndTheLoad) {
  const auto good = Fixture("delaunay-c4-v8-n2-t2.tin");
  const uint32_t vertexTable = Get32(good, kVertexTable);
  const uint32_t triangleTable = Get32(good, kTriangleTable);
  const uint16_t vertexRecord = Get16(good, kVertexTable + 8);
  const uint16_t triangleRecord = Get16(good, kTriangleTable + 8);
  {
    // A float coordinate that is not a number: the vertices are refused, the model gets none.
    auto bytes = good;
    // Index 7 is vertex 8 in the log, which counts from 1. The 4 skips the first float, so the
    // second coordinate is the bad one.
    Put(bytes, vertexTable + 7 * vertexRecord + 4, std::numeric_limits<float>::quiet_NaN());
    CTraceCapture trace;
    const CLoad load = Load(bytes);
    EXPECT_FALSE(load.m_bVertices);
    EXPECT_EQ(nullptr, load.m_pModel->GetVertices());
    EXPECT_TRUE(trace.Contains("TIN File Reader: Vertex 8 is not a finite coordinate."));
  }
  // Valid vertex numbers run from 1 to 80; these two lie just outside either end.
  const struct {
    uint16_t number;
    const char* line;
  } numbers[] = {{0, "Triangle 3 names vertex 0 of 80."}, {81, "Triangle 3 names vertex 81 of 80."}};
  for (const auto& c : numbers) {
    auto bytes = good;
    // Two records on is the third triangle, and 2 bytes into it is its second vertex number, as
    // numbers take 2 bytes in this fixture.
    Put(bytes, triangleTable + 2 * triangleRecord + 2, c.number);
    CTraceCapture trace;
    const CLoad load = Load(bytes);
    EXPECT_TRUE(load.m_bError);
    EXPECT_EQ(2u, load.m_nTrianglesRead);
    EXPECT_TRUE(trace.Contains(c.line));
  }
  {
    // An edge-triangle count that the model does not have.
    auto bytes = good;
    // The triangles themselves are intact, so the error can come only from comparing the counts.
    Put(bytes, kEdgeTable + 4, Get32(bytes, kEdgeTable + 4) - 1);
    CTraceCapture trace;
    EXPECT_TRUE(Load(bytes).m_bError);
    EXPECT_TRUE(trace.Contains("TIN File Reader: Edge Triangle count mismatch"));
  }
}

TEST_F(TINFileReaderTest, ZeroWidthTrianglesAreDroppedAndEdgeOnesLeaveTheEdgeCount) {
  // A square of two triangles, and a third whose first two vertices coincide.
  TINTesting::CTINSource source;
  source.m_vecVertices = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  source.m_vecTriangles = {{0, 1, 2}, {0, 2, 3}, {1, 1, 2}};
  const std::string file = TINTesting::TINFileBytes(source, 500, 600);
  const std::vector<uint8_t> edge(file.begin(), file.end());
  ASSERT_EQ(3u, Get32(edge, kEdgeTable + 4));  // the dropped one has a side without a neighbour
  {
    CTraceCapture trace;
    const CLoad load = Load(edge);
    // The header lists three edge triangles and the model holds two; the discarded one makes up
    // the difference.
    EXPECT_FALSE(load.m_bError);
    EXPECT_EQ(2u, load.m_pModel->GetTriangleCount());
    EXPECT_TRUE(trace.Contains("TIN File reader: discarding zero-width edge triangle (index 3)"));
  }
  // The same triangle with a neighbour on every side is internal: the file's edge count does not
  // hold it.
  auto internal = edge;
  const uint32_t third = Get32(internal, kTriangleTable) + 2 * Get16(internal, kTriangleTable + 8);
  // The neighbours follow the three 4-byte vertex numbers, hence the 12. Naming triangle 1 on each
  // side means that no side is open.
  for (int k = 0; k < 3; ++k) Put<uint32_t>(internal, third + 12 + 4 * k, 1);
  // Lowered from 3 to 2 along with the neighbours, as the count now covers just the square's two
  // triangles.
  Put<uint32_t>(internal, kEdgeTable + 4, 2);
  CTraceCapture trace;
  const CLoad load = Load(internal);
  EXPECT_FALSE(load.m_bError);
  EXPECT_EQ(2u, load.m_pModel->GetTriangleCount());
  EXPECT_TRUE(trace.Contains("TIN File reader: discarding zero-width internal triangle (index 3)"));
}

// AddTriangle looks up a side by its two vertices in either order and expects the neighbour to run
// along it the opposite way. A repeated triangle runs the same way on each side still open, and as
// its area is not zero the model becomes invalid.
TEST_F(TINFileReaderTest, AnOverVerticalFaceStopsTheLoad) {
  auto bytes = Fixture("delaunay-c8-v8-n4-t4.tin");
  const uint32_t triangleTable = Get32(bytes, kTriangleTable);
  const uint16_t record = Get16(bytes, kTriangleTable + 8);
  // The third triangle repeated as the fourth: both lie on the same side of each of its edges.
  std::memcpy(bytes.data() + triangleTable + 3 * record, bytes.data() + triangleTable + 2 * record, record);
  CTraceCapture trace;
  const CLoad load = Load(bytes);
  EXPECT_TRUE(load.m_bError);
  EXPECT_FALSE(load.m_pModel->IsValid());
  // AddTriangle still stores the repeated triangle and returns true for it, so the fourth counts
  // as read.
  EXPECT_EQ(4u, load.m_nTrianglesRead);
  EXPECT_TRUE(trace.Contains("TIN design contains over-vertical face at NE"));
}

TEST_F(TINFileReaderTest, VerticesBeyondTheBudgetAreRefused) {
  // The fixture's 400 vertices have three coordinates each, so 1024 bytes could not hold them even
  // at one byte a coordinate.
  const CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + 1024);
  CTraceCapture trace;
  const CLoad load = Load(Fixture("delaunay-hole.tin"));
  EXPECT_FALSE(load.m_bVertices);
  EXPECT_TRUE(trace.Contains("TIN File Reader: 400 vertices do not fit in the design memory."));
  // Checked while load still holds its model: a refused vertex table must leave nothing charged.
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

}  // namespace
