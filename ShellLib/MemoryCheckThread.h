#pragma once
// The worker of the memory and lock test dialog: fills the heap one block per turn, frees it
// again on request, and times the creation, locking and unlocking of many critical sections.
//
// The dialog (UI thread) sets the requests and the allocation size and wakes the thread; the
// thread reads them after waking and clears the requests. Its output text goes to the output sink
// on the worker thread; the dialog's sink posts it to the dialog, which sets its control's text on
// the UI thread. Memory figures, allocations and the counter come from the platform, so that
// tests inject them.
//
// The heap is filled only down to a reserve of available memory: on Linux an allocation rarely
// fails, and the out-of-memory killer would end the whole program instead. A block that would cut
// into the reserve is not taken and the turn shows the "FAILED" text.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"
#include "host/win/WinTypes.h"

class CMemoryCheckThread : public CThreadedModule {
 public:
  struct SMemoryFigures {
    ULONGLONG m_ullVirtualAvailable = 0;  // what the process can still get
    ULONGLONG m_ullVirtualTotal = 0;
    ULONGLONG m_ullPhysicalAvailable = 0;
    ULONGLONG m_ullPhysicalTotal = 0;
  };

  // What the thread takes from the system; the default reads the real figures.
  class CPlatform {
   public:
    virtual ~CPlatform() = default;
    // False when the figures cannot be read.
    virtual bool ReadMemory(SMemoryFigures* figures);
    // A block of the size with every page written, so that it is really in use; null on failure.
    virtual void* Allocate(size_t size);
    virtual void Free(void* block);
    virtual LONGLONG ReadCounter();
    // Counter ticks per millisecond.
    virtual LONGLONG GetCounterFrequencyPerMs();
    virtual DWORD GetTick();
  };

  using OutputSink = std::function<void(const std::string&)>;

  static constexpr DWORD kCpuUsageId = 34;
  static constexpr size_t kInitialAllocSize = 4096;
  static constexpr size_t kMaxAllocSize = size_t{1} << 40;
  static constexpr int kLockCount = 100000;
  static constexpr DWORD kRunningWaitMs = 10;

  // reserveBytes: the available memory the fill leaves untouched.
  CMemoryCheckThread(HANDLE startEvent, std::unique_ptr<CPlatform> platform, ULONGLONG reserveBytes);
  ~CMemoryCheckThread() override;

  std::string GetThreadName() const override { return "MemoryCheckThread"; }
  DWORD GetThreadNumber() const override { return kCpuUsageId; }
  void ThreadBody() override;

  // Requests, from the dialog; each wakes the thread.
  void ToggleRunning();
  void SetRunning(bool running);
  void RequestFree();
  void RequestLockTest();
  void DoubleAllocSize();
  // Halves the size while it is above 2 bytes.
  void HalveAllocSize();
  void Wake();
  void SetOutputSink(OutputSink sink);

  bool IsRunning() const { return m_bRunning.load(); }
  size_t GetAllocSize() const { return m_allocSize.load(); }
  ULONGLONG GetReserve() const { return m_ullReserve; }

  // One pass of the body after a wake-up or a time-out (worker thread; tests call it directly).
  void RunTurn();
  // Worker thread only.
  ULONGLONG GetTotal() const { return m_ullTotal; }
  size_t GetBlockCount() const { return m_vecBlocks.size(); }
  const std::string& GetOutputText() const { return m_strOutput; }

  // The memory status lines for the figures.
  static std::string FormatMemoryStatus(const SMemoryFigures& figures);

 private:
  void FreeBlocks();
  void AllocateBlock();
  void RunLockTest();
  void Show();
  std::string StatusText(const char* heading, ULONGLONG total, size_t blocks, size_t allocSize);

  std::unique_ptr<CPlatform> m_pPlatform;
  const ULONGLONG m_ullReserve;
  HANDLE m_hWakeEvent;

  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bFreeRequested{false};
  std::atomic<bool> m_bLockTestRequested{false};
  std::atomic<size_t> m_allocSize{kInitialAllocSize};

  std::mutex m_sinkLock;
  OutputSink m_sink;

  // Worker thread only.
  std::vector<void*> m_vecBlocks;
  ULONGLONG m_ullTotal = 0;
  std::string m_strOutput;
};
