// The single-line edit control. The text is the window text; positions are byte offsets that
// always fall on UTF-8 character boundaries.

#include <algorithm>
#include <string>

#include "host/controls/ControlMessages.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace host {
namespace {

// The text itself is not kept here, so anchor and caret must be brought up to date whenever the
// window text changes. Either one may be the larger: code that needs the start and end of the
// selection takes their min and max.
struct CEditState {
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  // Counted in bytes, not characters: "é" uses up two. It bounds what ReplaceSelection puts in,
  // not what WM_SETTEXT stores.
  size_t limit = 30000;
  bool modified = false;
  bool focused = false;
  int scroll = 0;  // pixels of text scrolled out at the left
  // 0 means that the text is shown as it is.
  char password = 0;
  bool selecting = false;  // the mouse button is down in it
};

// Read afresh on each use, because EM_SETREADONLY changes the style while the control lives.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The length leaves out the closing zero, hence + 1 for the buffer, and the string is then cut to
// the count really copied. The result is a snapshot that is out of date once ReplaceSelection has
// run.
std::string TextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9), A9 & C0 = 80
// is such a byte, while C3 & C0 = C0 starts the character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps back at least one byte, then on to the start of the character. In "aé" (61 C3 A9), 3 goes
// to 2, which is a continuation byte, and so to 1. At 0 it stays.
size_t PrevBoundary(const std::string& s, size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && IsContinuation(s[at])) --at;
  return at;
}

// The mirror of PrevBoundary: in "aé", 1 goes past C3 and A9 to 3. At the end it keeps returning
// the size, so loops built on it need their own stop.
size_t NextBoundary(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && IsContinuation(s[at])) ++at;
  return at;
}

// Rounds down to a boundary, so an offset inside a character falls before it: 2 in "aé" becomes 1.
// An offset past the end becomes the size, which is itself a boundary.
size_t FixBoundary(const std::string& s, size_t at) {
  at = std::min(at, s.size());
  while (at > 0 && at < s.size() && IsContinuation(s[at])) --at;
  return at;
}

// One password character for each character of the text, not for each byte: "aé" has 3 bytes and
// is shown as "**".
std::string Shown(HWND, const CEditState* s, const std::string& text) {
  if (!s->password) return text;
  size_t chars = 0;
  for (char c : text)
    if (!IsContinuation(c)) ++chars;
  return std::string(chars, s->password);
}

// Shown offset for a text offset (password characters are one byte each).
size_t ShownOffset(const CEditState* s, const std::string& text, size_t at) {
  // Offsets into the text and into the shown string differ as soon as a password hides a
  // multi-byte character: text offset 3 in "aé" is shown offset 2. Convert before measuring or
  // cutting the shown string.
  if (!s->password) return at;
  size_t chars = 0;
  for (size_t i = 0; i < at && i < text.size(); ++i)
    if (!IsContinuation(text[i])) ++chars;
  return chars;
}

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  // WM_GETFONT answers 0 for a control that was given no font. The font returned is not the
  // caller's to delete.
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// n is a count of bytes from the start of s. For 0 the measuring call is skipped and the width
// stays 0.
int TextWidth(HDC hdc, const std::string& s, size_t n) {
  SIZE size{};
  if (n) GetTextExtentPoint32(hdc, s.c_str(), static_cast<int>(n), &size);
  return size.cx;
}

// Pixels kept free at the left and at the right, hence 2 * kMargin wherever the usable width is
// worked out.
constexpr int kMargin = 1;

// Keeps the caret inside the client area and places the caret.
void UpdateCaret(HWND hwnd, CEditState* s) {
  const std::string text = TextOf(hwnd);
  const std::string shown = Shown(hwnd, s, text);
  HDC hdc = GetDC(hwnd);
  // The font must be selected before anything is measured, or the widths would not match what
  // Paint draws. The old one goes back before the DC is released.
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
  // Scrolls a quarter of the width further than needed, so that the next few keys do not scroll
  // again. With width 100, scroll 0 and x 130, scroll becomes 130 - 100 + 25 = 55 and the caret
  // stands at 75.
  if (x - s->scroll > width) s->scroll = x - width + width / 4;
  // The same towards the left: from scroll 55 with x 40, scroll becomes 40 - 25 = 15 and the caret
  // stands at 25. It does not go below 0.
  if (x < s->scroll) s->scroll = std::max(0, x - width / 4);
  // Text that fits is never left scrolled, for instance after a deletion. Centring and right
  // alignment count on this.
  if (total <= width) s->scroll = 0;
  if (s->scroll != before) InvalidateRect(hwnd, nullptr, FALSE);
  // The system caret is shared between windows, so without the focus a call to SetCaretPos could
  // move another control's caret.
  if (s->focused) {
    const DWORD align = StyleOf(hwnd) & 3;
    int offset = 0;
    // The same sums as in Paint; change both together or the caret leaves the text. With width 100
    // and total 40, centred text starts 30 pixels in.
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
  // A read-only or disabled edit asks the parent for the colours of a static control, and an
  // editable one for those of an edit.
  HBRUSH back = ControlColour(hwnd, hdc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (back) FillRect(hdc, &rc, back);
  // Has to follow ControlColour, which sets hdc up with the parent's colours and would overwrite
  // the grey.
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
  // Without the focus the selection is kept but not drawn, unless ES_NOHIDESEL is set.
  if (from != to && (s->focused || (style & ES_NOHIDESEL))) {
    // Both edges are measured from the start of the shown text, so the highlighted part covers
    // exactly the glyphs already drawn beneath it.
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

// Callers may pass any offsets, as both are brought into the text and onto a boundary first. The
// window is redrawn only on a change, but the caret is placed each time.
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
  // Only ASCII letters change case. The bytes of multi-byte characters lie outside both ranges and
  // pass through whole.
  for (char& c : insert) {
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The selected bytes are about to go, so they count as free: limit 10, text 8 and selection 3
  // leave 10 - 5 = 5. The comparison comes first because the sizes are unsigned, and text already
  // longer than the limit would wrap to a huge room.
  const size_t room = s->limit > text.size() - (to - from) ? s->limit - (text.size() - (to - from)) : 0;
  bool truncated = false;
  if (insert.size() > room) {
    // Cuts at a character, not in the middle of one: "aé" with room for 2 bytes goes in as "a".
    insert.resize(FixBoundary(insert, room));
    truncated = true;
  }
  // With a selection the work goes on even if nothing of the new text fits, since the selected
  // text is still removed.
  if (truncated && insert.empty() && from == to) {
    if (notify) NotifyParent(hwnd, EN_MAXTEXT);
    MessageBeep(0);
    return false;
  }
  // A WM_SETTEXT sent to the control itself would run OnSetText, which moves the caret to 0,
  // clears the modify flag and sends notifications of its own.
  text.replace(from, to - from, insert);
  // The window text is stored by the default procedure; the edit's own WM_SETTEXT is bypassed.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The caret ends behind the inserted text with nothing selected. The new text must be stored by
  // now, because UpdateCaret reads it back from the window.
  s->anchor = s->caret = from + insert.size();
  s->modified = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateCaret(hwnd, s);
  if (notify) {
    // Notified last, so a parent that reads the control in its handler finds the new text,
    // selection and flag. The state record is not touched after these calls.
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
    if (truncated) NotifyParent(hwnd, EN_MAXTEXT);
  }
  return true;
}

// Encodes one code point in 1 to 4 bytes: 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC. Values from
// 0x110000 up give an empty string.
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

// Measures the text up to each boundary and keeps the last one that is no wider than the target
// plus 2 pixels. With boundaries at 0, 8 and 16 pixels, no scroll and px 7, the target is 6, and 8
// <= 8 picks the second.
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
    // Needed to end the loop: at the end NextBoundary returns the size again, and i <= text.size()
    // would stay true.
    if (i == text.size()) break;
  }
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return best;
}

using Call = SControlCall<CEditState>;

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// The control's own set-up once its state record is made: a password edit starts with stars.
LRESULT OnNcCreate(const Call& c) {
  if (c.s && (StyleOf(c.hwnd) & ES_PASSWORD)) c.s->password = '*';
  return c.Default();
}

// Asks the dialog for characters and arrow keys, which it would otherwise use to move between
// controls. DLGC_HASSETSEL marks the control as one that understands EM_SETSEL.
LRESULT OnGetDlgCode(const Call&) { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

// New text: the selection, the scroll and the modify flag start afresh.
LRESULT OnSetText(const Call& c) {
  // The default procedure stores the text first, because UpdateCaret and a parent answering the
  // notifications read it from the window.
  const LRESULT r = c.Default();
  if (c.s) {
    c.s->anchor = c.s->caret = 0;
    c.s->scroll = 0;
    c.s->modified = false;
    UpdateCaret(c.hwnd, c.s);
  }
  Invalidate(c.hwnd);
  NotifyParent(c.hwnd, EN_UPDATE);
  NotifyParent(c.hwnd, EN_CHANGE);
  return r;
}

// Enabled, disabled or a new font: drawn again.
LRESULT OnLookChanged(const Call& c) {
  // Default comes first so that the repaint already finds the new font or enabled state.
  const LRESULT r = c.Default();
  Invalidate(c.hwnd);
  return r;
}

LRESULT OnSetFocus(const Call& c) {
  if (!c.s) return 0;
  // Must be set before UpdateCaret, which places the caret only in a focused control.
  c.s->focused = true;
  HDC hdc = GetDC(c.hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(c.hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(c.hwnd, hdc);
  // The caret takes its height from the current font. It starts hidden, so it is moved into place
  // before ShowCaret.
  CreateCaret(c.hwnd, nullptr, 1, tm.tmHeight);
  UpdateCaret(c.hwnd, c.s);
  ShowCaret(c.hwnd);
  Invalidate(c.hwnd);
  NotifyParent(c.hwnd, EN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(const Call& c) {
  if (!c.s) return 0;
  c.s->focused = false;
  DestroyCaret();
  Invalidate(c.hwnd);
  NotifyParent(c.hwnd, EN_KILLFOCUS);
  return 0;
}

// Backspace takes the selection, or the character before the caret.
void Backspace(HWND hwnd, CEditState* s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (s->anchor == s->caret) {
    if (s->caret == 0) return;
    // Turns the single character into a selection, so the removal takes the same path as any other
    // replacement. At the start of the text the method returns before this, with no notification.
    s->anchor = PrevBoundary(TextOf(hwnd), s->caret);
  }
  ReplaceSelection(hwnd, s, "", true);
}

// A typed character replaces the selection; a read-only edit, or a number edit given anything but
// a digit, beeps instead. Control characters type nothing.
LRESULT OnChar(const Call& c) {
  if (!c.s) return 0;
  const DWORD style = StyleOf(c.hwnd);
  const UINT ch = static_cast<UINT>(c.wParam);
  if (ch == VK_BACK) {
    Backspace(c.hwnd, c.s);
    return 0;
  }
  // Runs after the backspace test, because VK_BACK is itself below 0x20.
  if (ch < 0x20 || ch == 0x7F) return 0;
  if ((style & ES_READONLY) || ((style & ES_NUMBER) && (ch < '0' || ch > '9'))) {
    MessageBeep(0);
    return 0;
  }
  ReplaceSelection(c.hwnd, c.s, Utf8(ch), true);
  return 0;
}

// Delete takes the selection, or the character after the caret.
void DeleteForward(HWND hwnd, CEditState* s, const std::string& text) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (s->anchor == s->caret) {
    if (s->caret >= text.size()) return;
    // Extends the selection by the whole next character, so a multi-byte one is never split. At
    // the end of the text nothing happens and the parent hears nothing.
    s->anchor = NextBoundary(text, s->caret);
  }
  ReplaceSelection(hwnd, s, "", true);
}

// The arrows, Home and End move the caret (with Shift, the selection's end); an arrow without
// Shift on a selection goes to its edge on that side.
LRESULT OnKeyDown(const Call& c) {
  if (!c.s) return 0;
  CEditState* s = c.s;
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  const std::string text = TextOf(c.hwnd);
  // With anchor 2 and caret 5, Left goes to 2 and Right to 5, without a further step. Home and End
  // ignore this.
  const bool collapse = !shift && s->anchor != s->caret;
  size_t caret = s->caret;
  switch (c.wParam) {
    case VK_LEFT: caret = collapse ? std::min(s->anchor, s->caret) : PrevBoundary(text, caret); break;
    case VK_RIGHT: caret = collapse ? std::max(s->anchor, s->caret) : NextBoundary(text, caret); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = text.size(); break;
    case VK_DELETE: DeleteForward(c.hwnd, s, text); return 0;
    default: return 0;
  }
  // With Shift the anchor stays and only the caret moves. Otherwise both meet at the new place,
  // which drops the selection.
  SetSelection(c.hwnd, s, shift ? s->anchor : caret, caret);
  return 0;
}

LRESULT OnLButtonDown(const Call& c) {
  if (!c.s) return 0;
  // Focus comes first, so that the caret exists when SetSelection places it. The capture keeps
  // mouse moves coming when the pointer leaves the control during a drag.
  if (GetFocus() != c.hwnd) SetFocus(c.hwnd);
  SetCapture(c.hwnd);
  c.s->selecting = true;
  const size_t at = OffsetAt(c.hwnd, c.s, GET_X_LPARAM(c.lParam));
  // A plain click starts a new selection at the pointer; with Shift the old anchor is kept and the
  // selection reaches to the click.
  SetSelection(c.hwnd, c.s, (c.wParam & MK_SHIFT) ? c.s->anchor : at, at);
  return 0;
}

LRESULT OnMouseMove(const Call& c) {
  if (c.s && c.s->selecting) SetSelection(c.hwnd, c.s, c.s->anchor, OffsetAt(c.hwnd, c.s, GET_X_LPARAM(c.lParam)));
  return 0;
}

LRESULT OnLButtonUp(const Call& c) {
  // The capture is released only if this control took it in OnLButtonDown.
  if (c.s && c.s->selecting) {
    c.s->selecting = false;
    ReleaseCapture();
  }
  return 0;
}

LRESULT OnLButtonDoubleClick(const Call& c) {
  // Selects the whole text, not one word. selecting is not set here, so moving the mouse
  // afterwards leaves the selection alone.
  if (c.s) SetSelection(c.hwnd, c.s, 0, TextOf(c.hwnd).size());
  return 0;
}

// The selection's start and end in the DWORDs given, and both (up to 0xFFFF) in the answer.
LRESULT OnGetSel(const Call& c) {
  if (!c.s) return 0;
  const DWORD from = static_cast<DWORD>(std::min(c.s->anchor, c.s->caret));
  const DWORD to = static_cast<DWORD>(std::max(c.s->anchor, c.s->caret));
  // Either pointer may be null when the caller wants only the packed answer. The DWORDs get the
  // full offsets, while the answer stops at 0xFFFF in each half.
  if (auto* p = reinterpret_cast<DWORD*>(c.wParam)) *p = from;
  if (auto* p = reinterpret_cast<DWORD*>(c.lParam)) *p = to;
  return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
}

// A negative start keeps the caret alone; a negative end runs to the end of the text.
LRESULT OnSetSel(const Call& c) {
  if (!c.s) return 0;
  const size_t length = TextOf(c.hwnd).size();
  // Going through int makes a -1 count as negative whether it came in as 32 or 64 bits.
  const auto start = static_cast<LONG_PTR>(static_cast<int>(c.wParam));
  const auto end = static_cast<LONG_PTR>(static_cast<int>(c.lParam));
  if (start < 0) {
    SetSelection(c.hwnd, c.s, c.s->caret, c.s->caret);
    return 0;
  }
  // The first offset becomes the anchor and the second the caret, in that order even if the second
  // is smaller. For a text of 5 bytes, 0 and -1 give anchor 0 and caret 5, the whole text.
  const size_t a = std::min(static_cast<size_t>(start), length);
  const size_t b = end < 0 ? length : std::min(static_cast<size_t>(end), length);
  SetSelection(c.hwnd, c.s, a, b);
  return 0;
}

LRESULT OnReplaceSel(const Call& c) {
  // A null pointer stands for empty text, as a std::string must not be built from null.
  // ES_READONLY is not tested here, so the program can still change a read-only edit.
  if (c.s) ReplaceSelection(c.hwnd, c.s, c.lParam ? reinterpret_cast<const char*>(c.lParam) : "", true);
  return 0;
}

LRESULT OnClear(const Call& c) {
  if (c.s && c.s->anchor != c.s->caret && !(StyleOf(c.hwnd) & ES_READONLY)) ReplaceSelection(c.hwnd, c.s, "", true);
  return 0;
}

LRESULT OnLimitText(const Call& c) {
  // 0 asks for the largest limit. Text already longer than a new limit is kept, and only later
  // insertions are held back.
  if (c.s) c.s->limit = c.wParam ? static_cast<size_t>(c.wParam) : 0x7FFFFFFE;
  return 0;
}

LRESULT OnGetLimitText(const Call& c) { return c.s ? static_cast<LRESULT>(c.s->limit) : 0; }
LRESULT OnGetModify(const Call& c) { return c.s && c.s->modified; }

LRESULT OnSetModify(const Call& c) {
  if (c.s) c.s->modified = c.wParam != 0;
  return 0;
}

LRESULT OnSetReadOnly(const Call& c) {
  DWORD style = StyleOf(c.hwnd);
  // The style bit is the only place where the read-only state is kept; Paint and the key handlers
  // look it up there.
  style = c.wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
  SetWindowLong(c.hwnd, GWL_STYLE, static_cast<LONG>(style));
  Invalidate(c.hwnd);
  return TRUE;
}

LRESULT OnSetPasswordChar(const Call& c) {
  if (c.s) {
    c.s->password = static_cast<char>(c.wParam);
    Invalidate(c.hwnd);
  }
  return 0;
}

// Goes through unsigned char so that a character from 0x80 up does not come back as a negative
// number.
LRESULT OnGetPasswordChar(const Call& c) { return c.s ? static_cast<unsigned char>(c.s->password) : 0; }

// Each row ties one message to its handler. WM_ERASEBKGND is skipped because Paint fills the
// background itself, which avoids flicker.
const SControlMessage<CEditState> kMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_ERASEBKGND, SkipErase<CEditState>},
    {WM_PAINT, PaintWhole<CEditState, Paint>},
    {WM_PRINTCLIENT, PrintWhole<CEditState, Paint>},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETTEXT, OnSetText},
    {WM_ENABLE, OnLookChanged},
    {WM_SETFONT, OnLookChanged},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_CHAR, OnChar},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_LBUTTONDBLCLK, OnLButtonDoubleClick},
    {EM_GETSEL, OnGetSel},
    {EM_SETSEL, OnSetSel},
    {EM_REPLACESEL, OnReplaceSel},
    {WM_CLEAR, OnClear},
    {EM_LIMITTEXT, OnLimitText},
    {EM_GETLIMITTEXT, OnGetLimitText},
    {EM_GETMODIFY, OnGetModify},
    {EM_SETMODIFY, OnSetModify},
    {EM_SETREADONLY, OnSetReadOnly},
    {EM_SETPASSWORDCHAR, OnSetPasswordChar},
    {EM_GETPASSWORDCHAR, OnGetPasswordChar},
};

}  // namespace

// The table is constant and shared by all edit windows; what differs between them is in each
// window's CEditState.
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchControlMessage(kMessages, hwnd, message, wParam, lParam);
}

}  // namespace host
