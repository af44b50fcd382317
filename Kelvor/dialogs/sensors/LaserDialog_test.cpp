// The laser dialog headless on a dozer with two electric masts carrying laser receivers: live
// strikes routed to their side's display (the mast receiver to the side that carries it), the
// side captions and the linked offset, the bench key, the return-to-bench key offered only with
// a stored bench extension and masts that can move, and its request (kind 27) stopped by Esc
// with the dialog staying open.

#include "Kelvor/dialogs/sensors/LaserDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/bench/OneDBenchDialog.h"
#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

namespace sensors {
namespace {

using testing::PublishMastStates;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CLaserDialog;

bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
// Null when the front page is not a laser dialog. The steps use this both to wait for the dialog
// and to prove that a key did not close it.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
std::string Text(int id) {
  CWnd* control = Front()->GetDlgItem(id);
  if (!control) return "<none>";
  CString text;
  control->GetWindowText(text);
  return std::string(text);
}
// A missing control counts as not shown. IsWindowVisible also requires visible parents, so a true
// result needs the dialog itself to be on screen.
bool Shown(int id) {
  CWnd* control = Front()->GetDlgItem(id);
  return control && control->IsWindowVisible();
}

// Goes over the message bus instead of calling ProcessMessage, so the dialog's subscription is
// tested too. Tests therefore pump before they count marks.
void PublishStrike(double metres, int device) {
  (new CMessage<CRawLaserStrike>(std::make_shared<const CRawLaserStrike>(metres, device)))->Publish();
}

class LaserDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys are declared before the first guidance setting is written below.
    DeclareVerticalGuidanceSettingsKeys();
    // Two UW755 electric masts with laser receivers on both sides.
    store::CChangeSet changes;
    m_guidance.SetLeftSensorType(kLaserReceiver, &changes);
    m_guidance.SetRightSensorType(kLaserReceiver, &changes);
    // Method 9 is anything but kLinkedMethod, so the tests start outside linked lift.
    m_guidance.SetVerticalGuidanceMethod(9, &changes);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 4);
    // Type 1 on both sides, not the QJ655's 3, selects the standard template. The current types
    // are what the dialog's template choice reads.
    for (const CRegEntryID* id : {&regid::Dimensions::LeftMastType, &regid::Dimensions::RightMastType,
                                  &regid::Dimensions::CurrentLeftMastType, &regid::Dimensions::CurrentRightMastType})
      m_registry.SetByte(ESection::eDimensions, *id, 1);
    // 1e308 counts as absent, so no return to bench is offered until a test stores an extension.
    SetExtensions(1e308, 1e308);
    // Both masts are connected, which is what makes a return request wait for two answers.
    for (int mast : {Dialog::kLeftMast, Dialog::kRightMast})
      m_records->m_states[mast] = CDeviceHandlerConnectionInfo::eConnected;
    SetMachineDeviceServices(m_records);
  }
  // Takes the records out again so that the next test does not start with this one's devices.
  void TearDown() override { SetMachineDeviceServices(nullptr); }
  static void SetExtensions(double left, double right) {
    WriteDouble(ESection::eNavigation, regid::Navigation::LeftElectricMastExtensionAt1DBench, left);
    WriteDouble(ESection::eNavigation, regid::Navigation::RightElectricMastExtensionAt1DBench, right);
  }
  // The dialog reads the method once, in its constructor, so this must be called before Run.
  void SetMethod(int method) {
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(method, &changes);
  }
  static constexpr int kLaserReceiver = 3;
  INT_PTR Run(std::vector<CScriptStep> steps, std::function<void(Dialog&)> prepare = nullptr) {
    // The script has to exist before DoModal, which blocks until a step closes the dialog. Each
    // script must therefore end with a key that does so.
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow());
    // Runs between construction and DoModal, the place for settings such as SetBenchSensor that
    // must be there before the first key.
    if (prepare) prepare(dialog);
    const INT_PTR result = dialog.DoModal();
    // Names the step that never became ready, which tells more than the bare IsDone check after
    // it.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Up, with the masts' reading states reported.
  static CScriptStep Opened(int leftState, int rightState, std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            [=] {
              PublishMastStates(leftState, rightState);
              // The caption of the first key shows that the published states have arrived. Without
              // this wait the action could check the keys against masts that have not reported
              // yet.
              ASSERT_TRUE(Pump([] { return CModalScript::SoftkeyCaption(0) == "Raise\nMast(s)"; }));
              act();
            }};
  }
  // Moves the tick on until the wait message has had its time and gone.
  bool WaitOutMessage() {
    // Time stands still unless advanced, so each turn moves it by 50. A dialog that has closed
    // also ends the wait, instead of being dereferenced.
    return Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->IsWaitMessageShown();
    });
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  const CVerticalGuidanceSettings m_guidance{};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<testing::CDeviceRecords> m_records = std::make_shared<testing::CDeviceRecords>();
  testing::CScriptedMasts m_handlers;
};

TEST_F(LaserDialogTest, StrikesGoToTheirSidesDisplayAsTheyArrive) {
  const INT_PTR result = Run({Opened(0, 0, [&] {
    Dialog& dialog = *Front();
    EXPECT_EQ(Text(Dialog::kLeftLabel), "Left strike");
    EXPECT_EQ(Text(Dialog::kRightLabel), "Right strike");
    EXPECT_FALSE(Shown(Dialog::kLeftEdit) || Shown(Dialog::kRightEdit));
    EXPECT_FALSE(Shown(Dialog::kOffsetLabel)) << "no linked offset outside linked lift";
    // Sent ahead of the good left strike, so that the count of one mark further down covers both.
    PublishStrike(std::nan(""), Dialog::kLeftReceiver);  // a broken value is no strike
    PublishStrike(0.05, Dialog::kLeftReceiver);
    PublishStrike(-0.1, Dialog::kRightReceiver);
    PublishStrike(0.08, Dialog::kRightReceiver);
    PublishStrike(0.01, 99);  // another device: not this dialog's
    // Both right strikes leave a mark, -0.1 as well as 0.08, so the sign does not decide whether a
    // strike is shown.
    ASSERT_TRUE(Pump([&] { return dialog.GetRightStrikeControl().GetMarkCount() == 2; }))
        << dialog.GetRightStrikeControl().GetMarkCount();
    // Waits for the second repaint request, since the broken value asks for one too. Checking for
    // one mark any earlier could pass before both left strikes were handled.
    ASSERT_TRUE(Pump([&] { return dialog.GetLeftStrikeControl().GetRepaintRequests() >= 2; }));
    EXPECT_EQ(dialog.GetLeftStrikeControl().GetMarkCount(), 1u);
    // Paints the pending marks before the screen is compared with the reference picture.
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/laser_strikes.png");
    // Without a mast receiver on the right, the laser system's receiver strikes on the left.
    PublishStrike(-0.08, Dialog::kMastReceiver);
    // The left display goes from one mark to two while the right one keeps its two, which shows
    // that the strike went to one side only.
    EXPECT_TRUE(Pump([&] { return dialog.GetLeftStrikeControl().GetMarkCount() == 2; }));
    EXPECT_EQ(dialog.GetRightStrikeControl().GetMarkCount(), 2u);
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(LaserDialogTest, TheMastReceiverStrikesOnTheSideThatCarriesIt) {
  // A QJ655 receiver on the right mast: the taller template, and device 48 strikes on the right.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, 3);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 5);
  // Checks the fixture's own setup first: without a QJ655 on the right, the strike below would
  // rightly go left.
  ASSERT_TRUE(IsQJ655MastFitted(2));
  const INT_PTR result =
      Run({{"the dialog is up", [] { return Front() != nullptr; },
            [] {
              // The control's class is fixed in the dialog's constructor from the mast types, so
              // it is already settled when the dialog comes up.
              EXPECT_TRUE(dynamic_cast<CQJ655LaserStrikeControl*>(&Front()->GetRightStrikeControl()) != nullptr);
              EXPECT_FALSE(Shown(Dialog::kOffsetLabel));
              PublishStrike(0.2, Dialog::kMastReceiver);
              ASSERT_TRUE(Pump([] { return Front()->GetRightStrikeControl().GetRepaintRequests() > 0; }));
              // A strike sent to the wrong side would have asked the left display for a repaint.
              EXPECT_EQ(Front()->GetLeftStrikeControl().GetRepaintRequests(), 0);
              CModalScript::Key(VK_ESCAPE);
            }}});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(LaserDialogTest, SideCaptionsAndTheLinkedOffset) {
  // The second row pairs a missing left mast with two hidden captions; the last two differ only in
  // the stored offset.
  const struct {
    const char* name;
    int currentLeft;  // 0: no left mast
    int method;
    double offset;
    bool leftCaption, rightCaption;
    const char* offsetText;  // nullptr: hidden
  } cases[] = {
      {"both masts", 1, 9, 1e308, true, true, nullptr},
      {"no left mast hides both captions", 0, 9, 1e308, false, false, nullptr},
      {"linked with its calibration", 1, 10, 0.0125, true, true, "0.013"},
      {"linked without a calibration", 1, 10, 1e308, true, true, "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, c.currentLeft);
    SetMethod(c.method);
    // Written in each round, also for the unlinked cases, so that no offset carries over from the
    // row before.
    SetLinkedCalibrationOffset(c.offset);
    // In manager mode every option is on, option 167 among them.
    COperatorOptions options{SOperatorOptionsMachine{}};
    options.SetManagerMode(true);
    // The program keeps a pointer to this round's local object, so it is set back to null below
    // before the object goes out of scope.
    SetProgramOperatorOptions(&options);
    Run({{"the dialog is up", [] { return Front() != nullptr; },
          [&] {
            EXPECT_EQ(Front()->IsLinked(), c.method == 10);
            EXPECT_EQ(Shown(Dialog::kLeftLabel), c.leftCaption);
            EXPECT_EQ(Shown(Dialog::kRightLabel), c.rightCaption);
            // The display follows its own mast, unlike the captions: with no left mast the right
            // display stays visible although its caption is hidden.
            EXPECT_EQ(Front()->GetLeftStrikeControl().IsWindowVisible() != FALSE, c.currentLeft != 0);
            EXPECT_TRUE(Front()->GetRightStrikeControl().IsWindowVisible());
            EXPECT_EQ(Shown(Dialog::kOffsetValue), c.offsetText != nullptr);
            if (c.offsetText) {
              // The offset of 0.0125 is shown with three decimals as 0.013, and an absent one as
              // N/A with the unit still beside it.
              EXPECT_EQ(Text(Dialog::kOffsetValue), c.offsetText);
              EXPECT_EQ(Text(Dialog::kOffsetUnit), "m");
            }
            CModalScript::Key(VK_ESCAPE);
          }}});
    SetProgramOperatorOptions(nullptr);
  }
}

TEST_F(LaserDialogTest, TheBenchKeyOpensTheChosenBenchOrTheChoice) {
  // The rows follow the order of the dialog's checks: first whether a sensor was chosen, then
  // whether linked lift lacks its calibration, and last the bench itself.
  const struct {
    const char* name;
    bool chosen;
    int method;
    const char* opens;
  } cases[] = {
      {"no bench sensor chosen", false, 9, "choice"},
      {"linked without its calibration", true, 10, "box"},
      {"the chosen receiver", true, 9, "bench"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMethod(c.method);
    // No row has a calibration, yet only the second one is stopped by that, because the others run
    // with method 9.
    SetLinkedCalibrationOffset(1e308);
    const std::string opens = c.opens;
    std::vector<CScriptStep> steps{Opened(0, 0, [] {
      EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kBenchKey), "Bench");
      // The function keys count from F1 as index 0, so F5 presses kBenchKey, which is 4.
      CModalScript::Key(VK_F5);
    })};
    if (opens == "box")
      steps.push_back({"the calibration box", [] { return CModalScript::IsBoxUp("No Linked UW755 Calibration"); },
                       [] { CModalScript::Key(VK_RETURN); }});
    else if (opens == "choice")
      steps.push_back({"the choice",
                       [] { return CModalScript::FrontPage<bench::CSelectBenchSensorDialog>() != nullptr; },
                       [] { CModalScript::Key(VK_ESCAPE); }});
    else
      steps.push_back({"the bench", [] { return CModalScript::FrontPage<bench::C1DBenchDialog>() != nullptr; },
                       [] { CModalScript::Key(VK_ESCAPE); }});
    // Whatever opened was nested over the laser dialog, so closing it must bring that dialog back
    // to the front before Esc ends the run.
    steps.push_back(
        {"back in the laser dialog", [] { return Front() != nullptr; }, [] { CModalScript::Key(VK_ESCAPE); }});
    Run(std::move(steps), [&](Dialog& dialog) {
      if (c.chosen) dialog.SetBenchSensor(false, 3);
    });
  }
}

TEST_F(LaserDialogTest, ReturnToBenchOnlyWithAStoredExtensionAndMovableMasts) {
  // The last two rows have both extensions stored, so only the mast that is not ready, once on
  // each side, can explain the refusal.
  const struct {
    const char* name;
    double left;
    double right;
    int leftState, rightState;
    bool offered;
  } cases[] = {
      {"no extension stored", 1e308, 1e308, 0, 0, false},
      {"left extension stored", 0.25, 1e308, 0, 0, true},
      {"right extension stored", 1e308, 0.25, 0, 0, true},
      {"a mast not ready", 0.25, 0.25, 0, Dialog::kMastNotReady, false},
      {"the left mast not ready", 0.25, 0.25, Dialog::kMastNotReady, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetExtensions(c.left, c.right);
    // The handlers outlive the round, and requests left from an earlier row would spoil the check
    // for none.
    m_handlers.m_requests.clear();
    const INT_PTR result = Run({Opened(c.leftState, c.rightState, [&] {
      EXPECT_EQ(Front()->CanReturnToBench(), c.offered);
      // The query, the caption and the key itself are checked separately, since the dialog
      // evaluates the condition anew for each.
      EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kReturnKey), c.offered ? "Return\n to bench" : "");
      if (!c.offered) {
        CModalScript::Key(VK_F6);
        EXPECT_TRUE(m_handlers.m_requests.empty()) << "the key sends nothing when not offered";
      }
      CModalScript::Key(VK_ESCAPE);
    })});
    EXPECT_EQ(result, IDCANCEL);
  }
}

TEST_F(LaserDialogTest, ReturnToBenchDrivesBothMastsUntilEsc) {
  SetExtensions(0.25, 0.3);
  const INT_PTR result = Run({
      Opened(0, 0,
             [&] {
               CModalScript::Key(VK_F6);
               ASSERT_EQ(m_handlers.m_requests.size(), 1u);
               // The side flags exist only on the side-specific request, so the recorded base
               // pointer has to be cast first.
               const auto* request = dynamic_cast<const CSideSpecificRequest*>(m_handlers.m_requests[0].get());
               ASSERT_TRUE(request != nullptr);
               EXPECT_EQ(request->GetType(), Dialog::kReturnToBench);
               EXPECT_EQ(request->GetTimeoutMessage()->GetInterval(), 10000u);
               EXPECT_TRUE(request->m_bLeft && request->m_bRight);
               // Two connected masts, hence two answers to wait for.
               EXPECT_EQ(Front()->GetOutstandingResponses(), 2);
               EXPECT_EQ(Front()->GetWaitText(),
                         "Returning mast(s) to bench height ...\nPress Esc to stop the mast(s).");
               // Enter and the key again do nothing while the masts move.
               CModalScript::Key(VK_RETURN);
               CModalScript::Key(VK_F6);
               // Still one request: the wait message makes the dialog drop the second F6 before it
               // looks at the index.
               EXPECT_EQ(m_handlers.m_requests.size(), 1u);
               ASSERT_TRUE(Front() != nullptr) << "Enter closed the dialog while the masts move";
               CModalScript::Key(VK_ESCAPE);
               ASSERT_EQ(m_handlers.m_updates.size(), 1u);
               // The cancel is an update of 0 that carries the id of the request already sent, not
               // a new request.
               EXPECT_EQ(m_handlers.m_updates[0], std::make_pair(LONG{0}, m_handlers.m_requests[0]->GetId()));
               ASSERT_TRUE(Front() != nullptr) << "Esc closed the dialog while the masts move";
               EXPECT_EQ(Front()->GetWaitText(), "Canceling ...");
               // The handlers' answers to the cancelled request end the wait.
               RespondToRequest(m_handlers.m_requests[0], 2);
               // The second answer is needed because two are outstanding; after the first alone
               // the request would still be pending.
               RespondToRequest(m_handlers.m_requests[0], 2);
               ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
               // The message may outlast the request, and keys are ignored while it is up, so time
               // has to move on before the last Esc.
               ASSERT_TRUE(WaitOutMessage());
               EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kReturnKey), "Return\n to bench");
               // With no message left, this Esc closes the dialog, where the earlier one only
               // cancelled the move.
               CModalScript::Key(VK_ESCAPE);
             }),
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_handlers.m_requests.size(), 1u) << "nothing is sent again by itself";
}

}  // namespace
}  // namespace sensors
