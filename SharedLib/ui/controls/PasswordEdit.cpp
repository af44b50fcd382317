/*
 * An edit control that can stand in for a stored password by showing a fixed mask until Backspace
 * erases it. Two flags carry the state: m_bMasked stays set once a stored value was shown, while
 * m_bMaskPending is cleared when the mask goes. Key handlers filter on the pending flag before
 * passing input to the base class.
 */
#include "SharedLib/ui/controls/PasswordEdit.h"

#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/units/Utilities.h"
#include "host/controls/Controls.h"
#include "host/text/Utf.h"

namespace {

// The length is fixed, so the mask does not give away how long the stored value is.
constexpr const char* kMask = "******";
constexpr char kMaskCharacter = '*';

}  // namespace

bool CQM_PasswordEdit::SetMasked(bool editable) {
  m_bMasked = m_bMaskPending = !editable;
  if (m_bMasked) SetText(kMask);
  return m_bMasked;
}

bool CQM_PasswordEdit::IsPasswordEntered() const {
  // An erased mask counts as an entry even with no text, which lets a dialog tell "cleared" from
  // "untouched".
  if (m_bMasked) return !m_bMaskPending;
  return GetWindowTextLength() > 0;
}

std::string CQM_PasswordEdit::GetPassword() const {
  const int length = GetWindowTextLength();
  // GetWindowText writes a terminator, so the buffer has one extra byte that is trimmed
  // afterwards.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

void CQM_PasswordEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_BACK && m_bMaskPending) {
    m_bMaskPending = false;
    SetText(std::string());
    return;
  }
  CQM_Edit::OnChar(nChar, nRepCnt, nFlags);
}

void CQM_PasswordEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_DELETE && m_bMaskPending) return;
  CQM_Edit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQM_PasswordEdit::PreSubclassWindow() {
  CQM_Edit::PreSubclassWindow();
  ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(kMaskCharacter), 0);
}

LRESULT CQM_PasswordEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESCRIBE_CONTROL) {
    // One mask character per character shown, never the text itself.
    size_t shown = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the bytes C3 BC 62 count
    // as two characters.
    for (const char c : GetPassword()) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    *reinterpret_cast<std::string*>(wParam) = "CQM_PasswordEdit";
    *reinterpret_cast<std::string*>(lParam) = host::Utf16ToUtf8(EscapeForDescription(std::u16string(shown, u'*')));
    return 1;
  }
  const LRESULT result = CQM_Edit::WindowProc(message, wParam, lParam);
  if (message == WM_CREATE && result == 0)
    ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(kMaskCharacter), 0);
  // The base class has already applied the other character, so the mask is put back. The message
  // sent from here carries the mask character itself, fails this condition and ends the recursion
  // after one level.
  if (message == EM_SETPASSWORDCHAR && wParam != static_cast<unsigned char>(kMaskCharacter))
    ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(kMaskCharacter), 0);
  return result;
}
