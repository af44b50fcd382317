#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"

#include <gtest/gtest.h>

namespace {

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
  const CPanCheckPosition beyond = At(100.75, 200.75);
  view.CheckPanReset(&beyond);
  EXPECT_FALSE(view.IsPanned());
  EXPECT_TRUE(view.FollowsMachine());

  // A new pan starts from a new remembered position.
  view.SetPanned();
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

class CPlainView : public CKelvorThreadedGraphicalDisplayWindow {
 public:
  CPlainView() : CKelvorThreadedGraphicalDisplayWindow(nullptr, true, false) {}
  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void Describe(std::string*) override {}
  void OnInitialise() override {}
  double GetAutoPanMargin() const override { return 0.1; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25; }
  bool ZoomToMachine() override { return false; }
  void ThreadBody() override {}
  DWORD GetThreadNumber() const override { return 97; }
};

TEST(KelvorThreadedWindow, AManualPanSuspendsAutoPanUntilTheMachineHasMovedAMetre) {
  CPlainView view;
  // The module's thread runs its empty body and ends before the view goes.
  struct CEnd {
    CPlainView& m_view;
    ~CEnd() {
      m_view.Start();
      m_view.Die(10000);
    }
  } end{view};
  EXPECT_TRUE(view.IsAutoPanAllowed());
  view.SuspendAutoPan();
  EXPECT_FALSE(view.IsAutoPanAllowed());
  const CPanCheckPosition first = At(10, 10), near = At(10.5, 10.5), far = At(11, 10.5);
  view.UpdateAutoPanSuspension(&first);
  view.UpdateAutoPanSuspension(&near);
  EXPECT_FALSE(view.IsAutoPanAllowed());
  view.UpdateAutoPanSuspension(&far);
  EXPECT_TRUE(view.IsAutoPanAllowed());
  view.SetAutoPanEnabled(false);
  EXPECT_FALSE(view.IsAutoPanAllowed());
}

}  // namespace
