/*
 * These tests drive the password edit through window messages, as a keyboard would, and check its
 * text, its flags, its screen description and its drawn picture. Typed characters and Backspace
 * travel as WM_CHAR, Delete and the arrows as WM_KEYDOWN, matching the two handlers that guard the
 * mask.
 */
#include "SharedLib/ui/controls/PasswordEdit.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class PasswordEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
    ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(20, 20, 220, 44), &m_parent, 100));
    m_edit.SetCharacterClasses(0x1FF);
    m_edit.SetFocus();
  }
  void TearDown() override {
    m_edit.DestroyWindow();
    m_parent.DestroyWindow();
    host::DeleteTempMaps();
  }
  // Sends one message per byte through OnChar, so typing is subject to the mask, unlike
  // SetWindowText.
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) m_edit.SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 1);
  }
  void Backspace() { m_edit.SendMessage(WM_CHAR, VK_BACK, 1); }
  // The message passes the addresses of two strings for the control to fill, and the answer 1
  // shows that it was handled.
  std::pair<std::string, std::string> Describe() {
    std::string className, content;
    EXPECT_EQ(m_edit.SendMessage(WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className),
                                 reinterpret_cast<LPARAM>(&content)),
              1);
    return {className, content};
  }

  ui::testing::CToolkitScreen m_screen{3};
  CWnd m_parent;
  CQM_PasswordEdit m_edit;
};

TEST_F(PasswordEditTest, AStoredValueIsMaskedUntilErasedWithBackspace) {
  EXPECT_TRUE(m_edit.SetMasked(false));
  EXPECT_EQ(m_edit.GetPassword(), "******");
  EXPECT_FALSE(m_edit.IsEditable());
  EXPECT_FALSE(m_edit.IsPasswordEntered());
  Type("7");  // refused while the mask shows
  EXPECT_EQ(m_edit.GetPassword(), "******");
  // Home puts the caret in front of the text, so Delete would have a character to remove if it got
  // through.
  for (const UINT key : {VK_HOME, VK_DELETE}) m_edit.SendMessage(WM_KEYDOWN, key, 1);
  EXPECT_EQ(m_edit.GetPassword(), "******");  // Delete is refused too
  EXPECT_FALSE(m_edit.IsPasswordEntered());
  Backspace();
  EXPECT_EQ(m_edit.GetPassword(), "");
  EXPECT_TRUE(m_edit.IsPasswordEntered());  // erasing is entering: an empty password
  Type("56");
  EXPECT_EQ(m_edit.GetPassword(), "56");
  EXPECT_TRUE(m_edit.IsPasswordEntered());
}

TEST_F(PasswordEditTest, TheKeypadArrowsCannotEditTheMask) {
  SetKeypadSurroundStyle(1);
  m_edit.SetMasked(false);
  for (const UINT key : {VK_UP, VK_DOWN, VK_RIGHT}) m_edit.SendMessage(WM_KEYDOWN, key, 1);
  EXPECT_EQ(m_edit.GetPassword(), "******");
  EXPECT_FALSE(m_edit.IsPasswordEntered());
  // The style is set by a free function and not on the edit, so it is put back for whatever runs
  // next.
  SetKeypadSurroundStyle(0);
}

TEST_F(PasswordEditTest, UnmaskedItReportsWhetherThereIsText) {
  EXPECT_FALSE(m_edit.SetMasked(true));
  EXPECT_FALSE(m_edit.IsPasswordEntered());
  Type("a1");
  EXPECT_FALSE(m_edit.SetMasked(true));  // the text stays
  EXPECT_EQ(m_edit.GetPassword(), "a1");
  EXPECT_TRUE(m_edit.IsPasswordEntered());
}

TEST_F(PasswordEditTest, ThePasswordNeverReachesTheScreenOrItsDescription) {
  Type("s3cret");
  // These six asterisks stand for the six letters typed, not for the fixed mask; the two-character
  // text below proves that the characters are counted.
  EXPECT_EQ(Describe(), (std::pair<std::string, std::string>{"CQM_PasswordEdit", "\"******\""}));
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBC
  // escape.
  m_edit.SetWindowText(
      "\xC3\xBC"
      "b");  // two characters, three bytes
  EXPECT_EQ(Describe().second, "\"**\"");
  m_edit.SetWindowText("");
  EXPECT_EQ(Describe().second, "\"\"");
  // Nobody can turn the mask character off.
  m_edit.SendMessage(EM_SETPASSWORDCHAR, 0);
  // The control restores its mask character while handling the message, so the change is already
  // undone here.
  EXPECT_EQ(m_edit.SendMessage(EM_GETPASSWORDCHAR), '*');

  m_edit.SetWindowText("s3cret");
  // Painting has to be finished before the screen is compared with the reference picture.
  m_parent.UpdateWindow();
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/password_edit_800x480.png");
}

}  // namespace
