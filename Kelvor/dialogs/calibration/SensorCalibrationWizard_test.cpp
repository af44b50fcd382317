// The turn-around sensor calibration headless against scripted sensors: the pages each set of
// sensors visits, a whole run (zeroes in their order, one zero a run, the averaged windows per
// position, the rotation's validation, the midpoints sent on Finish), Back, one abandon question
// a run, the restore that every way out after a zero sends, a failed save that restarts and
// zeroes again, and the measurement refusals (no data after 3000 ms, too much movement).

#include "Kelvor/dialogs/calibration/SensorCalibrationWizard.h"

#include <gtest/gtest.h>

#include <map>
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
using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Taken = std::vector<std::pair<LONG, int>>;

// Turns the message loop until the condition holds. Callers wrap it in ASSERT_TRUE where the rest
// of the step depends on the awaited event.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

// The page in front, or null when the front window is not a calibration page, for instance while a
// message box is up. OnPage therefore tests the pointer before using it.
CSensorCalibrationBase* Page() { return CModalScript::FrontPage<CSensorCalibrationBase>(); }
// The page number alone is not enough: the sheet must also be visible, so that a step's keystrokes
// go to a window that can take them.
bool OnPage(int page) {
  return Page() && Page()->GetPage() == page && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
}
// Makes one script step: a name for the report of a stuck script, the condition it waits for, and
// what it then does. At(2, act) is named "page 2" and runs act once page 2 is in front and
// visible.
CScriptStep At(int page, std::function<void()> act) {
  return {"page " + std::to_string(page), [page] { return OnPage(page); }, std::move(act)};
}

// The slots are mainfall, slope, pitch, rotation. The third is false, so no request for the pitch
// sensor (device 31) is expected in the runs below.
constexpr std::array<bool, kWizardSensors> kDozerSensors = {true, true, false, true};  // mainfall, slope, rotation

// Runs the wizard's real modal loop on a test screen. The steps act from inside that loop, time
// passes only as the driven timers are advanced, and the scripted sensors record each request so
// that a test can compare them afterwards.
class SensorCalibrationWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMachineDeviceServices(m_devices);
    // A deviation of 0.01 gives a blade variance limit of 0.01 squared, 0.0001, so the tests do
    // not depend on a stored setting.
    WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.01, eLogNever);
  }
  // Lets shown messages run out before the fixture's members go, so that none is left on the
  // screen for the next test.
  void TearDown() override {
    // A message outlives its page until the end of its minimum time.
    int advanced = 0;
    // Each pass moves the clock by 100 ms. At 1500 the comparison is still false, so the 16th
    // pass, at 1600 ms, is the earliest that can end the loop, and then only if no message text is
    // shown.
    Pump([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
    // Cleared after the pump, so the devices stay registered while the last messages close, and
    // the next test starts with none registered.
    SetMachineDeviceServices(nullptr);
  }
  // Runs one wizard from start to end and returns its result. Every step must have been used up by
  // then, so a wizard that closes early fails the test just as one that waits for an unexpected
  // page does.
  INT_PTR Run(std::vector<CScriptStep> steps, const std::array<bool, kWizardSensors>& enabled = kDozerSensors) {
    // The script must exist before wizard.Run, which returns only when the wizard has closed;
    // nothing after that call could press a key in it.
    CModalScript script(std::move(steps));
    CSensorCalibrationWizard wizard(eDozer, enabled);
    const INT_PTR result = wizard.Run(m_screen.GetWindow());
    // Names the step whose condition was not met, which tells more than the plain IsDone failure
    // below.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // OK on the page, then the averaged windows of this position once the data request is out.
  void Measure(const std::map<int, CAveragingDoubleBuffer>& windows) {
    // Earlier positions have left their data requests in the record. Waiting for the count to grow
    // past this number keeps the windows from being published before the new request is out.
    const size_t before = m_sensors.Taken({kSensorDataRequest}).size();
    CModalScript::Key(VK_RETURN);
    // A failed ASSERT_TRUE leaves only this helper, not the step that called it; the windows are
    // then not published.
    ASSERT_TRUE(Pump([&] { return m_sensors.Taken({kSensorDataRequest}).size() > before; }));
    CScriptedAngleSensors::PublishAverages(windows);
  }

  // Members are built in this order and destroyed in reverse: the sensors and timers go first, the
  // screen last.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  CScriptedAngleSensors m_sensors;
};

// Follows NextPage from page 0 until page 3 and compares the path. Pages 0 and 3 belong to each
// set of sensors; page 1 comes in with the blade slope sensor and page 2 with the mainfall sensor.
// No window is opened for this.
TEST(SensorCalibrationWizardPagesTest, EachSetOfSensorsVisitsItsPages) {
  const struct {
    const char* name;
    std::array<bool, kWizardSensors> enabled;
    std::vector<int> pages;
  } cases[] = {
      {"blade slope only", {false, true, false, false}, {0, 1, 3}},
      {"mainfall only", {true, false, false, false}, {0, 2, 3}},
      {"rotation only", {false, false, false, true}, {0, 3}},
      {"all three", {true, true, false, true}, {0, 1, 2, 3}},
  };
  // With blade slope only, the walk gives 0, then 1, then 3: page 2 is passed over because the
  // mainfall sensor is off.
  for (const auto& c : cases) {
    const CSensorCalibrationWizard wizard(eDozer, c.enabled);
    std::vector<int> pages{0};
    while (pages.back() != 3) pages.push_back(wizard.NextPage(pages.back()));
    EXPECT_EQ(pages, c.pages) << c.name;
  }
  EXPECT_EQ(GetSensorCalibrationBitmaps(eDozer), (std::array<UINT, 3>{4433, 4432, 4419}));
  // A machine type without pictures answers three zeros, which the next test has to skip.
  EXPECT_EQ(GetSensorCalibrationBitmaps(eForemansTruck), (std::array<UINT, 3>{0, 0, 0}));
  EXPECT_EQ(GetSensorCalibrationBitmaps(eGrader), (std::array<UINT, 3>{403, 404, 405}));
}

// Every machine type's measuring pages have their pictures among the program's.
TEST_F(SensorCalibrationWizardTest, EachMachineTypesPagePicturesAreAmongTheProgramsPictures) {
  // Counts through the machine types by number, so a type added between these two is covered
  // without a change here.
  for (int type = eDozer; type <= eAsphaltCompactor; ++type)
    for (UINT picture : GetSensorCalibrationBitmaps(type)) {
      // Zero stands for "no picture" and is no resource to load.
      if (picture == 0) continue;
      HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(picture));
      EXPECT_TRUE(bitmap) << "machine type " << type << ", picture " << picture;
      // The loop loads a bitmap for each picture of each type, so each one is released before the
      // next.
      DeleteObject(bitmap);
    }
}

// The windows are chosen so that a mix-up shows. Slope counts 0.01 and 0.03, mainfall 0.02 and
// -0.01, rotation only -0.1. The values 0.5, 0.9 and 0.4 are given at positions where that sensor
// must not be used and would move the result if they were.
TEST_F(SensorCalibrationWizardTest, AWholeRunZeroesOnceMeasuresEachPositionAndSendsTheMidpoints) {
  const INT_PTR result = Run({
      At(0,
         [&] {
           // The first 33 characters are exactly the first instruction; the rest of the text is
           // left to the picture comparison.
           EXPECT_EQ(Page()->GetInstructions().substr(0, 33), "1. Park on a smooth hard surface.");
           // Painting has to be finished before the comparison, or a half-drawn page would be
           // compared with the file.
           dialogs::testing::PaintSettled();
           host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                  "/dialogs/calibration/sensor_wizard_welcome.png");
           CModalScript::Key(VK_RETURN);
           CModalScript::Key(VK_RETURN);  // OK twice while measuring: one zero each
           // The data request follows the zeroes, so once it is recorded the zero requests can be
           // compared as a complete list.
           ASSERT_TRUE(Pump([&] { return !m_sensors.Taken({kSensorDataRequest}).empty(); }));
           // Kind 44 with the device as target. The zeroes go out slope first, while the restore
           // and calibrate requests go out mainfall first, so the expected lists in this file
           // differ in order on purpose.
           EXPECT_EQ(m_sensors.Taken({kZeroRequest}), (Taken{{44, 30}, {44, 33}, {44, 47}}))
               << "blade slope, mainfall, rotation; the pitch sensor is not in the wizard";
           // One request covers the three sensors, and the second OK does not add another.
           EXPECT_EQ(m_sensors.Taken({kSensorDataRequest}).size(), 1u);
           CScriptedAngleSensors::PublishAverages(
               {{33, MakeWindow(0.02)}, {30, MakeWindow(0.01)}, {47, MakeWindow(-0.1)}});
           // The rotation value goes to its sensor for validation before the wizard moves on to
           // page 1.
           ASSERT_TRUE(Pump([&] { return !m_sensors.Taken({kValidateRequest}).empty(); }));
           EXPECT_DOUBLE_EQ(m_sensors.SentValue(kValidateRequest, 47), -0.1);
         }),
      At(1,
         [&] {
           EXPECT_EQ(Page()->GetTitle(), "Align Blade");
           // Softkeys are counted from 0, so caption 4 belongs to the fifth key, F5, which is
           // pressed below.
           EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Back");
           // Back measures the welcome position again: no second zero.
           CModalScript::Key(VK_F5);
         }),
      At(0,
         [&] {
           Measure({{33, MakeWindow(0.02)}, {30, MakeWindow(0.01)}, {47, MakeWindow(-0.1)}});
         }),
      At(1,
         [&] {
           Measure({{33, MakeWindow(0.5)}, {30, MakeWindow(0.03)}, {47, MakeWindow(0.4)}});
         }),
      At(2,
         [&] {
           EXPECT_EQ(Page()->GetTitle(), "Align Machine");
           // The whole text is compared here, unlike on page 0, including the blank line between
           // the two instructions.
           EXPECT_EQ(Page()->GetInstructions(),
                     "1. Move machine to align front and rear marks.\n\n2. Set blade on ground.");
           Measure({{33, MakeWindow(-0.01)}, {30, MakeWindow(0.9)}, {47, MakeWindow(0.4)}});
         }),
      At(3,
         [&] {
           // The last page is confirmed with Enter, and only then are the midpoints sent.
           EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Finish");
           CModalScript::Key(VK_RETURN);
         }),
  });
  EXPECT_EQ(result, IDOK);
  // Position 0 was measured twice, yet the count stays at three: going back does not zero again.
  EXPECT_EQ(m_sensors.Taken({kZeroRequest}).size(), 3u) << "one zero a sensor for the whole run";
  // Kind 46, one request a sensor, in the order mainfall, slope, rotation.
  EXPECT_EQ(m_sensors.Taken({kCalibrateRequest}), (Taken{{46, 33}, {46, 30}, {46, 47}}));
  // (0.01 + 0.03) / 2 = 0.02; the 0.9 given at position 2 must not enter.
  EXPECT_DOUBLE_EQ(m_sensors.SentValue(kCalibrateRequest, 30), 0.02) << "slope: positions 0 and 1";
  // (0.02 - 0.01) / 2 = 0.005; the 0.5 given at position 1 must not enter.
  EXPECT_DOUBLE_EQ(m_sensors.SentValue(kCalibrateRequest, 33), 0.005) << "mainfall: positions 0 and 2";
  EXPECT_DOUBLE_EQ(m_sensors.SentValue(kCalibrateRequest, 47), -0.1) << "rotation: position 0";
  // A restore here would undo the calibration that was just stored, so a successful Finish must
  // send none.
  EXPECT_TRUE(m_sensors.Taken({kRestoreZeroRequest}).empty()) << "the new calibrations stay";
}

// Two ways out are tried: after a complete measurement, and while the zeroes are still waiting for
// their answers. In both, each sensor that was sent a zero gets a restore.
TEST_F(SensorCalibrationWizardTest, EveryWayOutAfterAZeroGivesTheSensorsTheirCalibrationBack) {
  // Esc on page 1: one question for the run, then page 0 closes without asking again.
  INT_PTR result = Run({
      At(0,
         [&] {
           Measure({{33, MakeWindow(0.02)}, {30, MakeWindow(0.01)}, {47, MakeWindow(0)}});
         }),
      At(1, [] { CModalScript::Key(VK_ESCAPE); }),
      BoxTitled(" "),
  });
  EXPECT_EQ(result, IDCANCEL);
  // Kind 45 for the three sensors, in the order of the calibrate requests. The list is exact, so a
  // second restore for a sensor would fail too.
  EXPECT_EQ(m_sensors.Taken({kRestoreZeroRequest}), (Taken{{45, 33}, {45, 30}, {45, 47}}));

  // A zero still unanswered when the operator leaves: that sensor is restored as well.
  m_sensors.m_requests.clear();
  // From here the sensors take requests without answering. The record was cleared first, so the
  // counts below belong to the second run alone.
  m_sensors.m_bAnswer = false;
  result = Run({
      At(0,
         [&] {
           CModalScript::Key(VK_RETURN);
           // Esc is pressed only after the three zeroes are out; earlier, there would be fewer
           // sensors to restore.
           ASSERT_TRUE(Pump([&] { return m_sensors.Taken({kZeroRequest}).size() == 3; }));
           CModalScript::Key(VK_ESCAPE);
         }),
      BoxTitled(" "),
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_sensors.Taken({kRestoreZeroRequest}).size(), 3u);
}

// With the slope sensor alone the pages are 0, 1 and 3. The refused save must lead to a message, a
// restore and a fresh start at page 0, where OK zeroes the sensor again.
TEST_F(SensorCalibrationWizardTest, AFailedSaveRestartsAndZeroesAgain) {
  // The blade slope sensor answers its calibrate request with result 1, a failure, until the
  // results are cleared below.
  m_sensors.m_results[{kCalibrateRequest, 30}] = 1;
  const std::array<bool, kWizardSensors> slopeOnly = {false, true, false, false};
  const INT_PTR result = Run(
      {
          At(0,
             [&] {
               Measure({{30, MakeWindow(0.01)}});
             }),
          At(1,
             [&] {
               Measure({{30, MakeWindow(0.03)}});
             }),
          At(3, [] { CModalScript::Key(VK_RETURN); }),
          {"saving failed",
           [] {
             // IsBoxUp is tested first, because FrontBox gives null while no box is up.
             return CModalScript::IsBoxUp("Sensor Calibration Error") &&
                    CModalScript::FrontBox()->GetMessageText() == "Saving calibration to blade slope sensor failed.";
           },
           [] { CModalScript::Key(VK_RETURN); }},
          At(0,
             [&] {
               EXPECT_EQ(m_sensors.Taken({kRestoreZeroRequest}), (Taken{{45, 30}})) << "restored before the restart";
               // The sensor no longer refuses, so the second attempt starts under normal
               // conditions.
               m_sensors.m_results.clear();
               CModalScript::Key(VK_RETURN);
               // One zero from each attempt makes two. The restart has to forget that the sensor
               // was zeroed before, unlike Back, which keeps it.
               ASSERT_TRUE(Pump([&] { return m_sensors.Taken({kZeroRequest}).size() == 2; }));
               CModalScript::Key(VK_ESCAPE);
             }),
          BoxTitled(" "),
      },
      slopeOnly);
  EXPECT_EQ(result, IDCANCEL);
}

// Page 0 is refused twice, first for a silent sensor and then for movement. Each refusal returns
// to page 0, and the operator finally leaves with Esc.
TEST_F(SensorCalibrationWizardTest, AMeasurementIsRefusedWithoutDataAndWithTooMuchMovement) {
  const INT_PTR result = Run({
      At(0,
         [&] {
           CModalScript::Key(VK_RETURN);
           ASSERT_TRUE(Pump([&] { return !m_sensors.Taken({kSensorDataRequest}).empty(); }));
           // Only two of the three sensors deliver: the wait goes on until 3000 ms have passed.
           CScriptedAngleSensors::PublishAverages({{33, MakeWindow(0.02)}, {30, MakeWindow(0.01)}});
           // 100 ms short of the limit: the wait must still be on, although two of the three
           // sensors have delivered.
           m_timers.Advance(2900);
           // The condition is true at once; the call is there to give the loop a turn, so that a
           // box opened too early would be seen by the next line.
           Pump([] { return true; });
           EXPECT_FALSE(CModalScript::FrontBox()) << "not before 3000 ms";
           // Past 3000 ms the next diagnostics end the wait (so does the page's own deadline); the
           // box opens from inside this pump and the script answers it there.
           auto* page = static_cast<CSensorCalibrationMeasuringPage*>(Page());
           // Goes on in steps of 100 ms from 2900 ms. The rotation sensor stays silent in each
           // round, so the wait can end only by its time limit.
           ASSERT_TRUE(Pump([&] {
             m_timers.Advance(100);
             CScriptedAngleSensors::PublishAverages({{33, MakeWindow(0.02)}, {30, MakeWindow(0.01)}});
             return !page->IsMeasuring();
           }));
         }),
      {"no data",
       [] {
         return CModalScript::IsBoxUp("Sensor Calibration Error") &&
                CModalScript::FrontBox()->GetMessageText() == "Sensor data is not available.";
       },
       [] { CModalScript::Key(VK_RETURN); }},
      At(0,
         [&] {
           // Movement above the limit: refused, and nothing measured is kept for this position.
           Measure({{33, MakeWindow(0.02, 16, 0.001)}, {30, MakeWindow(0.01)}, {47, MakeWindow(0)}});
         }),
      {"too much movement",
       [] {
         // The mainfall window carries 0.001, above the body limit of 0.0175 * 0.0175 =
         // 0.00030625. The text speaks of the machine, not the blade, because of that sensor.
         return CModalScript::IsBoxUp("Sensor Calibration Error") &&
                CModalScript::FrontBox()->GetMessageText() == "Too much machine movement.";
       },
       [] { CModalScript::Key(VK_RETURN); }},
      At(0, [] { CModalScript::Key(VK_ESCAPE); }),
      BoxTitled(" "),
  });
  EXPECT_EQ(result, IDCANCEL);
  // The second attempt had an acceptable rotation window, yet it must not be validated while
  // another sensor of the same position is refused.
  EXPECT_TRUE(m_sensors.Taken({kValidateRequest}).empty());
  EXPECT_TRUE(m_sensors.Taken({kCalibrateRequest}).empty()) << "nothing refused reaches a sensor";
}

}  // namespace
}  // namespace calibration
