#pragma once
// A window poster for tests: windows are numbers the test creates and destroys; posts are
// recorded and delivered, in order, on a "UI thread" of the fake's own, which calls the
// windowed handler registered for the window. Posts to a window can be made to fail.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "SharedLib/bus/WindowedMessageHandler.h"

class CFakeWindowPoster : public CWindowPoster {
 public:
  struct Post {
    WindowHandle window;
    UINT message;
    UINT_PTR wParam;
    LONG_PTR lParam;
  };

  // Installs itself as the process's poster; the destructor stops the UI thread and uninstalls.
  CFakeWindowPoster();
  ~CFakeWindowPoster();

  // A new window whose kQueuedBusMessage posts go to the handler.
  WindowHandle CreateWindowFor(CWindowedMessageHandler* handler);
  void DestroyWindow(WindowHandle window);
  void SetPostsFail(bool fail);

  // The UI thread delivers posts only while running; stopped, they wait in the queue.
  void RunUIThread();
  void PauseUIThread();
  // Waits until the UI thread has delivered every post made so far.
  bool WaitUntilDelivered(unsigned timeoutMs = 10000);
  std::thread::id GetUIThreadId() const { return m_uiThread.get_id(); }

  size_t CountPosts() const;
  std::deque<Post> PostsMade() const;

  bool IsWindow(WindowHandle window) const override;
  bool PostMessage(WindowHandle window, UINT message, UINT_PTR wParam, LONG_PTR lParam) override;

 private:
  void UIThread();

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<WindowHandle, CWindowedMessageHandler*> m_windows;
  std::deque<Post> m_pending;
  std::deque<Post> m_made;
  size_t m_delivering = 0;
  uintptr_t m_nextWindow = 0x100;
  bool m_bPostsFail = false;
  bool m_bRunning = false;
  bool m_bQuit = false;
  std::thread m_uiThread;
};
