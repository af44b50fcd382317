#include "host/user/MessageQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/user/Window.h"

namespace host {

DWORD QueueBitOf(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  if (message == WM_PAINT) return QS_PAINT;
  if (message == WM_TIMER) return QS_TIMER;
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

bool CMessageQueue::Filter::Accepts(UINT message) const {
  if (first == 0 && last == 0) return true;
  if (message == WM_QUIT) return true;  // a quit is never filtered out, so a loop always ends
  if (first <= last) return message >= first && message <= last;
  // An inverted range takes everything outside it.
  return message >= first || message <= last;
}

CMessageQueue::CMessageQueue(DWORD threadId)
    : m_threadId(threadId), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_lastLook(GetTickCount64()) {}

CMessageQueue::~CMessageQueue() {
  if (m_fd >= 0) close(m_fd);
}

// The descriptor is written whenever new bits arrive and drained by the waiter before it looks,
// so a wake-up between its look and its poll is never lost.
void CMessageQueue::SignalLocked(DWORD bits) {
  m_changed |= bits;
  m_bKick = true;
}

CMessageQueue::CSignalGuard::~CSignalGuard() {
  const bool kick = m_queue->m_bKick;
  m_queue->m_bKick = false;
  m_queue->m_lock.unlock();
  if (!kick) return;
  uint64_t one = 1;
  ssize_t n;
  do n = write(m_queue->m_fd, &one, sizeof one);
  while (n < 0 && errno == EINTR);
}

void CMessageQueue::DrainLocked() {
  uint64_t value;
  ssize_t n;
  do n = read(m_fd, &value, sizeof value);
  while (n < 0 && errno == EINTR);
}

int CMessageQueue::GetWaitFds(pollfd* fds) const { return SingleWaitFd(fds, m_fd); }

bool CMessageQueue::TryAcquire() {
  std::lock_guard<std::mutex> guard(m_lock);
  DrainLocked();
  if (m_changed & m_waitMask) return true;
  return m_bWaitInputAvailable && (PresentBitsLocked() & m_waitMask);
}

void CMessageQueue::SetWaitMask(DWORD mask, bool inputAvailable) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_waitMask = mask;
  m_bWaitInputAvailable = inputAvailable;
}

bool CMessageQueue::Post(const MSG& msg) {
  CSignalGuard guard(this);
  if (!m_bOpen) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  if (m_posted.size() >= kPostedMessageLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  m_posted.push_back(msg);
  SignalLocked(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return true;
}

bool CMessageQueue::PostInput(const MSG& msg) {
  CSignalGuard guard(this);
  if (!m_bOpen || m_input.size() >= kPostedMessageLimit) return false;
  // Mouse moves coalesce: only the latest position matters.
  if (msg.message == WM_MOUSEMOVE && !m_input.empty() && m_input.back().message == WM_MOUSEMOVE &&
      m_input.back().hwnd == msg.hwnd) {
    m_input.back() = msg;
  } else {
    m_input.push_back(msg);
  }
  SignalLocked(QueueBitOf(msg.message));
  return true;
}

bool CMessageQueue::PostSent(const std::shared_ptr<CSentMessage>& sent) {
  CSignalGuard guard(this);
  if (!m_bOpen) return false;
  m_sent.push_back(sent);
  SignalLocked(QS_SENDMESSAGE);
  return true;
}

void CMessageQueue::WithdrawSent(const std::shared_ptr<CSentMessage>& sent) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::erase(m_sent, sent);
}

void CMessageQueue::NoteLook() { m_lastLook.store(GetTickCount64()); }

void CMessageQueue::NoteWaiting(bool waiting) {
  if (waiting) {
    m_nWaits.fetch_add(1);
  } else {
    // The look comes first, so the thread never seems hung as it wakes.
    NoteLook();
    m_nWaits.fetch_sub(1);
  }
}

bool CMessageQueue::IsHung(DWORD thresholdMs) const {
  if (m_nWaits.load() > 0) return false;
  const ULONGLONG last = m_lastLook.load();  // before the clock, so that it is never the later
  return static_cast<int64_t>(GetTickCount64() - last) > static_cast<int64_t>(thresholdMs);
}

void CMessageQueue::PostQuit(int exitCode) {
  CSignalGuard guard(this);
  m_bQuit = true;
  m_quitCode = exitCode;
  SignalLocked(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

void CMessageQueue::Wake(DWORD bits) {
  CSignalGuard guard(this);
  SignalLocked(bits);
}

void CMessageQueue::ForgetWindow(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A quit posted to the window still ends the thread's loop: it becomes the thread's own.
  for (MSG& m : m_posted)
    if (m.hwnd == hwnd && m.message == WM_QUIT) m.hwnd = nullptr;
  std::erase_if(m_posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  std::erase_if(m_input, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  std::erase_if(m_timers, [hwnd](const CTimer& t) { return t.hwnd == hwnd; });
}

void CMessageQueue::Close() {
  std::deque<std::shared_ptr<CSentMessage>> waiting;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bOpen = false;
    waiting.swap(m_sent);
    m_posted.clear();
    m_input.clear();
    m_timers.clear();
  }
  for (auto& sent : waiting) {
    sent->result = 0;
    sent->done.store(true);
    if (sent->sender) sent->sender->Wake(kQueueReplyBit);
  }
}

bool CMessageQueue::IsOpen() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bOpen;
}

std::shared_ptr<CSentMessage> CMessageQueue::TakeSent() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_sent.empty()) return nullptr;
  auto sent = m_sent.front();
  m_sent.pop_front();
  return sent;
}

bool CMessageQueue::TakeQuit(const Filter& filter, bool remove, MSG* out) {
  (void)filter;  // a quit passes every filter
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_bQuit) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, 0, {}};
  if (remove) m_bQuit = false;
  return true;
}

DWORD CMessageQueue::TimeToNextTimer(DWORD now) {
  std::lock_guard<std::mutex> guard(m_lock);
  DWORD best = INFINITE;
  for (const CTimer& timer : m_timers) {
    int32_t left = static_cast<int32_t>(timer.due - now);
    DWORD wait = left <= 0 ? 0 : static_cast<DWORD>(left);
    if (wait < best) best = wait;
  }
  return best;
}

UINT_PTR CMessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  // Windows clamps the interval to at least 10 ms; 0 would make the timer due on every look.
  if (elapse < 10) elapse = 10;
  CSignalGuard guard(this);
  if (!hwnd) {
    // Thread timers get an identifier of their own unless an existing one is being reset.
    bool known = false;
    for (const CTimer& t : m_timers)
      if (!t.hwnd && t.id == id && id != 0) known = true;
    if (!known) {
      do id = m_nextThreadTimerId++;
      while (id == 0);
    }
  }
  DWORD due = TimerNow() + elapse;
  for (CTimer& t : m_timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.due = due;
      t.proc = proc;
      SignalLocked(QS_TIMER);
      return hwnd ? 1 : id;
    }
  }
  m_timers.push_back(CTimer{hwnd, id, elapse, due, proc});
  SignalLocked(QS_TIMER);
  return hwnd ? (id ? id : 1) : id;
}

bool CMessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t before = m_timers.size();
  std::erase_if(m_timers, [&](const CTimer& t) { return t.hwnd == hwnd && t.id == id; });
  return m_timers.size() != before;
}

DWORD CMessageQueue::PresentBitsLocked() const {
  DWORD bits = 0;
  if (!m_posted.empty() || m_bQuit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const MSG& m : m_input) bits |= QueueBitOf(m.message);
  if (!m_sent.empty()) bits |= QS_SENDMESSAGE;
  if (m_paintCount.load() > 0) bits |= QS_PAINT;
  return bits;
}

bool CMessageQueue::HasInput() {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_input.empty();
}

DWORD CMessageQueue::PresentBits() {
  std::lock_guard<std::mutex> guard(m_lock);
  return PresentBitsLocked();
}

DWORD CMessageQueue::ChangedBits() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_changed;
}

void CMessageQueue::ClearChanged(DWORD bits) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_changed &= ~bits;
}

// --- Queues by thread -------------------------------------------------------------------------

namespace {

std::mutex g_queuesLock;
std::unordered_map<DWORD, std::weak_ptr<CMessageQueue>>& Queues() {
  static auto* queues = new std::unordered_map<DWORD, std::weak_ptr<CMessageQueue>>;
  return *queues;
}

// Closes the thread's queue as the thread ends and drops its windows.
struct CQueueHolder {
  std::shared_ptr<CMessageQueue> queue;
  ~CQueueHolder() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> guard(g_queuesLock);
      Queues().erase(queue->m_threadId);
    }
    queue->Close();
    ForgetThreadWindows(queue->m_threadId);
  }
};

thread_local CQueueHolder t_queue;

}  // namespace

std::shared_ptr<CMessageQueue> CurrentQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<CMessageQueue>(GetCurrentThreadId());
    std::lock_guard<std::mutex> guard(g_queuesLock);
    Queues()[queue->m_threadId] = queue;
    t_queue.queue = queue;
  }
  return t_queue.queue;
}

std::shared_ptr<CMessageQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> guard(g_queuesLock);
  auto it = Queues().find(threadId);
  if (it == Queues().end()) return nullptr;
  return it->second.lock();
}

}  // namespace host
