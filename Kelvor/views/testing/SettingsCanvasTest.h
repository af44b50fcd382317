#pragma once
// Tests only: a fixture for the views' artists that read settings: a fresh settings hive and
// registry object as the application's, a headless screen with a canvas over it, and a view of
// 0.1 m a pixel with world (0, 0) at the top-left pixel.

#include <gtest/gtest.h>

#include <memory>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/drawing/Palette.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

class CSettingsCanvasTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 272;

  CSettingsCanvasTest() : m_screenSize(kWidth, kHeight) {
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    m_view.SetUnitsPerPixel(1000);
  }
  ~CSettingsCanvasTest() override {
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
    SetApplicationRegistry(nullptr);
  }
  // The online-guidance horizontal offset, metres.
  void SetOffset(double metres) {
    m_registry.GetOnlineGuidanceRegKey()->SetDouble(regid::OnlineGuidance::HOffset, metres, eLogAlways);
  }
  static COLORREF Palette(int index) { return CPaletteColour::FromPaletteIndex(index).ToColorRef(); }

  CTemporaryHive m_hive;
  CRegistry m_registry;
  host::testing::CScreenSizeForTest m_screenSize;
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  CViewportTransform m_view;
};
