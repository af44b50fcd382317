/*
 * Checks the two laser strike controls by their public answers: averaged marks, repaint counts,
 * the target band and pixel rows, and finally the painted picture. The settings are written before
 * a control is made, since the mast control takes its range from the receiver height when
 * constructed. Tests that need painting or bench messages also create the window and pump its
 * queue. Strikes and bands are in metres, bench values in millimetres.
 */
#include "Kelvor/runscreen/LaserStrikeControl.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/ControlPictures.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/sensors/QJ655BenchInfo.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// The control sees the value only when its window's queue runs, so callers pump messages before
// they look at the band.
void Publish(double benchMm) { (new CMessage<CQJ655BenchInfo>(std::make_shared<CQJ655BenchInfo>(benchMm)))->Publish(); }

// The newest bench value as the latest-message store keeps it, put back at the end.
class CLatestBench {
 public:
  // Saves the whole record and replaces its message under one hold of the lock, so no update made
  // under that lock falls between the two. Declare it before the control, which reads the store
  // while it is constructed.
  explicit CLatestBench(double benchMm) {
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CQJ655BenchInfo>::GetLock());
    m_saved = KeepLatestMessage::GetLatest<CQJ655BenchInfo>::GetRecord();
    KeepLatestMessage::GetLatest<CQJ655BenchInfo>::GetRecord().m_pMessage = std::make_shared<CQJ655BenchInfo>(benchMm);
  }
  ~CLatestBench() {
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CQJ655BenchInfo>::GetLock());
    KeepLatestMessage::GetLatest<CQJ655BenchInfo>::GetRecord() = m_saved;
  }

 private:
  SubscribeMessage::CLatestRecord<CQJ655BenchInfo> m_saved;
};

class LaserStrikeTest : public ::testing::Test {
 public:
  // The message needs a created window. SendMessage returns only after the handler has run, so
  // pointers to local strings will do.
  static std::string Describe(CWnd& control) {
    std::string name, content;
    ::SendMessage(control.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name),
                  reinterpret_cast<LPARAM>(&content));
    return name + ":" + content;
  }

 protected:
  void SetUp() override {
    WriteDouble(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance, 0.01, eLogNever);
    WriteDouble(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverHeight, 0.5, eLogNever);
  }

  CMachineTestRegistry m_registry{24};
  ui::testing::CToolkitScreen m_screen{2};
  runscreen::testing::CControlPictures m_pictures;
};

TEST_F(LaserStrikeTest, NearbyStrikesAverageIntoOneMarkAndTheRingKeepsTheLastThree) {
  CQJ655LaserStrikeControl control;
  ASSERT_DOUBLE_EQ(control.GetRange(), 0.5);
  control.AddStrike(0.100);
  control.AddStrike(0.102);
  control.AddStrike(0.180);
  ASSERT_EQ(control.GetMarkCount(), 2u);
  // 0.100 and 0.102 are 0.002 apart, less than the 0.01 written in SetUp; 0.180 is too far off to
  // join them.
  EXPECT_NEAR(control.GetMarkValue(0), 0.101, 1e-12);
  EXPECT_DOUBLE_EQ(control.GetMarkValue(1), 0.180);
  // A fourth strike pushes the oldest out: 0.102, 0.180, 0.181.
  control.AddStrike(0.181);
  ASSERT_EQ(control.GetMarkCount(), 2u);
  EXPECT_DOUBLE_EQ(control.GetMarkValue(0), 0.102);
  EXPECT_NEAR(control.GetMarkValue(1), 0.1805, 1e-12);
  // No strike, and a value that is not a number, are kept but draw nothing.
  control.AddStrike(1e308);
  EXPECT_EQ(control.GetMarkCount(), 0u);
  control.AddStrike(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(control.GetMarkCount(), 0u);
  control.AddStrike(0.3);
  ASSERT_EQ(control.GetMarkCount(), 1u) << "the two no-values are left out";
}

TEST_F(LaserStrikeTest, TheSameStrikeRepaintsFourTimesThenNoMoreUntilAnotherArrives) {
  CVJ7x5LaserStrikeControl control;
  for (int arrival = 1; arrival <= 6; ++arrival) {
    control.AddStrike(0.05);
    // The first arrival and three repeats ask for a repaint (repeat counts 0 to 3); the fifth and
    // sixth arrivals only raise the count.
    EXPECT_EQ(control.GetRepaintRequests(), std::min(arrival, 4)) << "arrival " << arrival;
  }
  EXPECT_EQ(control.GetRepeatCount(), 5);
  control.AddStrike(0.06);
  EXPECT_EQ(control.GetRepeatCount(), 0);
  EXPECT_EQ(control.GetRepaintRequests(), 5);
}

TEST_F(LaserStrikeTest, TheMastBandFollowsTheBenchValueWithinTheReceiver) {
  struct Case {
    double m_dBenchMm;
    double m_dUpper, m_dLower;
  } cases[] = {
      {400, 0.5, 0.236},    // centre min(0.4, 0.5 - 0.132) = 0.368
      {50, 0.264, 0.0},     // centre max(0.132, 0.05)
      {250, 0.382, 0.118},  // fits as it is
      {1e308, 0.264, 0.0},  // no bench value: as at 0
      {std::numeric_limits<double>::infinity(), 0.264, 0.0},
  };
  CQJ655LaserStrikeControl control;
  for (const Case& each : cases) {
    // Half the band is 0.132, so on a 0.5 receiver the centre is held between 0.132 and 0.368:
    // near an end the band is shifted, not shortened.
    control.SetTargetFromValue(each.m_dBenchMm);
    EXPECT_NEAR(control.GetUpper(), each.m_dUpper, 1e-12) << each.m_dBenchMm;
    EXPECT_NEAR(control.GetLower(), each.m_dLower, 1e-12) << each.m_dBenchMm;
    EXPECT_TRUE(control.IsBandShown());
  }
  EXPECT_TRUE(control.IsInTargetBand(0.1));
  EXPECT_FALSE(control.IsInTargetBand(0.3));
}

TEST_F(LaserStrikeTest, TheMastTakesTheNewestBenchValueAndChangedOnesFromTheBus) {
  const CLatestBench latest(400.0);
  CQJ655LaserStrikeControl control;
  EXPECT_NEAR(control.GetLower(), 0.236, 1e-12) << "the newest value at construction";
  ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 70, 140), m_screen.GetWindow(), 1));
  Publish(50.0);
  host::PumpMessages();
  EXPECT_NEAR(control.GetUpper(), 0.264, 1e-12);
  const int repaints = control.GetRepaintRequests();
  Publish(50.0);
  host::PumpMessages();
  EXPECT_EQ(control.GetRepaintRequests(), repaints) << "an equal value is ignored";
  control.DestroyWindow();
}

TEST_F(LaserStrikeTest, BladeReceiverValuesAreMeasuredFromItsCentre) {
  CVJ7x5LaserStrikeControl control;
  // 56 pixels, margin 2: usable rows 2 (top) to 54 (bottom).
  struct Case {
    double m_dStrike;
    int m_nRow;
  } cases[] = {{+0.13, 54}, {0.0, 28}, {-0.13, 2}, {+0.5, 54}, {-0.5, 2}};
  for (const Case& each : cases) {
    // The scale is turned over, a strike counting as 0.13 minus its value: +0.13 becomes 0 at row
    // 54, and 0.0 becomes 0.13, half the range, at row 2 + 26 = 28. Strikes of +-0.5 stop at the
    // nearer end row.
    control.AddStrike(each.m_dStrike);
    ASSERT_EQ(control.GetMarkCount(), 1u);
    EXPECT_EQ(control.ValueToPixel(control.GetMarkValue(0)), each.m_nRow) << each.m_dStrike;
    // Three no-values fill the ring of three, so the next case starts without this one's strike.
    control.AddStrike(1e308);
    control.AddStrike(1e308);
    control.AddStrike(1e308);
  }
  control.SetTargetBand(0.05, -0.05);
  // 0.13 - 0.05 and 0.13 + 0.05: on the turned scale the upper limit is the smaller number of the
  // two.
  EXPECT_DOUBLE_EQ(control.GetUpper(), 0.08);
  EXPECT_DOUBLE_EQ(control.GetLower(), 0.18);
}

TEST_F(LaserStrikeTest, AReceiverOfNoHeightDrawsNoMarksAndNoBand) {
  WriteDouble(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverHeight, 0.0, eLogNever);
  CQJ655LaserStrikeControl control;
  ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 70, 140), m_screen.GetWindow(), 1));
  control.AddStrike(0.1);
  host::PumpMessages();
  // The four zeros are the band's rectangle, and no row follows for the strike at 0.1.
  EXPECT_EQ(Describe(control), "CLaserStrikeControl:501,393,0,0,0,0");
  control.DestroyWindow();
}

class LaserStrikePicturesTest : public ::testing::TestWithParam<LONG> {
 protected:
  void SetUp() override {
    // The controls lie on a dialog's face.
    RECT all{0, 0, 800, 480};
    // The controls' OnEraseBkgnd paints nothing, so what lies behind them has to be on the screen
    // first. One 800 by 480 rectangle serves both screen sizes.
    HDC dc = ::GetDC(m_screen.GetWindow()->m_hWnd);
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    ::ReleaseDC(m_screen.GetWindow()->m_hWnd, dc);
    WriteDouble(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance, 0.01, eLogNever);
    WriteDouble(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverHeight, 0.5, eLogNever);
  }

  CMachineTestRegistry m_registry{24};
  ui::testing::CToolkitScreen m_screen{GetParam()};
  runscreen::testing::CControlPictures m_pictures;
};

TEST_P(LaserStrikePicturesTest, MarksInAndOutOfTheBandWithItsFrame) {
  CQJ655LaserStrikeControl mast;
  CVJ7x5LaserStrikeControl blade;
  CWnd* parent = m_screen.GetWindow();
  ASSERT_TRUE(mast.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 80, 150), parent, 1));
  ASSERT_TRUE(blade.Create("", WS_CHILD | WS_VISIBLE, CRect(120, 20, 180, 90), parent, 2));
  // 250 mm puts the band at 0.118 to 0.382. The first two strikes average to 0.201, row 7 + 106 *
  // (1 - 0.402) = 70, inside it; 0.45 lands at row 18, outside.
  mast.SetTargetFromValue(250);
  mast.AddStrike(0.2);
  mast.AddStrike(0.202);
  mast.AddStrike(0.45);
  blade.SetBandPen(2, RGB(0, 160, 0));
  blade.SetTargetBand(0.03, -0.03);
  blade.AddStrike(-0.1);
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/laser-strikes-" +
                                         (GetParam() == 3 ? "800x480" : "480x272") + ".png");
  // The mast: 24 wide at x 18, 120 high, margin 7; band rows 7 + 106 * (1 - 0.764) = 32 to 88. The blade turns
  // its band upside down with its values: from row 34 up to row 22.
  EXPECT_EQ(LaserStrikeTest::Describe(mast), "CLaserStrikeControl:501,393,32,2,56,56,+70,-18");
  // The strike at -0.1 counts as 0.23, row 2 + 52 * (1 - 0.23 / 0.26) = 8. It lies outside rows 22
  // to 34 yet carries a plus, since the blade control keeps the base class's answer that every
  // value is on target.
  EXPECT_EQ(LaserStrikeTest::Describe(blade), "CLaserStrikeControl:3425,393,34,4,52,-12,+8");
  mast.DestroyWindow();
  blade.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(ControlBoxTypes, LaserStrikePicturesTest, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 3 ? "800x480" : "480x272"; });

}  // namespace
