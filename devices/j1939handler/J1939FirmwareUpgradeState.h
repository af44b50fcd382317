#pragma once
// While a J1939 device's firmware is replaced its handler does nothing else: this state owns the
// J1939 upgrade request handler, which talks to the device's boot monitor through the handler's
// stack, and ticks it on every heartbeat. When the upgrade is over (whatever its outcome, which
// the request handler reports itself) the handler's request is released and the state returns 5,
// so the device is found and identified again with its new firmware. Leaving the state any other
// way ends the upgrade there (the request handler's destructor says goodbye to the device).
// Nothing is shown or published on entry.

#include <memory>

#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"
#include "devices/j1939handler/J1939StateBase.h"

class CRequest;

class CJ1939FirmwareUpgradeState : public CJ1939StateBase {
 public:
  static constexpr DWORD kStartTimeoutMs = 5000;

  CJ1939FirmwareUpgradeState(CJ1939DeviceHandler& handler, std::shared_ptr<const CRequest> request);
  ~CJ1939FirmwareUpgradeState() override;
  int DoPeriodicProcessing(DWORD tick) override;

  bool IsUpgrading() const { return m_pRequestHandler != nullptr; }

 private:
  std::shared_ptr<CJ1939FirmwareUpgradeRequestHandler> m_pRequestHandler;  // empty once finished
};
