// The excavator's machine dimensions list: its items per machine, the body-vector item's text,
// and OK running the selected screen while the list stays open.

#include "Kelvor/dialogs/excavator/MachineDimensionsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Only a description containing "Mode: " is kept in the item. "3D ZWJ" has none, so it is dropped
// altogether and not put in front of the fixed text.
TEST(MachineDimensionsTextTest, BodyVectorItemTakesTheModeOutOfTheDescription) {
  EXPECT_EQ(MakeBodyVectorItemText("Mode: 3D GPS\nSingle Antenna"),
            "3D GPS - Single Antenna - Body Vector Measurements");
  EXPECT_EQ(MakeBodyVectorItemText("3D ZWJ"), "Body Vector Measurements");
  EXPECT_EQ(MakeBodyVectorItemText(""), "Body Vector Measurements");
}

class MachineDimensionsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Items(CMachineDimensionsDialog* dialog) {
    std::vector<std::string> items;
    CListBox& list = dialog->GetList();
    for (int i = 0; i < list.GetCount(); ++i) {
      char text[256] = {};
      list.SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static CMachineDimensionsDialog* Front() { return CModalScript::FrontPage<CMachineDimensionsDialog>(); }
  // A single step is enough for a whole test, because the runner put in place returns at once and
  // the list stays in front between the keys.
  static CScriptStep Up(std::function<void()> act) {
    return {"the list is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
};

TEST_F(MachineDimensionsTest, ItemsPerMachineAndOkRunsTheSelectedScreen) {
  // Location 0 hides the body vector only on a machine of the excavator family, so the two rows
  // expected below also depend on the machine set up by the registry member.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, 0);
  std::vector<UINT> ran;
  std::vector<std::string> items;
  CModalScript script({
      Up([&] {
        items = Items(Front());
        // The first row is selected when the list opens, so one Down reaches the bucket linkage.
        CModalScript::Key(VK_DOWN);
        CModalScript::Key(VK_RETURN);
        // Enter only runs the screen, so Esc is needed to end DoModal.
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  CMachineDimensionsDialog dialog(m_screen.GetWindow());
  // Put in place before DoModal, so that Enter records the id and does not open a real wizard with
  // a modal loop of its own.
  dialog.SetRunner([&](UINT item, CWnd*) {
    ran.push_back(item);
    return IDOK;
  });
  // IDCANCEL comes from the Esc; the runner's IDOK does not become the list's result.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_EQ(items, (std::vector<std::string>{"Arm/Body Measurements", "Bucket Linkage Measurements"}))
      << "no mast, no body vector";
  // The recorded id is the row's item data. With the body vector left out this row has index 1, so
  // an id taken from the position would differ.
  EXPECT_EQ(ran, (std::vector<UINT>{eBucketLinkage}));
}

TEST_F(MachineDimensionsTest, WithAMastTheBodyVectorComesFirst) {
  // Any location other than 0 adds the body vector, here as the first of three rows.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, 1);
  std::vector<UINT> ran;
  CModalScript script({
      Up([&] {
        EXPECT_EQ(Items(Front()).size(), 3u);
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/excavator/machine_dimensions.png");
        // No Down this time: the body vector is the first row and therefore already selected.
        CModalScript::Key(VK_RETURN);
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  CMachineDimensionsDialog dialog(m_screen.GetWindow());
  dialog.SetRunner([&](UINT item, CWnd*) {
    ran.push_back(item);
    return IDOK;
  });
  dialog.DoModal();
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_EQ(ran, (std::vector<UINT>{eBodyVector}));
}

}  // namespace
}  // namespace excavator
