/*
 * Measures how much memory a file's load leaves allocated, by reading the byte count before the
 * load request and again after the loader's closing events. Run finds the file, chooses the
 * linework or design measurement by its extension and formats the figure. Both measurements share
 * WaitForLoad, which gathers the loader's events under one overall deadline. A count of -1 stands
 * for every failure after a file was found.
 */
#include "Kavren/app/MemoryTester.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Kavren/app/KavrenLog.h"
#include "ShellLib/CountingAllocator.h"
#include "host/file/FindFile.h"
#include "host/kernel/Tick.h"

namespace kavren {

namespace {

// Drops the separator too: "\\Designs\\*.jxl" gives "\\Designs". A bare name gives an empty
// folder.
std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

std::string UpperExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

// An empty function falls back to the counting allocator's total; the tests pass their own
// counter.
CMemoryTester::CMemoryTester(CMemoryTestLoader& loader, CByteCount allocatedBytes, DWORD loadTimeoutMs)
    : m_loader(loader),
      m_allocatedBytes(allocatedBytes ? std::move(allocatedBytes) : CByteCount(&GetAllocatedBytes)),
      m_dwLoadTimeoutMs(loadTimeoutMs) {}

std::string CMemoryTester::FindMatchingFile(const std::string& argument) {
  WIN32_FIND_DATA found{};
  HANDLE search = FindFirstFile(argument.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string();
  std::string name;
  do {
    // A wildcard can match folders as well; they are passed over until a plain file turns up.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      name = found.cFileName;
      break;
    }
  } while (FindNextFile(search, &found));
  FindClose(search);
  if (name.empty()) return name;
  const std::string folder = FolderOf(argument);
  // The search reports only the bare name, so the argument's folder is put back in front.
  return folder.empty() ? name : folder + "\\" + name;
}

std::string CMemoryTester::Run(const std::string& argument) {
  const std::string path = FindMatchingFile(argument);
  if (path.empty()) {
    KavrenLog(eTraceInfo, "Memory test: no file matches %s", argument.c_str());
    return "-1\n";
  }
  KavrenLog(eTraceInfo, "Memory test: loading %s", path.c_str());
  const int required = UpperExtension(path) == ".JXL" ? MeasureLinework(path) : MeasureDesign(FolderOf(argument), path);
  char text[96];
  std::snprintf(text, sizeof(text), "Required: %d\nAvailable: %d\n", required, kAvailableBytes);
  return text;
}

int CMemoryTester::MeasureLinework(const std::string& path) {
  // Must be read before the request, as the load may start allocating at once.
  const uint32_t before = m_allocatedBytes();
  m_loader.RequestLoad(path, kLineworkFileKind);
  SMemoryTestEvent finished, engine;
  if (!WaitForLoad(false, &finished, &engine) || finished.m_nLoadResult != 0) return -1;
  // Signed: a load that freed more than it took still counts the floor.
  const int64_t grown = static_cast<int32_t>(m_allocatedBytes() - before);
  // Growth of 50000 gives 54096; growth of -30000 gives -26096, which is raised to 4096.
  return static_cast<int>(std::max<int64_t>(grown + kLineworkFloor, kLineworkFloor));
}

int CMemoryTester::MeasureDesign(const std::string& folder, const std::string& path) {
  // Checked before anything is loaded, so a file of another type never reaches RequestLoad.
  if (m_loader.GetFileType(folder, path) != kDesignFileType) {
    KavrenLog(eTraceInfo, "Memory test: %s is not a design", path.c_str());
    return -1;
  }
  const uint32_t before = m_allocatedBytes();
  m_loader.RequestLoad(path, kDesignFileType);
  SMemoryTestEvent finished, engine;
  if (!WaitForLoad(true, &finished, &engine)) return -1;
  // The load result is tested first: after a failed load the wait returns true with engine still
  // at its defaults.
  if (finished.m_nLoadResult != 0 || !engine.m_bDesignValid || engine.m_nEntityCount == 0) return -1;
  // The unsigned difference stays right if the counter wraps past 2^32. No floor is added here,
  // unlike linework.
  return static_cast<int>(static_cast<int32_t>(m_allocatedBytes() - before));
}

// True means the load has ended, not that it succeeded; callers must still check m_nLoadResult.
// False means only the time-out.
bool CMemoryTester::WaitForLoad(bool needEngine, SMemoryTestEvent* finished, SMemoryTestEvent* engine) {
  const DWORD start = ::GetTickCount();
  bool haveFinished = false, haveEngine = false;
  for (;;) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= m_dwLoadTimeoutMs) {
      KavrenLog(eTraceError, "Memory test: the design loader gave no answer within %u ms",
                static_cast<unsigned>(m_dwLoadTimeoutMs));
      return false;
    }
    SMemoryTestEvent event;
    // Waits only for what is left of the limit, so several events cannot stretch it; a wait
    // without an event goes back to the deadline check.
    if (!m_loader.WaitForEvent(m_dwLoadTimeoutMs - elapsed, &event)) continue;
    if (event.m_kind == SMemoryTestEvent::eLoadFinished) {
      *finished = event;
      haveFinished = true;
      // A failed load publishes no navigation engine: its result ends the wait.
      if (event.m_nLoadResult != 0) {
        KavrenLog(eTraceInfo, "Memory test: the load failed with %d", event.m_nLoadResult);
        return true;
      }
    } else {
      *engine = event;
      haveEngine = true;
    }
    // The two events may come in either order, so both flags are tested after each one.
    if (haveFinished && (haveEngine || !needEngine)) return true;
  }
}

}  // namespace kavren
