// The language list of "Select Language": a languages folder of 20 packages (each a zip of its
// manifest and the program's own resource bundle) read by the package reader and sorted, as the
// dialog does when it opens. Goal: under 100 ms.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/dialogs/units/SelectLanguageDialog.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/SystemRoot.h"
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

void BM_ListTwentyLanguagePackages(benchmark::State& state) {
  host::testing::CTemporaryFolder root("languages-bench");
  const std::string savedSystem = host::GetSystemRoot();
  const std::string savedRoot = GetRootFolder();
  host::SetSystemRoot(root.Path());
  SetRootFolder("\\Card");
  std::filesystem::create_directories(root.File("Card/Languages"));
  std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
  const std::string bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < 20; ++i)
    WritePackage(root.File("Card/Languages/Language" + std::to_string(i) + ".zip"), "Language " + std::to_string(i),
                 bundle);
  size_t listed = 0;
  for (auto _ : state) {
    listed = units::ListLanguagePackages(units::GetLanguagesFolder()).size();
    benchmark::DoNotOptimize(listed);
  }
  if (listed != 20) state.SkipWithError("not every package was listed");
  state.counters["bundle_bytes"] = static_cast<double>(bundle.size());
  SetRootFolder(savedRoot);
  host::SetSystemRoot(savedSystem);
}
BENCHMARK(BM_ListTwentyLanguagePackages)->Unit(benchmark::kMillisecond);

}  // namespace
