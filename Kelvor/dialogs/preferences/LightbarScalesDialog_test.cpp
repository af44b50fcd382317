// The lightbar scale and on-grade tolerance dialogs headless: the rows of a scale, the half and
// double keys at the entries' maxima, the switch between scales, and what OK writes and announces.

#include "Kelvor/dialogs/preferences/LightbarScalesDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"

namespace preferences {
namespace {

using namespace testing;
namespace L = regid::Lightbars;
using D = CLightbarScalesDialog;

D* Front() { return CModalScript::FrontPage<D>(); }

// Each test starts from a vertical scale of 0.05 m and a horizontal one of 0.1 m, and the expected
// row texts are worked from them. A test that needs other numbers overwrites the entries before it
// opens the dialog.
class LightbarScalesDialogTest : public CPreferencesTest {
 protected:
  void SetUp() override {
    WriteDouble(ESection::eLightbars, L::VerticalThreshold, 0.05, eLogNever);
    WriteDouble(ESection::eLightbars, L::HorizontalThreshold, 0.1, eLogNever);
  }
  // Leaves both option callbacks null, so options 17 and 18 count as on, and leaves the lightbar
  // external.
  static SLightbarFacts External() {
    SLightbarFacts facts;
    facts.m_bHorizontalOffered = true;
    return facts;
  }
  // Takes exactly six ids, so an array of another length does not compile. The texts keep the
  // order of the array, row 0 first.
  std::vector<std::string> Rows(const int (&ids)[6]) {
    std::vector<std::string> rows;
    for (int id : ids) rows.push_back(Text(id));
    return rows;
  }

  // Constructed with the fixture, before SetUp runs, and destroyed after m_metres because members
  // go in reverse order.
  CMachineTestRegistry m_registry{24};
  CMetricDistanceUnits m_metres;
};

// STM_GETIMAGE returns the attached bitmap's handle, or 0 when there is none. This shows that a
// picture is there, not which one.
bool HasPicture(int id) { return ::SendDlgItemMessage(FrontWnd()->m_hWnd, id, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0; }

TEST_F(LightbarScalesDialogTest, TheRowsOfAScaleAndTheCutFillTexts) {
  SLightbarFacts internal = External();
  internal.m_bInternalLightbar = true;
  const struct {
    const char* what;
    SLightbarFacts facts;
    std::vector<std::string> rows;
  } cases[] = {
      {"external: six rows", External(), {"<0.025", "<0.050", "<0.075", "<0.100", "<0.200", "<0.400"}},
      {"internal: four rows", internal, {"<0.050", "<0.100", "<0.200", "<0.400", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // DoModal returns only once the dialog is closed, so the last step must send a closing key.
    // Nothing was edited here, so Esc needs no second step for a question.
    Run([&] { return D(c.facts).DoModal(); }, {Up("open", [&] {
          EXPECT_EQ(Rows(D::kRowValues), c.rows);
          EXPECT_EQ(Rows(D::kRowValues2), c.rows);
          EXPECT_EQ(Text(D::kCut), "Cut >0.050 m");
          EXPECT_EQ(Text(D::kFill), "Fill >0.050 m");
          EXPECT_EQ(Text(D::kOnGrade), "On Grade");
          EXPECT_EQ(Visible(D::kRowValues[5]), !c.facts.m_bInternalLightbar);
          // Every row and the cut, on-grade and fill lines carry their picture.
          for (int id : D::kRowPictures) EXPECT_TRUE(HasPicture(id)) << id;
          for (int id : D::kCutFillPictures) EXPECT_TRUE(HasPicture(id)) << id;
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

// Twice 7 is 14 and twice 20 is 40, both beyond their entries' maxima, so the Double caption is
// empty while Half still offers 3.500 and 10.000.
TEST_F(LightbarScalesDialogTest, HalfAndDoubleAreOfferedOnlyWithinTheEntrysMaximum) {
  WriteDouble(ESection::eLightbars, L::VerticalThreshold, 7, eLogNever);
  WriteDouble(ESection::eLightbars, L::HorizontalThreshold, 20, eLogNever);
  Run([&] { return D(External()).DoModal(); }, {Up("open", [] {
        EXPECT_EQ(Front()->GetEditedScale(), D::kVertical);
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kDoubleKey), "");
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kHalfKey), "Half\nSet 3.500");
        // ASSERT leaves only this lambda, not the test body. It stands here because the lines
        // after it read the horizontal scale.
        ASSERT_TRUE(Front()->SwitchScale(D::kHorizontal));
        EXPECT_EQ(Text(D::kLabel), "Horizontal Tolerance");
        EXPECT_FALSE(Visible(D::kCut));
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kDoubleKey), "");
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kHalfKey), "Half\nSet 10.000");
        // The entry holds 20, yet the key offers 0.100: the default does not come from the stored
        // value.
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kDefaultKey), "Default\nSet 0.100");
        Front()->SoftkeyReleased(D::kHalfKey);
        CModalScript::Key(VK_RETURN);
      })});
  // Only the halved horizontal scale is written, 20 becoming 10. The vertical 7 was checked on the
  // switch but not edited, so it stays, and a single 13 is announced.
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eLightbars, L::HorizontalThreshold), 10);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eLightbars, L::VerticalThreshold), 7);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{13, 0}}));
}

TEST_F(LightbarScalesDialogTest, OkWithoutChangePublishesNothingAndAValueOutOfRangeKeepsTheDialog) {
  Run([&] { return D(External()).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_TRUE(Changes().empty());
  Run([&] { return D(External()).DoModal(); },
      {Up("open",
          [] {
            Type(D::kVerticalEdit, "13");
            // OK refuses 13 and raises the box that the next step answers. The same dialog is then
            // still open for the third step, which types a value within the limits.
            CModalScript::Key(VK_RETURN);
          }),
       BoxTitled("Parameter Value Error", [] { CModalScript::Key(VK_RETURN); }), Up("still open", [] {
         Type(D::kVerticalEdit, "0.07");
         CModalScript::Key(VK_RETURN);
       })});
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eLightbars, L::VerticalThreshold), 0.07);
  // The list holds one change after both runs, so neither the unchanged OK nor the refused 13
  // announced anything.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{13, 0}}));
}

TEST_F(LightbarScalesDialogTest, EscAsksOnlyAfterAnEdit) {
  Run([&] { return D(External()).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_ESCAPE); })});
  Run([&] { return D(External()).DoModal(); }, {Up("open",
                                                   [] {
                                                     // In metres the vertical default is 0.05, the value
                                                     // already shown, and Esc still asks: using the key
                                                     // counts as an edit even when the number stays the
                                                     // same.
                                                     Front()->SoftkeyReleased(D::kDefaultKey);
                                                     CModalScript::Key(VK_ESCAPE);
                                                   }),
                                                BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eLightbars, L::VerticalThreshold), 0.05);
}

// This dialog works on the entry in the grade tolerance section, not on the lightbar's vertical
// threshold, and announces 17 instead of 13. Doubling 0.3 gives 0.6.
TEST_F(LightbarScalesDialogTest, TheOnGradeToleranceWritesItsEntryAndAnnounces17) {
  WriteDouble(ESection::eGradeTolerance, regid::GradeTolerance::GradeToleranceThreshold, 0.3, eLogNever);
  SLightbarFacts facts;
  facts.m_bVerticalIsGradeTolerance = true;
  Run([&] { return CGradeToleranceDialog(facts).DoModal(); }, {Up("open", [] {
        EXPECT_EQ(Text(CGradeToleranceDialog::kCut), "Cut >0.300 m");
        for (int id : {CGradeToleranceDialog::kCutPicture, CGradeToleranceDialog::kOnGradePicture,
                       CGradeToleranceDialog::kFillPicture})
          EXPECT_TRUE(HasPicture(id)) << id;
        EXPECT_EQ(CModalScript::SoftkeyCaption(CScaleDialogBase::kDoubleKey), "Double\nSet 0.600");
        // Calls the handler directly, so the caption checked above is what shows that the key is
        // on offer.
        CModalScript::FrontPage<CGradeToleranceDialog>()->SoftkeyReleased(CScaleDialogBase::kDoubleKey);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eGradeTolerance, regid::GradeTolerance::GradeToleranceThreshold), 0.6);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{17, 0}}));
}

// The rows show the control box's lightbar patterns: six for an external lightbar, four for the
// internal one, each control box type its own.
TEST_F(LightbarScalesDialogTest, RowPicturesAreTheControlBoxsLightbarPatterns) {
  // The external type 3 ids do not rise evenly (5329 comes last, after 5331), so they cannot be
  // computed as a first id plus the row.
  const struct {
    LONG type;
    bool internal;
    std::vector<UINT> pictures;
  } cases[] = {
      {3, false, {5325, 5326, 5328, 5330, 5331, 5329}},
      {3, true, {20619, 20639, 20640, 20620}},
      {2, false, {500, 499, 498, 497, 496, 495}},
      {2, true, {5283, 5284, 5285, 5286}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.internal ? " internal" : " external"));
    // GetRowPicture takes no control box type, so the type has to be set before the rows are asked
    // for.
    UseScreen(c.type);
    std::vector<UINT> pictures;
    // Runs over the expected count, so an internal lightbar is asked for rows 0 to 3 only.
    for (int row = 0; row < static_cast<int>(c.pictures.size()); ++row)
      pictures.push_back(D::GetRowPicture(row, c.internal));
    EXPECT_EQ(pictures, c.pictures);
  }
}

// Type 2 is compared with the 480 pictures and type 3 with the 800 ones. The scales written in
// SetUp appear in the lightbar pictures, so changing them there means new reference pictures.
TEST_F(LightbarScalesDialogTest, Screens) {
  for (LONG type : {2, 3}) {
    UseScreen(type);
    const std::string size = type == 2 ? "480" : "800";
    Run([&] { return D(External()).DoModal(); }, {Up("open", [&] {
          ExpectScreen("lightbar_scales_" + size + ".png");
          CModalScript::Key(VK_ESCAPE);
        })});
    Run([&] { return CGradeToleranceDialog(SLightbarFacts{}).DoModal(); }, {Up("open", [&] {
          ExpectScreen("on_grade_tolerance_" + size + ".png");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace preferences
