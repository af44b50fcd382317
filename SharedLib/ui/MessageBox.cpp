#include "SharedLib/ui/MessageBox.h"

#include <algorithm>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Thread.h"
#include "host/mfc/WinApp.h"

namespace {

// The font slots of the message and of the what-to-do line.
constexpr int kMessageFontSlot = 11;
constexpr int kWhatToDoFontSlot = 12;
// Frame styles 1 to 3: the height the non-client area keeps above the client area.
constexpr int kSurroundTitleHeight = 18;

HFONT FontOrDefault(int slot) {
  HFONT font = GetFontSlot(slot);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Word wrapping leaves a word wider than the area (a folder path, a run of switches) whole on one
// line, cut off at the area's edge: such a word is broken where it stops fitting.
std::string BreakWordsWiderThan(HDC hdc, const std::string& text, int width) {
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    size_t from = start;
    while (from < end) {
      // The longest piece of the word from here that fits; at least one character.
      size_t fits = from + 1;
      for (size_t to = fits + 1; to <= end; ++to) {
        SIZE size{};
        GetTextExtentPoint32(hdc, text.data() + from, static_cast<int>(to - from), &size);
        if (size.cx > width) break;
        fits = to;
      }
      result.append(text, from, fits - from);
      if (fits < end) result += '\n';
      from = fits;
    }
    if (end < text.size()) result += text[end];
    start = end + 1;
  }
  return result;
}

// Draws the text word-wrapped at the top of the area and returns the height it took.
int DrawWrapped(HDC hdc, const std::string& original, HFONT font, const RECT& area) {
  HGDIOBJ old = SelectObject(hdc, font);
  const std::string text = BreakWordsWiderThan(hdc, original, area.right - area.left);
  RECT measured = area;
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  RECT drawn = area;
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &drawn, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, old);
  return measured.bottom - measured.top;
}

std::string FormatMessageText(UINT textId, const char* first, const char* second, const char* third) {
  const std::string message = LoadResourceStringOrEmpty(textId);
  if (first && second && third) return FormatString3(message, first, second, third);
  if (first && second) return FormatString2(message, first, second);
  if (first) return FormatString1(message, first);
  return message;
}

}  // namespace

CQM_MessageBox::CQM_MessageBox() : CQM_WindowManager(eWindowKindMessageBox) {}

CQM_MessageBox::CQM_MessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first, const char* second,
                               const char* third)
    : CQM_WindowManager(eWindowKindMessageBox),
      m_strMessage(FormatMessageText(textId, first, second, third)),
      m_strWhatToDo(LoadResourceStringOrEmpty(whatToDoId)) {
  SetTitle(LoadResourceString(titleId));
}

CQM_MessageBox::CQM_MessageBox(const std::string& title, const std::string& text, const std::string& whatToDo)
    : CQM_WindowManager(eWindowKindMessageBox), m_strMessage(text), m_strWhatToDo(whatToDo) {
  SetTitle(title);
}

void CQM_MessageBox::SetTitle(const std::string& title) {
  BuildDialogTemplate(&m_template, title, WS_VISIBLE);
  m_bHasTemplate = true;
  // Off the UI thread the stack is not ours to read; DoModal refuses such a box anyway.
  InitModalIndirect(&m_template, IsOnMainThread() ? GetTopManagedCWnd() : nullptr);
}

INT_PTR CQM_MessageBox::DoModal() {
  if (!IsOnMainThread()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "CQM_MessageBox on thread %d, not main thread %d",
                       static_cast<int>(GetCurrentThreadId()), static_cast<int>(GetMainThreadId()));
    // The stack and the windows belong to the UI thread: showing the box here would change them
    // under it. No answer, as during the shutdown.
    return kNoAnswer;
  }
  if (IsShutdownStarted()) return kNoAnswer;
  if (!m_bHasTemplate) SetTitle(std::string());
  m_bKeyDownSeen = false;
  CModalRun run(*this);
  return CDialog::DoModal();
}

BOOL CQM_MessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  CWnd* frame = AfxGetMainWnd();
  CWnd* window = frame && frame->m_hWnd && frame->IsWindowVisible() ? frame : CWnd::GetParent();
  RECT place;
  if (window && window->m_hWnd) {
    window->GetWindowRect(&place);
    if (window == frame)
      place.top += caption;
    else
      place.right += GetSoftkeyWidth();  // a box over a sheet covers its soft-key panel too
  } else {
    // Where the box would lie over the main window, whose client area is the screen: a notice
    // shown before the main window exists covers the screen and runs past none of its edges.
    place.left = -frameX;
    place.top = -frameY;
    place.right = GetScreenWidth() + frameX;
    place.bottom = GetScreenHeight() + frameY;
  }
  // A sheet that already spans the screen with its soft-key panel (the set-up menu while the main
  // window is hidden) would take the box past the screen's right edge.
  place.right = std::min<LONG>(place.right, GetScreenWidth() + frameX);
  place.bottom = std::min<LONG>(place.bottom, GetScreenHeight() + frameY);
  MoveWindow(&place);
  OnBoxInitialised();
  RECT client;
  GetClientRect(&client);
  ::SetWindowRgn(
      m_hWnd,
      CreateRectRgn(client.left + frameX, client.top + frameY, client.right + frameX, client.bottom + frameY + caption),
      TRUE);
  return TRUE;
}

void CQM_MessageBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  if (!hdc) return;
  const int screenWidth = GetScreenWidth();
  const int screenHeight = GetScreenHeight();
  const int titleHeight = GetTitleBarHeight();
  RECT area{15, 11 + titleHeight, screenWidth - 30, screenHeight - 44 + titleHeight};
  SetBkMode(hdc, TRANSPARENT);
  if (!m_strMessage.empty()) area.top += DrawWrapped(hdc, m_strMessage, FontOrDefault(kMessageFontSlot), area) + 6;
  if (!m_strWhatToDo.empty()) {
    const int height = DrawWrapped(hdc, m_strWhatToDo, FontOrDefault(kWhatToDoFontSlot), area);
    if (area.top + height > screenHeight - 44) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "CQM_MessageBox::OnPaint WhatToDoText is too long!");
      FillRect(hdc, &area, GetSysColorBrush(COLOR_BTNFACE));
      DrawWrapped(hdc, m_strWhatToDo, FontOrDefault(kWhatToDoFontSlot), area);
    }
  }
  ::EndPaint(m_hWnd, &ps);
  DrawCustomTitleBar(this);
}

BOOL CQM_MessageBox::PreTranslateMessage(MSG* pMsg) {
  // Bit 30 of the key data is set for an auto-repeat of a key that was already down.
  if (pMsg->message == WM_KEYDOWN && !(pMsg->lParam & (1 << 30))) m_bKeyDownSeen = true;
  return CDialog::PreTranslateMessage(pMsg);
}

void CQM_MessageBox::OnOK() {
  if (m_bKeyDownSeen) EndDialog(IDOK);
}

void CQM_MessageBox::OnCancel() { EndDialog(IDCANCEL); }

void CQM_MessageBox::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (nState != WA_INACTIVE) OnWindowActivated();
}

void CQM_MessageBox::OnDestroy() {
  OnBoxDestroyed();
  OnWindowDestroyed();
  CDialog::OnDestroy();
}

void CQM_MessageBox::OnShutdownMessage() {
  EndDialog(kNoAnswer);
  if (HWND below = GetWindowBelow())
    ::PostMessage(below, UWM_SHUTDOWN, 0, 0);
  else if (IsShutdownStarted())
    // A box shown before the main window (a notice at start-up) is alone on the stack: the
    // shutdown it ends is recorded with the program, which start-up reads once the box is gone.
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "CQM_MessageBox closed for the shutdown");
  else
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal,
                       "CQM_MessageBox has no parent! Shutdown message will be lost");
}

LRESULT CQM_MessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool surround = GetKeypadSurroundStyle() != 0;
  switch (message) {
    case UWM_SHUTDOWN: OnShutdownMessage(); return 0;
    case UWM_QUERY_DIALOG_ID:
      if (wParam) *reinterpret_cast<int*>(wParam) = -1;
      return 1;
    case UWM_QUERY_PAGE:
      if (wParam) *reinterpret_cast<CWnd**>(wParam) = this;
      if (lParam) *reinterpret_cast<void**>(lParam) = nullptr;
      return 1;
    case WM_SETTEXT: {
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      Invalidate(FALSE);
      if (surround) DrawCustomTitleBar(this);
      return result;
    }
    default: break;
  }
  if (surround) {
    switch (message) {
      case WM_NCCALCSIZE: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        rect->left += frame;
        rect->right -= frame;
        rect->bottom -= frame;
        rect->top += kSurroundTitleHeight;
        return 0;
      }
      case WM_NCPAINT: DrawCustomTitleBar(this); return CDialog::WindowProc(message, wParam, lParam);
      case WM_NCACTIVATE: DrawCustomTitleBar(this); return 1;
      case WM_NCHITTEST: {
        RECT window;
        GetWindowRect(&window);
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const bool inside =
            point.x >= window.left && point.x < window.right && point.y >= window.top && point.y < window.bottom;
        return inside ? HTCLIENT : HTNOWHERE;
      }
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first, const char* second,
                   const char* third) {
  if (IsShutdownStarted()) return kNoAnswer;
  CQM_MessageBox box(titleId, textId, whatToDoId, first, second, third);
  return static_cast<int>(box.DoModal());
}

int ShowMessageBoxStrings(const std::string& title, const std::string& text, const std::string& whatToDo) {
  if (IsShutdownStarted()) return kNoAnswer;
  CQM_MessageBox box(title, text, whatToDo);
  return static_cast<int>(box.DoModal());
}

int ShowMessageBoxWithWhatToDoText(UINT titleId, UINT textId, const std::string& whatToDo) {
  if (IsShutdownStarted()) return kNoAnswer;
  CQM_MessageBox box(LoadResourceString(titleId), LoadResourceStringOrEmpty(textId), whatToDo);
  return static_cast<int>(box.DoModal());
}
