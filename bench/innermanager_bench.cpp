// The inner managers' beat and the CAN playback.
//
// BM_SynchronousHeartbeatTo60Handlers: one CIOManagerHeartbeat published synchronously to 60
// proxied device handlers, each doing its (empty) periodic work inside the call (goal: under
// 100 us per heartbeat).
//
// BM_PlayMillionRecordLog: a 1,000,000-record log (one received frame a millisecond) played on the
// driven program tick in 5 ms passes, as the playback thread does. Reported: the processor time
// per second of log played as a share of one core (goal: under 5%) and the latest any frame was
// published after its time in the log, in program-tick ms (goal: at most 10 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/PlaybackThread.h"

namespace {

class CBenchHandler : public CDeviceHandlerBase {
 public:
  CBenchHandler() : CDeviceHandlerBase(CDeviceHandlerConnectionInfo()) {}
  void DoPeriodicProcessing(DWORD tick) override { m_dwLast = tick; }
  DWORD m_dwLast = 0;
};

void BM_SynchronousHeartbeatTo60Handlers(benchmark::State& state) {
  CIOManager ioManager;  // the wait set's thread, never started
  std::vector<std::unique_ptr<CBenchHandler>> handlers;
  for (int i = 0; i < 60; ++i) handlers.push_back(std::make_unique<CBenchHandler>());
  DWORD tick = 0;
  for (auto _ : state) {
    (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(++tick)))->PublishSynchronous();
  }
  state.counters["beats_seen"] = handlers.front()->m_dwLast;  // every heartbeat reached the handlers
}
BENCHMARK(BM_SynchronousHeartbeatTo60Handlers)->Unit(benchmark::kMicrosecond);

// Counts the played frames and the latest one relative to its time in the log.
class CFrameSink : public CQueuedMessageHandler {
 public:
  CFrameSink() { SubscribeToMessage<CCANFrame>(this); }
  ~CFrameSink() override { UnsubscribeFromMessage<CCANFrame>(this); }
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANFrame> frame) override {
    // Frames carry their log time (ms from the start) in their first four bytes.
    const uint32_t due = frame->data[0] | frame->data[1] << 8 | frame->data[2] << 16 | uint32_t(frame->data[3]) << 24;
    const int32_t late = static_cast<int32_t>(GetCurrentTickCount() - m_dwStart - due);
    if (late > m_nMaxLate) m_nMaxLate = late;
    ++m_nFrames;
  }
  DWORD m_dwStart = 0;
  int32_t m_nMaxLate = 0;
  size_t m_nFrames = 0;
};

double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_PlayMillionRecordLog(benchmark::State& state) {
  constexpr uint32_t kRecords = 1000000;
  std::vector<CCANLogRecord> records(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) {
    records[i].time = i;
    records[i].identifier = 0x18FEF100u | (i & 0x7F);
    records[i].length = 4;
    for (int b = 0; b < 4; ++b) records[i].data[b] = static_cast<uint8_t>(i >> (8 * b));
  }
  CCANPlaybackFile file;
  {
    // Bytes in the binary layout the frame buffer writes: "CANLOGV1.0", then per record a flags
    // byte, the time and the identifier (little-endian), the length and the data bytes.
    std::vector<uint8_t> bytes = {'C', 'A', 'N', 'L', 'O', 'G', 'V', '1', '.', '0'};
    const auto put32 = [&bytes](uint32_t value) {
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
    };
    for (const CCANLogRecord& r : records) {
      bytes.push_back(0);  // received, channel 0
      put32(r.time);
      put32(r.identifier);
      bytes.push_back(r.length);
      bytes.insert(bytes.end(), r.data, r.data + r.length);
    }
    if (!file.LoadBytes(std::move(bytes), "bench")) {
      state.SkipWithError("the log did not load");
      return;
    }
  }
  for (auto _ : state) {
    CDrivenTickClock clock;
    CFrameSink sink;
    sink.m_dwStart = clock.Now();
    file.Rewind();
    const double begin = ProcessSeconds();
    CCANFrame frame;
    bool received = false;
    while (!file.IsAtEnd()) {
      clock.Advance(CPlaybackThread::kPassWaitMs);
      while (file.GetNext(clock.Now() - sink.m_dwStart, &frame, &received))
        if (received) (new CMessage<CCANFrame>(MakePooled<CCANFrame>(frame)))->Publish();
    }
    const double used = ProcessSeconds() - begin;
    state.counters["frames"] = static_cast<double>(sink.m_nFrames);
    state.counters["core_pct"] = 100.0 * used / (kRecords / 1000.0);
    state.counters["max_late_ms"] = sink.m_nMaxLate;
  }
}
BENCHMARK(BM_PlayMillionRecordLog)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
