#include "host/file/SystemRoot.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace host {
namespace {

std::string DefaultRoot() {
  if (const char* root = getenv("QUENRIX_ROOT"); root && *root) return root;
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.local/share/Quenrix";
}

std::string& Root() {
  static std::string* root = new std::string(DefaultRoot());
  return *root;
}

}  // namespace

const std::string& GetSystemRoot() { return Root(); }

void SetSystemRoot(const std::string& folder) {
  std::string value = folder;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  Root() = value;
}

}  // namespace host
