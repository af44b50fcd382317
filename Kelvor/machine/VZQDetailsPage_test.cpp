/*
 * Runs the page inside a property sheet and checks what OK writes to the settings store. The
 * fixture puts known metre values, and feet as the unit, into the shared store and restores the
 * former values afterwards. Show opens the sheet, runs the test's step from within the modal loop
 * and applies the page; the stored values and the store's revision then tell what was written.
 */
#include "Kelvor/machine/VZQDetailsPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"

namespace {

using ui::testing::ControlText;
using ui::testing::MakeControl;

constexpr UINT kCaption = 20306;
constexpr const char* kLeft = "Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition";
constexpr const char* kRight = "Machine.Dimensions.KWOBL.BrackentideVZQRightPosition";
constexpr const char* kRams = "Machine.Dimensions.KWOBL.DistanceBetweenLiftRams";
constexpr int kInternationalFeet = 2;

// The template has the fourth row too, at y 64, since the page looks its controls up and hides
// them.
host::CDialogTemplate PageTemplate() {
  std::vector<host::CDialogControl> controls = {
      MakeControl("button", CVZQDetailsPage::kGroup, 4, 4, 240, 100, "Antenna Details", BS_GROUPBOX),
      MakeControl("static", CVZQDetailsPage::kInformation, 10, 84, 230, 16, "", 0)};
  for (int row = 0; row < 4; ++row) {
    const int y = 16 + row * 16;
    controls.push_back(
        MakeControl("static", static_cast<int>(CVZQDetailsPage::kLabels[row]), 10, y + 2, 130, 10, "", 0));
    controls.push_back(MakeControl("edit", static_cast<int>(CVZQDetailsPage::kEdits[row]), 144, y, 60, 12, "",
                                   WS_TABSTOP | WS_BORDER));
    controls.push_back(
        MakeControl("static", static_cast<int>(CVZQDetailsPage::kUnits[row]), 208, y + 2, 30, 10, "", 0));
  }
  return ui::testing::MakePageTemplate(CVZQDetailsPage::kTemplate, 250, 110, "VZQ", std::move(controls));
}

class VZQDetailsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousModule = host::GetCurrentResourceModule();
    // The page is created from the current resource module, so a module with its template and the
    // sheet's caption has to be in force before a page is shown.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{kCaption, "Details"}}, {PageTemplate()}));
    store::CAppSettings& settings = store::GetAppSettings();
    m_units.Initialise(settings, "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    m_previousUnits = m_units.GetValue();
    for (const char* name : {kLeft, kRight, kRams}) {
      store::CKeyID<double> key;
      key.Initialise(settings, name, store::MakeKeyAttributes(0, 0, 64.255, 0, 64.255));
      // Read before the test's own values go in. TearDown takes them by position, so the order
      // here has to stay left, right, rams.
      m_previous.push_back(key.GetValue());
    }
    Set(kLeft, 1.2345);
    Set(kRight, 0.7777);
    Set(kRams, 2.5);
    m_units.SetValue(kInternationalFeet, nullptr);
  }
  void TearDown() override {
    m_units.SetValue(m_previousUnits, nullptr);
    Set(kLeft, m_previous[0]);
    Set(kRight, m_previous[1]);
    Set(kRams, m_previous[2]);
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // ASSERT_TRUE returns from Set alone, so after a missing key the calling test goes on with its
  // failure recorded.
  static void Set(const char* name, double value) {
    store::CKeyID<double> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), name));
    key.SetValue(value, nullptr);
  }
  static double Get(const char* name) {
    store::CKeyID<double> key;
    return key.Find(store::GetAppSettings(), name) ? key.GetValue() : -1;
  }
  // Shows the page in its sheet; the step runs with it up, then OK applies it.
  void Show(CVZQDetailsPage& page, const std::function<void()>& step) {
    CQM_SoftkeyPropertySheet sheet(kCaption, nullptr);
    sheet.AddPage(&page);
    // DoModal does not return while the sheet is up, so the step is handed over beforehand and run
    // from inside the modal loop.
    ui::testing::CInsideModalLoop inside([&] {
      step();
      sheet.OnOK();
      // OnOK may already have closed the sheet; if it has not, this ends the loop, which would
      // otherwise keep the test waiting.
      if (sheet.m_hWnd) sheet.EndDialog(IDOK);
    });
    sheet.DoModal();
    // Without this, a sheet that did not open would skip the checks in the step and the test could
    // still pass.
    EXPECT_TRUE(inside.HasRun());
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previousModule;
  store::CKeyID<int> m_units;
  int m_previousUnits = 1;
  std::vector<double> m_previous;
};

TEST_F(VZQDetailsPageTest, InFeetOnlyTheValuesTheOperatorChangedAreWrittenBackInMetres) {
  // The registry goes first: the page asks for the machine type when it is set up.
  CMachineTestRegistry registry(eDozer);
  CVZQDetailsPage page(nullptr);
  const LONG before = store::GetAppSettings().GetRevision();
  Show(page, [&] {
    EXPECT_TRUE(page.IsSetUp());
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kLabels[0]), "Left position at time of measureup:");
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kLabels[1]), "Right position at time of measureup:");
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kLabels[2]), "Distance between lift rams:");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(ControlText(page, CVZQDetailsPage::kUnits[row]), "ft") << row;
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page.m_hWnd, CVZQDetailsPage::kLabels[3])));
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kEdits[0]), "4.05");  // 1.2345 m
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page.m_hWnd, CVZQDetailsPage::kEdits[3])));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page.m_hWnd, CVZQDetailsPage::kUnits[3])));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, CVZQDetailsPage::kEdits[0])));
    ::SetDlgItemText(page.m_hWnd, CVZQDetailsPage::kEdits[2], "10.00");
  });
  EXPECT_DOUBLE_EQ(Get(kLeft), 1.2345);  // shown as 4.05 ft and left alone: not 1.23444
  EXPECT_DOUBLE_EQ(Get(kRight), 0.7777);
  // 10 ft times 0.3048.
  EXPECT_NEAR(Get(kRams), 3.048, 1e-9);
  // One step of the revision means one write: the rams, and neither of the two untouched
  // positions.
  EXPECT_EQ(store::GetAppSettings().GetRevision(), before + 1);
}

TEST_F(VZQDetailsPageTest, OnAKWOBLTTTMachineNothingCanBeChanged) {
  CMachineTestRegistry registry(eKWOBLTTT);
  CVZQDetailsPage page(nullptr);
  const LONG before = store::GetAppSettings().GetRevision();
  Show(page, [&] {
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kGroup), "Brackentide VZQ");
    EXPECT_EQ(ControlText(page, CVZQDetailsPage::kInformation),
              "Brackentide's Vaskelon must be used to enter these dimensions.");
    for (UINT id : CVZQDetailsPage::kEdits) {
      const HWND edit = ::GetDlgItem(page.m_hWnd, static_cast<int>(id));
      EXPECT_FALSE(::IsWindowEnabled(edit));
      EXPECT_TRUE(::GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
    }
    // The sheet is painted and its messages are handled first, so that the picture compared is the
    // finished one.
    page.GetSheet()->UpdateWindow();
    host::PumpMessages();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/machine/vzq_details_kwobl_800x480.png");
    ::SetDlgItemText(page.m_hWnd, CVZQDetailsPage::kEdits[0], "9.99");  // even so
  });
  // The text was changed although the edit is disabled, and OK still leaves both the value and the
  // revision as they were.
  EXPECT_DOUBLE_EQ(Get(kLeft), 1.2345);
  EXPECT_EQ(store::GetAppSettings().GetRevision(), before);
}

}  // namespace
