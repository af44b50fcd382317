#pragma once
// Test support: the machine's two electric masts on a test bus, each behind its real handler.
// One driven tick (the bench's clock, which a test's `CDrivenWindowTimers` can follow) moves the
// bus, the handlers and the request time-outs; each step hands the dialogs what the handlers
// published: their connection records (system devices 49 and 50) and their readings' states.
// Made after the test's registry, which the handlers read. Header-only.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/testing/EmulatedElectricMast.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace sensors::testing {

class CEmulatedMastPair {
 public:
  using CMast = testing_can::CEmulatedElectricMast;
  static constexpr int kLeftMast = 49;
  static constexpr int kRightMast = 50;
  static constexpr uint8_t kStop = 1;

  CEmulatedMastPair() {
    SetMachineDeviceServices(m_records);
    SetDeviceHandlerServices(m_services);
    CLiftSensorMachineFacts facts;
    facts.m_nCurrentLeftMastType = facts.m_nCurrentRightMastType = 1;
    SetLiftSensorMachineFacts([facts] { return facts; });
    for (CMast* mast : {&m_left, &m_right}) {
      mast->m_dSpeed = 0.5;
      m_bench.Add(*mast);
    }
    auto keep = [this](const CSensorData& reading) { m_readings[reading.GetKind()] = reading.GetStatus(); };
    m_leftHandler =
        std::make_unique<CUW755LeftCrelvaneCANSensorHandler>(m_bench.m_bench.m_controlBox, 1, 1500, keep, false);
    m_rightHandler =
        std::make_unique<CUW755RightCrelvaneCANSensorHandler>(m_bench.m_bench.m_controlBox, 2, 1500, keep, false);
    m_left.Claim();
    m_right.Claim();
  }
  ~CEmulatedMastPair() {
    m_leftHandler.reset();
    m_rightHandler.reset();
    SetLiftSensorMachineFacts(nullptr);
    SetDeviceHandlerServices(nullptr);
    SetMachineDeviceServices(nullptr);
  }
  CEmulatedMastPair(const CEmulatedMastPair&) = delete;
  CEmulatedMastPair& operator=(const CEmulatedMastPair&) = delete;

  bool AreConnected() const { return Connected(*m_leftHandler) && Connected(*m_rightHandler); }
  // The bus and the handlers on by `milliseconds` of program time, then what the handlers
  // published handed to the dialogs, which get one short dispatch.
  void Step(DWORD milliseconds) {
    RunBus(milliseconds);
    m_records->m_states[kLeftMast] = m_leftHandler->GetConnectionInfo().m_nConnectionState;
    m_records->m_states[kRightMast] = m_rightHandler->GetConnectionInfo().m_nConnectionState;
    if (!m_readings.empty()) {
      auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
      for (auto [device, state] : m_readings) {
        CTypicalSensorData reading(device, 0, 0, 0);
        reading.SetStatus(state);
        diagnostics->Set(reading);
      }
      (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
    }
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
  }
  // The bus and the handlers alone: what they publish waits for the dialogs' next look.
  void RunBus(DWORD milliseconds) {
    for (DWORD done = 0; done < milliseconds; done += 100) {
      for (auto* handler : Handlers()) CDeviceHandlerTestBench::Serve(*handler);
      m_bench.Run(std::min<DWORD>(100, milliseconds - done));
    }
    for (auto* handler : Handlers()) CDeviceHandlerTestBench::Serve(*handler);
  }
  // Steps of 100 ms until the condition holds, for at most `limitMs` of program time. After each
  // step what the time-out thread and the bus hand the dialogs gets a little real time to arrive:
  // on a loaded machine it may come after the step's own dispatch.
  bool StepUntil(const std::function<bool()>& condition, DWORD limitMs) {
    for (DWORD done = 0; done < limitMs && !condition(); done += 100) {
      Step(100);
      if (ui::testing::CDrivenWindowTimers::PumpUntil(condition, 50)) return true;
    }
    return condition();
  }
  bool Moving() const { return m_left.IsMotorOn() || m_right.IsMotorOn(); }
  // Every command that makes a mast move: a move other than stop, or a set-point.
  int DriveCommands() const {
    int count = 0;
    for (const CMast* mast : {&m_left, &m_right})
      count += static_cast<int>(mast->m_vecMoves.size()) - mast->CountMoves(kStop) +
               static_cast<int>(mast->m_vecSetPoints.size());
    return count;
  }

  testing_can::CCrelvaneDeviceBench m_bench;
  std::shared_ptr<CDeviceRecords> m_records = std::make_shared<CDeviceRecords>();
  std::shared_ptr<testing_can::CLiftTestServices> m_services = std::make_shared<testing_can::CLiftTestServices>();
  CMast m_left{0x84, testing_can::MakeJ1939Name(139, 3, 0, 0, 131, 0, 0, 5) | 1ULL << 63};
  CMast m_right{0x85, testing_can::MakeJ1939Name(139, 3, 0, 0, 131, 1, 0, 6) | 1ULL << 63};
  std::map<int, int> m_readings;  // the newest reading's state by mast device
  std::unique_ptr<CUW755CrelvaneCANSensorHandler> m_leftHandler, m_rightHandler;

 private:
  static bool Connected(const CUW755CrelvaneCANSensorHandler& handler) {
    return handler.GetConnectionInfo().m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  }
  std::array<CUW755CrelvaneCANSensorHandler*, 2> Handlers() { return {m_leftHandler.get(), m_rightHandler.get()}; }
};

}  // namespace sensors::testing
