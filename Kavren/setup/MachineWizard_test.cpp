#include "Kavren/setup/MachineWizard.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "host/testing/ScreenReference.h"

namespace kavren::setup {
namespace {

using ui::testing::CModalScript;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CWizardPage>();
  return page ? page->m_hWnd : ::GetActiveWindow();
}

std::string SelectedText() {
  const HWND list = ::GetDlgItem(Page(), 133);
  const int index = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return {};
  char text[256] = {};
  ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

void Select(const std::string& text) {
  const HWND list = ::GetDlgItem(Page(), 133);
  const int index = static_cast<int>(
      ::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  ASSERT_GE(index, 0) << text;
  ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Type(const std::string& text) {
  const HWND edit = ::GetDlgItem(Page(), 147);
  ::SetWindowText(edit, "");
  ::SetFocus(edit);
  for (const char c : text) ::SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

std::string EditText() {
  char text[256] = {};
  ::GetWindowText(::GetDlgItem(Page(), 147), text, sizeof text);
  return text;
}

void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/" + name + ".png");
}

class MachineWizardTest : public testing::CSetupDialogTest {
 protected:
  // A configured paver with two stored moulds, "A" the current one.
  void StartAsPaver() {
    store::CChangeSet changes;
    Keys().MachineName.SetValue("PAVER 1", &changes);
    Keys().MachineType.SetValue(ePaver, &changes);
    Keys().PaverMastPosition.SetValue(3, &changes);
    Keys().PaverMastPositionLeft.SetValue(2, &changes);
    Keys().PaverMastPositionRight.SetValue(2, &changes);
    Keys().KerbMaxMissingRadioPackets.SetValue(9, &changes);
    changes.Commit();
    for (const char* name : {"A", "B"}) {
      CMold mold(name);
      mold.Initialise(Store());
      mold.Point1.SetValue(C3DCoord{1, 2, 3}, nullptr);
    }
    Keys().KerbCurrentMoldName.SetValue("A", nullptr);
  }
  void StartAsKerbMachine(int model) {
    store::CChangeSet changes;
    Keys().MachineName.SetValue("KERB", &changes);
    Keys().MachineType.SetValue(eKerbAndGutterMachine, &changes);
    Keys().KerbMachineModel.SetValue(model, &changes);
    Keys().KerbMaxMissingRadioPackets.SetValue(9, &changes);
    changes.Commit();
  }

  // Runs the wizard through pages of the given captions (each act ends with the key that leaves
  // the page); answers whether the wizard finished.
  // A step with a readiness test of its own waits for that instead (a message box).
  bool RunThrough(const std::vector<ui::testing::CScriptStep>& pages) {
    std::vector<ui::testing::CScriptStep> steps;
    for (const auto& step : pages) {
      steps.push_back(step);
      if (!step.m_ready) steps.back().m_ready = [caption = step.m_strName] { return Caption() == caption; };
    }
    CModalScript script(std::move(steps));
    const bool finished = RunMachineSetupWizard();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ")";
    return finished;
  }

  // The "Updating" message of a finished wizard goes by its own timer: it is let go before the
  // next test.
  void TearDown() override {
    SetRebuildForConfigurationHandler({});
    ui::testing::CDrivenWindowTimers::PumpUntil([this] {
      m_timers.Advance(100);
      return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr) && m_timers.GetPendingCount() == 0;
    });
    CSetupDialogTest::TearDown();
  }

  CPublishedMessages<CConfigurationChange> m_changes;
  ui::testing::CDrivenWindowTimers m_timers;
};

auto Next(std::function<void()> act = {}) {
  return [act = std::move(act)] {
    if (act) act();
    CModalScript::Key(VK_RETURN);
  };
}
auto Choose(const std::string& text, const std::string& preselected = {}) {
  return Next([text, preselected] {
    if (!preselected.empty()) {
      EXPECT_EQ(SelectedText(), preselected);
    }
    Select(text);
  });
}

constexpr char kName[] = "Machine Settings - Machine Name";
constexpr char kType[] = "Machine Settings - Machine Type";
constexpr char kModel[] = "Machine Settings - Machine Model";
constexpr char kMoldSide[] = "Machine Settings - Mold Side";
constexpr char kSideshift[] = "Machine Settings - Sideshift";
constexpr char kFinished[] = "Machine Settings - Finished";

TEST_F(MachineWizardTest, ValueTextsAndTheWorkingCopy) {
  EXPECT_EQ(MachineTypeText(1), "Asphalt Paver");
  EXPECT_EQ(MachineTypeText(0), "Curb & Gutter");
  EXPECT_EQ(MachineTypeText(7), "Curb & Gutter");
  // Four model texts, an unknown code reading as model 0.
  EXPECT_EQ(MachineModelText(4), MachineModelText(0));
  EXPECT_EQ((std::set<std::string>{MachineModelText(0), MachineModelText(1), MachineModelText(2), MachineModelText(3)})
                .size(),
            4u);
  EXPECT_EQ(MoldSideText(true), "Left");
  EXPECT_EQ(MoldSideText(false), "Right");
  EXPECT_EQ(SideshiftText(true), "Yes");
  EXPECT_EQ(SideshiftText(false), "No");
  EXPECT_EQ(MastTypeText(1), "Manual Mast - English/Imperial");
  EXPECT_EQ(MastTypeText(2), "Manual Mast - Metric");
  EXPECT_EQ(MastTypeText(3), "Fixed");
  EXPECT_EQ(MastTypeText(0), "Manual Mast - Metric");
  EXPECT_EQ(MastPositionText(1), "Left");
  EXPECT_EQ(MastPositionText(2), "Right");
  EXPECT_EQ(MastPositionText(3), "Left and Right");
  EXPECT_EQ(MastPositionText(9), "Left");
  EXPECT_EQ(MachineControlInterfaceText(1), "Velmantic");
  EXPECT_NE(MachineControlInterfaceText(2), MachineControlInterfaceText(1));
  EXPECT_EQ(MachineControlInterfaceText(3), "Ostrem");
  EXPECT_EQ(MachineControlInterfaceText(0), "Velmantic");

  // A kerb machine of model 1 loads with a sideshift whatever the key says; the paver fields keep
  // their start values.
  StartAsKerbMachine(1);
  Keys().KerbHasSideshift.SetValue(false, nullptr);
  Keys().KerbMoldSide.SetValue(true, nullptr);
  Keys().PaverMastType.SetValue(3, nullptr);
  CMachineWizardSettings copy = CMachineWizardSettings::Load();
  EXPECT_EQ(copy.m_nMachineType, 0);
  EXPECT_EQ(copy.m_nModel, 1);
  EXPECT_TRUE(copy.m_bSideshift);
  EXPECT_TRUE(copy.m_bMoldSideLeft);
  EXPECT_EQ(copy.m_nMastType, 2);
  EXPECT_EQ(copy.m_nLightbarType, 0);

  // A paver with its right mast only: the right mast is selected and its position written.
  StartAsPaver();
  copy = CMachineWizardSettings::Load();
  EXPECT_FALSE(copy.m_bMoldSideLeft);
  EXPECT_TRUE(copy.m_bSideshift);
  copy.m_nMastPosition = 2;
  copy.m_nRightMastPosition = 1;
  copy.m_nMachineControl = 3;
  Keys().PaverMastSelected.SetValue(1, nullptr);
  copy.Commit();
  EXPECT_EQ(Keys().PaverMastPosition.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastPositionRight.GetValue(), 1);
  EXPECT_EQ(Keys().PaverMastPositionLeft.GetValue(), 2) << "the left mast's position is not written";
  EXPECT_EQ(static_cast<int>(Keys().PaverMachineControlInterface.GetValue()), 3);
  EXPECT_EQ(Keys().MachineName.GetValue(), "PAVER 1");
}

// From a paver to each kerb-and-gutter model: the pages the model asks for, what is written, and
// the machine settings reset on the way (the current mould's working copy gone, the other
// moulds' points without values, the names kept).
TEST_F(MachineWizardTest, FromAPaverToEachKerbModel) {
  struct Case {
    const char* model;
    int value;
    bool moldSidePage, sideshiftPage;
    bool moldSideLeft, sideshift;
  };
  const Case cases[] = {
      {"Brenmark SF5B", eBrenmarkSF5B, false, true, false, false},
      {"Quillon Q36", eQuillonQ36, false, false, true, true},
      {"Varnet V10", eVarnetV10, true, true, true, true},
      {"Brenmark SF5C", eBrenmarkSF5C, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    StartAsPaver();
    std::vector<ui::testing::CScriptStep> pages{{kName, {}, Next([] { Type("  KERB 7 "); })},
                                                {kType, {}, Choose("Curb & Gutter", "Asphalt Paver")},
                                                {kModel, {}, Choose(c.model, "Brenmark SF5B")}};
    if (c.moldSidePage) pages.push_back({kMoldSide, {}, Choose(c.moldSideLeft ? "Left" : "Right", "Right")});
    if (c.sideshiftPage) pages.push_back({kSideshift, {}, Choose(c.sideshift ? "Yes" : "No", "Yes")});
    pages.push_back({kFinished, {}, Next()});
    EXPECT_TRUE(RunThrough(pages));

    EXPECT_EQ(Keys().MachineType.Get(), eKerbAndGutterMachine);
    EXPECT_EQ(Keys().MachineName.GetValue(), "KERB 7");
    EXPECT_EQ(Keys().KerbMachineModel.Get(), c.value);
    EXPECT_EQ(Keys().KerbMoldSide.Get(), c.moldSideLeft);
    EXPECT_EQ(Keys().KerbHasSideshift.Get(), c.sideshift);
    EXPECT_EQ(Keys().KerbMountingOrientation.Get(), eOrientationAutomatic);
    EXPECT_EQ(Keys().KerbMaxMissingRadioPackets.GetValue(), Keys().KerbMaxMissingRadioPackets.GetDefault());
    EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "");
    EXPECT_EQ(ListMoldNames(Store()), (std::vector<std::string>{"A", "B"}));
    CMold b("B");
    b.Initialise(Store());
    EXPECT_EQ(b.Point1.GetValue(), b.Point1.GetDefault());
    // One design-change notice, with parameter 0, per finished wizard.
    ASSERT_EQ(m_changes.Count(), 1u);
    EXPECT_EQ(static_cast<unsigned>(m_changes.All().back()->GetEvent()), 6u);
    EXPECT_EQ(m_changes.All().back()->GetParam(), 0u);
    m_changes.Clear();
  }
}

// The same machine type as stored resets nothing: only that type's keys are written.
TEST_F(MachineWizardTest, SameTypeResetsNothing) {
  StartAsKerbMachine(eBrenmarkSF5C);
  EXPECT_TRUE(RunThrough({{kName, {}, Next()},
                          {kType, {}, Choose("Curb & Gutter", "Curb & Gutter")},
                          {kModel, {}, Choose("Brenmark SF5B", "Brenmark SF5C")},
                          {kSideshift, {}, Choose("No")},
                          {kFinished, {}, Next()}}));
  EXPECT_EQ(Keys().MachineName.GetValue(), "KERB");
  EXPECT_EQ(Keys().KerbMachineModel.Get(), eBrenmarkSF5B);
  EXPECT_FALSE(Keys().KerbHasSideshift.Get());
  EXPECT_EQ(Keys().KerbMaxMissingRadioPackets.GetValue(), 9);
}

// A kerb machine becomes a paver: the paver pages only, the mast set-up written with the left and
// right positions the machine had (their pages are never shown), the screed width from the mast
// keys (none of which has a value after the reset: 0).
TEST_F(MachineWizardTest, FromAKerbMachineToAPaver) {
  StartAsKerbMachine(eQuillonQ36);
  EXPECT_TRUE(RunThrough({{kName, {}, Next()},
                          {kType, {}, Choose("Asphalt Paver", "Curb & Gutter")},
                          {"Machine Settings - Mast Type", {}, Choose("Fixed", "Manual Mast - Metric")},
                          {"Machine Settings - Mast Position", {}, Choose("Right", "Left")},
                          {"Machine Settings - 2D Machine Control", {}, Choose("LedraMatic", "Velmantic")},
                          {kFinished, {}, Next()}}));
  EXPECT_EQ(Keys().MachineType.Get(), ePaver);
  EXPECT_EQ(Keys().PaverMastType.GetValue(), 3);
  EXPECT_EQ(Keys().PaverMastPosition.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMachineControlInterface.Get(), eLedraMatic);
  EXPECT_EQ(Keys().PaverScreedWidth.GetValue(), 0.0);
}

// Mast position 3 writes both stored side positions back unchanged and selects the left mast.
TEST_F(MachineWizardTest, BothMastsKeepTheirSidePositions) {
  StartAsPaver();
  EXPECT_TRUE(RunThrough({{kName, {}, Next()},
                          {kType, {}, Next()},
                          {"Machine Settings - Mast Type", {}, Next()},
                          {"Machine Settings - Mast Position", {}, Choose("Left and Right", "Left and Right")},
                          {"Machine Settings - 2D Machine Control", {}, Next()},
                          {kFinished, {}, Next()}}));
  EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 1);
  EXPECT_EQ(Keys().PaverMastPositionLeft.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastPositionRight.GetValue(), 2);
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "A");
}

// The name: only spaces, letters and digits can be typed; a blank name is refused with its
// message and the page stays; cancelling after a change asks, then writes nothing.
TEST_F(MachineWizardTest, NameIsCheckedAndCancelWritesNothing) {
  StartAsPaver();
  const LONG revision = Store().GetRevision();
  EXPECT_FALSE(RunThrough(
      {{kName,
        {},
        [] {
          Type("ab-1 c!");
          EXPECT_EQ(EditText(), "ab1 c");
          Type("   ");
          CModalScript::Key(VK_RETURN);
        }},
       {"blank name refused", [] { return CModalScript::IsBoxUp(" "); },
        [] {
          EXPECT_NE(CModalScript::FrontBox()->GetMessageText().find("Please enter machine name."), std::string::npos);
          CModalScript::Key(VK_RETURN);
        }},
       {kName, {}, Next([] { Type("NEW"); })},
       {kType,
        {},
        [] {
          Select("Curb & Gutter");
          CModalScript::Key(VK_ESCAPE);
        }},
       {"abandon?", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}}));
  EXPECT_EQ(Store().GetRevision(), revision);
  EXPECT_EQ(Keys().MachineName.GetValue(), "PAVER 1");
  EXPECT_EQ(m_changes.Count(), 0u);
}

// The summary lists the stored machine; the pages on the screen.
// Finishing shows "Updating" while the settings are written and the modules rebuilt (the rebuild
// sees the new settings), then announces the change.
TEST_F(MachineWizardTest, FinishingRebuildsUnderUpdatingThenAnnounces) {
  StartAsKerbMachine(eBrenmarkSF5C);
  std::vector<std::string> seen;
  SetRebuildForConfigurationHandler([this, &seen] {
    std::string text;
    EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, nullptr));
    seen.push_back("rebuild under '" + text + "' with model " + std::to_string(Keys().KerbMachineModel.GetValue()) +
                   ", " + std::to_string(m_changes.Count()) + " changes announced");
  });
  EXPECT_TRUE(RunThrough({{kName, {}, Next()},
                          {kType, {}, Next()},
                          {kModel, {}, Choose("Brenmark SF5B")},
                          {kSideshift, {}, Next()},
                          {kFinished, {}, Next()}}));
  EXPECT_EQ(seen, std::vector<std::string>{"rebuild under 'Updating' with model 0, 0 changes announced"});
  EXPECT_EQ(m_changes.Count(), 1u);
}

TEST_F(MachineWizardTest, SummaryAndPagesOnTheScreen) {
  StartAsKerbMachine(eVarnetV10);
  CModalScript script({{"summary", [] { return Caption() == "Machine Settings"; },
                        [] {
                          Shot("machine_settings_summary");
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  ShowMachineSettingsSummary();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();

  EXPECT_FALSE(RunThrough({{kName, {}, Next([] { Shot("machine_wizard_name"); })},
                           {kType, {}, Next([] { Shot("machine_wizard_type"); })},
                           {kModel, {}, Next([] { Shot("machine_wizard_model"); })},
                           {kMoldSide, {}, Next([] { Shot("machine_wizard_mold_side"); })},
                           {kSideshift, {}, Next([] { Shot("machine_wizard_sideshift"); })},
                           {kFinished, {}, [] {
                              Shot("machine_wizard_finished");
                              CModalScript::Key(VK_ESCAPE);
                            }}}));
}

// Each value's text, with the fallbacks for values outside the table.
TEST_F(MachineWizardTest, ValueTextsAndTheirFallbacks) {
  EXPECT_EQ(MachineTypeText(1), "Asphalt Paver");
  EXPECT_EQ(MachineTypeText(0), "Curb & Gutter");
  EXPECT_EQ(MachineTypeText(7), "Curb & Gutter");
  EXPECT_EQ(MachineModelTextId(1), 150u);
  EXPECT_EQ(MachineModelTextId(2), 185u);
  EXPECT_EQ(MachineModelTextId(3), 409u);
  EXPECT_EQ(MachineModelTextId(0), 217u);
  EXPECT_EQ(MachineModelTextId(9), 217u);
  EXPECT_EQ(MoldSideText(true), "Left");
  EXPECT_EQ(MoldSideText(false), "Right");
  EXPECT_EQ(SideshiftText(true), "Yes");
  EXPECT_EQ(SideshiftText(false), "No");
  EXPECT_EQ(MastTypeText(1), "Manual Mast - English/Imperial");
  EXPECT_EQ(MastTypeText(3), "Fixed");
  EXPECT_EQ(MastTypeText(0), "Manual Mast - Metric");
  EXPECT_EQ(MastPositionText(2), "Right");
  EXPECT_EQ(MastPositionText(3), "Left and Right");
  EXPECT_EQ(MastPositionText(0), "Left");
  EXPECT_EQ(MachineControlInterfaceText(1), "Velmantic");
  EXPECT_EQ(MachineControlInterfaceText(3), "Ostrem");
  EXPECT_EQ(MachineControlInterfaceText(0), "Velmantic");
}

// The working copy of a kerb machine of model 1 has a sideshift whatever is stored; the paver
// fields keep their start values. Committing that model writes the mould on the left, a sideshift
// and the automatic sensor mounting; a paver with its right mast selects that mast.
TEST_F(MachineWizardTest, LoadAndCommitOfTheFixedFacts) {
  store::CChangeSet changes;
  Keys().MachineType.SetValue(eKerbAndGutterMachine, &changes);
  Keys().KerbMachineModel.SetValue(eQuillonQ36, &changes);
  Keys().KerbHasSideshift.SetValue(false, &changes);
  Keys().KerbMoldSide.SetValue(false, &changes);
  Keys().KerbMountingOrientation.SetValue(static_cast<EDualAxisSensorOrientation>(2), &changes);
  Keys().PaverMastType.SetValue(3, &changes);
  changes.Commit();
  CMachineWizardSettings w = CMachineWizardSettings::Load();
  EXPECT_EQ(w.m_nModel, 1);
  EXPECT_TRUE(w.m_bSideshift);
  EXPECT_FALSE(w.m_bMoldSideLeft);
  EXPECT_EQ(w.m_nMastType, 2);
  w.m_bSideshift = false;
  w.Commit();
  EXPECT_TRUE(Keys().KerbMoldSide.Get());
  EXPECT_TRUE(Keys().KerbHasSideshift.Get());
  EXPECT_EQ(Keys().KerbMountingOrientation.GetValue(), -1);

  CMachineWizardSettings paver = CMachineWizardSettings::Load();
  paver.m_nMachineType = 1;
  paver.m_nMastPosition = 2;
  paver.m_nRightMastPosition = 2;
  paver.Commit();
  EXPECT_EQ(Keys().PaverMastSelected.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastPositionRight.GetValue(), 2);
  EXPECT_EQ(Keys().PaverMastPosition.GetValue(), 2);
}

}  // namespace
}  // namespace kavren::setup
