// The GNSS dialog headless: the mode display from the stored modes, stepping to the next mode in
// use (and not to an unused one), the settings dialog moving the display off a mode it made
// unused, the laser keys of a laser-augmented 3D machine with change 28, OK storing the mode with
// change 40, and Esc asking after a step.

#include "Kelvor/dialogs/sensors/GPSDialog.h"

#include "Kelvor/dialogs/setup/GPSAccuracyLimitsDialog.h"
#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/testing/ScreenReference.h"

namespace sensors {
namespace {

using ui::testing::BoxTitled;
using namespace regid;
using setup::testing::CModalScript;
using setup::testing::IsShown;
using ui::testing::ControlText;

// The two dialogs it opens, played by the test.
class CTestGPSDialog : public CGPSDialog {
 public:
  using CGPSDialog::CGPSDialog;
  // Plays what the operator does in the accuracy settings, with the mode that the dialog passed
  // in. Left empty, opening the settings changes nothing.
  std::function<void(int)> m_onLimits;
  int m_nLaserSetups = 0;
  int m_nMethod = 0;  // a 3D method

 protected:
  void RunLaserTransmitterSetup() override { ++m_nLaserSetups; }
  int ReadGuidanceMethod() const override { return m_nMethod; }
  void RunAccuracyLimits(int mode) override {
    if (m_onLimits) m_onLimits(mode);
  }
};

// Turns on the four operator options that the dialog's keys depend on and stores Medium as the
// current mode, with all three modes in use. Tests call Store again for other limits.
class GPSDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  GPSDialogTest() {
    m_options.ApplyStoredForm({});
    m_options.Edit([](std::vector<BYTE>* flags) {
      for (int id : {CGPSDialog::kNextModeOption, CGPSDialog::kEditModesOption, CGPSDialog::kLaserSetupOption,
                     CGPSDialog::kLaserOption})
        (*flags)[id] |= 1;
      return true;
    });
    SetProgramOperatorOptions(&m_options);
    Store(1, {0.03, 0.05, 0.1});
  }
  // The program holds a pointer to m_options. It is cleared in the destructor's body, which runs
  // before the member is destroyed, so the pointer never outlives its object.
  ~GPSDialogTest() override { SetProgramOperatorOptions(nullptr); }
  // Writes the current mode and the limits in the order Fine, Medium, Coarse, where 0 takes a mode
  // out of use. The automatics entries are not touched.
  static void Store(int mode, std::array<double, 3> limits) {
    WriteByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(mode), eLogNever);
    for (int i = 0; i < 3; ++i) WriteDouble(ESection::eGPS, setup::GetAccuracyLimitEntry(i), limits[i], eLogNever);
    WriteBool(ESection::eGPS, GPS::GPSAccuracyCoarseAllowsSBAS, true, eLogNever);
  }
  // The next-mode key has no caption, so its bitmap is the sign that it is offered. A missing
  // button counts as not offered.
  static bool HasNextBitmap() {
    auto button = CModalScript::FrontSheet()->GetSoftkeyButtons().GetButton(CGPSDialog::kNextModeKey);
    return button && button->GetBitmapId() != 0;
  }
  // The lambda is called on the spot, because the machine description has to be filled in before
  // the options are constructed from it.
  COperatorOptions m_options{[] {
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = 23;
    return machine;
  }()};
};

// Medium is stored and F6 steps to Coarse. The first Esc then meets the question, since 2 differs
// from the stored 1; Esc in the box returns to the dialog, and Enter finally stores the mode.
TEST_F(GPSDialogTest, StepsToTheNextModeInUseAndOkStoresItWithChange40) {
  CTestGPSDialog dialog(nullptr);
  std::vector<std::string> medium, coarse;
  EXPECT_EQ(Run<CTestGPSDialog>(
                dialog,
                [&](CTestGPSDialog& d) {
                  // The texts are copied while the dialog is open, as its controls are gone by the
                  // time they are compared.
                  medium = {ControlText(d.m_hWnd, CGPSDialog::kModeText), ControlText(d.m_hWnd, CGPSDialog::kLimitText),
                            ControlText(d.m_hWnd, CGPSDialog::kAutoText)};
                  EXPECT_FALSE(IsShown(d.m_hWnd, CGPSDialog::kSBASText));
                  EXPECT_TRUE(HasNextBitmap());
                  EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Edit\nModes");
                  CModalScript::Key(VK_F6);
                  coarse = {ControlText(d.m_hWnd, CGPSDialog::kModeText), ControlText(d.m_hWnd, CGPSDialog::kLimitText),
                            ControlText(d.m_hWnd, CGPSDialog::kAutoText), ControlText(d.m_hWnd, CGPSDialog::kSBASText)};
                  EXPECT_TRUE(IsShown(d.m_hWnd, CGPSDialog::kSBASText));
                  CModalScript::Paint();
                  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                         "/kelvor/dialogs/gps_dialog.png");
                  CModalScript::Key(VK_ESCAPE);
                },
                {BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }),
                 Back<CTestGPSDialog>([] { CModalScript::Key(VK_RETURN); })}),
            IDOK);
  EXPECT_EQ(medium, (std::vector<std::string>{"Medium %medium", "+/- 0.050 m", "Yes"}));
  // Automatics and SBAS are separate answers: Coarse shows "No" for the first and "Yes" for the
  // second, which Store has set.
  EXPECT_EQ(coarse, (std::vector<std::string>{"Coarse %coarse", "+/- 0.100 m", "No", "Yes"}));
  EXPECT_EQ(ReadByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode), 2);
  // Exactly one change: neither the step nor the abandoned Esc may announce anything.
  EXPECT_EQ(Changes(), std::vector<int>{CGPSDialog::kAccuracyChange});
}

TEST_F(GPSDialogTest, OnlyOneModeInUseOffersNoStepAndEditingAwayTheShownModeMovesOn) {
  Store(1, {0, 0.05, 0});
  CTestGPSDialog alone(nullptr);
  EXPECT_EQ(Run<CTestGPSDialog>(alone,
                                [](CTestGPSDialog& d) {
                                  EXPECT_FALSE(HasNextBitmap());
                                  // F6 on a key without a bitmap must be ignored. The mode stays
                                  // 1, equal to the stored one, so the Esc after it closes without
                                  // a box.
                                  CModalScript::Key(VK_F6);
                                  EXPECT_EQ(d.GetShownMode(), 1);
                                  CModalScript::Key(VK_ESCAPE);
                                }),
            IDCANCEL);
  EXPECT_EQ(StepToNextUsableMode(1), 1);

  Store(1, {0.03, 0.05, 0.1});
  CTestGPSDialog edited(nullptr);
  int editedMode = -1;
  edited.m_onLimits = [&](int mode) {
    editedMode = mode;
    // Clears the limit of the very mode on display, so on return the dialog has to move from 1 to
    // the next mode in use, 2.
    WriteDouble(ESection::eGPS, GPS::GPSAccuracyMediumLimit, 0.0, eLogNever);
  };
  EXPECT_EQ(Run<CTestGPSDialog>(edited,
                                [](CTestGPSDialog& d) {
                                  CModalScript::Key(VK_F5);
                                  EXPECT_EQ(d.GetShownMode(), 2);
                                  CModalScript::Key(VK_RETURN);
                                }),
            IDOK);
  // The settings are opened for the mode that was shown when F5 was pressed, not for the one the
  // display moves to afterwards.
  EXPECT_EQ(editedMode, 1);
  EXPECT_EQ(ReadByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode), 2);
}

// Stepping goes Fine, Medium, Coarse, Fine and stops at the first mode in use.
TEST_F(GPSDialogTest, TheNextModeInUseWrapsRound) {
  // Among the cases, limits 0, 0.05, 0 from mode 2 pass over 0 and give 1, and limits 0, 0, 0.1
  // from mode 2 come all the way round and stay at 2.
  const struct {
    std::array<double, 3> limits;
    int from, to;
  } cases[] = {{{0.03, 0.05, 0.1}, 0, 1}, {{0.03, 0.05, 0.1}, 2, 0}, {{0.03, 0, 0.1}, 0, 2},
               {{0, 0.05, 0}, 2, 1},      {{0.03, 0, 0}, 1, 0},      {{0, 0, 0.1}, 2, 2}};
  for (const auto& c : cases) {
    Store(c.from, c.limits);
    EXPECT_EQ(StepToNextUsableMode(c.from), c.to) << c.from << " " << c.limits[0] << c.limits[1] << c.limits[2];
  }
}

TEST_F(GPSDialogTest, LaserKeysOnALaserAugmented3DMachineSwitchGuidanceAndOpenTheSetup) {
  // Together with method 0 from the test dialog, this system type makes the two laser keys appear.
  WriteByte(ESection::eMachineApplication, MachineApplication::SystemType, 27, eLogNever);
  WriteBool(ESection::eLasers, Lasers::UsedForGuidance, false, eLogNever);
  CTestGPSDialog dialog(nullptr);
  std::vector<std::string> captions;
  EXPECT_EQ(Run<CTestGPSDialog>(dialog,
                                [&](CTestGPSDialog& d) {
                                  captions.push_back(CModalScript::SoftkeyCaption(3));
                                  captions.push_back(CModalScript::SoftkeyCaption(2));
                                  CModalScript::Key(VK_F4);
                                  // Read straight after F4: the caption has to follow the switch
                                  // without reopening the dialog.
                                  captions.push_back(CModalScript::SoftkeyCaption(3));
                                  CModalScript::Key(VK_F3);
                                  EXPECT_EQ(d.m_nLaserSetups, 1);
                                  CModalScript::Key(VK_ESCAPE);
                                }),
            IDCANCEL);
  EXPECT_EQ(captions, (std::vector<std::string>{"Laser:\nOff", "Laser\nSetup", "Laser:\nOn"}));
  // The dialog was left with Esc, yet the laser setting stays on, because the key stores it at
  // once. No question came up either, as the mode had not moved.
  EXPECT_TRUE(ReadBool(ESection::eLasers, Lasers::UsedForGuidance));
  // Change 28 alone; change 40 belongs to OK, which was not pressed.
  EXPECT_EQ(Changes(), std::vector<int>{CGPSDialog::kLaserChange});
}

}  // namespace
}  // namespace sensors
