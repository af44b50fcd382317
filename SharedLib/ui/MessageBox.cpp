#include "SharedLib/ui/MessageBox.h"

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"

namespace {

// The font slots of the message and of the what-to-do line.
constexpr int kMessageFontSlot = 11;
constexpr int kWhatToDoFontSlot = 12;

std::string StringOrEmpty(UINT id) {
  const auto module = host::GetCurrentResourceModule();
  const std::string* text = module ? module->FindString(id) : nullptr;
  return text ? *text : std::string();
}

HFONT FontOrDefault(int slot) {
  HFONT font = GetFontSlot(slot);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Draws the text word-wrapped at the top of the area and returns the height it took.
int DrawWrapped(HDC hdc, const std::string& text, HFONT font, const RECT& area) {
  HGDIOBJ old = SelectObject(hdc, font);
  RECT measured = area;
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  RECT drawn = area;
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &drawn, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, old);
  return measured.bottom - measured.top;
}

}  // namespace

CQM_MessageBox::CQM_MessageBox() = default;

CQM_MessageBox::CQM_MessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first, const char* second,
                               const char* third) {
  std::string message = StringOrEmpty(textId);
  if (first && second && third)
    message = FormatString3(message, first, second, third);
  else if (first && second)
    message = FormatString2(message, first, second);
  else if (first)
    message = FormatString1(message, first);
  m_strMessage = message;
  m_strWhatToDo = StringOrEmpty(whatToDoId);
  SetTitle(LoadResourceString(titleId));
}

CQM_MessageBox::CQM_MessageBox(const std::string& title, const std::string& text, const std::string& whatToDo)
    : m_strMessage(text), m_strWhatToDo(whatToDo) {
  SetTitle(title);
}

void CQM_MessageBox::SetTitle(const std::string& title) {
  m_template = host::CDialogTemplate{};
  m_template.m_dwStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  m_template.m_cx = 100;
  m_template.m_cy = 50;
  m_template.m_strCaption = title;
  m_bHasTemplate = true;
  InitModalIndirect(&m_template, CWnd::FromHandle(::GetActiveWindow()));
}

INT_PTR CQM_MessageBox::DoModal() {
  if (!m_bHasTemplate) SetTitle(std::string());
  m_bKeyDownSeen = false;
  return CDialog::DoModal();
}

BOOL CQM_MessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  OnBoxInitialised();
  return TRUE;
}

void CQM_MessageBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  if (!hdc) return;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT area{15, 11, screenWidth - 30, screenHeight - 44};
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
}

BOOL CQM_MessageBox::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == kCloseForShutdownMessage && pMsg->hwnd == m_hWnd) {
    // Closed for the shutdown without an answer; the request goes on down the window stack.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    EndDialog(kNoAnswer);
    if (owner) ::PostMessage(owner, kCloseForShutdownMessage, 0, 0);
    return TRUE;
  }
  // Bit 30 of the key data is set for an auto-repeat of a key that was already down.
  if (pMsg->message == WM_KEYDOWN && !(pMsg->lParam & (1 << 30))) m_bKeyDownSeen = true;
  return CDialog::PreTranslateMessage(pMsg);
}

void CQM_MessageBox::OnOK() {
  if (m_bKeyDownSeen) EndDialog(IDOK);
}

void CQM_MessageBox::OnCancel() { EndDialog(IDCANCEL); }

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
