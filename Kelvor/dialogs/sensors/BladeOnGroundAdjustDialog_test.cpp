// The blade-on-ground adjustment headless on the program's resources, the sensors' averaging
// played by the test: a measurement within the movement limit leading to "Finish" and the stored
// difference, too few mainfall readings, and a missing sensor; each state's screen.

#include "Kelvor/dialogs/sensors/BladeOnGroundAdjustDialog.h"

#include <map>
#include <string>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/dialogs/testing/ScriptedAngleSensors.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/schema/SensorSections.h"

namespace sensors {
namespace {

using calibration::testing::MakeWindow;
using setup::testing::CModalScript;
using ui::testing::ControlText;
using Dialog = CBladeOnGroundAdjustDialog;

std::string Reference(const char* name) {
  return std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/dialogs/" + name + ".png";
}

// Gives each test two connected sensors, a known stored threshold and timers that move only when
// told to. The test itself plays the sensor handlers: it waits for the dialog's request in
// m_sensors and then publishes the averages.
class BladeOnGroundAdjustDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    // The action message's two fonts.
    SetFontFromSpec(5, "Tahoma:16:1:0:0");
    SetFontFromSpec(6, "Tahoma:12:0:0:0");
    // Counted before a dialog exists, so that TearDown() can tell when its windows are gone.
    m_nWindows = host::CountLiveWindows();
    m_records->m_states[Dialog::kMainfall] = CDeviceHandlerConnectionInfo::eConnected;
    m_records->m_states[Dialog::kBladeOnGround] = CDeviceHandlerConnectionInfo::eConnected;
    // A recognisable old value: tests in which nothing may be stored compare against it
    // afterwards.
    WriteDouble(ESection::eKV755Tilt, regid::KV755Tilt::BOGThresholdValue, 0.04886, eLogNever);
  }
  // The latest readings of both sensors, not averaged.
  static void Readings(double mainfall, double blade) {
    // Both sensors travel in one message, because the dialog ignores diagnostics that lack either
    // of them.
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    diagnostics->Set(CTypicalSensorData(Dialog::kMainfall, mainfall, 0, 0));
    diagnostics->Set(CTypicalSensorData(Dialog::kBladeOnGround, blade, 0, 0));
    (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
  }
  // The message window outlives the dialog for the rest of its minimum time.
  void TearDown() override {
    // The timers have to run out first, since the message window's remaining time depends on them;
    // only then can pumping bring the window count back down.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(100));
    EXPECT_TRUE(Pump([this] { return host::CountLiveWindows() <= m_nWindows; }));
  }
  static bool Pump(const std::function<bool()>& condition) {
    return ui::testing::CDrivenWindowTimers::PumpUntil(condition);
  }
  static void Screen(const char* name) {
    // Pending messages are handled before painting, so that the picture shows the state the test
    // has just brought about.
    Pump([] { return true; });
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(Reference(name));
  }
  // Reads the setting rather than the dialog's GetAdjustment(), which holds the result before it
  // is stored.
  static double Stored() { return ReadDouble(ESection::eKV755Tilt, regid::KV755Tilt::BOGThresholdValue); }
  ui::testing::CDrivenWindowTimers m_timers;
  size_t m_nWindows = 0;
  calibration::testing::CScriptedAngleSensors m_sensors;
};

// Covers the successful path with exactly kMinimumReadings on each side, the smallest count that
// is accepted.
TEST_F(BladeOnGroundAdjustDialogTest, FifteenSteadyReadingsLeadToFinishWhichStoresTheDifferenceOfTheMeans) {
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(d.GetState(), Dialog::eWaiting);
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set Off \nGround");
                          Screen("blade_on_ground_instructions");
                          // Without a latest reading from both sensors the key would bring up the
                          // "no data" error instead of starting to measure.
                          Readings(0.01, 0.07);
                          ASSERT_TRUE(Pump([] { return true; }));
                          // F6 is the softkey with index 5, whose release the dialog passes on to
                          // OnOK().
                          CModalScript::Key(VK_F6);
                          // Averages published before the dialog is measuring would not be judged,
                          // so the test waits for the request first.
                          ASSERT_TRUE(Pump([&] { return m_sensors.m_requests.size() == 1; }));
                          EXPECT_EQ(m_sensors.m_requests[0]->GetType(), Dialog::kAveragingRequest);
                          EXPECT_EQ(d.GetState(), Dialog::eMeasuring);
                          EXPECT_TRUE(d.IsMessageShown());
                          Screen("blade_on_ground_calibrating");
                          // Deviations of 0.001 rad, within the limit of 0.00174 rad.
                          calibration::testing::CScriptedAngleSensors::PublishAverages(
                              {{Dialog::kMainfall, MakeWindow(0.01, 15, 1e-6)},
                               {Dialog::kBladeOnGround, MakeWindow(0.07, 15, 1e-6)}});
                          ASSERT_TRUE(Pump([&] { return d.GetState() == Dialog::eMeasured; }));
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Finish");
                          // The "calibrating" message stays for its minimum of 1000 ms. The driven
                          // tick moves on in steps of 100 ms until it is hidden, or it would cover
                          // the next picture.
                          ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
                            m_timers.Advance(100);
                            return !d.IsMessageShown();
                          }));
                          Screen("blade_on_ground_calibrated");
                          EXPECT_DOUBLE_EQ(Stored(), 0.04886) << "nothing stored before Finish";
                          // The same key now reads "Finish", and this second press writes the
                          // value and ends the modal run with IDOK.
                          CModalScript::Key(VK_F6);
                        }),
            IDOK);
  // 0.07 - 0.01, with a tolerance for rounding in the two means.
  EXPECT_NEAR(Stored(), 0.06, 1e-12);
}

// One reading short on the mainfall side while the blade side has just enough, so the error has to
// name the mainfall sensor.
TEST_F(BladeOnGroundAdjustDialogTest, FourteenMainfallReadingsAreTooFewAndNameTheMainfallSensor) {
  Dialog dialog(nullptr);
  bool averaged = false;
  std::string text, line;
  EXPECT_EQ(
      Run<Dialog>(dialog,
                  [&](Dialog&) {
                    Readings(0.01, 0.07);
                    Pump([] { return true; });
                    CModalScript::Key(VK_F6);
                    ASSERT_TRUE(Pump([&] { return m_sensors.m_requests.size() == 1; }));
                    // Set before publishing, so that the script's step is ready when the error box
                    // appears.
                    averaged = true;
                    calibration::testing::CScriptedAngleSensors::PublishAverages(
                        {{Dialog::kMainfall, MakeWindow(0.01, 14)}, {Dialog::kBladeOnGround, MakeWindow(0.07, 15)}});
                  },
                  {{"too few", [&] { return averaged && CModalScript::IsBoxUp("Sensor Calibration Error"); },
                    [&] {
                      // The texts are copied while the box is up, as Return dismisses it, and are
                      // checked after the run.
                      text = CModalScript::FrontBox()->GetMessageText();
                      line = CModalScript::FrontBox()->GetWhatToDoText();
                      CModalScript::Key(VK_RETURN);
                    }},
                   Back<Dialog>([&] {
                     Dialog& d = *CModalScript::FrontPage<Dialog>();
                     EXPECT_EQ(d.GetState(), Dialog::eWaiting);
                     EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set Off \nGround");
                     // Nothing has been measured, so Esc closes without a question and the run
                     // ends with IDCANCEL.
                     CModalScript::Key(VK_ESCAPE);
                   })}),
      IDCANCEL);
  EXPECT_NE(text.find("Not enough sensor data available."), std::string::npos) << text;
  EXPECT_NE(line.find("Check the mainfall sensor connection."), std::string::npos) << line;
  EXPECT_DOUBLE_EQ(Stored(), 0.04886);
}

// Esc means something different in each state: back to waiting while measuring, a question once
// there is a result. The question is answered both ways, first staying and then leaving.
TEST_F(BladeOnGroundAdjustDialogTest, EscWhileMeasuringGoesBackAtOnceAndEscAfterSuccessAsksFirst) {
  Dialog dialog(nullptr);
  std::string text;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Readings(0.01, 0.07);
                          ASSERT_TRUE(Pump([] { return true; }));
                          CModalScript::Key(VK_F6);
                          ASSERT_TRUE(Pump([&] { return d.GetState() == Dialog::eMeasuring; }));
                          CModalScript::Key(VK_ESCAPE);
                          // No pumping between the key and these checks: the step back must not
                          // wait for the sensors or for an answer.
                          EXPECT_EQ(CModalScript::FrontBox(), nullptr) << "no question while measuring";
                          EXPECT_EQ(d.GetState(), Dialog::eWaiting);
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set Off \nGround");
                          // The latest readings survive the abandoned measurement, so a new one
                          // can start without publishing them again.
                          CModalScript::Key(VK_F6);
                          ASSERT_TRUE(Pump([&] { return d.GetState() == Dialog::eMeasuring; }));
                          calibration::testing::CScriptedAngleSensors::PublishAverages(
                              {{Dialog::kMainfall, MakeWindow(0.01, 15, 1e-6)},
                               {Dialog::kBladeOnGround, MakeWindow(0.07, 15, 1e-6)}});
                          ASSERT_TRUE(Pump([&] { return d.GetState() == Dialog::eMeasured; }));
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {{"asked", [] { return CModalScript::IsBoxUp("Blade On Ground Adjustment"); },
                          [&] {
                            text = CModalScript::FrontBox()->GetMessageText();
                            // Esc in the question is not IDOK, so the dialog stays open and keeps
                            // its result, as the next step checks.
                            CModalScript::Key(VK_ESCAPE);
                          }},
                         Back<Dialog>([] {
                           EXPECT_EQ(CModalScript::FrontPage<Dialog>()->GetState(), Dialog::eMeasured);
                           CModalScript::Key(VK_ESCAPE);
                         }),
                         {"asked again", [] { return CModalScript::IsBoxUp("Blade On Ground Adjustment"); },
                          [] { CModalScript::Key(VK_RETURN); }}}),
            IDCANCEL);
  EXPECT_NE(text.find("Are you sure you want to abandon the new Blade On Ground Adjustment value?"), std::string::npos)
      << text;
  EXPECT_DOUBLE_EQ(Stored(), 0.04886);
}

TEST_F(BladeOnGroundAdjustDialogTest, AMissingSensorClosesTheDialogAfterItsMessage) {
  // Has to happen before the dialog runs, because the connections are checked once, in
  // OnAfterInit().
  m_records->m_states.erase(Dialog::kBladeOnGround);
  std::string text;
  Dialog dialog(nullptr);
  // A script of its own, since this dialog never reaches the instructions and closes by itself
  // after the message.
  CModalScript script({{"not connected", [] { return CModalScript::IsBoxUp("Sensor Calibration Error"); },
                        [&] {
                          // Joined, so that the checks hold whichever of the two texts names the
                          // sensor.
                          text =
                              CModalScript::FrontBox()->GetMessageText() + CModalScript::FrontBox()->GetWhatToDoText();
                          CModalScript::Key(VK_RETURN);
                        }}});
  // IDOK comes from the command the dialog posts to itself and does not mean that a value was
  // stored.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_NE(text.find("The sensor is not connected or configured properly."), std::string::npos) << text;
  EXPECT_NE(text.find("Blade On Ground sensor"), std::string::npos) << text;
}

// The outcome of a measurement by the two sensors' averages, and of no answer within 5 s.
TEST_F(BladeOnGroundAdjustDialogTest, EachFailedMeasurementNamesItsFaultAndSensor) {
  using calibration::testing::CScriptedAngleSensors;
  // One row for each outcome. Variances of 1e-5 lie above the limit of about 3.03e-6 and those of
  // 1e-6 below it. In "no blade readings" the 5 mainfall readings are too few as well, but a count
  // of zero is reported as missing data.
  const struct {
    const char* what;
    // Negative counts mean that no averages are published at all, which leaves the measurement to
    // its time-out.
    int mainfallCount, bladeCount;
    double mainfallVariance, bladeVariance;
    const char* text;
    const char* line;
  } cases[] = {
      {"blade moving", 15, 15, 1e-6, 1e-5, "Too much blade movement.", "Wait for the blade to come to rest"},
      {"machine moving", 15, 15, 1e-5, 1e-6, "Too much machine movement.", "Wait for the machine to come to rest"},
      {"no readings", 0, 0, 0, 0, "Sensor data is not available.", "Check the mainfall sensor connection."},
      {"no blade readings", 5, 0, 0, 0, "Sensor data is not available.",
       "Check the Blade On Ground sensor connection."},
      {"too few blade readings", 15, 3, 0, 0, "Not enough sensor data available.",
       "Check the Blade On Ground sensor connection."},
      {"no answer", -1, -1, 0, 0, "Sensor calibration has timed out waiting for a response from the", "Press OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Requests of the preceding case would otherwise satisfy or spoil the wait for exactly one.
    m_sensors.m_requests.clear();
    Dialog dialog(nullptr);
    bool measured = false;
    std::string text, line;
    Run<Dialog>(dialog,
                [&](Dialog&) {
                  Readings(0.01, 0.07);
                  Pump([] { return true; });
                  CModalScript::Key(VK_F6);
                  ASSERT_TRUE(Pump([&] { return m_sensors.m_requests.size() == 1; }));
                  measured = true;
                  if (c.mainfallCount < 0) {
                    // Just past kMeasuringMs (5000), on the driven tick, so the test does not
                    // really wait five seconds.
                    m_timers.Advance(5100);
                  } else {
                    CScriptedAngleSensors::PublishAverages(
                        {{Dialog::kMainfall, MakeWindow(0.01, c.mainfallCount, c.mainfallVariance)},
                         {Dialog::kBladeOnGround, MakeWindow(0.07, c.bladeCount, c.bladeVariance)}});
                  }
                },
                {{"error", [&] { return measured && CModalScript::IsBoxUp("Sensor Calibration Error"); },
                  [&] {
                    text = CModalScript::FrontBox()->GetMessageText();
                    line = CModalScript::FrontBox()->GetWhatToDoText();
                    CModalScript::Key(VK_RETURN);
                  }},
                 Back<Dialog>([&] {
                   // Whatever the fault, the dialog is ready for another attempt, and Esc from
                   // there closes it without a question.
                   EXPECT_EQ(CModalScript::FrontPage<Dialog>()->GetState(), Dialog::eWaiting);
                   CModalScript::Key(VK_ESCAPE);
                 })});
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_NE(line.find(c.line), std::string::npos) << line;
    // The cases share one stored setting, so a value written by any of them would show here.
    EXPECT_DOUBLE_EQ(Stored(), 0.04886);
  }
}

}  // namespace
}  // namespace sensors
