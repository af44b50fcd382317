/*
 * Checks the drawing of recorded points by counting black pixels on an off-screen canvas. The
 * fixture records two points through a real store with a file in a temporary folder, then hands
 * that store to the artist under test. Its Draw helper sets the display mode and zoom, paints one
 * frame on white and returns the count, after which the tests read the artist's flags, radius and
 * bounds.
 */
#include "Kelvor/reporting/PointStoreArtist.h"

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/PointStore.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using reporting::CPointStore;
using reporting::CPointStoreArtist;

constexpr int kWidth = 200;
constexpr int kHeight = 120;

// Points at (10, -5) and (15, -8) in a view of 200 pixels with world (0, 0) at the top left;
// the metres per pixel are the test's.
class PointStoreArtistTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    // OpenPointFile returns false without a loaded design, so this must be set before the store is
    // opened.
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    // With any other map type Draw returns before painting a point.
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 8);
    WriteDouble(ESection::eCoverage, C::RecordedPointsDisplayCutoff, 50, eLogNever);
    reporting::SPointStoreServices services;
    // Reads m_pPosition at the time of the call, so each turn of the loop below records its own
    // position.
    services.m_latestPosition = [this] { return m_pPosition; };
    services.m_machinePart = [] { return std::string("M"); };
    services.m_publishUIEvent = [](int) {};
    m_pStore = std::make_shared<CPointStore>(services);
    ASSERT_TRUE(m_pStore->OpenPointFile(false));
    for (auto [x, y, name] : {std::tuple{10.0, -5.0, "P1"}, std::tuple{15.0, -8.0, "P2"}}) {
      auto position = std::make_shared<CMachinePosition>(0, 0);
      position->LeftPosition = {x, y, 0};
      auto status = std::make_shared<CMachinePositionStatus>();
      // RecordPoint refuses a position of insufficient accuracy, so the status has to be attached
      // before the point is recorded.
      status->SetAccuracy(4, 5);
      position->SetStatus(status);
      m_pPosition = position;
      // The store takes the proposed name from this setting, so it is written anew before each
      // recording.
      WriteString(ESection::eCoverage, C::RecordedPointsNextName, name, eLogNever);
      int reason = 0;
      ASSERT_TRUE(m_pStore->RecordPoint(&reason));
    }
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_pArtist =
        std::make_unique<CPointStoreArtist>(m_pCanvas.get(), GetDefaultTraceCategory(), [this] { return m_pStore; });
  }
  void TearDown() override {
    // The artist was given the canvas pointer and the canvas the window DC, so they are released
    // in the reverse order of their creation. Detach takes the handle out of m_window, so that it
    // is deleted only once.
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
    CTempRootTest::TearDown();
  }
  // Draws on white at `unitsPerPixel` integer units (0.0001 m) a pixel; the black pixels.
  int Draw(int mode, int unitsPerPixel) {
    WriteByte(ESection::eCoverage, C::RecordedPointsDisplayMode, static_cast<BYTE>(mode), eLogNever);
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.SetUnitsPerPixel(unitsPerPixel);
    m_pArtist->SetView(view);
    CDC& dc = m_pCanvas->GetCompositeDC();
    RECT all{0, 0, kWidth, kHeight};
    // Clears what the previous case painted; its circles would otherwise be counted again.
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    m_pArtist->ClearDirtyRects();
    m_pArtist->Draw(dc);
    // Only exact black counts, so a grey edge pixel of smoothed text adds nothing.
    int black = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) black += GetPixel(dc.GetSafeHdc(), x, y) == RGB(0, 0, 0);
    return black;
  }
  bool BlackAt(int x, int y) { return GetPixel(m_pCanvas->GetCompositeDC().GetSafeHdc(), x, y) == RGB(0, 0, 0); }

  host::testing::CScreenSizeForTest m_screenSize{kWidth, kHeight};
  CMachineTestRegistry m_registry{23};
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<CPointStore> m_pStore;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::unique_ptr<CPointStoreArtist> m_pArtist;
};

}  // namespace

// Mode 1: circles of radius 4 at every zoom; mode 2 with the 50 m cutoff: names only while the
// view (200 pixels) is narrower than 50 m; mode 0 or another map type: nothing.
TEST_F(PointStoreArtistTest, DisplayModesAndTheCutoff) {
  struct Case {
    int mode;
    int unitsPerPixel;  // 1000: 0.1 m a pixel, a 20 m view; 3000: a 60 m view
    bool names;
    int radius;
  };
  // With the 50 m cutoff, mode 2 shows names at 1000 units a pixel (200 x 0.1 m = 20 m) but not at
  // 3000 (60 m).
  for (const Case& c : std::vector<Case>{
           {1, 1000, false, 4}, {1, 3000, false, 4}, {2, 1000, true, 5}, {2, 3000, false, 4}, {0, 1000, false, 0}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.unitsPerPixel);
    const int black = Draw(c.mode, c.unitsPerPixel);
    EXPECT_EQ(m_pArtist->DrewNames(), c.names);
    EXPECT_EQ(m_pArtist->GetRadius(), c.radius);
    if (c.mode == 0) {
      EXPECT_EQ(black, 0);
      // Drawing in mode 0 leaves the bounds empty, so the checks below would not hold.
      continue;
    }
    // Centre of P1: 10 m and 5 m are 100000 and 50000 units, which is pixel (100, 50) at 1000
    // units a pixel and (33, 16) at 3000.
    const int px = 100000 / c.unitsPerPixel, py = 50000 / c.unitsPerPixel;
    EXPECT_TRUE(BlackAt(px, py));
    // A name of two letters is far more than two circles' worth of black.
    const int circles = black;
    if (c.names) {
      EXPECT_TRUE(BlackAt(px, py));
      EXPECT_GT(circles, 2 * 60);
    } else {
      // A circle of radius 4 covers about 50 pixels, and the two do not overlap at either zoom, so
      // together they stay below 120.
      EXPECT_LE(circles, 2 * 60);
    }
    CIntegerRect bounds;
    m_pArtist->GetIntegerBounds(bounds);
    EXPECT_FALSE(bounds.empty);
    // Bounds are in integer units, not pixels, so 10 m and 15 m give the same numbers at both
    // zooms.
    EXPECT_EQ(bounds.left, 100000);
    EXPECT_EQ(bounds.right, 150000);
  }
  // Mode 2 at this zoom drew names above, so the map type alone accounts for the empty canvas.
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 6);
  EXPECT_EQ(Draw(2, 1000), 0);
}

// Before anything is drawn the bounds are the box around the points, unless points are hidden.
TEST_F(PointStoreArtistTest, BoundsBeforeTheFirstDrawing) {
  // A new artist has empty bounds, which sends GetIntegerBounds to the store instead of to the
  // last frame.
  CPointStoreArtist fresh(m_pCanvas.get(), GetDefaultTraceCategory(), [this] { return m_pStore; });
  WriteByte(ESection::eCoverage, C::RecordedPointsDisplayMode, 1, eLogNever);
  CIntegerRect bounds;
  fresh.GetIntegerBounds(bounds);
  ASSERT_FALSE(bounds.empty);
  EXPECT_EQ(bounds.left, 100000);
  EXPECT_EQ(bounds.right, 150000);
  // The call above kept nothing in the artist, so the new mode takes effect without a drawing in
  // between.
  WriteByte(ESection::eCoverage, C::RecordedPointsDisplayMode, 0, eLogNever);
  CIntegerRect hidden;
  fresh.GetIntegerBounds(hidden);
  EXPECT_TRUE(hidden.empty);
}
