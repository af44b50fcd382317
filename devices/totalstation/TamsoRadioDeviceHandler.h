#pragma once
// The radio unit that carries the robotic total station's 2.4 GHz link on the machine: a generic
// radio unit (RadioDeviceHandler.h) that must run protocol 6, in which the machine drives the unit's
// radio module directly. After the unit is identified the module is held in reset (100 ms), woken
// (200 ms), its maximum baud rate read, the offset between the unit's time stamps and the program
// tick measured, the module configured (channel, network number, baud rate) and channel control
// awaited; configured, the site network runs over the module while the time stamp is measured again
// every 10 s and the control lines checked every second (wrong lines ask for a manual restart).
// A special radio (identity 2989 or 2990) needs none of this and is configured at once.
//
// Commands to the unit are PGN 0xEF00 from the display: 0xE3, a command code and its arguments;
// replies start 0xE4, the code, then 0xA0 (value), 0xA1 (refused) or 0xA2 (done).
//
// It carries out the second step of the radio-settings (18) and manual-restart (19) requests
// whose first step the total-station handler took.
//
// Runs on the I/O manager thread.

#include <functional>
#include <memory>

#include "devices/j1939handler/BabbleStateWrapper.h"
#include "devices/radio/CirronetConfiguration.h"
#include "devices/radio/SiteNetwork.h"
#include "devices/totalstation/RadioDeviceHandler.h"
#include "devices/totalstation/RadioSettingsRequest.h"
#include "devices/totalstation/TamsoDeviceHandler.h"

namespace tamso_radio {

constexpr uint32_t kPgn = 0xEF00;
constexpr uint8_t kCommand = 0xE3;
constexpr uint8_t kReply = 0xE4;
constexpr uint8_t kValueReply = 0xA0;
constexpr uint8_t kRefusedReply = 0xA1;
constexpr uint8_t kDataToModule = 0x00;
constexpr uint8_t kGetTimeStamp = 0x02;
constexpr uint8_t kGetBaudRate = 0x03;
constexpr uint8_t kGetControlLines = 0x05;
constexpr uint8_t kSetControlLines = 0x06;
constexpr uint16_t kLineMask = 0x0228;  // wake 0x0008, a third line 0x0020, reset 0x0200
constexpr uint16_t kResetLines = 0x0200;
constexpr uint16_t kWakeLines = 0x0008;
constexpr uint16_t kStopLines = 0x0028;
constexpr int kDirectProtocol = 6;
constexpr int kRadioKind = 5;  // of the radio information

// The module's serial rate for its maximum baud-rate code; -1 for an unknown code (5 among them).
int BaudRateOfCode(int code);
// The unit's clock against the program tick: the midpoint of request and reply, less the unit's
// 16-bit stamp, in 32-bit arithmetic. The midpoint is taken as request + (receive - request) / 2,
// which holds across the tick's wrap, where the sum of the two would overflow.
uint32_t TimeStampAdjustment(uint32_t requestTick, uint32_t receiveTick, uint16_t unitStamp);
// Lines are right with none of the three set, or the wake line alone.
bool AreControlLinesCorrect(uint16_t states);
// A value reply (exactly 5 bytes) to the command; a refusal (3 bytes or more).
bool IsValueReply(const CJ1939Message& message, uint8_t command);
bool IsRefusal(const CJ1939Message& message, uint8_t command);

}  // namespace tamso_radio

class CTamsoRadioDeviceHandler : public CRadioDeviceHandler {
 public:
  static constexpr int32_t kSystemDevice = 53;
  static constexpr BYTE kDefaultAddress = 44;
  // The record a device set gives it: kind 53, version 1.05, address 44, the radio's name.
  static CDeviceHandlerConnectionInfo MakeConnectionInfo(int32_t requirement, std::string radioName);
  // The NAME the device sets look for: manufacturer 139, industry group 3, function 0x8A.
  static J1939_NAME MakeNameTemplate() {
    J1939::NameFields fields;
    fields.manufacturerCode = 139;
    fields.industryGroup = 3;
    fields.function = 0x8A;
    return J1939::MakeName(fields);
  }
  // The radio settings record with the QWK 2400 MHz channel and network (the last byte 255).
  static RadioSettings MakeQWKSettings(BYTE channel, BYTE network) {
    RadioSettings settings{};
    settings[4] = channel;
    settings[5] = network;
    settings[6] = 255;
    return settings;
  }
  using ChannelControlHook = std::function<void(bool)>;

  CTamsoRadioDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox, const CDeviceHandlerConnectionInfo& info,
                           const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                           const RadioSettings& radioSettings, bool officeLinkOverRadio);
  ~CTamsoRadioDeviceHandler() override;

  using CRadioDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;
  void Stop() override;
  void DoPeriodicProcessing(DWORD tick) override;
  void OnDeviceEvent(int event) override;

  void SetWantedProtocol() override;
  bool IsRadioTypeSupported() const override { return m_nRadioType == eRadio2400MHz; }
  // Publishes the radio information: kind 5, the network number, the radio channel.
  void PublishRadioInfo() override;
  void EnterConfiguredState() override;

  void SetChannelControlHook(ChannelControlHook hook) { m_channelControlHook = std::move(hook); }
  // The babble link's notification: a link is available (two link arguments and the link, not
  // owned).
  using BabbleLinkHook = std::function<void(int a, int b, void* link)>;
  void SetBabbleLinkHook(BabbleLinkHook hook) { m_babbleLinkHook = std::move(hook); }
  void NotifyBabbleLink(int a, int b, void* link) const {
    if (m_babbleLinkHook) m_babbleLinkHook(a, b, link);
  }
  BB_QYXSlaveManager& GetSlaveManager() { return m_slaveManager; }
  bool IsSpecialRadio() const { return m_bSpecialRadio; }
  int GetMaxBaudRateCode() const { return m_nMaxBaudRateCode; }
  uint32_t GetTimeStampAdjustment() const { return m_dwTimeStampAdjustment; }

  // For the states.
  bool SendCommand(std::initializer_list<uint8_t> bytes);
  bool SendControlLines(uint16_t value);
  void SendTimeStampRequest();
  // A value reply of 5 bytes to the time-stamp or baud-rate request; false for anything else.
  bool HandleTimeStampReply(const CJ1939Message& message);
  bool HandleBaudRateReply(const CJ1939Message& message);
  void ReportChannelControl(bool control);
  // Result 0 stores the channel and network number; the radio information follows and the
  // pending request is answered.
  void FinishRadioSettingsRequest(LONG result, BYTE channel, BYTE networkNumber);

 private:
  void SecondStepOfRadioSettings(const std::shared_ptr<const CRequest>& request);

  BB_QYXSlaveManager m_slaveManager;
  CBabbleStateWrapper m_slaveRunner;
  ChannelControlHook m_channelControlHook;
  BabbleLinkHook m_babbleLinkHook;
  bool m_bSpecialRadio = false;
  int m_nMaxBaudRateCode = 0;
  uint32_t m_dwTimeStampRequestTick = 0;
  uint32_t m_dwTimeStampAdjustment = 0;
  std::shared_ptr<const CRadioSettingsRequest> m_pPendingSettings;
};

// The four timed steps before the module is configured.
class CTamsoRadioConfigBaseState : public CRadioConfiguringBaseState {
 public:
  CTamsoRadioConfigBaseState(CJ1939DeviceHandler& handler, int retries, DWORD timeoutMs)
      : CRadioConfiguringBaseState(handler, retries, timeoutMs),
        m_radio(static_cast<CTamsoRadioDeviceHandler&>(handler)) {}

 protected:
  CTamsoRadioDeviceHandler& m_radio;
};

// Reset and wake end well by running out of time; a refused line change fails them.
class CTamsoRadioResetCirronetState : public CTamsoRadioConfigBaseState {
 public:
  explicit CTamsoRadioResetCirronetState(CJ1939DeviceHandler& handler);
  void SendRequest() override;
  int OnOutOfRetries() override;
  int OnMessageReceived(const CJ1939Message& message) override;
};

class CTamsoRadioWakeCirronetState : public CTamsoRadioConfigBaseState {
 public:
  explicit CTamsoRadioWakeCirronetState(CJ1939DeviceHandler& handler);
  void SendRequest() override;
  int OnOutOfRetries() override;
  int OnMessageReceived(const CJ1939Message& message) override;
};

// Three sends 1000 ms apart; a 5-byte value reply ends the step.
class CTamsoRadioGetBaudRateState : public CTamsoRadioConfigBaseState {
 public:
  explicit CTamsoRadioGetBaudRateState(CJ1939DeviceHandler& handler);
  void SendRequest() override;
  int OnMessageReceived(const CJ1939Message& message) override;
};

class CTamsoRadioCalcTimeStampOffsetState : public CTamsoRadioConfigBaseState {
 public:
  explicit CTamsoRadioCalcTimeStampOffsetState(CJ1939DeviceHandler& handler);
  void SendRequest() override;
  int OnMessageReceived(const CJ1939Message& message) override;
};

// Hosts one of the module's machines (devices/radio/): the machine is started on entry and given
// the device's messages and the time; its end is event 2 (done) or 1.
template <class Machine, class Base>
class CTamsoCirronetMachineState : public Base {
 public:
  explicit CTamsoCirronetMachineState(CJ1939DeviceHandler& handler) : Base(handler), m_wrapper(&handler, &m_machine) {}
  int OnMessageReceived(const CJ1939Message& message) override { return m_wrapper.FeedMessage(message); }
  int DoPeriodicProcessing(DWORD tick) override { return m_wrapper.FeedTime(tick); }

 protected:
  Machine m_machine;
  CBabbleStateWrapper m_wrapper;
};

class CTamsoCirronetConfiguringState
    : public CTamsoCirronetMachineState<BB_DirectCirronetConfiguringState, CConfiguringState> {
 public:
  CTamsoCirronetConfiguringState(CJ1939DeviceHandler& handler, BYTE channel, BYTE networkNumber, int baudRate);
};

class CTamsoCirronetChangeNetworkState
    : public CTamsoCirronetMachineState<BB_DirectCirronetSetNetworkState, CConfiguringState> {
 public:
  CTamsoCirronetChangeNetworkState(CJ1939DeviceHandler& handler, BYTE channel, BYTE networkNumber);
};

// Every channel-control report of the machine goes to the handler's hook.
class CTamsoWaitingForChannelControlState
    : public CTamsoCirronetMachineState<BB_DirectCirronetWaitForChannelControl, CRadioConfiguredState> {
 public:
  explicit CTamsoWaitingForChannelControlState(CJ1939DeviceHandler& handler);
};

// Normal operation: the site network's physical layer over the module, the time stamp measured
// every 10 s and the control lines checked every second.
class CTamsoRadioConfiguredState : public CRadioConfiguredState {
 public:
  static constexpr DWORD kTimeStampPeriodMs = 10000;
  static constexpr DWORD kControlLinesPeriodMs = 1000;

  explicit CTamsoRadioConfiguredState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  void Stop() override;

 private:
  void CheckControlLines(const CJ1939Message& message);

  CTamsoRadioDeviceHandler& m_radio;
  CPolledTimer m_timeStamp;
  CPolledTimer m_controlLines;
  BB_QYXDirectCirronetPL m_physicalLayer;
  CBabbleStateWrapper m_wrapper;
};

// What a total-station device set binds between the radio handler and the instrument handler:
// the module's channel control and the site network's availability reach the instrument handler.
// Both must outlive the binding's use; the radio handler is destroyed first.
void ConnectTamsoRadio(CTamsoRadioDeviceHandler& radio, CTamsoDeviceHandler& instrument);
