#include "Kavren/guidance/LineworkArtist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/EntityStoreMessageOperations.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/StartPosition.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/Request.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::kPlaneOriginE;
using testing::kPlaneOriginN;
using testing::LineworkDesign;
using testing::PolylineStream;

// The kerb design: alignment 1 west to east along y = 50 m (stations 1000 to 1180, rising from
// 100.1 m), alignment 2 along y = 80 m and a tile line along y = 20 m; the root folder's
// background is one line along y = 120 m.
class LineworkArtistTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    SDesignLoaderSources sources;
    sources.m_dataRoot = [] { return std::string("\\Data"); };
    m_pLoader = std::make_unique<CDesignLoaderThread>(nullptr, sources);
    WriteHost("Data/Kerb/kerb.JXL",
              LineworkDesign({{1, 0, "Kerb"}, {2, 0, "Back"}},
                             {{"ALIGNMENT-1.LWK", PolylineStream({{10, 50, 1000, 100.1}, {190, 50, 1180, 103.7}}, 1)},
                              {"ALIGNMENT-2.LWK", PolylineStream({{10, 80, 0, 100}, {190, 80, 180, 100}}, 2)},
                              {"0X0.LWK", PolylineStream({{20, 20, 0, 100}, {40, 20, 20, 100}})}}));
    WriteHost("Data/site.jxl", LineworkDesign({}, {{"0X0.LWK", PolylineStream({{0, 120, 0, 90}, {60, 120, 60, 90}})}}));
    m_pArtist = std::make_unique<CLineworkArtist>(nullptr, nullptr);
  }
  void TearDown() override {
    m_pArtist.reset();
    m_pLoader.reset();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // Loads the kerb design (and the background once) and hands the artist what the plan view
  // would: the drawing space first, then the stores.
  std::shared_ptr<const CGraphicalEntityStoreMessage> LoadDesign(bool withBackground = true) {
    CPublishedMessages<CGraphicalEntityStoreMessage> stores;
    if (withBackground) m_pLoader->LoadRootLinework();
    m_pLoader->ProcessMessage(
        std::make_shared<const CLoadDesignMessage>("\\Data\\Kerb\\kerb.JXL", CLoadDesignMessage::eWithoutHandshake, 9));
    m_pArtist->SetIntegerSpace(m_pLoader->GetIntegerSpace());
    for (const auto& store : stores.All()) m_pArtist->HandleEntityStore(store);
    return stores.Last();
  }
  static double World(double metres, bool east) { return (east ? kPlaneOriginE : kPlaneOriginN) + metres; }
  void SelectAt(double x, double y, bool restrict) {
    m_pArtist->SelectLineAtPoint(World(x, true), World(y, false), restrict);
  }
  // The signed offset of a world point (metres from the grid origin) from a published line.
  static double OffsetFrom(const CGuidableLine& line, double x, double y) {
    double bearing = 0;
    return line.GetOffsetAndBearing(World(x, true), World(y, false), bearing);
  }
  static int32_t StyleOf(const CGuidableGraphicalEntityList* list) {
    return list == nullptr ? -1 : list->GetMembers().front()->GetUsageMark();
  }
  void SetOffsets(double horizontal, double vertical) {
    GetPavingKeys().HorzOffset.SetValue(horizontal, nullptr);
    GetPavingKeys().VertOffset.SetValue(vertical, nullptr);
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  std::unique_ptr<CDesignLoaderThread> m_pLoader;
  std::unique_ptr<CLineworkArtist> m_pArtist;
  CPublishedMessages<CGuidableLine> m_lines;
};

TEST_F(LineworkArtistTest, OffsetsDecideWhichLinesArePublished) {
  LoadDesign();
  struct Case {
    const char* name;
    double horizontal, vertical;
    bool offsetLine;
    double offsetNorthOf;  // the offset line's signed offset of a point 2 m north of alignment 1
  };
  const Case cases[] = {
      {"no offset", 0, 0, false, 0},
      {"0.09 mm each way truncates to none", 0.00009, -0.00009, false, 0},
      {"0.25 m right", 0.25, 0, true, -2.25},
      {"vertical only", 0, 0.1, true, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOffsets(c.horizontal, c.vertical);
    SelectAt(50, 51, true);
    ASSERT_NE(m_pArtist->GetSelectedLine(), nullptr);
    m_lines.Clear();
    m_pArtist->HandleUIEvent(CLineworkArtist::kPublishSelectionEvent);
    const auto lines = m_lines.All();
    ASSERT_EQ(lines.size(), 2u);
    // The selected line is alignment 1: a point 2 m north is 2 m left of it (travel is east).
    const CGuidableLine& main = c.offsetLine ? *lines[0] : *lines[1];
    const CGuidableLine& offset = c.offsetLine ? *lines[1] : *lines[0];
    EXPECT_EQ(main.GetLineKind(), CLineworkArtist::kMainLineKind);
    EXPECT_EQ(offset.GetLineKind(), CLineworkArtist::kOffsetLineKind);
    EXPECT_NEAR(OffsetFrom(main, 50, 52), -2.0, 1e-3);
    EXPECT_EQ(main.GetUserValue(), 9);
    if (c.offsetLine) {
      ASSERT_NE(m_pArtist->GetOffsetLine(), nullptr);
      EXPECT_NEAR(OffsetFrom(offset, 50, 52), c.offsetNorthOf, 1e-3);
      EXPECT_EQ(StyleOf(m_pArtist->GetSelectedLine()), CLineworkArtist::kNormalStyle);
      EXPECT_FALSE(m_pArtist->GetSelectedExtent().empty);
    } else {
      EXPECT_TRUE(offset.IsPlaceholder());
      EXPECT_EQ(m_pArtist->GetOffsetLine(), nullptr);
      EXPECT_EQ(StyleOf(m_pArtist->GetSelectedLine()), CLineworkArtist::kHighlightStyle);
    }
  }
  // A dialog picking a line highlights it and hides the offset line; leaving restores normal.
  m_pArtist->SetSelectionStyle(true);
  EXPECT_EQ(StyleOf(m_pArtist->GetSelectedLine()), CLineworkArtist::kHighlightStyle);
  m_pArtist->SetSelectionStyle(false);
  EXPECT_EQ(StyleOf(m_pArtist->GetSelectedLine()), CLineworkArtist::kNormalStyle);

  // An offset change rebuilds; clearing publishes empty lines, offset line first.
  SetOffsets(0, 0);
  m_lines.Clear();
  m_pArtist->HandleConfigurationChange(CLineworkArtist::kHorizontalOffsetChange);
  EXPECT_EQ(m_lines.Count(), 2u);
  m_lines.Clear();
  m_pArtist->ClearSelection();
  const auto cleared = m_lines.All();
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0]->GetLineKind(), 3);
  EXPECT_EQ(cleared[1]->GetLineKind(), 0);
  EXPECT_TRUE(cleared[0]->IsPlaceholder() && cleared[1]->IsPlaceholder());
  m_lines.Clear();
  m_pArtist->HandleConfigurationChange(CLineworkArtist::kVerticalOffsetChange);
  EXPECT_EQ(m_lines.Count(), 0u) << "no selection, nothing to rebuild";
}

TEST_F(LineworkArtistTest, OffsetsOfOneUnitBuildTheOffsetLineAndTheBackgroundKeepsTheSelection) {
  LoadDesign();
  struct CCase {
    double m_dHorizontal, m_dVertical;
  };
  // 0.15 mm and 0.11 mm truncate to one 0.1 mm unit, not to none.
  for (const CCase& c : {CCase{0.00015, 0}, CCase{-0.00015, 0}, CCase{0, 0.00011}}) {
    SCOPED_TRACE(::testing::Message() << c.m_dHorizontal << " " << c.m_dVertical);
    SetOffsets(c.m_dHorizontal, c.m_dVertical);
    SelectAt(50, 51, true);
    m_lines.Clear();
    m_pArtist->HandleConfigurationChange(CLineworkArtist::kVerticalOffsetChange);
    const auto lines = m_lines.All();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetLineKind(), CLineworkArtist::kMainLineKind);
    EXPECT_EQ(lines[1]->GetLineKind(), CLineworkArtist::kOffsetLineKind);
    EXPECT_FALSE(lines[1]->IsPlaceholder());
    EXPECT_NE(m_pArtist->GetOffsetLine(), nullptr);
  }
  // New background linework (kind 1) leaves the design's selection as it is.
  const CGuidableGraphicalEntityList* selected = m_pArtist->GetSelectedLine();
  CPublishedMessages<CGraphicalEntityStoreMessage> stores;
  m_pLoader->LoadRootLinework();
  ASSERT_EQ(stores.Count(), 1u);
  m_pArtist->HandleEntityStore(stores.Last());
  EXPECT_EQ(m_pArtist->GetSelectedLine(), selected);
  EXPECT_NE(m_pArtist->GetOffsetLine(), nullptr);
}

TEST_F(LineworkArtistTest, SelectionByPointByNameAndTheStartPoint) {
  LoadDesign();
  {
    // Before any line went out there is no start point to send.
    CPublishedMessages<CStartPosition> none;
    m_pArtist->HandleUIEvent(CLineworkArtist::kPublishStartPointEvent);
    EXPECT_EQ(none.Count(), 0u);
  }
  // Beside the tile line (y = 20 m): restricted to the alignments the nearest is alignment 1;
  // unrestricted, the main store's tile line wins; near the background line it wins.
  SelectAt(30, 21, true);
  m_pArtist->BuildAndPublish();
  EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 30, 21), 29.0, 1e-3);
  SelectAt(30, 21, false);
  m_pArtist->BuildAndPublish();
  EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 30, 21), -1.0, 1e-3);
  SelectAt(30, 119, false);
  m_pArtist->BuildAndPublish();
  EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 30, 119), 1.0, 1e-3);

  // By name: nothing goes out until the dialog sends 28 or 33.
  m_lines.Clear();
  m_pArtist->SelectNamedAlignment(2);
  ASSERT_NE(m_pArtist->GetSelectedLine(), nullptr);
  m_pArtist->HandleUIEvent(27);
  EXPECT_EQ(m_lines.Count(), 0u);
  m_pArtist->HandleUIEvent(CLineworkArtist::kConfirmSelectionEvent);
  ASSERT_EQ(m_lines.Count(), 2u);
  EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 100, 81), -1.0, 1e-3);

  // Event 138 publishes the start of the line last published: alignment 2 starts at (10, 80).
  CPublishedMessages<CStartPosition> starts;
  m_pArtist->HandleUIEvent(CLineworkArtist::kPublishStartPointEvent);
  ASSERT_EQ(starts.Count(), 1u);
  EXPECT_NEAR(starts.Last()->m_position.x, World(10, true), 1e-3);
  EXPECT_NEAR(starts.Last()->m_position.y, World(80, false), 1e-3);
  EXPECT_NEAR(starts.Last()->m_position.z, 100, 1e-3);

  // A point far outside the space selects at the centre of the design's linework (y = 50 m).
  m_pArtist->SelectLineAtPoint(1e7, 1e7, true);
  m_pArtist->BuildAndPublish();
  EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 100, 50), 0.0, 1e-3);
  EXPECT_TRUE(m_pArtist->HasSelectionPoint());
}

TEST_F(LineworkArtistTest, LineworkQueryAnswers) {
  CPublishedMessages<CResponse> responses;
  auto ask = [&](long kind) {
    auto request = std::make_shared<const CRequest>(kind, 0, 1000);
    m_pArtist->HandleRequest(request);
    return request->GetId();
  };
  ask(66);
  EXPECT_EQ(responses.Count(), 0u) << "only kind 67 is answered";
  const DWORD none = ask(CLineworkArtist::kLineworkQuery);
  ASSERT_EQ(responses.Count(), 1u);
  EXPECT_EQ(responses.Last()->m_dwRequestId, none);
  EXPECT_EQ(responses.Last()->m_lStatus, CLineworkArtist::kNoLinework);
  // Without a design, selection finds nothing and publishes empty lines.
  SelectAt(50, 50, false);
  EXPECT_EQ(m_pArtist->GetSelectedLine(), nullptr);
  LoadDesign();
  ask(CLineworkArtist::kLineworkQuery);
  EXPECT_EQ(responses.Last()->m_lStatus, CLineworkArtist::kLineworkLoaded);
}

TEST_F(LineworkArtistTest, ReloadReselectsOnKerbMachinesAndClearsOnPavers) {
  struct Case {
    const char* name;
    EMachineType machine;
    bool reselected;
  };
  for (const Case& c : {Case{"kerb-and-gutter machine", eKerbAndGutterMachine, true}, Case{"paver", ePaver, false}}) {
    SCOPED_TRACE(c.name);
    GetPavingKeys().MachineType.SetValue(c.machine, nullptr);
    LoadDesign();
    SelectAt(100, 78, true);
    const CGuidableGraphicalEntityList* before = m_pArtist->GetSelectedLine();
    ASSERT_NE(before, nullptr);
    LoadDesign(false);
    EXPECT_EQ(m_pArtist->GetSelectedLine() != nullptr, c.reselected);
    EXPECT_FALSE(m_pArtist->HasSelectionPoint()) << "the point is used once";
    if (c.reselected) {
      m_pArtist->BuildAndPublish();
      EXPECT_NEAR(OffsetFrom(*m_lines.Last(), 100, 78), 2.0, 1e-3) << "alignment 2 again";
      // A second reload has no point left to select at.
      LoadDesign(false);
      EXPECT_EQ(m_pArtist->GetSelectedLine(), nullptr);
    }
  }
}

TEST_F(LineworkArtistTest, ANewSpaceLeavesTheSharedStoresAlone) {
  const auto design = LoadDesign();
  const CIntegerRect extent = GetEntityStoresExtent(*design);
  CIntegerRect bounds;
  const CIntegerRect artistBefore = m_pArtist->GetIntegerBounds(bounds);

  // A space 100 m further east and north: the published stores keep their coordinates; the
  // artist's bounds move by the offset, and selection and published lines stay where they were.
  const CIntegerSpace old = m_pLoader->GetIntegerSpace();
  m_pArtist->SetIntegerSpace(CIntegerSpace(old.GetOriginX() + 100, old.GetOriginY() + 100));
  const CIntegerRect moved = GetEntityStoresExtent(*design);
  EXPECT_EQ(moved.left, extent.left);
  EXPECT_EQ(moved.top, extent.top);
  const CIntegerRect artistAfter = m_pArtist->GetIntegerBounds(bounds);
  EXPECT_EQ(artistAfter.left, artistBefore.left - 1000000);
  EXPECT_EQ(artistAfter.bottom, artistBefore.bottom - 1000000);

  SetOffsets(0.5, 0);
  SelectAt(50, 51, true);
  m_lines.Clear();
  m_pArtist->BuildAndPublish();
  const auto lines = m_lines.All();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(OffsetFrom(*lines[0], 50, 52), -2.0, 1e-3);
  EXPECT_NEAR(OffsetFrom(*lines[1], 50, 52), -2.5, 1e-3);
  const CIntegerRect selected = m_pArtist->GetSelectedExtent();
  EXPECT_EQ(selected.left, m_pArtist->GetIntegerSpace().WorldToInteger(World(10, true), World(50, false)).x);
}

}  // namespace
}  // namespace kavren
