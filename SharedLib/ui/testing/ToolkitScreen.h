#pragma once
// Test helper: the screen of one control box type with the bottom of the window stack as the
// program makes it: an application object (kind "Application") whose main frame's client area is
// exactly the screen, and the fonts of the toolkit's table that its windows draw with. Restores
// the control box type, the fonts and the stack when it goes. Header-only, for the tests of every
// library above the toolkit.

#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/WinApp.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace ui::testing {

class CToolkitScreen : public CQM_WindowManager {
 public:
  explicit CToolkitScreen(LONG controlBoxType = 2) : CQM_WindowManager(eWindowKindApplication) {
    m_lPreviousType = GetControlBoxType();
    SetControlBoxType(controlBoxType);
    host::GetScreen().Resize(GetScreenWidth(), GetScreenHeight());
    host::ResetInputState();
    // The fonts the toolkit's windows use: soft keys, picture captions, dialogs, title, message
    // and what-to-do line.
    const bool large = controlBoxType == 3;
    SetFontFromSpec(0, large ? "Tahoma:20:1:0:0" : "Tahoma:12:1:0:0");
    SetFontFromSpec(1, large ? "Tahoma:18:1:0:0" : "Tahoma:11:1:0:0");
    SetFontFromSpec(2, large ? "Tahoma:20:0:0:0" : "Tahoma:12:0:0:0");
    SetFontFromSpec(10, large ? "Tahoma:20:1:0:0" : "Tahoma:12:1:0:0");
    SetFontFromSpec(11, large ? "Tahoma:24:0:0:0" : "Tahoma:14:0:0:0");
    SetFontFromSpec(12, large ? "Tahoma:20:1:0:0" : "Tahoma:12:1:0:0");
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    m_frame.CreateEx(0, nullptr, "Main", WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN,
                     CRect(-frame, -frame - caption, GetScreenWidth() + frame, GetScreenHeight() + frame), nullptr, 0);
    m_app.m_pMainWnd = &m_frame;
    AppendWindow(&GetStackEntry(), GetIdentity().m_pManager, eWindowKindApplication);
    host::PumpMessages();
  }
  ~CToolkitScreen() override {
    RemoveWindow(&GetStackEntry());
    m_app.m_pMainWnd = nullptr;
    m_frame.DestroyWindow();
    DeleteFontSlots();
    SetControlBoxType(m_lPreviousType);
    host::ResetInputState();
    host::DeleteTempMaps();
  }

  CWnd* GetWindow() override { return &m_frame; }
  void OnTopOfStackChanged(bool onTop) override { m_vecOnTopChanges.push_back(onTop); }

  host::testing::CScreenSizeForTest m_screenSize;  // put back when the screen goes
  CWinApp m_app;
  CWnd m_frame;
  std::vector<bool> m_vecOnTopChanges;

 private:
  LONG m_lPreviousType = 0;
};

}  // namespace ui::testing
