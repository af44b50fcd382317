#pragma once
// The common base of the J1939 stacks: builds frames from J1939 messages, sends single frames and
// broadcast multi-packet messages (a broadcast announce, then one data packet per heartbeat at
// least 50 ms apart: receivers of the transport protocol may drop packets that come faster),
// can be muted, and stops transmitting while the port is bus-off. Received
// frames are handled by the derived stacks. Everything runs on the I/O manager thread.

#include <cstdint>
#include <memory>

#include "devices/can/CANFrameRouter.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "devices/j1939/J1939Message.h"

namespace J1939 {
// Transport protocol timing, ms.
constexpr uint32_t kTimeoutT1 = 750;   // receiver: between data packets
constexpr uint32_t kTimeoutT2 = 1250;  // receiver: after a clear to send, for the data
constexpr uint32_t kTimeoutT3 = 1250;  // originator: after a request to send or the last packet, for a CTS or EOM
constexpr uint32_t kTimeoutT4 = 1050;  // originator: after a CTS of 0 (hold), for the next CTS
constexpr uint32_t kTimeoutTr = 200;   // the longest a node takes to respond
constexpr uint32_t kTimeoutTh = 500;   // a receiver holding a connection repeats its CTS of 0 this often
constexpr uint32_t kBroadcastPacketSpacing = 50;  // least gap between broadcast data packets

// Connection abort reasons.
constexpr uint8_t kAbortBusy = 1;             // already in a session and cannot take another
constexpr uint8_t kAbortResources = 2;        // resources needed elsewhere
constexpr uint8_t kAbortTimeout = 3;
constexpr uint8_t kAbortCtsDuringTransfer = 4;
constexpr uint8_t kAbortRetransmitLimit = 5;
constexpr uint8_t kAbortUnspecified = 255;

// Transport connection-management control bytes.
constexpr uint8_t kTpRequestToSend = 16;
constexpr uint8_t kTpClearToSend = 17;
constexpr uint8_t kTpEndOfMessageAck = 19;
constexpr uint8_t kTpBroadcastAnnounce = 32;
constexpr uint8_t kTpAbort = 255;

inline uint32_t PacketCountFor(uint32_t size) { return (size + 6) / 7; }
}  // namespace J1939

// Device command values that mute and unmute the periodic address work of the stacks.
enum EJ1939DeviceCommand : unsigned { eJ1939Mute = 0, eJ1939UnMute = 1 };

class CJ1939_Stack : public CCANPortRxClient, public CJ1939HeartbeatClient {
 public:
  explicit CJ1939_Stack(std::shared_ptr<CCANFrameRouter> router);
  virtual ~CJ1939_Stack();
  CJ1939_Stack(const CJ1939_Stack&) = delete;
  CJ1939_Stack& operator=(const CJ1939_Stack&) = delete;

  // Fills the header for sending: own source address, priority 6, PS = destination for PDU1.
  void InitMessageHeader(CJ1939Message& message, uint32_t pgn, uint8_t destination) const;
  uint32_t BuildIdentifier(uint32_t pgn, uint8_t destination) const;
  std::shared_ptr<CCANFrameRouter> GetRouter() const { return m_pRouter; }

  // Refused (logged) while transmit is suppressed.
  bool TransmitFrame(const CCANFrame& frame);
  // Up to 8 bytes: one frame from the own address at priority 6. Longer and global: a broadcast
  // transfer. Longer and to one node: false here (the remote-device stack opens a connection).
  virtual bool SendMessage(const CJ1939Message& message);
  // A broadcast transfer of a global message: the announce now, the packets on later heartbeats.
  // False when not global, when the stack cannot send, while an earlier broadcast still runs, or
  // when the announce cannot be sent.
  bool SendBroadcast(const CJ1939Message& message);
  bool IsBroadcastSending() const { return m_broadcast.active; }

  virtual void Shutdown() {}
  virtual uint8_t GetOwnAddress() const { return J1939::kNullAddress; }
  virtual bool CanSend() const;

  void ProcessDeviceCommand(unsigned value);
  // The command (mute 0, unmute 1) to every stack alive in the process, in construction order.
  static void ProcessDeviceCommandForEveryStack(unsigned value);
  bool IsMuted() const { return m_bMuted; }

  void OnHeartbeat() final;

 protected:
  // The periodic work of the derived stack, once per heartbeat.
  virtual void OnPeriodic() = 0;
  bool SendFrame(uint32_t id, const uint8_t* data, uint8_t length);
  bool m_bTransmitSuppressed = false;

 private:
  void ContinueBroadcast();

  struct BroadcastTransfer {
    bool active = false;
    CJ1939Message message;
    uint32_t packetCount = 0;
    uint32_t nextPacket = 1;
    uint32_t lastTick = 0;
  };

  std::shared_ptr<CCANFrameRouter> m_pRouter;
  bool m_bMuted = false;
  BroadcastTransfer m_broadcast;
};

// The TP.DT frame of one packet (1-based) of a message: 7 bytes per packet, unused bytes 0xFF.
CCANFrame BuildTransportDataFrame(uint32_t id, const CJ1939Message& message, uint32_t packet);
