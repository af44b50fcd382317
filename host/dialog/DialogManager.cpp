#include "host/dialog/DialogManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace host {
namespace {

// What the dialog manager keeps of a dialog besides its extra bytes.
struct CDialogState {
  HFONT font = nullptr;  // made from the template, deleted with the dialog
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND focus = nullptr;  // the control that gets the focus back when the dialog is activated
  WORD defId = 0;        // 0: Enter gives IDOK
  HWND owner = nullptr;  // of a modal dialog: enabled again by EndDialog
  bool enableOwner = false;
};

std::mutex g_stateLock;
std::map<HWND, CDialogState>& States() {
  static std::map<HWND, CDialogState> states;
  return states;
}

template <typename F>
auto WithState(HWND hDlg, F f) -> decltype(f(static_cast<CDialogState*>(nullptr))) {
  std::lock_guard<std::mutex> guard(g_stateLock);
  auto it = States().find(hDlg);
  return f(it == States().end() ? nullptr : &it->second);
}

thread_local DLGPROC t_pendingProc = nullptr;

LRESULT DialogClassProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hDlg, message, wParam, lParam);
}

void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DialogClassProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
    wc.lpszClassName = WC_DIALOG;
    RegisterClass(&wc);
  });
}

bool IsControlOf(HWND hDlg, HWND hwnd) { return hwnd && hwnd != hDlg && IsChild(hDlg, hwnd); }

// Tab stops and groups run over the dialog's controls in child order; the controls of a child
// window with WS_EX_CONTROLPARENT (a page: a DS_CONTROL dialog) take its place in the order.
void AddControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsWindowVisible(c))
      AddControls(c, out);
    else
      out.push_back(c);
  }
}

std::vector<HWND> Children(HWND hDlg) {
  std::vector<HWND> out;
  AddControls(hDlg, out);
  return out;
}

// The entry of the dialog's control list that holds hwnd.
HWND DirectChild(HWND hDlg, HWND hwnd) {
  const std::vector<HWND> list = Children(hDlg);
  for (; hwnd && hwnd != hDlg; hwnd = GetParent(hwnd))
    if (std::find(list.begin(), list.end(), hwnd) != list.end()) return hwnd;
  return nullptr;
}

bool CanTakeFocus(HWND hwnd) { return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

LONG_PTR Style(HWND hwnd) { return GetWindowLongPtr(hwnd, GWL_STYLE); }

void FocusControl(HWND hDlg, HWND hwnd) {
  if (!hwnd) return;
  if (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(hwnd, EM_SETSEL, 0, -1);
  SetFocus(hwnd);
  WithState(hDlg, [&](CDialogState* s) {
    if (s) s->focus = hwnd;
    return 0;
  });
}

bool IsPushButton(HWND hwnd, LRESULT code) {
  (void)hwnd;
  return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

}  // namespace

bool RunModalLoop(const std::function<bool()>& ended, const std::function<bool(MSG&)>& preTranslate) {
  MSG msg;
  while (!ended()) {
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (got < 0) return false;
    if (preTranslate && preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

}  // namespace host

using namespace host;

LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE && t_pendingProc) {
    SetWindowLongPtr(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(t_pendingProc));
    t_pendingProc = nullptr;
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hDlg, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtr(hDlg, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    if (handled) {
      switch (Msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_COMPAREITEM:
        case WM_QUERYDRAGICON: return handled;
        default: return IsWindow(hDlg) ? GetWindowLongPtr(hDlg, DWLP_MSGRESULT) : 0;
      }
    }
  }
  switch (Msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFOCUS: {
      HWND focus = WithState(hDlg, [](CDialogState* s) { return s ? s->focus : nullptr; });
      if (!IsControlOf(hDlg, focus) || !CanTakeFocus(focus)) focus = GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (focus) FocusControl(hDlg, focus);
      return 0;
    }
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (IsControlOf(hDlg, focus))
          WithState(hDlg, [&](CDialogState* s) {
            if (s) s->focus = focus;
            return 0;
          });
        return 0;
      }
      HWND focus = WithState(hDlg, [](CDialogState* s) { return s ? s->focus : nullptr; });
      if (!IsControlOf(hDlg, focus) || !CanTakeFocus(focus)) focus = GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (focus)
        FocusControl(hDlg, focus);
      else
        SetFocus(hDlg);
      return 0;
    }
    case DM_GETDEFID: {
      const WORD id = WithState(hDlg, [](CDialogState* s) { return s ? s->defId : WORD{0}; });
      return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      WithState(hDlg, [&](CDialogState* s) {
        if (s) s->defId = static_cast<WORD>(wParam);
        return 0;
      });
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hDlg, GetFocus(), static_cast<BOOL>(wParam));
      FocusControl(hDlg, next);
      return 0;
    }
    case WM_NCDESTROY: {
      HFONT font = nullptr;
      {
        std::lock_guard<std::mutex> guard(g_stateLock);
        auto it = States().find(hDlg);
        if (it != States().end()) {
          font = it->second.font;
          States().erase(it);
        }
      }
      LRESULT r = DefWindowProc(hDlg, Msg, wParam, lParam);
      if (font) DeleteObject(font);
      return r;
    }
    default: return DefWindowProc(hDlg, Msg, wParam, lParam);
  }
}

HWND CreateDialogIndirectParam(HINSTANCE hInstance, const CDialogTemplate* t, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  RegisterDialogClass();
  RegisterStandardControls();
  const DWORD style = t->m_dwStyle;
  const bool child = style & WS_CHILD;
  RECT rc{0, 0, DialogUnitsToPixelsX(t->m_cx), DialogUnitsToPixelsY(t->m_cy)};
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, FALSE, t->m_dwExStyle);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  int x = DialogUnitsToPixelsX(t->m_x), y = DialogUnitsToPixelsY(t->m_y);
  if (!child) {
    if (style & DS_CENTER) {
      RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (hWndParent && IsWindowVisible(hWndParent)) GetWindowRect(hWndParent, &area);
      x = area.left + (area.right - area.left - width) / 2;
      y = area.top + (area.bottom - area.top - height) / 2;
    } else if (hWndParent && !(style & DS_ABSALIGN)) {
      POINT p{x, y};
      ClientToScreen(hWndParent, &p);
      x = p.x;
      y = p.y;
    }
  }
  HFONT font = nullptr;
  if (!t->m_strFontName.empty() && t->m_nPointSize > 0)
    font = CreateFont(-(t->m_nPointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0,
                      0, 0, 0, t->m_strFontName.c_str());
  const HFONT dialogFont = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  t_pendingProc = lpDialogFunc;
  // A dialog inside a dialog (a page) lends its controls to the outer dialog's navigation.
  // A modal frame is the dialog frame, with or without a caption.
  const DWORD exStyle = t->m_dwExStyle | ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0) |
                        ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  HWND hDlg = CreateWindowEx(exStyle, WC_DIALOG, t->m_strCaption.c_str(), style & ~WS_VISIBLE, x, y, width,
                             height, hWndParent, nullptr, hInstance, nullptr);
  t_pendingProc = nullptr;
  if (!hDlg) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(g_stateLock);
    CDialogState& state = States()[hDlg];
    state = CDialogState{};
    state.font = font;
  }
  SendMessage(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
  for (const CDialogControl& c : t->m_controls) {
    HWND hCtl = CreateWindowEx(c.m_dwExStyle, c.m_strClass.c_str(), c.m_strText.c_str(), c.m_dwStyle | WS_CHILD,
                               DialogUnitsToPixelsX(c.m_x), DialogUnitsToPixelsY(c.m_y), DialogUnitsToPixelsX(c.m_cx),
                               DialogUnitsToPixelsY(c.m_cy), hDlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.m_nId)), hInstance, nullptr);
    if (!hCtl) {
      const DWORD error = GetLastError();
      DestroyWindow(hDlg);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // New windows go on top; a dialog keeps its controls in template order.
    SetWindowPos(hCtl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessage(hCtl, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    if (c.m_strClass == "button" && (c.m_dwStyle & 0x0F) == BS_DEFPUSHBUTTON)
      WithState(hDlg, [&](CDialogState* s) {
        if (s) s->defId = static_cast<WORD>(c.m_nId);
        return 0;
      });
  }
  HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
  const LRESULT setFocus = SendMessage(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), dwInitParam);
  if (!IsWindow(hDlg)) return nullptr;
  if (setFocus)
    WithState(hDlg, [&](CDialogState* s) {
      if (s) s->focus = first;
      return 0;
    });
  else if (IsControlOf(hDlg, GetFocus()))
    WithState(hDlg, [&](CDialogState* s) {
      if (s) s->focus = GetFocus();
      return 0;
    });
  const bool ended = WithState(hDlg, [](CDialogState* s) { return s && s->ended; });
  if ((style & WS_VISIBLE) && !ended) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    if (!child) {
      HWND focus = WithState(hDlg, [](CDialogState* s) { return s ? s->focus : nullptr; });
      if (focus) FocusControl(hDlg, focus);
    }
  }
  return hDlg;
}

HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam) {
  auto module = hInstance ? LookupResourceModule(hInstance) : GetCurrentResourceModule();
  const CDialogTemplate* t =
      module && IS_INTRESOURCE(lpTemplateName)
          ? module->FindDialog(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpTemplateName)))
          : nullptr;
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParam(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

namespace host {
// Runs a dialog made hidden as a modal window: disables the owner, shows it, loops until
// EndDialog, re-enables the owner and destroys the dialog.
INT_PTR RunModalDialog(HWND hDlg, HWND owner, const std::function<bool(MSG&)>& preTranslate) {
  if (!hDlg) return -1;
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  WithState(hDlg, [&](CDialogState* s) {
    if (s) {
      s->modal = true;
      s->owner = owner;
      s->enableOwner = ownerEnabled;
    }
    return 0;
  });
  if (ownerEnabled) EnableWindow(owner, FALSE);
  if (!WithState(hDlg, [](CDialogState* s) { return s && s->ended; })) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    SetActiveWindow(hDlg);
    HWND focus = WithState(hDlg, [](CDialogState* s) { return s ? s->focus : nullptr; });
    if (focus) FocusControl(hDlg, focus);
  }
  RunModalLoop(
      [hDlg] { return !IsWindow(hDlg) || WithState(hDlg, [](CDialogState* s) { return !s || s->ended; }); },
      [hDlg, &preTranslate](MSG& msg) {
        return preTranslate ? preTranslate(msg) : IsDialogMessage(hDlg, &msg) != FALSE;
      });
  const INT_PTR result = WithState(hDlg, [](CDialogState* s) { return s ? s->result : INT_PTR{-1}; });
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner) && (!GetActiveWindow() || GetActiveWindow() == hDlg)) SetActiveWindow(owner);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  return result;
}

bool IsDialogEnded(HWND hDlg, INT_PTR* result) {
  return WithState(hDlg, [&](CDialogState* s) {
    if (!s) return true;
    if (result) *result = s->result;
    return s->ended;
  });
}
}  // namespace host

INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, const CDialogTemplate* t, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  CDialogTemplate hidden = *t;
  hidden.m_dwStyle &= ~WS_VISIBLE;
  HWND hDlg = CreateDialogIndirectParam(hInstance, &hidden, hWndParent, lpDialogFunc, dwInitParam);
  if (!hDlg) return -1;
  return RunModalDialog(hDlg, hWndParent, nullptr);
}

INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam) {
  auto module = hInstance ? LookupResourceModule(hInstance) : GetCurrentResourceModule();
  const CDialogTemplate* t =
      module && IS_INTRESOURCE(lpTemplateName)
          ? module->FindDialog(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpTemplateName)))
          : nullptr;
  return DialogBoxIndirectParam(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  HWND owner = nullptr;
  bool enableOwner = false;
  const bool known = WithState(hDlg, [&](CDialogState* s) {
    if (!s) return false;
    s->ended = true;
    s->result = nResult;
    owner = s->owner;
    enableOwner = s->enableOwner;
    s->enableOwner = false;
    return true;
  });
  if (!known) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The owner is enabled before the dialog hides, so that it takes the activation back.
  if (enableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  ShowWindow(hDlg, SW_HIDE);
  // Wakes the modal loop, which tests its end condition after each message.
  PostMessage(hDlg, WM_NULL, 0, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> list = Children(hDlg);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  int start = -1;
  HWND direct = hCtl ? DirectChild(hDlg, hCtl) : nullptr;
  for (int i = 0; i < n; ++i)
    if (list[i] == direct) start = i;
  if (start < 0) start = bPrevious ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    const int i = ((bPrevious ? start - k : start + k) % n + n) % n;
    if ((Style(list[i]) & WS_TABSTOP) && CanTakeFocus(list[i])) return list[i];
  }
  return hCtl && direct ? hCtl : nullptr;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> list = Children(hDlg);
  const int n = static_cast<int>(list.size());
  HWND direct = DirectChild(hDlg, hCtl);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (list[i] == direct) at = i;
  if (at < 0) return nullptr;
  // The group runs from a control with WS_GROUP to the one before the next WS_GROUP.
  int first = at;
  while (first > 0 && !(Style(list[first]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < n && !(Style(list[last + 1]) & WS_GROUP)) ++last;
  const int size = last - first + 1;
  for (int k = 1; k <= size; ++k) {
    const int i = first + (((at - first) + (bPrevious ? -k : k)) % size + size) % size;
    if (CanTakeFocus(list[i])) return list[i];
  }
  return hCtl;
}

BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !hDlg || !IsWindow(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN) {
    const LRESULT code = SendMessage(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (lpMsg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          FocusControl(hDlg, GetNextDlgTabItem(hDlg, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0));
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND focus = GetFocus();
          if (!IsControlOf(hDlg, focus)) break;
          const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(hDlg, focus, back);
          if (next && next != focus) {
            FocusControl(hDlg, next);
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
              SendMessage(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          int id = IDOK;
          HWND from = nullptr;
          if (IsControlOf(hDlg, focus) && IsPushButton(focus, code) && lpMsg->hwnd == focus) {
            id = GetDlgCtrlID(focus);
            from = focus;
          } else {
            const LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            from = GetDlgItem(hDlg, id);
          }
          if (from && !IsWindowEnabled(from)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(from));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(hDlg, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default: break;
      }
    }
  } else if (lpMsg->message == WM_CHAR && (lpMsg->wParam == '\t' || lpMsg->wParam == '\r' || lpMsg->wParam == 0x1B)) {
    // Characters of keys the dialog manager took are not the control's.
    const LRESULT code = SendMessage(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE | DLGC_WANTTAB))) return TRUE;
  }
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!lpRect || !IsWindow(hDlg)) {
    SetLastError(lpRect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpRect->left = DialogUnitsToPixelsX(lpRect->left);
  lpRect->right = DialogUnitsToPixelsX(lpRect->right);
  lpRect->top = DialogUnitsToPixelsY(lpRect->top);
  lpRect->bottom = DialogUnitsToPixelsY(lpRect->bottom);
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SetWindowText(c, lpString) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) {
    if (lpString && cchMax > 0) lpString[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowText(c, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  char text[16];
  if (bSigned)
    snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
  else
    snprintf(text, sizeof text, "%u", uValue);
  return SetDlgItemText(hDlg, nIDDlgItem, text);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  char text[64];
  if (lpTranslated) *lpTranslated = FALSE;
  if (!GetDlgItemText(hDlg, nIDDlgItem, text, sizeof text)) return 0;
  char* end = nullptr;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!bSigned && *p == '-') return 0;
  errno = 0;
  const long long v = strtoll(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (end == p || (end && *end) || errno) return 0;
  if (bSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SendMessage(c, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND c = GetDlgItem(hDlg, id)) SendMessage(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// --- The system message box ------------------------------------------------------------------------

namespace {

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "";
  }
}

std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

struct CMessageBoxData {
  std::vector<int> buttons;
  int escapeId;
};

INT_PTR MessageBoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(hDlg, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    auto* data = reinterpret_cast<CMessageBoxData*>(GetWindowLongPtr(hDlg, DWLP_USER));
    if (!data) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDCANCEL && std::find(data->buttons.begin(), data->buttons.end(), IDCANCEL) == data->buttons.end()) {
      // Esc on a box without Cancel: OK for an OK box, No for Yes/No, else nothing.
      if (!data->escapeId) return TRUE;
      id = data->escapeId;
    }
    if (std::find(data->buttons.begin(), data->buttons.end(), id) != data->buttons.end()) EndDialog(hDlg, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  CMessageBoxData data;
  data.buttons = ButtonsOf(uType);
  data.escapeId = (uType & MB_TYPEMASK) == MB_OK ? IDOK : (uType & MB_TYPEMASK) == MB_YESNO ? IDNO : 0;
  // Laid out in dialog units: the text above, the buttons centred below it.
  const std::string text = lpText ? lpText : "";
  int lines = 1, longest = 0, run = 0;
  for (char ch : text) {
    if (ch == '\n') {
      ++lines;
      run = 0;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      longest = std::max(longest, ++run);
    }
  }
  const int buttonCount = static_cast<int>(data.buttons.size());
  const int buttonsWidth = buttonCount * 50 + (buttonCount - 1) * 6;
  const int width = std::min(300, std::max({buttonsWidth + 14, longest * 4 + 14, 120}));
  const int textLines = std::max(lines, (longest * 4 + width - 15) / (width - 14));
  const int textHeight = std::min(200, textLines * 8 + 4);
  CDialogTemplate t;
  t.m_dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  t.m_cx = width;
  t.m_cy = textHeight + 14 + 21;
  t.m_strCaption = lpCaption ? lpCaption : "Error";
  t.m_strFontName = "Tahoma";
  t.m_nPointSize = 8;
  CDialogControl label;
  label.m_strClass = "static";
  label.m_strText = text;
  label.m_nId = 0xFFFF;
  label.m_dwStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.m_x = 7;
  label.m_y = 7;
  label.m_cx = width - 14;
  label.m_cy = textHeight;
  t.m_controls.push_back(label);
  const int defaultIndex = std::min(static_cast<int>((uType & MB_DEFMASK) >> 8), buttonCount - 1);
  int x = (width - buttonsWidth) / 2;
  for (int i = 0; i < buttonCount; ++i) {
    CDialogControl b;
    b.m_strClass = "button";
    b.m_strText = ButtonText(data.buttons[i]);
    b.m_nId = data.buttons[i];
    b.m_dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.m_x = x;
    b.m_y = textHeight + 14;
    b.m_cx = 50;
    b.m_cy = 14;
    x += 56;
    t.m_controls.push_back(b);
  }
  t.m_dwStyle &= ~WS_VISIBLE;
  HWND hDlg = CreateDialogIndirectParam(nullptr, &t, hWnd, MessageBoxProc, reinterpret_cast<LPARAM>(&data));
  if (!hDlg) return 0;
  if (HWND def = GetDlgItem(hDlg, data.buttons[defaultIndex]))
    WithState(hDlg, [&](CDialogState* s) {
      if (s) s->focus = def;
      return 0;
    });
  if (uType & MB_ICONMASK) MessageBeep(uType & MB_ICONMASK);
  const INT_PTR r = RunModalDialog(hDlg, hWnd && IsWindow(hWnd) ? GetAncestor(hWnd, GA_ROOT) : nullptr, nullptr);
  return r < 0 ? 0 : static_cast<int>(r);
}
