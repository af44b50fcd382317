// The grade program's resident memory on the training dozer with a surface of about 1,000,000
// triangles as its design (the surface benchmark's, a Delaunay triangulation of 500,000 random
// points on a 2 km square, made by bench/make-surfaces.py). The benchmark starts the program
// headless (-simdozer) on a data root of its own that holds the surface as a design, names the
// design to start on through QUENRIX_TRAINING_DESIGN, waits for the log line of the loaded design,
// lets the program run on for five seconds (the training machine stands where it starts, and
// every guidance cycle locates it on the surface) and reads its resident set from /proc:
// "rss_mb" the largest sample then, "peak_rss_mb" the high-water mark of the whole run, with the
// program on the sample site's plane, its start on an empty data root, as the yardstick.
// Goal: under 96 MB with the surface.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The surface file, made once into the surface benchmark's folder.
std::string SurfaceFile() {
  const std::string folder = QUENRIX_BENCH_DATA_DIR;
  if (!fs::exists(folder + "/tiles/1X0X0.ZRV")) {
    const std::string command =
        "/usr/bin/python3 " + std::string(QUENRIX_SOURCE_DIR) + "/bench/make-surfaces.py " + folder;
    if (std::system(command.c_str()) != 0) return {};
  }
  return folder + "/surface.tin";
}

// A /proc/PID/status value in kB ("VmRSS", "VmHWM"); -1 when the process is gone.
long StatusKilobytes(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the program on a fresh data root, with the surface as its design or (million false) on
// the training sample site, the program's own start on an empty root.
void ProgramRSS(benchmark::State& state, bool million) {
  const std::string surface = million ? SurfaceFile() : std::string();
  if (million && (surface.empty() || !fs::exists(surface))) {
    state.SkipWithError("the surface could not be made");
    return;
  }
  const std::string root = QUENRIX_RSS_ROOT_DIR;
  const std::string log = root + "/program.log";
  // The file the log line of the loaded design ends in.
  const std::string design = million ? "million.VQY" : "sample-plane.YVQ";
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root + "/Kelvor/Million");
    if (million) {
      // A link where the file system allows, not a copy: the surface is about 36 MB.
      fs::create_hard_link(surface, root + "/Kelvor/Million/million.VQY", ignored);
      if (ignored) fs::copy_file(surface, root + "/Kelvor/Million/million.VQY");
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      setenv("QUENRIX_ROOT", root.c_str(), 1);
      setenv("QUENRIX_PRESENTER", "headless", 1);
      setenv("QUENRIX_LIBDIR", QUENRIX_PROGRAM_LIBDIR, 1);
      if (million) setenv("QUENRIX_TRAINING_DESIGN", "\\Kelvor\\Million\\million.VQY", 1);
      execl(QUENRIX_PROGRAM, QUENRIX_PROGRAM, "-simdozer", static_cast<char*>(nullptr));
      _exit(127);
    }
    bool loaded = false, failed = false;
    while (!loaded && !failed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::string text = ReadAll(log);
      const size_t line = text.find("Design file loaded: ");
      loaded = line != std::string::npos &&
               text.compare(text.find_first_of("\r\n", line) - design.size(), design.size(), design) == 0;
      failed = text.find("FAILED to load") != std::string::npos || StatusKilobytes(pid, "VmRSS") < 0 ||
               std::chrono::steady_clock::now() - started > std::chrono::minutes(5);
    }
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Guidance runs on the loaded surface for a while, so that what it makes on first use counts.
    long rss = 0;
    for (int i = 0; i < 25 && loaded; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rss = std::max(rss, StatusKilobytes(pid, "VmRSS"));
    }
    const long peak = StatusKilobytes(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (!loaded) {
      state.SkipWithError("the program did not load the design (its log: bench-rss-root/program.log)");
      return;
    }
    state.counters["load_s"] = loadSeconds;
    state.counters["rss_mb"] = static_cast<double>(rss) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024;
  }
  fs::remove_all(root);
}

void BM_ProgramRSS_MillionTriangleDesign(benchmark::State& state) { ProgramRSS(state, true); }
BENCHMARK(BM_ProgramRSS_MillionTriangleDesign)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The yardstick: the same program on the sample site's plane.
void BM_ProgramRSS_SampleSitePlane(benchmark::State& state) { ProgramRSS(state, false); }
BENCHMARK(BM_ProgramRSS_SampleSitePlane)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
