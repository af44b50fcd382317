#pragma once
// The bench of the excavator calculator tests: a driven tick, the machine facts of a 2D
// excavator, guidance settings, a configuration the test edits before it makes the calculator,
// and a subscriber that records what the calculator publishes.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/position/testing/TestExcavatorCalculator.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

class CExcavatorMessageSink : public CMessageInterface {
 public:
  using Simple = std::pair<int, unsigned>;
  CExcavatorMessageSink() {
    SubscribeToMessage<CMachinePosition>(this);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
    SubscribeToMessage<CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>>(this);
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CResponse>(this);
  }
  ~CExcavatorMessageSink() override {
    UnsubscribeFromMessage<CMachinePosition>(this);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
    UnsubscribeFromMessage<CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>>(this);
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CResponse>(this);
  }
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> payload) override { m_vecPositions.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> p) override {
    m_vecUIEvents.emplace_back(static_cast<int>(p->m_Event), p->m_Param);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> p) override {
    m_vecChanges.emplace_back(static_cast<int>(p->m_Event), p->m_Param);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>> p) override {
    m_vecBeeps.push_back(static_cast<int>(p->m_Event));
  }
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override { m_vecRequests.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override { m_vecUpdates.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CResponse> payload) override { m_vecResponses.push_back(payload); }

  // The configuration changes without the guidance settings' commit hook's announcement of a
  // committed guidance key (18 with parameter 0): that one comes from the store, not from the
  // code under test, and only once the guidance keys are declared in the process.
  std::vector<Simple> ChangesBesidesGuidanceSettings() const {
    std::vector<Simple> own;
    for (const Simple& change : m_vecChanges)
      if (change != Simple{18, 0}) own.push_back(change);
    return own;
  }

  std::vector<std::shared_ptr<const CMachinePosition>> m_vecPositions;
  std::vector<Simple> m_vecUIEvents, m_vecChanges;
  std::vector<int> m_vecBeeps;
  std::vector<std::shared_ptr<const CRequest>> m_vecRequests;
  std::vector<std::shared_ptr<const CRequestUpdate>> m_vecUpdates;
  std::vector<std::shared_ptr<const CResponse>> m_vecResponses;
};

class ExcavatorTestBench : public ::testing::Test {
 protected:
  static constexpr DWORD kStart = 100000;

  ExcavatorTestBench() {
    // The guidance settings' keys and their commit hook, as in the program (once declared, they
    // stay for the process: declaring them here keeps the tests independent of their order).
    DeclareVerticalGuidanceSettingsKeys();
    m_settings->Set({.nMethod = 13});
    CPositionStatusFacts& facts = m_facts.Facts();
    facts.m_bHas3DPositioning = false;
    facts.m_bIs3DSystem = false;
    facts.m_bIsExcavator = true;
    facts.m_bIs2DExcavator = true;
    facts.m_nGuidanceMethod = 13;
  }

  // A 2D laser catcher 1.5 m along the stick and 0.3 m off it, switched on.
  void EnableLaserCatcher() {
    m_config.m_facts.m_bLaserCatcherEnabled = true;
    m_config.m_facts.m_bLaserCatcherConfigured = true;
    m_config.m_dimensions.BL = 1.5;
    m_config.m_dimensions.LM = 0.3;
  }
  CExcavatorMachinePositionCalculator::CCollaborators Collaborators() {
    CExcavatorMachinePositionCalculator::CCollaborators c;
    c.pSettings = m_settings;
    return c;
  }
  std::unique_ptr<CTestExcavatorCalculator> Make() {
    return std::make_unique<CTestExcavatorCalculator>(Collaborators(), m_config);
  }
  void MoveTo(DWORD offset) { m_clock.Advance(kStart + offset - m_clock.Now()); }

  // A level dual-axis body sensor reading.
  static CPitchRollSensorData Level(double pitch = 0, double roll = 0) {
    CPitchRollSensorData r(44, pitch, roll, 0, 0, GetCurrentTickCount());
    r.m_eUpdatedChannel = 2;
    return r;
  }
  static CTypicalSensorData Reading(int kind, double value, int status = 0) {
    CTypicalSensorData r(kind, value, 0, 0);
    r.SetStatus(status);
    r.SetTimeStamp(GetCurrentTickCount());
    return r;
  }
  static CTypicalSensorData Averaged(int kind, std::initializer_list<double> values) {
    CTypicalSensorData r(kind, 1e308, 0, 0);
    r.SetStatus(eSensorDataAveraged);
    for (double v : values) r.m_average.AddMeasurement(v);
    return r;
  }
  // One cycle at the current tick; its record and status.
  template <class Calculator>
  std::shared_ptr<CExcavatorMachinePosition> Cycle(Calculator& calculator, CMachinePositionStatus* status = nullptr,
                                                   bool bench = false) {
    CMachinePositionStatus local;
    auto record = calculator.CalculatePosition(GetCurrentTickCount(), status ? *status : local, bench);
    return std::static_pointer_cast<CExcavatorMachinePosition>(record);
  }

  CDrivenTickClock m_clock{kStart};
  CScopedPositionStatusFacts m_facts;
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  CExcavatorConfiguration m_config = MakeTestExcavatorConfiguration();
  CExcavatorMessageSink m_sink;
};
