// The map recording dialog headless on a compactor: the parameter checks, what OK writes and
// announces, the points display held until OK, the reset key per mode, and Esc.

#include "Kelvor/dialogs/preferences/MapRecordingDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "host/testing/ScreenReference.h"

namespace preferences {
namespace {

using namespace testing;
namespace C = regid::Coverage;
using D = CCoverageDialog;
using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

// Runs the map recording dialog modally under a script whose steps act in turn on the front dialog
// or message box, typing, highlighting modes and pressing keys. The registry is seeded with known
// coverage settings before the dialog opens and read back after it closes, so each test compares
// what was stored with what was announced. Device configuration changes arrive in a receiver owned
// by the fixture, while configuration changes are read through Changes(). A step that closes a box
// has to stand in the script exactly where that box appears.
D* Front() { return CModalScript::FrontPage<D>(); }

using CDeviceChangeReceiver = CSimpleMessageReceiver<EDeviceConfigurationChangeEvent>;

class MapRecordingDialogTest : public CPreferencesTest {
 protected:
  MapRecordingDialogTest() {
    // Paired with the unsubscribe in the destructor, which runs before m_devices is destroyed, so
    // no message can reach a dead receiver.
    SubscribeToMessage<CDeviceChange>(&m_devices);
    // Mode 6 is a compaction mode that shows both the passes and the target edit, so tests can
    // type into either without highlighting another mode first.
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 6);
    m_registry.SetByte(ESection::eCoverage, C::CoverageRequiredPasses, 8);
    // The target is stored in tenths of the shown value: 500 stands for 50, and a typed 150 is
    // stored as 1500.
    WriteUShort(ESection::eCoverage, C::CoverageTargetKZQ, 500, eLogNever);
    m_registry.SetByte(ESection::eCoverage, C::RecordedPointsDisplayMode, 1);
  }
  ~MapRecordingDialogTest() override { UnsubscribeFromMessage<CDeviceChange>(&m_devices); }
  // Replaces the two openers with recorders, so the soft keys can be released without opening
  // another dialog. The option check stays null, which leaves every option on. The lambdas hold
  // the fixture pointer, which is valid because the modal run ends inside the test.
  SMapRecordingFacts Facts() {
    SMapRecordingFacts facts;
    facts.m_openReset = [this](int mode) { m_resets.push_back(mode); };
    facts.m_openOptions = [this] { ++m_options; };
    return facts;
  }
  INT_PTR RunWith(std::vector<CScriptStep> steps) {
    // Drops announcements left by an earlier run, so that the next Take() reports this run alone
    // even when a test runs the dialog several times.
    m_devices.Take();
    return Run([this] { return D(Facts()).DoModal(); }, std::move(steps));
  }
  static int Stored(const CRegEntryID& id) { return ReadByte(ESection::eCoverage, id); }

  CMachineTestRegistry m_registry{32};
  CMetricDistanceUnits m_metres;
  CDeviceChangeReceiver m_devices;
  std::vector<int> m_resets;
  int m_options = 0;
};

// Tests both edges: 0 and 21 passes are refused and 20 accepted, a target of 151 is refused and
// 150 accepted. The accepted case has to stay last, because the registry is not seeded again
// between cases and the refused ones expect the original 8 and 500.
TEST_F(MapRecordingDialogTest, RequiredPassesAndTargetAreCheckedBeforeTheyAreStored) {
  const struct {
    const char* passes;
    const char* target;
    const char* refusedTitle;  // null: accepted
    int storedPasses;
    int storedTarget;
  } cases[] = {
      {"0", "50", "Parameter Value Error", 8, 500},
      {"21", "50", "Parameter Value Error", 8, 500},
      {"20", "151", "Parameter Value Error", 8, 500},
      {"20", "150", nullptr, 20, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.passes) + " passes, target " + c.target);
    std::vector<CScriptStep> steps = {Up("open", [&c] {
      Type(D::kPassesEdit, c.passes);
      Type(D::kTargetEdit, c.target);
      CModalScript::Key(VK_RETURN);
    })};
    // After a refusal, Enter closes the error box and the dialog is still open with the typed
    // values. Esc then finds unsaved edits and asks, and Enter on that question drops them and
    // ends the run.
    if (c.refusedTitle) {
      steps.push_back(BoxTitled(c.refusedTitle, [] { CModalScript::Key(VK_RETURN); }));
      steps.push_back(Up("still open", [] { CModalScript::Key(VK_ESCAPE); }));
      steps.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
    }
    RunWith(std::move(steps));
    EXPECT_EQ(Stored(C::CoverageRequiredPasses), c.storedPasses);
    EXPECT_EQ(ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ), c.storedTarget);
    if (!c.refusedTitle) {
      // The device change carries the new target in its stored unit, 1500 for a typed 150.
      // Configuration change 27 is announced once although passes and target both changed.
      EXPECT_EQ(m_devices.Take(), (std::vector<std::pair<int, unsigned int>>{{1, 1500}}));
      EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{27, 0}}));
    }
  }
}

TEST_F(MapRecordingDialogTest, OkWithoutChangeAnnouncesNothingAndANewModeIsStored) {
  RunWith({Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_TRUE(m_devices.Take().empty());
  EXPECT_TRUE(Changes().empty());
  RunWith({Up("open", [] {
    // Highlighting mode 1 swaps the parameters: it needs required passes but no compaction target,
    // so the target edit is hidden.
    ASSERT_TRUE(Front()->HighlightMode(1));
    EXPECT_TRUE(Visible(D::kPassesEdit));
    EXPECT_FALSE(Visible(D::kTargetEdit));
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(Stored(C::TerrainRecordingMode), 1);
  EXPECT_TRUE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
  // The changed mode alone is enough for a device change. The target was not touched, so the
  // message carries the seeded 500.
  EXPECT_EQ(m_devices.Take(), (std::vector<std::pair<int, unsigned int>>{{1, 500}}));
}

// Covers a refused 11 followed by a correction in the same open dialog, so a refusal must leave
// the edit usable.
TEST_F(MapRecordingDialogTest, TheLiftThicknessIsCheckedAndStoredAsShown) {
  WriteDouble(ESection::eCoverage, C::MaxLiftThickness, 0.2, eLogNever);
  RunWith({Up("open",
              [] {
                EXPECT_EQ(Text(D::kLiftEdit), "0.200");
                Type(D::kLiftEdit, "11");
                CModalScript::Key(VK_RETURN);
              }),
           BoxTitled("Parameter Value Error", [] { CModalScript::Key(VK_RETURN); }), Up("still open", [] {
             Type(D::kLiftEdit, "0.3456");
             CModalScript::Key(VK_RETURN);
           })});
  // The value is rounded to the three decimals the edit displays, so 0.3456 becomes 0.346 and the
  // registry agrees with what the operator sees.
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eCoverage, C::MaxLiftThickness), 0.346);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{27, 0}}));
  // Nothing else was stored: no device configuration change.
  EXPECT_TRUE(m_devices.Take().empty());
}

TEST_F(MapRecordingDialogTest, APointsDisplayChangeIsHeldUntilOk) {
  // Esc goes first because it must leave the seeded mode 6 and display 1 in place. The OK run
  // stores mode 8 and display 2, which would spoil the expectations of an Esc run after it.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Esc");
    std::vector<CScriptStep> steps = {Up("open", [ok] {
      ASSERT_TRUE(Front()->HighlightMode(D::kRecordPoints));
      ::SendDlgItemMessage(Front()->m_hWnd, D::kPointsChoice, LB_SETCURSEL, 2, 0);
      // Away from the mode and back: the choice is remembered, and not yet stored.
      Front()->HighlightMode(1);
      EXPECT_EQ(Stored(C::RecordedPointsDisplayMode), 1);
      Front()->HighlightMode(D::kRecordPoints);
      EXPECT_EQ(::SendDlgItemMessage(Front()->m_hWnd, D::kPointsChoice, LB_GETCURSEL, 0, 0), 2);
      CModalScript::Key(ok ? VK_RETURN : VK_ESCAPE);
    })};
    // Only Esc brings up the question, since both the mode and the display choice differ from the
    // stored ones. OK closes without a box, so an extra step there would have nothing to act on.
    if (!ok) steps.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
    RunWith(std::move(steps));
    EXPECT_EQ(Stored(C::RecordedPointsDisplayMode), ok ? 2 : 1);
    EXPECT_EQ(Stored(C::TerrainRecordingMode), ok ? 8 : 6);
  }
}

TEST_F(MapRecordingDialogTest, CompactionTextsFollowTheSetUpsWording) {
  // A set-up that words the compaction value its own way: the texts of the compaction modes, the
  // target's label and its range message come from the substituted strings.
  RegisterSubstitution(3243, [] { return 5550u; });
  RegisterSubstitution(5259, [] { return 5553u; });
  RegisterSubstitution(5565, [] { return 5566u; });
  RegisterSubstitution(3306, [] { return 5563u; });
  RunWith({Up("open",
              [] {
                // The dialog opens in the stored mode 6, so these texts are checked before any
                // highlighting. Mode 7 then shows that the description of the other compaction
                // mode is substituted as well.
                EXPECT_EQ(Text(D::kTargetLabel), "Target CMV:");
                EXPECT_EQ(Text(D::kDescription), "Map the CMV and coverage statistics.");
                ASSERT_TRUE(Front()->HighlightMode(7));
                EXPECT_EQ(Text(D::kDescription), "Map the Cut/Fill, CMV and coverage statistics.");
                Type(D::kTargetEdit, "151");
                CModalScript::Key(VK_RETURN);
              }),
           ui::testing::BoxSaying("Target CMV value must be between 0 and 150."),
           Up("still open", [] { CModalScript::Key(VK_ESCAPE); }),
           BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // The substitutions are not held by the fixture. Left registered, they could carry this wording
  // into tests that expect the ordinary one.
  ResetSubstitutionsForTest();
  EXPECT_EQ(ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ), 500);
}

TEST_F(MapRecordingDialogTest, ResetOpensForTheHighlightedModeButNotForNone) {
  RunWith({Up("open",
              [this] {
                // Walks the whole tree, including mode 0, where the reset key has no caption and
                // its release must do nothing. The key index 5 counts from 0 and means soft key 6.
                for (int mode : Front()->GetListedModes()) {
                  Front()->HighlightMode(mode);
                  EXPECT_EQ(CModalScript::SoftkeyCaption(D::kResetKey), mode == 0 ? "" : "Reset Map");
                  Front()->SoftkeyReleased(D::kResetKey);
                }
                Front()->SoftkeyReleased(D::kOptionsKey);
                EXPECT_EQ(m_options, 1);
                CModalScript::Key(VK_ESCAPE);
              }),
           BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // These are the listed modes in tree order without 0, which shows that each release passed on
  // the mode highlighted at that moment, not the stored 6. The walk ends on mode 8, so Esc asks,
  // and dropping the change leaves 6 stored.
  EXPECT_EQ(m_resets, (std::vector<int>{1, 3, 5, 6, 7, 8}));
  EXPECT_EQ(Stored(C::TerrainRecordingMode), 6);
}

// Compares the untouched dialog with a reference picture for each of the two screen types. Nothing
// is edited, so Esc closes it without a question and the script needs no box step.
TEST_F(MapRecordingDialogTest, Screens) {
  for (LONG type : {2, 3}) {
    UseScreen(type);
    RunWith({Up("open", [type] {
      ExpectScreen(type == 2 ? "map_recording_480.png" : "map_recording_800.png");
      host::testing::ExpectNoCutTextOnScreen();  // the units and the reset key whole
      CModalScript::Key(VK_ESCAPE);
    })});
  }
}

}  // namespace
}  // namespace preferences
