#pragma once
// The request/poll handler of the maker's Crelvane family of J1939 devices (masts, laser
// receivers, sonic tracers, GNSS receivers, the total station's radio). Its remote-device stack
// claims and follows one device by its NAME; a small state machine finds the device's address,
// makes the friend handshake, waits for the software versions, watches for another device of the
// same kind, and decodes the family's common messages (device info, PC ready, fault reports,
// software identification). The concrete handler builds the stack (CreateStack) and sets the
// expected NAME.
//
// States (m_nState):
//   0 start: waiting for the claim       claimed -> 1, 3 or 5; 20 s unidentified -> 7
//   1 friend request to send             sent -> 2
//   2 waiting for the friend response    valid -> 3 or 5; 3.5 s resend; fourth time-out -> 6
//   3 waiting for the software versions  device info -> 5; 3.5 s -> 7 (lost)
//   4 waiting for an address             claimed -> 1, 3 or 5; 3 s -> 7
//   5 running                            manual restart -> 0; claim lost -> 7
//   6 friend handshake failed            manual restart -> 0
//   7 idle, device not present           claimed -> 1, 3 or 5; 10 s unidentified -> 4
// Every manual restart (the message, PC ready, the end of a mute, of an upgrade or of a conflict)
// goes back to 0 through OnManualRestart. While a firmware upgrade runs the machine is frozen and
// name and address changes are not acted on.
//
// Everything runs on the I/O manager thread; the stack calls the bound callbacks on it.

#include <memory>
#include <string>

#include "devices/firmware/CrelvaneSWVersionRequester.h"
#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"
#include "devices/firmware/RefCountedSingleton.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceError.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/framework/J1939CallbackImplementor.h"
#include "devices/j1939/RemoteDeviceStack.h"

namespace Crelvane {

// The two J1939 manufacturer codes the maker's devices carry in their NAMEs.
constexpr uint32_t kPrimaryManufacturerCode = 139;
constexpr uint32_t kSecondaryManufacturerCode = 69;

constexpr uint32_t kProprietaryAPgn = 0xEF00;  // commands to one device
constexpr uint32_t kFaultReportPgn = 0xFFCD;
constexpr uint8_t kDeviceInfo = 0x21;              // byte 0 of a proprietary-B device info
constexpr uint8_t kPCReady = 0x48;                 // byte 0 of a one-byte proprietary-B PC ready
constexpr uint8_t kReferenceVersionMarker = 0x40;  // bits 7-5 of device info byte 6 = 010

// A NAME template of the family: identity 0, the primary manufacturer code, and the given high
// word (industry group, vehicle system, function, instances, self-configurable bit).
constexpr J1939_NAME MakeNAMETemplate(uint32_t highWord) {
  return static_cast<J1939_NAME>(highWord) << 32 | static_cast<J1939_NAME>(kPrimaryManufacturerCode) << 21;
}

}  // namespace Crelvane

class CCrelvaneCANDeviceHandlerDEPRECATED : public CDeviceHandlerDEPRECATED {
 public:
  using VersionRequester = CRefCountedSingleton<CCrelvaneSWVersionRequester>;
  using CDeviceCommandMessage = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

  enum EState : int32_t {
    eStart = 0,
    eFriendRequestToSend = 1,
    eWaitingForFriendResponse = 2,
    eWaitingForVersions = 3,
    eWaitingForAddress = 4,
    eRunning = 5,
    eHandshakeFailed = 6,
    eIdle = 7,
  };
  static constexpr DWORD kStartupAddressTimeoutMs = 20000;
  static constexpr DWORD kHandshakeTimeoutMs = 3500;
  static constexpr int kHandshakeResends = 3;
  static constexpr DWORD kVersionsTimeoutMs = 3500;
  static constexpr DWORD kAddressRequestTimeoutMs = 3000;
  static constexpr DWORD kIdleRetryMs = 10000;
  static constexpr DWORD kConflictHoldMs = 2000;
  static constexpr DWORD kIdentificationIntervalMs = 10000;
  static constexpr DWORD kUpgradeStartTimeoutMs = 5000;

  CCrelvaneCANDeviceHandlerDEPRECATED(DWORD noDataTimeoutMs, const unsigned& functionInstanceBits,
                                      const CDeviceHandlerConnectionInfo& info);
  ~CCrelvaneCANDeviceHandlerDEPRECATED() override;

  using CDeviceHandlerDEPRECATED::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;
  void ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) override;

  // CDeviceHandlerBase and CDeviceHandlerDEPRECATED.
  void Stop() override;
  bool ProcessJ1939Message(DWORD tick, const CJ1939Message& message) override;
  void CheckConnection(DWORD tick) override;
  bool IsRequestComplete(DWORD tick) override;
  int ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  void OnManualRestart(DWORD tick) override;
  J1939_NAME GetDeviceNAME() const override;
  void SetExpectation(int level) override;

  // The family's steps, in the order the concrete handlers replace them.
  virtual void OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name);
  virtual bool WantsSoftwareIdentification();
  virtual bool ProcessOtherMessage(DWORD tick, const CJ1939Message& message);
  virtual void RequestAddress(DWORD tick);
  virtual bool ProcessDeviceInfo(DWORD tick, const CJ1939Message& message);
  virtual void OnBeforeVersions();
  virtual bool ProcessFaultMessage(DWORD tick, const CJ1939Message& message);
  virtual bool SendFriendRequest();
  virtual bool ProcessFriendResponse(DWORD tick, const CJ1939Message& message, bool checkId);
  virtual bool ShouldRestartOnPCReady(DWORD tick);
  virtual void OnSoftwareIdentification(const CJ1939Message& message);
  virtual bool ProcessSensorData(DWORD tick, const CJ1939Message& message);
  virtual int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind);
  virtual bool IsSubclassRequestComplete(DWORD tick);
  virtual CDeviceError DescribeFault(const CJ1939Message& message);
  virtual bool NeedsFriendHandshake();
  virtual bool WantsVersionQuery();
  virtual bool IsFunctionInstanceAllowed(unsigned instance);
  virtual bool IsConflictHandlingEnabled();
  virtual bool IsOurDevice(const J1939_NAME& name);
  virtual bool AcceptsNewId(BYTE id);
  virtual void ChangePreferredId(BYTE id);

  void SetFunctionInstanceBits(unsigned bits);
  bool RequestSoftwareIdentification();
  bool ProcessPCReady(DWORD tick, const CJ1939Message& message);
  bool ProcessSoftwareIdentification(DWORD tick, const CJ1939Message& message);
  void OnSoftwareVersions(const CSoftwareVersionPair& versions, DWORD tick, bool announce);
  void SetReferenceVersion(const CSoftwareVersionPair& versions);
  void ClearReferenceVersion();
  void PublishDeviceError(const CDeviceError& error);

  // What the stack calls through the callback implementor.
  void OnDeviceAddressChanged(bool claimed) { OnAddressClaimResult(claimed); }
  void OnDeviceLost();
  void OnJ1939Message(const CJ1939Message& message);
  bool HandlesRequestForPGN(unsigned pgn);
  bool IsNAMEAcceptable(const J1939_NAME& name) { return IsOurDevice(name); }
  void OnNAMEConflict(const J1939_NAME& name) { OnForeignDevice(name); }

  void OnAddressClaimResult(bool claimed);
  void OnForeignDevice(const J1939_NAME& name);

  int32_t GetState() const { return m_nState; }
  BYTE GetFunctionInstance() const { return m_bFunctionInstance; }
  unsigned GetForeignInstances() const { return m_uForeignInstances; }
  bool IsFirmwareUpgradeRunning() const { return m_pFirmwareUpgradeHandler != nullptr; }
  bool IsFirmwareUpgradeInProgress() const { return m_bFirmwareUpgradeInProgress; }
  DWORD GetUpgradeEndTick() const { return m_dwUpgradeEndTick; }
  const std::shared_ptr<CJ1939_RemoteDeviceHandlerStack>& GetStack() const { return m_pStack; }
  // The device's current address (254 while it has none).
  BYTE GetDeviceAddress() const;

 protected:
  // Builds the handler's own stack on the display's node; `required` keeps the stack asking for
  // a missing device.
  void CreateStack(CJ1939_ControlBoxHandlerStack& controlBox, uint32_t livenessTimeoutMs, bool required);
  // Hands a firmware upgrade request to an upgrade handler on the own stack; false when there is
  // no stack or one upgrade already runs.
  bool StartFirmwareUpgrade(const std::shared_ptr<const CRequest>& request);
  // Sends a message of up to 8 bytes (or a longer one over a connection) to the device.
  bool SendToDevice(uint32_t pgn, const uint8_t* data, uint32_t length);
  bool IsFromDevice(const CJ1939Message& message) const;
  void SetHandlerState(int32_t state, DWORD tick);
  void ReleaseVersionRequester() { m_pVersionRequester.reset(); }
  void TakeVersionRequester();
  void EndFirmwareUpgrade(DWORD tick);

  int32_t m_nState = eStart;
  DWORD m_dwStateTick = 0;
  DWORD m_dwLastMessageTick = 0;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
  CJ1939_ControlBoxHandlerStack* m_pControlBox = nullptr;
  CJ1939CallbackImplementor<CCrelvaneCANDeviceHandlerDEPRECATED> m_callbacks;
  bool m_bFirmwareUpgradeInProgress = false;
  bool m_bStrictManufacturer = false;
  J1939_NAME m_expectedNAME = 0;
  unsigned m_uFunctionInstanceBits = 0;
  BYTE m_bFunctionInstance = 0;
  std::unique_ptr<CJ1939FirmwareUpgradeRequestHandler> m_pFirmwareUpgradeHandler;
  std::shared_ptr<VersionRequester> m_pVersionRequester;
  DWORD m_dwUpgradeEndTick = 0;
  int m_nHandshakeRetries = 0;
  bool m_bSoftwareIdentificationWanted = false;
  DWORD m_dwLastIdentificationRequest = 0;
  unsigned m_uForeignInstances = 0;
};
