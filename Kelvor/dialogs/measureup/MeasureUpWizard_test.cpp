// The measure-up wizard engine through a small wizard of three pages (a pole-height measurement,
// the body's rotation, a plain measurement), driven by keys on a scripted position feed: the
// pages in order, the pole height and its limits, the rotation check, a failed measurement that
// keeps its page, the results stored in one change set with configuration change 1, Esc, and UI
// event 78 on opening and on every way out.

#include "Kelvor/dialogs/measureup/MeasureUpWizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"

namespace measureup {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// One storing call as an entry's target received it. The change set is kept as a bare pointer that
// the tests compare by address and never follow, because the wizard is gone by the time they look.
struct StoredResult {
  std::string m_strName;
  C3DCoord m_point;
  store::CChangeSet* m_pChanges;
};

// Three pages; each measurement averages the positions the feed has given since its page was
// shown, and the timer turns the feed's directions into the body's rotation.
class CTestMeasureUp : public C3DMeasureUpWizard {
 public:
  // The targets built here keep the raw pointer, so the vector must outlive the wizard; the
  // fixture owns it.
  CTestMeasureUp(CWnd* parent, std::vector<StoredResult>* stored) : C3DMeasureUpWizard(parent) {
    // The outer lambda binds a page's name, the inner one is what the entry calls with its result.
    // Only the name's pointer is captured, so it has to be a string literal.
    auto target = [stored](const char* name) {
      return [stored, name](const C3DCoord& point, store::CChangeSet* changes) {
        stored->push_back({name, point, changes});
      };
    };
    AddEntry(std::make_unique<C3DMeasureUpEntry>(
        "Mast Measure-up", "Point on the mast", "Hold the pole on the mast and press OK.",
        C3DMeasureUpEntry::eAsksPoleHeight | C3DMeasureUpEntry::eIsMeasurement, target("mast")));
    // This page has neither a target nor the measurement flag, which is why a full pass stores two
    // results from three pages.
    AddEntry(std::make_unique<C3DMeasureUpEntry>("Mast Measure-up", "Swing the body",
                                                 "Swing the machine body round by 180 degrees.",
                                                 C3DMeasureUpEntry::eShowsRotation));
    AddEntry(std::make_unique<C3DMeasureUpEntry>("Mast Measure-up", "Point on the boom", "Press OK to measure.",
                                                 C3DMeasureUpEntry::eIsMeasurement, target("boom")));
  }
  // Positions of the instrument: each is averaged into the current page's measurement.
  void Feed(const C3DCoord& position) {
    if (m_average.Add(position)) ++m_nAccepted;
  }
  // Answers 1 when the page has its measurement and 2 when it failed. It opens no progress dialog:
  // whatever has been fed by now is the measurement, and a page without an accepted reading fails.
  int RunMeasurement() override {
    ++m_nRuns;
    if (m_nFailNext > 0 || m_average.GetCount() == 0) {
      --m_nFailNext;
      // Leaves before the average is read or emptied, so the readings survive for the next try.
      // The last page relies on this: it is fed once and measured on the second Enter.
      return 2;
    }
    GetCurrentEntry()->SetMeasured(m_average.GetMean());
    // Emptied only after the mean is taken. Without it the mast's readings would be averaged into
    // the boom's point.
    m_average.Reset();
    return 1;
  }
  // Only counts, so in this class a tick gives the rotation tracker nothing; the test hands it
  // headings through GetTracker().Update.
  void OnTimerTick() override { ++m_nTicks; }

  CObservationAverage m_average;
  int m_nAccepted = 0;
  // How many of the coming runs fail whatever has been fed.
  int m_nFailNext = 0;
  int m_nRuns = 0;
  int m_nTicks = 0;
};

// Looked up afresh in each step. The step conditions test it for null, and the actions lean on
// that test when they use it unchecked.
CTestMeasureUp* Front() { return CModalScript::FrontPage<CTestMeasureUp>(); }
// A mast that carries the target stands the pole higher.
double DefaultPole() {
  const int mast = GetMastSensorType();
  return mast == 1 || mast == 2 || mast == 3 ? 2.073 : 2.065;
}
// The exact comparison holds because DefaultPole returns this very literal. The text has the three
// decimals the edit shows.
std::string DefaultPoleText() { return DefaultPole() == 2.073 ? "2.073" : "2.065"; }
// Types a new pole height key by key, as the operator does, into the emptied edit.
void TypePoleHeight(const char* digits) {
  ::SetDlgItemText(Front()->m_hWnd, C3DMeasureUpWizard::kPoleHeightEdit, "");
  // Each character goes out as a virtual key code, which equals the character for the digits 0 to
  // 9 only. A decimal point would be 0x2E, the Delete key, so the heights typed in these tests are
  // whole numbers.
  for (const char* c = digits; *c; ++c) CModalScript::Key(static_cast<BYTE>(*c));
}
// Also false for an id that has no control and while the dialog itself is hidden.
bool Shown(int control) { return ::IsWindowVisible(::GetDlgItem(Front()->m_hWnd, control)) != 0; }

// Holds the screen, the machine, the driven timers and the message recorders for one test. Nothing
// is cleared between two calls of Run, so events and stored results add up over a test.
class MeasureUpWizardTest : public ::testing::Test {
 protected:
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // The script has to exist before DoModal, which returns only when the dialog ends, and it is
    // the script's keys that end it.
    CModalScript script(std::move(steps));
    CTestMeasureUp wizard(m_screen.GetWindow(), &m_stored);
    const INT_PTR result = wizard.DoModal();
    // The stuck step's name tells where a run hung, and IsDone catches a wizard that closed with
    // steps still waiting.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  static CScriptStep Up(std::function<void()> act) {
    return {"the wizard is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  // The index counts from 0. It is captured by value because the condition runs long after this
  // function has returned.
  static CScriptStep OnPage(size_t index, std::function<void()> act) {
    return {"page " + std::to_string(index), [index] { return Front() && Front()->GetCurrentIndex() == index; },
            std::move(act)};
  }
  // Matches a box by its blank title alone; the name only labels the step in a failure. Both the
  // rotation check and the question on Esc are met this way, so the order of the steps tells them
  // apart.
  static CScriptStep Box(const char* name, std::function<void()> act) {
    return {name, [] { return CModalScript::IsBoxUp(" "); }, std::move(act)};
  }
  // The parameters of event 78 in the order of publishing: 1 for opening and 0 for leaving, so one
  // complete run gives {1, 0}. Other events are passed over.
  std::vector<unsigned> OpenEvents() const {
    std::vector<unsigned> values;
    for (const CUIEvent& event : m_events.Messages())
      if (event.GetEvent() == static_cast<ESimpleUIEvent>(78)) values.push_back(event.GetParam());
    return values;
  }
  size_t MeasureUpChanges() const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(1)) ++count;
    return count;
  }

  // Members are built in this order and destroyed in reverse, so the screen whose window is the
  // parent of the wizards comes first and goes last.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};  // an excavator
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CChange> m_changes;
  std::vector<StoredResult> m_stored;
};

// Goes through page 0, page 1 twice because its first rotation is refused, and page 2 with one
// failed and one good run. What was stored is looked at only after DoModal has returned.
TEST_F(MeasureUpWizardTest, PagesInOrderToOneChangeSetAndChange1) {
  // Static, so that the lambda below can use it without a capture.
  static const double nan = std::numeric_limits<double>::quiet_NaN();
  const INT_PTR result = Run({
      Up([] {
        EXPECT_EQ(ControlText(Front(), C3DMeasureUpWizard::kHeadingControl), "Point on the mast");
        EXPECT_EQ(ControlText(Front(), C3DMeasureUpWizard::kLabelControl), "Pole height with pole adaptor:");
        // No value yet: the pole for the machine's mast, stored.
        EXPECT_EQ(ControlText(Front(), C3DMeasureUpWizard::kPoleHeightEdit), DefaultPoleText());
        EXPECT_DOUBLE_EQ(ReadStoreDouble(C3DMeasureUpWizard::kPoleHeightKey), DefaultPole());
        EXPECT_FALSE(Shown(C3DMeasureUpWizard::kRotationControl));
        TypePoleHeight("2");
        // The accepted heights 103 and 105 average to 104, and the 2 m pole typed above brings
        // that to the 102 checked at the end. A NaN let into the sum would have made the whole
        // mean NaN.
        Front()->Feed({10, 20, 103});
        Front()->Feed({nan, 20, 103});  // refused, never averaged in
        Front()->Feed({10, 20, 105});
        CModalScript::Key(VK_RETURN);
      }),
      OnPage(1,
             [] {
               // The typed height reaches the store when its page is passed, before the wizard is
               // finished.
               EXPECT_DOUBLE_EQ(ReadStoreDouble(C3DMeasureUpWizard::kPoleHeightKey), 2.0);
               EXPECT_EQ(Front()->m_nAccepted, 2);
               EXPECT_TRUE(Shown(C3DMeasureUpWizard::kRotationControl));
               EXPECT_FALSE(Shown(C3DMeasureUpWizard::kPoleHeightEdit));
               // The first heading the tracker gets is the start: atan2(0, 1) = 0. The next,
               // atan2(1, 0), lies 90 degrees from it.
               Front()->GetTracker().Update(0, 1);
               Front()->GetTracker().Update(1, 0);  // 90 degrees: not enough
               CModalScript::Key(VK_RETURN);
             }),
      Box("not turned far enough",
          [] {
            EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                      "Either the machine body has not turned by 180\xC2\xB0, or the orientation of the machine body "
                      "could not be determined.");
            CModalScript::Key(VK_RETURN);
          }),
      OnPage(1,
             [] {
               // The start heading must have outlived the refusal. Had the tracker been reset,
               // this update would be a new start with no rotation and the page would refuse
               // again. Passing at 177 degrees also shows that the check leaves some tolerance
               // below 180.
               Front()->GetTracker().Update(0.05, -1);  // about 177 degrees
               CModalScript::Key(VK_RETURN);
             }),
      OnPage(2,
             [] {
               // The first Enter uses up the forced failure, the second measures from the same
               // single reading.
               Front()->m_nFailNext = 1;
               Front()->Feed({11, 21, 50});
               CModalScript::Key(VK_RETURN);
               EXPECT_EQ(Front()->GetCurrentIndex(), 2u) << "a failed measurement keeps its page";
               CModalScript::Key(VK_RETURN);
             }),
  });
  EXPECT_EQ(result, IDOK);
  // An ASSERT, because the lines below index the vector and must not run when it is shorter.
  ASSERT_EQ(m_stored.size(), 2u);
  EXPECT_EQ(m_stored[0].m_strName, "mast");
  EXPECT_EQ(m_stored[0].m_point, (C3DCoord{10, 20, 102})) << "the pole height comes off";
  EXPECT_EQ(m_stored[1].m_strName, "boom");
  // The boom page does not ask for a pole height, so its 50 is stored as measured.
  EXPECT_EQ(m_stored[1].m_point, (C3DCoord{11, 21, 50}));
  EXPECT_EQ(m_stored[0].m_pChanges, m_stored[1].m_pChanges) << "one change set";
  EXPECT_EQ(MeasureUpChanges(), 1u);
  EXPECT_EQ(OpenEvents(), (std::vector<unsigned>{1, 0}));
}

// Esc closes the first page at once. From a later page it raises a question, where Esc goes back
// to the page and Enter leaves the wizard.
TEST_F(MeasureUpWizardTest, EscAsksAfterTheFirstPageAndStoresNothing) {
  // The first page: no question.
  EXPECT_EQ(Run({Up([] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);
  EXPECT_EQ(OpenEvents(), (std::vector<unsigned>{1, 0}));
  const INT_PTR result = Run({
      Up([] {
        // Page 0 needs one reading, since without it the run would fail and page 1 would not be
        // reached.
        Front()->Feed({1, 2, 3});
        CModalScript::Key(VK_RETURN);
      }),
      OnPage(1, [] { CModalScript::Key(VK_ESCAPE); }),
      Box("asked", [] { CModalScript::Key(VK_ESCAPE); }),
      OnPage(1, [] { CModalScript::Key(VK_ESCAPE); }),
      Box("asked again", [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(result, IDCANCEL);
  // The mast was measured in the second run and is still not stored: results wait for the wizard
  // to finish with OK.
  EXPECT_TRUE(m_stored.empty());
  EXPECT_EQ(MeasureUpChanges(), 0u);
  // Both runs are in the one recorder, and each way out published its 0.
  EXPECT_EQ(OpenEvents(), (std::vector<unsigned>{1, 0, 1, 0}));
}

// Beyond the key's limits the page stays; beyond its usual range (up to 3 m) the operator is
// asked, and Esc keeps the page while a second OK takes the value.
TEST_F(MeasureUpWizardTest, APoleHeightOutsideItsLimitsKeepsThePage) {
  // Matches the real title instead of a blank one. The title's pointer is captured, so pass a
  // literal.
  auto boxTitled = [](const char* title, std::function<void()> act) {
    return CScriptStep{title, [title] { return CModalScript::IsBoxUp(title); }, std::move(act)};
  };
  const INT_PTR result = Run({
      Up([] {
        // Fed once for the whole test. Neither the refused height nor the questioned one starts a
        // run, so the reading is still there for the last Enter.
        Front()->Feed({1, 2, 3});
        TypePoleHeight("150");
        CModalScript::Key(VK_RETURN);
      }),
      boxTitled("Parameter Value Error",
                [] {
                  EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                            "The pole height with pole adaptor must be between 0.000 and 100.000.");
                  CModalScript::Key(VK_RETURN);
                }),
      OnPage(0,
             [] {
               // The height is checked before the measurement starts, so a refused one costs no
               // run.
               EXPECT_EQ(Front()->m_nRuns, 0);
               // Painted and compared before the next height is typed; typing first would change
               // the edit in the picture.
               CModalScript::Paint();
               host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                      "/dialogs/measureup/pole_height_page.png");
               // 5 lies within 0 to 100 but above the usual 3 m, so it is questioned instead of
               // refused.
               TypePoleHeight("5");
               CModalScript::Key(VK_RETURN);
             }),
      boxTitled("Warning",
                [] {
                  EXPECT_NE(CModalScript::FrontBox()->GetMessageText().find("usually lies between"), std::string::npos);
                  CModalScript::Key(VK_ESCAPE);
                }),
      OnPage(0,
             [] {
               // Esc on the question leaves the store at the default while the edit still holds 5.
               // The Enter below therefore confirms that 5 without typing it again, and no second
               // question comes up.
               EXPECT_DOUBLE_EQ(ReadStoreDouble(C3DMeasureUpWizard::kPoleHeightKey), DefaultPole());
               CModalScript::Key(VK_RETURN);
             }),
      OnPage(1, [] { CModalScript::Key(VK_ESCAPE); }),
      Box("asked", [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(result, IDCANCEL);
  // The height stays although the wizard was cancelled, because it is written with its page and
  // not with the results.
  EXPECT_DOUBLE_EQ(ReadStoreDouble(C3DMeasureUpWizard::kPoleHeightKey), 5.0) << "confirmed on its page";
  EXPECT_EQ(OpenEvents(), (std::vector<unsigned>{1, 0}));
}

// One measurement page that takes three live total-station readings, with the run of a
// measurement as a total-station wizard has it: the progress dialog until the entry completes
// (OK), fails (Cancel) or the operator presses Esc, the status and the bar from the entry, and an
// action message over the progress while the entry gives one.
class CThreeReadingsEntry : public C3DMeasureUpEntry {
 public:
  // The last argument is the name under which the measured vector appears in the log, checked at
  // the end of the test below.
  explicit CThreeReadingsEntry(Target target)
      : C3DMeasureUpEntry("ZWJ Measurements", "Bucket tooth", "Press OK to measure.", eIsMeasurement, std::move(target),
                          "BucketTooth") {}
  std::string GetMeasuringText() const override { return "Measuring the bucket tooth"; }
  bool IsQYJObservationUsable(const CQYJSensorData& reading) const override { return reading.m_nStatusCode == 0; }
  // An unusable reading waits with an action text, a position the average refuses fails the run,
  // and an accepted one moves the bar through 33, 66 and 100 percent. The third completes.
  int ProcessQYJObservation(const CQYJSensorData& reading, int* percent, std::string* failureText,
                            std::string* actionText) override {
    if (!IsQYJObservationUsable(reading)) {
      *actionText = "Tracking Lost";
      *percent = m_average.GetCount() * 100 / 3;
      // A lost reading neither counts nor empties the average, so the bar stays where it was.
      return eInProgress;
    }
    if (!m_average.Add(reading.m_sensor)) {
      *failureText = "Bad position";
      return eFailed;
    }
    *percent = m_average.GetCount() * 100 / 3;
    if (m_average.GetCount() < 3) return eInProgress;
    // The result is set before completion is reported, because the caller logs it at once.
    SetMeasured(m_average.GetMean());
    return eComplete;
  }
  // The average has to go together with the base's result. Otherwise a repeated measurement would
  // count readings of the stopped one and complete too early.
  void Reset() override {
    C3DMeasureUpEntry::Reset();
    m_average.Reset();
  }
  CObservationAverage m_average;
};

// A wizard whose measurement is a modal progress dialog. RunMeasurement blocks in it while Feed,
// called from the script, hands readings to the entry and ends the dialog on completion or
// failure.
class CProgressMeasureUp : public C3DMeasureUpWizard {
 public:
  CProgressMeasureUp(CWnd* parent, std::vector<StoredResult>* stored) : C3DMeasureUpWizard(parent) {
    // The script's steps are written before the wizard exists and also need it while the progress
    // is in front, so they reach it through this pointer. The destructor clears it.
    s_pWizard = this;
    AddEntry(std::make_unique<CThreeReadingsEntry>([stored](const C3DCoord& point, store::CChangeSet* changes) {
      stored->push_back({"tooth", point, changes});
    }));
  }
  ~CProgressMeasureUp() override { s_pWizard = nullptr; }
  void Feed(int status, const C3DCoord& sensor) {
    CQYJSensorData reading;
    reading.m_nStatusCode = status;
    reading.m_sensor = sensor;
    CProgress* progress = GetProgress();
    // Readings count only while a progress is up and not stopped; others are dropped before they
    // reach the entry.
    if (!progress || IsStopped()) return;
    int percent = 0;
    std::string failure, action;
    switch (GetCurrentEntry()->ProcessQYJObservation(reading, &percent, &failure, &action)) {
      case C3DMeasureUpEntry::eComplete:
        // Logged while the entry is still the current one, since ending the progress lets the
        // wizard move on.
        GetCurrentEntry()->LogMeasuredVector();
        EndProgress(true);
        break;
      case C3DMeasureUpEntry::eInProgress:
        progress->SetStatusText(action.empty() ? "Tracking" : action);
        CProgress::SetCurrentProgress(percent);
        ShowActionMessage(action);
        break;
      case C3DMeasureUpEntry::eFailed:
        // Kept before the progress ends, for the step that runs once the page is back.
        m_strFailure = failure;
        EndProgress(false);
        break;
      default: break;
    }
  }
  int RunMeasurement() override {
    ++m_nRuns;
    return RunProgress("Please wait, or press Esc to re-measure.", "");
  }
  void OnTimerTick() override {}

  static CProgressMeasureUp* s_pWizard;
  int m_nRuns = 0;
  std::string m_strFailure;
};
CProgressMeasureUp* CProgressMeasureUp::s_pWizard = nullptr;

// Three runs on one page: Esc stops the first, an infinite coordinate fails the second, three good
// readings complete the third.
TEST_F(MeasureUpWizardTest, AMeasurementRunsInItsProgressUntilTheEntryCompletesFailsOrIsStopped) {
  // A function and not a pointer, because the pointer is still null when the steps are built.
  auto wizard = [] { return CProgressMeasureUp::s_pWizard; };
  auto progressUp = [](const char* name, std::function<void()> act) {
    return CScriptStep{name, [] { return CProgress::GetCurrent() && CModalScript::FrontPage<CProgress>(); },
                       std::move(act)};
  };
  auto onPage = [wizard](const char* name, std::function<void()> act) {
    return CScriptStep{name, [wizard] { return CModalScript::FrontPage<CProgressMeasureUp>() == wizard(); },
                       std::move(act)};
  };
  CModalScript script({
      onPage("first page", [] { CModalScript::Key(VK_RETURN); }),
      progressUp("measuring",
                 [wizard] {
                   CProgress* progress = CProgress::GetCurrent();
                   EXPECT_EQ(progress->GetHeadingLine1(), "Measuring the bucket tooth");
                   EXPECT_EQ(progress->GetHeadingLine2(), "Please wait, or press Esc to re-measure.");
                   wizard()->Feed(0, {1, 2, 3});
                   EXPECT_EQ(progress->GetStatusText(), "Tracking");
                   // Status 4 is unusable to this entry, so the empty position that comes with it
                   // is not looked at.
                   wizard()->Feed(4, {});
                   std::string text, secondary;
                   // On failure this returns from the lambda only, which leaves the progress up
                   // without its Esc.
                   ASSERT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
                   EXPECT_EQ(text, "Tracking Lost");
                   wizard()->OnOK();  // no second measurement while one runs
                   EXPECT_EQ(wizard()->m_nRuns, 1);
                   CModalScript::Key(VK_ESCAPE);
                 }),
      onPage("stopped by the operator",
             [wizard] {
               EXPECT_EQ(wizard()->GetCurrentEntry()->GetResult(), GetInvalidCoord()) << "the entry is reset";
               EXPECT_EQ(static_cast<CThreeReadingsEntry*>(wizard()->GetCurrentEntry())->m_average.GetCount(), 0u);
               CModalScript::Key(VK_RETURN);
             }),
      progressUp("measuring again",
                 [wizard] {
                   wizard()->Feed(0, {1, 2, 3});
                   wizard()->Feed(0, {std::numeric_limits<double>::infinity(), 2, 3});
                 }),
      onPage("failed",
             [wizard] {
               EXPECT_EQ(wizard()->m_strFailure, "Bad position");
               EXPECT_EQ(wizard()->GetCurrentIndex(), 0u);
               CModalScript::Key(VK_RETURN);
             }),
      progressUp("measuring a third time",
                 [wizard] {
                   // The heights 3, 4 and 5 average to 4. Had the good reading of the failed run
                   // been kept, the run would complete after two of these with a mean of 3.33.
                   for (double z : {3.0, 4.0, 5.0}) wizard()->Feed(0, {1, 2, z});
                 }),
  });
  // Counted before the wizard is made, as the level the loop below waits to get back to.
  const size_t windows = host::CountLiveWindows();
  CProgressMeasureUp measureUp(m_screen.GetWindow(), &m_stored);
  EXPECT_EQ(measureUp.DoModal(), IDOK);
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
  EXPECT_EQ(measureUp.m_nRuns, 3);
  // The action message goes once its second is up.
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([this, windows] {
    // The timers move only when told to. At 50 ms a turn the message's second takes about 20
    // turns.
    m_timers.Advance(50);
    return host::CountLiveWindows() <= windows;
  }));
  ASSERT_EQ(m_stored.size(), 1u);
  EXPECT_EQ(m_stored[0].m_point, (C3DCoord{1, 2, 4}));
  EXPECT_TRUE(m_registry.Log().Contains("Hex Machine Vector Measure-up: BucketTooth measured at 1,2,4"));
  EXPECT_EQ(MeasureUpChanges(), 1u);
}

// Code 0 reads both angles from record 44, 1 the pitch from record 26 alone, 2 the pitch from 26
// and the roll from 32, 3 both from record 92. Any angle without a source, as both are for code 7,
// becomes 1e308.
TEST(MeasureUpBodyAnglesTest, ReadByTheBodySensorCode) {
  CCANSensorDiagnostics diagnostics;
  diagnostics.Set(CPitchRollSensorData(44, 0.1, -0.2, 0, eSensorDataValid, 0));
  diagnostics.Set(CPitchRollSensorData(92, 0.3, 0.4, 0, eSensorDataValid, 0));
  diagnostics.Set(CTypicalSensorData(26, 0.05 + kTwoPi, 0, 0));  // wrapped into [-pi, pi)
  diagnostics.Set(CTypicalSensorData(32, -0.07, 0, 0));
  const struct {
    int code;
    double pitch, roll;
  } cases[] = {{0, 0.1, -0.2}, {1, 0.05, 1e308}, {2, 0.05, -0.07}, {3, 0.3, 0.4}, {7, 1e308, 1e308}};
  for (const auto& c : cases) {
    // Both start at 0, so an unknown angle passes only if the function really writes 1e308.
    double pitch = 0, roll = 0;
    ReadBodyAngles(&diagnostics, c.code, &pitch, &roll);
    EXPECT_NEAR(pitch, c.pitch, 1e-12) << c.code;
    EXPECT_NEAR(roll, c.roll, 1e-12) << c.code;
  }
  double pitch = 0, roll = 0;
  // Fills both angles with real values first, so the calls below prove that old values are
  // overwritten and not left standing.
  ReadBodyAngles(&diagnostics, 0, &pitch, &roll);
  CCANSensorDiagnostics empty;
  ReadBodyAngles(&empty, 2, &pitch, &roll);
  EXPECT_EQ(pitch, 1e308) << "a missing record leaves its angle unknown";
  ReadBodyAngles(nullptr, 0, &pitch, &roll);
  EXPECT_EQ(roll, 1e308);
}

}  // namespace
}  // namespace measureup
