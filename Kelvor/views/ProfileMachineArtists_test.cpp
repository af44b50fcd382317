/*
 * Builds the profile artists through the factory, or directly where a test needs a subclass, and
 * checks them against figures worked out by hand: table contents, scale, placement, pixel sizes,
 * fault colours and a screenshot. A test makes an artist, feeds it a section with
 * UpdateFromSection, sets a view and then asks for pixels or draws. That order matters, because
 * the section gives the position in integer units and the view turns those into pixels. The
 * expected values rest on the default integer space, in which one metre is 10000 units.
 */
#include "Kelvor/views/ProfileMachineArtists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/views/testing/ArtistPixels.h"
#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/testing/ScreenReference.h"

namespace {

using C = CVehicleArtistConfig;

// The input that picks an artist: the machine class and the two flags that choose between the
// dozer and the miller/planer figures. Both flags default to false, so {eMillerPlaner} alone asks
// for the rear conveyor.
struct SMachine {
  int type;
  bool angleBlade = false;
  bool conveyorAtFront = false;
};

// A profile section whose blade tips stand at (x, y) and (x + 3, y), pitched by the angle.
std::shared_ptr<const CProfileDesignEntities> Profile(double x, double y, double pitch = 0) {
  // The tips differ only in x and by exactly 3 m, so left, right and middle focus give three
  // distinct points: for x = 10 these are 10, 13 and 11.5.
  auto section = std::make_shared<CProfileDesignEntities>(1000);
  section->m_dLeftTip[0] = x;
  section->m_dLeftTip[1] = y;
  section->m_dRightTip[0] = x + 3;
  section->m_dRightTip[1] = y;
  // May be kNoValue, which stands for an unknown pitch and is passed on unchanged.
  section->m_dMachinePitch = pitch;
  return section;
}

// Supplies artists that are configured but have no section yet, so each test decides itself what
// the machine stands on. The view is a member that View changes: tests convert their expected
// points with the same m_view, so it must still hold the settings given to the artist under test.
class ProfileArtistTest : public CSettingsCanvasTest {
 protected:
  static TraceCategory* Trace() {
    // A function-local static, so the category is registered on the first call and shared by the
    // tests that follow.
    static TraceCategory* category = RegisterTraceCategory("ProfileArtistTest", 1);
    return category;
  }
  // With the default arguments the ripper distance is unknown and the blade height sets the scale.
  // 1.895 m matches the dozer table's 1895 blade units, which makes one figure unit a millimetre
  // for that machine.
  std::unique_ptr<CCrossSectionVehicleArtist> Make(SMachine machine, double ripper = kNoValue,
                                                   double bladeHeight = 1.895, int focus = 0, double machineWidth = 3) {
    C config;
    config.m_nMachineClass = machine.type;
    config.m_bAngleBlade = machine.angleBlade;
    config.m_bConveyorAtFront = machine.conveyorAtFront;
    config.m_dBladeWidth = 3;
    config.m_dMachineWidth = machineWidth;
    config.m_nBladeFocus = focus;
    CCrossSectionVehicleConfig section;
    section.m_dBladeHeight = bladeHeight;
    section.m_dRipperBackFromBlade = ripper;
    // Pivot height and centre offset are set for each machine kind, but only the arm machines'
    // expected joints are worked out from them: 2 m down to the ground and 0.3 m off the base
    // points.
    section.m_dBoomPivotHeight = 2;
    section.m_dBoomPivotCentreOffset = 0.3;
    section.m_bExcavatorKind = machine.type == eExcavator || machine.type == eBackhoeLoader;
    auto artist = CreateProfileMachineArtist(m_pCanvas.get(), Trace(), config, section);
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    artist->SetPositionStatus(status);
    // Set before any section arrives, so that a later UpdateFromSection converts its metres at
    // 10000 units each.
    artist->SetIntegerSpace(CIntegerSpace());
    return artist;
  }
  // Takes integer units per pixel: 1000 is 0.1 m a pixel and 500 is 0.05 m. The origin is in
  // integer units as well, not in pixels.
  void View(CNonThreadedArtist& artist, int32_t unitsPerPixel, CIntegerPoint origin = {0, 0}) {
    m_view.SetUnitsPerPixel(unitsPerPixel);
    m_view.SetOrigin(origin);
    artist.SetView(m_view);
  }

  CScopedPositionStatusFacts m_facts;
};

// The figure tables as the drawing code relies on them: counts, colour codes, reference units and
// the bounds of all points.
TEST_F(ProfileArtistTest, EveryFigureTableHasItsCountsColoursAndBounds) {
  // One row per machine. The entries of counts and colours run parallel in drawing order, so their
  // position matters: a figure moved within its table fails here even if its points are unchanged.
  // The wheel tractor repeats the rubber-tyre dozer's row because both use one table, and class 40
  // must fall back to the generic figures.
  struct Case {
    SMachine machine;
    std::vector<int> counts;
    std::vector<int> colours;
    int32_t ripper, blade;
    int32_t minX, maxX, minY, maxY;
  } cases[] = {
      {{eDozer},
       {32, 23, 20, 18, 18, 10, 17, 12, 12, 11, 5, 4, 12, 10, 7, 4, 7, 7, 5, 10, 11, 4},
       {0, 1, 0, 0, 0, 0, 10, 10, 1, 1, 10, 0, 0, 10, 10, 0, 10, 10, 0, 10, 10, 10},
       4894,
       1895,
       -4899,
       0,
       0,
       3362},
      {{eKWOBLTTT, true},
       {4, 7, 6, 18, 10, 12, 5, 7, 4, 4, 13, 22, 15},
       {0, 0, 10, 10, 1, 1, 10, 0, 10, 10, 0, 0, 1},
       4600,
       1327,
       -4563,
       0,
       0,
       3320},
      {{eGrader},
       {21, 16, 6, 9, 7, 4, 6, 19, 16, 1, 24, 4, 4, 1, 8, 4, 17, 24, 17, 24, 4, 6, 4, 4, 4, 4, 19, 1, 1, 4, 8, 17},
       {10, 10, 0, 10, 1, 1, 10, 10, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 1, 10, 0, 1, 1, 1, 10, 0, 0, 10, 10, 10},
       1500,
       298,
       -1593,
       886,
       3,
       1146},
      {{eScraper},
       {19, 12, 5, 11, 22, 10, 4, 5, 5, 4, 32, 15, 32, 15, 12},
       {10, 10, 10, 10, 10, 10, 0, 1, 10, 0, 0, 10, 0, 10, 10},
       1000,
       300,
       -976,
       939,
       0,
       644},
      {{eTowedScraper},
       {10, 10, 15, 6, 4, 10, 10, 8, 8, 5, 4},
       {10, 0, 10, 1, 0, 10, 10, 0, 0, 10, 0},
       1361,
       300,
       -1350,
       2343,
       0,
       1082},
      {{eCarryAllScraper}, {12, 8, 4, 8, 8, 4, 4}, {10, 0, 0, 0, 0, 1, 0}, 1000, 300, -1099, 1341, 0, 710},
      {{eRubberTyreDozer}, {25, 4, 8, 8, 4, 5, 8, 6, 4}, {10, 1, 0, 0, 0, 0, 10, 0, 10}, 2768, 495, -2850, 0, 0, 1200},
      {{eWheelTractor}, {25, 4, 8, 8, 4, 5, 8, 6, 4}, {10, 1, 0, 0, 0, 0, 10, 0, 10}, 2768, 495, -2850, 0, 0, 1200},
      {{eWheelLoader}, {35, 4, 8, 8, 4, 4, 10, 5, 6}, {10, 1, 0, 0, 10, 0, 0, 10, 0}, 2984, 516, -3050, 0, 0, 1200},
      {{eAsphaltCompactor},
       {9, 8, 21, 23, 20, 23, 11, 4, 6, 6, 4, 4, 13, 5},
       {1, 10, 10, 0, 10, 0, 10, 0, 0, 1, 1, 0, 10, 10},
       1645,
       680,
       -1636,
       397,
       0,
       1468},
      {{eMillerPlaner, false, true},
       {6, 17, 4, 4, 4, 4, 4, 4, 4, 10, 4, 4, 4, 4, 4, 10, 5, 4, 4, 4, 7, 4, 4, 4, 4},
       {0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0},
       1000,
       300,
       -3500,
       9400,
       0,
       3700},
      {{eMillerPlaner},
       {8, 4, 4, 2, 4, 4, 10, 5, 2, 4, 7, 4, 4, 7, 4, 4},
       {10, 10, 10, 10, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 9},
       1000,
       300,
       -9086,
       1800,
       0,
       3150},
      {{eForemansTruck}, {8, 4, 8, 8}, {10, 1, 0, 0}, 904, 236, -894, 6, 0, 382},
      {{eGeneric}, {5, 7}, {0, 10}, 464, 300, -450, 0, -2, 300},
      {{40}, {5, 7}, {0, 10}, 464, 300, -450, 0, -2, 300},
  };
  for (const Case& c : cases) {
    auto made = Make(c.machine);
    // Borrowed from made, so it is valid only while made still holds this artist.
    auto* artist = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
    ASSERT_NE(artist, nullptr) << c.machine.type;
    ASSERT_EQ(artist->GetFigureCount(), static_cast<int>(c.counts.size())) << c.machine.type;
    // Starting at the opposite extremes lets the first point set all four bounds, so a table lying
    // wholly on one side of the origin is measured correctly.
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int i = 0; i < artist->GetFigureCount(); ++i) {
      EXPECT_EQ(artist->GetFigurePointCount(i), c.counts[i]) << c.machine.type << " figure " << i;
      int pen = -1, brush = -1;
      // The return value tells whether the figure is filled; code 18 means outline only and must
      // give false. The pen stays 0 whatever the brush is.
      EXPECT_EQ(artist->GetFigureStyle(i, &pen, &brush), c.colours[i] != 18);
      EXPECT_EQ(pen, 0);
      EXPECT_EQ(brush, c.colours[i]) << c.machine.type << " figure " << i;
      for (int j = 0; j < artist->GetFigurePointCount(i); ++j) {
        const CIntegerPoint& p = artist->GetFigurePoints(i)[j];
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    }
    EXPECT_EQ(artist->GetRipperReferenceUnits(), c.ripper);
    EXPECT_EQ(artist->GetBladeReferenceUnits(), c.blade);
    // Compared as one vector so that a failure prints all four bounds together.
    EXPECT_EQ((std::vector<int32_t>{minX, maxX, minY, maxY}), (std::vector<int32_t>{c.minX, c.maxX, c.minY, c.maxY}))
        << c.machine.type;
  }
}

// A known ripper distance wins over the blade height; an unknown or zero one falls back to it. In
// the first case 4894 units over 4.894 m give 1000 units a metre, whereas the blade would have
// given 1895 / 1.0 = 1895. In the other two, 1895 / 1.895 gives 1000 again.
TEST_F(ProfileArtistTest, TheRipperDistanceOrTheBladeHeightScalesTheFigures) {
  for (const auto& [ripper, height] : {std::pair{4.894, 1.0}, {kNoValue, 1.895}, {0.0, 1.895}}) {
    auto made = Make({eDozer}, ripper, height);
    auto* dozer = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
    // 1000 figure units a metre: the 4899 units of the figure are 4.899 m.
    EXPECT_NEAR(dozer->GetReferenceUnits() / (10 * dozer->GetReferenceLength()), 1000, 1e-6) << ripper;
  }
  // The capture has to exist before Make, since the fallback is logged while the artist is being
  // set up.
  CTraceCapture trace;
  auto made = Make({eDozer}, kNoValue, kNoValue);
  auto* dozer = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
  EXPECT_EQ(dozer->GetReferenceLength(), 1);
  EXPECT_TRUE(trace.Contains("Profile Vehicle Artist: Invalid registry blade height; using default of 1"));
}

// The focus is where the machine stands, and the anchor is the far end of the reference vector,
// ten reference lengths long and turned by the pitch. The two together fix position, angle and
// scale.
TEST_F(ProfileArtistTest, TheMachineStandsOnItsFocusPointTurnedByThePitch) {
  struct Case {
    int focus;
    double pitch;
    double focusX, focusY;  // metres
  } cases[] = {
      {0, 0, 10, 2},   {1, 0, 13, 2},    {2, 0, 11.5, 2},       // the middle of the two tips
      {0, 0.1, 10, 2}, {0, -0.3, 10, 2}, {0, kNoValue, 10, 2},  // an unknown pitch leaves it level
  };
  for (const Case& c : cases) {
    auto made = Make({eDozer}, 4.894, 1.895, c.focus);
    auto* dozer = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
    EXPECT_TRUE(dozer->UpdateFromSection(Profile(10, 2, c.pitch)));
    const CIntegerPoint f = dozer->GetFocusInteger(), a = dozer->GetAnchorInteger();
    // The cast truncates, so the cases use coordinates that come out as whole units, such as 11.5
    // * 10000 = 115000.
    EXPECT_EQ(f.x, static_cast<int32_t>(c.focusX * 10000));
    EXPECT_EQ(f.y, static_cast<int32_t>(c.focusY * 10000));
    // Measured from the two integer points, the angle carries their rounding. Over a vector of
    // 489400 units an error of one unit is only about 0.000002 rad, well inside the tolerance.
    const double angle = std::atan2(double(a.y) - f.y, double(a.x) - f.x);
    EXPECT_NEAR(angle, c.pitch == kNoValue ? 0 : c.pitch, 1e-4) << c.pitch;
    // Ten times the 4.894 m ripper distance is 48.94 m, or 489400 units, and turning must not
    // change it. The tolerance of 2 covers rounding of the coordinates.
    EXPECT_NEAR(std::hypot(double(a.y) - f.y, double(a.x) - f.x), 489400, 2);
  }
  auto made = Make({eDozer});
  EXPECT_FALSE(made->UpdateFromSection(std::make_shared<CCrossSectionDesignEntities>(0.0))) << "not a profile";
  // The right type of section, but its tips are left unset, so there is no point to stand on. The
  // update must report false and the bounds stay empty.
  auto noTip = std::make_shared<CProfileDesignEntities>(1000);
  EXPECT_FALSE(made->UpdateFromSection(noTip));
  CIntegerRect bounds;
  EXPECT_TRUE(made->GetIntegerBounds(bounds).empty);
}

// The pixel bounds of all figures as drawn.
CIntegerRect PixelBounds(const CCrossSectionGenericMachineArtist& artist) {
  // Reads what the last TransformFigures left in the artist, so that call has to come first.
  CIntegerRect bounds;
  for (const auto& figure : artist.GetFigurePixels())
    for (const CIntegerPoint& p : figure) bounds.IncludePoint(p);
  return bounds;
}

// The 4899 figure units are 48990 integer units here. At 1000 units a pixel that is 49 pixels and
// stays; at 48990 / 12, truncated to 4082, it is 12 pixels and is raised to 20; at 10000 it is
// under 5 and is raised too. The size is measured along the machine, so an upright machine obeys
// the same minimum although its width on screen is small.
TEST_F(ProfileArtistTest, AMachineNarrowerThanTwentyPixelsIsDrawnTwentyPixelsWide) {
  struct Case {
    double pitch;
    int32_t unitsPerPixel;
    int expectedWidth;  // pixels, along the machine
  } cases[] = {
      {0, 1000, 49},                              // 4.899 m at 0.1 m a pixel: as it is
      {0, static_cast<int32_t>(48990 / 12), 20},  // would be 12 pixels
      {kPi / 2, 1000, 49},                        // upright: its length stands, nothing divides by 0
      {kPi / 2, 10000, 20},                       // upright and small: the minimum along its axis
  };
  for (const Case& c : cases) {
    auto made = Make({eDozer}, 4.894);
    auto* dozer = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
    dozer->UpdateFromSection(Profile(0, 0, c.pitch));
    // The origin grows with the units per pixel, so the focus at (0, 0) lands on the same pixel at
    // either scale.
    View(*dozer, c.unitsPerPixel, {-1000 * c.unitsPerPixel, 100 * c.unitsPerPixel});
    ASSERT_TRUE(dozer->TransformFigures());
    const CIntegerRect px = PixelBounds(*dozer);
    const int along = c.pitch == 0 ? px.GetWidth() : px.GetHeight();
    EXPECT_NEAR(along, c.expectedWidth, 1) << c.pitch << " " << c.unitsPerPixel;
    // Still standing on the focus point: the front of the figure (x 0) is the focus pixel.
    const CIntegerPoint focus = dozer->GetView().IntegerToScreen(dozer->GetFocusInteger());
    // Only a level dozer has its front at the right edge: its figures run from x = -4899 to 0, and
    // enlarging them about the origin leaves 0 where it is. Upright, the length runs along y and
    // the right edge says nothing about the focus.
    if (c.pitch == 0) {
      EXPECT_EQ(px.right, focus.x);
    }
  }
}

TEST_F(ProfileArtistTest, AFigureOfTheWrongSizeStopsTheFrameWithTheFatalLine) {
  // A subclass is needed because StoredFigures is protected, which is also why this test
  // constructs the artist itself instead of calling Make.
  struct CBrokenDozer : CCrossSectionDozerArtist {
    using CCrossSectionDozerArtist::CCrossSectionDozerArtist;
    void Break() { StoredFigures()[3].resize(5); }
  };
  C config;
  CCrossSectionVehicleConfig section;
  section.m_dBladeHeight = 1.895;
  CBrokenDozer dozer(m_pCanvas.get(), Trace(), config, section);
  dozer.UpdateFromSection(Profile(0, 0));
  View(dozer, 1000);
  // Done after the section and the view are in place, so the shortened list is the only thing that
  // can stop the transform. Figure 3 of the dozer has 18 points; the message names the stored size
  // first and the table's second, hence "5 18".
  dozer.Break();
  CTraceCapture trace;
  EXPECT_FALSE(dozer.TransformFigures());
  EXPECT_TRUE(trace.Contains("TransformScreenPolygon figure 3 size mismatch: 5 18"));
}

TEST_F(ProfileArtistTest, TheExcavatorArmFollowsTheJointsAndTheFaultyPartIsRed) {
  auto made = Make({eExcavator});
  auto* excavator = dynamic_cast<CCrossSectionExcavatorArtist*>(made.get());
  ASSERT_NE(excavator, nullptr);
  auto section = std::make_shared<CProfileDesignEntities>(1000);
  section->m_dLeftTip[0] = 7.5;
  section->m_dLeftTip[1] = -1;
  section->m_dRightTip[0] = 8.5;
  section->m_dRightTip[1] = -1;
  section->m_dMachinePitch = 0;
  // Pair 0 is the boom end and pair 3 the bucket pivot. Pairs 1 and 2 may be unknown without the
  // section being refused.
  const double pairs[5][2] = {{4, 3.5}, {kNoValue, kNoValue}, {kNoValue, kNoValue}, {7, 0.5}, {0, 0}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) section->m_adExcavatorPairs[i][j] = pairs[i][j];
  // Bit 3 marks the stick alone; the checks below make sure that the boom and bucket flags do not
  // follow it.
  section->m_nExcavatorValue = 1 << 3;  // the stick sensor
  EXPECT_TRUE(excavator->UpdateFromSection(section));
  EXPECT_TRUE(excavator->IsStickHighlighted());
  EXPECT_FALSE(excavator->IsBoomHighlighted());
  EXPECT_FALSE(excavator->IsBucketHighlighted());
  // Base points 0.8 machine widths either side of the pivot, less the centre offset, on the ground.
  EXPECT_EQ(excavator->GetJoint(CCrossSectionArmMachineArtist::eFrontBase).x,
            static_cast<int32_t>((2.4 - 0.3) * 10000));
  // The joints are measured from the boom pivot, and the ground is the pivot height below it: -2 m
  // * 10000.
  EXPECT_EQ(excavator->GetJoint(CCrossSectionArmMachineArtist::eRearBase).y, -20000);
  View(*excavator, 500, {-60000, 25000});
  const std::vector<COLORREF> pixels = views::testing::DrawOnWhite(*excavator, *m_pCanvas, m_window, kWidth, kHeight);
  // Looks up the pixel at a point given in metres, with the pixels stored row by row. There is no
  // range check, so the point must lie inside the window for the current view.
  const auto at = [&](double x, double y) {
    const CIntegerPoint p = m_view.IntegerToScreen({static_cast<int32_t>(x * 10000), static_cast<int32_t>(y * 10000)});
    return pixels[static_cast<size_t>(p.y) * kWidth + p.x];
  };
  // The middle of (4, 3.5) and (7, 0.5) is (5.5, 2.0). Palette entry 9 is the fault colour here;
  // the healthy boom below keeps 10.
  EXPECT_EQ(at(5.5, 2.0), Palette(9)) << "the stick, halfway between the boom end and the bucket pivot";
  // The straight line from the pivot to the boom end has its middle at (2, 1.75). The sampled
  // point lies about 0.9 m off that line, up and to the rear, so it is inked only if the bend of
  // the boom is drawn on the right side.
  EXPECT_EQ(at(1.41, 2.43), Palette(10)) << "the boom, at the middle of its bow";

  // A section without the joints (the position carried none) hides the machine.
  auto noJoints = std::make_shared<CProfileDesignEntities>(*section);
  // One missing coordinate of the bucket pivot is enough to refuse the section, although the
  // artist held good data before. The old arm must not stay on screen.
  noJoints->m_adExcavatorPairs[3][0] = kNoValue;
  EXPECT_FALSE(excavator->UpdateFromSection(noJoints));
  EXPECT_FALSE(excavator->HasData());
  EXPECT_EQ(views::testing::Inked(views::testing::DrawOnWhite(*excavator, *m_pCanvas, m_window, kWidth, kHeight)), 0u);
}

// The front base is the fixed point of the enlargement, and the arm grows by the same factor as
// the body. For a width of 0.25 m the base points are 4 pixels apart, so 10 / 4 = 2.5 applies to
// the bucket tip as well. With a width of 0 there is no ratio to take: the body is still given 10
// pixels, but the arm keeps a scale of 1.
TEST_F(ProfileArtistTest, ASmallExcavatorIsScaledUpAboutItsFrontAndCoincidingBasePointsDivideByNothing) {
  struct Case {
    double machineWidth;
    int rearToFront;  // pixels after the minimum size
    double scale;
  } cases[] = {
      {0.25, 10, 2.5},  // 1.6 widths = 0.4 m: 4 pixels at 0.1 m a pixel, scaled up 2.5 times
      {3, 48, 1},       // 4.8 m: 48 pixels, as it is
      {0, 10, 1},       // the base points coincide: the body gets its minimum length, the arm stays
  };
  for (const Case& c : cases) {
    auto made = Make({eExcavator}, kNoValue, 1.895, 0, c.machineWidth);
    auto* excavator = dynamic_cast<CCrossSectionExcavatorArtist*>(made.get());
    auto section = std::make_shared<CProfileDesignEntities>(1000);
    // Both tips are the same point, so the blade focus has no influence on the bucket tip.
    section->m_dLeftTip[0] = section->m_dRightTip[0] = 6;
    section->m_dLeftTip[1] = section->m_dRightTip[1] = -1;
    section->m_dMachinePitch = 0;
    const double pairs[5][2] = {{3, 3}, {0, 0}, {0, 0}, {5, 1}, {0, 0}};
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 2; ++j) section->m_adExcavatorPairs[i][j] = pairs[i][j];
    excavator->UpdateFromSection(section);
    View(*excavator, 1000, {-100000, 50000});
    // ComputeJointPixels writes to the caller's array, which therefore needs room for eJointCount
    // points.
    CIntegerPoint p[CCrossSectionArmMachineArtist::eJointCount];
    excavator->ComputeJointPixels(p);
    using A = CCrossSectionArmMachineArtist;
    EXPECT_EQ(p[A::eFrontBase].x - p[A::eRearBase].x, c.rearToFront) << c.machineWidth;
    // These two are converted without the minimum size, so they give the distance the scaled
    // joints are compared with.
    const CIntegerPoint front = m_view.IntegerToScreen(excavator->GetJoint(A::eFrontBase));
    const CIntegerPoint tip = m_view.IntegerToScreen(excavator->GetJoint(A::eBucketTip));
    EXPECT_NEAR(p[A::eBucketTip].x - front.x, (tip.x - front.x) * c.scale, 1) << c.machineWidth;
    // The pixels are not examined; drawing has to get through each case, including the one whose
    // base points coincide.
    views::testing::DrawOnWhite(*excavator, *m_pCanvas, m_window, kWidth, kHeight);
  }
}

TEST_F(ProfileArtistTest, TheBackhoeLoaderStandsOnItsBucketAndDrawsItsBodyLast) {
  auto made = Make({eBackhoeLoader}, kNoValue, 1.895, 0, 2.3);
  auto* backhoe = dynamic_cast<CCrossSectionBackhoeLoaderArtist*>(made.get());
  ASSERT_NE(backhoe, nullptr);
  auto section = std::make_shared<CProfileDesignEntities>(1000);
  section->m_dLeftTip[0] = section->m_dRightTip[0] = 4.5;
  section->m_dLeftTip[1] = section->m_dRightTip[1] = -1.5;
  section->m_dMachinePitch = 0;
  const double pairs[5][2] = {{2.2, 2.2}, {0, 0}, {0, 0}, {4.2, -0.5}, {0, 0}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) section->m_adExcavatorPairs[i][j] = pairs[i][j];
  // Bit 12 belongs to the bucket, unlike bit 3 of the stick.
  section->m_nExcavatorValue = 1 << 12;  // a bucket sensor
  EXPECT_TRUE(backhoe->UpdateFromSection(section));
  EXPECT_TRUE(backhoe->IsBucketHighlighted());
  // The body reaches back 1.9 machine widths from 0.65 m behind the pivot.
  EXPECT_NEAR(backhoe->GetJoint(CCrossSectionArmMachineArtist::eRearBase).x, (-1.9 * 2.3 - 0.65) * 10000, 1);
  const CIntegerRect zoom = backhoe->GetZoomToMachineRect();
  const int32_t middle = (backhoe->GetJoint(CCrossSectionArmMachineArtist::eBucketTip).x +
                          backhoe->GetJoint(CCrossSectionArmMachineArtist::eFrontBase).x) /
                         2;
  // Each side is halved before adding, so the sum cannot overflow 32 bits; the halving may drop
  // half a unit on each side, which the tolerance allows for.
  EXPECT_NEAR(zoom.left / 2 + zoom.right / 2, middle, 1) << "symmetric about the bucket and the body's front";
}

// Every profile artist in a grid of 6 m by 3.3 m cells at 0.05 m a pixel, each figure scaled to
// 4 m; the excavator (the third of the last row) with a stick fault, pitched by 0.1 rad.
TEST_F(ProfileArtistTest, ScreenshotOfEveryProfileArtist) {
  // The width is the table's largest x less its smallest, for example 886 + 1593 = 2479 for the
  // grader. The arm machines have no single figure to measure and give 0, which is not used. Order
  // decides the cell, so an entry inserted in the middle shifts the later ones in the picture.
  struct Entry {
    SMachine machine;
    int32_t width;  // figure units from the back to the front
  } entries[] = {
      {{eDozer}, 4899},
      {{eDozer, true}, 4563},
      {{eGrader}, 2479},
      {{eScraper}, 1915},
      {{eTowedScraper}, 3693},
      {{eCarryAllScraper}, 2440},
      {{eRubberTyreDozer}, 2850},
      {{eWheelTractor}, 2850},
      {{eWheelLoader}, 3050},
      {{eSoilCompactor}, 2033},
      {{eMillerPlaner, false, true}, 12900},
      {{eMillerPlaner}, 10886},
      {{eForemansTruck}, 900},
      {{eGeneric}, 450},
      {{eExcavator}, 0},
      {{eBackhoeLoader}, 0},
  };
  CDC& dc = m_pCanvas->GetCompositeDC();
  RECT all{0, 0, kWidth, kHeight};
  // Cleared once before the loop, because all artists draw into the same composite surface and
  // must not wipe their neighbours.
  FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int index = 0;
  for (const Entry& e : entries) {
    const bool arm = e.machine.type == eExcavator || e.machine.type == eBackhoeLoader;
    auto made = Make(e.machine, kNoValue, 1.895, 0, 1.0);
    if (!arm) {
      // A ripper distance that makes the figure 4 m long.
      auto* figures = dynamic_cast<CCrossSectionGenericMachineArtist*>(made.get());
      // A ripper distance of 4 * units / width makes the scale width / 4 units a metre, so the
      // whole width becomes 4 m; for the dozer that is 4 * 4894 / 4899, about 3.996 m. The
      // argument is read through figures before the assignment destroys the artist it points to,
      // so figures must not be used afterwards.
      made = Make(e.machine, 4.0 * figures->GetRipperReferenceUnits() / e.width, 1.895);
    }
    // Four cells to a row; the division by 4 has to be an integer one to give the row. Index 14,
    // the excavator, falls in column 2 of row 3, at x = 16.4 and y = -12.9. y is negative because
    // the view's origin is (0, 0) and rows run downwards.
    const double x = 4.4 + (index % 4) * 6, y = -3.0 - (index / 4) * 3.3;
    auto section = std::make_shared<CProfileDesignEntities>(1000);
    section->m_dLeftTip[0] = section->m_dRightTip[0] = x;
    section->m_dLeftTip[1] = section->m_dRightTip[1] = y;
    section->m_dMachinePitch = arm && e.machine.type == eExcavator ? 0.1 : 0;
    // Given relative to the bucket tip, so the whole arm moves with its cell.
    const double pairs[5][2] = {{x - 1.7, y + 2.6}, {0, 0}, {0, 0}, {x - 0.3, y + 1.0}, {x - 3.2, y + 1.9}};
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 2; ++j) section->m_adExcavatorPairs[i][j] = pairs[i][j];
    section->m_nExcavatorValue = e.machine.type == eExcavator ? 1 << 3 : 0;
    made->UpdateFromSection(section);
    View(*made, 500);
    made->Draw(dc);
    ++index;
  }
  // The comparison reads the screen, so the finished composite has to be copied to the window
  // first.
  BitBlt(m_window.GetSafeHdc(), 0, 0, kWidth, kHeight, dc.GetSafeHdc(), 0, 0, SRCCOPY);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/profile-artists.png");
}

// A profile view zooms to twice the machine's bounds and shows at least 32 m for the extents.
TEST_F(ProfileArtistTest, TheZoomSizesOfAGenericMachine) {
  // The expected rectangle is derived from the artist's own bounds, so the test pins the factor of
  // two about the centre and does not depend on the grader's actual size.
  auto made = Make({eGrader}, 4.894, 1.895);
  EXPECT_EQ(made->GetExtentsMinimumWidth(), 320000);
  ASSERT_TRUE(made->UpdateFromSection(Profile(10, 2, 0)));
  CIntegerRect bounds;
  made->GetIntegerBounds(bounds);
  // An empty rectangle would make the comparison below meaningless, so the test stops here if the
  // section gave no bounds.
  ASSERT_FALSE(bounds.empty);
  CIntegerRect twice = bounds;
  twice.ScaleAboutCentre(2.0, 2.0);
  const CIntegerRect zoom = made->GetZoomToMachineRect();
  EXPECT_EQ(zoom.left, twice.left);
  EXPECT_EQ(zoom.right, twice.right);
  EXPECT_EQ(zoom.top, twice.top);
  EXPECT_EQ(zoom.bottom, twice.bottom);
  // The arm machines override the extents width separately, so they are checked as well; no
  // section is needed for it.
  auto excavator = Make({eExcavator});
  EXPECT_EQ(excavator->GetExtentsMinimumWidth(), 320000);
}

}  // namespace
