#pragma once
// What every fuzz target shares.
//
// A target is one file, fuzz/<name>_fuzz.cpp, that defines two functions:
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
//     feeds one input to the reader it exercises; it must not crash, leak or hang on any input.
//   void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds);
//     makes the seed inputs with the system's own writers, so that the seeds follow the formats
//     as the system writes them.
//
// FuzzSupport.cpp, linked into every target, points the system root at a fresh temporary folder
// before the first input and answers two environment variables:
//   QUENRIX_FUZZ_SEEDS=<folder>  writes the seeds into <folder> and exits;
//   QUENRIX_FUZZ_SELF_TEST=1     writes the seeds into a temporary folder, runs every one through
//                                the target once and exits (what ctest runs as fuzz.<name>);
//   QUENRIX_FUZZ_TRACE=1         keeps the trace lines and host log lines, which are otherwise
//                                dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class CSeedWriter {
 public:
  explicit CSeedWriter(std::string folder) : m_folder(std::move(folder)) {}

  // One seed file named `name` in the seed folder; a name given twice is an error in the target.
  void Add(std::string_view name, const void* data, size_t size);
  void Add(std::string_view name, const std::vector<uint8_t>& bytes) { Add(name, bytes.data(), bytes.size()); }
  void Add(std::string_view name, std::string_view text) { Add(name, text.data(), text.size()); }
  // A seed copied from a file the system's writer has already written.
  void AddFile(std::string_view name, const std::string& hostPath);

  const std::string& Folder() const { return m_folder; }
  const std::vector<std::string>& Paths() const { return m_paths; }

 private:
  std::string m_folder;
  std::vector<std::string> m_paths;
};

// A fresh folder below the target's temporary system root, for a target or seed maker that
// needs somewhere to write files (the folder is emptied on every call with the same name).
std::string ScratchFolder(std::string_view name);

// The whole of a host file, for seed makers that let a writer make a file.
std::vector<uint8_t> ReadWholeFile(const std::string& hostPath);

}  // namespace fuzz

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
