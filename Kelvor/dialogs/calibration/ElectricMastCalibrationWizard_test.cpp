// The electric mast calibration headless with the mast handlers played by the test: lower,
// pause, calibrate and the finish page with one and two named masts; one mast failing stops the
// other; Esc in each step; a lost answer given up at the time-out; shutdown mid-move; the
// connection checks that keep the masts still; and the linked mode, which sets the linked laser
// method for its run and puts it back, and writes or puts back the offset.

#include "Kelvor/dialogs/calibration/ElectricMastCalibrationWizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/PaintSettled.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/handlers/LiftRequests.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/testing/SettingsTestSupport.h"

namespace calibration {
namespace {

using ui::testing::BoxSaying;
using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Wizard = CCalibrateElectricMastWizard;

// Returns whether the condition came true, so a test can assert on it and not carry on after a
// wait that failed.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
// Called after an answer, so that the wizard has dealt with it before the test looks at its step.
void Settle() {
  Pump([] { return true; });
}
// Null while a page of another type is in front, which Opened uses as its condition.
Wizard* Front() { return CModalScript::FrontPage<Wizard>(); }
bool Shown() { return ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }
// The step waits for the first page to be in front and visible, so it serves both for the start of
// a run and for the return to the page after a message box.
CScriptStep Opened(std::function<void()> act) {
  return {"the first page", [] { return Front() && Shown(); }, std::move(act)};
}

// The mast handlers: every lower, calibrate and linked request taken and kept with its flags,
// every cancel update kept, answered when told.
class CMastHandlers : public CMessageTrigger {
 public:
  // Subscribes to requests and to updates separately; the cancels arrive as updates, not as
  // requests.
  CMastHandlers() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CMastHandlers() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // Keeps lower, bottom calibration and linked calibration requests and lets other kinds pass.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    const LONG kind = request->GetType();
    if (kind != LiftRequest::kLower && kind != LiftRequest::kBottomCalibration &&
        kind != LiftRequest::kLinkedCalibration)
      return;
    // With the request's own time-out cancelled, answers come only from the test, and a lost
    // answer is left to the wizard's give-up timer.
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  // An update without a request is recorded as 0, so it still shows up in the count.
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back(update->m_pRequest ? update->m_pRequest->GetId() : 0);
  }
  // Answers the latest request once, as one mast would; two masts need two calls. Status 0 is
  // done, and another value is a failure unless the wizard is cancelling.
  void Answer(LONG status) {
    RespondToRequest(m_requests.back(), status);
    Settle();
  }
  std::vector<LONG> Kinds() const {
    std::vector<LONG> kinds;
    for (const auto& request : m_requests) kinds.push_back(request->GetType());
    return kinds;
  }
  // A bad index or a request without side flags throws, which fails the test instead of giving
  // made-up flags.
  std::pair<bool, bool> Flags(size_t index) const {
    const auto& request = dynamic_cast<const CSideSpecificRequest&>(*m_requests.at(index));
    return {request.m_bLeft, request.m_bRight};
  }
  // Holding the requests keeps their ids available after the wizard has released its own pointer.
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<DWORD> m_updates;  // the request ids cancelled
};

class ElectricMastCalibrationWizardTest : public ::testing::Test {
 protected:
  // Each test starts with an electric mast on both sides and the bench devices in place; tests
  // that need something else change it afterwards.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    SetMachineDeviceServices(m_devices);
    SetMasts(1, 1);
  }
  void TearDown() override {
    // A message outlives its page until the end of its minimum time.
    int advanced = 0;
    // The clock moves in steps of 100 ms, so the loop runs to at least 1600 ms and then on until
    // no message window is shown. That outlasts the 1000 ms which a cancel message is given.
    Pump([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
    SetMachineDeviceServices(nullptr);
  }
  // The two pairs of entries are kept equal, so code that reads either pair sees the same masts.
  // Type 1 is electric and 2 is fixed.
  void SetMasts(int left, int right) {
    namespace d = regid::Dimensions;
    m_registry.SetByte(ESection::eDimensions, d::LeftMastType, left);
    m_registry.SetByte(ESection::eDimensions, d::RightMastType, right);
    m_registry.SetByte(ESection::eDimensions, d::CurrentLeftMastType, left);
    m_registry.SetByte(ESection::eDimensions, d::CurrentRightMastType, right);
  }
  INT_PTR Run(std::vector<CScriptStep> steps, bool linked = false) {
    // The script has to exist before DoModal, which does not return until the steps have closed
    // the dialog.
    CModalScript script(std::move(steps));
    Wizard wizard(linked, m_screen.GetWindow());
    const INT_PTR result = wizard.DoModal();
    // Names the step that never came about, which tells more than the unfinished script reported
    // below.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Lowered by every named mast, the pause over, the calibration out.
  void LowerAndPause(int answers) {
    CModalScript::Key(VK_RETURN);
    ASSERT_EQ(m_masts.Kinds(), std::vector<LONG>{LiftRequest::kLower});
    // After the last expected answer the wizard is in its pause, with the calibration not yet
    // sent.
    for (int i = 0; i < answers; ++i) m_masts.Answer(0);
    EXPECT_EQ(Front()->GetStep(), Wizard::ePause);
    // The pause lasts 1000 ms, so the second request is due after about ten steps of 100 ms.
    ASSERT_TRUE(Pump([&] {
      m_timers.Advance(100);
      return m_masts.m_requests.size() == 2;
    }));
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  // Declared last, so it is destroyed first and unsubscribes while the other members still exist.
  CMastHandlers m_masts;
};

// Runs the whole plain sequence twice, with two named masts and with one, and checks that the
// calibration step lasts until the last expected answer.
TEST_F(ElectricMastCalibrationWizardTest, LowerPauseCalibrateThenFinishWaitsForEveryNamedMast) {
  for (const int right : {1, 2}) {
    SCOPED_TRACE(right == 1 ? "two electric masts" : "the right mast is fixed");
    SetMasts(1, right);
    // A fixed mast has no handler.
    if (right == 2) m_devices->m_absent = {50};
    // The list carries over between the two passes, and LowerAndPause counts from an empty one.
    m_masts.m_requests.clear();
    const int named = right == 1 ? 2 : 1;
    const INT_PTR result = Run({
        Opened([&] {
          // The picture is compared for the two-mast pass alone.
          if (named == 2) {
            dialogs::testing::PaintSettled();
            host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                   "/dialogs/calibration/electric_mast_welcome.png");
          }
          LowerAndPause(named);
          EXPECT_EQ(m_masts.Flags(0), (std::pair<bool, bool>{true, right == 1}));
          EXPECT_EQ(m_masts.Kinds().back(), LiftRequest::kBottomCalibration);
          EXPECT_EQ(m_masts.Flags(1), (std::pair<bool, bool>{true, right == 1}));
          // With two masts the step is checked before the first and the second answer, so an early
          // move to the next page after one answer would be caught.
          for (int i = 0; i < named; ++i) {
            EXPECT_EQ(Front()->GetStep(), Wizard::eCalibrating) << "still waiting for a named mast";
            m_masts.Answer(0);
          }
        }),
        {"the finish page", [] { return CModalScript::SoftkeyCaption(5) == "Finish"; },
         [] { CModalScript::Key(VK_RETURN); }},
    });
    EXPECT_EQ(result, IDOK);
    // A run without trouble sends no cancel: the request is released once answered, so closing the
    // wizard finds nothing to stop.
    EXPECT_TRUE(m_masts.m_updates.empty());
  }
}

// One failed answer out of two must be enough. The second mast has not answered when the box
// appears.
TEST_F(ElectricMastCalibrationWizardTest, AFailingMastStopsTheOtherAndTheWizardStays) {
  const INT_PTR result = Run({
      Opened([&] {
        CModalScript::Key(VK_RETURN);
        m_masts.Answer(1);
      }),
      BoxTitled("Electric mast failure"),
      Opened([&] {
        // Exactly one cancel, because the failure path releases the request after stopping it.
        ASSERT_EQ(m_masts.m_updates.size(), 1u);
        EXPECT_EQ(m_masts.m_updates[0], m_masts.m_requests[0]->GetId()) << "the other mast is stopped";
        EXPECT_EQ(Front()->GetStep(), Wizard::eIdle);
        EXPECT_EQ(Front()->GetHeldRequest(), nullptr);
        // The page is still usable after the failure, and Esc from idle ends the run with
        // IDCANCEL.
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

// One run goes through three cases in turn, each starting from the idle first page that the case
// before has left: Esc while lowering, Esc in the pause, and an answer lost while calibrating.
TEST_F(ElectricMastCalibrationWizardTest, EscStopsEachStepAndALostAnswerIsGivenUp) {
  const INT_PTR result = Run({
      Opened([&] {
        // Lowering: the masts are told to stop, the page waits for both answers.
        CModalScript::Key(VK_RETURN);
        CModalScript::Key(VK_ESCAPE);
        EXPECT_EQ(Front()->GetStep(), Wizard::eCancelling);
        EXPECT_EQ(m_masts.m_updates.size(), 1u);
        // Status 2 would be a failure while lowering, but here it counts as one of the two answers
        // that the cancel waits for.
        m_masts.Answer(2);
        EXPECT_EQ(Front()->GetStep(), Wizard::eCancelling);
        m_masts.Answer(2);
        EXPECT_EQ(Front()->GetStep(), Wizard::eIdle);
        // The pause: Esc stops the timer, nothing is calibrated.
        Pump([&] {
          m_timers.Advance(100);
          return !Front()->IsBusy();
        });
        m_masts.m_requests.clear();
        CModalScript::Key(VK_RETURN);
        m_masts.Answer(0);
        m_masts.Answer(0);
        EXPECT_EQ(Front()->GetStep(), Wizard::ePause);
        CModalScript::Key(VK_ESCAPE);
        EXPECT_EQ(Front()->GetStep(), Wizard::eIdle);
        // Twice the length of the pause, so a timer still running would have fired by now.
        m_timers.Advance(2000);
        Settle();
        EXPECT_EQ(m_masts.m_requests.size(), 1u) << "no calibration after Esc in the pause";
        // Calibrating with one answer lost: given up after the request's time-out (the box
        // opens from inside this pump; the script answers it there).
        m_masts.m_requests.clear();
        LowerAndPause(2);
        // One of two answers is given; the count stays at 1 and the wizard goes on waiting.
        m_masts.Answer(0);
        // The earlier Esc has already recorded a cancel, so the wait looks for growth over this
        // count and not for a first entry.
        const size_t updates = m_masts.m_updates.size();
        // The give-up time is 10000 + 1000 ms, so at 500 ms a step the cancel is due after about
        // 22 steps.
        ASSERT_TRUE(Pump([&] {
          m_timers.Advance(500);
          return m_masts.m_updates.size() > updates;
        }));
      }),
      BoxTitled("Electric mast failure"),
      Opened([&] {
        EXPECT_EQ(m_masts.m_updates.back(), m_masts.m_requests.back()->GetId()) << "the silent mast is stopped";
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

// Closing the program during a move has to send the cancel for the lower request. The message is
// posted, not sent, so the step's own code has returned before it is handled. The run then ends
// with 3, not IDCANCEL.
TEST_F(ElectricMastCalibrationWizardTest, ShutdownMidMoveStopsTheMasts) {
  const INT_PTR result = Run({
      Opened([&] {
        CModalScript::Key(VK_RETURN);
        ::PostMessage(CModalScript::FrontSheet()->m_hWnd, UWM_SHUTDOWN, 0, 0);
      }),
  });
  EXPECT_EQ(result, 3);
  ASSERT_EQ(m_masts.m_requests.size(), 1u);
  ASSERT_FALSE(m_masts.m_updates.empty());
  EXPECT_EQ(m_masts.m_updates.back(), m_masts.m_requests[0]->GetId());
}

// A mast in use whose handler is not connected.
class CMissingMasts : public bench::testing::CBenchDevices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int kind) override {
    // Works on a copy, so the record of the base class keeps its own expectation. The value 2 is
    // what CheckConnections compares with, and it is given for whichever device is asked about.
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>(*CBenchDevices::FindConnectionRecord(kind));
    record->m_nExpectation = 2;
    return record;
  }
};

// The error box is the only step, so the run must end by itself once the box is answered. The
// empty request list shows that no mast was told to move.
TEST_F(ElectricMastCalibrationWizardTest, AMissingMastOrReceiverEndsTheWizardBeforeAnythingMoves) {
  auto missing = std::make_shared<CMissingMasts>();
  missing->m_connected = false;
  SetMachineDeviceServices(missing);
  EXPECT_EQ(Run({BoxTitled("Sensor Calibration Error")}), IDCANCEL);
  EXPECT_TRUE(m_masts.m_requests.empty());
}

// Goes through the linked run twice, first abandoned on the finish page and then finished, and
// compares the method, the offset and the adjustment afterwards.
TEST_F(ElectricMastCalibrationWizardTest, TheLinkedModeSetsItsMethodForTheRunAndKeepsOrRestoresTheOffset) {
  namespace d = regid::Dimensions;
  const CVerticalGuidanceSettings guidance;
  {
    // The inner scope ends the change set before the test goes on. Method 9 differs from the
    // wizard's linked method 10, so both the change and its return can be seen.
    store::CChangeSet changes;
    guidance.SetVerticalGuidanceMethod(9, &changes);
    guidance.SetLeftSensorType(3, &changes);
    guidance.SetRightSensorType(3, &changes);
  }
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 5);
  // Distinct values for the old offset, 0.012, and the adjustment, 0.3, let the checks at the end
  // tell kept from replaced.
  WriteDouble(ESection::eDimensions, d::LinkedCalibrationOffset_n[0], 0.012, eLogNever);
  WriteDouble(ESection::eDimensions, d::LinkedElevationOffsetAdjustment, 0.3, eLogNever);
  // Where this machine offers the linked laser method, the wizard sets it for its run.
  const bool linkedOffered = IsVerticalGuidanceMethodAvailable(10, 3, 3);
  int methodDuringRun = -1;
  // The abandoned run has to come first, since it leaves the offset and adjustment as they were. A
  // finished run sets the adjustment to 0, and the 0.3 expected of an abandoned one would then not
  // be found.
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "finished" : "cancelled on the finish page");
    m_masts.m_requests.clear();
    const INT_PTR result = Run(
        {
            Opened([&] {
              EXPECT_EQ(Front()->GetCaption(), "Linked UW755 Calibration");
              methodDuringRun = guidance.GetVerticalGuidanceMethod();
              LowerAndPause(2);
              m_masts.Answer(0);
              m_masts.Answer(0);
            }),
            {"the elevation page", [] { return CModalScript::FrontPage<CLinkedElevationPage>() && Shown(); },
             [&] {
               CModalScript::Key(VK_RETURN);
               // Two requests have gone out before this one, so only the latest kind is looked at.
               ASSERT_EQ(m_masts.Kinds().back(), LiftRequest::kLinkedCalibration);
               // The masts store the new offset; both answer.
               WriteDouble(ESection::eDimensions, d::LinkedCalibrationOffset_n[0], 0.034, eLogNever);
               m_masts.Answer(0);
               m_masts.Answer(0);
             }},
            {"the finish page", [] { return CModalScript::FrontPage<CElectricMastFinishPage>() && Shown(); },
             [&] {
               // The text is read after the measurement, so it must be the newly stored value and
               // not the 0.012 the run began with.
               EXPECT_EQ(CModalScript::FrontPage<CElectricMastFinishPage>()->GetOffsetText(), "0.034");
               CModalScript::Key(finish ? VK_RETURN : VK_ESCAPE);
             }},
            finish ? CScriptStep{"done", nullptr, nullptr} : BoxTitled(" "),
        },
        true);
    EXPECT_EQ(result, finish ? IDOK : IDCANCEL);
    EXPECT_EQ(methodDuringRun, linkedOffered ? 10 : 9);
    EXPECT_EQ(guidance.GetVerticalGuidanceMethod(), 9) << "the method is given back";
    // The dozer of this fixture takes the path that writes the saved offset back, so the abandoned
    // run returns from 0.034 to 0.012.
    const double offset = ReadDouble(ESection::eDimensions, d::LinkedCalibrationOffset_n[0]);
    EXPECT_DOUBLE_EQ(offset, finish ? 0.034 : 0.012);
    // The adjustment is cleared by a finished run alone; an abandoned one leaves the 0.3
    // untouched.
    EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, d::LinkedElevationOffsetAdjustment), finish ? 0.0 : 0.3);
  }
}

// Changes one condition at a time: electric and in use ends the wizard, electric with expectation
// 1 does not, and a fixed mast with expectation 2 does not either.
TEST_F(ElectricMastCalibrationWizardTest, AnUnconnectedMastEndsTheWizardOnlyWhenItIsAnElectricMastInUse) {
  const struct {
    int leftType, expectation;
    bool ends;
  } cases[] = {{1, 2, true}, {1, 1, false}, {2, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "left mast type " << c.leftType << ", expectation " << c.expectation);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, c.leftType);
    m_devices->m_absent = {49};
    m_devices->m_expectations = {{49, c.expectation}};
    // Each case ends with IDCANCEL, so the result alone does not tell them apart. The script does:
    // it waits for the error box in one case and for the opened page in the others.
    EXPECT_EQ(Run({c.ends ? BoxSaying("The sensor is not connected or configured properly.")
                          : Opened([] { CModalScript::Key(VK_ESCAPE); })}),
              IDCANCEL);
    EXPECT_TRUE(m_masts.m_requests.empty());
  }
}

// The request names the masts by type, while the number of answers waited for goes by connection.
// Here both sides are named, yet one answer moves each step on.
TEST_F(ElectricMastCalibrationWizardTest, OneConnectedMastIsEnoughToGoOn) {
  // Both masts are electric; the right one is not connected and not in use.
  m_devices->m_absent = {50};
  m_devices->m_expectations = {{50, 1}};
  const INT_PTR result = Run({
      Opened([&] {
        LowerAndPause(1);
        EXPECT_EQ(m_masts.Flags(0), (std::pair<bool, bool>{true, true}));
        // This is the time-out the wizard gave the request, which is shorter than its own give-up
        // time of 11000 ms.
        EXPECT_EQ(m_masts.m_requests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
        m_masts.Answer(0);
      }),
      {"the finish page", [] { return CModalScript::SoftkeyCaption(5) == "Finish"; },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
}

// Formats values directly, with no page open. In units 2, 0.3048 m comes out as 1.00, and 1e308 is
// too large to show and gives N/A in the units tried.
TEST_F(ElectricMastCalibrationWizardTest, TheOffsetShowsThreeDecimalsInMetresAndTwoInFeet) {
  const struct {
    int units;
    double value;
    const char* text;
  } cases[] = {{1, 0.12345, "0.123"}, {1, 1e308, "N/A"}, {2, 0.3048, "1.00"}, {0, 1e308, "N/A"}};
  for (const auto& c : cases) {
    SetDistanceUnitsForTest(c.units);
    EXPECT_EQ(MakeLinkedOffsetDisplay(4037)->Format(c.value), c.text) << c.units << " " << c.value;
  }
  // Back to metres, so the units of the last case do not carry over into a later test.
  SetDistanceUnitsForTest(1);
}

}  // namespace
}  // namespace calibration
