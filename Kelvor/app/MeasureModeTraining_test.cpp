// Measure mode in the running program on the training machine (simulated dozer): the machine
// positions come from the training receivers through the position calculation. The machine is
// jumped onto a point, Origin is taken there, and a jump 10 m north and 1 m up shows a slope of
// 1:10, 10 m across (negative: the dialog's horizontal runs against the machine's forward
// direction), 10.05 m along the slope and 1 m up.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/sensors/MeasureModeDialog.h"
#include "Kelvor/dialogs/sensors/SensorTools.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using MeasureModeDialog::CMeasureModeDialog;
using ui::testing::CModalScript;

class MeasureModeTrainingTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  MeasureModeTrainingTest() : CRunningProgramTest(3) {}  // 800x480

  // The machine, facing north and standing still, with its reference point there.
  static void JumpTo(double easting, double northing, double elevation) {
    host::InjectKey(VK_SPACE, true, false);
    host::InjectKey(VK_SPACE, false, false);
    (new CMessage<CTrainingModeJumpPosition>(
         std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{easting, northing, elevation}, 0)))
        ->Publish();
  }
  static std::string Text(int id) {
    auto* dialog = CModalScript::FrontPage<CMeasureModeDialog>();
    if (!dialog) return "?";
    return ui::testing::ControlText(dialog->m_hWnd, id);
  }
  static std::vector<std::string> Values() {
    return {Text(CMeasureModeDialog::kSlope), Text(CMeasureModeDialog::kHorizontal),
            Text(CMeasureModeDialog::kSlopeDistance), Text(CMeasureModeDialog::kHeight)};
  }
};

TEST_F(MeasureModeTrainingTest, AJumpFromTheOriginShowsTheSlopeDistancesAndHeight) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  JumpTo(480000, 6100000, 100.0);

  // The blade's centre where the jump put it, steady for 2 s after the jump's heading settled.
  CPublishedMessages<CMachinePosition> positions;
  C3DCoord steady = CMachinePosition::kInvalidPoint;
  auto since = std::chrono::steady_clock::now();
  const auto end = since + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    mainframe_testing::PumpUI();
    const size_t count = positions.Count();
    const auto last = count ? positions.WaitFor(count, std::chrono::seconds(0)) : nullptr;
    if (!last || std::fabs(last->CentrePosition.y - 6100000) > 20) continue;
    const C3DCoord centre = last->CentrePosition;
    if (std::fabs(centre.x - steady.x) > 0.001 || std::fabs(centre.y - steady.y) > 0.001 ||
        std::fabs(centre.z - steady.z) > 0.001) {
      steady = centre;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(2)) {
      break;
    }
  }
  ASSERT_LT(std::chrono::steady_clock::now(), end) << "the machine did not settle after the jump";

  bool origin = false, jumped = false;
  const std::vector<std::string> expected{"1:10.00", "-10.000", "10.050", "1.000"};  // grade as a ratio
  std::vector<std::string> before, after, seen;
  // Origin once the dialog has the blade's centre where the jump put it.
  CModalScript script({{"origin",
                        [&] {
                          auto* d = CModalScript::FrontPage<CMeasureModeDialog>();
                          return d && std::fabs(d->GetPoints().current.y - steady.y) < 0.01;
                        },
                        [&] {
                          before = Values();
                          CModalScript::Key(VK_F2);
                          origin = true;
                        }},
                       {"jump",
                        [&] {
                          auto* d = CModalScript::FrontPage<CMeasureModeDialog>();
                          return origin && d && d->GetPoints().origin.x < 1e307;
                        },
                        [&] {
                          JumpTo(480000, 6100010, 101.0);
                          jumped = true;
                        }},
                       // The values wander while the heading settles after the jump.
                       {"measured",
                        [&] {
                          seen = Values();
                          return jumped && seen == expected;
                        },
                        [&] {
                          after = Values();
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  INT_PTR result = 0;
  ASSERT_TRUE(sensors::RunSensorToolDialog("CMeasureModeDialog", &result));
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << ": " << ::testing::PrintToString(seen);
  EXPECT_EQ(std::vector<std::string>(before.begin() + 1, before.end()),
            (std::vector<std::string>{"0.000", "0.000", "0.000"}))
      << "nothing before Origin";
  EXPECT_EQ(after, expected);
  host::ResetInputState();
}

}  // namespace
