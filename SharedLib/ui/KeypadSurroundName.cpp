#include "SharedLib/ui/KeypadSurroundName.h"

#include <mutex>

namespace {

std::mutex g_surroundLock;
std::string g_surroundName;

}  // namespace

void SetKeypadSurroundName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_surroundLock);
  g_surroundName = name;
}

std::string GetKeypadSurroundName() {
  std::lock_guard<std::mutex> lock(g_surroundLock);
  return g_surroundName;
}
