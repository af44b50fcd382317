#include "SharedLib/threads/WorkerThread.h"

#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/threads/ThreadStack.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

// Log lines show handles and addresses in their 32-bit fields.
DWORD Low32(const void* value) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(value)); }

// How long the destructor waits for a thread asked to end before it says that it is still waiting.
constexpr DWORD kParkReportMs = 1000;

}  // namespace

CWorkerThread::CWorkerThread(HANDLE startProcessingEvent)
    : m_hStopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hStartProcessingEvent(startProcessingEvent),
      m_hReadyEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  m_hThread = CreateThread(nullptr, 0, &CWorkerThread::ThreadProc, this, CREATE_SUSPENDED, &m_dwThreadId);
  if (m_hThread) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceInfo),
                        "CWorkerThread id = %08x object created (Stack base address: 0x%08X, Stack size: 0x%08X)) \n",
                        m_dwThreadId, static_cast<DWORD>(GetStackBaseAddr(m_hThread)),
                        static_cast<DWORD>(GetStackSize(m_hThread)));
  } else {
    m_dwThreadId = 0;
    WriteTraceIfEnabled(ThreadingTrace(eTraceError), "CWorkerThread construction error...thread not created\n");
  }
}

CWorkerThread::~CWorkerThread() {
  if (m_hThread) {
    EndThreadBeforeDestruction();
    CloseHandle(m_hThread);
    WriteTraceIfEnabled(ThreadingTrace(eTraceInfo), "CWorkerThread id = %08x object deleted\n", m_dwThreadId);
  } else {
    WriteTraceIfEnabled(ThreadingTrace(eTraceWarning), "CWorkerThread (null thread handle) object deleted\n");
  }
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
  if (m_hReadyEvent) CloseHandle(m_hReadyEvent);
}

bool CWorkerThread::EndThreadBeforeDestruction() {
  if (!m_hThread || m_bThreadSettled) return false;
  m_bThreadSettled = true;
  if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) return false;
  // An object deleted on its own thread cannot wait for that thread.
  if (GetCurrentThreadId() == m_dwThreadId) return false;
  if (!m_bResumed) {
    // Never started: it has run none of this object's code, so it is let go to end at once.
    m_bAbandoned.store(true, std::memory_order_release);
    if (ResumeThread(m_hThread) != static_cast<DWORD>(-1)) {
      WaitForSingleObject(m_hThread, INFINITE);
      return false;
    }
  }
  WriteTraceIfEnabled(ThreadingTrace(eTraceWarning),
                      "CWorkerThread id = %08x destructor called with thread still active...terminating!\n",
                      m_dwThreadId);
  // Ending a thread where it stands could leave a bus, queue or pool lock held for ever, so the
  // host parks it at its next wait instead (those locks are never held across a wait) and then
  // signals its handle. Until then it still runs this object's code, so the object must stay.
  TerminateThread(m_hThread, 1);
  if (WaitForSingleObject(m_hThread, kParkReportMs) != WAIT_OBJECT_0) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceWarning),
                        "CWorkerThread id = %08x has not reached a wait yet...object kept until it does\n",
                        m_dwThreadId);
    WaitForSingleObject(m_hThread, INFINITE);
  }
  return true;
}

bool CWorkerThread::Stop() { return Die(1000); }

std::string CWorkerThread::GetThreadName() const { return "Unknown"; }

void CWorkerThread::OnThreadStart() {}

void CWorkerThread::OnFatalException() {}

void CWorkerThread::OnDie() {}

bool CWorkerThread::Start() {
  if (!m_hThread) return false;
  m_bResumed = ResumeThread(m_hThread) != static_cast<DWORD>(-1);
  return m_bResumed;
}

bool CWorkerThread::Die(DWORD timeout) {
  m_bStop.store(true, std::memory_order_release);
  if (!m_hThread) return true;
  OnDie();
  SetEvent(m_hStopEvent);
  const DWORD result = WaitForSingleObject(m_hThread, timeout);
  if (result == WAIT_OBJECT_0) return true;
  if (result != WAIT_TIMEOUT) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceWarning),
                        "CWorkerThread id = %08x WaitForSingleObject failed in Die(), Error = %08x\n", m_dwThreadId,
                        GetLastError());
  }
  return false;
}

DWORD CWorkerThread::ThreadProc(LPVOID self) { return static_cast<CWorkerThread*>(self)->RunThread(); }

LONG CWorkerThread::ExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void* context) {
  auto* self = static_cast<CWorkerThread*>(context);
  return LogThreadException(exceptionInfo, self->GetThreadName().c_str(), &self->m_ulExceptionAddress);
}

DWORD CWorkerThread::RunThread() {
  if (m_bAbandoned.load(std::memory_order_acquire)) return 0;
  host::CExceptionGuard guard(&CWorkerThread::ExceptionFilter, this);
  const std::string name = GetThreadName();
  SetThreadDescription(GetCurrentThread(), name.c_str());
  WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "CWorkerThread \"%s\" handle = %08x, id = %08x started...",
                      name.c_str(), Low32(m_hThread), m_dwThreadId);
  OnThreadStart();
  WriteTraceIfEnabled(ThreadingTrace(eTraceDebug),
                      "CWorkerThread id = %08x initialized...signalling ThreadReadyEvent()\n", m_dwThreadId);
  SetEvent(m_hReadyEvent);
  if (m_hStartProcessingEvent) {
    WaitForSingleObject(m_hStartProcessingEvent, INFINITE);
    WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "CWorkerThread id = %08x StartProcessingEvent signalled...",
                        m_dwThreadId);
  }
  const DWORD result = ThreadFunction();
  WriteTraceIfEnabled(ThreadingTrace(eTraceDebug),
                      "CWorkerThread id = %08x exiting...derived class ThreadFunction() returned %lu\n", m_dwThreadId,
                      result);
  WaitForSingleObject(m_hStopEvent, INFINITE);
  return result;
}
