// Registry throughput on a hive in a temporary folder: durable writes (each one a committed,
// synced transaction) and reads, both through an open key handle.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/registry/Registry.h"

namespace {

// A fresh hive for one benchmark run, removed with its folder afterwards.
class CTemporaryHive {
 public:
  CTemporaryHive() {
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/registry_bench.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) m_strFolder = buffer.data();
    host::SetRegistryHivePath(m_strFolder + "/hive.db");
  }
  ~CTemporaryHive() {
    // The hive is closed before the folder that holds its file is deleted.
    host::CloseRegistryHive();
    // Taking an error code keeps remove_all from throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ignored);
  }
  bool IsReady() const { return !m_strFolder.empty(); }

 private:
  // Stays empty when mkdtemp fails, which is what IsReady reports.
  std::string m_strFolder;
};

// Returns null on failure; otherwise the caller closes the key.
HKEY CreateBenchKey() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Bench\\Section", 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

void BM_RegistryDurableWrite(benchmark::State& state) {
  CTemporaryHive hive;
  HKEY key = hive.IsReady() ? CreateBenchKey() : nullptr;
  if (!key) {
    state.SkipWithError("no hive");
    return;
  }
  uint32_t counter = 0;
  for (auto _ : state) {
    if (RegSetValueEx(key, "Value", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&counter), sizeof counter) !=
        ERROR_SUCCESS) {
      state.SkipWithError("write failed");
      break;
    }
    // The next write stores different bytes: 0, then 1, then 2.
    ++counter;
  }
  state.SetItemsProcessed(state.iterations());
  // Runs before the destructor of hive closes the hive itself.
  RegCloseKey(key);
}
// Wall time counts the waits for the disk, which CPU time would leave out.
BENCHMARK(BM_RegistryDurableWrite)->UseRealTime();

void BM_RegistryRead(benchmark::State& state) {
  CTemporaryHive hive;
  HKEY key = hive.IsReady() ? CreateBenchKey() : nullptr;
  const uint32_t stored = 0x12345678;
  // The value is stored once, outside the timed loop, so that only reads are measured.
  if (!key || RegSetValueEx(key, "Value", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&stored), sizeof stored) !=
                  ERROR_SUCCESS) {
    state.SkipWithError("no hive");
    return;
  }
  for (auto _ : state) {
    uint32_t value = 0;
    // Set again on each pass because the query overwrites it with the size of the data.
    DWORD size = sizeof value;
    if (RegQueryValueEx(key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryRead);

}  // namespace
