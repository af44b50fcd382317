// The excavator's arm diagnostics: the arm lengths from the pins of a position record, the arm
// sensor texts of an excavator diagnostics record, and the arm sensor screen headless.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kelvor/dialogs/diagnostics/ArmDimensionsDiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/ExcavatorCANSensorDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/ExcavatorDimensions.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
// The missing-value marker, the same 1e308 that SArmLengths starts its members at, so a missing
// length can be compared exactly and not within a tolerance.
constexpr double N = 1e308;
const std::string kNA = "N/A";

// Looks the front page up afresh on each call, because a page exists only while its modal loop
// runs; null when there is none.
HWND Page() {
  CWnd* page = CModalScript::FrontPage();
  return page ? page->m_hWnd : nullptr;
}
std::string Text(int control) { return ui::testing::ControlText(Page(), control); }
// Reads the control's own visible style and not IsWindowVisible, which would also depend on its
// parent windows being shown.
bool Shown(int control) { return (::GetWindowLong(::GetDlgItem(Page(), control), GWL_STYLE) & WS_VISIBLE) != 0; }

// --- arm lengths --------------------------------------------------------------------------------

struct SArmCase {
  const char* name;
  C3DCoord stick;
  // Bits as in m_uSensorErrorMask; a set bit marks a sensor in error.
  uint32_t errors;
  // Expected values in metres, N where the length has to stay missing.
  double ag, height, reach, bj, ab;
};

// Boom pin A (0, 0, 0), bucket pin G (3, 4, -1), bucket centre J (4, 5, -2), stick pin B as given.
// By hand: G - A = (3, 4, -1), so A-G = sqrt(9 + 16 + 1) = sqrt(26), reach sqrt(9 + 16) = 5 and
// height -1; with B (1, 1, 1), J - B = (3, 4, -3), B-J = sqrt(34), and A-B = sqrt(3).
TEST(ArmLengthsTest, DistancesBetweenThePinsFollowTheSensorsTheyRestOn) {
  // The bits are picked against the two masks of ComputeArmLengths, 0x3f for A-G and A-B and 0x1f8
  // for B-J. 0x01 lies only in the first, 0x40 and 0x100 only in the second, 0x08 in both and
  // 0x200 in neither, so each way the masks can split the lengths is covered.
  const SArmCase cases[] = {
      {"all pins", {1, 1, 1}, 0, std::sqrt(26.0), -1, 5, std::sqrt(34.0), std::sqrt(3.0)},
      {"bucket link sensor in error", {1, 1, 1}, 0x40, std::sqrt(26.0), -1, 5, N, std::sqrt(3.0)},
      {"stick sensor in error", {1, 1, 1}, 0x08, N, N, N, N, N},
      {"stick pin without elevation", {1, 1, N}, 0, std::sqrt(26.0), -1, 5, N, N},
      {"boom sensor in error: only B-J", {1, 1, 1}, 0x01, N, N, N, std::sqrt(34.0), N},
      {"a sensor past the bucket: B-J goes", {1, 1, 1}, 0x100, std::sqrt(26.0), -1, 5, N, std::sqrt(3.0)},
      {"a bit neither rests on", {1, 1, 1}, 0x200, std::sqrt(26.0), -1, 5, std::sqrt(34.0), std::sqrt(3.0)},
  };
  for (const SArmCase& c : cases) {
    SCOPED_TRACE(c.name);
    CExcavatorMachinePosition position(0);
    position.BoomPivotPosition = {0, 0, 0};
    position.BucketPivotPosition = {3, 4, -1};
    position.CentrePosition = {4, 5, -2};
    position.StickPivotPosition = c.stick;
    position.m_uSensorErrorMask = c.errors;
    const SArmLengths lengths = ComputeArmLengths(&position);
    // A missing length must be exactly the marker; the others are rounded square roots, so they
    // get a tolerance.
    const auto expect = [](double actual, double expected) {
      if (expected == N) {
        EXPECT_EQ(actual, N);
      } else {
        EXPECT_NEAR(actual, expected, 1e-12);
      }
    };
    expect(lengths.m_dAGLength, c.ag);
    expect(lengths.m_dAGHeight, c.height);
    expect(lengths.m_dAGReach, c.reach);
    expect(lengths.m_dBJLength, c.bj);
    expect(lengths.m_dABLength, c.ab);
  }
  // A record of a blade machine has no arm.
  const CMachinePosition blade(0);
  // The cast to an excavator record fails here, so the lengths come back with their 1e308
  // defaults; a null record takes the same way out.
  EXPECT_EQ(ComputeArmLengths(&blade).m_dAGLength, N);
  EXPECT_EQ(ComputeArmLengths(nullptr).m_dBJLength, N);
}

// --- arm sensor texts ---------------------------------------------------------------------------

constexpr DWORD kNow = 50000;

// Holds only the derived angles, in radians: 0.5 reads 28.6 degrees and -1.0 reads -57.3. No
// sensor reading is in it yet, so each test adds just those it is about.
std::shared_ptr<CExcavatorCANSensorDiagnostics> Record() {
  auto record = std::make_shared<CExcavatorCANSensorDiagnostics>();
  record->m_dBoomAngle = 0.5;
  record->m_dStickAngle = -1.0;
  record->m_dBucketAngle = 4.0;  // wraps to -130.8
  return record;
}
// The defaults make a good reading of age zero, so a test spells out a status or tick only where
// that is its point.
CTypicalSensorData Reading(int kind, double value, int status = 0, DWORD tick = kNow) {
  CTypicalSensorData reading(kind, value, 0, 0);
  reading.SetStatus(status);
  reading.SetTimeStamp(tick);
  return reading;
}
void Typical(CCANSensorDiagnostics& record, int kind, double value, int status = 0, DWORD tick = kNow) {
  record.Set(Reading(kind, value, status, tick));
}
void Body(CCANSensorDiagnostics& record, int kind, double pitch, double roll) {
  record.Set(CPitchRollSensorData(kind, pitch, roll, 0, 0, kNow));
}
// Works the texts out as of kNow, so a reading's age is kNow minus its tick. The tilt text is an
// output these tests don't look at.
CArmSensorTexts Texts(const CExcavatorCANSensorDiagnostics& record, const SArmSensorMachine& machine) {
  std::string tilt;
  return ComputeArmSensorTexts(record, kNow, machine, SSensorTextUnits{}, &tilt);
}
// "(none)" tells a row that was not written at all from one that was written as "N/A".
std::string At(const CArmSensorTexts& texts, EArmSensorRow row, EArmSensorColumn column = eAngleColumn) {
  const auto it = texts.find({row, column});
  return it == texts.end() ? "(none)" : it->second;
}

// The texts read "N/A" from the program's strings.
class ArmSensorTextsTest : public ::testing::Test {
 protected:
  design::testing::CProgramResources m_resources;
};

TEST_F(ArmSensorTextsTest, BodyAndRollReadings) {
  // In degrees, 0.1 is 5.7 and 0.2 is 11.5, so the pitch text tells which sensor it came from. A
  // roll of 3.5 is 200.5 degrees, and less a whole turn that is -159.5.
  const SArmSensorMachine machine;  // body sensor 0: the pitch and roll sensor of kind 44
  struct {
    const char* name;
    double pitch26, pitch44, roll44;
    std::string pitch, roll;
  } cases[] = {
      {"roll above half a turn comes back by a whole turn", N, 0.1, 3.5, "5.7", "-159.5"},
      {"the body sensor's pitch replaces the pitch sensor's", 0.2, 0.1, 0.0, "5.7", "0.0"},
      {"a body sensor without roll voids the pitch too", 0.2, N, N, kNA, kNA},
      {"a body sensor without pitch keeps the pitch sensor's", 0.2, N, 0.1, "11.5", "5.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = Record();
    // N leaves kind 26 out of the record altogether, which differs from a reading that is there
    // without a value.
    if (c.pitch26 != N) Typical(*record, 26, c.pitch26);
    Body(*record, 44, c.pitch44, c.roll44);
    const CArmSensorTexts texts = Texts(*record, machine);
    EXPECT_EQ(At(texts, ePitchRow), c.pitch);
    EXPECT_EQ(At(texts, eRollRow), c.roll);
  }
  // The machine roll sensor (32) overrides the body sensor, and only a good status shows.
  for (auto [status, roll] : {std::pair{0, std::string("5.7")}, std::pair{19, std::string("5.7")}, std::pair{1, kNA}}) {
    auto record = Record();
    // A body roll of 1.0 would read 57.3, so "5.7" can only come from kind 32. With status 1 the
    // row turns to "N/A" and does not fall back to the body sensor.
    Body(*record, 44, 0.0, 1.0);
    Typical(*record, 32, 0.1, status);
    EXPECT_EQ(At(Texts(*record, machine), eRollRow), roll) << status;
  }
}

// The body sensor's record follows the setting: kind 44 for 0, kind 92 for 3, none for 2.
TEST_F(ArmSensorTextsTest, TheBodySensorSettingChoosesItsRecord) {
  const struct {
    int bodySensor;
    std::string pitch, roll;
  } cases[] = {{0, "5.7", "11.5"}, {3, "17.2", "22.9"}, {2, "28.6", "(none)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bodySensor);
    SArmSensorMachine machine;
    machine.m_nBodySensor = c.bodySensor;
    // All three sensors report in each case with different angles, 0.1 to 0.5 being 5.7, 11.5,
    // 17.2, 22.9 and 28.6 degrees, so each text names its source. With setting 2 the pitch comes
    // from kind 26 and the roll row is not written.
    auto record = Record();
    Typical(*record, 26, 0.5);
    Body(*record, 44, 0.1, 0.2);
    Body(*record, 92, 0.3, 0.4);
    const CArmSensorTexts texts = Texts(*record, machine);
    EXPECT_EQ(At(texts, ePitchRow), c.pitch);
    EXPECT_EQ(At(texts, eRollRow), c.roll);
  }
}

TEST_F(ArmSensorTextsTest, ArmAnglesAndOutputs) {
  SArmSensorMachine machine;
  auto record = Record();
  CN7W3ArmSensorData arm(45);
  arm.SetStatus(0);
  // 0.25 radians is the 14.3 degrees expected in the output column.
  arm.m_dBoomAngle = 0.25;
  // One missing angle voids only its own output; the boom and bucket outputs beside it still show.
  arm.m_dStickAngle = N;
  arm.m_dBucketAngle = 1.25;  // a length in metres for a bucket sensor that measures one
  record->Set(arm);
  // One millisecond past the limit, this voids the boom's angle but not its output, which comes
  // from the interface reading of kind 45.
  Typical(*record, 36, 0.0, 0, kNow - 1001);  // a boom sensor gone quiet
  Typical(*record, 39, 0.0, 0, kNow - 1000);  // exactly a second: still fresh
  CArmSensorTexts texts = Texts(*record, machine);
  EXPECT_EQ(At(texts, eBoomRow, eOutputColumn), "14.3");
  EXPECT_EQ(At(texts, eStickRow, eOutputColumn), kNA);
  EXPECT_EQ(At(texts, eBucketRow, eOutputColumn), "1.250");
  EXPECT_EQ(At(texts, eBoomRow), kNA) << "the derived boom angle was written, but its sensor is stale";
  EXPECT_EQ(At(texts, eStickRow), "-57.3");
  EXPECT_EQ(At(texts, eBucketRow), "-130.8");
  // The default machine gets no variable-angle boom row, not even an "N/A" one.
  EXPECT_EQ(At(texts, eVABoomRow), "(none)");
  // An interface reporting status 4 has no outputs; a calculation without a stick angle has none.
  arm.SetStatus(4);
  record->Set(arm);
  // Without the derived angle the stick row reads "N/A", whatever its sensors report.
  record->m_dStickAngle = N;
  texts = Texts(*record, machine);
  for (EArmSensorRow row : {eBoomRow, eStickRow, eBucketRow}) EXPECT_EQ(At(texts, row, eOutputColumn), kNA);
  EXPECT_EQ(At(texts, eStickRow), kNA);
}

TEST_F(ArmSensorTextsTest, RotationNeedsAFreshGoodReading) {
  SArmSensorMachine machine;
  machine.m_bRotation = true;
  // The limit differs from the arm sensors': a rotation reading exactly 1000 ms old is already
  // stale, while an arm sensor of that age still counts. The last case is brand new and fails on
  // its status alone.
  for (auto [status, age, text] :
       {std::tuple{0, 999u, std::string("-90.0")}, std::tuple{0, 1000u, kNA}, std::tuple{3, 0u, kNA}}) {
    auto record = Record();
    // One and a half pi is 270 degrees, which wraps to the expected -90.0.
    Typical(*record, 91, 1.5 * 3.141592653589793, status, kNow - age);
    EXPECT_EQ(At(Texts(*record, machine), eRotationRow), text) << status << " " << age;
  }
}

// --- the screens --------------------------------------------------------------------------------

// The record the screen tests show: a body sensor rolled past half a turn and a fresh boom sensor.
void PublishArmRecord(DWORD now) {
  auto record = Record();
  Body(*record, 44, 0.05, 3.5);
  // Takes the caller's tick and not kNow, so that the reading is fresh on the clock the screen
  // test drives; a stale boom sensor would turn the boom angle into "N/A".
  Typical(*record, 36, 0.0, 0, now);
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(record)))->Publish();
}

// Opens a real dialog on a test screen and drives it by a script of steps, each with a condition
// to wait for and an action to run once it holds. Settings go into m_registry before Run, since
// the dialog reads them while opening.
class ArmDiagnosticsScreenTest : public ::testing::Test {
 protected:
  // Type 2 goes with the 480x272 reference images, type 3 with the 800x480 one.
  explicit ArmDiagnosticsScreenTest(LONG screenType = 2) : m_screen(screenType) {}
  void Run(std::function<void()> opener, std::vector<CScriptStep> steps) {
    // The script has to exist before the opener is called: the opener stays in the dialog's modal
    // loop until a step closes it, so nothing after it could drive the screen.
    CModalScript script(std::move(steps));
    opener();
    // Checked first so that a failure names the step whose condition was not met.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }
  // The first step of each screen test. It waits until a page of type T is in front and its sheet
  // is visible, so the action finds its controls; the sheet is asked for only once the page is
  // there.
  template <class T>
  static CScriptStep Opened(std::function<void()> act) {
    return {"the screen is up",
            [] { return CModalScript::FrontPage<T>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
            std::move(act)};
  }

  // Members are built in this order and destroyed in reverse, so the screen outlives the registry,
  // the resources and the timers.
  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

class ArmDiagnosticsLargeScreenTest : public ArmDiagnosticsScreenTest {
 protected:
  ArmDiagnosticsLargeScreenTest() : ArmDiagnosticsScreenTest(3) {}
};

// A rigid bucket's excavator with a body sensor and an arm interface that reports outputs shows boom, stick, bucket,
// pitch and roll; the arm angles arrive at most once a second. Nothing the screen does sends a request.
TEST_F(ArmDiagnosticsScreenTest, TheArmSensorScreenBindsItsRowsAndShowsTheNewestRecord) {
  // Type 2 brings the output column and a bucket output measured as a length; type 1, in the
  // angle-only test below, has neither.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ArmSensorType, 2);
  // Setting 0 makes kind 44 the body sensor, the kind PublishArmRecord fills in.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, 0);
  // Collects from before the screen opens, so the count of zero at the end covers opening, showing
  // a record and closing.
  CPublishedMessages<CRequest> requests;
  using S = CExcavatorCANSensorDiagnosticsDialog;
  // The line a row was given on the screen, or -1 for a row this machine doesn't show.
  const auto line = [](int row) { return CModalScript::FrontPage<S>()->GetLine(static_cast<EArmSensorRow>(row)); };
  Run([&] { RunExcavatorSensorDiagnostics(m_screen.GetWindow()); },
      {Opened<S>([&] {
         EXPECT_EQ(line(eBoomRow), 0);
         EXPECT_EQ(line(eStickRow), 1);
         EXPECT_EQ(line(ePitchRow), 3);
         EXPECT_EQ(line(eRollRow), 4);
         EXPECT_EQ(line(eBucketTiltRow), -1);
         // The first index is the line, the second the part of it: 0 the label, 1 the output, 2
         // the output's unit and 3 the angle.
         EXPECT_EQ(Text(S::kLineControls[0][0]), "Boom sensor:");
         EXPECT_FALSE(Shown(S::kLineControls[3][1])) << "pitch has no output";
         EXPECT_FALSE(Shown(S::kLineControls[5][0])) << "a line no row takes is hidden";
         EXPECT_TRUE(Shown(S::kOutputHeader));
         EXPECT_EQ(Text(S::kLineControls[2][2]), "m") << "the bucket sensor of arm sensor type 2 measures a length";
         m_timers.Advance(1);
         PublishArmRecord(m_timers.Now());
         // A blade machine's record is not this screen's.
         (new CMessage<CCANSensorDiagnostics>(std::make_shared<const CCANSensorDiagnostics>()))->Publish();
       }),
       {"the record shows", [] { return Text(S::kLineControls[4][3]) == "-159.5"; },
        [&] {
          EXPECT_EQ(Text(S::kLineControls[0][3]), "28.6");
          EXPECT_EQ(Text(S::kLineControls[3][3]), "2.9");
          // Brings the window up to date before the comparison, so the picture holds the texts
          // just checked.
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/arm_sensors_480x272.png");
          // Closes the dialog and so ends the modal loop; without it the opener would not return
          // to Run.
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_EQ(requests.Count(), 0u);
}

TEST_F(ArmDiagnosticsLargeScreenTest, TheArmSensorScreenOnTheLargeScreen) {
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ArmSensorType, 2);
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, 0);
  using S = CExcavatorCANSensorDiagnosticsDialog;
  // The same settings and record as on the small screen, so the layout is what this picture adds.
  Run([&] { RunExcavatorSensorDiagnostics(m_screen.GetWindow()); },
      {Opened<S>([&] {
         m_timers.Advance(1);
         PublishArmRecord(m_timers.Now());
       }),
       {"the record shows", [] { return Text(S::kLineControls[4][3]) == "-159.5"; },
        [&] {
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/arm_sensors_800x480.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
}

// With a sensor interface that reports angles only (arm sensor type 1), the outputs of the arm rows and their header
// go.
TEST_F(ArmDiagnosticsScreenTest, AnAngleOnlyArmInterfaceHasNoOutputColumn) {
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ArmSensorType, 1);
  using S = CExcavatorCANSensorDiagnosticsDialog;
  // No record is published: which columns show is settled while the screen opens.
  Run([&] { RunExcavatorSensorDiagnostics(m_screen.GetWindow()); }, {Opened<S>([&] {
        EXPECT_FALSE(Shown(S::kOutputHeader));
        EXPECT_FALSE(Shown(S::kLineControls[0][1]));
        EXPECT_TRUE(Shown(S::kLineControls[0][3]));
        CModalScript::Key(VK_ESCAPE);
      })});
}

// The arm lengths screen shows what each position record gives, and "N/A" before the first.
TEST_F(ArmDiagnosticsScreenTest, TheArmLengthsScreenShowsEachPositionRecord) {
  using S = CArmDimensionsDiagnosticsDialog;
  Run([&] { RunArmLengthsDiagnostics(m_screen.GetWindow()); },
      {Opened<S>([&] {
         // This is the text from the empty SArmLengths that OnAfterInit shows before any record is
         // in.
         EXPECT_EQ(Text(S::eAGLength), kNA);
         EXPECT_EQ(Text(242), "m");
         // The stick pin and the bucket centre are left unset, so B-J has no ends to measure
         // between and stays "N/A" after the record too.
         auto position = std::make_shared<CExcavatorMachinePosition>(0);
         position->BoomPivotPosition = {0, 0, 0};
         position->BucketPivotPosition = {3, 4, -1};
         (new CMessage<CMachinePosition>(std::shared_ptr<const CMachinePosition>(position)))->Publish();
       }),
       {"the lengths show", [] { return Text(S::eAGReach) == "5.000"; },
        [&] {
          // The square root of 9 + 16 + 1 to three decimals, with the pins 3, 4 and -1 apart.
          EXPECT_EQ(Text(S::eAGLength), "5.099");
          EXPECT_EQ(Text(S::eAGHeight), "-1.000");
          EXPECT_EQ(Text(S::eBJLength), kNA);
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/arm_lengths_480x272.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
}

}  // namespace
}  // namespace diagnostics
