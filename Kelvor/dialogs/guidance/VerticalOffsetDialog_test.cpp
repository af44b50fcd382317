// The vertical offset dialog headless: the lines and letters of each method and working surface,
// the limits and steps in metres and feet, one change set on OK, the electric masts' answers
// (a refusal, Esc and silence each put the offsets at opening back), and the layered lift reload
// that holds machine positions back until the design answers, Esc or its time-out.

#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/WorkingSurfaceDialog.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/handlers/LiftRequests.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CVerticalOffsetDialog;
constexpr int N = eGuidanceSourceNone;
constexpr int X = eGuidanceSourceCrossSlope;
constexpr int G = eGuidanceSource3D;
constexpr int L = eGuidanceSourceLaser;
constexpr int S = eGuidanceSourceSonic;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
void Settle() {
  Pump([] { return true; });
}
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
}
CScriptStep Box(const char* title, std::function<void()> check = nullptr) {
  return {title, [title] { return CModalScript::IsBoxUp(title); },
          [check] {
            if (check) check();
            CModalScript::Key(VK_RETURN);
          }};
}

// The mast handlers and laser receivers: every request and cancel update is kept; the test answers.
class CScriptedDevices : public CMessageTrigger {
 public:
  CScriptedDevices() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CMachinePosition>(this);
  }
  ~CScriptedDevices() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CMachinePosition>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    // Taken: the handler answers from now on, so the request's own time-out goes.
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }
  void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { ++m_nPositions; }
  void Answer(LONG status) const { RespondToRequest(m_requests.back(), status); }
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;  // kind, request id
  int m_nPositions = 0;
};

void PublishPosition() { (new CMessage<CMachinePosition>(nullptr))->PublishSynchronous(); }

class VerticalOffsetDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 1);
    m_fakes.Machine().m_b3DSystem = true;
  }
  void Configure(int method, int left, int right, int kind = eSurfaceDesign) {
    m_fakes.Machine().m_b3DSystem = method <= eVGM3DCrossSlope;
    store::CChangeSet changes;
    m_settings.SetVerticalGuidanceMethod(method, &changes);
    m_settings.SetLeftSensorType(left, &changes);
    m_settings.SetRightSensorType(right, &changes);
    m_settings.SetVerticalOffsetAppliedTo(kind, &changes);
  }
  static void SetDistanceUnits(int code) {
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), "Display.Units.Distance"));
    key.SetValue(code, nullptr);
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    const size_t windows = host::CountLiveWindows();
    INT_PTR result = 0;
    {
      Dialog dialog;
      result = testing::RunScripted([&] { return dialog.DoModal(); }, std::move(steps));
    }
    // A message still within its minimum time goes at the end of it. Its timer may reach the
    // timer thread only now, so the tick moves on until the message window has gone.
    EXPECT_TRUE(Pump([this, windows] {
      m_timers.Advance(100);
      return host::CountLiveWindows() <= windows;
    }));
    Settle();
    return result;
  }
  // Both sides laser on electric masts.
  void TwoMasts() {
    Configure(eVGMLiftLiftIndependent, L, L);
    m_fakes.Machine().m_bLeftUW755 = m_fakes.Machine().m_bRightUW755 = true;
    store::CChangeSet changes;
    m_settings.SetLeftLaserLiftVerticalOffset(0.1, &changes);
    m_settings.SetRightLaserLiftVerticalOffset(0.2, &changes);
  }
  // Types new offsets into lines A and B and presses OK: the mast request goes out.
  void EnterAndSend() {
    Front()->GetEdit(Dialog::eLineA).SetWindowText("0.500");
    Front()->GetEdit(Dialog::eLineB).SetWindowText("0.600");
    CModalScript::Key(VK_RETURN);
    ASSERT_EQ(m_devices.m_requests.size(), 1u);
    EXPECT_EQ(m_devices.m_requests[0]->GetType(), LiftRequest::kVerticalOffset);
    // One request for both masts, each side's own offset in it.
    const auto* offsets = dynamic_cast<const CVerticalOffsetRequest*>(m_devices.m_requests[0].get());
    ASSERT_NE(offsets, nullptr);
    EXPECT_DOUBLE_EQ(offsets->GetOffset(0), 0.5);
    EXPECT_DOUBLE_EQ(offsets->GetOffset(1), 0.6);
    EXPECT_EQ(Front()->GetMessageText(), "Adjusting mast(s) ...\nPress Esc to cancel.");
    EXPECT_EQ(Front()->GetOutstandingResponses(), 2);
  }
  void ExpectOffsets(double left, double right) {
    EXPECT_DOUBLE_EQ(m_settings.GetLeftLaserLiftVerticalOffset(), left);
    EXPECT_DOUBLE_EQ(m_settings.GetRightLaserLiftVerticalOffset(), right);
  }
  bool WaitOutMessage() {
    return Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->IsMessageShown();
    });
  }

  // A screen of another control box type (1 is 480x234, 2 is 480x272, 3 is 800x480).
  void UseScreen(LONG type) {
    m_pScreen.reset();
    m_pScreen = std::make_unique<ui::testing::CToolkitScreen>(type);
  }

  std::unique_ptr<ui::testing::CToolkitScreen> m_pScreen = std::make_unique<ui::testing::CToolkitScreen>(3);
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
  CRegisteredVerticalGuidanceFakes m_fakes;
  ui::testing::CDrivenWindowTimers m_timers;
  CScriptedDevices m_devices;
  CVerticalGuidanceSettings m_settings;
};

// Which lines each method and working surface shows, with their labels and letters.
TEST_F(VerticalOffsetDialogTest, LinesFollowTheMethodAndWorkingSurface) {
  const struct {
    int method, left, right, kind;
    const char* a;  // label of line A, "" hidden
    const char* b;
    const char* surface;  // label of the working surface line, "" hidden
    const char* letter;   // its letter
    UINT picture;
  } cases[] = {
      {eVGM3DCentre, G, G, eSurfaceDesign, "Vertical offset:", "", "", "", 442},
      {eVGM3DCentre, G, G, eSurfaceVerticalOffset, "Vertical offset:", "", "Vertical Lift:", "B)", 443},
      {eVGM3DTips, G, G, eSurfaceLayeredLift, "Vertical offset:", "", "Layered Lift:", "B)", 443},
      {eVGM3DLift, G, S, eSurfacePerpendicularOffset, "Vertical offset:", "Sonic offset:", "Perpendicular lift:", "C)",
       460},
      {eVGM3DLift, L, G, eSurfaceDesign, "Vertical offset:", "Laser offset:", "", "", 459},
      {eVGMCrossSlope, X, N, eSurfaceDesign, "", "", "", "", 0},
      {eVGMLiftCrossSlope, X, L, eSurfaceDesign, "Laser offset:", "", "", "", 0},
      {eVGMLiftLiftIndependent, S, L, eSurfaceDesign, "Left sonic offset:", "Right laser offset:", "", "", 444},
      {eVGMLiftLiftLinked, L, L, eSurfaceDesign, "Laser offset:", "", "", "", 445},
      {eVGMLift, N, N, eSurfaceDesign, "", "", "", "", 467},
      {eVGMDepth, N, N, eSurfaceDesign, "", "", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << c.method << " kind " << c.kind);
    Configure(c.method, c.left, c.right, c.kind);
    EXPECT_EQ(Run({Up("up",
                      [&] {
                        Dialog* d = Front();
                        EXPECT_EQ(d->IsLineShown(Dialog::eLineA), *c.a != 0);
                        if (*c.a) {
                          EXPECT_EQ(d->GetLabel(Dialog::eLineA), c.a);
                        }
                        EXPECT_EQ(d->IsLineShown(Dialog::eLineB), *c.b != 0);
                        if (*c.b) {
                          EXPECT_EQ(d->GetLabel(Dialog::eLineB), c.b);
                        }
                        EXPECT_EQ(d->IsLineShown(Dialog::eLineSurface), *c.surface != 0);
                        if (*c.surface) {
                          EXPECT_EQ(d->GetLabel(Dialog::eLineSurface), c.surface);
                          EXPECT_EQ(d->GetLetter(Dialog::eLineSurface), c.letter);
                        }
                        if (c.picture) {
                          EXPECT_EQ(d->GetPictureId(), c.picture);
                        }
                        EXPECT_EQ(CModalScript::SoftkeyCaption(0),
                                  c.method <= eVGM3DCrossSlope ? "Working\nSurface" : "");
                        CModalScript::Key(VK_RETURN);
                      })}),
              IDOK);
  }
  EXPECT_TRUE(m_registry.Log().Contains("Unexpected sensors for vertical guidance method"));
}

TEST_F(VerticalOffsetDialogTest, NoDesignModelClosesA3DMethodAtOnce) {
  Configure(eVGM3DCentre, G, G);
  m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 0);
  Dialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// 301 m is refused with the limits in the display units; nothing is stored.
TEST_F(VerticalOffsetDialogTest, OutOfRangeIsRefusedWithTheLimits) {
  const struct {
    int units;
    const char* typed;
    const char* message;
  } cases[] = {
      {1, "301", "The vertical offset must be between -300.000 and 300.000."},
      {2, "990", "The vertical offset must be between -984.25 and 984.25."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SetDistanceUnits(c.units);
    Configure(eVGM3DCentre, G, G);
    std::string shown;
    EXPECT_EQ(Run({Up("up",
                      [&] {
                        Front()->GetEdit(Dialog::eLineA).SetWindowText(c.typed);
                        CModalScript::Key(VK_RETURN);
                      }),
                   Box("Parameter Value Error", [&] { shown = CModalScript::FrontBox()->GetMessageText(); }),
                   Up("still open", [] { CModalScript::Key(VK_ESCAPE); })}),
              IDCANCEL);
    EXPECT_EQ(shown, c.message);
    EXPECT_DOUBLE_EQ(m_settings.Get3DVerticalOffset(), 0.0);
  }
}

// The step keys: lines A and B step by the stored increment, the working surface line by 0.01 m
// or 0.05 ft; negate and "Set" act on the focused line.
TEST_F(VerticalOffsetDialogTest, KeysStepNegateAndSet) {
  Configure(eVGM3DCentre, G, G, eSurfaceVerticalOffset);
  {
    store::CChangeSet changes;
    m_settings.Set3DVerticalOffset(0.2, &changes);
  }
  EXPECT_EQ(Run({Up("up",
                    [] {
                      Dialog* d = Front();
                      // The working surface line has the focus first.
                      EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.010");
                      EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.010");
                      EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.000");
                      CModalScript::Key(VK_F4);
                      CModalScript::Key(VK_F4);
                      CModalScript::Key(VK_F3);
                      d->GetEdit(Dialog::eLineA).SetFocus();
                      CModalScript::Key(VK_F5);
                      CModalScript::Key(VK_RETURN);
                    })}),
            IDOK);
  EXPECT_NEAR(m_settings.GetVerticalLift(), -0.02, 1e-9);
  EXPECT_NEAR(m_settings.Get3DVerticalOffset(), 0.19, 1e-9);
  // In feet the working surface steps by 0.05 ft and "Set" shows two decimals.
  SetDistanceUnits(2);
  EXPECT_EQ(Run({Up("up",
                    [] {
                      EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.05");
                      EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.00");
                      CModalScript::Key(VK_F6);
                      CModalScript::Key(VK_RETURN);
                    })}),
            IDOK);
  EXPECT_NEAR(m_settings.GetVerticalLift(), 0.0, 1e-9);
}

// OK writes every shown line in one commit and tells the laser receivers.
TEST_F(VerticalOffsetDialogTest, OkWritesOneChangeSet) {
  Configure(eVGMLiftLiftIndependent, S, L);
  const LONG before = store::GetAppSettings().GetRevision();
  EXPECT_EQ(Run({Up("up",
                    [] {
                      Front()->GetEdit(Dialog::eLineA).SetWindowText("0.150");
                      Front()->GetEdit(Dialog::eLineB).SetWindowText("-0.250");
                      CModalScript::Key(VK_RETURN);
                    })}),
            IDOK);
  EXPECT_EQ(store::GetAppSettings().GetRevision(), before + 1);
  EXPECT_DOUBLE_EQ(m_settings.GetLeftSonicLiftVerticalOffset(), 0.15);
  EXPECT_DOUBLE_EQ(m_settings.GetRightLaserLiftVerticalOffset(), -0.25);
  Settle();
  ASSERT_EQ(m_devices.m_requests.size(), 1u);
  EXPECT_EQ(m_devices.m_requests[0]->GetType(), LiftRequest::kReceiverVerticalOffset);
  const auto* request = dynamic_cast<const CVerticalOffsetRequest*>(m_devices.m_requests[0].get());
  ASSERT_NE(request, nullptr);
  EXPECT_DOUBLE_EQ(request->GetOffset(1), -0.25) << "the right receiver's own offset";
}

// Offsets stored in metres and shown in feet to two decimals: untouched, Esc does not ask and
// OK writes them back unrounded.
TEST_F(VerticalOffsetDialogTest, UntouchedOffsetsKeepTheirFullValues) {
  SetDistanceUnits(2);
  Configure(eVGMLiftLiftIndependent, S, L);
  {
    store::CChangeSet changes;
    m_settings.SetLeftSonicLiftVerticalOffset(0.1, &changes);  // 0.328 ft
    m_settings.SetRightLaserLiftVerticalOffset(-0.2, &changes);
  }
  {
    Dialog dialog;
    CModalScript script({Up("up",
                            [] {
                              char text[32] = {};
                              ::GetWindowText(Front()->GetEdit(Dialog::eLineA).m_hWnd, text, sizeof text);
                              EXPECT_STREQ(text, "0.33");
                              CModalScript::Key(VK_ESCAPE);
                            }),
                         {"asked", [] { return CModalScript::FrontBox() != nullptr; },
                          [] {
                            ADD_FAILURE() << "untouched offsets asked: " << CModalScript::FrontBox()->GetMessageText();
                            CModalScript::Key(VK_RETURN);
                          }}});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  Settle();
  EXPECT_EQ(Run({Up("up", [] { CModalScript::Key(VK_RETURN); })}), IDOK);
  EXPECT_DOUBLE_EQ(m_settings.GetLeftSonicLiftVerticalOffset(), 0.1);
  EXPECT_DOUBLE_EQ(m_settings.GetRightLaserLiftVerticalOffset(), -0.2);
}

// Both masts answer before the outcome shows; one refusal puts the offsets at opening back.
TEST_F(VerticalOffsetDialogTest, AMastRefusalRestoresTheOffsetsAtOpening) {
  TwoMasts();
  std::string text;
  EXPECT_EQ(Run({Up("up",
                    [&] {
                      EnterAndSend();
                      ExpectOffsets(0.5, 0.6);  // stored for the masts to read
                      m_devices.Answer(eLiftOutOfMastRange);
                      ASSERT_TRUE(Pump([] { return Front()->GetOutstandingResponses() == 1; }));
                      EXPECT_FALSE(CModalScript::FrontBox()) << "the box waits for the second mast";
                      CModalScript::Key(VK_RETURN);  // ignored while the masts move
                      m_devices.Answer(eResponseDone);
                    }),
                 Box("Electric mast failure", [&] { text = CModalScript::FrontBox()->GetMessageText(); }),
                 Up("back in the dialog",
                    [&] {
                      EXPECT_FALSE(Front()->IsRequestPending());
                      ASSERT_TRUE(WaitOutMessage());
                      CModalScript::Key(VK_ESCAPE);
                    }),
                 Box(" ")}),
            IDCANCEL);
  EXPECT_EQ(text,
            "The vertical offset you have entered is invalid because it would cause the mast to drive outside its "
            "limits.");
  ExpectOffsets(0.1, 0.2);
  EXPECT_EQ(m_devices.m_requests.size(), 1u) << "nothing is sent again by itself";
}

TEST_F(VerticalOffsetDialogTest, BothMastsDoneKeepTheNewOffsets) {
  TwoMasts();
  EXPECT_EQ(Run({Up("up",
                    [&] {
                      EnterAndSend();
                      m_devices.Answer(eResponseDone);
                      m_devices.Answer(eResponseDone);
                      ASSERT_TRUE(Pump([] { return !Front() || !Front()->IsRequestPending(); }));
                    })}),
            IDOK);
  ExpectOffsets(0.5, 0.6);
}

// Esc stops the masts with update 0, "Canceling ..." waits for their answers, and the offsets at
// opening come back.
TEST_F(VerticalOffsetDialogTest, EscCancelsTheMastsAndRestores) {
  TwoMasts();
  EXPECT_EQ(Run({Up("up",
                    [&] {
                      EnterAndSend();
                      const DWORD id = m_devices.m_requests[0]->GetId();
                      CModalScript::Key(VK_ESCAPE);
                      ASSERT_EQ(m_devices.m_updates.size(), 1u);
                      EXPECT_EQ(m_devices.m_updates[0], (std::pair<LONG, DWORD>{0, id}));
                      EXPECT_EQ(Front()->GetMessageText(), "Canceling ...");
                      CModalScript::Key(VK_ESCAPE);  // again: nothing more
                      EXPECT_EQ(m_devices.m_updates.size(), 1u);
                      m_devices.Answer(eLiftCancelled);
                      m_devices.Answer(eLiftCancelled);
                      ASSERT_TRUE(Pump([] { return !Front(); }));
                    })}),
            IDCANCEL);
  ExpectOffsets(0.1, 0.2);
}

// A mast that never answers: at the request's time-out it counts as failed.
TEST_F(VerticalOffsetDialogTest, AnUnansweredRequestFailsAtItsTimeOut) {
  TwoMasts();
  std::string text;
  Run({Up("up",
          [&] {
            EnterAndSend();
            m_devices.Answer(eResponseDone);
            ASSERT_TRUE(Pump([] { return Front()->GetOutstandingResponses() == 1; }));
            m_timers.Advance(Dialog::kRequestTimeoutMs - 1);
            Settle();
            EXPECT_TRUE(Front()->IsRequestPending());
            m_timers.Advance(2);
          }),
       Box("Electric mast failure", [&] { text = CModalScript::FrontBox()->GetMessageText(); }),
       Up("back",
          [this] {
            ASSERT_TRUE(WaitOutMessage());
            CModalScript::Key(VK_ESCAPE);
          }),
       Box(" ")});
  EXPECT_EQ(text, "Please check that the electric mast is operating properly.");
  ASSERT_FALSE(m_devices.m_updates.empty()) << "the masts are told to stop";
  ExpectOffsets(0.1, 0.2);
}

// A changed layered lift: "Loading Data" with positions held back until the layered lift's
// entities arrive; Esc or the time-out gives them back and closes with Cancel.
TEST_F(VerticalOffsetDialogTest, LayeredLiftReloadHoldsPositionsBackForALimitedTime) {
  const struct {
    const char* name;
    std::function<void(VerticalOffsetDialogTest*)> end;
    INT_PTR result;
  } cases[] = {
      {"entities",
       [](VerticalOffsetDialogTest*) {
         (new CMessage<CPlanViewDesignEntities>(std::make_shared<CPlanViewDesignEntities>(0, true)))->Publish();
         Settle();
         ASSERT_TRUE(Front() && Front()->IsReloadAwaited()) << "other entities do not end the wait";
         (new CMessage<CPlanViewDesignEntities>(std::make_shared<CPlanViewDesignEntities>(1, true)))->Publish();
       },
       IDOK},
      {"Esc", [](VerticalOffsetDialogTest*) { CModalScript::Key(VK_ESCAPE); }, IDCANCEL},
      {"time-out", [](VerticalOffsetDialogTest* self) { self->m_timers.Advance(Dialog::kReloadTimeoutMs + 10); },
       IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(eVGM3DCentre, G, G, eSurfaceLayeredLift);
    m_devices.m_nPositions = 0;
    EXPECT_EQ(Run({Up("up",
                      [&] {
                        Front()->GetEdit(Dialog::eLineSurface).SetWindowText("0.300");
                        CModalScript::Key(VK_RETURN);
                        EXPECT_EQ(Front()->GetMessageText(), "Loading Data");
                        PublishPosition();
                        EXPECT_EQ(m_devices.m_nPositions, 0);
                        c.end(this);
                        ASSERT_TRUE(Pump([this] {
                          m_timers.Advance(10);
                          return !Front();
                        }));
                      })}),
              c.result);
    EXPECT_DOUBLE_EQ(m_settings.GetLayeredLiftValue(), 0.3);
    PublishPosition();
    EXPECT_EQ(m_devices.m_nPositions, 1) << "positions flow again";
    store::CChangeSet changes;
    m_settings.SetLayeredLiftValue(0, &changes);
  }
}

// Soft key 1 opens the working surface dialog; its choice is stored at once and relays the lines.
TEST_F(VerticalOffsetDialogTest, WorkingSurfaceKeyStoresTheKind) {
  Configure(eVGM3DCentre, G, G);
  EXPECT_EQ(Run({Up("up", [] { CModalScript::Key(VK_F1); }),
                 {"working surface", [] { return CModalScript::FrontPage<CVerticalOffsetFromDialog>() != nullptr; },
                  [] {
                    CModalScript::Key(VK_F5);
                    CModalScript::Key(VK_RETURN);
                  }},
                 Up("relaid",
                    [] {
                      EXPECT_TRUE(Front()->IsLineShown(Dialog::eLineSurface));
                      EXPECT_EQ(Front()->GetLetter(Dialog::eLineSurface), "B)");
                      EXPECT_EQ(Front()->GetPictureId(), 443u);
                      CModalScript::Key(VK_ESCAPE);
                    })}),
            IDCANCEL);
  EXPECT_EQ(m_settings.GetVerticalOffsetAppliedTo(), eSurfaceVerticalOffset);
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// The screens: three lines (two offsets and a vertical lift), the working surface dialog over it,
// and the mast message.
TEST_F(VerticalOffsetDialogTest, Screens) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/guidance/";
  Configure(eVGM3DLift, G, L, eSurfaceVerticalOffset);
  m_fakes.Machine().m_bRightUW755 = true;
  Run({Up("three lines",
          [&] {
            CModalScript::Paint();
            host::testing::ExpectScreenMatchesFile(folder + "vertical_offset_three_lines.png");
            host::testing::ExpectNoCutTextOnScreen();
            CModalScript::Key(VK_F1);
          }),
       {"working surface", [] { return CModalScript::FrontPage<CVerticalOffsetFromDialog>() != nullptr; },
        [&] {
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(folder + "working_surface_vertical_lift.png");
          CModalScript::Key(VK_ESCAPE);
        }},
       Up("mast message", [&] {
         Front()->GetEdit(Dialog::eLineB).SetWindowText("0.050");
         CModalScript::Key(VK_RETURN);
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(folder + "vertical_offset_adjusting_masts.png");
         m_devices.Answer(eResponseDone);
         ASSERT_TRUE(Pump([] { return !Front() || !Front()->IsRequestPending(); }));
       })});
}

// The three lines at the small displays: every letter, label, unit and key whole.
TEST_F(VerticalOffsetDialogTest, ScreensAtTheSmallDisplays) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/guidance/";
  Configure(eVGM3DLift, G, L, eSurfaceVerticalOffset);
  m_fakes.Machine().m_bRightUW755 = true;
  for (const auto& size : {std::pair{1, "480x234"}, std::pair{2, "480x272"}}) {
    const std::string name = size.second;  // a lambda below takes it
    SCOPED_TRACE(name);
    UseScreen(size.first);
    EXPECT_EQ(Run({Up("three lines",
                      [&] {
                        CModalScript::Paint();
                        host::testing::ExpectScreenMatchesFile(folder + "vertical_offset_three_lines_" + name + ".png");
                        host::testing::ExpectNoCutTextOnScreen();
                        CModalScript::Key(VK_ESCAPE);
                      })}),
              IDCANCEL);
  }
}

}  // namespace
}  // namespace guidance
