#pragma once
// The generic handler of a radio unit on the machine's CAN harness, a J1939 device: it identifies
// the unit (the other radio family's check, PC friend, software version and id), asks which radio
// protocols the unit can run and which it runs, switches it to the protocol its subclass wants and
// enters the subclass's configured state. The unit's model code gives the radio type ('#', '$',
// '(' 2; '%', '\'', ')' 1; ',', '0' 3; any other 6); the seven-byte radio settings record gives
// the radio channel (byte 4) and the network number (byte 5).
//
// Device events, after the framework's training mode:
//   1  from a configuring step with retries: configuration failed, the pending request answered 1
//   2  other radio family check -> PC friend -> software version (radio types other than 1) ->
//      software id -> mode query -> the mode change when the unit's mode (low 4 bits) is not the
//      wanted protocol, else the configured state; after a completed mode change the pending
//      request is answered 0 and the identification starts again from the initial state
//   3  the identification starts (again) with the other radio family check, or with PC friend
//      right after a mode change of the same unit
// Any other event follows the framework's rules.
//
// The wire forms of the other radio family's check, the mode query, the mode change and the unit's
// reset are not this handler's to define: their states take their results from the calls below
// (SetUnitModes, the identity step) and report through the usual events.
//
// Runs on the I/O manager thread.

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/radio/BaseRadioModeStatus.h"

class CRadioDeviceHandler : public CJ1939DeviceHandler {
 public:
  using RadioSettings = std::array<BYTE, 7>;
  enum ERadioType : int { eRadio450MHz = 1, eRadio900MHz = 2, eRadio2400MHz = 3, eRadioUnknown = 6 };
  static constexpr BYTE kNoModelCode = 255;

  static int RadioTypeOfModel(BYTE modelCode);

  CRadioDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                      const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                      const RadioSettings& radioSettings, bool officeLinkOverRadio);

  void OnDeviceEvent(int event) override;

  virtual void SetWantedProtocol() = 0;
  virtual bool IsRadioTypeSupported() const { return true; }
  virtual void PublishRadioInfo() {}
  // The identity step: the unit's model code gives its radio type; then the wanted protocol.
  virtual void TakeIdentity(BYTE modelCode);
  virtual void EnterConfiguredState() = 0;

  // The unit's model code, as its identification reports it; the identity step reads it.
  void SetModelCode(BYTE modelCode) { m_bModelCode = modelCode; }
  BYTE GetModelCode() const { return m_bModelCode; }
  // What the unit says of its protocols: the capability byte and the current-mode byte.
  void SetUnitModes(BYTE capability, BYTE mode) {
    m_bCapability = capability;
    m_bMode = mode;
  }
  // Whether the unit can run a protocol, by the availability bits of its capability byte (the
  // mode status's byte 1).
  bool IsProtocolSupported(int protocol) const {
    CBaseRadioModeStatus status;
    status.m_bytes[1] = m_bCapability;
    int32_t wanted = protocol;
    return status.CheckWantedProtocol(wanted) != CBaseRadioModeStatus::kCannotRun;
  }
  int GetCurrentMode() const { return m_bMode & 0x0F; }
  int GetWantedProtocol() const { return m_nWantedProtocol; }
  int GetRadioType() const { return m_nRadioType; }
  BYTE GetChannel() const { return m_bChannel; }
  BYTE GetNetworkNumber() const { return m_bNetworkNumber; }
  bool IsOfficeLinkOverRadio() const { return m_bOfficeLinkOverRadio; }

 protected:
  // Answers the pending generic request (a mode change's) and drops it.
  void AnswerPendingRequest(LONG status);

  int m_nWantedProtocol = 0;
  BYTE m_bModelCode = kNoModelCode;
  int m_nRadioType = eRadioUnknown;
  BYTE m_bCapability = 0;
  BYTE m_bMode = 0;
  BYTE m_bChannel;
  BYTE m_bNetworkNumber;
  std::shared_ptr<const CRequest> m_pPendingRequest;
  bool m_bOfficeLinkOverRadio;
  bool m_bModeChanged = false;  // the unit was switched and restarts: identification from PC friend
};

// A configuring step that sends its request on entry and on each retry: each expiry of its timer
// takes one from the retry count, and while the count is still 1 or more the request goes out again
// ("%s/%s: (configuration step timed-out) Retry event"). Out of retries, OnOutOfRetries gives the
// event (by default 1, "%s/%s: Configuration step timed-out and out of retries").
class CRadioConfiguringBaseState : public CConfiguringState {
 public:
  CRadioConfiguringBaseState(CJ1939DeviceHandler& handler, int retries, DWORD timeoutMs);
  int DoPeriodicProcessing(DWORD tick) override;
  virtual void SendRequest() = 0;
  virtual int OnOutOfRetries();

 protected:
  // Sends the first request and arms the timer; derived constructors call it.
  void Begin();
  std::string Describe() const;

 private:
  int m_nRetries;
  DWORD m_dwTimeoutMs;
  CPolledTimer m_timer;
  bool m_bOutOfRetries = false;
};

// A configured radio: entering it publishes the radio information.
class CRadioConfiguredState : public CConfiguredState {
 public:
  explicit CRadioConfiguredState(CJ1939DeviceHandler& handler);
};

// A unit this handler cannot drive: configuration failed, with the text given.
class CRadioIncompatibleState : public CJ1939StateBase {
 public:
  static constexpr UINT kIncompatibleText = 20401;  // "ZWJ incompatible"
  CRadioIncompatibleState(CJ1939DeviceHandler& handler, UINT textId);
};

// Whether the unit belongs to the other radio family. That family is not driven here: the check
// concludes at its first step that the unit is not of it.
class CRadioCheckIfIvraState : public CConfiguringState {
 public:
  using CConfiguringState::CConfiguringState;
  int DoPeriodicProcessing(DWORD) override { return eDeviceSucceededEvent; }
};

// Waits for the unit's protocol capability and current mode (SetUnitModes) and event 2.
class CRadioGetModeConfigState : public CConfiguringState {
 public:
  using CConfiguringState::CConfiguringState;
};

// Waits for the unit to report its switch to the wanted protocol (event 2).
class CRadioSetModeConfigState : public CConfiguringState {
 public:
  using CConfiguringState::CConfiguringState;
};
