// Bus messages delivered to a stand-alone entry dialog inside its modal loop on the 800x480
// screen, while the dialog repaints: a worker thread publishes stamped messages to the dialog,
// whose window adapter handles one per posted kQueuedBusMessage, shows the newest value in a
// read-out and repaints the whole dialog (title bar, page, soft-key panel) every 20 ms of real
// time, as a live read-out screen does.
//
// - Flood (Arg 0): as fast as the dialog takes them, with at most 1000 messages waiting (the
//   window system refuses posts beyond 10000). items_per_second is the delivery rate, from the
//   first publication to the last message handled; the latency includes the wait in the queue.
// - Paced (Arg 20000): one message every 50 us, the rate the dialog must keep up with; the
//   latency is the post-to-handler time of a message that finds the queue (nearly) empty.
// Counters: latency_median_us, latency_p99_us, repaints (full repaints and paint messages per
// run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

using CStamp = CSimpleMessage<double, unsigned int>;  // the publication time in ns, a sequence number

constexpr UINT kDialogId = 100;
constexpr int kReadoutId = 10;
constexpr unsigned kMessagesPerRun = 20000;
constexpr unsigned kMostWaiting = 1000;
constexpr double kRepaintEveryNs = 20e6;

double NowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// A read-out screen: captions, a live value and six labelled rows of edits.
std::shared_ptr<host::CResourceModule> ReadoutDialog() {
  std::vector<host::CDialogControl> controls{
      ui::testing::MakeControl("static", -1, 4, 4, 70, 10, "Blade slope:", SS_LEFT),
      ui::testing::MakeControl("static", kReadoutId, 78, 4, 60, 10, "0", SS_LEFT)};
  for (int row = 0; row < 6; ++row) {
    controls.push_back(ui::testing::MakeControl("static", -1, 4, 22 + row * 18, 70, 10, "Offset:", SS_LEFT));
    controls.push_back(
        ui::testing::MakeControl("edit", 100 + row, 78, 20 + row * 18, 50, 13, "0.125", WS_BORDER | WS_TABSTOP));
  }
  return ui::testing::MakeResourceModule(
      {}, {ui::testing::MakePageTemplate(kDialogId, 320, 160, "Sensor Readings", std::move(controls))});
}

class CReadoutDialog : public UI::CSubscribingDialog<MaxRate<CStamp>, UI::CStandaloneDialog> {
 public:
  explicit CReadoutDialog(std::vector<double>* latencies) : CSubscribingDialog(kDialogId), m_pLatencies(latencies) {
    AddEntry(std::make_unique<UI::CEntry>());
    AddEntry(std::make_unique<UI::CEntry>());
    AddSoftkey(std::make_unique<UI::CSoftkeyEntry>("Zero", 0, 0));
    AddBlankSoftkeys(4);
    AddSoftkey(std::make_unique<UI::CSoftkeyEntry>("Esc", 0, 0));
  }

  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override {
    const double now = NowNs();
    m_pLatencies->push_back(now - payload->m_Event);
    char text[16];
    std::snprintf(text, sizeof text, "%u", payload->m_Param);
    ::SetDlgItemText(m_hWnd, kReadoutId, text);
    if (now - m_dLastRepaintNs >= kRepaintEveryNs) {
      m_dLastRepaintNs = now;
      ++m_nRepaints;
      const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
      ::RedrawWindow(GetDialogSheet().m_hWnd, nullptr, nullptr, flags);
      if (HWND panel = GetSoftkeyButtons()->GetPanelWindow()) ::RedrawWindow(panel, nullptr, nullptr, flags);
    }
    if (m_handled.fetch_add(1, std::memory_order_release) + 1 == kMessagesPerRun) {
      m_dLastHandledNs = now;
      GetDialogSheet().EndDialog(IDOK);
    }
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++m_nRepaints;
    return CSubscribingDialog::WindowProc(message, wParam, lParam);
  }

  std::atomic<unsigned> m_handled{0};
  double m_dLastHandledNs = 0;
  int m_nRepaints = 0;

 private:
  std::vector<double>* m_pLatencies;
  double m_dLastRepaintNs = 0;
};

double Percentile(std::vector<double>& values, double fraction) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

void BM_BusMessagesToAnEntryDialogWhileItRepaints(benchmark::State& state) {
  const double perSecond = static_cast<double>(state.range(0));
  const double spacingNs = perSecond > 0 ? 1e9 / perSecond : 0;
  ui::testing::CToolkitScreen screen(3);
  host::SetCurrentResourceModule(ReadoutDialog());
  std::vector<double> latencies;
  latencies.reserve(kMessagesPerRun * 4);
  int repaints = 0;
  bool lost = false;
  for (auto _ : state) {
    CReadoutDialog dialog(&latencies);
    double firstNs = 0;
    std::thread publisher;
    ui::testing::CInsideModalLoop inside([&] {
      HWND sheet = dialog.GetDialogSheet().m_hWnd;
      publisher = std::thread([&dialog, &firstNs, &lost, spacingNs, sheet] {
        firstNs = NowNs();
        for (unsigned i = 0; i < kMessagesPerRun; ++i) {
          if (spacingNs > 0) {
            const double due = firstNs + i * spacingNs;
            while (NowNs() < due) std::this_thread::yield();
          } else {
            while (i - dialog.m_handled.load(std::memory_order_acquire) >= kMostWaiting) std::this_thread::yield();
          }
          (new CMessage<CStamp>(MakePooled<CStamp>(CStamp{NowNs(), i})))->Publish();
        }
        // A message lost on the way would leave the dialog waiting: end it after ten seconds.
        const double giveUp = NowNs() + 10e9;
        while (dialog.m_handled.load(std::memory_order_acquire) < kMessagesPerRun && NowNs() < giveUp)
          std::this_thread::yield();
        if (dialog.m_handled.load(std::memory_order_acquire) < kMessagesPerRun) {
          lost = true;
          ::PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
        }
      });
    });
    dialog.DoModal();
    publisher.join();
    if (lost) {
      state.SkipWithError("messages were lost on the way to the dialog");
      break;
    }
    state.SetIterationTime((dialog.m_dLastHandledNs - firstNs) / 1e9);
    repaints += dialog.m_nRepaints;
  }
  host::SetCurrentResourceModule(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessagesPerRun);
  state.counters["latency_median_us"] = Percentile(latencies, 0.5) / 1e3;
  state.counters["latency_p99_us"] = Percentile(latencies, 0.99) / 1e3;
  state.counters["repaints"] = benchmark::Counter(repaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BusMessagesToAnEntryDialogWhileItRepaints)
    ->Arg(0)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
