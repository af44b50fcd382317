#pragma once
// What the benchmarks of the program's dialogs share: the program's compiled resources loaded
// for the run, and a window that ends the modal dialog in front once the dialog's own loop has
// started and painted. Header-only, for bench/ programs.

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "host/resources/ResourceModule.h"

namespace bench_dialogs {

// The program's resources from the bundle file for as long as the object lives; a bundle that
// cannot be read skips the benchmark with its error.
class CProgramResources {
 public:
  CProgramResources(benchmark::State& state, const char* bundlePath) {
    std::ifstream in(bundlePath, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    m_bLoaded = error.empty();
    if (!m_bLoaded) state.SkipWithError(error.c_str());
  }
  ~CProgramResources() { host::SetCurrentResourceModule(nullptr); }
  CProgramResources(const CProgramResources&) = delete;
  CProgramResources& operator=(const CProgramResources&) = delete;
  bool IsLoaded() const { return m_bLoaded; }

 private:
  bool m_bLoaded = false;
};

// A hidden window that, once Arm has posted to it, paints what waits to be painted and ends the
// soft-key dialog in front (posted before the dialog runs, it is looked at once the dialog's
// loop has started).
class CDialogCloser {
 public:
  CDialogCloser() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchDialogCloser";
    RegisterClass(&wc);
    m_hWnd = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  ~CDialogCloser() { DestroyWindow(m_hWnd); }
  CDialogCloser(const CDialogCloser&) = delete;
  CDialogCloser& operator=(const CDialogCloser&) = delete;

  void Arm() const { PostMessage(m_hWnd, WM_APP, 0, 0); }
  // Dialogs found up and ended so far.
  static int& Closed() {
    static int closed = 0;
    return closed;
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessage(&msg);
    if (auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()))) {
      ++Closed();
      sheet->EndDialog(IDCANCEL);
    } else {
      PostMessage(hwnd, WM_APP, 0, 0);
    }
    return 0;
  }

  HWND m_hWnd = nullptr;
};

// Runs `loop` inside the modal loop of the soft-key dialog in front once that loop has started
// (the timed loop of a benchmark that feeds a dialog live messages), then ends the dialog. Post
// with Arm before the dialog runs.
class CInsideModal {
 public:
  explicit CInsideModal(std::function<void(CQM_SoftkeyPropertySheet&)> loop) {
    Loop() = std::move(loop);
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchInsideModal";
    RegisterClass(&wc);
    m_hWnd = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  ~CInsideModal() {
    DestroyWindow(m_hWnd);
    Loop() = nullptr;
  }
  CInsideModal(const CInsideModal&) = delete;
  CInsideModal& operator=(const CInsideModal&) = delete;

  void Arm() const { PostMessage(m_hWnd, WM_APP, 0, 0); }

 private:
  static std::function<void(CQM_SoftkeyPropertySheet&)>& Loop() {
    static std::function<void(CQM_SoftkeyPropertySheet&)> loop;
    return loop;
  }
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    if (!sheet) {
      PostMessage(hwnd, WM_APP, 0, 0);
      return 0;
    }
    if (Loop()) Loop()(*sheet);
    sheet->EndDialog(IDCANCEL);
    return 0;
  }

  HWND m_hWnd = nullptr;
};

}  // namespace bench_dialogs
