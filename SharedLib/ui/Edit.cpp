/*
 * Limits what can be typed into an edit control and lets a few keys edit its text. ReadState
 * copies the text and caret out of the control, and the class rules work on that copy, so it has
 * to be read again after a change. SetCharacterClasses fixes m_strTypable, which OnChar checks,
 * while UpdateClasses refits m_strAllowed to the caret position for Up and Down to step through.
 * The arrow keys edit by sending WM_CHAR back to the control, so their characters pass through
 * OnChar like typed ones.
 */
#include "SharedLib/ui/Edit.h"

#include "SharedLib/platform/Layout.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"

namespace {

// The class strings, one per bit of the mask.
const char* const kClassCharacters[] = {
    " ",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
    "+-",
    ".",
    ":",
    "ABCDEF",
};

constexpr COLORREF kFocusText = RGB(255, 255, 255);
constexpr COLORREF kFocusBackground = RGB(0, 0, 128);
constexpr COLORREF kDisabledBackground = RGB(192, 192, 192);
constexpr WPARAM kCaretAtEnd = 0x7FFF;
constexpr int kCaretWidth = 3;

bool IsSign(char c) { return c == '+' || c == '-'; }

}  // namespace

// Bit n of the mask picks string n of the table, and bits past the last string are ignored. 0x68
// has bits 3, 5 and 6 and gives "0123456789+-.".
std::string BuildAllowedCharacters(UINT classes) {
  std::string allowed;
  for (UINT bit = 0; bit < sizeof kClassCharacters / sizeof kClassCharacters[0]; ++bit)
    if (classes & (1u << bit)) allowed += kClassCharacters[bit];
  return allowed;
}

CQM_Edit::~CQM_Edit() {
  if (m_hBrush) DeleteObject(m_hBrush);
}

void CQM_Edit::SetCharacterClasses(UINT classes) {
  m_bClassesSet = true;
  m_nInitialClasses = classes;
  m_nCurrentClasses = classes;
  RebuildAllowedCharacters();
  m_strTypable = m_strAllowed;
}

BOOL CQM_Edit::Attach(UINT controlId, CWnd* parent, UINT classes) {
  SetCharacterClasses(classes);
  return SubclassDlgItem(controlId, parent);
}

void CQM_Edit::RebuildAllowedCharacters() { m_strAllowed = BuildAllowedCharacters(m_nCurrentClasses); }

void CQM_Edit::SetText(const std::string& text) {
  SetWindowText(text.c_str());
  ::SendMessage(m_hWnd, EM_SETSEL, kCaretAtEnd, kCaretAtEnd);
}

// m_nCaretIndex is the index of the character before the caret, the one a step replaces, not the
// caret position. With "-12.5" and the caret at the end, start is 5, the index 4 and m_chCurrent
// '5'; with the caret in front they are 0, -1 and 0.
void CQM_Edit::ReadState() {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  m_nSelectionEnd = static_cast<int>(end);
  const int length = GetWindowTextLength();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  m_strText = text;
  m_nCaretIndex = static_cast<int>(start) - 1;
  m_chCurrent = start > 0 && m_nCaretIndex < length ? m_strText[static_cast<size_t>(m_nCaretIndex)] : 0;
}

char CQM_Edit::StepCharacter(char character, int steps) const {
  if (m_strAllowed.empty()) return 0;
  const size_t found = m_strAllowed.find(character);
  if (character == 0 || found == std::string::npos) return m_strAllowed[0];
  const int count = static_cast<int>(m_strAllowed.size());
  // A C++ remainder keeps the sign of the dividend, so count is added before the second one: over
  // twelve characters, one step back from index 0 gives -1 and then 11.
  const int index = ((static_cast<int>(found) + steps) % count + count) % count;
  return m_strAllowed[static_cast<size_t>(index)];
}

// Index 0 still passes because a step replaces that character: in "-12" with the caret after the
// '-', the sign itself can step to '+'.
bool CQM_Edit::IsSignAllowed() const {
  if (m_nCaretIndex >= 1) return false;
  for (size_t i = static_cast<size_t>(std::max(m_nSelectionEnd, 0)); i < m_strText.size(); ++i)
    if (IsSign(m_strText[i])) return false;
  return true;
}

// Both scans leave out the character at m_nCaretIndex, since a step replaces it; the point that
// ends "12." does not block itself. A ':' stops each scan, so "1.5:2" can take a point in its
// second part.
bool CQM_Edit::IsDecimalPointAllowed() const {
  for (int i = m_nCaretIndex - 1; i >= 0; --i) {
    const char c = m_strText[static_cast<size_t>(i)];
    if (c == ':') break;
    if (c == '.') return false;
  }
  for (size_t i = static_cast<size_t>(std::max(m_nSelectionEnd, 0)); i < m_strText.size(); ++i) {
    const char c = m_strText[i];
    if (c == ':') break;
    if (c == '.') return false;
  }
  return true;
}

// The text holds one ':' at most, and a digit must stand before the character being stepped: "12"
// with the caret at the end qualifies through its '1', a lone "1" does not.
bool CQM_Edit::IsSeparatorAllowed() const {
  bool digitBefore = false;
  for (int i = 0; i < m_nCaretIndex && i < static_cast<int>(m_strText.size()); ++i) {
    const char c = m_strText[static_cast<size_t>(i)];
    if (c == ':') return false;
    if (c >= '0' && c <= '9') digitBefore = true;
  }
  for (size_t i = static_cast<size_t>(std::max(m_nSelectionEnd, 0)); i < m_strText.size(); ++i)
    if (m_strText[i] == ':') return false;
  return digitBefore;
}

// Needs a fresh ReadState. The initial classes choose the rule, so a class dropped at one caret
// position comes back at another. For "-12.5" with the caret at the end, sign and point drop out
// and the digits stay. Masks that are not a numeric kind keep their full list.
void CQM_Edit::UpdateClasses() {
  UINT classes = m_nCurrentClasses;
  const auto set = [&classes](UINT bit, bool on) { classes = on ? (classes | bit) : (classes & ~bit); };
  switch (m_nInitialClasses) {
    case kSignedInteger:
    case kSignedDecimal: {
      bool signAfter = false;
      for (size_t i = static_cast<size_t>(std::max(m_nSelectionEnd, 0)); i < m_strText.size(); ++i)
        if (IsSign(m_strText[i])) signAfter = true;
      if (signAfter) {
        classes = 0;  // nothing can be stepped in before a sign
        break;
      }
      set(eClassDigits, true);
      set(eClassSign, IsSignAllowed());
      if (m_nInitialClasses == kSignedDecimal) set(eClassDecimalPoint, IsDecimalPointAllowed());
      break;
    }
    case kUnsignedDecimal: set(eClassDecimalPoint, IsDecimalPointAllowed()); break;
    case kSignedSeparated:
    case kUnsignedSeparated:
      set(eClassDigits, true);
      set(eClassDecimalPoint, IsDecimalPointAllowed());
      set(eClassSeparator, IsSeparatorAllowed());
      if (m_nInitialClasses == kSignedSeparated) set(eClassSign, IsSignAllowed());
      break;
    default: return;
  }
  if (classes != m_nCurrentClasses) {
    m_nCurrentClasses = classes;
    RebuildAllowedCharacters();
  }
}

bool CQM_Edit::HasPointInTypedField() const {
  // The field a typed character joins: from the ":" before the caret to the one after it.
  const size_t caret = static_cast<size_t>(std::max(m_nCaretIndex + 1, 0));
  // With the caret in front, caret - 1 would wrap round to npos and search the whole text.
  const size_t before = caret == 0 ? std::string::npos : m_strText.find_last_of(':', caret - 1);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  const size_t after = m_strText.find(':', caret);
  const size_t end = after == std::string::npos ? m_strText.size() : after;
  return start < end && m_strText.find('.', start) < end;
}

// Compares whole masks, not bits: 0x1FF includes digits and the point but counts as text, so its
// points are not limited and focus does not arm replacing.
bool CQM_Edit::IsNumericKind() const {
  switch (m_nInitialClasses) {
    case kSignedInteger:
    case kSignedDecimal:
    case kUnsignedDecimal:
    case kSignedSeparated:
    case kUnsignedSeparated: return true;
    default: return false;
  }
}

bool CQM_Edit::IsSignKind() const {
  return m_nInitialClasses == kSignedInteger || m_nInitialClasses == kSignedDecimal ||
         m_nInitialClasses == kSignedSeparated;
}

void CQM_Edit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  ReadState();
  UpdateClasses();
  const bool surround = GetKeypadSurroundStyle() != 0;
  switch (nChar) {
    case VK_LEFT:
      if (surround) {
        m_bReplaceOnType = false;
        SendCharacter(VK_BACK);
        m_bPositionOpened = false;
      }
      return;
    case VK_UP:
    case VK_DOWN: {
      if (!surround || !IsEditable()) return;
      // Nothing to step to (the caret stands before a sign): the text stays as it is.
      if (m_strAllowed.empty()) return;
      m_bReplaceOnType = false;
      m_bPositionOpened = false;
      // Kept before the Backspace, because the next ReadState loads the character in front of the
      // deleted one. m_strAllowed is deliberately not refreshed in between: it describes the
      // position that the new character fills. Up on "-12.5" deletes '5' and types '6'.
      const char current = m_chCurrent;
      SendCharacter(VK_BACK);
      ReadState();
      const int steps = static_cast<int>(nRepCnt == 0 ? 1 : nRepCnt);
      SendCharacter(static_cast<unsigned char>(StepCharacter(current, nChar == VK_UP ? steps : -steps)));
      return;
    }
    case VK_RIGHT:
      // An opened position blocks another until Left, Up or Down clears the flag, unless the field
      // takes spaces. The replace flag must go first, or the space would wipe the shown value.
      if (surround && IsEditable() && (!m_bPositionOpened || (m_nInitialClasses & eClassSpace))) {
        m_bReplaceOnType = false;
        SendCharacter(' ');
        m_bPositionOpened = true;
      }
      return;
    case VK_ADD:
    case VK_F7:
    case VK_SUBTRACT:
    case VK_F8: {
      if (!IsEditable() || !IsSignKind()) return;
      const char sign = nChar == VK_ADD || nChar == VK_F7 ? '+' : '-';
      // The keyboard's plus and minus type a sign: on the value shown when the field took the
      // focus they start a new number, as the sign typed on the main keys does. F7 and F8 sign
      // the value that stands.
      const bool typed = nChar == VK_ADD || nChar == VK_SUBTRACT;
      std::string text = typed && m_bReplaceOnType ? std::string() : m_strText;
      m_bReplaceOnType = false;
      if (!text.empty() && IsSign(text[0]))
        text[0] = sign;
      else
        text.insert(text.begin(), sign);
      SetText(text);
      // WM_SETTEXT leaves an edit control marked as unmodified, so the operator's change is marked
      // here.
      SetModify(TRUE);
      ReadState();
      UpdateClasses();
      return;
    }
    default: CEdit::OnKeyDown(nChar, nRepCnt, nFlags); return;
  }
}

void CQM_Edit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_bFresh = false;
  if (!IsEditable()) return;
  const bool control = nChar < 0x20 || nChar == 0x7F;
  // The range test keeps a larger code from matching once it is cut to a char: 0x131 would become
  // '1'.
  const bool typable = nChar < 0x80 && m_strTypable.find(static_cast<char>(nChar)) != std::string::npos;
  const bool lower = nChar >= 'a' && nChar <= 'z' && (m_nInitialClasses & eClassUpper);
  // An edit never given its classes restricts nothing.
  if (m_bClassesSet && !(typable || lower || control || nChar == ' ')) return;
  // The value shown when the field took the focus gives way to the first character typed; a
  // Backspace edits it instead.
  const bool replace = m_bReplaceOnType && !control;
  m_bReplaceOnType = false;
  // Emptied before ReadState, so the checks below see no old sign or point: '.' typed over "12.5"
  // starts a new number instead of being refused. A character of a refused class has returned
  // earlier and leaves the value standing.
  if (replace) SetWindowText("");
  ReadState();
  if (IsSignKind() && (nChar == '+' || nChar == '-') && m_strText.find_first_of("+-") != std::string::npos)
    return;  // a second sign
  // A second decimal point would make a text that reads as no number.
  if (nChar == '.' && (m_nInitialClasses & eClassDecimalPoint) && IsNumericKind() && HasPointInTypedField()) return;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

// Without this flag a dialog would use the arrow keys to move the focus, and OnKeyDown would not
// see them.
UINT CQM_Edit::OnGetDlgCode() { return CEdit::OnGetDlgCode() | DLGC_WANTARROWS; }

void CQM_Edit::SetColours(COLORREF text, COLORREF background) {
  m_crText = text;
  m_crBackground = background;
  // The control owns one brush at a time; the old one is freed before its handle is overwritten,
  // and the destructor frees the last.
  if (m_hBrush) DeleteObject(m_hBrush);
  m_hBrush = CreateSolidBrush(background);
  Invalidate();
}

void CQM_Edit::OnSetFocus(CWnd* pOldWnd) {
  // The base handler runs first because an edit control creates its own caret there, which the
  // wide one then replaces.
  CEdit::OnSetFocus(pOldWnd);
  SetColours(kFocusText, kFocusBackground);
  ::CreateCaret(m_hWnd, nullptr, kCaretWidth, GetEditHeight());
  ::SendMessage(m_hWnd, EM_SETSEL, kCaretAtEnd, kCaretAtEnd);
  ::ShowCaret(m_hWnd);
  m_bReplaceOnType = IsNumericKind();
}

void CQM_Edit::OnKillFocus(CWnd* pNewWnd) {
  SetColours(RGB(0, 0, 0), RGB(255, 255, 255));
  ::DestroyCaret();
  CEdit::OnKillFocus(pNewWnd);
}

void CQM_Edit::OnEnable(BOOL bEnable) {
  SetColours(RGB(0, 0, 0), bEnable ? RGB(255, 255, 255) : kDisabledBackground);
  CEdit::OnEnable(bEnable);
}

BOOL CQM_Edit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, so both messages get
  // the same answer.
  if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
    if (!m_hBrush) m_hBrush = CreateSolidBrush(m_crBackground);
    HDC hdc = reinterpret_cast<HDC>(wParam);
    SetTextColor(hdc, m_crText);
    SetBkColor(hdc, m_crBackground);
    if (pResult) *pResult = reinterpret_cast<LRESULT>(m_hBrush);
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CQM_Edit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Whoever selects, the caret goes to the end and nothing is selected.
  if (message == EM_SETSEL) return CEdit::WindowProc(message, kCaretAtEnd, kCaretAtEnd);
  // A text the program puts in after the focus came (a ratio's "1: ", a stepped value) is
  // continued by typing, not replaced.
  if (message == WM_SETTEXT) m_bReplaceOnType = false;
  return CEdit::WindowProc(message, wParam, lParam);
}

bool HasFocus(HWND window) { return window && ::GetFocus() == window; }

int SetTextFromResource(HWND window, UINT stringId) {
  const auto module = host::GetCurrentResourceModule();
  const std::string* text = module ? module->FindString(stringId) : nullptr;
  if (!text) return 0;
  char current[1024] = {};
  ::GetWindowText(window, current, sizeof current);
  // An equal text sends no WM_SETTEXT, which in a CQM_Edit would end replacing on type.
  if (*text != current) ::SetWindowText(window, text->c_str());
  return 1;
}
