#pragma once
// CCanBusListener: watches the CAN bus for the sensors that are present, whatever device handlers
// the configuration asks for. Every frame the control-box stack's router receives goes to a
// passive bus-listening control box (DH_ControlBox); the devices it reports present are kept in a
// map, turned into the present-device set and stored in `PresentDevices` at every change. Once
// 12000 ms have passed since the last connection the set is compared with the one stored by the
// previous run, and from then on every change is announced (UI event 157).
//
// Made and deleted where the I/O manager opens and closes its port; connected to the control-box
// stack of each inner manager and to none between them. Everything else runs on the I/O manager
// thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "devices/can/CANFrame.h"
#include "devices/detection/DeviceDetection.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/PolledTimer.h"
#include "devices/framework/Request.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "settings/DeviceSet.h"
#include "settings/schema/MachineCodes.h"

class CCANFrameRouter;
class CJ1939_ControlBoxHandlerStack;

// What the present-device rules read of the machine configuration.
struct CPresentDeviceFacts {
  int m_nMachineType = 23;
  int m_nMastMountingLocation = 0;
  int m_nLeftMastType = 0;
  int m_nRightMastType = 0;
  bool m_bHasMainFallSensor = false;
  // Bit n set: a type-2 sensor of instance code n (mod 32) is the blade slope (A) or blade pitch
  // (B) sensor. By default the instance codes that the machine's sensor-instance rules can give
  // those sensors: slope 1, 4 and 7; pitch 2 (its code 3 is left to the main-fall row).
  uint32_t m_uInstanceMaskA = (1u << 1) | (1u << 4) | (1u << 7);
  uint32_t m_uInstanceMaskB = 1u << 2;

  bool IsExcavator() const { return IsExcavatorFamilyType(m_nMachineType); }
  bool HasMainFall() const { return IsExcavator() || m_bHasMainFallSensor; }
};

// The facts from the settings (Dimensions and Machine\Application) for the machine type given.
CPresentDeviceFacts ReadPresentDeviceFacts(int machineType);

// A device the control box reported present, as it was when first reported.
struct CDetectedDevice {
  int m_nType = 0;
  int m_nIdentity = 0;      // the listener's identity: the instance of a tracer or receiver
  int m_nInstanceCode = 0;  // J1939 devices: ECU instance x 256 + function instance
  int m_nAddress = -1;      // source address, -1 when none
  int64_t m_llName = -1;    // J1939 NAME, -1 when none
};

// The present-device entry of one detected device: unique-id kind from the rule's device code,
// device code from its sensor code, model code from its function code, identity = type x 256 +
// instance code, the fifth word = position (-1: the bus-listening handlers have none), identity
// words 0 and 1 = the NAME's low and high halves and word 2 = the address. False when no rule
// applies to the device.
bool MakePresentDeviceEntry(const CDetectedDevice& device, const CPresentDeviceFacts& facts, CDeviceEntry* entry);

class CCanBusListener : public CProxyThreadedSubscriber<CIOManagerProxy>, public CCANPortRxClient {
 public:
  using CFactsSource = std::function<CPresentDeviceFacts()>;

  static constexpr DWORD kStartupPeriodMs = 12000;
  static constexpr unsigned kSonicTracerPresentEvent = 142;
  static constexpr unsigned kPresentDevicesChangedEvent = 157;
  static constexpr LONG kTracerModeRequestFirst = 54;  // 54, 55 and 56 give the modes 1, 2 and 0
  static constexpr LONG kTracerModeRequestLast = 56;

  // Without a source the facts are read from the settings with machine type Machine\MachineType.
  explicit CCanBusListener(CFactsSource facts = {});
  ~CCanBusListener() override;
  CCanBusListener(const CCanBusListener&) = delete;
  CCanBusListener& operator=(const CCanBusListener&) = delete;

  // A new inner manager's control-box stack, or none (tear-down): see the header comment.
  void Connect(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack);

  // CCANPortRxClient.
  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus&) override {}

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  // Requests 54 to 56: status 0 when a connected tracer takes the mode, 1 when none is connected.
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;

  // The present-device set built from the devices now detected.
  CDeviceSet BuildPresentDevices() const;
  bool IsStartupPeriodRunning() const { return m_startupTimeout.IsArmed(); }
  const CDeviceSet& GetPreviousSet() const { return m_previousSet; }
  DH_ControlBox& GetControlBox() { return m_box; }

 private:
  // (type, instance code, identity): ordered as type x 256 + instance, and no two devices share one.
  using CDeviceKey = std::tuple<int, int, int>;

  void OnDeviceState(const DH_StateNotification& notification);
  void StorePresentDevices() const;
  void CompareWithPreviousRun();
  int GetOwnAddress() const;

  CFactsSource m_facts;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  std::shared_ptr<CCANFrameRouter> m_pRouter;  // the stack's router, registered with while connected
  DH_ControlBox m_box;
  std::map<CDeviceKey, CDetectedDevice> m_detected;
  CPolledTimer m_startupTimeout;
  CDeviceSet m_previousSet;
  bool m_bShuttingDown = false;
};
