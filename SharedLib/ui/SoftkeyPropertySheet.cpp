/*
 * Runs modal sheets of pages with six soft keys beside them. Message filters in the sheet and its
 * pages steer soft keys, Alt, Enter and Esc to the sheet, which tracks one held key at a time and
 * calls the soft-key hooks for its press and release. A page gets its window when it is first
 * shown, and OK or Cancel asks the pages before the sheet ends. Exceptions thrown while the sheet
 * handles a message are caught and reported. A soft-key dialog is a page that owns its own sheet
 * and receives that sheet's key and closing calls.
 */
#include "SharedLib/ui/SoftkeyPropertySheet.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/trace/Trace.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/WinApp.h"
#include "host/resources/ResourceModule.h"

namespace {

constexpr int kDialogFontSlot = 2;
constexpr COLORREF kSheetBackground = RGB(192, 192, 192);
// The key data of the key-up a sheet sends itself when it loses the activation with a key held.
constexpr LPARAM kReleaseKeyData = static_cast<LPARAM>(0xC0000001u);
// The exception code a caught C++ exception is reported with.
constexpr DWORD kCppExceptionCode = 0xE06D7363;

// Shared by the whole process. While it is empty, ReportDialogException has nothing to call and
// writes a trace line after its report.
FatalExceptionHandler g_fatalExceptionHandler;

bool IsSoftkey(WPARAM key) { return key >= VK_F1 && key <= VK_F6; }
bool IsSoftkeyOrAlt(WPARAM key) { return IsSoftkey(key) || key == VK_MENU; }
bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// The tab-stop child after `from` in the page's order, wrapping; disabled and hidden ones count
// too (the caller decides what to do with them). The first tab stop when `from` is none of them.
HWND NextTabStop(HWND page, HWND from) {
  std::vector<HWND> stops;
  for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::GetWindowLong(child, GWL_STYLE) & WS_TABSTOP) stops.push_back(child);
  if (stops.empty()) return nullptr;
  const auto at = std::find(stops.begin(), stops.end(), from);
  if (at == stops.end() || at + 1 == stops.end()) return stops.front();
  return *(at + 1);
}

void RedirectTo(MSG* msg, HWND window) {
  if (window) msg->hwnd = window;
}

// Takes the caption from the built-in resources. A dialog id not found there, say 120, gives
// IDD#120.
std::string BuiltInTitle(UINT dialogId) {
  const auto module = host::GetBuiltInResources();
  const host::CDialogTemplate* dialog = module ? module->FindDialog(dialogId) : nullptr;
  if (dialog) return dialog->m_strCaption;
  char text[32];
  snprintf(text, sizeof text, "IDD#%d", static_cast<int>(dialogId));
  return text;
}

}  // namespace

FatalExceptionHandler SetFatalExceptionHandler(FatalExceptionHandler handler) {
  FatalExceptionHandler previous = std::move(g_fatalExceptionHandler);
  g_fatalExceptionHandler = std::move(handler);
  return previous;
}

// A C++ exception caught by catch (...) brings no system record, so one is built here with just
// the code. The handler runs only when the sheet is known and one is installed; otherwise a trace
// line is written. If the handler returns, the caller carries on with its fallback result.
void ReportDialogException(const char* contextName, bool sheetKnown) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kCppExceptionCode;
  EXCEPTION_POINTERS pointers{&record, nullptr};
  ReportException(&pointers, contextName, nullptr);
  if (!sheetKnown) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal,
                       "Unhandled exception! m_pSheet is NULL. Can't call exception handler.");
  } else if (g_fatalExceptionHandler) {
    g_fatalExceptionHandler();
  } else {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal,
                       "Unhandled exception! Dialog must have been created before mainframe. (%s, %d)",
                       "QM_SoftkeyPropertySheet", __LINE__);
  }
}

// --- sheet -------------------------------------------------------------------------------------

CQM_SoftkeyPropertySheet::CQM_SoftkeyPropertySheet(UINT captionId, CWnd* parent, UINT startPage)
    : CQM_WindowManager(eWindowKindPropertySheet), m_nCurrentPage(static_cast<int>(startPage)) {
  BuildDialogTemplate(&m_template, LoadResourceString(captionId), WS_VISIBLE);
  InitModalIndirect(&m_template, parent);
}

CQM_SoftkeyPropertySheet::CQM_SoftkeyPropertySheet(CWnd* parent, EWindowKind kind) : CQM_WindowManager(kind) {
  BuildDialogTemplate(&m_template, std::string(), WS_VISIBLE);
  InitModalIndirect(&m_template, parent);
}

// The pages are not owned here. Those still pointing to this sheet are detached, so that a page
// destroyed later does not call ForgetPage on a sheet that is gone.
CQM_SoftkeyPropertySheet::~CQM_SoftkeyPropertySheet() {
  m_softkeys.Destroy();
  if (m_hBackground) DeleteObject(m_hBackground);
  for (CQM_PropertyPage* page : m_pages)
    if (page->GetSheet() == this) page->SetSheet(nullptr);
}

void CQM_SoftkeyPropertySheet::ForgetPage(CQM_PropertyPage* page) {
  m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
}

void CQM_SoftkeyPropertySheet::AddPage(CQM_PropertyPage* page) {
  if (!page) return;
  m_pages.push_back(page);
  page->SetSheet(this);
}

INT_PTR CQM_SoftkeyPropertySheet::DoModal() {
  // A key held when an earlier run ended would otherwise block the first key-down of this one.
  m_nHeldKey = 0;
  CModalRun run(*this);
  return CDialog::DoModal();
}

CQM_PropertyPage* CQM_SoftkeyPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CQM_PropertyPage* CQM_SoftkeyPropertySheet::GetActivePage() const { return GetPage(m_nCurrentPage); }

CWnd* CQM_SoftkeyPropertySheet::GetContentWindow() {
  CQM_PropertyPage* page = GetActivePage();
  return page ? static_cast<CWnd*>(page) : this;
}

void CQM_SoftkeyPropertySheet::OnTopOfStackChanged(bool bOnTop) { m_softkeys.SetHidden(!bOnTop); }

int CQM_SoftkeyPropertySheet::GetContentWidth() {
  CQM_PropertyPage* page = GetActivePage();
  return page ? page->GetPageWidth() : GetScreenWidth();
}

int CQM_SoftkeyPropertySheet::GetContentHeight() {
  CQM_PropertyPage* page = GetActivePage();
  return page ? page->GetPageHeight() : GetScreenHeight();
}

// Catches its own exceptions because WindowProc passes WM_INITDIALOG on outside its try block.
// After one, the result is the value m_bInitResult already had.
BOOL CQM_SoftkeyPropertySheet::OnInitDialog() {
  try {
    m_bInitResult = InitialiseSheet();
  } catch (...) {
    ReportDialogException("UI thread - Sheet:OnInitDialog");
  }
  return m_bInitResult;
}

// The order matters: the panel needs the sheet's window as owner, LayOut works out the page area,
// and ShowPage creates a page that reads that area to place itself.
BOOL CQM_SoftkeyPropertySheet::InitialiseSheet() {
  const BOOL result = CDialog::OnInitDialog();
  m_softkeys.CreatePanel(this, CSoftkeyButtonArray::kPlacementBeside);
  LayOut();
  ShowPage(m_nCurrentPage);
  SetSheetWindowRegion(this);
  OnSheetInitialised();
  OnSheetShown();
  const TraceHandle trace{GetDefaultTraceCategory(), eTraceInfo};
  if (trace.IsEnabled()) {
    char text[256] = {};
    ::GetWindowText(m_hWnd, text, sizeof text);
    CQM_PropertyPage* page = GetActivePage();
    WriteTrace(trace, "Entered Dialog: \"%s\"    English: \"%s\"", text, page ? page->GetTitle().c_str() : "");
  }
  return result;
}

// Places the sheet over the main window if that is visible, over the parent if the main window is
// hidden, and otherwise at a size taken from the content. The page area and the panel's place
// follow from the result, so they are set last.
void CQM_SoftkeyPropertySheet::LayOut() {
  CWnd* frame = AfxGetMainWnd();
  if (frame && !frame->m_hWnd) frame = nullptr;
  CWnd* window = frame;
  if (frame && !frame->IsWindowVisible()) window = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd : nullptr;
  // Also true when there is no main window at all, as both pointers are then null; it is false for
  // a hidden main window.
  const bool besidePanel = window == frame;
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  RECT place;
  if (window) {
    window->GetClientRect(&place);
    window->ClientToScreen(&place);
    FitDialogRect(&place);
  } else {
    place.left = 0;
    place.top = GetSystemMetrics(SM_CYCAPTION);
    place.right = place.left + GetContentWidth() + 2 * frameX;
    place.bottom = place.top + GetContentHeight() + 2 * frameY;
  }
  if (besidePanel) place.right -= CSoftkeyButtonArray::GetPanelWidth();
  MoveWindow(&place);
  GetClientRect(&m_rcPageArea);
  m_rcPageArea.top += GetTitleBarHeight();
  m_softkeys.PositionPanel(this);
}

// The index changes last, so during a switch GetActivePage still gives the previous page while the
// new one is being created and activated. On the first call the index is already current and
// nothing is hidden.
void CQM_SoftkeyPropertySheet::ShowPage(int index) {
  CQM_PropertyPage* page = GetPage(index);
  if (!page) return;
  if (!m_hBackground) m_hBackground = CreateSolidBrush(kSheetBackground);
  CQM_PropertyPage* current = GetActivePage();
  if (current && index != m_nCurrentPage && current->m_hWnd) current->ShowWindow(SW_HIDE);
  if (!page->m_hWnd) page->CreatePage(this);
  page->OnSetActive();
  if (page->m_hWnd) page->ShowWindow(SW_SHOW);
  m_nCurrentPage = index;
}

// Asks the page being left through OnKillActive, which may refuse; that page then stays and the
// result is FALSE. Choosing the current page again succeeds without calling any hook.
BOOL CQM_SoftkeyPropertySheet::SetActivePage(int index) {
  if (index == m_nCurrentPage) return TRUE;
  if (!GetPage(index)) return FALSE;
  if (CQM_PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return FALSE;
  ShowPage(index);
  return TRUE;
}

BOOL CQM_SoftkeyPropertySheet::SetActivePage(CQM_PropertyPage* page) {
  const auto found = std::find(m_pages.begin(), m_pages.end(), page);
  if (found == m_pages.end()) return FALSE;
  return SetActivePage(static_cast<int>(found - m_pages.begin()));
}

// The first page with a non-zero answer wins, in the order the pages were added. Pages not yet
// created are skipped, and 0 means that none answered.
LRESULT CQM_SoftkeyPropertySheet::QuerySiblings(WPARAM a, LPARAM b) {
  for (CQM_PropertyPage* page : m_pages)
    if (page->m_hWnd)
      if (const LRESULT answer = page->OnQuerySiblings(a, b)) return answer;
  return 0;
}

BOOL CQM_SoftkeyPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (IsKeyMessage(pMsg->message) && IsSoftkeyOrAlt(pMsg->wParam)) RedirectTo(pMsg, m_hWnd);
  return CDialog::PreTranslateMessage(pMsg);
}

void CQM_SoftkeyPropertySheet::OnOK() {
  CQM_PropertyPage* current = GetActivePage();
  if (current && !current->OnKillActive()) return;
  // Every page is asked before any is applied: a later page that refuses leaves no earlier page
  // applied and the sheet open.
  for (CQM_PropertyPage* page : m_pages)
    if (page->m_hWnd && !page->OnApply()) return;
  for (CQM_PropertyPage* page : m_pages)
    if (page->m_hWnd) page->OnOK();
  EndDialog(IDOK);
}

void CQM_SoftkeyPropertySheet::OnCancel() {
  CQM_PropertyPage* current = GetActivePage();
  if (!current || current->OnQueryCancel()) EndDialog(IDCANCEL);
}

// One key is tracked from its first key-down to its key-up. If F2 is held and F3 goes down, F3 is
// ignored, and so is its key-up later. Keys other than soft keys also take the slot but call no
// hook. A disabled soft key calls SoftkeyPressed only when it came as a system key, and then
// without pressing its button.
void CQM_SoftkeyPropertySheet::TakeKeyDown(UINT key, LPARAM keyData, bool system) {
  // Bit 30: the key was already down (an auto-repeat).
  if ((keyData & (1 << 30)) || m_nHeldKey != 0) return;
  m_nHeldKey = key;
  if (!IsSoftkey(key)) return;
  const int index = static_cast<int>(key - VK_F1);
  const auto button = m_softkeys.GetButton(index);
  const bool usable = button && button->m_hWnd && button->IsWindowEnabled();
  if (usable) button->Press();
  if (usable || system) SoftkeyPressed(index);
}

// Ignores a key-up whose key-down was not taken. A button disabled during the hold by losing its
// caption is no longer pressed, so a plain key-up then makes no SoftkeyReleased call.
void CQM_SoftkeyPropertySheet::TakeKeyUp(UINT key, bool system) {
  if (key != m_nHeldKey || key == 0) return;
  m_nHeldKey = 0;
  if (!IsSoftkey(key)) return;
  const int index = static_cast<int>(key - VK_F1);
  const auto button = m_softkeys.GetButton(index);
  const bool pressed = button && button->IsPressed();
  if (pressed) button->Release();
  if (pressed || system) SoftkeyReleased(index);
}

void CQM_SoftkeyPropertySheet::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // nFlags is the high word of the key data: shifted back, its bit 14 becomes the auto-repeat bit
  // 30 that TakeKeyDown tests.
  TakeKeyDown(nChar, static_cast<LPARAM>(nFlags) << 16, false);
  CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQM_SoftkeyPropertySheet::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  TakeKeyUp(nChar, false);
  CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CQM_SoftkeyPropertySheet::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  TakeKeyDown(nChar, static_cast<LPARAM>(nFlags) << 16, true);
  CDialog::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void CQM_SoftkeyPropertySheet::OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  TakeKeyUp(nChar, true);
  CDialog::OnSysKeyUp(nChar, nRepCnt, nFlags);
}

void CQM_SoftkeyPropertySheet::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) {
    // The real key-up will go to another window, so the sheet sends itself one; that releases the
    // button and frees the slot for the next key.
    if (m_nHeldKey) ::SendMessage(m_hWnd, WM_KEYUP, m_nHeldKey, kReleaseKeyData);
  } else if (nState != WA_CLICKACTIVE) {
    // Skipped for activation by a click, where the click itself decides which control gets the
    // focus.
    if (CQM_PropertyPage* page = GetActivePage(); page && page->m_hWnd) page->SetFocus();
  }
  if (nState != WA_INACTIVE) OnWindowActivated();
}

void CQM_SoftkeyPropertySheet::OnDestroy() {
  OnSheetDestroyed();
  OnWindowDestroyed();
  CDialog::OnDestroy();
}

void CQM_SoftkeyPropertySheet::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  m_softkeys.PositionPanel(this);
}

void CQM_SoftkeyPropertySheet::OnPaint() { PaintSheet(); }

void CQM_SoftkeyPropertySheet::PaintSheet() {
  CDialog::OnPaint();
  DrawCustomTitleBar(this);
}

void CQM_SoftkeyPropertySheet::OnShutdownMessage() {
  // EndDialog only marks the modal loop to end, so the pages still have their windows for the
  // calls below.
  EndDialog(3);
  for (CQM_PropertyPage* page : m_pages)
    if (page->m_hWnd) page->OnShutdown();
  OnSheetShutdown();
  // Posted, so the window below handles it from its own loop; a sheet there repeats these steps
  // and the shutdown works its way down the stack.
  if (HWND below = GetWindowBelow()) ::PostMessage(below, UWM_SHUTDOWN, 0, 0);
}

LRESULT CQM_SoftkeyPropertySheet::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UWM_SHUTDOWN: OnShutdownMessage(); return 0;
    case UWM_QUERY_PAGE:
      if (wParam) *reinterpret_cast<CWnd**>(wParam) = GetActivePage();
      if (lParam) *reinterpret_cast<CSoftkeyButtonArray**>(lParam) = &m_softkeys;
      return 1;
    case UWM_SOFTKEY_TOUCH_DOWN:
    case UWM_SOFTKEY_TOUCH_UP: {
      // Only the six soft keys: another index from a message names no button.
      if (!IsSoftkey(wParam)) return 0;
      const int index = static_cast<int>(wParam - VK_F1);
      if (message == UWM_SOFTKEY_TOUCH_DOWN)
        SoftkeyTouchPressed(index);
      else
        SoftkeyTouchReleased(index);
      return 0;
    }
    // The base stores the new text first; the repaint that follows then draws the title bar with
    // it.
    case WM_SETTEXT: {
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
      return result;
    }
    default: return CDialog::WindowProc(message, wParam, lParam);
  }
}

LRESULT CQM_SoftkeyPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return CDialog::WindowProc(message, wParam, lParam);  // guarded itself
  try {
    // Kept in a member so that after an exception the last result obtained is returned in place of
    // a value from the failed handler.
    m_lastResult = HandleMessage(message, wParam, lParam);
  } catch (...) {
    ReportDialogException("UI thread - Dialog");
  }
  return m_lastResult;
}

// --- page --------------------------------------------------------------------------------------

CQM_PropertyPage::CQM_PropertyPage(UINT dialogId)
    : CDialog(dialogId, nullptr), m_nDialogId(dialogId), m_strTitle(BuiltInTitle(dialogId)) {}

CQM_PropertyPage::~CQM_PropertyPage() {
  if (m_pSheet) m_pSheet->ForgetPage(this);
  for (HGDIOBJ object : m_gdiObjects) DeleteObject(object);
}

BOOL CQM_PropertyPage::CreatePage(CQM_SoftkeyPropertySheet* sheet) {
  // Set before Create, because InitialisePage runs during it and needs the sheet as parent.
  m_pSheet = sheet;
  return Create(m_nDialogId, sheet);
}

// Remembers the focused control only when it is this page or lies inside it; otherwise the next
// activation leaves the focus alone.
bool CQM_PropertyPage::OnKillActive() {
  HWND focus = ::GetFocus();
  m_hSavedFocus = focus && m_hWnd && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) ? focus : nullptr;
  return true;
}

bool CQM_PropertyPage::OnSetActive() {
  if (m_hSavedFocus && ::IsWindow(m_hSavedFocus)) ::SetFocus(m_hSavedFocus);
  return true;
}

int CQM_PropertyPage::GetPageWidth() { return GetScreenWidth(); }
int CQM_PropertyPage::GetPageHeight() { return GetScreenHeight(); }

BOOL CQM_PropertyPage::OnInitDialog() {
  BOOL result = TRUE;
  try {
    result = InitialisePage();
  } catch (...) {
    // Without a sheet the fatal handler is not called; the result stays TRUE after an exception.
    ReportDialogException("UI thread - Page:OnInitDialog", m_pSheet != nullptr);
  }
  return result;
}

// Turns the template's dialog window into a plain child of the sheet. OnPageCreated comes first,
// before the styles change; the font step later moves and resizes the controls, so centring has to
// follow it.
BOOL CQM_PropertyPage::InitialisePage() {
  const BOOL result = CDialog::OnInitDialog();
  OnPageCreated();
  OnBeforeInit();
  ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_CHILD));
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, 0);
  // The style set above holds WS_CHILD alone, so WS_VISIBLE is gone and ShowPage has to show the
  // page afterwards.
  if (m_pSheet && m_pSheet->m_hWnd) {
    SetParent(m_pSheet);
    const RECT& area = m_pSheet->GetPageArea();
    ::SetWindowPos(m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  RECT window;
  GetWindowRect(&window);
  // The region hides a border as wide as a dialog frame. With a 3-pixel frame, a 300 by 200 page
  // shows x 3 to 297 and y 3 to 197.
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  ::SetWindowRgn(
      m_hWnd,
      CreateRectRgn(frameX, frameY, (window.right - window.left) - frameX, (window.bottom - window.top) - frameY),
      FALSE);
  ApplyDialogFont(this);
  CentreChildControls(this, 0);
  OnAfterInit();
  return result;
}

// Soft keys, Alt, Enter and Esc go to the sheet even when a control has the focus. Tab is handled
// here: a usable next stop gets the focus and the message ends, while a disabled or hidden one
// leaves the key to the sheet.
BOOL CQM_PropertyPage::PreTranslateMessage(MSG* pMsg) {
  HWND sheet = m_pSheet ? m_pSheet->m_hWnd : nullptr;
  if (IsKeyMessage(pMsg->message) && IsSoftkeyOrAlt(pMsg->wParam)) {
    RedirectTo(pMsg, sheet);
  } else if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) &&
             (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    RedirectTo(pMsg, sheet);
  } else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
    HWND next = NextTabStop(m_hWnd, ::GetFocus());
    if (next && next != m_hWnd) {
      if (::IsWindowEnabled(next) && ::IsWindowVisible(next)) {
        ::SetFocus(next);
        return TRUE;
      }
      RedirectTo(pMsg, sheet);
    }
  }
  // The sheet's dialog processing turns Enter and Esc into its OK and Cancel.
  if (sheet && pMsg->hwnd == sheet) return ::IsDialogMessage(sheet, pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

void CQM_PropertyPage::OnDestroy() {
  OnBeforeDestroy();
  CDialog::OnDestroy();
  OnAfterDestroy();
}

LRESULT CQM_PropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UWM_QUERY_DIALOG_ID:
      if (wParam) *reinterpret_cast<int*>(wParam) = static_cast<int>(m_nDialogId);
      return 1;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (AsksSheetForText() && m_pSheet && m_pSheet->m_hWnd)
        return ::SendMessage(m_pSheet->m_hWnd, message, wParam, lParam);
      break;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      if (m_pSheet) {
        ::SetBkColor(reinterpret_cast<HDC>(wParam), kSheetBackground);
        // One brush serves all pages and lives until the process ends, so no page may delete it.
        static HBRUSH s_brush = CreateSolidBrush(kSheetBackground);
        return reinterpret_cast<LRESULT>(s_brush);
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Scales from the current rectangles, so a second call would scale the controls again. At a
// horizontal scale of 1.5, a control from x 10 to 50 ends up at 15 to 75.
void ApplyDialogFont(CWnd* page) {
  if (!page || !page->m_hWnd) return;
  HFONT font = GetFontSlot(kDialogFontSlot);
  if (font) ::SendMessage(page->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const double scaleX = GetFontScale();
  const double scaleY = GetLargeFontScale();
  for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (font) ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT rect;
    ::GetWindowRect(child, &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ::ScreenToClient(page->m_hWnd, &topLeft);
    ::ScreenToClient(page->m_hWnd, &bottomRight);
    char className[32] = {};
    ::GetClassName(child, className, sizeof className);
    const bool bitmapStatic = strcasecmp(className, "STATIC") == 0 && (::GetWindowLong(child, GWL_STYLE) & 0x1F) == 14;
    const int left = static_cast<int>(topLeft.x * scaleX);
    const int top = static_cast<int>(topLeft.y * scaleY);
    const int right = static_cast<int>(bottomRight.x * scaleX);
    const int bottom = static_cast<int>(bottomRight.y * scaleY);
    // A bitmap keeps its size and only its centre moves: one from 10 to 30 at scale 1.5 has its
    // centre at 30 and lands at 20 to 40.
    if (bitmapStatic) {
      const int width = bottomRight.x - topLeft.x;
      const int height = bottomRight.y - topLeft.y;
      const int cx = (left + right) / 2;
      const int cy = (top + bottom) / 2;
      ::MoveWindow(child, cx - width / 2, cy - height / 2, width, height, FALSE);
    } else {
      ::MoveWindow(child, left, top, right - left, bottom - top, FALSE);
    }
  }
}

void CentreChildControls(CWnd* page, int dy) {
  if (!page || !page->m_hWnd) return;
  RECT box{0, 0, 0, 0};
  bool any = false;
  for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    ::GetWindowRect(child, &rect);
    // The first child sets the box; starting from zeros would pull its left edge to the screen's
    // edge.
    if (!any) {
      box = rect;
      any = true;
    } else {
      box.left = std::min(box.left, rect.left);
      box.right = std::max(box.right, rect.right);
    }
  }
  if (!any) return;
  RECT client;
  page->GetClientRect(&client);
  POINT origin{0, 0};
  ::ClientToScreen(page->m_hWnd, &origin);
  const int boxLeft = box.left - origin.x;
  // A group wider than the page would start left of the page's visible region (its frame is cut
  // away) and lose the first letters of its texts: it starts at that edge and runs off the right.
  const int centredLeft = ((client.right - client.left) - (box.right - box.left)) / 2 - 3;
  // In a 400-pixel client area a group 300 wide at x 20 aims for 50 - 3 = 47 and moves by 27. A
  // group 396 wide would aim for -1, so the frame width is used.
  const int dx = std::max(centredLeft, static_cast<int>(GetSystemMetrics(SM_CXDLGFRAME))) - boxLeft;
  for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    ::GetWindowRect(child, &rect);
    POINT topLeft{rect.left, rect.top};
    ::ScreenToClient(page->m_hWnd, &topLeft);
    ::SetWindowPos(child, nullptr, topLeft.x + dx, topLeft.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  page->Invalidate();
}

void PumpDialogMessages(CWnd* dialog) {
  if (!dialog || !dialog->m_hWnd) return;
  MSG msg;
  while (::PeekMessage(&msg, dialog->m_hWnd, 0, 0, PM_REMOVE)) {
    // Pending commands are taken from the queue and dropped, so a posted command waiting there has
    // no effect.
    if (msg.message == WM_COMMAND) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

// --- soft-key dialog ---------------------------------------------------------------------------

CQM_SoftkeyDialog* CQM_SoftkeyDialogSheet::Dialog() const { return dynamic_cast<CQM_SoftkeyDialog*>(GetActivePage()); }

// Replaces the sheet's own OK and Cancel: pages are not asked or applied here, and the sheet stays
// open until the dialog calls EndDialog on it.
void CQM_SoftkeyDialogSheet::OnOK() {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->OnOK();
}
void CQM_SoftkeyDialogSheet::OnCancel() {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->OnCancel();
}
void CQM_SoftkeyDialogSheet::SoftkeyPressed(int index) {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->SoftkeyPressed(index);
}
void CQM_SoftkeyDialogSheet::SoftkeyReleased(int index) {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->SoftkeyReleased(index);
}
void CQM_SoftkeyDialogSheet::SoftkeyTouchPressed(int index) {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->SoftkeyTouchPressed(index);
}
void CQM_SoftkeyDialogSheet::SoftkeyTouchReleased(int index) {
  if (CQM_SoftkeyDialog* dialog = Dialog()) dialog->SoftkeyTouchReleased(index);
}

// The dialog owns the sheet and is also a page in it. m_pSoftkeys points into that sheet and is
// valid only as long as the sheet exists.
CQM_SoftkeyDialog::CQM_SoftkeyDialog(UINT dialogId, CWnd* parent)
    : CQM_PropertyPage(dialogId), m_pDialogSheet(std::make_unique<CQM_SoftkeyDialogSheet>(parent)), m_pParent(parent) {
  m_pDialogSheet->AddPage(this);
  m_pSoftkeys = &m_pDialogSheet->GetSoftkeyButtons();
}

CQM_SoftkeyDialog::~CQM_SoftkeyDialog() {
  // The sheet goes first: its destructor clears this page's sheet pointer, so the base destructor
  // does not call back into it.
  m_pDialogSheet.reset();
  if (m_hWnd) DestroyWindow();
}

INT_PTR CQM_SoftkeyDialog::DoModal() { return m_pDialogSheet->DoModal(); }

void CQM_SoftkeyDialog::OnOK() { m_pDialogSheet->EndDialog(IDOK); }
void CQM_SoftkeyDialog::OnCancel() { m_pDialogSheet->EndDialog(IDCANCEL); }
void CQM_SoftkeyDialog::Close() { m_pDialogSheet->EndDialog(IDCLOSE); }

void CQM_SoftkeyDialog::OnPageCreated() {
  // The template's caption first, so that a caption the dialog sets while it initialises stands.
  if (m_pSheet && m_pSheet->m_hWnd) {
    char text[256] = {};
    ::GetWindowText(m_hWnd, text, sizeof text);
    ::SetWindowText(m_pSheet->m_hWnd, text);
  }
}

LRESULT CQM_SoftkeyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A caption set on the page is passed on to the sheet, whose title bar is the one on screen.
  if (message == WM_SETTEXT) {
    const LRESULT result = CQM_PropertyPage::WindowProc(message, wParam, lParam);
    if (m_pSheet && m_pSheet->m_hWnd) ::SendMessage(m_pSheet->m_hWnd, WM_SETTEXT, wParam, lParam);
    return result;
  }
  return CQM_PropertyPage::WindowProc(message, wParam, lParam);
}
