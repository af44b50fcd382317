#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/drawing/GDIStylist.h"
#include "NavigationEngineLib/drawing/IntegerAxisMapper.h"
#include "NavigationEngineLib/drawing/Palette.h"
#include "NavigationEngineLib/drawing/Projection.h"
#include "host/gdi/DeviceContext.h"

namespace {

TEST(PaletteTest, IndexedColoursAndTheirColorRef) {
  struct Case {
    int index;
    BYTE r, g, b;
  } cases[] = {{0, 0, 0, 0},   {1, 255, 255, 255}, {4, 144, 144, 144},
               {5, 0, 0, 255}, {9, 255, 0, 0},     {17, 150, 16, 239}};
  for (const Case& c : cases) {
    const CPaletteColour colour = CPaletteColour::FromPaletteIndex(c.index);
    EXPECT_EQ(colour.GetRed(), c.r) << c.index;
    EXPECT_EQ(colour.GetGreen(), c.g) << c.index;
    EXPECT_EQ(colour.GetBlue(), c.b) << c.index;
    EXPECT_EQ(colour.ToColorRef(), RGB(c.r, c.g, c.b)) << c.index;
  }
  EXPECT_EQ(CPaletteColour::FromPaletteIndex(kNoPaletteColour).ToColorRef(), 0u);
}

TEST(GDIStylistTest, ThinPensAreSharedAndWiderPensMadeOnce) {
  Plimvar::tGDIStylist stylist;
  HPEN thin = stylist.GetPen(9, 1);
  ASSERT_NE(thin, nullptr);
  EXPECT_EQ(stylist.GetPen(9, 0), thin);
  EXPECT_NE(stylist.GetPen(5, 1), thin);
  HPEN wide = stylist.GetPen(9, 3);
  EXPECT_EQ(stylist.GetPen(9, 3), wide);
  EXPECT_EQ(stylist.GetCachedPenCount(), 1u);
  EXPECT_NE(stylist.GetPen(10, 3), wide);  // key 28, beside 27
  EXPECT_EQ(stylist.GetCachedPenCount(), 2u);
  LOGPEN pen{};
  ASSERT_EQ(GetObject(wide, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnWidth.x, 3);
  EXPECT_EQ(pen.lopnColor, RGB(255, 0, 0));
  EXPECT_EQ(stylist.GetPen(kNoPaletteColour, 1), nullptr);
  EXPECT_NE(stylist.GetBrush(17), nullptr);
  EXPECT_EQ(stylist.GetBrush(-1), nullptr);
}

TEST(IntegerAxisMapperTest, PowersOfTwoAndOtherScales) {
  CIntegerAxisMapper sixteenth;
  sixteenth.SetScale(1.0 / 16);
  EXPECT_EQ(sixteenth.GetShift(), 4);
  EXPECT_TRUE(sixteenth.IsExact());
  EXPECT_FALSE(sixteenth.UsesFloat());
  sixteenth.SetOffset(100);
  EXPECT_EQ(sixteenth.Map(4294967295u), 100 + 268435455);

  CIntegerAxisMapper twentieth;
  twentieth.SetScale(0.05);
  EXPECT_EQ(twentieth.GetShift(), 4);
  EXPECT_FALSE(twentieth.IsExact());
  EXPECT_EQ(twentieth.GetSecondShift(), 3);
  EXPECT_EQ(twentieth.GetMultiplier(), 6);
  EXPECT_TRUE(twentieth.UsesFloat());  // 6 / 128 is far from 0.05 at the end of the range
  EXPECT_EQ(twentieth.Map(4294967295u), 214748364);

  CIntegerAxisMapper down;
  down.SetScale(-1.0 / 64);
  EXPECT_FALSE(down.UsesFloat());
  down.SetOffset(480);
  EXPECT_EQ(down.Map(6400), 380);

  // A fine scale: the two shifts would pass 32 bits, so the second is 32 - 20 and the multiplier
  // 2^-20.5 * 2^32; within one unit of the product at the end of the range.
  CIntegerAxisMapper fine;
  fine.SetScale(std::pow(2.0, -20.5));
  EXPECT_EQ(fine.GetShift(), 20);
  EXPECT_FALSE(fine.IsExact());
  EXPECT_EQ(fine.GetSecondShift(), 12);
  EXPECT_EQ(fine.GetMultiplier(), 2896);
  EXPECT_FALSE(fine.UsesFloat());
  EXPECT_EQ(fine.Map(4294967295u), 2895);

  CIntegerAxisMapper zero;
  zero.SetScale(0);  // no shift to take: the floating-point path
  EXPECT_TRUE(zero.UsesFloat());
  EXPECT_EQ(zero.Map(12345), 0);
}

TEST(ProjectionTest, DeviceFromTheResolutionAndTheRectangle) {
  Plimvar::tFwdProjection projection;
  const RECT rect{0, 0, 640, 480};
  ASSERT_TRUE(projection.SetDeviceFromResolution(96, 96, rect));
  const CTransform3D* device = projection.GetDevice();
  EXPECT_NEAR(device->Get(0, 0), 96 * 39.37007874012, 1e-9);
  EXPECT_NEAR(device->Get(1, 1), -96 * 39.37007874012, 1e-9);
  EXPECT_DOUBLE_EQ(device->Get(1, 3), 480);  // y points down from the rectangle's bottom
  EXPECT_DOUBLE_EQ(device->Get(0, 3), 0);

  // No resolution: the device stays, apart from the move of the origin.
  Plimvar::tFwdProjection blind;
  CTransform3D scaled;
  scaled.Scale(2, -3, 1);
  blind.SetDevice(scaled);
  blind.SetDeviceFromResolution(0, 96, rect);
  EXPECT_DOUBLE_EQ(blind.GetDevice()->Get(0, 0), 2);
  EXPECT_DOUBLE_EQ(blind.GetDevice()->Get(1, 1), -3);
  EXPECT_DOUBLE_EQ(blind.GetDevice()->Get(1, 3), 480);

  // The cached products: the model applies first.
  Plimvar::tGDSProjection gds;
  CTransform3D model, view;
  model.Translate(1, 0, 0);
  view.Scale(10, 10, 1);
  gds.SetModel(model);
  gds.SetView(view);
  EXPECT_DOUBLE_EQ(gds.GetModelView().Apply({0, 0, 0}).x, 10);
  gds.SetDevice(model);
  EXPECT_DOUBLE_EQ(gds.GetFull().Apply({0, 0, 0}).x, 11);
  EXPECT_DOUBLE_EQ(gds.GetViewDevice().Apply({1, 0, 0}).x, 11);
}

TEST(ProjectionTest, BoundedProjectionRefusesCoarseIntegerUnitsAndKeepsItsState) {
  HDC dc = CreateCompatibleDC(nullptr);
  Plimvar::tBoundedProjection projection;
  ASSERT_TRUE(projection.SetDeviceFromDC(dc, RECT{0, 0, 640, 480}));
  EXPECT_EQ(projection.GetXMapper().Map(4294967295u), 639);  // the whole range onto the width
  EXPECT_EQ(projection.GetYMapper().Map(0), 480);            // y turned over
  const CTransform3D device = *projection.GetDevice();

  // An integer unit of one metre is thousands of pixels: refused, and nothing changed.
  CTransform3D metres;
  EXPECT_FALSE(projection.SetIntegerSpace(metres));
  EXPECT_DOUBLE_EQ(projection.GetDevice()->Get(0, 0), device.Get(0, 0));
  EXPECT_EQ(projection.GetXMapper().Map(4294967295u), 639);

  // Integer units of a micrometre: about 0.0038 pixels each.
  CTransform3D micrometres;
  micrometres.Scale(1e6, 1e6, 1);
  ASSERT_TRUE(projection.SetIntegerSpace(micrometres));
  EXPECT_NEAR(projection.GetIntegerToDevice().Get(0, 0), 96 * 39.37007874012 / 1e6, 1e-12);
  EXPECT_EQ(projection.GetXMapper().Map(1000000), 3779);
  CTransform3D zoom;
  zoom.Scale(100, 100, 1);
  EXPECT_FALSE(projection.SetView(zoom));  // 0.38 pixels a unit
  EXPECT_EQ(projection.GetView()->Get(0, 0), 1);
  DeleteDC(dc);
}

}  // namespace
