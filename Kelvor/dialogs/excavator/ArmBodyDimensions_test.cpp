// The excavator's dimension screens headless: the sheet's pages per machine, a body dimension
// entered and announced once, a refused value, the calibrations a changed length discards, the
// default measure-up cleared by the depth-and-slope body page, the E-Stick check and the bucket
// linkage wizard's pages.

#include "Kelvor/dialogs/excavator/ArmBodyDimensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "Kelvor/position/ExcavatorConfiguration.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"

namespace excavator {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CPage = UI::CPropertySheet::CPage;
namespace D = regid::Dimensions;

constexpr const char* kHex = "Machine.Dimensions.Hex.";

// Runs the real sheet or wizard on a test screen, with a script of steps that type and press keys
// inside the modal loop. The stored values and the published messages are checked after the loop
// ends.
class ArmBodyDimensionsTest : public ::testing::Test {
 protected:
  // These settings give three pages: Stick at index 0, Boom at 1 and Machine Body at 2, the
  // indices the tests pass to ShowPage. The stored lengths are known so that a typed value is
  // certain to differ from them.
  void SetUp() override {
    m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 1);
    WriteStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled", 0);
    WriteStoreInt("Machine.Application.Hex.VABoomType", 0);
    WriteStoreDouble(std::string(kHex) + "StickLength_BG", 3.0);
    WriteStoreDouble(std::string(kHex) + "BoomLength_AB", 5.0);
    WriteStoreDouble(std::string(kHex) + "MachineWidth", 2.5);
  }
  static CPage* Page() { return CModalScript::FrontPage<CPage>(); }
  // The step waits until a page is in front and its sheet is visible. Page() is tested first
  // because the sheet is dereferenced right after it.
  static CScriptStep SheetUp(const char* name, std::function<void()> act) {
    return {name, [] { return Page() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }, std::move(act)};
  }
  // The assertion leaves only this helper, not the test, so the steps that follow still run after
  // a missing control.
  static void Type(int edit, const char* text) {
    CWnd* control = Page()->GetDlgItem(edit);
    ASSERT_NE(control, nullptr) << edit;
    control->SetWindowText(text);
  }
  static void ShowPage(int index) {
    CModalScript::FrontSheet()->SetActivePage(index);
    ui::testing::PumpThroughChain();
  }
  // Reads softkey captions from the left and stops at the first empty or "?" one, so the result is
  // the list of page names without the unused keys.
  static std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 6; ++i) {
      const std::string caption = CModalScript::SoftkeyCaption(i);
      if (caption.empty() || caption == "?") break;
      keys.push_back(caption);
    }
    return keys;
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    const INT_PTR result = RunArmBodyMeasurementsSheet(m_screen.GetWindow());
    // Names the step whose condition never came true. IsDone also catches a sheet that closed
    // before all the steps had run.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Counts over the whole life of the fixture, so a second Run in the same test adds to the counts
  // of the first.
  size_t Changes(int value) const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(value)) ++count;
    return count;
  }

  // Declared first, so the screen is built before the other members and destroyed after them.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  CPublishedMessages<CChange> m_changes;
};

TEST_F(ArmBodyDimensionsTest, PagesPerMachine) {
  const struct {
    const char* name;
    int machineType;
    bool eStick, vaBoom, mast, laser;
    std::vector<std::string> keys;
  } cases[] = {
      {"excavator", 25, false, false, true, false, {"Stick", "Boom", "Machine\nBody"}},
      {"VA boom", 25, false, true, true, false, {"Stick", "Boom", "VA Boom", "Machine\nBody"}},
      {"E-Stick", 37, true, false, true, false, {"E-Stick\nRetracted", "E-Stick\nExtended", "Boom", "Machine\nBody"}},
      {"no mast, laser catcher", 25, false, false, false, true, {"Stick", "Boom", "Machine\nBody", "Laser\nCatcher"}},
  };
  // Settings carry over from one case to the next, so each pass writes all five of them, including
  // those that go back to their plain value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_registry.SetMachineType(c.machineType);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasExtendableStick, c.eStick);
    WriteStoreInt("Machine.Application.Hex.VABoomType", c.vaBoom ? 1 : 0);
    WriteStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled", c.laser ? 1 : 0);
    m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, c.mast ? 1 : 0);
    std::vector<std::string> keys;
    bool depthAndSlope = false;
    Run({SheetUp("sheet", [&] {
      keys = Keys();
      // The body page is the last one unless a laser catcher page follows it. The VA boom case has
      // four names and gives index 3; the laser case also has four, but its body page is at index
      // 2.
      ShowPage(c.laser ? 2 : static_cast<int>(c.keys.size()) - 1);
      // The depth-and-slope body page has the mast-to-back edit 5515, the other 3477.
      depthAndSlope = Page()->GetDlgItem(5515) != nullptr;
      // Nothing was typed, so Escape just ends the modal loop and lets Run return. Keys and
      // controls have to be read before this, while the sheet is up.
      CModalScript::Key(VK_ESCAPE);
    })});
    EXPECT_EQ(keys, c.keys);
    // A mast location of 0 selects the depth-and-slope page, and the table writes 0 exactly when
    // mast is false.
    EXPECT_EQ(depthAndSlope, !c.mast);
  }
}

TEST_F(ArmBodyDimensionsTest, BodyDimensionsAreStoredAndAnnouncedOnceAndARefusedValueKeepsThePage) {
  std::string refused;
  const INT_PTR result = Run({
      SheetUp("sheet",
              [] {
                ShowPage(2);
                // Out of range, so Return brings up the error box instead of closing the sheet.
                // The later "still open" step can only run if the page stayed.
                Type(594, "200");
                CModalScript::Key(VK_RETURN);
              }),
      {"range box", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
       [&] {
         refused = CModalScript::FrontBox()->GetMessageText();
         CModalScript::Key(VK_RETURN);
       }},
      SheetUp("still open",
              [] {
                Type(594, "3.2");
                Type(611, "1.5");
                CModalScript::Paint();
                host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                       "/dialogs/excavator/machine_body_dimensions.png");
                CModalScript::Key(VK_RETURN);
              }),
  });
  EXPECT_EQ(result, IDOK);
  // A search that starts and matches at position 0 is a prefix test; the limits that follow in the
  // message are left open.
  EXPECT_EQ(refused.rfind("The machine width must be between ", 0), 0u) << refused;
  EXPECT_DOUBLE_EQ(ReadStoreDouble(std::string(kHex) + "MachineWidth"), 3.2);
  EXPECT_DOUBLE_EQ(ReadStoreDouble(std::string(kHex) + "BoomPivotHeight_BC"), 1.5);
  // Two dimensions changed on one page, yet a single message goes out. Neither of them has a
  // calibration reset, so change 31 must stay at zero.
  EXPECT_EQ(Changes(1), 1u);
  EXPECT_EQ(Changes(31), 0u);
}

TEST_F(ArmBodyDimensionsTest, AChangedLengthDiscardsTheCalibrationsMadeWithIt) {
  const CArmModuleObservations observations{{0.1, 2.0, 0.0}};
  // All three groups start with one observation, so the checks below show both what was discarded
  // and what was left alone.
  for (const char* prefix : {n7w3::kBoomPrefix, n7w3::kStickPrefix, n7w3::kBucketPrefix})
    n7w3::WriteObservations(prefix, observations, true, nullptr);
  const INT_PTR result = Run({
      SheetUp("stick page",
              [] {
                ui::testing::PumpThroughChain();
                CModalScript::Paint();
                host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                       "/dialogs/excavator/stick_dimensions.png");
                Type(575, "3.1");
                CModalScript::Key(VK_RETURN);
              }),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(ReadStoreDouble(std::string(kHex) + "StickLength_BG"), 3.1);
  EXPECT_TRUE(ReadArmModuleObservations(n7w3::kStickPrefix).empty());
  EXPECT_EQ(ReadArmModuleObservations(n7w3::kBoomPrefix).size(), 1u) << "the boom's calibration stays";
  EXPECT_EQ(ReadArmModuleObservations(n7w3::kBucketPrefix).size(), 1u);
  // The stick reset sends 31 and 1, and the page's own notifier sends another 1, which makes one
  // message of the first kind and two of the second.
  EXPECT_EQ(Changes(31), 1u);
  EXPECT_EQ(Changes(1), 2u) << "the reset's and the page's";

  // The sheet opens a second time with the stick calibration already gone. On the boom page the
  // reset hangs on the page, not on the edit, and it must not reach the bucket's group.
  Run({SheetUp("boom page", [] {
    ShowPage(1);
    Type(582, "5.2");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_TRUE(ReadArmModuleObservations(n7w3::kBoomPrefix).empty());
  EXPECT_EQ(ReadArmModuleObservations(n7w3::kBucketPrefix).size(), 1u);
}

TEST_F(ArmBodyDimensionsTest, TheDepthAndSlopeBodyPageClearsTheDefaultMeasureUp) {
  m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 0);
  m_registry.Set(ESection::eDimensions, D::LeftMeasureupDefault, true);
  // The right side has its default flag off and a real mast coordinate, so it stands for a side
  // that was measured.
  m_registry.Set(ESection::eDimensions, D::RightMeasureupDefault, false);
  GetSectionKey(ESection::eDimensions)->SetCoord(D::RightMeasureupMast, C3DCoord{1, 2, 3}, eLogNever);
  Run({SheetUp("sheet", [] {
    ShowPage(2);
    Type(594, "2.7");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_FALSE(ReadBool(ESection::eDimensions, D::LeftMeasureupDefault));
  EXPECT_TRUE(IsCoordInvalid(ReadCoord(ESection::eDimensions, D::LeftMeasureupMast)));
  EXPECT_EQ(ReadDouble(ESection::eDimensions, D::LeftMeasureupPitch), 0.0);
  EXPECT_EQ(ReadCoord(ESection::eDimensions, D::RightMeasureupMast), (C3DCoord{1, 2, 3})) << "a measured side stays";
  // The one message comes from the reset itself, since this body page has no other notifier.
  EXPECT_EQ(Changes(1), 1u);
}

TEST(EStickConsistencyTest, ExtendedAgainstRetractedPlusExtension) {
  EXPECT_TRUE(IsEStickConsistent(4.0, 5.5, 2.0));   // 0.917
  EXPECT_FALSE(IsEStickConsistent(4.0, 6.2, 2.0));  // 1.033
  EXPECT_TRUE(IsEStickConsistent(4.0, 6.0, 2.0));   // 1 itself
  EXPECT_TRUE(IsEStickConsistent(4.0, 5.4, 2.0));   // 0.9 itself
  // 5.3 / 6.0 is 0.883, just under the lower end.
  EXPECT_FALSE(IsEStickConsistent(4.0, 5.3, 2.0));
  EXPECT_TRUE(IsEStickConsistent(1e308, 6.2, 2.0)) << "a missing value passes";
}

TEST_F(ArmBodyDimensionsTest, TheBucketLinkageWizardHasTheThreePointPageOnlyForArmSensorTypeTwo) {
  // The pages are only built and counted here, so no script or modal loop is needed.
  m_registry.SetByte(ESection::eDimensions, D::ArmSensorType, 1);
  EXPECT_EQ(MakeBucketLinkagePages().size(), 4u);
  m_registry.SetByte(ESection::eDimensions, D::ArmSensorType, 2);
  EXPECT_EQ(MakeBucketLinkagePages().size(), 5u);
}

TEST_F(ArmBodyDimensionsTest, TheBucketLinkageWizardStoresItsLengthsWhenFinished) {
  // Type 1 leaves out page 1149, which is why the script below has no step for it.
  m_registry.SetByte(ESection::eDimensions, D::ArmSensorType, 1);
  using Wizard = UI::CWizardPage;
  const auto on = [](UINT dialogId, std::function<void()> act) {
    return CScriptStep{"page " + std::to_string(dialogId),
                       [dialogId] {
                         // Waiting for the exact dialog id ties each key press to its page; a test
                         // for just any visible page could send two presses to the same one.
                         Wizard* page = CModalScript::FrontPage<Wizard>();
                         return page && page->GetDialogId() == dialogId &&
                                ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
                       },
                       std::move(act)};
  };
  std::string caption;
  CModalScript script({
      on(1146, [] { CModalScript::Key(VK_RETURN); }),
      on(1030,
         [&] {
           // The caption is read while the wizard's window still exists; it comes from the
           // CSetCaption entry on this page.
           char text[128] = {};
           ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, text, sizeof text);
           caption = text;
           CWnd* page = CModalScript::FrontPage<Wizard>();
           page->GetDlgItem(587)->SetWindowText("1.6");
           page->GetDlgItem(588)->SetWindowText("0.45");
           CModalScript::Key(VK_RETURN);
         }),
      on(1148, [] { CModalScript::Key(VK_RETURN); }),
      on(1150, [] { CModalScript::Key(VK_RETURN); }),
  });
  const std::vector<std::unique_ptr<Wizard>> pages = MakeBucketLinkagePages();
  EXPECT_EQ(pages.front()->RunWizard(), Wizard::eWizardFinished);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_EQ(caption, "Bucket Linkage Measurements");
  EXPECT_DOUBLE_EQ(ReadStoreDouble(std::string(kHex) + "BucketLength_GJ_ForCalibrationBucket"), 1.6);
  EXPECT_DOUBLE_EQ(ReadStoreDouble(std::string(kHex) + "StickBucket_HG_ForCalibrationBucket"), 0.45);
  // Pages 1030 and 1148 each carry a notifier, but only the first had a value changed.
  EXPECT_EQ(Changes(1), 1u);
}

}  // namespace
}  // namespace excavator
