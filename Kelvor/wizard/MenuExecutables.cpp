#include "Kelvor/wizard/MenuExecutables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/Path.h"
#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"
#include "host/user/WinUser.h"

namespace {

constexpr char kSuffix[] = ".MNU.EXE";

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Dispatches what is waiting for the UI thread, except operator input.
void PumpNonInput() {
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

SMenuExecutables FindMenuExecutables(const std::string& rootFolder, const std::string& diskFolder) {
  std::vector<std::string> root, disk, others;
  FindAndAppendFiles(rootFolder, "*.mnu.exe", root);
  FindAndAppendFiles(diskFolder, "*.mnu.exe", disk);
  for (const std::string& name : disk) {
    const bool inRoot = std::any_of(root.begin(), root.end(),
                                    [&name](const std::string& r) { return host::EqualsIgnoreCase(r, name); });
    if (!inRoot) others.push_back(name);
  }
  SMenuExecutables found;
  const auto add = [&found](const std::string& folder, const std::string& name) {
    const size_t at = Upper(name).find(kSuffix);
    found.m_texts.push_back(at != std::string::npos && at > 0 ? name.substr(0, at) : std::string());
    found.m_paths.push_back(folder + "\\" + name);
  };
  for (const std::string& name : root) add(rootFolder, name);
  for (const std::string& name : others) add(diskFolder, name);
  return found;
}

std::string CheckMenuExecutable(const std::string& windowsPath) {
  const std::string path = host::MapPath(windowsPath);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "it does not exist";
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != ::geteuid()) return "it belongs to another user";
  if (status.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
  return std::string();
}

bool LaunchMenuExecutable(const std::string& windowsPath) {
  TraceCategory* category = GetDefaultTraceCategory();
  WriteCategoryTrace(category, eTraceInfo, "Launching \"%s\"", windowsPath.c_str());
  const std::string refusal = CheckMenuExecutable(windowsPath);
  if (!refusal.empty()) {
    WriteCategoryTrace(category, eTraceError, "Failed to launch file \"%s\" (error:%d): %s", windowsPath.c_str(),
                       static_cast<int>(ERROR_ACCESS_DENIED), refusal.c_str());
    return false;
  }
  const std::string path = host::MapPath(windowsPath);
  // The program runs from the card until it ends.
  const CStorageCardActivity running(eCardActivityFiles);
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcess(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WriteCategoryTrace(category, eTraceError, "Failed to launch file \"%s\" (error:%d)", windowsPath.c_str(),
                       static_cast<int>(GetLastError()));
    return false;
  }
  // Every 100 ms at the latest the handle is looked at again, and whatever the UI thread has
  // been sent meanwhile is dispatched.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) PumpNonInput();
  CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  return true;
}
