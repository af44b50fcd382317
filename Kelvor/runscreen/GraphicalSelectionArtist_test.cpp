#include "ShellLib/runscreen/GraphicalSelectionArtist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 272;

// Keeps the texts the cursor draws.
class CRecordingCursor : public CGraphicalSelectionArtist {
 public:
  using CGraphicalSelectionArtist::CGraphicalSelectionArtist;
  void DrawText(CDC& dc, const CString& text, const RECT& rect, UINT format) override {
    m_vecTexts.emplace_back(static_cast<const char*>(text), rect);
    CGraphicalSelectionArtist::DrawText(dc, text, rect, format);
  }
  std::vector<std::pair<std::string, RECT>> m_vecTexts;
};

// The view shows world (0, 0) at the top-left pixel, 0.1 m a pixel (1000 units).
class CursorTest : public ::testing::Test {
 protected:
  CursorTest() : m_screenSize(kWidth, kHeight), m_savedType(GetControlBoxType()) {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    m_view.SetUnitsPerPixel(1000);
  }
  ~CursorTest() override {
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
    SetControlBoxType(m_savedType);
  }
  std::unique_ptr<CRecordingCursor> MakeCursor(int unitKind = eMetres) {
    auto cursor = std::make_unique<CRecordingCursor>(m_pCanvas.get(), nullptr, unitKind);
    cursor->SetView(m_view);
    return cursor;
  }
  // The cursor's pixel.
  static CIntegerPoint Pixel(const CGraphicalSelectionArtist& c) {
    return c.GetView().IntegerToScreen(c.GetIntegerSpace().WorldToInteger(c.GetCursorX(), c.GetCursorY()));
  }
  // Whole pixels between two world values at 0.1 m a pixel.
  static long Moved(double now, double before) { return std::lround((now - before) / 0.1); }
  void Draw(CRecordingCursor& cursor) {
    cursor.m_vecTexts.clear();
    cursor.ClearDirtyRects();
    cursor.Draw(m_pCanvas->GetCompositeDC());
  }

  host::testing::CScreenSizeForTest m_screenSize;
  LONG m_savedType;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  CViewportTransform m_view;
  CDrivenTickClock m_clock;
};

// Held from rest: one pixel at once, then 5 + 20 t pixels a second up to 40 (72 on type 3).
TEST_F(CursorTest, AHeldKeyAcceleratesUpToTheMaximumSpeed) {
  struct Case {
    LONG type;
    DWORD heldMs;  // one update after this long
    int pixels;    // moved in total, the first pixel included
  } cases[] = {
      {1, 100, 1},     // 5.5 px/s for 0.1 s: under a pixel
      {1, 1000, 26},   // 25 px/s for 1 s
      {1, 1750, 71},   // 40 px/s, reached at 1.75 s
      {2, 3000, 121},  // still 40
      {3, 3000, 196},  // 65 px/s on type 3
      {3, 4000, 289},  // 72, its maximum
  };
  for (const Case& c : cases) {
    SetControlBoxType(c.type);
    auto cursor = MakeCursor();
    cursor->SetCursorPoint(10, -10);
    cursor->AddVelocity(1, 0);
    EXPECT_EQ(Moved(cursor->GetCursorX(), 10), 1) << c.type << " " << c.heldMs;
    m_clock.Advance(c.heldMs);
    cursor->UpdateMotion();
    EXPECT_EQ(Moved(cursor->GetCursorX(), 10), c.pixels) << c.type << " " << c.heldMs;
  }
}

TEST_F(CursorTest, LeftThenRightWithoutReleasingStopsTheCursor) {
  auto cursor = MakeCursor();
  cursor->SetCursorPoint(10, -10);
  cursor->AddVelocity(-1, 0);
  m_clock.Advance(500);
  cursor->UpdateMotion();
  const double x = cursor->GetCursorX();
  cursor->AddVelocity(1, 0);
  EXPECT_EQ(cursor->GetVelocityX(), 0);
  EXPECT_EQ(cursor->GetMotionStartTick(), 0u);
  m_clock.Advance(1000);
  EXPECT_FALSE(cursor->UpdateMotion());
  EXPECT_EQ(cursor->GetCursorX(), x);

  // A second direction while one is held steps one pixel along it at once (down the screen is
  // south); the view's rotation turns the keys with the picture.
  cursor->AddVelocity(-1, 0);
  const double y = cursor->GetCursorY();
  cursor->AddVelocity(0, 1);
  EXPECT_EQ(Moved(cursor->GetCursorY(), y), -1);
  m_view.SetRotationQuadrant(1);
  cursor->SetView(m_view);
  const double turnedX = cursor->GetCursorX(), turnedY = cursor->GetCursorY();
  cursor->MoveBy(0, -3);  // up on the screen: world east when turned a quarter
  EXPECT_EQ(Moved(cursor->GetCursorX(), turnedX), 3);
  EXPECT_EQ(Moved(cursor->GetCursorY(), turnedY), 0);
}

TEST_F(CursorTest, TheLabelChangesSidesOnlyPast28PixelsFromTheCentre) {
  auto cursor = MakeCursor();
  cursor->SetLabelShown(true);
  cursor->SetLabel("");
  cursor->SetCursorPoint(24, -13.6);
  Draw(*cursor);
  EXPECT_TRUE(cursor->m_vecTexts.empty());  // an empty label draws no box

  cursor->SetLabel("Line 3");
  struct Case {
    int offset;  // pixels right of the centre
    bool left;
  } steps[] = {{-29, false}, {28, false}, {29, true}, {-28, true}, {-29, false}};
  for (const Case& s : steps) {
    cursor->SetCursorPoint((240 + s.offset + 0.5) * 0.1, -13.65);  // mid-pixel, clear of truncation
    ASSERT_EQ(Pixel(*cursor).x, 240 + s.offset);
    Draw(*cursor);
    ASSERT_EQ(cursor->m_vecTexts.size(), 1u) << s.offset;
    EXPECT_EQ(cursor->IsLabelLeft(), s.left) << s.offset;
    EXPECT_EQ(cursor->m_vecTexts[0].second.right < Pixel(*cursor).x, s.left) << s.offset;
  }
}

TEST_F(CursorTest, TheDistanceBoxReadsInTheOperatorsUnits) {
  struct Case {
    int kind;
    std::string number;
  } cases[] = {{eMetres, "12.50"}, {eUsSurveyFeet, "41.0"}};
  for (const Case& c : cases) {
    auto cursor = MakeCursor(c.kind);
    CDistanceUnitsDescriptor units;
    MakeDistanceUnitsDescriptor(c.kind, false, &units);
    cursor->SetMeasuring(true);
    cursor->SetReferencePoint(10, -10, 0);
    cursor->SetCursorPoint(17.5, -20);  // 7.5 across, 10 down: 12.5 m
    Draw(*cursor);
    ASSERT_EQ(cursor->m_vecTexts.size(), 1u);
    EXPECT_EQ(cursor->m_vecTexts[0].first, c.number + units.m_strLabel);
    EXPECT_EQ(cursor->m_vecTexts[0].second.left, 10);
    EXPECT_EQ(cursor->m_vecTexts[0].second.top, kHeight - 30);
  }
  // Unset, the reference draws neither line nor box.
  auto cursor = MakeCursor();
  cursor->SetMeasuring(true);
  cursor->SetReferencePoint(1e308, 1e308, 1e308);
  Draw(*cursor);
  EXPECT_TRUE(cursor->m_vecTexts.empty());
}

TEST_F(CursorTest, ACursorOutsideTheSpaceIsPulledBackToItsOrigin) {
  auto cursor = MakeCursor();
  cursor->SetIntegerSpace(CIntegerSpace(10, -5));
  cursor->SetCursorPoint(500000, 0);
  Draw(*cursor);
  EXPECT_DOUBLE_EQ(cursor->GetCursorX(), 10);
  EXPECT_DOUBLE_EQ(cursor->GetCursorY(), -5);
  const CIntegerRect box = cursor->GetCursorRect();
  EXPECT_EQ(box.GetWidth(), 20 * 1000);
}

// The label box sits 10 pixels right of and below the cursor, or ends 10 pixels left of and 10
// above it (its text 2 pixels in from the sides and 1 from top and bottom).
TEST_F(CursorTest, TheLabelBoxKeepsItsGapToTheCursorOnEitherSide) {
  auto cursor = MakeCursor();
  cursor->SetLabelShown(true);
  cursor->SetLabel("Line 3");
  cursor->SetCursorPoint(10.05, -10.05);  // pixel (100, 100): up and left of the centre
  ASSERT_EQ(Pixel(*cursor), CIntegerPoint(100, 100));
  Draw(*cursor);
  ASSERT_EQ(cursor->m_vecTexts.size(), 1u);
  EXPECT_FALSE(cursor->IsLabelLeft());
  EXPECT_FALSE(cursor->IsLabelAbove());
  EXPECT_EQ(cursor->m_vecTexts[0].second.left, 100 + 10 + 2);
  EXPECT_EQ(cursor->m_vecTexts[0].second.top, 100 + 10 + 1);
  cursor->SetCursorPoint(40.05, -20.05);  // pixel (400, 200): down and right of the centre
  Draw(*cursor);
  ASSERT_EQ(cursor->m_vecTexts.size(), 1u);
  EXPECT_TRUE(cursor->IsLabelLeft());
  EXPECT_TRUE(cursor->IsLabelAbove());
  EXPECT_EQ(cursor->m_vecTexts[0].second.right, 400 - 14 + 4 - 2);
  EXPECT_EQ(cursor->m_vecTexts[0].second.bottom, 200 - 12 + 2 - 1);
}

}  // namespace
