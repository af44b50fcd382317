// The blade sensors screen: the texts one diagnostics record gives (freshness, status, which
// kind wins a row, the glyphs), and the screen itself headless with its rows of the machine.

#include "Kelvor/dialogs/diagnostics/CANSensorDiagnosticsDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineSections.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using D = CCANSensorDiagnosticsDialog;
// A fixed tick for the text tests. It is larger than the ages used here, so kNow - age does not
// wrap below zero in the unsigned DWORD.
constexpr DWORD kNow = 100000;

// Builds a reading that was age milliseconds old at kNow: an age of 999 stamps it 99001, just
// inside the one-second limit, and 1000 stamps it 99000, which already counts as too old.
CTypicalSensorData Typical(int kind, double value, int status, DWORD age) {
  CTypicalSensorData reading(kind, value, 0, 0);
  reading.SetStatus(status);
  reading.SetTimeStamp(kNow - age);
  return reading;
}

class BladeSensorTextsTest : public ::testing::Test {
 protected:
  design::testing::CProgramResources m_resources;  // the "N/A" text
};

TEST_F(BladeSensorTextsTest, EachRowTakesAFreshReadingOfItsKind) {
  SSensorTextUnits units;  // crossfall in percent with one decimal, grade as a ratio, metres
  const std::string na = "N/A";
  // The expected texts follow from the readings: tangent 0.025 gives 2.5 percent; 0.2 rad is 11.46
  // degrees and shows negated as -11.5; 3.5 rad is 200.5 degrees, less a full turn -159.5; a slope
  // of 0.5 is an angle of 26.6 degrees. A mast height of 0.4 m with scale 1 and three decimals
  // reads 0.400.
  const struct {
    const char* name;
    std::vector<CTypicalSensorData> readings;
    int control;
    std::string text;
  } cases[] = {
      {"a reading 999 ms old is shown", {Typical(30, std::atan(0.025), 0, 999)}, D::eSlopeValue, "2.5"},
      {"a reading exactly 1000 ms old is not", {Typical(30, std::atan(0.025), 0, 1000)}, D::eSlopeValue, na},
      {"the slope shows its size, the glyph its sign", {Typical(30, std::atan(-0.025), 0, 0)}, D::eSlopeValue, "2.5"},
      {"rotation: the sensor's reading is negated", {Typical(47, 0.2, 0, 0)}, D::eRotationValue, "-11.5"},
      {"rotation: an averaged result is no reading", {Typical(47, 0.2, 2, 0)}, D::eRotationValue, na},
      {"rotation: the machine interface wins",
       {Typical(47, 0.2, 0, 0), Typical(25, 0.1, 0, 0)},
       D::eRotationValue,
       "5.7"},
      {"rotation wraps into the half turn", {Typical(25, 3.5, 0, 0)}, D::eRotationValue, "-159.5"},
      {"pitch in degrees from the sensor's angle", {Typical(31, std::atan(0.5), 0, 0)}, D::ePitchValue, "26.6"},
      {"the blade pitch overwrites the pitch sensor",
       {Typical(26, 0.3, 0, 0), Typical(31, 1e308, 0, 0)},
       D::ePitchValue,
       na},
      {"the pitch sensor in degrees from its tangent", {Typical(26, 0.3, 0, 0)}, D::ePitchValue, "17.2"},
      {"blade on ground: the value itself as a slope", {Typical(34, 0.5, 0, 0)}, D::eBladeOnGroundValue, "26.6"},
      {"blade on ground too old", {Typical(34, 0.5, 0, 1000)}, D::eBladeOnGroundValue, na},
      {"a mast without data", {Typical(49, 0.4, 4, 0)}, D::eLeftMastValue, na},
      {"a stale mast", {Typical(49, 0.4, 0, 1000)}, D::eLeftMastValue, na},
      {"a mast", {Typical(50, 0.4, 0, 0)}, D::eRightMastValue, "0.400"},
  };
  for (const auto& c : cases) {
    // A new record for each case, so that a reading of an earlier case cannot fill a row or win
    // over the one under test.
    CCANSensorDiagnostics diagnostics;
    for (const CTypicalSensorData& reading : c.readings) diagnostics.Set(reading);
    const auto texts = ComputeBladeSensorTexts(diagnostics, kNow, units);
    // A control missing from the map means no record of its kind, which differs from "N/A". The
    // check has to stop the test here, because at() on a missing key would throw.
    ASSERT_TRUE(texts.count(c.control)) << c.name;
    EXPECT_EQ(texts.at(c.control), c.text) << c.name;
  }
}

// The unit controls carry the glyph, so the sign of a slope is checked there while the value
// control shows the size.
TEST_F(BladeSensorTextsTest, GlyphsAndTheSonicTracerRows) {
  SSensorTextUnits units;
  CCANSensorDiagnostics diagnostics;
  diagnostics.Set(Typical(30, 0.0, 0, 0));
  diagnostics.Set(Typical(33, std::atan(-0.1), 0, 0));
  // No left tracer of the older family: the newer one's reading takes the left row.
  diagnostics.Set(CLiftSensorData(78, 0.25, 1e308, 0, kNow));
  // The value 0.5 is a usable one and the stamp is fresh, so the status 1 alone turns this row
  // into "N/A".
  diagnostics.Set(CLiftSensorData(77, 0.5, 1e308, 1, kNow));
  // Not const, because operator[] is used below. For a missing control it yields an empty text, in
  // which find() gives npos, so the glyph checks fail instead of throwing.
  auto texts = ComputeBladeSensorTexts(diagnostics, kNow, units);
  EXPECT_NE(texts[D::eSlopeUnit].find("%level"), std::string::npos) << texts[D::eSlopeUnit];
  EXPECT_NE(texts[D::eMainfallUnit].find("%pitch-"), std::string::npos) << texts[D::eMainfallUnit];
  EXPECT_EQ(texts[D::eLeftSonicValue], "0.250");
  EXPECT_EQ(texts[D::eRightSonicValue], "N/A") << "a tracer reporting an error";
  // The other sign of the slope when the cross section is seen the other way.
  diagnostics.Set(Typical(30, std::atan(0.03), 0, 0));
  // The same record is computed twice with just this flag changed, so a difference in the glyph
  // can come from nothing else. The slope was made 3 percent first because a level one has no sign
  // to turn round.
  units.m_bCrossSectionDirection = false;
  texts = ComputeBladeSensorTexts(diagnostics, kNow, units);
  units.m_bCrossSectionDirection = true;
  const auto other = ComputeBladeSensorTexts(diagnostics, kNow, units);
  EXPECT_NE(texts[D::eSlopeUnit], other.at(D::eSlopeUnit));
  // A kind without a record leaves its row alone.
  EXPECT_EQ(texts.count(D::eLeftMastValue), 0u);
}

// The screen on a grader with a left electric mast and a blade slope sensor: those rows only,
// "N/A" until a fresh reading comes, one message a second.
TEST(CANSensorDiagnosticsDialogTest, TheMachinesRowsShowNotAvailableThenTheReadings) {
  // The screen, settings registry, resources and driven timers are set up before the dialog
  // exists, since it reads its rows while it opens.
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry(24);
  design::testing::CProgramResources resources;
  ui::testing::CDrivenWindowTimers timers;
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  // The slope row appears because device 30 is connected; the left mast row comes from the mast
  // type setting written below.
  records->m_states[30] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, 1);
  // Looked up anew on each call: the dialog does not exist yet when this lambda is made, as
  // DoModal runs further down.
  const auto front = [] { return CModalScript::FrontPage<D>(); };
  const auto text = [&](int control) {
    CString value;
    front()->GetDlgItemText(control, value);
    return std::string(value);
  };
  // Elements of an initializer list are const, so each reading is copied before it is stamped. The
  // stamp is the driven clock's current tick, which makes every published reading fresh whatever
  // stamp it was built with.
  const auto publish = [&](std::initializer_list<CTypicalSensorData> readings) {
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    for (const CTypicalSensorData& reading : readings) {
      CTypicalSensorData stamped = reading;
      stamped.SetTimeStamp(timers.Now());
      diagnostics->Set(stamped);
    }
    (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
  };
  // DoModal does not return until the dialog closes, so the checks are scripted beforehand and run
  // while it is open: the first lambda says when the step may start, the second does the work.
  CModalScript script(
      {{"open", [&] { return front() && ::IsWindowVisible(front()->GetDialogSheet().m_hWnd); },
        [&] {
          EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(front()->m_hWnd, D::eLeftMastLabel)));
          EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(front()->m_hWnd, D::eSlopeValue)));
          EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(front()->m_hWnd, D::eRightMastLabel)));
          EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(front()->m_hWnd, D::eLeftSonicLabel)));
          timers.Advance(1);
          // Both readings are fresh but carry 1e308, the mark for no value, so "N/A" here comes
          // from the value and not from the age.
          publish({CTypicalSensorData(30, 1e308, 0, 0), CTypicalSensorData(49, 1e308, 0, 0)});
          // A published record reaches the controls through the message loop, so the loop is
          // pumped until the text changes rather than read at once.
          ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return text(D::eSlopeValue) == "N/A"; }));
          EXPECT_EQ(text(D::eLeftMastValue), "N/A");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/blade_sensors_not_available.png");
          // Within the second the next record is dropped; after it, shown.
          timers.Advance(500);
          // Published 500 ms after the first record, inside the limiter's 1000 ms.
          publish({CTypicalSensorData(30, std::atan(0.02), 0, 0)});
          // 500 + 501 puts the next record 1001 ms after the first, just past the limit.
          timers.Advance(501);
          publish({CTypicalSensorData(30, std::atan(0.03), 0, 0)});
          ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return text(D::eSlopeValue) != "N/A"; }));
          // The value tells the two records apart: 2.0 would mean that the one inside the second
          // had got through.
          EXPECT_EQ(text(D::eSlopeValue), "3.0");
          // Closes the dialog, which lets DoModal below return.
          CModalScript::Key(VK_ESCAPE);
        }}});
  {
    // The inner scope destroys the dialog before the device services are taken away at the end of
    // the test.
    D dialog(screen.GetWindow());
    dialog.DoModal();
  }
  // A step whose condition never came true leaves the script unfinished; the message names it.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // The services are set globally, so they are cleared to keep these device states out of later
  // tests.
  SetMachineDeviceServices(nullptr);
}

}  // namespace
}  // namespace diagnostics
