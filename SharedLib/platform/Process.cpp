/*
 * Keeps the process-wide shutdown state in two atomics, so threads can set and read it without a
 * lock, and wraps the system calls that start a program, end this one and set thread priority.
 */
#include "SharedLib/platform/Process.h"

#include <atomic>
#include <cstdlib>

#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"

namespace {
std::atomic<CShutdownManagerUIThread*> g_pUIThread{nullptr};
std::atomic<bool> g_bShutdownStarted{false};
}  // namespace

bool RegisterUIThreadInterface(CShutdownManagerUIThread* ui) {
  g_pUIThread.store(ui);
  return true;
}

CShutdownManagerUIThread* GetUIThreadInterface() { return g_pUIThread.load(); }

bool IsShutdownStarted() { return g_bShutdownStarted.load(); }
void SetShutdownStarted(bool started) { g_bShutdownStarted.store(started); }

void ExitProgram() { std::exit(0); }

bool LaunchProcess(const std::string& applicationPath, const std::string& commandLine) {
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(applicationPath.empty() ? nullptr : applicationPath.c_str(), commandLine.c_str(), nullptr, nullptr,
                     FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  // Closing these handles leaves the started program running; without it each launch would leak
  // two handles.
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

BOOL SetThreadPriorityLevel(HANDLE thread, LONG level) {
  // Levels run backwards: 250 gives priority 1, 255 gives -4, and 248 or less gives 3.
  if (level < 248) level = 248;
  return SetThreadPriority(thread, static_cast<int>(251 - level));
}

LONG GetTimeCriticalThreadPriority() { return 101; }
