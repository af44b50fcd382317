/*
 * Runs the backdrop reader on drawings written below a temporary root and checks what it
 * publishes, logs and shows. The tests call ReadFiles on their own thread, except the last, which
 * starts the real one. Results arrive by three ways: records collected from the bus, trace lines,
 * and message boxes stored by the fixture's callback. Drawings are compared as text: Describe
 * makes one line of an entity, and ExpectEntities matches those lines with an expected file. The
 * root folder, the resource module and the distance unit outlast a test, so the fixture puts them
 * back.
 */
#include "NavigationEngineLib/backdrops/DXFFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/dxf/DxfDrawingReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/file/testing/TempRoot.h"
#include "settings/KeyID.h"

namespace {

struct SBox {
  std::string m_strTitle, m_strText, m_strWhatToDo;
};

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, not an error.
std::string Testdata(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/backdrops/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// An entity in the form of the expected files: kind, palette colour, integer points.
std::string Describe(const CGraphicalEntity& entity) {
  const std::vector<CIntegerPoint>& p = entity.GetPoints();
  std::ostringstream out;
  // Writes the points of the half-open range [from, to), so points(2, 3) writes just p[2].
  auto points = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out << ' ' << p[i].x << ' ' << p[i].y;
  };
  switch (entity.GetType()) {
    case CGraphicalEntity::eLine: out << "LINE " << entity.GetColour(), points(0, 2); break;
    case CGraphicalEntity::ePolyline:
      out << "POLYLINE " << entity.GetColour() << ' ' << p.size(), points(0, p.size());
      break;
    case CGraphicalEntity::ePoint: out << "POINT " << entity.GetColour(), points(0, 1); break;
    // p[2] is the centre and p[0] lies on the circle, so their distance is the radius, cut to a
    // whole number.
    case CGraphicalEntity::eCircle:
      out << "CIRCLE " << entity.GetColour(), points(2, 3);
      out << ' ' << static_cast<int64_t>(p[0].DistanceTo(p[2]));
      break;
    // Just the centre is compared; the radius and the ends of an arc are not part of its line.
    case CGraphicalEntity::eArc: out << "ARC " << entity.GetColour(), points(2, 3); break;
    case CGraphicalEntity::eText: out << "TEXT " << entity.GetColour(), points(0, 1); break;
    default: out << "KIND " << entity.GetType();
  }
  return out.str();
}

// Every expected entity (a DXF colour number, mapped to the palette here) matches one entity of
// the store, its numbers within one integer unit; nothing is left over.
void ExpectEntities(const std::vector<std::string>& expected, CGraphicalEntityStore& store) {
  std::vector<std::string> actual;
  // The half size is the largest 32-bit integer, so the query takes in the whole coordinate range
  // around the origin.
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(store.Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
  for (CGraphicalEntity* e = nullptr; it->Next(e);) actual.push_back(Describe(*e));
  std::string all;
  for (const std::string& line : actual) all += line + "\n";
  // With equal counts, and each entity used at most once, finding every expected line proves that
  // none is left over. The assertion ends this helper only, not the test that called it.
  ASSERT_EQ(expected.size(), actual.size()) << all;
  // Marks entities already matched, so two identical expected lines need two entities.
  std::vector<bool> used(actual.size(), false);
  for (const std::string& line : expected) {
    std::vector<std::string> want = Words(line);
    want[1] = std::to_string(Plimvar::DxfPaletteIndex(std::stoi(want[1])));
    bool found = false;
    for (size_t i = 0; i < actual.size() && !found; ++i) {
      const std::vector<std::string> got = Words(actual[i]);
      // Kind, colour and number of words must agree exactly. For a polyline the number of words
      // also fixes the number of points, so the tolerance below cannot let a differing point count
      // through.
      if (used[i] || got.size() != want.size() || got[0] != want[0] || got[1] != want[1]) continue;
      bool close = true;
      // Words 0 and 1 are the kind and colour; from word 2 on there are numbers, where 1 unit of
      // difference allows for rounding.
      for (size_t w = 2; w < want.size(); ++w)
        close = close && std::llabs(std::stoll(got[w]) - std::stoll(want[w])) <= 1;
      if (close) used[i] = found = true;
    }
    EXPECT_TRUE(found) << "expected " << line << " among\n" << all;
  }
}

class DXFFileReaderTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // Saved before it is replaced, so that TearDown can restore it.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
    // The identifiers must be those the reader loads for each kind; the tests compare the boxes
    // with these texts.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({
        {1623, "File error while loading the Site Map file."},
        {1624, "Not enough memory to load the Site Map file."},
        {1625, "File error while loading the Background Plan file."},
        {1626, "Not enough memory to load the Background Plan file."},
        {1995, "Error Loading Site Map File"},
        {1996, "Error Loading Background Plan File"},
        {20509, "Press OK to continue."},
    }));
    // The request is made on the reader's thread, which in the last test is not the test's own,
    // hence the lock.
    m_box = [this](const std::string& title, const std::string& text, const std::string& whatToDo, LONG) {
      std::lock_guard<std::mutex> lock(m_boxMutex);
      m_vecBoxes.push_back({title, text, whatToDo});
    };
  }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // Writes the setting that decides the unit of a drawing that names none. In the cases below 1
  // stands for metres and 2 for feet.
  static void SetDistanceUnits(int units) {
    store::CKeyID<int> key;
    key.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    key.SetValue(units, nullptr);
  }
  std::vector<SBox> Boxes() {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    return m_vecBoxes;
  }

  std::string m_savedRoot;
  // Metres whatever an earlier test left, and put back as they were afterwards.
  CMetricDistanceUnits m_metres;
  BackdropMessageBoxRequest m_box;
  std::mutex m_boxMutex;
  std::vector<SBox> m_vecBoxes;
  // Holds references to the records it collects, so their stores and memory charges live on until
  // it is cleared.
  CPublishedMessages<CDXFEntities> m_records;
};

// The drawing names metres in its header, which wins over the display unit; without that
// variable it is read in the display unit.
TEST_F(DXFFileReaderTest, TheDrawingBecomesEntitiesInItsOwnOrTheDisplayDistanceUnits) {
  struct SCase {
    int units;
    bool unitNamed;  // the header's $INSUNITS (metres) kept
    const char* expected;
    // In feet, 1000 and 2000 are 304.8 and 609.6 m, and the origin keeps the whole metres, 304 and
    // 609.
    CIntegerPoint origin;  // whole metres: the first point drawn
  };
  const SCase cases[] = {{1, false, "expected-metres.txt", {1000, 2000}},
                         {2, false, "expected-feet.txt", {304, 609}},
                         {2, true, "expected-metres.txt", {1000, 2000}}};
  const std::string named = Testdata("backdrop.dxf");
  const std::string variable = "  9\n$INSUNITS\n 70\n6\n";
  // Checked first because erasing at npos would throw instead of giving a readable failure.
  ASSERT_NE(named.find(variable), std::string::npos);
  std::string unnamed = named;
  unnamed.erase(unnamed.find(variable), variable.size());
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + (c.unitNamed ? ", metres named" : ""));
    // Each case overwrites the same file, so the cases differ only in the header variable and the
    // display unit.
    WriteHost("JXData/site.dxf", c.unitNamed ? named : unnamed);
    SetDistanceUnits(c.units);
    CDXFFileReader reader({"\\JXData\\site.dxf"}, CDXFEntities::kGlobal, m_box);
    const std::shared_ptr<const CDXFEntities> record = reader.ReadFiles();
    ASSERT_NE(nullptr, record);
    ASSERT_TRUE(record->IsLoaded());
    EXPECT_EQ(CDXFEntities::kGlobal, record->m_nKind);
    EXPECT_EQ(reader.GetReaderId(), record->m_nReaderId);
    EXPECT_EQ(c.origin.x, record->m_space.GetOriginX());
    EXPECT_EQ(c.origin.y, record->m_space.GetOriginY());
    // The store's set kind is the backdrop's.
    EXPECT_EQ(CDXFEntities::kGlobal, record->m_pStore->GetSetKind());
    ExpectEntities(Lines(Testdata(c.expected)), *record->m_pStore);
  }
  // One record for each of the three cases.
  EXPECT_EQ(3u, m_records.Count());
  EXPECT_TRUE(Boxes().empty());
}

// The two cases fail at different depths: a missing file gives the reader's own read failure code,
// while a file that is not DXF gives a code of the parser, which has no text of its own. In the
// second case a good drawing follows, and the missing store shows that it does not rescue the
// read.
TEST_F(DXFFileReaderTest, AFailedFileEndsTheReadAndTellsTheOperatorOfTheBackdropsKind) {
  WriteHost("JXData/site/not-a-drawing.bg.dxf", "not a drawing");
  WriteHost("JXData/site/background.dxf", Testdata("backdrop.dxf"));
  struct SCase {
    const char* name;
    std::vector<std::string> files;
    int kind;
    const char* line;
    const char* title;
    const char* text;
  };
  const SCase cases[] = {
      {"a site map that does not exist",
       {"\\JXData\\site.dxf"},
       CDXFEntities::kGlobal,
       "DXFFileReader: Error reading file: Read failure (0x81060003)",
       "Error Loading Site Map File",
       "File error while loading the Site Map file."},
      {"a background plan that is not DXF: the good file after it does not make a store",
       {"\\JXData\\site\\not-a-drawing.bg.dxf", "\\JXData\\site\\background.dxf"},
       CDXFEntities::kLocal,
       "DXFFileReader: Error reading file: Unknown Error (0x81060259)",
       "Error Loading Background Plan File",
       "File error while loading the Background Plan file."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list lasts for the whole test, so it is emptied to count the boxes of one case.
    m_vecBoxes.clear();
    CTraceCapture trace;
    CDXFFileReader reader(c.files, c.kind, m_box);
    const std::shared_ptr<const CDXFEntities> record = reader.ReadFiles();
    ASSERT_NE(nullptr, record) << "a failed read is still reported";
    EXPECT_FALSE(record->IsLoaded());
    EXPECT_EQ(c.kind, record->m_nKind);
    EXPECT_TRUE(trace.Contains(c.line));
    EXPECT_EQ(1u, trace.Count("DXFFileReader: Error reading file")) << "the read stopped at the failing file";
    const std::vector<SBox> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.title, boxes[0].m_strTitle);
    EXPECT_EQ(c.text, boxes[0].m_strText);
    EXPECT_EQ("Press OK to continue.", boxes[0].m_strWhatToDo);
  }
}

// The thread is not started: Die just leaves the stop request, which the parser's callback finds
// when ReadFiles runs here. The result is null, unlike a failed read, which still gives a record
// without a store.
TEST_F(DXFFileReaderTest, AStopDuringTheReadPublishesNothingAndShowsNothing) {
  WriteHost("JXData/site.dxf", Testdata("backdrop.dxf"));
  CDXFFileReader reader({"\\JXData\\site.dxf"}, CDXFEntities::kGlobal, m_box);
  reader.Die(0);  // told to stop before the parser's first progress check
  CTraceCapture trace;
  EXPECT_EQ(nullptr, reader.ReadFiles());
  EXPECT_TRUE(trace.Contains("DXFFileReader: CheckForAbortCallback - thread told to die."));
  EXPECT_TRUE(trace.Contains("DXFFileReader: Error reading file: Read aborted (0x81060001)"));
  EXPECT_EQ(0u, m_records.Count());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DXFFileReaderTest, RunningOutOfTheDesignMemoryBudgetGivesTheMemoryTexts) {
  WriteHost("JXData/site/background.dxf", Testdata("backdrop.dxf"));
  // The limit covers everything in use, so what is charged already is added to the room for this
  // test.
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  std::shared_ptr<const CDXFEntities> record;
  {
    // The limit and the reader end with this block, so the charge still held by the parser cannot
    // disturb the comparison at the end.
    CScopedDesignMemoryLimit limit(before + 600);  // room for two or three entities
    CTraceCapture trace;
    CDXFFileReader reader({"\\JXData\\site\\background.dxf"}, CDXFEntities::kLocal, m_box);
    record = reader.ReadFiles();
    EXPECT_TRUE(reader.IsOutOfMemory());
    EXPECT_TRUE(trace.Contains("DXFFileReader: Error reading file: Out of memory (0x81060001)"));
  }
  ASSERT_NE(nullptr, record);
  EXPECT_FALSE(record->IsLoaded());
  const std::vector<SBox> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Error Loading Background Plan File", boxes[0].m_strTitle);
  EXPECT_EQ("Not enough memory to load the Background Plan file.", boxes[0].m_strText);
  // The record is still held here, so the equality also shows that a record without a store
  // carries no charge.
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed()) << "what the failed read charged is given back";
}

TEST_F(DXFFileReaderTest, TheThreadReadsALargeDrawingOnceAndIdlesUntilStopped) {
  constexpr int kLines = 20000;
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < kLines; ++i) {
    // Lays the lines on a grid of 1000 by 20: i = 12345 gives x 500345 and y 6000012. The first
    // line starts at the smallest x and y, which become the origin checked below.
    const std::string x = std::to_string(500000 + i % 1000), y = std::to_string(6000000 + i / 1000);
    // Seven groups a line make about 140000 in all. At one check a group the thread's queue is
    // served some 546 times during the read.
    text += "0\nLINE\n8\n0\n62\n3\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
  }
  WriteHost("JXData/site.dxf", text + "0\nENDSEC\n0\nEOF\n");
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  auto reader =
      std::make_shared<CDXFFileReader>(std::vector<std::string>{"\\JXData\\site.dxf"}, CDXFEntities::kGlobal, m_box);
  CTraceCapture trace;
  ASSERT_TRUE(reader->Start());
  // The record comes from the reader's thread, so the test waits for it, for up to 20 seconds.
  std::shared_ptr<const CDXFEntities> record = m_records.WaitFor(1, std::chrono::seconds(20));
  ASSERT_NE(nullptr, record);
  ASSERT_TRUE(record->IsLoaded());
  EXPECT_EQ(size_t{kLines}, record->m_pStore->GetCount());
  EXPECT_EQ(500000, record->m_space.GetOriginX());
  EXPECT_EQ(6000000, record->m_space.GetOriginY());
  EXPECT_GT(CDesignMemoryBudget::GetUsed(), before) << "the entities are charged while the record lives";
  // Waited for, not just looked up, because the thread logs its times after publishing; the record
  // can be here before the line is.
  EXPECT_TRUE(trace.WaitFor("Global backdrop reader (\\JXData\\site.dxf) thread usage time was User:"));
  // A wait of 0 ms that times out means the thread has not ended, although its only read is done.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(reader->GetThreadHandle(), 0)) << "idle until told to stop";
  EXPECT_TRUE(reader->Die(1000));
  // Drops the test's reference, so that the destructor runs and logs its line before the next
  // check.
  reader.reset();
  EXPECT_TRUE(trace.Contains("DXFFileReader Thread destroyed"));
  EXPECT_EQ(1u, m_records.Count());
  // The test and the collector each hold the record; the charge is given back once both have let
  // go.
  record.reset();
  m_records.Clear();
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed());
}

}  // namespace
