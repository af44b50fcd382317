/*
 * Checks the paver's measurement list, the conversion of typed values and the setup dialogs
 * against the settings keys. The list and conversion tests call the functions directly. The dialog
 * tests first build a CModalScript, whose steps wait for a page or box and act on it, and then
 * call RunPaverDimensions, which returns once the last step has closed the index page. The script
 * has to exist before that call, because nothing else answers the pages. What the pages showed is
 * checked inside the steps or copied into locals, and the stored keys and announced changes are
 * checked afterwards.
 */
#include "Kavren/setup/PaverDimensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "host/testing/ScreenReference.h"
#include "settings/testing/KeyRangeExpectations.h"

namespace kavren::setup {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
// Turns expected degrees into the radians that angle items hold: 5.7 degrees is about 0.0995.
constexpr double kPi = 3.14159265358979323846;

// Finds the window whose child controls the steps look up: the front wizard page, else the front
// standalone dialog, else the active window. It is asked again for each lookup, because the front
// window changes as a script moves on and a kept handle could belong to a page already left.
HWND Page() {
  if (auto* page = CModalScript::FrontPage<UI::CWizardPage>()) return page->m_hWnd;
  if (auto* dialog = CModalScript::FrontPage<UI::CStandaloneDialog>()) return dialog->m_hWnd;
  return ::GetActiveWindow();
}

// Compares the screen with a stored picture; the name comes without folder or extension. Messages
// are pumped between two paints, so that changes still waiting in the queue are drawn before the
// comparison.
void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/" + name + ".png");
}

// Types into the measurement editor, replacing what it held.
void TypeValue(const std::string& text) {
  // This edit is present on the measurement list but not on the welcome pages, so the scripts also
  // use its presence to tell those pages apart.
  const HWND edit = ::GetDlgItem(Page(), 20551);
  ::SetWindowText(edit, text.c_str());
}
std::string EditorText() {
  // Zeroed first, so the result is an empty string when the control has no text. At most 63
  // characters fit beside the terminator.
  char text[64] = {};
  ::GetWindowText(::GetDlgItem(Page(), 20551), text, sizeof text);
  return text;
}
// The same control id carries the label of the current item on the list page and the long text on
// the welcome pages.
std::string EditorLabel() {
  char text[128] = {};
  ::GetWindowText(::GetDlgItem(Page(), 20588), text, sizeof text);
  return text;
}

// The range message box for a text id, answered with OK; records its message.
CScriptStep RangeBox(std::string* message) {
  // The step waits until a box with this title is up. The string is written from inside the modal
  // loop, so it has to outlive the script that holds the step.
  return {"range message", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
          [message] {
            *message = CModalScript::FrontBox()->GetMessageText();
            // Return closes the box and lets the call that raised it go on; the text is copied
            // before that, while the box still exists.
            CModalScript::Key(VK_RETURN);
          }};
}

// Builds a step that runs once the caption matches and the extra condition, if given, holds. The
// wizard's pages share one caption, so a step meant for a particular page needs the condition,
// usually the presence of a control. An empty function tests as false, which leaves the caption as
// the only condition.
CScriptStep OnPage(const std::string& caption, std::function<void()> act, std::function<bool()> extra = {}) {
  return {caption, [caption, extra] { return testing::CSetupDialogTest::Caption() == caption && (!extra || extra()); },
          std::move(act)};
}

// Starts each test as a paver with a left mast and metres as the display unit. Tests that need
// measurements add them with FillLeftMast; the others see the keys without them.
class PaverDimensionsTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    store::CChangeSet changes;
    Keys().MachineType.SetValue(ePaver, &changes);
    Keys().PaverMastPosition.SetValue(1, &changes);
    // The expected texts depend on this unit: in metres 2.0 is shown as 2.000 and 0.1 as 0.100.
    Keys().UnitsDistance.SetValue(1, &changes);  // metres
    changes.Commit();
  }
  // Every left mast item with a value: 1.0 m and so on, the angles 0.
  void FillLeftMast() {
    auto& m = Keys().PaverLeftMast;
    store::CChangeSet changes;
    m.HeightOfStartingBlock.SetValue(0.1, &changes);
    m.MastHeightFromGroundWithZeroExtension.SetValue(2.0, &changes);
    m.MastCentreInToOuterEdgeOfTowArm.SetValue(0.3, &changes);
    // Negative to cover the signed distance; the other distances have ranges that start at 0.
    m.MastCentreInFromSidePlate.SetValue(-0.2, &changes);
    m.MastCentreBackToScreedTrailingEdge.SetValue(1.5, &changes);
    // 0.1 rad is 5.73 degrees, so the left mast's inverted row shows -5.7. A value of 0 could not
    // reveal the change of sign.
    m.MastLeanInAtMeasureUp.SetValue(0.1, &changes);
    m.MastLeanBackAtMeasureUp.SetValue(0.0, &changes);
    m.MastExtension.SetValue(0.4, &changes);
    Keys().PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3.0, &changes);
    changes.Commit();
  }
  static std::string Caption() { return CSetupDialogTest::Caption(); }

  // Records the announcements from the fixture's construction on. The tests that expect exactly
  // one rely on the direct key writes in SetUp and FillLeftMast announcing none.
  CPublishedMessages<CConfigurationChange> m_changes;
};

// The default decides how an emptied edit is treated: distances default to 1e308, which stands for
// no value, so they may be cleared, while the lean angles default to 0 and may not. The angle
// bounds of a quarter of pi are the 45.0 degrees quoted in the range messages.
TEST_F(PaverDimensionsTest, DimensionKeysHaveTheirDefaultsAndRanges) {
  for (auto* mast : {&Keys().PaverLeftMast, &Keys().PaverRightMast}) {
    for (auto* key :
         {&mast->HeightOfStartingBlock, &mast->MastHeightFromGroundWithZeroExtension,
          &mast->MastCentreInToOuterEdgeOfTowArm, &mast->MastCentreBackToScreedTrailingEdge, &mast->MastExtension})
      ExpectKeyDefaultAndRange(*key, 1e308, 0.0, 100.0, 0.001);
    ExpectKeyDefaultAndRange(mast->MastCentreInFromSidePlate, 1e308, -100.0, 100.0, 0.001);
    ExpectKeyDefaultAndRange(mast->MastLeanInAtMeasureUp, 0.0, -M_PI / 4, M_PI / 4, 0.001);
    ExpectKeyDefaultAndRange(mast->MastLeanBackAtMeasureUp, 0.0, -M_PI / 4, M_PI / 4, 0.001);
  }
  ExpectKeyDefaultAndRange(Keys().PaverDistanceBetweenOuterEdgesOfTowArms, 1e308, 0.0, 100.0, 0.001);
  ExpectKeyDefaultAndRange(Keys().PaverDistanceFromScreedTipToTowPoint, 1e308, 0.0, 100.0, 0.001);
  ExpectKeyDefaultAndRange(Keys().PaverScreedWidth, 1e308, 0.0, 500.0, 0.001);
  // The three methods are numbered 1 to 3; the softkey steps through them and returns from 3 to 1.
  ExpectKeyDefaultAndRange(Keys().PaverMastHeightMeasureTo, 1, 1, 3, 1);
}

TEST_F(PaverDimensionsTest, TheListHoldsTheMastsOfTheMastPosition) {
  struct Case {
    int position;
    std::vector<UINT> headings;
    size_t rows;
  };
  // One mast gives 8 rows, a heading and seven items. Position 3 gives 2 x 8 = 16, with the left
  // heading, 434, before the right one, 378.
  for (const Case& c : {Case{1, {434}, 8}, Case{2, {378}, 8}, Case{3, {434, 378}, 16}}) {
    const std::vector<CMastMeasurementItem> items = BuildMastMeasurementItems(c.position);
    ASSERT_EQ(items.size(), c.rows) << c.position;
    std::vector<UINT> headings;
    for (const auto& item : items)
      if (item.m_eKind == CMastMeasurementItem::eHeading) headings.push_back(item.m_nLabel);
    EXPECT_EQ(headings, c.headings) << c.position;
  }
  // Only the left mast's lean-in shows its sign inverted.
  const auto both = BuildMastMeasurementItems(3);
  // A mast takes eight rows, so row 6 of the left mast and row 8 + 6 = 14 of the right are the
  // same measurement.
  EXPECT_EQ(both[6].m_eKind, CMastMeasurementItem::eInvertedAngle);
  EXPECT_EQ(both[14].m_eKind, CMastMeasurementItem::eAngle);
}

// The display form and the check of typed values: the inverted lean-in both ways, the right
// lean-in as typed, the range messages with their bounds, an empty angle refused and an empty
// distance accepted without a value.
TEST_F(PaverDimensionsTest, ValuesAreShownAndReadBack) {
  FillLeftMast();
  auto items = BuildMastMeasurementItems(3);
  // These are references into the vector, so items must not be resized while they are in use.
  CMastMeasurementItem& leftLeanIn = items[6];
  CMastMeasurementItem& leftLeanBack = items[7];
  CMastMeasurementItem& rightLeanIn = items[14];
  CMastMeasurementItem& leftHeight = items[2];
  EXPECT_EQ(FormatMeasurement(leftLeanIn), "-5.7");
  EXPECT_EQ(FormatMeasurement(leftHeight), "2.000");

  double value = 0;
  // The same text gives opposite signs: about -0.0995 rad on the left mast's inverted row and
  // +0.0995 on the right mast's plain one.
  EXPECT_TRUE(ReadMeasurement(leftLeanIn, "5.7", &value));
  EXPECT_NEAR(value, -5.7 * kPi / 180, 1e-12);
  EXPECT_TRUE(ReadMeasurement(rightLeanIn, "5.7", &value));
  EXPECT_NEAR(value, 5.7 * kPi / 180, 1e-12);
  // An empty text is a valid answer for a distance and yields 1e308, because its key has no
  // default to protect.
  EXPECT_TRUE(ReadMeasurement(leftHeight, "", &value));
  EXPECT_EQ(value, 1e308);

  std::string tooFar, cleared, leanIn;
  // The three boxes are answered in the order of the three refused calls below. Each call blocks
  // in its box until its step has run.
  CModalScript script({RangeBox(&tooFar), RangeBox(&cleared), RangeBox(&leanIn)});
  EXPECT_FALSE(ReadMeasurement(leftLeanBack, "45.1", &value));
  // A lone blank counts as empty, and the lean-back key has a default, so the text is refused.
  EXPECT_FALSE(ReadMeasurement(leftLeanBack, " ", &value));
  // Inverted, -46 becomes +46 degrees, which is above the limit of 45.
  EXPECT_FALSE(ReadMeasurement(leftLeanIn, "-46", &value));
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(tooFar, "Your measurement of mast lean back must be between -45.0 and 45.0.");
  // The cleared edit brings up the same message as the value out of range, bounds included.
  EXPECT_EQ(cleared, tooFar);
  EXPECT_EQ(leanIn, "Your measurement of mast lean in must be between -45.0 and 45.0.");
}

// The wizard with every item filled ends on the finished page: a changed item and the method
// are written, both extensions go to 0, the screed width is worked out again
// (3.0 + 2 x (-0.2 + 0.3) = 3.2 m) and configuration change 1 is announced.
TEST_F(PaverDimensionsTest, FinishingWritesTheChangesAndTheScreedWidth) {
  FillLeftMast();
  const std::string wizard = "Machine Dimensions - Mast Measurements";
  // One step for each stop on the way: the index, the first and second welcome page, the list, the
  // finished page, and the index again, where Escape ends RunPaverDimensions. Return on the index
  // opens the wizard, whose row is the one selected at the start.
  CModalScript script({
      OnPage("Machine Dimensions", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(wizard, [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          wizard, [] { CModalScript::Key(VK_RETURN); },
          [] { return ::GetDlgItem(Page(), 20554) && !::GetDlgItem(Page(), 20551); }),
      OnPage(
          wizard,
          [] {
            // Taken before anything is typed, so the picture shows the stored measurements.
            Shot("paver_mast_measurements");
            EXPECT_EQ(EditorLabel(), "Height of the starting block:");
            EXPECT_EQ(EditorText(), "0.100");
            TypeValue("0.125");
            // Measure method from 1 to 2.
            CModalScript::FrontPage<UI::CWizardPage>()->SoftkeyPressed(2);
            CModalScript::Key(VK_RETURN);
          },
          [] { return ::GetDlgItem(Page(), 20551) != nullptr; }),
      OnPage(
          wizard,
          [] {
            char text[128] = {};
            ::GetWindowText(::GetDlgItem(Page(), 20545), text, sizeof text);
            EXPECT_STREQ(text, "The mast measurements entry is now complete.");
            CModalScript::Key(VK_RETURN);
          },
          [] { return ::GetDlgItem(Page(), 20545) != nullptr; }),
      OnPage("Machine Dimensions", [] { CModalScript::Key(VK_ESCAPE); }),
  });
  RunPaverDimensions();
  // If a page never appears, its step stays open; the failure then names that step and the caption
  // in front.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
  auto& m = Keys().PaverLeftMast;
  EXPECT_EQ(m.HeightOfStartingBlock.GetValue(), 0.125);
  EXPECT_EQ(m.MastExtension.GetValue(), 0.0);
  // The right mast's extension is reset too, although only the left mast was listed and filled.
  EXPECT_EQ(Keys().PaverRightMast.MastExtension.GetValue(), 0.0);
  EXPECT_EQ(Keys().PaverMastHeightMeasureTo.GetValue(), 2);
  EXPECT_NEAR(Keys().PaverScreedWidth.GetValue(), 3.2, 1e-12);
  // Asserted rather than expected, because the next line reads the first element.
  ASSERT_EQ(m_changes.Count(), 1u);
  EXPECT_EQ(static_cast<unsigned>(m_changes.All()[0]->GetEvent()), 1u);
}

// A cleared distance is accepted and the wizard ends on the warning page; the method stepped
// round to where it was is not written.
TEST_F(PaverDimensionsTest, AClearedDistanceEndsOnTheWarningPage) {
  FillLeftMast();
  // A revision shows whether the key was written at all. Comparing values would not notice the
  // same value being stored again.
  const LONG methodRevision = Keys().PaverMastHeightMeasureTo.GetValueRevision(store::LATEST_REVISION);
  const std::string wizard = "Machine Dimensions - Mast Measurements";
  std::string warning;
  CModalScript script({
      OnPage("Machine Dimensions", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(wizard, [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          wizard,
          [] {
            Shot("paver_mast_welcome");
            CModalScript::Key(VK_RETURN);
          },
          [] { return !::GetDlgItem(Page(), 20551); }),
      OnPage(
          wizard,
          [] {
            TypeValue("");
            auto* page = CModalScript::FrontPage<UI::CWizardPage>();
            // Three steps go 1 to 2, 2 to 3 and 3 back to 1, so the page ends with the method it
            // started with.
            for (int i = 0; i < 3; ++i) page->SoftkeyPressed(2);
            CModalScript::Key(VK_RETURN);
          },
          [] { return ::GetDlgItem(Page(), 20551) != nullptr; }),
      OnPage(
          wizard,
          [&warning] {
            char text[256] = {};
            ::GetWindowText(::GetDlgItem(Page(), 20545), text, sizeof text);
            warning = text;
            Shot("paver_mast_warning");
            CModalScript::Key(VK_RETURN);
          },
          [] { return ::GetDlgItem(Page(), 20545) != nullptr; }),
      OnPage("Machine Dimensions", [] { CModalScript::Key(VK_ESCAPE); }),
  });
  RunPaverDimensions();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
  EXPECT_EQ(warning, "Mast measurements information has not been entered. Machine guidance is not available.");
  // The 0.1 stored by FillLeftMast is replaced by the no-value mark, so clearing an edit does
  // reach the key.
  EXPECT_EQ(Keys().PaverLeftMast.HeightOfStartingBlock.GetValue(), 1e308);
  EXPECT_EQ(Keys().PaverMastHeightMeasureTo.GetValueRevision(store::LATEST_REVISION), methodRevision);
}

}  // namespace
}  // namespace kavren::setup

namespace kavren::setup {
namespace {

// The machine body: an empty tow-arm width is refused with its range message; typed values are
// written on OK and the screed width follows. The index page and the body page on the screen.
TEST_F(PaverDimensionsTest, MachineBodyPage) {
  FillLeftMast();
  // The mast offsets stay filled, so the screed width can be worked out once a tow-arm width is
  // typed. Only that width is emptied, which makes the first OK fail.
  Keys().PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(1e308, nullptr);
  std::string message;
  std::vector<std::string> instructions;
  CModalScript script({
      OnPage("Machine Dimensions",
             [] {
               // Without a selection Return would open the wizard; choosing index 1, the second
               // row, makes it open the body dialog.
               Shot("paver_machine_dimensions");
               ::SendMessage(::GetDlgItem(Page(), 133), LB_SETCURSEL, 1, 0);
               CModalScript::Key(VK_RETURN);
             }),
      OnPage("Machine Dimensions - Machine Body",
             [&instructions] {
               Shot("paver_machine_body");
               // The instruction follows the edit that has the focus.
               for (int edit : {459, 456}) {
                 ::SetFocus(::GetDlgItem(Page(), edit));
                 // The queued messages have to run before the text is read, or it could still
                 // belong to the edit that had the focus before.
                 ui::testing::PumpThroughChain();
                 char text[128] = {};
                 ::GetWindowText(::GetDlgItem(Page(), 461), text, sizeof text);
                 instructions.push_back(text);
               }
               // With the tow-arm width empty this OK is refused: the range box comes up, and the
               // same dialog is in front again for the next step.
               CModalScript::Key(VK_RETURN);
             }),
      RangeBox(&message),
      OnPage("Machine Dimensions - Machine Body",
             [] {
               ::SetWindowText(::GetDlgItem(Page(), 456), "3");
               ::SendMessage(::GetDlgItem(Page(), 456), EM_SETMODIFY, TRUE, 0);
               ::SetWindowText(::GetDlgItem(Page(), 459), "4.5");
               ::SendMessage(::GetDlgItem(Page(), 459), EM_SETMODIFY, TRUE, 0);
               // The modified flags are set by hand because setting an edit's text from code does
               // not mark it as changed by the user.
               CModalScript::Key(VK_RETURN);
             }),
      OnPage("Machine Dimensions", [] { CModalScript::Key(VK_ESCAPE); }),
  });
  RunPaverDimensions();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
  // The order follows the focus order above: edit 459 first, then 456.
  EXPECT_EQ(instructions,
            (std::vector<std::string>{"Measure the distance between the trailing edge and the tow point cylinder.",
                                      "Measure the distance between the outside edges of the tow arms."}));
  EXPECT_NE(message.find("The tow arm width value must be between"), std::string::npos) << message;
  EXPECT_EQ(Keys().PaverDistanceBetweenOuterEdgesOfTowArms.GetValue(), 3.0);
  EXPECT_EQ(Keys().PaverDistanceFromScreedTipToTowPoint.GetValue(), 4.5);
  EXPECT_NEAR(Keys().PaverScreedWidth.GetValue(), 3.2, 1e-12);
  // The refused OK announced nothing; only the accepted one did.
  EXPECT_EQ(m_changes.Count(), 1u);
}

// Each mast's rows in order: the heading, then the seven items with their labels, kinds and range
// messages.
TEST_F(PaverDimensionsTest, MeasurementRowsInOrderWithKindsAndMessages) {
  using K = CMastMeasurementItem;
  const std::vector<int> kinds = {K::eHeading,        K::eUnsignedDistance, K::eUnsignedDistance, K::eUnsignedDistance,
                                  K::eSignedDistance, K::eUnsignedDistance, K::eInvertedAngle,    K::eAngle};
  const std::vector<UINT> labels = {434, 384, 430, 432, 360, 377, 433, 439};
  // The heading has 0 because it takes no typed value and so needs no range message.
  const std::vector<UINT> messages = {0, 440, 438, 451, 452, 453, 443, 445};
  const auto items = BuildMastMeasurementItems(1);
  // Stops here on a wrong size, since the loop indexes eight rows.
  ASSERT_EQ(items.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].m_eKind, kinds[i]);
    EXPECT_EQ(items[i].m_nLabel, labels[i]);
    EXPECT_EQ(items[i].m_nRangeMessage, messages[i]);
  }
}

// The welcome texts (the fifth step only for masts that are not fixed) and the measure method's
// texts as its key steps round from 1.
TEST_F(PaverDimensionsTest, WelcomeStepsAndTheMeasureMethodTexts) {
  // Mast type 3 is the fixed one, whose welcome text lacks the fifth step; type 2 stands for the
  // others.
  for (const int mastType : {3, 2}) {
    SCOPED_TRACE(mastType);
    Keys().PaverMastType.SetValue(mastType, nullptr);
    // Set again in each round, so that the list of method texts starts from the same entry for
    // both mast types.
    Keys().PaverMastHeightMeasureTo.SetValue(1, nullptr);
    const std::string wizard = "Machine Dimensions - Mast Measurements";
    // Tells a welcome page from the list page, as both have the same caption.
    auto welcome = [] { return ::GetDlgItem(Page(), 20554) && !::GetDlgItem(Page(), 20551); };
    // The steps capture this lambda by reference, so it has to be declared before the script and
    // outlive it.
    auto text = [](int id) {
      char buffer[512] = {};
      ::GetWindowText(::GetDlgItem(Page(), id), buffer, sizeof buffer);
      return std::string(buffer);
    };
    std::vector<std::string> methods;
    CModalScript script({
        OnPage("Machine Dimensions", [] { CModalScript::Key(VK_RETURN); }),
        OnPage(
            wizard,
            [&text] {
              // A reverse search limited to position 0 finds the text only at the very start, so
              // this is a test for a prefix.
              EXPECT_EQ(text(20588).rfind("This wizard helps you configure or reconfigure the machine's mast", 0), 0u);
              CModalScript::Key(VK_RETURN);
            },
            welcome),
        OnPage(
            wizard,
            [&text, mastType] {
              EXPECT_EQ(text(20588).find("5. Lower the mast to zero on the scale.") != std::string::npos,
                        mastType != 3);
              CModalScript::Key(VK_RETURN);
            },
            [welcome] { return welcome() && CModalScript::FrontPage<UI::CWizardPage>() != nullptr; }),
        OnPage(
            wizard,
            [&text, &methods] {
              // Read once before the first step and once after each of three, giving four texts.
              // The last equals the first because the method has come round to 1.
              methods.push_back(text(20558));
              auto* page = CModalScript::FrontPage<UI::CWizardPage>();
              for (int i = 0; i < 3; ++i) {
                page->SoftkeyPressed(2);
                methods.push_back(text(20558));
              }
              // Escape leaves the wizard without finishing it, and the index page comes back for
              // the last step.
              CModalScript::Key(VK_ESCAPE);
            },
            [] { return ::GetDlgItem(Page(), 20551) != nullptr; }),
        OnPage("Machine Dimensions", [] { CModalScript::Key(VK_ESCAPE); }),
    });
    RunPaverDimensions();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
    EXPECT_EQ(methods,
              (std::vector<std::string>{"Measure-up tool", "Top of mast", "Center of ZWJ target", "Measure-up tool"}));
  }
}

}  // namespace
}  // namespace kavren::setup
