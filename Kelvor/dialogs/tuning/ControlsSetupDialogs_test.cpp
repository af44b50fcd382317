// The automatic-controls set-up dialogs headless by keys over the driven tick: a setting is stored
// and announced only when the confirmed value differs from the opening one; Esc after a change
// asks first. The valve tune leaves its tune mode (event 66, inhibit bit 4 cleared) on every way
// out, keeps a stored gain the slider cannot show, and Cancel gives each gain its own opening
// value; the blade focus stores the chosen end; the entry dialogs store only a changed choice
// and then run their change action.

#include "Kelvor/dialogs/tuning/ControlsSetupDialogs.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace tuning {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
namespace C = regid::Controls;

// Configuration changes ("c42") and simple UI events ("e67:4") in the order they came.
class CAnnouncements : public CMessageTrigger {
 public:
  CAnnouncements() {
    SubscribeToMessage<CConfigurationChangeMessage>(this);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  }
  ~CAnnouncements() override {
    UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override {
    m_seen.push_back("c" + std::to_string(static_cast<int>(change->GetEvent())));
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override {
    m_seen.push_back("e" + std::to_string(static_cast<int>(event->GetEvent())) + ":" +
                     std::to_string(event->GetParam()));
  }
  std::vector<std::string> m_seen;
};

// The controls as the valve tune sees them: the inhibit bits it sets and clears.
class CInhibitRecorder : public bench::testing::CBenchDevices {
 public:
  void SetControlsInhibitFlags(unsigned int mask, bool set, int) override {
    m_changes.push_back((set ? "set " : "clear ") + std::to_string(mask));
  }
  std::vector<std::string> m_changes;
};

using Strings = std::vector<std::string>;

template <class T>
T* Front() {
  return CModalScript::FrontPage<T>();
}
template <class T>
bool Up() {
  T* page = Front<T>();
  return page && ::IsWindowVisible(page->GetDialogSheet().m_hWnd) && !CModalScript::FrontBox();
}
// Paints once the sheet's windows (the soft-key panel too) have taken their queued messages.
void PaintSettled() {
  int runs = 0;
  ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
  CModalScript::Paint();
}
CScriptStep Abandon(BYTE key) {
  return {"the abandon question", [] { return CModalScript::IsBoxUp(" "); }, [key] { CModalScript::Key(key); }};
}

class ControlsSetupDialogTest : public ::testing::Test {
 public:
  void SetUp() override { SetMachineDeviceServices(m_devices); }
  void TearDown() override { SetMachineDeviceServices(nullptr); }

  template <class Dialog>
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    INT_PTR result = 0;
    if constexpr (std::is_constructible_v<Dialog, CWnd*>) {
      Dialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
    } else {
      Dialog dialog;
      result = dialog.DoModal();
    }
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Moves the slider and lets the dialog's timer read it: each move of the tick waits until the
  // timeout thread has posted the expiries it made due, and they are dispatched before the next.
  template <class Dialog>
  bool Slide(int position) {
    Front<Dialog>()->GetSlider().SetPos(position);
    for (int i = 0; i < 3; ++i) {
      if (!m_timers.AdvanceAndCatchUp(kSliderTimerMs)) return false;
      int runs = 0;
      ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
    }
    return true;
  }
  static void Select(int list, int index) {
    ::SendMessage(::GetDlgItem(CModalScript::FrontPage<CWnd>()->m_hWnd, list), LB_SETCURSEL, index, 0);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<CInhibitRecorder> m_devices = std::make_shared<CInhibitRecorder>();
  CAnnouncements m_announced;
};

TEST_F(ControlsSetupDialogTest, SensitivityStoresOnlyAChangedValueAndAsksBeforeAbandoningOne) {
  using D = CValveSensitivityDialog;
  // Moved and back again: OK stores nothing and announces nothing.
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       EXPECT_EQ(Front<D>()->GetSlider().GetPos(), 50);
                       EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\nSet 50");
                       ASSERT_TRUE(Slide<D>(70));
                       EXPECT_EQ(Front<D>()->GetValue(), 70);
                       ASSERT_TRUE(Slide<D>(50));
                       CModalScript::Key(VK_RETURN);
                     }}}),
            IDOK);
  EXPECT_TRUE(m_announced.m_seen.empty());
  // A change: Esc asks, Esc in the box keeps the dialog, then OK stores it and announces 95.
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       ASSERT_TRUE(Slide<D>(20));
                       CModalScript::Paint();
                       host::testing::ExpectScreenMatchesFileWithin(
                           std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tuning/auto_sensitivity.png", 0);
                       CModalScript::Key(VK_ESCAPE);
                     }},
                    Abandon(VK_ESCAPE),
                    {"the slider again", Up<D>, [] { CModalScript::Key(VK_RETURN); }}}),
            IDOK);
  EXPECT_EQ(ReadByte(ESection::eControls, C::ValveSensitivity), 20);
  EXPECT_EQ(m_announced.m_seen, Strings{"e95:0"});
  // The default key, then Esc confirmed: nothing stored.
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [] {
                       CModalScript::Key(VK_F6);
                       EXPECT_EQ(Front<D>()->GetSlider().GetPos(), 50);
                       CModalScript::Key(VK_ESCAPE);
                     }},
                    Abandon(VK_RETURN)}),
            IDCANCEL);
  EXPECT_EQ(ReadByte(ESection::eControls, C::ValveSensitivity), 20);
  EXPECT_EQ(m_announced.m_seen, Strings{"e95:0"});
}

TEST_F(ControlsSetupDialogTest, ValveTuneLeavesItsModeOnEveryWayOutAndKeepsEachGain) {
  using D = CSmithTestDialog;
  const auto gains = [] {
    return std::make_pair(ReadDouble(ESection::eControls, C::SmithPredictorRaiseGain_05Nov2007),
                          ReadDouble(ESection::eControls, C::SmithPredictorLowerGain_05Nov2007));
  };
  WriteDouble(ESection::eControls, C::SmithPredictorRaiseGain_05Nov2007, 2.5, eLogNever);
  WriteDouble(ESection::eControls, C::SmithPredictorLowerGain_05Nov2007, 0.3, eLogNever);
  // OK untouched: the gain the slider cannot show stays, and nothing goes into the lower gain.
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       EXPECT_TRUE(Front<D>()->IsInTuneMode());
                       EXPECT_EQ(Front<D>()->GetSlider().GetPos(), 100);
                       ASSERT_TRUE(Slide<D>(100));
                       CModalScript::Key(VK_RETURN);
                     }}}),
            IDOK);
  EXPECT_EQ(gains(), std::make_pair(2.5, 0.3));
  EXPECT_EQ(m_announced.m_seen, (Strings{"e67:4", "c42", "e66:0"}));
  EXPECT_EQ(m_devices->m_changes, Strings{"clear 4"});

  // Moved, Esc confirmed: each gain back to its own opening value, change 42 still announced.
  m_announced.m_seen.clear();
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       ASSERT_TRUE(Slide<D>(80));
                       EXPECT_DOUBLE_EQ(Front<D>()->GetGain(), 0.8);
                       CModalScript::Paint();
                       host::testing::ExpectScreenMatchesFileWithin(
                           std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tuning/valve_tune.png", 0);
                       CModalScript::Key(VK_ESCAPE);
                     }},
                    Abandon(VK_RETURN)}),
            IDCANCEL);
  EXPECT_EQ(gains(), std::make_pair(2.5, 0.3));
  EXPECT_EQ(m_announced.m_seen, (Strings{"e67:4", "e66:0", "c42"}));

  // Moved, OK: the chosen gain into both directions.
  m_announced.m_seen.clear();
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       ASSERT_TRUE(Slide<D>(40));
                       CModalScript::Key(VK_RETURN);
                     }}}),
            IDOK);
  EXPECT_EQ(gains(), std::make_pair(0.4, 0.4));

  // The program shutting down closes it: the tune mode ends all the same, nothing is stored.
  m_announced.m_seen.clear();
  m_devices->m_changes.clear();
  EXPECT_EQ(Run<D>({{"the slider", Up<D>,
                     [&] {
                       ASSERT_TRUE(Slide<D>(90));
                       ::SendMessage(Front<D>()->GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0);
                     }}}),
            3);
  EXPECT_EQ(gains(), std::make_pair(0.4, 0.4));
  EXPECT_EQ(m_announced.m_seen, (Strings{"e67:4", "e66:0"}));
  EXPECT_EQ(m_devices->m_changes, Strings{"clear 4"});
}

TEST_F(ControlsSetupDialogTest, BladeFocusStoresTheChosenEndItself) {
  using D = CBladeFocusDialog;
  m_registry.SetMachineType(eExcavator);
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 0, eLogNever);
  // The stored end again: nothing changes.
  EXPECT_EQ(Run<D>({{"the picture", Up<D>,
                     [] {
                       EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Left");
                       EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Right");
                       CModalScript::Key(VK_F6);
                       CModalScript::Key(VK_F1);
                       CModalScript::Key(VK_RETURN);
                     }}}),
            IDOK);
  EXPECT_TRUE(m_announced.m_seen.empty());
  // Right on an excavator is 1 (a step of the stored focus would give its centre, 2).
  EXPECT_EQ(Run<D>({{"the picture", Up<D>,
                     [] {
                       CModalScript::Key(VK_F6);
                       EXPECT_EQ(Front<D>()->GetSelected(), 1);
                       PaintSettled();
                       host::testing::ExpectScreenMatchesFileWithin(
                           std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tuning/blade_focus_right.png", 0);
                       CModalScript::Key(VK_ESCAPE);
                     }},
                    Abandon(VK_ESCAPE),
                    {"the picture again", Up<D>, [] { CModalScript::Key(VK_RETURN); }}}),
            IDOK);
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 1);
  EXPECT_EQ(m_announced.m_seen, Strings{"c0"});
}

TEST_F(ControlsSetupDialogTest, EntryDialogsStoreOnlyAChangedChoiceThenRunTheirChangeAction) {
  store::CKeyID<double> decoupling;
  ASSERT_TRUE(decoupling.Find(store::GetAppSettings(), CrossCouplingDialog::kDecouplingKey));
  decoupling.SetValue(1.0, nullptr);
  // Unchanged choices: nothing stored, no change action.
  EXPECT_EQ(Run<CBladeRollDialog>({{"blade roll", Up<CBladeRollDialog>,
                                    [] {
                                      EXPECT_EQ(::SendDlgItemMessage(Front<CBladeRollDialog>()->m_hWnd,
                                                                     CBladeRollDialog::kList, LB_GETCURSEL, 0, 0),
                                                0);  // "Yes", the stored true
                                      CModalScript::Key(VK_RETURN);
                                    }}}),
            IDOK);
  EXPECT_TRUE(m_announced.m_seen.empty());

  EXPECT_EQ(Run<CBladeRollDialog>({{"blade roll", Up<CBladeRollDialog>,
                                    [] {
                                      Select(CBladeRollDialog::kList, 1);
                                      CModalScript::Key(VK_RETURN);
                                    }}}),
            IDOK);
  EXPECT_FALSE(ReadBool(ESection::eCommonApplication, regid::CommonApplication::UseBladeRollInAutos));
  EXPECT_EQ(m_announced.m_seen, Strings{"c12"});

  m_announced.m_seen.clear();
  EXPECT_EQ(Run<CZWJAccuracyDialog>({{"accuracy", Up<CZWJAccuracyDialog>,
                                      [] {
                                        Select(CZWJAccuracyDialog::kList, 2);
                                        PaintSettled();
                                        host::testing::ExpectScreenMatchesFileWithin(
                                            std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tuning/zwj_accuracy.png", 0);
                                        CModalScript::Key(VK_RETURN);
                                      }}}),
            IDOK);
  EXPECT_EQ(ReadByte(ESection::eQYJ, regid::QYJ::QYJAccuracyMode), 2);
  EXPECT_EQ(m_announced.m_seen, Strings{"c41"});

  m_announced.m_seen.clear();
  CModalScript script({{"cross coupling", [] { return Up<UI::CStandaloneDialog>(); },
                        [] {
                          Select(CrossCouplingDialog::kList, 1);
                          CModalScript::Key(VK_RETURN);
                        }}});
  EXPECT_EQ(CrossCouplingDialog::MakeDialog()->DoModal(), IDOK);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_FALSE(ReadBool(ESection::eControls, C::CrossCouplingEnabled_05Nov2007));
  EXPECT_EQ(decoupling.GetValue(), 0.0);
  EXPECT_TRUE(m_announced.m_seen.empty());
}

// The entry dialogs' texts and choices.
TEST_F(ControlsSetupDialogTest, EntryDialogsSayWhatTheyChoose) {
  const auto text = [](int control) {
    char buffer[512] = {};
    ::GetDlgItemText(CModalScript::FrontPage<CWnd>()->m_hWnd, control, buffer, sizeof buffer);
    return std::string(buffer);
  };
  const auto items = [](int list) {
    const HWND box = ::GetDlgItem(CModalScript::FrontPage<CWnd>()->m_hWnd, list);
    Strings all;
    const int count = static_cast<int>(::SendMessage(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char buffer[128] = {};
      ::SendMessage(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
      all.push_back(buffer);
    }
    return all;
  };
  EXPECT_EQ(Run<CBladeRollDialog>({{"blade roll", Up<CBladeRollDialog>,
                                    [&] {
                                      EXPECT_EQ(text(3490), "Allow blade roll during auto operation:");
                                      EXPECT_EQ(text(3491),
                                                "If \"No\" is selected, when in autos the mast must be in the same "
                                                "position as when it was measured up.");
                                      CModalScript::Key(VK_ESCAPE);
                                    }}}),
            IDCANCEL);
  EXPECT_EQ(
      Run<CZWJAccuracyDialog>({{"accuracy", Up<CZWJAccuracyDialog>,
                                [&] {
                                  EXPECT_EQ(text(3493),
                                            "Select the system accuracy mode used to monitor the machine's "
                                            "center of rotation.");
                                  EXPECT_EQ(items(CZWJAccuracyDialog::kList), (Strings{"Fine", "Medium", "Coarse"}));
                                  CModalScript::Key(VK_ESCAPE);
                                }}}),
      IDCANCEL);
  EXPECT_TRUE(m_announced.m_seen.empty());
}

}  // namespace
}  // namespace tuning
