#include "Kelvor/views/CrossSectionVehicleArtist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"

namespace {

// A level blade 3.133 m wide and 1 m high, its left tip at the section centre, drawn with VOE 2.
class CrossSectionBladeArtistTest : public CSettingsCanvasTest {
 protected:
  std::unique_ptr<CCrossSectionVehicleWithBladeArtist> MakeArtist(int focus = 0, bool otherAntenna = false,
                                                                  double sideSign = 1) {
    CVehicleArtistConfig config;
    config.m_dBladeWidth = 3.133;
    config.m_nBladeFocus = focus;
    CCrossSectionVehicleConfig section;
    section.m_dBladeHeight = 1;
    section.m_dVOE = 2;
    section.m_bShowOtherAntenna = otherAntenna;
    auto artist = std::make_unique<CCrossSectionVehicleWithBladeArtist>(m_pCanvas.get(), nullptr, config, section);
    artist->SetSideSign(sideSign);
    auto cross = std::make_shared<CCrossSectionDesignEntities>(0.0);
    cross->m_dLeftTip[0] = 0;
    cross->m_dLeftTip[1] = 0;
    cross->m_dRightTip[0] = 3.133;
    cross->m_dRightTip[1] = 0;
    artist->UpdateFromSection(cross);
    return artist;
  }
  void View(CCrossSectionVehicleWithBladeArtist& artist, int32_t unitsPerPixel) {
    m_view.SetUnitsPerPixel(unitsPerPixel);
    m_view.SetOrigin({-200000, 100000});
    artist.SetView(m_view);
    artist.ComputeGeometry();
  }
};

TEST(TransformPolygon, MapsTheLocalFrameOntoThePixelSegment) {
  const CIntegerPoint local[] = {{0, 0}, {1000, 0}, {0, 1000}, {500, 500}};
  struct Case {
    int32_t a, b, c, d;
    CIntegerPoint expected[4];
  } cases[] = {
      {10, 20, 110, 20, {{10, 20}, {110, 20}, {10, -80}, {60, -30}}},  // x along screen right, y up
      {10, 20, 10, 120, {{10, 20}, {10, 120}, {110, 20}, {60, 70}}},   // x along screen down
  };
  for (const Case& c : cases) {
    CIntegerPoint out[4];
    TransformPolygon(c.a, c.b, c.c, c.d, 4, local, out, 1000);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out[i].x, c.expected[i].x) << i;
      EXPECT_EQ(out[i].y, c.expected[i].y) << i;
    }
  }
}

TEST_F(CrossSectionBladeArtistTest, AFullScaleBladeSpansItsWidthWithMarkersAnEighthOfIt) {
  auto artist = MakeArtist();
  View(*artist, 100);  // 1 cm a pixel
  EXPECT_FALSE(artist->IsSmallScale());
  const CIntegerPoint* blade = artist->GetBladePolygon();
  EXPECT_EQ(blade[3].x - blade[0].x, 313);
  // The blade's top lies H * VOE = 2 m (200 pixels) above its cutting edge.
  EXPECT_EQ(blade[0].y - blade[1].y, 200);
  // M = min(1 * 0.5 * 2, 0.39) m: a 39-pixel square at the left tip.
  const CIntegerPoint* focus = artist->GetFocusMarker();
  EXPECT_EQ(focus[0].x, blade[0].x);
  EXPECT_EQ(focus[3].x - focus[0].x, 39);
  EXPECT_EQ(focus[0].y - focus[1].y, 39);
}

TEST_F(CrossSectionBladeArtistTest, AtFiveThousandUnitsAPixelTheBladeIsTheSmallSymbol) {
  auto artist = MakeArtist();
  View(*artist, 5000);  // 6.3 pixels
  EXPECT_TRUE(artist->IsSmallScale());
  EXPECT_TRUE(artist->GetFocusLine(0).empty());
  EXPECT_TRUE(artist->GetFocusLine(1).empty());
  const CIntegerPoint* blade = artist->GetBladePolygon();
  EXPECT_EQ(blade[3].x - blade[0].x, 7);  // round(k * m) with k = 1 and m = 7
  EXPECT_LT(blade[1].y, blade[0].y);      // the top above the edge
}

TEST_F(CrossSectionBladeArtistTest, MirroringDrawsTheLeftTipRightOfTheRightTip) {
  auto artist = MakeArtist(0, false, -1);
  View(*artist, 100);
  const CIntegerPoint* blade = artist->GetBladePolygon();
  EXPECT_NEAR(blade[0].x - blade[3].x, 313, 1);  // pixels round towards the screen origin
  // The focus square follows the left tip and reaches towards the right tip, still upwards.
  const CIntegerPoint* focus = artist->GetFocusMarker();
  EXPECT_EQ(focus[0].x, blade[0].x);
  EXPECT_LT(focus[3].x, focus[0].x);
  EXPECT_LT(focus[1].y, focus[0].y);
}

TEST_F(CrossSectionBladeArtistTest, CentreFocusCentresTheMarkerAndShowsNoOtherAntenna) {
  auto artist = MakeArtist(2, true);
  View(*artist, 100);
  const CIntegerPoint* blade = artist->GetBladePolygon();
  const CIntegerPoint* focus = artist->GetFocusMarker();
  EXPECT_LE(std::abs((focus[0].x + focus[3].x) / 2 - (blade[0].x + blade[3].x) / 2), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(artist->GetOtherAntennaMarker()[i].x, 0);
}

TEST_F(CrossSectionBladeArtistTest, TheFocusLinesThinOutWhenTheBladeBoundsAreWide) {
  struct Case {
    double width;
    int lineWidth;
  } cases[] = {{25, 1}, {15, 2}};
  for (const Case& c : cases) {
    CVehicleArtistConfig config;
    config.m_dBladeWidth = c.width;
    CCrossSectionVehicleConfig section;
    section.m_dBladeHeight = 0.01;
    section.m_dVOE = 1;
    CCrossSectionVehicleWithBladeArtist artist(m_pCanvas.get(), nullptr, config, section);
    auto cross = std::make_shared<CCrossSectionDesignEntities>(0.0);
    cross->m_dLeftTip[0] = 0;
    cross->m_dLeftTip[1] = 0;
    cross->m_dRightTip[0] = c.width;
    cross->m_dRightTip[1] = 0;
    artist.UpdateFromSection(cross);
    artist.SetView(m_view);
    EXPECT_EQ(artist.GetLineWidth(), c.lineWidth) << c.width;
  }
}

TEST_F(CrossSectionBladeArtistTest, ASectionWithoutTipsHidesTheBlade) {
  auto artist = MakeArtist();
  EXPECT_FALSE(artist->UpdateFromSection(std::make_shared<CCrossSectionDesignEntities>(0.0)));
  CIntegerRect bounds;
  EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);
}

// The views zoom with three sizes of the blade: the machine as a segment four blade widths long
// about the middle of the artist's bounds, the extents at least twenty blade widths and the
// split view's fit at least four. The bounds take in both tips and the tips moved across the
// blade by VOE / 3 of its width.
TEST_F(CrossSectionBladeArtistTest, TheZoomSizesAreMultiplesOfTheBladeWidth) {
  auto artist = MakeArtist();
  EXPECT_EQ(artist->GetExtentsMinimumWidth(), 31330 * 20);
  EXPECT_EQ(artist->GetAutoFitMinimumWidth(), 31330 * 4);
  CIntegerRect bounds;
  artist->GetIntegerBounds(bounds);
  ASSERT_FALSE(bounds.empty);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right, 31330);
  EXPECT_EQ(bounds.GetHeight(), 20886);  // (2 / 3) * 31330, truncated
  const CIntegerRect zoom = artist->GetZoomToMachineRect();
  EXPECT_EQ(zoom.left, bounds.GetCentre().x - 62660);
  EXPECT_EQ(zoom.right, bounds.GetCentre().x + 62660);
  EXPECT_EQ(zoom.GetHeight(), 0);
}

}  // namespace
