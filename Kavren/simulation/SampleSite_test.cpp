/*
 * Follows the sample road from its embedded bytes to guidance values. Placement is tried on
 * temporary roots, empty or already holding a design, and the files written are compared with the
 * checked-in ones. The road is then placed for the design loader, whose published engine and lines
 * are caught. The test itself hands the surface pages to the engine, then compares level,
 * crossfall, offset and station with each row of the check table.
 */
#include "Kavren/simulation/SampleSite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren::simulation {
namespace {

// A file that cannot be opened reads as an empty string, so callers check for content before they
// rely on it.
std::string CheckedIn(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Built from the stored byte count, so zero bytes in the design do not cut the string short; an
// unknown name gives an empty string.
std::string Embedded(const std::string& name) {
  for (unsigned i = 0; i < kPavingSampleSiteFilesCount; ++i)
    if (name == kPavingSampleSiteFiles[i].m_pszName)
      return std::string(reinterpret_cast<const char*>(kPavingSampleSiteFiles[i].m_pBytes),
                         kPavingSampleSiteFiles[i].m_nSize);
  return {};
}

// A row of the script's table of check values.
struct SCheck {
  double station, offset, east, north, elevation, crossSlope;
  std::string what;
};

std::vector<SCheck> ReadChecks() {
  std::istringstream lines(CheckedIn("check-heights.txt"));
  std::vector<SCheck> checks;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    SCheck c;
    fields >> c.station >> c.offset >> c.east >> c.north >> c.elevation >> c.crossSlope;
    // The rest of the line after the six numbers, blanks included, is the label shown when a row
    // fails.
    std::getline(fields, c.what);
    checks.push_back(c);
  }
  return checks;
}

class SampleSiteTest : public host::testing::CTempRootTest {
 protected:
  std::string Read(const std::string& relative) {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SampleSiteTest, AnEmptyRootGetsTheRoadAsCheckedInAndNoRootWithADesignIsTouched) {
  for (const char* name : {kSampleRoadDesign, kSampleRoadLinework}) {
    // Without this, a file missing on both sides would compare as two equal empty strings.
    ASSERT_FALSE(CheckedIn(name).empty()) << name;
    EXPECT_EQ(Embedded(name), CheckedIn(name)) << name << " is embedded as checked in";
  }
  MakeFolder("Data");
  EXPECT_EQ(PlaceSampleSite("\\Data"), "\\Data\\Sample Road\\sample-road.JXD");
  EXPECT_EQ(Read("Data/Sample Road/sample-road.JXD"), CheckedIn(kSampleRoadDesign));
  EXPECT_EQ(Read("Data/Sample Road/sample-road.JXL"), CheckedIn(kSampleRoadLinework));

  // The second start finds the road: nothing is written again, even over a changed file.
  WriteHost("Data/Sample Road/sample-road.JXL", "the operator's own");
  EXPECT_EQ(PlaceSampleSite("\\Data"), "");
  EXPECT_EQ(Read("Data/Sample Road/sample-road.JXL"), "the operator's own");

  // A design of the operator's, in the root or in any folder, keeps the site out.
  for (const char* design : {"Other/plan.jxl", "top.JXD"}) {
    // Each case has its own root, OtherA with the file in a sub-folder and OtherB with it directly
    // in the root, so neither can keep the site out for the other.
    const std::string root = std::string("Other") + (design[0] == 'O' ? "A" : "B");
    WriteHost(root + "/" + design, "x");
    EXPECT_EQ(PlaceSampleSite("\\" + root), "") << design;
    EXPECT_FALSE(std::ifstream(Host(root + "/Sample Road/sample-road.JXD")).good()) << design;
  }
}

class SampleRoadLoadTest : public SampleSiteTest {
 protected:
  void SetUp() override {
    SampleSiteTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    MakeFolder("Data");
    ASSERT_FALSE(PlaceSampleSite("\\Data").empty());
  }
  void TearDown() override {
    // The keys are released while the store they were declared on still exists.
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    SampleSiteTest::TearDown();
  }
  std::unique_ptr<store::CAppSettings> m_pStore;
};

TEST_F(SampleRoadLoadTest, TheDesignLoaderLoadsTheRoadAndItsValuesAgreeWithTheCheckTable) {
  CPublishedMessages<CConfigurationChangeMessage> changes;
  CPublishedMessages<CNavigationEngineMessage> engines;
  CPublishedMessages<CGuidableLine> lines;
  SDesignLoaderSources sources;
  sources.m_dataRoot = [] { return std::string("\\Data"); };
  CDesignLoaderThread loader(nullptr, sources);
  loader.ProcessMessage(std::make_shared<const CLoadDesignMessage>("\\Data\\Sample Road\\sample-road.JXD",
                                                                   CLoadDesignMessage::eWithoutHandshake, 6));
  std::vector<unsigned> statuses;
  for (const auto& [code, parameter] : EventsAndParams(changes))
    if (code == 6) statuses.push_back(parameter);
  ASSERT_EQ(statuses, std::vector<unsigned>{0}) << "configuration change 6 with 0: loaded";

  ASSERT_NE(engines.Last(), nullptr);
  auto engine = std::dynamic_pointer_cast<CZJWNavigationEngine>(engines.Last()->m_pEngine);
  ASSERT_NE(engine, nullptr);
  const std::atomic<bool> stop{false};
  // Asks for six pages, x 0 to 2 and y 0 to 1; one that is absent or has a non-zero result is
  // passed over.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      auto page = engine->GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop);
      if (page && page->m_nResult == 0) engine->OnPagedEntry(page);
    }

  const std::shared_ptr<const CGuidableLine> master = lines.Last();
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(master->GetLineKind(), 2) << "the centreline is the master alignment";
  ASSERT_FALSE(master->IsPlaceholder());

  const std::vector<SCheck> checks = ReadChecks();
  // An unreadable table would give no rows, and the loop below would pass without checking
  // anything.
  ASSERT_EQ(checks.size(), 7u);
  auto handle = engine->CreateLocationHandle();
  for (const SCheck& c : checks) {
    SCOPED_TRACE(c.what);
    // Pages hold levels in whole 0.1 mm.
    const double level = engine->GetDesignElevation({c.east, c.north, 0}, handle.get());
    EXPECT_NEAR(level, c.elevation, 2e-4);
    // Half a metre to the right across the road: the crossfall.
    const double azimuth = 60.0 * M_PI / 180;
    // The road heads 60 degrees clockwise from north, so right of it is (cos 60, -sin 60): 0.25 m
    // east and 0.433 m south of the check point.
    const C3DCoord right{c.east + 0.5 * std::cos(azimuth), c.north - 0.5 * std::sin(azimuth), 0};
    // The rise over the half metre in percent: 12.5 mm lower gives -2.5. A level step of 0.1 mm
    // shifts the result by 0.02, within the tolerance of 0.05.
    EXPECT_NEAR((engine->GetDesignElevation(right, handle.get()) - level) / 0.5 * 100, c.crossSlope, 0.05);

    double bearing = 0;
    const double offset = master->GetOffsetAndBearing(c.east, c.north, bearing);
    // Only the distance from the centreline is compared, not the side.
    EXPECT_NEAR(std::fabs(offset), std::fabs(c.offset), 1e-3);
    CGuidableElementLocation location;
    // Each point gets a new handle, seeded with the best element for that point before guidance is
    // calculated, so no row depends on the one before it.
    auto guidance = master->CreateGuidanceHandle();
    master->SeedGuidanceHandle(*guidance, master->FindBestElement(c.east, c.north));
    ASSERT_TRUE(master->CalculateGuidance(guidance, c.east, c.north, location));
    EXPECT_NEAR(location.InterpolateStation(), c.station, 1e-3);
  }
}

}  // namespace
}  // namespace kavren::simulation
