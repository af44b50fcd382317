/*
 * Finds the running program's folder and tells whether the proxy library is a regular file in it.
 */
#include "Kavren/kerb/SiteNetworkProxyLibrary.h"

#include <filesystem>
#include <system_error>

#include "host/kernel/Library.h"
#include "host/kernel/Process.h"

namespace kavren {

std::string GetProgramFolder() {
  char path[4096] = {};
  if (::GetModuleFileName(nullptr, path, sizeof path) == 0) return {};
  return std::filesystem::path(path).parent_path().string();
}

bool HasSiteNetworkProxyLibrary(const std::string& folder) {
  // An empty folder would make the path relative and search the current directory instead.
  if (folder.empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(
      std::filesystem::path(folder) / host::LibraryFileName(kSiteNetworkProxyLibrary), error);
}

}  // namespace kavren
