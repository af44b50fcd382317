// The mode favourites headless by keys over a test registry: without favourite support every mode
// is ticked and nothing is stored, a blob of another format is ignored, excluding every mode is
// refused, the current mode is always listed, and an accepted list is stored with its tag.
#include "Kelvor/dialogs/tools/ModeFavouritesDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/SharedOperations.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/RegistryBlob.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace tools {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CListed = std::vector<std::pair<int, bool>>;

// Null while no dialog of this type is in front, so Up tests it before any step uses it.
CModeFavoritesDialogImpl* Front() { return CModalScript::FrontPage<CModeFavoritesDialogImpl>(); }
// Holds a step back until the sheet is visible and no message box covers it, so that its keys
// reach the dialog.
bool Up() { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd) && !CModalScript::FrontBox(); }
// Counts root items from 0 in tree order; the index is a position, not a mode number.
void Select(int index) {
  CTreeCtrl& tree = Front()->GetTree();
  HTREEITEM item = tree.GetRootItem();
  for (int i = 0; i < index && item; ++i) item = tree.GetNextSiblingItem(item);
  tree.SelectItem(item);
}
// Toggles the items given, then presses the key.
CScriptStep Toggle(std::vector<int> items, BYTE then, CListed* seen = nullptr) {
  // The step runs later, inside the modal loop, so the items and the key are captured by value.
  // The list behind seen must outlive the run.
  return {"the modes", Up, [items, then, seen] {
            for (int index : items) {
              Select(index);
              CModalScript::Key(VK_F1);
            }
            // Read before the closing key, while the tree still exists.
            if (seen) *seen = Front()->GetListed();
            CModalScript::Key(then);
          }};
}

class ModeFavouritesDialogTest : public ::testing::Test {
 protected:
  // Modes 10 and 11 available, 3 the machine's own, 20 the current one (not available).
  static SModeFavouritesFacts Facts() {
    // The four modes differ, so each position in the tree shows which source the entry came from:
    // 10 and 11 at 0 and 1, then 3 at 2 and 20 at 3.
    SModeFavouritesFacts facts;
    facts.m_available = {10, 11};
    facts.m_nMachineSystemType = 3;
    facts.m_nCurrent = 20;
    facts.m_name = [](int mode) { return "Mode " + std::to_string(mode); };
    return facts;
  }
  // Writes the blob directly, bypassing the saving code, so a test can store any tag. The first
  // word is the tag and the rest are excluded modes.
  static void Store(const std::vector<uint32_t>& words) {
    // Each word goes in low byte first: 10 becomes the bytes 10, 0, 0, 0.
    std::vector<BYTE> bytes;
    for (uint32_t word : words)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(word >> shift));
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
    GetSectionKey(ESection::eCommonApplication)->SetBlob(regid::CommonApplication::FavouriteModeList, blob, eLogNever);
  }
  // Gives the raw bytes, so that a test can tell an untouched blob from a rewritten one. No data
  // gives an empty vector.
  static std::vector<BYTE> Stored() {
    const CRegistryBlob blob =
        GetSectionKey(ESection::eCommonApplication)->GetBlob(regid::CommonApplication::FavouriteModeList);
    return blob.GetData() ? std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize()) : std::vector<BYTE>();
  }
  static void Support(bool on) {
    WriteBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods, on, eLogNever);
  }
  int Run(std::vector<CScriptStep> steps, int* chosen) {
    // The script has to exist before the dialog opens, because RunModeFavourites does not return
    // until the dialog is closed.
    CModalScript script(std::move(steps));
    const int result = RunModeFavourites(Facts, chosen);
    // Catches steps that were never reached and names the one that waited.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
};

TEST_F(ModeFavouritesDialogTest, WithoutSupportOrWithAnotherFormatEveryModeIsTicked) {
  // Both stored lists exclude mode 10, so a ticked 10 in the result proves that the list was
  // ignored.
  struct Case {
    const char* m_pszName;
    bool m_bSupported;
    std::vector<uint32_t> m_stored;
  } cases[] = {
      {"support clear", false, {kModeFavouritesTag, 10}},
      {"another tag", true, {27, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    Support(c.m_bSupported);
    Store(c.m_stored);
    // Taken after Store, as the reference for the bytes that must survive the run.
    const std::vector<BYTE> before = Stored();
    CListed seen;
    int chosen = 0;
    EXPECT_EQ(Run({Toggle({}, VK_RETURN, &seen)}, &chosen), IDOK);
    // The current mode is listed last although the machine does not offer it, and chosen.
    EXPECT_EQ(seen, (CListed{{10, true}, {11, true}, {3, true}, {20, true}}));
    EXPECT_EQ(chosen, 20);
    // Only the unsupported case demands identical bytes; in the other one the accepted dialog may
    // save its own list.
    if (!c.m_bSupported) {
      EXPECT_EQ(Stored(), before);
    }
  }
}

TEST_F(ModeFavouritesDialogTest, AnAcceptedListIsStoredWithItsTagAndTheTickedCurrentItemIsChosen) {
  Support(true);
  Store({kModeFavouritesTag, 11});
  // Mode 11 starts excluded, so the run covers a change in both directions: 10 becomes excluded
  // and 11 is allowed again.
  CListed seen;
  int chosen = 0;
  EXPECT_EQ(Run({{"the modes", Up,
                  [&] {
                    seen = Front()->GetListed();
                    int runs = 0;
                    // The condition turns true on its fourth evaluation, which lets the pump go
                    // round a few times before the picture is taken.
                    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
                    CModalScript::Paint();
                    host::testing::ExpectScreenMatchesFileWithin(
                        std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tools/mode_favourites.png", 0);
                    // The toggles follow the picture and the reading of the list, which therefore
                    // both show the state as loaded.
                    Select(0);
                    CModalScript::Key(VK_F1);  // 10 off
                    Select(1);
                    CModalScript::Key(VK_F1);  // 11 on
                    // Position 2 is mode 3, which is ticked, so OK must choose it in place of the
                    // current mode 20.
                    Select(2);
                    CModalScript::Key(VK_RETURN);
                  }}},
                &chosen),
            IDOK);
  EXPECT_EQ(seen, (CListed{{10, true}, {11, false}, {3, true}, {20, true}}));
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(LoadModeFavourites(), (std::vector<uint32_t>{10}));
  // Two words of four bytes: the tag and the single excluded mode 10.
  EXPECT_EQ(Stored().size(), 8u);
}

TEST_F(ModeFavouritesDialogTest, ExcludingEveryModeIsRefusedAndEscKeepsTheStoredList) {
  Support(true);
  Store({kModeFavouritesTag, 11});
  const std::vector<BYTE> before = Stored();
  bool refused = false, asked = false;
  int chosen = 0;
  // Mode 11 is already excluded by the stored list, so toggling positions 0, 2 and 3 leaves all
  // four unticked and OK is refused.
  EXPECT_EQ(Run({Toggle({0, 2, 3}, VK_RETURN),
                 {"the refusal", [] { return CModalScript::IsBoxUp(" "); },
                  [&] {
                    // The flag orders the later steps: they wait for it, so the refusal box cannot
                    // be taken for the abandon question.
                    refused = true;
                    CModalScript::Key(VK_RETURN);
                  }},
                 {"still the modes", [&] { return refused && Up(); }, [] { CModalScript::Key(VK_ESCAPE); }},
                 {"the abandon question", [&] { return refused && CModalScript::IsBoxUp(" "); },
                  [&] {
                    asked = true;
                    // Confirms the question, which drops the toggles and ends the dialog with
                    // IDCANCEL.
                    CModalScript::Key(VK_RETURN);
                  }}},
                &chosen),
            IDCANCEL);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(asked);
  // The destructor saves after Esc too, so equal bytes show that the refused OK did not reach the
  // excluded list.
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(LoadModeFavourites(), (std::vector<uint32_t>{11}));
}

}  // namespace
}  // namespace tools
