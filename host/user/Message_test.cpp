#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/user/UserHost.h"
#include "host/user/testing/UserTesting.h"

using host::testing::CreateTestWindow;
using host::testing::Log;
using host::testing::SetHandler;

namespace {

// A manual-reset event that a busy handler waits on until the test lets it go.
struct CGate {
  HANDLE m_hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  CGate() = default;
  CGate(const CGate&) = delete;
  CGate& operator=(const CGate&) = delete;
  ~CGate() { CloseHandle(m_hEvent); }
  void Open() { SetEvent(m_hEvent); }
  void Close() { ResetEvent(m_hEvent); }
  void Wait() { WaitForSingleObject(m_hEvent, INFINITE); }
};

// Reads messages until the predicate holds (or WM_QUIT); each is dispatched.
template <class Done>
void LoopUntil(Done done) {
  MSG msg;
  while (!done() && GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// A thread with a window of its own and a message loop that ends on WM_QUIT.
class CWindowThread {
 public:
  explicit CWindowThread(std::function<void(HWND)> setup = nullptr) {
    m_thread = std::thread([this, setup] {
      m_hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
      m_id = GetCurrentThreadId();
      if (setup) setup(m_hwnd);
      m_ready.store(true);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      DestroyWindow(m_hwnd);
    });
    while (!m_ready.load()) std::this_thread::yield();
  }
  ~CWindowThread() {
    PostThreadMessage(m_id, WM_QUIT, 0, 0);
    m_thread.join();
  }
  HWND Window() const { return m_hwnd; }
  DWORD Id() const { return m_id; }

 private:
  std::thread m_thread;
  std::atomic<bool> m_ready{false};
  HWND m_hwnd = nullptr;
  DWORD m_id = 0;
};

TEST(PostMessage, FailsForADestroyedWindowAndAFullQueue) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_USER, i, 0)) << i;
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 10000, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  // What was queued stays, in order.
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_TRUE(PostMessage(hwnd, WM_USER, 10000, 0));  // room again

  DestroyWindow(hwnd);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // The destroyed window's messages left the queue with it.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(SendMessage, ACrossThreadSendGetsItsAnswerFromTheOwningThread) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  const DWORD ui = GetCurrentThreadId();
  DWORD handledOn = 0;
  SetHandler(hwnd, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    handledOn = GetCurrentThreadId();
    return static_cast<LRESULT>(w * 2);
  });
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = SendMessage(hwnd, WM_USER, 21, 0);
    done = true;
    PostMessage(hwnd, WM_NULL, 0, 0);  // wakes the loop below
  });
  LoopUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(handledOn, ui);
  DestroyWindow(hwnd);
}

TEST(SendMessage, ThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  SetHandler(mine, [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 2) return static_cast<LRESULT>(w + 1);
    return std::nullopt;
  });
  std::barrier both(2);
  CWindowThread other([&](HWND theirs) {
    SetHandler(theirs, [mine](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      // While our caller waits for this answer, we ask it something.
      if (m == WM_USER + 1) return SendMessage(mine, WM_USER + 2, w * 10, 0) + 1000;
      return std::nullopt;
    });
  });
  EXPECT_EQ(SendMessage(other.Window(), WM_USER + 1, 4, 0), 1041);

  // Both at once: each handles the other's message while it waits.
  std::atomic<LRESULT> fromOther{0};
  std::atomic<HWND> theirs{nullptr};
  std::atomic<DWORD> senderId{0};
  std::thread sender([&] {
    HWND h = CreateTestWindow(WS_POPUP, RECT{0, 0, 1, 1});
    SetHandler(h, [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_USER + 3) return static_cast<LRESULT>(w + 5);
      return std::nullopt;
    });
    theirs = h;
    senderId = GetCurrentThreadId();
    both.arrive_and_wait();
    fromOther = SendMessage(mine, WM_USER + 2, 100, 0);
    PostMessage(mine, WM_NULL, 0, 0);  // wakes the main thread's loop
    // Keep answering until the main thread is done with us.
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    DestroyWindow(h);
  });
  both.arrive_and_wait();
  EXPECT_EQ(SendMessage(theirs.load(), WM_USER + 3, 1, 0), 6);
  LoopUntil([&] { return fromOther.load() != 0; });
  EXPECT_EQ(fromOther.load(), 101);
  PostThreadMessage(senderId, WM_QUIT, 0, 0);
  sender.join();
  DestroyWindow(mine);
}

TEST(SendMessage, TimesOutOnABusyThreadAndFailsOnceTheThreadHasEnded) {
  std::atomic<bool> busyNow{false};
  CGate release;
  {
    CWindowThread busy([&](HWND h) {
      SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
          busyNow = true;
          release.Wait();
          return 1;
        }
        return std::nullopt;
      });
    });
    PostMessage(busy.Window(), WM_USER, 0, 0);
    while (!busyNow.load()) std::this_thread::yield();
    DWORD_PTR result = 99;
    EXPECT_FALSE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    release.Open();
  }
  // A thread that ends takes its windows along; sends and posts to them fail at once.
  HWND orphan = nullptr;
  std::thread([&] { orphan = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}); }).join();
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_EQ(SendMessage(orphan, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessage(orphan, WM_USER, 0, 0));
}

// A window thread whose handler of WM_USER (posted) keeps it busy, not looking at its queue,
// until released; WM_USER + 1 counts its runs and answers 7, WM_USER + 2 answers 9.
class CBusyWindowThread {
 public:
  CBusyWindowThread()
      : m_thread([this](HWND h) {
          SetHandler(h, [this](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_USER) {
              m_busySince = GetTickCount();
              m_busy = true;
              m_release.Wait();
              m_busy = false;
              return 0;
            }
            if (m == WM_USER + 1) {
              ++m_runs;
              return 7;
            }
            if (m == WM_USER + 2) return 9;
            return std::nullopt;
          });
        }) {}
  ~CBusyWindowThread() { Release(); }
  void Hold() {
    m_release.Close();
    PostMessage(Window(), WM_USER, 0, 0);
    while (!m_busy.load()) std::this_thread::yield();
  }
  void Release() { m_release.Open(); }
  // Milliseconds the thread has been busy.
  DWORD BusyFor() const { return GetTickCount() - m_busySince.load(); }
  HWND Window() const { return m_thread.Window(); }
  // How often WM_USER + 1 ran, once every message sent before now has been handled.
  int Runs() {
    EXPECT_EQ(SendMessage(Window(), WM_USER + 2, 0, 0), 9);
    return m_runs.load();
  }

 private:
  std::atomic<bool> m_busy{false};
  CGate m_release;  // outlives the thread, which is destroyed first
  std::atomic<DWORD> m_busySince{0};
  std::atomic<int> m_runs{0};
  CWindowThread m_thread;
};

TEST(SendMessageTimeout, AMessageTheReceiverHadNotStartedWhenTheSenderGaveUpIsDroppedUnrun) {
  CBusyWindowThread busy;
  busy.Hold();
  DWORD_PTR result = 99;
  EXPECT_FALSE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  // Its slot is released at once, while the receiver is still busy: nothing holds its owner.
  auto owner = std::make_shared<int>(0);
  std::weak_ptr<int> watch = owner;
  EXPECT_FALSE(host::SendMessageTimeoutWithOwner(busy.Window(), WM_USER + 1, 0, 0, SMTO_BLOCK, 50, &result,
                                                 std::move(owner)));
  EXPECT_TRUE(watch.expired());
  busy.Release();
  EXPECT_EQ(busy.Runs(), 0);
}

TEST(SendMessageTimeout, AMessageTheReceiverIsRunningWhenTheSenderGivesUpWritesIntoMemoryStillOwned) {
  std::atomic<bool> running{false};
  CGate release;
  CWindowThread receiver([&](HWND h) {
    SetHandler(h, [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_USER + 2) return 9;
      if (m != WM_USER) return std::nullopt;
      running = true;
      release.Wait();
      std::memset(reinterpret_cast<char*>(l), 'x', w);  // the late answer
      return 5;
    });
  });
  auto buffer = std::make_shared<std::vector<char>>(64, '\0');
  std::weak_ptr<std::vector<char>> watch = buffer;
  const LPARAM lParam = reinterpret_cast<LPARAM>(buffer->data());
  DWORD_PTR result = 99;
  // The idle receiver takes the message at once and is still in it when the sender gives up.
  EXPECT_FALSE(host::SendMessageTimeoutWithOwner(receiver.Window(), WM_USER, buffer->size(), lParam, SMTO_NORMAL,
                                                 300, &result, buffer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  ASSERT_TRUE(running.load());
  buffer.reset();  // the sender lets go of its share
  EXPECT_FALSE(watch.expired());
  release.Open();
  // The answer, once written, goes nowhere, and the message lets go of the buffer.
  EXPECT_EQ(SendMessage(receiver.Window(), WM_USER + 2, 0, 0), 9);
  EXPECT_TRUE(watch.expired());
}

TEST(SendMessageTimeout, AbortIfHungFailsAtOnceOnlyForAThreadThatHasNotLookedAtItsQueueForTheHungTimeOut) {
  CBusyWindowThread busy;
  busy.Hold();
  DWORD_PTR result = 99;
  // Busy, but for less than the hung time-out: the send waits for its time-out.
  DWORD start = GetTickCount();
  EXPECT_FALSE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 100, &result));
  EXPECT_GE(GetTickCount() - start, 100u);
  // Busy for longer than the hung time-out: it fails at once and the message is never queued.
  host::SetHungAppTimeout(200);
  // Real time: the hung time-out counts time the thread has spent away from its queue.
  while (busy.BusyFor() <= 400) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  start = GetTickCount();
  EXPECT_FALSE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 4000, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_LT(GetTickCount() - start, 2000u);
  // Without the flag the same thread is waited for.
  start = GetTickCount();
  EXPECT_FALSE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_NORMAL, 100, &result));
  EXPECT_GE(GetTickCount() - start, 100u);
  busy.Release();
  EXPECT_EQ(busy.Runs(), 0);
  // A thread waiting for messages is not hung, however long (in real time) it has waited.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(SendMessageTimeout(busy.Window(), WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 4000, &result));
  EXPECT_EQ(result, 7u);
  host::SetHungAppTimeout(host::kDefaultHungAppTimeoutMs);
}

TEST(GetMessage, WorkerPostsArriveInOrderWhileTheUiThreadSitsInANestedLoop) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  constexpr int kCount = 2000;
  std::vector<int> seen;
  bool nestedDone = false;
  SetHandler(hwnd, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) {
      // A modal loop inside a handler, as a message box runs one.
      LoopUntil([&] { return static_cast<int>(seen.size()) == kCount; });
      nestedDone = true;
      return 0;
    }
    if (m == WM_USER + 1) {
      seen.push_back(static_cast<int>(w));
      return 0;
    }
    return std::nullopt;
  });
  std::thread worker([&] {
    PostMessage(hwnd, WM_USER, 0, 0);
    for (int i = 0; i < kCount; ++i)
      while (!PostMessage(hwnd, WM_USER + 1, i, 0)) std::this_thread::yield();
  });
  LoopUntil([&] { return nestedDone; });
  worker.join();
  ASSERT_EQ(static_cast<int>(seen.size()), kCount);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[i], i);
  DestroyWindow(hwnd);
}

TEST(GetMessage, ReadsSentThenPostedThenInputThenQuitThenPaintThenTimers) {
  HWND hwnd = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
  host::PumpMessages();
  SetFocus(hwnd);
  SetTimer(hwnd, 9, 100, nullptr);
  host::SetTickCountOffset(100000);
  InvalidateRect(hwnd, nullptr, FALSE);
  host::InjectKey('7', true);
  PostMessage(hwnd, WM_USER, 0, 0);
  MSG msg;
  // (HWND)-1 reads only messages for no window.
  EXPECT_FALSE(PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), WM_USER, WM_USER, PM_REMOVE));
  PostQuitMessage(4);
  std::thread([hwnd] { SendMessage(hwnd, WM_USER + 1, 0, 0); }).detach();
  while (Log().Of(hwnd, WM_USER + 1).empty()) {
    MSG peek;
    PeekMessage(&peek, nullptr, WM_USER + 100, WM_USER + 100, PM_NOREMOVE);  // handles sent messages only
    std::this_thread::yield();
  }
  std::vector<UINT> order;
  // The filter keeps out what it does not name; WM_QUIT always passes.
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    DispatchMessage(&msg);
    if (msg.message == WM_TIMER) break;
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
  host::SetTickCountOffset(0);
  DestroyWindow(hwnd);
}

TEST(GetMessage, QuitEndsTheLoopWithItsCode) {
  PostMessage(nullptr, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x12345678), 0, 0), -1);
}

TEST(GetMessage, AQuitPostedToTheLastWindowAsItGoesStillEndsTheLoop) {
  // The shutdown hand-down: a window that finds the shutdown message waiting as it is destroyed,
  // and is the last one, posts WM_QUIT to itself.
  constexpr UINT kShutdown = 0x8111;
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  SetHandler(hwnd, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    MSG waiting;
    if (m == WM_DESTROY && PeekMessage(&waiting, h, kShutdown, kShutdown, PM_NOREMOVE)) PostMessage(h, WM_QUIT, 0, 0);
    return std::nullopt;
  });
  PostMessage(hwnd, kShutdown, 0, 0);
  DestroyWindow(hwnd);
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST(PostThreadMessage, ReachesAThreadWithAQueueOnly) {
  std::atomic<UINT> got{0};
  std::atomic<DWORD> id{0};
  std::thread t([&] {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    id = GetCurrentThreadId();
    GetMessage(&msg, nullptr, 0, 0);
    got = msg.message;
  });
  while (!id.load()) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessage(id, WM_USER + 7, 0, 0));
  t.join();
  EXPECT_EQ(got.load(), static_cast<UINT>(WM_USER + 7));
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));  // the thread has ended
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(MsgWaitForMultipleObjects, WakesForAPostForAnEventAndTimesOut) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const DWORD ui = GetCurrentThreadId();

  // Real time here and below: the post, the set and the late post come to waits already blocked.
  std::thread poster([ui] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessage(ui, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // Seen by a look at the queue, the message no longer counts as new...
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  // ...unless the caller asks whether input is there at all.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
  PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);

  std::thread setter([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(event);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  // WaitMessage returns for what arrives after the last look.
  std::thread late([ui] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessage(ui, WM_USER + 1, 0, 0);
  });
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(WaitMessage());
  late.join();
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  // A mask without posted messages ignores them.
  PostThreadMessage(ui, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_KEY), WAIT_TIMEOUT);
  PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE);
  CloseHandle(event);
}

TEST(Timers, OneMessagePerDueTimerUntilKilled) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  ASSERT_NE(SetTimer(hwnd, 5, 1000, nullptr), 0u);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  host::SetTickCountOffset(5000);  // five periods later: still one message
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  host::SetTickCountOffset(6100);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(hwnd, 5));
  EXPECT_FALSE(KillTimer(hwnd, 5));
  host::SetTickCountOffset(20000);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

  // A thread timer calls its procedure when dispatched.
  static int calls;
  calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  host::SetTickCountOffset(30000);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, id);
  DispatchMessage(&msg);
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);

  // A destroyed window's timers go with it.
  SetTimer(hwnd, 6, 100, nullptr);
  DestroyWindow(hwnd);
  host::SetTickCountOffset(40000);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  host::SetTickCountOffset(0);
}

TEST(Timers, GetMessageWakesWhenATimerFallsDue) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  SetTimer(hwnd, 1, 20, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  DestroyWindow(hwnd);
}

TEST(Hooks, GetMessageAndKeyboardHooksSeeWhatIsRead) {
  HWND hwnd = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  host::PumpMessages();
  static std::vector<std::pair<int, UINT>> seen;
  static HHOOK first = nullptr, second = nullptr;
  second = SetWindowsHookEx(
      WH_GETMESSAGE,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        seen.emplace_back(2, reinterpret_cast<MSG*>(l)->message);
        (void)w;
        return CallNextHookEx(second, code, w, l);
      },
      nullptr, GetCurrentThreadId());
  first = SetWindowsHookEx(
      WH_GETMESSAGE,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        if (w == PM_REMOVE) seen.emplace_back(1, reinterpret_cast<MSG*>(l)->message);
        return CallNextHookEx(first, code, w, l);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(first, nullptr);
  PostMessage(hwnd, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  // The newest hook runs first and passes the message on.
  EXPECT_EQ(seen, (std::vector<std::pair<int, UINT>>{{1, WM_USER}, {2, WM_USER}}));
  EXPECT_TRUE(UnhookWindowsHookEx(first));
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_FALSE(UnhookWindowsHookEx(second));
  seen.clear();
  PostMessage(hwnd, WM_USER, 0, 0);
  PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE);
  EXPECT_TRUE(seen.empty());

  // A keyboard hook that answers non-zero swallows the key.
  SetFocus(hwnd);
  HHOOK eater = SetWindowsHookEx(
      WH_KEYBOARD, [](int, WPARAM vk, LPARAM) -> LRESULT { return vk == VK_F2 ? 1 : 0; }, nullptr,
      GetCurrentThreadId());
  host::InjectKey(VK_F2, true);
  host::InjectKey(VK_F3, true);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_F3));
  UnhookWindowsHookEx(eater);
  host::InjectKey(VK_F2, false);
  host::InjectKey(VK_F3, false);
  DestroyWindow(hwnd);
}

TEST(Hooks, ATrainingHookSeesCreationAndActivationAndMayRefuseThem) {
  static std::vector<int> codes;
  static bool refuse;
  codes.clear();
  refuse = false;
  HHOOK hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM, LPARAM) -> LRESULT {
        codes.push_back(code);
        return refuse && code == HCBT_CREATEWND ? 1 : 0;
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  HWND hwnd = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(codes.front(), HCBT_CREATEWND);
  EXPECT_NE(std::find(codes.begin(), codes.end(), HCBT_ACTIVATE), codes.end());
  codes.clear();
  DestroyWindow(hwnd);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), HCBT_DESTROYWND);
  refuse = true;
  EXPECT_EQ(CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10}), nullptr);
  UnhookWindowsHookEx(hook);
  // Another thread's hooks do not run here.
  HHOOK other = nullptr;
  std::thread([&other] {
    other = SetWindowsHookEx(
        WH_CBT, [](int, WPARAM, LPARAM) -> LRESULT { return 1; }, nullptr, GetCurrentThreadId());
  }).join();
  HWND fine = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  EXPECT_NE(fine, nullptr);
  DestroyWindow(fine);
  UnhookWindowsHookEx(other);
}

}  // namespace
