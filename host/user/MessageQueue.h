#pragma once
// The message queue of one thread. Internal to the window manager.
//
// A queue holds, in the order they are read: messages sent from other threads (each waiting for
// its answer), posted messages, input (keys and mouse), the quit request, then paint and timer
// messages, which are not stored but generated when nothing else is waiting. The queue is also a
// kernel object, so a thread can wait for its queue and for kernel handles in one wait
// (MsgWaitForMultipleObjects): it counts as signalled when a kind of message in the waiter's
// mask has arrived since the thread last looked at its queue.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/kernel/detail/KernelObject.h"
#include "host/user/WinUser.h"

namespace host {

class CMessageQueue;

// Posted messages a queue holds at most; a post beyond fails, as on Windows.
constexpr size_t kPostedMessageLimit = 10000;

// An internal queue bit: the answer to a message this thread sent has arrived.
constexpr DWORD kQueueReplyBit = 0x40000000;

// A message sent to a window of another thread. The sender and the receiving queue share it; the
// receiver holds it until the window procedure has returned.
struct CSentMessage {
  // Waiting -> Running when the receiver starts it, Waiting -> Dropped when the sender gives up
  // first; whoever moves it out of Waiting decides, so a dropped message never runs.
  enum class EState { Waiting, Running, Dropped };

  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<CMessageQueue> sender;  // null for SendNotifyMessage: nobody waits
  std::shared_ptr<void> owner;            // what lParam points into, if the sender handed it over
  std::atomic<EState> state{EState::Waiting};
  std::atomic<bool> done{false};
  std::atomic<bool> abandoned{false};  // the sender gave up (time-out); the answer goes nowhere
  LRESULT result = 0;
};

struct CTimer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;  // ms
  DWORD due;    // tick at which it next falls due
  TIMERPROC proc;
};

class CMessageQueue : public CKernelObject {
 public:
  explicit CMessageQueue(DWORD threadId);
  ~CMessageQueue() override;

  const DWORD m_threadId;

  // Kernel object: readable descriptor while bits may have changed; TryAcquire checks the mask.
  int GetWaitFds(pollfd* fds) const override;
  bool TryAcquire() override;
  const char* GetKindName() const override { return "message queue"; }

  // --- Called from any thread -----------------------------------------------------------------
  // False when the queue is full (ERROR_NOT_ENOUGH_QUOTA) or its thread has ended.
  bool Post(const MSG& msg);
  bool PostInput(const MSG& msg);
  bool PostSent(const std::shared_ptr<CSentMessage>& sent);
  // Takes back a sent message not yet taken by the queue's thread (its sender gave up).
  void WithdrawSent(const std::shared_ptr<CSentMessage>& sent);
  // Whether the thread counts as hung: it has not looked at its queue for longer than
  // thresholdMs and is not waiting for messages now.
  bool IsHung(DWORD thresholdMs) const;
  void PostQuit(int exitCode);
  // Tells the thread that a window of it needs painting (or a timer changed).
  void Wake(DWORD bits);
  // Removes posted messages for a window (it was destroyed) and its timers.
  void ForgetWindow(HWND hwnd);
  // The thread has ended: later posts fail; sent messages still waiting are answered with 0.
  void Close();
  bool IsOpen();

  // --- Called on the queue's own thread -------------------------------------------------------
  // Takes the oldest sent message, or null.
  std::shared_ptr<CSentMessage> TakeSent();

  // The filter of GetMessage and PeekMessage. A null window takes every message of the thread;
  // (HWND)-1 takes only thread messages; a window takes its own and its descendants' messages.
  struct Filter {
    HWND hwnd;
    UINT first;
    UINT last;
    bool Accepts(UINT message) const;
  };

  // Finds the first posted message that passes the filter (and whose window passes
  // `windowOk`), optionally removing it. Input likewise. The quit request likewise.
  template <class WindowOk>
  bool FindPosted(const Filter& filter, bool remove, MSG* out, WindowOk windowOk);
  // Input is first resolved: `resolve` may rewrite a message (a key goes to the window that has
  // the focus when it is read) and answers false to drop it.
  template <class Resolve, class WindowOk>
  bool FindInput(const Filter& filter, bool remove, MSG* out, Resolve resolve, WindowOk windowOk);
  bool TakeQuit(const Filter& filter, bool remove, MSG* out);
  // A due timer that passes the filter; with remove, it is rescheduled.
  template <class WindowOk>
  bool FindTimer(const Filter& filter, bool remove, DWORD now, MSG* out, WindowOk windowOk);
  // Milliseconds until the earliest timer falls due (0 when one is due), or INFINITE.
  DWORD TimeToNextTimer(DWORD now);

  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);

  // Queue status: bits that arrived since the last look, and what the queue holds now.
  DWORD ChangedBits();
  DWORD PresentBits();
  void ClearChanged(DWORD bits);
  // Whether the queue holds input that could go to a window.
  bool HasInput();
  // Prepares a wait: TryAcquire then answers for these bits (and, with inputAvailable, for
  // those bits already present).
  void SetWaitMask(DWORD mask, bool inputAvailable);

  // Windows of this thread whose update region is not empty; changed under the tree lock.
  std::atomic<int> m_paintCount{0};

  // The message the thread read last (GetMessageTime, GetMessagePos).
  MSG m_lastMessage{};
  // Sent messages being handled on this thread now, innermost last (InSendMessage, ReplyMessage).
  std::vector<std::shared_ptr<CSentMessage>> m_handling;

  // The thread looks at its queue (GetMessage, PeekMessage, a wait for messages); while
  // `waiting`, it is blocked in a wait for messages. For the hung test.
  void NoteLook();
  void NoteWaiting(bool waiting);

 private:
  // Holds the queue lock; if bits were signalled meanwhile, writes the descriptor after
  // unlocking, so a woken waiter does not run into the lock still held.
  class CSignalGuard {
   public:
    explicit CSignalGuard(CMessageQueue* queue) : m_queue(queue) { queue->m_lock.lock(); }
    ~CSignalGuard();
    CSignalGuard(const CSignalGuard&) = delete;
    CSignalGuard& operator=(const CSignalGuard&) = delete;

   private:
    CMessageQueue* m_queue;
  };
  void SignalLocked(DWORD bits);
  void DrainLocked();
  DWORD PresentBitsLocked() const;

  std::mutex m_lock;
  int m_fd;
  bool m_bOpen = true;
  std::deque<MSG> m_posted;
  std::deque<MSG> m_input;
  std::deque<std::shared_ptr<CSentMessage>> m_sent;
  bool m_bQuit = false;
  int m_quitCode = 0;
  std::vector<CTimer> m_timers;
  UINT_PTR m_nextThreadTimerId = 1;
  DWORD m_changed = 0;
  bool m_bKick = false;
  DWORD m_waitMask = 0;
  bool m_bWaitInputAvailable = false;
  std::atomic<ULONGLONG> m_lastLook;  // GetTickCount64 of the last look at the queue
  std::atomic<int> m_nWaits{0};       // waits for messages the thread is in (nested: a hook may wait)
};

// The calling thread's queue, made on first use.
std::shared_ptr<CMessageQueue> CurrentQueue();
// The queue of a thread, or null when the thread has none (or has ended).
std::shared_ptr<CMessageQueue> QueueOfThread(DWORD threadId);

// QS bit of a message kind.
DWORD QueueBitOf(UINT message);

// --- Template bodies ----------------------------------------------------------------------------

template <class WindowOk>
bool CMessageQueue::FindPosted(const Filter& filter, bool remove, MSG* out, WindowOk windowOk) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
    if (!filter.Accepts(it->message) || !windowOk(it->hwnd)) continue;
    *out = *it;
    if (remove) m_posted.erase(it);
    return true;
  }
  return false;
}

template <class Resolve, class WindowOk>
bool CMessageQueue::FindInput(const Filter& filter, bool remove, MSG* out, Resolve resolve, WindowOk windowOk) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto it = m_input.begin(); it != m_input.end();) {
    if (!resolve(*it)) {
      it = m_input.erase(it);
      continue;
    }
    if (!filter.Accepts(it->message) || !windowOk(it->hwnd)) {
      ++it;
      continue;
    }
    *out = *it;
    if (remove) m_input.erase(it);
    return true;
  }
  return false;
}

template <class WindowOk>
bool CMessageQueue::FindTimer(const Filter& filter, bool remove, DWORD now, MSG* out, WindowOk windowOk) {
  if (!filter.Accepts(WM_TIMER)) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  for (CTimer& timer : m_timers) {
    if (static_cast<int32_t>(now - timer.due) < 0 || !windowOk(timer.hwnd)) continue;
    *out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, {}};
    if (remove) timer.due = now + timer.elapse;
    return true;
  }
  return false;
}

}  // namespace host
