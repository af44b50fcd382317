#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Kelvor/runscreen/testing/RecordingArtist.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/numeric/Numeric.h"
#include "ShellLib/runscreen/NonThreadedDisplayWindow.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 272;

// A view with one recording artist in the background layer and one in the foreground, margins
// of a tenth, drawing into a dialog control that is the whole headless screen.
class CTestView : public CThreadedGraphicalDisplayWindow {
 public:
  explicit CTestView(HANDLE start) : CThreadedGraphicalDisplayWindow(start, true, false) {}
  ~CTestView() override { EndThreadBeforeDestruction(); }

  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void OnInitialise() override {
    m_pBackground = new CRecordingArtist(GetCanvas(), nullptr);
    m_pForeground = new CRecordingArtist(GetCanvas(), nullptr);
    AddArtist(m_pBackground, kBackground);
    AddArtist(m_pForeground, kForeground);
  }
  double GetAutoPanMargin() const override { return 0.1; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25; }
  bool ZoomToMachine() override { return false; }
  std::string GetStatusText(int mode) const override {
    return mode == 2 ? "No design\nloaded" : mode == 4 ? m_strModeFour : "Waiting";
  }
  std::string m_strModeFour;
  void ThreadBody() override {}
  DWORD GetThreadNumber() const override { return 98; }

  CRecordingArtist* m_pBackground = nullptr;
  CRecordingArtist* m_pForeground = nullptr;
};

class ThreadedWindowTest : public ::testing::Test {
 protected:
  ThreadedWindowTest() : m_screenSize(kWidth, kHeight) {
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pView = std::make_unique<CTestView>(m_hStart);
    m_pView->SetSize(kWidth, kHeight);
    m_pView->InitialiseCanvas();
    m_pView->OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
  }
  ~ThreadedWindowTest() override {
    // The module's thread runs its (empty) body and ends before the view goes.
    SetEvent(m_hStart);
    m_pView->Start();
    m_pView->Die(10000);
    m_pView.reset();
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
  }

  CIntegerRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    CIntegerRect rect;
    rect.Set(l, t, r, b);
    return rect;
  }

  host::testing::CScreenSizeForTest m_screenSize;
  HANDLE m_hStart;
  HDC m_hControl;
  std::unique_ptr<CTestView> m_pView;
};

TEST_F(ThreadedWindowTest, ZoomStepsCapsAndTheRangeGuard) {
  struct Case {
    CIntegerRect from;
    bool in;
    int steps;
    int32_t width, height;
  } cases[] = {
      {Rect(0, 0, 1000, 1000), true, 1, 707, 707},  // half extents 353.55, truncated at the corners
      {Rect(0, 0, 1000, 1000), true, 2, 353, 353},
      {Rect(0, 0, 1000, 1000), false, 1, 1414, 1414},
      {Rect(-200000000, 0, 200000000, 1000), false, 1, 500000000, 1414},  // the 25000 m cap
  };
  for (const Case& c : cases) {
    m_pView->SetView(c.from);
    c.in ? m_pView->ZoomIn(c.steps) : m_pView->ZoomOut(c.steps);
    EXPECT_EQ(m_pView->GetRequestedView().GetWidth(), c.width) << c.steps;
    EXPECT_EQ(m_pView->GetRequestedView().GetHeight(), c.height) << c.steps;
  }
  // Near the end of the 32-bit range the centre moves in so that no edge passes 1900000000.
  m_pView->SetView(Rect(1800000000, -2000000000, 1900000000, -1800000000));
  m_pView->ZoomOut(1);
  const CIntegerRect& r = m_pView->GetRequestedView();
  EXPECT_LT(r.right, 1900000000);
  EXPECT_GT(r.top, -1900000000);
  EXPECT_EQ(r.GetWidth(), 141421360);
}

TEST_F(ThreadedWindowTest, PanningMovesAQuarterInTheDirectionSeenOnTheScreen) {
  m_pView->SetView(Rect(0, 0, 480000, 272000));
  const CIntegerRect before = m_pView->GetViewport().GetVisibleRect();
  m_pView->PanUp();
  CIntegerRect after = m_pView->GetViewport().GetVisibleRect();
  EXPECT_EQ(after.top - before.top, before.GetHeight() / 4);
  EXPECT_EQ(after.left, before.left);

  // Turned by 90 degrees, up on the screen is world east.
  m_pView->SetRotationQuadrant(1);
  const CIntegerRect turned = m_pView->GetViewport().GetVisibleRect();
  const CIntegerPoint top = m_pView->GetViewport().ScreenToInteger({240, 0});
  const CIntegerPoint bottom = m_pView->GetViewport().ScreenToInteger({240, 271});
  ASSERT_GT(top.x, bottom.x);
  m_pView->PanUp();
  after = m_pView->GetViewport().GetVisibleRect();
  EXPECT_NEAR(after.left - turned.left, turned.GetHeight() / 4, 2 * m_pView->GetViewport().GetUnitsPerPixel());
  EXPECT_NEAR(after.top, turned.top, 2 * m_pView->GetViewport().GetUnitsPerPixel());
}

TEST_F(ThreadedWindowTest, CentreOnRefusesPointsOutsideTheSpaceAndKeepsTheView) {
  m_pView->SetView(Rect(0, 0, 480000, 272000));
  const CIntegerRect before = m_pView->GetRequestedView();
  EXPECT_FALSE(m_pView->CentreOn(250000, 0, 10));
  EXPECT_FALSE(m_pView->CentreOn(kNoValue, 0, 10));
  EXPECT_FALSE(m_pView->PanToWorldPoint(0, -250000));
  EXPECT_EQ(m_pView->GetRequestedView().left, before.left);
  ASSERT_TRUE(m_pView->CentreOn(100, 50, 10));
  EXPECT_TRUE(m_pView->GetViewport().GetVisibleRect().GetCentre().IsWithin({1000000, 500000}, 1000));
  EXPECT_GE(m_pView->GetViewport().GetVisibleRect().GetWidth(), 200000);  // twice the half width
}

// Auto-pan in each sector: the machine ends on the edge of the doubled margin behind it; inside
// the margin nothing moves; a point the space cannot hold is refused with a direction too.
TEST_F(ThreadedWindowTest, AutoPanPutsTheMachineBehindItsDirectionAndKeepsStillInsideTheMargin) {
  struct Case {
    const char* name;
    double x, y;  // metres, from the view's top-left corner at (0, 0)
    double direction;
    int px, py;  // where the machine is drawn afterwards; -1: any
  } cases[] = {
      {"up", 24, 2, 0, 240, 272 - 2 * 27},
      {"right", 47, -13.6, kHalfPi, 2 * 48, 136},
      {"down", 24, -27, kPi, 240, 2 * 27},
      {"left", 1, -13.6, -kHalfPi, 480 - 2 * 48, 136},
  };
  for (const Case& c : cases) {
    m_pView->SetView(Rect(0, -272 * 1000, 480 * 1000, 0));
    ASSERT_EQ(m_pView->GetViewport().GetUnitsPerPixel(), 1000);
    m_pView->AutoPan(c.x, c.y, c.direction);
    const CIntegerPoint p = m_pView->GetViewport().IntegerToScreen(m_pView->GetIntegerSpace().WorldToInteger(c.x, c.y));
    EXPECT_NEAR(p.x, c.px, 2) << c.name;
    EXPECT_NEAR(p.y, c.py, 2) << c.name;
  }

  m_pView->SetView(Rect(0, -272 * 1000, 480 * 1000, 0));
  const CIntegerRect before = m_pView->GetRequestedView();
  m_pView->AutoPan(24, -13.6, 0);  // in the middle
  m_pView->AutoPan(24, -13.6, kNoValue);
  m_pView->AutoPan(250000, 0, 0);  // outside the space, with a direction
  m_pView->AutoPan(250000, 0, kNoValue);
  EXPECT_EQ(m_pView->GetRequestedView().left, before.left);
  EXPECT_EQ(m_pView->GetRequestedView().top, before.top);

  // Outside the margin without a direction: centred on the point.
  m_pView->AutoPan(1, -1, kNoValue);
  EXPECT_TRUE(m_pView->GetViewport().IntegerToScreen({10000, -10000}).IsWithin({240, 136}, 2));
}

TEST_F(ThreadedWindowTest, AStatusScreenIsDrawnOncePerChangeAndTheLayoutLineQuotesItsText) {
  std::string line;
  m_pView->Describe(&line);
  EXPECT_EQ(line, "DISPLAY=0,0,480,272,\"\"\n");

  m_pView->SetStatusMode(2);
  EXPECT_TRUE(m_pView->RedrawIfRequired());
  m_pView->SetStatusMode(2);
  EXPECT_FALSE(m_pView->RedrawIfRequired());  // the same mode again: not drawn again
  line.clear();
  m_pView->Describe(&line);
  EXPECT_EQ(line, "DISPLAY=0,0,480,272,\"No design\\nloaded\"\n");

  m_pView->SetStatusMode(0);
  EXPECT_TRUE(m_pView->RedrawIfRequired());
  EXPECT_TRUE(m_pView->RedrawIfRequired());  // the picture is drawn every pass
}

// The background is rebuilt only after SetView or a resize, not on every frame.
TEST_F(ThreadedWindowTest, TheBackgroundIsRebuiltOnlyWhenTheViewOrSizeChanges) {
  m_pView->SetView(Rect(0, 0, 480000, 272000));
  m_pView->RedrawIfRequired();
  m_pView->RedrawIfRequired();
  EXPECT_EQ(m_pView->m_pBackground->m_nDraws, 1);
  EXPECT_EQ(m_pView->m_pForeground->m_nDraws, 2);
  m_pView->PanRight();
  m_pView->RedrawIfRequired();
  EXPECT_EQ(m_pView->m_pBackground->m_nDraws, 2);
  m_pView->SetIntegerSpace(CIntegerSpace(1000, 2000));
  m_pView->ApplyIntegerSpaceToArtists();
  m_pView->RedrawIfRequired();
  EXPECT_EQ(m_pView->m_pBackground->m_nDraws, 3);
  EXPECT_EQ(m_pView->m_pForeground->GetIntegerSpace().GetOriginY(), 2000);
  m_pView->SetSize(400, 200);
  m_pView->OnScreenWindowMessage(nullptr, CRect());
  m_pView->OnScreenWindowMessage(m_hControl, CRect(0, 0, 400, 200));
  m_pView->RedrawIfRequired();
  EXPECT_EQ(m_pView->m_pBackground->m_nDraws, 4);
  m_pView->RedrawIfRequired();
  EXPECT_EQ(m_pView->m_pBackground->m_nDraws, 4);
}

// Attached to a dialog control the view draws into the control's rectangle; released, it goes
// back to its own window and applies the requested view again.
TEST_F(ThreadedWindowTest, AttachingToADialogControlAndBackReappliesTheView) {
  m_pView->SetView(Rect(0, 0, 480000, 272000));
  EXPECT_EQ(m_pView->GetViewport().GetUnitsPerPixel(), 1000);
  m_pView->OnScreenWindowMessage(m_hControl, CRect(40, 20, 280, 156));
  EXPECT_TRUE(m_pView->IsAttachedToControl());
  EXPECT_EQ(m_pView->GetCanvasRect(), CRect(40, 20, 280, 156));
  EXPECT_EQ(m_pView->GetViewport().GetUnitsPerPixel(), 2000);  // the same view in half the pixels
  m_pView->OnScreenWindowMessage(nullptr, CRect());
  EXPECT_FALSE(m_pView->IsAttachedToControl());
  EXPECT_EQ(m_pView->GetCanvasRect(), CRect(0, 0, kWidth, kHeight));
  EXPECT_EQ(m_pView->GetViewport().GetUnitsPerPixel(), 1000);
}

// The UI thread paints and describes while the view's thread changes its status, draws and
// moves between a dialog control and its own window.
TEST_F(ThreadedWindowTest, TheUIThreadPaintsAndDescribesWhileTheViewDraws) {
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    std::string text;
    while (!stop) {
      text.clear();
      m_pView->Describe(&text);
      m_pView->Paint(nullptr, CRect(0, 0, 10, 10));
    }
  });
  for (int i = 0; i < 300; ++i) {
    m_pView->SetStatusMode(2 + i % 2);
    m_pView->RedrawIfRequired();
    if (i % 3 == 0) m_pView->OnScreenWindowMessage(m_hControl, CRect(40, 20, 280, 156));
    if (i % 3 == 1) m_pView->OnScreenWindowMessage(nullptr, CRect());
  }
  stop = true;
  ui.join();
  std::string line;
  m_pView->Describe(&line);
  EXPECT_EQ(line, "DISPLAY=0,0,480,272,\"Waiting\"\n");
}

// The two kinds answer who paints them.
class CInformationLike : public CNonThreadedDisplayWindow {
 public:
  void Paint(CDC*, const CRect&) override {}
  void GetLayout(CDisplayWindowLayout*) override {}
  void Describe(std::string*) override {}
};

TEST_F(ThreadedWindowTest, OnlyTheNonThreadedKindIsDrawnByTheUIThread) {
  CInformationLike information;
  EXPECT_TRUE(information.IsDrawnByUIThread());
  EXPECT_FALSE(m_pView->IsDrawnByUIThread());
}

TEST_F(ThreadedWindowTest, ZoomToExtentsFitsTheArtistsWithItsMarginAndMinimumWidth) {
  m_pView->m_pForeground->m_bounds = Rect(0, 0, 1000, 500);
  m_pView->m_pBackground->m_bounds = Rect(2000, 0, 3000, 500);
  // The union (0, 0, 3000, 500) scaled by 2 * 0.05 + 1.04 = 1.14 about its centre.
  ASSERT_TRUE(m_pView->ZoomToExtents(0, nullptr));
  CIntegerRect r = m_pView->GetRequestedView();
  EXPECT_EQ(r.left, -210);
  EXPECT_EQ(r.right, 3210);
  EXPECT_EQ(r.top, -35);
  EXPECT_EQ(r.bottom, 535);
  // A minimum width of 10000 units widens it to centre +- 5000 across.
  ASSERT_TRUE(m_pView->ZoomToExtents(10000, nullptr));
  r = m_pView->GetRequestedView();
  EXPECT_EQ(r.left, 1500 - 5000);
  EXPECT_EQ(r.right, 1500 + 5000);
  // An extra rectangle joins the union; an invisible artist does not count.
  m_pView->m_pBackground->SetVisible(false);
  const CIntegerRect extra = Rect(0, 0, 100, 2000);
  ASSERT_TRUE(m_pView->ZoomToExtents(0, &extra));
  r = m_pView->GetRequestedView();
  EXPECT_EQ(r.right, 1000 + 70);
  EXPECT_EQ(r.bottom, 2000 + 140);
  // Nothing to show: refused and the view kept.
  m_pView->m_pForeground->m_bounds = CIntegerRect{};
  EXPECT_FALSE(m_pView->ZoomToExtents(0, nullptr));
  EXPECT_EQ(m_pView->GetRequestedView().right, 1070);
}

TEST_F(ThreadedWindowTest, TheLayoutLineWritesWideCharactersByTheirCodeAndEscapesTabsAndQuotes) {
  m_pView->m_strModeFour = "\xE2\x82\xAC 5\t\"x\"";  // the euro sign (8364), a tab and two quotes
  m_pView->SetStatusMode(4);
  std::string line;
  m_pView->Describe(&line);
  EXPECT_EQ(line, "DISPLAY=0,0,480,272,\"\\x8364# 5\\t\\\"x\\\"\"\n");
}

}  // namespace
