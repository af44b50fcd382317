/*
 * Drives a real CQM_Edit inside a popup frame with injected keys and characters, and compares the
 * resulting text. Start prepares the field and gives it the focus, Key or InjectChar queues input,
 * and nothing reaches the control until PumpMessages runs. The table tests move the focus back to
 * the frame after each case, because the edit arms its replace flag only when focus arrives. Two
 * tests need no input: they check the class strings and the stepping arithmetic directly.
 */
#include "SharedLib/ui/Edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

class EditTest : public ::testing::Test {
 protected:
  // Declared before the windows, so it is destroyed after them.
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
    m_frame.CreateEx(0, nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), &m_frame, 100);
  }
  void TearDown() override {
    // The surround style is set outside the fixture's own members, so it is put back for the next
    // test.
    SetKeypadSurroundStyle(0);
    m_edit.DestroyWindow();
    m_frame.DestroyWindow();
    host::ResetInputState();
    host::DeleteTempMaps();
  }
  std::string Text() const {
    char text[64] = {};
    m_edit.GetWindowText(text, sizeof text);
    return text;
  }
  // The text goes in before the focus: a WM_SETTEXT afterwards would clear the replace flag that
  // the cases rely on. Frame style 1 turns on the arrow-key editing, 0 turns it off.
  void Start(UINT kind, const char* text, int frameStyle = 1) {
    SetKeypadSurroundStyle(frameStyle);
    m_edit.SetCharacterClasses(kind);
    m_edit.SetText(text);
    m_edit.SetFocus();
  }
  void Key(BYTE key) {
    host::InjectKey(key, true);
    host::InjectKey(key, false);
    host::PumpMessages();
  }

  CWnd m_frame;
  CQM_Edit m_edit;
};

TEST_F(EditTest, EveryTypedCharacterClearsTheFreshFlag) {
  Start(0x1FF, "12", 0);
  EXPECT_TRUE(m_edit.m_bFresh);
  m_edit.SetWindowText("12");  // setting the text is not typing
  EXPECT_TRUE(m_edit.m_bFresh);
  // The two characters cancel out: '5' makes "125" and Backspace brings back "12", which the last
  // check expects.
  for (UINT ch : {UINT('5'), UINT(VK_BACK)}) {
    m_edit.m_bFresh = true;
    host::InjectChar(ch);
    host::PumpMessages();
    EXPECT_FALSE(m_edit.m_bFresh) << ch;
  }
  EXPECT_EQ(Text(), "12");  // the characters still reach the control
}

// The focused field shows its whole value highlighted: what the operator types replaces it, and
// a Backspace or a keypad key edits it instead. Typing can never make a second decimal point.
TEST_F(EditTest, TypingOverTheShownValueReplacesIt) {
  struct Case {
    const char* m_name;
    UINT m_kind;
    const char* m_text;
    int m_frameStyle;
    BYTE m_key;  // pressed after the focus and before the typing (0: none)
    const char* m_typed;
    const char* m_expected;
  };
  // In the Backspace case "0.000" becomes "0.00" and the '5' is then appended. In the second-point
  // case only the second '.' of "0.0000.25" is dropped, and the digits after it still arrive. The
  // refused 'x' must not empty the field either.
  const Case cases[] = {
      {"digits replace the value", kSignedDecimal, "0.000", 0, 0, "0.25", "0.25"},
      {"a sign starts a new value", kSignedDecimal, "1.500", 0, 0, "-2", "-2"},
      {"a point starts a new value", kUnsignedDecimal, "12.5", 0, 0, ".5", ".5"},
      {"a refused character leaves the value", kSignedInteger, "12", 0, 0, "x", "12"},
      {"Backspace edits the value", kSignedDecimal, "0.000", 0, VK_BACK, "5", "0.005"},
      {"Right opens a position", kSignedInteger, "12", 1, VK_RIGHT, "", "12 "},
      {"a second point is refused", kSignedDecimal, "", 0, 0, "0.0000.25", "0.000025"},
      {"a point after a separator", kUnsignedSeparated, "", 0, 0, "1.5:2.5.", "1.5:2.5"},
      {"text fields are continued", 0x1FF, "Site A", 0, 0, "B.2.", "Site AB.2."},
  };
  for (const Case& c : cases) {
    Start(c.m_kind, c.m_text, c.m_frameStyle);
    // 0x1FF has all the class bits but is not a numeric kind, so it is the one mask here that
    // focus does not arm.
    EXPECT_EQ(m_edit.IsReplacingOnType(), c.m_kind != 0x1FF) << c.m_name;
    if (c.m_key == VK_BACK) {
      host::InjectChar(VK_BACK);
    } else if (c.m_key) {
      Key(c.m_key);
    }
    for (const char* p = c.m_typed; *p; ++p) host::InjectChar(static_cast<unsigned char>(*p));
    host::PumpMessages();
    EXPECT_EQ(Text(), c.m_expected) << c.m_name;
    ::SetFocus(m_frame.m_hWnd);
  }
  // A text the program sets after the focus came is continued.
  Start(kSignedDecimal, "0.000");
  m_edit.SetText("1: ");
  host::InjectChar('2');
  host::PumpMessages();
  EXPECT_EQ(Text(), "1: 2");
}

TEST_F(EditTest, KeypadEditing) {
  struct Case {
    const char* m_name;
    UINT m_kind;
    const char* m_text;
    int m_frameStyle;
    std::vector<BYTE> m_keys;
    const char* m_expected;
  };
  // For the ':' cases the list runs digits, point, separator. From "12", Down gives 1, 0 and then
  // wraps to the last entry, ':'. In "12:3" the existing ':' removes the separator, so the fourth
  // Down wraps to '.', which the new part can still take.
  const Case cases[] = {
      {"Up on 5 steps the digits only", kSignedDecimal, "-12.5", 1, {VK_UP}, "-12.6"},
      {"Up on 9 wraps to 0", kSignedDecimal, "-12.9", 2, {VK_UP}, "-12.0"},
      {"Down on 0 wraps to 9", kSignedDecimal, "-12.0", 3, {VK_DOWN}, "-12.9"},
      {"F8 sets the sign in front", kSignedDecimal, "12", 1, {VK_F8}, "-12"},
      {"Subtract on the shown value starts a new one", kSignedDecimal, "12", 1, {VK_SUBTRACT}, "-"},
      {"Subtract on an edited value signs it", kSignedDecimal, "12", 1, {VK_LEFT, VK_SUBTRACT}, "-1"},
      {"F8 replaces a plus", kSignedDecimal, "+12", 1, {VK_F8}, "-12"},
      {"Add on an empty field", kSignedInteger, "", 1, {VK_ADD}, "+"},
      {"sign keys need a signed kind", kUnsignedDecimal, "12", 1, {VK_SUBTRACT}, "12"},
      {"Right opens a position, Up fills it", kSignedInteger, "12", 1, {VK_RIGHT, VK_UP}, "120"},
      {"Left deletes", kSignedInteger, "123", 1, {VK_LEFT}, "12"},
      {"frame style 0: arrows do nothing", kSignedDecimal, "-12.5", 0, {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, "-12.5"},
      {"':' is offered after a digit", kSignedSeparated, "12", 1, {VK_DOWN, VK_DOWN, VK_DOWN}, "1:"},
      {"a second ':' is not", kSignedSeparated, "12:3", 1, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "12:."},
  };
  for (const Case& c : cases) {
    Start(c.m_kind, c.m_text, c.m_frameStyle);
    for (BYTE key : c.m_keys) Key(key);
    EXPECT_EQ(Text(), c.m_expected) << c.m_name;
    ::SetFocus(m_frame.m_hWnd);  // each case takes the focus afresh
  }
}

TEST_F(EditTest, TheSignRulesOfANumericField) {
  Start(kSignedDecimal, "");
  for (char c : std::string("-12.5")) host::InjectChar(static_cast<unsigned char>(c));
  host::PumpMessages();
  // OnChar reads the state before the character is inserted, so the copy is one character behind
  // after typing; both calls are needed before the allowed list is checked.
  m_edit.ReadState();
  m_edit.UpdateClasses();
  EXPECT_EQ(m_edit.GetAllowedCharacters(), "0123456789");
  host::InjectChar('-');  // a second sign is refused
  host::PumpMessages();
  EXPECT_EQ(Text(), "-12.5");

  // With the caret before a sign nothing can be stepped in, and Up and Down leave the text alone.
  Start(kSignedInteger, "-12");
  // Home falls through to the base handler, which moves the caret without EM_SETSEL; that message
  // would be turned into a move to the end.
  host::InjectKey(VK_HOME, true);
  host::InjectKey(VK_HOME, false);
  host::PumpMessages();
  for (BYTE key : {VK_UP, VK_DOWN}) {
    Key(key);
    EXPECT_EQ(Text(), "-12");
  }
  // The '-' after the caret empties the class mask, and an empty list makes StepCharacter return
  // 0.
  EXPECT_EQ(m_edit.GetCurrentClasses(), 0u);
  EXPECT_EQ(m_edit.StepCharacter('5', 1), 0);
  // A character before the caret is not deleted for want of one to step to.
  Start(kSignedInteger, "3-12");
  Key(VK_HOME);
  // Sent past OnKeyDown, which under frame style 1 would type a space instead of moving the caret.
  // The caret now has '3' before it and a sign after it, so Up and Down must return before their
  // Backspace.
  m_edit.DefWindowProc(WM_KEYDOWN, VK_RIGHT, 0);  // the control's own caret move: after the "3"
  for (BYTE key : {VK_UP, VK_DOWN}) {
    Key(key);
    EXPECT_EQ(Text(), "3-12");
  }
}

TEST(EditClasses, TheClassStringsJoinInBitOrder) {
  struct Case {
    UINT mask;
    const char* expected;
  };
  // The last two masks skip bits: 0xE8 takes bits 3, 5, 6 and 7, and 0x109 takes bits 0, 3 and 8.
  const Case cases[] = {
      {0x001, " "},
      {0x002, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {0x004, "abcdefghijklmnopqrstuvwxyz"},
      {0x010, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {0x100, "ABCDEF"},
      {kSignedSeparated, "0123456789+-.:"},
      {0x109, " 0123456789ABCDEF"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildAllowedCharacters(c.mask), c.expected) << c.mask;
}

// The list is "0123456789+-", twelve characters. From '2', fourteen steps back reach index -12,
// which wraps to 0. 'x' is not in the list, so its three steps are ignored.
TEST_F(EditTest, StepsWrapBothWaysAndAStrangerStartsAtTheFirstAllowed) {
  m_edit.SetCharacterClasses(eClassDigits | eClassSign);
  EXPECT_EQ(m_edit.StepCharacter('9', 1), '+');
  EXPECT_EQ(m_edit.StepCharacter('-', 1), '0');
  EXPECT_EQ(m_edit.StepCharacter('0', -1), '-');
  EXPECT_EQ(m_edit.StepCharacter('2', -14), '0');
  EXPECT_EQ(m_edit.StepCharacter('x', 3), '0');
}

TEST_F(EditTest, UpperCaseFieldsTakeLowerCaseLettersAndRefuseOtherClasses) {
  Start(eClassUpper, "", 0);
  // The 'a' passes through the upper-case class and is not converted; '3' and '.' belong to
  // classes the mask lacks and are dropped.
  for (char c : std::string("aB3.Z")) host::InjectChar(static_cast<unsigned char>(c));
  host::PumpMessages();
  EXPECT_EQ(Text(), "aBZ");
  EXPECT_TRUE(m_edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTARROWS);
}

TEST_F(EditTest, FocusPutsTheCaretAtTheEndWhateverIsSelected) {
  Start(kSignedDecimal, "123.45", 0);
  ::SetFocus(m_frame.m_hWnd);
  // The request to select everything reaches WindowProc as EM_SETSEL and becomes a caret move to
  // the end, so start and end both read 6, the length of "123.45".
  m_edit.SetSel(0, -1);  // a dialog selecting all of the text
  m_edit.SetFocus();
  int start = -1, end = -1;
  m_edit.GetSel(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 6);
}

}  // namespace
