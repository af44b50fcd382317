// The arm-sensor observation screens headless: a measured distance checked against the joint's
// limits, the averaging request and the module's averaged reading (the boom with the body's
// pitch), a noisy reading refused, the rows and the spread, removing, the spread warning, Esc
// asking after a change, and OK writing the numbered groups with change 31.

#include "Kelvor/dialogs/excavator/ArmObservationDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "host/kernel/Tick.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using List = CN7W3CalibrationObservationsDialog;

// Radians in one degree. The readings are angles in radians while the boom and stick spreads are
// in degrees, so 0.4 * kDeg is about 0.00698 rad.
constexpr double kDeg = 3.141592653589793 / 180;

// Builds a buffer with a known mean and noise: ten samples at mean - spread and ten at mean +
// spread, so the mean stays put and the variance is about spread squared. A spread of 0.001 gives
// 1e-6, far under kVarianceLimit (0.00030625); 0.05 gives 0.0025, well over it. Keep the sample
// count even, or the mean shifts.
CAveragingDoubleBuffer Window(double mean, double spread) {
  CAveragingDoubleBuffer buffer;
  for (int i = 0; i < 20; ++i) buffer.AddMeasurement(mean + (i % 2 ? spread : -spread));
  return buffer;
}

// The averaged records of the module (device 45) and, when given, the body sensor's pitch (44).
void PublishAverages(const CAveragingDoubleBuffer& arm, const CAveragingDoubleBuffer* pitch) {
  // Call this while the add dialog is reading: the dialog takes records completed since its
  // request went out, so the status and a fresh time stamp both matter.
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  CN7W3ArmSensorData record(45);
  record.SetStatus(eSensorDataAveraged);
  record.SetTimeStamp(GetTickCount());
  // The three joints get the same buffer, so one helper serves every add dialog; each picks its
  // own joint through GetJointBuffer.
  record.m_boomAverage = record.m_stickAverage = record.m_bucketAverage = arm;
  diagnostics->Set(record);
  // Without a pitch the body record is left out altogether, which is how the boom dialog is made
  // to wait for it.
  if (pitch) {
    CPitchRollSensorData body;
    body.SetKind(44);
    body.SetStatus(eSensorDataAveraged);
    body.SetTimeStamp(GetTickCount());
    body.m_pitchAverage = *pitch;
    diagnostics->Set(body);
  }
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

class ArmObservationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These lengths set the limits the tests expect: the boom's height lies between -5 and 5 m,
    // and the stick's distance between |5 - 3| = 2 m and 5 + 3 = 8 m. Changing one means changing
    // the texts of the range boxes too.
    WriteStoreDouble("Machine.Dimensions.Hex.BoomLength_AB", 5.0);
    WriteStoreDouble("Machine.Dimensions.Hex.StickLength_BG", 3.0);
    WriteStoreDouble("Machine.Dimensions.Hex.BucketRam_CD", 1.5);
    WriteStoreDouble("Machine.Dimensions.Hex.ControlLength2_DF", 0.5);
    // Empties the stored observations of the three joints, so a list opens with rows only where
    // the test itself wrote them.
    for (const char* prefix : {n7w3::kBoomPrefix, n7w3::kStickPrefix, n7w3::kBucketPrefix})
      n7w3::WriteObservations(prefix, {}, false, nullptr);
  }
  void TearDown() override {
    // The progress message outlives its dialog until its minimum time.
    int advanced = 0;
    // Each check moves the driven timers on by 100 ms, so at least 16 rounds (1600 ms) pass, and
    // then more until no progress message is shown. This has to happen here, while m_timers still
    // exists.
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }

  // The steps' conditions test this for null before using it, since another page may be in front
  // while a step waits.
  static List* Front() { return CModalScript::FrontPage<List>(); }
  static CN7W3AddObservationDialogBase* Adding() { return CModalScript::FrontPage<CN7W3AddObservationDialogBase>(); }
  static CScriptStep ListUp(const char* name, std::function<void()> act) {
    return {name, [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, std::move(act)};
  }
  // The add dialog is up: types the distance and presses Calibrate.
  static CScriptStep Type(const char* name, const char* distance) {
    // Waiting for IsReading to be false keeps this step from typing into a dialog that is still
    // averaging.
    return {name,
            [] { return Adding() && !Adding()->IsReading() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
            [distance] {
              Adding()->GetEdit().SetWindowText(distance);
              // Text set by the program does not count as typed in a Windows edit control, so the
              // modified flag is set by hand to look like an operator's entry.
              Adding()->GetEdit().SetModify(TRUE);
              // F6 is softkey index 5, kCalibrateKey here and kAddKey in the list; likewise F1 is
              // index 0 and F5 index 4.
              CModalScript::Key(VK_F6);
            }};
  }
  static CScriptStep Reading(const char* name, std::function<void()> act) {
    return {name, [] { return Adding() && Adding()->IsReading(); }, std::move(act)};
  }
  static CScriptStep Box(const char* name, std::string text, BYTE key) {
    // The whole text has to match, so a changed wording leaves the step waiting and Run names it
    // as stuck. The text and key are captured by value because the step runs after this call has
    // returned.
    return {name, [text] { return CModalScript::FrontBox() && CModalScript::FrontBox()->GetMessageText() == text; },
            [key] { CModalScript::Key(key); }};
  }
  template <class T>
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // The script has to exist before DoModal, which does not return until the dialog ends; the
    // steps act from inside its modal loop.
    CModalScript script(std::move(steps));
    T dialog(m_screen.GetWindow());
    m_pDialog = &dialog;
    const INT_PTR result = dialog.DoModal();
    // Copied while the dialog still exists. These are the observations it held at the end, not
    // what it stored, so after Esc the two may differ.
    m_observations = dialog.GetObservations();
    m_dSpread = dialog.GetSpread();
    // Checked first so that a failure names the step whose condition never came true.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    m_pDialog = nullptr;
    return result;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CListBox& list = Front()->GetList();
    for (int i = 0; i < list.GetCount(); ++i) {
      char text[256] = {};
      // Reads the raw row, with a tab between the distance and the error, as in "6.000 m\tN/A".
      list.SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
  size_t Changes(int value) const {
    size_t count = 0;
    // The collector lives as long as the fixture, so the count runs over every dialog the test has
    // opened so far.
    for (const CChange& change : m_changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(value)) ++count;
    return count;
  }
  std::vector<LONG> DataRequestTargets() const {
    std::vector<LONG> targets;
    for (const auto& request : m_requests.All())
      if (request->GetType() == 43) targets.push_back(request->GetArgument());
    return targets;
  }

  // Members are built in this order and destroyed in reverse, so the screen and registry outlast
  // the timers and the message collectors.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CChange> m_changes;
  CPublishedMessages<CRequest> m_requests;
  // Set only while Run has its dialog open; steps may use it, code after Run may not.
  List* m_pDialog = nullptr;
  CArmModuleObservations m_observations;
  // Starts at -1 so that an expected spread of 0 cannot pass without a dialog having supplied it.
  double m_dSpread = -1;
};

// The limit itself is allowed: 5.000 is taken, while 5.00001 is refused although it would show as
// 5.000. An empty edit gets its own message, and both refusals leave the add dialog open for the
// next try.
TEST_F(ArmObservationDialogTest, BoomHeightsAtTheLimitAreTakenWithTheBodyPitchAndOkWritesThem) {
  const CAveragingDoubleBuffer pitch = Window(0.02, 0.001);
  std::vector<std::string> rows;
  std::string f1, f5, addCaption;
  const INT_PTR result = Run<CN7W3CalibrationObservationsDialog_Boom>({
      ListUp("empty list",
             [&] {
               // Captions are read while the list is empty, when the two remove keys should be
               // blank.
               f1 = CModalScript::SoftkeyCaption(List::kRemoveAllKey);
               f5 = CModalScript::SoftkeyCaption(List::kRemoveKey);
               CModalScript::Key(VK_F6);
             }),
      Type("just above AB", "5.00001"),
      Box("out of range", "The measured value is out of range. \nThe value should be between -5.000 and 5.000 m.",
          VK_RETURN),
      Type("no number", ""),
      Box("no distance", "Enter a calibration distance.", VK_RETURN),
      Type("exactly AB", "5.000"),
      Reading("first reading",
              [&] {
                char caption[64] = {};
                ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, caption, sizeof caption);
                addCaption = caption;
                // The module's average alone does not finish the boom: its body pitch comes later.
                PublishAverages(Window(0.3, 0.001), nullptr);
                // Lets a queued delivery of the record be handled first; otherwise the next check
                // could pass merely because nothing had arrived yet.
                ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                EXPECT_TRUE(Adding()->IsReading());
                PublishAverages(Window(0.3, 0.001), &pitch);
              }),
      ListUp("one row", [&] { CModalScript::Key(VK_F6); }),
      Type("second", "-1.5"),
      Reading("second reading", [&] { PublishAverages(Window(0.3 + 0.1 * kDeg, 0.001), &pitch); }),
      ListUp("two rows",
             [&] {
               rows = Rows();
               // On a 5 m boom, a height of 5.0 m means straight up and -1.5 m about 17 degrees
               // below level, yet the two readings differ by 0.1 degree. The errors are therefore
               // far more than 0.4 degrees apart and OK has to warn.
               CModalScript::Key(VK_RETURN);
             }),
      {"far apart", [] { return CModalScript::IsBoxUp("Calibrations Out Of Range"); },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(f1, "");
  EXPECT_EQ(f5, "");
  EXPECT_EQ(addCaption, "Boom Sensor Calibration");
  // Two requests for four presses of Calibrate also shows that the refused distances never reached
  // the sensors.
  EXPECT_EQ(DataRequestTargets(), (std::vector<LONG>{2, 2})) << "two seconds of averaging each";
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, rows[0].find('\t')), "5.000 m");
  EXPECT_EQ(rows[1].substr(0, rows[1].find('\t')), "-1.500 m");
  const CArmModuleObservations stored = ReadArmModuleObservations(n7w3::kBoomPrefix);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_DOUBLE_EQ(stored[0].m_dHeight, 5.0);
  // The reading is a mean of twenty samples, so it gets a small rounding tolerance; the typed
  // height is compared as a double directly.
  EXPECT_NEAR(stored[0].m_dReading, 0.3, 1e-12);
  EXPECT_NEAR(stored[0].m_dBodyPitch, 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(stored[1].m_dHeight, -1.5);
  // One announcement for the whole save, not one for each observation.
  EXPECT_EQ(Changes(List::kObservationsChange), 1u);
}

TEST_F(ArmObservationDialogTest, RefusedStickReadingsLeaveTheListAndEscAsksAfterAnEarlierAdd) {
  // |AB - BG| = 2 m: 1.9 m is too short; a noisy average and a sensor without data close the add
  // dialog with nothing added.
  std::vector<std::string> afterRefusals;
  // The noisy window has a variance of 0.0025 against the limit of 0.00030625. Only the "third"
  // entry ends in an observation; the "fourth" is cancelled during its averaging. In the abandon
  // box Esc returns to the list and Return drops the changes.
  const INT_PTR result = Run<CN7W3CalibrationObservationsDialog_Stick>({
      ListUp("empty", [] { CModalScript::Key(VK_F6); }),
      Type("too short", "1.9"),
      Box("range", "The measured value is out of range. \nThe value should be between 2.000 and 8.000 m.", VK_ESCAPE),
      Type("good length", "6"),
      Reading("noisy", [] { PublishAverages(Window(-1.0, 0.05), nullptr); }),
      Box("too much movement", "Too much movement to take a reading for calibration.", VK_RETURN),
      ListUp("still empty", [] { CModalScript::Key(VK_F6); }),
      Type("again", "6"),
      Reading("no data", [] { PublishAverages(CAveragingDoubleBuffer(), nullptr); }),
      Box("sensor error", "Sensor calibration failed. Check the cable connections.", VK_RETURN),
      ListUp("added none", [] { CModalScript::Key(VK_F6); }),
      Type("third", "6"),
      Reading("good", [] { PublishAverages(Window(-1.0, 0.001), nullptr); }),
      ListUp("one", [] { CModalScript::Key(VK_F6); }),
      Type("fourth", "5"),
      {"cancel the add", [] { return Adding() && Adding()->IsReading(); }, [] { CModalScript::Key(VK_ESCAPE); }},
      ListUp("one still",
             [&] {
               afterRefusals = Rows();
               CModalScript::Key(VK_ESCAPE);
             }),
      Box("abandon asked", "Are you sure you want to abandon all changes?", VK_ESCAPE),
      ListUp("stays open", [] { CModalScript::Key(VK_ESCAPE); }),
      Box("abandon again", "Are you sure you want to abandon all changes?", VK_RETURN),
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(afterRefusals.size(), 1u);
  // A single observation has no other to be compared with, so its error shows N/A and the spread
  // is 0.
  EXPECT_EQ(afterRefusals[0], "6.000 m\tN/A");
  EXPECT_EQ(m_dSpread, 0.0);
  EXPECT_TRUE(ReadArmModuleObservations(n7w3::kStickPrefix).empty()) << "Esc writes nothing";
  EXPECT_EQ(Changes(List::kObservationsChange), 0u);
}

TEST_F(ArmObservationDialogTest, RemovingAndTheSpreadWarning) {
  // Stored boom readings 0.4 degrees apart save without a warning; one more reading widens the
  // spread past it, and the warning's Esc keeps the list open.
  const double reading = 0.3;
  // Each group is the reading, the height and the body pitch. With equal heights and pitches the
  // errors differ just as the readings do, 0, 0.4 and 0 degrees, so the spread is 0.4, right at
  // the allowed value.
  n7w3::WriteObservations(n7w3::kBoomPrefix,
                          {{reading, 2.0, 0.0}, {reading + 0.4 * kDeg, 2.0, 0.0}, {reading, 2.0, 0.0}}, true, nullptr);
  std::vector<std::string> shown, afterRemove;
  double spreadAtStart = -1;
  const INT_PTR result = Run<CN7W3CalibrationObservationsDialog_Boom>({
      ListUp("three rows",
             [&] {
               shown = Rows();
               spreadAtStart = m_pDialog->GetSpread();
               // Pending messages are worked off before painting, and the picture is taken before
               // F5, whose question box would change the screen.
               ui::testing::PumpThroughChain();
               CModalScript::Paint();
               host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                      "/dialogs/excavator/boom_observations.png");
               CModalScript::Key(VK_F5);  // the last row is selected
             }),
      Box("remove one", "Are you sure you want to remove this reading from the list?", VK_RETURN),
      ListUp("two rows",
             [&] {
               afterRemove = Rows();
               // Esc answers the question that follows, so both remaining rows must survive and be
               // saved.
               CModalScript::Key(VK_F1);
             }),
      Box("remove all",
          "Are you sure you want to remove all the readings from the list? Bucket tip positions will "
          "not be useful until the sensor is recalibrated.",
          VK_ESCAPE),
      ListUp("kept", [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(result, IDOK) << "0.4 degrees apart is within the allowed spread";
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_NEAR(spreadAtStart, 0.4, 1e-9);
  // The rows left read 0 and 0.4 degrees, so the spread is still 0.4 when OK is pressed.
  EXPECT_EQ(afterRemove.size(), 2u);
  EXPECT_EQ(ReadArmModuleObservations(n7w3::kBoomPrefix).size(), 2u);
  EXPECT_EQ(Changes(List::kObservationsChange), 1u);

  // Replaces the two saved rows with a pair 0.5 degrees apart, 0.1 past the allowed spread.
  n7w3::WriteObservations(n7w3::kBoomPrefix, {{reading, 2.0, 0.0}, {reading + 0.5 * kDeg, 2.0, 0.0}}, true, nullptr);
  const INT_PTR warned = Run<CN7W3CalibrationObservationsDialog_Boom>({
      ListUp("wide", [] { CModalScript::Key(VK_RETURN); }),
      Box("warning", "WARNING: The calibration errors differ by 0.5 degrees.", VK_ESCAPE),
      ListUp("kept open", [] { CModalScript::Key(VK_F5); }),
      Box("remove one", "Are you sure you want to remove this reading from the list?", VK_RETURN),
      ListUp("one left", [] { CModalScript::Key(VK_F5); }),
      Box("remove the last",
          "Are you sure you want to remove the last reading from the list? Bucket tip positions "
          "will not be useful until the sensor is recalibrated.",
          VK_RETURN),
      ListUp("none left", [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(warned, IDOK) << "one reading left had no spread, and the empty list kept that";
  // Saving an empty list must also clear the groups stored before, or the old rows would come back
  // at the next opening.
  EXPECT_TRUE(ReadArmModuleObservations(n7w3::kBoomPrefix).empty());
}

TEST_F(ArmObservationDialogTest, BucketSpreadIsInTheDistanceUnit) {
  // Here the readings are lengths: the measured distances differ from them by 1.5 - 1.2 = 0.30 m
  // and 1.9 - 1.55 = 0.35 m, so the spread is 0.050 m, ten times the allowed 0.005 m. The pitch
  // place holds 1e308 because the bucket has none.
  n7w3::WriteObservations(n7w3::kBucketPrefix, {{1.2, 1.5, 1e308}, {1.55, 1.9, 1e308}}, false, nullptr);
  std::string spreadText;
  const INT_PTR result = Run<CN7W3CalibrationObservationsDialog_Bucket>({
      ListUp("two rows",
             [&] {
               char text[256] = {};
               ::GetDlgItemText(Front()->m_hWnd, List::kSpreadText, text, sizeof text);
               spreadText = text;
               CModalScript::Key(VK_RETURN);
             }),
      Box("warning", "WARNING: The calibration errors differ by 0.050 m.", VK_RETURN),
  });
  // Return on the warning saves in spite of the spread, hence IDOK and one change.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(spreadText, "Check that the errors are all within 0.005m of each other.");
  EXPECT_EQ(Changes(List::kObservationsChange), 1u);
}

// Each joint's list names its column and the spread its errors must keep to.
TEST_F(ArmObservationDialogTest, EachJointNamesItsColumnAndSpread) {
  // Collects four texts in a fixed order, the two headings, the spread text and the sheet's title,
  // which the expected lists below follow.
  const auto read = [](std::vector<std::string>* seen) {
    return ListUp("list", [seen] {
      char buffer[256] = {};
      for (int control : {730, 732, 194}) {
        ::GetDlgItemText(Front()->m_hWnd, control, buffer, sizeof buffer);
        seen->push_back(buffer);
      }
      ::GetWindowText(Front()->GetDialogSheet().m_hWnd, buffer, sizeof buffer);
      seen->push_back(buffer);
      // Nothing was changed, so Esc must close the list without asking; a question box would have
      // no step to answer it.
      CModalScript::Key(VK_ESCAPE);
    });
  };
  std::vector<std::string> boom, stick, bucket;
  EXPECT_EQ(Run<CN7W3CalibrationObservationsDialog_Boom>({read(&boom)}), IDCANCEL);
  EXPECT_EQ(Run<CN7W3CalibrationObservationsDialog_Stick>({read(&stick)}), IDCANCEL);
  EXPECT_EQ(Run<CN7W3CalibrationObservationsDialog_Bucket>({read(&bucket)}), IDCANCEL);
  // The two escapes are the degree sign in UTF-8. The space after them ends the hex escape; a hex
  // digit there would be read as part of it.
  EXPECT_EQ(boom, (std::vector<std::string>{"Height Difference", "Error",
                                            "Check that the errors are all within 0.4\xC2\xB0 of each other.",
                                            "Boom Sensor Calibration"}));
  EXPECT_EQ(stick, (std::vector<std::string>{"Distance Between Pins", "Error",
                                             "Check that the errors are all within 0.4\xC2\xB0 of each other.",
                                             "Stick Sensor Calibration"}));
  // Stops before the indexing below if a text is missing. The spread text, bucket[2], is left to
  // the bucket's own test.
  ASSERT_EQ(bucket.size(), 4u);
  EXPECT_EQ(bucket[0], "Distance Between Pins");
  EXPECT_EQ(bucket[3], "Bucket Sensor Calibration");
}

}  // namespace
}  // namespace excavator
