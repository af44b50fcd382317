/*
 * Estimates how much memory a design file needs by really loading it through the registered
 * readers and measuring how far the allocator's byte count grows, then releasing it again. The
 * text function resolves the path, picks an estimator by extension and formats the answer, which
 * the last function prints to standard output. Inside, 0 stands for "no estimate"; the text shows
 * it as -1. Readers must be registered beforehand, or every found file gets that answer.
 */
#include "Kelvor/app/DesignMemoryEstimate.h"

#include <atomic>
#include <cstdio>

#include "ShellLib/CountingAllocator.h"
#include "host/file/FindFile.h"

namespace {

// Not owned: whoever registers the readers must keep them alive while an estimate may run. The
// atomic covers the pointer, not the object's lifetime.
std::atomic<CDesignMemoryReaders*> g_pReaders{nullptr};

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Compares exactly, so callers pass upper-cased text and an upper-case suffix. The length test
// must come first, or the subtraction would wrap for short texts.
bool EndsWith(const std::string& text, const char* suffix) {
  const std::string tail = suffix;
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The growth of the count since `before`, or the minimum when it did not grow.
uint32_t Growth(uint32_t before, uint32_t after) { return after > before ? after - before : kMinimumDesignMemory; }

// Kind 7 and negative kinds get no estimate.
bool IsEstimatedDesignKind(int kind) { return (kind >= 0 && kind <= 6) || kind == 8; }

}  // namespace

void SetDesignMemoryReaders(CDesignMemoryReaders* readers) { g_pReaders.store(readers); }
CDesignMemoryReaders* GetDesignMemoryReaders() { return g_pReaders.load(); }

// The second count is read while the drawing is still loaded; after the reset the growth would be
// gone. A count going from 1000 to 51000 gives 50000. The count is program-wide, so allocations
// made elsewhere meanwhile are included.
uint32_t EstimateDxfMemory(const std::string& path, int distanceUnits, CDesignMemoryReaders* readers) {
  if (!readers) return 0;
  const uint32_t before = GetAllocatedBytes();
  std::unique_ptr<CDesignMemoryReaders::CLoaded> loaded = EndsWith(UpperCase(path), ".AVOID.DXF")
                                                              ? readers->ReadAvoidanceDrawing(path, distanceUnits)
                                                              : readers->ReadDrawing(path, distanceUnits);
  if (!loaded) return 0;
  const uint32_t after = GetAllocatedBytes();
  loaded.reset();
  return Growth(before, after);
}

uint32_t EstimateLineworkMemory(const std::string& path, CDesignMemoryReaders* readers) {
  if (EndsWith(UpperCase(path), ".AVOID.JXL")) return EstimateAvoidanceLineworkMemory(path, readers);
  if (!readers) return 0;
  const uint32_t before = GetAllocatedBytes();
  std::unique_ptr<CDesignMemoryReaders::CLoaded> loaded = readers->ReadLinework(path);
  if (!loaded) return 0;
  const uint32_t after = GetAllocatedBytes();
  loaded.reset();
  return Growth(before, after);
}

uint32_t EstimateAvoidanceLineworkMemory(const std::string& path, CDesignMemoryReaders* readers) {
  if (!readers) return 0;
  const uint32_t before = GetAllocatedBytes();
  std::unique_ptr<CDesignMemoryReaders::CLoaded> loaded = readers->ReadAvoidanceLinework(path);
  if (!loaded) return 0;
  // Unlike the other estimators this one adds the minimum to whatever it measured.
  const uint32_t result = GetAllocatedBytes() - before + kMinimumDesignMemory;
  loaded.reset();
  return result;
}

uint32_t EstimateDesignModelMemory(const std::string& path, CDesignMemoryReaders* readers) {
  if (!readers) return 0;
  const size_t slash = path.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int kind = readers->ResolveDesignKind(folder, name);
  if (!IsEstimatedDesignKind(kind)) return 0;
  // Taken after the kind is resolved, so that memory used by the lookup stays out of the
  // measurement.
  const uint32_t before = GetAllocatedBytes();
  std::unique_ptr<CDesignMemoryReaders::CLoaded> loaded = readers->LoadDesignModel(kind, path);
  if (!loaded) return 0;
  const uint32_t after = GetAllocatedBytes();
  loaded.reset();
  return Growth(before, after);
}

// No match gives the single line "-1"; a match that cannot be estimated gives "Required: -1" and
// still the available amount.
std::string EstimateDesignMemoryText(const std::string& path, int distanceUnits, CDesignMemoryReaders* readers) {
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "-1\n";
  FindClose(search);

  // A pattern resolves to its first match.
  const size_t slash = path.find_last_of('\\');
  // The search returns a bare name, so the folder is put back in front: "\Jobs\*.dxf" matching
  // "pad.dxf" becomes "\Jobs\pad.dxf".
  const std::string file = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found.cFileName;
  // Takes the last dot, so "a.avoid.dxf" counts as ".DXF" and the avoidance variant is told apart
  // further down.
  const size_t dot = file.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : UpperCase(file.substr(dot));

  uint32_t required;
  if (extension == ".DXF") {
    required = EstimateDxfMemory(file, distanceUnits, readers);
  } else if (extension == ".JXL") {
    required = EstimateLineworkMemory(file, readers);
  } else {
    required = EstimateDesignModelMemory(file, readers);
  }
  // Large enough: the fixed text and two numbers of up to 11 characters need 46 bytes with the
  // terminator.
  char answer[64];
  std::snprintf(answer, sizeof answer, "Required: %d\nAvailable: %d\n",
                required != 0 ? static_cast<int>(required) : -1, static_cast<int>(kAvailableDesignMemory));
  return answer;
}

void EstimateDesignMemory(const std::string& path, int distanceUnits) {
  const std::string answer = EstimateDesignMemoryText(path, distanceUnits, GetDesignMemoryReaders());
  std::fputs(answer.c_str(), stdout);
  // Pushes the answer out at once, even when standard output is a pipe and therefore buffered.
  std::fflush(stdout);
}
