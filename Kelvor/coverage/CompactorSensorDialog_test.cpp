/*
 * Checks the texts made from a diagnostics record and the way an open dialog follows the newest
 * one. The table test calls ReadCompactorData directly with hand-built records and a fixed tick,
 * so it needs no window. The second test keeps a record as the latest, opens the dialog modally
 * and lets a script publish further records from inside the modal loop, moving the driven timers
 * by hand. The fixture supplies the strings, the dialog template and the screen that the dialog
 * needs.
 */
#include "Kelvor/coverage/CompactorSensorDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/coverage/testing/CoverageResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CModalScript;
using D = CCompactorSensorDiagnosticDialog;

// The four raw words go in reading order, and no drum slope is set, so a test that wants one adds
// it with AddSlope.
std::shared_ptr<CCANSensorDiagnostics> OB587(WORD a, WORD b, WORD c, WORD d) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  COB587SensorData meter;
  meter.m_awMeasurement[0] = a, meter.m_awMeasurement[1] = b, meter.m_awMeasurement[2] = c,
  meter.m_awMeasurement[3] = d;
  diagnostics->Set(meter);
  return diagnostics;
}

// The flags hold one validity bit per reading, lowest bit first: 0x05 marks the first and third as
// valid, 0x0F all four.
std::shared_ptr<CCANSensorDiagnostics> CANopen(const WORD (&words)[6], BYTE flags) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  diagnostics->Set(CHarnikSensorData(eSensorDataValid, 0, words, flags));
  return diagnostics;
}

// The stamp is given explicitly because the age of the slope, tick minus stamp, decides whether it
// is shown.
void AddSlope(CCANSensorDiagnostics& diagnostics, double angle, DWORD stamp) {
  CTypicalSensorData slope(30, angle, 30, 0);
  slope.SetTimeStamp(stamp);
  diagnostics.Set(slope);
}

void KeepLatest(std::shared_ptr<const CCANSensorDiagnostics> diagnostics, DWORD tick) {
  wizard::testing::KeepLatest(std::move(diagnostics), tick);
}

using ui::testing::ControlText;

class CompactorSensorDialogTest : public ::testing::Test {
 protected:
  CompactorSensorDialogTest() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(),
                                                                   {coverage::testing::CompactorSensorTemplate()}, {}));
    RegisterKZQTerminology();  // as at start-up: this machine names the value "CMV"
  }
  ~CompactorSensorDialogTest() override {
    // The kept record and the resource module outlive the fixture, so both are taken back here;
    // otherwise the next test would start with this test's readings.
    KeepLatest(nullptr, 0);
    host::SetCurrentResourceModule(nullptr);
  }

  CMachineTestRegistry m_registry{32};
  ui::testing::CDrivenWindowTimers m_timers;
  ui::testing::CToolkitScreen m_screen{2};
};

}  // namespace

TEST_F(CompactorSensorDialogTest, ReadingsOfEachMeterAndTheDrumSlope) {
  struct SCase {
    const char* m_pszName;
    std::shared_ptr<CCANSensorDiagnostics> m_diagnostics;
    const char* m_pszMeter;
    std::string m_values[4];
    std::string m_firstName;
  };
  // The second word is -55 stored as 65481; the expected "-5.5" shows that it is read as signed.
  // The fourth reading has two decimals, so 250 becomes "2.50".
  const WORD words[6] = {1234, static_cast<WORD>(-55), 300, 250, 0, 0};
  // 0xFFFD is still a number for the OB587 (65533 / 10 = 6553.3), while the 0xFFFE and 0xFFFF
  // entries expect "N/A". Zero is a real reading, not a missing one.
  const SCase cases[] = {
      {"OB587", OB587(425, 0xFFFE, 0xFFFD, 250), "Brackentide OB587", {"42.5", "N/A", "6553.3", "2.50"}, "CMV:"},
      {"OB587 without readings",
       OB587(0xFFFF, 0xFFFF, 0, 0),
       "Brackentide OB587",
       {"N/A", "N/A", "0.0", "0.00"},
       "CMV:"},
      {"CANopen, readings 1 and 3 valid",
       CANopen(words, 0x05),
       "Quenrix PF635",
       {"123.4", "N/A", "30.0", "N/A"},
       "COMPACT:"},
      {"CANopen, all valid", CANopen(words, 0x0F), "Quenrix PF635", {"123.4", "-5.5", "30.0", "2.50"}, "COMPACT:"},
      {"no meter", std::make_shared<CCANSensorDiagnostics>(), "N/A", {"N/A", "N/A", "N/A", "N/A"}, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    const SCompactorReadings readings = ReadCompactorData(*c.m_diagnostics, 5000, eSlopePercent1);
    EXPECT_EQ(readings.m_strMeter, c.m_pszMeter);
    EXPECT_EQ(readings.m_astrNames[0], c.m_firstName);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(readings.m_astrValues[i], c.m_values[i]) << i;
    EXPECT_EQ(readings.m_strSlope, "N/A");
  }
  // The drum slope: its magnitude in the slope units while the reading is under 1000 ms old.
  auto diagnostics = OB587(1, 1, 1, 1);
  // A slope of -0.025 must read "2.5" without its sign. Stamped 4001, it is 999 ms old at tick
  // 5000 and 1000 ms old at 5001, just past the limit.
  AddSlope(*diagnostics, std::atan(-0.025), 4001);
  const SCompactorReadings fresh = ReadCompactorData(*diagnostics, 5000, eSlopePercent1);
  EXPECT_TRUE(fresh.m_bSlope);
  EXPECT_EQ(fresh.m_strSlope, "2.5");
  EXPECT_EQ(fresh.m_strSlopeIcon.rfind("%", 0), 0u) << fresh.m_strSlopeIcon;
  EXPECT_FALSE(ReadCompactorData(*diagnostics, 5001, eSlopePercent1).m_bSlope);
  // Stamped at the reading tick itself, so the "N/A" here comes from the absurd angle and not from
  // age.
  AddSlope(*diagnostics, 1e308, 5000);
  EXPECT_EQ(ReadCompactorData(*diagnostics, 5000, eSlopePercent1).m_strSlope, "N/A");
}

// The dialog shows the newest record and refreshes 100 ms later; a record older than 1000 ms
// leaves it as it was.
TEST_F(CompactorSensorDialogTest, TheDialogRefreshesFromTheNewestRecord) {
  // Kept before the dialog opens, so that the first script step already finds readings.
  KeepLatest(OB587(425, 120, 300, 150), m_timers.Now());
  CCompactorSensorDiagnosticDialog dialog;
  bool refreshed = false;
  // DoModal blocks this thread, so the steps are set up beforehand and run from within its loop,
  // each once its condition holds.
  CModalScript script(
      {{"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
        [&] {
          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kMeterName), "Brackentide OB587");
          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kValues[0]), "42.5");
          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kSlopeLabel), "Drum Slope:");
          CModalScript::Paint();
          ui::testing::PumpThroughChain();
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/kelvor/coverage/compactor_sensor_dialog.png");
          const WORD words[6] = {1000, 20, 300, 250, 0, 0};
          KeepLatest(CANopen(words, 0x0F), m_timers.Now());
          // The refresh timer must be scheduled before the clock moves, or the advance would pass
          // with nothing to fire.
          ASSERT_TRUE(m_timers.WaitForScheduled(1));
          m_timers.Advance(D::kRefreshMs + 1);
          EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
              [&] { return ControlText(dialog.m_hWnd, D::kMeterName) == "Quenrix PF635"; }, 20000));
          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kValues[0]), "100.0");
          refreshed = true;
        }},
       // Its own flag, not the text: pumping inside the step above may already look at this step.
       {"a stale record changes nothing", [&] { return refreshed; },
        [&] {
          // Already 1000 ms old when kept and 1101 ms old after the advance. Were it accepted, the
          // meter name would change back to the OB587's.
          KeepLatest(OB587(1, 1, 1, 1), m_timers.Now() - D::kFreshMs);
          ASSERT_TRUE(m_timers.WaitForScheduled(1));
          m_timers.Advance(D::kRefreshMs + 1);
          // The timer fires (this thread does not pump meanwhile, so none is
          // scheduled again), then the refresh it posted schedules the next.
          ASSERT_TRUE(m_timers.WaitForScheduled(0));
          // A newly scheduled timer proves that the refresh has run; checking the name earlier
          // would pass without testing anything.
          ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return m_timers.GetPendingCount() == 1; }));
          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kMeterName), "Quenrix PF635");
          CModalScript::Key(VK_ESCAPE);
        }}});
  dialog.DoModal();
  // Catches a dialog that closed before both steps had run.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}
