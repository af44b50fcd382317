/*
 * Hands engine, page and solution messages straight to the processor and inspects the plane,
 * section and scheme messages it publishes. Most tests use a sloping plane design whose heights
 * and normal are known in closed form; the others use an engine that answers from a script, to
 * reach statuses the plane design does not give or to record the query points. The engine message
 * has to come before the pages, and the pages before the solutions that need them. The current
 * screen is a plain number the tests change, and the clock moves only when a test advances it.
 */
#include "Kavren/guidance/KavrenNavigationProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::kPlaneOriginE;
using testing::kPlaneOriginN;
using testing::PlaneHeight;

constexpr double kPi = 3.14159265358979323846;

// An engine that answers the plane queries from a script (the statuses other engine kinds give).
class CScriptedEngine : public CNavigationEngine {
 public:
  // The processor ignores solutions while its engine is not loaded, so without this the script
  // would never be asked.
  CScriptedEngine() { m_bLoaded = true; }
  double GetDesignElevation(const C3DCoord&, CDesignLocationHandle*) override { return 0; }
  int LoadDesign(const std::string&) override { return 0; }
  bool ContinueLoading() override { return true; }
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord&) override { return false; }
  // Takes one answer per call. A solution makes two calls, first side then second, so the script
  // must hold two answers for each solution before it is sent; reading from an empty queue is
  // undefined.
  int GetDesignPlaneNormal(const C3DCoord&, CDesignLocationHandle*, const C3DCoord*,
                           std::shared_ptr<CDesignLocationHandle>, const C3DCoord&, CDesignLocationHandle*,
                           const C3DCoord&, CDesignLocationHandle*, C3DCoord& normal, C3DCoord&) override {
    const int status = m_dequeAnswers.front();
    m_dequeAnswers.pop_front();
    normal = {0, 0, 1};
    return status;
  }
  std::deque<int> m_dequeAnswers;
};

class KavrenNavigationProcessorTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    CPavingKeys& keys = GetPavingKeys();
    keys.PaverMastSelected.SetValue(1, nullptr);
    // The two back distances differ so that a result shows which mast's setting was used.
    keys.PaverLeftMast.MastCentreBackToScreedTrailingEdge.SetValue(1.0, nullptr);
    keys.PaverRightMast.MastCentreBackToScreedTrailingEdge.SetValue(3.0, nullptr);
    keys.PaverDesignPlaneCreationPointInwardsDistance.SetValue(0.5, nullptr);
    keys.PaverScreedWidth.SetValue(4.0, nullptr);
    SKavrenNavigationSources sources;
    // Reads the member at each call, so a test can switch screens after the processor has been
    // built.
    sources.m_currentScreen = [this] { return m_nScreen; };
    m_pProcessor = std::make_unique<CKavrenNavigationProcessor>(nullptr, std::move(sources));
  }
  void TearDown() override {
    // The processor reads the paving keys, so it goes before they are released, and they go before
    // their store.
    m_pProcessor.reset();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // The plane design, its pages from column `firstColumn` on handed to the processor.
  std::shared_ptr<CZJWNavigationEngine> LoadPlane(int firstColumn = 0) {
    // Pages are loaded by column and row, 3 by 3. Starting at a later column leaves the earlier
    // ones out of memory, which is how a test produces a missing page.
    WriteHost("road.JXD", testing::PagedDesign());
    auto engine = std::make_shared<CZJWNavigationEngine>();
    EXPECT_EQ(engine->LoadDesign("\\road.JXD"), 0);
    EXPECT_TRUE(engine->ContinueLoading());
    // The engine goes first, since pages that arrive while the processor holds none are dropped.
    m_pProcessor->ProcessMessage(std::make_shared<const CNavigationEngineMessage>(engine));
    // Never set, so no page load is broken off.
    const std::atomic<bool> stop{false};
    for (int x = firstColumn; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        m_pProcessor->ProcessMessage(std::shared_ptr<const CPagedEntry>(
            engine->GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop)));
    return engine;
  }
  // A solution heading `theta` with points 13 and 14 at (x, y) metres from the grid origin.
  static C3DSolution Solution(double theta, double x13, double y13, double x14, double y14) {
    C3DSolution solution;
    solution.m_dHeading = theta;
    solution.m_points[13] = {kPlaneOriginE + x13, kPlaneOriginN + y13, 101};
    solution.m_points[14] = {kPlaneOriginE + x14, kPlaneOriginN + y14, 101};
    // Points 4 and 6 are the left and right mast points and 15 is the section's reference point
    // midway between them. They do not follow the arguments, so the section always has to shift by
    // 5 m, whichever side is selected.
    solution.m_points[4] = {kPlaneOriginE + 100, kPlaneOriginN + 100, 103};
    solution.m_points[6] = {kPlaneOriginE + 110, kPlaneOriginN + 100, 103};
    solution.m_points[15] = {kPlaneOriginE + 105, kPlaneOriginN + 100, 103};
    // The section's pitch is read from frame 0, so the solution needs at least that one.
    solution.m_frames.resize(1);
    // Forward 3 degrees nose up.
    solution.m_frames[0].m_yAxis = {std::sin(theta) * std::cos(0.05), std::cos(theta) * std::cos(0.05), std::sin(0.05)};
    return solution;
  }
  void Solve(const C3DSolution& solution) {
    m_pProcessor->ProcessMessage(std::make_shared<const C3DSolution>(solution));
  }

  int m_nScreen = 0;
  // Stands still between advances, so time stamps can be compared exactly; starting above 0 keeps
  // a filled section's stamp apart from the 0 of an empty one.
  CDrivenTickClock m_clock{5000};
  std::unique_ptr<store::CAppSettings> m_pStore;
  std::unique_ptr<CKavrenNavigationProcessor> m_pProcessor;
  CPublishedMessages<CDesignPlaneApproximation> m_planes;
  CPublishedMessages<CCrossSectionDesignEntities> m_sections;
  CPublishedMessages<CPagingSchemeMessage> m_schemes;
};

// x and y get a tight tolerance because the plane's point has the plan position of the side that
// was asked for; only its height comes from the pages.
void ExpectPoint(const C3DCoord& actual, double x, double y, double z) {
  EXPECT_NEAR(actual.x, kPlaneOriginE + x, 1e-9);
  EXPECT_NEAR(actual.y, kPlaneOriginN + y, 1e-9);
  EXPECT_NEAR(actual.z, z, 1e-4);  // pages keep heights in 0.1 mm
}

TEST_F(KavrenNavigationProcessorTest, NothingBeforeAnEngineAndAnUnloadedOneSendsTheEmptyScheme) {
  EXPECT_EQ(m_pProcessor->GetThreadName(), "KavrenNavigationProcessor");
  EXPECT_EQ(m_pProcessor->GetThreadNumber(), 50u);
  // Selects the cross-section screen, so that the missing engine is the only reason no section
  // appears.
  m_nScreen = 1;
  Solve(Solution(0, 50, 50, 60, 50));
  EXPECT_EQ(m_planes.Count(), 0u);
  EXPECT_EQ(m_sections.Count(), 0u);

  LoadPlane();
  ASSERT_EQ(m_schemes.Count(), 1u);
  EXPECT_NE(m_schemes.Last()->GetScheme(), nullptr);
  // Carries no engine, which the processor treats like an unload.
  auto unloaded = std::make_shared<CNavigationEngineMessage>();
  m_pProcessor->ProcessMessage(std::shared_ptr<const CNavigationEngineMessage>(unloaded));
  ASSERT_EQ(m_schemes.Count(), 2u);
  EXPECT_EQ(m_schemes.Last()->GetScheme(), nullptr);
  m_planes.Clear();
  m_sections.Clear();
  Solve(Solution(0, 50, 50, 60, 50));
  EXPECT_EQ(m_planes.Count(), 0u);
  EXPECT_EQ(m_sections.Count(), 0u);
}

TEST_F(KavrenNavigationProcessorTest, AThirdMastSelectionGivesNoPlanesAndAnEmptySection) {
  LoadPlane();
  GetPavingKeys().PaverMastSelected.SetValue(3, nullptr);
  // Status 4 means nothing was computed: the method returns before it asks the engine.
  EXPECT_EQ(m_pProcessor->ComputePlanes(Solution(0, 50, 50, 60, 50)).m_nStatus, 4u);
  m_nScreen = 1;
  Solve(Solution(0, 50, 50, 60, 50));
  // The two outputs differ here: no plane record is sent, but the section view gets an empty
  // section, whose time stamp stays 0.
  EXPECT_EQ(m_planes.Count(), 0u);
  ASSERT_EQ(m_sections.Count(), 1u);
  EXPECT_TRUE(m_sections.Last()->m_bEmpty);
  EXPECT_EQ(m_sections.Last()->m_nTimeStamp, 0u);
  // The other screens build no section at all.
  m_nScreen = 0;
  Solve(Solution(0, 50, 50, 60, 50));
  EXPECT_EQ(m_sections.Count(), 1u);
}

TEST_F(KavrenNavigationProcessorTest, PlanesOfBothMastsOnThePlaneDesign) {
  Solve(Solution(0, 100, 100, 110, 100));
  EXPECT_EQ(m_planes.Count(), 0u) << "no engine yet";
  const auto engine = LoadPlane();
  ASSERT_EQ(m_schemes.Count(), 1u);
  EXPECT_EQ(m_schemes.Last()->GetScheme(), engine->GetScheme()) << "the engine's own scheme goes to paging";

  // The plane z = 100 + 0.02 x - 0.01 y has the upward unit normal (-0.02, 0.01, 1) / |...|.
  const double length = std::sqrt(0.02 * 0.02 + 0.01 * 0.01 + 1);
  const C3DCoord normal{-0.02 / length, 0.01 / length, 1 / length};
  struct CCase {
    const char* m_pszName;
    int m_nMast;
    C3DSolution m_solution;
    unsigned m_nStatus;  // 9: nothing published
    double m_adFirst[2], m_adSecond[2];
  };
  // The points are the plan positions of the two sides in the order of the queries, so the right
  // mast swaps them. Heading west moves the back points east: 198.5 + 1 = 199.5 is still on the
  // design, 198.5 + 3 = 201.5 is not. For the points 1e-10 m apart the sideways shift is
  // practically 0, so two of the three points coincide and span no plane.
  const CCase cases[] = {
      {"left mast: point 13 first", 1, Solution(0, 100, 100, 110, 100), 1, {100, 100}, {110, 100}},
      {"right mast: point 14 first", 2, Solution(0, 100, 100, 110, 100), 1, {110, 100}, {100, 100}},
      // Heading west the back points lie east: 1 m (left) stays on the design, 3 m (right)
      // leaves it at x = 200.
      {"left back distance", 1, Solution(-kPi / 2, 198.5, 100, 198.5, 110), 1, {198.5, 100}, {198.5, 110}},
      {"right back distance", 2, Solution(-kPi / 2, 198.5, 100, 198.5, 110), 0, {}, {}},
      {"points 13 and 14 closer than 1e-9 m", 1, Solution(0, 100, 100, 100 + 1e-10, 100), 0, {}, {}},
      {"a mast selection of neither side", 3, Solution(0, 100, 100, 110, 100), 9, {}, {}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    GetPavingKeys().PaverMastSelected.SetValue(c.m_nMast, nullptr);
    m_planes.Clear();
    // Moves the clock for each case, so a matching tick shows that the record was stamped in this
    // cycle.
    m_clock.Advance(100);
    Solve(c.m_solution);
    if (c.m_nStatus == 9) {
      EXPECT_EQ(m_planes.Count(), 0u);
      continue;
    }
    ASSERT_EQ(m_planes.Count(), 1u);
    const CDesignPlaneApproximation& plane = *m_planes.Last();
    EXPECT_EQ(plane.m_nStatus, c.m_nStatus);
    EXPECT_EQ(plane.m_nTick, GetCurrentTickCount());
    // A record of status 0 is still published, but reports that it has no planes.
    EXPECT_EQ(plane.HasPlanes(), c.m_nStatus == 1);
    if (c.m_nStatus != 1) continue;
    ExpectPoint(plane.m_firstPoint, c.m_adFirst[0], c.m_adFirst[1],
                PlaneHeight(kPlaneOriginE + c.m_adFirst[0], kPlaneOriginN + c.m_adFirst[1]));
    ExpectPoint(plane.m_secondPoint, c.m_adSecond[0], c.m_adSecond[1],
                PlaneHeight(kPlaneOriginE + c.m_adSecond[0], kPlaneOriginN + c.m_adSecond[1]));
    for (const C3DCoord& n : {plane.m_firstNormal, plane.m_secondNormal}) {
      EXPECT_NEAR(n.x, normal.x, 1e-6);
      EXPECT_NEAR(n.y, normal.y, 1e-6);
      EXPECT_NEAR(n.z, normal.z, 1e-6);
    }
  }

  // Unloading: the paging manager is told and later solutions give nothing.
  m_pProcessor->ProcessMessage(std::make_shared<const CNavigationEngineMessage>());
  ASSERT_EQ(m_schemes.Count(), 2u);
  EXPECT_EQ(m_schemes.Last()->GetScheme(), nullptr);
  m_planes.Clear();
  // The last case left the selection at 3, which alone would keep plane records away; with 1
  // selected, the silence can only come from the unload.
  GetPavingKeys().PaverMastSelected.SetValue(1, nullptr);
  Solve(Solution(0, 100, 100, 110, 100));
  EXPECT_EQ(m_planes.Count(), 0u);
}

TEST_F(KavrenNavigationProcessorTest, APageMissingOnOneSidePublishesNothing) {
  LoadPlane(1);  // column 0 (x below 100 m) is not in memory
  // The first side at x = 95 needs the column left out, while the second at 110 is in memory; one
  // missing side is enough to hold the record back.
  Solve(Solution(0, 95, 100, 110, 100));
  EXPECT_EQ(m_planes.Count(), 0u);
  // Now both sides and their shifted points, from 105 to 110.5, lie in loaded columns, so the same
  // engine gives planes.
  Solve(Solution(0, 105, 100, 110, 100));
  ASSERT_EQ(m_planes.Count(), 1u);
  EXPECT_EQ(m_planes.Last()->m_nStatus, 1u);
}

TEST_F(KavrenNavigationProcessorTest, OnlyTwoComputedPlanesAreGuidance) {
  auto engine = std::make_shared<CScriptedEngine>();
  m_pProcessor->ProcessMessage(std::make_shared<const CNavigationEngineMessage>(engine));
  // Pairs of answers: both planes, then each of the answers other engines give for no plane.
  engine->m_dequeAnswers = {1, 1, 1, 2, 4, 1, 2, 4, 0, 1, 1, 1};
  const std::vector<unsigned> expected = {1, 0, 0, 0, 0, 1};
  // Six solutions use up the twelve answers exactly.
  for (size_t i = 0; i < expected.size(); ++i) Solve(Solution(0, 100, 100, 110, 100));
  EXPECT_EQ(m_planes.Collect([](const CDesignPlaneApproximation& p) { return p.m_nStatus; }), expected)
      << "the cycle after a plane goes, the control has none to follow";
}

TEST_F(KavrenNavigationProcessorTest, CrossSectionOnlyForTheCrossSectionScreen) {
  LoadPlane();
  Solve(Solution(0, 100, 100, 110, 100));
  EXPECT_EQ(m_sections.Count(), 0u) << "screen 0";
  m_nScreen = 1;
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 1u);
  const CCrossSectionDesignEntities& section = *m_sections.Last();
  EXPECT_FALSE(section.m_bEmpty);
  EXPECT_EQ(section.m_nTimeStamp, GetCurrentTickCount());
  // The status of the plane record from the same solution travels with the section.
  EXPECT_EQ(section.m_nVerticalResult, 1);
  EXPECT_DOUBLE_EQ(section.m_dHeading, 0);
  // The section runs across the machine, 90 degrees clockwise from its heading of 0.
  EXPECT_DOUBLE_EQ(section.m_dDirection, kPi / 2);
  // The forward axis rises by sin(0.05) over a plan length of cos(0.05), which gives back 0.05
  // radians.
  EXPECT_NEAR(section.m_dMachinePitch, 0.05, 1e-12);
  // Point 15 lies 5 m right of the left mast point: the centre moves back to the mast.
  EXPECT_NEAR(section.m_Centre.x, kPlaneOriginE + 100, 1e-9);
  EXPECT_NEAR(section.m_Centre.y, kPlaneOriginN + 100, 1e-9);
  EXPECT_FALSE(section.m_Polylines.empty()) << "the plane cut across the machine";

  // Only the selection changes: the screen and the loaded pages stay, so the empty section comes
  // from the mast alone.
  GetPavingKeys().PaverMastSelected.SetValue(3, nullptr);
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 2u);
  EXPECT_TRUE(m_sections.Last()->m_bEmpty);
  EXPECT_EQ(m_sections.Last()->m_nTimeStamp, 0u);
}

// A section the view let go of is reused for a later position, filled afresh; one still held is
// left alone.
TEST_F(KavrenNavigationProcessorTest, SectionsAreReusedOnceNobodyHoldsThem) {
  LoadPlane();
  m_nScreen = 1;
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 1u);
  // Plays the part of a view that is still showing the section, which bars the record from reuse.
  const std::shared_ptr<const CCrossSectionDesignEntities> held = m_sections.Last();
  // A copy of the values, since comparing the held record with itself later could not show that it
  // had been overwritten.
  const CCrossSectionDesignEntities first = *held;
  m_sections.Clear();
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 1u);
  // Weak on purpose: a shared pointer here would count as a holder and keep the record from being
  // reused.
  const std::weak_ptr<const CCrossSectionDesignEntities> second = m_sections.Last();
  EXPECT_NE(second.lock(), held) << "still held";
  // Drops the collector's reference, the last one outside the processor to the second record.
  m_sections.Clear();
  // Makes the new stamp differ from the one already in the record, so the check below proves that
  // it was written again.
  m_clock.Advance(100);
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 1u);
  ASSERT_EQ(m_sections.Last(), second.lock());
  const CCrossSectionDesignEntities& reused = *m_sections.Last();
  EXPECT_EQ(reused.m_nTimeStamp, GetCurrentTickCount());
  EXPECT_DOUBLE_EQ(reused.GetSectionDirection(), first.GetSectionDirection());
  EXPECT_DOUBLE_EQ(reused.m_dDirection, first.m_dDirection);
  EXPECT_NEAR(reused.m_Centre.x, first.m_Centre.x, 1e-9);
  // Equal counts show that the new polylines replaced the old ones and were not added to them.
  ASSERT_EQ(reused.m_Polylines.size(), first.m_Polylines.size());
  for (size_t i = 0; i < first.m_Polylines.size(); ++i)
    EXPECT_EQ(reused.m_Polylines[i].m_vecPoints.size(), first.m_Polylines[i].m_vecPoints.size()) << i;
  EXPECT_EQ(held->m_nTimeStamp, first.m_nTimeStamp) << "the held section is unchanged";
}

// The query points themselves: the back offset against the heading and the inward shift along
// the line from the first side to the second, with the right mast's inward distance negated; and
// the right mast's section centred on the right mast point.
TEST_F(KavrenNavigationProcessorTest, PlaneQueryPointsAndSectionFollowTheSelectedMast) {
  // Notes the three points of each query, then lets the script answer, so the processor carries on
  // as with any other engine.
  class CRecordingEngine : public CScriptedEngine {
   public:
    int GetDesignPlaneNormal(const C3DCoord& first, CDesignLocationHandle* h1, const C3DCoord* extra,
                             std::shared_ptr<CDesignLocationHandle> extraHandle, const C3DCoord& second,
                             CDesignLocationHandle* h2, const C3DCoord& third, CDesignLocationHandle* h3,
                             C3DCoord& normal, C3DCoord& reference) override {
      m_queries.push_back({first, second, third});
      return CScriptedEngine::GetDesignPlaneNormal(first, h1, extra, std::move(extraHandle), second, h2, third, h3,
                                                   normal, reference);
    }
    // One entry for each query, so the first side is entry 0 and the second side entry 1 after a
    // solution.
    std::vector<std::array<C3DCoord, 3>> m_queries;
  };
  auto engine = std::make_shared<CRecordingEngine>();
  m_pProcessor->ProcessMessage(std::make_shared<const CNavigationEngineMessage>(engine));
  // Heading 30 degrees; point 13 at (100, 100), point 14 4 m east of it.
  const double theta = kPi / 6;
  const double s = std::sin(theta), c = std::cos(theta);
  struct CCase {
    int m_nMast;
    double m_dBack;
    double m_adExpected[6][2];  // A, A1, A2, B, B1, B2 from (100, 100)
  };
  // At 30 degrees s = 0.5 and c = 0.866. Left mast, 1 m back: A1 = (-0.5, -0.866) and A2 = (0,
  // -0.866). Right mast, 3 m back and starting from the point at 4: A1 = (2.5, -2.598) and A2 =
  // (3, -2.598). The sideways shift is +0.5 in x for both masts.
  const CCase cases[] = {
      {1, 1.0, {{0, 0}, {-s, -c}, {-s + 0.5, -c}, {4, 0}, {4 - s, -c}, {4 - s + 0.5, -c}}},
      {2,
       3.0,
       {{4, 0}, {4 - 3 * s, -3 * c}, {4 - 3 * s + 0.5, -3 * c}, {0, 0}, {-3 * s, -3 * c}, {-3 * s + 0.5, -3 * c}}},
  };
  for (const CCase& k : cases) {
    SCOPED_TRACE(k.m_nMast);
    GetPavingKeys().PaverMastSelected.SetValue(k.m_nMast, nullptr);
    // Queries and answers are set up afresh for each mast, so that the indices below start at the
    // first side again.
    engine->m_queries.clear();
    engine->m_dequeAnswers = {1, 1};
    Solve(Solution(theta, 100, 100, 104, 100));
    ASSERT_EQ(engine->m_queries.size(), 2u);
    for (int i = 0; i < 6; ++i) {
      // The six expected points are laid out flat: i / 3 picks the side and i % 3 the point within
      // its query, so i = 4 is B1.
      const C3DCoord& got = engine->m_queries[static_cast<size_t>(i / 3)][static_cast<size_t>(i % 3)];
      EXPECT_NEAR(got.x, kPlaneOriginE + 100 + k.m_adExpected[i][0], 1e-9) << i;
      EXPECT_NEAR(got.y, kPlaneOriginN + 100 + k.m_adExpected[i][1], 1e-9) << i;
    }
  }
}

TEST_F(KavrenNavigationProcessorTest, RightMastSectionIsCentredOnTheRightMastPoint) {
  LoadPlane();
  m_nScreen = 1;
  // Measured from the right mast at x = 110, the reference point at 105 gives a shift of -5, which
  // moves the centre the opposite way to the left mast's case.
  GetPavingKeys().PaverMastSelected.SetValue(2, nullptr);
  Solve(Solution(0, 100, 100, 110, 100));
  ASSERT_EQ(m_sections.Count(), 1u);
  // Point 15 lies 5 m left of the right mast point (point 6, x = 110).
  EXPECT_NEAR(m_sections.Last()->m_Centre.x, kPlaneOriginE + 110, 1e-9);
  EXPECT_NEAR(m_sections.Last()->m_Centre.y, kPlaneOriginN + 100, 1e-9);
}

}  // namespace
}  // namespace kavren
