/*
 * Passes a list box's own selection changes to a callback and rebuilds a list box window in place.
 * The rebuild fills a new window from the old one, and only then destroys the old one and attaches
 * the caller's object to the new, so a failed creation leaves the old list box in use.
 */
#include "SharedLib/ui/controls/ModifiedListBox.h"

#include <string>
#include <vector>

#include "host/controls/Controls.h"

BOOL CModifiedListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The high word of wParam carries the notification code and lParam the sender's handle. Anything
  // else goes to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && reinterpret_cast<HWND>(lParam) == m_hWnd) {
    if (m_selectionChanged) m_selectionChanged(GetCurSel());
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CListBox::OnChildNotify(message, wParam, lParam, pResult);
}

namespace {

std::string ItemText(HWND listBox, int index) {
  const LRESULT length = ::SendMessage(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_ERR is negative, so a bad index gives an empty string.
  if (length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(listBox, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

bool RecreateListBox(CListBox* listBox, void* creationParameter) {
  if (!listBox || !listBox->m_hWnd) return false;
  const HWND old = listBox->m_hWnd;
  const HWND parent = ::GetParent(old);
  if (!parent) return false;

  const DWORD style = static_cast<DWORD>(::GetWindowLong(old, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLong(old, GWL_EXSTYLE));
  RECT rect{};
  ::GetWindowRect(old, &rect);
  // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
  // coordinates.
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ::ScreenToClient(parent, &topLeft);
  ::ScreenToClient(parent, &bottomRight);
  const int id = ::GetDlgCtrlID(old);
  const auto font = ::SendMessage(old, WM_GETFONT, 0, 0);
  const HWND previous = ::GetWindow(old, GW_HWNDPREV);

  const HWND created = ::CreateWindowEx(exStyle, "LISTBOX", "", style, topLeft.x, topLeft.y, bottomRight.x - topLeft.x,
                                        bottomRight.y - topLeft.y, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, creationParameter);
  if (!created) return false;
  ::SendMessage(created, WM_SETFONT, static_cast<WPARAM>(font), TRUE);

  const bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  const int count = static_cast<int>(::SendMessage(old, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // A sorting list box may put the item elsewhere than at i, so data and selection go to the
    // returned index.
    const LRESULT at = ::SendMessage(created, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ItemText(old, i).c_str()));
    if (at < 0) continue;
    ::SendMessage(created, LB_SETITEMDATA, static_cast<WPARAM>(at), ::SendMessage(old, LB_GETITEMDATA, i, 0));
    if (multiple && ::SendMessage(old, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
      ::SendMessage(created, LB_SETSEL, TRUE, at);
  }
  if (!multiple) {
    const int selected = static_cast<int>(::SendMessage(old, LB_GETCURSEL, 0, 0));
    if (selected >= 0) {
      const std::string text = ItemText(old, selected);
      // The index may differ in the new list, so the item is looked up by its text; -1 searches
      // from the top.
      const LRESULT found =
          ::SendMessage(created, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
      if (found >= 0) ::SendMessage(created, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
  }

  // The object holds one window at a time, so the old one goes before the new one is attached.
  // Everything needed from the old window must have been read by now.
  listBox->DestroyWindow();
  listBox->SubclassWindow(created);
  ::SetWindowPos(created, previous ? previous : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}
