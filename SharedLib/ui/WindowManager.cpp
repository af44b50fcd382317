/*
 * Keeps the modal windows in a singly linked list that runs from g_pBottom up to the top, using
 * entries that live inside the window managers. BeginModal tells the old top, links the entry and
 * then notifies the handlers; EndModal unlinks it, tells the new top and then notifies. Queries
 * walk the list afresh and turn an entry into a manager and kind through IdentityOf, so a missing
 * entry comes back as (null, none). Separate helpers measure and paint the title bar, build dialog
 * styles and clip sheets.
 */
#include "SharedLib/ui/WindowManager.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/trace/Trace.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Thread.h"

namespace {

// The bottom entry of the stack (normally the application's); the top is found by walking next.
WindowStackEntry* g_pBottom = nullptr;
// Pointers the list does not own: a handler's constructor adds it and its destructor takes it out.
std::vector<CQM_WindowNotificationHandler*> g_handlers;
DWORD g_dwMainThreadId = 0;
int g_eFrameStyle = 0;

constexpr int kTitleFontSlot = 10;
constexpr COLORREF kTitleBarColour = RGB(0, 0, 128);

TraceCategory* FocusFixCategory() {
  static TraceCategory* category = RegisterTraceCategory("Focus Fix", 1);
  return category;
}

TraceHandle FocusFixLine(LONG level = eTraceInfo) { return TraceHandle{FocusFixCategory(), level}; }

// A window's text as the traces show it: at most 255 characters.
// The window's text for the focus log; a password or PIN field's text is never logged.
std::string WindowTextOf(HWND window) {
  if (!window) return std::string();
  char name[32] = {};
  ::GetClassName(window, name, sizeof name);
  // A non-zero password character marks a masked field, so its text is not even fetched.
  if (strcasecmp(name, "edit") == 0 && ::SendMessage(window, EM_GETPASSWORDCHAR, 0, 0) != 0) return "***";
  char text[256] = {};
  ::GetWindowText(window, text, sizeof text);
  return text;
}

WindowStackEntry* TopEntry() {
  WindowStackEntry* entry = g_pBottom;
  while (entry && entry->m_pNext) entry = entry->m_pNext;
  return entry;
}

// Null for the bottom entry as well as for one off the stack; RemoveWindow tells the two apart by
// comparing with g_pBottom.
WindowStackEntry* PredecessorOf(const WindowStackEntry* entry) {
  for (WindowStackEntry* e = g_pBottom; e; e = e->m_pNext)
    if (e->m_pNext == entry) return e;
  return nullptr;
}

ManagedWindow IdentityOf(const WindowStackEntry* entry) {
  return entry ? ManagedWindow{entry->m_pManager, entry->m_eKind} : ManagedWindow{};
}

HWND HandleOf(CQM_WindowManager* manager) {
  CWnd* window = manager ? manager->GetWindow() : nullptr;
  return window ? window->m_hWnd : nullptr;
}

}  // namespace

const char* GetWindowKindName(int kind) {
  switch (kind) {
    case eWindowKindSoftkeyDialog: return "Softkey dialog";
    case eWindowKindPropertySheet: return "Property sheet";
    case eWindowKindMessageBox: return "Message box";
    case eWindowKindApplication: return "Application";
    default: return "Unknown";
  }
}

// The number is assigned at run time, so it cannot serve as a case label.
UINT GetDelayShowMessage() {
  static const UINT message = RegisterWindowMessage("Kelvor Delay show message");
  return message;
}

void SetMainThreadId(DWORD threadId) { g_dwMainThreadId = threadId; }
DWORD GetMainThreadId() { return g_dwMainThreadId; }
bool IsOnMainThread() { return g_dwMainThreadId == 0 || g_dwMainThreadId == GetCurrentThreadId(); }

void SetKeypadSurroundStyle(int style) { g_eFrameStyle = style; }
int GetKeypadSurroundStyle() { return g_eFrameStyle; }

// RemoveWindow cannot be used here: it may ask this manager for its window, and GetWindow is pure
// virtual once the derived part is gone.
CQM_WindowManager::~CQM_WindowManager() {
  if (IsOnStack()) {
    WriteTraceIfEnabled(FocusFixLine(eTraceWarning), "FocusFix: window destroyed while on the stack \"%s\"",
                        GetWindowKindName(m_stackEntry.m_eKind));
    // Unlinked without the focus restore: the window is half destroyed and must not be asked.
    const bool wasTop = m_stackEntry.m_pNext == nullptr;
    if (WindowStackEntry* before = PredecessorOf(&m_stackEntry))
      before->m_pNext = m_stackEntry.m_pNext;
    else
      g_pBottom = m_stackEntry.m_pNext;
    m_stackEntry.m_pNext = nullptr;
    // Only the loss of the top entry gives the stack a new top to tell; unlinking from the middle
    // leaves the top as it was.
    if (CQM_WindowManager* top = wasTop ? GetTopManagedWindow().m_pManager : nullptr) top->OnTopOfStackChanged(true);
  }
}

const ManagedWindow& CQM_WindowManager::GetIdentity() {
  if (!m_identity.m_pManager) m_identity.m_pManager = this;
  return m_identity;
}

bool CQM_WindowManager::IsOnStack() const {
  for (const WindowStackEntry* e = g_pBottom; e; e = e->m_pNext)
    if (e == &m_stackEntry) return true;
  return false;
}

// The focus is saved in the entry being covered, not in the new one, so RemoveWindow finds it in
// the predecessor. The entry must not be linked already, since its m_pNext is reset here and
// whatever stood above it would drop off the stack.
void CQM_WindowManager::AppendWindow(WindowStackEntry* entry, CQM_WindowManager* manager, EWindowKind kind) {
  if (FocusFixLine().IsEnabled())
    WriteTrace(FocusFixLine(), "FocusFix: AppendWindow \"%s\"",
               DescribeManagedWindow(ManagedWindow{manager, kind}).c_str());
  if (!g_pBottom) {
    g_pBottom = entry;
  } else {
    WindowStackEntry* top = TopEntry();
    top->m_pNext = entry;
    top->m_hSavedFocus = ::GetFocus();
    if (FocusFixLine().IsEnabled())
      WriteTrace(FocusFixLine(), "FocusFix: Focus was - 0x%08x (%s)",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(top->m_hSavedFocus)),
                 WindowTextOf(top->m_hSavedFocus).c_str());
  }
  entry->m_pManager = manager;
  entry->m_eKind = kind;
  entry->m_pNext = nullptr;
  entry->m_hSavedFocus = nullptr;
}

void CQM_WindowManager::RemoveWindow(WindowStackEntry* entry) {
  if (FocusFixLine().IsEnabled())
    WriteTrace(FocusFixLine(), "FocusFix: RemoveWindow \"%s\"", DescribeManagedWindow(IdentityOf(entry)).c_str());
  WindowStackEntry* before = PredecessorOf(entry);
  if (!before && g_pBottom != entry) return;  // not on the stack
  // Only removing the top moves the focus; taking an entry out of the middle must not pull it from
  // the window in use.
  if (!entry->m_pNext) {
    if (!before) {
      g_pBottom = nullptr;
      return;
    }
    // Activation comes before SetFocus because activating a window can itself move the focus. The
    // entry is still linked meanwhile, so code run by these calls sees the closing window as the
    // top.
    HWND below = HandleOf(before->m_pManager);
    if (below && ::IsWindow(below)) {
      ::SetActiveWindow(below);
      if (HWND focus = before->m_hSavedFocus) {
        if (::SetFocus(focus)) {
          WriteTraceIfEnabled(FocusFixLine(), "Setting Focus to - 0x%08x (%s)",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(focus)), WindowTextOf(focus).c_str());
        } else {
          WriteTraceIfEnabled(FocusFixLine(eTraceWarning), "Failed to set Focus to - 0x%08x (%s) Error: %d",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(focus)), WindowTextOf(focus).c_str(),
                              static_cast<int>(GetLastError()));
        }
      } else {
        WriteTraceIfEnabled(FocusFixLine(), "FocusFix: NOT Setting Focus to NULL");
      }
    }
  }
  if (before)
    before->m_pNext = entry->m_pNext;
  else
    g_pBottom = entry->m_pNext;
  entry->m_pNext = nullptr;
}

// The old top is told before the push; after AppendWindow the same query would answer this window.
// AppendWindow reads the focus later still, so a focus change made in OnTopOfStackChanged is what
// gets saved.
void CQM_WindowManager::BeginModal() {
  m_bActivated = false;
  if (CQM_WindowManager* top = GetTopManagedWindow().m_pManager) top->OnTopOfStackChanged(false);
  const ManagedWindow& self = GetIdentity();
  AppendWindow(&m_stackEntry, self.m_pManager, self.m_eKind);
  NotifyHandlers(eWindowPushed);
}

// With the stack check a second call does nothing, and no second eWindowPopped goes out. The top
// is looked up after the unlinking, when the closed window can no longer be the answer.
void CQM_WindowManager::EndModal() {
  if (!IsOnStack()) return;
  RemoveWindow(&m_stackEntry);
  if (CQM_WindowManager* top = GetTopManagedWindow().m_pManager) top->OnTopOfStackChanged(true);
  NotifyHandlers(eWindowPopped);
}

void CQM_WindowManager::OnWindowActivated() {
  if (m_bActivated) {
    NotifyHandlers(eWindowActivatedAgain);
  } else {
    m_bActivated = true;
    NotifyHandlers(eWindowFirstActivated);
  }
}

// Has to run while the entry is linked and the handle exists: the waiting message is looked up by
// handle, its receiver by stack position. PM_NOREMOVE leaves the original queued while a new
// UWM_SHUTDOWN goes to the window below; the bottom window gets WM_QUIT instead. Off the stack,
// nothing is posted.
void CQM_WindowManager::OnWindowDestroyed() {
  NotifyHandlers(eWindowDestroyed);
  CWnd* window = GetWindow();
  if (!window || !window->m_hWnd) return;
  MSG msg;
  if (!::PeekMessage(&msg, window->m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_NOREMOVE)) return;
  if (HWND below = GetWindowBelow()) {
    ::PostMessage(below, UWM_SHUTDOWN, 0, 0);
  } else if (g_pBottom == &m_stackEntry) {
    ::PostMessage(window->m_hWnd, WM_QUIT, 0, 0);
  }
}

void CQM_WindowManager::NotifyHandlers(EWindowManagerEvent event) {
  const ManagedWindow& self = GetIdentity();
  const WindowManagerEvent record{event, self.m_pManager, self.m_eKind};
  // A handler may register or go away while it is told; each one listed now is told once.
  const std::vector<CQM_WindowNotificationHandler*> handlers = g_handlers;
  // Looking each one up in the live list skips a handler destroyed by an earlier one, whose
  // pointer in the copy now dangles. A handler added meanwhile is not in the copy and first hears
  // of a later event.
  for (CQM_WindowNotificationHandler* handler : handlers)
    if (std::find(g_handlers.begin(), g_handlers.end(), handler) != g_handlers.end())
      handler->HandleWindowEvent(record);
}

ManagedWindow CQM_WindowManager::GetTopManagedWindow() { return IdentityOf(TopEntry()); }

ManagedWindow CQM_WindowManager::GetBottomManagedWindow() { return IdentityOf(g_pBottom); }

ManagedWindow CQM_WindowManager::GetManagedWindowBelowTop() { return GetManagedWindowBelow(TopEntry()); }

// Without the null check a null entry would yield the top window, because PredecessorOf would
// match it against the top's null m_pNext.
ManagedWindow CQM_WindowManager::GetManagedWindowBelow(const WindowStackEntry* entry) {
  return entry ? IdentityOf(PredecessorOf(entry)) : ManagedWindow{};
}

CWnd* CQM_WindowManager::GetTopManagedCWnd() {
  CQM_WindowManager* top = GetTopManagedWindow().m_pManager;
  return top ? top->GetWindow() : nullptr;
}

CWnd* CQM_WindowManager::GetTopManagedActiveWindow() {
  CQM_WindowManager* top = GetTopManagedWindow().m_pManager;
  return top ? top->GetContentWindow() : nullptr;
}

HWND CQM_WindowManager::GetWindowBelow() const {
  if (!IsOnStack()) return nullptr;
  return HandleOf(GetManagedWindowBelow(&m_stackEntry).m_pManager);
}

// SetWindowPos places the outer corner, so the frame is subtracted: with a frame of 3, (100, 50)
// puts the window at (97, 47).
void CQM_WindowManager::MoveStackedWindows(int x, int y) {
  if (!g_pBottom) return;
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  for (WindowStackEntry* e = g_pBottom->m_pNext; e; e = e->m_pNext) {
    HWND window = HandleOf(e->m_pManager);
    if (window && ::IsWindow(window))
      ::SetWindowPos(window, nullptr, x - frameX, y - frameY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A window pushed before it is created has no handle yet and reads like "NULL (Message box) -
// 0x..."; with a handle, its title and the handle appear. Pointers are cut to 32 bits for the
// text.
std::string CQM_WindowManager::DescribeManagedWindow(const ManagedWindow& window) {
  char text[512];
  const char* kind = GetWindowKindName(window.m_eKind);
  if (!window.m_pManager) {
    snprintf(text, sizeof text, "NULL (%s)", kind);
    return text;
  }
  const auto address = static_cast<unsigned>(reinterpret_cast<uintptr_t>(window.m_pManager));
  if (HWND handle = HandleOf(window.m_pManager)) {
    snprintf(text, sizeof text, "%s (%s) - 0x%x - 0x%x", WindowTextOf(handle).c_str(), kind, address,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
  } else {
    snprintf(text, sizeof text, "NULL (%s) - 0x%x", kind, address);
  }
  return text;
}

// The text height plus 5: a tmHeight of 16 gives 21. Without a title font the stock font is
// measured on each call and not cached, so the title font is picked up once it exists.
int CQM_WindowManager::GetTitleBarHeight() {
  // Measured once per title font: a language change makes a new font (whose handle may be the
  // old one's again, so the record is compared too).
  static HFONT s_measuredFont = nullptr;
  static LOGFONT s_measuredRecord{};
  static int s_height = 0;
  HFONT font = GetFontSlot(kTitleFontSlot);
  LOGFONT record{};
  if (font) GetObject(font, sizeof record, &record);
  if (font && font == s_measuredFont && std::memcmp(&record, &s_measuredRecord, sizeof record) == 0) return s_height;
  HDC hdc = ::GetDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC metrics{};
  GetTextMetrics(hdc, &metrics);
  SelectObject(hdc, old);
  ::ReleaseDC(nullptr, hdc);
  const int height = static_cast<int>(metrics.tmHeight) + 5;
  if (font) {
    s_measuredFont = font;
    s_measuredRecord = record;
    s_height = height;
  }
  return height;
}

// A window DC starts at the window's outer corner, so only the width is taken from the screen
// rectangle. With a frame of 3 and a height of 21, the band fills rows 3 to 23, the line lies on
// row 23 and the text starts at x = 14.
void CQM_WindowManager::DrawCustomTitleBar(CWnd* window) {
  if (!window || !window->m_hWnd) return;
  HDC hdc = ::GetWindowDC(window->m_hWnd);
  if (!hdc) return;
  RECT bounds;
  ::GetWindowRect(window->m_hWnd, &bounds);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  const int height = GetTitleBarHeight();
  RECT band{0, frameY, bounds.right - bounds.left, frameY + height};
  HBRUSH navy = CreateSolidBrush(kTitleBarColour);
  FillRect(hdc, &band, navy);
  DeleteObject(navy);
  MoveToEx(hdc, band.left, band.bottom - 1, nullptr);
  LineTo(hdc, band.right, band.bottom - 1);
  const std::string title = WindowTextOf(window->m_hWnd);
  HFONT font = GetFontSlot(kTitleFontSlot);
  HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(255, 255, 255));
  RECT text{11 + frameY, band.top, band.right, band.bottom};
  DrawText(hdc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(hdc, old);
  ::ReleaseDC(window->m_hWnd, hdc);
}

// The caption bits are cleared last, so a WS_CAPTION passed in style is dropped too. Style 0 gives
// 0x80C00081 less 0x00C00000, which is 0x80000081.
void CQM_WindowManager::BuildDialogTemplate(host::CDialogTemplate* dialogTemplate, const std::string& title,
                                            DWORD style) {
  *dialogTemplate = host::CDialogTemplate{};
  DWORD full = style | 0x80C00081;  // popup, caption, modal frame, absolute alignment
  if (style & WS_VISIBLE) full |= DS_SETFOREGROUND;
  full &= ~WS_CAPTION;
  dialogTemplate->m_dwStyle = full;
  dialogTemplate->m_strCaption = title;
}

// In style 0 with a frame of 3, a 200 by 100 window keeps the area from (3, 2) to (197, 97), so
// the innermost row of the top frame stays visible. Other styles use the client rectangle shifted
// by the frame. SetWindowRgn takes the region over, so it is not deleted here.
void CQM_WindowManager::SetSheetWindowRegion(CWnd* sheet) {
  if (!sheet || !sheet->m_hWnd) return;
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  HRGN region = nullptr;
  if (GetKeypadSurroundStyle() == 0) {
    RECT window;
    sheet->GetWindowRect(&window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    region = CreateRectRgn(frameX, frameY - 1, width - frameX, height - frameY);
  } else {
    RECT client;
    sheet->GetClientRect(&client);
    region = CreateRectRgn(client.left + frameX, client.top + frameY, client.right + frameX, client.bottom + frameY);
  }
  ::SetWindowRgn(sheet->m_hWnd, region, TRUE);
}

CQM_WindowNotificationHandler::CQM_WindowNotificationHandler() {
  if (std::find(g_handlers.begin(), g_handlers.end(), this) == g_handlers.end()) g_handlers.push_back(this);
}

CQM_WindowNotificationHandler::~CQM_WindowNotificationHandler() {
  g_handlers.erase(std::remove(g_handlers.begin(), g_handlers.end(), this), g_handlers.end());
}

int CountStackedWindows() {
  int count = 0;
  for (const WindowStackEntry* e = g_pBottom; e; e = e->m_pNext) ++count;
  return count;
}

int CountWindowNotificationHandlers() { return static_cast<int>(g_handlers.size()); }
