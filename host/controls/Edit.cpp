// The single-line edit control. The text is the window text; positions are byte offsets that
// always fall on UTF-8 character boundaries.

#include <algorithm>
#include <string>

#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace host {
namespace {

struct CEditState {
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  size_t limit = 30000;
  bool modified = false;
  bool focused = false;
  int scroll = 0;  // pixels of text scrolled out at the left
  char password = 0;
  bool selecting = false;  // the mouse button is down in it
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t PrevBoundary(const std::string& s, size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && IsContinuation(s[at])) --at;
  return at;
}

size_t NextBoundary(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && IsContinuation(s[at])) ++at;
  return at;
}

size_t FixBoundary(const std::string& s, size_t at) {
  at = std::min(at, s.size());
  while (at > 0 && at < s.size() && IsContinuation(s[at])) --at;
  return at;
}

std::string Shown(HWND, const CEditState* s, const std::string& text) {
  if (!s->password) return text;
  size_t chars = 0;
  for (char c : text)
    if (!IsContinuation(c)) ++chars;
  return std::string(chars, s->password);
}

// Shown offset for a text offset (password characters are one byte each).
size_t ShownOffset(const CEditState* s, const std::string& text, size_t at) {
  if (!s->password) return at;
  size_t chars = 0;
  for (size_t i = 0; i < at && i < text.size(); ++i)
    if (!IsContinuation(text[i])) ++chars;
  return chars;
}

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int TextWidth(HDC hdc, const std::string& s, size_t n) {
  SIZE size{};
  if (n) GetTextExtentPoint32(hdc, s.c_str(), static_cast<int>(n), &size);
  return size.cx;
}

constexpr int kMargin = 1;

// Keeps the caret inside the client area and places the caret.
void UpdateCaret(HWND hwnd, CEditState* s) {
  const std::string text = TextOf(hwnd);
  const std::string shown = Shown(hwnd, s, text);
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int width = rc.right - rc.left - 2 * kMargin;
  const int x = TextWidth(hdc, shown, ShownOffset(s, text, s->caret));
  const int total = TextWidth(hdc, shown, shown.size());
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  const int before = s->scroll;
  if (x - s->scroll > width) s->scroll = x - width + width / 4;
  if (x < s->scroll) s->scroll = std::max(0, x - width / 4);
  if (total <= width) s->scroll = 0;
  if (s->scroll != before) InvalidateRect(hwnd, nullptr, FALSE);
  if (s->focused) {
    const DWORD align = StyleOf(hwnd) & 3;
    int offset = 0;
    if (total <= width && align == ES_CENTER) offset = (width - total) / 2;
    if (total <= width && align == ES_RIGHT) offset = width - total;
    SetCaretPos(kMargin + offset + x - s->scroll, (rc.bottom - rc.top - tm.tmHeight) / 2);
  }
}

void Paint(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CEditState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD style = StyleOf(hwnd);
  const bool readOnly = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
  HBRUSH back = ControlColour(hwnd, hdc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (back) FillRect(hdc, &rc, back);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  const std::string text = TextOf(hwnd);
  const std::string shown = Shown(hwnd, s, text);
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  const int width = rc.right - rc.left - 2 * kMargin;
  const int total = TextWidth(hdc, shown, shown.size());
  int x = kMargin - s->scroll;
  const DWORD align = style & 3;
  if (total <= width && align == ES_CENTER) x += (width - total) / 2;
  if (total <= width && align == ES_RIGHT) x += width - total;
  const int y = (rc.bottom - rc.top - tm.tmHeight) / 2;
  SetBkMode(hdc, TRANSPARENT);
  TextOut(hdc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  const size_t from = ShownOffset(s, text, std::min(s->anchor, s->caret));
  const size_t to = ShownOffset(s, text, std::max(s->anchor, s->caret));
  if (from != to && (s->focused || (style & ES_NOHIDESEL))) {
    const int left = x + TextWidth(hdc, shown, from);
    const int right = x + TextWidth(hdc, shown, to);
    RECT sel{left, y, right, y + tm.tmHeight};
    FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const std::string part = shown.substr(from, to - from);
    TextOut(hdc, left, y, part.c_str(), static_cast<int>(part.size()));
  }
  SelectObject(hdc, old);
}

void SetSelection(HWND hwnd, CEditState* s, size_t anchor, size_t caret) {
  const std::string text = TextOf(hwnd);
  anchor = FixBoundary(text, anchor);
  caret = FixBoundary(text, caret);
  if (anchor != s->anchor || caret != s->caret) InvalidateRect(hwnd, nullptr, FALSE);
  s->anchor = anchor;
  s->caret = caret;
  UpdateCaret(hwnd, s);
}

// Replaces the selection with the text; false (and a beep) when nothing could go in.
bool ReplaceSelection(HWND hwnd, CEditState* s, std::string insert, bool notify) {
  std::string text = TextOf(hwnd);
  const size_t from = std::min(s->anchor, s->caret), to = std::max(s->anchor, s->caret);
  const DWORD style = StyleOf(hwnd);
  for (char& c : insert) {
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const size_t room = s->limit > text.size() - (to - from) ? s->limit - (text.size() - (to - from)) : 0;
  bool truncated = false;
  if (insert.size() > room) {
    insert.resize(FixBoundary(insert, room));
    truncated = true;
  }
  if (truncated && insert.empty() && from == to) {
    if (notify) NotifyParent(hwnd, EN_MAXTEXT);
    MessageBeep(0);
    return false;
  }
  text.replace(from, to - from, insert);
  // The window text is stored by the default procedure; the edit's own WM_SETTEXT is bypassed.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  s->anchor = s->caret = from + insert.size();
  s->modified = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateCaret(hwnd, s);
  if (notify) {
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
    if (truncated) NotifyParent(hwnd, EN_MAXTEXT);
  }
  return true;
}

std::string Utf8(UINT cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

size_t OffsetAt(HWND hwnd, CEditState* s, int px) {
  const std::string text = TextOf(hwnd);
  const std::string shown = Shown(hwnd, s, text);
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  size_t best = 0, shownAt = 0;
  const int target = px - kMargin + s->scroll;
  for (size_t i = 0; i <= text.size(); i = NextBoundary(text, i)) {
    const int w = TextWidth(hdc, shown, ShownOffset(s, text, i));
    if (w <= target + 2) best = i;
    (void)shownAt;
    if (i == text.size()) break;
  }
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return best;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CEditState>(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      auto* state = new CEditState();
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
      if (StyleOf(hwnd) & ES_PASSWORD) state->password = '*';
      break;
    }
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtr(hwnd, 0, 0);
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) Paint(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      if (s) {
        s->anchor = s->caret = 0;
        s->scroll = 0;
        s->modified = false;
        UpdateCaret(hwnd, s);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_UPDATE);
      NotifyParent(hwnd, EN_CHANGE);
      return r;
    }
    case WM_ENABLE:
    case WM_SETFONT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_SETFOCUS: {
      if (!s) return 0;
      s->focused = true;
      HDC hdc = GetDC(hwnd);
      HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
      TEXTMETRIC tm{};
      GetTextMetrics(hdc, &tm);
      SelectObject(hdc, old);
      ReleaseDC(hwnd, hdc);
      CreateCaret(hwnd, nullptr, 1, tm.tmHeight);
      UpdateCaret(hwnd, s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      if (!s) return 0;
      s->focused = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_CHAR: {
      if (!s) return 0;
      const DWORD style = StyleOf(hwnd);
      const UINT ch = static_cast<UINT>(wParam);
      if (ch == VK_BACK) {
        if (style & ES_READONLY) return 0;
        if (s->anchor == s->caret) {
          if (s->caret == 0) return 0;
          s->anchor = PrevBoundary(TextOf(hwnd), s->caret);
        }
        ReplaceSelection(hwnd, s, "", true);
        return 0;
      }
      if (ch < 0x20 || ch == 0x7F) return 0;
      if (style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) {
        MessageBeep(0);
        return 0;
      }
      ReplaceSelection(hwnd, s, Utf8(ch), true);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!s) return 0;
      const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
      const std::string text = TextOf(hwnd);
      size_t caret = s->caret;
      switch (wParam) {
        case VK_LEFT:
          caret = (!shift && s->anchor != s->caret) ? std::min(s->anchor, s->caret) : PrevBoundary(text, caret);
          break;
        case VK_RIGHT:
          caret = (!shift && s->anchor != s->caret) ? std::max(s->anchor, s->caret) : NextBoundary(text, caret);
          break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = text.size(); break;
        case VK_DELETE:
          if (StyleOf(hwnd) & ES_READONLY) return 0;
          if (s->anchor == s->caret) {
            if (s->caret >= text.size()) return 0;
            s->anchor = NextBoundary(text, s->caret);
          }
          ReplaceSelection(hwnd, s, "", true);
          return 0;
        default: return 0;
      }
      SetSelection(hwnd, s, shift ? s->anchor : caret, caret);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!s) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      s->selecting = true;
      {
        const size_t at = OffsetAt(hwnd, s, GET_X_LPARAM(lParam));
        SetSelection(hwnd, s, (wParam & MK_SHIFT) ? s->anchor : at, at);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->selecting) SetSelection(hwnd, s, s->anchor, OffsetAt(hwnd, s, GET_X_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (s && s->selecting) {
        s->selecting = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (s) SetSelection(hwnd, s, 0, TextOf(hwnd).size());
      return 0;
    case EM_GETSEL: {
      if (!s) return 0;
      const DWORD from = static_cast<DWORD>(std::min(s->anchor, s->caret));
      const DWORD to = static_cast<DWORD>(std::max(s->anchor, s->caret));
      if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = from;
      if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = to;
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
      if (!s) return 0;
      const size_t length = TextOf(hwnd).size();
      const auto start = static_cast<LONG_PTR>(static_cast<int>(wParam));
      const auto end = static_cast<LONG_PTR>(static_cast<int>(lParam));
      if (start < 0) {
        SetSelection(hwnd, s, s->caret, s->caret);
        return 0;
      }
      const size_t a = std::min(static_cast<size_t>(start), length);
      const size_t c = end < 0 ? length : std::min(static_cast<size_t>(end), length);
      SetSelection(hwnd, s, a, c);
      return 0;
    }
    case EM_REPLACESEL:
      if (s) ReplaceSelection(hwnd, s, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
      return 0;
    case WM_CLEAR:
      if (s && s->anchor != s->caret && !(StyleOf(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, "", true);
      return 0;
    case EM_LIMITTEXT:
      if (s) s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT: return s ? static_cast<LRESULT>(s->limit) : 0;
    case EM_GETMODIFY: return s && s->modified;
    case EM_SETMODIFY:
      if (s) s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (s) {
        s->password = static_cast<char>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case EM_GETPASSWORDCHAR: return s ? static_cast<unsigned char>(s->password) : 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace host
