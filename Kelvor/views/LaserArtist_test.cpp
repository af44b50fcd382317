/*
 * Draws the beacon into a canvas and reads pixels back to check its frame cycle, and also checks
 * its bounds, its removal and its warning. The fixture passes a lambda as the position source, so
 * m_bConfigured switches the transmitter on and off without touching settings. DrawRings moves the
 * artist's frame counter on by one per call, so the number of earlier calls decides what the next
 * one shows.
 */
#include "Kelvor/views/LaserArtist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;
// The message names northing before easting, and %g writes -5 and 10 without decimals.
constexpr char kWarning[] = "The laser transmitter (at northing -5 m and easting 10 m) does not fit in integer space";

// A view of 0.1 m a pixel with world (0, 0) at the top-left pixel, and a configured transmitter
// at (10, -5): pixel (100, 50).
class LaserArtistTest : public ::testing::Test {
 protected:
  LaserArtistTest() : m_screenSize(kWidth, kHeight) {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_pArtist = std::make_unique<CLaserArtist>(m_pCanvas.get(), GetDefaultTraceCategory(),
                                               [this](double* easting, double* northing) {
                                                 *easting = 10;
                                                 *northing = -5;
                                                 // The coordinates are written even when the flag is
                                                 // off, so the artist has to go by the return value.
                                                 return m_bConfigured;
                                               });
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    // With 1000 units for a pixel of 0.1 m, one unit is 0.1 mm.
    view.SetUnitsPerPixel(1000);
    m_pArtist->SetView(view);
  }
  ~LaserArtistTest() override {
    // The artist was given the canvas and the canvas the window's DC, so they are torn down in
    // that order before the DC is deleted.
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  // Draws one frame on white; the black rings crossed going right from the beacon's centre.
  int DrawRings() {
    CDC& dc = m_pCanvas->GetCompositeDC();
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    m_pArtist->ClearDirtyRects();
    m_pArtist->Draw(dc);
    int rings = 0;
    bool inRing = false;
    // Twenty pixels are enough, since the outer ring lies about 10 from the centre. A run of black
    // pixels counts as one ring, whatever its width.
    for (int x = 100; x < 120; ++x) {
      const bool black = GetPixel(dc.GetSafeHdc(), x, 50) == RGB(0, 0, 0);
      rings += black && !inRing;
      inRing = black;
    }
    return rings;
  }

  // Declared first, so the test screen size is set before the constructor body creates the screen
  // DC.
  host::testing::CScreenSizeForTest m_screenSize;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::unique_ptr<CLaserArtist> m_pArtist;
  bool m_bConfigured = true;
};

TEST_F(LaserArtistTest, TheBeaconPulsesOverEightFrames) {
  m_pArtist->ReadTransmitterPosition();
  ASSERT_TRUE(m_pArtist->Fits());
  EXPECT_EQ(m_pArtist->GetPixel(), CIntegerPoint(100, 50));
  std::string rings;
  for (int frame = 0; frame < 16; ++frame) rings += static_cast<char>('0' + DrawRings());
  // Counter 1, 2, ..., 7, 0, 1, ...: none up to 2, one at 3 and 4, two from 5 to 7.
  EXPECT_EQ(rings, "0011222000112220");
  // The sixteenth frame has counter 0 and no rings, yet the disc alone still marks a rectangle.
  const RECT dirty = m_pArtist->GetCurrentDirtyRect();
  EXPECT_GT(dirty.right, dirty.left);
  CIntegerRect bounds;
  m_pArtist->GetIntegerBounds(bounds);
  EXPECT_FALSE(bounds.empty);
  // 10 m is 100000 units of 0.1 mm, and -5 m is -50000.
  EXPECT_EQ(bounds.left, 100000);
  EXPECT_EQ(bounds.top, -50000);
}

TEST_F(LaserArtistTest, WithoutATransmitterOrAfterClearingItNothingIsDrawn) {
  m_bConfigured = false;
  m_pArtist->ReadTransmitterPosition();
  CIntegerRect bounds;
  EXPECT_TRUE(m_pArtist->GetIntegerBounds(bounds).empty);
  DrawRings();
  RECT dirty = m_pArtist->GetCurrentDirtyRect();
  EXPECT_EQ(dirty.right, dirty.left);

  // A position set directly bypasses the source, so it shows although m_bConfigured is still
  // false: 5 m at 0.1 m a pixel is pixel 50.
  m_pArtist->SetTransmitterPosition(5, -5);
  EXPECT_EQ(m_pArtist->GetPixel(), CIntegerPoint(50, 50));
  m_pArtist->SetTransmitterPosition(1e308, 1e308);
  EXPECT_TRUE(m_pArtist->GetIntegerBounds(bounds).empty);
  m_bConfigured = true;
  m_pArtist->ReadTransmitterPosition();
  EXPECT_EQ(m_pArtist->GetPixel(), CIntegerPoint(100, 50));
}

TEST_F(LaserArtistTest, ATransmitterOutsideTheSpaceWarnsOnceUntilItHasFittedAgain) {
  CTraceCapture capture;
  m_pArtist->ReadTransmitterPosition();
  // The fit just before leaves the warning armed. The first move out uses it up, and the second
  // stays silent.
  m_pArtist->SetIntegerSpace(CIntegerSpace(300000, 0));  // 300 km east: (10, -5) cannot be held
  m_pArtist->SetIntegerSpace(CIntegerSpace(300001, 0));
  EXPECT_EQ(capture.Count(kWarning), 1u);
  EXPECT_FALSE(m_pArtist->Fits());
  CIntegerRect bounds;
  EXPECT_TRUE(m_pArtist->GetIntegerBounds(bounds).empty);
  // Fitting again arms the warning, so the next move out brings the running count to 2.
  m_pArtist->SetIntegerSpace(CIntegerSpace(0, 0));
  EXPECT_TRUE(m_pArtist->Fits());
  m_pArtist->SetIntegerSpace(CIntegerSpace(300000, 0));
  EXPECT_EQ(capture.Count(kWarning), 2u);
  EXPECT_NE(capture.Matching(kWarning)[0].find("WARNING -"), std::string::npos);
}

}  // namespace
