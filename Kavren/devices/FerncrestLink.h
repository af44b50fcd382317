#pragma once
// The radio ECU on the machine's J1939 bus, as the paving program talks to it.
//
// CFerncrestDeviceHandler is the link itself: it finds the radio ECU with the shared J1939 states,
// reads its software identification and then holds it connected; everything it sends is one
// message on PGN 65500 to everyone whose first byte says the kind: "a" a tag record, "W" two
// machine points, "U" the design's start position.
//
// CKavrenFerncrestDeviceHandler adds what the paving machine tells the radio ECU: on every
// (re)connection a machine record (the machine, its control system and its connected devices, and
// on a paver its dimensions), the dimensions again after a machine-settings change, the beeper
// patterns, the start position, and ten times a second two machine points from the newest
// positioning solution. Tag records are pass-file streams.
//
// Runs on the I/O manager thread.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/StartPosition.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/platform/Beeper.h"
#include "devices/framework/PolledTimer.h"
#include "devices/framework/Request.h"
#include "devices/j1939handler/J1939DeviceHandler.h"

// The data of one outgoing J1939 message; bytes past the capacity are dropped.
struct J1939MessageBuffer {
  static constexpr size_t kCapacity = 1785;
  void AppendByte(uint8_t byte) {
    if (length < kCapacity) bytes[length++] = byte;
  }
  void AppendBytes(const void* data, size_t count) {
    for (size_t i = 0; i < count; ++i) AppendByte(static_cast<const uint8_t*>(data)[i]);
  }
  void AppendDouble(double value);

  std::array<uint8_t, kCapacity> bytes{};
  size_t length = 0;
};

namespace ferncrest {

constexpr uint32_t kPgn = 0xFFDC;
constexpr uint8_t kTagRecord = 0x61;      // "a"
constexpr uint8_t kMachinePoints = 0x57;  // "W"
constexpr uint8_t kStartPosition = 0x55;  // "U"
constexpr size_t kRecordCapacity = 1784;

}  // namespace ferncrest

class CFerncrestDeviceHandler : public CJ1939DeviceHandler {
 public:
  static constexpr DWORD kTimeoutMs = 2000;

  CFerncrestDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                          const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                          CJ1939ErrorHandler* faultHandler, DWORD timeoutMs = kTimeoutMs);

  // Claimed: the software identification is read; then connected.
  void OnDeviceEvent(int event) override;

  // Sends what waits first, then runs the current state.
  void DoPeriodicProcessing(DWORD tick) override;

  // PGN 65500 from the handler's address to everyone, priority 6. False when the stack could not
  // take it now (a longer message is broadcast in packets, one broadcast at a time).
  bool SendRadioMessage(const J1939MessageBuffer& buffer);
  // Tag records and the start position are never lost to a broadcast that is still running: what
  // cannot go now waits, and goes on a later heartbeat before anything else.
  void SendTagRecord(const uint8_t* bytes, size_t count);
  // Nothing for a position with an absent coordinate, or (0, 0, 0).
  void SendStartPosition(const C3DCoord& position);
  bool HasWaitingMessages() const { return !m_waiting.empty(); }

 private:
  static constexpr size_t kMaxWaiting = 8;
  void SendOrKeep(const J1939MessageBuffer& buffer);

  std::deque<J1939MessageBuffer> m_waiting;
};

class CFerncrestConnectedState : public CConfiguredState {
 public:
  using CConfiguredState::CConfiguredState;
};

// Where the handler finds the newest positioning solution: none when there is none no older than
// `maxAgeMs` (the program's latest-value store).
using LatestSolution = std::function<std::shared_ptr<const C3DSolution>(DWORD maxAgeMs)>;

class CKavrenFerncrestDeviceHandler : public CFerncrestDeviceHandler {
 public:
  using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  static constexpr LONG kDeviceInfoRequest = 66;
  static constexpr DWORD kSolutionMaxAgeMs = 200;
  enum ERecordParts : int { eMachinePart = 1, eDimensionsPart = 2 };

  // `threeDTraining`: the program runs in 3D-training mode ("-3dtraining").
  CKavrenFerncrestDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                                const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                                CJ1939ErrorHandler* faultHandler, LatestSolution latestSolution, bool threeDTraining);
  ~CKavrenFerncrestDeviceHandler() override;

  using CFerncrestDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CBeeperMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CStartPosition> position) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> change) override;
  void OnDeviceEvent(int event) override;

  // The machine record of the parts asked for (bits of ERecordParts) into the buffer; its size.
  size_t BuildMachineRecord(int parts, const std::vector<CDeviceHandlerConnectionInfo>& devices, uint8_t* buffer,
                            size_t capacity) const;
  // The names of the devices the control system uses, in list order.
  void AddConnectedDeviceNames(const std::vector<CDeviceHandlerConnectionInfo>& devices,
                               std::vector<std::string>* names) const;
  void SendBeeperRecord(const CBeeperMessage& message);

  // For the connected state: the machine-points message, when a fresh solution is there.
  void SendMachinePoints();
  bool IsThreeDTraining() const { return m_bThreeDTraining; }
  const C3DCoord& GetStartPosition() const { return m_startPosition; }

 private:
  C3DCoord m_startPosition{1e308, 1e308, 1e308};
  LatestSolution m_latestSolution;
  bool m_bThreeDTraining;
};

// Streams the machine points every 100 ms.
class CKavrenFerncrestConnectedState : public CFerncrestConnectedState {
 public:
  static constexpr DWORD kPositionPeriodMs = 100;
  explicit CKavrenFerncrestConnectedState(CJ1939DeviceHandler& handler);
  int DoPeriodicProcessing(DWORD tick) override;
  void OnConfigurationChange(unsigned value);

 private:
  CKavrenFerncrestDeviceHandler& m_radio;
  CPolledTimer m_position;
};

// Asks the I/O manager for the connected devices and sends the machine record with them: 2 once it
// is out, 1 when no answer came within 2000 ms.
class CKavrenFerncrestSendDeviceListState : public CConfiguringState {
 public:
  static constexpr DWORD kAnswerTimeoutMs = 2000;
  explicit CKavrenFerncrestSendDeviceListState(CJ1939DeviceHandler& handler);
  int DoPeriodicProcessing(DWORD tick) override;
  void OnDeviceInfoResponse(const CResponse& response);
  bool IsDone() const { return m_bDone; }

 private:
  CKavrenFerncrestDeviceHandler& m_radio;
  CPolledTimer m_answer;
  std::shared_ptr<const CRequest> m_pRequest;
  bool m_bDone = false;
};
