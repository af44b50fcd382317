// The lightbar connections dialog headless: the keys and texts by lightbars and layout, the
// events the keys publish, the inversions they switch and announce, and the end of the test on
// every way out.

#include "Kelvor/dialogs/setup/LightbarConnectionsDialog.h"

#include <algorithm>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineSections.h"

namespace setup {
namespace {

using testing::CModalScript;
using ui::testing::ControlText;
using Dialog = CLightbarConnectionsDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
namespace App = regid::MachineApplication;

// Gathers the simple UI events published during a test, so that a case can compare what the dialog
// sent, number by number and in order.
class LightbarConnectionsDialogTest : public testing::CSetupDialogTest {
 protected:
  // Flattens each event to its number and parameter, so a light event for the first lightbar reads
  // {11, 33} and the start of the test {12, 0}.
  std::vector<std::pair<unsigned, unsigned>> Events() const {
    std::vector<std::pair<unsigned, unsigned>> seen;
    for (const CUIEvent& e : m_events.Messages()) seen.push_back({static_cast<unsigned>(e.m_Event), e.m_Param});
    return seen;
  }
  // Reads the stored setting rather than anything the dialog holds, so it also answers after the
  // dialog has closed.
  static bool Inverted(const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); }
  CPublishedMessages<CUIEvent> m_events;
};

// Each case opens its own dialog from given facts instead of reading the machine's, checks the
// captions, texts and visibility while the dialog runs, and leaves with Enter.
TEST_F(LightbarConnectionsDialogTest, KeysAndTextsFollowTheLightbarsAndTheLayout) {
  using L = ELightbarLayout;
  // The instruction follows the number of named lightbars, not the flag alone: the last case sets
  // the three-lightbar flag but names only two, and expects the shorter text.
  const char* three = "Repeat for the other two lightbars.";
  const char* two = "Repeat for the other lightbar (if present).";
  const struct {
    bool threeBars;
    L layout;
    // With two lightbars the second one moves to F5 and F6 and leaves F3 and F4 blank. The last
    // case is the exception: its second lightbar stays on F3 and F4, and F5 and F6 are blank.
    std::vector<std::string> keys;  // F1 to F6
    const char *first, *middle, *last, *instruction;
    // The flag rightShown stands for both the right picture and the last name, which have to
    // appear and disappear together.
    bool topShown, middleShown, rightShown;
  } cases[] = {
      {true,
       L::eLeftCenterRight,
       {"Set A", "Invert A", "Set B", "Invert B", "Set C", "Invert C"},
       "A) Left",
       "B) Center",
       "C) Right",
       three,
       true,
       true,
       true},
      {false,
       L::eLeftCenterRight,
       {"Set A", "Invert A", "", "", "Set B", "Invert B"},
       "A) Left",
       "",
       "B) Right",
       two,
       false,
       false,
       true},
      {true,
       L::eExcavator,
       {"Set A", "Invert A", "Set B", "Invert B", "Set C", "Invert C"},
       "A) Cut/Fill",
       "B) Left/Right",
       "C) Forward/Back",
       three,
       true,
       true,
       true},
      {false,
       L::eExcavatorWithLaserStrike,
       {"Set A", "Invert A", "", "", "Set B", "Invert B"},
       "A) Cut/Fill",
       "",
       "B) Laser Strike",
       two,
       false,
       false,
       true},
      {false,
       L::eVerticalAndHorizontal,
       {"Set A", "Invert A", "", "", "Set B", "Invert B"},
       "A) Vertical",
       "B) Horizontal",
       "",
       two,
       false,
       false,
       false},
      {true,
       L::eVerticalAndHorizontal,
       {"Set A", "Invert A", "Set B", "Invert B", "", ""},
       "A) Vertical",
       "B) Horizontal",
       "",
       two,
       true,
       true,
       false},
  };
  // The trace takes n before it is raised, so the first case is traced as 0 while n is already 1
  // inside its body.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Dialog dialog(nullptr, {c.threeBars, c.layout});
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            for (int key = 0; key < 6; ++key)
                              EXPECT_EQ(CModalScript::SoftkeyCaption(key), c.keys[key]) << key;
                            EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kFirstName), c.first);
                            EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLastName), c.last);
                            // A hidden middle name is not compared, so its text in the
                            // two-lightbar cases is free. The first and last names are compared
                            // even when hidden.
                            if (c.middleShown) {
                              EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kMiddleName), c.middle);
                            }
                            // Only a part of the instructions is searched for, because the
                            // control's text may hold more than the sentence that varies.
                            EXPECT_NE(ControlText(d.m_hWnd, Dialog::kInstructions).find(c.instruction),
                                      std::string::npos);
                            EXPECT_EQ(testing::IsShown(d.m_hWnd, Dialog::kTopPicture), c.topShown);
                            EXPECT_EQ(testing::IsShown(d.m_hWnd, Dialog::kMiddleName), c.middleShown);
                            EXPECT_EQ(testing::IsShown(d.m_hWnd, Dialog::kRightPicture), c.rightShown);
                            EXPECT_EQ(testing::IsShown(d.m_hWnd, Dialog::kLastName), c.rightShown);
                            // Only the first case, three lightbars side by side, is compared with
                            // the stored picture; the others rely on the texts and visibility
                            // above.
                            if (n == 1) {
                              ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                              CModalScript::Paint();
                              host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                     "/kelvor/dialogs/lightbar_connections.png");
                            }
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
  }
}

// Presses all six keys once per case and leaves with Esc. The even indexes light a lightbar and
// the odd ones switch an inversion, so three acting lightbars give three light events and three
// announced changes.
TEST_F(LightbarConnectionsDialogTest, KeysLightTheirLightbarAndSwitchItsInversion) {
  const struct {
    bool threeBars;
    ELightbarLayout layout;
    std::vector<std::pair<unsigned, unsigned>> events;  // between the test's start and end
    // Entries missing from this list must stay off, which catches a key that switches the wrong
    // inversion.
    std::vector<const CRegEntryID*> inverted;
    int changes;
  } cases[] = {
      // Three lightbars: every key acts.
      {true,
       ELightbarLayout::eLeftCenterRight,
       {{11, 33}, {11, 34}, {11, 35}},
       {&App::LeftInverted, &App::HorizontalInverted, &App::RightInverted},
       3},
      // Fewer: keys 2 and 3 do nothing.
      {false, ELightbarLayout::eLeftCenterRight, {{11, 33}, {11, 35}}, {&App::LeftInverted, &App::RightInverted}, 2},
      // The excavator's last lightbar is the forward/back one.
      {true,
       ELightbarLayout::eExcavator,
       {{11, 33}, {11, 34}, {11, 35}},
       {&App::LeftInverted, &App::HorizontalInverted, &App::ForwardBackInverted},
       3},
      // Keys 4 and 5 act without a caption too.
      {true,
       ELightbarLayout::eVerticalAndHorizontal,
       {{11, 33}, {11, 34}, {11, 35}},
       {&App::LeftInverted, &App::HorizontalInverted, &App::RightInverted},
       3},
  };
  // Holds every inversion any layout can use, so that each case resets and checks all four and not
  // just its own.
  const CRegEntryID* all[] = {&App::LeftInverted, &App::HorizontalInverted, &App::ForwardBackInverted,
                              &App::RightInverted};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    // Starting from off makes one press end at on, so the final check can tell a switched entry
    // from an untouched one.
    for (const CRegEntryID* id : all) WriteBool(ESection::eMachineApplication, *id, false, eLogNever);
    // Cleared before the dialog is built, so that the start event comes first whichever step of
    // the dialog publishes it.
    m_events.Clear();
    // The result is dropped on purpose: the exact comparison at the end of the case needs a list
    // without changes from earlier cases.
    Changes();
    Dialog dialog(nullptr, {c.threeBars, c.layout});
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            // A key without a caption is not passed on: its handler is called directly.
                            const BYTE keys[6] = {VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6};
                            for (int index = 0; index < 6; ++index) {
                              if (CModalScript::SoftkeyCaption(index).empty())
                                d.SoftkeyReleased(index);
                              else
                                CModalScript::Key(keys[index]);
                            }
                            CModalScript::Key(VK_ESCAPE);
                          }),
              IDCANCEL);
    // For the second case this becomes {12, 0}, {11, 33}, {11, 35}: three entries, so at least
    // four events must have been seen, counting one end event.
    std::vector<std::pair<unsigned, unsigned>> expected{{12, 0}};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    const std::vector<std::pair<unsigned, unsigned>> seen = Events();
    // Has to stop the test on failure, because the range taken next would otherwise run past the
    // end of the seen events.
    ASSERT_GE(seen.size(), expected.size() + 1);
    const std::vector<std::pair<unsigned, unsigned>> first(seen.begin(), seen.begin() + expected.size());
    EXPECT_EQ(first, expected);
    // Esc and the window's end both end the test, and nothing else follows.
    for (size_t i = expected.size(); i < seen.size(); ++i) EXPECT_EQ(seen[i], (std::pair<unsigned, unsigned>{13, 0}));
    // The dialog was left with Esc, yet the switched inversions are expected to be on: cancelling
    // does not take them back.
    for (const CRegEntryID* id : all) {
      const bool expectedOn = std::find(c.inverted.begin(), c.inverted.end(), id) != c.inverted.end();
      EXPECT_EQ(Inverted(*id), expectedOn);
    }
    // The parentheses matter: a count of 3 gives {13, 13, 13}, while braces would give the two
    // elements 3 and 13.
    const std::vector<int> changes(c.changes, Dialog::kInversionChange);
    EXPECT_EQ(Changes(), changes);
  }
}

}  // namespace
}  // namespace setup
