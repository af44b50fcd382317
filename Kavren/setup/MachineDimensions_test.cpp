#include "Kavren/setup/MachineDimensions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "Kavren/setup/testing/ScratchpadFixtures.h"
#include "Kavren/setup/testing/ScriptedTotalStation.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "host/testing/ScreenReference.h"

namespace kavren::setup {
namespace {

using testing::Ahead;
using testing::Environmental;
using testing::MakeScratchpad;
using testing::Measureup;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using K = CScratchPad::CKavrenMeasureup;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

HWND Front() { return ::GetActiveWindow(); }
HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CStandaloneDialog>();
  return page ? page->m_hWnd : Front();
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
  ::SetFocus(edit);
  for (const char c : text) ::SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}
void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/" + name + ".png");
}

std::string ControlText(int id) {
  char text[128] = {};
  ::GetWindowText(::GetDlgItem(Page(), id), text, sizeof text);
  return text;
}
std::string SelectedText() {
  const HWND list = ::GetDlgItem(Page(), 133);
  const int index = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return "(none)";
  char text[128] = {};
  ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

CScriptStep OnDialog(const std::string& caption, std::function<void()> act) {
  return {caption, [caption] { return testing::CSetupDialogTest::Caption() == caption; }, std::move(act)};
}
// A message box with the text, answered with the key.
CScriptStep Box(const std::string& text, BYTE key = VK_RETURN) {
  return {text,
          [text] {
            CQM_MessageBox* box = CModalScript::FrontBox();
            return box && box->GetMessageText().find(text) != std::string::npos;
          },
          [key] { CModalScript::Key(key); }};
}
auto Press(BYTE key, std::function<void()> before = {}) {
  return [key, before = std::move(before)] {
    if (before) before();
    CModalScript::Key(key);
  };
}
auto Softkey(int position) {
  return [position] { CModalScript::Key(static_cast<BYTE>(VK_F1 + position)); };
}

class MachineDimensionsTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
    Keys().KerbDailyMoldPoint1.SetValue(C3DCoord{1, 1, 1}, nullptr);
  }
  // The "Please wait ..." message goes after its minimum time on the driven tick.
  void TearDown() override {
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    ui::testing::PumpThroughChain();
    CSetupDialogTest::TearDown();
  }
  void AddMolds(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      CMold mold(name);
      mold.Initialise(Store());
      mold.Point1.SetValue(C3DCoord{7, 7, 7}, nullptr);
    }
  }
  bool Exists(const std::string& name) { return HasKeysBelow(Store(), CMold(name).GetKeyPath()); }
  bool DailyCleared() { return Keys().KerbDailyMoldPoint1.GetValue().x != 1.0; }
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    ShowMachineDimensions();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ", steps run "
                                 << script.GetStepsRun() << ")";
  }

  ui::testing::CDrivenWindowTimers m_timers;
  testing::CScriptedTotalStation m_station;
  CPublishedMessages<CConfigurationChange> m_changes;
};

// The first mould ever made becomes current, its points fetched and the daily points cleared.
TEST_F(MachineDimensionsTest, TheFirstMouldBecomesCurrent) {
  m_station.Answer(MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}));
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN,
                                            [] {
                                              Shot("kerb_machine_dimensions");
                                              Select("Mold Dimensions");
                                            })),
       OnDialog("New Mold", Press(VK_RETURN,
                                  [] {
                                    Type("M1");
                                    Shot("kerb_new_mold");
                                  })),
       OnDialog("Dravin reminder", Press(VK_RETURN, [] { Shot("kerb_dravin_reminder"); })),
       Box("Dimensions data was retrieved successfully.")});
  EXPECT_EQ(m_station.Requests(), (std::vector<LONG>{66, 22}));
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "M1");
  CMold m1("M1");
  m1.Initialise(Store());
  EXPECT_NEAR(m1.MoldExit.GetValue().y, 5, 1e-9);
  EXPECT_TRUE(DailyCleared());
}

// A fetch that brings no usable mould record (none at all; or only one left from an earlier
// fetch) still ends the reminder, and the new mould is removed as a cancelled one is.
TEST_F(MachineDimensionsTest, ANewMouldWithoutPointsIsRemoved) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "a scratchpad from an earlier fetch" : "no mould record");
    if (earlier) {
      testing::CScriptedTotalStation::PublishScratchpad(
          MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}));
      m_station.Answer(nullptr);
    } else {
      m_station.Answer(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}));
    }
    Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
         OnDialog("New Mold", Press(VK_RETURN, [] { Type("M1"); })), OnDialog("Dravin reminder", Press(VK_RETURN)),
         Box("Failed to retrieve measurements from the ZWJ")});
    EXPECT_FALSE(Exists("M1"));
    EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "");
    EXPECT_FALSE(DailyCleared());
  }
}

// A failed request keeps the reminder open for another try; Esc on a new mould's reminder asks
// first, and the mould goes again.
TEST_F(MachineDimensionsTest, AFailedRequestKeepsTheReminder) {
  m_station.Answer(nullptr, eResponseTimedOut);
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("New Mold", Press(VK_RETURN, [] { Type("M1"); })), OnDialog("Dravin reminder", Press(VK_RETURN)),
       Box("Failed to retrieve measurements from the ZWJ"), OnDialog("Dravin reminder", Press(VK_ESCAPE)),
       Box("Are you sure you want to abandon all changes?")});
  EXPECT_FALSE(Exists("M1"));
}

// On the model with wet/dry moulds, Esc on the mould type page asks, then closes the new mould
// page with nothing created.
TEST_F(MachineDimensionsTest, CancelledMouldTypeCreatesNothing) {
  Keys().KerbMachineModel.SetValue(eVarnetV10, nullptr);
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("New Mold", Press(VK_RETURN, [] { Type("W1"); })), OnDialog("Mold Type", Press(VK_ESCAPE)),
       Box("Are you sure you want to abandon all changes?")});
  EXPECT_FALSE(Exists("W1"));
  EXPECT_EQ(m_station.Requests(), std::vector<LONG>{66});
}

// Deleting: with nothing selected the key does nothing; another mould changes neither the
// current mould nor the daily points; the current one makes the first remaining current and
// clears them; the last one closes the list with no current mould.
TEST_F(MachineDimensionsTest, DeletingMoulds) {
  AddMolds({"A", "B", "C"});
  Keys().KerbCurrentMoldName.SetValue("B", nullptr);
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions",
                [] {
                  Shot("kerb_mold_list");
                  ::SendMessage(::GetDlgItem(Page(), 133), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                  Softkey(2)();
                }),
       OnDialog("Mold Dimensions",
                [] {
                  Select("C");
                  Softkey(2)();
                }),
       Box("Are you sure you want to delete mold 'C'?"),
       OnDialog("Mold Dimensions",
                [] {
                  Select("B");
                  Softkey(2)();
                }),
       Box("because it is your current mold."),
       OnDialog("Mold Dimensions",
                [] {
                  char label[64] = {};
                  ::GetWindowText(::GetDlgItem(Page(), 44), label, sizeof label);
                  EXPECT_STREQ(label, "A");
                  Select("A");
                  Softkey(2)();
                }),
       Box("because it is your current mold.")});
  EXPECT_FALSE(Exists("A"));
  EXPECT_FALSE(Exists("B"));
  EXPECT_FALSE(Exists("C"));
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "");
  EXPECT_TRUE(DailyCleared());
  EXPECT_EQ(m_changes.Count(), 2u);
}

// Esc on the question keeps the mould; deleting a mould that is not the current one leaves the
// current mould and the daily points alone and announces nothing.
TEST_F(MachineDimensionsTest, DeletingAnotherMouldOrAnsweringEscKeepsTheCalibration) {
  AddMolds({"A", "B"});
  Keys().KerbCurrentMoldName.SetValue("A", nullptr);
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions",
                [] {
                  Select("A");
                  Softkey(2)();
                }),
       Box("Are you sure you want to delete mold 'A'? You will need to perform calibration measurements again",
           VK_ESCAPE),
       OnDialog("Mold Dimensions",
                [] {
                  Select("B");
                  Softkey(2)();
                }),
       Box("Are you sure you want to delete mold 'B'?"),
       OnDialog("Mold Dimensions", Press(VK_ESCAPE, [] { EXPECT_EQ(ControlText(44), "A"); }))});
  EXPECT_TRUE(Exists("A"));
  EXPECT_FALSE(Exists("B"));
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "A");
  EXPECT_FALSE(DailyCleared());
  EXPECT_EQ(m_changes.Count(), 0u);
}

// Choosing another mould with OK changes the machine's dimensions: change 1 has the measure-up
// and the slope channel read the wet/dry mould now held by the working copy. Keeping the current
// mould changes nothing.
TEST_F(MachineDimensionsTest, ChoosingAnotherMouldPublishesTheDimensionsChange) {
  Keys().KerbMachineModel.SetValue(eVarnetV10, nullptr);
  AddMolds({"S", "W"});
  CMold wet("W");
  wet.Initialise(Store());
  wet.IsWetDryMold.SetValue(1, nullptr);
  Keys().KerbCurrentMoldName.SetValue("S", nullptr);
  ASSERT_FALSE(GetMoldWorkingCopy().IsWetDryMold.Get());
  for (const char* chosen : {"W", "W"}) {
    const size_t before = m_changes.Count();
    const bool another = Keys().KerbCurrentMoldName.GetValue() != chosen;
    SCOPED_TRACE(another ? "another mould" : "the current mould");
    Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
         OnDialog("Mold Dimensions", Press(VK_RETURN, [chosen] { Select(chosen); }))});
    EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), chosen);
    EXPECT_TRUE(GetMoldWorkingCopy().IsWetDryMold.Get());
    EXPECT_EQ(EventNumbers(m_changes).size() - before, another ? 1u : 0u);
    if (another) {
      EXPECT_EQ(EventNumbers(m_changes).back(), 1);
    }
  }
}

// A new mould's name: an empty one and one already taken are refused and the page stays; only
// blanks, letters and digits can be typed, and blanks at the ends are kept. A later mould leaves
// the current one as it is.
TEST_F(MachineDimensionsTest, NewMouldNamesAreCheckedAndKeptAsTyped) {
  AddMolds({"A"});
  Keys().KerbCurrentMoldName.SetValue("A", nullptr);
  m_station.Answer(MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}));
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions", Softkey(0)), OnDialog("New Mold", Press(VK_RETURN)),
       Box("Please enter a mold name."), OnDialog("New Mold", Press(VK_RETURN, [] { Type("A"); })),
       Box("This mold name already exists. Please enter a different mold name."),
       OnDialog("New Mold", Press(VK_RETURN,
                                  [] {
                                    ::SetWindowText(::GetDlgItem(Page(), 147), "");
                                    Type(" B-2. ");
                                    EXPECT_EQ(ControlText(147), " B2 ");
                                  })),
       OnDialog("Dravin reminder", Press(VK_RETURN)), Box("Dimensions data was retrieved successfully."),
       OnDialog("Mold Dimensions", Press(VK_ESCAPE, [] {
                  EXPECT_EQ(ControlText(44), "A");
                  EXPECT_EQ(SelectedText(), "A");
                  Select(" B2 ");
                }))});
  EXPECT_TRUE(Exists(" B2 "));
  EXPECT_FALSE(Exists("B2"));
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "A");
}

// Remeasure with Esc on its reminder (which does not ask) fetches nothing, keeps the mould's
// points and still makes it the current mould.
TEST_F(MachineDimensionsTest, RemeasureThenEscStillMakesTheMouldCurrent) {
  AddMolds({"A", "B"});
  Keys().KerbCurrentMoldName.SetValue("A", nullptr);
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions",
                [] {
                  EXPECT_EQ(SelectedText(), "A");
                  Select("B");
                  Softkey(1)();
                }),
       OnDialog("Dravin reminder", Press(VK_ESCAPE)), OnDialog("Mold Dimensions", Press(VK_ESCAPE, [] {
                                                                 EXPECT_EQ(ControlText(44), "B");
                                                                 EXPECT_EQ(SelectedText(), "B");
                                                               }))});
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "B");
  EXPECT_EQ(m_station.Requests(), std::vector<LONG>{66});
  CMold b("B");
  b.Initialise(Store());
  EXPECT_NEAR(b.Point1.GetValue().x, 7, 1e-9);
}

// On the model with wet/dry moulds the type page's choice is stored with the new mould, and the
// list's current mould label names the type.
TEST_F(MachineDimensionsTest, TheWetDryModelStoresAndShowsTheMouldType) {
  Keys().KerbMachineModel.SetValue(eVarnetV10, nullptr);
  m_station.Answer(MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}));
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("New Mold", Press(VK_RETURN, [] { Type("M1"); })),
       OnDialog("Mold Type", Press(VK_RETURN,
                                   [] {
                                     EXPECT_EQ(SelectedText(), "Standard");
                                     Select("Wet/Dry");
                                   })),
       OnDialog("Dravin reminder", Press(VK_RETURN)), Box("Dimensions data was retrieved successfully.")});
  CMold m1("M1");
  m1.Initialise(Store());
  EXPECT_TRUE(m1.IsWetDryMold.Get());
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "M1");
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions", Press(VK_ESCAPE, [] { EXPECT_EQ(ControlText(44), "M1 (type: Wet/Dry)"); }))});
}

// The platform: the reminder fetches and writes the installation points.
TEST_F(MachineDimensionsTest, PlatformFetch) {
  m_station.Answer(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}));
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN)), OnDialog("Dravin reminder", Press(VK_RETURN)),
       Box("Dimensions data was retrieved successfully.")});
  EXPECT_TRUE(Keys().KerbInstallationRetrieved.Get());
  EXPECT_NEAR(Keys().KerbInstallationRearMastMaxSideshiftTop.GetValue().y, 8, 1e-9);
}

}  // namespace
}  // namespace kavren::setup

namespace kavren::setup {
namespace {

// Without the machine radio connected, or with the total station in neither state 3 nor 5, the
// dimensions dialog says so and closes; nothing is fetched.
TEST_F(MachineDimensionsTest, MissingDevicesCloseTheDialog) {
  struct Case {
    int radio, station;
  };
  for (const Case& c : {Case{1, 3}, Case{3, 2}}) {
    m_station.SetDeviceStates(c.radio, c.station);
    Run({OnDialog("Machine Dimensions", [] {}), Box("Check machine radio")});
    EXPECT_EQ(m_station.Requests().back(), 66);
  }
}

// The list page's keys and instructions; deleting the current mould asks with the whole warning,
// and Esc on that question keeps the mould and the current name.
TEST_F(MachineDimensionsTest, MouldListKeysAndTheDeleteQuestionAnsweredWithEsc) {
  AddMolds({"A", "B"});
  Keys().KerbCurrentMoldName.SetValue("B", nullptr);
  std::string question;
  Run({OnDialog("Machine Dimensions", Press(VK_RETURN, [] { Select("Mold Dimensions"); })),
       OnDialog("Mold Dimensions",
                [] {
                  EXPECT_EQ(CModalScript::SoftkeyCaption(0), "New\nMold");
                  EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Remeasure");
                  EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Delete");
                  EXPECT_EQ(SelectedText(), "B");
                  Select("B");
                  Softkey(2)();
                }),
       {"question", [] { return CModalScript::FrontBox() != nullptr; },
        [&question] {
          question = CModalScript::FrontBox()->GetMessageText();
          CModalScript::Key(VK_ESCAPE);
        }},
       OnDialog("Mold Dimensions", Press(VK_ESCAPE))});
  EXPECT_NE(question.find("Are you sure you want to delete mold 'B'? You will need to perform calibration "
                          "measurements again, because it is your current mold."),
            std::string::npos)
      << question;
  EXPECT_TRUE(Exists("B"));
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "B");
  EXPECT_FALSE(DailyCleared());
  EXPECT_EQ(m_changes.Count(), 0u);
}

}  // namespace
}  // namespace kavren::setup
