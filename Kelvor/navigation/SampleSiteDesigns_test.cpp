// The training sample site's designs, as checked in, load through the engine factory like any
// card file and give the elevations that the script which wrote them computed on its own.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/backdrops/DXFFileReader.h"
#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/processor/NavigationEngineFactory.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Reads in binary so the bytes reach the engine unchanged. A file that cannot be opened gives an
// empty string and no error here; the caller's own assertions then fail, for example on a count of
// 0 checks.
std::string SampleFile(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields follow the column order of check-heights.txt, north before east, the reverse of the x, y
// order that the engine's coordinates take.
struct SCheck {
  double north, east, elevation;
  std::string what;
};

// The script's check heights of one file.
std::vector<SCheck> Checks(const std::string& file) {
  std::istringstream in(SampleFile("check-heights.txt"));
  std::vector<SCheck> checks;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    SCheck check;
    // The empty test comes first because line[0] is read next. A line that lacks a name or one of
    // the three numbers is skipped without a report, so the tests compare the number of checks as
    // well.
    if (line.empty() || line[0] == '#' || !(fields >> name >> check.north >> check.east >> check.elevation)) continue;
    std::getline(fields, check.what);
    if (name == file) checks.push_back(check);
  }
  return checks;
}

class SampleSiteDesigns : public host::testing::CTempRootTest {
 protected:
  // The engine the factory makes for the file's design kind, loaded from the data root.
  std::shared_ptr<CNavigationEngine> Load(const std::string& name, int& kind) {
    WriteHost("JXData/Sample/" + name, SampleFile(name));
    std::string path = "\\JXData\\Sample\\" + name;
    // Set before the first failure return, so a test can compare the kind even when the result is
    // null.
    kind = DesignKindFromFileName(path);
    std::shared_ptr<CNavigationEngine> engine = CNavigationEngineFactory().Create(kind, CNavigationEngineArguments{});
    if (engine == nullptr || engine->LoadDesign(path) != 0) return nullptr;
    // Loading goes in steps; the cap turns a loader that neither finishes nor fails into a null
    // result rather than a hung test.
    for (int calls = 0; calls < 100000 && !engine->IsLoaded(); ++calls)
      if (!engine->ContinueLoading()) return nullptr;
    return engine->IsLoaded() ? engine : nullptr;
  }
};

TEST_F(SampleSiteDesigns, EachDesignGivesTheScriptsCheckHeights) {
  const struct {
    const char* file;
    int kind;
    size_t checks;
  } designs[] = {
      {"sample-plane.YVQ", eDualSlopeNavigationEngine, 5},
      {"sample-mound.VQY", eTINNavigationEngine, 5},
      {"sample-road.SDR", eRoadNavigationEngine, 8},
  };
  for (const auto& d : designs) {
    SCOPED_TRACE(d.file);
    int kind = 0;
    const std::shared_ptr<CNavigationEngine> engine = Load(d.file, kind);
    EXPECT_EQ(kind, d.kind);
    ASSERT_NE(engine, nullptr);
    const std::vector<SCheck> checks = Checks(d.file);
    // Without this count an empty or misread check file would let the loop below pass with nothing
    // compared.
    ASSERT_EQ(checks.size(), d.checks);
    const auto handle = engine->CreateLocationHandle();
    // x takes east and y takes north, so the two fields swap places here.
    for (const SCheck& c : checks)
      EXPECT_NEAR(engine->GetDesignElevation({c.east, c.north, 0}, handle.get()), c.elevation, 1e-6) << c.what;
    // Off the site every design answers "no value".
    EXPECT_EQ(engine->GetDesignElevation({480000 + 60000, 6100000, 0}, handle.get()), kNoValue);
    C3DCoord reference;
    ASSERT_TRUE(engine->GetReferencePoint(reference));
    EXPECT_NEAR(reference.x, 480000, 300);
    EXPECT_NEAR(reference.y, 6100000, 300);
  }
}

// Cuts a design to its first third and adds two control bytes, so a 900-byte file becomes 302
// bytes, then requires that loading fails and leaves the expected text in the trace.
TEST_F(SampleSiteDesigns, ADamagedCopyIsRefusedWithTheReadersLogLine) {
  const struct {
    const char* file;
    const char* logged;
  } designs[] = {
      {"sample-plane.YVQ", "YVQ file: ReadDoubleValueLine() failed"},
      {"sample-mound.VQY", "TIN"},
      {"sample-road.SDR", "Road Navigation Engine: Can't load file"},
  };
  for (const auto& d : designs) {
    SCOPED_TRACE(d.file);
    const std::string whole = SampleFile(d.file);
    WriteHost("JXData/Sample/cut-" + std::string(d.file), whole.substr(0, whole.size() / 3) + "\x01\x02");
    // Must exist before LoadDesign, or lines logged during the load would be missed.
    CTraceCapture trace;
    std::string path = "\\JXData\\Sample\\cut-" + std::string(d.file);
    const int kind = DesignKindFromFileName(path);
    const auto engine = CNavigationEngineFactory().Create(kind, CNavigationEngineArguments{});
    ASSERT_NE(engine, nullptr);
    // Refusal may come from LoadDesign itself or from a later ContinueLoading; either one clears
    // the flag and ends the loop.
    bool loading = engine->LoadDesign(path) == 0;
    for (int calls = 0; loading && calls < 100000 && !engine->IsLoaded(); ++calls) loading = engine->ContinueLoading();
    EXPECT_FALSE(engine->IsLoaded());
    std::string lines;
    for (const std::string& line : trace.Lines()) lines += line + "\n";
    EXPECT_TRUE(trace.Contains(d.logged)) << lines;
  }
}

TEST_F(SampleSiteDesigns, TheSitePlanReadsAsABackdrop) {
  const std::string saved = GetRootFolder();
  SetRootFolder("\\JXData");
  WriteHost("JXData/sample-site.dxf", SampleFile("sample-site.dxf"));
  std::vector<std::string> boxes;
  CDXFFileReader reader(
      {"\\JXData\\sample-site.dxf"}, CDXFEntities::kGlobal,
      [&](const std::string& title, const std::string&, const std::string&, LONG) { boxes.push_back(title); });
  const std::shared_ptr<const CDXFEntities> record = reader.ReadFiles();
  // Restored before the assertions because a failing ASSERT returns at once and would leave the
  // changed root behind.
  SetRootFolder(saved);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->IsLoaded());
  // The boundary, three road lines, five contours and three labels.
  EXPECT_GE(record->m_pStore->GetCount(), 12u);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
