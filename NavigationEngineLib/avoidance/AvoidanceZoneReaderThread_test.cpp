/*
 * Exercises the loading of avoidance-zone files from end to end. Each test puts DXF or JXL files
 * under a temporary root, hands their device-style paths to a reader thread object and calls
 * LoadZoneFiles directly, so the load has finished when the checks begin. Results are read from
 * what the load leaves behind: the zone set published on the bus, the message boxes caught by a
 * callback, the trace text, and the lists of loaded and failed paths. The root folder, string
 * resources and distance source are global state, so the fixture sets them before a test and puts
 * them back afterwards.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/file/testing/TempRoot.h"

namespace {

using lwk::CVertex;

// Builds a linework vertex in ten-thousandths of a metre, so V(0.5, 2) is stored as (5000, 20000).
// Rounding rather than truncating keeps a product such as 2899.9999 from losing a unit.
CVertex V(double x, double y, double z = 0) {
  CVertex v;
  v.m_point = {static_cast<int32_t>(std::lround(x * 10000)), static_cast<int32_t>(std::lround(y * 10000))};
  v.m_nElevation = static_cast<int32_t>(std::lround(z * 10000));
  return v;
}

// One recorded call of the message-box callback. The field order matters, because Options() fills
// the struct as an aggregate: title, text, what to do, id.
struct CBox {
  std::string m_strTitle, m_strText, m_strWhatToDo;
  LONG m_lId;
};

// Gives each test its own file tree, known message texts and known distances, and collects what a
// load reports and publishes.
class AvoidanceZoneReaderTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // Kept so that TearDown can restore it; the root folder is not held by the fixture and would
    // otherwise carry over into later tests.
    m_savedRoot = GetRootFolder();
    // Files written under JXData/ are addressed by the loader as \JXData\. The root also decides
    // the closing sentence of an error box: a file directly in it asks for a shutdown, one in a
    // design folder for the design to be unloaded.
    SetRootFolder("\\JXData");
    // %1 takes the path of the failed file. The expected texts in the tests are put together from
    // these strings, a cause followed by a line break and then 5316 or 5317, so a change here must
    // be matched there.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({
        {1392, "Contact your site manager immediately."},
        {2048, "Error Loading Avoidance Zone Files"},
        {5312, "Error loading Avoidance Zone file %1."},
        {5313, "Out of memory loading Avoidance Zone file %1."},
        {5314, "Site limits exceeded while loading Avoidance Zone file %1."},
        {5315, "Unsupported data encountered while loading Avoidance Zone file %1."},
        {5316, "The system will be shut down."},
        {5317, "The design will be unloaded."},
    }));
    // The source is global and outlives the fixture unless it is cleared, which TearDown does.
    SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
  }
  void TearDown() override {
    SetAvoidanceDistanceSource(nullptr);
    host::SetCurrentResourceModule(nullptr);
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }

  // Reads and writes the bytes unchanged, hence the binary mode. The target is relative to the
  // temporary root and uses forward slashes, unlike the paths given to the reader.
  void CopyFixture(const std::string& name, const std::string& to) {
    std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/avoidance/" + name, std::ios::binary);
    WriteHost(to, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  // A JXL zone file: header 1.6 with the flags and radius, and the avoidance stream.
  void WriteJxl(const std::string& to, uint8_t flags, double radius, const lwk::CStream& stream) {
    // The radius goes into the header whatever the flags say. The loader looks at it only when the
    // service-lines flag (0x02) is set, so files written with flags 0 can carry a radius of 0
    // although the smallest one accepted is 0.01.
    lwk::CContainer c(lwk::ContainerHeader(6, 0, 0, 100, flags, {}, radius));
    WriteHost(to, c.Page("AVOIDANCE.LWK", stream.Get()).Flat());
  }

  CAvoidanceZoneReaderOptions Options(bool enabled = true) {
    CAvoidanceZoneReaderOptions options;
    options.m_bZonesEnabled = enabled;
    // The callback holds this, so the options and a thread built from them must not outlive the
    // fixture.
    options.m_messageBox = [this](const std::string& title, const std::string& text, const std::string& whatToDo,
                                  LONG id) {
      m_vecBoxes.push_back({title, text, whatToDo, id});
    };
    return options;
  }

  std::string m_savedRoot;
  std::vector<CBox> m_vecBoxes;
  // Collects the published sets. As a member it exists before a test body starts a load.
  CPublishedMessages<CAvoidanceZoneEntities> m_sets;
  CMetricDistanceUnits m_metres;
};

// Gathers the zones through a query over the whole plane. The pointers are borrowed from the set,
// so the caller must keep the set alive while using them. Their order is that of the query, and
// tests that compare sizes sort them first.
std::vector<CAvoidanceZoneEntity*> Zones(CAvoidanceZoneEntities& set) {
  std::vector<CAvoidanceZoneEntity*> zones;
  std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> it(
      set.QueryZones(CIntegerRect::FromCentre({0, 0}, 2147483647)));
  CAvoidanceZoneEntity* zone = nullptr;
  while (it->Next(zone)) zones.push_back(zone);
  return zones;
}

}  // namespace

// Follows a drawing through to finished zones: ring closed, direction made counter-clockwise, zone
// number passed on to the polygon, and the zone reacting to a machine nearby.
TEST_F(AvoidanceZoneReaderTest, DxfPolylinesBecomeClosedCounterClockwisePolygonZones) {
  CopyFixture("zones.avoid.dxf", "JXData/Designs/Site/zones.avoid.dxf");
  CTraceCapture trace;
  CAvoidanceZoneReaderThread thread({}, {"\\JXData\\Designs\\Site\\zones.avoid.dxf"}, true, Options());
  thread.LoadZoneFiles();
  ASSERT_EQ(m_sets.Count(), 1u);
  // Sets are published as const, while querying zones and updating their state need a mutable set.
  auto set = std::const_pointer_cast<CAvoidanceZoneEntities>(m_sets.All()[0]);
  EXPECT_EQ(set->GetValue(), 1);
  EXPECT_EQ(set->GetIntegerSpace().GetOriginX(), 1000);  // the drawing's first point
  const std::vector<CAvoidanceZoneEntity*> zones = Zones(*set);
  ASSERT_EQ(zones.size(), 2u);
  std::vector<size_t> sizes;
  for (CAvoidanceZoneEntity* zone : zones) {
    ASSERT_EQ(zone->GetZoneKind(), CAvoidanceZoneEntity::ePolygon);
    // The cast is sound because the kind has just been asserted.
    const CPolygonEntity& polygon = static_cast<CAvoidanceZoneEntity_2DPolygon*>(zone)->GetPolygon();
    EXPECT_TRUE(polygon.IsCounterClockwise());
    EXPECT_EQ(polygon.GetPoints().front(), polygon.GetPoints().back());
    EXPECT_EQ(polygon.GetID(), zone->GetIdentifier());
    sizes.push_back(polygon.GetPoints().size());
  }
  std::sort(sizes.begin(), sizes.end());
  // The open triangle with a doubled point is a closed four-point ring; the square five.
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 5}));
  EXPECT_EQ(thread.GetLoaded().size(), 1u);
  EXPECT_TRUE(m_vecBoxes.empty());
  EXPECT_TRUE(trace.Contains("AvoidanceZoneReaderThread: Loading DXF \\JXData\\Designs\\Site\\zones.avoid.dxf"));
  EXPECT_TRUE(trace.Contains("AvoidZoneReaderThread: Loaded 0 (from 0) JXL and 1 (from 1) DXF files."));

  // The zone warns 3 m west of the square (world x 997).
  CMachinePosition position(0);
  // The two sides at y 2004 and 2006 put the machine's middle at (997, 2005).
  position.LeftPosition = {997, 2004, 0};
  position.RightPosition = {997, 2006, 0};
  position.MachOrientation = 0;
  for (CAvoidanceZoneEntity* zone : zones) zone->UpdateState(position, CIntegerRect::FromCentre({0, 0}, 2147483647));
  // Adding the states makes the check independent of which zone the query returned first.
  EXPECT_EQ(zones[0]->GetState() + zones[1]->GetState(), 2);
}

// Checks the size limit in DrawPolyline, which counts the ring after doubled points are dropped
// and the closing point is added.
TEST_F(AvoidanceZoneReaderTest, DxfOutlinesOfThreePointsOrFewerAreNoZones) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  const std::vector<std::vector<std::pair<int, int>>> outlines = {
      {{0, 0}, {10, 0}},                     // closed: three points
      {{0, 0}, {10, 0}, {0, 0}},             // already closed: three points
      {{0, 0}, {10, 0}, {10, 0}, {10, 10}},  // the doubled point goes: a closed triangle of four
  };
  for (const auto& outline : outlines) {
    // The 70 group is 0, so the outlines are marked open and any closing is the reader's own work.
    text += "0\nLWPOLYLINE\n8\nZ\n90\n" + std::to_string(outline.size()) + "\n70\n0\n";
    for (const auto& [x, y] : outline) text += "10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
  }
  WriteHost("JXData/Designs/Site/small.avoid.dxf", text + "0\nENDSEC\n0\nEOF\n");
  CAvoidanceZoneReaderThread thread({}, {"\\JXData\\Designs\\Site\\small.avoid.dxf"}, true, Options());
  thread.LoadZoneFiles();
  ASSERT_EQ(m_sets.Count(), 1u);
  auto set = std::const_pointer_cast<CAvoidanceZoneEntities>(m_sets.All()[0]);
  const std::vector<CAvoidanceZoneEntity*> zones = Zones(*set);
  // The first two outlines end as rings of three points and are skipped. The third becomes (0,0),
  // (10,0), (10,10), (0,0), which has the four points a triangle needs.
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(static_cast<CAvoidanceZoneEntity_2DPolygon*>(zones[0])->GetPolygon().GetPoints().size(), 4u);
  // A skipped outline returns 0, so it neither stops the read nor counts as a failure of the file.
  EXPECT_TRUE(m_vecBoxes.empty());
}

// Mixes one good file with four that fail in different ways and checks that a failure ends that
// file alone.
TEST_F(AvoidanceZoneReaderTest, EveryFailedDxfFileIsLoggedAndReportedAndTheOthersStillLoad) {
  CopyFixture("zones.avoid.dxf", "JXData/Designs/Site/zones.avoid.dxf");
  CopyFixture("line.avoid.dxf", "JXData/Designs/Site/line.avoid.dxf");
  CopyFixture("arc.avoid.dxf", "JXData/Designs/Site/arc.avoid.dxf");
  CopyFixture("far.avoid.dxf", "JXData/Designs/Site/far.avoid.dxf");
  CTraceCapture trace;
  const std::string folder = "\\JXData\\Designs\\Site\\";
  CAvoidanceZoneReaderThread thread({},
                                    {folder + "zones.avoid.dxf", folder + "line.avoid.dxf", folder + "arc.avoid.dxf",
                                     folder + "far.avoid.dxf", folder + "missing.avoid.dxf"},
                                    true, Options());
  thread.LoadZoneFiles();
  EXPECT_TRUE(trace.Contains("CAvoidanceZoneInputReader: Invalid line entity found, aborting read"));
  EXPECT_TRUE(trace.Contains("CAvoidanceZoneInputReader: Invalid arc entity found, aborting read"));
  EXPECT_TRUE(trace.Contains("DXF Read(" + folder + "line.avoid.dxf) failed: 0x81060006 = Bad record"));
  // This drawing was read without error; the refusal comes afterwards, when the set is asked to
  // take on the drawing's integer space.
  EXPECT_TRUE(trace.Contains("Load of files failed at file " + folder + "far.avoid.dxf as Site Extents exceeded."));
  EXPECT_EQ(thread.GetLoaded(), std::vector<std::string>{folder + "zones.avoid.dxf"});
  ASSERT_EQ(m_vecBoxes.size(), 4u);
  // Runs parallel to files[] and to the boxes, which appear in the order of the failures. A line
  // or an arc gives the bad-record code and so the unsupported-data text; the missing file gets
  // the general one.
  const char* const texts[] = {"Unsupported data encountered", "Unsupported data encountered", "Site limits exceeded",
                               "Error loading"};
  const char* const files[] = {"line", "arc", "far", "missing"};
  for (size_t i = 0; i < m_vecBoxes.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(m_vecBoxes[i].m_strTitle, "Error Loading Avoidance Zone Files");
    EXPECT_EQ(m_vecBoxes[i].m_strWhatToDo, "Contact your site manager immediately.");
    // The general text has no "while loading" in it, which is why the last box, i = 3, leaves
    // those words out.
    EXPECT_EQ(m_vecBoxes[i].m_strText, std::string(texts[i]) + (i < 3 ? " while loading" : "") +
                                           " Avoidance Zone file " + folder + files[i] +
                                           ".avoid.dxf.\r\nThe design will be unloaded.");
    // Boxes for files in a design folder carry id 36; the root-folder test expects 35.
    EXPECT_EQ(m_vecBoxes[i].m_lId, 36);
  }
  ASSERT_EQ(m_sets.Count(), 1u);
  EXPECT_EQ(m_sets.All()[0]->GetZoneCount(), 2u);  // the first file's zones are kept
}

TEST_F(AvoidanceZoneReaderTest, ADxfFileBeyondTheDesignMemoryBudgetIsReportedAsOutOfMemory) {
  CopyFixture("zones.avoid.dxf", "JXData/zones.avoid.dxf");
  // The limit is set relative to what is already in use, so memory held elsewhere in the process
  // does not change the outcome, and it ends with the scope.
  CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + 100);
  CTraceCapture trace;
  CAvoidanceZoneReaderThread thread({}, {"\\JXData\\zones.avoid.dxf"}, false, Options());
  thread.LoadZoneFiles();
  // LoadDxfZones replaces the reader's own error code with the out-of-memory one when the reader
  // says that the budget refused it.
  EXPECT_TRUE(trace.Contains("DXF Read(\\JXData\\zones.avoid.dxf) failed: 0x8106000d = Out of memory"));
  ASSERT_EQ(1u, m_vecBoxes.size());
  EXPECT_EQ("Out of memory loading Avoidance Zone file \\JXData\\zones.avoid.dxf.\r\nThe system will be shut down.",
            m_vecBoxes[0].m_strText);
}

// Loads one usable file and seven that each fail at a different check. The order of the names
// fixes the indexes into files[] used below: 0 is the good file, 3 and 4 have a bad radius, 7 is
// not a container.
TEST_F(AvoidanceZoneReaderTest, JxlZoneFilesGivePolygonsAndServiceLinesAndRefuseWhatTheyCannotUse) {
  lwk::CStream zones(5, 500, 600);
  // A polygon whose stored rectangle misses its vertices; two polylines and a line of group 7 and
  // a polyline of group 8, with elevations.
  zones.Polygon({V(0, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)}, 0, 0, 10, 10);
  // Three points give two segments. With the next polyline and the line, each adding one, group 7
  // comes to four segments in a single zone.
  zones.Polyline({V(20, 0, -1), V(30, 0, -1), V(40, 5, -1)}, lwk::kElevations | lwk::kIdentifier, 7);
  zones.Polyline({V(40, 5, -1), V(50, 5, -1)}, lwk::kElevations | lwk::kIdentifier, 7);
  zones.Line(V(50, 5, -1), V(60, 5, -1), lwk::kElevations | lwk::kIdentifier, 7);
  zones.Polyline({V(20, 30, -2), V(30, 30, -2)}, lwk::kElevations | lwk::kIdentifier, 8);
  zones.End();
  WriteJxl("JXData/Designs/Site/a.avoid.jxl", 0x02, 0.5, zones);
  lwk::CStream text(5);
  // The unsupported text follows a valid polygon on purpose: zones are built only after a complete
  // read, so that polygon must not reach the set.
  text.Polygon({V(0, 0), V(1, 0), V(1, 1), V(0, 0)}).Text("no", {0, 0}).End();
  WriteJxl("JXData/Designs/Site/text.avoid.jxl", 0, 0, text);
  lwk::CStream lines(5);
  // The polyline has elevations, so the missing flag is the one reason left to refuse it.
  lines.Polyline({V(0, 0, 1), V(1, 0, 1)}, lwk::kElevations).End();
  WriteJxl("JXData/Designs/Site/lines.avoid.jxl", 0, 0, lines);  // lines without the services flag
  // The same stream as the good file; the header's radius is enough to refuse it before the
  // linework is read.
  WriteJxl("JXData/Designs/Site/wide.avoid.jxl", 0x02, 150, zones);
  WriteJxl("JXData/Designs/Site/nan.avoid.jxl", 0x02, std::numeric_limits<double>::quiet_NaN(), zones);
  lwk::CStream cut(5);
  // No End() here, so the stream stops without its closing record and the read reports an invalid
  // file.
  cut.Polygon({V(0, 0), V(1, 0), V(1, 1), V(0, 0)});
  WriteJxl("JXData/Designs/Site/cut.avoid.jxl", 0, 0, cut);
  WriteJxl("JXData/Designs/Site/empty.avoid.jxl", 0, 0, lwk::CStream(5).End());
  WriteHost("JXData/Designs/Site/junk.avoid.jxl", "junk");

  CTraceCapture trace;
  const std::string folder = "\\JXData\\Designs\\Site\\";
  std::vector<std::string> files;
  for (const char* name : {"a", "text", "lines", "wide", "nan", "cut", "empty", "junk"})
    files.push_back(folder + name + ".avoid.jxl");
  CAvoidanceZoneReaderThread thread(files, {}, true, Options());
  thread.LoadZoneFiles();
  EXPECT_EQ(thread.GetLoaded(), std::vector<std::string>{files[0]});
  EXPECT_TRUE(trace.Contains("Invalid avoidance linework radius (150 m) from " + files[3] + " header stream"));
  EXPECT_TRUE(trace.Contains("Invalid avoidance linework radius (nan m) from " + files[4] + " header stream"));
  EXPECT_TRUE(trace.Contains("JXL Read(" + files[1] + ") failed: 6 = Unsupported entity type"));
  EXPECT_TRUE(trace.Contains("JXL Read(" + files[5] + ") failed: 3 = File invalid"));
  EXPECT_TRUE(trace.Contains("JXL Read(" + files[6] + ") failed: 1 = File empty"));
  EXPECT_TRUE(trace.Contains("JXL OpenStorage(" + files[7] + ") failed"));
  ASSERT_EQ(m_vecBoxes.size(), 7u);
  // One entry per failed file, in file order. Text and unflagged lines map to the bad-record code;
  // bad radius, cut stream, empty stream and failed opening all lead to the general text.
  const char* const starts[] = {"Unsupported", "Unsupported", "Error", "Error", "Error", "Error", "Error"};
  // rfind with position 0 can match only at the very start, which makes it a starts-with test.
  for (size_t i = 0; i < m_vecBoxes.size(); ++i)
    EXPECT_EQ(m_vecBoxes[i].m_strText.rfind(starts[i], 0), 0u) << m_vecBoxes[i].m_strText;

  ASSERT_EQ(m_sets.Count(), 1u);
  auto set = std::const_pointer_cast<CAvoidanceZoneEntities>(m_sets.All()[0]);
  EXPECT_EQ(set->GetIntegerSpace().GetOriginX(), 500);
  int polygons = 0;
  std::vector<size_t> segments;
  for (CAvoidanceZoneEntity* zone : Zones(*set)) {
    if (zone->GetZoneKind() == CAvoidanceZoneEntity::ePolygon) {
      ++polygons;
      // Its extent is the vertices', whatever the record said: it warns 2 m north of the polygon.
      CMachinePosition position(0);
      position.LeftPosition = {504, 612, 0};
      position.RightPosition = {506, 612, 0};
      position.MachOrientation = 0;
      // The window is centred on the machine in the set's own units: world (505, 612) less the
      // origin (500, 600) is (5, 12) m, or (50000, 120000). An extent taken from the record would
      // lie near the origin, outside this window.
      zone->UpdateState(position, CIntegerRect::FromCentre({50000, 120000}, 30000));
      EXPECT_EQ(zone->GetState(), CAvoidanceZoneEntity::eWarning);
    } else {
      auto* line = static_cast<CAvoidanceZoneEntity_UndergroundServices3DLine*>(zone);
      EXPECT_DOUBLE_EQ(line->GetRadius(), 0.5);
      segments.push_back(line->GetSegmentCount());
    }
  }
  // One polygon in total also shows that the polygons in the text and cut files were dropped with
  // their files.
  EXPECT_EQ(polygons, 1);
  std::sort(segments.begin(), segments.end());
  EXPECT_EQ(segments, (std::vector<size_t>{1, 4}));  // group 8; group 7's 2 + 1 + 1
}

// Both limits are inclusive; the cases sit on each limit and just outside it.
TEST_F(AvoidanceZoneReaderTest, ServiceLineRadiiFrom1CentimetreTo100MetresAreTaken) {
  lwk::CStream pipe(5);
  pipe.Polyline({V(0, 0, -1), V(10, 0, -1)}, lwk::kElevations | lwk::kIdentifier, 7).End();
  const struct {
    double radius;
    bool taken;
  } cases[] = {{0.01, true}, {100, true}, {0.0099, false}, {100.01, false}};
  std::vector<std::string> files;
  for (const auto& c : cases) {
    // The name uses the count before the push, the next line the count after it less one, so both
    // give the same number: r0 for the first case.
    files.push_back("\\JXData\\Designs\\Site\\r" + std::to_string(files.size()) + ".avoid.jxl");
    WriteJxl("JXData/Designs/Site/r" + std::to_string(files.size() - 1) + ".avoid.jxl", 0x02, c.radius, pipe);
  }
  CAvoidanceZoneReaderThread thread(files, {}, true, Options());
  thread.LoadZoneFiles();
  EXPECT_EQ(thread.GetLoaded(), (std::vector<std::string>{files[0], files[1]}));
  EXPECT_EQ(thread.GetFailed(), (std::vector<std::string>{files[2], files[3]}));
  ASSERT_EQ(m_vecBoxes.size(), 2u);
  // A refused radius is a bad header, which has no text of its own and gets the general one.
  for (const CBox& box : m_vecBoxes) EXPECT_EQ(box.m_strText.rfind("Error loading", 0), 0u) << box.m_strText;
}

// The path differs from the root set in SetUp only in its letter case, and must still be
// recognised as lying in the root.
TEST_F(AvoidanceZoneReaderTest, RootFolderFilesAskForShutdownWhateverTheirCase) {
  CopyFixture("line.avoid.dxf", "JXData/line.avoid.dxf");
  CAvoidanceZoneReaderThread thread({}, {"\\jxdata\\line.avoid.dxf"}, false, Options());
  thread.LoadZoneFiles();
  ASSERT_EQ(m_vecBoxes.size(), 1u);
  EXPECT_EQ(m_vecBoxes[0].m_lId, 35);
  EXPECT_NE(m_vecBoxes[0].m_strText.find("\r\nThe system will be shut down."), std::string::npos);
}

TEST_F(AvoidanceZoneReaderTest, DisabledZonesPublishAnEmptySetAndAStopPublishesNothing) {
  CopyFixture("zones.avoid.dxf", "JXData/zones.avoid.dxf");
  CTraceCapture trace;
  {
    // The JXL file does not exist. With zones disabled no file is opened, so it causes no box
    // either, and both files count as not loaded.
    CAvoidanceZoneReaderThread thread({"\\JXData\\a.avoid.jxl"}, {"\\JXData\\zones.avoid.dxf"}, false, Options(false));
    thread.LoadZoneFiles();
  }
  ASSERT_EQ(m_sets.Count(), 1u);
  EXPECT_EQ(m_sets.All()[0]->GetZoneCount(), 0u);
  EXPECT_TRUE(trace.Contains("AvoidZoneReaderThread: Loaded 0 (from 1) JXL and 0 (from 1) DXF files."));
  // The inner scope ends the first thread before this check, since its destructor writes the line.
  EXPECT_TRUE(trace.Contains("CAvoidanceZoneReaderThread destroyed"));

  // Told to stop while the first file fails: no box for the next one, nothing published.
  CopyFixture("line.avoid.dxf", "JXData/line.avoid.dxf");
  // The callback needs the thread, but the thread is built from the options holding the callback.
  // The pointer breaks that circle and must be set before LoadZoneFiles runs.
  CAvoidanceZoneReaderThread* stopping = nullptr;
  CAvoidanceZoneReaderOptions options = Options();
  options.m_messageBox = [&](const std::string&, const std::string&, const std::string&, LONG) {
    m_vecBoxes.push_back({});
    stopping->Die(0);
  };
  CAvoidanceZoneReaderThread thread({}, {"\\JXData\\line.avoid.dxf", "\\JXData\\missing.avoid.dxf"}, false, options);
  stopping = &thread;
  thread.LoadZoneFiles();
  // The missing second file would have added another box. The count covers the whole test, so it
  // also shows that the disabled load raised none.
  EXPECT_EQ(m_vecBoxes.size(), 1u);
  // Still the one set published by the disabled load.
  EXPECT_EQ(m_sets.Count(), 1u);
  // The progress callback answers 1 once the thread has been told to die.
  EXPECT_EQ(CAvoidanceZoneReaderThread::CheckForAbortCallback(&thread, 0), 1);
  EXPECT_TRUE(trace.Contains("DXFFileReader: CheckForAbortCallback - thread told to die."));
}

// The warning distance of 20 is not among the values the fixture's source supplies, so it must
// come from the test mode.
TEST_F(AvoidanceZoneReaderTest, MemoryTestModeGivesEveryZoneItsFixedDistances) {
  CopyFixture("zones.avoid.dxf", "JXData/zones.avoid.dxf");
  CAvoidanceZoneReaderOptions options = Options();
  options.m_bMemoryTestMode = true;
  CAvoidanceZoneReaderThread thread({}, {"\\JXData\\zones.avoid.dxf"}, false, options);
  thread.LoadZoneFiles();
  ASSERT_EQ(m_sets.Count(), 1u);
  auto set = std::const_pointer_cast<CAvoidanceZoneEntities>(m_sets.All()[0]);
  for (CAvoidanceZoneEntity* zone : Zones(*set)) {
    // The distances are loaded on request, so this has to come before they are read.
    zone->LoadDistances();
    EXPECT_DOUBLE_EQ(zone->GetWarningDistance(), 20);
    EXPECT_DOUBLE_EQ(zone->GetBufferDistance(), 1);
  }
}
