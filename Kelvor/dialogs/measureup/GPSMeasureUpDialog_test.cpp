// The GNSS measure-up: the static entries' clocks (only accepted readings count, the wrong mode
// and an out-of-geoid reading), the half turns of the centre of rotation, and the wizards on
// scripted receivers: request 1 set and put back, the progress texts from the receiver figures,
// the mode resend, and the results stored for one and for two receivers.

#include "Kelvor/dialogs/measureup/GPSMeasureUpDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/AntennaPositionDetails.h"
#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/handlers/GNSSMeasureUpRequest.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "host/testing/ScreenReference.h"

namespace measureup {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr double kDeg = kPi / 180.0;

// Builds one reading as both antennas report it. Left at its defaults, the second antenna has type
// 0, eNoPosition, so a one-receiver test can omit it; a two-receiver test has to pass its
// position, type and mode.
CAntennaPositionDetails Details(const C3DCoord& first, int type, bool staticMode, const C3DCoord& second = {},
                                int secondType = 0, bool secondStatic = false) {
  CGPSPositionData a(1, 0, 0), b(2, 0, 0);
  a.m_position = first;
  a.m_nQuality = type;
  a.m_bPositionFlag = staticMode;
  // The estimates are in millimetres, so 10 stays well below the 0.05 m limit of the single entry.
  // Readings from this helper are therefore refused for their type or mode, and a test of the
  // limit itself overwrites the precision figures.
  a.m_wErrorEstimate1 = a.m_wErrorEstimate2 = 10;  // 1 cm
  b.m_position = second;
  b.m_nQuality = secondType;
  b.m_bPositionFlag = secondStatic;
  return CAntennaPositionDetails(a, b, 1.0);
}

// Feeds the entries directly, with no wizard, window or progress dialog. Time moves only when a
// test advances m_clock, so the percent and the completion of a page follow exactly from the steps
// taken.
class GPSEntryTest : public ::testing::Test {
 protected:
  CMachineTestRegistry m_registry{25};
  CDrivenTickClock m_clock;
};

// Runs one sequence through a single and a dual entry to show where they differ. Expected results
// are 2 for a reading that counts, 4 for the wrong mode and 3 for a position that is refused.
TEST_F(GPSEntryTest, StaticClocksCountOnlyAcceptedReadings) {
  CSingleGPSMeasureUpEntry single("Boom Pin", "text", 0, 8, 1);
  CDualGPSMeasureUpEntry dual("Normal Position", "text", 0, 2, 1);
  struct Step {
    CAntennaPositionDetails reading;
    int singleResult, dualResult;
  };
  // The two points differ by (3, 4, 0), so the baseline expected at the end cannot be confused
  // with either antenna's own position.
  const C3DCoord p{1, 2, 3}, q{4, 6, 3};
  // Thirty seconds of fixed static readings a second apart, a few bad ones, then more.
  std::vector<Step> steps;
  // Readings 0 to 30 are 31 readings but only 30 seconds, because the first one merely starts the
  // clock.
  for (int i = 0; i <= 30; ++i) steps.push_back({Details(p, 6, true, q, 6, true), 2, 2});
  steps.push_back({Details(p, 6, false, q, 6, true), 4, 4});  // still kinematic
  steps.push_back({Details(p, 9, true, q, 6, true), 3, 3});   // out of geoid range
  // The single entry looks at the first antenna alone and goes on counting, while the dual entry
  // needs both fixed. This one reading puts the dual clock a second behind for the rest of the
  // test.
  steps.push_back({Details(p, 6, true, q, 5, true), 2, 3});   // the second antenna floats
  // With these 28 the single entry has accepted 31 + 1 + 28 = 60 readings, or 59 seconds, and the
  // dual entry 59 readings, or 58 seconds. Both are still in progress when the loop ends; one
  // reading more or less here would break the expectations that follow.
  for (int i = 0; i < 28; ++i) steps.push_back({Details(p, 6, true, q, 6, true), 2, 2});
  int percent = 0, last = 0;
  std::string failure, action;
  for (size_t i = 0; i < steps.size(); ++i) {
    // Both entries see the reading at the same tick, so the clock may advance only after the
    // second call.
    const int s = single.ProcessGNSSObservation(steps[i].reading, &percent, &failure, &action);
    const int d = dual.ProcessGNSSObservation(steps[i].reading, &percent, &failure, &action);
    EXPECT_EQ(s, steps[i].singleResult) << i;
    EXPECT_EQ(d, steps[i].dualResult) << i;
    m_clock.Advance(1000);
    last = s;
  }
  EXPECT_EQ(last, C3DMeasureUpEntry::eInProgress);
  // This is the 61st accepted reading of the single entry, which makes 60 one-second steps and
  // fills its one-minute page.
  EXPECT_EQ(single.ProcessGNSSObservation(Details(p, 6, true, q, 6, true), &percent, &failure, &action),
            C3DMeasureUpEntry::eComplete)
      << "a minute of accepted readings: the bad readings' seconds do not count";
  EXPECT_EQ(single.GetResult(), p);
  EXPECT_EQ(dual.ProcessGNSSObservation(Details(p, 6, true, q, 6, true), &percent, &failure, &action),
            C3DMeasureUpEntry::eInProgress)
      << "the dual clock stood while the second antenna floated";
  m_clock.Advance(1000);
  // The dual entry reaches its own 61st accepted reading one second later than the single one.
  EXPECT_EQ(dual.ProcessGNSSObservation(Details(p, 6, true, q, 6, true), &percent, &failure, &action),
            C3DMeasureUpEntry::eComplete);
  EXPECT_EQ(dual.GetResult(), (C3DCoord{3, 4, 0})) << "the baseline";

  // Usable is a weaker test than accepted: type 5 passes here although it is not RTK fixed,
  // whereas type 9 and, for two receivers, a second antenna without a position do not.
  EXPECT_FALSE(single.IsGNSSObservationUsable(Details(p, 9, true))) << "out of geoid range";
  EXPECT_TRUE(single.IsGNSSObservationUsable(Details(p, 5, true)));
  EXPECT_FALSE(dual.IsGNSSObservationUsable(Details(p, 6, true, q, 0)));
}

// Drives the swing entry round a known circle, so that the number of half turns, the rotation
// named in the action text and the fitted centre can all be checked against exact values.
TEST_F(GPSEntryTest, CentreOfRotationNeedsItsHalfTurnsAndShowsWhichRotation) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  ASSERT_NE(key, nullptr);
  // The setting counts full turns and the entry counts half turns, so 2 becomes 4 below. It has to
  // be written before the entry is built, since the page text already contains the number.
  key->SetLong(regid::Dimensions::GPSMachineMeasurementSingleRotationNumber, 2, eLogNever);
  CCORGPSMeasureUpEntry entry("Center of Rotation Measurements", "rotate %1 times", 3);
  EXPECT_EQ(entry.GetHalfTurnsRequired(), 4);
  EXPECT_EQ(entry.GetText(), "rotate 2 times");
  int percent = 0, maxPercent = 0, result = C3DMeasureUpEntry::eInProgress;
  std::string failure, action;
  // The mode rule is the reverse of the static pages': this entry needs a kinematic receiver, so a
  // fixed reading in static mode gives 4, the wrong mode.
  EXPECT_EQ(entry.ProcessGNSSObservation(Details({103, 200, 50}, 6, true), &percent, &failure, &action), 4)
      << "a static receiver is in the wrong mode";
  // Holds each action text once, in the order of appearance, since a text is added only when it
  // differs from the last.
  std::vector<std::string> seen;
  // One way round and on: 4 half turns after a little more than 720 degrees.
  for (int i = 0; i < 800 && result == C3DMeasureUpEntry::eInProgress; ++i) {
    // One degree a step, clockwise from north, which is why x takes the sine and y the cosine. The
    // circle has a radius of 3 about (100, 200). The limit of 800 steps leaves room beyond the 720
    // degrees required and still ends the loop if the entry never completes.
    const double h = i * kDeg;
    result = entry.ProcessGNSSObservation(Details({100 + 3 * std::sin(h), 200 + 3 * std::cos(h), 50}, 6, false),
                                          &percent, &failure, &action);
    maxPercent = std::max(maxPercent, percent);
    // The reading that completes the page is left out, so only texts shown while measuring are
    // compared.
    if (result == C3DMeasureUpEntry::eInProgress && (seen.empty() || seen.back() != action)) seen.push_back(action);
  }
  EXPECT_EQ(result, C3DMeasureUpEntry::eComplete);
  // Two half turns make one rotation: the text names rotation 1 for the first pair and rotation 2
  // for the second.
  EXPECT_EQ(seen, (std::vector<std::string>{"Rotation 1 of 2", "Rotation 2 of 2"}));
  EXPECT_EQ(entry.GetHalfTurns(), 4);
  EXPECT_NEAR(entry.GetResult().x, 100, 1e-6);
  EXPECT_NEAR(entry.GetResult().y, 200, 1e-6);
  // Type 4 is not RTK fixed. The result is a failure, but the text stays empty, and it is the text
  // that would be shown to the operator.
  EXPECT_EQ(entry.ProcessGNSSObservation(Details({1, 2, 3}, 4, false), &percent, &failure, &action),
            C3DMeasureUpEntry::eFailed);
  EXPECT_EQ(failure, "") << "a poor reading fails without a box";
}

// The clock's percent of the page's minutes, the precision limit (figures in millimetres) taken
// inclusively, the pages' measuring texts, and the roll from half a turn of the baseline.
TEST_F(GPSEntryTest, PercentPrecisionTextsAndRoll) {
  CSingleGPSMeasureUpEntry single("Boom Pin", "text", 0, 8, 5);
  EXPECT_EQ(single.GetMeasuringText(), "GPS measurements are being taken. This will take approximately 5 minutes.");
  // Makes a fixed static reading whose two first-antenna precision figures are set directly,
  // replacing what the helper's estimates gave, so that the limit can be met to the millimetre.
  const auto precise = [](int millimetres) {
    CAntennaPositionDetails reading = Details({1, 2, 3}, 6, true);
    reading.m_anFirstPrecision[0] = reading.m_anFirstPrecision[1] = static_cast<int16_t>(millimetres);
    return reading;
  };
  int percent = 0;
  std::string failure, action;
  EXPECT_EQ(single.ProcessGNSSObservation(precise(50), &percent, &failure, &action), C3DMeasureUpEntry::eInProgress);
  // 60000 ms of a five-minute page is 60 / 300, or 20 percent. Both readings at 50 mm are
  // accepted, so the whole step counts.
  m_clock.Advance(60000);
  EXPECT_EQ(single.ProcessGNSSObservation(precise(50), &percent, &failure, &action), C3DMeasureUpEntry::eInProgress);
  EXPECT_EQ(percent, 20) << "one minute of five";
  EXPECT_EQ(single.ProcessGNSSObservation(precise(51), &percent, &failure, &action), C3DMeasureUpEntry::eFailed)
      << "beyond the 0.05 m limit";

  // No rotation count has been written in this test, so the entry falls back to its default.
  CCORGPSMeasureUpEntry centre("Center of Rotation Measurements", "%1", 3);  // four full turns by default
  EXPECT_EQ(centre.GetMeasuringText(),
            "Center of Rotation measurements are being taken.\n\nRotate the machine 360 degrees 4 times.");

  // d = N - R = (2, 0, +-0.2): the roll is the angle of d above the plane, signed by d.z.
  EXPECT_NEAR(RollFromHalfTurn({1, 0, 0.1}, {-1, 0, -0.1}), std::atan(0.1), 1e-12);
  // Here d is (2, 0, -0.2), with 0.2 / 2 = 0.1 as the tangent. Swapping the normal and the rotated
  // baseline would flip the sign in this way, so the order of the arguments matters.
  EXPECT_NEAR(RollFromHalfTurn({1, 0, -0.1}, {-1, 0, 0.1}), -std::atan(0.1), 1e-12);
}

// The number of full turns is taken anywhere in its accepted range; outside it, or not set, the
// swing asks for the default four.
TEST_F(GPSEntryTest, TheRotationCountIsTakenUpToTwentyTurns) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  ASSERT_NE(key, nullptr);
  // Pairs of the stored value and the full turns expected. 20 is the last value taken; 21 and 0
  // lie just outside the range and give 4 instead of being clamped to the nearest limit.
  const std::pair<LONG, int> cases[] = {{1, 1}, {10, 10}, {12, 12}, {20, 20}, {21, 4}, {0, 4}};
  for (const auto& [stored, turns] : cases) {
    SCOPED_TRACE(stored);
    key->SetLong(regid::Dimensions::GPSMachineMeasurementSingleRotationNumber, stored, eLogNever);
    // A new entry for each case, built after the value is stored, so that its count and both of
    // its texts come from the same setting.
    CCORGPSMeasureUpEntry entry("Center of Rotation Measurements", "rotate %1 times", 3);
    EXPECT_EQ(entry.GetHalfTurnsRequired(), 2 * turns);
    EXPECT_EQ(entry.GetText(), "rotate " + std::to_string(turns) + " times");
    EXPECT_EQ(entry.GetMeasuringText(),
              "Center of Rotation measurements are being taken.\n\nRotate the machine 360 "
              "degrees " +
                  std::to_string(turns) + " times.");
  }
}

// Runs whole wizards modally against a driven clock and driven timers. A script of steps plays the
// operator and the receivers: each step waits for its page or progress dialog, then presses keys
// or hands readings to the wizard. Requests and configuration changes are recorded, so a test can
// check them after DoModal returns.
class GPSWizardTest : public ::testing::Test {
 protected:
  GPSWizardTest() {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, 0);
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    // The pitch of 0.02 given here is what the dual test expects to find stored at the end.
    diagnostics->Set(CPitchRollSensorData(44, 0.02, -0.01, 0, eSensorDataValid, 0));
    auto& record = KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::GetRecord();
    record.m_pMessage = diagnostics;
    // Stamped with the driven clock, so the record is as new as the test's own time and not as old
    // as the real tick count would make it.
    record.m_dwTick = m_clock.Now();
    // Both measuring times are one minute, the length that FeedMinute supplies; with a longer time
    // the progress dialog would still be open after its readings.
    WriteULong(ESection::eCommonApplication, regid::CommonApplication::ShortGPSMeasureTime, 1, eLogNever);
    WriteULong(ESection::eCommonApplication, regid::CommonApplication::LongGPSMeasureTime, 1, eLogNever);
    WriteStoreDouble(C3DMeasureUpWizard::kPoleHeightKey, 2.0);
  }
  ~GPSWizardTest() override {
    // The latest-message records are static and outlive the fixture, so they are emptied here;
    // otherwise the next test would start with this one's diagnostics and receiver figures.
    KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::GetRecord() = {};
    KeepLatestMessage::GetLatest<CGPSInfo>::GetRecord() = {};
  }
  template <class T>
  static T* Front() {
    return CModalScript::FrontPage<T>();
  }
  template <class T>
  static CScriptStep OnPage(size_t index, std::function<void()> act) {
    // A step for a wizard page that is really waiting for input. The index alone is not enough,
    // because it can already match while a progress dialog is up or the sheet is hidden, and a key
    // pressed then would go to the wrong window.
    return {"page " + std::to_string(index),
            [index] {
              return Front<T>() && Front<T>()->GetCurrentIndex() == index && !CProgress::GetCurrent() &&
                     ::IsWindowVisible(Front<T>()->GetDialogSheet().m_hWnd);
            },
            std::move(act)};
  }
  static CScriptStep Measuring(const char* name, std::function<void()> act) {
    // The counterpart of OnPage: it waits until the progress dialog exists and is also the front
    // page, so the measurement is running before readings are fed.
    return {name, [] { return CProgress::GetCurrent() && CModalScript::FrontPage<CProgress>(); }, std::move(act)};
  }
  // The wizard itself: while its progress runs the progress dialog is the front page.
  static CGPSMeasureUpDialog*& Wizard() {
    // Each test sets this before DoModal and clears it afterwards, because the wizard lives on the
    // test's stack and the pointer would otherwise dangle.
    static CGPSMeasureUpDialog* wizard = nullptr;
    return wizard;
  }
  // A minute of readings, a second apart, while the progress runs.
  template <class T>
  void FeedMinute(const CAntennaPositionDetails& reading) {
    // A one-minute page needs 61 readings a second apart, and the loop offers up to 62. It stops
    // as soon as the progress dialog is gone, so no reading of this measurement reaches the next
    // page.
    for (int i = 0; i <= 61 && CProgress::GetCurrent(); ++i) {
      Wizard()->ProcessReading(reading);
      m_clock.Advance(1000);
    }
  }
  std::vector<std::shared_ptr<const CGNSSMeasureUpRequest>> ModeRequests() const {
    std::vector<std::shared_ptr<const CGNSSMeasureUpRequest>> out;
    // Other requests are published on the same channel; only the mode requests are kept, in the
    // order they were sent.
    for (const auto& request : m_requests.All())
      if (auto mode = std::dynamic_pointer_cast<const CGNSSMeasureUpRequest>(request)) out.push_back(mode);
    return out;
  }
  static C3DCoord Coord(const CRegEntryID& id) { return ReadCoord(ESection::eDimensions, id); }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  // Declared before m_timers, which is constructed from it and must be destroyed first.
  CDrivenTickClock m_clock;
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  CPublishedMessages<CRequest> m_requests;
  CPublishedMessages<CChange> m_changes;
};

// Plays all four measurements with two receivers. The first antenna stays at one point while the
// second moves, so each baseline can be read off as the second position minus (10, 10, 10).
TEST_F(GPSWizardTest, DualWizardSetsAndRestoresTheModeAndStoresTheBaselines) {
  using W = CDual3DHexGPSMeasureUpDialog;
  namespace D = regid::Dimensions;
  const C3DCoord first{10, 10, 10};
  CModalScript script({
      OnPage<W>(0, [] { CModalScript::Key(VK_RETURN); }),
      Measuring("tooth",
                [this, first] {
                  CProgress* progress = CProgress::GetCurrent();
                  EXPECT_EQ(progress->GetStatusText(), CGPSMeasureUpDialog::kWaiting);
                  // Five readings that do not progress refresh the reason.
                  auto info = std::make_shared<CGPSInfo>();
                  // The figures of the second receiver are the ones set, matching the readings
                  // below, in which the second antenna is the one without a fix.
                  info->m_bSecondDiagnosticsByte = 4;
                  KeepLatestMessage::GetLatest<CGPSInfo>::GetRecord() = {info, m_clock.Now()};
                  for (int i = 0; i < 5; ++i) Wizard()->ProcessReading(Details(first, 6, true, {}, 4, true));
                  EXPECT_EQ(progress->GetStatusText(),
                            "Waiting for high accuracy GPS position. Not enough satellites visible.");
                  FeedMinute<W>(Details(first, 6, true, {13, 14, 8}, 6, true));
                }),
      OnPage<W>(1, [] { CModalScript::Key(VK_RETURN); }),
      Measuring("boom pin",
                [this, first] {
                  FeedMinute<W>(Details(first, 6, true, {11, 12, 9}, 6, true));
                }),
      OnPage<W>(2, [] { CModalScript::Key(VK_RETURN); }),
      Measuring("mast",
                [this, first] {
                  FeedMinute<W>(Details(first, 6, true, {12, 10, 10.1}, 6, true));
                }),
      OnPage<W>(3,
                [first] {
                  // The body turns by half a turn; the page shows how far.
                  Front<W>()->ProcessReading(Details(first, 6, false, {12, 10, 10.1}, 6, false));
                  // The baseline goes from (2, 0, 0.1) to (-2, 0, -0.1), so its heading turns from
                  // east to west, 180 degrees. The readings are kinematic because no measurement
                  // is running on this page yet.
                  Front<W>()->ProcessReading(Details(first, 6, false, {8, 10, 9.9}, 6, false));
                  char text[16] = {};
                  ::GetDlgItemText(Front<W>()->m_hWnd, C3DMeasureUpWizard::kRotationControl, text, sizeof text);
                  EXPECT_STREQ(text, "180");
                  CModalScript::Key(VK_RETURN);
                }),
      Measuring("rotated",
                [this, first] {
                  FeedMinute<W>(Details(first, 6, true, {8, 10, 9.9}, 6, true));
                }),
      OnPage<W>(4, [] { CModalScript::Key(VK_RETURN); }),
  });
  W wizard(m_screen.GetWindow());
  Wizard() = &wizard;
  EXPECT_EQ(wizard.DoModal(), IDOK);
  Wizard() = nullptr;
  EXPECT_EQ(script.GetStuckStep(), "");
  // Each measurement: static with its bits, kinematic again when it ends.
  const auto requests = ModeRequests();
  // Four measurements with two requests each: even indexes switch to static, odd ones back to
  // kinematic. Index 4 is therefore the start of the third measurement, the mast.
  ASSERT_EQ(requests.size(), 8u);
  EXPECT_EQ(requests[0]->m_eMode, CGNSSMeasureUpRequest::eStatic);
  EXPECT_EQ(requests[0]->m_uFunctionInstanceBits, 8u);
  EXPECT_FALSE(requests[0]->m_bChangeBits) << "the dual page leaves the master's bits";
  EXPECT_EQ(requests[1]->m_eMode, CGNSSMeasureUpRequest::eKinematic);
  EXPECT_EQ(requests[1]->m_uFunctionInstanceBits, 0u);
  EXPECT_EQ(requests[4]->m_uFunctionInstanceBits, 2u);
  // The first antenna is the origin of the stored points, so the left mast is zero and the right
  // mast is the whole baseline.
  EXPECT_EQ(Coord(D::LeftMeasureupMast), (C3DCoord{0, 0, 0}));
  EXPECT_TRUE(IsCoordInvalid(Coord(D::LeftMeasureupCentreOfRotation))) << "two receivers measure no centre";
  EXPECT_TRUE(IsCoordInvalid(Coord(D::RightMeasureupCentreOfRotation)));
  EXPECT_NEAR(Distance(Coord(D::RightMeasureupMast), C3DCoord{2, 0, 0.1}), 0, 1e-9) << "the baseline";
  // Normal minus rotated is (2, 0, 0.1) - (-2, 0, -0.1) = (4, 0, 0.2), a roll of about 0.05
  // radians.
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, D::LeftMeasureupRoll), std::atan2(0.2, 4.0), 1e-9);
  EXPECT_EQ(Coord(D::LeftMeasureupBoomPivotRHS), Coord(D::RightMeasureupBoomPivotRHS));
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, D::RightMeasureupPitch), 0.02, 1e-12);
  // All results go out as one configuration change, not one for each value.
  EXPECT_EQ(m_changes.Count(), 1u);
}

// Follows a receiver that falls back to kinematic in mid-measurement, then leaves by Escape.
// Return on page 0 leads straight to page 1 here, with no measurement between.
TEST_F(GPSWizardTest, WrongModeAfterProgressResendsAfterThreeAndEscPutsTheReceiverBack) {
  using W = CSingle3DHexGPSMeasureUpDialog;
  CModalScript script({
      OnPage<W>(0, [] { CModalScript::Key(VK_RETURN); }),
      OnPage<W>(1, [] { CModalScript::Key(VK_RETURN); }),
      Measuring("tooth",
                [this] {
                  Wizard()->ProcessReading(Details({1, 2, 3}, 6, true));
                  m_clock.Advance(1000);
                  // The second accepted reading, a second after the first, gives the measurement
                  // real progress before the mode goes wrong.
                  Wizard()->ProcessReading(Details({1, 2, 3}, 6, true));
                  for (int i = 0; i < 3; ++i) Wizard()->ProcessReading(Details({1, 2, 3}, 6, false));
                  // Checked while the measurement still runs: the two are the first static request
                  // and the repeated one, before Escape adds the kinematic one.
                  EXPECT_EQ(ModeRequests().size(), 2u) << "resent after three wrong-mode readings";
                  // Pending messages and painting have to be finished before the comparison, or
                  // the picture could show an earlier state of the dialog.
                  ui::testing::PumpThroughChain();
                  CModalScript::Paint();
                  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                         "/dialogs/measureup/gnss_progress.png");
                  CModalScript::Key(VK_ESCAPE);
                }),
      OnPage<W>(1, [] { CModalScript::Key(VK_ESCAPE); }),
      {"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  W wizard(m_screen.GetWindow());
  Wizard() = &wizard;
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  Wizard() = nullptr;
  EXPECT_EQ(script.GetStuckStep(), "");
  const auto requests = ModeRequests();
  // Static, static again, and kinematic on leaving; closing the wizard afterwards sends no further
  // request.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0]->m_bChangeBits) << "one receiver changes the master's bits";
  EXPECT_EQ(requests[1]->m_eMode, CGNSSMeasureUpRequest::eStatic);
  EXPECT_EQ(requests[2]->m_eMode, CGNSSMeasureUpRequest::eKinematic);
  EXPECT_EQ(m_changes.Count(), 0u);
  EXPECT_TRUE(m_registry.Log().Contains("Hex Measureup: Too many RTK fixed positions with the wrong S/K mode"));
}

// While it is shown the wizard takes the sensor diagnostics, at most one a second (their producers
// publish them only while someone takes them, and the first page reads the body angles from the
// newest one); it lets them go when it closes.
class CCountingGPSWizard final : public CSingle3DHexGPSMeasureUpDialog {
 public:
  using CGPSMeasureUpDialog::ProcessMessage;
  using CSingle3DHexGPSMeasureUpDialog::CSingle3DHexGPSMeasureUpDialog;
  // Replaces the wizard's empty handler so that deliveries can be counted. Declaring this overload
  // hides the inherited ones, hence the using declaration above.
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>) override { ++m_nDiagnostics; }
  int m_nDiagnostics = 0;
};

TEST_F(GPSWizardTest, TheWizardTakesTheSensorDiagnosticsOnceASecondWhileItIsShown) {
  const auto publish = [] {
    (new CMessage<CCANSensorDiagnostics>(std::make_shared<const CCANSensorDiagnostics>()))->Publish();
    // Delivery needs the message loop, so the count is read only after pumping.
    ui::testing::PumpThroughChain();
  };
  EXPECT_FALSE(HasSubscribers<CCANSensorDiagnostics>());
  bool taken = false;
  std::vector<int> delivered;  // after each publication
  CCountingGPSWizard wizard(m_screen.GetWindow());
  CModalScript script({
      OnPage<CCountingGPSWizard>(0,
                                 [&] {
                                   taken = HasSubscribers<CCANSensorDiagnostics>();
                                   // The interval runs from the last delivery, not from the last
                                   // publication. If dropped messages restarted it, the fourth
                                   // one, 1 ms after a dropped one, would be dropped too.
                                   for (DWORD step : {1u, 400u, 600u, 1u, 999u}) {
                                     m_clock.Advance(step);
                                     publish();
                                     delivered.push_back(wizard.m_nDiagnostics);
                                   }
                                   CModalScript::Key(VK_ESCAPE);
                                 }),
  });
  wizard.DoModal();
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(taken);
  // The first passes; 400 and 1000 ms after it: dropped; 1001 ms after it: passes; 999 ms later:
  // dropped.
  EXPECT_EQ(delivered, (std::vector<int>{1, 1, 1, 2, 2}));
  // The wizard object still exists at this point, so it is the closing that ends the subscription
  // and not the destructor.
  EXPECT_FALSE(HasSubscribers<CCANSensorDiagnostics>()) << "released when the wizard closed";
}

}  // namespace
}  // namespace measureup
