#include "ShellLib/runscreen/NonThreadedArtist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/runscreen/testing/RecordingArtist.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"
#include "ShellLib/runscreen/ScratchPoints.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 272;
constexpr int32_t kUnitsPerPixel = 100;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Pixel (x, y) of the unturned view as an integer point.
CIntegerPoint At(int x, int y) { return {x * kUnitsPerPixel, -y * kUnitsPerPixel}; }

// A headless screen as the window, a canvas over all of it and a recording foreground artist
// whose view shows integer (0, 0) at the top-left pixel, 100 units a pixel.
class ArtistTest : public ::testing::Test {
 protected:
  ArtistTest() : m_screenSize(kWidth, kHeight) {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_pArtist = std::make_unique<CRecordingArtist>(m_pCanvas.get(), nullptr);
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    m_view.SetUnitsPerPixel(kUnitsPerPixel);
    m_view.SetOrigin({0, 0});
    m_pArtist->SetView(m_view);
    m_pCanvas->AddLayer(CCanvasUnion::kForeground, m_pArtist.get());
  }
  ~ArtistTest() override {
    m_pCanvas->RemoveLayer(CCanvasUnion::kForeground, m_pArtist.get());
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }

  // Draws straight onto the composite with the artist's pen, as a frame would.
  void DrawOnce(const CRecordingArtist::DrawFunction& draw, int colour = 0, int width = 1) {
    CDC& dc = m_pCanvas->GetCompositeDC();
    m_pArtist->ClearDirtyRects();
    m_pArtist->SelectPen(&dc, colour, width);
    draw(*m_pArtist, dc);
    m_pArtist->RestorePen(&dc);
  }
  void Frame() {
    m_pCanvas->Render();
    m_pCanvas->Present();
  }
  COLORREF Window(int x, int y) { return host::GetScreen().GetPixelColour(x, y); }

  host::testing::CScreenSizeForTest m_screenSize;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::unique_ptr<CRecordingArtist> m_pArtist;
  CViewportTransform m_view;
};

TEST_F(ArtistTest, APolylineThatLeavesAndReentersIsTwoRunsAndOneWhollyOutsideDrawsNothing) {
  const std::vector<CIntegerPoint> outAndBack = {At(100, 100), At(100, -50), At(200, -50), At(200, 100)};
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawClippedPolyline(dc, outAndBack.data(), 4, a.GetView().GetVisibleRect());
  });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 2u);
  EXPECT_EQ(m_pArtist->m_vecRuns[0], (std::vector<CIntegerPoint>{{100, 100}, {100, 0}}));
  EXPECT_EQ(m_pArtist->m_vecRuns[1], (std::vector<CIntegerPoint>{{200, 0}, {200, 100}}));

  m_pArtist->Forget();
  const std::vector<CIntegerPoint> outside = {At(-50, -50), At(600, -50), At(600, 400), At(700, 100)};
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawClippedPolyline(dc, outside.data(), 4, a.GetView().GetVisibleRect());
  });
  EXPECT_TRUE(m_pArtist->m_vecRuns.empty());
  const RECT& dirty = m_pArtist->GetCurrentDirtyRect();
  EXPECT_TRUE(dirty.left == 0 && dirty.top == 0 && dirty.right == 0 && dirty.bottom == 0);
}

// A run that begins outside: the crossing of the entering segment starts it. (Written over the
// run's last point, it would land before the scratch array and the crossing would be lost.)
TEST_F(ArtistTest, ARunThatBeginsOutsideStartsAtTheEdgeCrossing) {
  const std::vector<CIntegerPoint> entering = {At(-100, 50), At(50, 50), At(60, 80)};
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawClippedPolyline(dc, entering.data(), 3, a.GetView().GetVisibleRect());
  });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 1u);
  EXPECT_EQ(m_pArtist->m_vecRuns[0], (std::vector<CIntegerPoint>{{0, 50}, {50, 50}, {60, 80}}));
}

// A point on the clip rectangle's maximum-x or maximum-y edge counts as inside, as the clipping
// table has it: the run through it goes on instead of ending there.
TEST_F(ArtistTest, APointOnTheFarEdgesOfTheClipRectangleIsInside) {
  const CIntegerRect& visible = m_pArtist->GetView().GetVisibleRect();
  const std::vector<CIntegerPoint> throughRight = {At(-100, 50), {visible.right, -5000}, At(200, 100)};
  const std::vector<CIntegerPoint> fromBottom = {{10000, visible.bottom}, At(200, 100)};
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawClippedPolyline(dc, throughRight.data(), 3, visible);
    a.DrawClippedPolyline(dc, fromBottom.data(), 2, visible);
  });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 2u);
  EXPECT_EQ(m_pArtist->m_vecRuns[0],
            (std::vector<CIntegerPoint>{{0, 50}, {visible.right / kUnitsPerPixel, 50}, {200, 100}}));
  EXPECT_EQ(m_pArtist->m_vecRuns[1], (std::vector<CIntegerPoint>{{100, -visible.bottom / kUnitsPerPixel}, {200, 100}}));
}

TEST_F(ArtistTest, DirtyBoxesCoverThePenAndTurnWithUpwardText) {
  struct Case {
    int width;
    RECT dirty;
  } cases[] = {
      {1, {10, 20, 41, 31}},  // exclusive right and bottom edges
      {2, {9, 19, 42, 32}},
      {5, {8, 18, 43, 33}},  // half of 5 is 2 on every side
  };
  for (const Case& c : cases) {
    const CIntegerPoint line[] = {{10, 20}, {40, 30}};
    DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawPolyline(dc, line, 2); }, 0, c.width);
    const RECT& d = m_pArtist->GetCurrentDirtyRect();
    EXPECT_EQ(d.left, c.dirty.left) << c.width;
    EXPECT_EQ(d.top, c.dirty.top) << c.width;
    EXPECT_EQ(d.right, c.dirty.right) << c.width;
    EXPECT_EQ(d.bottom, c.dirty.bottom) << c.width;
  }

  // Clipped to the canvas.
  const CIntegerPoint past[] = {{470, 260}, {900, 900}};
  DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawPolyline(dc, past, 2); });
  EXPECT_EQ(m_pArtist->GetCurrentDirtyRect().right, kWidth);
  EXPECT_EQ(m_pArtist->GetCurrentDirtyRect().bottom, kHeight);

  // Text: the measured box, and with escapement 900 the box turned about its top-left corner.
  for (const int escapement : {0, 900}) {
    LOGFONT spec{};
    spec.lfHeight = -14;
    spec.lfEscapement = spec.lfOrientation = escapement;
    strcpy(spec.lfFaceName, "Liberation Sans");
    HFONT font = CreateFontIndirect(&spec);
    RECT measured{0, 0, 0, 0};
    DrawOnce([&](CRecordingArtist& a, CDC& dc) {
      a.SelectFont(dc, font);
      RECT box{100, 200, 300, 260};
      measured = box;
      ::DrawText(dc.GetSafeHdc(), "Stake 12", -1, &measured, DT_CALCRECT | DT_NOPREFIX);
      a.DrawText(dc, "Stake 12", box, DT_NOPREFIX);
      a.RestoreFont(dc);
    });
    DeleteObject(font);
    const RECT& d = m_pArtist->GetCurrentDirtyRect();
    const int w = measured.right - measured.left, h = measured.bottom - measured.top;
    ASSERT_GT(w, h);
    if (escapement == 0) {
      EXPECT_EQ(d.left, 100);
      EXPECT_EQ(d.top, 200);
      EXPECT_EQ(d.right, 100 + w);
      EXPECT_EQ(d.bottom, 200 + h);
    } else {
      EXPECT_EQ(d.left, 100);
      EXPECT_EQ(d.top, 200 - w);
      EXPECT_EQ(d.right, 100 + h);
      EXPECT_EQ(d.bottom, 200);
    }
  }
}

// A line drawn in one frame and not in the next is erased in the next: the area it reported is
// restored from the background and copied to the window.
TEST_F(ArtistTest, AForegroundArtistThatStopsDrawingIsErasedNextFrame) {
  const CIntegerPoint line[] = {At(20, 40), At(200, 40)};
  m_pArtist->m_draw = [&](CRecordingArtist& a, CDC& dc) {
    a.SelectPen(&dc, 0, 3);
    a.DrawClippedPolyline(dc, line, 2, a.GetView().GetVisibleRect());
    a.RestorePen(&dc);
  };
  Frame();
  EXPECT_NE(Window(100, 40), kWhite);
  m_pArtist->m_draw = nullptr;
  Frame();
  EXPECT_EQ(Window(100, 40), kWhite);
  const RECT& d = m_pArtist->GetCurrentDirtyRect();
  EXPECT_TRUE(d.left == 0 && d.right == 0);  // nothing new reported
}

TEST_F(ArtistTest, ArcsAcrossTheViewEdgesDrawOnlyTheirVisibleParts) {
  CGraphicalEntity::BeginEntityDrawing();
  // A circle around the top-left corner: only its quarter inside the view is drawn.
  CCircleEntity corner(At(0, 0), 50 * kUnitsPerPixel);
  corner.UpdateExtent();
  DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawArcEntity(&dc, corner); });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 1u);
  for (const CIntegerPoint& p : m_pArtist->m_vecRuns[0]) {
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_NEAR(std::hypot(p.x, p.y), 50, 2);
  }

  // A circle across the right edge near the middle: one visible interval, from edge to edge.
  m_pArtist->Forget();
  CCircleEntity right(At(470, 136), 40 * kUnitsPerPixel);
  right.UpdateExtent();
  DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawArcEntity(&dc, right); });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 1u);
  const auto& run = m_pArtist->m_vecRuns[0];
  EXPECT_NEAR(run.front().x, kWidth - 1, 2);
  EXPECT_NEAR(run[run.size() - 2].x, kWidth - 1, 2);  // the last point is the extra pixel
  for (const CIntegerPoint& p : run) EXPECT_LE(p.x, kWidth + 1);

  // A clockwise arc wholly inside, from south round by west and north to east, drawn from its
  // end to its start; and one wholly outside.
  m_pArtist->Forget();
  CArcEntity inside(At(300, 130), At(200, 230), At(200, 130), false);
  inside.UpdateExtent();
  CArcEntity outside(At(900, 100), At(800, 200), At(800, 100), false);
  outside.UpdateExtent();
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawArcEntity(&dc, inside);
    a.DrawArcEntity(&dc, outside);
  });
  ASSERT_EQ(m_pArtist->m_vecRuns.size(), 1u);
  const auto& whole = m_pArtist->m_vecRuns[0];
  EXPECT_EQ(whole.front(), CIntegerPoint(300, 130));  // the end point, exactly
  EXPECT_EQ(whole[whole.size() - 2], CIntegerPoint(200, 230));
  EXPECT_EQ(whole.back(), CIntegerPoint(201, 230));  // one pixel on, so that the last is painted
  EXPECT_LT(std::min_element(whole.begin(), whole.end(), [](auto& a, auto& b) { return a.y < b.y; })->y, 35);
  CGraphicalEntity::EndEntityDrawing();
}

// Each of the 16 alignment codes against where the table puts a two-line text (the anchor at
// pixel (240, 136)): horizontally left, centred or right of it, vertically by the lines.
TEST_F(ArtistTest, TextAlignmentsPlaceEveryLineAsTheTableSays) {
  enum EX { kLeft, kCentre, kRight, kBox };
  enum EY { kBaseline, kBottom, kMiddle, kTop, kBoxMiddle, kAnchor };
  struct Case {
    int code;
    EX x;
    EY y;
  } cases[] = {
      {0, kLeft, kBaseline},  {1, kCentre, kBaseline},   {2, kRight, kBaseline}, {3, kLeft, kBottom},
      {4, kCentre, kBottom},  {5, kRight, kBottom},      {6, kLeft, kMiddle},    {7, kCentre, kMiddle},
      {8, kRight, kMiddle},   {9, kLeft, kTop},          {10, kCentre, kTop},    {11, kRight, kTop},
      {12, kBox, kBoxMiddle}, {13, kCentre, kBoxMiddle}, {14, kBox, kBoxMiddle}, {15, kLeft, kBaseline},
  };
  const CIntegerPoint anchor = At(240, 136);
  for (const Case& c : cases) {
    CTextEntity text(0, 0, c.code, anchor, anchor + CIntegerPoint{100 * kUnitsPerPixel, 16 * kUnitsPerPixel},
                     u"Grade\nstake 12", 0);
    text.UpdateExtent();
    m_pArtist->Forget();
    TEXTMETRIC tm{};
    DrawOnce([&](CRecordingArtist& a, CDC& dc) {
      a.DrawTextEntity(&dc, text);
      LOGFONT f = text.GetFont();
      f.lfHeight /= kUnitsPerPixel;
      HFONT font = CreateFontIndirect(&f);
      HGDIOBJ old = SelectObject(dc.GetSafeHdc(), font);
      GetTextMetrics(dc.GetSafeHdc(), &tm);
      SelectObject(dc.GetSafeHdc(), old);
      DeleteObject(font);
    });
    ASSERT_EQ(m_pArtist->m_vecTexts.size(), 2u) << c.code;
    const int lh = tm.tmHeight + tm.tmExternalLeading;
    for (int i = 0; i < 2; ++i) {
      const RECT& r = m_pArtist->m_vecTexts[static_cast<size_t>(i)].m_rect;
      const int w = r.right - r.left;
      const int boxWidth = 100;
      const int expectedLeft = c.x == kLeft     ? 240
                               : c.x == kCentre ? 240 - w / 2
                               : c.x == kRight  ? 240 - w
                                                : 240 + (boxWidth - w) / 2;
      EXPECT_EQ(r.left, expectedLeft) << c.code << " line " << i;
      int v = 0;
      switch (c.y) {
        case kBaseline: v = tm.tmAscent + tm.tmExternalLeading + lh * (1 - i); break;
        case kBottom: v = lh * (2 - i); break;
        case kMiddle: v = lh * (1 - i); break;
        case kTop: v = -lh * i; break;
        case kBoxMiddle: v = lh * (1 - i); break;
        case kAnchor: break;
      }
      EXPECT_EQ(r.top, 136 - v) << c.code << " line " << i;
    }
    // The lines stack downwards, one line height apart.
    EXPECT_EQ(m_pArtist->m_vecTexts[1].m_rect.top - m_pArtist->m_vecTexts[0].m_rect.top, lh) << c.code;
  }
}

TEST_F(ArtistTest, TextIsDrawnOnlyBetweenOnePixelAndTheHeightBoundAndTurnsWithTheView) {
  struct Case {
    int32_t height, unitsPerPixel;
    size_t lines;
  } cases[] = {
      {1, 2, 0},       // 1 integer unit of height at 2 a pixel: under a pixel
      {1600, 100, 1},  // 16 pixels
      {1600, 1, 0},    // 1600 pixels: past the bound
  };
  for (const Case& c : cases) {
    CTextEntity text(0, 0, 0, At(100, 100), At(100, 100) + CIntegerPoint{0, c.height}, u"Cut 0.25", 0);
    text.UpdateExtent();
    m_view.SetUnitsPerPixel(c.unitsPerPixel);
    m_pArtist->SetView(m_view);
    m_pArtist->Forget();
    DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawTextEntity(&dc, text); });
    EXPECT_EQ(m_pArtist->m_vecTexts.size(), c.lines) << c.unitsPerPixel;
  }

  // At a view turned by 90 degrees a text of escapement 3000 is drawn at 300 (3900 wrapped).
  CTextEntity turned(0, 0, 0, At(100, 100), At(100, 100) + CIntegerPoint{0, 1600}, u"Fill", 300 * kPi / 180);
  turned.UpdateExtent();
  ASSERT_EQ(turned.GetFont().lfEscapement, 3000);
  m_view.SetUnitsPerPixel(kUnitsPerPixel);
  m_view.SetRotationQuadrant(1);
  m_pArtist->SetView(m_view);
  m_pArtist->Forget();
  DrawOnce([&](CRecordingArtist& a, CDC& dc) { a.DrawTextEntity(&dc, turned); });
  ASSERT_EQ(m_pArtist->m_vecTexts.size(), 1u);
  EXPECT_EQ(m_pArtist->m_vecTexts[0].m_nEscapement, 300);
}

// The scratch array grows within the design memory budget: with no room left it does not grow,
// and a long polyline is still drawn whole, in pieces that share their ends.
TEST_F(ArtistTest, TheScratchPointsGrowWithinTheDesignMemoryBudget) {
  const size_t before = [] {
    CScratchPoints scratch;
    return scratch.Reserve(16);
  }();
  {
    CScopedDesignMemoryLimit noRoom(CDesignMemoryBudget::GetUsed());
    CScratchPoints scratch;
    EXPECT_EQ(scratch.Reserve(CScratchPoints::kMaximumPoints), before);
  }
  {
    CScratchPoints scratch;
    EXPECT_LE(scratch.Reserve(size_t{1} << 30), CScratchPoints::kMaximumPoints);
  }
  std::vector<CIntegerPoint> zigzag;
  for (int i = 0; i < 200000; ++i) zigzag.push_back(At(10 + i % 2, 10 + (i / 2) % 200));
  DrawOnce([&](CRecordingArtist& a, CDC& dc) {
    a.DrawClippedPolyline(dc, zigzag.data(), static_cast<int>(zigzag.size()), a.GetView().GetVisibleRect());
  });
  size_t drawn = 0;
  for (const auto& run : m_pArtist->m_vecRuns) drawn += run.size();
  EXPECT_EQ(drawn, zigzag.size() + m_pArtist->m_vecRuns.size() - 1);
  ReleaseScratchPoints();
}

// Every entity kind drawn through the artist at 480 x 272, in each quarter turn of the view,
// against the reference pictures.
TEST_F(ArtistTest, EntitiesMatchTheReferencePicturesInEveryQuarterTurn) {
  CGraphicalEntityStore store(2, true);
  auto* grid = new CPolylineEntity;
  for (CIntegerPoint p : {At(20, 20), At(460, 20), At(460, 252), At(20, 252), At(20, 20)}) grid->AddPoint(p);
  grid->UpdateExtent();
  store.AddEntity(grid);
  auto* filled = new CPolygonEntity;
  for (CIntegerPoint p : {At(40, 40), At(140, 40), At(140, 100), At(40, 100), At(40, 40)}) filled->AddPoint(p);
  filled->SetColour(13);
  filled->SetFillColour(7);
  filled->SetLineWidth(2);
  filled->UpdateExtent();
  store.AddEntity(filled);
  auto* line = new CLineEntity(At(180, 40), At(440, 120));
  line->SetColour(5);
  line->SetLineWidth(3);
  store.AddEntity(line);
  auto* crossing = new CLineEntity(At(-100, 200), At(600, 230));  // across both side edges
  crossing->SetColour(9);
  store.AddEntity(crossing);
  auto* smoothed = new CSmoothedPolylineEntity(3);
  smoothed->SetPoint(0, At(40, 200));
  smoothed->SetPoint(1, At(140, 200));
  smoothed->SetPoint(2, At(240, 200));
  smoothed->SetSmoothing(0, {0.5f, 0.5f});
  smoothed->SetSmoothing(1, {-0.5f, -0.5f});
  smoothed->UpdateExtent();
  smoothed->SetColour(15);
  smoothed->SetLineWidth(2);
  store.AddEntity(smoothed);
  auto* arc = new CArcEntity(At(400, 150), At(320, 230), At(400, 230), false);
  arc->SetColour(11);
  arc->SetLineWidth(2);
  arc->UpdateExtent();
  store.AddEntity(arc);
  auto* circle = new CCircleEntity(At(470, 60), 30 * kUnitsPerPixel);  // across the right edge
  circle->SetColour(16);
  circle->UpdateExtent();
  store.AddEntity(circle);
  for (int i = 0; i < 3; ++i) store.AddEntity(new CPointEntity(At(200 + 16 * i, 150)));
  auto* text = new CTextEntity(4, CTextEntity::kBold, 0, At(200, 120), At(300, 120) + CIntegerPoint{0, 1400},
                               u"Grade\nstake 12", 0);
  text->SetColour(12);
  text->UpdateExtent();
  store.AddEntity(text);

  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    m_view.SetRotationQuadrant(quadrant);
    m_pArtist->SetView(m_view);
    CDC& dc = m_pCanvas->GetCompositeDC();
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    store.Draw(m_view.GetVisibleRect(), *m_pArtist, &dc);
    BitBlt(m_window.GetSafeHdc(), 0, 0, kWidth, kHeight, dc.GetSafeHdc(), 0, 0, SRCCOPY);
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/entities-" +
                                           std::to_string(quadrant * 90) + ".png");
  }
}

}  // namespace
