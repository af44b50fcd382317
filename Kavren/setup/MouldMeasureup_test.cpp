#include "Kavren/setup/MouldMeasureup.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "Kavren/setup/testing/ScratchpadFixtures.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"
#include "host/testing/ScreenReference.h"

namespace kavren::setup {
namespace {

using testing::Environmental;
using testing::MakeScratchpad;
using testing::Measureup;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using K = CScratchPad::CKavrenMeasureup;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr uint32_t kQuarter = 1000000;

// The devices the wizard talks to, as the bus shows them: the I/O manager's device list, the
// total station's stop and scratchpad, the tilt sensor's calibration.
class CScriptedDevices : public CMessageTrigger {
 public:
  CScriptedDevices() { SubscribeToMessage<CRequest>(this); }
  ~CScriptedDevices() override { UnsubscribeFromMessage<CRequest>(this); }

  LONG m_lListStatus = eResponseDone;
  int m_nTilt = 3, m_nRadio = 3, m_nStation = 5;
  LONG m_lTiltStatus = eResponseDone;
  double m_dPitchNull = 0.01, m_dCrossNull = -0.02;
  std::vector<std::shared_ptr<const CScratchPad>> m_scratchpads;  // one per fetch, the last repeated

  std::vector<LONG> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request->GetType());
    }
    const DWORD id = request->GetId();
    switch (request->GetType()) {
      case 66: {
        std::vector<CDeviceHandlerConnectionInfo> records(3);
        records[0].m_nSystemDevice = 63;
        records[0].m_nConnectionState = m_nTilt;
        records[1].m_nSystemDevice = 52;
        records[1].m_nConnectionState = m_nRadio;
        records[2].m_nSystemDevice = 8;
        records[2].m_nConnectionState = m_nStation;
        Respond(std::make_shared<const CDeviceInfoResponse>(id, m_lListStatus, records));
        break;
      }
      case 15: Respond(std::make_shared<const CResponse>(id, eResponseDone)); break;
      case 45: {
        auto* calibrate = dynamic_cast<const CCalibrateGrunoRequest*>(request.get());
        EXPECT_TRUE(calibrate && calibrate->m_dReferencePitch == 0 && calibrate->m_dReferenceCrossSlope == 0 &&
                    calibrate->GetArgument() == 63);
        Respond(std::make_shared<const CCalibrateGrunoResponse>(id, m_lTiltStatus, m_dPitchNull, m_dCrossNull));
        break;
      }
      case 22: {
        if (!m_scratchpads.empty()) {
          (new CMessage<CTamsoScratchpadMessage>(
               std::make_shared<const CTamsoScratchpadMessage>(m_scratchpads.front())))
              ->Publish();
          if (m_scratchpads.size() > 1) m_scratchpads.erase(m_scratchpads.begin());
        }
        Respond(std::make_shared<const CResponse>(id, eResponseDone));
        break;
      }
      default: break;
    }
  }

 private:
  static void Respond(std::shared_ptr<const CResponse> response) {
    (new CMessage<CResponse>(std::move(response)))->Publish();
  }
  std::mutex m_mutex;
  std::vector<LONG> m_requests;
};

// Six observations whose points are worked out by hand (no instrument height, scale 1):
// 0 east 1 m, 1 north 2 m, 2 straight up 3 m, 3 south 4 m, 4 west 5 m, 5 north-east 6 m.
std::vector<testing::CObservation> SixObservations() {
  return {{kQuarter, kQuarter, 100000},
          {0, kQuarter, 200000},
          {0, 0, 300000},
          {2 * kQuarter, kQuarter, 400000},
          {3 * kQuarter, kQuarter, 500000},
          {kQuarter / 2, kQuarter, 600000}};
}

void ExpectPoint(const C3DCoord& p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
  EXPECT_NEAR(p.z, z, 1e-9) << what;
}

class MouldMeasureupTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
    Keys().KerbInstallationRetrieved.SetValue(1, nullptr);
    Keys().KerbInstallationBodyPoint.SetValue(C3DCoord{1, 2, 3}, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    ui::testing::PumpThroughChain();
    CSetupDialogTest::TearDown();
  }
  void AddMolds(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      CMold mold(name);
      mold.Initialise(Store());
      mold.Point1.SetValue(C3DCoord{0, 0, 0}, nullptr);
      mold.Point2.SetValue(C3DCoord{1, 0, 0}, nullptr);
      mold.Point3.SetValue(C3DCoord{0, 1, 0}, nullptr);
    }
    Keys().KerbCurrentMoldName.SetValue(names.front(), nullptr);
  }
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    ShowCalibrationMeasureup();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << " (front: " << Caption() << ", steps run "
                                 << script.GetStepsRun() << ")";
  }

  ui::testing::CDrivenWindowTimers m_timers;
  CScriptedDevices m_devices;
  CPublishedMessages<CConfigurationChange> m_changes;
};

std::string TitleOf(HWND page) { return ui::testing::ControlText(page, 20587); }
HWND WizardPage() {
  auto* page = CModalScript::FrontPage<UI::CWizardPage>();
  return page ? page->m_hWnd : nullptr;
}
void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/paving/" + name + ".png");
}
// The report dialog is in front.
CScriptStep OnReport(std::function<void()> act) {
  return {"report",
          [] {
            return !CModalScript::FrontBox() && CModalScript::FrontPage<UI::CStandaloneDialog>() &&
                   testing::CSetupDialogTest::Caption() == "Calibrate Mold";
          },
          std::move(act)};
}
// The wizard page with this title is in front, with no box over it.
CScriptStep OnPage(const std::string& title, std::function<void()> act) {
  return {title, [title] { return !CModalScript::FrontBox() && WizardPage() && TitleOf(WizardPage()) == title; },
          std::move(act)};
}
CScriptStep Box(const std::string& text, const std::string& title = " ") {
  return {text,
          [text, title] {
            CQM_MessageBox* box = CModalScript::FrontBox();
            return box && box->GetMessageText().find(text) != std::string::npos && box->GetTitle() == title;
          },
          [] { CModalScript::Key(VK_RETURN); }};
}
auto Key(BYTE key, std::function<void()> before = {}) {
  return [key, before = std::move(before)] {
    if (before) before();
    CModalScript::Key(key);
  };
}
void Calibrate() { CModalScript::Key(VK_F1); }

// Six observations reduced in the order 3, 4, 5, 1, 0, 2 to mould points 1 to 3, body, front
// and rear; absent correction and scale act as 0 and 1, and a record scale is not applied.
TEST_F(MouldMeasureupTest, SixObservationsReduceToTheDailyPoints) {
  for (const double scale : {1e308, 2.0}) {
    const auto pad = MakeScratchpad({Environmental(1e308, scale), Measureup(K::eDaily, SixObservations())});
    const CDailyMeasureup points = EvaluateDailyMeasureup(pad.get());
    ASSERT_EQ(points.m_nMessage, 0u);
    const double h = 6 / std::sqrt(2.0);
    ExpectPoint(points.m_mold[0], 0, -4, 0, "mould 1 (observation 3)");
    ExpectPoint(points.m_mold[1], -5, 0, 0, "mould 2 (observation 4)");
    ExpectPoint(points.m_mold[2], h, h, 0, "mould 3 (observation 5)");
    ExpectPoint(points.m_body, 0, 2, 0, "body (observation 1)");
    ExpectPoint(points.m_front, 1, 0, 0, "front (observation 0)");
    ExpectPoint(points.m_rear, 0, 0, 3, "rear (observation 2)");
  }
  // 100 ppm lengthens every distance by 1e-4 of itself.
  const auto pad = MakeScratchpad({Environmental(100, 1), Measureup(K::eDaily, SixObservations())});
  ExpectPoint(EvaluateDailyMeasureup(pad.get()).m_front, 1.0001, 0, 0, "front with 100 ppm");
}

// A scratchpad without either record, with fewer than six observations, or with an angle of a
// full turn is refused with "Failed to retrieve measurements".
TEST_F(MouldMeasureupTest, UnusableScratchpadsAreRefused) {
  std::vector<testing::CObservation> five = SixObservations();
  five.pop_back();
  std::vector<testing::CObservation> badAngle = SixObservations();
  badAngle[2].m_uHorizontal = 4000000;
  const std::shared_ptr<CScratchPad> pads[] = {
      MakeScratchpad({Measureup(K::eDaily, SixObservations())}),
      MakeScratchpad({Environmental(0, 1)}),
      MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, SixObservations())}),
      MakeScratchpad({Environmental(0, 1), Measureup(K::eDaily, five)}),
      MakeScratchpad({Environmental(0, 1), Measureup(K::eDaily, badAngle)}),
  };
  for (const auto& pad : pads) EXPECT_EQ(EvaluateDailyMeasureup(pad.get()).m_nMessage, 131u);
  EXPECT_EQ(EvaluateDailyMeasureup(nullptr).m_nMessage, 131u);
}

// The report: before any solution the mould name, "Insufficient" and "N/A"; a residual equal to
// the tolerance is not good enough; the sideshift in the display unit.
TEST_F(MouldMeasureupTest, ReportText) {
  AddMolds({"KERB 1"});
  EXPECT_EQ(MeasureupReportText(nullptr),
            " Mold Name: KERB 1\n\n Measurements quality: Insufficient\n\n Sideshift at calibration time: N/A");
  CCalibrationMeasureupSolution solution;
  solution.m_dInstallationFitError = 0.005;
  solution.m_dMoldFitError = 0.001;
  solution.m_dSideshift = 0.3048;
  Keys().UnitsDistance.SetValue(static_cast<EDistanceUnitsType>(2), nullptr);
  const std::string report = MeasureupReportText(&solution);
  EXPECT_NE(report.find("Measurements quality: Insufficient"), std::string::npos) << report;
  EXPECT_NE(report.find("Sideshift at calibration time: 1.000"), std::string::npos) << report;
}

// The mould check compares the three side lengths strictly within the tolerance, and fails
// without a current mould.
TEST_F(MouldMeasureupTest, MouldCheck) {
  AddMolds({"A"});
  EXPECT_TRUE(CheckMoldAgreement(C3DCoord{5, 5, 5}, C3DCoord{6, 5, 5}, C3DCoord{5, 6, 5}));
  EXPECT_TRUE(CheckMoldAgreement(C3DCoord{0, 0, 0}, C3DCoord{1.004, 0, 0}, C3DCoord{0, 1, 0}));
  EXPECT_FALSE(CheckMoldAgreement(C3DCoord{0, 0, 0}, C3DCoord{1.0051, 0, 0}, C3DCoord{0, 1, 0}));
  Keys().KerbCurrentMoldName.SetValue("", nullptr);
  EXPECT_FALSE(CheckMoldAgreement(C3DCoord{5, 5, 5}, C3DCoord{6, 5, 5}, C3DCoord{5, 6, 5}));
}

// With the installation failing (daily machine points never measured), the warning names the
// mould too when that fails as well; each is logged.
TEST_F(MouldMeasureupTest, AgreementWarnings) {
  AddMolds({"A"});
  CDailyMeasureup points;
  points.m_body = points.m_front = points.m_rear = C3DCoord{1e308, 1e308, 1e308};
  points.m_mold[0] = C3DCoord{5, 5, 5};
  points.m_mold[1] = C3DCoord{6, 5, 5};
  points.m_mold[2] = C3DCoord{5, 6, 5};
  {
    CTraceCapture capture;
    EXPECT_EQ(DailyAgreementMessage(points), 415u);
    EXPECT_TRUE(capture.Contains("Calibration measure up doesn't match installation measure up"));
  }
  points.m_mold[1] = C3DCoord{7, 5, 5};
  CTraceCapture capture;
  EXPECT_EQ(DailyAgreementMessage(points), 414u);
  EXPECT_TRUE(capture.Contains("Calibration measure up doesn't match either installation or mold measure up"));
}

// "Calibrate" refuses without installation measurements, without moulds, and with the body
// point at exactly (0, 0, 0); a body point just off it opens the wizard.
TEST_F(MouldMeasureupTest, CalibrateRefusals) {
  Keys().KerbInstallationRetrieved.SetValue(0, nullptr);
  Run({OnReport(Calibrate), Box("You need to perform installation measurements", "No Installation Measurements"),
       OnReport(Key(VK_ESCAPE))});
  Keys().KerbInstallationRetrieved.SetValue(1, nullptr);
  Run({OnReport(Calibrate), Box("You need to measure up a mold", "No Molds Available"), OnReport(Key(VK_ESCAPE))});
  AddMolds({"A"});
  Keys().KerbInstallationBodyPoint.SetValue(C3DCoord{0, 0, 0}, nullptr);
  Run({OnReport(Calibrate), Box("Platform dimensions are required", "No Platform Dimensions"),
       OnReport(Key(VK_ESCAPE))});
  Keys().KerbInstallationBodyPoint.SetValue(C3DCoord{0, 0, 1e-9}, nullptr);
  Run({OnReport(Calibrate), OnPage("Calibrate Machine Dimensions", Key(VK_ESCAPE)), OnReport(Key(VK_ESCAPE))});
  EXPECT_EQ(m_devices.Requests(), std::vector<LONG>{66});
}

// One mould: the wizard starts on the tilt-sensor page. The tilt sensor is zeroed and the total
// station stopped on Next, a
// scratchpad with five observations is refused and the page waits; the next fetch brings six,
// and Finish stores them and announces the machine configuration change.
TEST_F(MouldMeasureupTest, OneMouldCalibrates) {
  AddMolds({"A"});
  std::vector<testing::CObservation> five = SixObservations();
  five.pop_back();
  m_devices.m_scratchpads = {MakeScratchpad({Environmental(0, 1), Measureup(K::eDaily, five)}),
                             MakeScratchpad({Environmental(0, 1), Measureup(K::eDaily, SixObservations())})};
  Run({OnReport([] {
         Shot("kerb_calibrate_mold_report");
         // A solution that arrives while the report is up is reported at once (US survey feet).
         auto solution = std::make_shared<CCalibrationMeasureupSolution>();
         solution->m_dSideshift = 0.25;
         (new CMessage<CCalibrationMeasureupSolution>(std::shared_ptr<const CCalibrationMeasureupSolution>(solution)))
             ->Publish();
         ui::testing::PumpThroughChain();
         char report[512] = {};
         ::GetWindowText(::GetDlgItem(CModalScript::FrontPage<UI::CStandaloneDialog>()->m_hWnd, 208), report,
                         sizeof report);
         EXPECT_NE(std::string(report).find("Sideshift at calibration time: 0.820FT"), std::string::npos) << report;
         Calibrate();
       }),
       OnPage("Calibrate Machine Dimensions", Key(VK_RETURN, [] { Shot("kerb_calibrate_mold_tilt"); })),
       OnPage("Measure the Machine", Key(VK_RETURN, [] { Shot("kerb_calibrate_mold_measure"); })),
       Box("Failed to retrieve measurements from the ZWJ"),
       OnPage("Measure the Machine",
              [this] {
                EXPECT_EQ(Keys().KerbDailyMoldPoint1.GetValue().y, 0.0);
                CModalScript::Key(VK_RETURN);
              }),
       // The stored daily points do not match the installation: a warning only.
       Box("Calibration measurements don't match"),
       OnPage("Finished!", Key(VK_RETURN, [] { Shot("kerb_calibrate_mold_finished"); })), OnReport(Key(VK_ESCAPE))});
  EXPECT_EQ(m_devices.Requests(), (std::vector<LONG>{66, 45, 15, 22, 22}));
  EXPECT_NEAR(Keys().KerbGrunoPitchNullPoint.GetValue(), 0.01, 1e-12);
  EXPECT_NEAR(Keys().KerbGrunoCrossSlopeNullPoint.GetValue(), -0.02, 1e-12);
  ExpectPoint(Keys().KerbDailyMoldPoint1.GetValue(), 0, -4, 0, "mould 1");
  ExpectPoint(Keys().KerbDailyMachineRearTargetStrikePointShifted.GetValue(), 0, 0, 3, "rear");
  EXPECT_EQ(m_changes.Count(), 1u);
}

// Two moulds: the wizard starts on the mould page, and the chosen mould becomes current on
// Finish. Cancelling later keeps the tilt null points but stores no daily point.
TEST_F(MouldMeasureupTest, TwoMouldsAskForTheMould) {
  AddMolds({"A", "B"});
  Run({OnReport(Calibrate),
       {"Select Mold",
        [] { return !CModalScript::FrontBox() && testing::CSetupDialogTest::Caption() == "Select Mold"; },
        [] {
          Shot("kerb_calibrate_mold_select");
          const HWND list = ::GetDlgItem(WizardPage(), 133);
          ::SendMessage(list, LB_SETCURSEL, 1, 0);
          CModalScript::Key(VK_RETURN);
        }},
       OnPage("Calibrate Machine Dimensions", Key(VK_RETURN)),
       OnPage("Measure the Machine", Key(VK_ESCAPE)),
       Box("Are you sure you want to abandon all changes?"),
       OnReport(Key(VK_ESCAPE))});
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "A");
  EXPECT_NEAR(Keys().KerbGrunoPitchNullPoint.GetValue(), 0.01, 1e-12);
  EXPECT_EQ(Keys().KerbDailyMoldPoint1.GetValue().x, 0.0);
  EXPECT_EQ(m_changes.Count(), 0u);
}

// The device check: a failed device list (time-out 4), the tilt sensor or the radio not
// connected, or the total station in neither state 3 nor 5 say so and close the wizard; the
// total station waiting to start (5) passes.
TEST_F(MouldMeasureupTest, RequiredDevices) {
  AddMolds({"A"});
  struct Case {
    LONG status;
    int tilt, radio, station;
    bool passes;
  };
  for (const Case& c : {Case{4, 3, 3, 3, false}, Case{0, 5, 3, 3, false}, Case{0, 3, 5, 3, false},
                        Case{0, 3, 3, 2, false}, Case{0, 3, 3, 5, true}}) {
    SCOPED_TRACE(c.status * 1000 + c.tilt * 100 + c.radio * 10 + c.station);
    m_devices.m_lListStatus = c.status;
    m_devices.m_nTilt = c.tilt;
    m_devices.m_nRadio = c.radio;
    m_devices.m_nStation = c.station;
    if (c.passes)
      Run({OnReport(Calibrate), OnPage("Calibrate Machine Dimensions", Key(VK_RETURN)),
           OnPage("Measure the Machine", Key(VK_ESCAPE)), OnReport(Key(VK_ESCAPE))});
    else
      Run({OnReport(Calibrate), Box("Some of the required devices are not connected."), OnReport(Key(VK_ESCAPE))});
  }
}

// A failed tilt-sensor calibration names what failed, and the page stays for another try.
TEST_F(MouldMeasureupTest, TiltCalibrationFailures) {
  AddMolds({"A"});
  struct Case {
    LONG status;
    double pitch, cross;
    const char* text;
    const char* title;
  };
  for (const Case& c : {Case{2, 1e308, 1e308, "Sensor data is not available.", "Calibration Failure"},
                        Case{1, 1e308, 1e308, "Too much mast movement.", "Calibration Failure"},
                        Case{1, 1e308, 0.1, "The pitch sensor calibration failed.", " "},
                        Case{1, 0.1, 1e308, "The Cross-Slope Sensor Calibration Failed.", " "}}) {
    SCOPED_TRACE(c.text);
    m_devices.m_lTiltStatus = c.status;
    m_devices.m_dPitchNull = c.pitch;
    m_devices.m_dCrossNull = c.cross;
    Run({OnReport(Calibrate), OnPage("Calibrate Machine Dimensions", Key(VK_RETURN)), Box(c.text, c.title),
         OnPage("Calibrate Machine Dimensions", Key(VK_ESCAPE)), OnReport(Key(VK_ESCAPE))});
  }
  EXPECT_EQ(Keys().KerbGrunoPitchNullPoint.GetValue(), GetPavingKeys().KerbGrunoPitchNullPoint.GetValue());
}

// The warning names what does not agree: with the machine's daily points far from the platform
// measure-up, a matching mould triangle leaves only the installation named, a wrong one names
// both.
TEST_F(MouldMeasureupTest, AgreementWarningsNameWhatDoesNotAgree) {
  AddMolds({"A"});
  CDailyMeasureup points;
  points.m_body = C3DCoord{1000, 1000, 0};
  points.m_front = C3DCoord{-1000, 0, 0};
  points.m_rear = C3DCoord{0, -1000, 50};
  points.m_mold[0] = C3DCoord{10, 10, 1};
  points.m_mold[1] = C3DCoord{11, 10, 1};
  points.m_mold[2] = C3DCoord{10, 11, 1};
  EXPECT_EQ(DailyAgreementMessage(points), 415u);
  points.m_mold[2] = C3DCoord{10, 12, 1};
  EXPECT_EQ(DailyAgreementMessage(points), 414u);
}

}  // namespace
}  // namespace kavren::setup
