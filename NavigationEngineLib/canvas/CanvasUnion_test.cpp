#include "NavigationEngineLib/canvas/CanvasUnion.h"

#include <gtest/gtest.h>

#include <string>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/testing/DeviceContextArtist.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 20;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Fills one rectangle in its colour on every Draw and reports it, unless told to stay silent.
class CBoxArtist : public CArtist {
 public:
  CBoxArtist(const CRect& box, COLORREF colour) : m_box(box), m_colour(colour) {}

  void CollectDirtyRects(CQM_MultiRect& target) override {
    if (m_bDrew && m_bReports) target.AddRect(m_box);
  }
  void CommitDirtyRect() override {}
  void ClearDirtyRects() override { m_bDrew = false; }
  bool ContributesToExtents() const override { return true; }
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override {
    bounds = m_bounds;
    return bounds;
  }
  bool SetIntegerSpace(const CIntegerSpace&) override { return true; }
  void Draw(CDC& dc) override {
    ++m_nDraws;
    if (!m_bDraws) return;
    dc.FillSolidRect(&m_box, m_colour);
    m_bDrew = true;
  }
  void AfterFrame() override { ++m_nAfterFrames; }
  void ResetCanvas() override { ++m_nResets; }

  CRect m_box;
  COLORREF m_colour;
  CIntegerRect m_bounds;
  bool m_bDraws = true;
  bool m_bReports = true;
  bool m_bDrew = false;
  int m_nDraws = 0, m_nAfterFrames = 0, m_nResets = 0;
};

// A headless screen of kWidth x kHeight as the window; the canvas covers all of it unless a test
// moves it.
class CanvasUnionTest : public ::testing::Test {
 protected:
  CanvasUnionTest() : m_screenSize(kWidth, kHeight) {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    Paint(CRect(0, 0, kWidth, kHeight), kGreen);
  }
  ~CanvasUnionTest() override { host::DeleteScreenDC(m_window.Detach()); }

  void Paint(const CRect& rect, COLORREF colour) { m_window.FillSolidRect(&rect, colour); }
  COLORREF Window(int x, int y) { return host::GetScreen().GetPixelColour(x, y); }
  void Frame(CCanvasUnion& canvas) {
    canvas.Render();
    canvas.Present();
  }

  host::testing::CScreenSizeForTest m_screenSize;
  CDC m_window;
};

TEST_F(CanvasUnionTest, BackmostShowsOnlyWhereTheBackgroundIsWhite) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist background(CRect(0, 0, 10, kHeight), kBlack);
  CBoxArtist coverage(CRect(0, 0, 30, kHeight), kRed);
  CBoxArtist cursor(CRect(25, 5, 35, 10), kBlue);
  ASSERT_TRUE(canvas.AddLayer(CCanvasUnion::kBackground, &background));
  ASSERT_TRUE(canvas.AddLayer(CCanvasUnion::kBackmost, &coverage));
  ASSERT_TRUE(canvas.AddLayer(CCanvasUnion::kForeground, &cursor));
  EXPECT_FALSE(canvas.AddLayer(3, &cursor));
  Frame(canvas);
  EXPECT_EQ(Window(5, 15), kBlack);   // the background's drawing covers the backmost layer
  EXPECT_EQ(Window(15, 15), kRed);    // the backmost layer through blank background
  EXPECT_EQ(Window(35, 15), kWhite);  // neither
  EXPECT_EQ(Window(27, 7), kBlue);    // the foreground over everything
  EXPECT_EQ(coverage.m_nAfterFrames, 1);
  EXPECT_EQ(background.m_nDraws, 1);

  // The background is drawn once until invalidated.
  Frame(canvas);
  EXPECT_EQ(background.m_nDraws, 1);
  EXPECT_EQ(coverage.m_nDraws, 2);
}

TEST_F(CanvasUnionTest, ForegroundLastsOneFrameAndEachChangeIsPresentedInTwoFrames) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist cursor(CRect(2, 2, 6, 6), kBlue);
  canvas.AddLayer(CCanvasUnion::kForeground, &cursor);
  Frame(canvas);
  ASSERT_EQ(Window(3, 3), kBlue);

  // The cursor moves: its old place is restored from the background in the next frame.
  cursor.m_box = CRect(20, 2, 24, 6);
  Paint(CRect(30, 10, 34, 14), kGreen);  // outside every change: never copied again
  Frame(canvas);
  EXPECT_EQ(Window(3, 3), kWhite);
  EXPECT_EQ(Window(21, 3), kBlue);
  EXPECT_EQ(Window(31, 11), kGreen);

  // Hidden: its last place is erased in this frame, which is the second that copies it.
  cursor.SetVisible(false);
  Frame(canvas);
  EXPECT_EQ(Window(21, 3), kWhite);

  // Nothing changed for two frames: Present copies nothing.
  Paint(CRect(20, 2, 24, 6), kGreen);
  Frame(canvas);
  EXPECT_EQ(Window(21, 3), kGreen);
  canvas.Present();
  EXPECT_EQ(Window(21, 3), kGreen);
  // An extra rectangle is copied in that frame and the next.
  const CRect extra(20, 2, 22, 4);
  canvas.Present(&extra);
  EXPECT_EQ(Window(21, 3), kWhite);
  EXPECT_EQ(Window(23, 5), kGreen);
}

TEST_F(CanvasUnionTest, BackmostLayerWithoutDirtyRectanglesIsNotComposed) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist silent(CRect(0, 0, kWidth, kHeight), kRed);
  silent.m_bReports = false;
  canvas.AddLayer(CCanvasUnion::kBackmost, &silent);
  Frame(canvas);
  canvas.Invalidate(false);  // the whole canvas is composed again
  Frame(canvas);
  EXPECT_EQ(silent.m_nDraws, 2);
  EXPECT_EQ(Window(20, 10), kWhite);
}

TEST_F(CanvasUnionTest, InvalidateKeepsOrClearsTheBackmostBitmaps) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist background(CRect(0, 0, 1, 1), kBlack);
  CBoxArtist coverage(CRect(10, 5, 20, 15), kRed);
  CBoxArtist hidden(CRect(30, 5, 35, 15), kBlue);
  hidden.SetVisible(false);
  canvas.AddLayer(CCanvasUnion::kBackground, &background);
  canvas.AddLayer(CCanvasUnion::kBackmost, &coverage);
  canvas.AddLayer(CCanvasUnion::kBackmost, &hidden);
  Frame(canvas);
  coverage.m_bDraws = false;  // what it drew stays in its bitmap

  canvas.Invalidate(false);
  Frame(canvas);
  EXPECT_EQ(background.m_nDraws, 2);
  EXPECT_EQ(Window(15, 10), kRed);
  EXPECT_EQ(Window(32, 10), kWhite);
  EXPECT_EQ(hidden.m_nDraws, 0);
  EXPECT_EQ(coverage.m_nResets, 0);

  canvas.Invalidate(true);
  Frame(canvas);
  EXPECT_EQ(Window(15, 10), kWhite);
  EXPECT_EQ(coverage.m_nResets, 1);
  EXPECT_EQ(hidden.m_nResets, 0);  // only visible artists are told
  EXPECT_EQ(coverage.m_nAfterFrames, 3);
  EXPECT_EQ(hidden.m_nAfterFrames, 3);  // every backmost artist, visible or not
}

TEST_F(CanvasUnionTest, RefreshingVisibilityRecomposesTheCanvas) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist coverage(CRect(10, 5, 20, 15), kRed);
  canvas.AddLayer(CCanvasUnion::kBackmost, &coverage);
  Frame(canvas);
  ASSERT_EQ(Window(15, 10), kRed);
  coverage.SetVisible(false);
  canvas.RefreshLayerVisibility();
  canvas.Present();
  EXPECT_EQ(Window(15, 10), kWhite);
  coverage.SetVisible(true);
  canvas.RefreshLayerVisibility();  // its bitmap was kept
  canvas.Present();
  EXPECT_EQ(Window(15, 10), kRed);
}

// The window's own frame renders before it presents: a layer hidden or shown between frames
// reaches the window in the next frame, also where no artist reports a change.
TEST_F(CanvasUnionTest, VisibilityChangesReachTheWindowThroughARenderedFrame) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist coverage(CRect(10, 5, 20, 15), kRed);
  CBoxArtist quiet(CRect(25, 5, 30, 10), kBlue);
  quiet.m_bReports = false;  // drawn into its bitmap, never reported
  canvas.AddLayer(CCanvasUnion::kBackmost, &coverage);
  canvas.AddLayer(CCanvasUnion::kBackmost, &quiet);
  Frame(canvas);
  ASSERT_EQ(Window(15, 10), kRed);
  ASSERT_EQ(Window(27, 7), kWhite);
  coverage.SetVisible(false);
  canvas.RefreshLayerVisibility();
  Frame(canvas);
  EXPECT_EQ(Window(15, 10), kWhite);
  EXPECT_EQ(Window(27, 7), kBlue);  // visible, so given content
}

TEST_F(CanvasUnionTest, LayersAreRemovedReplacedAndBounded) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, kWidth, kHeight));
  CBoxArtist a(CRect(0, 0, 5, 5), kRed), b(CRect(5, 0, 10, 5), kBlue), c(CRect(10, 0, 15, 5), kBlack);
  a.m_bounds = CIntegerRect::FromCorners({0, 0}, {10, 10});
  b.m_bounds = CIntegerRect::FromCorners({-5, 20}, {0, 30});
  c.m_bounds = CIntegerRect::FromCorners({100, 100}, {200, 200});
  c.SetVisible(false);
  for (CArtist* artist : {static_cast<CArtist*>(&a), static_cast<CArtist*>(&b), static_cast<CArtist*>(&c)})
    canvas.AddLayer(CCanvasUnion::kForeground, artist);
  const CIntegerRect bounds = canvas.GetLayerBounds(CCanvasUnion::kForeground);
  EXPECT_FALSE(bounds.empty);
  EXPECT_EQ(bounds.left, -5);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 10);
  EXPECT_EQ(bounds.bottom, 30);
  EXPECT_TRUE(canvas.GetLayerBounds(CCanvasUnion::kBackmost).empty);

  EXPECT_TRUE(canvas.ReplaceLayer(CCanvasUnion::kForeground, &a, &c));
  EXPECT_TRUE(canvas.RemoveLayer(CCanvasUnion::kForeground, &b));
  EXPECT_FALSE(canvas.RemoveLayer(CCanvasUnion::kForeground, &b));
  EXPECT_FALSE(canvas.RemoveLayer(CCanvasUnion::kBackground, &c));
  c.SetVisible(true);
  Frame(canvas);
  EXPECT_EQ(a.m_nDraws, 0);
  EXPECT_EQ(b.m_nDraws, 0);
  EXPECT_EQ(c.m_nDraws, 2);  // both nodes now hold it
  EXPECT_TRUE(canvas.RemoveLayer(CCanvasUnion::kForeground, &c));
  EXPECT_TRUE(canvas.RemoveLayer(CCanvasUnion::kForeground, &c));
}

TEST_F(CanvasUnionTest, EntityStoreIsDrawnIntoTheBackgroundAtTheCanvasOffset) {
  CCanvasUnion canvas(&m_window, CRect(0, 0, 10, 10));
  canvas.Resize(CRect(20, 5, 40, 15));  // 20 x 10 pixels at (20, 5) in the window
  EXPECT_EQ(canvas.GetCanvasRect(), CRect(0, 0, 20, 10));
  Frame(canvas);
  EXPECT_EQ(Window(10, 10), kGreen);
  EXPECT_EQ(Window(25, 10), kWhite);

  // A black line along pixel row 5 (0.1 m a pixel; the view's top left at y = 1 m).
  CGraphicalEntityStore store(2, true);
  store.AddEntity(new CLineEntity({0, 5000}, {20000, 5000}));
  CDeviceContextArtist renderer(1000, {0, 10000});
  const CIntegerRect view = CIntegerRect::FromCorners({0, 0}, {20000, 10000});
  canvas.DrawEntityStore(renderer, nullptr, view);  // nothing to draw, nothing changed
  canvas.Present();
  Paint(CRect(20, 5, 40, 15), kGreen);
  canvas.Present();
  EXPECT_EQ(Window(30, 10), kGreen);

  canvas.DrawEntityStore(renderer, &store, view);
  renderer.Finish(&canvas.GetBackgroundDC());
  Frame(canvas);
  EXPECT_EQ(Window(30, 10), kBlack);
  EXPECT_EQ(Window(30, 12), kWhite);
  EXPECT_EQ(Window(19, 10), kGreen);
}

}  // namespace
