/*
 * Checks the manual-pan rule on its own and through a window, the colour conversion of the
 * progress bar, and the bar's pixels on a headless screen. The pan tests feed hand-made positions,
 * so they need no machine. The drawing tests share a fixture that opens a small view and reads
 * pixels back from the screen's device context. The tests that build a window start and end its
 * thread before the window is destroyed.
 */
#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"

#include <gtest/gtest.h>

#include "Kelvor/runscreen/CircleFitProgressBarArtist.h"
#include "SharedLib/position/CircleFitProgress.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenSize.h"

namespace {

// The defaults describe a high-accuracy position, which can end a pan whatever the view's
// low-accuracy setting is.
CPanCheckPosition At(double x, double y, bool high = true, bool lowOrBetter = true) {
  return CPanCheckPosition{high, lowOrBetter, x, y};
}

TEST(ViewPanState, FirstCheckRemembersAndALaterOneBeyondOneMetreEndsThePan) {
  CKelvorViewPanState view(true, false);
  EXPECT_TRUE(view.FollowsMachine());
  view.SetPanned();
  EXPECT_FALSE(view.FollowsMachine());

  const CPanCheckPosition first = At(100, 200);
  view.CheckPanReset(&first);  // only remembered, however far the view was panned
  EXPECT_TRUE(view.IsPanned());
  const CPanCheckPosition exactlyOne = At(101, 200);  // distance squared 1.0: not beyond
  view.CheckPanReset(&exactlyOne);
  EXPECT_TRUE(view.IsPanned());
  view.CheckPanReset(nullptr);  // no recent position
  EXPECT_TRUE(view.IsPanned());
  // Neither axis has moved a full metre, but 0.75 * 0.75 twice is 1.125, so the straight-line
  // distance is what counts.
  const CPanCheckPosition beyond = At(100.75, 200.75);
  view.CheckPanReset(&beyond);
  EXPECT_FALSE(view.IsPanned());
  EXPECT_TRUE(view.FollowsMachine());

  // A new pan starts from a new remembered position.
  view.SetPanned();
  // This position is 1.125 squared metres from the first pan's point (100, 200). Had that point
  // been kept, the new pan would end here at once; instead the position becomes the new point.
  view.CheckPanReset(&beyond);
  EXPECT_TRUE(view.IsPanned());
}

TEST(ViewPanState, PositionsBelowTheNeededAccuracyNeverEndAPan) {
  struct Case {
    bool lowAccuracyCounts;
    bool high;
    bool lowOrBetter;
    bool ends;
  } cases[] = {
      {false, false, true, false}, {false, false, false, false}, {true, false, true, true},
      {true, false, false, false}, {false, true, true, true},
  };
  // Both positions of a case have the same accuracy and lie 50 m apart, so accuracy alone decides
  // whether the pan ends.
  for (const Case& c : cases) {
    CKelvorViewPanState view(true, c.lowAccuracyCounts);
    view.SetPanned();
    const CPanCheckPosition start = At(0, 0, c.high, c.lowOrBetter);
    const CPanCheckPosition far = At(50, 0, c.high, c.lowOrBetter);
    view.CheckPanReset(&start);
    view.CheckPanReset(&far);
    EXPECT_EQ(!view.IsPanned(), c.ends) << c.lowAccuracyCounts << c.high << c.lowOrBetter;
  }
  CKelvorViewPanState neverFollows(false, false);
  EXPECT_FALSE(neverFollows.FollowsMachine());
}

// The smallest view that can be created: its thread body is empty, and the constructor argument
// decides about the bar in place of the machine query.
class CPlainView : public CKelvorThreadedGraphicalDisplayWindow {
 public:
  explicit CPlainView(bool circleFit = false, HANDLE start = nullptr)
      : CKelvorThreadedGraphicalDisplayWindow(start, true, false), m_bCircleFit(circleFit) {}
  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void Describe(std::string*) override {}
  bool ShowsCircleFitProgress() const override { return m_bCircleFit; }
  double GetAutoPanMargin() const override { return 0.1; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25; }
  bool ZoomToMachine() override { return false; }
  void ThreadBody() override {}
  DWORD GetThreadNumber() const override { return 97; }
  const bool m_bCircleFit;
};

TEST(KelvorThreadedWindow, AManualPanSuspendsAutoPanUntilTheMachineHasMovedAMetre) {
  CPlainView view;
  // The module's thread runs its empty body and ends before the view goes.
  struct CEnd {
    // Declared after the view, so it is destroyed first, and the thread is ended even when an
    // assertion leaves the test early.
    CPlainView& m_view;
    ~CEnd() {
      m_view.Start();
      m_view.Die(10000);
    }
  } end{view};
  EXPECT_TRUE(view.IsAutoPanAllowed());
  view.SuspendAutoPan();
  EXPECT_FALSE(view.IsAutoPanAllowed());
  // From the first position, the near one is 0.25 + 0.25 = 0.5 squared metres away and the far one
  // 1 + 0.25 = 1.25, so only the far one passes the limit.
  const CPanCheckPosition first = At(10, 10), near = At(10.5, 10.5), far = At(11, 10.5);
  view.UpdateAutoPanSuspension(&first);
  view.UpdateAutoPanSuspension(&near);
  EXPECT_FALSE(view.IsAutoPanAllowed());
  view.UpdateAutoPanSuspension(&far);
  EXPECT_TRUE(view.IsAutoPanAllowed());
  // With no pan active, the window's own switch must still be able to forbid panning.
  view.SetAutoPanEnabled(false);
  EXPECT_FALSE(view.IsAutoPanAllowed());
}

// Hue is in degrees, the other values run from 0 to 255. Hue 30 lies halfway through the first
// sector, where green is 127.5 cut to 127.
TEST(CircleFitProgressBar, HsvToRgbFollowsTheSixSectors) {
  struct Case {
    double hue;
    int saturation, value;
    int red, green, blue;
  } cases[] = {
      {0, 255, 255, 255, 0, 0},     {30, 255, 255, 255, 127, 0},  {60, 255, 255, 255, 255, 0},
      {120, 255, 255, 0, 255, 0},   {180, 255, 255, 0, 255, 255}, {240, 255, 255, 0, 0, 255},
      {300, 255, 255, 255, 0, 255}, {360, 255, 255, 255, 0, 255},  // past the sixth sector: the sixth
      {200, 0, 51, 51, 51, 51},                                    // no saturation: grey
  };
  for (const Case& c : cases) {
    int r = -1, g = -1, b = -1;
    HsvToRgb(c.hue, c.saturation, c.value, &r, &g, &b);
    EXPECT_EQ(r, c.red) << c.hue;
    EXPECT_EQ(g, c.green) << c.hue;
    EXPECT_EQ(b, c.blue) << c.hue;
  }
}

// A 200 by 100 view drawing into the whole headless screen.
class CircleFitViewTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200, kHeight = 100;
  // The screen size is set in the initialiser list, so it already holds when the body creates the
  // screen's device context.
  CircleFitViewTest() : m_screenSize(kWidth, kHeight) {
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
  }
  ~CircleFitViewTest() override {
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
  }
  void Open(CPlainView& view) {
    view.SetSize(kWidth, kHeight);
    view.InitialiseCanvas();
    view.OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
    CIntegerRect all;
    // The view spans 1000 units per pixel: 200 pixels become 200000 units across and 100 become
    // 100000 down.
    all.Set(0, 0, kWidth * 1000, kHeight * 1000);
    view.SetView(all);
  }
  static void End(CPlainView& view) {
    view.Start();
    view.Die(10000);
  }

  host::testing::CScreenSizeForTest m_screenSize;
  HANDLE m_hStart;
  HDC m_hControl;
};

TEST_F(CircleFitViewTest, OnlyASingleGNSSExcavatorShowsTheBarAndOtherMachinesIgnoreTheProgress) {
  CPlainView view(false, m_hStart);
  Open(view);
  EXPECT_EQ(view.GetCircleFitProgressArtist(), nullptr);
  EXPECT_TRUE(view.GetArtists().empty());
  // There is no bar to receive this, so the call must simply return.
  view.ProcessMessage(std::make_shared<const CCircleFitProgress>(0.5));
  End(view);
}

TEST_F(CircleFitViewTest, TheBarFillsFromTheLeftInTheProgressColourAndHidesAtNoneAndAll) {
  CPlainView view(true, m_hStart);
  Open(view);
  CCircleFitProgressBarArtist* bar = view.GetCircleFitProgressArtist();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(view.GetArtists().size(), 1u);

  // The progress comes over the bus while the view's thread is subscribed.
  view.OnSubscribe();
  PublishCircleFitProgress(0.5);
  // Empties the queue, so the progress has reached the bar before it is checked.
  while (view.ProcessNextMessage()) {
  }
  view.OnUnsubscribe();
  EXPECT_EQ(bar->GetProgress(), 0.5);

  view.RedrawIfRequired();
  int r = 0, g = 0, b = 0;
  HsvToRgb(45, 245, 165, &r, &g, &b);  // hue 90 * 0.5
  const COLORREF fill = RGB(r, g, b);
  constexpr int W = kWidth, H = kHeight;
  // On the 200 by 100 screen the frame is tested at (109, 80). The fill starts one pixel further
  // in, at x = 110, and ends at 148, which makes 39 columns.
  EXPECT_EQ(GetPixel(m_hControl, W - 91, H - 20), RGB(0, 0, 0)) << "the frame";
  EXPECT_EQ(GetPixel(m_hControl, W - 90, H - 19), fill) << "the fill's first pixel";
  EXPECT_EQ(GetPixel(m_hControl, W - 52, H - 12), fill) << "the fill's last pixel: 39 wide";
  EXPECT_EQ(GetPixel(m_hControl, W - 51, H - 15), RGB(255, 255, 255)) << "the rest of the bar";

  // Both ends of the range hide the whole bar, so the frame's pixel has to turn white as well as
  // the fill's.
  for (const double none : {0.0, 1.0}) {
    bar->SetProgress(none);
    view.RedrawIfRequired();
    EXPECT_EQ(GetPixel(m_hControl, W - 91, H - 20), RGB(255, 255, 255)) << none;
    EXPECT_EQ(GetPixel(m_hControl, W - 90, H - 19), RGB(255, 255, 255)) << none;
  }
  End(view);
}

}  // namespace
