// The cab rotation sensor's calibration headless against the YF735 handler on the test bus: the
// requests 76, 74, 75 and 77 in order, the two positions' offsets sent as update 7 and stored at
// the end in one change set, each status response's dialog state (13 from 9 goes to 10, and 10 and
// 11 wait for the operator), events 150 and 151 paired, changes 63 and 64, an error box shown once
// for a repeated code, and every way out of a run cancelling it.

#include "Kelvor/dialogs/excavator/CabRotationCalibration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/heading/YF735DeviceHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using Dialog = CCabRotationCalibrationDialog;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSensorAddress = 0x3A;

J1939_NAME SensorName() {
  J1939::NameFields fields;
  fields.identityNumber = 99;
  fields.manufacturerCode = 300;
  fields.industryGroup = 2;
  fields.function = 0x86;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
CScriptStep InState(int state, std::function<void()> act, bool withRequest = false) {
  return {"state " + std::to_string(state),
          [state, withRequest] {
            return Front() && Front()->GetUIState() == state && Front()->HasRequest() == withRequest &&
                   ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
          },
          std::move(act)};
}
constexpr const char* kErase = "Proceeding will erase the current rotation sensor calibration.";

class CabRotationCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMachineDeviceServices(m_devices);
    WriteStoreDouble("Operation.VGSettings.2DBench.2dHexRotationBenchOffset", 0.3);
    Connect();
  }
  void TearDown() override {
    int advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
    SetMachineDeviceServices(nullptr);
    m_keys.m_filterCutoff.SetToDefault(nullptr);
    m_keys.m_filterPoles.SetToDefault(nullptr);
  }

  // The sensor found, configured and connected, as its handler's own tests bring it up.
  void Connect() {
    m_sensor.Claim();
    m_sensor.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});
    Sent();  // the start-up's status request
    Status(0);
    Sent();  // the reporting rate
    m_sensor.Send(0xEF00, {0xDD, 1, 0});
    for (int i = 0; i < 8; ++i) {
      const std::vector<Bytes> sent = Sent();
      ASSERT_EQ(sent.size(), 1u);
      Bytes answer{0xD2, sent[0][1], sent[0][2], 0x00};
      answer.insert(answer.end(), sent[0].begin() + 3, sent[0].end());
      m_sensor.Send(0xEF00, answer);
    }
    ASSERT_EQ(m_handler->GetCurrentStateName(), "CYF735ConnectedState");
  }
  std::vector<Bytes> Sent() {
    std::vector<Bytes> sent;
    for (const CJ1939Message& m : m_sensor.TakeMessages())
      if (m.GetPGN() == 0xEF00) sent.push_back(Bytes(m.GetData(), m.GetData() + m.GetLength()));
    return sent;
  }
  void Status(uint8_t state, uint8_t error = 0, uint8_t progress = 0) {
    m_sensor.Send(0xEF00, {0xDF, 0x5F, 128, state, error, progress, 0x39, 0x30});
  }
  // The I/O manager's turn: the handler takes what the dialog published.
  void Serve() { CDeviceHandlerTestBench::Serve(*m_handler); }
  // Slope readings for the averaging the handler runs, then its time-out.
  void Position(uint8_t pitchLow, uint8_t rollLow) {
    Serve();
    for (int i = 0; i < 5; ++i) {
      m_sensor.Send(gruno::kSlopePgn, {pitchLow, 0x00, 0x7D, rollLow, 0x00, 0x7D});
      m_sensor.Run(100);
    }
    m_sensor.Run(2000);
  }
  // Runs the dialog up to its first state through the erase question.
  INT_PTR Run(std::vector<CScriptStep> steps) {
    steps.insert(steps.begin(), BoxSaying(kErase));
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  std::vector<unsigned> Events() const {
    std::vector<unsigned> events;
    for (const CEvent& e : m_events.Messages()) {
      const int kind = static_cast<int>(e.GetEvent());
      if (kind == Dialog::kStartedEvent || kind == Dialog::kEndedEvent) events.push_back(static_cast<unsigned>(kind));
    }
    return events;
  }
  size_t Changes(int value) const {
    size_t count = 0;
    for (const CChange& change : m_changes.Messages())
      count += change.GetEvent() == static_cast<EConfigurationChange>(value);
    return count;
  }
  // From the start check to the sensor's own run: both positions taken.
  std::vector<CScriptStep> BothPositions() {
    return {
        InState(1, AnswerStart(), true),
        InState(2, [] { CModalScript::Key(VK_F1); }),
        InState(
            2, [this] { Position(0x10, 0x20); }, true),
        InState(3, [] { CModalScript::Key(VK_F1); }),
        InState(
            3, [this] { Position(0x30, 0x00); }, true),
    };
  }
  static std::vector<CScriptStep> Join(std::vector<CScriptStep> first, std::vector<CScriptStep> then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  }
  // The start check answered idle, so the dialog moves to its first position.
  std::function<void()> AnswerStart() {
    return [this] {
      Serve();
      Status(0);
    };
  }

  CJ1939DeviceHandlerTestBench m_bench;
  ui::testing::CDrivenWindowTimers m_timers{m_bench.m_handlers.m_clock};
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  CScriptedJ1939Peer m_sensor{m_bench, kSensorAddress, SensorName()};
  CGrunoSettingsKeys m_keys = [] {
    CGrunoSettingsKeys k;
    k.Initialise("Test.YF735.", CYF735DeviceHandler::kDefaultReportingRateMs);
    return k;
  }();
  std::vector<CGrunoDualChannelData> m_averages;
  // The handler's pitch and roll records reach the dialog as the diagnostics' record 92.
  std::unique_ptr<CYF735DeviceHandler> m_handler = std::make_unique<CYF735DeviceHandler>(
      CYF735DeviceHandler::MakeConnectionInfo(), m_bench.m_controlBox, SensorName(), 1, m_keys,
      [](const CSensorData&) {}, [](const CGrunoGyroData&) {},
      [this](const CGrunoDualChannelData& r) {
        CGrunoDualChannelData record = r;
        record.SetKind(Dialog::kPitchRollRecord);
        if (r.GetStatus() == eSensorDataAveraged) m_averages.push_back(record);
        auto diagnostics = std::make_shared<CExcavatorCANSensorDiagnostics>();
        diagnostics->Set(record);
        diagnostics->m_dCabRotationAngle = 0.5;
        (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
      });
  CPublishedMessages<CChange> m_changes;
  CPublishedMessages<CEvent> m_events;
};

TEST_F(CabRotationCalibrationTest, AFullRunWalksTheSensorsStatesAndStoresTheOffsetsAtTheEnd) {
  std::vector<Bytes> offsetsSent;
  std::string progressShown;
  bool f1At50 = true;
  const INT_PTR result = Run({
      InState(1, AnswerStart(), true),
      InState(2, [] { CModalScript::Key(VK_F1); }),
      InState(
          2, [this] { Position(0x10, 0x20); }, true),
      InState(3,
              [] {
                ui::testing::PumpThroughChain();
                CModalScript::Paint();
                host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                       "/dialogs/excavator/cab_rotation_rotate.png");
                CModalScript::Key(VK_F1);
              }),
      InState(
          3, [this] { Position(0x30, 0x00); }, true),
      // Update 7 reaches the handler, closing 75; 77 sends the sensor's step 1.
      InState(
          4,
          [&, this] {
            Sent();
            Serve();
            offsetsSent = Sent();
            Status(2);
            Status(5, 0, 50);
          },
          true),
      InState(
          9,
          [&, this] {
            progressShown = Front()->GetItemText(Dialog::kValue);
            f1At50 = Front()->IsF1Enabled();
            Status(5, 0, 100);
            Status(6, 0, 100);  // calibration state 6 would be 13: from 9 it is 10
          },
          true),
      InState(
          10, [] { CModalScript::Key(VK_F1); }, true),
      InState(
          11, [] { CModalScript::Key(VK_F1); }, true),
      InState(
          13,
          [this] {
            CModalScript::Key(VK_F1);  // update 8: the sensor's step 2
            Serve();
            EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 1, 2}}));
            Status(8, 0, 100);
          },
          true),
      InState(
          15,
          [this] {
            CModalScript::Key(VK_F1);
            Serve();
            EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 1, 3}}));
            Status(12, 0, 100);
          },
          true),
      InState(19, [] { CModalScript::Key(VK_F6); }),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(progressShown, "50");
  EXPECT_FALSE(f1At50);
  ASSERT_EQ(m_averages.size(), 2u);
  const double pitch = (m_averages[0].m_averageA.GetMean() + m_averages[1].m_averageA.GetMean()) / 2;
  const double roll = (m_averages[0].m_averageB.GetMean() + m_averages[1].m_averageB.GetMean()) / 2;
  const uint16_t p = *yf735::OffsetWord(pitch), r = *yf735::OffsetWord(roll);
  ASSERT_FALSE(offsetsSent.empty());
  EXPECT_EQ(offsetsSent[0], (Bytes{0xDF, 0x5F, 4, static_cast<uint8_t>(p & 0xFF), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(r >> 8)}));
  EXPECT_EQ(offsetsSent.back(), (Bytes{0xDF, 0x5F, 1, 1}));
  EXPECT_NEAR(ReadStoreDouble("Machine.YF735.YF735PitchCalibrationAngle"), pitch, 1e-12);
  EXPECT_NEAR(ReadStoreDouble("Machine.YF735.YF735RollCalibrationAngle"), roll, 1e-12);
  EXPECT_EQ(Events(), (std::vector<unsigned>{150, 151}));
  EXPECT_EQ(Changes(Dialog::kBenchOffsetChange), 1u);
  EXPECT_EQ(Changes(Dialog::kAbortedChange), 0u);
  EXPECT_FALSE(m_handler->IsCalibrationRunning());
}

// A repeated error code shows its box once; an aborting code ends the run without the abort
// question, cancelling the sensor's run and telling the operator to calibrate again; nothing is
// stored.
TEST_F(CabRotationCalibrationTest, ErrorsShowOnceAndAnAbortedRunStoresNothing) {
  WriteStoreDouble("Machine.YF735.YF735PitchCalibrationAngle", 0.07);
  const INT_PTR result = Run(Join(
      BothPositions(), {
                           InState(
                               3, [this] { Position(0x30, 0x00); }, true),
                           InState(
                               4,
                               [this] {
                                 Serve();
                                 Status(5, 0, 10);
                               },
                               true),
                           InState(
                               9, [this] { Status(7, 10, 10); }, true),  // error 10: code 54, the run goes on
                           BoxSaying("An error occured during data collection."),
                           InState(
                               14,
                               [this] {
                                 Status(7, 10, 10);  // the same code: no second box
                                 Status(7, 6, 10);   // error 6, machine not level enough: abort
                               },
                               true),
                           BoxSaying("Machine not level enough."),
                           {"calibrate again", [] { return CModalScript::IsBoxUp("Cab Rotation Sensor Calibration"); },
                            [] { CModalScript::Key(VK_RETURN); }},
                       }));
  EXPECT_EQ(result, IDCANCEL);
  Serve();
  EXPECT_FALSE(m_handler->IsCalibrationRunning()) << "update 0 aborted the sensor's run";
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.YF735.YF735PitchCalibrationAngle"), 0.07);
  EXPECT_EQ(Events(), (std::vector<unsigned>{150, 151}));
  EXPECT_EQ(Changes(Dialog::kAbortedChange), 0u) << "aborted in state 7 or later";
}

// A first position taken while the body rocks by 2 degrees either way is refused: the box, then
// the run ends without the abort question and nothing is stored.
TEST_F(CabRotationCalibrationTest, ARestlessPositionIsRefusedAndEndsTheRun) {
  WriteStoreDouble("Machine.YF735.YF735PitchCalibrationAngle", 0.07);
  const INT_PTR result = Run({
      InState(1, AnswerStart(), true),
      InState(2, [] { CModalScript::Key(VK_F1); }),
      InState(
          2,
          [this] {
            Serve();
            for (int i = 0; i < 6; ++i) {
              const uint8_t high = i % 2 ? 0x7E : 0x7C;
              m_sensor.Send(gruno::kSlopePgn, {0x00, 0x00, high, 0x00, 0x00, 0x7D});
              m_sensor.Run(100);
            }
            m_sensor.Run(2000);
          },
          true),
      BoxSaying("Too much movement to take a reading for calibration."),
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.YF735.YF735PitchCalibrationAngle"), 0.07);
  EXPECT_EQ(Events(), (std::vector<unsigned>{150, 151}));
  EXPECT_EQ(Changes(Dialog::kAbortedChange), 1u) << "aborted before state 7";
}

// Esc in state 3 with nothing outstanding asks, then ends the calibration mode once and announces
// change 64; the program closing the dialog mid-run does the same without asking; the sensor
// not connected ends the dialog with 8 after one box.
TEST_F(CabRotationCalibrationTest, EveryWayOutEndsTheRun) {
  const INT_PTR escaped = Run({
      InState(1, AnswerStart(), true),
      InState(2, [] { CModalScript::Key(VK_F1); }),
      InState(
          2, [this] { Position(0x10, 0x20); }, true),
      InState(3, [] { CModalScript::Key(VK_ESCAPE); }),
      BoxSaying("You are about to abort calibration.\n\nAre you sure you want to do it?", VK_ESCAPE),
      InState(3, [] { CModalScript::Key(VK_ESCAPE); }),
      BoxSaying("You are about to abort calibration.\n\nAre you sure you want to do it?"),
  });
  EXPECT_EQ(escaped, IDCANCEL);
  EXPECT_EQ(Events(), (std::vector<unsigned>{150, 151}));
  EXPECT_EQ(Changes(Dialog::kAbortedChange), 1u);

  const INT_PTR closed = Run(Join(BothPositions(), {
                                                       InState(
                                                           3, [this] { Position(0x30, 0x00); }, true),
                                                       InState(
                                                           4,
                                                           [this] {
                                                             Serve();
                                                             Status(2);
                                                             EXPECT_TRUE(m_handler->IsCalibrationRunning());
                                                             Front()->Close();
                                                           },
                                                           true),
                                                   }));
  EXPECT_EQ(closed, Dialog::kNotStarted);
  Serve();
  EXPECT_FALSE(m_handler->IsCalibrationRunning());
  EXPECT_EQ(Events(), (std::vector<unsigned>{150, 151, 150, 151}));

  m_devices->m_connected = false;
  CModalScript script({BoxSaying("The sensor is not connected or configured properly.")});
  Dialog dialog(m_screen.GetWindow());
  EXPECT_EQ(dialog.DoModal(), Dialog::kNotStarted);
  EXPECT_TRUE(script.IsDone());
  EXPECT_EQ(Events().size(), 4u);
}

}  // namespace
}  // namespace excavator
