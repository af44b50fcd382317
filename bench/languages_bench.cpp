// The language list of "Select Language": a languages folder of 20 packages (each a zip of its
// manifest and the program's own resource bundle) read by the package reader and sorted, as the
// dialog does when it opens. Goal: under 100 ms. Beside it, the same folder with every package's
// bundle read and parsed whole, as the list once did to learn each name.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SharedLib/platform/Folders.h"
#include "ShellLib/dialogs/SelectLanguageDialog.h"
#include "host/file/SystemRoot.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/TemporaryFolder.h"

namespace {

void WritePackage(const std::string& path, const std::string& name, const std::string& bundle) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  const std::string manifest = "<languagePackage name=\"" + name + "\" code=\"xx\" bundle=\"xx.qrb\" version=\"1\"/>";
  for (const auto& [entry, data] :
       {std::pair<std::string, const std::string*>{"manifest.xml", &manifest}, {"xx.qrb", &bundle}}) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// A languages folder of 20 packages below a temporary system root, for one benchmark.
class CTwentyPackages {
 public:
  CTwentyPackages()
      : m_root("languages-bench"), m_strSavedSystem(host::GetSystemRoot()), m_strSavedRoot(GetRootFolder()) {
    host::SetSystemRoot(m_root.Path());
    SetRootFolder("\\Card");
    std::filesystem::create_directories(m_root.File("Card/Languages"));
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    m_strBundle.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (int i = 0; i < 20; ++i)
      WritePackage(m_root.File("Card/Languages/Language" + std::to_string(i) + ".zip"), "Language " + std::to_string(i),
                   m_strBundle);
  }
  ~CTwentyPackages() {
    SetRootFolder(m_strSavedRoot);
    host::SetSystemRoot(m_strSavedSystem);
  }
  size_t BundleBytes() const { return m_strBundle.size(); }
  std::string File(int i) const { return m_root.File("Card/Languages/Language" + std::to_string(i) + ".zip"); }

 private:
  host::testing::CTemporaryFolder m_root;
  std::string m_strSavedSystem;
  std::string m_strSavedRoot;
  std::string m_strBundle;
};

void BM_ListTwentyLanguagePackages(benchmark::State& state) {
  CTwentyPackages packages;
  size_t listed = 0;
  for (auto _ : state) {
    listed = units::ListLanguagePackages(units::GetLanguagesFolder()).size();
    benchmark::DoNotOptimize(listed);
  }
  if (listed != 20) state.SkipWithError("not every package was listed");
  state.counters["bundle_bytes"] = static_cast<double>(packages.BundleBytes());
}
BENCHMARK(BM_ListTwentyLanguagePackages)->Unit(benchmark::kMillisecond);

void BM_LoadTwentyLanguagePackagesWhole(benchmark::State& state) {
  CTwentyPackages packages;
  size_t loaded = 0;
  for (auto _ : state) {
    loaded = 0;
    for (int i = 0; i < 20; ++i) loaded += host::LoadLanguagePackage(packages.File(i).c_str()) != nullptr;
    benchmark::DoNotOptimize(loaded);
  }
  if (loaded != 20) state.SkipWithError("not every package was loaded");
}
BENCHMARK(BM_LoadTwentyLanguagePackagesWhole)->Unit(benchmark::kMillisecond);

}  // namespace
