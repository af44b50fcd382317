#include "ShellLib/MemoryCheckThread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

struct CConstructionTime {
  static constexpr const char* kName = "ConstructionTime";
};
struct CLockTime {
  static constexpr const char* kName = "LockTime";
};
struct CLoopTime {
  static constexpr const char* kName = "LoopTime";
};
struct CUnLockTime {
  static constexpr const char* kName = "UnLockTime";
};

// A timing between two counter readings, named by its tag.
template <class Tag>
struct CPerfMetricsType {
  LONGLONG m_llStart = 0;
  LONGLONG m_llEnd = 0;
  std::string Format(LONGLONG perMs) const {
    const double ms = perMs > 0 ? static_cast<double>(m_llEnd - m_llStart) / static_cast<double>(perMs) : 0.0;
    return ::Format("%lf ms : %s", ms, Tag::kName);
  }
};

}  // namespace

bool CMemoryCheckThread::CPlatform::ReadMemory(SMemoryFigures* figures) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return false;
  figures->m_ullVirtualAvailable = status.ullAvailVirtual;
  figures->m_ullVirtualTotal = status.ullTotalVirtual;
  figures->m_ullPhysicalAvailable = status.ullAvailPhys;
  figures->m_ullPhysicalTotal = status.ullTotalPhys;
  return true;
}

void* CMemoryCheckThread::CPlatform::Allocate(size_t size) {
  void* block = std::malloc(size);
  if (block) std::memset(block, 0xA5, size);
  return block;
}

void CMemoryCheckThread::CPlatform::Free(void* block) { std::free(block); }

LONGLONG CMemoryCheckThread::CPlatform::ReadCounter() {
  LONGLONG value = 0;
  QueryPerformanceCounter(&value);
  return value;
}

LONGLONG CMemoryCheckThread::CPlatform::GetCounterFrequencyPerMs() {
  static const LONGLONG perMs = [] {
    LONGLONG frequency = 0;
    QueryPerformanceFrequency(&frequency);
    return frequency / 1000;
  }();
  return perMs;
}

DWORD CMemoryCheckThread::CPlatform::GetTick() { return GetTickCount(); }

CMemoryCheckThread::CMemoryCheckThread(HANDLE startEvent, std::unique_ptr<CPlatform> platform, ULONGLONG reserveBytes)
    : CThreadedModule(startEvent),
      m_pPlatform(platform ? std::move(platform) : std::make_unique<CPlatform>()),
      m_ullReserve(reserveBytes),
      m_hWakeEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  m_vecBlocks.reserve(10000);
}

CMemoryCheckThread::~CMemoryCheckThread() {
  // Asked to stop first, then resumed in case it never started, so that its body ends at once.
  Die(0);
  Start();
  Die(1000);
  EndThreadBeforeDestruction();
  FreeBlocks();
  CloseHandle(m_hWakeEvent);
}

void CMemoryCheckThread::ThreadBody() {
  const HANDLE handles[2] = {GetStopEvent(), m_hWakeEvent};
  while (!IsStopRequested()) {
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, m_bRunning.load() ? kRunningWaitMs : INFINITE);
    if (result == WAIT_OBJECT_0 || IsStopRequested()) break;
    RunTurn();
  }
  FreeBlocks();
}

void CMemoryCheckThread::ToggleRunning() {
  m_bRunning = !m_bRunning.load();
  Wake();
}

void CMemoryCheckThread::SetRunning(bool running) {
  m_bRunning = running;
  Wake();
}

void CMemoryCheckThread::RequestFree() {
  m_bFreeRequested = true;
  Wake();
}

void CMemoryCheckThread::RequestLockTest() {
  m_bLockTestRequested = true;
  Wake();
}

void CMemoryCheckThread::DoubleAllocSize() {
  const size_t size = m_allocSize.load();
  if (size <= kMaxAllocSize / 2) m_allocSize = size * 2;
  Wake();
}

void CMemoryCheckThread::HalveAllocSize() {
  const size_t size = m_allocSize.load();
  if (size > 2) m_allocSize = size / 2;
  Wake();
}

void CMemoryCheckThread::Wake() { SetEvent(m_hWakeEvent); }

void CMemoryCheckThread::SetOutputSink(OutputSink sink) {
  std::lock_guard<std::mutex> guard(m_sinkLock);
  m_sink = std::move(sink);
}

void CMemoryCheckThread::RunTurn() {
  if (m_bFreeRequested.load()) {
    m_strOutput = "DELETING....";
    Show();
    const DWORD start = m_pPlatform->GetTick();
    const size_t blocks = m_vecBlocks.size();
    FreeBlocks();
    const DWORD elapsed = m_pPlatform->GetTick() - start;
    m_strOutput = Format("DELETING....%zu blocks in %lums : Done.", blocks, static_cast<unsigned long>(elapsed));
    m_bFreeRequested = false;
  } else {
    if (m_bRunning.load()) {
      AllocateBlock();
    } else {
      m_strOutput = StatusText("STOPPED", m_ullTotal, m_vecBlocks.size(), m_allocSize.load());
    }
    if (m_bLockTestRequested.load()) {
      RunLockTest();
      m_bLockTestRequested = false;
    }
  }
  Show();
}

void CMemoryCheckThread::AllocateBlock() {
  const size_t size = m_allocSize.load();
  const size_t before = m_vecBlocks.size();
  SMemoryFigures figures;
  const bool known = m_pPlatform->ReadMemory(&figures);
  // Unknown figures or a block that would cut into the reserve: no allocation at all.
  void* block = nullptr;
  if (known && figures.m_ullVirtualAvailable >= m_ullReserve && figures.m_ullVirtualAvailable - m_ullReserve >= size)
    block = m_pPlatform->Allocate(size);
  if (block) {
    m_vecBlocks.push_back(block);
    m_ullTotal += size;
    m_strOutput = StatusText("WORKING....", m_ullTotal, before, size);
  } else {
    m_strOutput = StatusText("WORKING....FAILED", m_ullTotal, before, size);
  }
}

std::string CMemoryCheckThread::StatusText(const char* heading, ULONGLONG total, size_t blocks, size_t allocSize) {
  SMemoryFigures figures;
  const std::string status = m_pPlatform->ReadMemory(&figures) ? FormatMemoryStatus(figures) : std::string();
  return Format("%s\n Total alloc = %llu bytes\n Blocks = %zu\n Alloc size = %zu\n%s", heading, total, blocks,
                allocSize, status.c_str());
}

std::string CMemoryCheckThread::FormatMemoryStatus(const SMemoryFigures& figures) {
  return Format(
      " Virtual Available:  %llu\n Virtual Total:      %llu\n Physical Available: %llu\n Physical Total:     %llu\n",
      figures.m_ullVirtualAvailable, figures.m_ullVirtualTotal, figures.m_ullPhysicalAvailable,
      figures.m_ullPhysicalTotal);
}

void CMemoryCheckThread::RunLockTest() {
  const LONGLONG perMs = m_pPlatform->GetCounterFrequencyPerMs();
  m_strOutput = "STARTING\n";
  Show();

  CPerfMetricsType<CConstructionTime> construction;
  construction.m_llStart = m_pPlatform->ReadCounter();
  std::vector<std::unique_ptr<CRITICAL_SECTION>> sections;
  sections.reserve(kLockCount);
  for (int i = 0; i < kLockCount; ++i) {
    sections.push_back(std::make_unique<CRITICAL_SECTION>());
    InitializeCriticalSection(sections.back().get());
  }
  construction.m_llEnd = m_pPlatform->ReadCounter();
  m_strOutput += construction.Format(perMs) + "\n";
  Show();

  CPerfMetricsType<CLoopTime> loop;
  loop.m_llStart = m_pPlatform->ReadCounter();
  loop.m_llEnd = m_pPlatform->ReadCounter();
  CPerfMetricsType<CLockTime> lock;
  lock.m_llStart = m_pPlatform->ReadCounter();
  for (auto& section : sections) EnterCriticalSection(section.get());
  lock.m_llEnd = m_pPlatform->ReadCounter();
  m_strOutput += loop.Format(perMs) + "\n" + lock.Format(perMs) + "\n";
  Show();

  CPerfMetricsType<CUnLockTime> unlock;
  unlock.m_llStart = m_pPlatform->ReadCounter();
  for (auto& section : sections) LeaveCriticalSection(section.get());
  unlock.m_llEnd = m_pPlatform->ReadCounter();
  m_strOutput += unlock.Format(perMs) + "\n";
  Show();

  for (auto& section : sections) DeleteCriticalSection(section.get());
}

void CMemoryCheckThread::FreeBlocks() {
  for (void* block : m_vecBlocks) m_pPlatform->Free(block);
  m_vecBlocks.clear();
  m_ullTotal = 0;
}

void CMemoryCheckThread::Show() {
  std::lock_guard<std::mutex> guard(m_sinkLock);
  if (m_sink) m_sink(m_strOutput);
}
