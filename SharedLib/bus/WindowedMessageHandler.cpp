#include "SharedLib/bus/WindowedMessageHandler.h"

#include <atomic>

#include "SharedLib/bus/MessageBase.h"
#include "host/user/WinUser.h"

namespace {

// The host window system: the poster in use unless another is installed.
class CHostWindowPoster final : public CWindowPoster {
 public:
  bool IsWindow(WindowHandle window) const override { return ::IsWindow(static_cast<HWND>(window)) != FALSE; }
  bool PostMessage(WindowHandle window, UINT message, UINT_PTR wParam, LONG_PTR lParam) override {
    return ::PostMessage(static_cast<HWND>(window), message, wParam, lParam) != FALSE;
  }
};

CHostWindowPoster g_hostWindowPoster;
std::atomic<CWindowPoster*> g_pWindowPoster{&g_hostWindowPoster};

}  // namespace

void SetWindowPoster(CWindowPoster* poster) { g_pWindowPoster.store(poster ? poster : &g_hostWindowPoster); }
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
