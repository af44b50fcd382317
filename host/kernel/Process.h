#pragma once
// Processes: launching another program without a shell, its handle (waitable, signalled when it
// ends), the process's own command line and path, ending the process, and the termination
// request (SIGTERM, SIGINT) as a waitable event.

#include <string>
#include <vector>

#include "host/kernel/Handle.h"

struct STARTUPINFO {
  DWORD cb;
  DWORD dwFlags;
  WORD wShowWindow;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // always null here: the child's threads are not ours to hold
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. lpApplicationName is the program's path (searched on PATH when it holds no
// '/'); when null, the first word of lpCommandLine names it. lpCommandLine is split into
// arguments by the Windows rules and passed as they are: no shell sees them.
BOOL CreateProcess(LPCSTR lpApplicationName, LPCSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                   LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFO lpStartupInfo,
                   LPPROCESS_INFORMATION lpProcessInformation);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD GetProcessId(HANDLE hProcess);
DWORD GetCurrentProcessId();
[[noreturn]] void ExitProcess(UINT uExitCode);

// The command line this process was started with, in the Windows form (arguments quoted where
// needed), and the path of its executable.
LPCSTR GetCommandLine();
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// The machine's name (the host name, cut to MAX_COMPUTERNAME_LENGTH characters). *nSize: the
// buffer's size in chars on input, the name's length without the terminator on output; a buffer
// too small gives ERROR_BUFFER_OVERFLOW with the size needed (terminator included) in *nSize.
BOOL GetComputerName(LPSTR lpBuffer, LPDWORD nSize);

namespace host {

// The Windows rules for splitting a command line: blanks separate arguments, double quotes group,
// 2n backslashes before a quote give n backslashes and a quote toggle, 2n+1 give n and a literal
// quote, other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The inverse: quotes each argument that needs it so that SplitCommandLine gives it back.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// A manual-reset event that becomes signalled when the process is asked to terminate (SIGTERM
// or SIGINT), so the orderly shutdown can wait for it like for any other event.
HANDLE GetTerminationRequestEvent();

}  // namespace host
