#include "settings/SettingsMessageBox.h"

#include <mutex>
#include <string>

#include "SharedLib/platform/ResourceString.h"
#include "host/dialog/DialogManager.h"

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
  const std::string text = LoadResourceString(textId) + "\n\n" + LoadResourceString(promptId);
  return MessageBox(nullptr, text.c_str(), LoadResourceString(captionId).c_str(), MB_OK);
}

void SetSettingsMessageBoxHook(SettingsMessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}
