#include "SharedLib/bus/WindowedMessageHandler.h"

#include <gtest/gtest.h>

#include <thread>

#include "SharedLib/testing/BusTestTypes.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/user/WinUser.h"

namespace {

class CWindowed : public CRecordingHandler<CWindowedMessageHandler> {
 public:
  WindowHandle GetWindowHandle() const override { return m_window; }
  WindowHandle m_window = nullptr;
};

CWindowed* g_handler = nullptr;
std::atomic<int> g_busPosts{0};

LRESULT BusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kQueuedBusMessage) {
    ++g_busPosts;
    return g_handler->OnQueuedBusMessage(wParam, lParam);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// A worker's messages reach the UI thread's window through the host window system, in order,
// while the UI thread sits in a loop nested inside a window procedure.
TEST(WindowedMessageHandlerOnWindows, WorkerMessagesArriveInOrderInANestedLoop) {
  CWindowed handler;
  g_handler = &handler;
  g_busPosts = 0;
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = BusWindowProc;
  windowClass.lpszClassName = "BusTestWindow";
  ASSERT_NE(RegisterClass(&windowClass), 0);
  HWND window = CreateWindowEx(0, "BusTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  handler.m_window = window;
  SubscribeToMessage<CDoubleMessage>(&handler);

  HANDLE published = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    for (unsigned int i = 1; i <= 20; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    SetEvent(published);
  });
  ASSERT_EQ(WaitForSingleObject(published, 10000), WAIT_OBJECT_0);
  worker.join();

  // The nested loop of a modal box: it takes every posted message until the queue is empty.
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

  EXPECT_EQ(g_busPosts.load(), 20);
  std::vector<HandledMessage> handled = handler.Handled();
  ASSERT_EQ(handled.size(), 20u);
  for (unsigned int i = 0; i < handled.size(); ++i) {
    EXPECT_EQ(handled[i].param, i + 1);
    EXPECT_EQ(handled[i].thread, std::this_thread::get_id());
  }

  // Once the window is gone, nothing more is queued or posted.
  DestroyWindow(window);
  PublishAsync(MakeSimple<CDoubleMessage>(99));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(handler.Handled().size(), 20u);

  UnsubscribeFromMessage<CDoubleMessage>(&handler);
  UnregisterClass("BusTestWindow", nullptr);
  CloseHandle(published);
  g_handler = nullptr;
}

}  // namespace
