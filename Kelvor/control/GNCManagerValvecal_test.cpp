// The valve calibration managers on the test thread, which plays the I/O manager thread: which
// angle sensor a valve is calibrated on, what a request without a sensor gets, which readings
// reach the calibration, every road to a cancel, a second request, and a finished calibration.
// A recording calibration stands in for the program's.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/GNCManagerValvecal.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/Request.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"

namespace {

using testing_dozer::CDozerManagerBench;
using CRun = CGNCValveCalibrationRun;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// What the recording calibrations saw.
struct CCalls {
  // Counts factory calls, so zero shows that a request was turned away before any calibration was
  // created.
  int m_nMade = 0;
  int m_nStarts = 0;
  int m_nCancels = 0;
  int m_nSteps = 0;
  // Raised by the destructor, so it shows when the run lets go of its calibration.
  int m_nDeleted = 0;
  std::vector<double> m_vecAngles;
  int m_nSensorComponent = 0;
  bool m_bFinish = false;  // the next step reports the end
};

// Writes into a CCalls owned by the fixture, so the counts can still be read after the calibration
// itself has been deleted.
class CRecordingCalibration : public CAutomaticValveCalibration {
 public:
  explicit CRecordingCalibration(CCalls& calls) : m_calls(calls) {}
  ~CRecordingCalibration() override { ++m_calls.m_nDeleted; }
  void Start() override { ++m_calls.m_nStarts; }
  void Cancel() override { ++m_calls.m_nCancels; }
  bool Step(DWORD) override {
    ++m_calls.m_nSteps;
    return m_calls.m_bFinish;
  }
  // Keeps the angle alone; the state and time stamp passed with it are dropped.
  void OnBladeAngle(double angle, int, DWORD) override { m_calls.m_vecAngles.push_back(angle); }

 private:
  CCalls& m_calls;
};

// A manager whose angle sensor is usable or not as the test says (no handler behind it).
template <class Manager>
class CWithSensor : public Manager {
 public:
  CWithSensor(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices, int index)
      : Manager(ioManager, stack, devices), m_nIndex(index) {}
  // A null handler is enough here because IsUsable judges the index alone: 2 and 3 are usable, 26
  // is not.
  CRun::CSensorChoice ChooseSensor() const override { return {m_nIndex, nullptr}; }
  // Public so that a test can change the choice after the first binding and see whether a later
  // one picks it up.
  int m_nIndex;
};

// Replaces the calibration factory for the length of one test and puts the previous one back in
// the destructor, so later tests do not call a lambda that points to a dead fixture.
class ValvecalManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  ValvecalManagerTest() : CDozerManagerBench(24) {
    m_previous = SetAutomaticValveCalibrationFactory([this](const CAutomaticValveCalibrationStart& start) {
      ++m_calls.m_nMade;
      m_calls.m_nSensorComponent = start.m_nSensorComponent;
      return std::make_unique<CRecordingCalibration>(m_calls);
    });
  }
  ~ValvecalManagerTest() override { SetAutomaticValveCalibrationFactory(m_previous); }

  // Binding follows Start, as a request is refused until a usable choice has been stored. The
  // overridden ChooseSensor also keeps the dozer's valve mask out of the result.
  template <class Manager>
  std::unique_ptr<CWithSensor<Manager>> StartWith(int index) {
    auto manager = std::make_unique<CWithSensor<Manager>>(m_inner, m_bench.m_controlBox, m_pDevices.get(), index);
    manager->Start();
    manager->BindSensorData();
    return manager;
  }
  // Each call makes a separate request. Tests that use two of them depend on their ids being
  // different, since the run matches updates by id.
  static std::shared_ptr<const CRequest> Request() {
    return std::make_shared<const CCANCalibrateValveRequest>(BYTE{4}, 0, 0.3, 1.0);
  }
  // Filters by request id, so the answers to two requests in one test stay apart.
  std::vector<LONG> Answers(const CRequest& request) const {
    std::vector<LONG> statuses;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId()) statuses.push_back(response->m_lStatus);
    return statuses;
  }
  static CTypicalSensorData Angle(double value, int status) {
    CTypicalSensorData reading;
    reading.m_dValue = value;
    reading.SetStatus(status);
    return reading;
  }
  int Status(int index) { return m_inner.GetPositionStatusPublisher().GetSensorStatus(index); }

  CCalls m_calls;
  CAutomaticValveCalibrationFactory m_previous;
  CPublishedMessages<CResponse> m_responses;
};

// The handlers are null in every row, as the choice depends on the mask and the two flags. In the
// third row mask 4 takes the lift branch, finds the pitch unusable and falls back to the slope,
// index 2.
TEST(ValvecalSensor, TheDozersLiftReadsTheBladePitchAndEveryOtherValveTheBladeSlope) {
  struct Row {
    const char* name;
    unsigned mask;
    bool slope, pitch;
    int index;
  } rows[] = {
      {"lift, both usable: pitch", 4, true, true, 3}, {"tilt, both usable: slope", 1, true, true, 2},
      {"lift, only the slope", 4, true, false, 2},    {"tilt, only the pitch", 1, false, true, 3},
      {"neither usable: none", 4, false, false, 26},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CRun::CSensorChoice choice = CRun::ChooseDozerSensor(row.mask, nullptr, row.slope, nullptr, row.pitch);
    EXPECT_EQ(choice.m_nIndex, row.index);
    EXPECT_EQ(choice.IsUsable(), row.index != 26);
  }
}

TEST_F(ValvecalManagerTest, WithoutAUsableAngleSensorARequestIsRefusedAndNothingDrives) {
  // The program's own choice: no blade slope sensor in this assembly.
  auto grader = std::make_unique<CGNCManager_Valvecal_Grader>(m_inner, m_bench.m_controlBox, m_pDevices.get());
  grader->Start();
  grader->BindSensorData();
  grader->OnValveCalibrationRequest(4);  // the mask changes nothing on a grader
  auto dozer = std::make_unique<CGNCManager_Valvecal_Dozer>(m_inner, m_bench.m_controlBox, m_pDevices.get());
  // This dozer is neither started nor bound by the test; the calibration request does its own
  // binding after storing the mask.
  dozer->OnValveCalibrationRequest(4);
  for (CGNCManagerBase* manager :
       {static_cast<CGNCManagerBase*>(grader.get()), static_cast<CGNCManagerBase*>(dozer.get())}) {
    // The request is handed straight to one manager, so the single answer expected below can be
    // credited to that manager although both exist.
    const auto request = Request();
    manager->ProcessMessage(request);
    EXPECT_EQ(Answers(*request), std::vector<LONG>{1});
  }
  EXPECT_EQ(m_calls.m_nMade, 0);
  EXPECT_EQ(dozer->GetValveMask(), 4u);
  EXPECT_EQ(dozer->GetControlMode(), CGNCManagerBase::eModeValveCalibration);
  // Only the dozer's constructor sets the calibration mode; the grader keeps the normal one.
  EXPECT_EQ(grader->GetControlMode(), CGNCManagerBase::eModeNormal);
}

TEST_F(ValvecalManagerTest, OnlyReadingsOfStateZeroReachTheCalibration) {
  auto manager = StartWith<CGNCManager_Valvecal_Grader>(CRun::kSlopeIndex);
  manager->ProcessMessage(Request());
  ASSERT_TRUE(manager->GetRun().IsCalibrating());
  // Sensor index 2 maps to component 30; index 3 would give 31.
  EXPECT_EQ(m_calls.m_nSensorComponent, 30);
  // Through the sink the manager wired.
  m_pDevices->Sinks().BladeSlope.OnData(Angle(0.1, 0));
  EXPECT_EQ(Status(2), 1);
  // State 5 is not valid data: the sensor status goes from 1 to 3 and the angle 0.2 must be
  // missing from the recorded list.
  m_pDevices->Sinks().BladeSlope.OnData(Angle(0.2, 5));
  EXPECT_EQ(Status(2), 3);
  EXPECT_EQ(m_calls.m_vecAngles, std::vector<double>{0.1});
}

TEST_F(ValvecalManagerTest, EveryRoadToACancelCancelsTheRunningCalibration) {
  struct Row {
    const char* name;
    // The action also receives the running request, so that the update rows can name it or
    // deliberately name another.
    std::function<void(CGNCManagerBase&, const std::shared_ptr<const CRequest>&)> act;
    int cancels;
  } rows[] = {
      {"event 26",
       [](CGNCManagerBase& m, auto&) {
         m.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
       },
       1},
      {"interlock 2",
       [](CGNCManagerBase& m, auto&) {
         m.ProcessMessage(
             std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(2), 0}));
       },
       1},
      {"interlock 5",
       [](CGNCManagerBase& m, auto&) {
         m.ProcessMessage(
             std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(5), 0}));
       },
       1},
      {"interlock 3: no",
       [](CGNCManagerBase& m, auto&) {
         m.ProcessMessage(
             std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(3), 0}));
       },
       0},
      {"update 0 for the request",
       [](CGNCManagerBase& m, auto& r) { m.ProcessMessage(std::make_shared<const CRequestUpdate>(0, r)); }, 1},
      {"update 1: no",
       [](CGNCManagerBase& m, auto& r) { m.ProcessMessage(std::make_shared<const CRequestUpdate>(1, r)); }, 0},
      {"update 0 for another request: no",
       [](CGNCManagerBase& m, auto&) { m.ProcessMessage(std::make_shared<const CRequestUpdate>(0, Request())); }, 0},
  };
  for (bool dozer : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(dozer ? "dozer, " : "grader, ") + row.name);
      // Assigned in place, so the factory's reference to m_calls stays good. The previous row's
      // manager is already gone and cannot add to the new counts.
      m_calls = CCalls{};
      std::unique_ptr<CGNCManagerBase> manager;
      if (dozer)
        manager = StartWith<CGNCManager_Valvecal_Dozer>(CRun::kPitchIndex);
      else
        manager = StartWith<CGNCManager_Valvecal_Grader>(CRun::kSlopeIndex);
      const auto request = Request();
      manager->ProcessMessage(request);
      // Without a started calibration a cancel count of 0 would prove nothing, so the row stops
      // here if the start did not happen.
      ASSERT_EQ(m_calls.m_nStarts, 1);
      row.act(*manager, request);
      EXPECT_EQ(m_calls.m_nCancels, row.cancels);
      // A cancelled calibration still steps to its own end.
      manager->RunControlCycle(50100);
      // Cancel leaves the procedure with the run, so the next control cycle still steps it,
      // exactly once.
      EXPECT_EQ(m_calls.m_nSteps, 1);
      // The step did not report an end because m_bFinish is false, so the one deletion has to come
      // from destroying the manager.
      manager.reset();
      EXPECT_EQ(m_calls.m_nDeleted, 1);
    }
  }
}

TEST_F(ValvecalManagerTest, ChangeFortyEightWiresTheSensorsAgainAndAParameterOfFortyEightDoesNot) {
  const auto change = [](unsigned event, unsigned param) {
    return std::make_shared<const CConfigurationChange>(
        CConfigurationChange{static_cast<EConfigurationChange>(event), param});
  };
  // Takes the manager by value, so one body serves both manager types and each manager is
  // destroyed when its call returns.
  const auto run = [&](auto manager) {
    // The sensor the next wiring would choose moves from the blade slope to the blade pitch.
    manager->m_nIndex = CRun::kPitchIndex;
    // The event is 47 and only the parameter is 48. The manager compares the event, so the stored
    // choice must stay at the slope, index 2.
    manager->ProcessMessage(change(47, 48));
    EXPECT_EQ(manager->GetRun().GetSensor().m_nIndex, CRun::kSlopeIndex);
    // The calibration screens publish change 48 with the mounting mode as its parameter.
    manager->ProcessMessage(change(48, 1));
    // Index 3 shows that ChooseSensor was asked again after the change, not merely that the
    // message was accepted.
    EXPECT_EQ(manager->GetRun().GetSensor().m_nIndex, CRun::kPitchIndex);
  };
  {
    SCOPED_TRACE("dozer");
    run(StartWith<CGNCManager_Valvecal_Dozer>(CRun::kSlopeIndex));
  }
  {
    SCOPED_TRACE("grader");
    run(StartWith<CGNCManager_Valvecal_Grader>(CRun::kSlopeIndex));
  }
}

TEST_F(ValvecalManagerTest, ASecondRequestCancelsAndAnswersTheFirstBeforeItStarts) {
  auto manager = StartWith<CGNCManager_Valvecal_Dozer>(CRun::kSlopeIndex);
  const auto first = Request();
  const auto second = Request();
  manager->ProcessMessage(first);
  manager->ProcessMessage(second);
  EXPECT_EQ(m_calls.m_nCancels, 1);
  // The first calibration is deleted before the second is created, so two never exist together.
  EXPECT_EQ(m_calls.m_nDeleted, 1);
  EXPECT_EQ(m_calls.m_nStarts, 2);
  EXPECT_EQ(Answers(*first), std::vector<LONG>{2});
  // The recording calibration never answers, so an answer here could only be a refusal or a cancel
  // sent by the run.
  EXPECT_TRUE(Answers(*second).empty());
  // Compares pointers: the run must hold this very request object.
  EXPECT_EQ(manager->GetRun().GetRequest(), second);
}

TEST_F(ValvecalManagerTest, AFinishedCalibrationIsDeletedAndItsRequestKept) {
  auto manager = StartWith<CGNCManager_Valvecal_Grader>(CRun::kSlopeIndex);
  const auto request = Request();
  manager->ProcessMessage(request);
  // The first cycle steps with m_bFinish false and must leave the calibration running; only the
  // second, at 50200, reports the end.
  manager->RunControlCycle(50100);
  EXPECT_TRUE(manager->GetRun().IsCalibrating());
  m_calls.m_bFinish = true;
  manager->RunControlCycle(50200);
  EXPECT_FALSE(manager->GetRun().IsCalibrating());
  EXPECT_EQ(m_calls.m_nDeleted, 1);
  EXPECT_EQ(manager->GetRun().GetRequest(), request);
  manager->RunControlCycle(50300);
  // The third cycle finds no procedure to step, so the count stays at 2 although the request is
  // still stored.
  EXPECT_EQ(m_calls.m_nSteps, 2);
  // Other request kinds are not calibrations.
  manager->ProcessMessage(std::make_shared<const CRequest>(62, 0, 10000));
  // Kind 62 is turned away by the type check at the top of OnRequest, so the factory is not called
  // a second time.
  EXPECT_EQ(m_calls.m_nMade, 1);
}

}  // namespace
