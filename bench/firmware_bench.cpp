// The firmware upgrade's two costs. Reading and checking a 4 MB S-record file (records of 128
// data bytes), as the upgrade does before it sends anything: the goal is under 100 ms. An upgrade
// of a 1 MB application image against the emulated boot monitor in simulated time, from the first
// periodic step to the download done: the goal is under 2 s of CPU.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devices/can/CANStack.h"
#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/firmware/UpgradeFirmwareFileReader.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/EmulatedBootMonitor.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/SRecordFixture.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

constexpr uint32_t kBase = 0x00100000;

// A system root of its own holding "\image.s": `size` bytes of image in records of 128.
class CImageFile {
 public:
  explicit CImageFile(size_t size) : m_savedRoot(host::GetSystemRoot()) {
    host::SetSystemRoot(m_folder.Path());
    const std::vector<uint8_t> image = testing_firmware::MakeImage(size);
    std::ofstream out(m_folder.File("image.s"), std::ios::binary);
    out << "S00600004844521B\r\n";
    for (size_t offset = 0; offset < image.size(); offset += 128) {
      const auto first = image.begin() + static_cast<std::ptrdiff_t>(offset);
      const std::vector<uint8_t> data(
          first, first + static_cast<std::ptrdiff_t>(std::min<size_t>(128, image.size() - offset)));
      out << testing_firmware::MakeS3Line(kBase + static_cast<uint32_t>(offset), data) << "\r\n";
    }
    out << "S70500100000EA\r\n";
  }
  ~CImageFile() { host::SetSystemRoot(m_savedRoot); }
  uintmax_t FileSize() const { return std::filesystem::file_size(m_folder.File("image.s")); }

 private:
  host::testing::CTemporaryFolder m_folder;
  std::string m_savedRoot;
};

void BM_ReadAndCheck4MBFile(benchmark::State& state) {
  CImageFile file(4u << 20 >> 1);  // 2 MB of data make a file of about 4.2 MB
  for (auto _ : state) {
    CUpgradeFirmwareFileReader reader;
    if (!reader.Open("\\image.s")) std::abort();
    SRecord record;
    size_t records = 0;
    while (reader.ReadRecord(record, 128)) ++records;
    if (reader.m_bError) std::abort();
    benchmark::DoNotOptimize(records);
  }
  state.counters["file_MB"] = static_cast<double>(file.FileSize()) / 1e6;
}
BENCHMARK(BM_ReadAndCheck4MBFile)->Unit(benchmark::kMillisecond);

void BM_Upgrade1MBImage(benchmark::State& state) {
  CImageFile file(1u << 20);
  CDeviceTexts texts;
  for (auto _ : state) {
    testing_can::CJ1939TestBench bus;
    testing_firmware::CEmulatedBootMonitor monitor(40);
    std::unique_ptr<CLindoveFirmwareUpgradeProtocol> handler;
    auto stack = std::make_shared<CCAN_Stack>(bus.m_pRouter, [&handler](const CCANFrame& frame) {
      if (handler) handler->OnCANFrame(frame, frame.time);
    });
    const CDeviceHandlerConnectionInfo target(30, CSoftwareVersionPair{}, 40, "Device", 2, false, 0);
    handler = std::make_unique<CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>>(
        std::make_shared<const CFirmwareUpgradeRequest>("\\image.s", target, false), stack, 5000, false);
    std::vector<CCANFrame> answers;
    bool finished = false;
    while (!finished) {
      bus.m_clock.Advance(10);
      finished = handler->ProcessPeriodic(bus.m_clock.Now());
      for (const CCANFrame& answer : std::exchange(answers, {})) bus.Receive(answer);
      for (const CCANFrame& frame : bus.TakeSent()) {
        for (const CCANFrame& answer : monitor.OnFrame(frame)) answers.push_back(answer);
      }
    }
    if (handler->GetStatus() != eUpgradeSucceeded || monitor.m_uRecords != (1u << 20) / 128) std::abort();
    handler.reset();
  }
}
BENCHMARK(BM_Upgrade1MBImage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
