#pragma once
// The machine's answers for the sonic tracer tests: every device required, an on-grade deadband
// the test sets, and one other system device that has a connected handler (none by default);
// and the settings key handle of a name, for reading and writing the tracers' keys.

#include <memory>

#include "devices/framework/DeviceHandlerServices.h"
#include "settings/KeyID.h"

class CFakeSonicServices : public CDeviceHandlerServices {
 public:
  int GetFeatureState(int) override { return 2; }
  int GetMachineType() override { return 0; }
  bool IsTindrellEnabled() override { return false; }
  int GetRunMode() override { return 0; }
  int GetSystemTypeFlag() override { return 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) override {
    if (systemDevice != m_nPresent) return nullptr;
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = systemDevice;
    info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    return info;
  }
  double GetVerticalOnGradeDeadband() override { return m_dDeadband; }

  double m_dDeadband = 12.5;  // millimetres
  int m_nPresent = 0;         // the system device with a connected handler
};

template <class T>
store::CKeyID<T> SettingKey(const char* name) {
  store::CKeyID<T> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}
