// Posting, sending and reading messages; hooks; timers; waits that include the message queue.

#include <algorithm>
#include <atomic>

#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/user/MessageQueue.h"
#include "host/user/UserHost.h"
#include "host/user/Window.h"

namespace host {

// Every timer check here passes this clock to the queue, so reading, waiting and GetQueueStatus
// judge a due timer by the same time.
DWORD TimerNow() { return GetTickCount(); }

namespace {

// Atomic because senders read it without a lock while another thread may be setting it.
std::atomic<DWORD> g_hungAppTimeoutMs{kDefaultHungAppTimeoutMs};

}  // namespace

void SetHungAppTimeout(DWORD ms) { g_hungAppTimeoutMs.store(ms); }
DWORD GetHungAppTimeout() { return g_hungAppTimeoutMs.load(); }

namespace {

// --- Hooks ------------------------------------------------------------------------------------

struct Hook {
  HHOOK handle;
  int type;
  HOOKPROC proc;
  DWORD threadId;  // 0: every thread of the process
};

// Guards the hook list and g_nextHook. It is not recursive and must be released before a hook
// procedure runs, since the procedure may itself install, remove or chain to hooks.
std::mutex g_hooksLock;
std::vector<Hook>& Hooks() {
  // Allocated once and not freed, so the list stays usable while static objects are being
  // destroyed.
  static auto* hooks = new std::vector<Hook>;  // newest last; a chain runs newest first
  return *hooks;
}
uintptr_t g_nextHook = 1;

// A hook does not run again on the thread while it is already running there.
thread_local unsigned t_hooksRunning = 0;

// The shift is one more than the type because WH_MSGFILTER is -1 and a shift count cannot be
// negative. WH_KEYBOARD (2) gives 0x8, WH_CBT (5) gives 0x40.
unsigned HookBit(int type) { return 1u << (type + 1); }

bool Applies(const Hook& h, int type, DWORD thread) { return h.type == type && (h.threadId == 0 || h.threadId == thread); }

// The hook that follows `after` in the calling thread's chain (the first one for null).
bool NextHook(int type, HHOOK after, Hook* out) {
  std::lock_guard<std::mutex> guard(g_hooksLock);
  const DWORD thread = GetCurrentThreadId();
  auto& hooks = Hooks();
  // With hooks A, B and C installed in that order, null gives C, `after` = C gives B, and `after`
  // = A gives none. If `after` has been removed in the meantime it is not met, and the chain ends.
  bool passed = after == nullptr;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (!Applies(*it, type, thread)) continue;
    if (passed) {
      *out = *it;
      return true;
    }
    // Tested after the `passed` check, so the walk returns the hook behind `after` and not `after`
    // itself.
    if (it->handle == after) passed = true;
  }
  return false;
}

// Works on a copy of the hook with g_hooksLock released, so the entry may be erased from the list
// while its procedure runs.
LRESULT RunHook(const Hook& hook, int code, WPARAM wParam, LPARAM lParam) {
  const unsigned bit = HookBit(hook.type);
  t_hooksRunning |= bit;
  LRESULT result = hook.proc(code, wParam, lParam);
  t_hooksRunning &= ~bit;
  return result;
}

}  // namespace

bool HasHooks(int idHook) {
  if (t_hooksRunning & HookBit(idHook)) return false;
  std::lock_guard<std::mutex> guard(g_hooksLock);
  const DWORD thread = GetCurrentThreadId();
  for (const Hook& h : Hooks())
    if (Applies(h, idHook, thread)) return true;
  return false;
}

// Calls only the newest hook that applies; older ones run if that one passes the call on through
// CallNextHookEx. The 0 returned when there is no hook reads as "not swallowed" in Retrieve.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam) {
  if (t_hooksRunning & HookBit(idHook)) return 0;
  Hook first;
  if (!NextHook(idHook, nullptr, &first)) return 0;
  return RunHook(first, code, wParam, lParam);
}

// --- Sent messages ----------------------------------------------------------------------------

namespace {

void Reply(const std::shared_ptr<CSentMessage>& sent, LRESULT result) {
  // The first answer counts. After ReplyMessage has answered early, the value the window procedure
  // returns later is discarded here.
  if (sent->done.load()) return;
  sent->result = result;
  // Set after the result, because the sender reads `result` as soon as it sees `done`.
  sent->done.store(true);
  // SendNotifyMessage leaves `sender` null, and a sender that gave up no longer waits; neither is
  // woken.
  if (sent->sender && !sent->abandoned.load()) sent->sender->Wake(kQueueReplyBit);
}

// The sender gives up on a message: one the receiver has not started is dropped unrun and leaves
// the receiver's queue at once (with what it holds); one the receiver is running runs on, and its
// answer goes nowhere.
void GiveUp(CMessageQueue* target, const std::shared_ptr<CSentMessage>& sent) {
  sent->abandoned.store(true);
  auto waiting = CSentMessage::EState::Waiting;
  // Sender and receiver both try to move the state on from Waiting, and only one can succeed. If
  // the receiver was first, the message is running and must stay with it.
  if (sent->state.compare_exchange_strong(waiting, CSentMessage::EState::Dropped)) target->WithdrawSent(sent);
}

// Handles every message other threads have sent to this one, except those whose senders gave up
// before they were started. Returns how many.
int ProcessSentMessages(CMessageQueue* queue) {
  int count = 0;
  // Runs until the queue has no more, so messages that arrive while one is being handled are
  // handled in the same call.
  while (auto sent = queue->TakeSent()) {
    auto waiting = CSentMessage::EState::Waiting;
    // A message already marked Dropped is skipped: it is neither run, answered nor counted.
    if (!sent->state.compare_exchange_strong(waiting, CSentMessage::EState::Running)) continue;
    bool ours;
    {
      // The window may have been destroyed since the message was sent; the answer is then 0, so
      // the sender is still released. The tree lock covers only this check and is not held by this
      // block while the window procedure runs.
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(sent->hwnd);
      ours = w && w->queue.get() == queue;
    }
    // Used as a stack: a procedure that sends to another thread can handle further messages while
    // it waits. The last entry is the innermost, which is the one ReplyMessage answers.
    queue->m_handling.push_back(sent);
    LRESULT result = ours ? CallWindowProcedure(sent->hwnd, sent->message, sent->wParam, sent->lParam) : 0;
    queue->m_handling.pop_back();
    Reply(sent, result);
    ++count;
  }
  return count;
}

// A wait for messages (forMessages) keeps the thread from counting as hung however long it lasts;
// a sender's wait for its answer does not.
bool WaitOnQueue(const std::shared_ptr<CMessageQueue>& queue, DWORD mask, DWORD ms, bool forMessages) {
  // Only the bits in `mask` end the wait. Callers here ignore the return value and look at the
  // queue again, so a wake-up with nothing to do costs one more round.
  queue->SetWaitMask(mask, false);
  std::shared_ptr<CKernelObject> object = queue;
  if (forMessages) queue->NoteWaiting(true);
  const bool woken = WaitOnObjects(&object, 1, false, ms) == WAIT_OBJECT_0;
  if (forMessages) queue->NoteWaiting(false);
  return woken;
}

// Sends and waits for the answer, handling messages sent to this thread meanwhile (unless
// SMTO_BLOCK), so two threads sending to each other do not dead-lock. With SMTO_ABORTIFHUNG, a
// receiving thread that is hung fails the send at once.
bool SendInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout,
                  LRESULT* result, std::shared_ptr<void> owner) {
  *result = 0;
  // Shared ownership keeps the receiver's queue alive after the tree lock is released, even if its
  // window or thread goes away during the send.
  std::shared_ptr<CMessageQueue> target;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hwnd);
    if (!w) return false;
    target = w->queue;
  }
  if (!target) return true;  // the desktop answers nothing
  auto self = CurrentQueue();
  // Within one thread the procedure is called directly, so neither the timeout nor the flags have
  // any effect.
  if (target == self) {
    *result = CallWindowProcedure(hwnd, message, wParam, lParam);
    return true;
  }
  if ((flags & SMTO_ABORTIFHUNG) && target->IsHung(GetHungAppTimeout())) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  auto sent = std::make_shared<CSentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  // The message holds `owner` for as long as anything holds the message, so what it owns outlives
  // a sender that timed out while the receiver is still working.
  sent->owner = std::move(owner);
  if (!target->PostSent(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const bool forever = timeout == INFINITE;
  const DWORD start = GetTickCount();
  // With SMTO_BLOCK only the reply ends the wait; otherwise a message sent to this thread does
  // too, and the next round handles it.
  const DWORD mask = kQueueReplyBit | ((flags & SMTO_BLOCK) ? 0 : QS_SENDMESSAGE);
  for (;;) {
    // Cleared before looking, not after: a reply or message arriving from here on sets its bit
    // again and ends the wait below. Clearing later could lose that wake-up.
    self->ClearChanged(kQueueReplyBit | QS_SENDMESSAGE);
    if (!(flags & SMTO_BLOCK)) ProcessSentMessages(self.get());
    // Tested before the timeout, so an answer that is already there is taken even if the time has
    // run out.
    if (sent->done.load()) break;
    DWORD wait = INFINITE;
    if (!forever) {
      // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
      // 0x20, 32 ms. With a timeout of 100 and 30 ms gone, the next wait is 70. A timeout of 0
      // gives up in the first round unless the answer is already there.
      DWORD elapsed = GetTickCount() - start;
      if (elapsed >= timeout) {
        GiveUp(target.get(), sent);
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      wait = timeout - elapsed;
    }
    WaitOnQueue(self, mask, wait, false);
  }
  // Removes the used reply's bit so that it does not linger into a later wait.
  self->ClearChanged(kQueueReplyBit);
  *result = sent->result;
  return true;
}

// --- Reading ------------------------------------------------------------------------------------

// Pre-order over the tree, parents before children and front to back: the first window of the
// thread that needs painting and passes the filter.
CWindow* FindPaintLocked(CWindow* w, const CMessageQueue* queue, const CMessageQueue::Filter& filter) {
  // Needs the tree lock. `w` itself is not tested, so the desktop that LookOnce starts from is not
  // returned.
  for (CWindow* c : w->children) {
    if (c->needsPaint && c->queue.get() == queue && (c->style & WS_VISIBLE)) {
      // A filter window lets through its own paint and that of its descendants.
      bool ok = !filter.hwnd || filter.hwnd == c->hwnd || IsDescendant(PeekWindowLocked(filter.hwnd), c);
      if (ok) return c;
    }
    // Nothing below a hidden window is painted, so its whole subtree is skipped. Visible windows
    // of other threads are still searched, as their children may belong to this one.
    if (!(c->style & WS_VISIBLE)) continue;
    if (CWindow* found = FindPaintLocked(c, queue, filter)) return found;
  }
  return nullptr;
}

// Tells Retrieve which source a message came from, since input and paint need extra steps that the
// message number alone does not settle.
enum class EFound { None, Posted, Input, Quit, Paint, Timer };

// One look at the queue, in Windows' order. Returns what was found.
EFound LookOnce(const std::shared_ptr<CMessageQueue>& queue, const CMessageQueue::Filter& filter, bool remove,
                MSG* out) {
  // The filter handle -1 asks only for messages without a window, such as those from
  // PostThreadMessage.
  const HWND thread = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  // Held for the whole look, because the filter test, the choice of input target and the paint
  // search all read the window tree.
  CTreeGuard guard(TreeLock());
  CWindow* filterWindow = filter.hwnd && filter.hwnd != thread ? PeekWindowLocked(filter.hwnd) : nullptr;
  auto windowOk = [&](HWND h) -> bool {
    if (!filter.hwnd) return true;
    if (filter.hwnd == thread) return h == nullptr;
    if (h == filter.hwnd) return true;
    CWindow* w = PeekWindowLocked(h);
    return w && filterWindow && IsDescendant(filterWindow, w);
  };
  // The order of these checks is the priority. Posted messages come before input, so the WM_CHAR
  // from TranslateMessage is read before the next key. Quit waits for matching posted messages and
  // input, and paint and timers come last.
  if (queue->FindPosted(filter, remove, out, windowOk)) return EFound::Posted;
  // Input gets its target when it is read, not when it is injected. If handling a key down moves
  // the focus, the key up waiting behind it goes to the new focus window.
  auto resolve = [&](MSG& m) { return ResolveInputLocked(queue.get(), m); };
  if (queue->FindInput(filter, remove, out, resolve, windowOk)) return EFound::Input;
  if (queue->TakeQuit(filter, remove, out)) return EFound::Quit;
  // The count saves walking the tree when nothing needs painting.
  if (queue->m_paintCount.load() > 0 && filter.Accepts(WM_PAINT) && filter.hwnd != thread) {
    // WM_PAINT is made up on the spot and not stored. Reading it, even with `remove`, leaves
    // needsPaint set, so it is found again until the window is painted or validated.
    if (CWindow* w = FindPaintLocked(DesktopLocked(), queue.get(), filter)) {
      *out = MSG{w->hwnd, WM_PAINT, 0, 0, GetTickCount(), CurrentCursorPos()};
      return EFound::Paint;
    }
  }
  if (queue->FindTimer(filter, remove, TimerNow(), out, windowOk)) return EFound::Timer;
  return EFound::None;
}

// The body of GetMessage (wait) and PeekMessage (no wait). False when nothing was found.
bool Retrieve(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags, bool wait) {
  auto queue = CurrentQueue();
  const CMessageQueue::Filter filter{hwnd, first, last};
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    queue->NoteLook();
    // Cleared before looking, so whatever arrives during or after the look sets its bit again and
    // ends the wait at the bottom of the loop.
    queue->ClearChanged(QS_ALLINPUT | QS_ALLPOSTMESSAGE);
    // Messages from other threads run inside the read, ahead of everything queued, and are not
    // returned to the caller.
    ProcessSentMessages(queue.get());
    MSG msg{};
    EFound found = LookOnce(queue, filter, remove, &msg);
    if (found != EFound::None) {
      if (found == EFound::Input) {
        // Only removal changes the thread's key state, so a PM_NOREMOVE peek leaves GetKeyState as
        // it was. It comes before the hook call: a hook already sees the new state, and a
        // swallowed key still counts.
        if (remove) UpdateSyncKeyState(msg);
        if (remove && !MouseActivate(msg)) continue;  // the click only activated the window
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && HasHooks(WH_KEYBOARD)) {
          LRESULT eat = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, msg.wParam, msg.lParam);
          // Only a removed key can be skipped. A key that was merely peeked at is still in the
          // queue, and looking again would find it forever.
          if (eat && remove) continue;  // the hook swallowed the key
        }
      }
      if (found == EFound::Paint) msg.time = GetTickCount();
      // The hook gets a pointer to this copy and may change it, so it runs before the message is
      // recorded and handed out.
      if (HasHooks(WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&msg));
      // This is what GetMessageTime and GetMessagePos report. A paint message counts even when it
      // was only peeked at.
      if (remove || found == EFound::Paint) queue->m_lastMessage = msg;
      *out = msg;
      return true;
    }
    if (!wait) return false;
    // Timers have no wake-up of their own here, so the wait is cut to the next due time, unless
    // the filter shuts WM_TIMER out.
    DWORD ms = filter.Accepts(WM_TIMER) ? queue->TimeToNextTimer(TimerNow()) : INFINITE;
    if (ms == 0) ms = 1;  // a timer of another window is due: look again shortly
    WaitOnQueue(queue, QS_ALLINPUT, ms, true);
  }
}

// Null and -1 are valid filters though they are not windows; any other handle must belong to an
// existing window.
bool CheckFilterWindow(HWND hWnd) {
  if (!hWnd || hWnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return true;
  return IsWindow(hWnd) != FALSE;
}

}  // namespace

// Returns the number of messages dispatched; WM_QUIT is not counted.
int PumpMessages(bool* quit) {
  if (quit) *quit = false;
  int count = 0;
  MSG msg;
  // A bound, so that a window that keeps itself busy cannot hang a test.
  for (int i = 0; i < 1000000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // The quit request is put back for an outer message loop to see. The loop must then stop, or
      // it would read the same request again.
      PostQuitMessage(static_cast<int>(msg.wParam));
      if (quit) *quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++count;
  }
  return count;
}

size_t CountInstalledHooks() {
  std::lock_guard<std::mutex> guard(g_hooksLock);
  return Hooks().size();
}

}  // namespace host

using namespace host;

// --- Posting ------------------------------------------------------------------------------------

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Time and cursor position are taken at posting, so they describe that moment and not when the
  // message is read.
  MSG msg{hWnd, Msg, wParam, lParam, GetTickCount(), CurrentCursorPos()};
  if (!hWnd) return CurrentQueue()->Post(msg) ? TRUE : FALSE;
  if (hWnd == HWND_BROADCAST) {
    CTreeGuard guard(TreeLock());
    // A broadcast reaches the desktop's direct children only, and a refusal by one queue does not
    // change the TRUE returned.
    for (CWindow* c : DesktopLocked()->children) {
      msg.hwnd = c->hwnd;
      if (c->queue) c->queue->Post(msg);
    }
    return TRUE;
  }
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  if (!w->queue) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return w->queue->Post(msg) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto queue = idThread == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(idThread);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return queue->Post(MSG{nullptr, Msg, wParam, lParam, GetTickCount(), CurrentCursorPos()}) ? TRUE : FALSE;
}

// Quit is kept apart from the posted messages, so those already waiting are read before WM_QUIT
// even when they were posted later.
void PostQuitMessage(int nExitCode) { CurrentQueue()->PostQuit(nExitCode); }

// --- Sending ------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    // The handles are copied so that sending happens without the tree lock, which receivers on
    // other threads need to find their windows. A window destroyed meanwhile fails the lookup in
    // SendInternal and is passed over.
    std::vector<HWND> all;
    {
      CTreeGuard guard(TreeLock());
      for (CWindow* c : DesktopLocked()->children) all.push_back(c->hwnd);
    }
    LRESULT ignored;
    for (HWND h : all) SendInternal(h, Msg, wParam, lParam, 0, INFINITE, &ignored, nullptr);
    return 0;
  }
  LRESULT result;
  // SendInternal sets the result to 0 before anything can fail, so a failed send returns 0.
  SendInternal(hWnd, Msg, wParam, lParam, 0, INFINITE, &result, nullptr);
  return result;
}

BOOL host::SendMessageTimeoutWithOwner(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                       UINT uTimeout, PDWORD_PTR lpdwResult, std::shared_ptr<void> owner) {
  LRESULT result;
  bool ok = SendInternal(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, &result, std::move(owner));
  // Written on failure too, as 0; the return value tells a failed send from an answer of 0.
  if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(result);
  return ok ? TRUE : FALSE;
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                           PDWORD_PTR lpdwResult) {
  return host::SendMessageTimeoutWithOwner(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, lpdwResult, nullptr);
}

BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<CMessageQueue> target;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    target = w->queue;
  }
  if (!target) return TRUE;
  // For a window of the calling thread the procedure has finished before this returns; for another
  // thread the message is only queued.
  if (target->m_threadId == GetCurrentThreadId()) {
    CallWindowProcedure(hWnd, Msg, wParam, lParam);
    return TRUE;
  }
  auto sent = std::make_shared<CSentMessage>();
  sent->hwnd = hWnd;
  sent->message = Msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  if (!target->PostSent(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// A send within one thread is a direct call and adds nothing to m_handling, so on its own it does
// not make this TRUE.
BOOL InSendMessage() { return CurrentQueue()->m_handling.empty() ? FALSE : TRUE; }

BOOL ReplyMessage(LRESULT lResult) {
  auto queue = CurrentQueue();
  if (queue->m_handling.empty()) return FALSE;
  auto& sent = queue->m_handling.back();
  if (sent->done.load()) return FALSE;
  // Releases the waiting sender at once, while the window procedure goes on running.
  Reply(sent, lResult);
  return TRUE;
}

// --- Reading ------------------------------------------------------------------------------------

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // -1 is nonzero, so a loop that tests only for nonzero would keep going on this error.
    return -1;
  }
  if (!CheckFilterWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // With `wait` set this returns only once a message was found, so its result needs no check.
  Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
  // Judged after the WH_GETMESSAGE hooks, which may have changed the message.
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!CheckFilterWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  auto queue = CurrentQueue();
  // Sent messages are handled inside this function and do not end the wait for the caller.
  const DWORD wanted = QS_ALLINPUT & ~QS_SENDMESSAGE;
  for (;;) {
    queue->NoteLook();
    if (ProcessSentMessages(queue.get()) > 0) queue->ClearChanged(QS_SENDMESSAGE);
    // Only what is new since the bits were last cleared counts. A message that was seen earlier
    // and left in the queue does not end the wait.
    if (queue->ChangedBits() & wanted) return TRUE;
    DWORD ms = queue->TimeToNextTimer(TimerNow());
    if (ms == 0) return TRUE;
    WaitOnQueue(queue, QS_ALLINPUT, ms, true);
  }
}

DWORD GetQueueStatus(UINT flags) {
  auto queue = CurrentQueue();
  DWORD present = queue->PresentBits();
  // A due timer is worked out from the clock, so it is added to the present bits here.
  if (queue->TimeToNextTimer(TimerNow()) == 0) present |= QS_TIMER;
  DWORD changed = queue->ChangedBits();
  queue->ClearChanged(flags);
  // The high word is what is waiting, the low word what is new since the bits were last cleared.
  // For a fresh key and QS_KEY (1) the first call gives 0x00010001, a second one 0x00010000. Only
  // the bits asked about are cleared.
  return ((present & flags) << 16) | (changed & flags & 0xFFFF);
}

BOOL GetInputState() {
  return (CurrentQueue()->PresentBits() & (QS_KEY | QS_MOUSEBUTTON)) ? TRUE : FALSE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags) {
  // One slot is kept for the queue, so with MAXIMUM_WAIT_OBJECTS at 64 the caller may pass at most
  // 63 handles.
  if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<CKernelObject> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    // The shared pointers keep the objects alive for the whole wait, even if another thread closes
    // a handle.
    objects[i] = LookupHandle(pHandles[i]);
    if (!objects[i]) return WAIT_FAILED;
  }
  auto queue = CurrentQueue();
  // The queue comes last, so WAIT_OBJECT_0 + nCount means messages and lower indexes match the
  // caller's array.
  objects[nCount] = queue;
  const bool forever = dwMilliseconds == INFINITE;
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD ms = dwMilliseconds;
    if (!forever) {
      DWORD elapsed = GetTickCount() - start;
      // Stops at 0 instead of wrapping below it; the objects are then still tested once without
      // waiting.
      ms = elapsed >= dwMilliseconds ? 0 : dwMilliseconds - elapsed;
    }
    // A due timer counts as input for a mask that asks for timers.
    bool timerLimited = false;
    if (dwWakeMask & QS_TIMER) {
      DWORD next = queue->TimeToNextTimer(TimerNow());
      if (next == 0) return WAIT_OBJECT_0 + nCount;
      if (next < ms) {
        // With 1000 ms asked for and a timer due in 200, the wait is 200. Its timeout is not the
        // caller's, so the loop goes round and reports the timer as input. INFINITE is the largest
        // DWORD, so any due time is below it.
        ms = next;
        timerLimited = true;
      }
    }
    // With MWMO_INPUTAVAILABLE, input already in the queue satisfies the wait even if it was seen
    // before; otherwise only new input does.
    queue->SetWaitMask(dwWakeMask, (dwFlags & MWMO_INPUTAVAILABLE) != 0);
    queue->NoteWaiting(true);
    DWORD result = WaitOnObjects(objects, nCount + 1, (dwFlags & MWMO_WAITALL) != 0, ms);
    queue->NoteWaiting(false);
    if (result != WAIT_TIMEOUT || !timerLimited) return result;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  const UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    // Zero means the key has no character, as with F3. The return value is TRUE all the same,
    // since it only says that this was a key message.
    UINT ch = CharFromKey(static_cast<BYTE>(lpMsg->wParam));
    if (ch && lpMsg->hwnd) {
      // Alt with a key gives a system character; so does a key sent as a system key.
      UINT charMessage = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
      // The character keeps the key message's lParam, so its repeat count and scan code match the
      // key.
      PostMessage(lpMsg->hwnd, charMessage, ch, lpMsg->lParam);
    }
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  // A timer set with a procedure calls it directly and bypasses the window procedure, so it works
  // without a window too.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  unsigned serial = 0;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(lpMsg->hwnd);
    if (!w) return 0;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
    // Remembered before the call, so that afterwards it shows whether the window's paint state
    // moved on while it handled the message.
    serial = w->paintSerial;
  }
  LRESULT result = CallWindowProcedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  if (lpMsg->message == WM_PAINT) {
    // A window that ignored its WM_PAINT is taken as painted, or it would get one forever.
    CTreeGuard guard(TreeLock());
    // Looked up again because the procedure may have destroyed the window. A changed serial leaves
    // the window's paint state alone.
    CWindow* w = PeekWindowLocked(lpMsg->hwnd);
    if (w && w->paintSerial == serial && w->needsPaint) {
      w->ncPaintPending = false;
      w->internalPaint = false;
      ValidateLocked(w, nullptr);
    }
  }
  return result;
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue()->m_lastMessage.time); }

DWORD GetMessagePos() {
  POINT pt = CurrentQueue()->m_lastMessage.pt;
  return static_cast<DWORD>(MAKELONG(pt.x, pt.y));
}

// --- Hooks ----------------------------------------------------------------------------------------

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (idHook != WH_GETMESSAGE && idHook != WH_KEYBOARD && idHook != WH_CBT) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_hooksLock);
  // The first handles are 0x18 and 0x28: different for each hook and not null, which stands for
  // failure.
  HHOOK handle = reinterpret_cast<HHOOK>(g_nextHook++ << 4 | 0x8);
  Hooks().push_back(Hook{handle, idHook, lpfn, dwThreadId});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
  std::lock_guard<std::mutex> guard(g_hooksLock);
  auto& hooks = Hooks();
  auto it = std::find_if(hooks.begin(), hooks.end(), [hhk](const Hook& h) { return h.handle == hhk; });
  if (it == hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  // The type comes from the hook's own entry, as the caller passes only the handle. The lock is
  // released before NextHook, which takes the same mutex and would otherwise dead-lock.
  int type;
  {
    std::lock_guard<std::mutex> guard(g_hooksLock);
    auto& hooks = Hooks();
    auto it = std::find_if(hooks.begin(), hooks.end(), [hhk](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end()) return 0;
    type = it->type;
  }
  Hook next;
  if (!NextHook(type, hhk, &next)) return 0;
  return RunHook(next, nCode, wParam, lParam);
}

// --- Timers ---------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  std::shared_ptr<CMessageQueue> queue;
  if (hWnd) {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return 0;
    // A window's timers can be set only by the thread that owns it; another thread gets 0.
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = w->queue;
  } else {
    queue = CurrentQueue();
  }
  return queue->SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<CMessageQueue> queue;
  if (hWnd) {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    queue = w->queue;
  } else {
    queue = CurrentQueue();
  }
  // Fails when the queue has no such timer, so killing the same timer twice gives FALSE the second
  // time.
  if (!queue->KillTimer(hWnd, uIDEvent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
