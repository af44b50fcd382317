// The shared UI toolkit on the 800x480 screen: a full repaint of a soft-key dialog (title bar,
// panel, 20 controls) and of a message box over it, the time from an F3 key-down to the damage
// of the pressed button, and how often soft-key captions are measured for fitting.

#include <benchmark/benchmark.h>

#include <string>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

constexpr UINT kDialogId = 100;

// Eight labelled edit rows, a list, a group with two check boxes: 20 controls.
std::shared_ptr<host::CResourceModule> TwentyControls() {
  host::CDialogTemplate t;
  t.m_nId = kDialogId;
  t.m_dwStyle = WS_POPUP | WS_CAPTION;
  t.m_cx = 320;
  t.m_cy = 160;
  t.m_strCaption = "Machine Dimensions";
  for (int row = 0; row < 8; ++row) {
    t.m_controls.push_back(ui::testing::MakeControl("static", -1, 4, 4 + row * 18, 70, 10, "Blade width:", SS_LEFT));
    t.m_controls.push_back(
        ui::testing::MakeControl("edit", 100 + row, 78, 2 + row * 18, 50, 13, "3.250", WS_BORDER | WS_TABSTOP));
  }
  t.m_controls.push_back(ui::testing::MakeControl("listbox", 200, 140, 2, 90, 80, "", WS_BORDER | WS_TABSTOP));
  t.m_controls.push_back(ui::testing::MakeControl("button", 201, 140, 90, 90, 50, "Options", BS_GROUPBOX));
  t.m_controls.push_back(
      ui::testing::MakeControl("button", 202, 146, 104, 80, 12, "Auto tune", BS_AUTOCHECKBOX | WS_TABSTOP));
  t.m_controls.push_back(
      ui::testing::MakeControl("button", 203, 146, 122, 80, 12, "Manual", BS_AUTOCHECKBOX | WS_TABSTOP));
  return ui::testing::MakeResourceModule({}, {t});
}

class CBenchDialog : public CQM_SoftkeyDialog {
 public:
  CBenchDialog() : CQM_SoftkeyDialog(kDialogId, nullptr) {}
  void OnAfterInit() override {
    const char* captions[] = {"Up", "Two\nlines", "Accept", "", "Calibration", "Esc"};
    for (int i = 0; i < 6; ++i) GetSoftkeyButtons()->GetButton(i)->SetCaption(captions[i], 0);
  }
};

void RepaintAll(HWND sheet, HWND panel) {
  const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  RedrawWindow(sheet, nullptr, nullptr, flags);
  if (panel) RedrawWindow(panel, nullptr, nullptr, flags);
  host::PumpMessages();
}

// Runs `body` inside the dialog's modal loop, then closes it.
template <class Body>
void WithDialog(Body body) {
  ui::testing::CToolkitScreen screen(3);
  host::SetCurrentResourceModule(TwentyControls());
  {
    CBenchDialog dialog;
    ui::testing::CInsideModalLoop inside([&] {
      body(dialog);
      dialog.GetDialogSheet().EndDialog(IDCANCEL);
    });
    dialog.DoModal();
  }
  host::SetCurrentResourceModule(nullptr);
}

void BM_RepaintSoftkeyDialog800x480(benchmark::State& state) {
  WithDialog([&state](CBenchDialog& dialog) {
    HWND sheet = dialog.GetDialogSheet().m_hWnd;
    HWND panel = dialog.GetSoftkeyButtons()->GetPanelWindow();
    for (auto _ : state) RepaintAll(sheet, panel);
  });
}
BENCHMARK(BM_RepaintSoftkeyDialog800x480)->Unit(benchmark::kMillisecond);

void BM_RepaintMessageBox800x480(benchmark::State& state) {
  WithDialog([&state](CBenchDialog&) {
    ui::testing::CInsideModalLoop inBox([&state] {
      HWND box = CQM_WindowManager::GetTopManagedCWnd()->m_hWnd;
      for (auto _ : state) RepaintAll(box, nullptr);
      host::InjectKey(VK_ESCAPE, true);
      host::InjectKey(VK_ESCAPE, false);
    });
    ShowMessageBoxStrings("Grade Check",
                          "The design surface is more than 2.000 m away from the blade. Check the machine position.",
                          "Press OK to keep the current design, or Esc to choose another design.");
  });
}
BENCHMARK(BM_RepaintMessageBox800x480)->Unit(benchmark::kMillisecond);

// From the injected key-down to the button's pixels in the screen's damage (and back up).
void BM_SoftkeyPressToDamage(benchmark::State& state) {
  WithDialog([&state](CBenchDialog& dialog) {
    HWND button = dialog.GetSoftkeyButtons()->GetButton(2)->m_hWnd;
    RECT place;
    GetWindowRect(button, &place);
    int damaged = 0;
    for (auto _ : state) {
      host::GetScreen().TakeDamage();
      host::InjectKey(VK_F3, true);
      ui::testing::PumpThroughChain();
      for (const RECT& r : host::GetScreen().TakeDamage())
        if (r.left < place.right && r.right > place.left && r.top < place.bottom && r.bottom > place.top) {
          ++damaged;
          break;
        }
      state.PauseTiming();
      host::InjectKey(VK_F3, false);
      ui::testing::PumpThroughChain();
      state.ResumeTiming();
    }
    state.counters["damaged"] = benchmark::Counter(damaged, benchmark::Counter::kAvgIterations);
  });
}
BENCHMARK(BM_SoftkeyPressToDamage)->Unit(benchmark::kMicrosecond);

// Repaints of a soft key measure its caption only after it changed: fits per repaint is 0 for the
// same caption and 1 when each repaint follows a new caption.
void BM_SoftkeyRepaintCaptionFits(benchmark::State& state) {
  const bool change = state.range(0) != 0;
  WithDialog([&state, change](CBenchDialog& dialog) {
    auto button = dialog.GetSoftkeyButtons()->GetButton(4);
    const int before = button->GetFitCount();
    int i = 0;
    for (auto _ : state) {
      if (change) button->SetCaption(++i % 2 ? "Calibration" : "Calibrate", 0);
      button->Invalidate();
      host::PumpMessages();
    }
    state.counters["fits_per_repaint"] =
        benchmark::Counter(button->GetFitCount() - before, benchmark::Counter::kAvgIterations);
  });
}
BENCHMARK(BM_SoftkeyRepaintCaptionFits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
