// The entry point of a fuzz target built without libFuzzer (the GCC build): it runs the target
// once over each file named on the command line, or over each file in a named folder, so that
// the targets build and their seeds run in every configuration.

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void RunFile(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(path.string());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (path.string().starts_with("-")) continue;  // libFuzzer's flags mean nothing here
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
          RunFile(entry.path());
          ++count;
        }
      }
    } else {
      RunFile(path);
      ++count;
    }
  }
  std::printf("fuzz: %zu inputs ran (built without libFuzzer: no fuzzing, only the inputs given)\n", count);
  return 0;
}
