#pragma once
// The J1939 stack of one device handler: follows one remote device by its NAME, filters the bus
// down to what that device sends to the display (or to everyone), answers or refuses its
// requests, carries multi-packet messages both ways (connection mode with RTS/CTS/EOM, and
// broadcasts from the device), checks that the device is alive and hands every complete message to
// the owner. It has no address of its own: it sends from the control-box stack's address.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/j1939/ControlBoxStack.h"
#include "devices/j1939/GlobalAddressRequester.h"
#include "devices/j1939/J1939Stack.h"

// What the owner of a remote-device stack is told and asked.
class CJ1939CallbackImplementorBase {
 public:
  virtual void OnAddressChanged(bool addressValid) { (void)addressValid; }
  virtual void OnDeviceLost() {}
  virtual void OnMessageReceived(const CJ1939Message& message) { (void)message; }
  // Whether the owner answers a request for this PGN from its device.
  virtual bool IsRequestHandled(uint32_t pgn) {
    (void)pgn;
    return false;
  }
  // Whether an address claim with this NAME comes from the owner's device.
  virtual bool IsOwnDevice(const J1939_NAME& name) = 0;
  virtual void OnNameMismatch(const J1939_NAME& name) { (void)name; }

 protected:
  ~CJ1939CallbackImplementorBase() = default;
};

class CJ1939_RemoteDeviceHandlerStack : public CJ1939_Stack {
 public:
  using FrameMonitor = std::function<void(const CCANFrame&)>;
  static constexpr uint32_t kClaimSettleTime = 250;         // ms a claim must stand unchallenged
  static constexpr uint32_t kAddressRequestTimeout = 1300;  // ms to answer a request for its address
  static constexpr uint32_t kMaxAddressRequests = 3;

  CJ1939_RemoteDeviceHandlerStack(CJ1939_ControlBoxHandlerStack& controlBox, CJ1939CallbackImplementorBase& callbacks,
                                  const std::string& name, uint32_t livenessTimeout, bool required);
  ~CJ1939_RemoteDeviceHandlerStack() override;

  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus& status) override;
  uint8_t GetOwnAddress() const override;
  bool CanSend() const override;
  // Short, PDU2 or global messages go as one frame or a broadcast; longer ones to the device open
  // a connection (false when one is already open or the message is for another node).
  bool SendMessage(const CJ1939Message& message) override;
  virtual bool OnRequestReceived(const CCANFrame& request, uint32_t pgn);
  void Shutdown() override;

  FrameMonitor SetFrameMonitor(FrameMonitor monitor);
  // The name the device handlers use: every received frame goes to the observer first.
  FrameMonitor SetRawFrameObserver(FrameMonitor observer) { return SetFrameMonitor(std::move(observer)); }
  void RestartAddressClaim();
  void SetRequired(bool required);
  void DeviceLost();

  uint8_t GetPeerAddress() const { return m_peerAddress; }
  J1939_NAME GetPeerName() const { return m_peerName; }
  bool IsTransmitActive() const { return m_tx.active; }
  bool IsReceiveActive() const { return m_rxConnection.active; }
  bool IsBroadcastReceiveActive() const { return m_rxBroadcast.active; }
  bool HasRequester() const { return m_requester != nullptr; }
  bool HasNameMismatch() const { return m_bNameMismatch; }

 protected:
  void OnPeriodic() override;

 private:
  struct PendingClaim {
    uint32_t startTick;
    J1939_NAME name;
    uint8_t address;
  };
  struct Timer {
    uint32_t start = 0;
    uint32_t timeout = 0;
    bool Expired(uint32_t now) const { return now - start > timeout; }
  };
  struct ReceiveTransfer {
    bool active = false;
    Timer timer;
    CJ1939Message message;
    uint32_t pgn = 0;
    uint8_t totalPackets = 0;
    uint8_t nextSequence = 1;
    uint8_t maxPerCts = 255;  // the originator's limit of packets per clear to send
    uint32_t size = 0;
  };
  struct TransmitTransfer {
    bool active = false;
    CJ1939Message message;
    uint32_t pgn = 0;
    uint32_t packetCount = 0;
    Timer timer;
  };

  void RequestGlobalAddressRequester();
  void HandleAddressClaim(const CCANFrame& frame);
  void HandleAddressVerified(J1939_NAME name, uint8_t address);
  void CheckLiveness(uint32_t now);
  void CheckTimeouts(uint32_t now);
  void RestartLiveness(uint32_t timeout);
  bool SendAddressRequest();
  void HandleRequest(const CCANFrame& frame);
  void HandleConnectionManagement(const CCANFrame& frame);
  void StartReceive(const CCANFrame& frame, bool broadcast);
  void HandleDataPacket(const CCANFrame& frame);
  void HandleClearToSend(const CCANFrame& frame);
  void HandleEndOfMessage(const CCANFrame& frame);
  void HandleAbort(const CCANFrame& frame);
  bool SendRequestToSend(const CJ1939Message& message);
  bool SendClearToSend();
  bool SendEndOfMessage();
  void SendTransmitAbort(uint8_t reason);
  void SendReceiveAbort(uint8_t reason);
  bool SendConnectionFrame(const uint8_t* data);
  void EndTransmit(const char* reason);

  CJ1939_ControlBoxHandlerStack& m_controlBox;
  CJ1939CallbackImplementorBase& m_callbacks;
  std::string m_strName;
  uint8_t m_peerAddress = J1939::kNullAddress;
  J1939_NAME m_peerName = J1939::kEmptyName;
  TransmitTransfer m_tx;
  ReceiveTransfer m_rxConnection;
  ReceiveTransfer m_rxBroadcast;
  FrameMonitor m_frameMonitor;

  std::vector<PendingClaim> m_pendingClaims;
  uint32_t m_dwLivenessTimeout;
  Timer m_liveness;
  bool m_bRequestOutstanding = false;
  uint32_t m_dwRequestCount = 0;
  bool m_bRequired;
  CGlobalAddressRequester::Handle m_requester;
  bool m_bNameMismatch = false;
};
