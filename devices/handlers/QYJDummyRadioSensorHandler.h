#pragma once
// The radio that carries the tracking total station's link, as a device of its own in the device
// list: its connection state, name, type and software versions, and its Ivra module (CIvraInfo).
// It talks to nothing itself; the total station's handler feeds it (every state change, the
// radio's type from the friend response, its versions from the software identification, the
// module query's answer). No no-data supervision. Runs on the I/O manager thread.
//
// Connection states it follows from the total station's states: 0 to 2 -> 0, 3 -> 2
// (configuration failed), 41 and above 46 -> 3 (the radio is in use), other states up to 46 -> 1;
// a state of 4 (version not accepted) is kept except by 0 to 3.

#include <memory>

#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/handlers/QYJInfo.h"

class CJ1939Message;

class CQYJDummyRadioSensorHandler : public CDeviceHandlerDEPRECATED {
 public:
  explicit CQYJDummyRadioSensorHandler(const CDeviceHandlerConnectionInfo& info);
  ~CQYJDummyRadioSensorHandler() override;

  void FollowQYJState(int state);
  void SetIvraModulePresent(bool present);
  // 0xFF in either value: the radio did not answer the module query.
  void PublishIvraInfo(BYTE module, BYTE available);
  bool IsModuleAvailable(int module) const;
  // The radio's type code (its ECU type) from the friend response.
  void SetRadioType(BYTE type);
  // The software identification: byte 1 the type, bytes 2 and 3 the application version, 4 and 5
  // the loader version.
  void SetRadioIdentity(const CJ1939Message& message, DWORD tick);

  void OnConfigurationResult(bool success) override;

  bool IsInUse() const { return m_bInUse; }
  bool IsIvraModulePresent() const { return m_bIvraModulePresent; }
  const std::shared_ptr<const CIvraInfo>& GetIvraInfo() const { return m_pIvraInfo; }

  // The required versions for a radio of that type.
  static CSoftwareVersionPair RequiredVersions(BYTE type, bool ivra);
  // The device-list name of a radio of that type.
  static std::string NameFor(BYTE type, bool ivra);

 private:
  void SetName(bool ivra);

  bool m_bInUse = false;
  bool m_bIvraModulePresent = false;
  std::shared_ptr<const CIvraInfo> m_pIvraInfo;
};
