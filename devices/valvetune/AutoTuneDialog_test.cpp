// The valve tune headless, keys injected by a script: the valve menu, the wizard pages waiting for
// steady strikes, the search keys, the two confirmations and the tune dialog against a scripted
// control manager (the test answers the requests), with the bus messages in the order they went.

#include "devices/valvetune/AutoTuneDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/firmware/RequestHandler.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::MakeControl;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using Tune = CAutoTuneDialog;

// QUENRIX_TESTDATA_DIR comes from the build, so the pictures are found whatever directory the test
// is started in.
std::string TestData(const std::string& name) { return std::string(QUENRIX_TESTDATA_DIR) + "/" + name; }

// Each template gets the same font because dialog units scale with it: another face or size would
// move the controls and break the comparison with the reference pictures.
host::CDialogTemplate Page(UINT id, int cx, int cy, const char* caption, std::vector<host::CDialogControl> controls) {
  host::CDialogTemplate page = ui::testing::MakePageTemplate(id, cx, cy, caption, std::move(controls));
  page.m_strFontName = "Tahoma";
  page.m_nPointSize = 8;
  return page;
}

host::CDialogControl Display(int id, int x, int y, int cx, int cy) {
  return MakeControl("static", id, x, y, cx, cy, "CLASS=LaserStrikeControl", 0);
}

// The templates as Kelvor/resources/dialogs.qrc holds them.
std::vector<host::CDialogTemplate> Templates() {
  // The three wizard templates share this text, so a change here shows in every wizard reference
  // picture.
  const char* forward = "Press %forward to continue.";
  // The one-receiver and QJ655 templates have a single strike display, and it carries the id
  // kRightDisplay. A page built on them has to use that id even when the receiver shown is the
  // left one (source 51). The two-receiver template has both ids.
  return {
      Page(Tune::kValveTemplate, 257, 131, "Valve Calibration - Select Valve",
           {MakeControl("button", 1, 31, 30, 196, 50, "Valve", BS_GROUPBOX),
            MakeControl("listbox", Tune::kValveList, 48, 43, 162, 27, "", LBS_NOTIFY | WS_TABSTOP | WS_BORDER),
            MakeControl("static", Tune::kValveText, 8, 89, 240, 20, "", 0),
            MakeControl("static", 897, 8, 3, 240, 28,
                        "Ensure the machine's hydraulic oil has reached its normal operating temperature and the "
                        "machine's engine is running at normal operating revs.",
                        0)}),
      Page(Tune::kTwoReceiverTemplate, 257, 131, "",
           {MakeControl("static", Tune::kPageText, 10, 9, 238, 51, "", 0), Display(Tune::kLeftDisplay, 52, 63, 45, 38),
            Display(Tune::kRightDisplay, 159, 63, 45, 38),
            MakeControl("static", Tune::kPressForwardText, 141, 104, 107, 8, forward, 0)}),
      Page(
          Tune::kOneReceiverTemplate, 257, 131, "",
          {MakeControl("static", Tune::kPageText, 10, 9, 238, 42, "", 0), Display(Tune::kRightDisplay, 105, 63, 45, 38),
           MakeControl("static", Tune::kPressForwardText, 144, 104, 104, 8, forward, 0)}),
      Page(Tune::kQJ655Template, 257, 131, "",
           {MakeControl("static", Tune::kPageText, 10, 9, 165, 89, "", 0), Display(Tune::kRightDisplay, 195, 8, 45, 93),
            MakeControl("static", Tune::kPressForwardText, 144, 104, 104, 8, forward, 0)}),
      Page(Tune::kProgressTemplate, 211, 133, "Valve Calibration",
           {MakeControl("static", Tune::kStatusText, 7, 15, 200, 8, "", 0),
            MakeControl("msctls_progress32", Tune::kProgressBar, 7, 42, 200, 11, "", 0),
            MakeControl("static", Tune::kPercentText, 95, 55, 24, 8, "%", SS_CENTER),
            MakeControl("static", Tune::kResultText, 7, 67, 200, 16, "", 0),
            MakeControl("static", Tune::kManualText, 7, 85, 200, 24, "", 0)}),
  };
}

// Stands in for the machine. A test sets the public fields before it runs the script and reads the
// recorded writes afterwards. The defaults describe a calibrated machine with two UW755 masts,
// metric distances and no valve in Auto.
class CFakeServices : public CAutoTuneServices {
 public:
  bool AreValvesCalibrated() override { return m_bCalibrated; }
  bool IsLeftMastFitted() override { return m_bLeftMast; }
  bool IsRightMastFitted() override { return m_bRightMast; }
  bool IsLeftMastUW755() override { return m_bLeftUW755; }
  bool IsRightMastUW755() override { return m_bRightUW755; }
  bool IsAnyMastQJ655() override { return m_bQJ655; }
  // The valve bits are given for selector 3 alone. With m_uAutomatic at 4, selector 3 answers 4
  // and any other selector 0, so a caller that asks with the wrong selector sees every valve in
  // Manual.
  unsigned int GetAutoControlsState(int selector) override { return selector == 3 ? m_uAutomatic : 0; }
  bool IsDistanceMetric() override { return m_bMetric; }
  int GetLeftGuidanceSource() override { return m_nLeft; }
  int GetRightGuidanceSource() override { return m_nRight; }
  // The write also changes what the two getters return, as a settings store would. Each call adds
  // one line such as "3/0", so a test sees both the values and how many writes there were.
  void SetGuidanceSources(int left, int right) override {
    m_nLeft = left;
    m_nRight = right;
    m_vecSourceWrites.push_back(std::to_string(left) + "/" + std::to_string(right));
  }
  int GetVerticalGuidanceMethod() override { return m_nMethod; }
  // A call with a dialog is logged as the kind and "+", one with null as the kind and "-", so kind
  // 0 attached and then detached reads "0+", "0-".
  void AttachStatusWindows(int kind, CWnd* dialog) override {
    m_vecAttach.push_back(std::to_string(kind) + (dialog ? "+" : "-"));
  }

  bool m_bCalibrated = true;
  bool m_bLeftMast = true, m_bRightMast = true, m_bLeftUW755 = true, m_bRightUW755 = true, m_bQJ655 = false;
  bool m_bMetric = true;
  unsigned int m_uAutomatic = 0;
  // The two sources differ from each other and from laser (3), so a restore that swaps the sides
  // or is left out shows up. Method 9 lets a tilt tune through, while method 3 is refused.
  int m_nLeft = 1, m_nRight = 2, m_nMethod = 9;
  std::vector<std::string> m_vecSourceWrites;
  std::vector<std::string> m_vecAttach;
};

// Every request, update, response and UI event on the bus, in the order published.
class CBusLog : public CMessageTrigger {
 public:
  // The bus is given the bare pointer, so each subscription here needs its counterpart in the
  // destructor. A message type added to the log has to be added in both places.
  CBusLog() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CResponse>(this);
    SubscribeToMessage<CUIEvent>(this);
  }
  ~CBusLog() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CResponse>(this);
    UnsubscribeFromMessage<CUIEvent>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // The request itself is kept beside its line, because a test needs its id to answer it and its
  // fields to check it after the dialog has gone.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    m_vecLines.push_back("request " + std::to_string(request->GetType()));
    m_vecRequests.push_back(request);
  }
  // An update without a request is logged as "of 0" instead of being dereferenced.
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_vecLines.push_back("update " + std::to_string(update->m_lUpdateKind) + " of " +
                         std::to_string(update->m_pRequest ? update->m_pRequest->GetType() : 0));
  }
  // Only the status is logged. A progress response therefore appears as "response 13" without its
  // percentage, and the text does not tell which request was answered.
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    m_vecLines.push_back("response " + std::to_string(response->m_lStatus));
  }
  void ProcessMessage(std::shared_ptr<const CUIEvent> event) override {
    m_vecLines.push_back("event " + std::to_string(static_cast<int>(event->m_Event)) + " " +
                         std::to_string(event->m_Param));
  }
  // Searches from the newest request back, so after several searches it returns the latest one.
  // The result is null when no request of that type was published, so a step should first wait for
  // the dialog that sends it.
  std::shared_ptr<const CRequest> Last(LONG type) const {
    for (auto it = m_vecRequests.rbegin(); it != m_vecRequests.rend(); ++it)
      if ((*it)->GetType() == type) return *it;
    return nullptr;
  }
  int Count(const std::string& line) const {
    int count = 0;
    for (const std::string& each : m_vecLines) count += each == line;
    return count;
  }

  std::vector<std::string> m_vecLines;
  std::vector<std::shared_ptr<const CRequest>> m_vecRequests;
};

CWnd* FrontPage() { return CModalScript::FrontPage(); }
// A missing page or control gives an empty string, so a wrong moment shows as a failed comparison
// and not as a crash. At most 1023 characters are read.
std::string Text(CWnd* page, int control) {
  if (!page) return "";
  CWnd* item = page->GetDlgItem(control);
  if (!item) return "";
  char text[1024] = {};
  item->GetWindowText(text, sizeof text);
  return text;
}
std::string Caption() {
  CWnd* page = FrontPage();
  if (!page) return "";
  char text[256] = {};
  page->GetWindowText(text, sizeof text);
  return text;
}
// Position 0 is where the search key sits on a wizard page; the caption is empty when the page has
// no such key.
std::string Softkey(int position) { return CModalScript::SoftkeyCaption(position); }
// True for whichever wizard page is in front, since the argument is not looked at. Steps tell one
// page from the next by their order and by the arrow, and those that need the page free of message
// boxes test FrontBox as well.
bool IsWizardPageUp(UINT templateText) {
  (void)templateText;
  return dynamic_cast<Tune::CHiddenArrowPage*>(FrontPage()) != nullptr;
}
// Also false when no wizard page is in front. A step that waits for a hidden arrow must therefore
// test IsWizardPageUp too, or it would fire between pages.
bool ArrowShown() {
  auto* page = dynamic_cast<Tune::CHiddenArrowPage*>(FrontPage());
  return page && page->IsForwardArrowShown();
}
bool BoxUp(const std::string& title) { return CModalScript::IsBoxUp(title); }
// Compares the whole text, which separates boxes by their message where BoxUp goes by the title.
bool BoxTextUp(const std::string& text) {
  CQM_MessageBox* box = CModalScript::FrontBox();
  return box && box->GetMessageText() == text;
}
// The type alone would not do, as other standalone dialogs may be in front; the progress bar
// identifies the tune dialog.
bool TuneDialogUp() {
  CWnd* page = FrontPage();
  return page && dynamic_cast<UI::CStandaloneDialog*>(page) && page->GetDlgItem(Tune::kProgressBar);
}
// Returns -1 without a bar, which keeps a missing dialog apart from a tune at 0 percent.
int ProgressPosition() {
  CWnd* page = FrontPage();
  CWnd* bar = page ? page->GetDlgItem(Tune::kProgressBar) : nullptr;
  return bar ? static_cast<int>(bar->SendMessage(PBM_GETPOS)) : -1;
}
// The menu stays open behind the tilt warning, so a box in front has to be ruled out, or the next
// key would go to the box.
bool MenuUp() {
  CWnd* page = FrontPage();
  return page && page->GetDlgItem(Tune::kValveList) && !CModalScript::FrontBox();
}

// Ten strikes around a height from one source, 1 mm apart at most.
void Strikes(int source, double height, int count = 10) {
  // The offsets alternate between -0.5 mm and +0.5 mm: a height of 0.1 gives 0.0995, 0.1005,
  // 0.0995 and so on. Over an even count they cancel, so the mean of the last ten, which the page
  // records, is the height itself. An odd count would shift it.
  for (int i = 0; i < count; ++i) {
    auto strike = std::make_shared<CRawLaserStrike>(height + ((i % 2) ? 0.0005 : -0.0005), source);
    (new CMessage<CRawLaserStrike>(std::shared_ptr<const CRawLaserStrike>(std::move(strike))))->Publish();
  }
}
// The id ties the answer to its request. Two mast searches run at the same time, so it also
// decides which side has ended.
void Respond(DWORD requestId, LONG status) { PublishResponse(new CResponse(requestId, status)); }

// Painting comes first so that changes still waiting to be drawn are in the picture that is
// compared.
void Screen(const std::string& reference) {
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(reference);
}

// The ready condition may be polled many times before it holds, and the action runs once it does.
// A condition with a side effect, such as moving the clock, therefore repeats that effect on each
// poll.
CScriptStep Step(std::string name, std::function<bool()> ready, std::function<void()> act) {
  return CScriptStep{std::move(name), std::move(ready), std::move(act)};
}
// The key is captured by value because the action runs long after this function has returned.
CScriptStep Press(std::string name, std::function<bool()> ready, BYTE key) {
  return Step(std::move(name), std::move(ready), [key] { CModalScript::Key(key); });
}

// SetUp replaces two process-wide settings, the resource module and the services, and TearDown
// puts the former ones back so that one test does not affect the next. A test prepares the fake
// services, hands a list of steps to RunScript, then checks the bus log and the recorded writes.
class AutoTuneDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Staleness, the tune's silence limit and the search message's minimum time all depend on
    // these timers, so no test goes on without them.
    ASSERT_TRUE(m_timers.IsRunning());
    m_previousModule = host::GetCurrentResourceModule();
    auto module = ui::testing::MakeResourceModule(
        {{UI::kWizardBackCaption, "Back"}, {UI::kWizardFinishCaption, "Finish"}}, Templates(),
        {{UI::kWizardForwardBitmap, TestData("ui/controls/pictures/20215.png")},
         {UI::kWizardBackBitmap, TestData("ui/controls/pictures/20216.png")},
         // the grade and cross-slope pictures of the set-up text
         {20266, TestData("ui/controls/pictures/20266.png")},
         {20267, TestData("ui/controls/pictures/20267.png")}});
    ASSERT_TRUE(module);
    host::SetCurrentResourceModule(module);
    // The call hands back the services that were set before, which TearDown needs to restore them.
    m_pPrevious = SetAutoTuneServices(m_pServices);
  }
  void TearDown() override {
    SetAutoTuneServices(m_pPrevious);
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // Runs the procedure under the script; true when every step ran.
  bool RunScript(std::vector<CScriptStep> steps) {
    // Counted before anything opens, as the baseline for the check at the end that the procedure
    // left no window behind.
    const size_t windows = host::CountLiveWindows();
    bool done = false;
    {
      // The script has to exist before Run is called, because Run blocks in modal loops and the
      // steps are carried out from inside them. The inner scope ends the script before the windows
      // are counted again.
      CModalScript script(std::move(steps));
      CAutoTuneDialog::Run();
      ui::testing::PumpThroughChain();
      done = script.IsDone();
    }
    // When a step was not reached, the bus lines show how far the procedure came.
    if (!done)
      for (const std::string& line : m_bus.m_vecLines) ADD_FAILURE() << "bus: " << line;
    // A search message goes at the end of its minimum time.
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      // Each failed look moves the driven clock by 100 ms, so a window that closes on a timer gets
      // the time it needs without a real wait.
      if (host::CountLiveWindows() <= windows) return true;
      m_timers.Advance(100);
      return false;
    }));
    return done;
  }
  // The steps that bring a two-receiver page to steady strikes at the heights and go on.
  static std::vector<CScriptStep> SteadyAndOn(const std::string& name, double left, double right) {
    // Waiting for a hidden arrow keeps this step from firing on the page before, whose arrow is
    // still shown. Both receivers must be steady before the arrow appears, so strikes go to both,
    // and the second step presses Enter only then.
    return {Step(
                name + " strikes", [] { return IsWizardPageUp(0) && !ArrowShown(); },
                [left, right] {
                  Strikes(Tune::kLeftReceiver, left);
                  Strikes(Tune::kRightReceiver, right);
                }),
            Press(name + " on", ArrowShown, VK_RETURN)};
  }

  // Members are destroyed in reverse order, so the timers and the screen outlive the services and
  // the bus log declared after them.
  ui::testing::CDrivenWindowTimers m_timers;
  ui::testing::CToolkitScreen m_screen;
  std::shared_ptr<CFakeServices> m_pServices = std::make_shared<CFakeServices>();
  std::shared_ptr<CAutoTuneServices> m_pPrevious;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  // Nothing clears the log during a test, so an expected list has to cover every logged message
  // from the start of the test to its end.
  CBusLog m_bus;
};

TEST_F(AutoTuneDialogTest, WithoutAValveCalibrationOnlyTheWarningShows) {
  m_pServices->m_bCalibrated = false;
  std::string text;
  ASSERT_TRUE(RunScript({Step(
      "warning", [] { return BoxUp("Warning"); },
      [&] {
        // The text is copied now because the box is gone after Enter.
        text = CModalScript::FrontBox()->GetMessageText();
        CModalScript::Key(VK_RETURN);
      })}));
  EXPECT_EQ(text, "Complete a valve calibration before attempting a valve tune.");
  // Not even event 66 is expected: the procedure ends before the guidance sources are switched or
  // a wizard starts.
  EXPECT_TRUE(m_bus.m_vecLines.empty());
  EXPECT_TRUE(m_pServices->m_vecSourceWrites.empty());
}

// A lift tune has two strike pages. Page B gives the low end of each side's range and page C the
// high end; the safety warning, the confirmation and the tune dialog follow, and the menu returns
// at the end. Lift is the first entry of the list, so Enter alone picks it.
TEST_F(AutoTuneDialogTest, TwoMastLiftTuneRecordsBothRangesAndSendsItsMessagesInOrder) {
  // Bit 4 puts the lift valve in Auto, so the first OK on the confirmation is enough.
  m_pServices->m_uAutomatic = Tune::kLiftBits;
  std::string setupText, searchKey, pageCaption;
  int progress = -1;
  std::vector<CScriptStep> steps = {
      Press("menu", MenuUp, VK_RETURN),
      Step(
          "page B", [] { return IsWizardPageUp(0) && !ArrowShown(); },
          [&] {
            // The page's texts are read before the strikes, as the page is replaced once the
            // wizard goes on.
            setupText = Text(FrontPage(), Tune::kPageText);
            searchKey = Softkey(0);
            pageCaption = Caption();
            Strikes(Tune::kLeftReceiver, -0.1);
            // The right side lies 10 mm above the left on both pages, so a mix-up of the sides
            // would show in the recorded ranges.
            Strikes(Tune::kRightReceiver, -0.09);
          }),
      Step("page B steady", ArrowShown, [] { Screen(TestData("valvetune/lift_two_receivers_480x272.png")); }),
      Press("page B on", ArrowShown, VK_RETURN),
  };
  for (CScriptStep& step : SteadyAndOn("page C", 0.1, 0.11)) steps.push_back(std::move(step));
  steps.push_back(Press(
      "safety", [] { return BoxUp("Safety Warning"); }, VK_RETURN));
  steps.push_back(Press(
      "auto/manual", [] { return BoxUp("Confirm Automatic Lift Valve Tuning"); }, VK_RETURN));
  steps.push_back(Step("tune dialog", TuneDialogUp, [&] {
    // A failed assertion leaves only this lambda. The script carries on, and the following steps
    // then do not find their progress.
    const auto request = m_bus.Last(CAutoTuneRequest::kKind);
    ASSERT_TRUE(request);
    PublishResponse(new CCANProgressResponse(request->GetId(), CAutoTuneRequest::kProgress, 40));
  }));
  steps.push_back(Step(
      "progress", [&] { return TuneDialogUp() && ProgressPosition() == 40; },
      [&] {
        progress = ProgressPosition();
        Screen(TestData("valvetune/lift_tune_480x272.png"));
        // OK before the result leaves the dialog open.
        CModalScript::Key(VK_RETURN);
      }));
  // The dialog is still up although Enter was just pressed, because it had no result yet. Status 0
  // is the result that brings the success message.
  steps.push_back(Step("result", TuneDialogUp, [&] { Respond(m_bus.Last(CAutoTuneRequest::kKind)->GetId(), 0); }));
  steps.push_back(Press(
      "completed", [] { return BoxTextUp("Automatic Valve Tune completed successfully."); }, VK_RETURN));
  steps.push_back(Press("menu again", MenuUp, VK_ESCAPE));
  ASSERT_TRUE(RunScript(std::move(steps)));

  EXPECT_EQ(pageCaption, "Automatic Lift Valve Tune - Setup");
  EXPECT_EQ(searchKey, "Search");
  EXPECT_NE(setupText.find("3. Position the blade approximately 50 mm above the ground."), std::string::npos);
  EXPECT_NE(setupText.find("4. Press \"Search\""), std::string::npos);
  EXPECT_EQ(progress, 40);
  // Event 68 with the lift bit must precede request 69, so that the control managers are in their
  // autotune mode when the request arrives. No update 0 appears, since the result was in before
  // the dialog went.
  EXPECT_EQ(m_bus.m_vecLines,
            (std::vector<std::string>{"event 68 4", "request 69", "response 13", "response 0", "event 66 0"}));
  const auto request = std::dynamic_pointer_cast<const CAutoTuneRequest>(m_bus.Last(CAutoTuneRequest::kKind));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->m_nValveModeBits, Tune::kLiftBits);
  // The low values are the means of page B and the high values those of page C. The small
  // tolerance allows for rounding in the mean.
  EXPECT_NEAR(request->m_left.GetLow(), -0.1, 1e-9);
  EXPECT_NEAR(request->m_left.GetHigh(), 0.1, 1e-9);
  EXPECT_NEAR(request->m_right.GetLow(), -0.09, 1e-9);
  EXPECT_NEAR(request->m_right.GetHigh(), 0.11, 1e-9);
  // Halfway between -0.09 and 0.11 is 0.01; the left side's range would give 0.
  EXPECT_NEAR(request->m_right.m_dCentre, 0.01, 1e-9);
  // Both sources to laser for the tune, one change set each way.
  EXPECT_EQ(m_pServices->m_vecSourceWrites, (std::vector<std::string>{"3/3", "1/2"}));
  EXPECT_EQ(m_pServices->m_vecAttach, (std::vector<std::string>{"0+", "0-", "0+", "0-"}));
}

// One mast, the kind of its receiver decides the template, the strike source and the windows.
struct COneMastCase {
  const char* m_name;
  bool m_bQJ655;
  // With the right mast taken away, a VJ7x5 page listens to the left receiver, 51, and a QJ655
  // page to source 48.
  int m_nSource;
  double m_dLow;  // inside the low window
  const char* m_reference;
};

class AutoTuneOneMastTest : public AutoTuneDialogTest, public ::testing::WithParamInterface<COneMastCase> {};

// Strikes come first from a receiver the page must ignore, then from its own, and then stop. The
// arrow has to stay hidden, appear, and hide again.
TEST_P(AutoTuneOneMastTest, WithoutAUW755TheOperatorMovesTheReceiverAndAQuietReceiverTurnsUnstable) {
  const COneMastCase& c = GetParam();
  m_pServices->m_bRightMast = false;
  // Without a UW755 mast no search can be made, so the page has no search key and its text tells
  // the operator to move the receiver by hand.
  m_pServices->m_bLeftUW755 = m_pServices->m_bRightUW755 = false;
  m_pServices->m_bQJ655 = c.m_bQJ655;
  std::string text, key;
  // Starts as true so that the test fails if the step that reads the arrow does not run.
  bool stableFromOtherSource = true;
  // For source 51 this gives 52, and for 48 it gives 51, so it differs from the page's own source
  // in both cases.
  const int other = c.m_nSource == Tune::kLeftReceiver ? Tune::kRightReceiver : Tune::kLeftReceiver;
  // There is no menu step, because with one mast there is no valve to choose and the wizard opens
  // directly.
  ASSERT_TRUE(RunScript({
      Step(
          "page B", [] { return IsWizardPageUp(0); },
          [&] {
            text = Text(FrontPage(), Tune::kPageText);
            key = Softkey(0);
            Strikes(other, c.m_dLow);
          }),
      Step(
          "other source", [] { return IsWizardPageUp(0); },
          [&] {
            // The arrow is read one step after the strikes were published, so that they have had
            // time to reach the entry through its hidden window.
            stableFromOtherSource = ArrowShown();
            Strikes(c.m_nSource, c.m_dLow);
          }),
      Step("steady", ArrowShown,
           [&] {
             Screen(TestData(c.m_reference));
             // Goes just past the age at which a strike counts as stale. The picture is taken
             // before this, while the arrow is still shown.
             m_timers.Advance(CLaserStrikeStability::kStaleMs + 100);
           }),
      Press(
          "quiet", [] { return IsWizardPageUp(0) && !ArrowShown(); }, VK_ESCAPE),
  }));
  EXPECT_FALSE(stableFromOtherSource);
  EXPECT_EQ(key, "");
  EXPECT_NE(text.find("4. Manually move the laser receiver into the laser beam."), std::string::npos);
  EXPECT_NE(text.find("5. Continue when laser strikes are detected in the laser limit window."), std::string::npos);
  // Left alone the wizard tells the managers to leave their special modes; nothing moved.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"event 66 0"}));
  // Neither source was laser: the left one is, with its mast, for the tune.
  EXPECT_EQ(m_pServices->m_vecSourceWrites, (std::vector<std::string>{"3/0", "1/2"}));
}

// The low window depends on the receiver: -0.1 lies inside it for the VJ7x5 and 0.7 for the QJ655.
// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Receivers, AutoTuneOneMastTest,
    ::testing::Values(COneMastCase{"VJ7x5", false, Tune::kLeftReceiver, -0.1,
                                   "valvetune/lift_one_receiver_480x272.png"},
                      COneMastCase{"QJ655", true, Tune::kQJ655Receiver, 0.7, "valvetune/lift_qj655_480x272.png"}),
    [](const ::testing::TestParamInfo<COneMastCase>& info) { return std::string(info.param.m_name); });

TEST_F(AutoTuneDialogTest, SearchReversesAndStopsBothMastsAndEveryWayOffThePageStopsThem) {
  std::vector<std::string> captions;
  bool stayed = false;
  // Presses the search key and notes the caption it has afterwards, so each entry in the list is
  // the state that the press led to.
  auto f1 = [&](const char* name) {
    return Step(
        name, [] { return IsWizardPageUp(0); },
        [&] {
          CModalScript::Key(VK_F1);
          captions.push_back(Softkey(0));
        });
  };
  // Each search publishes the left request and then the right one. After the third search six
  // requests are held, and the last but one, index 4, is the left mast's. Its failure ends that
  // side alone, so the right one is still searching when Esc comes.
  ASSERT_TRUE(RunScript({
      Press("menu", MenuUp, VK_RETURN),
      f1("search"),
      f1("reverse"),
      f1("stop"),
      f1("search again"),
      Step(
          "esc stops", [] { return IsWizardPageUp(0); },
          [&] {
            // While a search runs, Esc stops it and keeps the page; only an Esc with nothing
            // running leaves the wizard.
            CModalScript::Key(VK_ESCAPE);
            stayed = IsWizardPageUp(0);
            captions.push_back(Softkey(0));
          }),
      f1("third search"),
      Step(
          "left fails", [] { return IsWizardPageUp(0); },
          [&] { Respond(m_bus.m_vecRequests[m_bus.m_vecRequests.size() - 2]->GetId(), eResponseTimedOut); }),
      Press(
          "failure box", [] { return BoxTextUp("Failed to detect laser strike. Check laser setup."); }, VK_RETURN),
      // The right mast still searches: Esc stops it and keeps the page, a second Esc leaves.
      Press(
          "stop right", [] { return IsWizardPageUp(0) && !CModalScript::FrontBox(); }, VK_ESCAPE),
      Press(
          "leave", [] { return IsWizardPageUp(0); }, VK_ESCAPE),
      Press("menu again", MenuUp, VK_ESCAPE),
  }));
  // The first three entries are one full round of the key. The fourth is a new search, the fifth
  // is the caption after Esc has reset it, and the sixth is the third search.
  EXPECT_EQ(captions, (std::vector<std::string>{"Reverse\nSearch", "Stop\nSearch", "Search", "Reverse\nSearch",
                                                "Search", "Reverse\nSearch"}));
  EXPECT_TRUE(stayed);
  std::vector<std::string> expected;
  // Every press acts on both masts, so the lines come in pairs. After "response 4", the left
  // side's time-out, just one update 0 follows, because a side that has ended must not be stopped
  // again.
  for (const char* line : {"request 70", "request 70", "update 5 of 70", "update 5 of 70", "update 0 of 70",
                           "update 0 of 70", "request 70", "request 70", "update 0 of 70", "update 0 of 70",
                           "request 70", "request 70", "response 4", "update 0 of 70", "event 66 0"})
    expected.push_back(line);
  EXPECT_EQ(m_bus.m_vecLines, expected);
  const auto search = std::dynamic_pointer_cast<const CFindStrikeRequest>(m_bus.Last(LiftRequest::kFindStrike));
  ASSERT_TRUE(search);
  // The last request belongs to the right mast, side 1. It aims at the height of the low page,
  // -0.1, within 0.01.
  EXPECT_EQ(search->m_nSide, 1);
  EXPECT_DOUBLE_EQ(search->m_dStrike, -0.1);
  EXPECT_DOUBLE_EQ(search->m_dTolerance, 0.01);
  EXPECT_EQ(search->m_nReversals, 2);
}

TEST_F(AutoTuneDialogTest, TheShutdownStopsTheSearchingMastsAndPutsTheSourcesBack) {
  ASSERT_TRUE(RunScript({
      Press("menu", MenuUp, VK_RETURN),
      Press(
          "search", [] { return IsWizardPageUp(0); }, VK_F1),
      Step(
          "shutdown", [] { return IsWizardPageUp(0); },
          [] { ::SendMessage(CModalScript::FrontSheet()->m_hWnd, UWM_SHUTDOWN, 0, 0); }),
  }));
  // Each mast gets exactly one update 0, and event 66 comes after both, so the masts are told to
  // stop before the special modes are left.
  EXPECT_EQ(m_bus.m_vecLines,
            (std::vector<std::string>{"request 70", "request 70", "update 0 of 70", "update 0 of 70", "event 66 0"}));
  EXPECT_EQ(m_pServices->m_vecSourceWrites, (std::vector<std::string>{"3/3", "1/2"}));
}

// A tilt tune has three strike pages. The confirmation is answered first with the switch in the
// wrong position and then with Esc, which must return to the last page without sending a tune
// request.
TEST_F(AutoTuneDialogTest, EscOnTheAutoManualConfirmationLeavesTheModeAtOnceAndKeepsTheLastPage) {
  m_pServices->m_uAutomatic = Tune::kLiftBits;  // lift in Auto, not tilt
  bool lastPageStayed = false;
  std::vector<CScriptStep> steps = {
      Step("menu", MenuUp,
           [] {
             // Tilt is the second entry of the list, one step down from lift.
             CModalScript::Key(VK_DOWN);
             CModalScript::Key(VK_RETURN);
           }),
  };
  // Page A takes both sides near level, page B the left high and the right low, and page C the
  // reverse.
  for (auto& step : SteadyAndOn("page A", 0.0, 0.01)) steps.push_back(std::move(step));
  for (auto& step : SteadyAndOn("page B", 0.1, -0.1)) steps.push_back(std::move(step));
  for (auto& step : SteadyAndOn("page C", -0.1, 0.1)) steps.push_back(std::move(step));
  steps.push_back(Press(
      "safety", [] { return BoxUp("Safety Warning"); }, VK_RETURN));
  // The switch is not in Auto for tilt: OK asks again.
  steps.push_back(Press(
      "confirm", [] { return BoxUp("Confirm Automatic Tilt Valve Tuning"); }, VK_RETURN));
  steps.push_back(Press(
      "confirm again", [] { return BoxUp("Confirm Automatic Tilt Valve Tuning"); }, VK_ESCAPE));
  steps.push_back(Step(
      "last page", [] { return IsWizardPageUp(0) && !CModalScript::FrontBox(); },
      [&] {
        // A match at position 0 means that the text begins with these words, which only the last
        // tilt page is expected to do.
        lastPageStayed = Text(FrontPage(), Tune::kPageText).rfind("1. Using only the tilt valve", 0) == 0;
        CModalScript::Key(VK_ESCAPE);
      }));
  steps.push_back(Press("menu again", MenuUp, VK_ESCAPE));
  ASSERT_TRUE(RunScript(std::move(steps)));
  EXPECT_TRUE(lastPageStayed);
  // The parameter 1 is the tilt bit. The first event 66 answers Esc on the confirmation and the
  // second comes when the wizard ends. Asking again after OK does not publish event 68 a second
  // time.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"event 68 1", "event 66 0", "event 66 0"}));
  EXPECT_EQ(m_pServices->m_vecSourceWrites, (std::vector<std::string>{"3/3", "1/2"}));
}

TEST_F(AutoTuneDialogTest, TiltNeedsADualLaserMethodAndTheMenuStaysForTheNextChoice) {
  // Method 3 is not a dual laser method, so tilt is refused while lift remains possible.
  m_pServices->m_nMethod = 3;
  ASSERT_TRUE(RunScript({
      Step("menu", MenuUp,
           [] {
             CModalScript::Key(VK_DOWN);
             CModalScript::Key(VK_RETURN);
           }),
      Press(
          "warning",
          [] {
            return BoxTextUp("Please select a dual laser vertical guidance method to complete a tilt valve tune.");
          },
          VK_RETURN),
      // The menu takes another choice after the first has run.
      Step("menu again", MenuUp,
           [] {
             // The selection is still on tilt from the first choice, so one step up reaches lift.
             CModalScript::Key(VK_UP);
             CModalScript::Key(VK_RETURN);
           }),
      Press(
          "lift page", [] { return IsWizardPageUp(0); }, VK_ESCAPE),
      Press("menu at last", MenuUp, VK_ESCAPE),
  }));
  // The refused tilt counts as a run of its own: it too switches the sources, puts them back and
  // publishes event 66. That makes two events and four writes for two choices, though only one
  // wizard page was shown.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"event 66 0", "event 66 0"}));
  EXPECT_EQ(m_pServices->m_vecSourceWrites, (std::vector<std::string>{"3/3", "1/2", "3/3", "1/2"}));
}

// Calls the tune dialog directly, without menu or wizard, so these tests expect no events 68 or 66
// in the log, only the request and what follows it.
class AutoTuneRunTest : public AutoTuneDialogTest {
 protected:
  // Runs the tune dialog alone on a fresh context.
  bool RunTune(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Tune::CAutotuneContext context(false, true);
    // The wizard would normally lead up to this request, so the valve bits are filled in by hand
    // here. The strike ranges stay as the context made them.
    context.m_pRequest->m_nValveModeBits = Tune::kLiftBits;
    Tune::RunTuneDialog(context);
    return script.IsDone();
  }
};

TEST_F(AutoTuneRunTest, EscAsksTheManagerToStopAndTheDialogClosesOnTheCancelledResult) {
  bool stayed = false;
  ASSERT_TRUE(RunTune({
      Step("esc", TuneDialogUp,
           [&] {
             // A second data exchange starts no second tune.
             FrontPage()->UpdateData(FALSE);
             CModalScript::Key(VK_ESCAPE);
             // Checked before the answer goes out: Esc only asks for the stop, and the dialog has
             // to wait for the manager's result.
             stayed = TuneDialogUp();
             Respond(m_bus.Last(CAutoTuneRequest::kKind)->GetId(), eLiftCancelled);
           }),
      Press(
          "cancelled", [] { return BoxTextUp("Automatic Valve Tune was canceled."); }, VK_RETURN),
  }));
  EXPECT_TRUE(stayed);
  // A single "request 69" shows that the second data exchange published nothing. A single update 0
  // shows that closing the dialog after the result does not stop the tune again.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"request 69", "update 0 of 69", "response 2"}));
}

TEST_F(AutoTuneRunTest, ATuneThatGoesSilentIsStoppedAndReportedFailed) {
  ASSERT_TRUE(RunTune({
      Step("taken", TuneDialogUp,
           [&] {
             // The manager takes the request (its own time-out is withdrawn), then says nothing.
             m_bus.Last(CAutoTuneRequest::kKind)->GetTimeoutMessage()->Cancel();
           }),
      // The tick runs on while the dialog waits, until the silence limit has passed.
      Press(
          "failed",
          [&] {
            // Each poll moves the clock by 100 ms, so kResponseTimeoutMs, 10000, is reached after
            // about a hundred polls.
            m_timers.Advance(100);
            return BoxTextUp("Automatic Valve Tune failed.");
          },
          VK_RETURN),
  }));
  // No response line is expected, because the dialog reports the failure by itself after sending
  // update 0.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"request 69", "update 0 of 69"}));
}

TEST_F(AutoTuneRunTest, TheShutdownStopsARunningTune) {
  ASSERT_TRUE(RunTune({
      Step("shutdown", TuneDialogUp, [] { ::SendMessage(CModalScript::FrontSheet()->m_hWnd, UWM_SHUTDOWN, 0, 0); }),
  }));
  // The dialog goes without a result and without a message box, yet the manager still gets its
  // update 0, so the blade is not left moving.
  EXPECT_EQ(m_bus.m_vecLines, (std::vector<std::string>{"request 69", "update 0 of 69"}));
}

}  // namespace
