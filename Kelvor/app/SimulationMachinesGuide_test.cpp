// Every simulated machine of the command line, started as a user starts it on a fresh data root:
// the program loads the sample site's plane, the simulated devices answer, no box says that a
// required device does not respond, and the machine guides on the plane with a cut/fill on the
// run screen. A machine on one receiver or one total-station target knows its direction only once
// it has moved: once its sensor reports it, it is driven forward with the training keys, as its
// operator would, and the program's question for the direction is answered forward (the test
// environment answers it). The excavator guides its bucket's tip, which its simulated arm holds
// on the ground.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Kelvor/app/DeviceResponseMonitorServices.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace {

class CGuideApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

struct SMachine {
  const char* m_pszName;
  const char* m_pszSwitch;
  bool m_bOneReceiver;  // driven forward until its direction is known
  // The log line that says the machine's position sensor reports it on the plane.
  const char* m_pszReporting = "Training mode: master GNSS receiver position";
  // Its guided point is held on the plane: a cut/fill within 5 cm.
  bool m_bOnDesign = false;
  // The program asks the operator for the direction before the machine has moved.
  bool m_bAsksDirection = false;
};

constexpr char kTwoReceivers[] = "Training mode: master GNSS receiver position";

constexpr char kTracking[] = "Current=eQYJ155StateWaitingForTrackData(51) Requested=eQYJ155StateTrackingOK(56)";

constexpr char kPlane[] = "\\Kelvor\\Sample Plane\\sample-plane.YVQ";
constexpr double kNoValue = 1e307;  // values at or above it are absent
constexpr LONG kRequired = 2;       // a device connection record's requirement
constexpr LONG kConnected = 3;      // its state

class SimulationMachineStartTest : public CAppTestEnvironment<CGuideApp> {
 protected:
  // The program on the simulated machine until it has loaded the plane, its run screen showing
  // the information lines.
  // platformSwitch: the control box type's switch (the fixture's type 1 when empty).
  void Start(const char* simulationSwitch, const char* platformSwitch = "") {
    std::vector<std::string> arguments = {"-nosplash", simulationSwitch};
    if (*platformSwitch) arguments.push_back(platformSwitch);
    m_app->SetArguments(arguments);
    ASSERT_TRUE(m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    ASSERT_NE(m_app->GetMainFrame(), nullptr);
    ASSERT_TRUE(
        app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: ") + kPlane, std::chrono::seconds(20)));
    ASSERT_NE(m_app->GetDisplayManager(), nullptr);
    m_app->GetDisplayManager()->SelectScreen(5);
    host::ResetInputState();
    SetFocus(m_app->GetMainFrame()->m_hWnd);
  }

  // Fails for every box the device response monitor showed, and for every required device that
  // is not connected by now (the monitor boxes about it at the next start whose timing lets it).
  void ExpectNoDeviceBox() {
    mainframe_testing::PumpUI();
    for (const std::string& text : m_pBoxes->m_texts) ADD_FAILURE() << "box shown: " << text;
    for (const CDeviceConnectionRecord& record : m_pBoxes->CollectConnectionRecords()) {
      if (record.m_lRequirement == kRequired) {
        EXPECT_EQ(record.m_lState, kConnected) << record.m_strName << ": required, not connected";
      }
    }
    SetDeviceResponseMonitorServices(nullptr);
  }

  // The guidance lines as the main window describes them: the cut/fill lines and the design
  // elevation (a machine guided at the blade's centre shows no side's cut/fill there).
  std::string GuidanceLines() {
    char answer[4096] = {};
    SendMessage(m_app->GetMainFrame()->m_hWnd, WM_GET_TEXT_ANSWER, sizeof answer, reinterpret_cast<LPARAM>(answer));
    std::istringstream in(answer);
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("TEXTLINE=eCutFill", 0) == 0 || line.rfind("TEXTLINE=eDesignElevation", 0) == 0)
        lines += line + "\n";
    return lines.empty() ? answer : lines;
  }

  // Pumps the main window's messages (it answers the program's notifications) until the log
  // line comes; false when it did not come in time.
  bool PumpUntil(const char* line, std::chrono::milliseconds timeout) {
    return mainframe_testing::PumpUIUntil([&] { return m_trace->Contains(line); }, timeout);
  }

  void Key(BYTE vk) {
    host::InjectKey(vk, true, false);
    host::InjectKey(vk, false, false);
    mainframe_testing::PumpUI();
  }

  // No tracked notification of the run was left to its time-out.
  void TearDown() override {
    EXPECT_EQ(app_testing::TimedOutNotifications(m_replies, *m_trace), "");
    CAppTestEnvironment::TearDown();
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

// A machine on a control box type: 1 (the fixture's) and 2, whose programs differ in their
// screens and in the threads they start.
struct SPlatform {
  const char* m_pszName;
  const char* m_pszSwitch;
};

class SimulationMachinesGuideTest : public SimulationMachineStartTest,
                                    public ::testing::WithParamInterface<std::tuple<SMachine, SPlatform>> {
 protected:
  const SMachine& Machine() const { return std::get<0>(GetParam()); }
};

TEST_P(SimulationMachinesGuideTest, TheMachineGuidesOnTheSamplePlaneFromAFreshDataRoot) {
  ASSERT_NO_FATAL_FAILURE(Start(Machine().m_pszSwitch, std::get<1>(GetParam()).m_pszSwitch));
  if (Machine().m_bOneReceiver) {
    // Once the machine stands on the plane: the jump there stops it.
    ASSERT_TRUE(PumpUntil(Machine().m_pszReporting, std::chrono::milliseconds(host::testing::kHangGuardMs)));
    Key('W');
    Key('W');
  }

  // Guidance with the machine's position on the plane and a cut/fill, and the lines showing numbers.
  const std::regex number(R"(^TEXTLINE=e(CutFill[A-Za-z]*|DesignElevation),.*"-?[0-9]+\.[0-9]+")");
  bool guided = false;
  bool shown = false;
  double cutFill = kNoValue;
  std::string line;
  mainframe_testing::PumpUIUntil(
      [&] {
        const size_t count = m_guidance.Count();
        const auto g = count ? m_guidance.WaitFor(count, std::chrono::seconds(0)) : nullptr;
        const bool now = g && g->m_pDesignPlane && g->m_pDesignPlane->IsUsable() && g->m_pPosition &&
                         (g->m_dLeftCutFill < kNoValue || g->m_dRightCutFill < kNoValue);
        if (now) cutFill = g->m_dLeftCutFill < kNoValue ? g->m_dLeftCutFill : g->m_dRightCutFill;
        guided = guided || now;
        line = GuidanceLines();
        shown = std::regex_search(line, number);
        // The direction question and the first guidance come in either order.
        const bool asked = !Machine().m_bAsksDirection || m_questions->GetDirectionQuestions() > 0;
        return guided && shown && asked;
      },
      std::chrono::seconds(20));
  Key(VK_SPACE);
  EXPECT_TRUE(guided) << "no guidance with a position on the plane";
  EXPECT_TRUE(shown) << "no guidance lines: " << line;
  if (Machine().m_bOnDesign) {
    EXPECT_LT(std::fabs(cutFill), 0.05) << "cut/fill " << cutFill;
  }
  // A machine on one receiver is played as one.
  if (Machine().m_bOneReceiver) {
    EXPECT_FALSE(m_trace->Contains("Training mode: slave GNSS receiver position"));
  }
  EXPECT_EQ(m_questions->GetDirectionQuestions() > 0, Machine().m_bAsksDirection)
      << m_questions->GetDirectionQuestions() << " direction questions";
  ExpectNoDeviceBox();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SimulationMachinesGuideTest,
    ::testing::Combine(::testing::Values(SMachine{"Grader", "-simgrader", false},
                                         SMachine{"SingleReceiverDozer", "-simdozersingle", true},
                                         SMachine{"Compactor", "-simjqucompactor", true},
                                         SMachine{"TotalStationGrader", "-simqyjgrader", true, kTracking, false, true},
                                         SMachine{"Excavator", "-simexcavator", false, kTwoReceivers, true}),
                       ::testing::Values(SPlatform{"ControlBox1", ""}, SPlatform{"ControlBox2", "-px795"})),
    [](const ::testing::TestParamInfo<std::tuple<SMachine, SPlatform>>& info) {
      return std::string(std::get<0>(info.param).m_pszName) + "On" + std::get<1>(info.param).m_pszName;
    });

// The excavator's arm: its dimensions and current bucket are written, so no bucket or dimension
// error is logged; its arm and body sensors report; and no blade or ripper entry is asked for.
TEST_F(SimulationMachineStartTest, TheExcavatorsArmIsWrittenAndItsSensorsReport) {
  ASSERT_NO_FATAL_FAILURE(Start("-simexcavator"));
  EXPECT_TRUE(m_trace->WaitFor("Training mode: slave GNSS receiver position", 10000));
  EXPECT_TRUE(m_trace->Contains("Training mode: the excavator's arm and body sensors are played at their handlers"));
  mainframe_testing::PumpUI();
  for (const char* fault : {"machine geometry not valid", "impossible bucket triangle", "Could not find entry"})
    EXPECT_FALSE(m_trace->Contains(fault)) << fault;
  ExpectNoDeviceBox();
}

// The sample plane's height at a point, written out from its design file's figures (origin,
// mainfall azimuth and angle, the left and right cross slopes): the mainfall rises along the
// azimuth, each side rises away from the mainfall line at its own angle.
double SamplePlaneHeight(double easting, double northing) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  const double de = easting - 480000.0, dn = northing - 6100000.0;
  const double along = dn * std::cos(30 * kDegree) + de * std::sin(30 * kDegree);
  const double across = de * std::cos(30 * kDegree) - dn * std::sin(30 * kDegree);  // right of the mainfall
  return 100.0 + along * std::tan(1 * kDegree) + std::fabs(across) * std::tan((across < 0 ? 0.5 : 0.3) * kDegree);
}

// The total-station grader with its blade square, driven forward off the mainfall line: each
// blade end's cut/fill is the plane's height under that end less the end's height, and the ends
// stand where the simulated machine holds its blade (the left end on the ground where it first
// stood, the blade level and its full width across).
TEST_F(SimulationMachineStartTest, TheTotalStationGradersSidesEachGuideToThePlaneUnderTheirOwnEnd) {
  ASSERT_NO_FATAL_FAILURE(Start("-simqyjgrader"));
  ASSERT_TRUE(PumpUntil(kTracking, std::chrono::milliseconds(host::testing::kHangGuardMs)));
  Key('W');
  Key('W');
  std::shared_ptr<const CVerticalGuidanceParameters> g;
  mainframe_testing::PumpUIUntil(
      [&] {
        const size_t count = m_guidance.Count();
        g = count ? m_guidance.WaitFor(count, std::chrono::seconds(0)) : nullptr;
        if (g && g->m_pPosition && g->m_dLeftCutFill < kNoValue && g->m_dRightCutFill < kNoValue &&
            g->m_pPosition->LeftPosition.z < kNoValue && g->m_pPosition->RightPosition.z < kNoValue)
          return true;
        g = nullptr;
        return false;
      },
      std::chrono::seconds(20));
  Key(VK_SPACE);
  ASSERT_NE(g, nullptr) << "no guidance at both blade ends";
  const C3DCoord& left = g->m_pPosition->LeftPosition;
  const C3DCoord& right = g->m_pPosition->RightPosition;
  // The machine drives north: its left end stays its left antenna's distance in (0.082 m) west of
  // the plane's origin, where that antenna stood, and the right end is the blade's width east.
  EXPECT_NEAR(left.x, 480000.0 - 0.082048, 0.01) << "the left end";
  EXPECT_NEAR(right.x, left.x + 7.57, 0.01) << "the right end";
  EXPECT_NEAR(right.y, left.y, 0.01) << "the blade across the machine";
  EXPECT_GT(left.y, 6100000.0) << "the machine has moved north";
  EXPECT_NEAR(left.z, 100.0, 0.01) << "the left end on the ground where the machine first stood";
  EXPECT_NEAR(right.z, left.z, 0.005) << "the blade square";
  // The plane rises about 9 cm from the left end to the right one (its mainfall rises towards the
  // east too, and the machine stands across the mainfall line), so the two fills differ by that.
  EXPECT_NEAR(g->m_dLeftCutFill, SamplePlaneHeight(left.x, left.y) - left.z, 0.005);
  EXPECT_NEAR(g->m_dRightCutFill, SamplePlaneHeight(right.x, right.y) - right.z, 0.005);
  ExpectNoDeviceBox();
}

}  // namespace
