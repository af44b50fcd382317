// Files to the office: the machine's own sender (CFileXferTxList) and receiver (FileXferRx) back
// to back in one process, every message built and parsed as it travels, over a link that loses
// and reorders the given share of portions (requests and answers always arrive). 1 MB and 10 MB,
// plain, at 0, 5 and 30 % loss; the received file is compared with its source.
//
// The tick is driven 200 ms on per poll, so the sender's pacing (one portion per transfer every
// 200 ms, at most 41 before a portion done request) costs no real time: "MB/s" is what the code
// itself manages, and "link_s" and "link_KB/s" are the time and rate the pacing gives on the link,
// the transfer's real duration whatever the link's speed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Kelvor/office/FileXferRx.h"
#include "Kelvor/office/FileXferTx.h"
#include "Kelvor/office/testing/ReceiverAnswers.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

class CLossyPair {
 public:
  explicit CLossyPair(int loss) : m_nLoss(loss), m_strSaved(host::GetSystemRoot()) {
    host::SetSystemRoot(m_root.Path());
    std::filesystem::create_directories(m_root.File("Data"));
    SFileXferRxLink rx;
    rx.m_sendResponse = [this](const CZOLKMessage& m) { return Queue(m); };
    rx.m_sendInfo = [this](const CZOLKMessage& m) { return Queue(m); };
    rx.m_root = [] { return std::string("\\Data"); };
    rx.m_freeBytes = [] { return uint64_t{1} << 40; };
    m_pRx = std::make_unique<FileXferRx>(std::move(rx));
    SFileXferLink tx;
    tx.m_sendRequest = [this](const CZOLKMessage& m) { return Carry(m, false); };
    tx.m_sendInfo = [this](const CZOLKMessage& m) { return Carry(m, true); };
    tx.m_sendMessage = [](const CZOLKMessage&) { return 0; };
    tx.m_complete = [this](uint32_t, int status) { m_nStatus = status; };
    m_pTx = std::make_unique<CFileXferTxList>(std::move(tx));
  }
  ~CLossyPair() {
    m_pTx.reset();
    m_pRx.reset();
    host::SetSystemRoot(m_strSaved);
  }

  void WriteSource(size_t size) {
    m_source.resize(size);
    uint32_t seed = 5;
    for (uint8_t& b : m_source) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    std::ofstream(m_root.File("source.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(m_source.data()), static_cast<std::streamsize>(size));
  }
  // One whole transfer; the polls it took, or -1 when the file did not arrive intact.
  long Transfer() {
    m_nStatus = -1;
    SFileSendDescriptor d;
    d.m_officeName = "received.bin";
    d.m_localPath = "\\source.bin";
    d.m_usage = 11;
    d.m_transferId = 1;
    d.m_sizeBeforeCompression = static_cast<uint32_t>(m_source.size());
    m_pTx->StartTransfer(d);
    long polls = 0;
    Answers();
    while (m_pTx->Size() > 0 && polls < 10'000'000) {
      m_clock.Advance(200);
      m_pTx->SendPortions(GetCurrentTickCount());
      Answers();
      ++polls;
    }
    std::ifstream in(m_root.File("Data/received.bin"), std::ios::binary);
    const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    return m_nStatus == 0 && got == m_source ? polls : -1;
  }

 private:
  bool Lose() {
    m_seed = m_seed * 1103515245u + 12345u;
    return (m_seed >> 16) % 100 < static_cast<unsigned>(m_nLoss);
  }
  int Carry(const CZOLKMessage& m, bool portion) {
    if (portion && m_nLoss > 0) {
      if (Lose()) return 0;
      if (!m_pHeld && Lose()) {  // held back behind the next portion
        m_pHeld = std::make_unique<CZOLKFileInfo>(m.Record());
        return 0;
      }
    }
    if (m.Code() == zolk::eFileStartRequest) m_pRx->ProcessFileStartRequest(CZOLKRelFileStartRequest(m.Record()));
    if (m.Code() == zolk::eFilePortion) m_pRx->ProcessFilePortion(CZOLKFileInfo(m.Record()));
    if (m_pHeld && (portion || m.Code() == zolk::eFileSentRequest)) {
      const std::unique_ptr<CZOLKFileInfo> held = std::move(m_pHeld);
      m_pRx->ProcessFilePortion(*held);
    }
    if (m.Code() == zolk::eFileSentRequest) m_pRx->ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(m.Record()));
    return 0;
  }
  int Queue(const CZOLKMessage& m) { return m_answers.Queue(m); }
  void Answers() { m_answers.DeliverTo(*m_pTx); }

  CDrivenTickClock m_clock;
  host::testing::CTemporaryFolder m_root{"quenrix-officefiles"};
  int m_nLoss;
  std::string m_strSaved;
  uint32_t m_seed = 11;
  int m_nStatus = -1;
  std::vector<uint8_t> m_source;
  std::unique_ptr<CZOLKFileInfo> m_pHeld;
  office_testing::CReceiverAnswers m_answers;
  std::unique_ptr<FileXferRx> m_pRx;
  std::unique_ptr<CFileXferTxList> m_pTx;
};

void BM_FileToTheOffice(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  CLossyPair pair(static_cast<int>(state.range(1)));
  pair.WriteSource(size);
  long polls = 0;
  for (auto _ : state) {
    polls = pair.Transfer();
    if (polls < 0) state.SkipWithError("the file did not arrive intact");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  const double link = static_cast<double>(polls) * 0.2;
  state.counters["link_s"] = link;
  state.counters["link_KB/s"] = link > 0 ? static_cast<double>(size) / 1e3 / link : 0;
}
BENCHMARK(BM_FileToTheOffice)
    ->ArgsProduct({{1, 10}, {0, 5, 30}})
    ->ArgNames({"MB", "loss%"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
