#include "host/presenter/SdlPresenter.h"

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gdi/Screen.h"
#include "host/presenter/LightbarLeds.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

uint32_t ScreenPixel(int x, int y) {
  cairo_surface_t* surface = host::GetScreen().GetSurface();
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// The screen image: four coloured bands and a white diagonal, so that a shifted, scaled or
// swapped copy differs.
void DrawTestImage() {
  host::CScreen& screen = host::GetScreen();
  {
    std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
    cairo_t* cr = cairo_create(screen.GetSurface());
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int band = 0; band < 4; ++band) {
      cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
      cairo_rectangle(cr, band * screen.GetWidth() / 4.0, 0, screen.GetWidth() / 4.0, screen.GetHeight());
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, screen.GetWidth(), screen.GetHeight());
    cairo_stroke(cr);
    cairo_destroy(cr);
  }
  screen.AddDamage(screen.GetRect());
}

// Needs a display: ctest runs it under xvfb-run (Debian package xvfb) where that is installed;
// anywhere else it is skipped.
TEST(SdlPresenterWindow, ShowsTheScreenImageWithTheLightbarStripBelowAndTakesKeys) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: this test runs under xvfb-run (Debian package xvfb)";
  host::testing::CScreenSizeForTest size(480, 272);
  DrawTestImage();
  host::SetBuiltInLightbarLeds(0x1800, 15);  // LEDs 12 and 13: on grade
  host::SetBuiltInLightbarFitted(true);
  ASSERT_TRUE(host::StartSdlPresenter());

  host::CWindowPixels window;
  ASSERT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nWidth == 480 && window.m_nHeight > 272;
  }));
  int different = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x)
      if ((window.m_pixels[y * 480 + x] & 0xFFFFFF) != ScreenPixel(x, y)) ++different;
  EXPECT_EQ(different, 0) << "window pixels that differ from the screen image";

  // The strip: 24 cells of 20 pixels, read across their middle row.
  const int stripRow = 272 + (window.m_nHeight - 272) / 2;
  auto led = [&](int n) { return window.m_pixels[stripRow * 480 + (n - 1) * 20 + 10] & 0xFFFFFF; };
  const uint32_t dark = led(1);
  EXPECT_NE(led(12), dark);
  EXPECT_NE(led(13), dark);
  for (int n : {1, 11, 14, 24}) EXPECT_EQ(led(n), dark) << n;
  // A change of the LEDs redraws the strip without a change of the screen image.
  host::SetBuiltInLightbarLeds(0xE00000, 15);
  ASSERT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nHeight > 272 && led(24) != dark && led(12) == dark;
  }));
  // A control box without a lightbar of its own: the window is the screen image alone.
  host::SetBuiltInLightbarFitted(false);
  EXPECT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nWidth == 480 && window.m_nHeight == 272;
  }));

  // A key of the desktop keyboard reaches the program as the keypad's key: W, a training key.
  host::ResetInputState();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_w;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(host::testing::Eventually([] { return (GetAsyncKeyState('W') & 0x8000) != 0; }));
  key.type = SDL_KEYUP;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(host::testing::Eventually([] { return (GetAsyncKeyState('W') & 0x8000) == 0; }));

  host::StopSdlPresenter();
  host::SetBuiltInLightbarLeds(0, 0);
  host::ResetInputState();
}

}  // namespace
