#pragma once
// One thread wrapped in an object.
//
// The thread is created suspended in the constructor and runs once Start resumes it: it logs its
// start, runs OnThreadStart, sets its ready event, waits for the shared start-processing event
// (when one was given), runs ThreadFunction and then stays alive until its stop event is set
// (Die), so that every module of a batch can be released together and none ends before it is
// told to.
//
// A thread that is still running when its object is destroyed is ended: the host cannot stop a
// thread where it stands, so it parks it at its next wait, and the destructor waits for that
// before any of the object goes. Since a derived part is torn down before its base's destructor
// runs, an owner that deletes an object whose thread did not end calls EndThreadBeforeDestruction
// first (CModuleLists does), and a derived class whose thread touches its own members calls it
// first thing in its destructor.

#include <atomic>
#include <string>

#include "host/kernel/ExceptionFilter.h"
#include "host/win/WinTypes.h"

class CWorkerThread {
 public:
  // The start-processing event is shared by the modules of a start batch and not owned; null
  // when the thread need not wait for one.
  explicit CWorkerThread(HANDLE startProcessingEvent);
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Die with 1000 ms.
  virtual bool Stop();
  virtual std::string GetThreadName() const;
  // A fixed number per thread class that keys its entry in the CPU-load reports.
  virtual DWORD GetThreadNumber() const = 0;
  // Runs on the new thread before it reports ready.
  virtual void OnThreadStart();
  // The work of the thread; its result becomes the thread's exit code.
  virtual DWORD ThreadFunction() = 0;
  virtual void OnFatalException();
  // Called by Die before the stop event is set.
  virtual void OnDie();

  // Resumes the thread; false when there is no thread or the resume failed.
  bool Start();
  // Sets the stop flag and the stop event and waits up to `timeout` ms for the thread to end:
  // true when it ended (or there is no thread), false otherwise. Never ends the thread itself.
  // Callable from any thread.
  bool Die(DWORD timeout);

  // Makes sure the thread runs no more of this object's code: a thread still running is asked
  // to end and waited for until it has ended or parked for good. True when it had to be ended
  // this way. Idempotent; not from the object's own thread.
  bool EndThreadBeforeDestruction();

  HANDLE GetThreadHandle() const { return m_hThread; }
  DWORD GetThreadIdentifier() const { return m_dwThreadId; }
  HANDLE GetStopEvent() const { return m_hStopEvent; }
  HANDLE GetReadyEvent() const { return m_hReadyEvent; }
  HANDLE GetStartProcessingEvent() const { return m_hStartProcessingEvent; }
  bool IsStopRequested() const { return m_bStop.load(std::memory_order_acquire); }
  // The program address of the last exception that escaped the thread body.
  ULONG_PTR GetExceptionAddress() const { return m_ulExceptionAddress; }

 protected:
  std::atomic<bool> m_bStop{false};

 private:
  static DWORD ThreadProc(LPVOID self);
  static LONG ExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void* self);
  DWORD RunThread();

  HANDLE m_hThread = nullptr;
  DWORD m_dwThreadId = 0;
  HANDLE m_hStopEvent;
  ULONG_PTR m_ulExceptionAddress = 0;
  HANDLE m_hStartProcessingEvent;
  HANDLE m_hReadyEvent;
  bool m_bThreadSettled = false;  // set once the thread can no longer run (ended or parked)
  bool m_bResumed = false;        // Start let the thread run
  // Set for a thread never started, which is then let run only to return at once.
  std::atomic<bool> m_bAbandoned{false};
};
