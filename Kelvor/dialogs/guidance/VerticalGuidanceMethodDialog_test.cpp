// The vertical guidance method dialog headless: the methods or combinations offered on a 3D
// machine without lift sensors, on a 2D blade machine and on an excavator; the ticks of the
// selection variant, OK on an unticked caret, OK without any tick, Esc after a tick; the blade
// focus the chosen sources call for.

#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CVerticalGuidanceMethodDialog;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// One-letter forms of the source codes keep the tables below readable: N is 0, S 1, G 2, L 3 and T
// 4. A triple such as {9, L, L} therefore means method 9 with source 3 on both sides. The order of
// the numbers matters too, because the combination rows are listed in ascending order of method,
// left and right.
constexpr int N = eSourceNone, S = eSourceCrossSlope, G = eSource3D, L = eSourceLaser, T = eSourceSonic;

// Looks the dialog up afresh on each call. The result can be null, for instance before the dialog
// has opened, so the step conditions test it before use.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

using CChangeRecorder = CPublishedMessages<CChange>;

// Shared set-up for the dialog tests: a fake machine decides which presentation the dialog picks,
// and scripted key presses drive the dialog while it is modal. A test first sets the machine
// fields, then constructs the dialog, because the constructor already settles the presentation.
class VerticalGuidanceMethodDialogTest : public ::testing::Test {
 protected:
  // The list options and the switched-off combinations live outside the fixture, so they outlast a
  // single test. The earlier options are kept for TearDown and the switched-off set is emptied, or
  // the ticks left by one test would change the rows of the next.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    m_previousOptions = SetConfigListOptions({[](int) { return true; }, [](int) { return false; }});
    CSensorComboList::SwitchedOff().clear();
  }
  // GoogleTest runs this after a failed assertion in the test body as well, so the shared options
  // and ticks are put back in that case too. It restores the options saved by SetUp, whatever the
  // test has installed in the meantime.
  void TearDown() override {
    SetConfigListOptions(m_previousOptions);
    CSensorComboList::SwitchedOff().clear();
  }

  // DoModal does not return until the dialog closes, so everything to be done meanwhile is handed
  // over beforehand as steps. The last step must lead to the dialog closing. The caller owns the
  // dialog object, which is why its getters can still be read after this returns.
  INT_PTR Run(Dialog& dialog, std::vector<CScriptStep> steps) {
    return testing::RunScripted([&] { return dialog.DoModal(); }, std::move(steps));
  }
  // Waits for the sheet's window to be visible as well as for the page to exist, so that the
  // action's key presses and list calls meet a dialog that is really on screen.
  static CScriptStep Up(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  // Waits for a message box and answers it with one key: VK_RETURN accepts, VK_ESCAPE declines.
  // The key is captured by value because the step runs after this function has returned.
  static CScriptStep Asked(BYTE answer) {
    return {"asked", [] { return CModalScript::IsBoxUp(" "); }, [answer] { CModalScript::Key(answer); }};
  }
  // Requires that no box lies over the dialog. Without that half of the condition the next key
  // could go to a box that is still closing instead of to the dialog.
  static CScriptStep StillOpen(std::function<void()> act) {
    return {"still open", [] { return Front() != nullptr && !CModalScript::FrontBox(); }, std::move(act)};
  }

  // A blade machine guided by lift sensors: the combinations it offers.
  void MakeBladeMachine(std::vector<SSensorTriple> offered, bool favourites) {
    // No 3D system, machine type 24 and mast sensor type 0 together select the combination list.
    // Call this before constructing the dialog, which reads these values in its constructor.
    m_machine.m_b3DSystem = false;
    m_machine.m_nMachineType = 24;
    m_machine.m_nMastSensorType = 0;
    m_offered = std::move(offered);
    WriteBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods, favourites, eLogNever);
  }
  // The all-options flag is off here, so the selection variant depends on option 211 alone, the
  // dialog's kSelectionOption. Passing false gives the plain combination list on the same machine.
  SMethodDialogOptions Options(bool selectionOption) const {
    return {[] { return false; }, [selectionOption](int option) { return selectionOption && option == 211; },
            [](int) { return 0u; }};
  }
  // The returned list asks for the machine through a callback that holds this fixture, so it sees
  // the current m_offered and must not outlive the test. The first offered triple doubles as the
  // machine's current one; with nothing offered the method and both sources are 0.
  CSensorComboList MakeCombos() {
    return CSensorComboList([this] {
      SSensorComboMachine machine;
      machine.m_b2DSystem = true;
      machine.m_nMethod = m_offered.empty() ? 0 : m_offered.front().m_nMethod;
      machine.m_nLeft = m_offered.empty() ? 0 : m_offered.front().m_nLeft;
      machine.m_nRight = m_offered.empty() ? 0 : m_offered.front().m_nRight;
      // A combination is offered only if all three values match, so {7, S, N} being offered says
      // nothing about {7, N, S}.
      machine.m_offered = [this](int method, int left, int right) {
        for (const SSensorTriple& triple : m_offered)
          if (triple == SSensorTriple{method, left, right}) return true;
        return false;
      };
      return machine;
    });
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  CRegisteredVerticalGuidanceFakes m_fakes;
  // A reference into m_fakes, which must therefore stay declared above it: members are initialised
  // in order of declaration.
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
  CConfigListOptions m_previousOptions;
  std::vector<SSensorTriple> m_offered;
};

// Each case sets up the machine, opens the dialog on a stored method, checks the rows and the
// preselected one, and closes with Return. A stored method that is not listed gives way to the
// first row: 5 is not in {0, 1, 2, 3, 4}, so 0 is selected.
TEST_F(VerticalGuidanceMethodDialogTest, MethodListOffersTheMachinesMethodsInNumberOrder) {
  // The excavator's laser catcher, on the machine and in the settings.
  store::CKeyID<int> machineCatcher;
  machineCatcher.Initialise(store::GetAppSettings(), "Machine.Dimensions.Hex.LaserCatcherEnabled",
                            store::MakeIntegerKeyAttributes(1, 0, 1));
  machineCatcher.SetValue(1, nullptr);
  GetVerticalGuidanceKeys().LaserCatcherEnabled.SetValue(1, nullptr);
  const struct {
    const char* name;
    bool threeD;
    int machineType;
    int mastSensor;
    bool rotationFull;
    int storedMethod;
    std::vector<int> listed;
    int selected;
    std::string caption;
  } cases[] = {
      {"3D dozer, one 3D sensor, no lift sensors",
       true,
       23,
       1,
       false,
       3,
       {0, 1, 2, 3, 4},
       3,
       "Vertical Guidance Method"},
      {"3D dozer, stored 3D + Lift keeps nothing listed for it",
       true,
       23,
       1,
       false,
       5,
       {0, 1, 2, 3, 4},
       0,
       "Vertical Guidance Method"},
      {"excavator", false, 25, 0, false, 13, {12, 13, 15}, 13, "Vertical Guidance Method"},
      {"excavator with full rotation guidance",
       false,
       25,
       0,
       true,
       14,
       {12, 13, 14, 15},
       14,
       "Vertical Guidance Method"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets all of these fields, so none carries over from the case before. The two mast
    // flags follow from the sensor type: type 1 on the dozer turns both on, type 0 on the
    // excavator turns both off.
    m_machine.m_b3DSystem = c.threeD;
    m_machine.m_nMachineType = c.machineType;
    m_machine.m_nMastSensorType = c.mastSensor;
    m_machine.m_bMast = c.mastSensor != 0;
    m_machine.m_bMastNotAt4 = c.mastSensor != 0;
    m_machine.m_bHexOptions = c.machineType == 25;
    m_machine.m_bRotationFull = c.rotationFull;
    // The method list needs no sensor combinations, so null is passed for them. Both sources start
    // as G, which lets the checks after OK show that choosing a method leaves them alone.
    Dialog dialog(c.storedMethod, G, G, nullptr, m_screen.GetWindow(), Options(false));
    const INT_PTR result = Run(dialog, {Up([&] {
                                 EXPECT_FALSE(dialog.IsCombinationList());
                                 EXPECT_EQ(dialog.GetListedMethods(), c.listed);
                                 EXPECT_EQ(dialog.GetSelectedMethod(), c.selected);
                                 CModalScript::Key(VK_RETURN);
                               })});
    EXPECT_EQ(result, IDOK);
    // Read again after the dialog has closed, since callers take the result from the object once
    // DoModal has returned IDOK.
    EXPECT_EQ(dialog.GetSelectedMethod(), c.selected);
    EXPECT_EQ(dialog.GetSelectedLeft(), G);
    EXPECT_EQ(dialog.GetSelectedRight(), G);
  }
}

// The dialog is only constructed here, never opened. The setter ignores null, so the second call
// must leave the first address in place; the comparison is of addresses and the set itself can
// stay empty.
TEST_F(VerticalGuidanceMethodDialogTest, AGivenMethodImageSetStaysWhenNoneFollows) {
  CVerticalGuidanceMethodDialog dialog(7, 1, 0, nullptr, nullptr);
  EXPECT_EQ(dialog.GetMethodImageSet(), nullptr);
  SensorImageSet set;
  dialog.SetMethodImageSet(&set);
  dialog.SetMethodImageSet(nullptr);
  EXPECT_EQ(dialog.GetMethodImageSet(), &set);
}

// Given the main window's pictures, the combination list shows them (an item's picture is its
// combination's place in the set); a set that lacks one of the combinations, or holds its
// pictures without ticks for a list with ticks, leaves the list drawing its own.
TEST_F(VerticalGuidanceMethodDialogTest, TheCombinationListShowsTheMainWindowsPicturesWhenTheyFit) {
  const std::vector<SSensorTriple> offered{{7, S, N}, {9, L, L}, {11, T, N}};
  MakeBladeMachine(offered, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  // The main window's sets hold one more combination, and in another order than the list's.
  const auto makeSet = [](const std::vector<SSensorTriple>& triples, bool checkable) {
    // Builds a set with the same list box class the dialog uses, so the pictures have the form its
    // list expects. A combination's place in the set is the order in which it was added.
    auto set = std::make_unique<SensorImageSet>();
    CSensorImageListBox builder(checkable);
    // AddSensor takes left, right and then method, whereas a triple is written method first.
    for (const SSensorTriple& t : triples) builder.AddSensor(t.m_nLeft, t.m_nRight, t.m_nMethod);
    builder.BuildImages(&set->m_images);
    builder.ExportImageSet(set.get());
    return set;
  };
  const std::unique_ptr<SensorImageSet> plain = makeSet({{11, T, N}, {8, T, S}, {9, L, L}, {7, S, N}}, false);
  const std::unique_ptr<SensorImageSet> lacking = makeSet({{11, T, N}, {7, S, N}}, false);
  const std::unique_ptr<SensorImageSet> ticked = makeSet({{11, T, N}, {8, T, S}, {9, L, L}, {7, S, N}}, true);
  // Four combinations without ticks give two pictures each, hence 8. The test stops here if the
  // count is wrong, because the image numbers expected below would then mean nothing.
  ASSERT_EQ(plain->m_images.GetImageCount(), 8) << "the picture strips are in the resources";
  const struct {
    const char* name;
    const SensorImageSet* set;
    bool selection;
    // Without ticks the combination at place p has picture 2p. In the four-item set {7, S, N} is
    // at place 3, {9, L, L} at 2 and {11, T, N} at 0, which gives 6, 4 and 0. When the list draws
    // its own pictures the places are the row numbers, giving 0, 2 and 4. With ticks each place
    // takes four pictures, so place 3 gives 4 * 3 + 2 = 14 from the set, and row 1 gives 6 from
    // the list's own.
    std::vector<int> images;  // of the rows {7, S, N}, {9, L, L}, {11, T, N}
  } cases[] = {
      {"the main window's set", plain.get(), false, {6, 4, 0}},
      {"a set without {9, L, L}", lacking.get(), false, {0, 2, 4}},
      {"no set", nullptr, false, {0, 2, 4}},
      // Ticked items of a list with ticks: 4p + 2.
      {"a set with ticks for the list with ticks", ticked.get(), true, {14, 10, 2}},
      {"a set without ticks for the list with ticks", plain.get(), true, {2, 6, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog dialog(9, L, L, &combos, m_screen.GetWindow(), Options(c.selection));
    // Given before the dialog opens, because the rows' pictures are read as soon as it is up. In
    // the null case the call changes nothing and the dialog has no set at all.
    dialog.SetMethodImageSet(c.set);
    std::vector<int> images;
    Run(dialog, {Up([&] {
          EXPECT_EQ(dialog.IsSelectionVariant(), c.selection);
          CTreeCtrl& list = dialog.GetList();
          for (HTREEITEM at = list.GetRootItem(); at; at = list.GetNextSiblingItem(at)) {
            // Starting at -1 keeps a failed lookup from passing as picture 0, which is a valid
            // expected value.
            int image = -1, selected = -1;
            list.GetItemImage(at, image, selected);
            images.push_back(image);
          }
          EXPECT_EQ(dialog.GetListedTriples(), offered);
          EXPECT_EQ(dialog.GetSelectedMethod(), 9) << "the stored combination is chosen";
          CModalScript::Key(VK_ESCAPE);
        })});
    // Checked outside the step: if the step never ran, the vector is still empty and the case
    // fails.
    EXPECT_EQ(images, c.images);
  }
}

// {7, S, N} is offered before {7, N, S} but listed after it, as N is 0 and S is 1: rows are sorted
// by method, then left, then right. The switched-off {8, T, S} has no row, so when it is the
// stored triple the selection falls to the first row, {7, N, S}, and OK returns that.
TEST_F(VerticalGuidanceMethodDialogTest, BladeMachineListsItsCombinationsLeavingSwitchedOffOnesOut) {
  const std::vector<SSensorTriple> offered{{7, S, N}, {7, N, S}, {8, T, S}, {9, L, L}, {11, T, N}};
  MakeBladeMachine(offered, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  combos.SetAllowed(8, T, S, false);
  const struct {
    const char* name;
    SSensorTriple stored;
    std::vector<SSensorTriple> listed;
    SSensorTriple selected;
  } cases[] = {
      {"stored one listed", {9, L, L}, {{7, N, S}, {7, S, N}, {9, L, L}, {11, T, N}}, {9, L, L}},
      {"stored one switched off: the first", {8, T, S}, {{7, N, S}, {7, S, N}, {9, L, L}, {11, T, N}}, {7, N, S}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog dialog(c.stored.m_nMethod, c.stored.m_nLeft, c.stored.m_nRight, &combos, m_screen.GetWindow(),
                  Options(false));
    const INT_PTR result = Run(dialog, {Up([&] {
                                 EXPECT_TRUE(dialog.IsCombinationList());
                                 EXPECT_FALSE(dialog.IsSelectionVariant());
                                 EXPECT_EQ(dialog.GetListedTriples(), c.listed);
                                 // The tick key is soft key 0 and belongs to the selection
                                 // variant, so here it must have no caption.
                                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                                 CModalScript::Key(VK_RETURN);
                               })});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ((SSensorTriple{dialog.GetSelectedMethod(), dialog.GetSelectedLeft(), dialog.GetSelectedRight()}),
              c.selected);
  }
}

// The rows are 0 {7, S, N}, 1 {9, L, L}, 2 {10, L, L} and 3 {11, T, N}, with row 1 unticked from
// the start. Unlike the plain list, this variant still shows a switched-off combination. OK must
// never return an unticked one: with the caret on row 1 it returns row 2, the stored triple, and
// once row 2 is unticked as well it returns row 0.
TEST_F(VerticalGuidanceMethodDialogTest, SelectionVariantTicksAndOkOnAnUntickedCaret) {
  MakeBladeMachine({{7, S, N}, {9, L, L}, {10, L, L}, {11, T, N}}, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  combos.SetAllowed(9, L, L, false);
  combos.Save();
  // OK with the caret on an unticked item: the matched item when ticked, else the first ticked.
  const struct {
    const char* name;
    SSensorTriple stored;
    int caretRow;
    std::vector<int> untick;  // rows toggled off before OK
    SSensorTriple chosen;
  } cases[] = {
      {"caret on the switched-off row: the matched item", {10, L, L}, 1, {}, {10, L, L}},
      {"matched item unticked too: the first ticked", {10, L, L}, 1, {2}, {7, S, N}},
      {"caret ticked: it stays", {10, L, L}, 3, {}, {11, T, N}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog dialog(c.stored.m_nMethod, c.stored.m_nLeft, c.stored.m_nRight, &combos, m_screen.GetWindow(),
                  Options(true));
    const INT_PTR result = Run(dialog, {Up([&] {
                                 ASSERT_TRUE(dialog.IsSelectionVariant());
                                 EXPECT_EQ(dialog.GetListedTriples().size(), 4u);
                                 EXPECT_EQ(dialog.GetListedTicks(), (std::vector<bool>{true, false, true, true}));
                                 EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Diagnostics");
                                 CTreeCtrl& list = dialog.GetList();
                                 std::vector<HTREEITEM> rows;
                                 for (HTREEITEM at = list.GetRootItem(); at; at = list.GetNextSiblingItem(at))
                                   rows.push_back(at);
                                 for (int row : c.untick) {
                                   // F1 toggles the row that holds the caret, so the row has to be
                                   // selected first. The caret is moved to its final row only
                                   // after all the toggles.
                                   list.SelectItem(rows[static_cast<size_t>(row)]);
                                   CModalScript::Key(VK_F1);
                                 }
                                 list.SelectItem(rows[static_cast<size_t>(c.caretRow)]);
                                 CModalScript::Key(VK_RETURN);
                               })});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ((SSensorTriple{dialog.GetSelectedMethod(), dialog.GetSelectedLeft(), dialog.GetSelectedRight()}),
              c.chosen);
    // The next case starts from the same ticks.
    CSensorComboList::SwitchedOff().clear();
    // OK stores the ticks, so the second case leaves {10, L, L} switched off. Clearing the set and
    // switching off only {9, L, L} again brings back the ticks that every case expects at opening.
    combos.SetAllowed(9, L, L, false);
    combos.Save();
  }
  // The stored set: a tick taken off on OK stays off at the next opening.
  EXPECT_FALSE(combos.IsAllowed(9, L, L));
}

// With both rows unticked, Return brings up a box instead of closing, and the dialog stays open
// once the box is answered. Esc then asks because ticks have changed: answering with Esc goes back
// to the dialog, answering the second time with Return closes it with IDCANCEL.
TEST_F(VerticalGuidanceMethodDialogTest, SelectionVariantRefusesOkWithoutTicksAndAsksOnEscAfterATick) {
  MakeBladeMachine({{7, S, N}, {11, T, N}}, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  Dialog dialog(7, S, N, &combos, m_screen.GetWindow(), Options(true));
  const INT_PTR result =
      Run(dialog, {
                      Up([&] {
                        CTreeCtrl& list = dialog.GetList();
                        // Both rows are unticked one after the other, since OK is refused only
                        // when no tick is left at all.
                        list.SelectItem(list.GetRootItem());
                        CModalScript::Key(VK_F1);
                        list.SelectItem(list.GetNextSiblingItem(list.GetRootItem()));
                        CModalScript::Key(VK_F1);
                        EXPECT_TRUE(dialog.IsChanged());
                        EXPECT_EQ(dialog.GetListedTicks(), (std::vector<bool>{false, false}));
                        CModalScript::Key(VK_RETURN);
                      }),
                      {"no tick", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
                      StillOpen([] { CModalScript::Key(VK_ESCAPE); }),
                      Asked(VK_ESCAPE),
                      StillOpen([] { CModalScript::Key(VK_ESCAPE); }),
                      Asked(VK_RETURN),
                  });
  EXPECT_EQ(result, IDCANCEL);
  // Nothing written: both are still on.
  combos.Load();
  // Read after a reload, so the check is on the stored ticks and not on those changed in the
  // dialog.
  EXPECT_TRUE(combos.IsAllowed(7, S, N));
  EXPECT_TRUE(combos.IsAllowed(11, T, N));
}

TEST_F(VerticalGuidanceMethodDialogTest, EscWithoutATickClosesAtOnce) {
  MakeBladeMachine({{7, S, N}, {11, T, N}}, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  Dialog dialog(7, S, N, &combos, m_screen.GetWindow(), Options(true));
  // The script has no step that answers a box. If Esc asked a question here, nothing would confirm
  // it and the dialog would not close.
  EXPECT_EQ(Run(dialog, {Up([] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);
}

// The first part calls the rule directly, the second checks that OK applies it. The lift sources
// are L and T. In {1, N, S, L, S, 0} the focus is right and L is new on the left, so the focus
// goes left. In {1, N, S, S, S, 1} the left source is just as new, but S is not a lift sensor and
// the focus stays.
TEST_F(VerticalGuidanceMethodDialogTest, BladeFocusFollowsTheChosenSources) {
  const struct {
    int focus, storedLeft, storedRight, newLeft, newRight, expected;
  } cases[] = {
      {0, N, N, N, T, 1},  // a right-only lift source moves the focus right
      {1, S, N, S, N, 0},  // a left-only source
      {2, L, L, L, L, 2},  // both sides: kept
      {1, N, S, L, S, 0},  // a lift sensor newly on the left, opposite the focus
      {0, S, N, S, T, 1},  // one newly on the right
      {0, S, T, S, T, 0},  // on the right already: kept
      {1, N, S, S, S, 1},  // not a lift sensor: kept
  };
  for (const auto& c : cases)
    EXPECT_EQ(SelectBladeFocusForSensors(c.focus, c.storedLeft, c.storedRight, c.newLeft, c.newRight), c.expected)
        << c.focus << " " << c.newLeft << " " << c.newRight;

  // On OK the dialog stores the new focus and announces it.
  MakeBladeMachine({{11, T, N}, {11, N, T}}, false);
  CSensorComboList combos = MakeCombos();
  // The stored focus starts on the left, so the right-only pair {N, T} has something to change.
  // The recorder is created after this write, so what it holds comes from the dialog's run.
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 0);
  CChangeRecorder changes;
  Dialog dialog(11, N, T, &combos, m_screen.GetWindow(), Options(false));
  EXPECT_EQ(Run(dialog, {Up([] { CModalScript::Key(VK_RETURN); })}), IDOK);
  // The row chosen is the one the dialog opened on. The focus still moves from 0 to 1, because a
  // single-sided pair decides it whether or not the operator changed the combination.
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 1);
  // Comparing the whole vector also proves that the change is announced exactly once.
  EXPECT_EQ(EventNumbers(changes), std::vector<int>{0});
}

// The combination list belongs to machine types 23, 24, 29 and 38 with mast sensor type 0, 4 or
// 5; its selection variant needs operator option 211 unless every option is offered.
TEST_F(VerticalGuidanceMethodDialogTest, ThePresentationFollowsMachineTypeMastSensorAndOptions) {
  MakeBladeMachine({{7, S, N}, {11, T, N}}, true);
  CSensorComboList combos = MakeCombos();
  combos.Load(true, {});
  const struct {
    int machineType, mastSensor;
    bool allOptions, option211;
    bool combinations, selection;
  } cases[] = {
      {23, 0, false, false, true, false}, {24, 4, false, true, true, true},   {29, 5, true, false, true, true},
      {38, 0, false, true, true, true},   {24, 1, false, true, false, false}, {24, 3, false, true, false, false},
      {25, 0, false, true, false, false}, {27, 4, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.machineType) + "/" + std::to_string(c.mastSensor));
    // Must precede the construction below. The dialog is never opened in this test: both flags are
    // already final when the constructor returns.
    m_machine.m_nMachineType = c.machineType;
    m_machine.m_nMastSensorType = c.mastSensor;
    // The case values are copied into the callbacks. Either the all-options flag or option 211 is
    // enough for the selection variant.
    const SMethodDialogOptions options{[all = c.allOptions] { return all; },
                                       [on = c.option211](int option) { return on && option == 211; },
                                       [](int) { return 0u; }};
    Dialog dialog(7, S, N, &combos, m_screen.GetWindow(), options);
    EXPECT_EQ(dialog.IsCombinationList(), c.combinations);
    // The options count only on a machine that has the combination list: type 24 with mast sensor
    // 1 holds option 211 and still shows the plain method list.
    EXPECT_EQ(dialog.IsSelectionVariant(), c.combinations && c.selection);
  }
}

// A lift sensor's connection record (device kinds 76 to 79) refills the method list with the
// operator options as they are now; other kinds leave it.
TEST_F(VerticalGuidanceMethodDialogTest, ALiftSensorConnectionRefillsTheMethodList) {
  m_machine.m_b3DSystem = true;
  m_machine.m_nMachineType = 23;
  m_machine.m_nMastSensorType = 1;
  m_machine.m_bMast = true;
  m_machine.m_bMastNotAt4 = true;
  Dialog dialog(3, G, G, nullptr, m_screen.GetWindow(), Options(false));
  const auto publish = [](int32_t kind) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = kind;
    (new CMessage<CDeviceHandlerConnectionInfo>(info))->Publish();
  };
  EXPECT_EQ(Run(dialog, {Up([&] {
                           EXPECT_EQ(dialog.GetListedMethods(), (std::vector<int>{0, 1, 2, 3, 4}));
                           // Switching option 9 off takes method 2 out of what is offered, but the
                           // open list does not change until it is refilled. Kind 80 lies just
                           // outside 76 to 79, so the next step must still find all five methods.
                           // TearDown puts the original options back.
                           SetConfigListOptions({[](int option) { return option != 9; }, [](int) { return false; }});
                           publish(80);
                         }),
                         StillOpen([&] {
                           EXPECT_EQ(dialog.GetListedMethods(), (std::vector<int>{0, 1, 2, 3, 4}));
                           publish(76);
                         }),
                         {"refilled",
                          [&] {
                            // The new rows are the step's condition and not a check inside it, so
                            // the script waits for the message to be handled however long that
                            // takes.
                            return dialog.GetListedMethods() == std::vector<int>{0, 1, 3, 4};
                          },
                          [&] {
                            // The refill rebuilds the rows but must keep the chosen method, even
                            // though method 3 has moved up from the fourth row to the third.
                            EXPECT_EQ(dialog.GetSelectedMethod(), 3);
                            CModalScript::Key(VK_ESCAPE);
                          }}}),
            IDCANCEL);
}

// Compares the whole screen with a stored picture, with method 2 selected on a 3D dozer. A
// deliberate change to the layout, the texts or the pictures needs a new reference file.
TEST_F(VerticalGuidanceMethodDialogTest, Screen) {
  m_machine.m_b3DSystem = true;
  m_machine.m_nMachineType = 23;
  m_machine.m_nMastSensorType = 1;
  m_machine.m_bMast = true;
  m_machine.m_bMastNotAt4 = true;
  Dialog dialog(2, G, G, nullptr, m_screen.GetWindow(), Options(false));
  Run(dialog, {Up([] {
        // Painting comes first so that the comparison sees a fully drawn dialog.
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/guidance/vertical_guidance_method.png");
        CModalScript::Key(VK_RETURN);
      })});
}

}  // namespace
}  // namespace guidance
