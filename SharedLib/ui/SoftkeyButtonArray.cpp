/*
 * Builds the column of soft-key buttons, places it at its owner's edge and passes input on to that
 * owner. The button objects exist from construction, and CreatePanel later gives them windows with
 * the captions they hold by then. After that the window procedure finds this object through the
 * window's user data, has the buttons drawn and sends key and touch messages to the owner. Destroy
 * ends that link and empties the slots, so CreatePanel has to come before it.
 */
#include "SharedLib/ui/SoftkeyButtonArray.h"

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr char kPanelClass[] = "SoftkeyPanel";
constexpr int kSoftkeyFontSlot = 0;
constexpr DWORD kButtonStyle = WS_VISIBLE | BS_MULTILINE;  // 0x10002000

void RegisterPanelClass() {
  WNDCLASS existing{};
  if (GetClassInfo(nullptr, kPanelClass, &existing)) return;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CSoftkeyButtonArray::PanelProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kPanelClass;
  RegisterClass(&wc);
}

// Null until CreatePanel stores the pointer and again once Destroy clears it, so messages that
// arrive while the window is being made or torn down get default handling.
CSoftkeyButtonArray* PanelOf(HWND hWnd) {
  return reinterpret_cast<CSoftkeyButtonArray*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
}

}  // namespace

CSoftkeyButtonArray::CSoftkeyButtonArray() {
  for (int i = 0; i < kButtonCount; ++i) {
    m_buttons[i] = std::make_shared<CQM_SoftkeyButton>(std::string(), VK_F1 + i);
    m_bMadeByPanel[i] = true;
  }
}

CSoftkeyButtonArray::~CSoftkeyButtonArray() { Destroy(); }

int CSoftkeyButtonArray::GetPanelWidth() { return GetSoftkeyWidth(); }

int CSoftkeyButtonArray::GetPanelHeight() {
  return GetSoftkeyPanelTop() + kButtonCount * GetSoftkeyHeight() + GetSoftkeyPanelGap();
}

// Buttons start at x 1, which leaves column 0 free for the line drawn in WM_PAINT. With width 60,
// height 46 and gap -2, button 2 covers x 1 to 61 and y 90 to 136.
RECT CSoftkeyButtonArray::GetButtonRect(int index) {
  const int height = GetSoftkeyHeight();
  const int offset = GetSoftkeyPanelGap();
  return RECT{1, offset + index * height, GetSoftkeyWidth() + 1, offset + (index + 1) * height};
}

int CSoftkeyButtonArray::CreatePanel(CWnd* owner, int placement) {
  m_nPlacement = placement;
  m_pOwner = owner;
  RegisterPanelClass();
  // One pixel wider than GetPanelWidth, because the buttons end at width + 1. Without WS_VISIBLE
  // the window stays hidden until it is shown at the end.
  m_hPanel = CreateWindowEx(WS_EX_TOOLWINDOW, kPanelClass, kPanelClass, WS_POPUP, 0, 0, GetPanelWidth() + 1,
                            GetPanelHeight(), owner ? owner->m_hWnd : nullptr, nullptr, nullptr, nullptr);
  if (!m_hPanel) return 1;
  SetWindowLongPtr(m_hPanel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  CWnd* panel = CWnd::FromHandle(m_hPanel);
  HFONT font = GetFontSlot(kSoftkeyFontSlot);
  for (int i = 0; i < kButtonCount; ++i) {
    CQM_SoftkeyButton& button = *m_buttons[i];
    button.Create(button.GetCaption().c_str(), kButtonStyle, GetButtonRect(i), panel, kFirstButtonId + i);
    if (font) ::SendMessage(button.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  PositionPanel(owner);
  // A posted message is handled only when messages are pumped again, so a panel beside its sheet
  // appears after its creator has gone back to the message loop.
  if (placement != kPlacementInside || m_bDelayShow)
    ::PostMessage(m_hPanel, GetDelayShowMessage(), 0, 0);
  else
    ::ShowWindow(m_hPanel, SW_SHOWNOACTIVATE);
  return 1;
}

void CSoftkeyButtonArray::PositionPanel(CWnd* owner) {
  if (!m_hPanel || !owner || !owner->m_hWnd) return;
  RECT client;
  owner->GetClientRect(&client);
  owner->ClientToScreen(&client);
  // For a client area ending at 410 and a width of 60, the panel starts at 410 beside the owner or
  // at 350 inside it.
  const int x = m_nPlacement != kPlacementInside ? client.right : client.right - GetPanelWidth();
  ::SetWindowPos(m_hPanel, nullptr, x, client.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSoftkeyButtonArray::ExcludeFromRect(RECT* rect) const {
  if (!rect || !m_hPanel || !m_pOwner || !m_pOwner->m_hWnd) return;
  RECT panel;
  ::GetWindowRect(m_hPanel, &panel);
  POINT left{panel.left, panel.top};
  m_pOwner->ScreenToClient(&left);
  rect->right = left.x;
}

std::shared_ptr<CQM_SoftkeyButton> CSoftkeyButtonArray::GetButton(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  return m_buttons[index];
}

// A null result can mean a bad index, a window that could not be made, or a replaced button that
// the panel had made itself; GetButton tells which button now holds the slot.
std::shared_ptr<CQM_SoftkeyButton> CSoftkeyButtonArray::ReplaceButton(int index,
                                                                      std::shared_ptr<CQM_SoftkeyButton> button) {
  if (index < 0 || index >= kButtonCount) return nullptr;
  const bool madeByPanel = !button;
  if (!button) button = std::make_shared<CQM_SoftkeyButton>(std::string(), VK_F1 + index);
  std::shared_ptr<CQM_SoftkeyButton> old = m_buttons[index];
  if (m_hPanel) {
    RECT rect = GetButtonRect(index);
    // The new button takes the old one's actual place, which may differ from the computed
    // rectangle if it was moved.
    if (old && old->m_hWnd) {
      ::GetWindowRect(old->m_hWnd, &rect);
      POINT topLeft{rect.left, rect.top};
      POINT bottomRight{rect.right, rect.bottom};
      ::ScreenToClient(m_hPanel, &topLeft);
      ::ScreenToClient(m_hPanel, &bottomRight);
      rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    // Made before the old window goes: on failure the old button is untouched, and on success its
    // font can still be read from it.
    if (!button->Create(button->GetCaption().c_str(), kButtonStyle, rect, CWnd::FromHandle(m_hPanel),
                        kFirstButtonId + index))
      return nullptr;
    if (old && old->m_hWnd) {
      ::SendMessage(button->m_hWnd, WM_SETFONT, ::SendMessage(old->m_hWnd, WM_GETFONT, 0, 0), FALSE);
      old->DestroyWindow();
    }
  }
  button->SetVirtualKey(VK_F1 + index);
  const bool oldInstalledByCaller = !m_bMadeByPanel[index];
  m_buttons[index] = button;
  m_bMadeByPanel[index] = madeByPanel;
  return oldInstalledByCaller ? old : nullptr;
}

void CSoftkeyButtonArray::SetShowPressed(bool show) {
  for (const auto& button : m_buttons)
    if (button && !button->GetCaption().empty()) button->SetShowPressed(show);
}

// The flag is kept because a delayed-show message may still be in the queue; PanelProc checks it
// and leaves the panel hidden.
void CSoftkeyButtonArray::SetHidden(bool hidden) {
  m_bHidden = hidden;
  if (m_hPanel) ::ShowWindow(m_hPanel, hidden ? SW_HIDE : SW_SHOWNOACTIVATE);
}

void CSoftkeyButtonArray::Destroy() {
  if (m_hPanel) {
    // Cleared first so that messages sent during DestroyWindow no longer reach this object.
    SetWindowLongPtr(m_hPanel, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hPanel);
    m_hPanel = nullptr;
  }
  for (auto& button : m_buttons) button.reset();
}

LRESULT CSoftkeyButtonArray::PanelProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CSoftkeyButtonArray* self = PanelOf(hWnd);
  if (!self) return DefWindowProc(hWnd, message, wParam, lParam);
  if (message == GetDelayShowMessage()) {
    if (!self->m_bHidden) ::ShowWindow(hWnd, SW_SHOWNOACTIVATE);
    return 1;
  }
  switch (message) {
    case WM_SETFOCUS:
      // Hands the focus straight back to the window that just lost it.
      if (wParam) ::SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hWnd, &ps);
      if (hdc && self->m_nPlacement == kPlacementInside) {
        MoveToEx(hdc, 0, 0, nullptr);
        LineTo(hdc, 0, GetPanelHeight());
      }
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_DRAWITEM: {
      if (!::IsWindowVisible(hWnd)) return 1;
      auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      for (const auto& button : self->m_buttons)
        if (button && button->m_hWnd && button->m_hWnd == item->hwndItem) button->DrawItem(item);
      return 1;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case UWM_SOFTKEY_TOUCH_DOWN:
    case UWM_SOFTKEY_TOUCH_UP:
      if (self->m_pOwner && self->m_pOwner->m_hWnd)
        return ::SendMessage(self->m_pOwner->m_hWnd, message, wParam, lParam);
      return 0;
    default: return DefWindowProc(hWnd, message, wParam, lParam);
  }
}
