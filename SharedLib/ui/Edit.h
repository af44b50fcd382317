#pragma once
// The edit control of every dialog. What may be typed is limited to a set of character classes;
// the focused field shows white on navy with a wide caret that always stays at the end of the
// text. Numeric fields keep track of where a sign, a decimal point and a ":" separator may still
// go, and refuse a second sign or a second decimal point. Their whole value looks highlighted
// when they take the focus, and the first character typed then replaces it (Backspace, the keypad
// keys and a text the program sets meanwhile make typing continue the text instead). Inside the desktop keypad surround
// (frame styles 1 to 3) the arrow keys edit the way a keypad without letter keys needs: Up and Down step the character
// before the caret through the allowed characters, Right opens a new character position, Left deletes.

#include <string>

#include "host/mfc/Ctrls.h"

// Bits of a character-class mask.
enum ECharacterClass : UINT {
  eClassSpace = 0x001,
  eClassUpper = 0x002,  // lower-case letters may then be typed too
  eClassLower = 0x004,
  eClassDigits = 0x008,
  eClassPunctuation = 0x010,
  eClassSign = 0x020,
  eClassDecimalPoint = 0x040,
  eClassSeparator = 0x080,
  eClassHexLetters = 0x100,
};

// Numeric kinds (initial classes).
constexpr UINT kSignedInteger = 0x28;
constexpr UINT kSignedDecimal = 0x68;
constexpr UINT kUnsignedDecimal = 0x48;
constexpr UINT kSignedSeparated = 0xE8;
constexpr UINT kUnsignedSeparated = 0xC8;

// The class strings of the mask in bit order.
std::string BuildAllowedCharacters(UINT classes);

class CQM_Edit : public CEdit {
 public:
  virtual bool IsEditable() { return true; }
  virtual void ReadState();
  // The character that many places after the given one in the allowed characters, cyclically; a
  // character that is not allowed gives the first allowed one; 0 when none is allowed.
  virtual char StepCharacter(char character, int steps) const;
  virtual void RebuildAllowedCharacters();
  virtual void UpdateClasses();
  virtual bool IsDecimalPointAllowed() const;
  virtual bool IsSeparatorAllowed() const;
  virtual bool IsSignAllowed() const;
  // Sets the text with the caret at the end.
  virtual void SetText(const std::string& text);
  virtual BOOL Attach(UINT controlId, CWnd* parent, UINT classes);
  virtual void SetCharacterClasses(UINT classes);

  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  UINT OnGetDlgCode() override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSetFocus(CWnd* pOldWnd) override;
  void OnKillFocus(CWnd* pNewWnd) override;
  void OnEnable(BOOL bEnable) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  ~CQM_Edit() override;

  UINT GetCurrentClasses() const { return m_nCurrentClasses; }
  const std::string& GetAllowedCharacters() const { return m_strAllowed; }

  // True after construction; cleared by every typed character, accepted or not; a value check
  // sets it again once it has asked the operator about the value now in the field.
  bool m_bFresh = true;
  // Set when a numeric field takes the focus: the next typed character replaces the shown text.
  bool IsReplacingOnType() const { return m_bReplaceOnType; }

 protected:
  bool IsSignKind() const;
  bool IsNumericKind() const;
  // Whether the ":"-separated field around the caret already holds a decimal point.
  bool HasPointInTypedField() const;
  void SetColours(COLORREF text, COLORREF background);
  void SendCharacter(UINT character) { ::SendMessage(m_hWnd, WM_CHAR, character, 1); }

  bool m_bClassesSet = false;
  UINT m_nInitialClasses = 0;
  UINT m_nCurrentClasses = 0;
  std::string m_strAllowed;
  std::string m_strTypable;
  char m_chCurrent = 0;
  bool m_bPositionOpened = false;
  bool m_bReplaceOnType = false;
  int m_nCaretIndex = -1;
  int m_nSelectionEnd = 0;
  std::string m_strText;
  HBRUSH m_hBrush = nullptr;
  COLORREF m_crText = 0;
  COLORREF m_crBackground = RGB(255, 255, 255);
};

// True when the window has the focus.
bool HasFocus(HWND window);
// 0 when the string resource is missing; otherwise sets the window text when it differs and 1.
int SetTextFromResource(HWND window, UINT stringId);
