#include "Kelvor/views/PagedLineworkArtist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/views/testing/ArtistPixels.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/paging/LineworkStream.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

namespace {

using views::testing::Inked;
using Artist = CPagedLineworkArtist;

constexpr int kWidth = 480;
constexpr int kHeight = 272;

CPageKey Tile(int x, int y) {
  CPageKey key;
  key.x = static_cast<int16_t>(x);
  key.y = static_cast<int16_t>(y);
  key.kind = ePageLineworkTile;
  key.priority = 3;  // as the paging asked for it; the artist files pages without it
  return key;
}

CPageKey Filed(CPageKey key) {
  key.priority = 0;
  return key;
}

using CPolylinePoints = std::vector<CIntegerPoint>;  // world metres

// A page of channel 1 (local, kind 6) or 2 (global, kind 7) with one polyline per point list, in
// the given space; no lines make an unload notice.
std::shared_ptr<const CPagedLineworkEntities> Page(const CPageKey& key, const std::vector<CPolylinePoints>& lines,
                                                   uint32_t channel = 1, const CIntegerSpace& space = {},
                                                   bool unload = false) {
  std::unique_ptr<CGraphicalEntityStore> store;
  if (!unload) {
    store = std::make_unique<CGraphicalEntityStore>(channel == 1 ? 6 : 7, false);
    for (const CPolylinePoints& points : lines) {
      auto* entity = new CPolylineEntity();
      for (const CIntegerPoint& point : points) entity->AddPoint(space.WorldToInteger(point.x, point.y));
      entity->UpdateExtent();
      store->AddEntity(entity);
    }
  }
  return std::make_shared<CPagedLineworkEntities>(key, std::move(store), space, channel, 1);
}

std::shared_ptr<const CPagedLineworkEntities> Unload(const CPageKey& key, uint32_t channel = 1) {
  return Page(key, {}, channel, {}, true);
}

// The view shows 1 m a pixel, world (0, 0) at the top-left pixel: x 0 to 480 m, y 0 to -272 m.
class PagedLineworkArtistTest : public ::testing::Test {
 protected:
  PagedLineworkArtistTest() {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_pArtist = std::make_unique<Artist>(m_pCanvas.get(), GetDefaultTraceCategory(), &m_stop);
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    m_view.SetUnitsPerPixel(10000);
    m_pArtist->SetIntegerSpace(CIntegerSpace());
    m_pArtist->SetView(m_view);
    Scheme(1);
    Scheme(2);
  }
  ~PagedLineworkArtistTest() override {
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  void Scheme(DWORD channel) {
    m_pArtist->ProcessPagingScheme(std::make_shared<CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(), channel));
  }
  bool Arrive(const std::shared_ptr<const CPagedLineworkEntities>& page) {
    return m_pArtist->ProcessPageMessage(page, m_selection, true);
  }
  std::vector<COLORREF> Pixels() {
    return views::testing::DrawOnWhite(*m_pArtist, *m_pCanvas, m_window, kWidth, kHeight);
  }
  // The selection's vertices in travel order, world metres.
  std::vector<CIntegerPoint> Travel() {
    std::vector<CIntegerPoint> points;
    for (const CGraphicalEntity* member : m_selection.m_pList->GetMembers()) {
      const CIntegerPoint* start = CGuidableGraphicalEntityList::OrientedStart(*member);
      points.push_back({start->x / 10000, start->y / 10000});
    }
    const CIntegerPoint* end = CGuidableGraphicalEntityList::OrientedEnd(*m_selection.m_pList->GetMembers().back());
    points.push_back({end->x / 10000, end->y / 10000});
    return points;
  }

  CDrivenTickClock m_clock;  // the read times logged are the program tick's
  host::testing::CScreenSizeForTest m_screenSize{kWidth, kHeight};
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::atomic<bool> m_stop{false};
  std::unique_ptr<Artist> m_pArtist;
  CViewportTransform m_view;
  CLineworkSelection m_selection;
};

TEST_F(PagedLineworkArtistTest, PagesComeAndGoAndOnlyAVisibleOneNeedsARedraw) {
  CTraceCapture capture;
  auto near = Page(Tile(0, -1), {{{10, -50}, {90, -50}}});
  auto far = Page(Tile(20, 20), {{{2010, 2050}, {2090, 2050}}});
  Arrive(near);
  Arrive(far);
  auto global = Page(Tile(1, -1), {{{110, -60}, {190, -60}}}, 2);
  Arrive(global);
  EXPECT_TRUE(m_pArtist->IsPageLoaded(Tile(0, -1), Artist::kLocalPages));
  EXPECT_TRUE(m_pArtist->IsPageLoaded(Tile(1, -1), Artist::kGlobalPages));
  EXPECT_FALSE(m_pArtist->IsPageLoaded(Tile(1, -1), Artist::kLocalPages));
  const size_t inked = Inked(Pixels());
  EXPECT_GE(inked, 160u);

  // A second page under a held key is not kept.
  Arrive(Page(Tile(0, -1), {{{10, -10}, {90, -10}}}));
  EXPECT_EQ(m_pArtist->GetPages(Artist::kLocalPages).at(Filed(Tile(0, -1))).m_pEntities, near);

  // Unloading a page out of view needs no redraw, one in view does.
  Arrive(Unload(Tile(20, 20)));
  EXPECT_FALSE(m_pArtist->IsRedrawNeeded());
  Arrive(Unload(Tile(0, -1)));
  EXPECT_TRUE(m_pArtist->IsRedrawNeeded());
  EXPECT_LT(Inked(Pixels()), inked);
  EXPECT_FALSE(m_pArtist->IsRedrawNeeded());

  // A page 300 km away cannot be placed in the view's space: dropped, nothing else changes.
  CIntegerRect before;
  m_pArtist->GetIntegerBounds(before);
  Arrive(Page(Tile(3000, 0), {{{300010, 10}, {300020, 10}}}, 1, CIntegerSpace(300000, 0)));
  EXPECT_EQ(capture.Count("A page of graphical entities will not fit in integer space, they have been discarded"), 1u);
  EXPECT_FALSE(m_pArtist->IsPageLoaded(Tile(3000, 0), Artist::kLocalPages));
  CIntegerRect after;
  m_pArtist->GetIntegerBounds(after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);

  // Design pages (channel 0) are not the artist's; a new local scheme keeps the global pages.
  m_pArtist->ProcessPageMessage(Page(Tile(0, 0), {{{1, -1}, {2, -2}}}, 0), m_selection, true);
  EXPECT_EQ(capture.Count("CPagedLineworkArtist::ProcessPage got entities from 2"), 1u);
  Arrive(Page(Tile(0, -1), {{{10, -50}, {90, -50}}}));
  Scheme(1);
  EXPECT_TRUE(m_pArtist->GetPages(Artist::kLocalPages).empty());
  EXPECT_TRUE(m_pArtist->IsPageLoaded(Tile(1, -1), Artist::kGlobalPages));
  // Without a scheme a page cannot be placed.
  m_pArtist->ProcessPagingScheme(std::make_shared<CPagingSchemeMessage>(nullptr, 2));
  Arrive(Page(Tile(1, -1), {{{110, -60}, {190, -60}}}, 2));
  EXPECT_EQ(capture.Count("CPagedLineworkArtist::GetSchemeForEntities m_pGlobalPagingScheme is NULL"), 1u);
  EXPECT_EQ(capture.Count("CPagedLineworkArtist::ProcessPage got NULL scheme"), 1u);
  m_pArtist->ProcessPagingScheme(nullptr);
  EXPECT_EQ(capture.Count("CPagedLineworkArtist::ProcessPagingScheme got NULL paging scheme"), 1u);
}

TEST_F(PagedLineworkArtistTest, APickedLineRunsOnAcrossPageBordersAndWaitsForMissingPages) {
  // One line east along y = -50 through three tiles; the third tile comes later.
  Arrive(Page(Tile(0, -1), {{{10, -50}, {100, -50}}}));
  Arrive(Page(Tile(1, -1), {{{100, -50}, {200, -50}}}));
  m_selection = m_pArtist->GetGuidableEntities(CIntegerSpace().WorldToInteger(50, -49), Artist::kLocalPages);
  ASSERT_TRUE(m_selection);
  EXPECT_EQ(Travel(), (std::vector<CIntegerPoint>{{10, -50}, {100, -50}, {200, -50}}));
  const std::vector<CPageKey>& open = m_pArtist->GetOpenEnds();
  EXPECT_NE(std::find(open.begin(), open.end(), Filed(Tile(2, -1))), open.end());

  // The open end's page arrives: the selection grows by its continuation.
  EXPECT_TRUE(Arrive(Page(Tile(2, -1), {{{200, -50}, {250, -50}}})));
  EXPECT_EQ(Travel(), (std::vector<CIntegerPoint>{{10, -50}, {100, -50}, {200, -50}, {250, -50}}));
  EXPECT_EQ(m_selection.m_pList->GetExtents().right, 2500000);
  // Another page changes nothing.
  EXPECT_FALSE(Arrive(Page(Tile(0, -2), {{{10, -150}, {90, -150}}})));

  // A pick that waits for its page is made when the page comes.
  m_selection = {};
  CPendingLineworkSelection pending;
  pending.m_dX = 350;
  pending.m_dY = -80;
  pending.m_key = Tile(3, -1);
  pending.m_nKind = Artist::kLocalPages;
  pending.m_bFlag = true;
  m_pArtist->SetPendingSelection(pending);
  EXPECT_TRUE(Arrive(Page(Tile(3, -1), {{{310, -80}, {390, -80}}})));
  ASSERT_TRUE(m_selection);
  EXPECT_TRUE(m_selection.m_bFlag);
  EXPECT_FALSE(m_pArtist->HasPendingSelection());
}

TEST_F(PagedLineworkArtistTest, AForkAtABorderStopsTheLineThere) {
  // At the corner (100, -100) the line could go on into two tiles.
  Arrive(Page(Tile(0, -1), {{{50, -50}, {100, -100}}}));
  Arrive(Page(Tile(1, -1), {{{100, -100}, {150, -50}}}));
  Arrive(Page(Tile(1, -2), {{{100, -100}, {150, -150}}}));
  m_selection = m_pArtist->GetGuidableEntities(CIntegerSpace().WorldToInteger(60, -60), Artist::kLocalPages);
  ASSERT_TRUE(m_selection);
  EXPECT_EQ(Travel(), (std::vector<CIntegerPoint>{{50, -50}, {100, -100}}));
}

TEST_F(PagedLineworkArtistTest, AClosedLineAcrossPagesStopsWhereItMeetsItself) {
  // A loop through two tiles: three pieces in the first, one in the second.
  Arrive(Page(Tile(0, -1), {{{50, -20}, {100, -20}}, {{100, -80}, {50, -80}}, {{50, -80}, {50, -20}}}));
  Arrive(Page(Tile(1, -1), {{{100, -20}, {150, -20}, {150, -80}, {100, -80}}}));
  m_selection = m_pArtist->GetGuidableEntities(CIntegerSpace().WorldToInteger(70, -20), Artist::kLocalPages);
  ASSERT_TRUE(m_selection);
  EXPECT_EQ(m_selection.m_pList->GetCount(), 4u);
  // Hidden from view its entities lose their marks, which no longer keep the ends from finding
  // the line itself: the extension must still end.
  m_selection.m_pList->SetUsage(CGraphicalEntity::kNoColour);
  m_pArtist->UpdateSelectedEntitiesIfYouCan(m_selection);
  EXPECT_EQ(m_selection.m_pList->GetCount(), 4u);
}

TEST_F(PagedLineworkArtistTest, SharedPagesAreDrawnAndFoundThroughTheOffsetWithoutBeingConverted) {
  auto page = Page(Tile(0, -1), {{{10, -50}, {90, -50}}}, 1, CIntegerSpace(0, 0));
  Arrive(page);
  const std::vector<COLORREF> before = Pixels();
  int kind = 0;
  EXPECT_NEAR(m_pArtist->FindNearest(CIntegerSpace().WorldToInteger(50, -47), &kind, 100000), 30000, 1);
  EXPECT_EQ(kind, Artist::kLocalPages);

  // The view's space moves 40 m east and 20 m north; the view follows.
  const CIntegerSpace moved(40, 20);
  m_pArtist->SetIntegerSpace(moved);
  CViewportTransform view = m_view;
  view.SetOrigin(m_view.GetOrigin() + CIntegerPoint{-400000, -200000});
  m_pArtist->SetView(view);
  EXPECT_EQ(Pixels(), before);
  EXPECT_NEAR(m_pArtist->FindNearest(moved.WorldToInteger(50, -47), &kind, 100000), 30000, 1);
  EXPECT_EQ(page->GetStore()->GetExtents().left, 100000);  // the payload keeps its own space

  // A space the pages do not fit empties their map with the warning.
  CTraceCapture capture;
  m_pArtist->SetIntegerSpace(CIntegerSpace(400000, 0));
  EXPECT_EQ(capture.Count("Some paged entities will not fit in integer space! They have been discarded"), 1u);
  EXPECT_TRUE(m_pArtist->GetPages(Artist::kLocalPages).empty());
}

TEST_F(PagedLineworkArtistTest, TheWholeFileLineworkIsReadFromItsStream) {
  CTraceCapture capture;
  auto stream = [](std::vector<uint8_t> bytes) {
    return std::make_shared<const CLineworkStream>(std::make_unique<CByteStream>(std::move(bytes)));
  };
  // Empty and cut-off streams leave no store.
  for (const auto& bytes : {lwk::CStream(5).End().Get(), lwk::CStream(5).Line({{0, 0}}, {{10000, 0}}).Get()}) {
    m_pArtist->LoadLinework(stream(bytes), false, m_selection);
    EXPECT_EQ(m_pArtist->GetWholeFileStore(), nullptr);
  }
  EXPECT_EQ(capture.Count("PlanViewMap: Error in linework file, or file empty (processed in 0ms)"), 2u);

  // A stream 10 m west of the view's space is converted into it; a pick that waited is made.
  CPendingLineworkSelection pending;
  pending.m_dX = 20;
  pending.m_dY = -30;
  pending.m_nKind = Artist::kStreamed;
  m_pArtist->SetPendingSelection(pending);
  m_pArtist->LoadLinework(stream(lwk::CStream(5, -10, 0)
                                     .Line({{100000, -300000}}, {{1100000, -300000}})
                                     .Line({{1100000, -300000}}, {{2100000, -300000}})
                                     .End()
                                     .Get()),
                          true, m_selection);
  EXPECT_EQ(capture.Count("PlanViewMap: linework processed ok in 0ms (2 entities)"), 1u);
  ASSERT_NE(m_pArtist->GetWholeFileStore(), nullptr);
  EXPECT_EQ(m_pArtist->GetWholeFileStore()->GetExtents().left, 0);
  ASSERT_TRUE(m_selection);
  EXPECT_EQ(m_selection.m_pList->GetCount(), 2u);
  EXPECT_TRUE(m_pArtist->IsPageLoaded(CPageKey{}, Artist::kStreamed));
  EXPECT_GT(Inked(Pixels()), 150u);

  // A stop request ends the read.
  m_stop = true;
  m_pArtist->LoadLinework(stream(lwk::CStream(5).Line({{0, 0}}, {{10000, 0}}).End().Get()), false, m_selection);
  EXPECT_EQ(m_pArtist->GetWholeFileStore(), nullptr);
}

// The global pages are searched first and only a strictly nearer hit replaces the best one, so the
// same line in a local and a global page answers as global linework.
TEST_F(PagedLineworkArtistTest, TheNearestLineOfATieIsTheGlobalOne) {
  Arrive(Page(Tile(0, -1), {{{10, -50}, {90, -50}}}));
  Arrive(Page(Tile(0, -1), {{{10, -50}, {90, -50}}}, 2));
  int kind = -1;
  const double tie = m_pArtist->FindNearest(CIntegerPoint(50 * 10000, -40 * 10000), &kind, 0x7FFFFFFF);
  EXPECT_NEAR(tie, 10 * 10000, 1);
  EXPECT_EQ(kind, 7);
  Arrive(Page(Tile(1, -1), {{{110, -45}, {190, -45}}}));  // a local line nearer than both
  EXPECT_LT(m_pArtist->FindNearest(CIntegerPoint(110 * 10000, -40 * 10000), &kind, 0x7FFFFFFF), tie);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(m_pArtist->FindNearest(CIntegerPoint(50 * 10000, -40 * 10000), &kind, 1000), 1e308) << "out of reach";
}

}  // namespace
