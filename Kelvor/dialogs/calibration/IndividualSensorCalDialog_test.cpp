// The single-sensor calibration dialogs headless against a scripted sensor: the four sensors'
// texts and read-outs, a typed slope taken off the mean, a sensor that is not connected, no
// reading yet, a deadline per step (a slow but good measurement is no time-out; a missing one
// is, with the request cancelled and the sensor restored), and Cancel while calibrating.

#include "Kelvor/dialogs/calibration/IndividualSensorCalDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/PaintSettled.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedAngleSensors.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace calibration {
namespace {

using testing::CScriptedAngleSensors;
using testing::MakeWindow;
using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CIndividualSensorCalDialog;
using Taken = std::vector<std::pair<LONG, int>>;

// Waits go through the driven timers, so deadlines advance by Advance rather than by the wall
// clock.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
void Settle() {
  Pump([] { return true; });
}
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// A step that waits for the dialog to be both in eReady and visible, then acts. The state alone is
// not enough, because OnAfterInit sets it during initialisation. Front() is null when no such page
// is in front, so it is checked first.
CScriptStep Ready(std::function<void()> act) {
  return {"ready",
          [] {
            return Front() && Front()->GetState() == Dialog::eReady &&
                   ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
          },
          std::move(act)};
}

class IndividualSensorCalDialogTest : public ::testing::Test {
 protected:
  // Must run before a dialog opens: OnAfterInit asks whether the device is connected and closes
  // the sheet if it is not.
  void SetUp() override {
    SetMachineDeviceServices(m_devices);
    WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.01, eLogNever);
  }
  void TearDown() override {
    // A message outlives its page until the end of its minimum time.
    int advanced = 0;
    // Advances in steps of 100 ms and needs more than 1500, so it ends at 1600 ms at the earliest,
    // and later if a message is still showing. This keeps one test's message from leaking into the
    // next.
    Pump([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
    SetMachineDeviceServices(nullptr);
  }
  // The script has to exist before DoModal, which blocks until the dialog ends; the steps run from
  // inside its message loop. A step whose condition never came true is reported by name. The
  // return value is the code the sheet ended with.
  template <class T>
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    T dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // The sensor's live reading, seen by the dialog.
  void Reading(int device, double value) {
    // Readings arrive as published diagnostics, so the messages have to be pumped before the
    // dialog's m_dReading changes.
    CScriptedAngleSensors::PublishReading(device, value);
    Settle();
  }
  // Calibrate pressed; waits until the data request is out.
  void CalibrateUntilMeasuring() {
    // F6 is the softkey with index 5, kCalibrateKey. Reaching eMeasuring requires an answered zero
    // request, so this helper suits only tests where the scripted sensors answer. A failed ASSERT
    // here returns from the helper alone, not from the calling test.
    CModalScript::Key(VK_F6);
    ASSERT_TRUE(Pump([&] { return Front()->GetState() == Dialog::eMeasuring; }));
  }

  ui::testing::CToolkitScreen m_screen{3};
  // On a dozer the pitch dialog has its "Pitch Sensor" caption; an excavator or backhoe loader
  // would get the body sensor text.
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  CScriptedAngleSensors m_sensors;
};

TEST_F(IndividualSensorCalDialogTest, TheFourSensorsShowTheirTextsAndReadings) {
  const struct {
    const char* name;
    IndividualSensorVariant (*make)();
    int device;
    const char* caption;
    bool entry;
    double reading;
    const char* shown;
  } cases[] = {
      {"pitch", MakeBladePitchVariant, 31, "Calibrate Pitch Sensor", false, 0.1, "5.7"},
      {"slope", MakeBladeSlopeVariant, 30, "Calibrate Slope Sensor", true, -0.02, "2.00"},
      {"mainfall", MakeMainfallVariant, 33, "Calibrate Mainfall Sensor", true, 0.05, "5.00"},
      {"rotation", MakeRotationVariant, 47, "Calibrate Rotation Sensor", false, 0.1, "-5.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IndividualSensorVariant variant = c.make();
    EXPECT_EQ(variant.m_nDevice, c.device);
    EXPECT_EQ(variant.m_strCaption, c.caption);
    EXPECT_EQ(!variant.m_strEntryLabel.empty(), c.entry);
    std::string value, unit;
    Dialog::FormatReading(c.device, c.reading, &value, &unit);
    // Only the leading characters are compared, so further decimals or a trailing mark do not
    // matter.
    EXPECT_EQ(value.substr(0, std::string(c.shown).size()), c.shown);
    // The strings still hold the previous result, so this also shows that "N/A" replaces an old
    // value.
    Dialog::FormatReading(c.device, 1e308, &value, &unit);
    EXPECT_EQ(value, "N/A");
  }
}

// The pitch and mainfall sensors' mounting pictures are the ones the machine configuration wizard
// shows for the machine, connector left or right as the mainfall sensor is mounted.
TEST_F(IndividualSensorCalDialogTest, TheMountingPicturesAreTheWizardsForTheMachine) {
  // Inverting changes only the mainfall picture: its base goes from 473 to 474, which a grader
  // maps to 4438. Pitch always starts from 473, so it keeps 4437.
  const struct {
    int type;
    bool inverted;
    int pitch, mainfall;
  } cases[] = {{eDozer, false, 473, 473},
               {eDozer, true, 473, 474},
               {eGrader, false, 4437, 4437},
               {eGrader, true, 4437, 4438},
               {eExcavator, false, 473, 473}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.inverted ? " inverted" : ""));
    // The factories read the machine type and mounting when called, so the registry is set before
    // each pair of calls.
    m_registry.SetMachineType(c.type);
    m_registry.SetByte(ESection::eKV755Tilt, regid::KV755Tilt::MainfallSensorInverted, c.inverted ? 1 : 0);
    EXPECT_EQ(MakeBladePitchVariant().m_nBitmap, c.pitch);
    EXPECT_EQ(MakeMainfallVariant().m_nBitmap, c.mainfall);
  }
}

// Walks the whole successful path with the sensors answering by themselves: reading, typed slope,
// zero, average, calibrate, close.
TEST_F(IndividualSensorCalDialogTest, ATypedSlopeIsTakenOffTheMeanAndSuccessCloses) {
  const INT_PTR result = Run<CBladeSlopeSensorCalDialog>({
      Ready([&] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Calibrate");
        // Without a live reading OnOK would refuse to start. The tangent of 0.05 rad is 0.05004,
        // hence "5.00".
        Reading(30, 0.05);
        EXPECT_EQ(Front()->GetReadingText(), "5.00");
        Front()->GetEntry()->SetSlope(0.02);
        dialogs::testing::PaintSettled();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/calibration/single_sensor_slope.png");
        CalibrateUntilMeasuring();
        // Pairs of request type and device, in the order sent: the zero goes out before the data
        // request.
        EXPECT_EQ(m_sensors.Taken({kZeroRequest, kSensorDataRequest}), (Taken{{44, 30}, {43, 2}}));
        // Published only once the dialog is measuring, since averages stamped before m_dwStart are
        // skipped.
        CScriptedAngleSensors::PublishAverages({{30, MakeWindow(0.05)}});
        // The dialog closes itself after the calibration's answer, so no further step could wait
        // for this request.
        ASSERT_TRUE(Pump([&] { return !m_sensors.Taken({kCalibrateRequest}).empty(); }));
      }),
  });
  EXPECT_EQ(result, IDOK);
  // The typed 2 % comes off as an angle: 0.05 - 0.019997 = 0.030003 rad.
  EXPECT_DOUBLE_EQ(m_sensors.SentValue(kCalibrateRequest, 30), 0.05 - std::atan(0.02));
  // A restore after success would undo the calibration just sent.
  EXPECT_TRUE(m_sensors.Taken({kRestoreZeroRequest}).empty());
}

TEST_F(IndividualSensorCalDialogTest, ASensorNotConnectedOrWithoutReadingIsNotCalibrated) {
  m_devices->m_connected = false;
  // No Ready step here: the dialog shows the box and ends with IDOK without ever reaching eReady.
  EXPECT_EQ(Run<CBladePitchSensorCalDialog>({BoxSaying("The sensor is not connected or configured properly.")}), IDOK);
  m_devices->m_connected = true;
  // No reading is published, so m_dReading still has its initial absent value when Enter reaches
  // OnOK. The dialog stays open after the box, which is why a second Ready step can cancel it.
  const INT_PTR result = Run<CRotationSensorCalDialog>({
      Ready([] { CModalScript::Key(VK_RETURN); }),
      BoxSaying("Sensor data is not available."),
      Ready([] { CModalScript::Key(VK_ESCAPE); }),
  });
  EXPECT_EQ(result, IDCANCEL);
  // Covers both runs: neither got as far as zeroing the sensor.
  EXPECT_TRUE(m_sensors.Taken({kZeroRequest}).empty());
}

TEST_F(IndividualSensorCalDialogTest, EachStepHasItsOwnDeadline) {
  // With automatic answers off, the test decides when each step ends.
  m_sensors.m_bAnswer = false;
  const INT_PTR result = Run<CMainfallSensorCalDialog>({
      Ready([&] {
        Reading(33, 0.01);
        CModalScript::Key(VK_F6);
        // Waits for the zero request to arrive, so that back() below is that request.
        ASSERT_TRUE(Pump([&] { return m_sensors.Taken({kZeroRequest}).size() == 1; }));
        // A slow zero (4 s) and a slow averaging (4 s): each within its step's time.
        m_timers.Advance(4000);
        Settle();
        // Status 0 is the successful answer, as only eResponseDone takes the dialog from zeroing
        // to measuring.
        RespondToRequest(m_sensors.m_requests.back(), 0);
        ASSERT_TRUE(Pump([&] { return Front()->GetState() == Dialog::eMeasuring; }));
        // Stays within the 5000 ms for measuring. A single deadline running since the key press
        // would have expired at 5000 of these 8000 ms.
        m_timers.Advance(4000);
        Settle();
        EXPECT_EQ(Front()->GetState(), Dialog::eMeasuring) << "8 s after Calibrate is no time-out";
        CScriptedAngleSensors::PublishAverages({{33, MakeWindow(0.01)}});
        ASSERT_TRUE(Pump([&] { return Front()->GetState() == Dialog::eCalibrating; }));
        // The calibration never answered: its deadline cancels it and restores the sensor.
        // (The box opens from inside this pump; the script answers it there.)
        ASSERT_TRUE(Pump([&] {
          // Small steps up to the calibrate deadline. The loop ends on the first request update,
          // which is the cancel that Release publishes.
          m_timers.Advance(500);
          return !m_sensors.m_updates.empty();
        }));
      }),
      BoxSaying("Sensor calibration has timed out waiting for a response from the mainfall sensor."),
      Ready([&] {
        // Exactly one cancel: the zero and data requests had ended normally, so only the calibrate
        // request, third after those two, was still held.
        ASSERT_EQ(m_sensors.m_updates.size(), 1u);
        EXPECT_EQ(m_sensors.m_updates[0].first, 0);
        EXPECT_EQ(m_sensors.m_updates[0].second, m_sensors.m_requests[2]->GetId()) << "the calibrate request";
        EXPECT_EQ(m_sensors.Taken({kRestoreZeroRequest}), (Taken{{45, 33}}));
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

// Escape has two meanings here: during zeroing it aborts the step and keeps the dialog open, and
// in eReady it closes with IDCANCEL.
TEST_F(IndividualSensorCalDialogTest, CancelWhileWorkingRestoresTheSensorAndStaysReady) {
  m_sensors.m_bAnswer = false;
  const INT_PTR result = Run<CBladePitchSensorCalDialog>({
      Ready([&] {
        Reading(31, 0.01);
        CModalScript::Key(VK_RETURN);
        ASSERT_TRUE(Pump([&] { return Front()->GetState() == Dialog::eZeroing; }));
        CModalScript::Key(VK_ESCAPE);
        // Checked without pumping: the return to eReady and the restore happen within the key's
        // own handling, without waiting for the sensor.
        EXPECT_EQ(Front()->GetState(), Dialog::eReady);
        EXPECT_EQ(m_sensors.Taken({kRestoreZeroRequest}), (Taken{{45, 31}}));
        // OnOK blanked this caption; its return shows that FillScreen ran and the operator can try
        // again.
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Calibrate");
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace calibration
