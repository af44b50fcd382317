// The operator configuration dialog headless: the tree the option table gives (options the
// machine does not offer left out, their children moved up), the keys on one option and on a
// branch, and Esc asking only after a change. Then the program's own table, pictured.

#include "Kelvor/dialogs/setup/OptionsConfigDialog.h"

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "host/testing/ScreenReference.h"

namespace setup {
namespace {

using testing::CModalScript;
using ui::testing::BoxTitled;
using Dialog = COptionsConfigDialog;

SOperatorOptionRecord Record(int id, int level, int text) {
  SOperatorOptionRecord r;
  r.m_nId = id;
  r.m_bLevel = static_cast<BYTE>(level);
  r.m_nTextId = text;
  return r;
}

class OptionsConfigDialogTest : public testing::CSetupDialogTest {
 protected:
  OptionsConfigDialogTest() {
    m_flags.assign(kOperatorOptionCount, 0);
    m_defaults.assign(kOperatorOptionCount, 0);
    m_flags[1] = 0x01;
    m_flags[4] = 0x03;  // on, and following the machine default
    m_defaults[2] = 0x01;
  }
  // The children's option ids of an item (the root's with null), in tree order.
  static std::vector<int> Children(Dialog& d, HTREEITEM item) {
    std::vector<int> ids;
    CTreeCtrl& tree = d.GetTree();
    for (HTREEITEM child = item ? tree.GetChildItem(item) : tree.GetRootItem(); child;
         child = tree.GetNextSiblingItem(child))
      ids.push_back(static_cast<int>(tree.GetItemData(child)));
    return ids;
  }
  static int Image(Dialog& d, int id) {
    int image = -1, selected = -1;
    d.GetTree().GetItemImage(d.FindItem(id), image, selected);
    return image * 10 + selected;
  }
  static void Select(Dialog& d, int id) { d.GetTree().SelectItem(d.FindItem(id)); }

  // Group 1 holds 2, which holds 4 (the not-offered 3 between them moves 4 up to 2); 148 is never
  // shown; 192 only on excavators and backhoe loaders; 5 is a second group.
  std::vector<SOperatorOptionRecord> m_records{Record(1, 0, 2301),  Record(2, 1, 3054),   Record(3, 1, 0),
                                               Record(4, 2, 1103),  Record(148, 1, 3046), Record(192, 0, 3047),
                                               Record(5, 0, 20082), Record(229, 0, 0)};
  std::vector<BYTE> m_flags, m_defaults;
};

TEST_F(OptionsConfigDialogTest, TheTreeShowsTheOfferedOptionsWithTheirMarks) {
  for (int machine : {23, 25}) {
    SCOPED_TRACE(machine);
    Dialog dialog(nullptr, &m_flags, m_defaults, m_records, machine);
    EXPECT_EQ(Run<Dialog>(
                  dialog,
                  [&](Dialog& d) {
                    const std::vector<int> roots = machine == 25 ? std::vector<int>{1, 192, 5} : std::vector<int>{1, 5};
                    EXPECT_EQ(Children(d, nullptr), roots);
                    EXPECT_EQ(Children(d, d.FindItem(1)), std::vector<int>{2});
                    EXPECT_EQ(Children(d, d.FindItem(2)), std::vector<int>{4});
                    EXPECT_EQ(d.FindItem(148), nullptr);
                    EXPECT_EQ(std::string(d.GetTree().GetItemText(d.FindItem(2))), "Set\nRight");
                    EXPECT_EQ(Image(d, 1), 23);
                    EXPECT_EQ(Image(d, 2), 1);
                    EXPECT_EQ(Image(d, 4), 23);
                    EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Disable\nAll");
                    EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Default");
                    CModalScript::Key(VK_RETURN);
                  }),
              IDOK);
  }
}

TEST_F(OptionsConfigDialogTest, KeysSetOneOptionOrAWholeBranch) {
  Dialog dialog(nullptr, &m_flags, m_defaults, m_records, 23);
  EXPECT_EQ(
      Run<Dialog>(dialog,
                  [&](Dialog& d) {
                    // Disable all on the top group: every option below it at any depth, the
                    // default-following mark cleared; the other group untouched.
                    m_flags[5] = 0x01;
                    Select(d, 1);
                    CModalScript::Key(VK_F2);
                    EXPECT_EQ(m_flags[1], 0);
                    EXPECT_EQ(m_flags[2], 0);
                    EXPECT_EQ(m_flags[4], 0);
                    EXPECT_EQ(m_flags[5], 1);
                    EXPECT_EQ(Image(d, 4), 1);
                    CModalScript::Key(VK_F3);  // enable all
                    EXPECT_EQ(std::vector<BYTE>({m_flags[1], m_flags[2], m_flags[4]}), std::vector<BYTE>({1, 1, 1}));
                    EXPECT_EQ(Image(d, 4), 23);
                    CModalScript::Key(VK_F4);  // default all: only 2 is on by default
                    EXPECT_EQ(std::vector<BYTE>({m_flags[1], m_flags[2], m_flags[4]}), std::vector<BYTE>({0, 1, 0}));
                    // One option alone: the toggle, then its default.
                    Select(d, 4);
                    m_flags[4] = 0x02;
                    CModalScript::Key(VK_F1);
                    EXPECT_EQ(m_flags[4], 0x01);
                    m_flags[4] |= 0x04;  // other bits stay
                    CModalScript::Key(VK_F5);
                    EXPECT_EQ(m_flags[4], 0x04);
                    EXPECT_EQ(m_flags[2], 1);
                    CModalScript::Key(VK_RETURN);
                  }),
      IDOK);
}

// A default takes only bit 0 from the defaults: the default-following mark (bit 1), which a
// toggle, an enable or a disable clears, stays as it was, for one option and for a branch.
TEST_F(OptionsConfigDialogTest, ADefaultKeepsTheOtherBits) {
  Dialog dialog(nullptr, &m_flags, m_defaults, m_records, 23);
  EXPECT_EQ(
      Run<Dialog>(
          dialog,
          [&](Dialog& d) {
            Select(d, 4);
            CModalScript::Key(VK_F5);  // 4 is off by default
            EXPECT_EQ(m_flags[4], 0x02);
            m_flags[1] = 0x03;
            m_flags[2] = 0x02;
            Select(d, 1);
            CModalScript::Key(VK_F4);  // only 2 is on by default
            EXPECT_EQ(std::vector<BYTE>({m_flags[1], m_flags[2], m_flags[4]}), std::vector<BYTE>({0x02, 0x03, 0x02}));
            CModalScript::Key(VK_RETURN);
          }),
      IDOK);
}

TEST_F(OptionsConfigDialogTest, EscAsksOnlyAfterAChangeAndTheQuestionCanKeepTheDialog) {
  {
    Dialog dialog(nullptr, &m_flags, m_defaults, m_records, 23);
    EXPECT_EQ(Run<Dialog>(dialog, [](Dialog&) { CModalScript::Key(VK_ESCAPE); }), IDCANCEL);
  }
  bool kept = false;
  Dialog dialog(nullptr, &m_flags, m_defaults, m_records, 23);
  EXPECT_EQ(
      Run<Dialog>(dialog,
                  [&](Dialog& d) {
                    Select(d, 5);
                    CModalScript::Key(VK_F1);  // the toggle
                    CModalScript::Key(VK_ESCAPE);
                  },
                  {BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }),
                   {"kept", [&] { return !kept && CModalScript::FrontPage<Dialog>() && !CModalScript::FrontBox(); },
                    [&] {
                      kept = true;
                      CModalScript::Key(VK_ESCAPE);
                    }},
                   BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}),
      IDCANCEL);
  EXPECT_TRUE(kept);
}

TEST_F(OptionsConfigDialogTest, TheProgramsTablePictured) {
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = 23;
  COperatorOptions options(machine);
  std::vector<BYTE> flags = options.GetFlags(), defaults;
  options.SetDefaults(&defaults);
  Dialog dialog(nullptr, &flags, defaults, options.GetRecords(), 23);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          HTREEITEM first = d.GetTree().GetRootItem();
                          ASSERT_NE(first, nullptr);
                          d.GetTree().Expand(first, TVE_EXPAND);
                          ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                 "/kelvor/dialogs/options_config_tree.png");
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
}

}  // namespace
}  // namespace setup
