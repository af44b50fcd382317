// The configuration menu's small dialogs: the controller lists and the direct drive of the output
// test (direction, inversion, limits, renewal, the end on every exit, a key whose release is
// lost), the machine-stop test's answers, the slope edits' exclusive limits, the mast sensor
// check, the live readings' age, the mast extension rows and units, the units sheet, the radio
// request and the About text; and each dialog's screen.

#include "Kavren/setup/ConfigMenuDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Kavren/messages/MachineStopTest.h"
#include "Kavren/messages/SensorDiagnosticsData.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "settings/testing/KeyRangeExpectations.h"

namespace setup::ConfigMenuDialogs {
namespace {

using namespace ::setup::testing;
using kavren::eKerbAndGutterMachine;
using kavren::ePaver;
// Radians per degree. The dialogs keep angles in radians and show degrees, so a typed 90
// corresponds to 90 * kDegree, about 1.5708.
constexpr double kDegree = std::numbers::pi / 180;

// Paints the dialog, lets its posted updates run, paints again and compares.
void Shot(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(ReferenceFolder() + name);
}

// Reads the title of the dialog in front. The buffer starts zeroed, so a window without a title
// gives an empty string, and a title beyond 255 characters is cut off.
std::string Caption() {
  char text[256] = {};
  ::GetWindowText(CModalScript::Front(), text, sizeof text);
  return text;
}

// Shared set-up for the dialog tests. A test hands over a function that runs a dialog modally and
// a list of scripted steps; each step runs inside the modal loop, some once their condition holds.
// Timers run on a driven tick, and the published drive records are collected for checking
// afterwards.
class ConfigMenuDialogsTest : public CSetupDialogTest {
 protected:
  void TearDown() override {
    // A progress message goes after its minimum time on the driven tick.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
    // The condition is true from the start, so this call pumps messages rather than waiting for a
    // state.
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    // Both hooks are set through free functions and outlive a test. Some tests install lambdas
    // that capture their own locals by reference, so the hooks are emptied here before a later
    // test could call into a finished one.
    SetGrunoCalibrationFactory({});
    SetAboutInformation({});
    CSetupDialogTest::TearDown();
  }
  // Runs the dialog of the show function with the steps, then closes it with Esc.
  void RunDialog(const std::function<void()>& show, std::vector<CScriptStep> steps, bool close = true) {
    // Tests whose own steps close the dialog pass close = false; otherwise this extra Esc would be
    // scripted for a dialog that has already gone.
    if (close) steps.push_back(Up("close", [] { CModalScript::Key(VK_ESCAPE); }));
    Run(
        [&show] {
          // The show functions return nothing, so a fixed 0 stands in for the dialog result. Tests
          // that check IDOK or IDCANCEL call Run themselves with DoModal's value.
          show();
          return INT_PTR{0};
        },
        std::move(steps));
  }
  // The drives published so far, as (controller, drive) pairs.
  std::vector<std::pair<int, double>> Drives() {
    // Copies each record's controller and value into plain pairs, so that a whole sequence can be
    // compared with one EXPECT_EQ and is printed readably on a mismatch.
    std::vector<std::pair<int, double>> drives;
    for (const auto& record : m_drives.All()) drives.emplace_back(record->GetController(), record->GetDrive());
    return drives;
  }

  // Time for the dialogs' timers moves when a test calls Advance, which makes limits such as 200
  // ms and 500 ms exact and independent of the speed of the machine running the test.
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CDirectValveDrive> m_drives;
};

TEST_F(ConfigMenuDialogsTest, TheControllerListFollowsTheMachineTypeAndModel) {
  struct SCase {
    int type, model;
    std::vector<UINT> names;
  };
  // Kerb models 1 and 2 list 148 and 235 where models 0 and 3 list the single entry 278, hence
  // five names against four. The comparison includes the order, because the first entry is the one
  // the list preselects.
  for (const SCase& c : {SCase{ePaver, 0, {107, 109, 258}}, SCase{eKerbAndGutterMachine, 0, {146, 233, 278, 258}},
                         SCase{eKerbAndGutterMachine, 1, {146, 233, 148, 235, 258}},
                         SCase{eKerbAndGutterMachine, 2, {146, 233, 148, 235, 258}},
                         SCase{eKerbAndGutterMachine, 3, {146, 233, 278, 258}}}) {
    Keys().MachineType.SetValue(static_cast<kavren::EMachineType>(c.type), nullptr);
    Keys().KerbMachineModel.SetValue(static_cast<kavren::EKerbGutterMachineModel>(c.model), nullptr);
    std::vector<UINT> names;
    for (const SControllerChoice& choice : ControllerChoices()) names.push_back(choice.m_nName);
    EXPECT_EQ(names, c.names) << c.type << "/" << c.model;
  }
}

TEST_F(ConfigMenuDialogsTest, EachListedControllerNamesItsOutputIndexAndTheDialogsKeysHaveTheirRanges) {
  struct SCase {
    int type, model;
    std::vector<int> indices;
  };
  // Read together with the names of the previous test: on a kerb machine of model 0 the names 146,
  // 233, 278, 258 stand for indices 3, 4, 0, 2. On model 2, 148 takes index 0 and 235 takes index
  // 1. Slope, 258, is index 2 on both machine types. A wrong pairing would drive a different valve
  // from the one named in the caption.
  for (const SCase& c : {SCase{ePaver, 0, {5, 6, 2}}, SCase{eKerbAndGutterMachine, 0, {3, 4, 0, 2}},
                         SCase{eKerbAndGutterMachine, 2, {3, 4, 0, 1, 2}}}) {
    Keys().MachineType.SetValue(static_cast<kavren::EMachineType>(c.type), nullptr);
    Keys().KerbMachineModel.SetValue(static_cast<kavren::EKerbGutterMachineModel>(c.model), nullptr);
    std::vector<int> indices;
    for (const SControllerChoice& choice : ControllerChoices()) indices.push_back(choice.m_nIndex);
    EXPECT_EQ(indices, c.indices) << c.type << "/" << c.model;
  }
  EXPECT_EQ(CRadioSettingsRequest(31, 1).m_nReserved, 0u);

  // 30 and 61 lie just outside the accepted channels, and 31, the default, is inside. The upper
  // limit of 60 fits the low byte that the radio request gives the channel.
  EXPECT_EQ(Keys().TamsoRadioChannel.GetDefault(), 31);
  EXPECT_TRUE(Keys().TamsoRadioChannel.IsValueInRange(60));
  EXPECT_FALSE(Keys().TamsoRadioChannel.IsValueInRange(30));
  EXPECT_FALSE(Keys().TamsoRadioChannel.IsValueInRange(61));
  // Network IDs end at 255 because the request packs them into the high byte of a 16-bit word; 256
  // would no longer fit. 0 is refused.
  EXPECT_EQ(Keys().TamsoRadioNetworkID.GetDefault(), 1);
  EXPECT_TRUE(Keys().TamsoRadioNetworkID.IsValueInRange(255));
  EXPECT_FALSE(Keys().TamsoRadioNetworkID.IsValueInRange(0));
  // The steering guidance test builds on these values: its edit opens at 2.000, and 101 is refused
  // because it is above 100.
  ExpectKeyDefaultAndRange(Keys().PaverDistanceFromTowPointToSteeringPoint, 2.0, 0.0, 100.0, 0.01);
}

// The up key drives a paver's elevation output up from its null point, a kerb-and-gutter grade
// output down; the output's inversion turns both round, and the drive stays within its limits.
TEST_F(ConfigMenuDialogsTest, TheDirectDriveKeysMoveFromTheNullPointWithinTheOutputsLimits) {
  struct SCase {
    int type;
    int index;
    bool invert;
    int maxDrive;
    double up, down;
  };
  // With the null point at 30 and kMagnitude at 200, one direction gives 30 + 200 = 230 and the
  // other 30 - 200 = -170. Inversion swaps the two. In the last case the maximum of 150 cuts 230
  // down to 150, while -170 is still above the minimum of -255 and stays.
  for (const SCase& c :
       {SCase{ePaver, 5, false, 255, 230, -170}, SCase{ePaver, 5, true, 255, -170, 230},
        SCase{eKerbAndGutterMachine, 3, false, 255, -170, 230}, SCase{eKerbAndGutterMachine, 3, true, 255, 230, -170},
        SCase{ePaver, 6, false, 150, 150, -170}}) {
    Keys().MachineType.SetValue(static_cast<kavren::EMachineType>(c.type), nullptr);
    // The keys must belong to the output the dialog is built for: on a paver index 5 is the left
    // elevation and 6 the right, and index 3 on a kerb machine is the front grade. Limits written
    // to another output would leave the tested one at its own settings.
    const kavren::CControllerOutputKeys& keys =
        c.type == ePaver ? (c.index == 5 ? Keys().PaverLeftElevation : Keys().PaverRightElevation)
                         : Keys().KerbFrontGrade;
    keys.NullPoint.SetValue(30, nullptr);
    keys.InvertOutput.SetValue(c.invert, nullptr);
    keys.MaxDrive.SetValue(c.maxDrive, nullptr);
    keys.MinDrive.SetValue(-255, nullptr);
    m_drives.Clear();
    // Built after the output's settings are written, because the drive already holds the null
    // point once the constructor is done. The dialog is not run; the keys are pressed on the
    // object directly, so neither window nor timer takes part.
    CControlOutputDialog dialog(107, c.index);
    EXPECT_EQ(dialog.GetDrive().Get(), 30) << "starts at the null point";
    // The up arrow is the first key on every grade and elevation output.
    dialog.GetSoftkey(0)->Pressed(dialog);
    EXPECT_EQ(dialog.GetDrive().Get(), c.up) << c.type << " invert " << c.invert;
    // Releasing puts the output back at its null point, so the press of the second key is seen to
    // start from 30 and not from the first key's value.
    dialog.GetSoftkey(0)->Released(dialog);
    EXPECT_EQ(dialog.GetDrive().Get(), 30);
    dialog.GetSoftkey(1)->Pressed(dialog);
    EXPECT_EQ(dialog.GetDrive().Get(), c.down);
  }
}

// Opening publishes the record, the dialog's timer renews it every 200 ms, and Esc ends every
// direct drive. While the UI thread does not run its timer nothing renews the record, so the
// receiving interface (which ends a drive not renewed for 500 ms) lets the valve stop.
TEST_F(ConfigMenuDialogsTest, TheOutputTestRenewsItsRecordFromItsTimerAndEndsTheDriveOnClosing) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  // A null point other than 0 shows that the opening record carries the output's own setting and
  // not just a zero drive.
  Keys().PaverSlope.NullPoint.SetValue(-10, nullptr);
  size_t published = 0;
  Run(
      [] {
        CControlOutputDialog dialog(258, 2);
        return dialog.Run();
      },
      {Up("open",
          [&] {
            EXPECT_EQ(Drives(), (std::vector<std::pair<int, double>>{{2, -10}}));
            EXPECT_EQ(Text(55), ::setup::Text(319));
            // The renewal timer has to be scheduled before the tick is moved; otherwise the 600 ms
            // would pass without a timer to fall due.
            ASSERT_TRUE(m_timers.WaitForScheduled(1));
            // A stalled UI thread: the tick moves, no timer message is handled, nothing is sent.
            m_timers.Advance(600);
            // 600 ms cover three renewal periods, yet the count is still 1 because this step
            // blocks the UI thread and no timer message is handled. A renewal sent from another
            // thread would raise the count here, and would keep a valve moving while the UI hangs.
            published = m_drives.Count();
            EXPECT_EQ(published, 1u);
          }),
       {"renewed", [&] { return m_drives.Count() > published; },
        [&] {
          // Once the step above returns, the modal loop handles the timer message and the record
          // goes out again with the same controller and value: a renewal repeats the drive and
          // does not change it.
          EXPECT_EQ(Drives().back(), (std::pair<int, double>{2, -10}));
          Shot("controller_output_slope.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
  // At least three records: the opening one, one or more renewals, and the empty record that ends
  // the drive.
  ASSERT_GE(m_drives.Count(), 3u);
  EXPECT_TRUE(m_drives.All().back()->IsEmpty()) << "closing ends every direct drive";
}

// An exception out of the modal run still ends the drive.
TEST_F(ConfigMenuDialogsTest, TheDriveEndsWhenTheDialogIsDestroyedWithoutClosing) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  try {
    // The exception leaves the step, passes through the modal run and unwinds the stack the dialog
    // lives on. No closing key is handled on this path, so the end of the drive must come from the
    // destruction of the dialog.
    Run(
        [] {
          CControlOutputDialog dialog(146, 3);
          dialog.Run();
          return INT_PTR{0};
        },
        {Up("open", [] { throw std::runtime_error("dialog failed"); })});
  } catch (const std::runtime_error&) {
  }
  // Checked first because back() on an empty list is undefined, and because an empty list would
  // mean that the drive had not been started at all.
  ASSERT_FALSE(m_drives.All().empty());
  EXPECT_TRUE(m_drives.All().back()->IsEmpty());
}

// A press whose release is lost: after 500 ms without a repeat or a release, and the key not
// held down, the output goes back to its null point while the dialog stays open.
TEST_F(ConfigMenuDialogsTest, AnOutputTestKeyWithoutRepeatOrReleaseFor500MsCountsAsReleased) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().PaverLeftElevation.NullPoint.SetValue(30, nullptr);
  Keys().PaverLeftElevation.InvertOutput.SetValue(false, nullptr);
  Keys().PaverLeftElevation.MaxDrive.SetValue(255, nullptr);
  Run(
      [] {
        CControlOutputDialog dialog(107, 5);
        return dialog.Run();
      },
      {Up("press", [this] {
        auto* dialog = Front<CControlOutputDialog>();
        ASSERT_TRUE(m_timers.WaitForScheduled(1));
        // The press is given to the dialog directly and no key goes down on the keyboard, so
        // neither a repeat nor a release follows. That is the state a lost release leaves behind.
        dialog->SoftkeyPressed(0);
        EXPECT_EQ(dialog->GetDrive().Get(), 230);
        for (int i = 0; i < 2; ++i) {
          // Each step goes just past one 200 ms period and is then pumped, so the dialog's timer
          // gets to run its check. After two steps 402 ms have passed, which is under the 500 ms
          // limit, and the drive must still be 230.
          m_timers.Advance(201);
          ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
        }
        EXPECT_EQ(dialog->GetDrive().Get(), 230) << "402 ms";
        // The third step brings the total to 603 ms. The first timer run beyond 500 ms counts the
        // key as released, and the drive falls from 230 back to 30.
        m_timers.Advance(201);
        EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([dialog] { return dialog->GetDrive().Get() == 30; }));
        // The two ends differ: a lost release returns the output to its null point with a record
        // that still names the controller, while closing the dialog publishes the empty record.
        EXPECT_FALSE(m_drives.All().back()->IsEmpty()) << "the dialog still drives, at the null point";
        CModalScript::Key(VK_ESCAPE);
      })});
  EXPECT_TRUE(m_drives.All().back()->IsEmpty());
}

// Records requests from its construction on, so it has to exist before the dialog sends one.
class CStopAnswer {
 public:
  // Answers each machine-stop request once it is published.
  std::shared_ptr<const CRequest> Take() {
    // Returns the first machine-stop request and leaves it in the list, so the waiting condition
    // and the step after it get the same one. Requests of other types are passed over; null means
    // that none has been published yet.
    for (const auto& request : m_requests.All())
      if (request->GetType() == kMachineStopTestRequest) return request;
    return nullptr;
  }
  CPublishedMessages<CRequest> m_requests;
};

// "Stop" asks the emergency stop trigger; the dialog shows how the machine was stopped, or that
// nothing answered.
TEST_F(ConfigMenuDialogsTest, MachineStopShowsTheStateTheTriggerReports) {
  struct SCase {
    int answer;  // 1 stop output, 0 drives at zero, -1 time-out
    UINT text;
  };
  for (const SCase& c : {SCase{1, 4113}, SCase{0, 4114}, SCase{-1, 4115}}) {
    // A new recorder for each case keeps Take from returning the request of the case before, whose
    // ID the current dialog would not be waiting for.
    CStopAnswer stop;
    RunDialog(ShowMachineStopTest, {Up("press",
                                       [] {
                                         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Stop");
                                         Press(0);
                                         // Checked in the same step as the press: the waiting text
                                         // must appear at once, before an answer can arrive.
                                         EXPECT_EQ(Text(276), ::setup::Text(4116));
                                       }),
                                    {"request", [&] { return stop.Take() != nullptr; },
                                     [&] {
                                       const auto request = stop.Take();
                                       EXPECT_EQ(request->GetTimeoutMessage()->GetInterval(), 1000u);
                                       // Cancelled before the answer is published, so that the
                                       // request's own time-out does not add a second answer.
                                       request->GetTimeoutMessage()->Cancel();
                                       // A negative case publishes the failing result 4, the
                                       // time-out, and must show 4115. Otherwise the flag in the
                                       // response selects the text: true, the stop output, gives
                                       // 4113, and false, drives at zero, gives 4114.
                                       if (c.answer < 0)
                                         PublishResponseFor(request->GetId(), 4);
                                       else
                                         PublishResponse(new CMachineStopTestResponse(request->GetId(), c.answer == 1));
                                     }},
                                    {"state", [&] { return Text(276) == ::setup::Text(c.text); },
                                     [&] {
                                       if (c.answer == 0) Shot("machine_stop.png");
                                     }}});
  }
}

TEST_F(ConfigMenuDialogsTest, SlopeEditsRefuseTheirExclusiveLimitsAndUndoTheirInversion) {
  struct SCase {
    const char* text;
    bool invert;
    bool valid;
    double radians;
  };
  // The limits themselves are refused: 90 and -90 fail while 89.9 passes. With the inversion, a
  // typed -89.9 becomes +89.9 degrees and 2.5 becomes -2.5. An empty edit is refused as well and
  // yields kNone, not 0, so it cannot be mistaken for a level mast.
  for (const SCase& c :
       {SCase{"90", false, false, 90 * kDegree}, SCase{"89.9", false, true, 89.9 * kDegree},
        SCase{"-90", false, false, -90 * kDegree}, SCase{"-89.9", true, true, 89.9 * kDegree},
        SCase{"", false, false, CFreeSharedDoubleEntry::kNone}, SCase{"2.5", true, true, -2.5 * kDegree}}) {
    Keys().MachineType.SetValue(ePaver, nullptr);
    RunDialog(
        [&c] {
          // The left mast's lean-in edit shows its angle inverted, the right mast's does not.
          CCalibrateSlopeSensorDialog dialog(c.invert ? 1 : 2);
          dialog.DoModal();
        },
        {Up("type", [&c] {
          auto* dialog = Front<CCalibrateSlopeSensorDialog>();
          EXPECT_EQ(Text(480), "0.0");
          Type(480, c.text);
          // Asks this one entry and not the whole dialog, so the device list, which nobody answers
          // in this test, has no influence on the result.
          EXPECT_EQ(dialog->LeanIn()->CanProceed(), c.valid) << c.text;
          // kNone is a marker and is compared exactly. The angles go through a conversion from
          // degrees to radians and need a small tolerance.
          if (c.radians == CFreeSharedDoubleEntry::kNone)
            EXPECT_EQ(dialog->LeanIn()->GetValue(), c.radians);
          else
            EXPECT_NEAR(dialog->LeanIn()->GetValue(), c.radians, 1e-12) << c.text;
          // Puts the initial text back so that the entry counts as unchanged when Esc closes the
          // dialog. In the radio test, Esc after typing brings up one more box, which this script
          // does not expect.
          Type(480, "0.0");
        })});
  }
}

// A sensor the list does not hold does not stop the calibration; a listed one in any state but
// connected does, and only the side's own sensor counts.
TEST_F(ConfigMenuDialogsTest, TheMastSensorCheckStopsOnlyForAListedSensorNotConnected) {
  auto record = [](int kind, int state) {
    CDeviceHandlerConnectionInfo info;
    info.m_nSystemDevice = kind;
    info.m_nConnectionState = state;
    return info;
  };
  struct SCase {
    int side;
    std::vector<CDeviceHandlerConnectionInfo> records;
    bool missing;
  };
  // For side 1 the device is 72, for side 2 it is 73. An empty list passes, 72 in state 3 passes,
  // and 72 in state 1 or 0 stops. 73 in state 0 does not concern side 1. With 72 connected and 73
  // in state 5, side 2 stops, so the check must find its own record and not judge by the first
  // one.
  for (const SCase& c : {SCase{1, {}, false}, SCase{1, {record(72, 3)}, false}, SCase{1, {record(72, 1)}, true},
                         SCase{1, {record(72, 0)}, true}, SCase{1, {record(73, 0)}, false},
                         SCase{2, {record(72, 3), record(73, 5)}, true}, SCase{2, {record(73, 3)}, false}}) {
    const CDeviceInfoResponse response(1, 0, c.records);
    EXPECT_EQ(CCheckGrunoCalibrationRequiredDevices(c.side).IsDeviceMissing(response), c.missing)
        << "side " << c.side << ", " << c.records.size() << " records";
  }
}

// The device list's answer decides: a missing sensor brings the box and closes the dialog, and
// so does a list that did not come (time-out 4).
TEST_F(ConfigMenuDialogsTest, AMissingSensorOrNoDeviceListClosesTheCalibrationAfterItsBox) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  for (const bool timedOut : {false, true}) {
    // Created before the dialog, because the dialog asks for the device list as it comes up, and
    // the request would otherwise go unrecorded.
    CPublishedMessages<CRequest> requests;
    const INT_PTR result = Run(
        [] {
          CCalibrateSlopeSensorDialog dialog(2);
          return dialog.DoModal();
        },
        {Up("open",
            [&] {
              EXPECT_EQ(Caption(), "Calibrate Right Mast Slope Sensor");
              // An assertion that ends the step, since the lines below index the first request.
              // Exactly one is expected: opening asks once.
              ASSERT_EQ(requests.Count(), 1u);
              EXPECT_EQ(requests.All()[0]->GetType(), 66);
              CDeviceHandlerConnectionInfo sensor;
              sensor.m_nSystemDevice = 73;
              sensor.m_nConnectionState = 1;
              requests.All()[0]->GetTimeoutMessage()->Cancel();
              // The failing answer carries no list, so whether the sensor is connected stays
              // unknown. The dialog must treat that like a missing sensor and not let the
              // calibration go ahead.
              if (timedOut)
                PublishResponseFor(requests.All()[0]->GetId(), 4);
              else
                PublishResponse(new CDeviceInfoResponse(requests.All()[0]->GetId(), 0, {sensor}));
            }),
         BoxTitled("Calibration Failure", [] { CModalScript::Key(VK_RETURN); })});
    // DoModal returns IDCANCEL in both cases although no one pressed Esc: confirming the box is
    // enough to close the dialog.
    EXPECT_EQ(result, IDCANCEL) << (timedOut ? "time-out" : "listed, not connected");
  }
}

// "Calibrate" waits for the device list; a sensor the list does not hold lets the calibration
// request run.
TEST_F(ConfigMenuDialogsTest, CalibrateWaitsForTheDeviceListAndAnAbsentSensorPasses) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  // Stands in for the calibration request: it counts how often it is asked to proceed and lets the
  // dialog go on immediately. The counter lives in the test and is reached by pointer, because the
  // entry is handed over to the dialog and the count is read after the dialog has gone.
  struct CRecording final : UI::CEntry {
    explicit CRecording(int* proceeds) : m_pProceeds(proceeds) {}
    void Proceed(UI::CProceedObject* proceed) override {
      ++*m_pProceeds;
      proceed->Proceed();
    }
    int* m_pProceeds;
  };
  int proceeds = 0;
  SetGrunoCalibrationFactory([&proceeds](const SGrunoCalibration&) { return std::make_unique<CRecording>(&proceeds); });
  CPublishedMessages<CRequest> requests;
  const INT_PTR result = Run(
      [] {
        CCalibrateSlopeSensorDialog dialog(1);
        return dialog.DoModal();
      },
      {Up("calibrate",
          [] {
            Type(480, "1.0");
            // F6 is the sixth softkey, index 5, which carries the caption "Calibrate".
            CModalScript::Key(VK_F6);
          }),
       {"held", [] { return Front<CCalibrateSlopeSensorDialog>()->GetPendingProceedCount() == 1; },
        [&requests] {
          // Reached once one proceed is pending, which shows that the device check is holding OK.
          // The empty list that follows does not contain the sensor, so nothing counts as missing
          // and the held proceed continues.
          const auto request = requests.All().at(0);
          request->GetTimeoutMessage()->Cancel();
          PublishResponse(new CDeviceInfoResponse(request->GetId(), 0, {}));
        }}});
  EXPECT_EQ(result, IDOK);
  // Exactly once: releasing the held OK must not run the calibration request a second time.
  EXPECT_EQ(proceeds, 1);
}

TEST_F(ConfigMenuDialogsTest, LiveReadingsShowUnder1000MsOldAndTheLeftLeanInInverted) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  RunDialog(
      [] {
        CCalibrateSlopeSensorDialog dialog(1);
        dialog.DoModal();
      },
      {Up("refresh", [] {
        auto* dialog = Front<CCalibrateSlopeSensorDialog>();
        // Before the first refresh there is no reading, and the row shows "N/A" instead of a zero
        // that could pass for a measured angle.
        EXPECT_EQ(Text(482), "N/A");
        EXPECT_EQ(Text(488), "°");
        CSensorDiagnosticsData data;
        // For the left mast, entry 5 feeds the lean-in row and entry 6 the lean-back row. Against
        // the fixed time of 10000, a stamp of 9001 is 999 ms old and is shown, while 9000 is
        // exactly 1000 ms old and is not.
        data.m_aEntries[5] = {2 * kDegree, 9001};
        data.m_aEntries[6] = {1.5 * kDegree, 9000};
        dialog->Refresh(&data, 10000);
        EXPECT_EQ(Text(482), "-2.0") << "999 ms old, lean in of the left mast inverted";
        EXPECT_EQ(Text(486), "N/A") << "1000 ms old";
        // At 500 ms the same reading appears, and without a change of sign: of the left mast's two
        // rows, lean in is the inverted one.
        data.m_aEntries[6].timeStamp = 9500;
        dialog->Refresh(&data, 10000);
        EXPECT_EQ(Text(486), "1.5");
        Shot("calibrate_slope_sensor.png");
      })});
}

// The mast extension is shown in the display's unit system whatever the mast type: feet on an
// imperial display (the default one), centimetres on a metric one.
TEST_F(ConfigMenuDialogsTest, MastExtensionRowsFollowTheMastPositionAndTheDisplaysUnits) {
  struct SCase {
    int position, type, distance;
    std::string label, unit;
    bool second;
    double metres;
    std::string shown;
  };
  // Distance kinds: 0 US survey feet, 1 metres, 2 international feet, 3 centimetres, 5 inches.
  for (const SCase& c : {SCase{2, 2, 1, "Right mast extension:", "cm", false, 0.125, "12.5"},
                         SCase{2, 2, 0, "Right mast extension:", "FT", false, 1200.0 / 3937.0, "1.00"},
                         SCase{1, 1, 2, "Left mast extension:", "ft", false, 0.3048, "1.00"},
                         SCase{1, 1, 5, "Left mast extension:", "ft", false, 0.3048, "1.00"},
                         SCase{1, 1, 0, "Left mast extension:", "FT", false, 1200.0 / 3937.0, "1.00"},
                         SCase{1, 1, 3, "Left mast extension:", "cm", false, 0.3048, "30.5"},
                         SCase{3, 3, 1, "Left mast extension:", "cm", true, 0.5, "50.0"}}) {
    // Position 1 gives one row for the left mast, 2 one row for the right. With 3 the left mast
    // takes the first row and the second row, control 4091, becomes visible.
    Keys().PaverMastPosition.SetValue(c.position, nullptr);
    Keys().PaverMastType.SetValue(c.type, nullptr);
    Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(c.distance), nullptr);
    // Both masts get the same length, so the expected text does not depend on which mast the row
    // shows. The lengths are stored in metres: 0.125 shows as 12.5 cm, 0.3048 as 30.5 cm or 1.00
    // international foot, and 1200/3937 as 1.00 US survey foot.
    Keys().PaverLeftMast.MastExtension.SetValue(c.metres, nullptr);
    Keys().PaverRightMast.MastExtension.SetValue(c.metres, nullptr);
    RunDialog(ShowMastExtensions, {Up("rows", [&c] {
                EXPECT_EQ(Text(4072), c.label);
                EXPECT_EQ(Text(324), c.unit);
                EXPECT_EQ(Text(4090), c.shown);
                EXPECT_EQ(Visible(4091), c.second);
                if (c.position == 2 && c.distance == 0) Shot("mast_extension.png");
              })});
  }
}

TEST_F(ConfigMenuDialogsTest, AMastExtensionIsWrittenInMetresAndAnnouncedOnce) {
  Keys().PaverMastPosition.SetValue(1, nullptr);
  Keys().PaverMastType.SetValue(2, nullptr);
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(1), nullptr);  // metres: cm
  RunDialog(ShowMastExtensions,
            {Up("type",
                [] {
                  Type(4090, "37.5");
                  CModalScript::Key(VK_RETURN);
                })},
            false);
  // 37.5 was typed in centimetres, as the display is metric, and 37.5 / 100 = 0.375 is stored.
  EXPECT_DOUBLE_EQ(Keys().PaverLeftMast.MastExtension.GetValue(), 0.375);
  // The comparison covers the whole list, so a second announcement of the same change would fail
  // it too.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{1, 0}}));
}

TEST_F(ConfigMenuDialogsTest, TheUnitsSheetWritesTheChosenUnitAndAnnouncesIt) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  RunDialog(ShowUnitsSheet,
            {Up("choose",
                [] {
                  EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Mainfall");
                  const HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, 322);
                  EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0) << "US survey feet is the default";
                  Shot("units_distance.png");
                  ::SendMessage(list, LB_SETCURSEL, 1, 0);
                  // LB_SETCURSEL sends no selection notification to the page, so the new choice
                  // has to be picked up from the list when the sheet is accepted.
                  CModalScript::FrontSheet()->OnOK();
                })},
            false);
  EXPECT_EQ(static_cast<int>(Keys().UnitsDistance.GetValue()), 1);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{15, 0}}));
}

TEST_F(ConfigMenuDialogsTest, TheRadioRequestCarriesChannelAndNetworkAndAFailureKeepsTheDialog) {
  const CRadioSettingsRequest request(45, 7);
  EXPECT_EQ(request.GetType(), 18);
  // 45 + 7 * 256 = 1837, or 0x072D: channel 45 (0x2D) in the low byte and network 7 in the high
  // byte.
  EXPECT_EQ(request.m_wChannelAndNetwork, 45 + 7 * 256);
  EXPECT_EQ(request.m_bEnd, 0xFF);

  CPublishedMessages<CRequest> requests;
  // Looks the request up by its kind, since the recorder takes in requests of every kind. It
  // yields null until the radio request is published, which makes it usable as a waiting
  // condition.
  auto radio = [&requests] {
    for (const auto& r : requests.All())
      if (r->GetType() == CRadioSettingsRequest::kKind) return r;
    return std::shared_ptr<const CRequest>();
  };
  RunDialog(ShowMachineRadioConfiguration,
            {Up("type",
                [] {
                  EXPECT_EQ(Text(22), "31");
                  Shot("machine_radio.png");
                  Type(22, "45");
                  Type(151, "7");
                  CModalScript::Key(VK_RETURN);
                }),
             {"sent", [&] { return radio() != nullptr; },
              [&] {
                // The raw pointer outlives the temporary shared pointer because the recorder keeps
                // the request. The cast fails if something else was sent under the same kind.
                const auto* sent = dynamic_cast<const CRadioSettingsRequest*>(radio().get());
                ASSERT_NE(sent, nullptr);
                EXPECT_EQ(sent->m_wChannelAndNetwork, 45 + 7 * 256);
                sent->GetTimeoutMessage()->Cancel();
                PublishResponseFor(sent->GetId(), 4);
              }},
             BoxTitled("Configuration Error", [] { CModalScript::Key(VK_RETURN); }),
             Up("still open",
                [] {
                  // The typed channel survives the failure, so the operator can try again without
                  // entering it a second time.
                  EXPECT_EQ(Text(22), "45");
                  // The typed values still differ from the stored ones, so Esc does not close the
                  // dialog straight away; the box handled in the next step comes first.
                  CModalScript::Key(VK_ESCAPE);
                }),
             BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })},
            false);
  EXPECT_EQ(Keys().TamsoRadioChannel.GetValue(), 31) << "a radio that refused keeps the settings";
}

TEST_F(ConfigMenuDialogsTest, TheAboutPageListsVersionSerialAndHours) {
  // The serial number hook is left empty, so the number comes from the unit itself and varies; the
  // test therefore checks its label and not its value. The hours are given in minutes: 150 / 60 =
  // 2.5.
  SetAboutInformation({[] { return std::string("1.10-42121 Jan  1 2027"); }, [] { return 150.0; }, nullptr});
  const std::string text = AboutText();
  EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")), "Version: 1.10-42121 Jan  1 2027");
  EXPECT_NE(text.find("\r\n\r\nHardware revision: N/A\r\n\r\nSerial number: "), std::string::npos);
  EXPECT_NE(text.find("\r\nGuidance Hours: 2.5\r\n\r\n"), std::string::npos);
}

// The list stays open after a controller's test, for the next one.
TEST_F(ConfigMenuDialogsTest, TheControllerListRunsTheChosenOutputTestAndStaysOpen) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Keys().KerbMachineModel.SetValue(kavren::eVarnetV10, nullptr);
  RunDialog(ShowControllerOutputsTest,
            {Up("list",
                [] {
                  EXPECT_EQ(Caption(), "Diagnostics - Controller Outputs");
                  EXPECT_EQ(Text(302), "Select a controller to test.");
                  Shot("controller_test_list.png");
                  // Return runs the preselected first controller, which for this model is the
                  // front grade with index 3. The script then waits for the new caption before it
                  // looks at the output dialog.
                  CModalScript::Key(VK_RETURN);
                }),
             {"output", [] { return Caption() == "Diagnostics - Front Grade"; },
              [this] {
                // On a kerb machine this controller has no set-up instruction, unlike the paver
                // outputs, so the text stays empty.
                EXPECT_EQ(Text(55), "");
                EXPECT_EQ(m_drives.All().at(0)->GetController(), 3);
                CModalScript::Key(VK_ESCAPE);
              }},
             {"back", [] { return Caption() == "Diagnostics - Controller Outputs"; }, [] {}}});
}

TEST_F(ConfigMenuDialogsTest, TheSensorListHoldsTheMastsOfTheMastPosition) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().PaverMastPosition.SetValue(3, nullptr);
  RunDialog(ShowCalibrateSensors, {Up("list", [] {
              const HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, 133);
              // Mast position 3 means a mast on both sides, hence two sensors, and the first one
              // is preselected.
              EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 2);
              EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0);
              EXPECT_FALSE(Visible(20587));
              Shot("calibrate_sensors.png");
            })});
}

TEST_F(ConfigMenuDialogsTest, TheSteeringGuidanceDistanceIsTakenInTheDisplayUnit) {
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(1), nullptr);
  RunDialog(ShowSteeringGuidance,
            {Up("type",
                [] {
                  // The key's default of 2 metres with three decimals. The unit is set to metres
                  // above, so text and stored value are the same number.
                  EXPECT_EQ(Text(4110), "2.000");
                  EXPECT_EQ(Text(4112), "m");
                  Shot("steering_guidance.png");
                  // 101 is above the key's maximum of 100, so the box appears and the dialog stays
                  // open for another entry.
                  Type(4110, "101");
                  CModalScript::Key(VK_RETURN);
                }),
             BoxTitled("Parameter Value Error", [] { CModalScript::Key(VK_RETURN); }),
             Up("retype",
                [] {
                  Type(4110, "3.25");
                  CModalScript::Key(VK_RETURN);
                })},
            false);
  EXPECT_DOUBLE_EQ(Keys().PaverDistanceFromTowPointToSteeringPoint.GetValue(), 3.25);
}

// The calibration request entry comes from the hook with the side's device and the edits'
// angles; without the hook "Calibrate" stays refused.
TEST_F(ConfigMenuDialogsTest, TheCalibrationRequestTakesTheSidesDeviceAndTheTypedAngles) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  std::vector<SGrunoCalibration> built;
  SetGrunoCalibrationFactory([&built](const SGrunoCalibration& calibration) {
    // Keeps a copy, so the test can call the two angle functions later, after it has typed new
    // values.
    built.push_back(calibration);
    return std::make_unique<UI::CEntry>();
  });
  RunDialog(
      [] {
        CCalibrateSlopeSensorDialog dialog(1);
        dialog.DoModal();
      },
      {Up("type", [&built] {
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0].m_nDevice, 72);
        Type(480, "1.5");
        Type(484, "-2");
        // The entry was built before anything was typed, yet the functions return the new angles:
        // they read the edits at the moment of the call. They are called here while the dialog,
        // and with it the edits, still exists. Control 480 gives the cross slope with the left
        // mast's inversion undone, 1.5 to -1.5; 484 gives the pitch with its sign kept.
        EXPECT_NEAR(built[0].referenceCrossSlope(), -1.5 * kDegree, 1e-12) << "the left lean-in undone";
        EXPECT_NEAR(built[0].referencePitch(), -2 * kDegree, 1e-12);
        Type(480, "0.0");
        Type(484, "0.0");
      })});

  SetGrunoCalibrationFactory({});
  RunDialog(
      [] {
        CCalibrateSlopeSensorDialog dialog(2);
        dialog.DoModal();
      },
      {Up("calibrate", [] {
        auto* dialog = Front<CCalibrateSlopeSensorDialog>();
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Calibrate");
        // Without a factory the key is still there with its caption, but OK is refused, so the
        // dialog cannot end as if a calibration had taken place.
        EXPECT_FALSE(dialog->CanAllProceed()) << "nothing to calibrate with";
      })});
}

TEST_F(ConfigMenuDialogsTest, TheAboutPageShowsItsText) {
  SetAboutInformation({[] { return std::string("1.10-42121 Jan  1 2027"); }, [] { return 90.0; },
                       [] { return std::string("KV-0042"); }});
  RunDialog(ShowAboutPage, {Up("shown", [] {
              EXPECT_EQ(Caption(), "Diagnostics - About");
              // 33 characters are the 31 of the version line and two line feeds. The text read
              // from the control has its line ends as "\n", whereas AboutText separates its lines
              // with CR LF.
              EXPECT_EQ(Text(1012).substr(0, 33), "Version: 1.10-42121 Jan  1 2027\n\n");
              Shot("about.png");
            })});
}

// A paver's output test names its controller in the caption and tells the operator how that
// controller must be set up; the machine-stop test's text and key.
TEST_F(ConfigMenuDialogsTest, OutputTestTextsByPaverControllerAndTheMachineStopTexts) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  const struct {
    UINT name;
    int index;
    const char* caption;
    const char* text;
  } cases[] = {
      {107, 5, "Diagnostics - Left Elevation",
       "Ensure your left controller is configured for 3D grade control \nand is in Auto mode."},
      {109, 6, "Diagnostics - Right Elevation",
       "Ensure your right controller is configured for 3D grade control \nand is in Auto mode."},
      {258, 2, "Diagnostics - Slope", "Ensure a controller is configured for 3D slope control \nand is in Auto mode."},
  };
  for (const auto& c : cases) {
    // The cases share the assertions below, so the caption is added to a failure message to tell
    // which controller it belongs to.
    SCOPED_TRACE(c.caption);
    Run(
        [&c] {
          CControlOutputDialog dialog(c.name, c.index);
          return dialog.Run();
        },
        {Up("open", [&c] {
          EXPECT_EQ(Caption(), c.caption);
          EXPECT_EQ(Text(55), c.text);
          // This instruction is the same for the three controllers; the one in control 55 is
          // specific to each.
          EXPECT_EQ(Text(51),
                    "Use the softkeys to check that controller outputs initiate machine movement in the correct "
                    "direction.");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
  RunDialog(ShowMachineStopTest, {Up("open", [] {
              EXPECT_EQ(Caption(), "Diagnostics - Machine Stop");
              EXPECT_EQ(Text(CEStopTestDialog::kText),
                        "Press the softkey to disable the machine travel circuit. It may be necessary to reset the "
                        "circuit manually");
              EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Stop");
            })});
}

// A kerb machine's units sheet: the five pages' keys and the distance page's items in order.
TEST_F(ConfigMenuDialogsTest, UnitsSheetPagesAndTheDistanceItems) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  RunDialog(
      ShowUnitsSheet, {Up("open", [] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Distance");
        // The third page depends on the machine type: a kerb machine calls it "Grade", a paver
        // "Mainfall".
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Speed");
        EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Grade");
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Cross\nSlope");
        EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Station\nFormat");
        const HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, 322);
        std::vector<std::string> items;
        // If the list control were not found, the count would not be positive, the loop would not
        // run and the comparison below would fail on an empty list.
        const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          // LB_GETTEXT is not told the size of the buffer, so an item must fit into 64 characters
          // including its terminator.
          char text[64] = {};
          ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          items.push_back(text);
        }
        // The order matters beyond the display: the test of the units sheet picks index 1 and
        // expects the stored unit 1, metres.
        EXPECT_EQ(items, (std::vector<std::string>{"US Survey Feet (FT)", "Meters (m)", "International Feet (ft)"}));
      })});
}

}  // namespace
}  // namespace setup::ConfigMenuDialogs
