// Opening and painting a dialog of 20 controls on an 800x480 screen, then closing it: the cost
// of bringing up one settings screen.

#include <benchmark/benchmark.h>

#include <string>

#include "host/controls/Controls.h"
#include "host/dialog/DialogManager.h"
#include "host/gdi/Gdi.h"
#include "host/user/UserHost.h"

namespace {

host::CDialogControl Make(const char* cls, int id, int x, int y, int cx, int cy, const char* text, DWORD style) {
  host::CDialogControl c;
  c.m_strClass = cls;
  c.m_nId = id;
  c.m_x = x;
  c.m_y = y;
  c.m_cx = cx;
  c.m_cy = cy;
  c.m_strText = text;
  c.m_dwStyle = WS_CHILD | WS_VISIBLE | style;
  return c;
}

// Six labelled edit rows, a list, a group with two check boxes, a progress bar, a trackbar and
// the OK and Cancel buttons: 20 controls in 8-point Tahoma, about 800x480 pixels.
host::CDialogTemplate TwentyControls() {
  host::CDialogTemplate t;
  t.m_dwStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
  t.m_cx = 528;
  t.m_cy = 280;
  t.m_strCaption = "Machine Dimensions";
  t.m_strFontName = "Tahoma";
  t.m_nPointSize = 8;
  for (int row = 0; row < 6; ++row) {
    t.m_controls.push_back(Make("static", -1, 10, 12 + row * 22, 90, 10, "Blade width:", SS_LEFT));
    t.m_controls.push_back(Make("edit", 100 + row, 105, 10 + row * 22, 80, 13, "3.250", WS_BORDER | WS_TABSTOP));
  }
  t.m_controls.push_back(Make("listbox", 200, 200, 10, 150, 120, "", WS_BORDER | WS_TABSTOP | LBS_USETABSTOPS));
  t.m_controls.push_back(Make("button", 201, 365, 10, 150, 60, "Options", BS_GROUPBOX));
  t.m_controls.push_back(Make("button", 202, 375, 25, 120, 12, "Auto tune", BS_AUTOCHECKBOX | WS_TABSTOP));
  t.m_controls.push_back(Make("button", 203, 375, 45, 120, 12, "Manual", BS_AUTOCHECKBOX | WS_TABSTOP));
  t.m_controls.push_back(Make("msctls_progress32", 204, 200, 145, 315, 12, "", 0));
  t.m_controls.push_back(Make("msctls_trackbar32", 205, 200, 170, 315, 20, "", WS_TABSTOP));
  t.m_controls.push_back(Make("button", IDOK, 400, 255, 55, 16, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP));
  t.m_controls.push_back(Make("button", IDCANCEL, 462, 255, 55, 16, "Cancel", WS_TABSTOP));
  return t;
}

void BM_OpenAndPaintDialog(benchmark::State& state) {
  host::GetScreen().Resize(800, 480);
  const host::CDialogTemplate t = TwentyControls();
  for (auto _ : state) {
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    if (!dlg) {
      state.SkipWithError("the dialog could not be made");
      break;
    }
    for (int i = 0; i < 12; ++i) {
      const std::string item = "Item " + std::to_string(i) + "\t" + std::to_string(i * 10);
      SendDlgItemMessage(dlg, 200, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    host::PumpMessages();
    DestroyWindow(dlg);
    host::PumpMessages();
  }
  state.counters["controls"] = static_cast<double>(t.m_controls.size());
}
BENCHMARK(BM_OpenAndPaintDialog)->Unit(benchmark::kMillisecond);

// Repainting the whole open dialog (every control draws again).
void BM_RepaintDialog(benchmark::State& state) {
  host::GetScreen().Resize(800, 480);
  const host::CDialogTemplate t = TwentyControls();
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
  host::PumpMessages();
  for (auto _ : state) {
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    host::PumpMessages();
  }
  DestroyWindow(dlg);
}
BENCHMARK(BM_RepaintDialog)->Unit(benchmark::kMillisecond);

}  // namespace
