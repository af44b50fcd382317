#pragma once
// The office link message catalogue: one class per message type over the CZOLKMessage frame.
// Classes the machine receives parse their payload from a received record; classes it sends
// write it from their values. The transfer messages travel both ways and have both.

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvor/office/ZOLKMessage.h"

class CMachinePosition;

namespace zolk {

// Message type ids.
enum EMessageType : uint16_t {
  eRestartRequest = 1000,
  eRestartResponse = 1001,
  eFileStatus = 1004,
  eFileRequest = 1005,
  eFileRename = 1006,
  eFileDelete = 1007,
  eFilePortion = 1014,
  eFileStartRequest = 1015,
  eFileSentRequest = 1016,
  eFileStartResponse = 1018,
  eFileSentResponse = 1019,
  ePingMachine = 1022,
  ePingMachineResponse = 1023,
  eDirectoryAction = 1024,
  ePositionRequest = 8501,
  ePositionReport = 8502,
  eOperMessage = 8508,
  eOperMessageResponse = 8509,
  eMessageAck = 8601,
};

// The longest text of any field.
constexpr size_t kTextLimit = 508;

}  // namespace zolk

// The machine's newest position fix as several messages carry it. Flags 0 and nothing else when
// the machine has no position.
struct SZOLKPositionBlock {
  uint8_t m_flags = 0;
  uint32_t m_time = 0;
  uint8_t m_status = 5;
  int32_t m_northing = 0;
  int32_t m_easting = 0;
  int32_t m_elevation = 0;
  uint8_t m_heading = 0;
  uint8_t m_fixedByte = 0;
  uint8_t m_controlState = 0;
  // Carried by the 8502 report only.
  uint16_t m_speed = 0;
  uint8_t m_pitch = 0;
  uint8_t m_receiverByte = 0;

  void Write(CZOLKMessage& message) const;
  bool HasPosition() const { return m_northing != 0 || m_easting != 0 || m_elevation != 0; }
};

// What the position block is filled from.
struct SZOLKPositionFacts {
  const CMachinePosition* m_pPosition = nullptr;  // newest of any age, null when none
  uint32_t m_now = 0;                             // current tick count
  bool m_bAutoControl = false;                    // automatic control engaged
  int m_receiverByte = 255;                       // of the focused receiver, 255 unknown
};

SZOLKPositionBlock MakePositionBlock(const SZOLKPositionFacts& facts, uint8_t flags);
constexpr uint8_t kZOLKBlockAllFields = 0x37;
constexpr uint8_t kZOLKBlockNoHeading = 0x57;

// 1000, machine request: the program's root folder.
class CZOLKRestartRequest : public CZOLKMessage {
 public:
  CZOLKRestartRequest(uint32_t address, uint16_t port, uint16_t notifyPeriod, uint32_t retryIntervalMs,
                      const std::string& rootFolder);
};

// 1022, office request.
class CZOLKPingMachine : public CZOLKMessage {
 public:
  explicit CZOLKPingMachine(const MacReceivedPacket& record);
  uint8_t m_format = 0;
  uint8_t m_flags = 0;
  uint8_t m_flag = 1;  // bit 0 of the flags byte; 1 when none was read
};

struct SZOLKPingFacts {
  long m_controlBoxType = 0;
  std::string m_serial;  // empty: "NoSerial"
  std::string m_machineName;
  uint8_t m_machineTypeCode = 0;
  uint8_t m_unitClass = 3;
};

// 1023, machine response.
class CZOLKPingMachineResponse : public CZOLKMessage {
 public:
  static constexpr const char* kBuildNumber = "44572";
  CZOLKPingMachineResponse(const CZOLKPingMachine& ping, const SZOLKPingFacts& facts);
};

// 8501, office request.
class CZOLKPositionRequest : public CZOLKMessage {
 public:
  CZOLKPositionRequest() = default;
  explicit CZOLKPositionRequest(const MacReceivedPacket& record);
  uint32_t m_reserved = 0;
  uint16_t m_reportFlags = 0;  // bit 0 on, bit 2 distance mode, bit 13 echoed
  uint16_t m_reportInterval = 0;
  uint16_t m_reserved2 = 0;
  uint16_t m_reserved3 = 0;
  uint8_t m_reserved4 = 0;
};

// 8502 response and info, machine.
class CZOLKPositionReportInfo : public CZOLKMessage {
 public:
  CZOLKPositionReportInfo() = default;
  // The info to the stored request's sender.
  CZOLKPositionReportInfo(const CZOLKPositionRequest& request, const SZOLKPositionBlock& block, uint32_t now);
  SZOLKPositionBlock m_block;
  uint32_t m_time = 0;

 protected:
  void WriteReport(const CZOLKPositionRequest& request, uint32_t now);
};

class CZOLKPositionReportResponse : public CZOLKPositionReportInfo {
 public:
  CZOLKPositionReportResponse(const CZOLKPositionRequest& request, const SZOLKPositionBlock& block, uint32_t now);
};

// 8508, office request.
class CZOLKOperMessage : public CZOLKMessage {
 public:
  CZOLKOperMessage() = default;
  explicit CZOLKOperMessage(const MacReceivedPacket& record);
  uint32_t m_id = 0;
  uint8_t m_flags = 0;
  uint8_t m_firstOption = 0;
  uint8_t m_secondOption = 0;
  uint16_t m_number = 0;
  uint32_t m_extra = 0;
  uint16_t m_textNumber = 0;
  std::string m_title;  // UTF-8
  std::string m_text;
};

// 8601, machine response to 8508.
class CZOLKMessageAck : public CZOLKMessage {
 public:
  CZOLKMessageAck(const CZOLKOperMessage& message, const SZOLKPositionBlock& block, uint32_t now);
};

// 8509, machine message: the operator's answer.
class CZOLKOperMessageResponse : public CZOLKMessage {
 public:
  // Answer codes of the pressed button (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
  static uint8_t AnswerCode(long button);
  CZOLKOperMessageResponse(const CZOLKOperMessage& message, long button, uint16_t notifyPeriod,
                           uint32_t retryIntervalMs, const SZOLKPositionBlock& block, uint32_t now);
};

// 1004: the status of a file or folder request.
struct SZOLKFileStatusDetails {
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  uint32_t m_transferValue = 0;
  bool m_bIsResponse = false;
  uint8_t m_compressed = 0;
  uint32_t m_fileSize = 0;
  uint8_t m_answeredType = 0;
  uint8_t m_answeredSequence = 0;
  std::string m_name;
  uint8_t m_status = 0;
  uint8_t m_usage = 11;
  std::string m_secondName;
  uint8_t m_reservedByte = 255;
  uint32_t m_reservedWord = 0;
};

class CZOLKFileStatusMessage : public CZOLKMessage {
 public:
  CZOLKFileStatusMessage(const SZOLKFileStatusDetails& details, uint16_t notifyPeriod, uint32_t retryIntervalMs);
};

class CZOLKFileStatusResponse : public CZOLKMessage {
 public:
  explicit CZOLKFileStatusResponse(const SZOLKFileStatusDetails& details);
};

void WriteFileStatus(CZOLKMessage& message, const SZOLKFileStatusDetails& details);

// 1005, office message (also built locally for the file list step).
class CZOLKFileRequest : public CZOLKMessage {
 public:
  explicit CZOLKFileRequest(const MacReceivedPacket& record);
  CZOLKFileRequest(uint32_t address, uint16_t port, const std::string& name, uint8_t usage);
  std::string m_name;
  uint8_t m_usage = 0;
};

// 1006, office message.
class CZOLKFileRename : public CZOLKMessage {
 public:
  explicit CZOLKFileRename(const MacReceivedPacket& record);
  std::string m_oldName;
  std::string m_newName;
};

// 1007, office message.
class CZOLKFileDelete : public CZOLKMessage {
 public:
  explicit CZOLKFileDelete(const MacReceivedPacket& record);
  std::string m_name;
};

// 1024, office message.
class CZOLKDirectoryAction : public CZOLKMessage {
 public:
  explicit CZOLKDirectoryAction(const MacReceivedPacket& record);
  uint8_t m_action = 0;  // 0 create, 1 rename, 2 remove
  std::string m_folder;
  std::string m_newFolder;
};

// 1014, info of the file sender.
class CZOLKFileInfo : public CZOLKMessage {
 public:
  static constexpr uint8_t kHasName = 0x01, kHasSize = 0x02, kHasUsage = 0x04, kHasCrc = 0x08, kHasOffset = 0x10,
                           kHasLength = 0x20, kCompressed = 0x40, kHasExtension = 0x80;
  CZOLKFileInfo() = default;
  explicit CZOLKFileInfo(const MacReceivedPacket& record);
  // Writes the fields the flags name, then the data.
  void Build(uint32_t address, uint16_t port);
  uint8_t m_flags = 0;
  uint8_t m_extensionFlags = 0;
  uint16_t m_transferCode = 0;
  uint32_t m_offset = 0;
  std::string m_name;
  uint32_t m_fileSize = 0;
  uint8_t m_usage = 0;
  uint32_t m_crc = 0;
  std::vector<uint8_t> m_data;
};

// 1015, request of the file sender.
class CZOLKRelFileStartRequest : public CZOLKMessage {
 public:
  CZOLKRelFileStartRequest() = default;
  explicit CZOLKRelFileStartRequest(const MacReceivedPacket& record);
  void Build(uint32_t address, uint16_t port);
  uint8_t m_flags = 3;
  uint8_t m_second = 0;
  uint16_t m_transferCode = 0;
  std::string m_name;
  uint32_t m_bytesToSend = 0;
  uint32_t m_uncompressedSize = 0;
};

// 1018, response of the file receiver.
class CZOLKRelFileStartResponse : public CZOLKMessage {
 public:
  explicit CZOLKRelFileStartResponse(const MacReceivedPacket& record);
  CZOLKRelFileStartResponse(const MacReceivedPacket& request, uint8_t result, uint16_t transferCode);
  uint8_t m_result = 0;  // 0 accepted, 1 no card or no room, 2 refused
  uint16_t m_transferCode = 0;
};

// 1016, request of the file sender: 11 bytes, declared with 100 zero bytes more.
class CZOLKRelFileSentRequest : public CZOLKMessage {
 public:
  explicit CZOLKRelFileSentRequest(const MacReceivedPacket& record);
  CZOLKRelFileSentRequest(uint32_t address, uint16_t port, uint8_t state, uint32_t bytesSent, uint16_t transferCode);
  uint8_t m_state = 0;  // 0 more to come, 2 everything sent, 0x10 abandon
  uint32_t m_bytesSent = 0;
  uint16_t m_transferCode = 0;
  uint32_t m_reserved = 0;
};

// 1019, response (or info, or message) of the file receiver.
class CZOLKRelFileSentResponse : public CZOLKMessage {
 public:
  static constexpr size_t kMaxRanges = 62;
  struct SRange {
    uint32_t m_offset;
    uint32_t m_length;
    bool operator==(const SRange&) const = default;
  };
  explicit CZOLKRelFileSentResponse(const MacReceivedPacket& record);
  CZOLKRelFileSentResponse() = default;
  // Writes flags, code, bytes received (bytes sent minus the missing total) and the first 62
  // missing ranges; a missing range clears flag bit 1.
  void Build(uint8_t flags, uint32_t bytesSent, const std::vector<SRange>& missing);
  uint8_t m_flags = 0;
  uint16_t m_transferCode = 0;
  uint32_t m_bytesReceived = 0;
  uint32_t m_count = 0;
  std::vector<SRange> m_ranges;
};
