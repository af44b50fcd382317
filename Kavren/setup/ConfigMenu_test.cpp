// The configuration menu: its pages as a table over manager mode, developer access, machine,
// mast and lightbar type; the Dev toggles; an item run at once; and when the settings file is
// written on closing.

#include "Kavren/setup/ConfigMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/FrontWindow.h"
#include "SharedLib/units/Utilities.h"
#include "ShellLib/dialogs/OperatorQYJDiagnosticsDialog.h"

namespace setup {
namespace {

using namespace testing;
using M = CConfigMenuDialog;

// Counts the queued jobs that write the settings file, which lets a test see whether closing the
// menu asked for a write without touching a file. The using line keeps the base class's
// ProcessMessage overloads visible, since the override below would otherwise hide them.
class CJobReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  // Other kinds of job are consumed without being counted, so unrelated work posted during a run
  // does not disturb the figure.
  void ProcessMessage(std::shared_ptr<const CThreadedJob> job) override {
    if (dynamic_cast<const CWriteSettingsPersistFile*>(job.get())) ++m_nWrites;
  }
  // Jobs are counted only when they are taken off the queue, so the queue is drained before the
  // count is read. The count goes back to 0 on return, so each call reports just the writes since
  // the previous one.
  int Take() {
    while (ProcessNextMessage()) {
    }
    return std::exchange(m_nWrites, 0);
  }

 private:
  int m_nWrites = 0;
};

// Walks the root and its siblings only, so it gives the page's top-level items in display order.
// Each item's data holds its identifier, which is what the expected lists compare.
std::vector<int> TreeItems() {
  std::vector<int> items;
  CTreeCtrl& tree = Front<M>()->GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    items.push_back(static_cast<int>(tree.GetItemData(item)));
  return items;
}
// Gives 0 when nothing is selected.
int SelectedItem() {
  CTreeCtrl& tree = Front<M>()->GetTree();
  HTREEITEM selected = tree.GetSelectedItem();
  return selected ? static_cast<int>(tree.GetItemData(selected)) : 0;
}
// Goes through the menu's own tree rather than by position, so it works whatever order the page
// has. An identifier that is not on the current page leaves the selection as it was, so the right
// page must be open first.
void Select(int id) {
  CTreeCtrl& tree = Front<M>()->GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == id) tree.SelectItem(item);
}

// Starts each test in operator mode with a job counter subscribed. Services and item actions
// outlive a single menu, so they are cleared after each test.
class ConfigMenuTest : public CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    SubscribeToMessage<CThreadedJob>(&m_jobs);
    SetManager(false);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CThreadedJob>(&m_jobs);
    // Services and item actions registered by the tests capture locals and the fixture by
    // reference. Dropping them here keeps a later test from calling into objects that are gone.
    SetConfigMenuServices({});
    ClearConfigMenuItemActions();
    CSetupDialogTest::TearDown();
  }
  // Replaces the whole set of services, leaving every callback but isManagerMode empty. A test
  // that needs more of them must fill its own SConfigMenuServices, as the reset test does, and not
  // call this afterwards.
  void SetManager(bool manager) {
    SConfigMenuServices services;
    services.isManagerMode = [manager] { return manager; };
    SetConfigMenuServices(services);
  }
  // Empties the job queue first, so a later Take counts only what this run caused. The menu is
  // modal: the steps run while it is open, and one of them, or the initial item, has to close it
  // before this returns the dialog result.
  INT_PTR RunMenu(std::vector<CScriptStep> steps, int initial = 0) {
    m_jobs.Take();
    return Run([initial] { return RunConfigMenu(initial); }, std::move(steps));
  }
  CJobReceiver m_jobs;
  // Lets a test move window timers forward by hand instead of waiting in real time.
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(ConfigMenuTest, PagesAndSoftKeysFollowTheMachineTheSettingsAndManagerMode) {
  // One row of inputs with the item identifiers expected on each page, in order. The first
  // character of devKey decides whether the row expects a Dev page at all.
  struct SCase {
    const char* name;
    int machine, mastType, lightbar;
    bool manager, developer;
    std::vector<int> configuration, installation, dev, diagnostics;
    const char* devKey;
    COLORREF devColour;
  };
  // Neighbouring rows show what each input changes. Mast type 3 takes 4094 off Configuration,
  // lightbar 0 takes 20156 off the paver's Installation page, and machine 0 shows 289 where a
  // paver has 20515. The last row has the access code but no manager mode, and expects no Dev
  // page: both are needed.
  const std::vector<SCase> cases = {
      {"paver, operator",
       1,
       2,
       1,
       false,
       false,
       {20050, 20515, 4094, 20569, 240, 236},
       {164},
       {},
       {391, 392, 252, 393, 394},
       "",
       0},
      {"paver, manager, fixed masts, lightbar",
       1,
       3,
       1,
       true,
       false,
       {20050, 20515, 20569, 240, 236, 293, 191},
       {20226, 20184, 20306, 20522, 20156, 164, 20333, 20198, 20517},
       {},
       {391, 392, 252, 393, 394},
       "",
       0},
      {"paver, developer, no lightbar",
       1,
       1,
       0,
       true,
       true,
       {20050, 20515, 4094, 20569, 240, 236, 293, 191},
       {20226, 20184, 20306, 20522, 164, 20333, 20198, 20517},
       {210, 212, 216, 220, 230},
       {391, 392, 252, 393, 394},
       "Dev",
       RGB(255, 0, 0)},
      {"kerb machine, developer",
       0,
       2,
       1,
       true,
       true,
       {20050, 289, 20569, 240, 236, 70, 61, 293, 191, 348},
       {20226, 20184, 20306, 164, 20333, 20198, 20517},
       {28},
       {391, 392, 252, 393, 410, 394},
       "Dev",
       RGB(255, 0, 0)},
      {"kerb machine, operator with the access code",
       0,
       2,
       1,
       false,
       true,
       {20050, 289, 20569, 240, 236, 70, 61},
       {164},
       {},
       {391, 392, 252, 393, 410, 394},
       "",
       0},
  };
  for (const SCase& c : cases) {
    // Puts the row's name in the failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.name);
    // The keys and the manager service are set before the menu opens, because the first
    // expectations look at the page it opens with. The paver developer row expects 212, 216, 220
    // and 230 without setting their switches, so it relies on the values the fixture starts with.
    Keys().MachineType.SetValue(static_cast<kavren::EMachineType>(c.machine), nullptr);
    Keys().PaverMastType.SetValue(c.mastType, nullptr);
    Keys().LightbarType.SetValue(c.lightbar, nullptr);
    Keys().EnableDeveloperMenu.SetValue(c.developer ? 2718081 : 0, nullptr);
    SetManager(c.manager);
    RunMenu({Up("pages", [&c] {
      M* menu = Front<M>();
      EXPECT_EQ(TreeItems(), c.configuration);
      EXPECT_EQ(SelectedItem(), c.configuration.front());
      EXPECT_EQ(Text(-1), "");
      EXPECT_EQ(menu->GetSoftkeyText(0), "Config.");
      EXPECT_EQ(menu->GetSoftkeyText(1), "Installation");
      EXPECT_EQ(menu->GetSoftkeyColour(1), COLORREF{0});
      EXPECT_EQ(menu->GetSoftkeyText(2), c.devKey);
      EXPECT_EQ(menu->GetSoftkeyColour(2), c.devColour);
      EXPECT_EQ(menu->GetSoftkeyText(5), "Diagnostics");
      Press(1);
      EXPECT_EQ(TreeItems(), c.installation);
      Press(2);
      // Without a Dev page the third soft key has no effect, so the menu must still be on
      // Installation, the page opened just before.
      EXPECT_EQ(menu->GetCurrentPage(), c.devKey[0] ? eDevPage : eInstallationPage);
      if (c.devKey[0]) {
        EXPECT_EQ(TreeItems(), c.dev);
      }
      Press(5);
      EXPECT_EQ(TreeItems(), c.diagnostics);
      // Ends the modal loop; without it RunMenu would not return to the next row.
      CModalScript::Key(VK_ESCAPE);
    })});
  }
}

TEST_F(ConfigMenuTest, ManagerOnlyItemsCarryTheRedDotAndAnAllManagerInstallationPageIsRed) {
  SetManager(true);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  RunMenu({Up("icons", [] {
    CTreeCtrl& tree = Front<M>()->GetTree();
    std::vector<int> images;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
      int image = 0, selected = 0;
      tree.GetItemImage(item, image, selected);
      images.push_back(image);
    }
    // The last two of the eight images belong to 293 and 191, which the page table above lists
    // only in its manager rows. The other six items are there for an operator too and carry the
    // other image.
    EXPECT_EQ(images, (std::vector<int>{2, 2, 2, 2, 2, 2, 0, 0}));
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(ConfigMenuTest, ADevToggleWritesItsKeyAndTheItemTurnsIntoItsOpposite) {
  SetManager(true);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().EnableDeveloperMenu.SetValue(2718081, nullptr);
  Keys().VECOn.SetValue(0, nullptr);
  RunMenu({Up("dev", [this] {
    Press(2);
    // With VECOn at 0 the second item is 214, the one that switches it on. Running it writes 1 and
    // the same place then shows 212.
    EXPECT_EQ(TreeItems().at(1), 214);
    Select(214);
    CModalScript::Key(VK_RETURN);
    EXPECT_EQ(Keys().VECOn.GetValue(), 1);
    EXPECT_EQ(TreeItems().at(1), 212);
    EXPECT_EQ(SelectedItem(), 210);  // the item run has gone: the top item stays selected
    CModalScript::Key(VK_ESCAPE);
  })});
  // A developer access code of another value closes the Dev page.
  Keys().DeveloperAccessCode.SetValue(1234567, nullptr);
  // EnableDeveloperMenu still holds 2718081 from above, so this shows that access depends on
  // DeveloperAccessCode as well, not on the entered value alone.
  EXPECT_FALSE(HasDeveloperAccess());
}

TEST_F(ConfigMenuTest, EveryDevSwitchNamesItsItemByItsValueAndTheCaptionsFollowThePage) {
  SetManager(true);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().EnableDeveloperMenu.SetValue(2718081, nullptr);
  Keys().VECOn.SetValue(1, nullptr);
  // All switches start at 1, so the page opens with the disabling variant of every item; the test
  // above covers the opposite start for VECOn.
  Keys().PaverOutputDebugPositions.SetValue(1, nullptr);
  Keys().PaverOutputScreedModelData.SetValue(1, nullptr);
  Keys().PaverOutputVECData.SetValue(1, nullptr);
  Keys().CurrentDesign.SetValue("\\Data\\Road\\road.JXD", nullptr);
  RunMenu({Up("dev", [this] {
    CTreeCtrl& tree = Front<M>()->GetTree();
    // The name is the folder directly above the file: "\Data\Road\road.JXD" gives "Road", not
    // "Data" and not the file name.
    EXPECT_EQ(std::string(tree.GetItemText(tree.GetRootItem())), "Select Design: Road");
    // Asks the menu window afresh on every call, so one lambda serves all four pages.
    const auto caption = [] {
      CString text;
      Front<M>()->GetWindowText(text);
      return std::string(text);
    };
    EXPECT_EQ(caption(), "Setup Menu - Configuration");
    Press(1);
    EXPECT_EQ(caption(), "Setup Menu - Installation");
    Press(5);
    EXPECT_EQ(caption(), "Setup Menu - Diagnostics");
    Press(2);
    EXPECT_EQ(caption(), "Setup Menu - Dev");
    EXPECT_EQ(TreeItems(), (std::vector<int>{210, 212, 218, 225, 232}));
    // Each disabling item writes 0 and turns into its enabling one.
    for (int item : {218, 225, 232}) {
      // Each run swaps the item for its opposite, 218 for 216, 225 for 220 and 232 for 230.
      // Selecting by identifier before each key press is needed because the selection does not
      // stay on an item that has gone.
      Select(item);
      CModalScript::Key(VK_RETURN);
    }
    EXPECT_EQ(Keys().PaverOutputDebugPositions.GetValue(), 0);
    EXPECT_EQ(Keys().PaverOutputScreedModelData.GetValue(), 0);
    EXPECT_EQ(Keys().PaverOutputVECData.GetValue(), 0);
    // 212 is unchanged because VECOn was not toggled; the three others have turned over in place,
    // so the order of the page holds.
    EXPECT_EQ(TreeItems(), (std::vector<int>{210, 212, 216, 220, 230}));
    // Runs one switch back the other way, to show that the enabling item writes 1.
    Select(216);
    CModalScript::Key(VK_RETURN);
    EXPECT_EQ(Keys().PaverOutputDebugPositions.GetValue(), 1);
    CModalScript::Key(VK_ESCAPE);
  })});
  // A design path without a backslash names no folder.
  Keys().CurrentDesign.SetValue("road.JXD", nullptr);
  RunMenu({Up("no folder", [] {
    CTreeCtrl& tree = Front<M>()->GetTree();
    EXPECT_EQ(std::string(tree.GetItemText(tree.GetRootItem())), "Select Design: ");
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(ConfigMenuTest, AnInitialItemRunsAtOnceAndClosingAfterAChangeWritesTheSettingsFile) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  int benched = 0;
  // The registered action stands in for the item's real screen. Changing VertOffset inside it is
  // what gives the menu a changed setting to write when it closes.
  SetConfigMenuItemAction(20515, [this, &benched] {
    ++benched;
    Keys().VertOffset.SetValue(0.1, nullptr);
  });
  // No steps are given: an item run through the initial identifier closes the menu by itself with
  // IDOK. The same item chosen from an open menu would leave it open.
  EXPECT_EQ(RunMenu({}, 20515), IDOK);
  EXPECT_EQ(benched, 1);
  // Closed with OK by the item, yet the change it made is written.
  EXPECT_EQ(m_jobs.Take(), 1);
  // An item that changes nothing, closed with OK: nothing to write.
  SetConfigMenuItemAction(20515, [&benched] { ++benched; });
  // Registering again for 20515 replaced the earlier action, so this run changes no key and only
  // the reason for a write differs from the first run.
  EXPECT_EQ(RunMenu({}, 20515), IDOK);
  EXPECT_EQ(m_jobs.Take(), 0);
  // Esc always writes.
  RunMenu({Up("esc", [] { CModalScript::Key(VK_ESCAPE); })});
  // Nothing was changed in this run, yet one write is expected. RunMenu emptied the queue before
  // opening, so the count cannot come from the runs above.
  EXPECT_EQ(m_jobs.Take(), 1);
}

TEST_F(ConfigMenuTest, OkRunsTheHighlightedItemAndTheMenuStaysOnItsPage) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().CurrentDesign.SetValue(std::string("\\Root\\Designs\\Main Street\\road.jxd"), nullptr);
  std::vector<int> run;
  // Two items get an action so that running the wrong one would show: 391 is the first on the
  // Diagnostics page, 394 the one selected. The item is captured by value because the loop
  // variable changes, the list by reference so the test can read it.
  for (int item : {391, 394}) SetConfigMenuItemAction(item, [&run, item] { run.push_back(item); });
  RunMenu({Up("run", [] {
    CTreeCtrl& tree = Front<M>()->GetTree();
    EXPECT_EQ(std::string(static_cast<const char*>(tree.GetItemText(tree.GetRootItem()))),
              "Select Design: Main Street");
    Press(5);
    Select(394);
    CModalScript::Key(VK_RETURN);
    EXPECT_EQ(Front<M>()->GetCurrentPage(), eDiagnosticsPage);
    // The selection stays here because 394 is still on the page, unlike a Dev toggle, whose item
    // is replaced.
    EXPECT_EQ(SelectedItem(), 394);
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(run, (std::vector<int>{394}));
  // A second menu while one is open is refused.
  RunMenu({Up("second", [] {
    // Called from within a step, while the first menu is still open. It has to return at once, and
    // the first menu must still be there to take the Esc.
    EXPECT_EQ(RunConfigMenu(0), IDCANCEL);
    CModalScript::Key(VK_ESCAPE);
  })});
}

// An item whose screen the program does not hold (no action registered for it: here "Beeper",
// whose dialog the application opens on its beeper) says so in a box titled with the item, and in
// the log, and the menu stays open on its page.
TEST_F(ConfigMenuTest, AnItemWithoutAScreenSaysSoOnTheScreenAndInTheLog) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Created before the menu runs, so that it catches the log line written while the item is
  // chosen.
  CTraceCapture trace;
  bool boxShown = false;
  // The steps follow the windows as they come to the front: the menu, the box that the Enter key
  // brings up, then the menu again once the box is closed.
  RunMenu({Up("choose",
              [] {
                Select(20569);
                CModalScript::Key(VK_RETURN);
              }),
           BoxTitled("Beeper",
                     [&] {
                       boxShown = true;
                       CModalScript::Key(VK_RETURN);
                     }),
           Up("still on the page", [] {
             EXPECT_EQ(Front<M>()->GetCurrentPage(), eConfigurationPage);
             CModalScript::Key(VK_ESCAPE);
           })});
  // The flag is set only inside the box's step, so it proves that the box came up and not merely
  // that the menu closed.
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(trace.Contains("Configuration menu: \"Beeper\" (item 20569) has no screen in this build"));
}

// An identifier the menu's table does not name (run through the menu's message, as another part
// of the program may) does nothing: no box, no log line, the menu stays as it was.
TEST_F(ConfigMenuTest, AnIdentifierTheMenuDoesNotNameDoesNothing) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  CTraceCapture trace;
  RunMenu({Up("run unknown items",
              [] {
                // SendMessage returns only after the menu has handled the message, so all three
                // identifiers are dealt with before the next step looks at the menu. No step
                // expects a box.
                for (int item : {12345, 20212, 0}) Front<M>()->SendMessage(M::kRunMenuItem, item, 0);
              }),
           Up("still the menu, on its page", [] {
             EXPECT_EQ(Front<M>()->GetCurrentPage(), eConfigurationPage);
             CModalScript::Key(VK_ESCAPE);
           })});
  EXPECT_FALSE(trace.Contains("has no screen in this build"));
}

// The Diagnostics page's "ZWJ" opens the total-station sheet under its own caption, its target
// page first, with distances in the unit the settings give and "N/A" until a value is known.
TEST_F(ConfigMenuTest, TheZWJItemOpensTheTotalStationSheetInTheSettingsDistanceUnit) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Set before the sheet is opened, since the sheet is to take its distance unit from the
  // settings.
  Keys().UnitsDistance.SetValue(eInternationalFeet, nullptr);
  CTraceCapture trace;
  std::string caption, distance, notKnown;
  UINT page = 0;
  RunMenu(
      {Up("choose",
          [] {
            Press(5);
            Select(392);
            CModalScript::Key(VK_RETURN);
          }),
       {"sheet", [] { return dynamic_cast<diagnostics::COperatorQYJDiagnosticsDialog*>(CModalScript::FrontSheet()); },
        [&] {
          // The step's condition waits for a sheet of this type in front, so the same cast finds
          // it here.
          auto* sheet = dynamic_cast<diagnostics::COperatorQYJDiagnosticsDialog*>(CModalScript::FrontSheet());
          char text[64] = {};
          ::GetWindowText(sheet->m_hWnd, text, sizeof text);
          caption = text;
          page = ui::testing::FrontDialogId();
          // One international foot is exactly 0.3048 m, so this distance must read as 1.000.
          distance = sheet->FormatDistance(0.3048);
          notKnown = sheet->GetTargetPage().m_texts[0];
          // Closes the sheet and brings the menu back, which the next step closes. The values were
          // copied into locals beforehand because the expectations run after the sheet has gone.
          CModalScript::Key(VK_ESCAPE);
        }},
       Up("menu again", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(caption, "Diagnostics - ZWJ");
  EXPECT_EQ(page, diagnostics::CQYJTargetDiagnosticsPage::kDialogId);
  // Compares the first five characters only, so whatever follows the number is left open.
  EXPECT_EQ(distance.substr(0, 5), "1.000");
  EXPECT_EQ(notKnown, "N/A");
  EXPECT_FALSE(trace.Contains("has no screen in this build"));
}

TEST_F(ConfigMenuTest, ResetToDefaultsAsksThenRestoresEveryKeyBetweenStopAndRestart) {
  std::vector<std::string> calls;
  SConfigMenuServices services;
  // Manager mode is needed because 20517 appears on the Installation page only for a manager.
  services.isManagerMode = [] { return true; };
  services.playBeep = [&calls](int pattern) { calls.push_back("beep " + std::to_string(pattern)); };
  services.stopForSettingsChange = [&calls, this] {
    calls.push_back("stop");
    // The old value must still be there when work is stopped, which shows that the keys are
    // restored after the stop and not before it.
    EXPECT_DOUBLE_EQ(Keys().VertOffset.GetValue(), 0.25);
  };
  services.restartAfterSettingsChange = [&calls] {
    std::string text, secondary;
    // The message must still be up when the restart begins, so the operator sees it through the
    // whole reset.
    EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
    EXPECT_EQ(text, "Reverting to Factory Default Settings");
    calls.push_back("restart");
  };
  SetConfigMenuServices(services);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().VertOffset.SetValue(0.25, nullptr);
  // Shared by both runs below, which differ only in how the question is answered.
  auto reset = [] {
    Press(1);
    Select(20517);
    CModalScript::Key(VK_RETURN);
  };
  RunMenu({Up("cancelled", reset), BoxTitled("Reset to Defaults", [] { CModalScript::Key(VK_ESCAPE); }),
           Up("close", [] { CModalScript::Key(VK_ESCAPE); })});
  // Esc in the question leaves everything alone: no beep, no stop, no restart, and VertOffset
  // keeps its 0.25.
  EXPECT_TRUE(calls.empty());
  EXPECT_DOUBLE_EQ(Keys().VertOffset.GetValue(), 0.25);
  RunMenu({Up("reset", reset), BoxTitled("Reset to Defaults", [] { CModalScript::Key(VK_RETURN); }), Up("close", [] {
             // The item was chosen on Installation, but after a reset the menu is on
             // Configuration, so this is not the usual rule of staying on the page.
             EXPECT_EQ(Front<M>()->GetCurrentPage(), eConfigurationPage);
             CModalScript::Key(VK_ESCAPE);
           })});
  // The exact sequence matters: the beep comes first, and the restart follows the stop once each.
  EXPECT_EQ(calls, (std::vector<std::string>{"beep 4", "stop", "restart"}));
  EXPECT_EQ(Keys().VertOffset.GetValue(), 0);
  // The message stays its second, then goes by itself.
  int advanced = 0;
  // Time moves 100 per call, and the condition can first hold at 1600. It ends only when the
  // message has gone by then or later, with no key pressed to close it.
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
    m_timers.Advance(100);
    advanced += 100;
    return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
  }));
}

TEST_F(ConfigMenuTest, Screens) {
  SetManager(true);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // The Dev page needs manager mode and this value together; without either, the third soft key
  // would leave Installation on the screen and the picture would not match.
  Keys().EnableDeveloperMenu.SetValue(2718081, nullptr);
  RunMenu({Up("pages", [] {
    ExpectScreen("menu_configuration.png");
    Press(1);
    ExpectScreen("menu_installation.png");
    Press(2);
    ExpectScreen("menu_dev.png");
    Press(5);
    ExpectScreen("menu_diagnostics.png");
    CModalScript::Key(VK_ESCAPE);
  })});
}

// "Select Design" names the folder that holds the current design; each page has its caption.
TEST_F(ConfigMenuTest, SelectDesignNamesTheDesignsFolderAndEachPageItsCaption) {
  // Returns "(none)" for an identifier that is not on the page, which differs from both expected
  // texts, so a missing item cannot pass for one without a folder.
  auto itemText = [](int id) {
    CTreeCtrl& tree = Front<M>()->GetTree();
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
      if (static_cast<int>(tree.GetItemData(item)) == id) return std::string(tree.GetItemText(item));
    return std::string("(none)");
  };
  // Reads the caption of whichever window is in front, so it also shows that no other window
  // covers the menu.
  auto caption = [] {
    char text[64] = {};
    ::GetWindowText(CModalScript::Front(), text, sizeof text);
    return std::string(text);
  };
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // The first path gives "Job7", the folder next to the file, although two more lie above it. The
  // second has no backslash, so nothing follows the colon.
  for (const auto& row : {std::pair<std::string, std::string>{"\\Card\\Designs\\Job7\\road.jxd", "Select Design: Job7"},
                          std::pair<std::string, std::string>{"road.jxd", "Select Design: "}}) {
    const std::string& path = row.first;
    const std::string& shown = row.second;
    // Set before each run, so the text is checked on a menu opened with that path.
    Keys().CurrentDesign.SetValue(path, nullptr);
    RunMenu({Up("open", [&] {
      EXPECT_EQ(itemText(20050), shown);
      EXPECT_EQ(caption(), "Setup Menu - Configuration");
      Press(1);
      EXPECT_EQ(caption(), "Setup Menu - Installation");
      Press(5);
      EXPECT_EQ(caption(), "Setup Menu - Diagnostics");
      CModalScript::Key(VK_ESCAPE);
    })});
  }
}

}  // namespace
}  // namespace setup
