#include "host/file/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>

#include "host/file/Path.h"

extern char** environ;

namespace host {

namespace {

std::mutex g_lock;
std::function<bool(const std::string&)> g_handler;

}  // namespace

bool ShellOpenFile(const std::string& path) {
  std::function<bool(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    handler = g_handler;
  }
  if (handler) return handler(path);
  const std::string hostPath = MapPath(path);
  char program[] = "xdg-open";
  std::string argument = hostPath;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the file to the viewer and ends; its exit is collected here.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetShellOpenHandler(std::function<bool(const std::string& path)> handler) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_handler = std::move(handler);
}

}  // namespace host
