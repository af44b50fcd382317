/*
 * Checks the interval and label the scale bar picks for a given scale, then the pixels it draws on
 * a headless canvas. The unit comes from the global paving keys, so the fixture declares them for
 * each test and releases them afterwards, and each test sets the unit before it builds an artist.
 * A recording subclass keeps the drawn points.
 */
#include "Kavren/guidance/ScaleArtist.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "host/testing/ScreenSize.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

class CRecordingScaleArtist : public CScaleArtist {
 public:
  using CScaleArtist::CScaleArtist;
  // Keeps a copy of the latest polyline before passing the call on, so the normal drawing still
  // happens.
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecBar.assign(pixels, pixels + count);
    CScaleArtist::DrawPolyline(dc, pixels, count);
  }
  std::vector<CIntegerPoint> m_vecBar;
};

class ScaleArtistTest : public ::testing::Test {
 protected:
  ScaleArtistTest() { DeclareKeys(m_store); }
  ~ScaleArtistTest() override { ReleasePavingKeys(m_store); }
  store::CAppSettings m_store;
};

TEST_F(ScaleArtistTest, IntervalsAreTheFirstBarOverEightyPixels) {
  struct CCase {
    int m_nUnits;
    double m_dMetresPerPixel;
    double m_dInterval;
    const char* m_pszLabel;
  };
  // 80 pixels at 0.0081 m are 0.648 m, so 0.5 m is too short and 1 m is taken; at 0.01 m they are
  // 0.8 m or 2.62 ft, which gives 5 ft. The rows with interval 0 have no label to compare.
  const CCase cases[] = {
      {1, 0.01, 1, "1 m"},  {1, 0.1, 10, "10 m"},     {1, 0.005, 0.5, "0.5 m"}, {1, 0.0081, 1, "1 m"},
      {2, 0.01, 5, "5 ft"}, {3, 0.01, 100, "100 cm"}, {1, 1e9, 0, nullptr},     {1, 0, 0, nullptr},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_dMetresPerPixel);
    GetPavingKeys().UnitsDistance.Set(static_cast<EDistanceUnitsType>(c.m_nUnits), nullptr);
    CScaleArtist artist(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(artist.ChooseInterval(c.m_dMetresPerPixel), c.m_dInterval);
    if (c.m_pszLabel != nullptr) {
      EXPECT_EQ(artist.FormatInterval(c.m_dInterval), c.m_pszLabel);
    }
  }
}

TEST_F(ScaleArtistTest, DrawsTheBarAndFollowsAUnitChange) {
  constexpr int kSize = 200;
  host::testing::CScreenSizeForTest screenSize(kSize, kSize);
  GetPavingKeys().UnitsDistance.Set(static_cast<EDistanceUnitsType>(1), nullptr);
  DrawHeadless(kSize, kSize, [&](CDC& dc) {
    CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
    CRecordingScaleArtist artist(&canvas, nullptr);
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kSize, kSize});
    view.SetUnitsPerPixel(1000);  // 0.1 m a pixel: 10 m is 100 pixels
    artist.SetView(view);
    artist.Draw(dc);
    ASSERT_EQ(artist.m_vecBar.size(), 4u);
    // Points 1 and 2 bound the bar's length: 10 m at 0.1 m a pixel is 100 pixels.
    EXPECT_EQ(artist.m_vecBar[2].x - artist.m_vecBar[1].x, 100);
    EXPECT_EQ(artist.m_vecBar[1].y, kSize - CScaleArtistBase::kMargin);

    // International feet: 50 ft is 152 pixels, 20 ft only 61.
    GetPavingKeys().UnitsDistance.Set(static_cast<EDistanceUnitsType>(2), nullptr);
    EXPECT_EQ(artist.GetBarPixels(), 100) << "the unit is read again only when the view asks";
    artist.ReloadUnits();
    EXPECT_EQ(artist.GetBarPixels(), 152);
  });
}

}  // namespace
}  // namespace kavren
