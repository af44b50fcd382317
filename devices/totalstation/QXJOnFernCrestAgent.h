#pragma once
// The agent that carries the total-station handler's function-call records over J1939 to and from
// the link device on the machine's bus. It is a device handler of its own: its remote-device
// stack finds the link device by NAME (manufacturer 69, industry group 3, vehicle system 0,
// function 145, function instance 0) and follows its address; the heartbeat drives the start.
//
// Every message either way is proprietary A (PGN 0xEF00) between the display and the link
// device; byte 0 is the kind: 0 start, 1 stop (both one byte, sent only), 2 a record (bytes 1..,
// at most 1700 when sending; longer than 8 bytes through the stack's transport). Each record
// received is marked on the bus by one raw frame, identifier 0x13FFF3C2, one byte.
//
// Connection: Start is answered by the start message and OnAgentStarted 1000 ms later, from the
// heartbeat; Stop sends the stop message and tells the owner at once. A link device lost, or its
// address invalidated, ends an open or pending connection with OnAgentStopped and sends nothing.
// The owner polls IsReadyToStart, which answers true at most once per 2000 ms.
//
// Runs on the I/O manager thread with its owner and stack.

#include <memory>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/J1939CallbackImplementor.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/totalstation/QXJAgent.h"

class CTamsoDeviceHandler;

// The device handler's Stop and the agent's Stop are different operations of one object; these
// two sides give each its own name below.
class CQXJAgentHandlerSide : public CDeviceHandlerBase {
 public:
  using CDeviceHandlerBase::CDeviceHandlerBase;
  void Stop() final { OnHandlerStop(); }

 protected:
  virtual void OnHandlerStop() = 0;
};

class CQXJAgentConnectionSide : public CQXJAgent {
 public:
  void Stop() final { StopConnection(); }

 protected:
  ~CQXJAgentConnectionSide() = default;
  virtual void StopConnection() = 0;
};

class CQXJOnFernCrestAgent final : public CQXJAgentHandlerSide, public CQXJAgentConnectionSide {
 public:
  static constexpr const char* kName = "QXJOnFernCrestAgent";
  static constexpr int32_t kSystemDevice = 7;
  static constexpr uint32_t kPgn = 0xEF00;
  static constexpr uint32_t kMaxRecordLength = 1700;
  static constexpr DWORD kNoDataTimeoutMs = 500;
  static constexpr DWORD kStartDelayMs = 1000;
  static constexpr DWORD kPollHoldOffMs = 2000;
  static constexpr uint32_t kMarkerIdentifier = 0x13FFF3C2;
  enum EKind : uint8_t { eStart = 0, eStop = 1, eData = 2 };

  // The record of the agent as the device sets make it: kind 7, address 255, its name.
  static CDeviceHandlerConnectionInfo MakeConnectionInfo(int32_t expectation);

  CQXJOnFernCrestAgent(CJ1939_ControlBoxHandlerStack& controlBox, CTamsoDeviceHandler* owner,
                       const CDeviceHandlerConnectionInfo& info);
  ~CQXJOnFernCrestAgent() override;

  // CQXJAgent
  void Detach() override;
  void SendQXJData(uint32_t size, const uint8_t* data) override;
  bool IsReadyToStart() override;
  void Start() override;

  // Device handler
  void StartManualRestart() override;
  void DoPeriodicProcessing(DWORD tick) override;
  bool OnMessageReceived(const CJ1939Message& message);

  // The stack's callbacks.
  void OnDeviceAddressChanged(bool valid);
  void OnDeviceLost();
  void OnJ1939Message(const CJ1939Message& message) { OnMessageReceived(message); }
  bool HandlesRequestForPGN(unsigned) { return false; }
  bool IsNAMEAcceptable(const J1939_NAME& name) { return IsFernCrestDevice(name); }
  void OnNAMEConflict(const J1939_NAME&) {}

  static bool IsFernCrestDevice(const J1939_NAME& name);
  bool IsConnected() const { return m_bConnected; }
  bool IsStartPending() const { return m_bStartPending; }
  CJ1939_RemoteDeviceHandlerStack& GetStack() { return *m_pStack; }

 protected:
  void OnHandlerStop() override { Detach(); }
  void StopConnection() override;

 private:
  bool SendKind(uint8_t kind);
  // The device is gone or its address no longer valid: an open or pending connection ends.
  void EndConnectionForLostDevice();

  CTamsoDeviceHandler* m_pOwner;
  bool m_bPollArmed = false;
  DWORD m_dwPollTime = 0;
  bool m_bConnected = false;
  bool m_bStartPending = false;
  DWORD m_dwStartRequestTime = 0;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStackOwner;
  CJ1939CallbackImplementor<CQXJOnFernCrestAgent> m_callbacks;
  CJ1939_RemoteDeviceHandlerStack* m_pStack = nullptr;
};
