/*
 * Binds CWnd objects to windows and carries each message of a bound window to a virtual handler. A
 * process-wide map, guarded by a mutex, links handles to objects; creation fills it through a
 * thread hook, subclassing through Attach. From then on AfxWndProc finds the object and calls
 * WindowProc, which tries OnWndMsg and falls back to DefWindowProc for what no handler took. A
 * per-thread stack of messages lets a handler reach the previous procedure through Default. The
 * binding ends after WM_NCDESTROY, and PostNcDestroy is the last call made on the object. Modal
 * loops, device context wrappers and dialog data exchange build on the same objects.
 */
#include "host/mfc/Wnd.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/kernel/Thread.h"

namespace {

// Guards PermanentMap and is not recursive: code that holds it must not call FromHandlePermanent,
// which locks it again.
std::mutex g_mapLock;
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// The message each active AfxWndProc call handles, innermost last, for Default().
struct CFrame {
  CWnd* wnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// A stack, because a handler can send messages that re-enter AfxWndProc on the same thread before
// it returns.
thread_local std::vector<CFrame> t_frames;

// The object waiting for the next window this thread creates; null except between BindNextWindow
// and the creation it was set for.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_hook = nullptr;

}  // namespace

// Gives the hook below access to the protected m_pfnSuper. Bind does for a window being created
// what SubclassWindow does for an existing one, but without calling PreSubclassWindow.
struct CWndBinder {
  static void Bind(CWnd* w, HWND h) {
    if (!w->Attach(h)) return;
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // A window that already had AfxWndProc gets no super procedure; storing AfxWndProc here would
    // make DefWindowProc call back into the object without end.
    w->m_pfnSuper = old == AfxWndProc ? nullptr : old;
  }
  static WNDPROC Super(CWnd* w) { return w->m_pfnSuper; }
  static void Clear(CWnd* w) { w->m_pfnSuper = nullptr; }
};

namespace {
// Runs inside CreateWindowEx, before the window gets WM_NCCREATE, so the object sees even the
// creation messages.
LRESULT CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_pWndInit) {
    CWnd* w = t_pWndInit;
    // Cleared before binding, so that child windows created while this one handles its own
    // creation are not bound to the same object.
    t_pWndInit = nullptr;
    CWndBinder::Bind(w, reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}
}  // namespace

namespace host {

// Must be followed directly by the creation it is meant for: the next window made on this thread,
// whichever it is, takes the object. The hook is installed once per thread and reused.
void BindNextWindow(CWnd* wnd) {
  if (!t_hook) t_hook = SetWindowsHookEx(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  t_pWndInit = wnd;
}

bool HasWindowCreationHook() { return t_hook != nullptr; }

}  // namespace host

// Looks up the object for each message, records the message for Default, and unbinds after the
// last one.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hWnd);
  // A window can keep this procedure after its object has been detached, so unbound windows get
  // the system's default handling.
  if (!w) return ::DefWindowProc(hWnd, message, wParam, lParam);
  t_frames.push_back(CFrame{w, message, wParam, lParam});
  const LRESULT r = w->WindowProc(message, wParam, lParam);
  t_frames.pop_back();
  // The handler may have deleted or detached the object, so the map is asked again and w is only
  // compared, not dereferenced, until it is known to be still bound.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == w) {
    // Detach comes before PostNcDestroy: an override that deletes the object then reaches the
    // destructor with a null m_hWnd, and no second DestroyWindow follows.
    w->Detach();
    CWndBinder::Clear(w);
    w->PostNcDestroy();
  }
  return r;
}

// Builds the class name from the four properties, so equal properties give the same name and the
// class is registered once. Returns null when registration fails.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex lock;
  // Each string has its own allocation, so the pointers handed out stay valid when the vector
  // grows.
  static std::vector<std::unique_ptr<std::string>> names;
  std::lock_guard<std::mutex> guard(lock);
  char name[96];
  snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor), static_cast<void*>(background),
           static_cast<void*>(icon));
  for (auto& n : names)
    if (*n == name) return n->c_str();
  WNDCLASS wc{};
  wc.style = classStyle;
  // The class has no behaviour of its own; it comes from the object, whose binding replaces this
  // procedure and keeps it as the super procedure.
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  names.push_back(std::make_unique<std::string>(name));
  return names.back()->c_str();
}

// --- the handle map ------------------------------------------------------------------------------------

CWnd::~CWnd() {
  // Temporary wrappers also hold a handle but are not in the map, so deleting one leaves its
  // window alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    HWND h = m_hWnd;
    // The object is going: the window gets its old procedure back before it is destroyed.
    UnsubclassWindow();
    ::DestroyWindow(h);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_mapLock);
  auto it = PermanentMap().find(hwnd);
  return it == PermanentMap().end() ? nullptr : it->second;
}

// Only records the link between handle and object; the window procedure is left unchanged. A
// window has at most one bound object, so a second Attach for the same handle fails with
// ERROR_INVALID_PARAMETER.
BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || !::IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_mapLock);
  if (PermanentMap().count(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PermanentMap()[hwnd] = this;
  m_hWnd = hwnd;
  return TRUE;
}

// Returns the handle it held, or null. The map entry goes only if it names this object, so a
// wrapper cannot unbind the object that really owns the entry.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    std::lock_guard<std::mutex> guard(g_mapLock);
    auto it = PermanentMap().find(h);
    if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // At this point m_hWnd is valid but the old procedure is still in place, so messages sent from
  // PreSubclassWindow do not reach this object's handlers yet.
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  m_pfnSuper = old == AfxWndProc ? nullptr : old;
  return TRUE;
}

// The procedure is restored first, since Detach clears the m_hWnd needed for it. The window itself
// lives on.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper && m_hWnd) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

// Fills a CREATESTRUCT, lets PreCreateWindow change or refuse it, then creates the window with the
// hook armed. Fails if the object already has a window.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, void* lpParam) {
  if (m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegisterStandardControls();
  // The structure lists height before width and top before left. A rect of left 10, top 20, right
  // 110, bottom 70 gives cy 50, cx 100, y 20, x 10. The control id travels in the menu field, as
  // Windows expects for child windows.
  CREATESTRUCT cs{lpParam,
                  nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                  pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  rect.bottom - rect.top,
                  rect.right - rect.left,
                  rect.top,
                  rect.left,
                  static_cast<LONG>(dwStyle),
                  lpszWindowName,
                  lpszClassName,
                  dwExStyle};
  if (!PreCreateWindow(cs)) return FALSE;
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  host::BindNextWindow(this);
  HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName ? cs.lpszName : "", static_cast<DWORD>(cs.style),
                            cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If creation failed before the hook ran, for example on an unknown class, the object is still
  // waiting and would be bound to some later, unrelated window.
  if (t_pWndInit == this) t_pWndInit = nullptr;
  if (!h) {
    // Creation refused after the object was bound: WM_NCDESTROY already unbound it.
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Asked beforehand because, for a bound window, PostNcDestroy may delete this object during the
  // call. Afterwards a member is touched only in the unbound case, where no WM_NCDESTROY handling
  // clears the handle.
  const bool bound = FromHandlePermanent(h) == this;
  const BOOL ok = ::DestroyWindow(h);
  if (!bound) m_hWnd = nullptr;
  return ok;
}

// --- the message path ------------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// The end of the path for unhandled messages: the procedure the window had before binding, for
// instance that of a standard control, or else the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

namespace {
// The last answer Default got for the message in progress; OnWndMsg uses it as the result of void
// handlers.
thread_local LRESULT t_defaultResult = 0;
}

// Searches from the innermost message outwards for one that belongs to this object, as messages of
// other windows may lie on top. It passes on the original parameters, so changed arguments given
// to a base handler have no effect. Outside a message it returns 0.
LRESULT CWnd::Default() {
  for (auto it = t_frames.rbegin(); it != t_frames.rend(); ++it)
    if (it->wnd == this) return t_defaultResult = DefWindowProc(it->message, it->wParam, it->lParam);
  return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
// An override that returns FALSE stops CreateEx before any window is made.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

// Called on the control's object with a message its parent received. FALSE hands the message back
// to the parent's own handlers.
BOOL CWnd::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  // Owner drawing goes to the control's own DrawItem and MeasureItem.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE moves data from the controls to the variables, FALSE the other way. A failed item sets
// m_bFailed but does not stop the exchange, so later items may still be transferred when this
// returns FALSE.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

namespace {
// Finds the bound object a notification should be offered to. Null means the parent handles it
// itself: there is no control, the control has no permanent object, or the object is the receiver.
CWnd* ReflectTarget(CWnd* self, HWND control) {
  if (!control) return nullptr;
  CWnd* c = CWnd::FromHandlePermanent(control);
  return c && c != self ? c : nullptr;
}
}  // namespace

// Unpacks the parameters of each known message and calls its handler; FALSE sends the message to
// DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Void handlers answer what Default() answered inside them (0 when they did not call it).
  const LRESULT savedDefault = t_defaultResult;
  // Handlers can trigger nested messages on this thread. Each level starts from 0 and puts the
  // outer value back on return, so a nested message cannot alter the outer answer.
  t_defaultResult = 0;
  struct CRestore {
    LRESULT saved;
    ~CRestore() { t_defaultResult = saved; }
  } restore{savedDefault};
  // Copies the answer out before the restore object's destructor runs at the return.
  auto done = [&]() {
    *result = t_defaultResult;
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND: {
      // lParam is null for menu and accelerator commands, which therefore go straight to
      // OnCommand.
      if (CWnd* c = ReflectTarget(this, reinterpret_cast<HWND>(lParam)))
        if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      if (OnCommand(wParam, lParam)) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm)
        if (CWnd* c = ReflectTarget(this, nm->hwndFrom))
          if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      *result = 0;
      return OnNotify(wParam, lParam, result);
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      if (dis)
        if (CWnd* c = ReflectTarget(this, dis->hwndItem))
          if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      OnDrawItem(static_cast<int>(wParam), dis);
      *result = TRUE;
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      // Unlike DRAWITEMSTRUCT, this structure has no window handle, so the control is looked up by
      // its id.
      if (mis)
        if (CWnd* c = ReflectTarget(this, ::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID))))
          if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      OnMeasureItem(static_cast<int>(wParam), mis);
      *result = TRUE;
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    // The seven messages have consecutive numbers, so the subtraction gives the CTLCOLOR_ index:
    // WM_CTLCOLORSTATIC is 0x138, minus 0x132 for WM_CTLCOLORMSGBOX, which is 6, CTLCOLOR_STATIC.
    case WM_CTLCOLORSTATIC: {
      if (CWnd* c = ReflectTarget(this, reinterpret_cast<HWND>(lParam)))
        if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      *result = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                     FromHandle(reinterpret_cast<HWND>(lParam)),
                                                     message - WM_CTLCOLORMSGBOX));
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      if (CWnd* c = ReflectTarget(this, reinterpret_cast<HWND>(lParam)))
        if (c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      // The window's own scroll bars send a null lParam, so the handler gets a null bar for them
      // and an object only for scroll bar controls.
      auto* bar = reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam)));
      if (message == WM_HSCROLL)
        OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
      else
        OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
      return done();
    }
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;
    case WM_DESTROY: OnDestroy(); return done();
    case WM_NCDESTROY: OnNcDestroy(); return done();
    case WM_PAINT: OnPaint(); return done();
    case WM_ERASEBKGND: *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return done();
    // The casts to short keep the sign, as positions can be negative: a low word of 0xFFF6 becomes
    // -10, not 65526.
    case WM_MOVE: OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return done();
    case WM_TIMER: OnTimer(wParam); return done();
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return done();
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return done();
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return done();
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return done();
    case WM_SYSKEYUP: OnSysKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return done();
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); return done();
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); return done();
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam)); return done();
    // The wheel delta is signed, and the point is in screen coordinates, unlike that of the button
    // and move messages above.
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), CPoint(lParam));
      return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return done();
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
      return done();
    case WM_CLOSE: OnClose(); return done();
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return TRUE;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(wParam)); return done();
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); return done();
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return done();
    default: return FALSE;
  }
}

// These defaults forward the message to the previous procedure. An override that does not call its
// base version, or Default, suppresses the standard behaviour, and a void one then answers 0. For
// OnCreate, an answer of -1 makes the creation fail.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

// --- window calls ------------------------------------------------------------------------------------------

int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, id)); }

void CWnd::GetWindowText(CString& text) const {
  // The length excludes the terminating null, hence n + 1 as the buffer size in the next call.
  const int n = ::GetWindowTextLength(m_hWnd);
  ::GetWindowText(m_hWnd, text.GetBufferSetLength(n), n + 1);
  text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND c = ::GetDlgItem(m_hWnd, id);
  // A missing control empties the text, so the caller does not go on with an old value.
  if (!c) {
    text.Empty();
    return 0;
  }
  return FromHandle(c)->GetWindowText(text), text.GetLength();
}

// A null window means HWND_TOP, so the window is raised unless flags contain SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

// The rectangle is converted as two points, top left and bottom right; a null window stands for
// the screen.
void CWnd::ClientToScreen(LPRECT r) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::ScreenToClient(LPRECT r) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  // The primary screen is the fallback when there is no parent or owner, or when it is hidden.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND around = alternateOwner ? alternateOwner->m_hWnd
                               : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  if (around && ::IsWindowVisible(around)) ::GetWindowRect(around, &area);
  RECT rc;
  ::GetWindowRect(m_hWnd, &rc);
  // Half of the spare space goes before the window: 400 by 300 on a 1920 by 1080 area lands at
  // 760, 390. The result is negative when the window is larger than an area that starts at 0.
  POINT p{area.left + (area.right - area.left - (rc.right - rc.left)) / 2,
          area.top + (area.bottom - area.top - (rc.bottom - rc.top)) / 2};
  // So far the point is in screen coordinates, but a child is positioned relative to its parent's
  // client area.
  if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
  ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns TRUE only if the style changed. Bits in both remove and add end up set: style 6 with
// remove 2 and add 3 gives 7. Nonzero flags, such as SWP_FRAMECHANGED, also trigger a SetWindowPos
// call that keeps size, position and order.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD old = GetStyle();
  const DWORD style = (old & ~remove) | add;
  if (style == old) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  const DWORD old = GetExStyle();
  const DWORD style = (old & ~remove) | add;
  if (style == old) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(style));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

// Gives the handle back to the window, but the wrapper still holds it, so it must not be used for
// drawing afterwards.
int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  const int r = ::ReleaseDC(m_hWnd, dc->m_hDC);
  return r;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  if (!caption) caption = AfxGetAppName();
  return ::MessageBox(m_hWnd, text, caption, type);
}

// Blocks until ContinueModal answers FALSE or the host loop ends otherwise; the result stays -1 if
// EndModalLoop did not set one. The object must outlive the loop, as its members are used
// afterwards.
int CWnd::RunModalLoop(DWORD) {
  m_bInModalLoop = true;
  m_nModalResult = -1;
  host::RunModalLoop([this] { return !ContinueModal(); }, [](MSG& msg) { return host::PreTranslateChain(&msg); });
  m_bInModalLoop = false;
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return m_bInModalLoop; }

// Returns at once; the loop ends when it next checks ContinueModal. Without a running loop only
// the result is stored, and the next RunModalLoop resets it.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_bInModalLoop) {
    // Cleared before the post: the empty message wakes a loop waiting for input, which then finds
    // the flag already FALSE.
    m_bInModalLoop = false;
    ::PostMessage(m_hWnd, WM_NULL, 0, 0);
  }
}

// --- the window DCs ------------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // Cleared because the base destructor runs next and must not find a handle that has already been
  // given back.
  m_hDC = nullptr;
}

// With a null window this is the device context of the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

// Covers the whole window, including its frame and caption, not just the client area.
CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetWindowDC(m_hWnd); }
CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

// --- data exchange -----------------------------------------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The direction does not matter here: the first exchange binds the control, and later ones skip
  // it because it already has a handle.
  if (!rControl.m_hWnd && !rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd)) pDX->m_bFailed = true;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bSaveAndValidate)
    pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
  else
    pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    // The call returns an unsigned number even for signed text: "-5" arrives as 0xFFFFFFFB, and
    // the cast makes it -5 again.
    const int v = static_cast<int>(pDX->m_pDlgWnd->GetDlgItemInt(nIDC, &ok, TRUE));
    // Empty or non-numeric text, or a number out of range, leaves the variable as it was and marks
    // the exchange as failed.
    if (ok)
      value = v;
    else
      pDX->m_bFailed = true;
  } else {
    pDX->m_pDlgWnd->SetDlgItemInt(nIDC, static_cast<UINT>(value), TRUE);
  }
}
