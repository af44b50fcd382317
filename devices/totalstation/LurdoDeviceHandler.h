#pragma once
// The machine target on the mast, which the robotic total station tracks. Found by NAME
// (manufacturer 139, industry group 3, vehicle system 0, function 144, an instance of the
// function-instance value), checked like every J1939 device (software version, then software
// id), then configured by four parameter writes, each confirmed within 4000 ms:
//   0 target identity  the TargetID setting (1..16; 10 for the function-instance value's instance 1
//                      alone, else 9)
//   1 LED intensity    100
//   2 active bank      31
//   3 reporting rate   10
// A TargetID change while configured (or with no target) writes the identity alone; one during the
// start-up starts it again with the new identity, so no write of the four is lost. When the
// function-instance value no longer holds the target's instance, its LEDs are switched off
// (intensity 0) before the handler restarts.
//
// Runs on the I/O manager thread.

#include <string>

#include "devices/framework/PolledTimer.h"
#include "devices/handlers/UpdateParameterHandler.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "settings/KeyID.h"

class CLurdoDeviceHandler : public CJ1939DeviceHandler {
 public:
  static constexpr int32_t kSystemDevice = 4;
  static constexpr BYTE kDefaultAddress = 242;
  static constexpr DWORD kNoDataTimeoutMs = 2000;
  static constexpr UINT kErrorText = 20006;  // "ZWJ Target (%1) error detected [%2 %3]."
  enum EParameter : uint16_t { eTargetId = 0, eLedIntensity = 1, eActiveBank = 2, eReportingRate = 3 };
  static constexpr unsigned short kLedIntensity = 100;
  static constexpr unsigned short kActiveBank = 31;
  static constexpr unsigned short kReportingRate = 10;

  static J1939_NAME MakeNAMETemplate();
  static unsigned char DefaultTargetId(unsigned functionInstanceMask) {
    return (functionInstanceMask & 3) == 2 ? 10 : 9;
  }

  CLurdoDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox, unsigned functionInstanceMask,
                      const CDeviceHandlerConnectionInfo& info, const std::string& keyPrefix);

  void SetTarget(int revision) override;
  void SetFunctionInstance(const unsigned& mask) override;
  void OnDeviceEvent(int event) override;

  unsigned char GetTargetId(LONG revision = store::LATEST_REVISION) const {
    return static_cast<unsigned char>(m_targetId.GetValue(revision));
  }
  const store::CKeyIDint<unsigned char>& GetTargetIdKey() const { return m_targetId; }

 private:
  store::CKeyIDint<unsigned char> m_targetId;
};

// One parameter write after another, each confirmed within 4000 ms; a refused or unconfirmed
// write, or no answer in time, is event 1. A device reporting its edit session as started has
// not answered the write yet.
class CLurdoConfiguringBaseState : public CConfiguringState {
 public:
  static constexpr DWORD kStepTimeoutMs = 4000;

  CLurdoConfiguringBaseState(CJ1939DeviceHandler& handler, const char* stepName, bool stepsAtInfoLevel);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  int GetStep() const { return m_nStep; }

 protected:
  // The step after the current one: a write (0) or the end (2).
  virtual int NextStep() = 0;
  void WriteStep(uint16_t parameter, unsigned short value, int newStep);

 private:
  CUpdateParameterHandler<unsigned short> m_update;
  const char* m_pStepName;
  bool m_bStepsAtInfoLevel;
  int m_nStep = 0;
  CPolledTimer m_timer;
};

class CLurdoStartupState : public CLurdoConfiguringBaseState {
 public:
  CLurdoStartupState(CJ1939DeviceHandler& handler, unsigned char targetId);

 protected:
  int NextStep() override;

 private:
  unsigned char m_bTargetId;
};

class CLurdoSetTargetState : public CLurdoConfiguringBaseState {
 public:
  CLurdoSetTargetState(CJ1939DeviceHandler& handler, unsigned char targetId);

 protected:
  int NextStep() override;

 private:
  unsigned char m_bTargetId;
};
