/*
 * Exercises the sky-plot control from outside: it publishes receiver messages as the bus would,
 * asks the control for numbers and pictures, and checks the pixels left in the drawers' working
 * bitmaps. The fixture's helpers first switch to the collector they need and then publish its
 * data. Tests without a window size the drawers by hand; the last two subclass a real child
 * window, so sizing and repainting run through the window. Larger pictures are copied to the
 * simulated screen and compared with stored reference images.
 */
#include "Kelvor/dialogs/skyplot/SkyPlotControl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/dialogs/skyplot/testing/SkyPlotClock.h"
#include "Kelvor/dialogs/skyplot/testing/SkyPlotInputs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "host/testing/ScreenReference.h"

namespace {

const std::string kFixtures = std::string(QUENRIX_TESTDATA_DIR) + "/skyplot/";
const std::string kPictures = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/skyplot/";
const double kPi = 4 * std::atan(1.0);
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

using skyplot::testing::Entry;
using skyplot::testing::Publish;

// A drawn picture, read back pixel by pixel.
class CPicture {
 public:
  // Borrows the bitmap from a drawer and selects it into a memory DC of its own, so the same DC
  // serves for drawing and for reading back. GDI lets a bitmap be selected into just one DC at a
  // time, so two live pictures must not share a bitmap.
  CPicture(HBITMAP bitmap, int width, int height) : m_nWidth(width), m_nHeight(height) {
    HDC screen = ::GetDC(nullptr);
    m_hDC = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // The DC's first bitmap is kept so that the destructor can put it back; the drawer's bitmap
    // has to be out of the DC before its owner deletes it.
    m_hOld = ::SelectObject(m_hDC, bitmap);
  }
  ~CPicture() {
    ::SelectObject(m_hDC, m_hOld);
    ::DeleteDC(m_hDC);
  }
  // A copy would restore and delete the same DC twice.
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  HDC DC() const { return m_hDC; }
  // COLORREF holds blue, green, red from the high byte down, so 0x0000FF is red and 0xAA0000 a
  // dark blue. Outside the bitmap GetPixel gives CLR_INVALID, which the mask turns into white.
  COLORREF At(int x, int y) const { return ::GetPixel(m_hDC, x, y) & 0xFFFFFF; }
  // Pixels of that colour in the picture.
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < m_nHeight; ++y)
      for (int x = 0; x < m_nWidth; ++x) n += At(x, y) == colour;
    return n;
  }
  // The picture on the screen's top-left corner, for a reference image.
  void ShowOnScreen() const {
    HDC screen = ::GetDC(nullptr);
    // The whole screen is painted grey first, so that what stood there before does not enter the
    // comparison with the reference image.
    const RECT all{0, 0, host::GetScreen().GetWidth(), host::GetScreen().GetHeight()};
    ::FillRect(screen, &all, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    ::BitBlt(screen, 0, 0, m_nWidth, m_nHeight, m_hDC, 0, 0, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
  }

 private:
  int m_nWidth, m_nHeight;
  HDC m_hDC;
  HGDIOBJ m_hOld;
};

class SkyPlotControlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 274, kHeight = 220;  // 250 graph columns

  SkyPlotControlTest() {
    m_control.ResizeDrawers(kWidth, kHeight);
    // Almanac requests 120 seconds apart, a warning from an age of 30 days and a limit of 200
    // days; the age tests rely on these figures.
    m_control.Initialise(120, 30, 200);
  }
  // Complete Now data: PDOP 1.8, 9 used, the entries given.
  void NowData(const std::vector<CSatelliteData>& entries) {
    m_control.SetPlanningActive(false);
    // PDOP travels in tenths: 18 is read back as 1.8.
    Publish(CNowDataCollector::CDOPMessage{eSatellitePDOPTimes10, 18});
    Publish(CNowDataCollector::CDOPMessage{eSatellitesUsed, 9});
    CSatelliteDataArray array;
    array.m_vecSatellites = entries;
    Publish(array);
  }
  // Planning needs just a position here, as the almanac comes from the fixture file. Angles go in
  // as radians: 39.74 degrees becomes about 0.694, and west longitude is negative.
  void PlanningData() {
    m_control.SetPlanningActive(true);
    CLLH llh;
    llh.m_dLatitude = 39.74 * kPi / 180;
    llh.m_dLongitude = -104.99 * kPi / 180;
    llh.m_dHeight = 1600;
    Publish(llh);
  }
  // Counts from the start of the test and by event, not by sender: a test that makes a second
  // control counts that one's events too.
  size_t Events(int event) const {
    size_t n = 0;
    for (const CUIEvent& e : m_events.Messages()) n += e.GetEvent() == event;
    return n;
  }

  // Members are built in this order, so the screen, resources, clock and event recorder are in
  // place before the control exists, and they outlive it.
  ui::testing::CToolkitScreen m_screen;
  design::testing::CProgramResources m_resources;
  // A GPS week has 604800 seconds, so the clock stands 4800 seconds, or 80 minutes, before the
  // week rolls over. Views further ahead than that reach into the next week.
  CSkyPlotClock m_clock{CGPSWeekTime(kFixtureWeek, 600000)};
  CPublishedMessages<CUIEvent> m_events;
  CSkyPlotControl m_control{kFixtures + "almanac.wkz", kFixtures + "almanac-gps.wkz", 4, 1e-5, 1.0};
};

TEST_F(SkyPlotControlTest, NowConstellationPlacesAndMarksTheSatellites) {
  CConstellationDrawer& drawer = m_control.GetConstellationDrawer();
  const int r = drawer.GetRadius();
  // With a height of 220 this is 110 - 15 = 95.
  EXPECT_EQ(r, kHeight / 2 - 15);
  // Elevation maps linearly to distance from the centre, 90 degrees at the centre and 0 on the
  // rim; azimuth runs clockwise from the top. So 45 degrees at azimuth 180 lies half a radius
  // below the centre: 47.5 pixels, 47 in the table's integer division, hence the tolerance of one
  // pixel below.
  struct {
    double elevation, azimuth;
    POINT at;
  } places[] = {{90, 0, {kWidth / 2, kHeight / 2}},
                {0, 0, {kWidth / 2, kHeight / 2 - r}},
                {0, 90, {kWidth / 2 + r, kHeight / 2}},
                {45, 180, {kWidth / 2, kHeight / 2 + r / 2}}};
  for (const auto& p : places) {
    const POINT at = drawer.Place(p.elevation * kPi / 180, p.azimuth * kPi / 180);
    EXPECT_NEAR(at.x, p.at.x, 1) << p.elevation << "/" << p.azimuth;
    EXPECT_NEAR(at.y, p.at.y, 1) << p.elevation << "/" << p.azimuth;
  }
  m_control.SetElevationMask(10);
  // PRN 12 stands at 5 degrees, under the mask of 10, which makes it the grey one. PRN 57 falls in
  // the GLONASS range that starts at 52 and is labelled R5.
  NowData({Entry(5, 0, 60, 45), Entry(57, 2, 30, 200), Entry(12, 0, 5, 300, true), Entry(40, 3, 50, 100)});
  CSkyPlotControl::CSkyPlotData data;
  ASSERT_TRUE(m_control.GetSkyPlotData(0, &data));
  EXPECT_DOUBLE_EQ(data.m_dPDOP, 1.8);
  // The receiver's used count arrives whole in m_nGPS, even though a GLONASS satellite is among
  // the entries.
  EXPECT_EQ(data.m_nGPS, 9);
  CPicture picture(drawer.GetWorkingBitmap(), kWidth, kHeight);
  ASSERT_TRUE(m_control.RedrawConstellation(picture.DC(), 0));
  EXPECT_GT(picture.Count(0xAA0000), 10) << "the GLONASS triangle and its label R5";
  EXPECT_GT(picture.Count(0x666666), 10) << "PRN 12 below the mask is filled grey";
  EXPECT_GT(picture.Count(0x0000FF), 20) << "the crosses";
  picture.ShowOnScreen();
  host::testing::ExpectScreenMatchesFile(kPictures + "constellation_now.png");
}

TEST_F(SkyPlotControlTest, MaskCircleAtZeroAndEightyEight) {
  CConstellationDrawer& drawer = m_control.GetConstellationDrawer();
  const int r = drawer.GetRadius(), cx = kWidth / 2, cy = kHeight / 2;
  CPicture picture(drawer.GetWorkingBitmap(), kWidth, kHeight);
  // Mask 0: on the horizon, two pixels wide, so the rim is black inside it too.
  m_control.SetElevationMask(0);
  NowData({Entry(5, 0, 60, 45)});
  ASSERT_TRUE(m_control.RedrawConstellation(picture.DC(), 0));
  int widthAtZero = 0;
  // Scans seven pixels across the left rim, x from 39 to 45 around 137 - 95 = 42, and counts those
  // in the circle's colour.
  for (int x = cx - r - 3; x <= cx - r + 3; ++x) widthAtZero += picture.At(x, cy + 1) == 0x000007;
  // Mask 88: drawn as 87 degrees, three pixels wide.
  m_control.SetElevationMask(88);
  // No new data is published: this drawing works from the reports already collected, and just the
  // mask has changed.
  ASSERT_TRUE(m_control.RedrawConstellation(picture.DC(), 0));
  // 87 degrees leaves 95 - 87 / 90 * 95, about 3.17, cut to a radius of 3 pixels; the scan below
  // covers y from 104 to 110.
  const int maskRadius = static_cast<int>(r - 87.0 / 90 * r);
  int widthAt88 = 0;
  for (int y = cy - maskRadius - 3; y <= cy - maskRadius + 3; ++y) widthAt88 += picture.At(cx + 1, y) == 0x000007;
  EXPECT_GE(widthAtZero, 2);
  EXPECT_GE(widthAt88, 3);
}

// Switching to planning stops the Now reports before it starts the position reports, and back;
// the PRN list is GPS 1 to 32, then GLONASS 52 to 76 while it is included.
TEST_F(SkyPlotControlTest, SwitchingCollectorsStopsOneBeforeStartingTheOtherAndGlonassExtendsThePRNs) {
  CPublishedMessages<CRequest> requests;
  m_control.SetPlanningActive(true);
  m_control.SetPlanningActive(false);
  std::vector<long> kinds;
  for (const auto& r : requests.All()) kinds.push_back(r->GetType());
  // Two requests for each switch: 66 then 63 on going to planning, 64 then 65 on coming back. The
  // whole list is compared, so an extra, missing or swapped request fails the test.
  EXPECT_EQ(kinds, (std::vector<long>{66, 63, 64, 65}));
  std::vector<int> gps;
  for (int prn = 1; prn <= 32; ++prn) gps.push_back(prn);
  std::vector<int> both = gps;
  for (int prn = 52; prn <= 76; ++prn) both.push_back(prn);
  EXPECT_EQ(m_control.GetPRNs(), both);
  m_control.SetGlonassIncluded(false);
  EXPECT_EQ(m_control.GetPRNs(), gps);
  m_control.SetGlonassIncluded(true);
  EXPECT_EQ(m_control.GetPRNs(), both);
}

TEST_F(SkyPlotControlTest, NowFailsWithoutCompleteData) {
  CPicture picture(m_control.GetConstellationDrawer().GetWorkingBitmap(), kWidth, kHeight);
  CSkyPlotControl::CSkyPlotData data;
  EXPECT_FALSE(m_control.GetSkyPlotData(0, &data));
  EXPECT_FALSE(m_control.RedrawConstellation(picture.DC(), 0));
  EXPECT_EQ(Events(skyplot::kCollectionFailedEvent), 0u) << "incomplete data fails silently";
  // Both calls above fail, yet the loading event is published once.
  EXPECT_EQ(Events(skyplot::kLoadingEvent), 1u);
}

TEST_F(SkyPlotControlTest, PlannedViewsWarnOnceForAnOldAlmanac) {
  // 40 days on: old, not invalid.
  CSkyPlotClock::Set(CGPSWeekTime(kFixtureWeek + 6, 0));
  m_control.Initialise(120, 30, 200);
  m_control.SetElevationMask(10);
  PlanningData();
  CSkyPlotControl::CSkyPlotData data;
  ASSERT_TRUE(m_control.GetSkyPlotData(60, &data));
  EXPECT_TRUE(data.m_dPDOP > 0 && data.m_dPDOP < 20);
  CPicture constellation(m_control.GetConstellationDrawer().GetWorkingBitmap(), kWidth, kHeight);
  ASSERT_TRUE(m_control.RedrawConstellation(constellation.DC(), 60));
  EXPECT_GT(constellation.Count(0x888888), 50) << "the trails";
  CPicture graph(m_control.GetPDOPDrawer().GetWorkingBitmap(), kWidth, kHeight);
  ASSERT_TRUE(m_control.RedrawPDOP(graph.DC(), 60, 720));
  // Three planned calls ran on the old almanac: the numbers, the constellation and the graph.
  EXPECT_EQ(Events(skyplot::kAlmanacOldEvent), 1u) << "one warning for the control";
}

TEST_F(SkyPlotControlTest, PlannedConstellationAndTwelveHourGraph) {
  m_control.SetElevationMask(10);
  PlanningData();
  CPicture constellation(m_control.GetConstellationDrawer().GetWorkingBitmap(), kWidth, kHeight);
  ASSERT_TRUE(m_control.RedrawConstellation(constellation.DC(), 30));
  constellation.ShowOnScreen();
  host::testing::ExpectScreenMatchesFile(kPictures + "constellation_planned.png");
  CPicture graph(m_control.GetPDOPDrawer().GetWorkingBitmap(), kWidth, kHeight);
  // Starts six hours before now and lasts twelve, so the graph runs from second 578400 of the week
  // across the rollover.
  ASSERT_TRUE(m_control.RedrawPDOP(graph.DC(), -360, 720));
  // 43200 seconds over 250 columns is 172.8 seconds a column, a little under three minutes.
  EXPECT_NEAR(m_control.GetPDOPDrawer().GetSecondsPerColumn(), 43200.0 / 250, 1e-9) << "three minutes a column";
  EXPECT_GT(graph.Count(0xFF8000), 250) << "GPS bars";
  EXPECT_GT(graph.Count(0x00FF00), 50) << "GLONASS bars";
  graph.ShowOnScreen();
  host::testing::ExpectScreenMatchesFile(kPictures + "pdop_12h.png");
  EXPECT_EQ(Events(skyplot::kAlmanacOldEvent), 0u);
}

TEST_F(SkyPlotControlTest, InvalidAlmanacAndMissingPositionFailPlannedViews) {
  // A control of its own, given almanac files that yield nothing valid, beside the fixture's
  // control with its good almanac.
  CSkyPlotControl control(kFixtures + "none.wkz", kFixtures + "none2.wkz", 4, 1e-5, 1.0);
  control.ResizeDrawers(kWidth, kHeight);
  control.Initialise(120, 30, 200);
  CTraceCapture trace;
  CSkyPlotControl::CSkyPlotData data;
  EXPECT_FALSE(control.GetSkyPlotData(30, &data));
  EXPECT_EQ(Events(skyplot::kAlmanacInvalidEvent), 1u);
  EXPECT_TRUE(trace.Contains("CSkyPlotControl::GetSkyPlotData()  Failed because Almanac is invalid"));
  // A valid almanac without a position: silent until one comes.
  EXPECT_FALSE(m_control.GetSkyPlotData(30, &data));
  EXPECT_EQ(Events(skyplot::kCollectionFailedEvent), 0u);
  // The PRN list follows the GLONASS switch.
  m_control.SetGlonassIncluded(false);
  EXPECT_EQ(m_control.GetPRNs().size(), 32u);
  m_control.SetGlonassIncluded(true);
  // 32 GPS numbers plus the 25 from 52 to 76.
  EXPECT_EQ(m_control.GetPRNs().size(), 57u);
}

}  // namespace

namespace {

// On a window: the drawers take the page grown by 7 pixels a side, and a published picture
// reaches the screen through the control's redraw message, 3 pixels in.
TEST_F(SkyPlotControlTest, PublishedPictureReachesTheWindow) {
  CSkyPlotControl control(kFixtures + "almanac.wkz", "", 4, 1e-5, 1.0);
  HWND frame = m_screen.GetWindow()->GetSafeHwnd();
  HWND child =
      ::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(control.SubclassWindow(child));
  // The page is 5 pixels smaller than the 200 by 150 window, and the drawers add 7 on both sides:
  // 209 by 159.
  EXPECT_EQ(control.GetConstellationDrawer().GetWidth(), 200 - 5 + 14);
  EXPECT_EQ(control.GetConstellationDrawer().GetHeight(), 150 - 5 + 14);
  control.Initialise(120, 30, 200);
  control.SetPlanningActive(false);
  Publish(CNowDataCollector::CDOPMessage{eSatellitePDOPTimes10, 21});
  Publish(CNowDataCollector::CDOPMessage{eSatellitesUsed, 7});
  CSatelliteDataArray array;
  array.m_vecSatellites = {Entry(5, 0, 90, 0)};
  Publish(array);
  CDrawer* drawer = control.GetShownDrawer();
  // Declared after the control, so it is destroyed first and lets go of the bitmap before the
  // drawer that owns it goes.
  CPicture picture(drawer->GetWorkingBitmap(), drawer->GetWidth(), drawer->GetHeight());
  ASSERT_TRUE(control.RedrawConstellation(picture.DC(), 0));
  drawer->Publish(picture.DC(), 0, 0);
  // The repaint is asked for by a message, so the queue has to run before the screen is read.
  host::PumpMessages();
  // The zenith satellite's cross is red at the centre of the picture, on the screen.
  POINT inChild{drawer->GetWidth() / 2 + 3 + 6, drawer->GetHeight() / 2 + 3 + 6};
  ::MapWindowPoints(child, nullptr, &inChild, 1);
  EXPECT_EQ(host::GetScreen().GetPixelColour(inChild.x, inChild.y) & 0xFFFFFF, 0x0000FFu);
  // The window gets its own procedure back while the control still exists; the control on the
  // stack must not go first.
  control.UnsubclassWindow();
  ::DestroyWindow(child);
}

// The large screen's plot is drawn at its own scale: there the constellation takes the page
// itself, while the PDOP graph keeps the grown page.
TEST_F(SkyPlotControlTest, OnTheLargeScreenTheConstellationTakesThePageItself) {
  // The box type is held outside the test, so it is saved here and put back after the loop.
  const LONG savedType = GetControlBoxType();
  for (const auto& [type, constellation] : {std::pair{2L, SIZE{195 + 14, 145 + 14}}, std::pair{3L, SIZE{195, 145}}}) {
    SCOPED_TRACE(type);
    // Must precede the subclassing, which is when the drawers take their size.
    SetControlBoxType(type);
    CSkyPlotControl control(kFixtures + "almanac.wkz", "", 4, 1e-5, 1.0);
    HWND child = ::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150,
                                  m_screen.GetWindow()->GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(control.SubclassWindow(child));
    control.Initialise(120, 30, 200);
    EXPECT_EQ(control.GetConstellationDrawer().GetWidth(), constellation.cx);
    EXPECT_EQ(control.GetConstellationDrawer().GetHeight(), constellation.cy);
    EXPECT_EQ(control.GetPDOPDrawer().GetWidth(), 195 + 14);
    EXPECT_EQ(control.GetPDOPDrawer().GetHeight(), 145 + 14);
    control.UnsubclassWindow();
    ::DestroyWindow(child);
  }
  SetControlBoxType(savedType);
}

}  // namespace
