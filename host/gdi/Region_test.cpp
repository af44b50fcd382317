#include "host/gdi/Region.h"

#include <gtest/gtest.h>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/win/WinError.h"

namespace {

struct CRgn {
  explicit CRgn(HRGN h) : m_h(h) {}
  CRgn(int l, int t, int r, int b) : m_h(CreateRectRgn(l, t, r, b)) {}
  ~CRgn() { DeleteObject(m_h); }
  HRGN m_h;
};

TEST(Region, CombineTable) {
  struct Case {
    int mode;
    int complexity;
    RECT box;
    int rects;
  };
  // Source 1: (0,0)-(10,10); source 2: (5,5)-(15,15).
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 1},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 3},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 2},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 4},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 1},
  };
  CRgn a(0, 0, 10, 10), b(5, 5, 15, 15);
  for (const Case& c : cases) {
    CRgn dst(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(dst.m_h, a.m_h, b.m_h, c.mode), c.complexity) << c.mode;
    RECT box;
    EXPECT_EQ(GetRgnBox(dst.m_h, &box), c.complexity);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    EXPECT_EQ(host::GetRegionRects(dst.m_h).size(), static_cast<size_t>(c.rects)) << c.mode;
  }
  // XOR keeps neither the overlap nor loses the rest.
  CRgn x(0, 0, 0, 0);
  CombineRgn(x.m_h, a.m_h, b.m_h, RGN_XOR);
  EXPECT_FALSE(PtInRegion(x.m_h, 7, 7));
  EXPECT_TRUE(PtInRegion(x.m_h, 2, 2));
  EXPECT_TRUE(PtInRegion(x.m_h, 12, 12));
  EXPECT_FALSE(PtInRegion(x.m_h, 12, 2));
  // Disjoint AND is empty; a destination may be a source.
  CRgn far(50, 50, 60, 60), dst(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(dst.m_h, a.m_h, far.m_h, RGN_AND), NULLREGION);
  EXPECT_EQ(CombineRgn(a.m_h, a.m_h, far.m_h, RGN_OR), COMPLEXREGION);
}

TEST(Region, PointsRectanglesOffsetsAndEquality) {
  CRgn r(10, 20, 30, 40);
  EXPECT_TRUE(PtInRegion(r.m_h, 10, 20));
  EXPECT_FALSE(PtInRegion(r.m_h, 30, 20));  // right edge excluded
  EXPECT_FALSE(PtInRegion(r.m_h, 10, 40));  // bottom edge excluded
  RECT inside{25, 35, 50, 50}, outside{30, 40, 50, 50};
  EXPECT_TRUE(RectInRegion(r.m_h, &inside));
  EXPECT_FALSE(RectInRegion(r.m_h, &outside));
  EXPECT_EQ(OffsetRgn(r.m_h, -10, -20), SIMPLEREGION);
  CRgn same(0, 0, 20, 20);
  EXPECT_TRUE(EqualRgn(r.m_h, same.m_h));
  EXPECT_TRUE(SetRectRgn(r.m_h, 5, 5, 1, 1));  // corners are ordered
  RECT box;
  EXPECT_EQ(GetRgnBox(r.m_h, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 5);
  EXPECT_TRUE(SetRectRgn(r.m_h, 0, 0, 0, 5));
  EXPECT_EQ(GetRgnBox(r.m_h, &box), NULLREGION);
  RECT rc{1, 2, 3, 4};
  CRgn indirect(CreateRectRgnIndirect(&rc));
  EXPECT_TRUE(PtInRegion(indirect.m_h, 2, 3));
}

TEST(Region, PolygonsCoverThePixelsWhoseCentresLieInside) {
  // A triangle: row y holds the pixels whose centres lie left of the hypotenuse (x < y).
  const POINT triangle[] = {{0, 0}, {4, 4}, {0, 4}};
  CRgn shape(CreatePolygonRgn(triangle, 3, ALTERNATE));
  ASSERT_TRUE(shape.m_h);
  EXPECT_EQ(host::GetRegionRects(shape.m_h).size(), 3u);
  EXPECT_FALSE(PtInRegion(shape.m_h, 0, 0));
  EXPECT_TRUE(PtInRegion(shape.m_h, 0, 1));
  EXPECT_FALSE(PtInRegion(shape.m_h, 1, 1));
  EXPECT_TRUE(PtInRegion(shape.m_h, 2, 3));
  EXPECT_FALSE(PtInRegion(shape.m_h, 3, 3));
  EXPECT_FALSE(PtInRegion(shape.m_h, 0, 4));
  RECT box;
  EXPECT_EQ(GetRgnBox(shape.m_h, &box), COMPLEXREGION);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{0, 1, 3, 4}));
  // A square traced twice the same way round: even-odd leaves it empty, winding fills it.
  const POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  CRgn alternate(CreatePolygonRgn(twice, 8, ALTERNATE));
  CRgn winding(CreatePolygonRgn(twice, 8, WINDING));
  EXPECT_FALSE(PtInRegion(alternate.m_h, 2, 2));
  EXPECT_TRUE(PtInRegion(winding.m_h, 2, 2));
  SetLastError(0);
  EXPECT_EQ(CreatePolygonRgn(triangle, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(triangle, 3, 3), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Region, BadHandlesGiveWindowsResults) {
  HRGN r = CreateRectRgn(0, 0, 5, 5);
  ASSERT_TRUE(DeleteObject(r));
  HRGN made = reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x1234));
  for (HRGN bad : {r, made, static_cast<HRGN>(nullptr)}) {
    RECT box;
    SetLastError(0);
    EXPECT_EQ(CombineRgn(bad, bad, bad, RGN_OR), ERROR);
    EXPECT_EQ(OffsetRgn(bad, 1, 1), ERROR);
    EXPECT_FALSE(PtInRegion(bad, 0, 0));
    EXPECT_EQ(GetRgnBox(bad, &box), ERROR);
    EXPECT_FALSE(SetRectRgn(bad, 0, 0, 1, 1));
    EXPECT_FALSE(DeleteObject(bad));
  }
  CRgn good(0, 0, 1, 1);
  EXPECT_EQ(CombineRgn(good.m_h, good.m_h, nullptr, 99), ERROR);
  EXPECT_EQ(CombineRgn(good.m_h, good.m_h, r, RGN_AND), ERROR);
}

}  // namespace
