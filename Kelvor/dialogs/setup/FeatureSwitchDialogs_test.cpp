// The feature switches headless: production reporting opens on its stored state, stores and
// announces only a change and asks before Esc drops one; the store-key switches store the chosen
// value with their two announcements, and a value that is neither opens with nothing chosen.

#include "Kelvor/dialogs/setup/FeatureSwitchDialogs.h"

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace setup {
namespace {

using testing::CModalScript;
using ui::testing::BoxTitled;

class FeatureSwitchDialogsTest : public testing::CSetupDialogTest {
 protected:
  static bool Reporting() {
    return GetRegistry()->GetProductionRegKey()->GetBool(regid::Production::ProductionReportingStatus);
  }
  // The dialog's own announcements: the store may announce a change of its guidance keys (18)
  // itself before them.
  std::vector<int> SwitchChanges() {
    std::vector<int> seen = Changes();
    if (seen.size() == 3 && seen[0] == 18) seen.erase(seen.begin());
    return seen;
  }
  static void SetReporting(bool on) {
    GetRegistry()->GetProductionRegKey()->SetBool(regid::Production::ProductionReportingStatus, on, eLogNever);
  }
};

TEST_F(FeatureSwitchDialogsTest, ProductionReportingStoresAndAnnouncesOnlyAChange) {
  using Dialog = CProductionReportingDialog;
  const struct {
    bool stored;
    BYTE move;  // VK_UP, VK_DOWN or 0
    bool after;
    std::vector<int> changes;
  } cases[] = {{true, 0, true, {}}, {true, VK_DOWN, false, {Dialog::kChange}}, {false, VK_UP, true, {Dialog::kChange}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SetReporting(c.stored);
    Changes();
    Dialog dialog(nullptr);
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            EXPECT_EQ(d.GetList().GetCurSel(), c.stored ? 0 : 1);
                            if (c.move) KeyOn(d.GetList(), c.move);
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
    EXPECT_EQ(Reporting(), c.after);
    EXPECT_EQ(Changes(), c.changes);
  }
  // Esc after a change asks; OK there closes without storing.
  SetReporting(false);
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [](Dialog& d) {
                          KeyOn(d.GetList(), VK_UP);
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}),
            IDCANCEL);
  EXPECT_FALSE(Reporting());
  EXPECT_TRUE(Changes().empty());
}

// What the production reporting dialog offers and says, and the change it announces.
TEST_F(FeatureSwitchDialogsTest, ProductionReportingOffersYesAndNo) {
  using Dialog = CProductionReportingDialog;
  EXPECT_EQ(Dialog::kChange, 49);
  SetReporting(true);
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [](Dialog& d) {
                          ASSERT_EQ(d.GetList().GetCount(), 2);
                          CString text;
                          d.GetList().GetText(0, text);
                          EXPECT_EQ(std::string(text), "Yes");
                          d.GetList().GetText(1, text);
                          EXPECT_EQ(std::string(text), "No");
                          EXPECT_EQ(ui::testing::ControlText(d.m_hWnd, 4059),
                                    "Production Reporting continuously records Machine Status and Map Recording data "
                                    "onto the data card for processing by the office.");
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  EXPECT_TRUE(Changes().empty()) << "Esc without a change asks nothing and stores nothing";
}

TEST_F(FeatureSwitchDialogsTest, StoreKeySwitchesStoreTheChoiceWithTheirAnnouncements) {
  using CabRotationSupportDialog::CCabRotationSupportDialog;
  using LaserCatcherSupportDialog::CLaserCatcherSupportDialog;
  // Laser catcher from "No" to "Yes": the key becomes 1, then changes 71 and 18.
  WriteStoreInt(LaserCatcherSupportDialog::kKey, 0);
  Changes();
  {
    CLaserCatcherSupportDialog dialog;
    EXPECT_EQ(Run<CStoreKeySwitchDialog>(dialog,
                                         [](CStoreKeySwitchDialog& d) {
                                           EXPECT_EQ(d.GetList().GetListBox().GetCurSel(), 1);
                                           KeyOn(d.GetList().GetListBox(), VK_UP);
                                           CModalScript::Key(VK_RETURN);
                                         }),
              IDOK);
  }
  EXPECT_EQ(ReadStoreInt(LaserCatcherSupportDialog::kKey), 1);
  EXPECT_EQ(SwitchChanges(), (std::vector<int>{LaserCatcherSupportDialog::kChange, 18}));

  // Cab rotation: its own caption; a value that is neither opens with nothing chosen, and OK
  // then stores nothing.
  WriteStoreInt(CabRotationSupportDialog::kKey, 7);
  Changes();
  {
    CCabRotationSupportDialog dialog;
    std::string caption, group;
    EXPECT_EQ(Run<CStoreKeySwitchDialog>(dialog,
                                         [&](CStoreKeySwitchDialog& d) {
                                           EXPECT_EQ(d.GetList().GetListBox().GetCurSel(), -1);
                                           char text[64] = {};
                                           ::GetWindowText(d.GetDialogSheet().m_hWnd, text, sizeof text);
                                           caption = text;
                                           group = ui::testing::ControlText(d.m_hWnd, CStoreKeySwitchDialog::kGroup);
                                           CModalScript::Key(VK_RETURN);
                                         }),
              IDOK);
    EXPECT_EQ(caption, "Cab Rotation");
    EXPECT_EQ(group, "Cab Rotation");
  }
  EXPECT_EQ(ReadStoreInt(CabRotationSupportDialog::kKey), 7);
  EXPECT_TRUE(Changes().empty());
  // And from "Yes" to "No": 0, then 73 and 18.
  WriteStoreInt(CabRotationSupportDialog::kKey, 1);
  Changes();
  CCabRotationSupportDialog dialog;
  EXPECT_EQ(Run<CStoreKeySwitchDialog>(dialog,
                                       [](CStoreKeySwitchDialog& d) {
                                         KeyOn(d.GetList().GetListBox(), VK_DOWN);
                                         CModalScript::Key(VK_RETURN);
                                       }),
            IDOK);
  EXPECT_EQ(ReadStoreInt(CabRotationSupportDialog::kKey), 0);
  EXPECT_EQ(SwitchChanges(), (std::vector<int>{CabRotationSupportDialog::kChange, 18}));
}

}  // namespace
}  // namespace setup
