/*
 * Feeds small DXF drawings through the reader and compares the primitives it hands out, written as
 * text lines, with expected lines. A recording subclass overrides the drawing and layer hooks, and
 * the fixture's Read writes the bytes to a file, runs the header and then the sections, and
 * returns the result code with the recorded lines. Drawings are put together from string pieces:
 * tables and blocks first, then the entities, whose helper also ends the file. Several tests
 * narrow the design memory budget or the expansion budget, or make a chosen primitive fail, to pin
 * down how a read ends early.
 */
#include "NavigationEngineLib/dxf/DxfDrawingReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "NavigationEngineLib/drawing/Palette.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/DxfExpectedLines.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace Plimvar {
namespace {

// Writes every primitive as one line, in the fixtures' expected format; the primitive numbered
// `m_nFailAt` (from 0) returns a failure.
class CPrimitiveRecorder : public CBaseDXFReader {
 public:
  // Only the path, the mode and the drawing scale vary between tests; the other base arguments are
  // fixed, so a difference between two reads comes from the input or from these three.
  CPrimitiveRecorder(const char* path, int32_t twoDimensional, double scale = 1.0)
      : CBaseDXFReader(path, 4096, nullptr, twoDimensional, 0, scale, 0.0, 0.0, 1) {}

  std::vector<std::string> m_vecLines;
  // Counts recorded primitives, not DXF entities: one polyline with an arc in it can use up
  // several numbers. The default of -1 matches no index, so nothing fails.
  int m_nFailAt = -1;
  // The tests expect this very value back from ReadSections, so it also checks that the reader
  // passes a callback's code on unchanged.
  static constexpr uint32_t kFailure = 0x81060006;

 protected:
  // Seventeen significant digits are enough to tell any two doubles apart, at the price of output
  // such as 1.6000000000000001 for 1.6, which shows up in some expected lines.
  static std::string Number(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
  }
  static std::string Point(const CDxfPoint& p) { return " " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z); }
  // The line is stored before the failure is decided, so the failing primitive is itself in the
  // list. With m_nFailAt = 1 a read that stops at once leaves two lines, numbers 0 and 1.
  uint32_t Record(const std::string& line) {
    m_vecLines.push_back(line);
    return static_cast<int>(m_vecLines.size()) - 1 == m_nFailAt ? kFailure : 0;
  }

  uint32_t DrawPolyline(uint32_t count, const CDxfPoint* points, int32_t colour) override {
    std::string line = "POLYLINE " + std::to_string(colour) + " " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i) line += Point(points[i]);
    return Record(line);
  }
  uint32_t DrawLine(const CDxfPoint& from, const CDxfPoint& to, int32_t colour) override {
    return Record("LINE " + std::to_string(colour) + Point(from) + Point(to));
  }
  uint32_t DrawPoint(const CDxfPoint& point, int32_t colour) override {
    return Record("POINT " + std::to_string(colour) + Point(point));
  }
  // The radius is not passed as a number: it is the distance between the two points. A circle of
  // radius 2 around (100, 50) is recorded as 102 50 0 followed by 100 50 0.
  uint32_t DrawCircle(const CDxfPoint& onCircle, const CDxfPoint& centre, int32_t colour) override {
    return Record("CIRCLE " + std::to_string(colour) + Point(onCircle) + Point(centre));
  }
  // Start and end are in counterclockwise order, so the two points and the centre fix the arc. The
  // flag is written as 1 for a sweep under a half turn and as 0 from exactly a half turn on, as
  // the half circle of bulge 1 shows.
  uint32_t DrawArc(const CDxfPoint& start, const CDxfPoint& end, const CDxfPoint& centre, bool smallSweep,
                   int32_t colour) override {
    return Record("ARC " + std::to_string(colour) + (smallSweep ? " 1" : " 0") + Point(start) + Point(end) +
                  Point(centre));
  }
  // TEXT colour justification rotation first second flags (BIUO or -) face [font face/escapement/
  // weight] text.
  uint32_t DrawText(const LOGFONT& font, const CDxfPoint& first, const CDxfPoint& second, const std::string& text,
                    bool bold, bool italic, bool underline, bool overline, double rotation, const std::string& faceName,
                    int32_t justification, int32_t colour) override {
    // The four flags keep fixed places, with '-' for one that is off, so they stay a single word
    // and the words after them do not shift.
    std::string flags;
    flags += bold ? 'B' : '-';
    flags += italic ? 'I' : '-';
    flags += underline ? 'U' : '-';
    flags += overline ? 'O' : '-';
    return Record("TEXT " + std::to_string(colour) + " " + std::to_string(justification) + " " + Number(rotation) +
                  Point(first) + Point(second) + " " + flags + " " + faceName + " [" + font.lfFaceName + "/" +
                  std::to_string(font.lfEscapement) + "/" + std::to_string(font.lfWeight) + "] " + text);
  }
  // Visibility and colour are answered for the layer selected last, so the reader has to call this
  // for a record before it asks either question. The map is filled by AddLayer while the tables
  // are read, which is why the tests put TABLES ahead of ENTITIES.
  void SelectLayer(const CDxfBaseEntity& record) override { m_layers.Select(record.m_strLayer); }
  bool IsLayerVisible() override { return m_layers.IsSelectedVisible(); }
  int32_t GetLayerColour() override { return m_layers.GetSelectedColour(); }
  void AddLayer(const CDxf_LAYER& layer) override { m_layers.Add(layer); }

 private:
  CDxfLayerMap m_layers;
};

class DxfDrawingReaderTest : public host::testing::CTempRootTest {
 protected:
  // The lines are filled in for a failed read too, so a test can check how far the drawing got
  // before the code was returned.
  struct SResult {
    uint32_t code = 0;
    std::vector<std::string> lines;
  };

  // The failing index and the expansion budget must be set before ReadHeader starts. ReadSections
  // runs only after a header code of 0, and the first nonzero code is the one returned. The reader
  // is a local object, gone when this returns, so a caller that then finds design memory still in
  // use has found a charge that was not given back.
  SResult Read(const std::string& bytes, int32_t twoDimensional = 0, int failAt = -1, double scale = 1.0,
               uint64_t expansionBudget = CBaseDXFReader::kDefaultExpansionBudget) {
    WriteHost("drawing.dxf", bytes);
    CPrimitiveRecorder reader("\\drawing.dxf", twoDimensional, scale);
    reader.m_nFailAt = failAt;
    reader.SetExpansionBudget(expansionBudget);
    SResult result;
    result.code = reader.ReadHeader();
    if (result.code == 0) result.code = reader.ReadSections();
    result.lines = reader.m_vecLines;
    return result;
  }

  static std::string Testdata(const std::string& name) { return testing::DxfTestdata(name); }
  // A newline at the end of the text adds no empty last line, so an expected file may end with
  // one.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    testing::ExpectSameDxfLines(expected, actual);
  }

  // A BLOCKS section of blocks given as (name, groups of their components), base point (0, 0).
  static std::string Blocks(const std::vector<std::pair<std::string, std::vector<std::string>>>& blocks) {
    // Each group string becomes one line, so codes and values must alternate in the vectors. The
    // section ends without EOF, so that an ENTITIES section can follow it.
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (const auto& [name, groups] : blocks) {
      text += "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n";
      for (const std::string& group : groups) text += group + "\n";
      text += "0\nENDBLK\n";
    }
    return text + "0\nENDSEC\n";
  }
  // Gives no insertion point, scale or rotation, so the block's components are drawn where the
  // block defines them.
  static std::vector<std::string> Insert(const std::string& name) { return {"0", "INSERT", "2", name}; }

  // ENTITIES holding the given groups, one a line.
  static std::string Entities(const std::vector<std::string>& groups) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (const std::string& group : groups) text += group + "\n";
    // Writes the EOF as well, so this piece has to come last when sections are joined.
    return text + "0\nENDSEC\n0\nEOF\n";
  }
};

TEST_F(DxfDrawingReaderTest, PolylinesOfTheFixturesEqualWhatEzdxfComputes) {
  // Each drawing has an expected file of its own, unlike the insert fixtures below, where both
  // drawings must give the same lines.
  for (const auto& [file, expected] : {std::pair{"polylines-lf.dxf", "expected-polylines-ascii.txt"},
                                       std::pair{"polylines-bin.dxf", "expected-polylines-binary.txt"}}) {
    SCOPED_TRACE(file);
    const SResult result = Read(Testdata(file));
    EXPECT_EQ(0u, result.code);
    ExpectSameLines(Lines(Testdata(expected)), result.lines);
  }
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(DxfDrawingReaderTest, InsertsEqualWhatEzdxfComputes) {
  // Moved, turned, scaled, mirrored in x, in y and in both, non-uniform, and nested mirrored
  // inserts, components on layer "0" and by block; an insert of an undefined block draws nothing.
  for (const char* file : {"inserts-lf.dxf", "inserts-bin.dxf"}) {
    SCOPED_TRACE(file);
    const SResult result = Read(Testdata(file));
    EXPECT_EQ(0u, result.code);
    ExpectSameLines(Lines(Testdata("expected-inserts.txt")), result.lines);
  }
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(DxfDrawingReaderTest, InsertsUnderTheDrawingScaleAndInTwoDimensionalMode) {
  // Base point (10, 10), a line one unit east of it; inserted at (100, 50), turned 90 degrees,
  // scale 2, in a drawing of scale 2. The 3DFACE of a block is never drawn.
  const std::string mark =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nMark\n10\n10\n20\n10\n"
      "0\nLINE\n8\nWalls\n10\n10\n20\n10\n11\n11\n21\n10\n"
      "0\n3DFACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n"
      "0\nENDBLK\n0\nENDSEC\n";
  const std::string insert = Entities(
      {"0", "INSERT", "2", "Mark", "8", "A", "62", "1", "10", "100", "20", "50", "41", "2", "42", "2", "50", "90"});
  // The line runs from (0, 0) to (1, 0) once the base point is taken off. Scale 2 and the quarter
  // turn make its end (0, 2), the insertion point moves it to (100, 52), and the drawing scale of
  // 2, applied last and to the position as well, gives (200, 104).
  const SResult scaled = Read(mark + insert, 0, -1, 2.0);
  EXPECT_EQ(0u, scaled.code);
  ExpectSameLines({"LINE 0 200 100 0 200 104 0"}, scaled.lines);  // Walls: no such layer, colour 7

  // A 2D INSERT gives every component its layer and colour: the line on the switched-off layer
  // Walls is drawn on layer A, in the insert's colour.
  const std::string tables =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
      "0\nLAYER\n2\nA\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nLAYER\n2\nWalls\n70\n0\n62\n-5\n6\nCONTINUOUS\n"
      "0\nENDTAB\n0\nENDSEC\n";
  // The insert's own colour 1 maps to palette index 9. The drawing scale is back at 1 here, so the
  // line ends at (100, 52).
  const SResult flat = Read(tables + mark + insert, 1);
  EXPECT_EQ(0u, flat.code);
  ExpectSameLines({"LINE 9 100 50 0 100 52 0"}, flat.lines);
  // Without a colour of its own the insert takes that of layer A: colour 3, palette index 7. The
  // Walls colour of -5 would have hidden the line had the component's own layer counted.
  const SResult byLayer = Read(tables + mark + Entities({"0", "INSERT", "2", "Mark", "8", "A", "10", "0"}), 1);
  ExpectSameLines({"LINE 7 0 0 0 1 0 0"}, byLayer.lines);

  // A text of a block: its point moved, its height scaled and its rotation turned with the insert.
  const std::string label = Blocks({{"Label", {"0", "TEXT", "10", "1", "20", "0", "40", "1", "1", "Pit"}}});
  const SResult text =
      Read(label + Entities({"0", "INSERT", "2", "Label", "10", "100", "20", "50", "41", "2", "42", "2", "50", "90"}));
  EXPECT_EQ(0u, text.code);
  ASSERT_EQ(1u, text.lines.size());
  const std::vector<std::string> words = testing::DxfWords(text.lines[0]);
  // The checks below index up to word 8, so a short line must end the test here. Words 4 to 6 are
  // the first point and 7 to 9 the second.
  ASSERT_GE(words.size(), 10u);
  EXPECT_EQ("TEXT", words[0]);
  // The label's point (1, 0) is doubled and turned to (0, 2), which puts it at (100, 52). Its
  // height of 1 becomes 2, so the second point lies 1.6 * 2 = 3.2 higher, at 55.2.
  EXPECT_NEAR(kPi / 2, std::strtod(words[3].c_str(), nullptr), 1e-12);  // rotation
  EXPECT_NEAR(100, std::strtod(words[4].c_str(), nullptr), 1e-9);       // first point
  EXPECT_NEAR(52, std::strtod(words[5].c_str(), nullptr), 1e-9);
  EXPECT_NEAR(52 + 1.6 * 2, std::strtod(words[8].c_str(), nullptr), 1e-9);  // the box is 1.6 heights high
  EXPECT_EQ("Pit", words.back());
}

TEST_F(DxfDrawingReaderTest, NestingAndExpansionLimitsEndTheReadWithALogLine) {
  const std::vector<std::string> line = {"0", "LINE", "10", "0", "20", "0", "11", "1", "21", "0"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A chain of `depth` blocks, each with a line and an insert of the next.
  auto chain = [&](int depth) {
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    for (int i = 1; i <= depth; ++i)
      blocks.push_back({"L" + std::to_string(i), i < depth ? join(line, Insert("L" + std::to_string(i + 1))) : line});
    return Blocks(blocks) + Entities(Insert("L1"));
  };
  // Twenty levels of blocks that each insert the level below twice: 2^20 lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> doubling = {{"E0", line}};
  for (int i = 1; i <= 20; ++i) {
    const std::string below = "E" + std::to_string(i - 1);
    doubling.push_back({"E" + std::to_string(i), join(Insert(below), Insert(below))});
  }
  // One block of 100 lines, meant to outgrow the 16 KiB limit of its case. That case expects no
  // primitive at all, so the read must fail before the block is drawn.
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many = join(many, line);

  struct SCase {
    const char* name;
    std::string file;
    uint64_t budget;  // expanded components
    uint64_t memory;  // design memory budget, bytes
    uint32_t code;
    size_t lines;
    const char* logged;  // a part of the log line, or null
  };
  // The 3328 lines of the doubling case are the subtrees finished before component 10001: one E11,
  // one E10 and one E8, or 2048 + 1024 + 256. They cost 6142 + 3070 + 766 = 9978 components, and
  // the other 22 are inserts opened on the way down. Counting in another order or in larger steps
  // would change this number.
  const SCase cases[] = {
      {"32 levels", chain(32), CBaseDXFReader::kDefaultExpansionBudget, 1 << 30, 0, 32, nullptr},
      {"33 levels", chain(33), CBaseDXFReader::kDefaultExpansionBudget, 1 << 30, kDxfOutOfMemory, 32,
       "nest deeper than 32"},
      {"a block inserting itself", Blocks({{"Loop", join(line, Insert("Loop"))}}) + Entities(Insert("Loop")),
       CBaseDXFReader::kDefaultExpansionBudget, 1 << 30, kDxfOutOfMemory, 32, "\"Loop\" nest deeper"},
      // Every expanded insert counts as a component too: a third of the budget are lines.
      {"doubling", Blocks(doubling) + Entities(Insert("E20")), 10000, 1 << 30, kDxfOutOfMemory, 3328,
       "expand more than 10000"},
      {"components beyond the memory budget", Blocks({{"Many", many}}) + Entities(Insert("Many")),
       CBaseDXFReader::kDefaultExpansionBudget, 16 * 1024, kDxfOutOfMemory, 0, "passes the design memory budget"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the limit and the capture must exist before Read and last until the checks are done.
    // They are made anew for each case, so one case's budget does not reach the next.
    CScopedDesignMemoryLimit limit(c.memory);
    CTraceCapture capture;
    const SResult result = Read(c.file, 0, -1, 1.0, c.budget);
    EXPECT_EQ(c.code, result.code);
    EXPECT_EQ(c.lines, result.lines.size());
    if (c.logged != nullptr) {
      EXPECT_TRUE(capture.Contains(c.logged)) << c.logged;
    }
    // Holds for the failed reads as well: a read that breaks off deep inside nested blocks must
    // still give back what it charged.
    EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
  }
}

// A DXF colour number draws in the palette colour its palette index names: rows of the colour
// map's and the palette's tables, the ends of the ranges among them.
TEST_F(DxfDrawingReaderTest, MapColourFollowsThePaletteTable) {
  struct Row {
    int32_t colour;
    BYTE red, green, blue;
  };
  const Row rows[] = {
      {0, 0, 0, 0},         {7, 0, 0, 0},     {1, 255, 0, 0},    {2, 255, 255, 0},      {3, 0, 255, 0},
      {4, 0, 255, 255},     {5, 0, 0, 255},   {6, 255, 0, 255},  {8, 128, 128, 128},    {9, 192, 192, 192},
      {14, 255, 0, 0},      {15, 128, 0, 0},  {89, 128, 128, 0}, {90, 0, 255, 0},       {132, 0, 255, 255},
      {133, 0, 128, 128},   {174, 0, 0, 128}, {249, 128, 0, 0},  {250, 0, 0, 0},        {251, 128, 128, 128},
      {254, 192, 192, 192}, {256, 0, 0, 0},   {-1, 255, 0, 0},   {-255, 192, 192, 192},
  };
  // A negative number draws like its positive counterpart, since the sign only marks a layer as
  // off: -1 gives the red of 1, and -255 the light grey of 255. Numbers past 255, such as 256,
  // fall back to black.
  for (const Row& row : rows) {
    const CPaletteColour drawn = CPaletteColour::FromPaletteIndex(DxfPaletteIndex(row.colour));
    EXPECT_EQ(drawn.GetRed(), row.red) << "colour " << row.colour;
    EXPECT_EQ(drawn.GetGreen(), row.green) << "colour " << row.colour;
    EXPECT_EQ(drawn.GetBlue(), row.blue) << "colour " << row.colour;
  }
  // INT32_MIN has no positive counterpart in 32 bits, so simply negating it would overflow. It
  // must give index 0, like other numbers outside the table.
  EXPECT_EQ(0, DxfPaletteIndex(INT32_MIN));
}

TEST_F(DxfDrawingReaderTest, InsertScalesReachCirclesAndMirrorArcs) {
  const std::string blocks =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n2\nB\n10\n10\n20\n10\n30\n0\n"
      "0\nLINE\n10\n10\n20\n10\n11\n11\n21\n10\n"
      "0\nCIRCLE\n10\n10\n20\n10\n40\n1\n"
      "0\nENDBLK\n"
      "0\nBLOCK\n2\nQ\n10\n0\n20\n0\n30\n0\n"
      "0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"
      "0\nENDBLK\n0\nENDSEC\n";
  // A mirror in one axis reverses the direction of an arc, so its ends must change places to stay
  // counterclockwise. Mirrored in x, east and north become west and north, and the arc is recorded
  // from north (0, 1) to west (-1, 0). Mirroring in both axes reverses twice, so there the ends
  // keep their order.
  const SResult result = Read(
      blocks + Entities({"0",  "INSERT", "2",  "B",      "10", "100",    "20", "50", "41", "2",      "42", "2",
                         "50", "90",     "0",  "INSERT", "2",  "B",      "41", "2",  "0",  "INSERT", "2",  "Q",
                         "41", "-1",     "0",  "INSERT", "2",  "Q",      "41", "-1", "42", "-1",     "0",  "INSERT",
                         "2",  "Q",      "42", "-1",     "0",  "INSERT", "2",  "Q",  "41", "-1",     "50", "90"}));
  EXPECT_EQ(0u, result.code);
  // Turned a quarter and doubled: the circle's radius doubles with the line. Scaled (2, 1): no
  // circle. The quarter arc from east to north, mirrored in x: north to west; in both axes (a half
  // turn): west to south; in y: south to east; in x and then turned a quarter: west to south.
  ExpectSameLines(
      {"LINE 0 100 50 0 100 52 0", "CIRCLE 0 102 50 0 100 50 0", "LINE 0 0 0 0 2 0 0", "ARC 0 1 0 1 0 -1 0 0 0 0 0",
       "ARC 0 1 -1 0 0 0 -1 0 0 0 0", "ARC 0 1 0 -1 0 1 0 0 0 0 0", "ARC 0 1 -1 0 0 0 -1 0 0 0 0"},
      result.lines);
}

TEST_F(DxfDrawingReaderTest, MapColourRangesEndWhereThePaletteTableSays) {
  // The pairs sit on both sides of a change of index: 94 gives 7 and 95 gives 13, 99 still gives
  // 13 and 100 gives 7 again. A range moved by one number fails here even where two palette
  // entries look alike on screen.
  const struct {
    int32_t colour, index;
  } edges[] = {{10, 9},  {19, 15},  {20, 9},   {49, 9},   {50, 10},  {69, 10},  {70, 16},  {94, 7},
               {95, 13}, {99, 13},  {100, 7},  {109, 7},  {110, 12}, {129, 12}, {130, 6},  {139, 12},
               {140, 6}, {149, 6},  {150, 12}, {169, 12}, {170, 5},  {173, 5},  {209, 11}, {210, 8},
               {229, 8}, {230, 15}, {253, 3},  {255, 2},  {300, 0},  {-133, 12}};
  for (const auto& edge : edges) EXPECT_EQ(edge.index, DxfPaletteIndex(edge.colour)) << "colour " << edge.colour;
}

TEST_F(DxfDrawingReaderTest, ColoursComeFromTheEntityOrItsLayer) {
  const std::string tables =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n"
      "0\nLAYER\n2\nGreen\n70\n0\n62\n3\n"
      "0\nLAYER\n2\nOff\n70\n0\n62\n-1\n"
      "0\nLAYER\n2\nFrozen\n70\n1\n62\n2\n"
      "0\nLAYER\n2\nLocked\n70\n4\n62\n4\n"
      "0\nENDTAB\n0\nENDSEC\n";
  // The layers hide in two different ways: Off by its negative colour, Frozen by bit 1 of its
  // flags. Locked has bit 4, which must not hide it. The last point names a layer that is not in
  // the table and is drawn all the same.
  std::string entities = Entities({"0", "POINT", "8", "Green",   "10", "1", "20", "2",             //
                                   "0", "POINT", "8", "Green",   "62", "7", "10", "1", "20", "2",  //
                                   "0", "POINT", "8", "Off",     "10", "1", "20", "2",             //
                                   "0", "POINT", "8", "Frozen",  "10", "1", "20", "2",             //
                                   "0", "POINT", "8", "Locked",  "10", "1", "20", "2",             //
                                   "0", "POINT", "8", "Nowhere", "62", "0", "10", "1", "20", "2"});
  const SResult result = Read(tables + entities);
  EXPECT_EQ(0u, result.code);
  // By layer 3, own 7, off and frozen not drawn, locked drawn, colour 0 (by block) at the top level.
  ExpectSameLines({"POINT 7 1 2 0", "POINT 0 1 2 0", "POINT 6 1 2 0", "POINT 0 1 2 0"}, result.lines);
}

TEST_F(DxfDrawingReaderTest, EntitiesBecomePrimitives) {
  // The corners of SOLID and TRACE are stored in a zigzag, so they must be reordered to give an
  // outline that does not cross itself. With corners 1 to 4 at (0, 0), (1, 0), (0, 1) and (1, 1),
  // SOLID is drawn as 1, 2, 4, 3 and TRACE as 1, 3, 4, 2, each closed by repeating corner 1.
  const SResult result = Read(Entities({
      "0", "CIRCLE", "10", "1", "20", "2", "40", "0.0005",                                        // too small
      "0", "CIRCLE", "10", "1", "20", "2", "40", "0.002",                                         //
      "0", "CIRCLE", "10", "1", "20", "2", "40", "3",      "230", "-1",                           // other extrusion
      "0", "ARC",    "10", "0", "20", "0", "40", "1",      "50",  "350", "51", "10",              // sweep 20
      "0", "ARC",    "10", "0", "20", "0", "40", "1",      "50",  "10",  "51", "350",             // sweep 340
      "0", "ARC",    "10", "0", "20", "0", "40", "1",      "50",  "10",  "51", "10",              // no sweep
      "0", "3DFACE", "10", "0", "20", "0", "11", "1",      "21",  "0",   "12", "1",   "22", "1",  //
      "0", "SOLID",  "10", "0", "20", "0", "11", "1",      "21",  "0",   "12", "1",   "22", "1",  // three corners
      "0", "SOLID",  "10", "0", "20", "0", "11", "1",      "21",  "0",   "12", "0",   "22", "1", "13", "1", "23", "1",
      "0", "TRACE",  "10", "0", "20", "0", "11", "1",      "21",  "0",   "12", "0",   "22", "1", "13", "1", "23", "1",
      "0", "LINE",   "10", "1", "20", "2", "30", "3",      "11",  "4",   "21", "5",   "31", "6",  //
  }));
  EXPECT_EQ(0u, result.code);
  // One pair of values serves both arc ends: 10 degrees is (c10, s10) and 350 degrees is (c10,
  // -s10). The arc from 350 to 10 passes through zero, so its sweep is 20 degrees and not -340.
  const double c10 = std::cos(10 * M_PI / 180), s10 = std::sin(10 * M_PI / 180);
  // The recorder's own number formatting is protected, so it is repeated here; the precision has
  // to stay the same for the text to agree.
  const auto n = [](double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
  };
  ExpectSameLines(
      {"CIRCLE 0 1.002 2 0 1 2 0", "ARC 0 1 " + n(c10) + " " + n(-s10) + " 0 " + n(c10) + " " + n(s10) + " 0 0 0 0",
       "ARC 0 0 " + n(c10) + " " + n(s10) + " 0 " + n(c10) + " " + n(-s10) + " 0 0 0 0",
       "POLYLINE 0 4 0 0 0 1 0 0 1 1 0 0 0 0", "POLYLINE 0 5 0 0 0 1 0 0 1 1 0 0 1 0 0 0 0",
       "POLYLINE 0 5 0 0 0 0 1 0 1 1 0 1 0 0 0 0 0", "LINE 0 1 2 3 4 5 6"},
      result.lines);
}

// A POLYLINE of vertices (x, y, bulge) with the given header flags.
std::vector<std::string> Polyline(int flags, const std::vector<std::vector<std::string>>& vertices) {
  // The bulge of a vertex belongs to the segment that starts there, so in an open polyline the
  // bulge of the last vertex has no segment to bend.
  std::vector<std::string> groups = {"0", "POLYLINE", "66", "1", "70", std::to_string(flags)};
  for (const auto& v : vertices) {
    groups.insert(groups.end(), {"0", "VERTEX", "10", v[0], "20", v[1], "42", v[2]});
  }
  groups.insert(groups.end(), {"0", "SEQEND"});
  return groups;
}

TEST_F(DxfDrawingReaderTest, PolylineSegmentsInBothModes) {
  struct Case {
    const char* name;
    std::vector<std::string> groups;
    std::vector<std::string> expected;
  };
  // For chord c and bulge b the centre lies c/2 * (1 - b^2) / (2b) to the left of the chord. With
  // c = 2 and b = -0.5 that is -0.75, so the centre is (1, -0.75). With b = -2 it is +0.75, and
  // the sweep, 4 * atan(2), is about 254 degrees. A negative bulge runs clockwise, so the recorded
  // arc starts at the second vertex to be counterclockwise.
  const Case cases[] = {
      {"closed, no bulges",
       Polyline(1, {{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}}),
       {"POLYLINE 0 5 0 0 0 1 0 0 1 1 0 0 1 0 0 0 0"}},
      {"run, half circle, run",
       Polyline(0, {{"0", "0", "0"}, {"1", "0", "1"}, {"2", "0", "0"}, {"3", "0", "0"}}),
       {"POLYLINE 0 2 0 0 0 1 0 0", "ARC 0 0 1 0 0 2 0 0 1.5 0 0", "POLYLINE 0 2 2 0 0 3 0 0"}},
      {"bulge -0.5 runs from the second vertex",
       Polyline(0, {{"0", "0", "-0.5"}, {"2", "0", "0"}}),
       {"ARC 0 1 2 0 0 0 0 0 1 -0.75 0"}},
      {"bulge -2 is a large sweep", Polyline(0, {{"0", "0", "-2"}, {"2", "0", "0"}}), {"ARC 0 0 2 0 0 0 0 0 1 0.75 0"}},
      {"bulge 1e-9 is a line", Polyline(0, {{"0", "0", "1e-9"}, {"2", "0", "0"}}), {"LINE 0 0 0 0 2 0 0"}},
      {"a single vertex", Polyline(0, {{"0", "0", "0"}}), {}},
      {"a spline frame vertex is left out",
       {"0", "POLYLINE", "70", "0",  "0",  "VERTEX", "10",     "0",  "20", "0",  "0", "VERTEX", "10",
        "5", "20",       "5",  "70", "16", "0",      "VERTEX", "10", "1",  "20", "0", "0",      "SEQEND"},
       {"POLYLINE 0 2 0 0 0 1 0 0"}},
  };
  // The expected lines are the same for both modes, so a change to the way one of them collects
  // vertices must not alter what is drawn.
  for (int32_t flat = 0; flat <= 1; ++flat) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flat ? " (2D)" : ""));
      const SResult result = Read(Entities(c.groups), flat);
      EXPECT_EQ(0u, result.code);
      ExpectSameLines(c.expected, result.lines);
    }
  }
}

TEST_F(DxfDrawingReaderTest, APolylineStopsAtItsFirstFailingPrimitive) {
  // Each outline draws a straight run, an arc and a straight run; the arc fails.
  const std::vector<std::string> polyline =
      Polyline(0, {{"0", "0", "0"}, {"1", "0", "1"}, {"2", "0", "0"}, {"3", "0", "0"}});
  // The bulge, group 42, follows the coordinates of the vertex it belongs to, here the second, so
  // this outline has the same shape as the POLYLINE above.
  const std::vector<std::string> lw = {"0", "LWPOLYLINE", "90", "4",  "10", "0",  "20", "0",  "10", "1",  "20",
                                       "0", "42",         "1",  "10", "2",  "20", "0",  "10", "3",  "20", "0"};
  for (const auto& [name, groups, flat] :
       {std::tuple{"POLYLINE", polyline, 0}, std::tuple{"2D POLYLINE", polyline, 1}, std::tuple{"LWPOLYLINE", lw, 0}}) {
    SCOPED_TRACE(name);
    std::vector<std::string> all = groups;
    all.insert(all.end(), {"0", "POINT", "10", "1", "20", "1"});
    // Primitive 1 is the arc, because the first straight run is handed out as soon as the bulge
    // ends it. The POINT is added to show that the failure ends the whole read and not just the
    // polyline.
    const SResult result = Read(Entities(all), flat, 1);
    EXPECT_EQ(CPrimitiveRecorder::kFailure, result.code);
    EXPECT_EQ(2u, result.lines.size());  // neither the last run nor the point
  }
}

TEST_F(DxfDrawingReaderTest, VerticesOutsideAPolylineAndASecondHeader) {
  const std::vector<std::string> vertex = {"0", "VERTEX", "10", "5", "20", "5"};
  std::vector<std::string> groups;
  for (int i = 0; i < 4; ++i) groups.insert(groups.end(), vertex.begin(), vertex.end());  // before any POLYLINE
  // Copies an unfinished polyline with one vertex at (9, 9). That vertex must be dropped when the
  // second header arrives, or it would appear in the expected line.
  for (const std::string& g : Polyline(0, {{"9", "9", "0"}})) {
    if (g == "SEQEND") break;
    groups.push_back(g);
  }
  groups.pop_back();  // the first header's "0" of SEQEND: a second header follows instead
  const std::vector<std::string> second = Polyline(0, {{"0", "0", "0"}, {"1", "0", "0"}});
  groups.insert(groups.end(), second.begin(), second.end());
  groups.insert(groups.end(), vertex.begin(), vertex.end());  // after the SEQEND
  groups.insert(groups.end(), {"0", "SEQEND"});
  // Room for the two vertices of one polyline: stray vertices charge nothing, a third one fails.
  const CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + 2 * sizeof(CBaseDXFReader::Vertex3D));
  for (int32_t flat = 0; flat <= 1; ++flat) {
    SCOPED_TRACE(flat);
    const SResult result = Read(Entities(groups), flat);
    EXPECT_EQ(0u, result.code);
    ExpectSameLines({"POLYLINE 0 2 0 0 0 1 0 0"}, result.lines);
    EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
    // Proves that the limit really binds: a plain polyline of three vertices runs out of memory,
    // so the success above is not due to a budget that was too generous.
    const SResult tooLong = Read(Entities(Polyline(0, {{"0", "0", "0"}, {"1", "0", "0"}, {"2", "0", "0"}})), flat);
    EXPECT_EQ(kDxfOutOfMemory, tooLong.code);
  }
}

TEST(DxfTextFormatTest, FormattingCodesGiveFaceFlagsAndDisplayText) {
  // One format holds for the whole text, so only codes at its front set it; later ones are merely
  // removed from the display text. \L is also accepted after a single character: "{\LUnder}" and
  // "x\LUnder" are underlined, "ab\LNot" is not. In "\L\fArial|i1;x" the font code no longer
  // stands first and gives neither face nor italics.
  struct Row {
    const char* text;
    const char* face;
    const char* flags;  // BIUO or -
    const char* display;
  };
  // clang-format off
  const Row rows[] = {
      {"\\fArial|b1|i0;Hello\\PWorld", "Arial", "B---", "Hello\nWorld"},
      {"{\\fTimes|b0|i1;Slanted}",      "Times", "-I--", "Slanted"},
      {"\\fMono",                      "Mono",  "----", ""},
      {"ab\\fArial|b1;x",              "",      "----", "abx"},
      {"%%UTITLE %%Oword",             "",      "--U-", "TITLE word"},
      {"%%b%%i%%o",                    "",      "BI-O", ""},
      {"x %%B",                        "",      "----", "x "},
      {"\\LUnder",                     "",      "--U-", "Under"},
      {"{\\LUnder}",                   "",      "--U-", "Under"},
      {"ab\\LNot",                     "",      "----", "abNot"},
      {"x\\LUnder",                    "",      "--U-", "xUnder"},
      {"\\L\\fArial|i1;x",              "",      "--U-", "x"},
      {"TITLE\r%%U",                  "",      "----", "TITLE\r"},
      {"45%%d and 90%%D",              "",      "----", "45\u00B0 and 90\u00B0"},
      {"{\\fArial;A}B",                "Arial", "----", "AB"},
      {"\\{x}",                        "",      "----", "\\{x}"},
      {"}a{b",                         "",      "----", "ab"},
      {"{a}{b}",                       "",      "----", "ab"},
      {"\\H2.5;\\C1;big\\lX",          "",      "----", "\\H2.5;\\C1;bigX"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const SDxfTextFormat format = ParseTextFormat(row.text);
    EXPECT_EQ(row.face, format.faceName);
    std::string flags;
    flags += format.bold ? 'B' : '-';
    flags += format.italic ? 'I' : '-';
    flags += format.underline ? 'U' : '-';
    flags += format.overline ? 'O' : '-';
    EXPECT_EQ(row.flags, flags);
    // Cleaning does not depend on whether a code took effect: "ab\fArial|b1;x" sets no face but
    // still shows as "abx". Codes that are not handled, such as \H2.5;, stay in the text, and so
    // do braces after a backslash.
    EXPECT_EQ(row.display, CleanText(row.text));
  }
  EXPECT_EQ("bbbbbb", ReplaceAll("aaa", "a", "bb"));
  // Replacing "%%d" in "%%dd" leaves "%%" before the remaining "d", which spells the search text
  // again. Continuing after the inserted text keeps this from being replaced a second time, and
  // keeps a replacement that contains its own search text from running forever.
  EXPECT_EQ("%%d", ReplaceAll("%%dd", "%%d", "%%"));  // what a replacement makes is not scanned again
  // An empty search text would match at every position, so the input must come back unchanged.
  EXPECT_EQ("abc", ReplaceAll("abc", "", "x"));
}

TEST(DxfTextFormatTest, TheDefaultFontComesFromTheHolderOrIsArial) {
  // Left uninitialised on purpose of the checks below: each field they read has to be set by
  // InitDefaultLogFont itself.
  LOGFONT arial;
  InitDefaultLogFont(arial, "Arial");
  EXPECT_STREQ("Arial", arial.lfFaceName);
  EXPECT_EQ(400, arial.lfWeight);
  EXPECT_EQ(4, arial.lfPitchAndFamily);
  EXPECT_EQ(0, arial.lfHeight);
  EXPECT_EQ(0, arial.lfEscapement);
  EXPECT_STREQ("Arial", DxfDefaultFontDescription(nullptr).lfFaceName);

  LOGFONT wanted{};
  wanted.lfHeight = -14;
  wanted.lfWeight = 700;
  std::strcpy(wanted.lfFaceName, "Tahoma");
  // The description must come from the font in the holder, not from the default: face, weight and
  // height all differ from the Arial values.
  const CDxfFontHolder holder(CreateFontIndirect(&wanted));
  const LOGFONT got = DxfDefaultFontDescription(&holder);
  EXPECT_STREQ("Tahoma", got.lfFaceName);
  EXPECT_EQ(700, got.lfWeight);
  EXPECT_EQ(-14, got.lfHeight);
  // A holder without a font has to fall back to Arial just like a null holder pointer.
  const CDxfFontHolder none(nullptr);
  EXPECT_STREQ("Arial", DxfDefaultFontDescription(&none).lfFaceName);
}

TEST_F(DxfDrawingReaderTest, TextsTakeTheirStyleAndBecomeTextPrimitives) {
  const std::string tables =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nOff\n70\n0\n62\n-1\n0\nENDTAB\n"
      "0\nTABLE\n2\nSTYLE\n70\n3\n"
      "0\nSTYLE\n2\nFixed\n70\n0\n40\n0.5\n51\n15\n"
      "0\nSTYLE\n2\nFIXED\n70\n0\n40\n9\n"  // the same name in other case: ignored
      "0\nSTYLE\n2\nSTANDARD\n70\n0\n"
      "0\nENDTAB\n0\nENDSEC\n";
  // clang-format off
  const SResult result = Read(tables + Entities({
      "0", "TEXT",  "7",  "fixed", "10", "1",  "20", "2",  "1",  "A",             // style height 0.5
      "0", "TEXT",  "7",  "Other", "10", "1",  "20", "2",  "1",  "B",             // undefined style
      "0", "TEXT",  "10", "1",     "20", "2",  "40", "1",  "1",  "C",             // STANDARD, own height
      "0", "TEXT",  "8",  "Off",   "10", "1",  "20", "2",  "1",  "hidden",        // layer off
      "0", "TEXT",  "10", "1",     "20", "2",  "1",  "",                          // empty
      "0", "TEXT",  "62", "1",     "10", "0",  "20", "0",  "11", "-10", "21", "0",
      "72", "3",    "40", "1",     "1",  "%%UA",                                  // aligned, leftwards
      "0", "MTEXT", "7",  "fixed", "10", "1",  "20", "2",  "40", "1",   "41", "4",
      "71", "5",    "3",  "\\fArial|b1|i0;Hel", "1", "lo\\PWorld",                // middle centre
  }));
  // clang-format on
  EXPECT_EQ(0u, result.code);
  // The second point is the far corner of the text box, 1.6 heights above the first. Style height
  // 0.5 gives 2 + 0.8 = 2.8, and an undefined style gives 6, which is a height of 2.5. Had the
  // second FIXED style replaced the first, its height of 9 would give 16.4. The style's 15 degrees
  // appear as an escapement of 150, in tenths of a degree. The MTEXT joins its group 3 piece
  // before group 1, and its box is as wide as group 41, from 1 to 5.
  ExpectSameLines({"TEXT 0 0 0 1 2 0 1 2.8 0 ----  [Arial/150/400] A", "TEXT 0 0 0 1 2 0 1 6 0 ----  [Arial/0/400] B",
                   "TEXT 0 0 0 1 2 0 1 3.6 0 ----  [Arial/0/400] C",
                   "TEXT 9 12 3.1415926535897931 0 0 0 0 1.6000000000000001 0 --U-  [Arial/0/400] A",
                   "TEXT 0 7 0 1 2 0 5 3.6000000000000001 0 B--- Arial [Arial/150/400] Hello\nWorld"},
                  result.lines);
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(DxfDrawingReaderTest, StylesBeyondTheBudgetAreDrawnInTheDefaultStyle) {
  // The limit equals what is already in use, so the style cannot be charged at all. Losing a style
  // must not fail the read: the text ends at 6, the default height of 2.5, where the style's 0.5
  // would have given 2.8.
  const CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed());
  const SResult result = Read(
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nS\n40\n0.5\n0\nENDTAB\n"
      "0\nENDSEC\n" +
      Entities({"0", "TEXT", "7", "S", "10", "1", "20", "2", "1", "T"}));
  EXPECT_EQ(0u, result.code);
  ExpectSameLines({"TEXT 0 0 0 1 2 0 1 6 0 ----  [Arial/0/400] T"}, result.lines);
}

TEST_F(DxfDrawingReaderTest, AFailingTextEndsTheRead) {
  // The text is primitive 0 and fails; it is still recorded, so a count of one shows that the
  // point after it was not reached.
  const SResult result = Read(Entities({"0", "TEXT", "10", "1", "20", "2", "1", "T",  //
                                        "0", "POINT", "10", "1", "20", "1"}),
                              0, 0);
  EXPECT_EQ(CPrimitiveRecorder::kFailure, result.code);
  EXPECT_EQ(1u, result.lines.size());
}

}  // namespace
}  // namespace Plimvar
