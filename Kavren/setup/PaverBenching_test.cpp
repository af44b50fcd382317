/*
 * Runs the paver bench dialog in its modal loop while a bus responder plays the sensor set. The
 * dialog tests set settings keys, build a list of scripted steps and hand it to Run, which opens
 * the dialog and returns its result. A step waits for its window to be in front and then presses
 * keys, types or publishes a solution. Bench requests reach CScriptedPaverSensorSet, which records
 * and answers them, so a test can compare what was shown with what was sent. Time moves only
 * through the driven clock and timers of the fixture.
 */
#include "Kavren/setup/PaverBenching.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/PaverRequests.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "host/testing/ScreenReference.h"
#include "settings/testing/KeyRangeExpectations.h"

namespace kavren::setup {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The paver's sensor set as the dialog sees it on the bus: the readiness question (70) and the
// bench (47 left, 48 right), answered with the results it is given, one per bench.
class CScriptedPaverSensorSet : public CMessageTrigger {
 public:
  CScriptedPaverSensorSet() { SubscribeToMessage<CRequest>(this); }
  // Unsubscribing here keeps the bus from delivering a request to a destroyed object.
  ~CScriptedPaverSensorSet() override { UnsubscribeFromMessage<CRequest>(this); }

  // Zero lets the dialog go on to benching; NotReadyCloses uses 1 to be refused. Set it before
  // Run, because it is read without the mutex.
  LONG m_lReady = 0;
  // Must not be empty, because a bench reads front(). With {29, 4, 0} the first bench gets 29, the
  // second 4, and the third and later ones 0.
  std::vector<LONG> m_benchResults{0};  // the last one repeats

  struct CBench {
    LONG kind;
    double height;
  };
  // Returns a copy made under the lock, so the caller can walk through it even if another bench is
  // recorded meanwhile.
  std::vector<CBench> Benches() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_benches;
  }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    const LONG kind = request->GetType();
    if (kind == ePositioningReadyRequest) {
      Respond(request->GetId(), m_lReady);
      return;
    }
    // Requests of other types get no response from here.
    if (kind != e3DBenchRequest && kind != e3DBenchRequestAlternative) return;
    const auto* bench = dynamic_cast<const CPaver3DBenchRequest*>(request.get());
    // A failed ASSERT returns from this function, so a bench number on the wrong class is reported
    // and gets no response.
    ASSERT_TRUE(bench);
    LONG result = 0;
    {
      // The lock ends with this block, before Respond publishes. A handler that reacted to the
      // response with a new request on the same thread would otherwise block on this mutex.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_benches.push_back({kind, bench->m_dBenchPointHeight});
      result = m_benchResults.front();
      if (m_benchResults.size() > 1) m_benchResults.erase(m_benchResults.begin());
    }
    Respond(request->GetId(), result);
  }

 private:
  // The response carries the id of the request, which ties it to the question it answers.
  static void Respond(DWORD id, LONG status) {
    (new CMessage<CResponse>(std::make_shared<const CResponse>(id, status)))->Publish();
  }
  std::mutex m_mutex;
  std::vector<CBench> m_benches;
};

// Elevations are in metres. Point 3 is the left screed tip and point 5 the right one; the other
// points keep their initial values.
void PublishSolution(double leftTip, double rightTip) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_points[3] = C3DCoord{10, 20, leftTip};
  solution->m_points[5] = C3DCoord{14, 20, rightTip};
  (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
}

// Falls back to the active window when the script finds no standalone dialog in front, so no null
// page is dereferenced.
HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CStandaloneDialog>();
  return page ? page->m_hWnd : ::GetActiveWindow();
}
// Paints, lets pending messages through and paints again, so that changes those messages cause are
// in the picture before it is compared.
void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/paving/" + name + ".png");
}
// The dialog stays open beneath its message boxes, so the step also waits until no box is in
// front. Otherwise its keys would go to the box.
CScriptStep OnBench(std::function<void()> act) {
  return {"bench dialog",
          [] {
            return !CModalScript::FrontBox() && CModalScript::FrontPage<UI::CStandaloneDialog>() &&
                   testing::CSetupDialogTest::Caption() == "Bench ZWJ";
          },
          std::move(act)};
}
// The title and the last line must match exactly, while the text needs only to contain the given
// part. The box is closed with Return, whichever key its last line names.
CScriptStep Box(const std::string& text, const std::string& whatToDo = "Press OK to continue.") {
  return {text,
          [text, whatToDo] {
            CQM_MessageBox* box = CModalScript::FrontBox();
            return box && box->GetTitle() == "Benching Error" &&
                   box->GetMessageText().find(text) != std::string::npos && box->GetWhatToDoText() == whatToDo;
          },
          [] { CModalScript::Key(VK_RETURN); }};
}
// Positions count from 0, so Softkey(5) presses F6. The result is a callable: it can be a step's
// action itself, or be run at once with a second pair of parentheses.
auto Softkey(int position) {
  return [position] { CModalScript::Key(static_cast<BYTE>(VK_F1 + position)); };
}

class PaverBenchingTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    GetLatestValueStore();
    // Removes what an earlier test may have published, so a test starts without a solution.
    ClearLatestValues();
    Keys().MachineType.SetValue(ePaver, nullptr);
    // Mast 1 is the left side. Units 1 show metres with three decimals, so 123.4567 appears as
    // 123.457.
    Keys().PaverMastSelected.SetValue(1, nullptr);
    Keys().UnitsDistance.SetValue(static_cast<EDistanceUnitsType>(1), nullptr);
    Keys().PaverLeftBenchPointHeight.SetValue(100.25, nullptr);
  }
  void TearDown() override {
    // Timers and queued messages are run out first, so that no late handler meets the deleted
    // value store below.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    ui::testing::PumpThroughChain();
    // A test may have installed a status text; the empty source keeps it from reaching the next
    // test.
    SetBenchStatusTextSource({});
    DeleteLatestValueStore();
    ClearLatestValues();
    CSetupDialogTest::TearDown();
  }
  int Run(std::vector<CScriptStep> steps) {
    // The script has to exist before the dialog opens, because ShowPaver3DBenching returns only
    // after the dialog has closed and the steps run in between.
    CModalScript script(std::move(steps));
    const int result = ShowPaver3DBenching();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ", steps run "
                                 << script.GetStepsRun() << ")";
    return result;
  }

  CDrivenTickClock m_clock;
  // Declared after m_clock because it is built on it, and so also destroyed before it.
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  CScriptedPaverSensorSet m_sensors;
  CPublishedMessages<CConfigurationChange> m_changes;
};

// Every failing bench result shows a message: 29 and 30/31 their own, any other (1, the
// time-out 4) a general one.
TEST(PaverBenchingText, EveryFailureHasAMessage) {
  struct Case {
    LONG result;
    UINT text;
  };
  for (const Case& c : {Case{29, 480}, Case{30, 20592}, Case{31, 20592}, Case{1, 4170}, Case{4, 4170}}) {
    // Only the text depends on the result; the title and the instruction are the same for every
    // case.
    const CBenchFailureText failure = BenchFailureText(c.result);
    EXPECT_EQ(failure.m_nTitle, 20568u) << c.result;
    EXPECT_EQ(failure.m_nText, c.text) << c.result;
    EXPECT_EQ(failure.m_nWhatToDo, 20509u) << c.result;
  }
}

TEST_F(PaverBenchingTest, BenchKeysHaveNoDefaultAndTheElevationItsRange) {
  // The default 1e308 stands for no value and lies far outside the range, so it cannot be mistaken
  // for an entered elevation.
  for (auto* key : {&Keys().PaverLeftBenchPointHeight, &Keys().PaverRightBenchPointHeight})
    ExpectKeyDefaultAndRange(*key, 1e308, -2000.0, 10000.0, 0.01);
  EXPECT_EQ(Keys().PaverLeft3DBenchOffset.GetDefault(), 1e308);
  EXPECT_EQ(Keys().PaverRight3DBenchOffset.GetDefault(), 1e308);
}

// The left side: the screed tip's elevation follows the solutions; without a solution younger
// than 500 ms the bench is refused; failed benches keep the dialog open with their message, and
// a good one closes it. The request carries the entered elevation in metres.
TEST_F(PaverBenchingTest, BenchesTheLeftSide) {
  // The key is pressed five times, but the first two presses are refused before anything is sent.
  // The three results therefore answer the third, fourth and fifth press.
  m_sensors.m_benchResults = {29, 4, 0};
  const int result = Run({OnBench([] {
                            EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Bench\nLeft");
                            EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                            Softkey(5)();
                          }),
                          Box("Not enough high quality positions to bench.", "Press Esc to cancel."), OnBench([this] {
                            PublishSolution(123.4567, 99);
                            ui::testing::PumpThroughChain();
                            // An age of exactly 500 ms is already too old. The solution is pumped
                            // through first, so that it has arrived before the clock moves.
                            m_clock.Advance(500);
                            Softkey(5)();
                          }),
                          Box("Not enough high quality positions to bench.", "Press Esc to cancel."), OnBench([] {
                            // The right tip's 99 differs from the left tip's value, so showing the
                            // wrong tip would fail the check below.
                            PublishSolution(123.4567, 99);
                            ui::testing::PumpThroughChain();
                            EXPECT_EQ(ControlText(Page(), 4105), "123.457");
                            EXPECT_EQ(ControlText(Page(), 1037), "100.250");
                            Shot("paver_bench_left");
                            Softkey(5)();
                          }),
                          Box("Too much screed movement during bench."), OnBench(Softkey(5)),
                          Box("The bench did not complete."), OnBench(Softkey(5))});
  EXPECT_EQ(result, IDOK);
  const auto benches = m_sensors.Benches();
  ASSERT_EQ(benches.size(), 3u);
  // The repeated benches carry the same side and elevation, so a failed bench leaves the entry as
  // it was.
  for (const auto& bench : benches) {
    EXPECT_EQ(bench.kind, 47);
    EXPECT_DOUBLE_EQ(bench.height, 100.25);
  }
}

// An empty elevation or one outside -2000 to 10000 m is refused with the range in the display
// unit (international feet here), and nothing is sent; the right side benches with 48.
TEST_F(PaverBenchingTest, ElevationRangeInDisplayUnits) {
  Keys().PaverMastSelected.SetValue(2, nullptr);
  Keys().UnitsDistance.SetValue(static_cast<EDistanceUnitsType>(2), nullptr);
  // Published before the dialog opens, and the clock stands still, so the refusals below come from
  // the elevation and not from missing positions.
  PublishSolution(1, 2);
  // Builds two steps for one refused entry: type it and press the bench key, then check the
  // message and close it.
  auto range = [](const char* typed) {
    return std::vector<CScriptStep>{
        OnBench([typed] {
          ::SetWindowText(::GetDlgItem(Page(), 1037), typed);
          Softkey(5)();
        }),
        {typed,
         [] {
           CQM_MessageBox* box = CModalScript::FrontBox();
           return box && box->GetMessageText().find("Screed tip elevation should be between -6561.680 and 32808.399") !=
                             std::string::npos;
         },
         [] { CModalScript::Key(VK_RETURN); }}};
  };
  std::vector<CScriptStep> steps = range("");
  // 32809 ft is 10000.18 m, just above the limit of 10000 m, which is shown as 10000 / 0.3048 =
  // 32808.399 ft.
  for (auto& step : range("32809")) steps.push_back(std::move(step));
  steps.push_back(OnBench([] {
    EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Bench\nRight");
    ::SetWindowText(::GetDlgItem(Page(), 1037), "328.084");
    Softkey(5)();
  }));
  EXPECT_EQ(Run(std::move(steps)), IDOK);
  const auto benches = m_sensors.Benches();
  // The two refused entries left no request; the accepted 328.084 ft went out as about 100 m.
  ASSERT_EQ(benches.size(), 1u);
  EXPECT_EQ(benches[0].kind, 48);
  EXPECT_NEAR(benches[0].height, 328.084 * 0.3048, 1e-9);
}

// On the right side the current elevation is the right screed tip's, in the display unit.
TEST_F(PaverBenchingTest, RightSideShowsTheRightScreedTipInFeet) {
  Keys().PaverMastSelected.SetValue(2, nullptr);
  Keys().UnitsDistance.SetValue(static_cast<EDistanceUnitsType>(2), nullptr);
  Run({OnBench([] {
    // 30.48 m / 0.3048 is 100 ft; the left tip's 1 m would show as 3.281.
    PublishSolution(1, 30.48);
    ui::testing::PumpThroughChain();
    EXPECT_EQ(ControlText(Page(), 4105), "100.000");
    EXPECT_EQ(ControlText(Page(), 4106), "ft");
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_TRUE(m_sensors.Benches().empty());
}

// A mast selection other than left or right offers neither an elevation nor a bench key.
TEST_F(PaverBenchingTest, NoSideNoBench) {
  Keys().PaverMastSelected.SetValue(3, nullptr);
  Run({OnBench([] {
    EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), 1037)));
    Shot("paver_bench_no_side");
    // The key without a caption is pressed all the same, and Return too, to show that neither
    // starts a bench. Escape then closes the dialog.
    Softkey(5)();
    CModalScript::Key(VK_RETURN);
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_TRUE(m_sensors.Benches().empty());
}

// The clear key is there only while the selected side has a bench offset; it announces change
// 74 and closes the dialog once "Clearing ..." has been shown for a second.
TEST_F(PaverBenchingTest, ClearBench) {
  Keys().PaverLeft3DBenchOffset.SetValue(0.012, nullptr);
  // 1e308 means no offset, so the second run, on the right side, must not offer the key.
  Keys().PaverRight3DBenchOffset.SetValue(1e308, nullptr);
  const int result = Run({OnBench([this] {
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Clear\nBench");
    Shot("paver_bench_clear");
    Softkey(0)();
    // Checked before the timers advance: the change goes out with the key press, not when the
    // dialog closes.
    EXPECT_EQ(m_changes.Count(), 1u);
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
  })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_changes.Count(), 1u);
  EXPECT_EQ(static_cast<int>(m_changes.Last()->GetEvent()), 74);
  Keys().PaverMastSelected.SetValue(2, nullptr);
  Run({OnBench([] {
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
    CModalScript::Key(VK_ESCAPE);
  })});
}

// A system that cannot bench says why (the main window's status text) and closes the dialog.
TEST_F(PaverBenchingTest, NotReadyCloses) {
  m_sensors.m_lReady = 1;
  SetBenchStatusTextSource([] { return std::string("No ZWJ data"); });
  // The message box is the only step, so the dialog has to close by itself once the box is gone.
  EXPECT_EQ(Run({Box("No ZWJ data", "Press Esc to cancel.")}), IDCANCEL);
}

}  // namespace
}  // namespace kavren::setup
