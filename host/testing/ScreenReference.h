#pragma once
// Tests only: compares the screen image with a reference PNG pixel for pixel. With
// QUENRIX_UPDATE_REFERENCES=1 in the environment the reference is written instead; a mismatch
// leaves the image as drawn in a temporary folder and names it in the failure.

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "host/gdi/Screen.h"

namespace host::testing {

inline void ExpectScreenMatchesFile(const std::string& reference) {
  CScreen& screen = GetScreen();
  if (getenv("QUENRIX_UPDATE_REFERENCES")) {
    ASSERT_TRUE(screen.SaveAsPng(reference.c_str()));
    return;
  }
  cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
  ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "cannot read " << reference;
  const int width = cairo_image_surface_get_width(expected);
  const int height = cairo_image_surface_get_height(expected);
  EXPECT_EQ(width, screen.GetWidth());
  EXPECT_EQ(height, screen.GetHeight());
  const bool sameSize = width == screen.GetWidth() && height == screen.GetHeight();
  int differing = 0, firstX = -1, firstY = -1;
  if (sameSize) {
    cairo_surface_flush(expected);
    const unsigned char* data = cairo_image_surface_get_data(expected);
    const int stride = cairo_image_surface_get_stride(expected);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        if (screen.GetPixelColour(x, y) != RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF) &&
            differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
  }
  cairo_surface_destroy(expected);
  if (differing || !sameSize) {
    char folder[] = "/tmp/screenshot-XXXXXX";
    const std::string name = reference.substr(reference.find_last_of('/') + 1);
    const std::string actual = mkdtemp(folder) ? std::string(folder) + "/" + name : name;
    screen.SaveAsPng(actual.c_str());
    ADD_FAILURE() << differing << " pixels differ from " << reference << ", first at (" << firstX << ", " << firstY
                  << "); drawn: " << actual;
  }
}

}  // namespace host::testing
