#pragma once
// Process-level services of the platform layer: the UI thread's fast-exit interface, starting
// another program, ending this one and thread priority levels.

#include <string>

#include "host/win/WinTypes.h"

class CShutdownManagerUIThread;

// Stores the UI thread's interface for the fast exit; true.
bool RegisterUIThreadInterface(CShutdownManagerUIThread* ui);
CShutdownManagerUIThread* GetUIThreadInterface();

// The process-wide shutdown-started flag: set by the application's first shutdown request and
// never cleared by the program (tests clear it). Message boxes and dialogs read it.
bool IsShutdownStarted();
void SetShutdownStarted(bool started);

// Posted to the top window of the window stack to close it for the shutdown (no parameters); a
// dialog closes and passes it on to the window below it.
constexpr UINT kCloseForShutdownMessage = 33041;

// Ends the process through the normal exit with code 0.
[[noreturn]] void ExitProgram();

// Starts the program with the command line (default start-up, no inherited handles). False, with
// the system's error, when the start failed.
bool LaunchProcess(const std::string& applicationPath, const std::string& commandLine);

// Windows priority 251 - level, levels below 248 counting as 248; returns what the system returns.
BOOL SetThreadPriorityLevel(HANDLE thread, LONG level);
LONG GetTimeCriticalThreadPriority();
