#pragma once
// The message box the settings code ends a failed operation with: a caption, a message and a
// what-to-do line, each a string resource, shown by the toolkit's modal message box.

#include <functional>

#include "host/win/WinTypes.h"

// Shows the box and returns the button pressed.
int ShowSettingsMessageBox(UINT captionId, UINT textId, UINT promptId);

// Replaces the box (a test answers without a window system); null restores it.
using SettingsMessageBoxHook = std::function<int(UINT captionId, UINT textId, UINT promptId)>;
void SetSettingsMessageBoxHook(SettingsMessageBoxHook hook);
