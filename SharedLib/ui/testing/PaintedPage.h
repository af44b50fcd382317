#pragma once
// Test helper: a child window that paints its whole client area in the button-face colour with a
// line of text at its top left, for screens and benchmarks that need something under a message.
// Header-only.

#include <string>

#include "host/mfc/DC.h"
#include "host/mfc/Wnd.h"

namespace ui::testing {

class CPaintedPage : public CWnd {
 public:
  explicit CPaintedPage(std::string line) : m_strLine(std::move(line)) {}

  void OnPaint() override {
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc.GetSafeHdc(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    RECT line{20, 20, client.right, 60};
    ::DrawText(dc.GetSafeHdc(), m_strLine.c_str(), -1, &line, DT_LEFT | DT_NOPREFIX);
  }

 private:
  std::string m_strLine;
};

}  // namespace ui::testing
