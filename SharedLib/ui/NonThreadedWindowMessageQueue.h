#pragma once
// A bus handler for UI objects that are not windows (dialog entries, soft-key handlers): it makes
// a hidden window of its own, so that every message queued to it is processed on the UI thread,
// one per posted kQueuedBusMessage, oldest first, also inside a modal dialog's or message box's
// loop. Create it on the UI thread. Its destructor destroys the window; messages still queued
// are released unprocessed.

#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CNonThreadedWindowMessageQueue : public CWindowsMessageHandlerAdapter<CWnd> {
 public:
  CNonThreadedWindowMessageQueue();
  ~CNonThreadedWindowMessageQueue() override;
  CNonThreadedWindowMessageQueue(const CNonThreadedWindowMessageQueue&) = delete;
  CNonThreadedWindowMessageQueue& operator=(const CNonThreadedWindowMessageQueue&) = delete;
};
