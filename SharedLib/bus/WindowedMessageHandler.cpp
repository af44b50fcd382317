#include "SharedLib/bus/WindowedMessageHandler.h"

#include <atomic>

#include "SharedLib/bus/MessageBase.h"

namespace {
std::atomic<CWindowPoster*> g_pWindowPoster{nullptr};
}  // namespace

void SetWindowPoster(CWindowPoster* poster) { g_pWindowPoster.store(poster); }
CWindowPoster* GetWindowPoster() { return g_pWindowPoster.load(); }

void CWindowedMessageHandler::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  WindowHandle window = GetWindowHandle();
  CWindowPoster* poster = GetWindowPoster();
  if (!window || !poster || !poster->IsWindow(window)) return;
  const UINT_PTR address = reinterpret_cast<UINT_PTR>(message.get());
  Enqueue(std::move(message));
  poster->PostMessage(window, kQueuedBusMessage, address, 0);
}

LONG_PTR CWindowedMessageHandler::OnQueuedBusMessage(UINT_PTR, LONG_PTR) {
  ProcessNextMessage();
  return 0;
}
