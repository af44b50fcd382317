// The font evaluation tool: the XML file read (two fonts shown, a sixth ignored, each fault with
// its message), the point size put into the font descriptions as a literal "%i" only, and the
// dialog headless with its size keys.

#include "Kelvor/dialogs/units/EvaluateFontsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"

namespace EvaluateFontsDialog {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;

std::string Fonts(int count) {
  std::string xml = "<Fonts><SampleText>Grade 1.25 m</SampleText>";
  for (int i = 0; i < count; ++i) xml += "<Font><FontSpec>Face" + std::to_string(i + 1) + ":%i:0:0:0</FontSpec></Font>";
  return xml + "</Fonts>";
}

TEST(FontEvaluationFileTest, TheFirstFiveFontsAreReadAndEachFaultIsNamed) {
  SFontList list;
  EXPECT_EQ(ParseFontEvaluationText(Fonts(2), "F", &list), "");
  EXPECT_EQ(list.m_strSampleText, "Grade 1.25 m");
  EXPECT_EQ(list.m_astrSpecs[1], "Face2:%i:0:0:0");
  EXPECT_EQ(list.m_astrSpecs[2], "");
  EXPECT_EQ(ParseFontEvaluationText(Fonts(6), "F", &list), "");
  EXPECT_EQ(list.m_astrSpecs[4], "Face5:%i:0:0:0");

  const struct {
    const char* xml;
    const char* message;
  } faults[] = {
      {"<Fonts><SampleText>x</SampleText>", "Error parsing font evaluation file F"},
      {"<Fonts><Font><FontSpec>A:1:0:0:0</FontSpec></Font></Fonts>",
       "Couldn't find expected <SampleText> element in font evaluation file F"},
      {"<Fonts><SampleText>x</SampleText><Font><Spec/></Font></Fonts>",
       "Error reading <font> element in font evaluation file F, XML not valid"},
      {"<Fonts><SampleText>\xC3\x28</SampleText></Fonts>",
       "Error reading font evaluation file F, UTF-8 to unicode conversion failed with error 1113"},
      {"<Fonts><SampleText>x</SampleText><Font><FontSpec></FontSpec></Font></Fonts>",
       "Error reading <font> element in font evaluation file F, UTF-8 to unicode conversion failed with error 1113"},
  };
  for (const auto& fault : faults)
    EXPECT_EQ(ParseFontEvaluationText(fault.xml, "F", &list), fault.message) << fault.xml;
}

// The sample is cut at 99 characters, not 99 bytes: a two-byte letter is never split.
TEST(FontEvaluationFileTest, TheSampleIsCutAtNinetyNineCharacters) {
  std::string plain(120, 'a');
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";
  std::string expected;
  for (int i = 0; i < 99; ++i) expected += "\xC3\xA9";
  SFontList list;
  ASSERT_EQ(ParseFontEvaluationText("<F><SampleText>" + plain + "</SampleText></F>", "F", &list), "");
  EXPECT_EQ(list.m_strSampleText, std::string(99, 'a'));
  ASSERT_EQ(ParseFontEvaluationText("<F><SampleText>" + accented + "</SampleText></F>", "F", &list), "");
  EXPECT_EQ(list.m_strSampleText, expected);
}

TEST(FontEvaluationFileTest, OnlyALiteralPercentIIsReplaced) {
  EXPECT_EQ(FormatFontSpec("Tahoma:%i:700:0:0", 11), "Tahoma:11:700:0:0");
  EXPECT_EQ(FormatFontSpec("%s%n%x:%i:%%:%i", -1), "%s%n%x:-1:%%:-1");
  EXPECT_EQ(FormatFontSpec("Face:%", 3), "Face:%");
  EXPECT_EQ(FontNameOf("Tahoma:%i:0:0:0"), "Tahoma");
  EXPECT_EQ(FontNameOf("NoColon"), "NoColon");
}

class EvaluateFontsDialogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    MakeFolder("Card");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  static bool Shown(int control) {
    CWnd* page = CModalScript::FrontPage();
    return ::IsWindowVisible(::GetDlgItem(page ? page->m_hWnd : nullptr, control)) != FALSE;
  }

  std::string m_savedRoot;
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(EvaluateFontsDialogTest, TwoFontsShowTwoRowsAndTheKeysChangeTheSize) {
  WriteHost("Card/EvaluateFonts.xml",
            "<Fonts><SampleText>Grade 1.25 m</SampleText><Font><FontSpec>Sans:%i:0:0:0</FontSpec></Font>"
            "<Font><FontSpec>Sans:%i:700:0:0</FontSpec></Font></Fonts>");
  CModalScript script({
      {"the fonts",
       [] {
         return CModalScript::FrontPage<CEvaluateFontDialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
       },
       [] {
         auto* dialog = CModalScript::FrontPage<CEvaluateFontDialog>();
         EXPECT_EQ(FrontControlText(3524), "Sans");
         EXPECT_EQ(FrontControlText(3527), "Grade 1.25 m");
         EXPECT_TRUE(Shown(3527));
         for (int row = 2; row < kFontCount; ++row) {
           EXPECT_FALSE(Shown(CEvaluateFontDialog::kRows[row][0])) << row;
           EXPECT_FALSE(Shown(CEvaluateFontDialog::kRows[row][1])) << row;
         }
         EXPECT_TRUE(dialog->GetFontEntry(0)->HasOwnFont());
         CModalScript::Key(VK_F1);
         CModalScript::Key(VK_F1);
         EXPECT_EQ(FrontControlText(CEvaluateFontDialog::kSize), "13");
         EXPECT_EQ(dialog->GetFontEntry(1)->GetFontText(), "Sans:13:700:0:0");
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                "/dialogs/units/evaluate_fonts.png");
         // Eleven presses smaller from 13 give 2; there is no lower bound.
         for (int i = 0; i < 14; ++i) CModalScript::Key(VK_F2);
         EXPECT_EQ(dialog->GetFontSize(), -1);
         EXPECT_EQ(dialog->GetFontEntry(0)->GetFontText(), "Sans:-1:0:0:0");
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  RunEvaluateFonts(nullptr);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

TEST_F(EvaluateFontsDialogTest, AMissingFileIsSaidAndNoDialogShown) {
  CModalScript script({
      {"the message", [] { return CModalScript::FrontBox() != nullptr; },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                   "Couldn't find font evaluation file \\Card\\EvaluateFonts.xml");
         CModalScript::Key(VK_RETURN);
       }},
  });
  RunEvaluateFonts(nullptr);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

}  // namespace
}  // namespace EvaluateFontsDialog
