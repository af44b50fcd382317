// The body pitch and roll calibration headless, all three variants: the KV83 whose handler takes
// both positions through request 6, the dual-axis sensor whose two averaged readings the dialog
// takes (the offsets half the sum, the noise limit at and just above), the KV83 with the KV755
// whose roll is averaged here and sent as a calibration; the sensor error boxes, responses to
// other requests, the close action queue and what a cancelled run leaves behind.

#include "Kelvor/dialogs/excavator/BodySensorCalibration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedAngleSensors.h"
#include "Kelvor/dialogs/testing/ScriptedBodyAndArmSensors.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/AntennaPositionDetails.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using calibration::kBodyVarianceLimit;
using calibration::testing::CScriptedAngleSensors;
using calibration::testing::MakeWindow;
using testing::CScriptedCalibrationHandlers;
using testing::PublishAngle;
using testing::PublishPitchRoll;
using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using Base = CCalibratePitchRollSensorDialogBase;

constexpr double kDeg = 3.141592653589793 / 180;

Base* Front() { return CModalScript::FrontPage<Base>(); }
bool Up() { return Front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }
// The dialog is up in the first step, waiting for the operator.
CScriptStep FirstStep(const char* name, std::function<void()> act) {
  return {name, [] { return Up() && !Front()->IsSecondStep() && !Front()->IsMeasuring(); }, std::move(act)};
}
CScriptStep SecondStep(const char* name, std::function<void()> act) {
  return {name, [] { return Up() && Front()->IsSecondStep() && !Front()->IsMeasuring(); }, std::move(act)};
}
CScriptStep Measuring(const char* name, std::function<void()> act) {
  return {name, [] { return Up() && Front()->IsMeasuring(); }, std::move(act)};
}
// A tick of the dialog's second timer, then Calibrate.
void TickAndCalibrate() {
  Front()->OnTick();
  CModalScript::Key(VK_F1);
}

class BodySensorCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMachineDeviceServices(m_devices);
    WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.002, eLogNever);
    // No GNSS body rotation unless a test asks for it.
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 0, eLogNever);
    WriteStoreDouble(kKV635PitchCalibrationAngleKey, 0.05);
    WriteStoreDouble(kKV635RollCalibrationAngleKey, -0.04);
  }
  void TearDown() override {
    int advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
    SetMachineDeviceServices(nullptr);
  }
  template <class T>
  INT_PTR Run(int bodySensor, std::vector<CScriptStep> steps) {
    WriteByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, static_cast<BYTE>(bodySensor), eLogNever);
    CModalScript script(std::move(steps));
    T dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  size_t Changes(int value) const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      count += change.GetEvent() == static_cast<EConfigurationChange>(value);
    return count;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  CScriptedAngleSensors m_sensors;
  CScriptedCalibrationHandlers m_handlers;
  CPublishedMessages<CChange> m_changes;
};

// The dual-axis sensor's run, one table over both readings' windows: the offsets are half the
// sum of the two positions' means; a variance exactly at the limit passes, one just above fails
// the run back to the first step, and what was in force when the dialog opened is put back.
TEST_F(BodySensorCalibrationTest, DualAxisOffsetsAreHalfTheSumAndTheNoiseLimitHoldsAtItsEdge) {
  struct Row {
    const char* name;
    double secondRollVariance;
    bool stored;
  };
  const Row rows[] = {{"at the limit", kBodyVarianceLimit, true}, {"just above", kBodyVarianceLimit * 1.0001, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteStoreDouble(kKV635PitchCalibrationAngleKey, 0.05);
    WriteStoreDouble(kKV635RollCalibrationAngleKey, -0.04);
    const CAveragingDoubleBuffer pitch1 = MakeWindow(0.03), roll1 = MakeWindow(0.02);
    const CAveragingDoubleBuffer pitch2 = MakeWindow(-0.01), roll2 = MakeWindow(0, 16, row.secondRollVariance);
    std::string instruction, rollShown;
    std::vector<CScriptStep> steps = {
        FirstStep("first",
                  [&] {
                    EXPECT_DOUBLE_EQ(ReadStoreDouble(kKV635PitchCalibrationAngleKey), 0.0) << "raw angles measured";
                    PublishPitchRoll(44, 1.5 * kDeg, -0.05 * kDeg);
                    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                    TickAndCalibrate();
                  }),
        Measuring("first reading", [&] { PublishPitchRoll(44, 0, 0, &pitch1, &roll1); }),
        SecondStep("second",
                   [&] {
                     instruction = Front()->GetItemText(Base::kInstruction);
                     rollShown = Front()->GetItemText(Base::kRow2Value);
                     if (row.stored) {
                       // The progress message has its minimum time before it goes.
                       ui::testing::CDrivenWindowTimers::PumpUntil([this] {
                         m_timers.Advance(100);
                         return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
                       });
                       ui::testing::PumpThroughChain();
                       CModalScript::Paint();
                       host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                              "/dialogs/excavator/body_second_step.png");
                     }
                     CModalScript::Key(VK_F1);
                   }),
        Measuring("second reading", [&] { PublishPitchRoll(44, 0, 0, &pitch2, &roll2); }),
    };
    if (row.stored) {
      steps.push_back(BoxSaying("The body sensor(s) calibration was successful."));
    } else {
      steps.push_back(BoxSaying("Sensor Calibration Error"));
      steps.push_back(FirstStep("back to the first step", [] { CModalScript::Key(VK_ESCAPE); }));
    }
    const size_t changesBefore = Changes(Base::kBodySensorChange);
    const INT_PTR result = Run<CCalibrateKV635PitchSensor>(0, steps);
    EXPECT_EQ(instruction, "Rotate the machine body by 180\xC2\xB0, and press 'Calibrate'.");
    EXPECT_EQ(rollShown, "0.0") << "-0.05 degrees shows as 0.0";
    if (row.stored) {
      EXPECT_EQ(result, IDOK);
      EXPECT_NEAR(ReadStoreDouble(kKV635PitchCalibrationAngleKey), 0.01, 1e-12);
      EXPECT_NEAR(ReadStoreDouble(kKV635RollCalibrationAngleKey), 0.01, 1e-12);
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_DOUBLE_EQ(ReadStoreDouble(kKV635PitchCalibrationAngleKey), 0.05) << "the opening angles are back";
      EXPECT_DOUBLE_EQ(ReadStoreDouble(kKV635RollCalibrationAngleKey), -0.04);
    }
    EXPECT_GE(Changes(Base::kBodySensorChange) - changesBefore, 2u);
  }
}

// The KV83's handler takes both positions: request 6 with the largest deviation, 13 after the
// first, update 2 for the second, 0 done. A response to another request changes nothing.
TEST_F(BodySensorCalibrationTest, KV83HandlerTakesBothPositionsThroughRequestSix) {
  std::string second;
  const INT_PTR result = Run<CCalibrateKV83PitchSensor>(
      1, {
             FirstStep("first",
                       [] {
                         PublishAngle(26, 0.4 * kDeg);
                         ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                         TickAndCalibrate();
                       }),
             Measuring("first position",
                       [this] {
                         auto request = m_handlers.Last(CCANCalibrateKV83Request::kKind);
                         ASSERT_NE(request, nullptr);
                         EXPECT_DOUBLE_EQ(dynamic_cast<const CCANCalibrateKV83Request&>(*request).m_dLargestDeviation,
                                          0.002);
                         PublishResponseFor(request->GetId() + 1000, 0);  // another request's answer
                         m_handlers.Answer(CCANCalibrateKV83Request::kKind, 13);
                       }),
             SecondStep("rotated", [] { CModalScript::Key(VK_F1); }),
             Measuring("second position",
                       [this] {
                         ASSERT_FALSE(m_handlers.m_updates.empty());
                         EXPECT_EQ(m_handlers.m_updates.back().first, 2);
                         m_handlers.Answer(CCANCalibrateKV83Request::kKind, 0);
                       }),
             BoxSaying("The body sensor(s) calibration was successful."),
         });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_handlers.Count(CCANCalibrateKV83Request::kKind), 1u);
}

// The KV83 with the KV755: the roll sensor is zeroed at the start, its two averaged readings
// around the KV83's run give the roll offset sent as its calibration; a cancelled run gives the
// KV755 its zero back.
TEST_F(BodySensorCalibrationTest, KV83WithKV755SendsTheRollOffsetAndCancelRestoresTheZero) {
  const auto readings = [] {
    testing::PublishAngles({{26, 0.2 * kDeg}, {32, -0.3 * kDeg}});
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
  };
  const INT_PTR result = Run<CCalibrateKV83_KV755PitchSensor>(
      2, {
             FirstStep("first",
                       [&] {
                         readings();
                         TickAndCalibrate();
                       }),
             Measuring("first roll",
                       [] {
                         testing::PublishAverages({{32, MakeWindow(0.03)}});
                       }),
             {"pitch first position",
              [this] { return Up() && Front()->IsMeasuring() && m_handlers.Last(CCANCalibrateKV83Request::kKind); },
              [this] { m_handlers.Answer(CCANCalibrateKV83Request::kKind, 13); }},
             SecondStep("rotated", [] { CModalScript::Key(VK_F1); }),
             Measuring("pitch second position", [this] { m_handlers.Answer(CCANCalibrateKV83Request::kKind, 0); }),
             {"second roll",
              [this] {
                return Up() && Front()->IsMeasuring() && m_sensors.Taken({calibration::kSensorDataRequest}).size() == 2;
              },
              [] {
                testing::PublishAverages({{32, MakeWindow(-0.01)}});
              }},
             BoxSaying("The body sensor(s) calibration was successful."),
         });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(
      m_sensors.Taken({calibration::kZeroRequest, calibration::kCalibrateRequest, calibration::kRestoreZeroRequest}),
      (std::vector<std::pair<LONG, int>>{{calibration::kZeroRequest, 32}, {calibration::kCalibrateRequest, 32}}));
  EXPECT_NEAR(m_sensors.SentValue(calibration::kCalibrateRequest, 32), 0.01, 1e-12);

  m_sensors.m_requests.clear();
  const INT_PTR cancelled = Run<CCalibrateKV83_KV755PitchSensor>(
      2, {FirstStep("first",
                    [&] {
                      readings();
                      TickAndCalibrate();
                    }),
          Measuring("noisy",
                    [] {
                      testing::PublishAverages({{32, MakeWindow(0, 16, 0.001)}});
                    }),
          BoxSaying("Sensor Calibration Error"), FirstStep("again", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(cancelled, IDCANCEL);
  EXPECT_EQ(
      m_sensors.Taken({calibration::kZeroRequest, calibration::kCalibrateRequest, calibration::kRestoreZeroRequest}),
      (std::vector<std::pair<LONG, int>>{{calibration::kZeroRequest, 32}, {calibration::kRestoreZeroRequest, 32}}))
      << "the failed run keeps the zeroed mark, so the zero is restored";
}

// No valid reading: Calibrate shows the variant's sensor box (Esc offered), whose Esc cancels;
// a box raised while another is open waits, and the highest close action queued wins.
TEST_F(BodySensorCalibrationTest, SensorBoxesAndTheCloseActionQueue) {
  std::string whatToDo;
  const INT_PTR result =
      Run<CCalibrateKV83PitchSensor>(1, {FirstStep("no data", [] { TickAndCalibrate(); }),
                                         {"pitch box", [] { return CModalScript::IsBoxUp("Pitch Sensor Error"); },
                                          [&] {
                                            whatToDo = CModalScript::FrontBox()->GetWhatToDoText();
                                            CModalScript::Key(VK_ESCAPE);
                                          }}});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(whatToDo, "Check the KV83 firmware version.\nPress OK to continue, or press Esc to cancel.");

  // With the GNSS body rotation: an unusable antenna pair after the heading time-out queues the
  // cancel behind the open success box; the cancel (3) outranks the accept (2).
  WriteByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1, eLogNever);
  const INT_PTR queued = Run<CCalibrateKV83PitchSensor>(
      1, {FirstStep("first",
                    [] {
                      PublishAngle(26, 0.4 * kDeg);
                      ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                      TickAndCalibrate();
                    }),
          Measuring("first", [this] { m_handlers.Answer(CCANCalibrateKV83Request::kKind, 0); }),
          {"success box",
           [] {
             return CModalScript::FrontBox() &&
                    CModalScript::FrontBox()->GetMessageText() == "The body sensor(s) calibration was successful.";
           },
           [this] {
             m_timers.Advance(10001);
             CGPSPositionData none;
             (new CMessage<CAntennaPositionDetails>(std::make_shared<const CAntennaPositionDetails>(none, none, 1.0)))
                 ->Publish();
             ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
             CModalScript::Key(VK_RETURN);
           }}});
  EXPECT_EQ(queued, IDCANCEL);
}

}  // namespace
}  // namespace excavator
