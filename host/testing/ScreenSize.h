#pragma once
// Tests only: gives the screen a size for as long as it lives and puts the size it found back at
// its end, so that no later test in the same process runs on a screen another test shrank.

#include <gtest/gtest.h>

#include "host/gdi/Screen.h"

namespace host::testing {

class CScreenSizeForTest {
 public:
  // Keeps the size as it is now, for a test whose code under test resizes the screen.
  CScreenSizeForTest() : m_nWidth(GetScreen().GetWidth()), m_nHeight(GetScreen().GetHeight()) {}
  CScreenSizeForTest(int width, int height) : m_nWidth(GetScreen().GetWidth()), m_nHeight(GetScreen().GetHeight()) {
    EXPECT_TRUE(GetScreen().Resize(width, height));
  }
  ~CScreenSizeForTest() { GetScreen().Resize(m_nWidth, m_nHeight); }
  CScreenSizeForTest(const CScreenSizeForTest&) = delete;
  CScreenSizeForTest& operator=(const CScreenSizeForTest&) = delete;

 private:
  const int m_nWidth;
  const int m_nHeight;
};

}  // namespace host::testing
