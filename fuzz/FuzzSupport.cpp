// The set-up every fuzz target shares: a temporary system root, seed writing and the self-test.

#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceSink.h"
#include "host/file/SystemRoot.h"
#include "host/kernel/HostLog.h"
#include "host/testing/TemporaryFolder.h"

namespace fuzz {
namespace {

std::string g_root;  // the temporary system root, removed at exit

void RemoveRoot() {
  std::error_code ignored;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ignored);
}

// Inputs write files and registry values at thousands a second: in memory (/dev/shm) they cost
// no disk writes and no waits for the disk. $TMPDIR, when set, is used as it says.
std::filesystem::path TemporaryBase() {
  std::error_code error;
  if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::string MakeTemporaryFolder(const char* stem) {
  std::string folder = host::testing::MakeTemporaryFolder(stem, TemporaryBase().string());
  if (folder.empty()) {
    std::perror("fuzz: cannot make a temporary folder");
    std::exit(2);
  }
  return folder;
}

// Readers trace (and the host layer logs) what they skip; at millions of inputs a second that is
// noise, so the lines are dropped unless QUENRIX_FUZZ_TRACE=1 asks for them.
void DropTraceLine(const TraceHandle&, TraceLineBuffer&) {}
void DropHostLine(void*, host::ELogLevel, const char*) {}

void SetUpRoot() {
  g_root = MakeTemporaryFolder("quenrix-fuzz");
  host::SetSystemRoot(g_root);
  std::atexit(RemoveRoot);
}

}  // namespace

void CSeedWriter::Add(std::string_view name, const void* data, size_t size) {
  const std::string path = m_folder + "/" + std::string(name);
  for (const std::string& existing : m_paths) {
    if (existing == path) {
      std::fprintf(stderr, "fuzz: seed %.*s given twice\n", static_cast<int>(name.size()), name.data());
      std::exit(2);
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write seed %s\n", path.c_str());
    std::exit(2);
  }
  m_paths.push_back(path);
}

void CSeedWriter::AddFile(std::string_view name, const std::string& hostPath) {
  const std::vector<uint8_t> bytes = ReadWholeFile(hostPath);
  Add(name, bytes);
}

std::string ScratchFolder(std::string_view name) {
  const std::filesystem::path folder = std::filesystem::path(g_root) / "scratch" / std::string(name);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::vector<uint8_t> ReadWholeFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz: cannot read %s\n", hostPath.c_str());
    std::exit(2);
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// QUENRIX_FUZZ_MUTATIONS=<n> (set by ctest for the targets that ask for it): the self-test also
// runs n copies of each seed changed at random from a fixed start, so that every run of the test
// tries the same inputs.
long SelfTestMutations() {
  const char* text = std::getenv("QUENRIX_FUZZ_MUTATIONS");
  return text ? std::strtol(text, nullptr, 10) : 0;
}

void RunMutations(const std::vector<uint8_t>& seed, long count, size_t seedNumber) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(seedNumber));
  for (long i = 0; i < count; ++i) {
    std::vector<uint8_t> input = seed;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int c = 0; c < changes; ++c) {
      const size_t at = input.empty() ? 0 : random() % input.size();
      switch (random() % 5) {
        case 0:  // a flipped bit
          if (!input.empty()) input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:  // a byte of an edge value
          if (!input.empty()) input[at] = static_cast<uint8_t>((random() % 2) ? 0xFF : 0x00);
          break;
        case 2:  // a 32-bit field of an edge value
          for (size_t k = 0; k < 4 && at + k < input.size(); ++k) input[at + k] = (random() % 2) ? 0xFF : 0x00;
          break;
        case 3:  // cut short
          input.resize(at);
          break;
        default:  // a random byte
          if (!input.empty()) input[at] = static_cast<uint8_t>(random());
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::SetUpRoot();
  if (const char* trace = std::getenv("QUENRIX_FUZZ_TRACE"); !trace || *trace != '1') {
    SetTraceSink(fuzz::DropTraceLine);
    host::SetLogSink(fuzz::DropHostLine, nullptr);
  }

  if (const char* folder = std::getenv("QUENRIX_FUZZ_SEEDS"); folder && *folder) {
    std::filesystem::create_directories(folder);
    fuzz::CSeedWriter seeds(folder);
    QuenrixFuzzSeeds(seeds);
    std::printf("fuzz: %zu seeds written to %s\n", seeds.Paths().size(), folder);
    std::exit(0);
  }

  if (const char* selfTest = std::getenv("QUENRIX_FUZZ_SELF_TEST"); selfTest && *selfTest == '1') {
    const std::string folder = fuzz::MakeTemporaryFolder("quenrix-fuzz-seeds");
    size_t count = 0;
    {
      fuzz::CSeedWriter seeds(folder);
      QuenrixFuzzSeeds(seeds);
      const long mutations = fuzz::SelfTestMutations();
      for (const std::string& path : seeds.Paths()) {
        const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(path);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
        fuzz::RunMutations(bytes, mutations, count);
      }
    }
    // The empty input too: every reader meets it.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (count == 0) {
      std::fprintf(stderr, "fuzz: the target makes no seeds\n");
      std::exit(1);
    }
    std::printf("fuzz: %zu seeds and the empty input ran through the target\n", count);
    std::exit(0);
  }
  return 0;
}
