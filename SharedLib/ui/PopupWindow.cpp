/*
 * Binds an object to a window so that the window's messages arrive at a virtual method. Create
 * passes the object's pointer as the creation parameter, the class procedure stores it in the
 * window's extra memory, and later messages look it up there. The link is cut at WM_NCDESTROY or
 * by the destructor.
 */
#include "SharedLib/ui/PopupWindow.h"

#include <atomic>

#include "host/resources/Icon.h"

namespace {

// Objects built so far in the process; the first registers the class.
std::atomic<int> g_nConstructed{0};

}  // namespace

CPopupWindow::CPopupWindow(HINSTANCE instance) : m_hInstance(instance) {
  // The old count is returned, so exactly one object sees 0, even when two threads build objects
  // at once.
  if (g_nConstructed.fetch_add(1) == 0) {
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ClassWindowProc;
    windowClass.cbWndExtra = sizeof(CPopupWindow*);
    windowClass.hInstance = instance;
    // The program's own icon, whatever language package is in use.
    windowClass.hIcon = LoadIcon(host::GetBuiltInResources()->GetHandle(), MAKEINTRESOURCE(kProgramIconId));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = kClassName;
    RegisterClass(&windowClass);
  }
}

CPopupWindow::~CPopupWindow() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    // The window must not reach this object once it is gone.
    SetWindowLongPtr(m_hWnd, 0, 0);
    DestroyWindow(m_hWnd);
  }
}

DWORD CPopupWindow::Create(DWORD style, HWND parent, const RECT& rect, const char* caption) {
  HWND window = CreateWindowEx(0, kClassName, caption, style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, nullptr, m_hInstance, this);
  if (!window) {
    const DWORD error = GetLastError();
    // 0 means success to the caller, so a failure that left no error code is reported as an
    // invalid handle.
    return error ? error : ERROR_INVALID_HANDLE;
  }
  return 0;
}

LRESULT CPopupWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CPopupWindow::ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE || message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* object = static_cast<CPopupWindow*>(create->lpCreateParams);
    if (object) {
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(object));
      object->m_hWnd = window;
    }
  }
  auto* object = reinterpret_cast<CPopupWindow*>(GetWindowLongPtr(window, 0));
  // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and get default
  // handling.
  if (!object) return DefWindowProc(window, message, wParam, lParam);
  const LRESULT result = object->WindowProc(window, message, wParam, lParam);
  // WM_NCDESTROY is the window's last message, so the link is cleared only after the object has
  // handled it with m_hWnd still set.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtr(window, 0, 0);
    object->m_hWnd = nullptr;
  }
  return result;
}
