// The valve calibration wizard: the sensor plans and the run page's stages as tables, and the
// pages headless by keys over the driven tick on lift/tilt, two-lift, grader and milling
// machines: the events that switch the controls' calibration mode, the mounting pages and sensor
// requests, the calibration request with its progress and result, and a cancel that waits for
// the module before it says so.

#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/valves/ValveCalibrationLimits.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/EmphasisFont.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/firmware/RequestHandler.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineCodes.h"

namespace valves {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Checks the wizard on two levels: the plan, stage and mount text functions against tables, and
// the pages by scripts of steps, each with a condition to wait for and an action to take. The
// fixture installs services whose lambdas read and fill its own members, so a test sets the
// sensors and valves first, calls Run, and compares what was recorded afterwards. Requests,
// updates and events sent by the pages gather in m_handlers, and the test plays the module by
// answering the calibration request through Respond. The recordings grow over a whole test, so
// loops clear the ones they compare.
TEST(ValveCalibrationPlansTest, PlansFollowTheSensorsPresentAndConfigured) {
  using P = CSensorPlan;
  // Facts read slope present, pitch present, cross slope configured, pitch configured; plans read
  // device, turned, mode before, mode after. In the third row only device 30 is there and cross
  // slope is configured: slope is measured as mounted, while pitch needs 30 turned, with mode 3
  // before and mode 1 after. Without a sensor there is no plan once one kind is configured, yet
  // with nothing configured a plan that asks for mounting (mode 6 or 5) is still expected.
  struct Case {
    CSensorFacts facts;
    std::optional<P> slope, pitch;
  } cases[] = {
      {{true, true, true, true}, P{30, false, 0, 0}, P{31, false, 0, 0}},
      {{true, true, false, false}, P{30, false, 6, 0}, P{31, false, 5, 0}},
      {{true, false, true, false}, P{30, false, 0, 0}, P{30, true, 3, 1}},
      {{true, false, false, false}, P{30, false, 6, 0}, P{30, true, 5, 0}},
      {{false, true, false, true}, P{31, true, 4, 2}, P{31, false, 0, 0}},
      {{false, true, false, false}, P{31, true, 6, 0}, P{31, false, 5, 0}},
      {{false, false, false, false}, P{31, true, 6, 0}, P{30, false, 5, 0}},
      {{false, false, true, false}, std::nullopt, std::nullopt},
      {{false, false, false, true}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CSensorPlans plans = ComputeSensorPlans(c.facts);
    // The loop sets no scoped trace, so the four facts in the message are what identifies a
    // failing row.
    EXPECT_EQ(plans.m_slope, c.slope) << c.facts.m_bSlopePresent << c.facts.m_bPitchPresent
                                      << c.facts.m_bCrossSlopeConfigured << c.facts.m_bPitchConfigured;
    EXPECT_EQ(plans.m_pitch, c.pitch);
  }
}

TEST(ValveCalibrationPlansTest, StagesByPercentAndMountTexts) {
  // Both ends of each range are listed, so a boundary moved by one shows up: 5 is still opening
  // and 6 is testing, 79 is testing and 81 is tuning, with 80 a stage of its own.
  const std::pair<unsigned, const char*> stages[] = {
      {0, "Initializing."},  {1, "Opening valve."},  {5, "Opening valve."},
      {6, "Testing valve."}, {79, "Testing valve."}, {80, "Calculating calibration."},
      {81, "Tuning."},       {99, "Tuning."},        {100, "Finished!"},
      {250, "Finished!"},
  };
  // The texts are C strings, so they are compared by characters; EXPECT_EQ would compare the
  // pointers.
  for (const auto& [percent, text] : stages) EXPECT_STREQ(GetStageText(percent), text) << percent;
  EXPECT_EQ(GetMountTexts(1).m_strHeading, "Mount KV755 for normal operation");
  EXPECT_EQ(GetMountTexts(3).m_strHeading, "Mount KV755 for valve calibration");
  const UINT pictures[] = {426, 427, 427, 426, 483, 484};
  // Modes count from 1 and the array from 0. Modes 1 and 4 share picture 426, and modes 2 and 3
  // share 427.
  for (int mode = 1; mode <= 6; ++mode) EXPECT_EQ(GetMountTexts(mode).m_nPicture, pictures[mode - 1]) << mode;
}

TEST(ValveCalibrationPlansTest, EachMountingModeSaysHowToMountTheSensor) {
  const char* const normal = "Mount KV755 for normal operation";
  const char* const calibration = "Mount KV755 for valve calibration";
  // The rows stand in mode order, row 0 being mode 1. Modes 1 and 4 have the same instruction and
  // picture, so the heading alone tells the operator whether the sensor is being mounted for
  // calibration or for normal work.
  const std::pair<const char*, const char*> texts[] = {
      {normal,
       "Unbolt the KV755 sensor on the blade and remount it to enable measurement of blade slope (rotated 90 degrees "
       "as shown)."},
      {normal,
       "Unbolt the KV755 sensor on the blade and remount it to enable measurement of blade pitch again (rotated 90 "
       "degrees back to its original position as shown)."},
      {calibration,
       "Unbolt the KV755 sensor on the blade and remount it to enable measurement of blade pitch (rotated 90 degrees "
       "as shown)."},
      {calibration,
       "Unbolt the KV755 sensor on the blade and remount it to enable measurement of blade slope (rotated 90 degrees "
       "as shown)."},
      {calibration, "Mount the KV755 sensor on the blade to enable measurement of blade pitch."},
      {calibration, "Mount the KV755 sensor on the blade to enable measurement of blade slope."},
  };
  for (int mode = 1; mode <= 6; ++mode) {
    EXPECT_EQ(GetMountTexts(mode).m_strHeading, texts[mode - 1].first) << mode;
    EXPECT_EQ(GetMountTexts(mode).m_strInstruction, texts[mode - 1].second) << mode;
  }
}

// The mounting changes the pages publish.
using CMountingRecorder = CPublishedMessages<CConfigurationChangeMessage>;

// The mounting modes announced (the parameters of configuration change 48).
std::vector<int> MountingModes(const CMountingRecorder& changes) {
  // The order of publication is kept, so {3, 0} means that mode 3 was announced first and 0 later;
  // changes other than event 48 are dropped.
  std::vector<int> modes;
  for (const auto& [event, param] : EventsAndParams(changes))
    if (event == 48) modes.push_back(static_cast<int>(param));
  return modes;
}

// The result is handed on so that a test can assert it wherever its next line relies on the
// condition.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
// Null while another kind of page is in front, which is why step conditions test it before using
// it.
CValveCalibrationDialog* RunPage() { return CModalScript::FrontPage<CValveCalibrationDialog>(); }
// The valve page once its list is filled.
bool ValvePageReady() {
  // Both parts are needed: a step that reads or selects rows must not run on a page whose list is
  // still empty.
  auto* page = CModalScript::FrontPage<CValveCalibrationSelectValveDialog>();
  return page && page->GetList().GetCount() > 0;
}
// Title and text are part of the wait condition, so a box with the wrong text is never answered
// and the step is reported as stuck by Run instead of failing a comparison.
bool BoxUp(const std::string& title, const std::string& text) {
  CQM_MessageBox* box = CModalScript::FrontBox();
  return box && box->GetTitle() == title && box->GetMessageText() == text;
}

// Drives the whole wizard through StartValveCalibration with the services replaced. By default
// both sensors are present and configured, and the two blade valves are controlled and in Auto.
class ValveCalibrationWizardTest : public ::testing::Test {
 public:
  void SetUp() override {
    CWizardServices services;
    // Device 30 follows m_bSlopePresent and 31 follows m_bPitchPresent; && binds tighter than ?:,
    // so a device with another number counts as absent.
    services.m_isDeviceOk = [this](int device) {
      return device == kSlopeSensor ? m_bSlopePresent : device == kPitchSensor && m_bPitchPresent;
    };
    services.m_isValveModuleConnected = [] { return true; };
    // Selector 0 asks for the controlled valves, and other selectors get the valves in Auto. The
    // members are read at each call, so a step can change them while the wizard runs.
    services.m_controlsState = [this](int selector) { return selector == 0 ? m_nControlled : m_nInAuto; };
    services.m_hasCrossSlopeSensor = [this] { return m_bCrossSlope; };
    services.m_hasPitchSensor = [this] { return m_bPitch; };
    services.m_switchBeepPattern = [this](int pattern, bool on) {
      m_beeps.push_back(std::to_string(pattern) + (on ? " on" : " off"));
      return true;
    };
    // Takes the place of the limits page: it notes valve and sensor, reports a range of 0.3 and no
    // pivot distance, and answers IDOK so that the wizard goes on to the run page. The 0.3 turns
    // up again in the request and in the log.
    services.m_runLimits = [this](int valve, int sensor, CWnd*, double* range, double* pivot) {
      m_limits.push_back({valve, sensor});
      *range = 0.3;
      *pivot = kNoValue;
      return IDOK;
    };
    services.m_setValveCalibrationStatus = [this](int side) { m_status.push_back(side); };
    m_previous = SetWizardServices(std::move(services));
  }
  // The installed lambdas hold this fixture's pointer, so the earlier services must be back before
  // the fixture is destroyed.
  void TearDown() override { SetWizardServices(std::move(m_previous)); }

  // The script has to exist before the wizard starts, because StartValveCalibration returns only
  // when its modal pages are closed. The steps must therefore end by closing the last page. An
  // unmet condition is reported with its step's name.
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    StartValveCalibration(m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }
  // The calibration request once the run page sent it.
  const CCANCalibrateValveRequest* Calibration() const {
    // Returns the first calibration request recorded, or null before one is sent. A test that runs
    // the wizard more than once must clear m_requests, or it would get the previous run's request
    // and answer with an old id.
    for (const auto& request : m_handlers.m_requests)
      if (request->GetType() == CCANCalibrateValveRequest::kKind)
        return dynamic_cast<const CCANCalibrateValveRequest*>(request.get());
    return nullptr;
  }
  // Lists the requests other than calibrations as type@argument in the order sent, so 10@30 is a
  // request of type 10 for device 30.
  std::vector<std::string> SensorRequests() const {
    std::vector<std::string> kinds;
    for (const auto& request : m_handlers.m_requests)
      if (request->GetType() != CCANCalibrateValveRequest::kKind)
        kinds.push_back(std::to_string(request->GetType()) + "@" + std::to_string(request->GetArgument()));
    return kinds;
  }
  // Needs a request already recorded, since its id is what ties the answer to it; steps call this
  // only after waiting for Calibration().
  void Respond(LONG status, DWORD percent) {
    PublishResponse(new CCANProgressResponse(Calibration()->GetId(), status, percent));
  }
  // Steps from the page's Enter through the safety and confirmation boxes to the request.
  std::vector<CScriptStep> StartSteps(const std::string& caption) {
    // Callers with their own valve page step skip the first entry by starting at begin() + 1. The
    // caption is captured by copy because the conditions run after this function has returned.
    return {{"the valve page", ValvePageReady, [] { CModalScript::Key(VK_RETURN); }},
            {"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); },
             [] { CModalScript::Key(VK_RETURN); }},
            {"the confirmation box", [=] { return CModalScript::IsBoxUp("Confirm " + caption); },
             [] { CModalScript::Key(VK_RETURN); }}};
  }
  static CScriptStep Then(const std::string& name, std::function<bool()> ready, std::function<void()> act) {
    return {name, std::move(ready), std::move(act)};
  }
  // The page heading or status line stands out in the shared emphasis font.
  static void ExpectEmphasised(HWND page, int control) {
    // Without this check a missing font would pass unnoticed: WM_GETFONT gives null for a control
    // using the system font, and null would equal an empty slot.
    ASSERT_NE(GetFontSlot(kEmphasisFontSlot), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendDlgItemMessage(page, control, WM_GETFONT, 0, 0)),
              GetFontSlot(kEmphasisFontSlot));
  }
  // Ends a script: the valve page comes back after a calibration, and Esc closes it so that the
  // wizard can return.
  static CScriptStep Leave() {
    return {"the valve page again", ValvePageReady, [] { CModalScript::Key(VK_ESCAPE); }};
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  bench::testing::CBenchHandlers m_handlers;
  CMountingRecorder m_mounting;
  CWizardServices m_previous;
  bool m_bSlopePresent = true, m_bPitchPresent = true, m_bCrossSlope = true, m_bPitch = true;
  // Valve codes are combined as bits: 5 is 4 (lift or left) plus 1 (tilt or right), and 2 would
  // add the sideshift valve.
  unsigned m_nControlled = 5, m_nInAuto = 5;
  std::vector<std::string> m_beeps;
  std::vector<std::pair<int, int>> m_limits;
  std::vector<int> m_status;  // the run screen's valve calibration status: the side, -1 cleared
};

// One body runs on four machine kinds. On the dozer, row 1 is Tilt with valve code 1 and status
// side 3; on the scraper, row 0 is Left with code 4 and side 0. The grader starts at the valve
// page, without the type page, because the controlled valves 5 do not include the sideshift bit 2.
TEST_F(ValveCalibrationWizardTest, CalibratesTheChosenValveOnEachMachineKind) {
  struct Case {
    int type;
    int row;
    int valve;
    std::string caption;
    std::vector<std::string> list;
    int side;  // of the run screen's valve calibration status
  } cases[] = {
      {eDozer, 1, 1, "Tilt Valve Calibration", {"Lift", "Tilt"}, 3},
      {eScraper, 0, 4, "Left Valve Calibration", {"Left", "Right"}, 0},
      {eGrader, 1, 1, "Right Valve Calibration", {"Left", "Right"}, 1},
      {eMillerPlaner, 0, 4, "Left Valve Calibration", {"Left", "Right"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + " on machine type " + std::to_string(c.type));
    m_registry.SetMachineType(c.type);
    // Earlier cases must leave no trace here: Calibration() takes the first request it finds, and
    // the events and status are compared as complete lists.
    m_handlers.m_requests.clear();
    m_handlers.m_events.clear();
    m_status.clear();
    std::vector<CScriptStep> steps = {{"the valve page", ValvePageReady, [&] {
                                         CListBox& list =
                                             CModalScript::FrontPage<CValveCalibrationSelectValveDialog>()->GetList();
                                         // An assertion inside the lambda leaves only the lambda,
                                         // so on a wrong count Enter is not sent and the script
                                         // cannot go on.
                                         ASSERT_EQ(list.GetCount(), static_cast<int>(c.list.size()));
                                         char text[32];
                                         for (int i = 0; i < list.GetCount(); ++i) {
                                           list.GetText(i, text);
                                           EXPECT_EQ(text, c.list[static_cast<size_t>(i)]);
                                         }
                                         list.SetCurSel(c.row);
                                         CModalScript::Key(VK_RETURN);
                                       }}};
    // On the milling machine a warning about tipping comes between the valve page and the safety
    // box, so its step has to be inserted here. Its way forward is soft key 5, which carries no
    // caption text.
    if (c.type == eMillerPlaner)
      steps.push_back(Then(
          "the tipping warning",
          [] { return CModalScript::FrontPage<CValveCalibrationTippingWarningDialog>() != nullptr; },
          [] {
            EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
            CModalScript::FrontPage<CValveCalibrationTippingWarningDialog>()->SoftkeyReleased(5);
          }));
    std::vector<CScriptStep> start = StartSteps(c.caption);
    // The first of the start steps is left out because the step above has already pressed Enter on
    // the valve page.
    steps.insert(steps.end(), start.begin() + 1, start.end());
    steps.push_back(Then(
        "the request", [&] { return RunPage() && Calibration(); },
        [&] {
          EXPECT_EQ(Calibration()->m_bValveMask, c.valve);
          // The sensor's device number is expected in m_nUnused, here 30 for each case, as the
          // valves tested all measure blade slope.
          EXPECT_EQ(Calibration()->m_nUnused, kSlopeSensor);
          EXPECT_DOUBLE_EQ(Calibration()->m_dRange, 0.3);
          ExpectEmphasised(RunPage()->m_hWnd, CValveCalibrationDialog::kHint);
          Respond(13, 42);
          // Waits until the page has taken in 42 percent before more is sent, since the result
          // that follows ends the run page and RunPage() would then be null.
          ASSERT_TRUE(Pump([] { return RunPage()->GetPercent() == 42; }));
          Respond(13, 80);
          Respond(0, 100);
        }));
    steps.push_back(Then(
        "the success box", [&] { return BoxUp(c.caption, "Valve calibration successful"); },
        [] { CModalScript::Key(VK_RETURN); }));
    steps.push_back(Leave());
    Run(std::move(steps));
    // The tilt valve of a lift/tilt machine and every two-lift valve measure blade slope with the
    // slope sensor as mounted; Esc on the valve page tells the sensor so again.
    EXPECT_EQ(SensorRequests(), (std::vector<std::string>{"10@30", "10@30"}));
    // Event 96 belongs to a successful calibration: it stands between 70 and 71 here, while the
    // failed and cancelled runs below expect none.
    const std::vector<std::string> events = {"70:" + std::to_string(c.valve), "96:0", "71:0", "66:0"};
    EXPECT_EQ(m_handlers.m_events, events);
    // Set for the calibrated side while the run page is up, cleared when it goes.
    EXPECT_EQ(m_status, (std::vector<int>{c.side, -1}));
  }
  // The beeps are not cleared between cases, so this looks at the first entry of the first case
  // and the last entry of the last: pattern 18 is switched off at the start and on again at the
  // end.
  EXPECT_EQ(m_beeps.front(), "18 off");
  EXPECT_EQ(m_beeps.back(), "18 on");
}

TEST_F(ValveCalibrationWizardTest, LiftValveWithTheSensorTurnedMountsItAndBack) {
  // Only the slope sensor on a lift/tilt machine with a cross slope sensor configured: it is
  // turned to measure pitch for the lift valve and turned back afterwards.
  m_bPitchPresent = false;
  // Only bit 4 is set, so the list has the lift valve alone. Pitch stays configured although its
  // sensor is absent, a combination that the plan table does not list; mode 3 before and mode 1
  // after are expected for it too.
  m_nControlled = 4;
  std::vector<CScriptStep> steps = {
      {"the valve page", ValvePageReady,
       [] {
         EXPECT_EQ(CModalScript::FrontPage<CValveCalibrationSelectValveDialog>()->GetList().GetCount(), 1);
         CModalScript::Key(VK_RETURN);
       }},
      Then(
          "the mount page", [] { return CModalScript::FrontPage<CValveCalibrationMountKV83Dialog>() != nullptr; },
          [] {
            EXPECT_EQ(CModalScript::FrontPage<CValveCalibrationMountKV83Dialog>()->GetMode(), 3);
            ExpectEmphasised(CModalScript::FrontPage<CValveCalibrationMountKV83Dialog>()->m_hWnd,
                             CValveCalibrationMountKV83Dialog::kHeading);
            CModalScript::Paint();
            // A tolerance of 0 asks for an exact picture, so the page is painted just before.
            host::testing::ExpectScreenMatchesFileWithin(
                std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/valve_mount_sensor.png", 0);
            CModalScript::Key(VK_RETURN);
          })};
  std::vector<CScriptStep> start = StartSteps("Lift Valve Calibration");
  steps.insert(steps.end(), start.begin() + 1, start.end());
  // Status 1 reports a failure. The sensor has still been turned, so the page for mounting it back
  // must follow the failure box just as it would a success.
  steps.push_back(Then(
      "the request", [&] { return RunPage() && Calibration(); }, [&] { Respond(1, 30); }));
  steps.push_back(Then(
      "the failure box", [] { return BoxUp("Lift Valve Calibration", "Valve calibration failed."); },
      [] { CModalScript::Key(VK_RETURN); }));
  // The mode is part of the condition because the same page class was shown earlier with mode 3;
  // the class alone would not tell the two apart.
  steps.push_back(Then(
      "the mount page back",
      [] {
        auto* page = CModalScript::FrontPage<CValveCalibrationMountKV83Dialog>();
        return page && page->GetMode() == 1;
      },
      [] { CModalScript::Key(VK_RETURN); }));
  steps.push_back(Leave());
  Run(std::move(steps));
  EXPECT_EQ(SensorRequests(), (std::vector<std::string>{"9@30", "10@30"}));
  // Mode 3 is announced for the calibration and 0 once the sensor is back, although the page shown
  // at that point has mode 1.
  EXPECT_EQ(MountingModes(m_mounting), (std::vector<int>{3, 0}));
  EXPECT_EQ(m_limits, (std::vector<std::pair<int, int>>{{4, 30}}));
  EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"70:4", "71:0", "66:0"}));
}

TEST_F(ValveCalibrationWizardTest, EscDuringTheCalibrationWaitsForTheModuleBeforeSayingSo) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "the module answers" : "the module stays silent");
    m_handlers.m_requests.clear();
    m_handlers.m_events.clear();
    m_handlers.m_updates.clear();
    // No row is selected, so the list's initial choice is used: the lift valve, code 4.
    std::vector<CScriptStep> steps = StartSteps("Lift Valve Calibration");
    steps.push_back(Then(
        "the request", [&] { return RunPage() && Calibration(); },
        [&] {
          CModalScript::Key(VK_ESCAPE);
          ASSERT_TRUE(RunPage()->IsCancelling());
          ASSERT_EQ(m_handlers.m_updates.size(), 1u);
          // The cancel goes out as an update with value 0 and the id of the request it is meant
          // for.
          EXPECT_EQ(m_handlers.m_updates[0], (std::pair<LONG, DWORD>{0, Calibration()->GetId()}));
          // Nothing is said, and the controls stay in calibration mode, while the
          // module may still move the blade.
          m_timers.Advance(5000);
          Pump([] { return true; });
          // Only 5000 ms have passed, less than kCancelWaitMs (11000). In the silent case another
          // 11000 follow, making 16000, which is past the limit.
          EXPECT_EQ(CModalScript::FrontBox(), nullptr);
          EXPECT_EQ(m_handlers.m_events, std::vector<std::string>{"70:4"});
          if (answered)
            Respond(2, 17);
          else
            m_timers.Advance(CValveCalibrationDialog::kCancelWaitMs);
        }));
    steps.push_back(Then(
        "the cancelled box", [] { return BoxUp("Lift Valve Calibration", "Valve calibration canceled."); },
        [&] {
          // Event 66 has already been sent when the box appears, before it is confirmed. Events 71
          // and a second 66 follow as the OK action and the valve page end.
          EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"70:4", "66:0"}));
          CModalScript::Key(VK_RETURN);
        }));
    steps.push_back(Leave());
    Run(std::move(steps));
    // Still one update: neither the answer nor the time-out makes the page send the cancel again.
    EXPECT_EQ(m_handlers.m_updates.size(), 1u);
    EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"70:4", "66:0", "71:0", "66:0"}));
  }
}

TEST_F(ValveCalibrationWizardTest, ProgressAndUnknownResultsKeepThePageAndEscOnTheConfirmationEndsIt) {
  m_nInAuto = 0;
  std::vector<CScriptStep> steps = StartSteps("Lift Valve Calibration");
  // Not in Auto: the confirmation comes again; Esc then ends the page as done.
  steps.push_back(Then(
      "the confirmation again", [] { return CModalScript::IsBoxUp("Confirm Lift Valve Calibration"); },
      [&] {
        // With no valve in Auto, Enter only brought the confirmation back. Setting bit 4 puts the
        // lift valve in Auto, and the service reads the member afresh on the next Enter.
        m_nInAuto = 4;
        CModalScript::Key(VK_RETURN);
      }));
  steps.push_back(Then(
      "the request", [&] { return RunPage() && Calibration(); },
      [&] {
        // A percentage above 100 is kept as it is, so 150 is also what the time-out line in the
        // log shows.
        Respond(13, 150);
        // Status 7 is not a known result: it is logged as an unknown error and neither closes the
        // page nor raises a box. Status 3 below is the time-out that ends the run.
        Respond(7, 0);
        ASSERT_TRUE(Pump([] { return RunPage()->GetPercent() == 150; }));
        Pump([] { return true; });
        EXPECT_NE(RunPage(), nullptr);
        EXPECT_EQ(CModalScript::FrontBox(), nullptr);
        Respond(3, 0);
      }));
  steps.push_back(Then(
      "the time-out box", [] { return BoxUp("Lift Valve Calibration", "Valve calibration timed out."); },
      [] { CModalScript::Key(VK_RETURN); }));
  steps.push_back(Leave());
  Run(std::move(steps));
  EXPECT_TRUE(m_registry.Log().Contains("CValveCalibrationDialog::OnCANResponseMessage - unknown error"));
  EXPECT_TRUE(m_registry.Log().Contains("Valve calibration - Timed out at 150%"));
  EXPECT_TRUE(m_registry.Log().Contains("Valve Calibration - Initiating calibration (Lift valve): Range: 0.3"));
}

TEST_F(ValveCalibrationWizardTest, TypePageOnAGraderWithASideshiftValveStaysOpen) {
  m_registry.SetMachineType(eGrader);
  // 7 is 4 + 2 + 1, so the sideshift valve is controlled as well, which on a grader brings up the
  // type page first.
  m_nControlled = 7;
  Run({{"the type page", [] { return CModalScript::FrontPage<CValveCalibrationSelectTypeDialog>() != nullptr; },
        [] {
          CListBox& list = CModalScript::FrontPage<CValveCalibrationSelectTypeDialog>()->GetList();
          ASSERT_EQ(list.GetCount(), 2);
          EXPECT_EQ(list.GetItemData(0), CValveCalibrationSelectTypeDialog::kLiftValves);
          EXPECT_EQ(list.GetItemData(1), CValveCalibrationSelectTypeDialog::kSideshiftValve);
          EXPECT_EQ(list.GetCurSel(), 0);
          CModalScript::Key(VK_RETURN);
        }},
       {"the valve page", ValvePageReady,
        [] {
          const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/";
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(folder + "valve_select_valve.png", 0);
          CModalScript::Key(VK_ESCAPE);
        }},
       {"the type page again", [] { return CModalScript::FrontPage<CValveCalibrationSelectTypeDialog>() != nullptr; },
        [] { CModalScript::Key(VK_ESCAPE); }}});
}

}  // namespace
}  // namespace valves
