#pragma once
// Carries a list of data-collector packets (an application file's pages, or one command packet)
// to a GNSS receiver over its J1939 connection, with the receiver's transfer handshake: a
// transfer request, clear to send, the formatted bytes in frame groups of at most 1782 bytes as
// proprietary-A messages (PGN 0xEF00, longer ones through the stack's transport protocol), then
// the receiver's reports that it took and applied the data. Every state but idle times out 6000
// ms after it was entered.
//
// Used on the I/O manager thread only: the owner starts transfers, steps the helper on every
// heartbeat and passes it the receiver's messages. Takes no locks.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/buffer/DataCollectorPacket.h"
#include "devices/j1939/J1939Message.h"

class CJ1939_RemoteDeviceHandlerStack;

class CDCOnCANHelper {
 public:
  enum ETransferState : int32_t {
    eIdle = 0,
    eWaitingForAMAResponse = 1,
    eCTS = 2,
    eNextFrameGroup = 3,
    eRequestDenied = 4,
    eWaitingForAMATransferStatus = 5,
    eWaitingForHalvocommResponse = 6,
    eExpectingHalvocommData = 7,
    eHalvocommTransferSuccessful = 8,
    eHalvocommTransferFailed = 9,
  };
  enum EStepResult : int32_t { eStepIdle = 0, eStepBusy = 1, eStepDone = 2, eStepFailed = 3, eStepTimedOut = 4 };

  static constexpr uint32_t kPgnProprietaryA = 0xEF00;
  static constexpr uint32_t kMaxGroupBytes = 1782;
  static constexpr uint32_t kStateTimeout = 6000;  // ms in one state

  explicit CDCOnCANHelper(std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack);

  // False (logged) while a transfer is under way, which goes on untouched; otherwise takes the
  // packets and begins their transfer.
  bool Start(const std::vector<CDataCollectorPacket>& packets);
  EStepResult Step(DWORD tick);
  // The receiver's transfer responses are consumed; its data messages are watched, never consumed.
  bool OnJ1939Message(DWORD tick, const CJ1939Message& message);
  // Sends the transfer abort and resets, when a transfer is under way.
  void Abort();
  void Reset();

  ETransferState GetTransferState() const { return m_eState; }
  static const char* GetStateName(int32_t state);

 private:
  bool BeginTransfer();
  void SetTransferState(ETransferState state, DWORD tick);
  void SendFrameGroup(DWORD tick);
  bool HandleResponse(DWORD tick, const CJ1939Message& message);
  void HandleData(DWORD tick, const CJ1939Message& message);
  // A proprietary-A message from the display to the receiver, without data.
  CJ1939Message MessageToReceiver() const;
  bool SendToReceiver(const std::vector<BYTE>& data);
  BYTE FirstType() const { return m_vecPackets.empty() ? 0 : m_vecPackets.front().m_bType; }
  uint8_t Address() const;

  ETransferState m_eState = eIdle;
  std::vector<CDataCollectorPacket> m_vecPackets;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
  DWORD m_dwStateTick = 0;
  std::vector<BYTE> m_vecBuffer;  // every packet as 0, type, length, data
  uint32_t m_dwTotal = 0;
  uint16_t m_wFrameGroups = 0;
  uint16_t m_wGroupsSent = 0;
  uint32_t m_dwBytesSent = 0;
};
