/*
 * Tests the profile name rules and the name dialog against real files below a temporary root. The
 * fixture points the root folder and the resource module at test values and puts the old ones back
 * afterwards. Enter drives one whole dialog run from inside its modal loop and reports the result,
 * the box text and the name taken.
 */
#include "SharedLib/ui/dialogs/ProfileNameDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/dialog/DialogManager.h"
#include "host/file/testing/TempRoot.h"
#include "host/resources/ResourceModule.h"

namespace {

using ui::testing::MakeControl;

class ProfileNameTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    // The base class goes first here and last in TearDown, so the temporary root exists for as
    // long as the fixture's own settings refer to it.
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
    m_previousModule = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {}, {ui::testing::MakePageTemplate(
                CVGS_ProfileNameDialog::kTemplate, 200, 60, "Profile Name",
                {MakeControl("edit", CVGS_ProfileNameDialog::kEdit, 10, 20, 180, 14, "", WS_TABSTOP | WS_BORDER)})}));
  }
  void TearDown() override {
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // Adds files and removes none, so repeated calls within one test build up the folder.
  void Profiles(const std::vector<std::string>& names) {
    MakeFolder("JXData/.Profile");
    for (const std::string& name : names) WriteHost("JXData/.Profile/" + name + ".profile", "<profile/>");
  }
  // Types the text and presses OK, answering a box with `answer`; the dialog's result, the box's
  // text ("" when none) and the name taken.
  INT_PTR Enter(const std::string& text, BYTE answer, std::string* box, std::string* name) {
    CVGS_ProfileNameDialog dialog("Profile 01");
    // The lambda is only set up here and does its work during DoModal below, which would otherwise
    // block the test.
    ui::testing::CInsideModalLoop inside([&] {
      char proposed[64] = {};
      ::GetDlgItemText(dialog.m_hWnd, CVGS_ProfileNameDialog::kEdit, proposed, sizeof proposed);
      EXPECT_STREQ(proposed, "Profile 01");
      ::SetDlgItemText(dialog.m_hWnd, CVGS_ProfileNameDialog::kEdit, text.c_str());
      {
        // Must exist before OnOK, since a refusal box opens inside that call and needs its answer
        // there.
        ui::testing::CMessageBoxAnswer boxAnswer(answer);
        dialog.OnOK();
        *box = boxAnswer.WasShown() ? boxAnswer.Text() : "";
      }
      INT_PTR ended = 0;
      const HWND sheet = dialog.GetDialogSheet().m_hWnd;
      // A refused name leaves the dialog open, so it is ended here with IDABORT to let DoModal
      // return. In the tests, IDABORT therefore means that OK did not close the dialog.
      if (sheet && !host::IsDialogEnded(sheet, &ended)) dialog.GetDialogSheet().EndDialog(IDABORT);
    });
    const INT_PTR result = dialog.DoModal();
    *name = dialog.GetEnteredName();
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::string m_savedRoot;
  std::shared_ptr<host::CResourceModule> m_previousModule;
};

TEST_F(ProfileNameTest, TheProposedNameNumbersOnFromTheHighestWithThePrefixInItsOwnCase) {
  EXPECT_EQ(ProposeProfileName("Profile"), "Profile 01");  // no folder
  Profiles({});
  EXPECT_EQ(ProposeProfileName("Profile"), "Profile 01");
  Profiles({"Profile 01", "Profile 07"});
  EXPECT_EQ(ProposeProfileName("Profile"), "Profile 08");
  Profiles({"profile 12", "Profile Draft"});  // another case; no number
  // Still 08: the files of the earlier call remain, so 7 is the highest, and the 12 does not count
  // because its prefix differs in case.
  EXPECT_EQ(ProposeProfileName("Profile"), "Profile 08");
}

TEST_F(ProfileNameTest, ANameMustStayAFileInTheProfileFolder) {
  for (const char* good : {"Front ditch", "Profile 01", "Bank-2 (left)"})
    EXPECT_TRUE(IsAcceptableProfileName(good)) << good;
  // Covers each reason for refusal: empty, "..", separators, colon, wildcards, the other reserved
  // characters, and a tab as a control character below 0x20.
  for (const char* bad : {"", "..", "..\\Logs\\x", "a/b", "a\\b", "C:x", "a*", "a?", "a|b", "<a>", "\"a\"", "a\tb"})
    EXPECT_FALSE(IsAcceptableProfileName(bad)) << bad;
  EXPECT_EQ(TrimProfileName("  Front ditch \t"), "Front ditch");
}

TEST_F(ProfileNameTest, OkTakesATrimmedNewNameAndRefusesBadOrExistingOnes) {
  Profiles({"Profile 01"});
  std::string box, name;
  EXPECT_EQ(Enter("  Front ditch  ", VK_RETURN, &box, &name), IDOK);
  EXPECT_EQ(name, "Front ditch");
  EXPECT_EQ(box, "");

  EXPECT_EQ(Enter("..\\..\\Logs\\evil", VK_RETURN, &box, &name), IDABORT);  // stayed open
  EXPECT_NE(box.find("cannot hold"), std::string::npos) << box;
  // The dialog stores a name only when it accepts it, so the refused text must not show up here.
  EXPECT_EQ(name, "");

  EXPECT_EQ(Enter("Profile 01", VK_RETURN, &box, &name), IDABORT);
  EXPECT_EQ(box, "A profile with that name already exists on the data card.");

  EXPECT_EQ(Enter("   ", VK_RETURN, &box, &name), IDABORT);
  EXPECT_EQ(box, "The profile name cannot be blank.");
  // Esc in the box cancels the dialog itself, so it has already ended and the IDABORT fallback is
  // not used.
  EXPECT_EQ(Enter("   ", VK_ESCAPE, &box, &name), IDCANCEL);
}

}  // namespace
