/*
 * Queues posts under one mutex and hands them one at a time to window handlers on a thread the
 * object owns. PostMessage fills the queue, UIThread empties it while delivery is switched on, and
 * WaitUntilDelivered watches both the queue and the handler call in progress. Delivery starts
 * paused, so until RunUIThread is called posts only accumulate.
 */
#include "SharedLib/testing/FakeWindowPoster.h"

#include <chrono>

CFakeWindowPoster::CFakeWindowPoster() : m_uiThread(&CFakeWindowPoster::UIThread, this) { SetWindowPoster(this); }

CFakeWindowPoster::~CFakeWindowPoster() {
  SetWindowPoster(nullptr);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bQuit = true;
  }
  m_changed.notify_all();
  // Joined with m_lock released, because UIThread needs it to see m_bQuit; posts still queued are
  // dropped.
  m_uiThread.join();
}

WindowHandle CFakeWindowPoster::CreateWindowFor(CWindowedMessageHandler* handler) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto window = reinterpret_cast<WindowHandle>(m_nextWindow++);
  m_windows[window] = handler;
  return window;
}

void CFakeWindowPoster::DestroyWindow(WindowHandle window) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_windows.erase(window);
}

void CFakeWindowPoster::SetPostsFail(bool fail) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bPostsFail = fail;
}

void CFakeWindowPoster::RunUIThread() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bRunning = true;
  }
  m_changed.notify_all();
}

void CFakeWindowPoster::PauseUIThread() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bRunning = false;
}

bool CFakeWindowPoster::WaitUntilDelivered(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  // With one post taken and its handler still running, m_pending is empty but m_delivering is 1,
  // so the wait goes on.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_pending.empty() && m_delivering == 0; });
}

size_t CFakeWindowPoster::CountPosts() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_made.size();
}

std::deque<CFakeWindowPoster::Post> CFakeWindowPoster::PostsMade() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_made;
}

bool CFakeWindowPoster::IsWindow(WindowHandle window) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_windows.count(window) != 0;
}

bool CFakeWindowPoster::PostMessage(WindowHandle window, UINT message, UINT_PTR wParam, LONG_PTR lParam) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A refused post enters neither list, so CountPosts counts accepted posts only.
    if (m_bPostsFail || !m_windows.count(window)) return false;
    m_pending.push_back(Post{window, message, wParam, lParam});
    m_made.push_back(Post{window, message, wParam, lParam});
  }
  m_changed.notify_all();
  return true;
}

void CFakeWindowPoster::UIThread() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_bQuit || (m_bRunning && !m_pending.empty()); });
    if (m_bQuit) return;
    Post post = m_pending.front();
    m_pending.pop_front();
    auto it = m_windows.find(post.window);
    // Looked up at delivery: a post whose window was destroyed while it waited reaches no handler,
    // yet counts as delivered.
    CWindowedMessageHandler* handler = it == m_windows.end() ? nullptr : it->second;
    ++m_delivering;
    // Released so that the handler can itself post or create windows; m_lock is not recursive.
    lock.unlock();
    if (handler && post.message == kQueuedBusMessage) handler->OnQueuedBusMessage(post.wParam, post.lParam);
    lock.lock();
    --m_delivering;
    m_changed.notify_all();
  }
}
