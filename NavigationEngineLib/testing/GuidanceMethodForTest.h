#pragma once
// Test support: the vertical guidance method set for as long as the object lives, and put back
// as it was afterwards (the settings store outlives a test; another test may have left a 2D
// method, or a 3D one).

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

class CGuidanceMethodForTest {
 public:
  explicit CGuidanceMethodForTest(int method) : m_nSaved(CVerticalGuidanceSettings().GetVerticalGuidanceMethod()) {
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(method, nullptr);
  }
  ~CGuidanceMethodForTest() { CVerticalGuidanceSettings().SetVerticalGuidanceMethod(m_nSaved, nullptr); }
  CGuidanceMethodForTest(const CGuidanceMethodForTest&) = delete;
  CGuidanceMethodForTest& operator=(const CGuidanceMethodForTest&) = delete;

 private:
  int m_nSaved;
};
