// The office link on loopback: requests through the whole transport (numbering, pending list,
// send, select, dispatch, matching), answered by offices of ours in the same library, with 64
// in flight; the heap allocations per datagram once warm; and what the receive thread pays when
// the connection's receive queue is full.
//
// The sequence numbers of one destination stay blocked for 30 to 60 s after their exchange (the
// receiver's duplicate window), so one destination carries at most 64 exchanges in that time:
// the 64 in flight are spread over 8 offices, and the program tick is driven 250 ms on per
// answer, so that ageing frees numbers as it would over the real time of that many exchanges.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Kelvor/office/ZOLKMachineConnection.h"
#include "Kelvor/office/transport/Mac.h"
#include "Kelvor/office/transport/MacDetail.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"

namespace {

constexpr int kOffices = 8;
constexpr int kInFlightPerOffice = 8;
using Clock = std::chrono::steady_clock;

MacService* g_offices[kOffices] = {};
int g_answered = 0;
std::vector<double> g_latenciesUs;
std::vector<Clock::time_point> g_sentAt;  // by office * 64 + sequence

int OfficeAnswers(const MacReceivedPacket* packet) {
  if (packet->m_category == kMacRequest) MacRespondToLastRequest(packet->m_pService, 1001, 0, nullptr);
  return 0;
}

int MachineHears(const MacReceivedPacket* packet) {
  if (packet->m_category != kMacResponse) return 0;
  for (int o = 0; o < kOffices; ++o)
    if (MacGetServicePort(g_offices[o]) == packet->m_descriptor.m_port) {
      const auto sent = g_sentAt[o * 64 + packet->m_sequence];
      g_latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
  ++g_answered;
  return 0;
}

struct STransport {
  MacInitConfig m_config;
  MacService* m_pMachine = nullptr;
  STransport() {
    m_config.m_bNoReceiveThread = true;
    m_config.m_management = MacServiceParams{64, 5, 0, 0, 0, 1, 0, nullptr, 0};
    MacInitialise(&m_config);
    MacServiceParams machine{64, kOffices, 0, 0, 0, 2, 0, &MachineHears, 0};
    MacRegisterService(&machine, &m_pMachine);
    for (int o = 0; o < kOffices; ++o) {
      MacServiceParams office{64, 5, 0, 0, 0, static_cast<uint32_t>(10 + o), 0, &OfficeAnswers, 0};
      MacRegisterService(&office, &g_offices[o]);
    }
    g_sentAt.resize(kOffices * 64);
  }
  ~STransport() { MacShutdown(); }
  bool Send(int office) {
    MacPacketDescriptor d;
    d.m_address = 0x7F000001;
    d.m_port = MacGetServicePort(g_offices[office]);
    d.m_code = 1000;
    d.m_notifyPeriod = 10;
    d.m_retryIntervalMs = 600000;  // no resends within the run
    uint8_t sequence = 0;
    const Clock::time_point now = Clock::now();
    if (MacSendRequest(m_pMachine, &d, nullptr, 0, &sequence) < 0) return false;
    g_sentAt[office * 64 + sequence] = now;
    return true;
  }
};

void BM_RequestsAnsweredWith64InFlight(benchmark::State& state) {
  CDrivenTickClock clock;
  STransport transport;
  for (int o = 0; o < kOffices; ++o)
    for (int i = 0; i < kInFlightPerOffice; ++i) transport.Send(o);
  g_answered = 0;
  g_latenciesUs.clear();
  g_latenciesUs.reserve(1 << 20);
  int next = 0;
  unsigned long long allocationsAfterWarmUp = 0;
  unsigned long long warmAt = 0;
  int answeredAtWarm = 0;
  for (auto _ : state) {
    const int before = g_answered;
    MacReceivePass(100);  // a request reaches its office, or an answer the machine
    if (g_answered > before) {
      clock.Advance(250);
      MacReceivePass(0);  // the timer pass that ages the numbers
      while (!transport.Send(next)) next = (next + 1) % kOffices;
      next = (next + 1) % kOffices;
    }
    if (g_answered == 1000 && answeredAtWarm == 0) {
      answeredAtWarm = g_answered;
      warmAt = bench_heap::HeapAllocations();
    }
  }
  if (answeredAtWarm != 0) allocationsAfterWarmUp = bench_heap::HeapAllocations() - warmAt;
  std::vector<double> sorted = g_latenciesUs;
  std::sort(sorted.begin(), sorted.end());
  state.counters["answered/s"] = benchmark::Counter(g_answered, benchmark::Counter::kIsRate);
  state.counters["p99_us"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
  // Two datagrams an answered request (the request and its response); the latency record's
  // reserved vector stays within its reservation.
  const int warmAnswers = g_answered - answeredAtWarm;
  state.counters["allocs/datagram"] =
      warmAnswers > 0 ? static_cast<double>(allocationsAfterWarmUp) / (2.0 * warmAnswers) : 0;
}
BENCHMARK(BM_RequestsAnsweredWith64InFlight)->Iterations(40000)->Unit(benchmark::kMicrosecond);

// The receive callback of the link service with the connection's queue full: it must drop and
// return at once, never wait for the module thread.
void BM_ReceiveCallbackWithAFullQueue(benchmark::State& state) {
  CDrivenTickClock clock;
  SZOLKConnectionSources sources;
  sources.m_isRadioType1 = [] { return true; };
  sources.m_managementPort = 0;
  sources.m_linkPort = 0;
  sources.m_bNoReceiveThread = true;
  CZOLKMachineConnection connection(nullptr, std::move(sources));
  connection.MacConnect(0, 0);
  uint8_t payload[16] = {};
  MacReceivedPacket packet{};
  packet.m_category = kMacInfo;
  packet.m_descriptor.m_address = 0x7F000001;
  packet.m_descriptor.m_port = 9;
  packet.m_descriptor.m_payloadLength = sizeof(payload);
  packet.m_descriptor.m_pPayload = payload;
  for (int i = 0; i < CZOLKMachineConnection::kMaxReceiveQueue; ++i) connection.OnReceive(packet);
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) connection.OnReceive(packet);
  state.counters["allocs/call"] = static_cast<double>(bench_heap::HeapAllocations() - before) /
                                  static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["dropped"] = connection.GetReceiveQueueOverflows();
  connection.Disconnect();
}
BENCHMARK(BM_ReceiveCallbackWithAFullQueue);

// The transport's own share of a received datagram, without the socket calls of the host layer:
// an info handed to dispatch and delivered to the link service's callback.
void BM_DispatchAndDeliverOnly(benchmark::State& state) {
  CDrivenTickClock clock;
  STransport transport;
  const uint8_t info[] = {0x10, 0x04, 0x03, 0xF6, 1, 2, 3, 4};
  for (int i = 0; i < 100; ++i) mac_detail::InjectDatagram(transport.m_pMachine, info, sizeof(info), 0x7F000001, 9);
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) mac_detail::InjectDatagram(transport.m_pMachine, info, sizeof(info), 0x7F000001, 9);
  state.counters["allocs/datagram"] = static_cast<double>(bench_heap::HeapAllocations() - before) /
                                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_DispatchAndDeliverOnly);

}  // namespace
