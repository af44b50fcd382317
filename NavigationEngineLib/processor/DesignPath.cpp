/*
 * Accepts a design path only if, with slashes and drive letters evened out on both sides, it
 * begins with the root regardless of case; host::ConfinePath then decides on the remainder.
 */
#include "NavigationEngineLib/processor/DesignPath.h"

#include <algorithm>
#include <cctype>

#include "host/file/Path.h"

namespace {

// Backslashes only, without a drive letter.
std::string Normalise(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') path.erase(0, 2);
  return path;
}

}  // namespace

bool ConfineDesignPath(const std::string& root, const std::string& path, std::string* confined) {
  const std::string base = Normalise(root);
  const std::string given = Normalise(path);
  // Needs a character after the separator: for base `\data`, `\data\` is refused and `\data\a`
  // goes on.
  if (base.empty() || given.size() <= base.size() + 1 || given[base.size()] != '\\') return false;
  if (!host::EqualsIgnoreCase(given.substr(0, base.size()), base)) return false;
  return host::ConfinePath(root, given.substr(base.size() + 1), confined);
}
