/*
 * Draws plan-view vehicle symbols on a headless screen and checks them in three ways: by the
 * polygons and colours handed to GDI, by the artist's own getters, and by whole pictures compared
 * with stored references. A test makes an artist from a config, gives it a view, then a position
 * in world metres, and then draws; results such as the heading step or the focus square are read
 * after the draw. Artists come either wrapped in a recording subclass or from the factory as a
 * base pointer. One test needs no screen and reads its config from a test registry.
 */
#include "Kelvor/views/PlanViewVehicleArtist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/views/PlanViewExcavatorArtist.h"
#include "Kelvor/views/PlanViewMachineArtists.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/VehicleArtistFactory.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/drawing/Palette.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/schema/DimensionsSection.h"

namespace {

// The screenshot test divides the screen into four by two cells of 120 by 136 pixels: 4 * 120 =
// 480 and 2 * 136 = 272. A change of size moves the symbols out of their cells.
constexpr int kWidth = 480;
constexpr int kHeight = 272;
constexpr int32_t kCentimetrePerPixel = 100;
constexpr int32_t kMetrePerPixel = 10000;
constexpr double kPi = std::numbers::pi;

// GDI reports colours as COLORREF values, so a palette index must be converted before it can be
// compared with a recorded fill.
COLORREF Palette(int index) { return CPaletteColour::FromPaletteIndex(index).ToColorRef(); }

// Keeps the pen and brush colour and the size of every polygon the artist fills.
template <class Artist>
class CRecorded : public Artist {
 public:
  // Colours are copied out as values rather than kept as handles, because the artist may change or
  // release its pens and brushes between fills.
  struct CFill {
    COLORREF m_pen, m_brush;
    size_t m_nPoints;
  };
  using Artist::Artist;
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    // The colours are read from the objects selected in the device context at the moment of the
    // call, so a missing or late selection shows up in the record. The order of the records is the
    // order of painting.
    LOGPEN pen{};
    LOGBRUSH brush{};
    GetObject(GetCurrentObject(dc.GetSafeHdc(), OBJ_PEN), sizeof(pen), &pen);
    GetObject(GetCurrentObject(dc.GetSafeHdc(), OBJ_BRUSH), sizeof(brush), &brush);
    m_vecFills.push_back({pen.lopnColor, brush.lbColor, static_cast<size_t>(count)});
    Artist::DrawPolygon(dc, pixels, count);
  }
  // Takes a palette index but compares colours, so two indices that map to the same colour would
  // be counted together.
  size_t CountFills(int brush) const {
    size_t n = 0;
    for (const CFill& fill : m_vecFills) n += fill.m_brush == Palette(brush);
    return n;
  }
  // Grows with every draw; the fixture's Draw empties it first, so that counts cover one frame.
  std::vector<CFill> m_vecFills;
};

// A 3-D guidance method, so that the ticks are drawn.
class C3DMethod : public CVerticalGuidanceSettings {
 public:
  int GetVerticalGuidanceMethod() const override { return 0; }
  int GetLeftSensorType() const override { return 2; }
  int GetRightSensorType() const override { return 2; }
  bool IsLaserAugmentationSelected() const override { return false; }
  double GetEffectiveTargetCrossSlope() const override { return 0; }
  // The class holds no state, so a new object serves as the snapshot.
  std::shared_ptr<CVerticalGuidanceSettings> Snapshot() const override { return std::make_shared<C3DMethod>(); }
  void Rebind() override {}
  void OnDeviceConnected(int) override {}
};

// Returned non-const so that a caller can still add sensor states before the status is attached to
// a position.
std::shared_ptr<CMachinePositionStatus> Status(int horizontal, int vertical) {
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(horizontal, vertical);
  return status;
}

// The blade's tips about its centre (world metres) for a heading (radians clockwise from north).
void PlaceBlade(CMachinePosition& position, double x, double y, double heading, double width) {
  // Facing (sin h, cos h), the machine's right is (cos h, -sin h). A width of 1 puts the right tip
  // 0.5 m east at heading 0 and 0.5 m south at heading pi/2; the left tip is its mirror about the
  // centre.
  const double rx = std::cos(heading) * width / 2, ry = -std::sin(heading) * width / 2;
  position.LeftPosition = {x - rx, y - ry, 0};
  position.RightPosition = {x + rx, y + ry, 0};
  position.CentrePosition = {x, y, 0};
  // Stored as given, without folding into 0 to a full turn: the tests of negative headings depend
  // on the artist seeing the raw value.
  position.MachOrientation = heading;
}

// The default accuracy of 4:5 is one at which a dozer is drawn, so tests that are not about
// accuracy can leave the status out.
std::shared_ptr<CMachinePosition> BladeAt(double x, double y, double heading, double width,
                                          std::shared_ptr<const CMachinePositionStatus> status = Status(4, 5)) {
  auto position = std::make_shared<CMachinePosition>(0);
  PlaceBlade(*position, x, y, heading, width);
  position->SetStatus(std::move(status));
  return position;
}

// An excavator facing `heading` with its boom pivot at (x, y): the arm reaches 1.2 (stick pivot)
// and 1.5 (bucket pivot) machine widths forward, the bucket's edge 1.7.
std::shared_ptr<CExcavatorMachinePosition> ExcavatorAt(double x, double y, double heading, double machineWidth,
                                                       double bucketWidth, bool armSensorsOk = true) {
  auto position = std::make_shared<CExcavatorMachinePosition>(0);
  // The forward vector is as long as the machine is wide. With heading 0, width 1 and the pivot at
  // y = -1.5, the stick pivot lands at y = -0.3, the bucket pivot at 0 and the bucket's edge at
  // 0.2.
  const double fx = std::sin(heading) * machineWidth, fy = std::cos(heading) * machineWidth;
  PlaceBlade(*position, x + 1.7 * fx, y + 1.7 * fy, heading, bucketWidth);
  position->BoomPivotPosition = {x, y, 1};
  position->StickPivotPosition = {x + 1.2 * fx, y + 1.2 * fy, 2};
  position->BucketPivotPosition = {x + 1.5 * fx, y + 1.5 * fy, 1};
  auto status = Status(4, 5);
  // Without this sensor state the excavator artist hides the arm, the focus square and the ticks,
  // which is how one test switches them off.
  if (armSensorsOk) status->SetSensorStatus(ePosSensorCentreOfRotation, 1);
  position->SetStatus(status);
  return position;
}

// The remaining fields keep the config's own defaults; a test sets the ones it depends on
// afterwards, before making the artist.
CVehicleArtistConfig Config(int machineClass, double bladeWidth = 3.133) {
  CVehicleArtistConfig config;
  config.m_nMachineClass = machineClass;
  config.m_dBladeWidth = bladeWidth;
  return config;
}

// A canvas over a headless screen and views of 1 cm and 1 m a pixel with world (0, 0) at the
// top-left pixel.
class PlanViewVehicleArtistTest : public ::testing::Test {
 protected:
  // The window gets its screen DC before the canvas is made, because the canvas is constructed on
  // a pointer to that window.
  PlanViewVehicleArtistTest() : m_screenSize(kWidth, kHeight) {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
  }
  ~PlanViewVehicleArtistTest() override {
    // The canvas goes first, while the window it points to still owns a DC. Detaching then hands
    // the DC back, so that it is deleted here and not a second time by the CDC destructor.
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  // World y grows upwards and screen y downwards, so with the origin at the top left the visible
  // points have a negative y: (2, -1) is pixel (200, 100) at 1 cm a pixel.
  static CViewportTransform View(int32_t unitsPerPixel, int quadrant = 0) {
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.SetUnitsPerPixel(unitsPerPixel);
    view.SetOrigin({0, 0});
    view.SetRotationQuadrant(quadrant);
    return view;
  }
  template <class Artist, class... Args>
  std::unique_ptr<CRecorded<Artist>> Make(int32_t unitsPerPixel, Args&&... args) {
    // The canvas is passed as the first constructor argument and the rest is forwarded. The view
    // is set before the artist is returned, so tests can read its scales without drawing.
    auto artist = std::make_unique<CRecorded<Artist>>(m_pCanvas.get(), std::forward<Args>(args)...);
    artist->SetView(View(unitsPerPixel));
    return artist;
  }
  template <class Artist>
  void Draw(CRecorded<Artist>& artist) {
    // Both records are emptied before each frame, so fills and dirty rectangles describe the
    // latest draw and not the sum of earlier ones.
    artist.m_vecFills.clear();
    artist.ClearDirtyRects();
    artist.Draw(m_pCanvas->GetCompositeDC());
  }
  void ClearScreen() {
    CDC& dc = m_pCanvas->GetCompositeDC();
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void ShowScreen() {
    // Artists paint into the composite DC, while the pictures are compared on the screen, so this
    // copy has to come after the last draw and before the comparison.
    BitBlt(m_window.GetSafeHdc(), 0, 0, kWidth, kHeight, m_pCanvas->GetCompositeDC().GetSafeHdc(), 0, 0, SRCCOPY);
  }
  static std::string Reference(const std::string& name) {
    return std::string(QUENRIX_TESTDATA_DIR) + "/views/" + name + ".png";
  }

  // Members are destroyed in reverse order, so the screen size declared first is still in force
  // while the window and the canvas go away.
  host::testing::CScreenSizeForTest m_screenSize;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
};

// At 1 cm a pixel the blade is 313.3 pixels, a tenth of which is the symbol scale 31.33. At 1 m a
// pixel the same rule would give 0.3133, so the scale is held at the minimum of 1.0 and the marker
// scale at 1.9. The coarser symbol also turns in 64 steps instead of 128.
TEST_F(PlanViewVehicleArtistTest, TheSymbolScalesWithTheViewDownToTheClassMinimum) {
  struct Case {
    int32_t unitsPerPixel;
    double symbolScale;
    bool clamped;
    double markerScale;
    int steps;  // a heading of -0.01 rad quantises to this step: 128 or 64 steps a turn
  } cases[] = {
      {kCentimetrePerPixel, 31.33, false, 100 * 3.133 / 12, 128},
      {kMetrePerPixel, 1.0, true, 1.9, 64},
  };
  for (const Case& c : cases) {
    auto artist = Make<CPlanViewDozerArtist>(c.unitsPerPixel, false, nullptr, Config(23));
    EXPECT_NEAR(artist->GetSymbolScale(), c.symbolScale, 1e-9) << c.unitsPerPixel;
    EXPECT_EQ(artist->IsScaleClamped(), c.clamped);
    EXPECT_NEAR(artist->GetMarkerScale(), c.markerScale, 1e-9);
    artist->OnMachinePosition(BladeAt(2, -1, -0.01, 3.133));
    Draw(*artist);
    EXPECT_EQ(artist->GetLastHeadingStep(), c.steps) << c.unitsPerPixel;
    // A turn less 0.03 rad is 127.4 steps of 128 but 63.7 steps of 64. The same heading thus
    // leaves the last step at the fine scale and stays on it at the coarse one.
    artist->OnMachinePosition(BladeAt(2, -1, -0.03, 3.133));
    Draw(*artist);
    EXPECT_EQ(artist->GetLastHeadingStep(), c.steps == 128 ? 127 : 64) << c.unitsPerPixel;
  }
}

// At 64 steps a turn one step is 0.098 rad, so 0.001 and 0.02 both round to step 0 and the polygon
// may only shift. One metre is one pixel here, which makes the move of 10 m east a shift of
// exactly (10, 0).
TEST_F(PlanViewVehicleArtistTest, SmallTurnsMoveTheSymbolAndAFullTurnRebuildsItUnchanged) {
  auto artist = Make<CPlanViewDozerArtist>(kMetrePerPixel, false, nullptr, Config(23));
  artist->OnMachinePosition(BladeAt(100, -100, 0.001, 3.133));
  Draw(*artist);
  EXPECT_EQ(artist->GetLastHeadingStep(), 0);
  const auto atStart = artist->GetSymbolPolygon(0);

  // Less than a step and 10 pixels east: the same shape, moved.
  artist->OnMachinePosition(BladeAt(110, -100, 0.02, 3.133));
  Draw(*artist);
  const auto moved = artist->GetSymbolPolygon(0);
  ASSERT_EQ(moved.size(), atStart.size());
  for (size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i], atStart[i] + CIntegerPoint(10, 0)) << i;

  // -0.01 rad is step 64 of 64: rebuilt, with the shape of step 0.
  auto turned = BladeAt(110, -100, 0.02, 3.133);
  // Only the heading changes while the tips stay put, so any difference between the polygons would
  // come from rebuilding the shape and not from a moved blade.
  turned->MachOrientation = -0.01;
  artist->OnMachinePosition(turned);
  Draw(*artist);
  EXPECT_EQ(artist->GetLastHeadingStep(), 64);
  EXPECT_EQ(artist->GetSymbolPolygon(0), moved);
}

// The rows sit on both sides of the limits: a dozer disappears at 3:3, stays at 3:3 with
// laser-augmented guidance, and disappears again at 2:3 even with it. An excavator is still drawn
// at 2:2 and is gone at 1:1.
TEST_F(PlanViewVehicleArtistTest, LowAccuracyHidesTheSymbolUnlessLaserAugmentedGuidanceOrAnExcavator) {
  struct Case {
    int machineClass;
    bool laGuidance;
    int horizontal, vertical;
    bool drawn;
  } cases[] = {
      {23, false, 4, 5, true}, {23, false, 4, 6, true}, {23, false, 3, 3, false}, {23, true, 3, 3, true},
      {23, true, 2, 3, false}, {25, false, 2, 2, true}, {25, false, 1, 1, false}, {37, false, 1, 2, true},
  };
  for (const Case& c : cases) {
    CVehicleArtistConfig config = Config(c.machineClass, 1);
    config.m_bLAGuidance = c.laGuidance;
    // The factory returns a base pointer that records no fills, so whether something was drawn is
    // judged by a dirty rectangle with a positive width.
    auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), nullptr, config);
    artist->SetView(View(kCentimetrePerPixel));
    if (c.machineClass == 23)
      artist->OnMachinePosition(BladeAt(2, -1, 0, 1, Status(c.horizontal, c.vertical)));
    else {
      auto position = ExcavatorAt(2, -1, 0, 1, 0.5);
      // This replaces the status that ExcavatorAt attached, including its arm sensor state, so the
      // drawn cases rest on the body and not on the arm.
      position->SetStatus(Status(c.horizontal, c.vertical));
      artist->OnMachinePosition(position);
    }
    artist->ClearDirtyRects();
    artist->Draw(m_pCanvas->GetCompositeDC());
    const RECT dirty = artist->GetCurrentDirtyRect();
    EXPECT_EQ(dirty.right > dirty.left, c.drawn)
        << c.machineClass << " " << c.laGuidance << " " << c.horizontal << ":" << c.vertical;
  }
}

// The steps build on one artist: no position, then an incomplete one, then a full one, then two
// changes of space. Their order matters, since the last two need a machine that is already held.
TEST_F(PlanViewVehicleArtistTest, NothingIsDrawnUntilTipsAndStatusArriveOrAfterASpaceThatCannotHoldThem) {
  auto artist = Make<CPlanViewDozerArtist>(kCentimetrePerPixel, false, nullptr, Config(23, 1));
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecFills.empty());
  CIntegerRect bounds;
  EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);

  auto unknownTips = BladeAt(2, -1, 0, 1);
  // One missing coordinate is enough to refuse the position, even if it is the height, which a
  // plan view does not show.
  unknownTips->LeftPosition.z = kNoValue;
  artist->OnMachinePosition(unknownTips);
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecFills.empty());

  artist->OnMachinePosition(BladeAt(2, -1, 0, 1));
  Draw(*artist);
  EXPECT_FALSE(artist->m_vecFills.empty());
  EXPECT_FALSE(artist->GetIntegerBounds(bounds).empty);

  // A space that holds the machine keeps it; one 300 km away forgets it.
  EXPECT_TRUE(artist->SetIntegerSpace(CIntegerSpace(1, 1)));
  Draw(*artist);
  EXPECT_FALSE(artist->m_vecFills.empty());
  // A signed 32-bit count of 0.1 mm reaches about 214.7 km either way, so a machine 300 km from
  // the origin does not fit. The call still returns true; the machine is dropped until a new
  // position arrives.
  EXPECT_TRUE(artist->SetIntegerSpace(CIntegerSpace(300000, 0)));
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecFills.empty());
}

// Focus 0 is the left tip, 1 the right tip and 2 the middle. With the middle in focus there is no
// single opposite tip, so no cyan square appears even when it is asked for.
TEST_F(PlanViewVehicleArtistTest, TheFocusSquareFollowsTheBladeFocusAndTheOtherTipShowsWhenAsked) {
  struct Case {
    int focus;
    bool otherAntenna;
    size_t cyan;  // other-tip squares drawn
  } cases[] = {{0, true, 1}, {1, true, 1}, {2, true, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    CVehicleArtistConfig config = Config(23, 1);
    config.m_nBladeFocus = c.focus;
    config.m_bShowOtherAntenna = c.otherAntenna;
    auto artist = Make<CPlanViewDozerArtist>(kCentimetrePerPixel, false, nullptr, config);
    // Heading north, tips at pixels (150, 100) and (250, 100).
    artist->OnMachinePosition(BladeAt(2, -1, 0, 1));
    Draw(*artist);
    EXPECT_EQ(artist->CountFills(CPlanViewVehicleArtist::kRed), 1u) << c.focus;
    EXPECT_EQ(artist->CountFills(CPlanViewVehicleArtist::kCyan), c.cyan) << c.focus;
    const auto& focus = artist->GetFocusSquare();
    ASSERT_EQ(focus.size(), 4u);
    const int expectedX[] = {150, 250, 200};
    // The blade is 1 m wide about x = 2, so its tips are at pixels 150 and 250. On a tip the
    // square's first corner is the tip itself; for the middle it lies 6 pixels to the right of
    // 200.
    EXPECT_EQ(focus[0].x, c.focus == 2 ? expectedX[2] + 6 : expectedX[c.focus]) << c.focus;
    EXPECT_EQ(focus[0].y, 100);
  }
}

// The blink is counted in draws and not in time, so eight calls give two full periods. Switching
// the sign off takes effect on the next frame.
TEST_F(PlanViewVehicleArtistTest, TheWarningSignBlinksInTheThirdAndFourthOfEveryFourFrames) {
  auto artist = Make<CPlanViewDozerArtist>(kCentimetrePerPixel, false, nullptr, Config(23, 1));
  artist->OnMachinePosition(BladeAt(2, -1, 0, 1));
  artist->ShowWarningSign(true);
  std::string frames;
  for (int frame = 1; frame <= 8; ++frame) {
    Draw(*artist);
    // The focus square is already one red fill in every frame, so the sign is present only when
    // there are more than one.
    frames += artist->CountFills(CPlanViewVehicleArtist::kRed) > 1 ? 'W' : '.';
  }
  EXPECT_EQ(frames, "..WW..WW");
  artist->ShowWarningSign(false);
  Draw(*artist);
  EXPECT_EQ(artist->CountFills(CPlanViewVehicleArtist::kRed), 1u);
}

TEST_F(PlanViewVehicleArtistTest, EachClassLogsTheSymbolItMadeAndMissingWidthsFallBack) {
  struct Case {
    int machineClass;
    bool angleBlade;
    const char* line;
  } cases[] = {
      {23, false, "Plan View Map: Initialized fixed-blade dozer symbol"},
      {38, true, "Plan View Map: Initialized angle-blade dozer symbol"},
      {31, true, "Plan View Map: Initialized angle-blade wheel tractor symbol symbol"},
      {29, false, "Plan View Map: Initialized fixed-blade wheel tractor symbol symbol"},
      {25, false, "Plan View Map: Initialized excavator symbol"},
      {27, false, "Plan View Map: Initialized fixed-blade scraper symbol"},
      {28, false, "Plan View Map: Initialized carry all scraper symbol"},
      {30, false, "Plan View Map: Initialized wheel loader symbol"},
      {39, false, "Plan View Map: Initialized compactor symbol"},
      {33, false, "Plan View Map: Initialized foreman's truck symbol"},
      {34, false, "Plan View Map: Initialized generic vehicle symbol"},
      {36, false, "Plan View Map: Initialized rear-conveyor Miller Planer symbol"},
  };
  for (const Case& c : cases) {
    // The capture must exist before the artist, since the line is logged while the artist is being
    // made. A new capture for each case keeps the counts apart.
    CTraceCapture capture;
    CVehicleArtistConfig config = Config(c.machineClass);
    config.m_bAngleBlade = c.angleBlade;
    auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), GetDefaultTraceCategory(), config);
    EXPECT_EQ(capture.Count(c.line), 1u) << c.line;
    // The common start of the message is counted as well, so a class that also logged the symbol
    // of a base class would fail here.
    EXPECT_EQ(capture.Count("Plan View Map: Initialized"), 1u) << c.line;
    // An excavator reports an angle blade whatever the config says.
    EXPECT_EQ(artist->HasAngleBlade(), c.angleBlade || c.machineClass == 25) << c.machineClass;
  }
  CTraceCapture capture;
  // A width of 0 is replaced by 3.133 for both the blade and the scaling width, and the two
  // replacements share a single warning.
  auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), GetDefaultTraceCategory(), Config(24, 0));
  const auto warnings =
      capture.Matching("Plan View Vehicle Artist: Invalid blade and/or vehicle width in registry, using default");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("WARNING -"), std::string::npos);
  EXPECT_DOUBLE_EQ(artist->GetScalingWidth(), 3.133);
  EXPECT_DOUBLE_EQ(artist->GetBladeWidth(), 3.133);
  EXPECT_EQ(capture.Count("Plan View Map: Initialized"), 0u);  // the grader logs nothing
}

TEST_F(PlanViewVehicleArtistTest, AnExcavatorIgnoresPlainPositionsAndDrawsItsArmFromThePivots) {
  CVehicleArtistConfig config = Config(25);
  config.m_bBucketIsBlade = true;
  config.m_dMachineWidth = 1;
  config.m_dBucketWidth = 0.4;
  auto artist = Make<CPlanViewExcavatorArtist>(kCentimetrePerPixel, GetDefaultTraceCategory(), config);
  CTraceCapture capture;
  // The same plain position is sent twice to show that the warning comes with each ignored
  // position and not just the first.
  artist->OnMachinePosition(BladeAt(2, -1, 0, 1));
  artist->OnMachinePosition(BladeAt(2, -1, 0, 1));
  EXPECT_EQ(capture.Count("CPlanViewExcavatorArtist - Received a base class MachinePosition, Ignoring!"), 2u);
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecFills.empty());

  // The machine is 1 m wide and its pivot is at pixel (200, 150), so the whole arm runs straight
  // up the screen from there.
  auto position = ExcavatorAt(2, -1.5, 0, 1, 0.4);
  position->m_uSensorErrorMask = 1u << 4;  // a stick sensor
  artist->OnMachinePosition(position);
  Draw(*artist);
  EXPECT_TRUE(artist->IsArmVisible());
  EXPECT_TRUE(artist->IsStickInError());
  EXPECT_FALSE(artist->IsBoomInError());
  EXPECT_FALSE(artist->IsBucketInError());
  EXPECT_EQ(artist->GetBoom().size(), 5u);
  EXPECT_EQ(artist->GetStick().size(), 5u);
  EXPECT_EQ(artist->GetBucket().size(), 5u);
  EXPECT_TRUE(artist->GetOtherTipSquare().empty());
  // The symbol hangs on the boom pivot, pixel (200, 150).
  const auto& body = artist->GetSymbolPolygon(1);
  // Template (-20, 7) at 2.5 pixels a unit: -49.5 truncates to -49, 18 rounds up.
  EXPECT_EQ(body[0], CIntegerPoint(200 - 49, 150 - 18));
  // Body, cab and tracks, the bucket black, the boom yellow, the stick red, the focus square red.
  EXPECT_EQ(artist->CountFills(CPlanViewVehicleArtist::kRed), 2u);

  // The arm sensor not reporting: the arm, focus and ticks are not drawn.
  artist->OnMachinePosition(ExcavatorAt(2, -1.5, 0, 1, 0.4, false));
  // The new position replaces the earlier one completely: the stick fault is gone with it, and the
  // red count falls from 2 to 0.
  Draw(*artist);
  EXPECT_FALSE(artist->IsArmVisible());
  EXPECT_EQ(artist->CountFills(CPlanViewVehicleArtist::kRed), 0u);
}

// ---- Screenshots

// The blade width (metres) that makes each class's symbol about 100 pixels long at 1 cm a pixel.
struct CShownClass {
  // Forms the end of the picture's file name, as in "symbol-dozer-fixed", so a renamed entry needs
  // its picture renamed too.
  const char* m_pszName;
  int m_nClass;
  bool m_bAngleBlade;
  bool m_bConveyorAtFront;
  double m_dWidth;
};
constexpr CShownClass kShownClasses[] = {
    {"dozer-fixed", 23, false, false, 0.35},
    {"dozer-angle", 23, true, false, 0.35},
    {"wheeltractor-fixed", 31, false, false, 0.35},
    {"wheeltractor-angle", 31, true, false, 0.35},
    {"grader", 24, false, false, 0.4},
    {"excavator", 25, false, false, 0.3},
    {"scraper", 26, false, false, 0.24},
    {"towedscraper", 27, false, false, 0.28},
    {"carryallscraper", 28, false, false, 0.32},
    {"wheelloader", 30, false, false, 0.36},
    {"compactor", 32, false, false, 0.3},
    {"foremanstruck", 33, false, false, 0.22},
    {"generic", 34, false, false, 1.6},
    {"miller-rear", 36, false, false, 0.18},
    {"miller-front", 36, false, true, 0.34},
};

// Top row: headings 0, 90, 200 and 315 degrees at 1 cm a pixel; bottom row: the same at 1 m a
// pixel (clamped to the class minimum), each about the centre of a 120 by 136 pixel cell.
TEST_F(PlanViewVehicleArtistTest, EveryClassAtFourHeadingsAndTwoScalesMatchesItsPicture) {
  const double headings[] = {0, 90, 200, 315};
  for (const CShownClass& shown : kShownClasses) {
    ClearScreen();
    CVehicleArtistConfig config = Config(shown.m_nClass, shown.m_dWidth);
    config.m_bAngleBlade = shown.m_bAngleBlade;
    config.m_bConveyorAtFront = shown.m_bConveyorAtFront;
    // An excavator scales by its machine width and not by the blade width, so both its widths must
    // be given here.
    if (shown.m_nClass == 25) {
      config.m_bBucketIsBlade = true;
      config.m_dMachineWidth = shown.m_dWidth;
      config.m_dBucketWidth = shown.m_dWidth / 3;
    }
    for (int row = 0; row < 2; ++row) {
      const int32_t unitsPerPixel = row == 0 ? kCentimetrePerPixel : kMetrePerPixel;
      const double metresPerPixel = unitsPerPixel * 0.0001;
      for (int column = 0; column < 4; ++column) {
        // Each cell gets a new artist, so no heading step or frame count carries over from the
        // cell before.
        auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), nullptr, config);
        artist->SetView(View(unitsPerPixel));
        // Cell centres are at pixels 60, 180, 300 and 420 across and 68 and 204 down, converted to
        // metres at the row's scale. The minus sign turns downward pixels into world y.
        const double x = (60 + 120 * column) * metresPerPixel, y = -(68 + 136 * row) * metresPerPixel;
        const double heading = headings[column] * kPi / 180;
        // At 1 m a pixel the measured widths are made a hundred times larger: 0.35 m in the top
        // row and 35 m in the bottom row both cover 35 pixels. The config keeps the small width,
        // so the symbol itself is clamped.
        if (shown.m_nClass == 25)
          artist->OnMachinePosition(ExcavatorAt(x, y, heading, config.m_dMachineWidth * (row == 0 ? 1 : 100),
                                                config.m_dBucketWidth * (row == 0 ? 1 : 100)));
        else
          artist->OnMachinePosition(BladeAt(x, y, heading, shown.m_dWidth * (row == 0 ? 1 : 100)));
        artist->Draw(m_pCanvas->GetCompositeDC());
      }
    }
    // All eight symbols share one picture, so the copy and the comparison wait until both rows are
    // done.
    ShowScreen();
    SCOPED_TRACE(shown.m_pszName);
    host::testing::ExpectScreenMatchesFile(Reference(std::string("symbol-") + shown.m_pszName));
  }
}

// Blade focus 0, 1 and 2 with the other tip and the ticks shown and the warning sign in its third
// frame, then the dozer at 30 degrees in a view turned a quarter.
TEST_F(PlanViewVehicleArtistTest, BladeMarkersWarningSignAndATurnedViewMatchTheirPicture) {
  ClearScreen();
  for (int focus = 0; focus < 3; ++focus) {
    CVehicleArtistConfig config = Config(23, 0.6);
    config.m_nBladeFocus = focus;
    config.m_bShowOtherAntenna = true;
    // Both offsets are a quarter of the width handed in: 0.6 gives 0.15 for each.
    config.m_focusOffsets = [](double width, double* first, double* second) {
      *first = width * 0.25;
      *second = width * 0.25;
    };
    auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), nullptr, config);
    artist->SetView(View(kCentimetrePerPixel));
    // The three blades are centred at pixels 80, 240 and 400, 50 pixels down. Each is 60 pixels
    // wide, which leaves 100 pixels between neighbours for the sign and markers.
    auto position = BladeAt((80 + 160 * focus) * 0.01, -0.5, 0, 0.6);
    position->m_pGuidanceSettings = std::make_shared<C3DMethod>();
    artist->OnMachinePosition(position);
    artist->ShowWarningSign(true);
    // The sign first appears in the third frame, so fewer draws would leave it out of the picture.
    // The frames are painted over each other without clearing.
    for (int frame = 0; frame < 3; ++frame) artist->Draw(m_pCanvas->GetCompositeDC());
  }
  // Unturned, the position used below would be pixel (240, 190), 54 pixels under the screen
  // centre. A quarter turn about that centre brings it beside the centre instead, at y = 136.
  CViewportTransform turned = View(kCentimetrePerPixel, 1);
  auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), nullptr, Config(23, 0.6));
  artist->SetView(turned);
  // The screen centre stays where it is when the view turns.
  artist->OnMachinePosition(BladeAt(2.4, -1.9, 30 * kPi / 180, 0.6));
  artist->Draw(m_pCanvas->GetCompositeDC());
  ShowScreen();
  host::testing::ExpectScreenMatchesFile(Reference("symbol-markers"));
}

TEST_F(PlanViewVehicleArtistTest, EachMachineTypeGetsItsSymbol) {
  struct Case {
    int machineClass;
    bool conveyorAtFront;
    // Held by reference because type_info cannot be copied; the objects that typeid names live as
    // long as the program.
    const std::type_info& symbol;
  } cases[] = {
      {23, false, typeid(CPlanViewDozerArtist)},
      {38, false, typeid(CPlanViewDozerArtist)},
      {24, false, typeid(CPlanViewGraderArtist)},
      {25, false, typeid(CPlanViewExcavatorArtist)},
      {37, false, typeid(CPlanViewExcavatorArtist)},
      {26, false, typeid(CPlanViewScraperArtist)},
      {27, false, typeid(CPlanViewTowedScraperArtist)},
      {28, false, typeid(CPlanViewCarryAllScraperArtist)},
      {29, false, typeid(CPlanViewWheelTractorArtist)},
      {31, false, typeid(CPlanViewWheelTractorArtist)},
      {30, false, typeid(CPlanViewWheelLoaderArtist)},
      {32, false, typeid(CPlanViewCompactorArtist)},
      {39, false, typeid(CPlanViewCompactorArtist)},
      {33, false, typeid(CPlanViewForemansTruckArtist)},
      {34, false, typeid(CPlanViewGenericVehicleArtist)},
      {36, true, typeid(CPlanViewMillerPlanerArtist)},
      {36, false, typeid(CPlanViewRearConveyorMillerPlanerArtist)},
  };
  for (const Case& c : cases) {
    CVehicleArtistConfig config = Config(c.machineClass);
    config.m_bConveyorAtFront = c.conveyorAtFront;
    auto artist = CreatePlanViewVehicleArtist(m_pCanvas.get(), nullptr, config);
    ASSERT_NE(artist, nullptr) << c.machineClass;
    // Applied to a reference to a polymorphic class, typeid gives the type of the object itself.
    // The match is exact, so a class derived from the expected one would fail.
    const CPlanViewVehicleArtist& made = *artist;
    EXPECT_TRUE(typeid(made) == c.symbol) << c.machineClass << " " << c.conveyorAtFront;
  }
  // Type 35 lies between two supported types, so support cannot be tested as one range from 23 to
  // 39.
  for (int type : {22, 35, 40}) EXPECT_FALSE(HasPlanViewSymbol(type)) << type;
  for (int type : {23, 34, 36, 39}) EXPECT_TRUE(HasPlanViewSymbol(type)) << type;
}

// Headings below zero are counted from a full turn and rounded to the nearest step: -0.03 rad is
// step 127 of 128 at 1 cm a pixel (symbol scale 31) and still step 64 of 64 at 1 m a pixel.
TEST_F(PlanViewVehicleArtistTest, NegativeHeadingsRoundToTheStepsOfAFullTurn) {
  // A step is 0.049 rad at the fine scale and 0.098 at the coarse one. Thus 0.03 is 0.61 of a fine
  // step, and 0.06 and 0.05 are 0.61 and 0.51 of a coarse one; all three round up to 1.
  struct Case {
    int32_t unitsPerPixel;
    double heading;
    int step;
  } cases[] = {{kCentimetrePerPixel, -0.03, 127}, {kCentimetrePerPixel, -0.01, 128}, {kMetrePerPixel, -0.03, 64},
               {kCentimetrePerPixel, 0.03, 1},    {kMetrePerPixel, 0.06, 1},         {kMetrePerPixel, 0.05, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unitsPerPixel << " " << c.heading);
    auto artist = Make<CPlanViewDozerArtist>(c.unitsPerPixel, false, nullptr, Config(23));
    artist->OnMachinePosition(BladeAt(1, -1, c.heading, 3.133));
    Draw(*artist);
    EXPECT_EQ(artist->GetLastHeadingStep(), c.step);
  }
}

// On machine class 38 the blade width is the distance between the measured tips (in 3D).
TEST_F(PlanViewVehicleArtistTest, AClass38BladeIsAsWideAsItsTipsAreApart) {
  for (const int machineClass : {38, 23}) {
    SCOPED_TRACE(machineClass);
    auto artist = Make<CPlanViewDozerArtist>(kCentimetrePerPixel, false, nullptr, Config(machineClass));
    auto position = BladeAt(1, -1, 0, 4.0);
    position->RightPosition.z = 3.0;  // 4 across and 3 up: 5 apart
    // The position is handed over directly and nothing is drawn: the blade width must already be
    // right once the update returns.
    artist->UpdateMachinePosition(position);
    EXPECT_DOUBLE_EQ(artist->GetBladeWidth(), machineClass == 38 ? 5.0 : 3.133);
  }
}

// A dozer's symbol has the angle blade when its blade angle is variable, with or without a blade
// rotation sensor.
TEST(VehicleArtistConfigTest, AVariableBladeAngleSelectsTheAngleBladeSymbol) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  EXPECT_FALSE(ReadVehicleArtistConfig().m_bAngleBlade);
  registry.Set(ESection::eDimensions, regid::Dimensions::VariableBladeAngle, true);
  // The machine is built again after the setting changes, so that the config is read from a
  // machine made with the new value.
  RecreateMachine();
  EXPECT_TRUE(ReadVehicleArtistConfig().m_bAngleBlade);
}

// The front-conveyor miller: its body light, then the drum housing, the conveyor and the front
// plate dark, each outlined; the body spans 193 by 382 template units.
TEST_F(PlanViewVehicleArtistTest, TheMillerIsItsBodyThenThreeDarkParts) {
  CTraceCapture capture;
  auto artist = Make<CPlanViewMillerPlanerArtist>(kCentimetrePerPixel, GetDefaultTraceCategory(), Config(36));
  EXPECT_EQ(capture.Count("Plan View Map: Initialized Miller Planer symbol"), 1u);
  // At 1 cm a pixel this is pixel (10000, 10000), far off the screen. The polygons are recorded
  // all the same, since the recorder sees them before GDI clips anything.
  artist->OnMachinePosition(BladeAt(100, -100, 0, 3.133));
  Draw(*artist);
  // Markers are filled after the symbol, so there may be more than four fills; the check keeps the
  // indexing below within the vector.
  ASSERT_GE(artist->m_vecFills.size(), 4u);
  const size_t points[4] = {4, 8, 6, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(artist->m_vecFills[i].m_nPoints, points[i]) << i;
    EXPECT_EQ(artist->m_vecFills[i].m_pen, Palette(0)) << i;
    EXPECT_EQ(artist->m_vecFills[i].m_brush, Palette(i == 0 ? 10 : 0)) << i;
  }
  const auto& body = artist->GetSymbolPolygon(0);
  ASSERT_EQ(body.size(), 4u);
  int32_t left = body[0].x, right = body[0].x, top = body[0].y, bottom = body[0].y;
  for (const auto& p : body) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  ASSERT_GT(right - left, 0);
  // At heading 0 the length runs down the screen, so height over width should be 382 / 193 = 1.98.
  // The tolerance takes up the rounding of corners to whole pixels.
  EXPECT_NEAR(static_cast<double>(bottom - top) / (right - left), 382.0 / 193.0, 0.05);
}

}  // namespace
