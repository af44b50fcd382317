/*
 * Checks the plan view's background artists for DXF backdrops, avoidance zones and the design. The
 * fixture supplies a headless canvas and freshly read drawings; the tests load them into an
 * artist, move the artist's integer space and expect shifted coordinates but identical pixels.
 * Integer coordinates have 10000 units to the metre, and 1e308 is the distance reported when
 * nothing is found. Captured trace lines show when a drawing or a zone list is dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Kelvor/views/AvoidanceZonesArtist.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/testing/ArtistPixels.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenSize.h"

namespace {

using views::testing::Inked;

constexpr int kWidth = 480;
constexpr int kHeight = 272;

// Binary mode keeps the fixture's line endings as they are. A file that cannot be opened gives an
// empty string here, so the failure shows up later, when the drawing is read.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A headless screen, a canvas over it, and the test drawing read from its DXF file.
class BackgroundArtistTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    // The canvas takes a pointer to m_window, so the screen DC is attached before it is built, and
    // TearDown destroys the canvas before the DC is deleted.
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
  }
  void TearDown() override {
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
    CTempRootTest::TearDown();
  }
  // Each call overwrites the same drawing.dxf and reads it into a new set with its own store, so
  // two calls with one fixture give equal but separate drawings. A read error fails the test but
  // still returns the set.
  std::shared_ptr<CDXFEntitySet> ReadDrawing(int kind, const std::string& fixture = "site-plan.dxf") {
    WriteHost("drawing.dxf", ReadFixture(fixture));
    auto set = std::make_shared<CDXFEntitySet>();
    set->m_pStore = std::make_shared<CGraphicalEntityStore>(0, true);
    Plimvar::CKelvorDrawingDXFReader reader(*set->m_pStore, "\\drawing.dxf", 4096);
    EXPECT_EQ(reader.ReadDrawingFile(), 0u);
    set->m_space = reader.GetIntegerSpace();
    set->m_nKind = kind;
    return set;
  }
  // Fits the view to the artist's bounds (or, after a space change, moves the fitted view by the
  // change) and draws it on white; the screen's pixels.
  std::vector<COLORREF> DrawFitted(CNonThreadedArtist& artist, CIntegerPoint moveBy = {0, 0}) {
    // A zero moveBy means "fit", so a real move must be nonzero and must follow a fitted call,
    // which leaves its origin in m_fitted. Moves count from that origin and do not add up over
    // calls.
    if (moveBy == CIntegerPoint{0, 0}) {
      CIntegerRect bounds;
      m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
      m_view.FitRect(artist.GetIntegerBounds(bounds));
      m_fitted = m_view.GetOrigin();
    } else {
      m_view.SetOrigin(m_fitted + moveBy);
    }
    artist.SetView(m_view);
    return views::testing::DrawOnWhite(artist, *m_pCanvas, m_window, kWidth, kHeight);
  }

  CViewportTransform m_view;
  CIntegerPoint m_fitted;
  // Declared before m_window, and so in place before SetUp creates the screen DC.
  host::testing::CScreenSizeForTest m_screenSize{kWidth, kHeight};
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
};

TEST_F(BackgroundArtistTest, ABackdropDrawsTheSamePixelsInAnotherSpaceWithoutChangingTheSharedDrawing) {
  auto set = ReadDrawing(CDXFEntitySet::kGlobal);
  const CIntegerRect extents = set->m_pStore->GetExtents();
  CDXFBackdropArtist artist(m_pCanvas.get(), nullptr);
  artist.SetIntegerSpace(set->m_space);
  artist.LoadBackdrop(set);
  // The first frame starts from the device context's own pen, which some of the drawing's
  // entities draw with; every later frame starts from the palette pen the last one left.
  DrawFitted(artist);
  const std::vector<COLORREF> before = DrawFitted(artist);
  // Guards the pixel comparisons below: two blank frames would also be equal.
  EXPECT_GT(Inked(before), 100u);

  // Moving the origin 10 m east and 20 m south shifts what the artist reports the other way: -10 *
  // 10000 = -100000 in x and 20 * 10000 = 200000 in y. Moving the view by the same amount must
  // give the same pixels.
  CIntegerSpace moved(set->m_space.GetOriginX() + 10, set->m_space.GetOriginY() - 20);
  artist.SetIntegerSpace(moved);
  CIntegerRect bounds;
  artist.GetIntegerBounds(bounds);
  EXPECT_EQ(bounds.left, extents.left - 100000);
  EXPECT_EQ(bounds.top, extents.top + 200000);
  EXPECT_EQ(DrawFitted(artist, {-100000, 200000}), before);
  // Every other subscriber still reads the drawing in its own space.
  const CIntegerRect after = set->m_pStore->GetExtents();
  EXPECT_EQ(after.left, extents.left);
  EXPECT_EQ(after.bottom, extents.bottom);

  // The nearest entity against every entity, asked in the artist's space.
  const CIntegerPoint offset{-100000, 200000};
  // The points are the centre, a corner and a spot beyond the right edge, all in the drawing's own
  // space. The store is asked there directly, while the artist gets the point with the offset
  // added; both must agree within one unit.
  for (const CIntegerPoint& own : {extents.GetCentre(), CIntegerPoint{extents.left, extents.top},
                                   CIntegerPoint{extents.right + 5000, extents.bottom - 7000}}) {
    double brute = 1e308;
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
        set->m_pStore->Query(CIntegerRect::FromCentre({0, 0}, CGraphicalEntityStore::kWholePlane)));
    for (CGraphicalEntity* entity = nullptr; it->Next(entity);)
      brute = std::min(brute, std::sqrt(static_cast<double>(entity->GetSquaredDistance(own))));
    int kind = -1;
    EXPECT_NEAR(artist.DistanceToNearest(own + offset, CGraphicalEntityStore::kWholePlane, &kind), brute, 1.0);
    EXPECT_EQ(kind, CDXFEntitySet::kGlobal);
  }

  // A space that cannot hold the drawing: nothing drawn or found, and nothing lost.
  artist.SetIntegerSpace(CIntegerSpace(set->m_space.GetOriginX() + 400000, set->m_space.GetOriginY()));
  int kind = -1;
  EXPECT_EQ(artist.DistanceToNearest(extents.GetCentre(), CGraphicalEntityStore::kWholePlane, &kind), 1e308);
  artist.SetIntegerSpace(set->m_space);
  DrawFitted(artist);
  EXPECT_EQ(DrawFitted(artist), before);

  // A guidable list is built in the drawing's own space (it marks the entities it takes).
  std::unique_ptr<CGuidableGraphicalEntityList> list(artist.GetGuidableList(extents.GetCentre(), 0));
  // The caller owns the returned list. Only a global drawing (kind 0) is loaded, so asking for
  // kind 1 gives null.
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(artist.GetGuidableList(extents.GetCentre(), 1), nullptr);
}

TEST_F(BackgroundArtistTest, BackdropsReplaceTheirKindAndLogWhatIsUnloaded) {
  CDXFBackdropArtist artist(m_pCanvas.get(), GetDefaultTraceCategory());
  auto global = ReadDrawing(CDXFEntitySet::kGlobal);
  artist.SetIntegerSpace(global->m_space);
  CTraceCapture capture;
  // Neither the set without a store nor the first drawing of each kind replaces anything, so the
  // log must still be empty after these three loads.
  artist.LoadBackdrop(std::make_shared<CDXFEntitySet>());  // no store: ignored
  artist.LoadBackdrop(global);
  artist.LoadBackdrop(ReadDrawing(CDXFEntitySet::kLocal));
  EXPECT_TRUE(capture.Lines().empty());
  auto local = ReadDrawing(CDXFEntitySet::kLocal, "polylines-lf.dxf");
  artist.LoadBackdrop(local);
  EXPECT_EQ(capture.Count("Old local DXF backdrop: unloaded"), 1u);
  // Replacing the local drawing must leave the global one in place; comparing the pointers shows
  // that the artist holds the very sets it was given.
  EXPECT_EQ(artist.GetBackdrop(CDXFEntitySet::kGlobal), global);
  EXPECT_EQ(artist.GetBackdrop(CDXFEntitySet::kLocal), local);
  artist.LoadBackdrop(ReadDrawing(CDXFEntitySet::kGlobal));
  EXPECT_EQ(capture.Count("Old global DXF backdrop: unloaded"), 1u);

  // The "Old ..." lines from the replacements also contain "unloaded", so they are cleared before
  // counting. Unloading both drawings then adds one such line, for the local one.
  capture.Clear();
  artist.UnloadBackdrops();
  EXPECT_EQ(capture.Count("unloaded"), 1u);
  EXPECT_EQ(capture.Count("Local DXF backdrop: unloaded"), 1u);
  artist.UnloadLocalBackdrop();  // nothing loaded: nothing logged
  EXPECT_EQ(capture.Count("unloaded"), 1u);
  int kind = -1;
  EXPECT_EQ(artist.DistanceToNearest({0, 0}, CGraphicalEntityStore::kWholePlane, &kind), 1e308);
  EXPECT_TRUE(artist.NearestPointInRect(CIntegerRect::FromCentre({0, 0}, 1000)).IsNoValue());
  CIntegerRect bounds;
  EXPECT_TRUE(artist.GetIntegerBounds(bounds).empty);
}

TEST_F(BackgroundArtistTest, ZonesAreSharedUnmovedAndTheirReleaseIsLogged) {
  CAvoidanceZonesArtist artist(m_pCanvas.get(), GetDefaultTraceCategory());
  auto zones = std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(100, 200), 0);
  CTraceCapture capture;
  // With no list held there is nothing to release, so clearing logs nothing.
  artist.ClearZones();
  EXPECT_EQ(capture.Count("Old Avoidance Zone backdrop: unloaded"), 0u);
  artist.SetZones(zones);
  artist.SetIntegerSpace(CIntegerSpace(150, 250));
  // The artist's move to (150, 250) must not touch the list's own origin, because other holders
  // read the same object.
  EXPECT_EQ(zones->GetIntegerSpace(), CIntegerSpace(100, 200));
  artist.SetZones(std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(0, 0), 0));
  artist.ClearZones();
  // One line comes from the second SetZones, which drops the first list, and one from ClearZones,
  // which drops the second.
  EXPECT_EQ(capture.Count("Old Avoidance Zone backdrop: unloaded"), 2u);
  EXPECT_EQ(artist.GetZones(), nullptr);
}

// Two polylines with ids firstId and firstId + 1: the first runs level at y for 10 m and then
// climbs 5 m, the second is level 30 m above y. Points at x = 5 m therefore lie beside level
// stretches, and their distances can be read off the y values.
CDesignPolylines Design(int kind, int32_t firstId, double y) {
  CDesignPolylines design;
  design.m_nKind = kind;
  design.m_vecPolylines.push_back({firstId, 5, 1, {{0, y, 0}, {10, y, 0}, {20, y + 5, 0}}});
  design.m_vecPolylines.push_back({firstId + 1, 9, 2, {{0, y + 30, 0}, {20, y + 30, 0}}});
  return design;
}

TEST_F(BackgroundArtistTest, TheDesignAnswersFromItsNearerStoreAndMovesWithTheSpace) {
  CPlanViewDesignArtist artist(m_pCanvas.get(), nullptr);
  int kind = -1;
  int32_t element = -1;
  // Without a design a search finds nothing even over the whole plane, and no guidable list is
  // made.
  EXPECT_EQ(artist.FindNearest({0, 0}, &kind, &element, CGraphicalEntityStore::kWholePlane), 1e308);
  EXPECT_EQ(artist.GetGuidableList({0, 0}, -1), nullptr);

  artist.SetIntegerSpace(CIntegerSpace(0, 0));
  // At x = 5 m the first design has element 10 at y = 0 and the second has element 20 at y = 10.
  // The rejected one would have put element 30 between them, at y = 5.
  const CDesignPolylines first = Design(0, 10, 0), second = Design(1, 20, 10), wrongKind = Design(0, 30, 5);
  artist.SetDesign(&first);
  artist.SetSecondDesign(&wrongKind);  // not kind 1: ignored
  EXPECT_EQ(artist.GetSecondDesignStore(), nullptr);
  artist.SetSecondDesign(&second);

  // (5 m, 1 m): 1 m from element 10, 9 m from element 20.
  EXPECT_NEAR(artist.FindNearest({50000, 10000}, &kind, &element, CGraphicalEntityStore::kWholePlane), 10000, 1);
  EXPECT_EQ(kind, CPlanViewDesignArtist::kSourceKind);
  EXPECT_EQ(element, 10);
  // (5 m, 9 m): the second store's element 20 is nearer.
  EXPECT_NEAR(artist.FindNearest({50000, 90000}, &kind, &element, CGraphicalEntityStore::kWholePlane), 10000, 1);
  EXPECT_EQ(element, 20);
  std::unique_ptr<CGuidableGraphicalEntityList> list(artist.GetGuidableList({50000, 90000}, -1));
  EXPECT_NE(list, nullptr);

  const std::vector<COLORREF> before = DrawFitted(artist);
  EXPECT_GT(Inked(before), 50u);
  artist.SetIntegerSpace(CIntegerSpace(-3, 7));
  // The point (5 m, 1 m) again, seen from origin (-3, 7): 5 + 3 = 8 and 1 - 7 = -6, so (80000,
  // -60000). The view moves by the same 3 m and -7 m in the next drawing.
  EXPECT_NEAR(artist.FindNearest({80000, -60000}, &kind, &element, CGraphicalEntityStore::kWholePlane), 10000, 1);
  EXPECT_EQ(element, 10);
  EXPECT_EQ(DrawFitted(artist, {30000, -70000}), before);

  // Clearing drops both designs: if the second store were left, this search of the whole plane
  // would still find element 20.
  artist.ClearDesign();
  EXPECT_EQ(artist.FindNearest({0, 0}, &kind, &element, CGraphicalEntityStore::kWholePlane), 1e308);
  CIntegerRect bounds;
  EXPECT_TRUE(artist.GetIntegerBounds(bounds).empty);
}

// With the same drawing loaded as both, neither is strictly nearer: the global one answers.
TEST_F(BackgroundArtistTest, TheLocalBackdropAnswersOnlyWhenStrictlyNearer) {
  CDXFBackdropArtist artist(m_pCanvas.get(), GetDefaultTraceCategory());
  auto global = ReadDrawing(CDXFEntitySet::kGlobal);
  artist.SetIntegerSpace(global->m_space);
  artist.LoadBackdrop(global);
  artist.LoadBackdrop(ReadDrawing(CDXFEntitySet::kLocal));
  CIntegerRect bounds;
  // The centre is taken in the artist's space, which stays set when the backdrops are unloaded, so
  // the same point serves both searches.
  const CIntegerPoint centre = artist.GetIntegerBounds(bounds).GetCentre();
  int kind = -1;
  const double both = artist.DistanceToNearest(centre, CGraphicalEntityStore::kWholePlane, &kind);
  EXPECT_LT(both, 1e308);
  EXPECT_EQ(kind, 0);
  // Alone, the local drawing gives the same distance under its own kind, 1. So it could have
  // answered before, and the 0 above came from the tie.
  artist.UnloadBackdrops();
  artist.LoadBackdrop(ReadDrawing(CDXFEntitySet::kLocal));
  EXPECT_DOUBLE_EQ(artist.DistanceToNearest(centre, CGraphicalEntityStore::kWholePlane, &kind), both);
  EXPECT_EQ(kind, 1);
}

}  // namespace
