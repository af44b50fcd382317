#pragma once
// Threads.
//
// A thread is created at once behind a start gate: created suspended, it runs none of its code
// until ResumeThread opens the gate. Its handle becomes signalled when it ends.
//
// Linux cannot stop another thread where it stands without risking the locks it holds. So
// SuspendThread and TerminateThread on another thread are requests: the thread parks at its next
// wait or sleep (every wait includes a descriptor that wakes it for this). A terminated thread
// parks for good and its handle is signalled with the given exit code; until it reaches a wait
// it keeps running, and the log says so.
//
// Priorities are the Windows thread priorities, applied as nice values. A change the system
// refuses leaves the thread as it was and fails with the system's error.

#include <cstddef>

#include "host/kernel/Handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The pseudo handle that names the calling thread in every call that takes a thread handle.
#define GetCurrentThread() (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)))

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE hThread);
DWORD SuspendThread(HANDLE hThread);
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
[[noreturn]] void ExitThread(DWORD dwExitCode);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE hThread);
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
BOOL GetThreadTimes(HANDLE hThread, FILETIME* lpCreationTime, FILETIME* lpExitTime, FILETIME* lpKernelTime,
                    FILETIME* lpUserTime);
// Names the thread in debuggers and in the system's thread list (cut to 15 bytes there).
BOOL SetThreadDescription(HANDLE hThread, LPCSTR lpThreadDescription);

namespace host {

struct ThreadStack {
  uintptr_t base;  // highest address: the stack grows down from here
  size_t size;
};
// The stack of a thread made by CreateThread (or of the calling thread).
bool GetThreadStack(HANDLE hThread, ThreadStack* stack);

// User and kernel time (100-ns units) of every thread of this process, ended ones included.
bool GetProcessTimes(ULONGLONG* userTime, ULONGLONG* kernelTime);

// The current stack pointer of a live thread: the calling thread's own (an address in its
// current frame), or another thread's, read by having it answer a signal with its context — the
// safe stand-in for suspending it and reading its registers. False (with the last error) when the
// thread has ended or does not answer within a second.
bool GetThreadStackPointer(HANDLE hThread, ULONG_PTR* stackPointer);

// Parks the calling thread while a suspend or terminate request stands for it. The waits call it;
// a long computation that never waits may call it too.
void ParkIfRequested();

}  // namespace host
