// The design name, level and sloping surface dialogs headless: what OK refuses and what it
// writes, the direction from two points, a failed write counting as no change, and their
// screens, held against pictures that were looked at.

#include "Kelvor/dialogs/design/DesignEditors.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/design/LineDialogs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace design {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Puts text into an edit of the front page as if an operator had typed it. Setting text from code
// leaves an edit's modify flag clear, so the flag is raised by hand for dialogs that look at it. A
// page must be up, which is why the steps call this only after their condition has seen one.
void Type(int control, const char* text) {
  const HWND page = CModalScript::FrontPage()->m_hWnd;
  ::SetDlgItemText(page, control, text);
  if (HWND edit = ::GetDlgItem(page, control)) ::SendMessage(edit, EM_SETMODIFY, TRUE, 0);
}
// The index counts from 0, as in SoftkeyCaption: Softkey(5) sends VK_F6.
void Softkey(int index) { CModalScript::Key(static_cast<BYTE>(VK_F1 + index)); }
std::string Picture(const char* name) { return std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/design/" + name + ".png"; }
// Pending messages are pumped before the paint, so that the picture shows the effect of what the
// step has just typed or pressed. Only then is the screen compared with the stored picture of that
// name.
void Look(const char* name) {
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(Picture(name));
}

// The display distance units (0 US survey feet, 1 metres, 2 international feet).
void SetUnitsForTest(int units) {
  // The keys are declared before Find looks one up by name. SetValue only records the new value in
  // the change set; Commit applies it, so a test calls this before it builds the dialog that shows
  // the units.
  store::CAppSettings& settings = store::GetAppSettings();
  DeclareUnitsStoreKeys(settings);
  store::CChangeSet changes;
  store::CKeyID<int> key;
  // A failed ASSERT_TRUE leaves only this helper; the test that called it runs on.
  ASSERT_TRUE(key.Find(settings, "Display.Units.Distance"));
  key.SetValue(units, &changes);
  changes.Commit();
}

// Gives each test an empty card folder as the program's root, a registry and the program's
// resources. Files are written under the host path "Card/..." and reach the dialogs as
// "\\Card\\...", so both spellings in a test mean the same file.
class DesignEditorsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.emplace(23);
    // Read before SetRootFolder replaces it; the root is a program-wide setting that would
    // otherwise stay changed for the tests that follow.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    MakeFolder("Card");
    m_resources.emplace();
  }
  void TearDown() override {
    // The resources go first and the registry after them, the reverse of SetUp, and the base class
    // cleans up last because the rest was built on top of it.
    m_resources.reset();
    SetRootFolder(m_savedRoot);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  // Called once the dialog has returned. Comparing the step's name, not a flag, makes a failure
  // print where the script stopped.
  static void ExpectDone(CModalScript& script) { EXPECT_EQ(script.GetStuckStep(), ""); }
  // Opens the ramp design of the card for editing and confirms it untouched: the design as
  // written back, and whether the dialog counted it as changed.
  auto ConfirmRamp(bool* changed = nullptr) {
    // The calling test must have written Card/Ramp/ramp.YVQ first. The script is set up before
    // Edit because Edit does not return until the dialog has closed, so the keys have to come from
    // inside its modal loop.
    CDesignSlopeDialog confirmed(m_screen.GetWindow());
    CModalScript script({
        {"up", [] { return CModalScript::FrontPage<CDesignSlopeDialog>() != nullptr; },
         [] { CModalScript::Key(VK_RETURN); }},
    });
    EXPECT_EQ(confirmed.Edit(0, "\\Card\\Ramp\\ramp.YVQ", "Ramp"), IDOK);
    ExpectDone(script);
    if (changed) *changed = confirmed.WasChanged();
    return ReadYVQDesign("\\Card\\Ramp\\ramp.YVQ");
  }

  // Built with the fixture object, so the screen exists before SetUp runs and is still there after
  // TearDown. The two optionals below instead start empty and live only from SetUp to TearDown.
  ui::testing::CToolkitScreen m_screen{3};
  std::optional<CMachineTestRegistry> m_registry;
  std::optional<testing::CProgramResources> m_resources;
  std::string m_savedRoot;
};

TEST_F(DesignEditorsTest, TheNameDialogProposesRefusesAndPreparesTheFolder) {
  WriteHost("Card/LEVEL 04/l.YVQ", "design");
  WriteHost("Card/Reuse/receiver.cfg", "cfg");
  const struct {
    const char* typed;
    const char* box;  // null: accepted
  } cases[] = {
      {"   ", "Parameter Value Error"},
      {"LEVEL 04", "Invalid Design Name"},  // holds a design
      {"A..B", "Invalid Design Name"},      // could leave the root
      {"  Reuse ", nullptr},                // only a .cfg: reused, the blanks trimmed
  };
  // Each case gets its own dialog and script. Run is told that 4 is the largest number in use, so
  // the dialog proposes LEVEL 05 every time, before the case types over it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CDesignNameDialog dialog(m_screen.GetWindow());
    std::vector<CScriptStep> steps{{"up", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
                                    [&] {
                                      char text[64] = {};
                                      ::GetDlgItemText(CModalScript::FrontPage()->m_hWnd, CDesignNameDialog::kEdit,
                                                       text, sizeof text);
                                      EXPECT_STREQ(text, "LEVEL 05");
                                      // The loop variable refers to the array element itself, so
                                      // comparing addresses picks out the first case. The picture
                                      // is taken once, before typing, and therefore shows the
                                      // proposal.
                                      if (&c == &cases[0]) Look("name_800x480");
                                      Type(CDesignNameDialog::kEdit, c.typed);
                                      CModalScript::Key(VK_RETURN);
                                    }}};
    // A refused name needs two more steps: Enter closes the message box, then the name dialog must
    // be in front again and Esc leaves it. That is why Run ends with IDCANCEL for these cases and
    // IDOK for the accepted one.
    if (c.box) {
      steps.push_back({"refused", [&] { return CModalScript::IsBoxUp(c.box); }, [] { CModalScript::Key(VK_RETURN); }});
      steps.push_back({"still open", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
                       [] { CModalScript::Key(VK_ESCAPE); }});
    }
    CModalScript script(std::move(steps));
    EXPECT_EQ(dialog.Run(4, CDesignNameDialog::kLevel), c.box ? IDCANCEL : IDOK);
    ExpectDone(script);
    if (!c.box) {
      // The trimmed name serves twice, as folder and as file name: "  Reuse " becomes "Reuse" and
      // the path \Card\Reuse\Reuse.YVQ.
      EXPECT_EQ(dialog.GetDesignName(), "Reuse");
      EXPECT_EQ(dialog.GetFilePath(), "\\Card\\Reuse\\Reuse.YVQ");
    }
  }
  CDesignNameDialog unknown(m_screen.GetWindow());
  // No script is active here to press a key, so Run has to return by itself. The kind 5 is not one
  // it knows, and 3 sets this result apart from IDOK and IDCANCEL.
  EXPECT_EQ(unknown.Run(0, 5), 3);
}

// The caption belongs to the sheet around the page, so the sheet's window is asked, not the front
// page.
std::string SheetCaption() {
  char text[128] = {};
  ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, text, sizeof text);
  return text;
}

TEST_F(DesignEditorsTest, TheCaptionSaysWhatIsMadeOrEdited) {
  WriteHost("Card/Pad/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n10\r\n");
  std::vector<std::string> captions;
  // Makes the single step that all three blocks use: note the caption, then leave with Esc. The
  // caption is read first because Esc closes the sheet. The vector is captured by reference, so it
  // collects across the blocks.
  const auto look = [&captions] {
    return CScriptStep{"up", [] { return CModalScript::FrontSheet() != nullptr; },
                       [&captions] {
                         captions.push_back(SheetCaption());
                         CModalScript::Key(VK_ESCAPE);
                       }};
  };
  {
    CModalScript script({look()});
    CDesignNameDialog dialog(m_screen.GetWindow());
    dialog.Run(0, CDesignNameDialog::kMap);
    ExpectDone(script);
  }
  {
    CModalScript script({look()});
    CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
    std::string created;
    // Esc cancels on the elevation page, before a name is asked for, so only the caption matters
    // here and not the result or the created name.
    dialog.CreateDesign(0, &created);
    ExpectDone(script);
  }
  {
    CModalScript script({look()});
    CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
    dialog.Edit("\\Card\\Pad\\pad.YVQ", "Pad");
    ExpectDone(script);
  }
  // The captions stand in the order of the blocks. A new design is called by its kind, an edited
  // one by the name passed to Edit, "Pad", and not by its file name "pad".
  EXPECT_EQ(captions, (std::vector<std::string>{"New Map", "New Design: Level Surface", "Edit Design: Pad"}));
}

TEST_F(DesignEditorsTest, ANewLevelDesignIsNamedAndWrittenWithItsElevation) {
  std::string created;
  CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
  // Follows the whole creation: a refused elevation leaves the page open for another try, an
  // accepted one leads to the name dialog, and Enter there takes the proposed name. The file is
  // expected only after both dialogs have been confirmed.
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] {
         Type(CDesignLevelSurfaceDialog::kEdit, "20000");
         CModalScript::Key(VK_RETURN);
       }},
      {"out of range", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
       [] { CModalScript::Key(VK_RETURN); }},
      {"typed again", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] {
         Type(CDesignLevelSurfaceDialog::kEdit, "123.25");
         CModalScript::Key(VK_RETURN);
       }},
      {"named", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(dialog.CreateDesign(0, &created), IDOK);
  ExpectDone(script);
  // The largest number passed in was 0, so the proposal counts up to 1 and is padded to two
  // digits.
  EXPECT_EQ(created, "LEVEL 01");
  const auto written = ReadYVQDesign("\\Card\\LEVEL 01\\LEVEL 01.YVQ");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->m_nType, ePlaneConstantElevation);
  // 123.25 has an exact binary form, so a round trip through the dialog and the file can be held
  // to DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(written->m_dElevation, 123.25);
}

TEST_F(DesignEditorsTest, EscAsksOnlyWhenTheElevationDiffersFromTheOpeningOne) {
  WriteHost("Card/Pad/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n10\r\n");
  {
    CDesignLevelSurfaceDialog same(m_screen.GetWindow());
    CModalScript script({
        {"up", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
         [] {
           // The same value as in the file, although Type marks the edit as modified. Closing
           // without a question therefore shows that the values are compared and the flag alone
           // does not decide.
           Type(CDesignLevelSurfaceDialog::kEdit, "10");
           CModalScript::Key(VK_ESCAPE);
         }},
    });
    EXPECT_EQ(same.Edit("\\Card\\Pad\\pad.YVQ", "Pad"), IDCANCEL);
    ExpectDone(script);
    EXPECT_FALSE(same.WasChanged());
  }
  // Checks the wording as well as the presence of a box, so that an error box cannot pass for the
  // question. It serves both times the question comes up.
  auto isQuestion = [] {
    CQM_MessageBox* box = CModalScript::FrontBox();
    return box && box->GetMessageText() == "Are you sure you want to abandon all changes?";
  };
  CDesignLevelSurfaceDialog changed(m_screen.GetWindow());
  // Esc on the question means no: the dialog stays open with its value. The second Esc asks again,
  // and Enter on the question abandons the edit, so Edit returns IDCANCEL.
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] {
         Type(CDesignLevelSurfaceDialog::kEdit, "12");
         CModalScript::Key(VK_ESCAPE);
       }},
      {"asked", isQuestion, [] { CModalScript::Key(VK_ESCAPE); }},
      {"kept open", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] { CModalScript::Key(VK_ESCAPE); }},
      {"asked again", isQuestion, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(changed.Edit("\\Card\\Pad\\pad.YVQ", "Pad"), IDCANCEL);
  ExpectDone(script);
  EXPECT_FALSE(changed.WasChanged());
  // The file is read back to show that the abandoned 12 never reached it.
  const auto kept = ReadYVQDesign("\\Card\\Pad\\pad.YVQ");
  ASSERT_NE(kept, nullptr);
  EXPECT_DOUBLE_EQ(kept->m_dElevation, 10.0);
}

TEST_F(DesignEditorsTest, TheElevationLimitsAreInclusiveAndAnEditedValueIsWrittenBack) {
  WriteHost("Card/Pad/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n10\r\n");
  CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
  // Tries the lower limit from both sides: -10000.01 is refused and leaves the page open, while
  // -10000 itself is accepted, written and counted as a change from 10.
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] {
         Type(CDesignLevelSurfaceDialog::kEdit, "-10000.01");
         CModalScript::Key(VK_RETURN);
       }},
      {"refused", [] { return CModalScript::IsBoxUp("Parameter Value Error"); }, [] { CModalScript::Key(VK_RETURN); }},
      {"at the limit", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [] {
         Type(CDesignLevelSurfaceDialog::kEdit, "-10000");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(dialog.Edit("\\Card\\Pad\\pad.YVQ", "Pad"), IDOK);
  ExpectDone(script);
  EXPECT_TRUE(dialog.WasChanged());
  const auto written = ReadYVQDesign("\\Card\\Pad\\pad.YVQ");
  ASSERT_NE(written, nullptr);
  EXPECT_DOUBLE_EQ(written->m_dElevation, -10000.0);
}

TEST_F(DesignEditorsTest, AnUnreadableDesignIsNotOpenedForEditing) {
  CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
  // The folder Card/Gone is never made, so loading fails. The only step answers the error box; no
  // page is expected, and Edit returns 3 instead of a button's result.
  CModalScript script({
      {"box",
       [] {
         CQM_MessageBox* box = CModalScript::FrontBox();
         return box && box->GetTitle() == "File Access Error" &&
                box->GetMessageText() == "The design you selected could not be loaded.";
       },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(dialog.Edit("\\Card\\Gone\\gone.YVQ", "Gone"), 3);
  ExpectDone(script);
}

TEST_F(DesignEditorsTest, AnEditThatCannotBeWrittenCountsAsNoChange) {
  WriteHost("Card/Pad/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n10\r\n");
  // The file becomes a folder: the write fails.
  CDesignLevelSurfaceDialog dialog(m_screen.GetWindow());
  // The swap has to happen inside the step: by then the dialog has loaded the old file, and Enter
  // has not yet started the write. Done any earlier, the load would fail and the page would not
  // open.
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [this] {
         Type(CDesignLevelSurfaceDialog::kEdit, "11");
         std::filesystem::remove(Host("Card/Pad/pad.YVQ"));
         MakeFolder("Card/Pad/pad.YVQ");
         CModalScript::Key(VK_RETURN);
       }},
      {"save failed", [] { return CModalScript::IsBoxUp("Design Save Failed"); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  // OK still closes the dialog with IDOK when the write fails. A caller must therefore ask
  // WasChanged, not the return value, whether the design has to be loaded again.
  EXPECT_EQ(dialog.Edit("\\Card\\Pad\\pad.YVQ", "Pad"), IDOK);
  ExpectDone(script);
  EXPECT_FALSE(dialog.WasChanged()) << "the old design must not be reloaded as edited";
}

TEST_F(DesignEditorsTest, AnUntouchedSlopeDesignClosesWithoutAQuestionAndIsWrittenBackUnchanged) {
  WriteHost("Card/Ramp/ramp.YVQ",
            "Quenrix Surface Design\r\nV01.00\r\nRamp\r\nDUAL SLOPE 1\r\n1000\r\n2000\r\n50\r\n90\r\n2\r\n-1\r\n3\r\n");
  {
    CDesignSlopeDialog untouched(m_screen.GetWindow());
    // The second step is there only to catch an unwanted question. It records the failure with the
    // question's text and answers it, so that the test ends instead of waiting in the box.
    CModalScript script({
        {"up", [] { return CModalScript::FrontPage<CDesignSlopeDialog>() != nullptr; },
         [] { CModalScript::Key(VK_ESCAPE); }},
        {"asked", [] { return CModalScript::FrontBox() != nullptr; },
         [] {
           ADD_FAILURE() << "an untouched design asked: " << CModalScript::FrontBox()->GetMessageText();
           CModalScript::Key(VK_RETURN);
         }},
    });
    EXPECT_EQ(untouched.Edit(0, "\\Card\\Ramp\\ramp.YVQ", "Ramp"), IDCANCEL);
    ExpectDone(script);
  }
  // Starts as true so that the check below passes only if ConfirmRamp has really stored the
  // dialog's answer.
  bool changed = true;
  const auto written = ConfirmRamp(&changed);
  EXPECT_FALSE(changed);
  ASSERT_NE(written, nullptr);
  // The file holds the direction and the slopes in degrees; the design that is read holds radians
  // for the azimuth and grades for the slopes. The file's 2 thus becomes tan(2 degrees), about
  // 0.0349, and its -1 about -0.0175.
  constexpr double kDegree = 3.14159265358979323846 / 180;
  EXPECT_EQ(written->m_nType, ePlaneDualSlopeByAzimuth);
  EXPECT_NEAR(written->m_dAzimuth, 90 * kDegree, 1e-6);
  EXPECT_NEAR(written->m_dMainfallGrade, std::tan(2 * kDegree), 1e-6);
  EXPECT_NEAR(written->m_dLeftGrade, std::tan(-1 * kDegree), 1e-6);
  EXPECT_NEAR(written->m_dRightGrade, std::tan(3 * kDegree), 1e-6);
}

// The point and the direction are shown to the edits' decimals; confirming the untouched design
// keeps them as the file held them.
TEST_F(DesignEditorsTest, AnUntouchedSlopeDesignKeepsItsPointAndDirectionInFull) {
  WriteHost("Card/Ramp/ramp.YVQ",
            "Quenrix Surface Design\r\nV01.00\r\nRamp\r\nDUAL SLOPE 1\r\n1000.12345\r\n"
            "2000.98765\r\n50.43216\r\n90.12345\r\n2\r\n-1\r\n3\r\n");
  const auto written = ConfirmRamp();
  ASSERT_NE(written, nullptr);
  constexpr double kDegree = 3.14159265358979323846 / 180;
  // The tolerance is far below anything an edit would round away. Taken back from a text with
  // three decimals, 1000.12345 would return as 1000.123, off by 0.00045, and fail against 1e-7.
  EXPECT_NEAR(written->m_dOriginNorthing, 1000.12345, 1e-7);
  EXPECT_NEAR(written->m_dOriginEasting, 2000.98765, 1e-7);
  EXPECT_NEAR(written->m_dOriginElevation, 50.43216, 1e-7);
  EXPECT_NEAR(written->m_dAzimuth, 90.12345 * kDegree, 1e-9);
}

TEST_F(DesignEditorsTest, SlopeDesignsRefuseEqualPointsAndTakeTheDirectionFromThePoints) {
  std::string created;
  CDesignSlopeDialog dialog(m_screen.GetWindow());
  // Walks through the pages by softkey: 0 is the first point, 1 the second, 2 the direction and 3
  // the cross slopes. Softkey(5) switches between two points and point with direction, and the
  // values typed earlier must survive the switch.
  CModalScript script({
      {"point 1", [] { return CModalScript::FrontPage<CDesignSlopeDialog>() != nullptr; },
       [] {
         Type(CDesignSlopeDialog::kNorthing1, "1000");
         Type(CDesignSlopeDialog::kEasting1, "2000");
         Type(CDesignSlopeDialog::kElevation1, "50");
         Look("slope_point1_800x480");
         Softkey(1);
       }},
      {"point 2 straight south", [] { return CModalScript::FrontPage<CDesignSlopeDialog>()->GetPage() == 1; },
       [] {
         // From 1000, 2000 to 900, 2000 the northing falls by 100 and the easting stays, which is
         // due south, or pi. The elevation drops from 50 to 49 over those 100, a grade of -0.01.
         Type(CDesignSlopeDialog::kNorthing2, "900");
         Type(CDesignSlopeDialog::kEasting2, "2000");
         Type(CDesignSlopeDialog::kElevation2, "49");
         Look("slope_point2_800x480");
         Softkey(2);
       }},
      {"cross slopes", [] { return CModalScript::FrontPage<CDesignSlopeDialog>()->GetPage() == 3; },
       [] {
         // Read while the dialog is still open: direction and grade are already worked out when
         // the second point's page has been left, not only on OK.
         const CPlaneDesign& design = CModalScript::FrontPage<CDesignSlopeDialog>()->GetDesign();
         EXPECT_DOUBLE_EQ(design.m_dAzimuth, M_PI) << "south";
         EXPECT_DOUBLE_EQ(design.m_dMainfallGrade, -0.01);
         Type(CDesignSlopeDialog::kLeft, "2.0");
         Type(CDesignSlopeDialog::kRight, "1.0");
         Look("slope_cross_800x480");
         Softkey(5);  // point and direction
         Softkey(1);  // its direction page
       }},
      {"direction page", [] { return CModalScript::FrontPage<CDesignSlopeDialog>()->GetPage() == 2; },
       [] {
         Look("slope_direction_800x480");
         Softkey(5);  // back to two points
       }},
      {"equal points", [] { return CModalScript::FrontPage<CDesignSlopeDialog>()->GetPage() == 1; },
       [] {
         // The eastings are both 2000 already, so this northing puts the second point on the
         // first. The elevations were typed as 50 and 49, yet without a distance between the
         // points there is no direction, and OK is refused.
         Type(CDesignSlopeDialog::kNorthing2, "1000");
         CModalScript::Key(VK_RETURN);
       }},
      {"refused", [] { return CModalScript::IsBoxUp("Design Error"); }, [] { CModalScript::Key(VK_RETURN); }},
      {"moved apart", [] { return CModalScript::FrontPage<CDesignSlopeDialog>() != nullptr; },
       [] {
         // Goes to the second point's page before typing, so the correction does not depend on
         // which page the refusal left in front.
         Softkey(1);
         Type(CDesignSlopeDialog::kNorthing2, "900");
         CModalScript::Key(VK_RETURN);
       }},
      {"named", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(dialog.CreateDesign(6, &created), IDOK);
  ExpectDone(script);
  EXPECT_EQ(created, "SLOPE 07");
  const auto written = ReadYVQDesign("\\Card\\SLOPE 07\\SLOPE 07.YVQ");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->m_nType, ePlaneDualSlopeByPoints);
  EXPECT_NEAR(written->m_dAzimuth, M_PI, 1e-9);
  // The cross slopes were typed in percent: 2.0 on the left is kept as atan(-0.02) and 1.0 on the
  // right as atan(0.01). Only the left one changes its sign.
  EXPECT_NEAR(written->m_dLeftAngle, std::atan(-0.02), 1e-9) << "the left cross slope is kept negated";
  EXPECT_NEAR(written->m_dRightAngle, std::atan(0.01), 1e-9);
}

TEST_F(DesignEditorsTest, TheLineWidthInFeetStoresMetres) {
  // The registry holds metres whatever the display shows. Width and units are both set before the
  // dialog is built, so it opens with 2 m shown in feet.
  m_registry->Registry().GetNavigationRegKey()->SetDouble(regid::Navigation::X3DLineDesignEdgeDistance, 2, eLogNever);
  SetUnitsForTest(2);  // international feet
  C3DLineWidthDialog dialog(m_screen.GetWindow());
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<C3DLineWidthDialog>() != nullptr; },
       [] {
         // The default is offered in the display unit, 6.00 feet. Taking it and pressing Enter
         // must store 6 * 0.3048 = 1.8288 m.
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\n6.00");
         Softkey(5);
         Look("line_width_800x480");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ExpectDone(script);
  EXPECT_TRUE(dialog.IsChanged());
  EXPECT_NEAR(m_registry->Registry().GetNavigationRegKey()->GetDouble(regid::Navigation::X3DLineDesignEdgeDistance),
              1.8288, 1e-9);
}

// Takes the page as an argument, so a step can read several edits of the same dialog without
// looking up the front page each time.
std::string DialogText(CWnd* dialog, int control) {
  char text[64] = {};
  ::GetDlgItemText(dialog->m_hWnd, control, text, sizeof text);
  return text;
}

// Extensions in metres step by 0.5; OK writes the changed one and announces 47 then 41; 150 m is
// inside the hard range but outside 0 to 100 and is questioned.
TEST_F(DesignEditorsTest, TheLineExtensionsStepWriteAndQuestionALongOne) {
  CKelvorRegKey* guidance = m_registry->Registry().GetOnlineGuidanceRegKey();
  guidance->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 1.0, eLogNever);
  guidance->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, 0.0, eLogNever);
  // Created before the dialog opens, because it has to be listening when OK publishes its events.
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  {
    CExtendLineDialog dialog(m_screen.GetWindow());
    CModalScript script({
        {"up", [] { return CModalScript::FrontPage<CExtendLineDialog>() != nullptr; },
         [] {
           EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.500");
           EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.500");
           EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.000");
           auto* page = CModalScript::FrontPage<CExtendLineDialog>();
           EXPECT_EQ(DialogText(page, CExtendLineDialog::kEditA), "1.000");
           // The softkeys act on the edit that has the focus, which is A when the dialog opens:
           // 1.0 + 0.5 = 1.5. After SetFocus the same keys step B: 0 + 0.5 + 0.5 - 0.5 = 0.5.
           Softkey(3);
           EXPECT_EQ(DialogText(page, CExtendLineDialog::kEditA), "1.500");
           ::SetFocus(::GetDlgItem(page->m_hWnd, CExtendLineDialog::kEditB));
           Softkey(3);
           Softkey(3);
           Softkey(4);
           EXPECT_EQ(DialogText(page, CExtendLineDialog::kEditB), "0.500");
           CModalScript::Key(VK_RETURN);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ExpectDone(script);
    EXPECT_TRUE(dialog.IsChanged());
  }
  EXPECT_DOUBLE_EQ(guidance->GetDouble(regid::OnlineGuidance::X3DLineExtensionA), 1.5);
  EXPECT_DOUBLE_EQ(guidance->GetDouble(regid::OnlineGuidance::X3DLineExtensionB), 0.5);
  // Both extensions changed, yet each event is expected once: they belong to the confirmed dialog,
  // not to the single value.
  EXPECT_EQ(events.Collect([](const auto& e) { return static_cast<int>(e.GetEvent()); }), (std::vector<int>{47, 41}));

  bool questioned = false;
  CExtendLineDialog dialog(m_screen.GetWindow());
  // Enter with 150 brings up the question, and Esc there returns to the dialog. The last step
  // waits until the box is gone and then ends the sheet with IDCANCEL, so that nothing is
  // confirmed on the way out.
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<CExtendLineDialog>() != nullptr; },
       [] {
         auto* page = CModalScript::FrontPage<CExtendLineDialog>();
         ::SetFocus(::GetDlgItem(page->m_hWnd, CExtendLineDialog::kEditA));
         ::SetDlgItemText(page->m_hWnd, CExtendLineDialog::kEditA, "");
         // Typed key by key into the emptied edit, which has the focus. The virtual key codes of
         // the digits equal their characters, so '1' can be sent as it is.
         for (BYTE key : {'1', '5', '0'}) CModalScript::Key(key);
         EXPECT_EQ(DialogText(page, CExtendLineDialog::kEditA), "150");
         CModalScript::Key(VK_RETURN);
       }},
      {"questioned", [] { return CModalScript::FrontBox() != nullptr; },
       [&] {
         questioned = true;
         CModalScript::Key(VK_ESCAPE);
       }},
      {"still open", [] { return CModalScript::FrontPage<CExtendLineDialog>() && !CModalScript::FrontBox(); },
       [] { CModalScript::FrontPage<CExtendLineDialog>()->GetDialogSheet().EndDialog(IDCANCEL); }},
  });
  dialog.DoModal();
  ExpectDone(script);
  EXPECT_TRUE(questioned);
  // Still the 1.5 from the first dialog: a value that was questioned and not confirmed is not
  // written.
  EXPECT_DOUBLE_EQ(guidance->GetDouble(regid::OnlineGuidance::X3DLineExtensionA), 1.5);
}

// A width below the hard minimum is refused with the hard limits in metres.
TEST_F(DesignEditorsTest, ATooNarrowLineWidthIsRefusedWithItsLimits) {
  C3DLineWidthDialog dialog(m_screen.GetWindow());
  std::string message;
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<C3DLineWidthDialog>() != nullptr; },
       [] {
         CModalScript::FrontPage<C3DLineWidthDialog>()->GetEdit().SetWindowText("0.005");
         CModalScript::Key(VK_RETURN);
       }},
      {"refused", [] { return CModalScript::FrontBox() != nullptr; },
       [&] {
         // Copied before Enter closes the box, because the text is compared only after the dialog
         // has ended.
         message = CModalScript::FrontBox()->GetMessageText();
         CModalScript::Key(VK_RETURN);
       }},
      {"still open", [] { return CModalScript::FrontPage<C3DLineWidthDialog>() && !CModalScript::FrontBox(); },
       [] { CModalScript::FrontPage<C3DLineWidthDialog>()->GetDialogSheet().EndDialog(IDCANCEL); }},
  });
  dialog.DoModal();
  ExpectDone(script);
  EXPECT_EQ(message, "The design width must be between 0.010 and 1000.000.");
}
}  // namespace
// The proposal's prefix and number by kind and largest number, and every kind of design file
// that makes a folder taken.
TEST_F(DesignEditorsTest, TheNameDialogsProposalsAndTheFilesThatMakeAFolderTaken) {
  // The proposal is the largest number plus one, padded to at least two digits: 0 gives 01, 6
  // gives 07 and 99 gives 100. Both kinds of slope design share the prefix SLOPE.
  const struct {
    int largest, type;
    const char* proposed;
  } proposals[] = {{0, CDesignNameDialog::kSlopeByDirection, "SLOPE 01"},
                   {6, CDesignNameDialog::kSlopeByPoints, "SLOPE 07"},
                   {99, CDesignNameDialog::kMap, "MAP 100"},
                   {0, CDesignNameDialog::kLevel, "LEVEL 01"}};
  for (const auto& p : proposals) {
    std::string shown;
    CModalScript script({{"up", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
                          [&shown] {
                            char text[64] = {};
                            ::GetDlgItemText(CModalScript::FrontPage()->m_hWnd, CDesignNameDialog::kEdit, text,
                                             sizeof text);
                            shown = text;
                            CModalScript::Key(VK_ESCAPE);
                          }}});
    CDesignNameDialog dialog(m_screen.GetWindow());
    EXPECT_EQ(dialog.Run(p.largest, p.type), IDCANCEL) << p.proposed;
    ExpectDone(script);
    EXPECT_EQ(shown, p.proposed);
  }
  // One file at a time is enough to make the folder taken. "a.yvq" shows that the case of the
  // extension does not matter, and "SDR123456789" has no extension and is recognised by its name.
  for (const char* file : {"a.RDX", "a.SDR", "a.DTX", "a.VQY", "a.yvq", "SDR123456789"}) {
    SCOPED_TRACE(file);
    WriteHost(std::string("Card/TAKEN/") + file, "x");
    CModalScript script(
        {{"up", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
          [] {
            Type(CDesignNameDialog::kEdit, "TAKEN");
            CModalScript::Key(VK_RETURN);
          }},
         {"refused", [] { return CModalScript::IsBoxUp("Invalid Design Name"); }, [] { CModalScript::Key(VK_RETURN); }},
         {"still open", [] { return CModalScript::FrontPage<CDesignNameDialog>() != nullptr; },
          [] { CModalScript::Key(VK_ESCAPE); }}});
    CDesignNameDialog dialog(m_screen.GetWindow());
    EXPECT_EQ(dialog.Run(0, CDesignNameDialog::kLevel), IDCANCEL);
    ExpectDone(script);
    // Removed after each round, so that the next refusal can only come from that round's own file.
    std::filesystem::remove_all(Host("Card/TAKEN"));
  }
}

}  // namespace design
