/*
 * Creates, lays out, blinks and paints the message box, with Tick as its clock and m_dwCountdown
 * as the time left in the current phase. MessageToDisplay stores the text, lays the box out and,
 * for a new message, starts an on phase; Tick then alternates ShowNow and Hide until KillMessage,
 * or the end of an on phase with a kill pending, destroys the window. The window may be absent
 * while the object lives on, so m_strText, not the window, says whether there is a message. The
 * box on show is published through g_pCurrentFlashingWindow, which hiding or destroying it clears.
 */
#include "SharedLib/ui/FlashingMessageWindow.h"

#include <algorithm>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/trace/Trace.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/DC.h"
#include "host/resources/Icon.h"

namespace {

constexpr int kMessageFontSlot = 5;
constexpr int kSecondaryFontSlot = 6;
// With a secondary text the text block is this high, and the message sits in the band down to
// kMessageBandBottom below the client area's top.
constexpr int kSecondaryTextHeight = 47;
constexpr int kMessageBandBottom = 42;
constexpr int kBoxPadding = 30;
constexpr int kIconMargin = 3;
constexpr int kIconAllowance = 6;

CQM_FlashingMessageWindow* g_pCurrentFlashingWindow = nullptr;

HFONT FontOrDefault(int slot) {
  HFONT font = GetFontSlot(slot);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Log(ETraceLevel level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

// The colour the parent's window class erases with: a system colour (a dialog's face) or a brush
// of its own; white (the window colour) for a class that paints all of itself.
COLORREF ParentBackgroundColour(CWnd* parent) {
  const ULONG_PTR brush = parent && parent->m_hWnd ? ::GetClassLongPtr(parent->m_hWnd, GCLP_HBRBACKGROUND) : 0;
  if (brush == 0) return ::GetSysColor(COLOR_WINDOW);
  // Brushes of the system colours are given as the colour's index plus one.
  if (brush <= static_cast<ULONG_PTR>(COLOR_MENUBAR + 1)) return ::GetSysColor(static_cast<int>(brush) - 1);
  // Above that range the value is a real brush handle. A pattern or hatched brush has no single
  // colour to copy, so it ends at the window colour below.
  LOGBRUSH logBrush{};
  if (::GetObject(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush) == sizeof logBrush &&
      logBrush.lbStyle == BS_SOLID)
    return logBrush.lbColor;
  return ::GetSysColor(COLOR_WINDOW);
}

}  // namespace

CQM_FlashingMessageWindow* GetCurrentFlashingWindow() { return g_pCurrentFlashingWindow; }

CQM_FlashingMessageWindow::CQM_FlashingMessageWindow(CWnd* parent, const RECT& area, int mode, DWORD onTimeMs,
                                                     DWORD offTimeMs)
    : m_pParent(parent), m_rcArea(area), m_nMode(mode), m_dwOnTime(onTimeMs), m_dwOffTime(offTimeMs) {
  // Creation runs OnInitDialog, which lays the box out from m_rcArea and m_nMode, so the members
  // must be set before this call. The box stays hidden until there is a message.
  CreateWindowForMode(mode);
  if (m_pParent && m_pParent->m_hWnd) ::SetFocus(m_pParent->m_hWnd);
}

CQM_FlashingMessageWindow::~CQM_FlashingMessageWindow() {
  if (g_pCurrentFlashingWindow == this) g_pCurrentFlashingWindow = nullptr;
  if (m_hWnd) DestroyWindow();
}

// Replaces any existing window, since the mode's style goes in at creation. DestroyWindow also
// resets m_bShown, so a caller that wants the box visible must call ShowNow afterwards; none of
// the three styles holds WS_VISIBLE.
void CQM_FlashingMessageWindow::CreateWindowForMode(int mode) {
  if (m_hWnd) DestroyWindow();
  m_template = host::CDialogTemplate{};
  m_template.m_dwStyle = mode == 1 ? 0xC0000000 : mode == 2 ? 0x80000080 : 0x40000080;
  CreateIndirect(&m_template, m_pParent);
  if (m_hWnd) ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool CQM_FlashingMessageWindow::MessageToDisplay(const std::string& text, const std::string& secondary,
                                                 COLORREF textColour, COLORREF background, WORD iconId) {
  if (text.empty()) {
    Log(eTraceError, "Empty text in MessageToDisplay - should call KillMessage instead");
    KillMessage(false);
    return false;
  }
  bool replaced;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A new message cancels a pending withdrawal; otherwise the next end of an on phase would
    // clear the new text.
    m_bKillPending = false;
    if (!m_hWnd) CreateWindowForMode(m_nMode);
    // Must be read before m_strText is overwritten: it decides below whether the blink goes on or
    // starts afresh.
    replaced = !m_strText.empty();
    m_strText = text;
    m_strSecondary = secondary;
    m_crText = textColour;
    m_crBackground = background;
    m_wIconId = iconId;
    // The program's own icons (a language package holds none); a missing one draws no icon.
    m_hIcon = iconId != 0 ? ::LoadIcon(host::GetBuiltInResources()->GetHandle(), MAKEINTRESOURCE(iconId)) : nullptr;
    // Splits at the first line feed. A text without one leaves m_strLine2 empty; a second feed
    // stays inside m_strLine2.
    const size_t feed = text.find('\n');
    m_strLine1 = text.substr(0, feed);
    m_strLine2 = feed == std::string::npos ? std::string() : text.substr(feed + 1);
    RecalcLayout();
  }
  // A replacement leaves phase and countdown alone, so one that comes in the off phase stays
  // hidden until that phase ends.
  if (replaced) {
    // Windows made since the box came up (views of re-created modules) lie over it; a shown box
    // goes back on top, so that they do not draw over the new text.
    if (m_hWnd && m_bShown) ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  } else {
    SetPhase(true);
    ShowNow();
  }
  return replaced;
}

bool CQM_FlashingMessageWindow::SetMessageText(const std::string& text, COLORREF textColour, COLORREF background,
                                               WORD iconId) {
  return MessageToDisplay(text, std::string(), textColour, background, iconId);
}

void CQM_FlashingMessageWindow::KillMessage(bool immediately) {
  Log(eTraceDebug, "Killing flashing message");
  // A visible box is just marked, and Tick removes it when the on phase ends. A hidden one has
  // nothing to run out and goes at once.
  if (!immediately && m_bShown) {
    m_bKillPending = true;
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_strText.clear();
    if (m_hWnd)
      DestroyWindow();
    else
      Log(eTraceError, "Kill message called when no message active");
  }
  m_bShown = false;
  // A zero countdown makes Tick return at once, so the blink stays stopped until the next
  // SetPhase.
  m_dwCountdown = 0;
}

void CQM_FlashingMessageWindow::Show(bool enable) {
  m_bEnabled = enable;
  if (!enable) {
    // The text is kept, so Show(true) can bring the same message back with a full on phase.
    if (m_hWnd) DestroyWindow();
    return;
  }
  if (m_strText.empty()) return;
  CreateWindowForMode(m_nMode);
  RecalcLayout();
  SetPhase(true);
  ShowNow();
}

// Ends at most one phase per call and does not carry the excess over: with 1000 ms left,
// Tick(1200) still starts an off phase of full length.
void CQM_FlashingMessageWindow::Tick(DWORD elapsedMs) {
  if (!m_bEnabled || m_dwCountdown == 0) return;
  // Strictly greater, so a step equal to the time left ends the phase: 1000 ms in steps of 500
  // goes to 500, then ends on the second step.
  if (m_dwCountdown > elapsedMs) {
    m_dwCountdown -= elapsedMs;
    return;
  }
  if (m_bPhase) {
    if (m_bShown) Hide();
    if (m_bKillPending) {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      // Clearing the text also keeps the last line of Tick from starting another phase.
      m_strText.clear();
      m_bKillPending = false;
      m_dwCountdown = 0;
      if (m_hWnd) DestroyWindow();
    }
  } else {
    ShowNow();
  }
  if (!m_strText.empty()) SetPhase(!m_bPhase);
}

void CQM_FlashingMessageWindow::SetArea(int left, int top, int right, int bottom) {
  m_rcArea = RECT{left, top, right, bottom};
  RecalcLayout();
}

void CQM_FlashingMessageWindow::ShowNow() {
  if (m_bEnabled && m_hWnd) {
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Log(eTraceDebug, "Showing flashing message");
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    g_pCurrentFlashingWindow = this;
  }
  m_bShown = true;
}

void CQM_FlashingMessageWindow::Hide() {
  if (!m_hWnd) return;
  Log(eTraceDebug, "Hiding flashing message");
  ::ShowWindow(m_hWnd, SW_HIDE);
  m_bShown = false;
  if (g_pCurrentFlashingWindow == this) g_pCurrentFlashingWindow = nullptr;
}

void CQM_FlashingMessageWindow::SetPhase(bool on) {
  m_bPhase = on;
  m_dwCountdown = on ? m_dwOnTime : m_dwOffTime;
}

BOOL CQM_FlashingMessageWindow::DestroyWindow() {
  m_bShown = false;
  if (g_pCurrentFlashingWindow == this) g_pCurrentFlashingWindow = nullptr;
  Log(eTraceDebug, "Destroyed flashing message window");
  return CDialog::DestroyWindow();
}

BOOL CQM_FlashingMessageWindow::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Retargets the message itself, so that its later dispatch reaches the parent's window.
      if (m_pParent) pMsg->hwnd = m_pParent->m_hWnd;
      break;
    default: break;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CQM_FlashingMessageWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  RecalcLayout();
  return FALSE;  // the focus stays with the parent
}

SIZE CQM_FlashingMessageWindow::DrawLines(HDC hdc, const RECT& area, bool draw) const {
  HGDIOBJ old = ::SelectObject(hdc, FontOrDefault(kMessageFontSlot));
  SIZE one{}, two{};
  ::GetTextExtentPoint32(hdc, m_strLine1.c_str(), static_cast<int>(m_strLine1.size()), &one);
  if (!m_strLine2.empty()) ::GetTextExtentPoint32(hdc, m_strLine2.c_str(), static_cast<int>(m_strLine2.size()), &two);
  // Both lines take the height of the first, so a block of two is exactly twice as high as one.
  const SIZE block{std::max(one.cx, two.cx), m_strLine2.empty() ? one.cy : 2 * one.cy};
  if (draw) {
    RECT line = area;
    line.top = area.top + ((area.bottom - area.top) - block.cy) / 2;
    line.bottom = line.top + one.cy;
    ::DrawText(hdc, m_strLine1.c_str(), static_cast<int>(m_strLine1.size()), &line,
               DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (!m_strLine2.empty()) {
      ::OffsetRect(&line, 0, one.cy);
      ::DrawText(hdc, m_strLine2.c_str(), static_cast<int>(m_strLine2.size()), &line,
                 DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  ::SelectObject(hdc, old);
  return block;
}

void CQM_FlashingMessageWindow::RecalcLayout() {
  if (!m_hWnd) return;
  // Taken a second time when MessageToDisplay, which already holds it, calls this directly or
  // through OnInitDialog; hence a recursive lock.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  int textHeight = kSecondaryTextHeight;
  int textWidth = 0;
  // A secondary text fixes the height and leaves textWidth at 0, so such a box keeps the narrower
  // width however long its text is.
  if (m_strSecondary.empty()) {
    HDC hdc = ::GetDC(m_hWnd);
    const SIZE size = DrawLines(hdc, RECT{}, false);
    ::ReleaseDC(m_hWnd, hdc);
    textHeight = size.cy;
    textWidth = size.cx;
  }
  const int iconAllowance = m_hIcon ? ::GetSystemMetrics(SM_CXICON) + kIconAllowance : 0;
  const int areaWidth = m_rcArea.right - m_rcArea.left;
  const int areaHeight = m_rcArea.bottom - m_rcArea.top;
  const int height = textHeight + kBoxPadding;
  int width = iconAllowance + areaWidth * 6 / 8;
  // For an area 680 wide without an icon the box is 510 wide, or 595 once the text is wider than
  // 510; a still longer text gets no more room.
  if (textWidth > width) width = iconAllowance + areaWidth * 7 / 8;
  POINT topLeft{m_rcArea.left + (areaWidth - width) / 2, m_rcArea.top + (areaHeight - height) / 2};
  // MoveWindow takes a child's position in the parent's client coordinates but a pop-up's in
  // screen coordinates.
  if (m_nMode == 2 && m_pParent && m_pParent->m_hWnd) ::ClientToScreen(m_pParent->m_hWnd, &topLeft);
  ::MoveWindow(m_hWnd, topLeft.x, topLeft.y, width, height, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Reports the background as erased: OnPaint fills the whole client area itself, and erasing first
// would add a flicker.
BOOL CQM_FlashingMessageWindow::OnEraseBkgnd(CDC*) { return TRUE; }

void CQM_FlashingMessageWindow::OnPaint() {
  // Made before the early return, because its BeginPaint validates the update region; without it
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_strText.empty()) return;
  HDC hdc = dc.GetSafeHdc();
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // An unfilled box still covers what the parent drew: only the parent's background shows, so
  // that neither the lines and captions under the box nor the box's previous text run through it.
  const COLORREF fill = m_crBackground != kTransparentBackground ? m_crBackground : ParentBackgroundColour(m_pParent);
  HBRUSH brush = ::CreateSolidBrush(fill);
  ::FillRect(hdc, &client, brush);
  ::DeleteObject(brush);
  RECT text = client;
  ::InflateRect(&text, -1, -1);
  if (m_hIcon) {
    const int size = ::GetSystemMetrics(SM_CXICON);
    ::DrawIcon(hdc, client.left + kIconMargin, client.top + (client.bottom - client.top - size) / 2, m_hIcon);
    text.left += size + kIconAllowance;
  }
  ::SetTextColor(hdc, m_crText);
  ::SetBkMode(hdc, TRANSPARENT);
  if (!m_strSecondary.empty()) {
    // Here the whole m_strText is drawn as a single line; the split lines serve the box without a
    // secondary text.
    RECT band{text.left, text.top, text.right, client.top + kMessageBandBottom};
    HGDIOBJ old = ::SelectObject(hdc, FontOrDefault(kMessageFontSlot));
    ::DrawText(hdc, m_strText.c_str(), static_cast<int>(m_strText.size()), &band,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(hdc, FontOrDefault(kSecondaryFontSlot));
    RECT lower{text.left, band.bottom, text.right, client.bottom - 2};
    ::DrawText(hdc, m_strSecondary.c_str(), static_cast<int>(m_strSecondary.size()), &lower,
               DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(hdc, old);
  } else {
    DrawLines(hdc, text, true);
  }
}
