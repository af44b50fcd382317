// The window manager's message path: a worker posts to a window of the UI thread, the window's
// handler answers by posting back, the worker reads the answer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/kernel/Thread.h"
#include "host/user/WinUser.h"

namespace {

constexpr UINT kRequest = WM_USER + 1;
constexpr UINT kAnswer = WM_USER + 2;

LRESULT AnswerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRequest) {
    PostThreadMessage(static_cast<DWORD>(wParam), kAnswer, 0, lParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The UI thread: a window and a message loop.
class CUiThread {
 public:
  CUiThread() {
    m_thread = std::thread([this] {
      WNDCLASS wc{};
      wc.lpfnWndProc = AnswerProc;
      wc.lpszClassName = "BenchAnswer";
      RegisterClass(&wc);
      m_hwnd.store(CreateWindowEx(0, "BenchAnswer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
      m_id.store(GetCurrentThreadId());
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      DestroyWindow(m_hwnd.load());
    });
    while (!m_id.load()) std::this_thread::yield();
  }
  ~CUiThread() {
    PostThreadMessage(m_id.load(), WM_QUIT, 0, 0);
    m_thread.join();
  }
  HWND Window() const { return m_hwnd.load(); }

 private:
  std::thread m_thread;
  std::atomic<HWND> m_hwnd{nullptr};
  std::atomic<DWORD> m_id{0};
};

void BM_PostedRoundTrip(benchmark::State& state) {
  CUiThread ui;
  const HWND target = ui.Window();
  const DWORD self = GetCurrentThreadId();
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the worker's queue, for the answers
  std::vector<double> samples;
  samples.reserve(1 << 20);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PostMessage(target, kRequest, self, 0);
    GetMessage(&msg, nullptr, kAnswer, kAnswer);
    auto end = std::chrono::steady_clock::now();
    if (samples.size() < samples.capacity()) samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (!samples.empty()) {
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
  }
}
BENCHMARK(BM_PostedRoundTrip)->UseRealTime();

}  // namespace
