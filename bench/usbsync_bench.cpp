// The USB synchronisation on a temporary folder standing in for the drive.
//
// CopyToUSBNothingChanged/10000 and /50000: the copy to the drive over 10,000 (50,000) files in
// 1,000 (5,000) folders that the drive's machine folder already holds unchanged: both scans, the
// marks with a compare of every file pair, and the list; nothing is copied. Goals: under 300 ms
// and under 2 s.
// CopyEntries1GB, SystemCp1GB and SystemCpSync1GB: one 1 GB file copied to the drive through the
// jobs' copy (written whole to the disk, then renamed into place), by cp, and by cp with a sync of
// the copy. Goal: within 1.5x of cp.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/USBSyncOperations.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

class CBenchRoot {
 public:
  CBenchRoot() : m_Folder("quenrix-usbbench"), m_strSaved(host::GetSystemRoot()) {
    host::SetSystemRoot(m_Folder.Path());
    // The progress texts, as the program has them.
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({{164, "Scanning:\n%1"},
                                                                  {165, "(%2!d! of %3!d!) Copying:\n%1"},
                                                                  {166, "(%2!d! of %3!d!) Deleting:\n%1"},
                                                                  {168, "(%2!d! of %3!d!) Creating:\n%1"}}));
  }
  ~CBenchRoot() {
    host::SetCurrentResourceModule(nullptr);
    host::SetSystemRoot(m_strSaved);
  }
  std::string Host(const std::string& relative) const { return m_Folder.Path() + "/" + relative; }

 private:
  host::testing::CTemporaryFolder m_Folder;
  std::string m_strSaved;
};

USBDataSync::CUSBSyncServices Services() {
  USBDataSync::CUSBSyncServices services;
  services.m_fnControlBoxRoot = [] { return std::string("\\Box"); };
  services.m_fnDriveRoot = [] { return std::string("\\Box\\_Storage Card"); };
  services.m_fnMachineName = [] { return std::string("Dozer 1"); };
  services.m_fnHasSpace = [](const std::string&, uint64_t) { return true; };
  services.m_fnLoadedDesignFile = [] { return std::string(); };
  services.m_fnRollLog = [] {};
  return services;
}

void BM_CopyToUSBNothingChanged(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  CBenchRoot root;
  const std::string machine = "Box/_Storage Card/Site Machine Data/Dozer 1";
  for (int i = 0; i < files; ++i) {
    const std::string relative = "Designs/Site " + std::to_string(i / 10) + "/file " + std::to_string(i % 10) + ".yvq";
    for (const std::string& side : {std::string("Box/"), machine + "/"}) {
      std::filesystem::create_directories(std::filesystem::path(root.Host(side + relative)).parent_path());
      std::ofstream(root.Host(side + relative)) << "design " << i;
      std::filesystem::last_write_time(
          root.Host(side + relative),
          std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1700000000))));
    }
  }
  USBDataSync::CUSBDataSyncThread engine(nullptr, Services());
  for (auto _ : state) {
    USBDataSync::CUSBJob job(std::make_shared<const USBDataSync::CUSBMessage>(USBDataSync::eCopyToUSB, std::string()));
    if (engine.CopyToUSB(job) != USBDataSync::eTransferComplete) state.SkipWithError("the copy failed");
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_CopyToUSBNothingChanged)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr size_t kBigSize = size_t{1} << 30;

void MakeBigFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, 'x');
  for (size_t written = 0; written < kBigSize; written += block.size()) {
    block[written % 997] = static_cast<char>(written);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

void BM_CopyEntries1GB(benchmark::State& state) {
  CBenchRoot root;
  MakeBigFile(root.Host("Box/big.zxq"));
  std::filesystem::create_directories(root.Host("Drive"));
  USBDataSync::CUSBJob job(std::make_shared<const USBDataSync::CUSBMessage>(USBDataSync::eCopyToUSB, std::string()));
  USBDataSync::CSyncInventory inventory;
  USBDataSync::ScanFolder(job, "\\Box", {}, inventory, false,
                          USBDataSync::eFlagToUSB | USBDataSync::eFlagReplaceViaTemporary);
  for (auto _ : state) {
    int done = 0;
    if (USBDataSync::CopyEntries(job, done, 1, "\\Box", "\\Drive", inventory, USBDataSync::eFlagToUSB) != 0)
      state.SkipWithError("the copy failed");
    state.PauseTiming();
    std::filesystem::remove(root.Host("Drive/big.zxq"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_CopyEntries1GB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SystemCp1GB(benchmark::State& state) {
  CBenchRoot root;
  MakeBigFile(root.Host("Box/big.zxq"));
  std::filesystem::create_directories(root.Host("Drive"));
  const std::string command = "cp '" + root.Host("Box/big.zxq") + "' '" + root.Host("Drive/big.zxq") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    std::filesystem::remove(root.Host("Drive/big.zxq"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_SystemCp1GB)->Unit(benchmark::kMillisecond)->Iterations(3);

// cp followed by a sync of the copy: the jobs' copy puts the file on the disk before it takes its
// final name, so that a drive pulled afterwards holds it whole.
void BM_SystemCpSync1GB(benchmark::State& state) {
  CBenchRoot root;
  MakeBigFile(root.Host("Box/big.zxq"));
  std::filesystem::create_directories(root.Host("Drive"));
  const std::string target = root.Host("Drive/big.zxq");
  const std::string command = "cp '" + root.Host("Box/big.zxq") + "' '" + target + "' && sync '" + target + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_SystemCpSync1GB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
