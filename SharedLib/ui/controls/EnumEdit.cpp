/*
 * Keeps a whole number in m_nValue and treats the edit control's text purely as output. OnKeyDown
 * turns keys into Increment, Decrement or TypeDigit, which change the value and then call the
 * virtual ShowValue; the labelled classes override that last step to show a text instead of the
 * number. WindowProc shows the value after creation, answers the screen description and replaces
 * every selection request.
 */
#include "SharedLib/ui/controls/EnumEdit.h"

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

// A new digit extends the number only this soon after the last one.
constexpr DWORD kDigitPauseMs = 1000;
// Any selection request becomes this empty selection past the end of every text.
constexpr WPARAM kNoSelection = 255;

}  // namespace

CEnumEdit::CEnumEdit(int minimum, int maximum, int value) : m_nValue(value), m_nMaximum(maximum), m_nMinimum(minimum) {
  SetCharacterClasses(eClassDigits);
}

bool CEnumEdit::SetMaximum(int n) {
  if (n < m_nMinimum) return false;
  m_nMaximum = n;
  return true;
}

bool CEnumEdit::SetMinimum(int n) {
  if (n > m_nMaximum) return false;
  m_nMinimum = n;
  return true;
}

bool CEnumEdit::SetValue(int n) {
  if (n == m_nValue || n < m_nMinimum || n > m_nMaximum) return false;
  m_nValue = n;
  ShowValue();
  return true;
}

void CEnumEdit::Describe(std::string* className, std::string* /*content*/) { *className = "CEnumEdit"; }

void CEnumEdit::Increment(int steps) {
  m_nValue += steps;
  // Wrapping lands exactly on the other end, however far the step overshoots: in 0 to 15, 13 + 5
  // gives 0, not 2.
  if (m_nValue > m_nMaximum) m_nValue = m_bWrap ? m_nMinimum : m_nMaximum;
  ShowValue();
}

void CEnumEdit::Decrement(int steps) {
  m_nValue -= steps;
  if (m_nValue < m_nMinimum) m_nValue = m_bWrap ? m_nMaximum : m_nMinimum;
  ShowValue();
}

// Applies the digit once for each repeat. With a maximum of 100, three repeats of 5 give 5, 55 and
// then 5 again, because 555 is too large.
void CEnumEdit::TypeDigit(int digit, int repeatCount) {
  const DWORD now = GetCurrentTickCount();
  // Unsigned subtraction keeps the comparison right across the tick's wrap.
  long long candidate = now - m_dwLastDigitTick <= kDigitPauseMs ? m_nValue : 0;
  for (int i = 0; i < repeatCount; ++i) {
    // Computed in long long, since ten times a large int value would overflow an int.
    candidate = candidate * 10 + digit;
    if (candidate > m_nMaximum) candidate = digit;
  }
  if (repeatCount > 0) m_dwLastDigitTick = now;
  // A single digit can itself lie outside the range, such as 9 with a maximum of 2; the value then
  // stays as it was.
  if (candidate >= m_nMinimum && candidate <= m_nMaximum) m_nValue = static_cast<int>(candidate);
  ShowValue();
}

void CEnumEdit::ShowText(const std::string& text) {
  // Values and labels may be set before the window exists; the text then appears when the window
  // is created or subclassed.
  if (!m_hWnd) return;
  SetWindowText(text.c_str());
  ::SendMessage(m_hWnd, EM_SETSEL, kNoSelection, kNoSelection);
}

void CEnumEdit::ShowValue() { ShowText(std::to_string(m_nValue)); }

void CEnumEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const int steps = static_cast<int>(nRepCnt);
  switch (nChar) {
    // Moves the focus itself and does not pass the key on to the edit control.
    case VK_TAB:
      if (CWnd* parent = GetParent()) {
        if (CWnd* next = parent->GetNextDlgTabItem(this)) next->SetFocus();
      }
      return;
    case VK_LEFT:
    case VK_DOWN:
      Decrement(steps);
      // Set for each arrow press, even one that is stopped at an end of the range; digits leave it
      // alone.
      m_bChangedByKey = true;
      return;
    case VK_UP:
    case VK_RIGHT:
      Increment(steps);
      m_bChangedByKey = true;
      return;
    default:
      if (nChar >= '0' && nChar <= '9') {
        TypeDigit(static_cast<int>(nChar - '0'), steps);
        return;
      }
      if (nChar >= VK_NUMPAD0 && nChar <= VK_NUMPAD9) {
        TypeDigit(static_cast<int>(nChar - VK_NUMPAD0), steps);
        return;
      }
      CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// Digits are handled on key down. Passing the character on would make the edit control insert it
// into the text as well.
void CEnumEdit::OnChar(UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {}

void CEnumEdit::PreSubclassWindow() {
  CQM_Edit::PreSubclassWindow();
  ShowValue();
}

LRESULT CEnumEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const LRESULT result = CQM_Edit::WindowProc(message, wParam, lParam);
    // A nonzero result means that creation failed, so there is no text to show.
    if (result == 0) ShowValue();
    return result;
  }
  if (message == WM_DESCRIBE_CONTROL) {
    Describe(reinterpret_cast<std::string*>(wParam), reinterpret_cast<std::string*>(lParam));
    return 1;
  }
  // Covers requests from outside as well as the one ShowText sends, so no part of the text can be
  // selected.
  if (message == EM_SETSEL) return CEdit::WindowProc(message, kNoSelection, kNoSelection);
  return CQM_Edit::WindowProc(message, wParam, lParam);
}

void CLabelledEnumEdit::SetLabels(const std::map<uint8_t, UINT>& labels) {
  m_labels = labels;
  ShowValue();
}

void CLabelledEnumEdit::Describe(std::string* className, std::string* content) {
  *className = "CLabelledEnumEdit";
  // The key is the low byte of the value: 257 finds the label of 1. Without a label the content
  // string is left untouched.
  const auto found = m_labels.find(static_cast<uint8_t>(m_nValue));
  if (found != m_labels.end()) *content = std::to_string(found->second);
}

void CLabelledEnumEdit::ShowValue() {
  const auto found = m_labels.find(static_cast<uint8_t>(m_nValue));
  // The content above is the resource identifier, while here its text is loaded. A value without a
  // label leaves the former text on display.
  if (found != m_labels.end()) ShowText(LoadResourceStringOrEmpty(found->second));
}

void CCStringLabelledEnumEdit::SetLabels(const std::map<uint8_t, std::string>& labels) {
  m_labels = labels;
  ShowValue();
}

void CCStringLabelledEnumEdit::Describe(std::string* className, std::string* /*content*/) {
  *className = "CCStringLabelledEnumEdit";
}

void CCStringLabelledEnumEdit::ShowValue() {
  const auto found = m_labels.find(static_cast<uint8_t>(m_nValue));
  if (found != m_labels.end()) ShowText(found->second);
}
