// Compression and MD5 throughput on one 64 MiB file (bytes/s), beside zlib's own one-call
// compress2/uncompress and the md5sum program on the same bytes. The file mixes log-like text
// with binary noise; "ratio" is compressed size / input size.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SharedLib/codec/Md5.h"
#include "SharedLib/compression/Compression.h"
#include "host/file/SystemRoot.h"

namespace {

constexpr size_t kFileSize = 64u << 20;

// The bytes the benchmarks share: the plain data and its compressed form in memory, and both as
// input.bin and input.z under root. The constructor aborts the program if the folder or the
// compressed file cannot be made, so no benchmark starts without them.
struct Corpus {
  std::string root;
  std::string data;
  std::string compressed;

  Corpus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenrix-codec-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    host::SetSystemRoot(root);
    data.reserve(kFileSize);
    // The fixed seed gives the same bytes on every run, so ratios and speeds stay comparable; the
    // unsigned arithmetic wraps modulo 2^32.
    uint32_t seed = 1;
    char line[160];
    while (data.size() < kFileSize) {
      seed = seed * 1103515245u + 12345u;
      // The top four bits give 0 to 15, so 12 values in 16 add a text line of at most 65
      // characters and the other four add 64 noise bytes.
      if ((seed >> 28) < 12) {
        const int n =
            std::snprintf(line, sizeof line, "18Dec 21:%02u:%02u.%03u - Navigation: position %u.%03u %u.%03u\r\n",
                          (seed >> 8) % 60, (seed >> 14) % 60, seed % 1000, seed % 900000, (seed >> 3) % 1000,
                          (seed >> 5) % 700000, (seed >> 9) % 1000);
        data.append(line, static_cast<size_t>(n));
      } else {
        for (int i = 0; i < 64; ++i) {
          seed = seed * 1103515245u + 12345u;
          data.push_back(static_cast<char>(seed >> 16));
        }
      }
    }
    // The last append can run up to 64 bytes past the limit; cutting it off makes kFileSize the
    // exact input size that the rates and ratios below divide by or multiply with.
    data.resize(kFileSize);
    // The temporary stream closes at the end of this statement, so its buffer is flushed before
    // CompressFile reads the file.
    std::ofstream(root + "/input.bin", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!CompressFile("\\input.z", "\\input.bin")) std::abort();
    std::ifstream in(root + "/input.z", std::ios::binary);
    compressed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

Corpus& GetCorpus() {
  // Built on the first call, which each benchmark makes ahead of its timed loop, and destroyed at
  // program exit, when the folder is removed.
  static Corpus corpus;
  return corpus;
}

void BM_CompressFile(benchmark::State& state) {
  Corpus& corpus = GetCorpus();
  for (auto _ : state) {
    if (!CompressFile("\\output.z", "\\input.bin")) state.SkipWithError("compression failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["ratio"] = static_cast<double>(corpus.compressed.size()) / kFileSize;
}
BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2InMemory(benchmark::State& state) {
  Corpus& corpus = GetCorpus();
  std::vector<Bytef> out(compressBound(kFileSize));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 reads size as the buffer's capacity and overwrites it with the compressed length,
    // so it is set back before every call.
    size = out.size();
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(corpus.data.data()), kFileSize, Z_DEFAULT_COMPRESSION);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["ratio"] = static_cast<double>(size) / kFileSize;
}
BENCHMARK(BM_ZlibCompress2InMemory)->Unit(benchmark::kMillisecond);

void BM_DecompressFile(benchmark::State& state) {
  // Called only for its side effects: the system root is set and input.z is written before the
  // loop starts.
  GetCorpus();
  for (auto _ : state) {
    if (!DecompressFile("\\output.bin", "\\input.z")) state.SkipWithError("decompression failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_DecompressFile)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressInMemory(benchmark::State& state) {
  Corpus& corpus = GetCorpus();
  std::vector<Bytef> out(kFileSize);
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(corpus.compressed.data()), corpus.compressed.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_ZlibUncompressInMemory)->Unit(benchmark::kMillisecond);

void BM_Md5InMemory(benchmark::State& state) {
  Corpus& corpus = GetCorpus();
  for (auto _ : state) {
    MD5_CTX context;
    Md5Init(&context);
    Md5Update(&context, corpus.data.data(), corpus.data.size());
    Md5Final(&context);
    benchmark::DoNotOptimize(context.m_abDigest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_Md5InMemory)->Unit(benchmark::kMillisecond);

// The md5sum program over the file (process start included, file in the page cache).
void BM_Md5sumProgram(benchmark::State& state) {
  Corpus& corpus = GetCorpus();
  const std::string command = "md5sum " + corpus.root + "/input.bin >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// The hashing happens in a child process, whose CPU time is not charged to this one, so the rate
// has to come from elapsed time.
BENCHMARK(BM_Md5sumProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
