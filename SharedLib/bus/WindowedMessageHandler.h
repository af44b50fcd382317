#pragma once
// A queued message handler for a window of the UI thread: every queued message also posts
// kQueuedBusMessage to the window, and each such window message processes exactly one queued
// message, the oldest (not necessarily the one it was posted for). While the handler has no
// window, messages published to it are dropped.
//
// A failed post leaves the message queued without a window message of its own: from then on the
// window runs one message behind until the next post.

#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/bus/WindowPoster.h"

class CWindowedMessageHandler : public CQueuedMessageHandler {
 public:
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;

  // The window that processes this handler's messages, or null while there is none.
  virtual WindowHandle GetWindowHandle() const = 0;

  // The window's handler of kQueuedBusMessage, on the UI thread: processes one queued message and
  // returns 0. The parameters are not read.
  LONG_PTR OnQueuedBusMessage(UINT_PTR wParam, LONG_PTR lParam);
};
