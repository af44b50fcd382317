#pragma once
// Test windows that record the messages they receive, for the window manager's tests.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "host/user/UserHost.h"
#include "host/user/WinUser.h"

namespace host::testing {

struct CLoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// Every message a test window receives, in order, from every thread.
class CMessageLog {
 public:
  void Add(const CLoggedMessage& m);
  void Clear();
  std::vector<CLoggedMessage> All() const;
  // The message numbers a window received, optionally only those in `only`.
  std::vector<UINT> Messages(HWND hwnd, std::vector<UINT> only = {}) const;
  std::vector<CLoggedMessage> Of(HWND hwnd, UINT message) const;

 private:
  mutable std::mutex m_lock;
  std::vector<CLoggedMessage> m_messages;
};

CMessageLog& Log();

// A handler a test gives a window: an answer ends the message, no answer passes it to
// DefWindowProc.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
void SetHandler(HWND hwnd, Handler handler);

// The recording class ("UserTestWindow"), registered on first use; background: white brush.
const char* TestClass();
HWND CreateTestWindow(DWORD style, const RECT& rect, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
                      const char* text = "");

}  // namespace host::testing
