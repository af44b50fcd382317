// Request to response: a caller thread publishes a request and waits for its answer
// (SendRequestAndWait) while a request/poll handler on a running I/O manager thread takes it and
// answers at once, with the timeout thread registering every request's own time-out as in the
// program. The goal: a median round trip under 1 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include "SharedLib/toolkit/TimeoutThread.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/framework/WaitForResponse.h"
#include "devices/proxy/ProxyThread.h"
#include "host/kernel/Wait.h"

namespace {

constexpr LONG kRequestType = 72;

class CIOManagerThread : public CProxyThread<CIOManagerProxy> {
 public:
  CIOManagerThread() : CProxyThread<CIOManagerProxy>(nullptr) {}
  ~CIOManagerThread() override {
    Die(10000);
    EndThreadBeforeDestruction();
  }
  DWORD GetThreadNumber() const override { return 99; }
  void ThreadBody() override {
    while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
  }
};

// Takes its kind of request and answers it on the spot.
class CAnsweringHandler : public CDeviceHandlerDEPRECATED {
 public:
  CAnsweringHandler()
      : CDeviceHandlerDEPRECATED(
            0, CDeviceHandlerConnectionInfo(0, CSoftwareVersionPair::UnknownTwoPart(), 255, "Bench", 2, false, 0)) {}
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override {
    if (request->GetType() != kRequestType) return 0;
    RespondToRequest(request, eResponseDone);
    return 2;
  }
};

void BM_RequestToResponse(benchmark::State& state) {
  CQM_TimeoutThread timeouts;
  timeouts.Start();
  WaitForSingleObject(timeouts.GetReadyEvent(), 10000);
  CIOManagerThread thread;
  thread.Start();
  WaitForSingleObject(thread.GetReadyEvent(), 10000);
  CAnsweringHandler handler;

  int64_t unanswered = 0;
  for (auto _ : state) {
    auto response = SendRequestAndWait(std::make_shared<const CRequest>(kRequestType, 0, 10000), 1000);
    unanswered += response->m_lStatus != eResponseDone;
  }
  state.counters["unanswered"] = static_cast<double>(unanswered);
  timeouts.Die(1000);
}
BENCHMARK(BM_RequestToResponse)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
