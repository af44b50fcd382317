#include "host/kernel/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/kernel/detail/KernelObject.h"

extern char** environ;

namespace host {
namespace {

int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

class CProcessObject : public CKernelObject {
 public:
  CProcessObject(pid_t pid, int pidFd) : m_pid(pid), m_pidFd(pidFd) {}
  ~CProcessObject() override {
    if (m_pidFd >= 0) close(m_pidFd);
  }

  int GetWaitFds(pollfd* fds) const override { return SingleWaitFd(fds, m_pidFd); }

  bool TryAcquire() override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bExited) return true;
    siginfo_t info{};
    // P_PIDFD reaps exactly this child, whoever else waits.
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidFd), &info, WEXITED | WNOHANG) != 0 ||
        info.si_pid == 0)
      return false;
    m_bExited = true;
    if (m_bTerminated) {
      m_exitCode = m_terminateCode;
    } else if (info.si_code == CLD_EXITED) {
      m_exitCode = static_cast<DWORD>(info.si_status);
    } else {
      m_exitCode = 128 + static_cast<DWORD>(info.si_status);  // ended by a signal
    }
    return true;
  }

  const char* GetKindName() const override { return "process"; }

  DWORD ExitCode() {
    if (!TryAcquire()) return STILL_ACTIVE;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_exitCode;
  }

  bool Terminate(UINT code) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bExited) return true;
    if (syscall(SYS_pidfd_send_signal, m_pidFd, SIGKILL, nullptr, 0) != 0) return false;
    m_bTerminated = true;
    m_terminateCode = code;
    return true;
  }

  const pid_t m_pid;

 private:
  const int m_pidFd;
  std::mutex m_lock;
  bool m_bExited = false;
  bool m_bTerminated = false;
  DWORD m_terminateCode = 0;
  DWORD m_exitCode = STILL_ACTIVE;
};

// Set from the signal handler, so it keeps its state in an atomic and the descriptor only.
class CTerminationEvent : public CKernelObject {
 public:
  CTerminationEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  int GetWaitFds(pollfd* fds) const override { return SingleWaitFd(fds, m_fd); }
  bool TryAcquire() override { return m_bSet.load(); }
  const char* GetKindName() const override { return "termination event"; }
  void SetFromSignal() {
    m_bSet.store(true);
    uint64_t one = 1;
    ssize_t ignored = write(m_fd, &one, sizeof one);
    (void)ignored;
  }

 private:
  int m_fd;
  std::atomic<bool> m_bSet{false};
};

CTerminationEvent* g_termination = nullptr;

void OnTerminationSignal(int) {
  if (g_termination) g_termination->SetFromSignal();
}

std::string ReadOwnCommandLine() {
  std::vector<std::string> arguments;
  FILE* file = fopen("/proc/self/cmdline", "re");
  if (!file) return {};
  std::string current;
  for (int c; (c = fgetc(file)) != EOF;) {
    if (c == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  fclose(file);
  return JoinCommandLine(arguments);
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  size_t i = 0, n = commandLine.size();
  for (;;) {
    while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
      if (commandLine[i] == '\\') {
        size_t backslashes = 0;
        while (i < n && commandLine[i] == '\\') ++backslashes, ++i;
        if (i < n && commandLine[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2) {
            argument.push_back('"');
            ++i;
          }
          // An even count leaves the quote to toggle the quoting below.
        } else {
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (commandLine[i] == '"') {
        // "" inside quotes is a literal quote.
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          argument.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(commandLine[i++]);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line.push_back('"');
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') line.append(backslashes * 2 + 1, '\\');
      else line.append(backslashes, '\\');
      backslashes = 0;
      line.push_back(c);
    }
    line.append(backslashes * 2, '\\');  // they stand before the closing quote
    line.push_back('"');
  }
  return line;
}

HANDLE GetTerminationRequestEvent() {
  static HANDLE handle = [] {
    g_termination = new CTerminationEvent;  // lives as long as the process
    HANDLE h = RegisterHandle(std::shared_ptr<CTerminationEvent>(g_termination, [](CTerminationEvent*) {}));
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return h;
  }();
  return handle;
}

}  // namespace host

BOOL CreateProcess(LPCSTR lpApplicationName, LPCSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                   BOOL, DWORD, LPVOID, LPCSTR lpCurrentDirectory, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION lpProcessInformation) {
  std::vector<std::string> arguments = host::SplitCommandLine(lpCommandLine ? lpCommandLine : "");
  std::string program = lpApplicationName ? lpApplicationName : "";
  if (program.empty()) {
    if (arguments.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    program = arguments.front();
  }
  // The command line holds the program's name first, as on Windows; without one, add it.
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (lpCurrentDirectory && *lpCurrentDirectory) posix_spawn_file_actions_addchdir_np(&actions, lpCurrentDirectory);
  pid_t pid = 0;
  int err = program.find('/') == std::string::npos
                ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    SetLastError(host::ErrorFromErrno(err));
    return FALSE;
  }
  int pidFd = host::OpenPidFd(pid);
  if (pidFd < 0) {
    DWORD error = host::ErrorFromErrno(errno);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(error);
    return FALSE;
  }
  HANDLE handle = host::RegisterHandle(std::make_shared<host::CProcessObject>(pid, pidFd));
  if (!handle) return FALSE;
  if (lpProcessInformation) {
    *lpProcessInformation = PROCESS_INFORMATION{handle, nullptr, static_cast<DWORD>(pid), 0};
  } else {
    CloseHandle(handle);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto process = host::LookupHandleAs<host::CProcessObject>(hProcess);
  if (!process) return FALSE;
  *lpExitCode = process->ExitCode();
  return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto process = host::LookupHandleAs<host::CProcessObject>(hProcess);
  if (!process) return FALSE;
  return process->Terminate(uExitCode) ? TRUE : host::FailFromErrno();
}

DWORD GetProcessId(HANDLE hProcess) {
  auto process = host::LookupHandleAs<host::CProcessObject>(hProcess);
  return process ? static_cast<DWORD>(process->m_pid) : 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void ExitProcess(UINT uExitCode) {
  // Like the call it stands in for, this runs no static destructors: other threads may still be
  // inside the objects they would destroy.
  fflush(nullptr);
  _exit(static_cast<int>(uExitCode));
}

LPCSTR GetCommandLine() {
  static const std::string* line = new std::string(host::ReadOwnCommandLine());
  return line->c_str();
}

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr || !lpFilename || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    host::FailFromErrno();
    return 0;
  }
  // Too small a buffer: truncated and terminated, ERROR_INSUFFICIENT_BUFFER, the size returned.
  if (static_cast<DWORD>(length) >= nSize) {
    memcpy(lpFilename, path, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpFilename, path, static_cast<size_t>(length));
  lpFilename[length] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

BOOL GetComputerName(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return host::FailFromErrno();
  size_t length = strnlen(name, MAX_COMPUTERNAME_LENGTH);
  if (!lpBuffer || *nSize < length + 1) {
    *nSize = static_cast<DWORD>(length + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(lpBuffer, name, length);
  lpBuffer[length] = 0;
  *nSize = static_cast<DWORD>(length);
  return TRUE;
}
