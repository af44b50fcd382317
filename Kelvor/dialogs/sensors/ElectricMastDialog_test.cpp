// The electric mast dialog headless, with the mast handlers' side played by the test: raising
// and lowering with one and two masts, the wait message's minimum time, the failure boxes, Esc
// that stops the masts and keeps the dialog open, Enter held back while masts move, a silent
// mast given up at the time-out, and the cancel that destruction and shutdown send first. Then
// the same dialog on the real mast handlers and emulated masts on a test bus, on one driven
// tick and one registry: the masts reach their limits, and no drive command goes out once the
// dialog has given a request up or gone.

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/EmulatedMastPair.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace sensors {
namespace {

using testing::PublishMastStates;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CElectricMastDialog;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
// Dispatches what is waiting in one short run: inside a script step the script's own message
// comes back at once, so the queue never empties.
void Settle() {
  Pump([] { return true; });
}
std::string Caption(int index) { return CModalScript::SoftkeyCaption(index); }

// The dialog run modally through the script's steps, which must all run.
INT_PTR RunScripted(CWnd* parent, std::vector<CScriptStep> steps) {
  CModalScript script(std::move(steps));
  Dialog dialog(Dialog::kDialogId, parent);
  const INT_PTR result = dialog.DoModal();
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
  return result;
}

class ElectricMastDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, 1);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::RightMastType, 1);
    SetMachineDeviceServices(m_records);
  }
  void TearDown() override { SetMachineDeviceServices(nullptr); }
  // `count` masts connected, the others' handlers still configuring them.
  void ConnectMasts(int count) {
    m_records->m_states[Dialog::kLeftMast] =
        count >= 1 ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eConfiguring;
    m_records->m_states[Dialog::kRightMast] =
        count >= 2 ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eConfiguring;
  }
  // The dialog is up with its mast keys (the masts report data first).
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            [act] {
              PublishMastStates(0, 0);
              ASSERT_TRUE(Pump([] { return Caption(0) == "Raise\nMast(s)"; })) << Caption(0);
              act();
            }};
  }
  INT_PTR Run(std::vector<CScriptStep> steps) { return RunScripted(m_screen.GetWindow(), std::move(steps)); }

  // Moves the tick on until the wait message has had its time and gone.
  bool WaitOutMessage() {
    return Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->IsWaitMessageShown();
    });
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<testing::CDeviceRecords> m_records = std::make_shared<testing::CDeviceRecords>();
  testing::CScriptedMasts m_masts;
};

TEST_F(ElectricMastDialogTest, RaiseAndLowerWaitForEveryConnectedMast) {
  const struct {
    int masts;
    BYTE key;
    LONG kind;
    const char* text;
  } cases[] = {
      {2, VK_F1, Dialog::kRaise, "Raising mast(s) ...\nPress Esc to stop the mast(s)."},
      {1, VK_F2, Dialog::kLower, "Lowering mast(s) ...\nPress Esc to stop the mast(s)."},
      {0, VK_F1, Dialog::kRaise, "Raising mast(s) ...\nPress Esc to stop the mast(s)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.masts);
    ConnectMasts(c.masts);
    m_masts.m_requests.clear();
    const INT_PTR result = Run({Opened([&] {
      CModalScript::Key(c.key);
      ASSERT_EQ(m_masts.m_requests.size(), 1u);
      EXPECT_EQ(m_masts.m_requests[0]->GetType(), c.kind);
      EXPECT_EQ(m_masts.m_requests[0]->GetArgument(), 0);
      EXPECT_EQ(m_masts.m_requests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
      EXPECT_EQ(Front()->GetWaitText(), c.text);
      EXPECT_EQ(Front()->GetOutstandingResponses(), c.masts);
      // A second press and Enter do nothing while the masts move.
      CModalScript::Key(c.key);
      CModalScript::Key(VK_RETURN);
      EXPECT_EQ(m_masts.m_requests.size(), 1u);
      ASSERT_TRUE(Front() != nullptr) << "Enter closed the dialog while masts move";
      for (int answer = 0; answer < std::max(c.masts, 1); ++answer) {
        EXPECT_TRUE(Front()->IsRequestPending()) << answer;
        m_masts.Answer(0);
        ASSERT_TRUE(Pump([&] { return Front()->GetOutstandingResponses() == std::max(c.masts - answer - 1, 0); }));
      }
      ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
      // The message stays for its minimum time from when it was shown.
      EXPECT_TRUE(Front()->IsWaitMessageShown());
      m_timers.Advance(999);
      Settle();
      EXPECT_TRUE(Front()->IsWaitMessageShown());
      ASSERT_TRUE(WaitOutMessage());
      CModalScript::Key(VK_RETURN);
    })});
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(m_masts.m_updates.empty()) << "a finished request is not cancelled";
  }
}

TEST_F(ElectricMastDialogTest, FailuresShowTheirBoxOnce) {
  const struct {
    LONG status;
    const char* text;
  } cases[] = {
      {2, nullptr},
      {1, "Please check that the electric mast is operating properly."},
      {3, "Please check that the electric mast is operating properly."},
      {17,
       "The vertical offset you have entered is invalid because it would cause the mast to drive outside its "
       "limits."},
  };
  ConnectMasts(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    std::vector<CScriptStep> steps{Opened([&] {
      CModalScript::Key(VK_F1);
      // The first mast's failure is reported while the second is still on its way.
      m_masts.Answer(c.status);
    })};
    if (c.text)
      steps.push_back({"the failure box", [] { return CModalScript::IsBoxUp("Electric mast failure"); },
                       [&] {
                         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), c.text);
                         // The second failure while the box is open opens no second box.
                         m_masts.Answer(c.status);
                         Settle();
                         CModalScript::Key(VK_RETURN);
                       }});
    else
      steps.push_back({"the second answer", [] { return Front() && Front()->GetOutstandingResponses() == 1; },
                       [] { RespondToRequest(Front()->GetPendingRequest(), 2); }});
    steps.push_back({"idle again", [] { return Front() && !Front()->IsRequestPending(); },
                     [&] {
                       ASSERT_TRUE(WaitOutMessage());
                       CModalScript::Key(VK_ESCAPE);
                     }});
    Run(std::move(steps));
  }
}

TEST_F(ElectricMastDialogTest, EscStopsTheMastsAndStaysOpen) {
  ConnectMasts(1);
  const INT_PTR result = Run({Opened([&] {
    CModalScript::Key(VK_F2);
    const DWORD id = m_masts.m_requests.back()->GetId();
    CModalScript::Key(VK_ESCAPE);
    ASSERT_EQ(m_masts.m_updates.size(), 1u);
    EXPECT_EQ(m_masts.m_updates[0], (std::pair<LONG, DWORD>{0, id}));
    ASSERT_TRUE(Front() != nullptr) << "Esc closed the dialog while the mast moves";
    EXPECT_EQ(Front()->GetWaitText(), "Canceling ...");
    EXPECT_TRUE(Front()->IsRequestPending());
    // The handler's answer to the cancelled request ends the wait.
    m_masts.Answer(2);
    ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
    ASSERT_TRUE(WaitOutMessage());
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_masts.m_requests.size(), 1u) << "nothing is sent again by itself";
}

TEST_F(ElectricMastDialogTest, ASilentMastIsGivenUpAtTheTimeOut) {
  ConnectMasts(2);
  const INT_PTR result = Run({
      Opened([&] {
        CModalScript::Key(VK_F1);
        m_masts.Answer(0);  // one mast answers, the other falls silent
        ASSERT_TRUE(Pump([] { return Front()->GetOutstandingResponses() == 1; }));
        // The give-up timer (and the wait message's) reach the timer thread on their own time:
        // moving the tick on before they are scheduled would leave them waiting for a tick that
        // never comes.
        ASSERT_TRUE(m_timers.WaitForScheduled(2));
        m_timers.Advance(10999);
        Settle();
        EXPECT_TRUE(Front()->IsRequestPending());
        m_timers.AdvanceUntilNoneScheduled(10);
      }),
      {"the failure box", [] { return CModalScript::IsBoxUp("Electric mast failure"); },
       [&] {
         EXPECT_EQ(m_masts.m_updates.size(), 1u) << "the request is cancelled before the report";
         CModalScript::Key(VK_RETURN);
       }},
      {"idle", [] { return Front() && !Front()->IsRequestPending(); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_masts.m_requests.size(), 1u);
}

TEST_F(ElectricMastDialogTest, ShutdownAndDestructionCancelARunningRequestFirst) {
  ConnectMasts(2);
  const size_t windowsBefore = host::CountLiveWindows();
  const INT_PTR result = Run({Opened([&] {
    CModalScript::Key(VK_F1);
    ::PostMessage(Front()->GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0);
  })});
  EXPECT_EQ(result, 3);
  // The wait message goes at the end of its minimum time, after the dialog; its timer may reach
  // the timer thread only after the dialog has gone.
  ASSERT_TRUE(Pump([&] {
    m_timers.Advance(100);
    return host::CountLiveWindows() <= windowsBefore;
  }));
  ASSERT_EQ(m_masts.m_updates.size(), 1u);
  EXPECT_EQ(m_masts.m_updates[0], (std::pair<LONG, DWORD>{0, m_masts.m_requests[0]->GetId()}));
  // A late answer reaches no dialog and moves nothing.
  m_masts.Answer(0);
  host::PumpMessages();
  EXPECT_EQ(m_masts.m_requests.size(), 1u);
}

TEST_F(ElectricMastDialogTest, NoMovableMastLeavesTheKeysBlank) {
  const struct {
    const char* name;
    int masts;
    int state;
    int mastType;
  } cases[] = {
      {"no mast handler", -1, 0, 1},
      {"no sensor data", 2, 4, 1},
      {"no electric mast", 2, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectMasts(c.masts);
    if (c.masts < 0) m_records->m_states.clear();
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, c.mastType);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::RightMastType, c.mastType);
    const INT_PTR result = Run({{"the dialog is up", [] { return Front() != nullptr; },
                                 [&] {
                                   PublishMastStates(c.state, c.state);
                                   Settle();
                                   EXPECT_EQ(Caption(0), "");
                                   EXPECT_EQ(Caption(1), "");
                                   CModalScript::Key(VK_F1);
                                   EXPECT_TRUE(m_masts.m_requests.empty());
                                   CModalScript::Key(VK_ESCAPE);
                                 }}});
    EXPECT_EQ(result, IDCANCEL);
  }
}

TEST_F(ElectricMastDialogTest, OneMovableSideIsEnoughForTheMastKeys) {
  const struct {
    int leftState, rightState, leftType, rightType;
    bool keys;
  } cases[] = {
      {0, 4, 1, 1, true},   // the right mast has no data, the left one moves
      {4, 0, 1, 1, true},   // and the other way round
      {0, 0, 2, 1, true},   // only the right mast is electric
      {4, 0, 1, 2, false},  // the electric mast has no data, the other is fixed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.leftState << " " << c.rightState << " " << c.leftType << " " << c.rightType);
    ConnectMasts(2);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, c.leftType);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::RightMastType, c.rightType);
    Run({{"the dialog is up", [] { return Front() != nullptr; },
          [&] {
            PublishMastStates(c.leftState, c.rightState);
            Settle();
            EXPECT_EQ(Caption(0), c.keys ? "Raise\nMast(s)" : "");
            EXPECT_EQ(Caption(1), c.keys ? "Lower\nMast(s)" : "");
            CModalScript::Key(VK_ESCAPE);
          }}});
  }
}

TEST_F(ElectricMastDialogTest, ConnectionNewsMovesTheKeysAndOtherAnswersAreIgnored) {
  ConnectMasts(2);
  Run({Opened([&] {
    // Both handlers lose their masts: nothing can move.
    for (int mast : {Dialog::kLeftMast, Dialog::kRightMast}) {
      auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
      info->m_nSystemDevice = mast;
      info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConfiguring;
      (new CMessage<CDeviceHandlerConnectionInfo>(info))->Publish();
    }
    Settle();
    EXPECT_FALSE(Front()->IsLeftMastUsable());
    EXPECT_EQ(Caption(0), "");
    // The left one comes back.
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = Dialog::kLeftMast;
    info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    (new CMessage<CDeviceHandlerConnectionInfo>(info))->Publish();
    Settle();
    EXPECT_TRUE(Front()->IsLeftMastUsable());
    EXPECT_FALSE(Front()->IsRightMastUsable());
    EXPECT_EQ(Caption(0), "Raise\nMast(s)");
    CModalScript::Key(VK_F2);
    ASSERT_EQ(m_masts.m_requests.size(), 1u);
    // An answer to another request changes nothing.
    RespondToRequest(std::make_shared<const CRequest>(Dialog::kLower, 0, 10000), 1);
    Settle();
    EXPECT_TRUE(Front()->IsRequestPending());
    EXPECT_EQ(Front()->GetOutstandingResponses(), 2);
    CModalScript::Key(VK_ESCAPE);
    m_masts.Answer(2);
    m_masts.Answer(2);
    Settle();
    EXPECT_FALSE(Front()->IsRequestPending());
    ASSERT_TRUE(WaitOutMessage());
    CModalScript::Key(VK_ESCAPE);
  })});
}

TEST_F(ElectricMastDialogTest, Screens) {
  ConnectMasts(2);
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/";
  Run({Opened([&] {
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(folder + "electric_masts_idle.png");
         CModalScript::Key(VK_F1);
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(folder + "electric_masts_raising.png");
         m_masts.Answer(1);
       }),
       {"the failure box", [] { return CModalScript::IsBoxUp("Electric mast failure"); },
        [&] {
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(folder + "electric_masts_failed.png");
          CModalScript::Key(VK_RETURN);
        }},
       {"the second answer", [] { return Front() != nullptr; },
        [&] {
          m_masts.Answer(0);
          ASSERT_TRUE(Pump([] { return !Front()->IsRequestPending(); }));
          ASSERT_TRUE(WaitOutMessage());
          CModalScript::Key(VK_RETURN);
        }}});
}

// The two electric masts of the machine on a test bus, each behind its real handler: one driven
// tick (the bench's) moves the bus, the handlers, the request time-outs and the dialog's timers,
// and one registry holds what the dialog and the handlers read.
class ElectricMastOnEmulatedMastsTest : public ::testing::Test {
 public:
  using CMast = testing::CEmulatedMastPair::CMast;

  void SetUp() override {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::LeftMastType, 1);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::RightMastType, 1);
    Step(1500);
    ASSERT_TRUE(m_pair.AreConnected());
    m_nLiveWindows = host::CountLiveWindows();
  }
  // A message outlives its dialog until the end of its minimum time: its window goes once the
  // tick has passed that and the window has taken the timer's message.
  void TearDown() override {
    StepUntil([this] { return host::CountLiveWindows() <= m_nLiveWindows; }, 3000);
  }
  void Step(DWORD milliseconds) { m_pair.Step(milliseconds); }
  void RunBus(DWORD milliseconds) { m_pair.RunBus(milliseconds); }
  bool StepUntil(const std::function<bool()>& condition, DWORD limitMs) { return m_pair.StepUntil(condition, limitMs); }
  bool Moving() const { return m_pair.Moving(); }
  int DriveCommands() const { return m_pair.DriveCommands(); }
  // The dialog is up with its mast keys, once the masts' readings have reached it.
  CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            [this, act] {
              ASSERT_TRUE(StepUntil([] { return Caption(0) == "Raise\nMast(s)"; }, 1000)) << Caption(0);
              act();
            }};
  }
  INT_PTR Run(std::vector<CScriptStep> steps) { return RunScripted(m_screen.GetWindow(), std::move(steps)); }

  CMachineTestRegistry m_registry{2};
  testing::CEmulatedMastPair m_pair;
  ui::testing::CDrivenWindowTimers m_timers{m_pair.m_bench.m_bench.m_handlers.m_clock};
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  CMast& m_left = m_pair.m_left;
  CMast& m_right = m_pair.m_right;
  size_t m_nLiveWindows = 0;
};

TEST_F(ElectricMastOnEmulatedMastsTest, RaiseAndLowerDriveBothMastsToTheirLimits) {
  const INT_PTR result = Run({Opened([&] {
    CModalScript::Key(VK_F1);
    ASSERT_TRUE(StepUntil([] { return !Front()->IsRequestPending(); }, 5000));
    EXPECT_TRUE(m_left.IsAtUpper() && m_right.IsAtUpper());
    EXPECT_FALSE(Moving()) << "stopped at the upper limits";
    ASSERT_TRUE(StepUntil([] { return !Front()->IsWaitMessageShown(); }, 2000));
    CModalScript::Key(VK_F2);
    ASSERT_TRUE(StepUntil([] { return !Front()->IsRequestPending(); }, 5000));
    EXPECT_TRUE(m_left.IsAtLower() && m_right.IsAtLower());
    EXPECT_FALSE(Moving());
    ASSERT_TRUE(StepUntil([] { return !Front()->IsWaitMessageShown(); }, 2000));
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(DriveCommands(), 4) << "one command a mast and key: nothing is sent again by itself";
}

// Whichever way the dialog lets go of a moving mast, the masts stop and no drive command
// follows: Esc, a mast that falls silent mid-move (given up at the time-out), shutdown.
TEST_F(ElectricMastOnEmulatedMastsTest, NoDriveCommandAfterTheDialogLetsGo) {
  const struct {
    const char* name;
    std::function<void(ElectricMastOnEmulatedMastsTest*)> letGo;
    INT_PTR result;
  } cases[] = {
      {"Esc",
       [](ElectricMastOnEmulatedMastsTest* self) {
         CModalScript::Key(VK_ESCAPE);
         ASSERT_TRUE(self->StepUntil([] { return !Front()->IsWaitMessageShown(); }, 3000));
         CModalScript::Key(VK_ESCAPE);
       },
       IDCANCEL},
      {"a silent mast",
       [](ElectricMastOnEmulatedMastsTest* self) {
         self->m_right.m_bBroadcasting = false;
         self->m_right.m_dSpeed = 0.01;
         // Past the request's time-out: the failure is reported once the step is over.
         self->RunBus(Dialog::kRequestTimeoutMs + Dialog::kGiveUpMarginMs + 500);
       },
       IDOK},
      {"shutdown",
       [](ElectricMastOnEmulatedMastsTest*) { ::PostMessage(Front()->GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0); },
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (CMast* mast : {&m_left, &m_right}) {
      mast->m_dPosition = 0.3;
      mast->m_bBroadcasting = true;
      mast->m_dSpeed = 0.5;
    }
    Step(1600);
    std::vector<CScriptStep> steps{Opened([&] {
      CModalScript::Key(VK_F1);
      Step(300);
      ASSERT_TRUE(Moving());
      c.letGo(this);
    })};
    if (c.result == IDOK) {
      steps.push_back({"the failure box", [] { return CModalScript::IsBoxUp("Electric mast failure"); },
                       [] { CModalScript::Key(VK_RETURN); }});
      steps.push_back(
          {"idle", [] { return Front() && !Front()->IsRequestPending(); }, [] { CModalScript::Key(VK_RETURN); }});
    }
    const int drivesBefore = DriveCommands();
    EXPECT_EQ(Run(std::move(steps)), c.result);
    const int drivesAfterExit = DriveCommands();
    EXPECT_GT(drivesAfterExit, drivesBefore);
    // Short of the upper limits: a mast still moving now was never stopped.
    Step(200);
    EXPECT_FALSE(Moving()) << "the masts stopped";
    m_right.m_bBroadcasting = true;
    Step(3000);
    EXPECT_EQ(DriveCommands(), drivesAfterExit) << "no drive command after the exit";
  }
}

}  // namespace
}  // namespace sensors
