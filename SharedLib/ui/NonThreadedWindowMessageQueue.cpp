#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"

CNonThreadedWindowMessageQueue::CNonThreadedWindowMessageQueue() {
  // Hidden, not a child, no parent: it only carries the queue's window messages.
  CreateEx(0, AfxRegisterWndClass(0), "", 0, RECT{0, 0, 0, 0}, nullptr, 0);
}

CNonThreadedWindowMessageQueue::~CNonThreadedWindowMessageQueue() {
  if (m_hWnd) DestroyWindow();
}
