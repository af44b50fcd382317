// The beeper options dialog headless: the events listed by the machine's flags, groups and their
// pictures, switching and testing sounds on a test beeper, and Esc putting the flags and volume
// back.

#include "ShellLib/dialogs/BeeperDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "SharedLib/testing/TestBeeper.h"
#include "host/testing/ScreenReference.h"

namespace preferences {
namespace {

using namespace testing;
using D = CConfigureBuzzerDialog;

D* Front() { return CModalScript::FrontPage<D>(); }

// A test beeper whose stored settings are a snapshot of its flags and volume.
class CStoringBeeper : public CTestBeeper {
 public:
  // Takes the first snapshot, so HasChanged is false straight after construction. It also makes
  // m_nSaves 1.
  CStoringBeeper() { Save(); }
  // Compares live state with the snapshot, so a flag switched off and on again counts as
  // unchanged.
  bool HasChanged() override { return Flags() != m_stored || GetVolume() != m_nStoredVolume; }
  void Reload() override {
    for (int i = 0; i < kPatternCount; ++i) SetOwnFlag(i, m_stored[static_cast<size_t>(i)]);
    m_bVolume = m_nStoredVolume;
  }
  void Store() override {
    // Held over the whole snapshot, so that flags and volume belong to the same moment.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Save();
  }
  void Save() override {
    m_stored = Flags();
    m_nStoredVolume = GetVolume();
    ++m_nSaves;
  }
  // Counts the constructor's and the fixture's saves too, so it stands at 2 before a test opens
  // the dialog.
  int m_nSaves = 0;

 private:
  std::array<bool, kPatternCount> Flags() const {
    std::array<bool, kPatternCount> flags{};
    for (int i = 0; i < kPatternCount; ++i) flags[static_cast<size_t>(i)] = m_aEntries[i].m_bEnabled;
    return flags;
  }
  std::array<bool, kPatternCount> m_stored{};
  BYTE m_nStoredVolume = 1;
};

class BeeperDialogTest : public CPreferencesTest {
 protected:
  // These three flags together list events 0 to 14, as the first case below shows.
  static SBeeperFacts ThreeDGrader() {
    SBeeperFacts facts;
    facts.m_bPositioningMast = facts.m_bAutomaticControls = facts.m_bMastSensor1Or2 = true;
    return facts;
  }
  BeeperDialogTest() {
    // No key-click hook is left behind by the dialog's end of editing.
    m_beeper.SetEnabled(CBeeper::eKeySwitch, false);
    // Takes the key switch's new state into the snapshot; if it had been on, HasChanged would
    // otherwise be true before a test touches anything.
    m_beeper.Save();
  }
  CStoringBeeper m_beeper;
};

TEST_F(BeeperDialogTest, TheEventsListedFollowTheMachine) {
  SBeeperFacts catcher;
  catcher.m_bLaserCatcher = true;
  SBeeperFacts forcedType2;
  forcedType2.m_bAllOptionsForced = forcedType2.m_bControlBoxType2 = true;
  const struct {
    const char* what;
    SBeeperFacts facts;
    std::vector<int> events;
  } cases[] = {
      {"3D grader without laser catcher", ThreeDGrader(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"2D excavator with laser catcher", catcher, {0, 1, 2, 3, 4, 5, 10, 19, 20, 21}},
      {"all options on control box type 2", forcedType2, {0, 1, 2, 3, 4, 5, 18, 10, 19, 20, 21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> listed = GetListedBeeperEvents(c.facts);
    std::vector<int> expected = c.events;
    // Order is not checked here: both lists are sorted, so it does not matter that 18 stands
    // before 10 in the last case.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
  // The tool word passed in becomes part of the sentence, and a number without an event is named
  // "N/A".
  EXPECT_EQ(GetBeeperEventDescription(1, "drum"), "Sounds when the drum is within the vertical tolerance of grade.");
  EXPECT_EQ(GetBeeperEventName(23), "N/A");
}

TEST_F(BeeperDialogTest, AGroupShowsItsSwitchAndAnUnswitchableEventIsGreyed) {
  Run([&] { return D(m_beeper, ThreeDGrader()).DoModal(); }, {Up("open", [&] {
        ASSERT_TRUE(Front()->HighlightEvent(CBeeper::eAvoidanceZones));
        // Picture 2 with 4 added, so 6. The empty bitmap on the switch key goes with it: this
        // event cannot be switched by itself.
        EXPECT_EQ(Front()->GetImage(CBeeper::eAvoidanceZones), 2 + 4);
        EXPECT_EQ(CModalScript::FrontSheet()->GetSoftkeyButtons().GetButton(D::kSwitchKey)->GetBitmapId(), 0u);
        ASSERT_TRUE(Front()->HighlightEvent(CBeeper::eWarningMessages));
        EXPECT_EQ(Text(D::kDescription), "Switches warning message beeps on or off.");
        Front()->SoftkeyReleased(D::kSwitchKey);
        // Only the group is switched, yet its two members follow: the group shows picture 0 and
        // each member 0 + 4, and eMessageAppears is found disabled after the dialog has closed.
        EXPECT_EQ(Front()->GetImage(CBeeper::eWarningMessages), 0);
        EXPECT_EQ(Front()->GetImage(CBeeper::eMessageAppears), 0 + 4);
        EXPECT_EQ(Front()->GetImage(CBeeper::eMessageDisappears), 0 + 4);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_FALSE(m_beeper.IsEnabled(CBeeper::eMessageAppears));
  // Two saves come from the set-up and the third from closing with Return.
  EXPECT_EQ(m_beeper.m_nSaves, 3);
}

TEST_F(BeeperDialogTest, EscAfterChangesRestoresTheFlagsAndTheVolume) {
  // Both values are read before the dialog runs, because it changes the live beeper while it is
  // open.
  const BYTE volume = m_beeper.GetVolume();
  const bool onGrade = m_beeper.IsEnabled(CBeeper::eOnGrade);
  Run([&] { return D(m_beeper, ThreeDGrader()).DoModal(); },
      {Up("open",
          [&] {
            Front()->HighlightEvent(CBeeper::eOnGrade);
            Front()->SoftkeyReleased(D::kSwitchKey);
            // The same button is looked at before and after the volume step, so the second check
            // proves that its picture is replaced in place.
            const auto key = CModalScript::FrontSheet()->GetSoftkeyButtons().GetButton(D::kVolumeKey);
            ASSERT_TRUE(key);
            EXPECT_EQ(key->GetBitmapId(), D::kVolumePictures[0]);
            EXPECT_EQ(CModalScript::SoftkeyCaption(D::kVolumeKey), "");
            Front()->SoftkeyReleased(D::kVolumeKey);
            EXPECT_NE(m_beeper.GetVolume(), volume);
            // 1 + 34: the second level's picture.
            EXPECT_EQ(key->GetBitmapId(), D::kVolumePictures[1]);
            // The flag has already flipped in the beeper itself, which gives Esc something real to
            // put back.
            EXPECT_NE(m_beeper.IsEnabled(CBeeper::eOnGrade), onGrade);
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // Esc brings up a box, and Return in it agrees to drop the changes. Only then are the old flag
  // and volume expected back.
  EXPECT_EQ(m_beeper.IsEnabled(CBeeper::eOnGrade), onGrade);
  EXPECT_EQ(m_beeper.GetVolume(), volume);
  // Still the two saves from the set-up: neither the changes nor putting them back may store
  // anything.
  EXPECT_EQ(m_beeper.m_nSaves, 2);
}

TEST_F(BeeperDialogTest, TestPlaysTheHighlightedSoundOnce) {
  Run([&] { return D(m_beeper, ThreeDGrader()).DoModal(); }, {Up("open", [&] {
        Front()->HighlightEvent(CBeeper::eBelowGrade);
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kTestKey), "Test");
        Front()->SoftkeyReleased(D::kTestKey);
        // Checked while the dialog is still open, right after the key, so it is the key that made
        // this pattern current.
        EXPECT_EQ(m_beeper.GetCurrentPattern(), CBeeper::eBelowGrade);
        Front()->HighlightEvent(CBeeper::eAutoManualStates);
        // An event with no sound to try leaves the key without a caption.
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kTestKey), "");
        CModalScript::Key(VK_ESCAPE);
      })});
  m_beeper.Reset();
}

TEST_F(BeeperDialogTest, Screens) {
  // Each screen type gets a dialog of its own and is compared with its own picture: type 2 with
  // the 480 one, type 3 with the 800 one.
  for (LONG type : {2, 3}) {
    UseScreen(type);
    Run([&] { return D(m_beeper, ThreeDGrader()).DoModal(); }, {Up("open", [type] {
          ExpectScreen(type == 2 ? "beeper_480.png" : "beeper_800.png");
          host::testing::ExpectNoCutTextOnScreen();  // the description wraps inside the page
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace preferences
