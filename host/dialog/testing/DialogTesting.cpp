#include "host/dialog/testing/DialogTesting.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/gdi/Gdi.h"

namespace host::testing {

CDialogControl Control(const char* cls, int id, int x, int y, int cx, int cy, const char* text, DWORD style) {
  CDialogControl c;
  c.m_strClass = cls;
  c.m_nId = id;
  c.m_x = x;
  c.m_y = y;
  c.m_cx = cx;
  c.m_cy = cy;
  c.m_strText = text;
  c.m_dwStyle = WS_CHILD | WS_VISIBLE | style;
  return c;
}

void Tap(BYTE vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}

CScript::CScript(std::vector<std::function<void()>> steps) : m_steps(std::move(steps)) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DialogTestScript";
  RegisterClass(&wc);
  m_hwnd = CreateWindowEx(0, "DialogTestScript", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, this);
  SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(m_hwnd, 1, 1, nullptr);
}

CScript::~CScript() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

LRESULT CScript::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* self = reinterpret_cast<CScript*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && self->m_next < self->m_steps.size()) {
      // The step may run a nested modal loop that gets timer messages itself.
      const size_t step = self->m_next++;
      self->m_steps[step]();
    }
    // A loop that should have ended by now would hang the test: end it with a failure.
    if (self && self->Finished() && ++self->m_idleTicks > 3000) {
      ADD_FAILURE() << "the script has finished but a modal loop still runs";
      KillTimer(hwnd, 1);
      if (HWND active = GetActiveWindow()) EndDialog(active, -2);
    }
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void ExpectScreenMatches(const std::string& name) {
  const std::string reference = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/" + name;
  CScreen& screen = GetScreen();
  if (getenv("QUENRIX_UPDATE_REFERENCES")) {
    ASSERT_TRUE(screen.SaveAsPng(reference.c_str()));
    return;
  }
  cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
  ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "cannot read " << reference;
  const int width = cairo_image_surface_get_width(expected);
  const int height = cairo_image_surface_get_height(expected);
  ASSERT_EQ(width, screen.GetWidth());
  ASSERT_EQ(height, screen.GetHeight());
  cairo_surface_flush(expected);
  const unsigned char* data = cairo_image_surface_get_data(expected);
  const int stride = cairo_image_surface_get_stride(expected);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      if (screen.GetPixelColour(x, y) != RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF) &&
          differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  cairo_surface_destroy(expected);
  if (differing) {
    char folder[] = "/tmp/dialog-screenshot-XXXXXX";
    const std::string actual = mkdtemp(folder) ? std::string(folder) + "/" + name : name;
    screen.SaveAsPng(actual.c_str());
    ADD_FAILURE() << differing << " pixels differ from " << reference << ", first at (" << firstX << ", " << firstY
                  << "); drawn: " << actual;
  }
}

}  // namespace host::testing
