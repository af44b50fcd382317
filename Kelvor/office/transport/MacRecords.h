#pragma once
// The office link transport's plain records (Mac.h holds its functions and how it works): the
// packet categories and limits, the error codes, what a send takes and a delivery carries, the
// service and start-up parameters, the statistics counters and the packet log's filters and
// status, with the callback types that go with them.

#include <cstdint>

// ---- Categories and limits ----------------------------------------------------------------------

constexpr uint32_t kMacRequest = 0;
constexpr uint32_t kMacResponse = 1;
constexpr uint32_t kMacMessage = 2;
constexpr uint32_t kMacAcknowledgement = 3;
constexpr uint32_t kMacInfo = 4;

constexpr int kMacHeaderBytes = 4;
constexpr int kMacMaxPayload = 512;
constexpr int kMacMaxDatagram = kMacHeaderBytes + kMacMaxPayload;
// The retransmission mark a repeated request is delivered with.
constexpr uint8_t kMacRepeatedMark = 255;
// A port of 0xFFFF in MacServiceParams opens no socket.
constexpr uint16_t kMacNoSocket = 0xFFFF;

// ---- Error codes ----------------------------------------------------------------------------------

enum EMacResult : int {
  eMacNullArgument = -100,
  eMacNotInitialised = -101,
  eMacDuplicateIdentifier = -102,
  eMacOutOfMemory = -103,
  eMacNothingRead = -104,
  eMacUnknownHandle = -105,
  eMacNoMatch = -106,
  eMacOverCeiling = -107,
  eMacBadVersion = -108,
  eMacNoSequenceNumber = -109,
  eMacShortDatagram = -110,
  eMacUnknownType = -112,
  eMacUnsupportedConfig = -114,
  eMacUnknownManagementRequest = -115,
  eMacNoMutex = -117,
  eMacSocketNotOpened = -118,
  eMacNoDefaultSocketForSend = -123,
  eMacNoDefaultSocketForAnswer = -124,
  eMacDuplicate = -128,
  eMacWrongSource = -131,
  eMacNoPacketType = -132,
  eMacLookupNoSocket = -133,
  eMacLookupNoService = -134,
  eMacLookupShortPayload = -135,
  eMacNotInFlight = -136,
  eMacNoAnswerType = -140,
  eMacRepeated = -141,
  // Socket layer.
  eMacThreadNotCreated = -1000,
  eMacSocketNotCreated = -1004,
  eMacBindFailed = -1005,
  eMacNonBlockingFailed = -1006,
  eMacDatagramTooLong = -1007,
  eMacSendFailed = -1008,
  eMacShortSend = -1009,
  eMacWaitFailed = -1010,
  eMacBroadcastRefused = -1013,
  eMacPortNotReadable = -1014,
  eMacReceiveBufferRefused = -1015,
  eMacSendBufferRefused = -1016,
  eMacErrorLogNotOpened = -1018,
};

// ---- Records ------------------------------------------------------------------------------------

struct MacService;  // a registered service; the handle

// What a send takes and a delivery carries. Requests and messages use the notify period and the
// retry interval; responses and infos the two answer fields (responses only).
struct MacPacketDescriptor {
  uint8_t m_reserved = 0;
  uint8_t m_version = 1;   // must be 1
  uint16_t m_port = 0;     // the peer's
  uint16_t m_code = 0;     // message code
  uint32_t m_address = 0;  // the peer's IPv4 address, host byte order
  uint16_t m_notifyPeriod = 0;
  uint16_t m_payloadLength = 0;
  uint32_t m_retryIntervalMs = 0;
  uint8_t m_answeredType = 0;      // packet type of the request answered
  uint8_t m_answeredSequence = 0;  // its sequence number
  const uint8_t* m_pPayload = nullptr;
};

struct MacReceivedPacket {
  uint32_t m_category = 0;
  uint8_t m_sequence = 0;
  uint8_t m_mark = 0;  // 255: a request delivered again
  uint8_t m_type = 0;
  uint32_t m_userContext = 0;
  MacService* m_pService = nullptr;
  MacPacketDescriptor m_descriptor;
};

struct MacPendingNotice {
  uint32_t m_kind = 0;    // kMacRequest or kMacMessage
  uint8_t m_attempt = 0;  // transmissions so far, counting the one about to be made
  uint8_t m_sequence = 0;
  MacService* m_pService = nullptr;
  uint32_t m_userValue = 0;
  MacPacketDescriptor m_descriptor;  // payload: the pending entry's own copy
};

// The result of a receive callback is ignored. A pending callback returns 0 or more to keep the
// entry and re-send it, a negative value to give it up.
using MacReceiveCallback = int (*)(const MacReceivedPacket* packet);
using MacPendingCallback = int (*)(MacPendingNotice* notice);

struct MacServiceParams {
  uint8_t m_filterSize = 0;          // duplicate-filter entries
  uint8_t m_destinationSize = 0;     // destination-table entries
  uint16_t m_port = 0;               // kMacNoSocket: no socket; 0: the system chooses
  uint16_t m_receiveBufferSize = 0;  // 0: system default
  uint16_t m_sendBufferSize = 0;
  uint32_t m_identifier = 0;  // non-zero identifiers are unique
  uint32_t m_ceiling = 0;     // bytes; 0: none
  MacReceiveCallback m_pfnReceive = nullptr;
  uint32_t m_userContext = 0;
};

struct MacErrorLogParams {
  const char* m_pszFileName = nullptr;  // null: "terr%08X.log" with the process id; "": no log
  uint16_t m_slots = 0;                 // 0: 50
};

struct MacInitConfig {
  uint8_t m_major = 3;
  uint8_t m_minor = 1;
  uint32_t m_memoryBudget = 0;   // bytes; 0 unlimited
  uint8_t m_eventFlags[3] = {};  // [0]: report error events
  const MacErrorLogParams* m_pErrorLog = nullptr;
  uint32_t m_tickPeriodMs = 0;  // 0: 50
  // Set by tests and benchmarks that run the receive passes themselves (MacReceivePass): then
  // no receive thread is started.
  bool m_bNoReceiveThread = false;
  uint32_t m_threadId = 0;  // out
  MacServiceParams m_management;
  MacService* m_pManagement = nullptr;  // out
  // Folder of the packet log (fixed name "tpkt%08X.log"); empty: the working folder.
  const char* m_pszLogFolder = nullptr;
};

struct MacStatistics {
  uint32_t m_counters[30];
};

// The counters, numbered as in the status reply (index = number - 1).
enum EMacCounter : int {
  eRequestsSent,
  eResponsesSent,
  eMessagesSent,
  eAcksSent,
  eInfosSent,
  eRequestResends,
  eMessageResends,
  eRequestsReceived,
  eResponsesReceived,
  eMessagesReceived,
  eAcksReceived,
  eInfosReceived,
  eUnmatchedResponses,
  eUnmatchedAcks,
  eRequestSendFailures,
  eResponseSendFailures,
  eMessageSendFailures,
  eAckSendFailures,
  eInfoSendFailures,
  eMessagesGivenUp,
  eRequestsGivenUp,
  ePacketsRejected,
  eRequestsPending,
  eMessagesPending,
  eMostRequestsPending,
  eMostMessagesPending,
  eRequestResendFailures,
  eMessageResendFailures,
  eDuplicateRequests,
  eDuplicateMessages,
};

// ---- Packet log ----------------------------------------------------------------------------------

struct MacLogFilter {
  uint8_t m_directions = 0;  // bit 0 received, bit 1 sent
  uint8_t m_match = 0;       // bit 0 compare the source, bit 1 the destination
  uint32_t m_address = 0;
  uint32_t m_mask = 0;
  uint16_t m_port = 0;  // 0 any
};

// Per-packet formatter hook of the %u directive: writes at most `capacity` characters.
using MacPacketFormatter = void (*)(const uint8_t* datagram, int length, char* out, int capacity);

constexpr int kMacMaxLogFilters = 20;

struct MacPacketLogStatus {
  char m_szFileName[260] = {};
  char m_szFormat[128] = {};
  uint32_t m_sizeLimit = 0;
  uint32_t m_durationLimit = 0;
  uint32_t m_bytesWritten = 0;
  int m_includeCount = 0;
  MacLogFilter m_include[kMacMaxLogFilters];
  int m_excludeCount = 0;
  MacLogFilter m_exclude[kMacMaxLogFilters];
  bool m_bRunning = false;
  bool m_bFileOpen = false;
  uint32_t m_lastLineTime = 0;
  uint32_t m_linesWritten[2] = {};  // received, sent
  uint32_t m_filtered[2] = {};
  uint32_t m_writeErrors[2] = {};
};

// Largest packet log the library writes, whatever limit was asked (0 asks for none).
constexpr uint32_t kMacPacketLogMaxBytes = 16u * 1024u * 1024u;
