// The total-station measure-up: the static point and the centre of rotation on scripted
// readings (counts, spread, movement, time-out, swings counted from headings, reversals, the
// circle's fit), and the wizard on a scripted instrument: the pages in order with the bipod
// event, the results for left and right mounting, the compensator restart, and event 78.

#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "host/testing/ScreenReference.h"

namespace measureup {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Multiplying by this turns degrees into radians: 240 * kDeg is about 4.189.
constexpr double kDeg = kPi / 180.0;

// The defaults stand for a live reading of a tracked target. Status and state are set apart
// because the code under test judges them apart: a static point fails on the status, while the
// swing page and the compensator restart go by the state.
CQYJSensorData Reading(const C3DCoord& target, int status = 0, int state = 12) {
  CQYJSensorData reading;
  reading.SetStatus(status);
  reading.m_nStatusCode = state;
  reading.m_target = target;
  return reading;
}

// A target on a circle of 3 m about (100, 200, 50), at the given heading (clockwise from +y).
C3DCoord OnCircle(double heading) {
  // Heading 0 gives (100, 203, 50) and 90 degrees gives (103, 200, 50.01). The sine term in z
  // tilts the circle's plane by 1 cm over its 3 m radius, so the fit has to work in three
  // dimensions, while the centre stays at (100, 200, 50).
  return {100 + 3 * std::sin(heading), 200 + 3 * std::cos(heading), 50 + 0.01 * std::sin(heading)};
}

// Entries are driven here without any window. Time moves only when a test advances m_clock, so the
// time-out can be hit exactly.
class QYJEntryTest : public ::testing::Test {
 protected:
  CMachineTestRegistry m_registry{25};
  CDrivenTickClock m_clock;
};

// Both halves feed readings by hand: the first runs entries to completion, the second provokes
// each failure in turn on one entry that is Reset in between.
TEST_F(QYJEntryTest, StaticPointCompletesOnItsCountFailsOnMovementStatusOrTimeOut) {
  // Steady readings complete after the minimum count; noisy ones (spread above the variance
  // limit but within the movement limit) need a quarter more.
  struct Case {
    const char* name;
    // The sign changes with every reading, starting on the minus side, so 0.25 gives x = 0.75,
    // 1.25, 0.75 and so on. Neighbours are 0.5 m apart, which is why the noisy case needs its
    // movement limit raised to 1 m.
    double jitter;  // alternating +- along x, metres
    double maximumMovement;
    int completesAfter;
  };
  // A quarter on top of 30 readings is 37.5, so the 38th is the first that satisfies the noisy
  // case.
  for (const Case& c : {Case{"steady", 0.0, 0.02, 30}, Case{"noisy", 0.25, 1.0, 38}}) {
    // Written before the entry is built, because the entry holds its movement limit as a member.
    WriteDouble(ESection::eDimensions, regid::Dimensions::QYJMachineMeasurementSingleMaxMovement, c.maximumMovement,
                eLogNever);
    CSingleQYJMeasureUpEntry entry("Boom Pin", "text", true, true);
    EXPECT_EQ(entry.GetExpectedSeconds(), 4);
    int percent = 0, result = 0, count = 0;
    std::string failure, status, action;
    // The cap of 100 ends the loop when an entry never completes; the count check below then
    // reports it.
    while (result != C3DMeasureUpEntry::eComplete && count < 100) {
      const CQYJSensorData reading = Reading({1 + (count % 2 ? c.jitter : -c.jitter), 2, 3});
      result = entry.ProcessQYJReading(&reading, &percent, &failure, &status, &action);
      ++count;
      if (result != C3DMeasureUpEntry::eComplete) {
        EXPECT_EQ(result, C3DMeasureUpEntry::eInProgress) << c.name;
      }
      // At 50 ms a reading, even 38 readings take under 2 s, so the 4 s time-out plays no part in
      // these cases.
      m_clock.Advance(50);
    }
    EXPECT_EQ(count, c.completesAfter) << c.name;
    EXPECT_GE(percent, 100) << c.name;
    // The noisy case ends on an even count, 19 readings on either side, so the offsets cancel and
    // the mean is 1.0.
    EXPECT_NEAR(entry.GetResult().x, 1.0, 0.01) << c.name;
  }
  // The noisy case left 1 m in the registry. With that limit the movement of about 2 cm tried
  // further down would pass unnoticed.
  WriteDouble(ESection::eDimensions, regid::Dimensions::QYJMachineMeasurementSingleMaxMovement, 0.02, eLogNever);

  CSingleQYJMeasureUpEntry entry("Boom Pin", "text", false, false);
  int percent = 0;
  // The marker text shows whether the entry writes a failure text of its own; on a bad status it
  // must leave the caller's text alone.
  std::string failure = "unset", status, action;
  // The state is still 12 here, so only the non-zero status can cause the failure.
  const CQYJSensorData bad = Reading({1, 2, 3}, 4);
  EXPECT_EQ(entry.ProcessQYJReading(&bad, &percent, &failure, &status, &action), C3DMeasureUpEntry::eFailed)
      << "one reading with a non-zero status fails at once";
  EXPECT_EQ(failure, "unset") << "the caller's not-tracking text stays";

  entry.Reset();
  // Each axis moves 0.015 m, which is below the 0.02 m limit, but the distance in space is about
  // 0.0212 m. A check of one axis at a time would miss it.
  const CQYJSensorData first = Reading({1, 2, 3}), moved = Reading({1.015, 2, 3.015});
  EXPECT_EQ(entry.ProcessQYJReading(&first, &percent, &failure, &status, &action), C3DMeasureUpEntry::eInProgress);
  EXPECT_EQ(entry.ProcessQYJReading(&moved, &percent, &failure, &status, &action), C3DMeasureUpEntry::eFailed);
  EXPECT_EQ(failure, "Too much ZWJ target movement during measurement.");

  entry.Reset();
  // The four readings fall at 0, 1, 2 and 3 s, and the clock moves after each one, so the fifth
  // arrives at exactly 4 s and must already fail. Five readings are also far below the minimum of
  // 30, so completion cannot come first.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entry.ProcessQYJReading(&first, &percent, &failure, &status, &action), C3DMeasureUpEntry::eInProgress);
    m_clock.Advance(1000);
  }
  EXPECT_EQ(entry.ProcessQYJReading(&first, &percent, &failure, &status, &action), C3DMeasureUpEntry::eFailed)
      << "timed out after 4 s";
}

// Feeds the entry a swing from `from` to `to` (radians) in steps of 0.02 rad (6 cm apart);
// stops at the first result that is not "in progress".
int Swing(CCORQYJMeasureUpEntry& entry, double from, double to, int* maxPercent, std::string* failure,
          std::string* status, double noise = 0) {
  // The sign follows the direction of the swing, so the same loop runs headings up or down.
  const double step = (to > from ? 1 : -1) * 0.02;
  int result = C3DMeasureUpEntry::eInProgress, i = 0;
  // The last heading can fall short of `to` by less than one step. From 0 to 240 degrees (4.189
  // rad) the loop gives 210 readings and ends at 4.18 rad, about 239.5 degrees, still well past
  // the required 230.
  for (double h = from; (step > 0 ? h <= to : h >= to); h += step, ++i) {
    C3DCoord p = OnCircle(h);
    // Noise across the circle: the radius a little out and in by turns.
    const double scale = 1 + (i % 2 ? noise : -noise) / 3;
    // Scaling about the centre changes the radius and keeps the heading, so noise disturbs the fit
    // but not the swing counting. A noise of 0.01 gives radii of 2.99 and 3.01 m by turns.
    p = C3DCoord{100, 200, 50} + (p - C3DCoord{100, 200, 50}) * scale;
    const CQYJSensorData reading = Reading(p);
    // Fresh for each reading; the caller gets the highest value seen, so a brief early 100 would
    // not be lost.
    int percent = 0;
    std::string action;
    result = entry.ProcessQYJReading(&reading, &percent, failure, status, &action);
    *maxPercent = std::max(*maxPercent, percent);
    // A completing or failing reading ends the swing, and the headings after it are not fed.
    if (result != C3DMeasureUpEntry::eInProgress) break;
  }
  return result;
}

// One entry is carried through all the swings without a Reset, so each step below builds on the
// direction, arc and count left by the step before.
TEST_F(QYJEntryTest, CentreOfRotationCountsFourSwingsBackAndForthAndFitsTheCentre) {
  CCORQYJMeasureUpEntry entry("Center of Rotation Measurements", "rotate by at least %1 degrees %2 times");
  EXPECT_EQ(entry.GetText(), "rotate by at least 230 degrees 4 times");
  int maxPercent = 0;
  std::string failure, status;

  // Points closer than the add threshold are not added; no fitting before the 16th point.
  for (int i = 0; i < 5; ++i) {
    // 0.001 rad on a 3 m radius is 3 mm, so even the fifth reading lies only 12 mm from the first,
    // and the first stays the only stored point.
    const CQYJSensorData reading = Reading(OnCircle(0.001 * i));
    int percent = 0;
    std::string action;
    EXPECT_EQ(entry.ProcessQYJReading(&reading, &percent, &failure, &status, &action), C3DMeasureUpEntry::eInProgress);
  }
  EXPECT_EQ(entry.GetPointCount(), 1u);
  // The line names the swing under way, one more than the swings completed.
  EXPECT_EQ(status, "Rotation 1 of 4");

  // A reversal of less than the minimum arc keeps the direction.
  ASSERT_EQ(Swing(entry, 0, 100 * kDeg, &maxPercent, &failure, &status), C3DMeasureUpEntry::eInProgress);
  // True stands for growing headings, which is clockwise.
  EXPECT_TRUE(entry.GetDirection());
  // Fifteen degrees back is too little to count as a reversal.
  ASSERT_EQ(Swing(entry, 100 * kDeg, 85 * kDeg, &maxPercent, &failure, &status), C3DMeasureUpEntry::eInProgress);
  EXPECT_TRUE(entry.GetDirection());
  EXPECT_EQ(entry.GetSwingsCompleted(), 0);
  // This stretch covers only 155 degrees. It completes a swing only because the arc still counts
  // from heading 0; had the short reversal restarted it, the 230 degrees would not be reached.
  ASSERT_EQ(Swing(entry, 85 * kDeg, 240 * kDeg, &maxPercent, &failure, &status), C3DMeasureUpEntry::eInProgress);
  EXPECT_EQ(entry.GetSwingsCompleted(), 1);
  EXPECT_EQ(status, "Rotation 2 of 4");
  // Back, forth and back again: a swing each.
  ASSERT_EQ(Swing(entry, 240 * kDeg, 0, &maxPercent, &failure, &status), C3DMeasureUpEntry::eInProgress);
  EXPECT_FALSE(entry.GetDirection());
  EXPECT_EQ(entry.GetSwingsCompleted(), 2);
  ASSERT_EQ(Swing(entry, 0, 240 * kDeg, &maxPercent, &failure, &status), C3DMeasureUpEntry::eInProgress);
  EXPECT_EQ(entry.GetSwingsCompleted(), 3);
  EXPECT_LT(maxPercent, 100) << "not before the fourth swing";
  // The fourth swing both meets the required count and passes the circle fit, so the result turns
  // to complete within this sweep.
  ASSERT_EQ(Swing(entry, 240 * kDeg, 0, &maxPercent, &failure, &status), C3DMeasureUpEntry::eComplete);
  EXPECT_EQ(entry.GetSwingsCompleted(), 4);
  const C3DCoord centre = entry.GetResult();
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 200, 1e-3);
  // The height gets a wider tolerance than x and y: 1 cm, the same size as the tilt of the circle.
  EXPECT_NEAR(centre.z, 50, 1e-2);

  // Tracking lost waits with its message; a reading of states 1 to 7 fails.
  CQYJSensorData lost = Reading({}, 4, 10);
  int percent = 0;
  std::string action;
  // A static point would fail on this status at once. The swing page keeps waiting in state 10, so
  // a short loss of the target does not throw away the swings.
  EXPECT_EQ(entry.ProcessQYJReading(&lost, &percent, &failure, &status, &action), C3DMeasureUpEntry::eInProgress);
  EXPECT_EQ(action, "Tracking Lost");
  // The status stays 4 and only the state changes, so the state alone turns waiting into failure.
  lost.m_nStatusCode = 3;
  EXPECT_EQ(entry.ProcessQYJReading(&lost, &percent, &failure, &status, &action), C3DMeasureUpEntry::eFailed);

  // An unsteady circle fails its fit after the swings.
  WriteDouble(ESection::eDimensions, regid::Dimensions::QYJMachineMeasurementSingleRotationRMSTolerance_20081118, 0.001,
              eLogNever);
  // Built after the tolerance is written. Its readings lie about 1 cm off the circle, ten times
  // the 1 mm now allowed.
  CCORQYJMeasureUpEntry noisy("Center of Rotation Measurements", "%1 %2");
  maxPercent = 0;
  int result = C3DMeasureUpEntry::eInProgress;
  // Odd sweeps run back from 240 degrees, as the machine would swing; the loop ends early once the
  // entry gives a final result.
  for (int sweep = 0; sweep < 4 && result == C3DMeasureUpEntry::eInProgress; ++sweep)
    result = sweep % 2 ? Swing(noisy, 240 * kDeg, 0, &maxPercent, &failure, &status, 0.01)
                       : Swing(noisy, 0, 240 * kDeg, &maxPercent, &failure, &status, 0.01);
  EXPECT_EQ(result, C3DMeasureUpEntry::eFailed);
  EXPECT_EQ(failure, "Center of rotation measurement error too high. Ensure the machine is on stable ground.");
}

// The wizard on a scripted instrument.
class QYJWizardTest : public ::testing::Test {
 protected:
  QYJWizardTest() {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, 0);
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    // These two angles must come out again as the stored pitch and roll.
    diagnostics->Set(CPitchRollSensorData(44, 0.02, -0.01, 0, eSensorDataValid, 0));
    SetDiagnostics(diagnostics);
    // The function captures this fixture, so the destructor has to take it out again before
    // m_beeps is gone.
    SetMeasureUpBeep([this](int pattern) { m_beeps.push_back(pattern); });
  }
  ~QYJWizardTest() override {
    SetMeasureUpBeep(nullptr);
    // The latest-message record outlives the fixture; left filled, it would hand these angles to
    // the next test.
    KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::GetRecord() = {};
  }
  void SetDiagnostics(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
    auto& record = KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::GetRecord();
    record.m_pMessage = std::move(diagnostics);
    // Stamped with the driven clock, so the message's age is measured on the same time line as the
    // rest of the test.
    record.m_dwTick = m_clock.Now();
  }
  static CSingle3DHexQYJMeasureUpWizard* Front() { return CModalScript::FrontPage<CSingle3DHexQYJMeasureUpWizard>(); }
  static CScriptStep OnPage(size_t index, std::function<void()> act) {
    return {"page " + std::to_string(index),
            [index] {
              // The order matters: Front() is null while another dialog is in front, and the first
              // test stops the rest from using it. The progress check keeps a key press from
              // reaching the page while a measurement is still running.
              return Front() && Front()->GetCurrentIndex() == index && !CProgress::GetCurrent() &&
                     ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd);
            },
            std::move(act)};
  }
  static CScriptStep Measuring(const char* name, std::function<void()> act) {
    return {name, [] { return CProgress::GetCurrent() && CModalScript::FrontPage<CProgress>(); }, std::move(act)};
  }
  // The wizard itself: while its progress runs the progress dialog is the front page.
  static CSingle3DHexQYJMeasureUpWizard*& Wizard() {
    // Run sets this for the lifetime of its local wizard. Steps need it while measuring, when
    // Front() cannot find the wizard behind the progress dialog.
    static CSingle3DHexQYJMeasureUpWizard* wizard = nullptr;
    return wizard;
  }
  // Goes straight into the reading path, without the message bus. Valid only inside Run, as the
  // pointer is null otherwise.
  static void Feed(const CQYJSensorData& reading) { Wizard()->ProcessReading(&reading); }
  static void FeedStatic(const C3DCoord& target) {
    // Thirty steady readings are just enough to complete a static point. The loop also watches the
    // progress dialog, so no reading reaches the wizard after the measurement has ended.
    for (int i = 0; i < 30 && CProgress::GetCurrent(); ++i) Feed(Reading(target));
  }
  static void FeedSwings() {
    // Each sweep has 121 readings 2 degrees apart, about 10 cm along the circle, covering 240
    // degrees; odd sweeps count down, so the heading turns round without a jump.
    for (int sweep = 0; sweep < 4 && CProgress::GetCurrent(); ++sweep)
      for (int i = 0; i <= 120 && CProgress::GetCurrent(); ++i)
        Feed(Reading(OnCircle((sweep % 2 ? 120 - i : i) * 2 * kDeg)));
  }
  // Gives the parameters in the order of publishing, so a test can check on and off as a sequence.
  std::vector<unsigned> Events(int kind) const {
    std::vector<unsigned> values;
    for (const CUIEvent& event : m_events.Messages())
      if (event.GetEvent() == static_cast<ESimpleUIEvent>(kind)) values.push_back(event.GetParam());
    return values;
  }
  size_t Changes() const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(1)) ++count;
    return count;
  }
  static C3DCoord Coord(const CRegEntryID& id) { return ReadCoord(ESection::eDimensions, id); }
  // The whole wizard with steady readings; the pole 2 m high.
  std::vector<CScriptStep> WholeRun() {
    return {
        OnPage(0,
               [] {
                 // State 12 with status 4 is enough for the next page to start measuring. The
                 // refusal test sends the same status with state 11 and gets the warning instead.
                 Feed(Reading({}, 4, 12));
                 CModalScript::Key(VK_RETURN);
               }),
        OnPage(1, [] { CModalScript::Key(VK_RETURN); }),
        Measuring("tooth",
                  [] {
                    // Each point has its own coordinates, so results stored under the wrong name
                    // would show.
                    FeedStatic({10, 20, 5});
                  }),
        OnPage(2, [] { CModalScript::Key(VK_RETURN); }),
        Measuring("boom pin",
                  [] {
                    FeedStatic({11, 21, 6});
                  }),
        OnPage(3, [] { CModalScript::Key(VK_RETURN); }),
        Measuring("mast",
                  [] {
                    FeedStatic({12, 22, 7});
                  }),
        OnPage(4, [] { CModalScript::Key(VK_RETURN); }),
        Measuring("swings", [] { FeedSwings(); }),
        OnPage(5, [] { CModalScript::Key(VK_RETURN); }),
    };
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // Stored before the wizard is built, so that the bipod pages find a known height.
    WriteStoreDouble(C3DMeasureUpWizard::kPoleHeightKey, 2.0);
    // The script has to exist before DoModal, which does not return until the wizard closes; the
    // steps run inside it.
    CModalScript script(std::move(steps));
    CSingle3DHexQYJMeasureUpWizard wizard(m_screen.GetWindow());
    Wizard() = &wizard;
    const INT_PTR result = wizard.DoModal();
    // The wizard is a local and dies when Run returns, so the pointer must not outlive it.
    Wizard() = nullptr;
    // An empty name means no step waited in vain, and IsDone also catches a wizard that closed
    // before the script was through.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  CDrivenTickClock m_clock;
  // Built from m_clock, so it must be declared after it.
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CChange> m_changes;
  std::vector<int> m_beeps;
};

TEST_F(QYJWizardTest, MeasuresEveryPointAndStoresTheLeftSideClearingTheRightDefaults) {
  namespace D = regid::Dimensions;
  // 1 mounts the mast on the left and 2 on the right; this selects the side the results are
  // written to.
  m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 1);
  m_registry.Set(ESection::eDimensions, D::LeftMeasureupDefault, true);
  m_registry.Set(ESection::eDimensions, D::RightMeasureupDefault, true);
  EXPECT_EQ(Run(WholeRun()), IDOK);
  // The bipod points are stored reduced by the pole and the offset from the mast top to the
  // target. The tooth's measured height of 5 becomes 3 minus that offset.
  const double reduction = 2.0 + GetMastTopToTargetOffset();
  EXPECT_FALSE(ReadBool(ESection::eDimensions, D::LeftMeasureupDefault));
  EXPECT_EQ(Coord(D::LeftMeasureupBucketTipCentre), (C3DCoord{10, 20, 5 - reduction}));
  EXPECT_EQ(Coord(D::LeftMeasureupBoomPivotRHS), (C3DCoord{11, 21, 6 - reduction}));
  EXPECT_EQ(Coord(D::LeftMeasureupMast), (C3DCoord{12, 22, 7})) << "no pole on the mast";
  EXPECT_NEAR(Coord(D::LeftMeasureupCentreOfRotation).x, 100, 1e-3);
  EXPECT_NEAR(Coord(D::LeftMeasureupCentreOfRotation).y, 200, 1e-3);
  EXPECT_EQ(Coord(D::LeftMeasureupMastOffset), (C3DCoord{0, 0, 0}));
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, D::LeftMeasureupPitch), 0.02, 1e-12);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, D::LeftMeasureupRoll), -0.01, 1e-12);
  // The right side's defaults no longer fit the machine.
  EXPECT_FALSE(ReadBool(ESection::eDimensions, D::RightMeasureupDefault));
  EXPECT_TRUE(IsCoordInvalid(Coord(D::RightMeasureupMast)));
  EXPECT_TRUE(IsCoordInvalid(Coord(D::RightMeasureupCentreOfRotation)));
  EXPECT_EQ(Changes(), 1u);
  // The bipod on the tooth and boom pin pages, on and off; the wizard open and closed.
  EXPECT_EQ(Events(CSingleQYJMeasureUpEntry::kBipodEvent), (std::vector<unsigned>{1, 0, 1, 0}));
  EXPECT_EQ(Events(78), (std::vector<unsigned>{1, 0}));
  // One beep for each completed swing.
  EXPECT_EQ(m_beeps, (std::vector<int>{22, 22, 22, 22}));
}

TEST_F(QYJWizardTest, RightMountingWritesTheRightSideOnly) {
  namespace D = regid::Dimensions;
  m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 2);
  // With the flag clear, the left side counts as measured and must survive. In the test above the
  // other side still held defaults and was emptied.
  m_registry.Set(ESection::eDimensions, D::LeftMeasureupDefault, false);
  // Read before the run, so the check compares with whatever the test registry holds.
  const C3DCoord leftMast = Coord(D::LeftMeasureupMast);
  EXPECT_EQ(Run(WholeRun()), IDOK);
  EXPECT_EQ(Coord(D::RightMeasureupMast), (C3DCoord{12, 22, 7}));
  EXPECT_EQ(Coord(D::LeftMeasureupMast), leftMast) << "a measured left side stays";
}

TEST_F(QYJWizardTest, RefusesWithoutTrackingOrBodyAnglesRestartsOnCompensatorAndEscWritesNothing) {
  namespace D = regid::Dimensions;
  m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 1);
  const C3DCoord leftMast = Coord(D::LeftMeasureupMast);
  const INT_PTR result = Run({
      OnPage(0,
             [this] {
               // Empty diagnostics carry no body angles, so OK on the first page brings the error
               // box and the wizard stays where it is.
               SetDiagnostics(std::make_shared<CCANSensorDiagnostics>());
               CModalScript::Key(VK_RETURN);
             }),
      BoxTitled("Pitch Sensor Error"),
      OnPage(0,
             [this] {
               auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
               diagnostics->Set(CPitchRollSensorData(44, 0.02, -0.01, 0, eSensorDataValid, 0));
               SetDiagnostics(diagnostics);
               CModalScript::Key(VK_RETURN);
             }),
      OnPage(1,
             [] {
               Feed(Reading({}, 4, 11));  // searching
               CModalScript::Key(VK_RETURN);
             }),
      BoxTitled("Warning",
                [] {
                  EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), kQYJNotTrackingText);
                  CModalScript::Key(VK_RETURN);
                }),
      OnPage(1,
             [] {
               // A reading in state 12 replaces the searching one, and the same key now starts the
               // measurement.
               Feed(Reading({}, 0, 12));
               CModalScript::Key(VK_RETURN);
             }),
      Measuring("tooth",
                [] {
                  Feed(Reading({10, 20, 5}));
                  // Status and target are as good as in the reading before; state 8 alone stops
                  // the measurement and sends the wizard back to its first page.
                  Feed(Reading({10, 20, 5}, 0, 8));
                }),
      BoxTitled("Warning",
                [] {
                  EXPECT_EQ(
                      CModalScript::FrontBox()->GetMessageText(),
                      "Instrument is out of level. Level ZWJ and check instrument setup. The measurements will be "
                      "restarted.");
                  CModalScript::Key(VK_RETURN);
                }),
      OnPage(0, [] { CModalScript::Key(VK_ESCAPE); }),
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Coord(D::LeftMeasureupMast), leftMast);
  EXPECT_EQ(Changes(), 0u);
  // The restart leaves the tooth page, which must withdraw the bipod announcement even though the
  // point was never completed.
  EXPECT_EQ(Events(CSingleQYJMeasureUpEntry::kBipodEvent), (std::vector<unsigned>{1, 0}));
  EXPECT_EQ(Events(78), (std::vector<unsigned>{1, 0}));
  EXPECT_TRUE(m_registry.Log().Contains("Hex Measureup: Compensator out of range"));
}

TEST_F(QYJWizardTest, BipodPageScreen) {
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, 1);
  Run({
      OnPage(0,
             [] {
               Feed(Reading({}, 0, 12));
               CModalScript::Key(VK_RETURN);
             }),
      OnPage(1,
             [] {
               // Draws the page before the comparison, so the picture does not depend on paint
               // messages still waiting.
               CModalScript::Paint();
               host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                      "/dialogs/measureup/qyj_bipod_page.png");
               // Unlike Escape on the first page in the test above, Escape here brings up a box,
               // which the last step answers.
               CModalScript::Key(VK_ESCAPE);
             }),
      BoxTitled(" "),
  });
}

}  // namespace
}  // namespace measureup
