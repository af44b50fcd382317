#pragma once
// The 2D dozers' devices on the machine-control I/O manager's own bus, for closed-loop tests and
// benchmarks: the device records of a left laser receiver (function instance 1) with a right ZB755
// (instance 1) or a blade slope sensor, an assembly registered to build them with their saved
// benches, and the I/O manager thread's waits with the emulated devices answering on the bus.
// The blade slope sensor's own frames are not part of this build: its reading enters at its
// handler's data output.

#include <memory>
#include <vector>

#include "Kelvor/control/GNCDeviceFacts.h"
#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "devices/testing/EmulatedLaserReceiver.h"
#include "devices/testing/EmulatedZB755.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "settings/AppSettings.h"
#include "settings/DeviceSet.h"
#include "settings/KeyID.h"

namespace testing_dozer {

constexpr DWORD kBusEpochMs = 10;
// The sonic tracer's distance to the surface with the blade on grade.
constexpr double kSonicOnGrade = 0.40;

enum EDozer { eDualLift, eKit };

// The left laser receiver (function instance 1), the right ZB755 (instance 1) and the blade slope
// sensor, as the machine's device list gives them.
inline CDeviceSet DeviceRecords(EDozer dozer) {
  if (dozer == eDualLift) return CDeviceSet{{32, 7, -1, 95}, {28, 27, -1, 95}};
  return CDeviceSet{{32, 7, -1, 95}, {12, 15, -1, 95}};
}

// What the I/O manager thread's waits serve: each millisecond the blade moves and the valve
// module's time-outs run; each 10 ms the emulated devices see what the display sent, read the
// blade and put their broadcasts on the bus, which the I/O manager receives and routes.
class CBusLoopModule final : public CIOManagerModuleInterface {
 public:
  CBusLoopModule(CDozerManagerBench& bench, CDozerPlant& plant, CIOManagerGNC& loop)
      : m_bench(bench), m_plant(plant), m_loop(loop) {}
  void WaitForEvents(DWORD milliseconds) override {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_bench.m_clock.Advance(1);
      const DWORD now = GetCurrentTickCount();
      m_plant.Step(now);
      if (now % kBusEpochMs == 0) BusEpoch(now);
      if (m_pSlope && now % 50 == 0 && !m_bSlopeSilent) {
        if (!m_bSlopeFrozen) m_dSlopeSent = m_plant.Slope();
        CTypicalSensorData reading(7, m_dSlopeOverride != 0.0 ? m_dSlopeOverride : m_dSlopeSent, 0, 0);
        reading.SetStatus(m_nSlopeStatus);
        reading.SetTimeStamp(now);
        m_pSlope->Deliver(reading);
      }
      if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_loop.GetGNCManager())) CDozerManagerBench::Drain(*queue);
      // A real controls state takes the cab switch and its other messages from its own queue.
      if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_loop.GetControls())) CDozerManagerBench::Drain(*queue);
    }
  }
  bool IsActive() override { return true; }
  // The thread does nothing for that long; the blade keeps moving on what the valves were given.
  void Stall(DWORD milliseconds) {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_bench.m_clock.Advance(1);
      m_plant.StepValvesOnly();
    }
  }

  testing_can::CEmulatedLaserReceiver m_laser{0x91, testing_can::MakeJ1939Name(139, 3, 0, 0, 129, 1, 0, 9) | 1ULL << 63,
                                              6};
  testing_can::CEmulatedZB755 m_sonic{0x92, 1};
  bool m_bSonic = false;
  uint16_t m_wStrikeWord = 0;  // a word the receiver sends in place of its strikes (0: none)
  CKV755DeviceHandler* m_pSlope = nullptr;
  bool m_bSlopeSilent = false;
  int m_nSlopeStatus = eSensorDataValid;  // the state the slope sensor's readings carry
  // Frozen sensors go on sending what they read last, whatever the blade does.
  bool m_bLaserFrozen = false;
  bool m_bSonicFrozen = false;
  bool m_bSlopeFrozen = false;
  double m_dSonicOverride = 0.0;  // a distance the tracer sends in place of its own (0: none)
  double m_dSlopeOverride = 0.0;  // a slope the sensor sends in place of its own (0: none)

 private:
  void BusEpoch(DWORD now) {
    // The laser's strike word is the blade's height at its mast, the sonic tracer's distance
    // grows as the blade rises.
    if (!m_bLaserFrozen)
      m_laser.SetStrike(m_plant.Elevation(CDozerManagerBench::kLeftInset - CDozerManagerBench::kBladeWidth / 2),
                        m_plant.Elevation(0.0));
    if (m_wStrikeWord != 0) m_laser.m_wStrike = m_wStrikeWord;
    if (!m_bSonicFrozen) m_sonic.m_dDistance = kSonicOnGrade + m_plant.Elevation(CDozerManagerBench::kBladeWidth / 2);
    if (m_dSonicOverride != 0.0) m_sonic.m_dDistance = m_dSonicOverride;
    const std::vector<CCANFrame> sent = m_bench.m_pPort->TakeSent();
    std::vector<testing_can::CEmulatedCrelvaneDevice*> devices{&m_laser};
    if (m_bSonic) devices.push_back(&m_sonic);
    for (testing_can::CEmulatedCrelvaneDevice* device : devices) {
      for (const CCANFrame& frame : sent) device->OnDisplayFrame(frame);
      device->Periodic(now);
    }
    for (testing_can::CEmulatedCrelvaneDevice* device : devices)
      for (CCANFrame frame : device->TakeOutgoing()) {
        frame.time = now;
        m_loop.OnFrameReceived(frame);
      }
  }

  CDozerManagerBench& m_bench;
  CDozerPlant& m_plant;
  CIOManagerGNC& m_loop;
  double m_dSlopeSent = 0.0;
};

template <class T>
inline bool SetNamedSetting(const char* name, T value) {
  store::CKeyID<T> key;
  if (!key.Find(store::GetAppSettings(), name)) return false;
  key.SetValue(value, nullptr);
  return true;
}

// The assembly builds these device records (every one required, no switch inputs) for the I/O
// managers started after this.
inline void RegisterDeviceRecords(CDeviceSet records) {
  SetGNCDeviceManagerFactory([records](CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager,
                                       CGNCDeviceHandlerList& handlers) -> std::unique_ptr<CGNCDeviceManager> {
    CGNCDeviceFacts facts = ReadGNCDeviceFacts();
    facts.m_config.m_requirement = [](int) { return 2; };
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    return std::make_unique<CGNCDevices>(stack, manager, handlers, records, facts);
  });
}

// Both sensors were benched on grade before: the receiver's reference offset is 0 and the tracer
// gets its saved bench back. The assembly builds the dozer's records; false when a setting is
// missing.
inline bool RegisterBusDevices(EDozer dozer) {
  const bool set = SetNamedSetting<double>("Operation.VGSettings.General.LeftLaserReferenceOffset", 0.0) &&
                   SetNamedSetting<int>("Operation.VGSettings.General.LastSeenSonicTypeRight", 2) &&
                   SetNamedSetting<double>("Operation.VGSettings.General.RightSonicBenchSetpoint", kSonicOnGrade);
  RegisterDeviceRecords(DeviceRecords(dozer));
  return set;
}

}  // namespace testing_dozer
