#pragma once
// The machine interfaces of the blade machines (the K7W3 kinds and the two Helmark
// controllers). Each may drive valves of its channel list as a valve module does, reports the
// machine's gear and, for the K7W3 kinds, the machine type it detects, and the K7W3 kinds send the
// controls indication and learn the controller's software identification (CK7W3Identification). The gear, detected type
// and rotation reports reach the position calculator through the callbacks given at construction (Report...).
//
// Indication frame: PGN 65509 to the global address, 2 bytes: byte 0 = w | x << 2 | y << 4 (two
// bits each), byte 1 = z; sent only while the handler is active.
//
// I/O manager thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/valves/K7W3Identification.h"
#include "devices/valves/ValveModuleDeviceHandler.h"

class CMachineInterfaceDeviceHandler : public CValveModuleDeviceHandler {
 public:
  static constexpr uint32_t kIndicationPgn = 65509;
  using CDetectedTypeCallback = std::function<void(int type)>;
  using CRotationCallback = std::function<void(const CTypicalSensorData&)>;

  CMachineInterfaceDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, const std::string& name, int systemDevice,
                                 int requirement, bool demonstration, bool forceInterlockToAuto, CChannelList channels,
                                 CGearCallback gear, CDetectedTypeCallback detectedType);
  ~CMachineInterfaceDeviceHandler() override;

  void DoPeriodicProcessing(DWORD tick) override;
  // The controller's address is asked for only while the machine expects it (level 2).
  void SetExpectation(int level) override;
  bool IsActive() const { return m_bActive; }
  void SetActive(bool active) { m_bActive = active; }
  bool GetForceInterlockToAuto() const { return m_bForceInterlockToAuto; }
  // False when inactive or the stack refused the frame.
  bool SendIndication(int w, int x, int y, int z);

  void ReportGear(int gear) const {
    if (m_gear) m_gear(gear);
  }
  void ReportDetectedMachineType(int type) const {
    if (m_detectedType) m_detectedType(type);
  }
  // Null on the kinds that do not follow a K7W3 controller.
  const CK7W3Identification* GetIdentification() const { return m_pIdentification.get(); }
  CK7W3Identification* GetIdentification() { return m_pIdentification.get(); }

 protected:
  // The K7W3 kinds: follow the controller of this NAME function for its software identification.
  void FollowK7W3Controller(uint8_t function);

  CJ1939_ControlBoxHandlerStack* m_pStack;
  bool m_bForceInterlockToAuto;
  bool m_bActive = true;
  CGearCallback m_gear;
  CDetectedTypeCallback m_detectedType;
  std::unique_ptr<CK7W3Identification> m_pIdentification;
};

// The K7W3 machine interface that also drives the controlled valves.
//
// Design data (PGN 65506 to the global address, 8 bytes): the echo byte of the controller's
// dynamic offsets; the elevation as (z + 8388.608) x 1000 in three bytes; the mainfall and the
// cross slope in degrees, each as (degrees + 131.072) / 0.004 in two bytes; every number least
// significant byte first. Sent only while the handler is active, and never with a value that is
// absent or does not fit its field: the controller must not steer to a made-up target.
class CK7W3CrelvaneCANDeviceHandler : public CMachineInterfaceDeviceHandler {
 public:
  static constexpr uint32_t kDesignDataPgn = 65506;

  CK7W3CrelvaneCANDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, bool forceInterlockToAuto, CChannelList channels,
                                CGearCallback gear, CDetectedTypeCallback detectedType, int requirement,
                                bool demonstration, const std::string& name, bool cabMastOnDozer, bool is3DSystem,
                                bool flag)
      : CMachineInterfaceDeviceHandler(stack, name, 23, requirement, demonstration, forceInterlockToAuto,
                                       std::move(channels), std::move(gear), std::move(detectedType)),
        m_bCabMastOnDozer(cabMastOnDozer),
        m_bIs3DSystem(is3DSystem),
        m_bFlag(flag) {
    FollowK7W3Controller(CK7W3Identification::kFunctionK7W3);
  }
  // Elevation in metres, mainfall and cross slope in radians; false when nothing was sent.
  bool SendDesignData(double elevation, double mainfall, double crossSlope, BYTE echo);
  bool IsCabMastOnDozer() const { return m_bCabMastOnDozer; }
  bool Is3DSystem() const { return m_bIs3DSystem; }
  bool GetFlag() const { return m_bFlag; }

 private:
  bool m_bCabMastOnDozer;
  bool m_bIs3DSystem;
  bool m_bFlag;
};

// The K7W3 interface beside a GX735 valve module: no valves of its own.
class CSTTTK7W3DeviceHandler : public CMachineInterfaceDeviceHandler {
 public:
  CSTTTK7W3DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, bool forceInterlockToAuto, CGearCallback gear,
                         CDetectedTypeCallback detectedType, int requirement, bool demonstration,
                         const std::string& name)
      : CMachineInterfaceDeviceHandler(stack, name, 23, requirement, demonstration, forceInterlockToAuto, {},
                                       std::move(gear), std::move(detectedType)) {
    FollowK7W3Controller(CK7W3Identification::kFunctionSTTTK7W3);
  }
};

// The K7W3 indication alone, on machines whose valves another module drives.
class CK7W3IndicateWrapper : public CMachineInterfaceDeviceHandler {
 public:
  CK7W3IndicateWrapper(CJ1939_ControlBoxHandlerStack& stack, bool forceInterlockToAuto, CGearCallback gear,
                       CDetectedTypeCallback detectedType, bool demonstration, const std::string& name)
      : CMachineInterfaceDeviceHandler(stack, name, 23, 1, demonstration, forceInterlockToAuto, {}, std::move(gear),
                                       std::move(detectedType)) {
    FollowK7W3Controller(CK7W3Identification::kFunctionK7W3);
  }
};

class CHMHCUDeviceHandler : public CMachineInterfaceDeviceHandler {
 public:
  // Raise upper/lower, tilt upper/lower.
  using CThresholds = std::array<double, 4>;
  CHMHCUDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, bool forceInterlockToAuto, CChannelList channels,
                      CGearCallback gear, int requirement, bool demonstration, const std::string& name,
                      const CThresholds& thresholds)
      : CMachineInterfaceDeviceHandler(stack, name, 24, requirement, demonstration, forceInterlockToAuto,
                                       std::move(channels), std::move(gear), nullptr),
        m_thresholds(thresholds) {}
  const CThresholds& GetThresholds() const { return m_thresholds; }

 private:
  CThresholds m_thresholds;
};

// The grader's controller, which also measures the blade's rotation.
class CHMIGCDeviceHandler : public CMachineInterfaceDeviceHandler {
 public:
  // Left upper/lower, right upper/lower, sideshift upper/lower.
  using CThresholds = std::array<double, 6>;
  CHMIGCDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, bool forceInterlockToAuto, CChannelList channels,
                      CGearCallback gear, CRotationCallback rotation, int requirement, bool demonstration,
                      const std::string& name, const CThresholds& thresholds)
      : CMachineInterfaceDeviceHandler(stack, name, 25, requirement, demonstration, forceInterlockToAuto,
                                       std::move(channels), std::move(gear), nullptr),
        m_rotation(std::move(rotation)),
        m_thresholds(thresholds) {}
  void ReportRotation(const CTypicalSensorData& record) const {
    if (m_rotation) m_rotation(record);
  }
  const CThresholds& GetThresholds() const { return m_thresholds; }

 private:
  CRotationCallback m_rotation;
  CThresholds m_thresholds;
};
