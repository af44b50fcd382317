#pragma once
// The internals the transport's own files share: services, sockets, tables, pending entries and
// the one library state. Only the transport's .cpp files (and its tests, fuzz targets and
// benchmarks) include this; it builds on the plain records alone (MacRecords.h).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/office/transport/MacRecords.h"
#include "host/comm/Socket.h"

namespace mac_detail {

enum EAddressClass : int { eNoAddress = -1, eUnicast = 0, eBroadcast = 1, eMulticast = 2 };

struct SSocket {
  int m_kind = 0;  // 0 unicast
  uint16_t m_port = 0;
  uint16_t m_requestedPort = 0;
  uint32_t m_group = 0;
  uint16_t m_receiveBuffer = 0;
  uint16_t m_sendBuffer = 0;
  SOCKET m_socket = INVALID_SOCKET;
};

struct SFilterEntry {
  bool m_bUsed = false;
  uint8_t m_sequence = 0;
  uint8_t m_mark = 0;
  uint16_t m_port = 0;
  SOCKET m_socket = INVALID_SOCKET;
  uint32_t m_category = 0;
  uint32_t m_tick = 0;
  uint32_t m_address = 0;
};

struct SDestination {
  bool m_bUsed = false;
  uint8_t m_next = 0;
  uint64_t m_inFlight = 0;
  uint64_t m_recent = 0;
  uint64_t m_older = 0;
  uint16_t m_port = 0;
  uint32_t m_kind = 0;
  int m_class = 0;
  uint32_t m_address = 0;
};

struct SPending {
  uint32_t m_kind = 0;
  MacPacketDescriptor m_descriptor;
  int m_destination = -1;
  uint8_t m_sequence = 0;
  uint32_t m_counter = 0;
  uint8_t m_typeSent = 0;
  uint32_t m_countdown = 0;
  uint32_t m_userValue = 0;
  MacPendingCallback m_pfnNotify = nullptr;
  bool m_bOversize = false;  // payload over 512 bytes: not copied, every transmission fails
  uint32_t m_cost = 0;       // budget bytes held
  uint8_t m_packet[kMacMaxDatagram] = {};
};

struct SLastRequest {
  uint8_t m_version = 0;
  uint16_t m_port = 0;
  uint16_t m_code = 0;
  uint32_t m_address = 0;
  uint8_t m_sequence = 0;
  uint8_t m_mark = 0;
  uint8_t m_type = 0;
  bool m_bValid = false;
};

}  // namespace mac_detail

struct MacService {
  uint32_t m_identifier = 0;
  uint8_t m_infoSequence = 0;
  uint32_t m_ceiling = 0;
  uint32_t m_inUse = 0;
  mac_detail::SLastRequest m_lastRequest;
  int m_defaultSocket = -1;  // index into m_sockets
  MacReceiveCallback m_pfnReceive = nullptr;
  uint32_t m_userContext = 0;
  std::vector<mac_detail::SPending*> m_pending;
  std::vector<mac_detail::SSocket> m_sockets;
  std::vector<mac_detail::SFilterEntry> m_filter;
  std::vector<mac_detail::SDestination> m_destinations;
};

namespace mac_detail {

struct SLibrary {
  bool m_bInitialised = false;
  bool m_bUsable = false;
  bool m_bStatisticsEnabled = false;
  std::recursive_mutex m_api;
  std::recursive_mutex m_callback;
  std::mutex m_send;
  uint8_t m_eventFlag = 0;
  uint32_t m_budget = 0;
  uint32_t m_budgetUsed = 0;
  std::vector<MacService*> m_services;
  MacStatistics m_statistics = {};
  uint32_t m_tickPeriod = 50;
  std::thread m_thread;
  std::atomic<bool> m_bRunning{false};
  uint32_t m_lastTimer = 0;
  uint32_t m_ageingAccumulator = 0;
  uint8_t m_receiveBuffer[kMacMaxDatagram] = {};
  uint8_t m_sendBuffer[kMacMaxDatagram] = {};
  std::vector<SPending*> m_pool;  // freed pending entries, kept for reuse
  MacService* m_pManagement = nullptr;
  std::string m_logFolder;
  // Tests: that many of the next datagram sends fail as if the system refused them.
  int m_nFailNextSends = 0;
};

SLibrary& Library();
void Count(int counter, uint32_t amount = 1);

// The packet-log line of one datagram in the given format.
std::string ExpandLogLine(const std::string& format, bool sent, uint32_t srcAddr, uint16_t srcPort, uint32_t dstAddr,
                          uint16_t dstPort, const uint8_t* datagram, int length, MacPacketFormatter hook);

// Packet log (MacLog.cpp): every datagram sent (after the send) and received (before dispatch).
void LogPacket(bool sent, uint32_t sourceAddress, uint16_t sourcePort, uint32_t destinationAddress,
               uint16_t destinationPort, const uint8_t* header, int headerLength, const uint8_t* payload,
               int payloadLength);
void PacketLogHousekeeping();
void ResetPacketLogState();
int OpenErrorLog(const MacErrorLogParams* params);
void CloseErrorLog();

// Management service (MacManagement.cpp): the receive callback of service 1.
int ManagementCallback(const MacReceivedPacket* packet);

// Fuzz targets and benchmarks: handles the bytes as if the service's default socket had read
// them from the sender (dispatch and delivery as in a receive pass). 1 when delivered.
int InjectDatagram(MacService* service, const uint8_t* data, int length, uint32_t address, uint16_t port);

// Packet types and categories.
uint32_t CategoryOfType(uint8_t type);  // 0..4, or 5 for the rejected types
const char* CategoryName(uint8_t type);
const char* AddressingName(uint8_t type);

}  // namespace mac_detail
