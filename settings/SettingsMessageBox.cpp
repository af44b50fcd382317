#include "settings/SettingsMessageBox.h"

#include <mutex>

#include "SharedLib/ui/MessageBox.h"

namespace {
std::mutex g_hookLock;
SettingsMessageBoxHook g_hook;
}  // namespace

int ShowSettingsMessageBox(UINT captionId, UINT textId, UINT promptId) {
  SettingsMessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_hook;
  }
  if (hook) return hook(captionId, textId, promptId);
  return ShowMessageBox(captionId, textId, promptId);
}

void SetSettingsMessageBoxHook(SettingsMessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}
