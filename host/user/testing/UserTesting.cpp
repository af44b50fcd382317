#include "host/user/testing/UserTesting.h"

#include <algorithm>
#include <map>

#include "host/gdi/GdiObject.h"
#include "host/kernel/Thread.h"

namespace host::testing {
namespace {

std::mutex g_handlersLock;
std::map<HWND, Handler>& Handlers() {
  static std::map<HWND, Handler> handlers;
  return handlers;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().Add(CLoggedMessage{hwnd, message, wParam, lParam, GetCurrentThreadId()});
  Handler handler;
  {
    std::lock_guard<std::mutex> guard(g_handlersLock);
    auto it = Handlers().find(hwnd);
    if (it != Handlers().end()) handler = it->second;
  }
  if (handler)
    if (auto answer = handler(hwnd, message, wParam, lParam)) return *answer;
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> guard(g_handlersLock);
    Handlers().erase(hwnd);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void CMessageLog::Add(const CLoggedMessage& m) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_messages.push_back(m);
}

void CMessageLog::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_messages.clear();
}

std::vector<CLoggedMessage> CMessageLog::All() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_messages;
}

std::vector<UINT> CMessageLog::Messages(HWND hwnd, std::vector<UINT> only) const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<UINT> out;
  for (const auto& m : m_messages) {
    if (hwnd && m.hwnd != hwnd) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), m.message) == only.end()) continue;
    out.push_back(m.message);
  }
  return out;
}

std::vector<CLoggedMessage> CMessageLog::Of(HWND hwnd, UINT message) const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<CLoggedMessage> out;
  for (const auto& m : m_messages)
    if ((!hwnd || m.hwnd == hwnd) && m.message == message) out.push_back(m);
  return out;
}

CMessageLog& Log() {
  static CMessageLog log;
  return log;
}

void SetHandler(HWND hwnd, Handler handler) {
  std::lock_guard<std::mutex> guard(g_handlersLock);
  Handlers()[hwnd] = std::move(handler);
}

const char* TestClass() {
  static const char* name = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "UserTestWindow";
    wc.cbWndExtra = 16;
    RegisterClass(&wc);
    return "UserTestWindow";
  }();
  return name;
}

HWND CreateTestWindow(DWORD style, const RECT& rect, HWND parent, int id, DWORD exStyle, const char* text) {
  return CreateWindowEx(exStyle, TestClass(), text, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                        nullptr);
}

}  // namespace host::testing
