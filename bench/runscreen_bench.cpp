// A full repaint of a run screen at 800x480: an information line along the top, a side strip,
// two filling views drawn like a plan and a section view, a status bar of ten elements with two
// icons in its box along the bottom, and the soft-key panel. The goal is under 5 ms a frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SharedLib/ui/DisplayManager.h"
#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

constexpr UINT kIconStrip = 900;
constexpr COLORREF kBarBackground = RGB(0, 0, 96);

// A display window drawn by the UI thread: text lines, or (as a view) polygons and a polyline.
class CBenchWindow : public CDisplayWindow {
 public:
  CBenchWindow(int kind, int size, bool view) : m_nKind(kind), m_nSize(size), m_bView(view) {}

  void Paint(CDC* dc, const CRect&) override {
    const CRect& all = GetSizeRect();
    dc->FillSolidRect(&all, m_bView ? RGB(255, 255, 255) : RGB(0, 0, 0));
    if (m_bView) {
      ::SelectObject(*dc, ::GetStockObject(BLACK_PEN));
      ::SelectObject(*dc, ::GetStockObject(GRAY_BRUSH));
      for (int i = 0; i < 20; ++i) {
        const int x = 10 + (i % 5) * (all.Width() / 5), y = 10 + (i / 5) * 90;
        POINT pts[] = {{x, y + 40}, {x + 20, y}, {x + 40, y + 40}, {x + 30, y + 50}, {x + 10, y + 50}};
        ::Polygon(*dc, pts, 5);
      }
      POINT line[100];
      for (int i = 0; i < 100; ++i) line[i] = POINT{i * all.Width() / 100, all.Height() / 2 + (i * 37 % 40)};
      ::Polyline(*dc, line, 100);
      return;
    }
    ::SetTextColor(*dc, RGB(255, 255, 255));
    ::SetBkMode(*dc, TRANSPARENT);
    char text[32];
    for (int row = 0; row * 16 < all.Height(); ++row) {
      std::snprintf(text, sizeof text, "Cut %.3f m", row * 0.125);
      RECT cell{2, row * 16, all.right, row * 16 + 16};
      ::DrawText(*dc, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  void GetLayout(CDisplayWindowLayout* layout) override {
    layout->m_nKind = m_nKind;
    layout->m_nSize = m_nSize;
  }
  bool IsDrawnByUIThread() override { return true; }
  void Describe(std::string*) override {}

 private:
  int m_nKind;
  int m_nSize;
  bool m_bView;
};

// The bottom strip holds the status bar as a child of its managed window.
class CStatusStrip : public CBenchWindow {
 public:
  CStatusStrip() : CBenchWindow(eLayoutBottomStrip, GetStatusBarHeight(), false) {}
  void Paint(CDC*, const CRect&) override {}
  void OnSize(int width, int height) override {
    if (!m_bar.m_hWnd)
      m_bar.Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, width, height), GetManagedWindow());
    else
      m_bar.MoveWindow(0, 0, width, height);
  }
  void Fill() {
    const char* texts[] = {"Auto", "0.125", "Pad N", "Off 1.5", "Fix", "Lift", "2.5%", "Laser", "P3", "12:34"};
    for (int i = 0; i < 10; ++i) {
      auto element = std::make_unique<CSBE_Text>(10 + i, kBarBackground);
      element->SetText(texts[i], i % 3 == 0 ? 0x200 | (i % 8) : statusbar::kTextNoIcon,
                       i % 4 == 1 ? 0x400 | 2 : statusbar::kTextNoIcon);
      m_bar.Add(std::move(element));
    }
    for (int i = 0; i < 2; ++i) {
      auto icon = std::make_unique<CSBE_Icon>(30 + i, -1, 0, 4 + i, 1280);
      icon->SetOn();
      m_bar.GetIconBox().Add(std::move(icon));
    }
  }

  CGraphicalStatusBar m_bar{kIconStrip, kBarBackground};
};

void BM_RunScreenFullRepaint800x480(benchmark::State& state) {
  ui::testing::CToolkitScreen screen(3);
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
      {}, {}, {{kIconStrip, std::string(QUENRIX_TESTDATA_DIR) + "/ui/statusbar_icons.png"}}));
  SetFontFromSpec(9, "Tahoma:18:1:0:0");
  statusbar::ResetStrip();
  {
    CStatusStrip status;
    status.Fill();
    CBenchWindow info(CDisplayWindow::eLayoutTopStrip, 30, false);
    CBenchWindow side(CDisplayWindow::eLayoutLeftStrip, 120, false);
    CBenchWindow plan(CDisplayWindow::eLayoutFirstFilling, 0, true);
    CBenchWindow section(CDisplayWindow::eLayoutSecondFilling, 0, true);
    CQM_DisplayManager manager(&screen.m_frame, 1, false);
    for (CDisplayWindow* window : std::initializer_list<CDisplayWindow*>{&status, &info, &side, &plan, &section})
      manager.AddDisplayWindow(window, 0);
    manager.LayoutScreens();
    const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
    for (auto _ : state) {
      ::RedrawWindow(screen.m_frame.m_hWnd, nullptr, nullptr, flags);
      ::RedrawWindow(manager.GetPanel().GetPanelWindow(), nullptr, nullptr, flags);
      host::PumpMessages();
      host::GetScreen().TakeDamage();
    }
    // QUENRIX_BENCH_SCREEN=<file.png> keeps the last frame, to look at what was measured.
    if (const char* keep = std::getenv("QUENRIX_BENCH_SCREEN")) host::GetScreen().SaveAsPng(keep);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
  }
  statusbar::ResetStrip();
  host::SetCurrentResourceModule(nullptr);
}
BENCHMARK(BM_RunScreenFullRepaint800x480)->Unit(benchmark::kMillisecond);

}  // namespace
