// The lightbar connections dialog (events and the inversion written at once) and the view
// options dialog (ticks from the keys, the changed flag, what OK and Esc write).

#include <gtest/gtest.h>

#include "Kavren/setup/LightbarConnectionsDialog.h"
#include "Kavren/setup/ViewOptionsDialog.h"
#include "Kavren/setup/testing/SetupDialogTest.h"

namespace setup {
namespace {

using namespace testing;
using Pairs = std::vector<std::pair<int, unsigned int>>;
using ConfigureViewDialogs::CViewOptionsDialog;

// The tests share the fixture's readers, and the checks show that Events() hands over what has
// gathered since the last read: 11 is seen once after opening and is gone from the next list.
class LightbarAndViewOptionsTest : public CSetupDialogTest {};

TEST_F(LightbarAndViewOptionsTest, InvertTwiceRestoresTheKeyAndEitherCloseEndsTheTestPattern) {
  Keys().LightbarCentreInverted.SetValue(0, nullptr);
  // Runs the same script once per closing key, since Enter and Esc go through different handlers
  // that both have to publish event 12.
  for (BYTE close : {BYTE{VK_RETURN}, BYTE{VK_ESCAPE}}) {
    Run(
        [] {
          CLightbarConnectionsDialog dialog;
          return dialog.DoModal();
        },
        {Up("open", [this, close] {
          EXPECT_EQ(Events(), (Pairs{{11, 0}}));
          EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Set");
          EXPECT_FALSE(Visible(173));
          // "Set" keeps no memory of an earlier press, so two presses give two requests, each with
          // the centre address 34.
          Press(2);
          Press(2);
          EXPECT_EQ(Events(), (Pairs{{10, 34}, {10, 34}}));
          Press(3);
          EXPECT_EQ(Keys().LightbarCentreInverted.GetValue(), 1);
          Press(3);
          EXPECT_EQ(Keys().LightbarCentreInverted.GetValue(), 0);
          EXPECT_EQ(Changes(), (Pairs{{13, 0}, {13, 0}}));
          // The third press leaves the key at 1 (0, 1, 0, 1). Closing on 0 could not tell a value
          // written at once from one that was put back.
          Press(3);
          CModalScript::Key(close);
        })});
    EXPECT_EQ(Events(), (Pairs{{12, 0}}));
    // Written at once, so Esc does not take it back.
    EXPECT_EQ(Keys().LightbarCentreInverted.GetValue(), 1);
    // The second pass needs the key at 0 again; starting from 1, its first press would give 0 and
    // fail the check for 1.
    Keys().LightbarCentreInverted.SetValue(0, nullptr);
  }
}

TEST_F(LightbarAndViewOptionsTest, LightbarTextHiddenPicturesAndTheTwoKeys) {
  Run(
      [] {
        CLightbarConnectionsDialog dialog;
        return dialog.DoModal();
      },
      {Up("open", [] {
        EXPECT_EQ(Text(362),
                  "Connect your only lightbar. Press 'Set'. The lightbar should light up in the pattern shown. If the "
                  "lights are inverted, press 'Invert'.");
        // 173 and 174 are given bitmaps in OnAfterInit and still have to stay hidden; 948 is the
        // one picture control that shows.
        for (int control : {317, 357, 319, 173, 174}) EXPECT_FALSE(Visible(control)) << control;
        EXPECT_TRUE(Visible(948));
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Invert");
        // The two blank softkeys on either side hold "Set" at position 2 and "Invert" at 3.
        for (int key : {0, 1, 4, 5}) EXPECT_EQ(CModalScript::SoftkeyCaption(key), "") << key;
        char caption[64] = {};
        ::GetWindowText(CModalScript::Front(), caption, sizeof caption);
        EXPECT_EQ(std::string(caption), "Lightbar Connections");
        CModalScript::Key(VK_ESCAPE);
      })});
  // Opening and closing alone give exactly this pair, in this order; no address request appears
  // without a press of "Set".
  EXPECT_EQ(Events(), (Pairs{{11, 0}, {12, 0}}));
}

// Looks the dialog up on each call, so it may be used only inside a script step while a view
// options dialog is in front.
CTreeCtrl& Tree() { return Front<CViewOptionsDialog>()->GetOptions().GetTree(); }
// Answers text and normal image of the top-level items in display order. The image for the
// highlighted state is dropped here and is checked separately in the captions test.
std::vector<std::pair<std::string, int>> Rows() {
  std::vector<std::pair<std::string, int>> rows;
  for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item)) {
    int image = 0, selected = 0;
    Tree().GetItemImage(item, image, selected);
    rows.emplace_back(static_cast<const char*>(Tree().GetItemText(item)), image);
  }
  return rows;
}

TEST_F(LightbarAndViewOptionsTest, PlanViewTicksFollowTheKeysAndOkWritesOneOrZero) {
  // 5 is neither of the values the dialog writes: it has to show as ticked, like any nonzero
  // value, and come back as 1 after OK.
  Keys().PlanViewEnableRotation.SetValue(5, nullptr);
  Keys().PlanViewEnableAutoPan.SetValue(0, nullptr);
  // OK without a press writes the keys again and announces nothing.
  Run(
      [] {
        ConfigureViewDialogs::ShowPlanViewOptions();
        return INT_PTR{0};
      },
      {Up("open", [] {
        // Image 0 is an empty tick box and image 2 a ticked one, so autopan with key 0 gives 0 and
        // rotation with key 5 gives 2.
        EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{{"Autopan", 0}, {"Rotation", 2}}));
        // Nothing has been selected yet, so this also proves that the first row is highlighted on
        // opening. Just the first 17 characters are compared, the length of the expected words.
        EXPECT_EQ(Text(20274).substr(0, 17), "Plan view autopan");
        Tree().SelectItem(Tree().GetNextSiblingItem(Tree().GetRootItem()));
        EXPECT_EQ(Text(20274).substr(0, 18), "Plan view rotation");
        CModalScript::Key(VK_RETURN);
      })});
  // The key went from 5 to 1, yet no change is announced, because no option was pressed.
  EXPECT_EQ(Keys().PlanViewEnableRotation.GetValue(), 1);
  EXPECT_TRUE(Changes().empty());
  // Two presses leave the values but the change is still announced.
  Run(
      [] {
        ConfigureViewDialogs::ShowPlanViewOptions();
        return INT_PTR{0};
      },
      {Up("twice", [] {
        // Softkey 0 toggles the highlighted option, here autopan in the first row: 0 to 1 and back
        // to 0.
        Press(0);
        Press(0);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_EQ(Keys().PlanViewEnableAutoPan.GetValue(), 0);
  // The dialog remembers that something was pressed and does not compare values, so change 38 is
  // announced although autopan ends at 0 as it began.
  EXPECT_EQ(Changes(), (Pairs{{38, 0}}));
}

TEST_F(LightbarAndViewOptionsTest, ProfileViewEscAfterAPressAsksAndKeepsTheKey) {
  Keys().ProfileViewReverseView.SetValue(0, nullptr);
  Run(
      [] {
        ConfigureViewDialogs::ShowProfileViewOptions();
        return INT_PTR{0};
      },
      {Up("open",
          [] {
            EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{{"Reverse View", 0}}));
            // One press makes the dialog count as changed, so Esc brings up the box that the
            // second script step confirms with Enter.
            Press(0);
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // A press changes the tick in the dialog alone; the key waits for OK, so abandoning leaves it at
  // 0.
  EXPECT_EQ(Keys().ProfileViewReverseView.GetValue(), 0);
  Run(
      [] {
        ConfigureViewDialogs::ShowProfileViewOptions();
        return INT_PTR{0};
      },
      {Up("tick", [] {
        Press(0);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_EQ(Keys().ProfileViewReverseView.GetValue(), 1);
  // The profile view announces its own number, 39, where the plan view announces 38.
  EXPECT_EQ(Changes(), (Pairs{{39, 0}}));
}

TEST_F(LightbarAndViewOptionsTest, CaptionsSelectedImagesAndEscAfterTwoPressesStillAsks) {
  Keys().PlanViewEnableRotation.SetValue(1, nullptr);
  Keys().PlanViewEnableAutoPan.SetValue(1, nullptr);
  // The steps capture this by reference, so it has to outlive both Run calls.
  const auto caption = [] {
    CString text;
    Front<CViewOptionsDialog>()->GetWindowText(text);
    return std::string(text);
  };
  Run(
      [] {
        ConfigureViewDialogs::ShowPlanViewOptions();
        return INT_PTR{0};
      },
      {Up("open",
          [&caption] {
            EXPECT_EQ(caption(), "Plan View");
            for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item)) {
              int image = 0, selected = 0;
              Tree().GetItemImage(item, image, selected);
              // The image for a highlighted row sits directly after the normal one, 1 for 0 and 3
              // for 2, so moving the highlight never alters the tick shown.
              EXPECT_EQ(selected, image + 1);
            }
            Tree().SelectItem(Tree().GetRootItem());
            Press(0);
            Press(0);
            // Both presses cancel out, but the changed flag stays set and Esc still asks before
            // closing.
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(Keys().PlanViewEnableAutoPan.GetValue(), 1);
  EXPECT_TRUE(Changes().empty());
  Run(
      [] {
        ConfigureViewDialogs::ShowProfileViewOptions();
        return INT_PTR{0};
      },
      {Up("profile", [&caption] {
        EXPECT_EQ(caption(), "Configure Profile View");
        Tree().SelectItem(Tree().GetRootItem());
        EXPECT_EQ(Text(20274),
                  "Tick this item to draw the profile view from right to left instead of from left to right.");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// No key is set here, so the ticks in the plan view picture are those of the values the test
// starts with.
TEST_F(LightbarAndViewOptionsTest, Screens) {
  Run(
      [] {
        CLightbarConnectionsDialog dialog;
        return dialog.DoModal();
      },
      {Up("lightbar", [] {
        ExpectScreen("lightbar_connections.png");
        CModalScript::Key(VK_ESCAPE);
      })});
  Run(
      [] {
        ConfigureViewDialogs::ShowPlanViewOptions();
        return INT_PTR{0};
      },
      {Up("plan view", [] {
        ExpectScreen("plan_view_options.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// The keys' defaults, the dialogs' captions and the descriptions shown for the highlighted option.
TEST_F(LightbarAndViewOptionsTest, ViewOptionDefaultsCaptionsAndDescriptions) {
  EXPECT_EQ(Keys().PlanViewEnableRotation.GetValue(), 1);
  EXPECT_EQ(Keys().PlanViewEnableAutoPan.GetValue(), 1);
  EXPECT_EQ(Keys().ProfileViewReverseView.GetValue(), 0);
  auto caption = [] {
    // 64 characters are enough for the longest caption expected here, "Configure Profile View"
    // with 22, so the comparison never sees a cut text.
    char text[64] = {};
    ::GetWindowText(CModalScript::Front(), text, sizeof text);
    return std::string(text);
  };
  Run(
      [] {
        ConfigureViewDialogs::ShowPlanViewOptions();
        return INT_PTR{0};
      },
      {Up("open", [&caption] {
        EXPECT_EQ(caption(), "Plan View");
        Tree().SelectItem(Tree().GetNextSiblingItem(Tree().GetRootItem()));
        EXPECT_EQ(Text(20274),
                  "Plan view rotation keeps the machine facing up the display. If disabled, the plan view is drawn "
                  "north-up.");
        // No option was pressed, so Esc closes without asking and the script needs no step for a
        // box.
        CModalScript::Key(VK_ESCAPE);
      })});
  Run(
      [] {
        ConfigureViewDialogs::ShowProfileViewOptions();
        return INT_PTR{0};
      },
      {Up("open", [&caption] {
        EXPECT_EQ(caption(), "Configure Profile View");
        Tree().SelectItem(Tree().GetRootItem());
        EXPECT_EQ(Text(20274),
                  "Tick this item to draw the profile view from right to left instead of from left to right.");
        CModalScript::Key(VK_ESCAPE);
      })});
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
}  // namespace setup
