// The transport's protocol and socket layers: services, sockets, sends, the pending list and its
// timer, the duplicate filter, sequence numbers and the dispatch of received datagrams.

#include "Kelvor/office/transport/Mac.h"

#include <algorithm>
#include <cstring>

#include "Kelvor/office/transport/MacDetail.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Wait.h"

using namespace mac_detail;

namespace mac_detail {

SLibrary& Library() {
  static SLibrary library;
  return library;
}

void Count(int counter, uint32_t amount) {
  SLibrary& lib = Library();
  if (lib.m_bStatisticsEnabled) lib.m_statistics.m_counters[counter] += amount;
}

uint32_t CategoryOfType(uint8_t type) {
  // Type -> category, in packet-type order 0..15.
  static constexpr uint8_t kCategories[16] = {kMacInfo,
                                              kMacRequest,
                                              kMacMessage,
                                              kMacRequest,
                                              kMacRequest,
                                              kMacMessage,
                                              kMacMessage,
                                              5,
                                              5,
                                              kMacAcknowledgement,
                                              kMacAcknowledgement,
                                              kMacResponse,
                                              kMacResponse,
                                              kMacAcknowledgement,
                                              kMacResponse,
                                              5};
  return kCategories[type & 0x0F];
}

const char* CategoryName(uint8_t type) {
  static constexpr const char* kNames[] = {"REQ", "RSP", "MSG", "ACK", "INF", "UNK"};
  return kNames[CategoryOfType(type)];
}

const char* AddressingName(uint8_t type) {
  static constexpr const char* kNames[16] = {"UNI", "UNI", "UNI", "MCS", "BCS", "MCS", "BCS", "UNK",
                                             "UNK", "BCS", "MCS", "BCS", "MCS", "UNI", "UNI", "UNK"};
  return kNames[type & 0x0F];
}

}  // namespace mac_detail

namespace {

constexpr uint32_t kDuplicateWindowMs = 60000;
constexpr uint32_t kAgeingPeriodMs = 30000;
constexpr uint32_t kServiceCost = 80;
constexpr uint32_t kFilterEntryCost = 20;
constexpr uint32_t kDestinationEntryCost = 40;
constexpr uint32_t kSocketEntryCost = 28;
constexpr uint32_t kPendingCost = 60;
constexpr size_t kMaxWatchedSockets = 64;

int AddressClass(uint32_t address) {
  if ((address >> 28) == 0xE) return eMulticast;
  if ((address & 0xFF) == 0xFF) return eBroadcast;
  if (address == 0) return eNoAddress;
  return eUnicast;
}

int PacketTypeFor(uint32_t kind, int addressClass) {
  if (addressClass == eNoAddress) return -1;
  static constexpr int kRequest[] = {1, 4, 3};
  static constexpr int kMessage[] = {2, 6, 5};
  if (kind == kMacRequest) return kRequest[addressClass];
  if (kind == kMacMessage) return kMessage[addressClass];
  return -1;
}

void WriteHeader(uint8_t* header, uint8_t type, uint8_t sequence, uint8_t mark, uint16_t code) {
  header[0] = static_cast<uint8_t>(0x10 | (type & 0x0F));
  header[1] = static_cast<uint8_t>(((sequence & 0x3F) << 2) | (mark & 0x03));
  header[2] = static_cast<uint8_t>(code >> 8);
  header[3] = static_cast<uint8_t>(code & 0xFF);
}

bool ServiceValid(const MacService* service) {
  const SLibrary& lib = Library();
  return service != nullptr && std::find(lib.m_services.begin(), lib.m_services.end(), service) != lib.m_services.end();
}

// Budget and ceiling: every block costs its size plus the 2-byte length prefix under a budget.
int Reserve(MacService* service, uint32_t bytes) {
  SLibrary& lib = Library();
  if (service != nullptr && service->m_ceiling != 0 && service->m_inUse + bytes > service->m_ceiling) {
    MacReportEvent(4131, bytes, service->m_inUse, service->m_ceiling);
    return eMacOverCeiling;
  }
  if (lib.m_budget != 0) {
    if (lib.m_budgetUsed + bytes + 2 > lib.m_budget) {
      MacReportEvent(4099, bytes, lib.m_budgetUsed, lib.m_budget);
      return eMacOutOfMemory;
    }
    lib.m_budgetUsed += bytes + 2;
  }
  if (service != nullptr) service->m_inUse += bytes;
  return 0;
}

void Release(MacService* service, uint32_t bytes) {
  SLibrary& lib = Library();
  if (lib.m_budget != 0) lib.m_budgetUsed -= std::min(lib.m_budgetUsed, bytes + 2);
  if (service != nullptr) service->m_inUse -= std::min(service->m_inUse, bytes);
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  return to;
}

// The socket layer's one send: header and payload as one datagram, through the one send buffer.
int SendDatagram(const SSocket& socket, const uint8_t* header, const uint8_t* payload, int payloadLength,
                 uint32_t address, uint16_t port) {
  SLibrary& lib = Library();
  const int total = kMacHeaderBytes + payloadLength;
  {
    std::lock_guard<std::mutex> lock(lib.m_send);
    if (payloadLength < 0 || total > kMacMaxDatagram) {
      MacReportEvent(8204, static_cast<uint32_t>(total), 0, 0);
      return eMacDatagramTooLong;
    }
    if (lib.m_nFailNextSends > 0) {
      --lib.m_nFailNextSends;
      MacReportEvent(8205, 0, 0, 0);
      return eMacSendFailed;
    }
    std::memcpy(lib.m_sendBuffer, header, kMacHeaderBytes);
    if (payloadLength > 0) std::memcpy(lib.m_sendBuffer + kMacHeaderBytes, payload, payloadLength);
    const sockaddr_in to = MakeAddress(address, port);
    const int sent = ws::sendto(socket.m_socket, reinterpret_cast<const char*>(lib.m_sendBuffer), total, 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    if (sent == SOCKET_ERROR) {
      MacReportEvent(8205, static_cast<uint32_t>(WSAGetLastError()), 0, 0);
      return eMacSendFailed;
    }
    if (sent != total) {
      MacReportEvent(8206, static_cast<uint32_t>(sent), static_cast<uint32_t>(total), 0);
      return eMacShortSend;
    }
  }
  LogPacket(true, 0, socket.m_port, address, port, header, kMacHeaderBytes, payload, payloadLength);
  return 0;
}

int OpenSocket(SSocket& entry) {
  const SOCKET s = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    MacReportEvent(8197, static_cast<uint32_t>(WSAGetLastError()), 0, 0);
    return eMacSocketNotCreated;
  }
  auto fail = [s](int code, uint16_t event) {
    MacReportEvent(event, static_cast<uint32_t>(WSAGetLastError()), 0, 0);
    closesocket(s);
    return code;
  };
  const sockaddr_in local = MakeAddress(INADDR_ANY, entry.m_requestedPort);
  if (ws::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR)
    return fail(eMacBindFailed, 8198);
  sockaddr_in bound{};
  int boundLength = sizeof(bound);
  if (ws::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLength) == SOCKET_ERROR)
    return fail(eMacPortNotReadable, 8199);
  entry.m_port = ntohs(bound.sin_port);
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) return fail(eMacNonBlockingFailed, 8200);
  const int sizes[2] = {entry.m_receiveBuffer, entry.m_sendBuffer};
  const int options[2] = {SO_RCVBUF, SO_SNDBUF};
  for (int i = 0; i < 2; ++i) {
    if (sizes[i] == 0) continue;
    if (ws::setsockopt(s, SOL_SOCKET, options[i], reinterpret_cast<const char*>(&sizes[i]), sizeof(int)) ==
        SOCKET_ERROR)
      return fail(i == 0 ? eMacReceiveBufferRefused : eMacSendBufferRefused, i == 0 ? 8201 : 8202);
  }
  const int allow = 1;
  if (ws::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allow), sizeof(allow)) == SOCKET_ERROR)
    return fail(eMacBroadcastRefused, 8203);
  entry.m_socket = s;
  return 0;
}

int OpenServiceSocket(MacService* service, const MacServiceParams& params) {
  SSocket entry;
  entry.m_requestedPort = params.m_port;
  entry.m_receiveBuffer = params.m_receiveBufferSize;
  entry.m_sendBuffer = params.m_sendBufferSize;
  const int opened = OpenSocket(entry);
  if (opened < 0) return opened;
  if (Reserve(service, kSocketEntryCost) < 0) {
    closesocket(entry.m_socket);
    MacReportEvent(4148, 0, 0, 0);
    return -120;
  }
  service->m_sockets.push_back(entry);
  if (service->m_defaultSocket < 0) service->m_defaultSocket = static_cast<int>(service->m_sockets.size()) - 1;
  return 0;
}

void FreePending(MacService* service, SPending* entry) {
  SLibrary& lib = Library();
  if (entry->m_destination >= 0 && entry->m_destination < static_cast<int>(service->m_destinations.size()))
    service->m_destinations[entry->m_destination].m_inFlight &= ~(uint64_t{1} << entry->m_sequence);
  Release(service, entry->m_cost);
  lib.m_pool.push_back(entry);
}

void LowerPending(uint32_t kind) {
  SLibrary& lib = Library();
  uint32_t& pending = lib.m_statistics.m_counters[kind == kMacRequest ? eRequestsPending : eMessagesPending];
  if (pending > 0) --pending;
}

// Takes a sequence number for the destination, or -109.
int TakeSequence(MacService* service, uint32_t kind, int addressClass, uint32_t address, uint16_t port,
                 int* destinationIndex) {
  std::vector<SDestination>& table = service->m_destinations;
  for (size_t i = 0; i < table.size(); ++i) {
    SDestination& d = table[i];
    if (!d.m_bUsed || d.m_kind != kind || d.m_class != addressClass) continue;
    if (addressClass == eUnicast && (d.m_address != address || d.m_port != port)) continue;
    for (int tries = 0; tries < 64; ++tries) {
      const uint8_t n = static_cast<uint8_t>((d.m_next + tries) % 64);
      const uint64_t bit = uint64_t{1} << n;
      if ((d.m_recent & bit) != 0 || (d.m_older & bit) != 0) continue;
      d.m_inFlight |= bit;
      d.m_recent |= bit;
      d.m_next = static_cast<uint8_t>((n + 1) % 64);
      *destinationIndex = static_cast<int>(i);
      return n;
    }
    MacReportEvent(4133, address, port, kind);
    return eMacNoSequenceNumber;
  }
  int slot = -1;
  for (size_t i = 0; i < table.size() && slot < 0; ++i)
    if (!table[i].m_bUsed) slot = static_cast<int>(i);
  for (size_t i = 0; i < table.size() && slot < 0; ++i)
    if (table[i].m_inFlight == 0 && table[i].m_recent == 0 && table[i].m_older == 0) slot = static_cast<int>(i);
  if (slot < 0) {
    MacReportEvent(4133, address, port, kind);
    return eMacNoSequenceNumber;
  }
  SDestination& d = table[slot];
  d = SDestination{};
  d.m_bUsed = true;
  d.m_kind = kind;
  d.m_class = addressClass;
  d.m_address = addressClass == eUnicast ? address : 0;
  d.m_port = addressClass == eUnicast ? port : 0;
  d.m_inFlight = 1;
  d.m_recent = 1;
  d.m_next = 1;
  *destinationIndex = slot;
  return 0;
}

int SendPending(MacService* service, uint32_t kind, const MacPacketDescriptor* descriptor, MacPendingCallback notify,
                uint32_t userValue, uint8_t* sequence) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  if (!lib.m_bUsable) {
    MacReportEvent(4108, 0, 0, 0);
    return eMacNotInitialised;
  }
  if (!ServiceValid(service)) {
    MacReportEvent(4110, 0, 0, 0);
    return service == nullptr ? eMacNullArgument : eMacUnknownHandle;
  }
  if (service->m_defaultSocket < 0) {
    MacReportEvent(4153, service->m_identifier, 0, 0);
    return eMacNoDefaultSocketForSend;
  }
  if (descriptor == nullptr || sequence == nullptr) {
    MacReportEvent(4109, 0, 0, 0);
    return eMacNullArgument;
  }
  if (descriptor->m_version != 1) return eMacBadVersion;
  const int addressClass = AddressClass(descriptor->m_address);
  const int type = PacketTypeFor(kind, addressClass);
  if (type < 0) return eMacNoPacketType;
  const bool oversize = descriptor->m_payloadLength > kMacMaxPayload;
  const uint32_t cost = kPendingCost + (oversize ? 0 : descriptor->m_payloadLength);
  const int reserved = Reserve(service, cost);
  if (reserved < 0) return reserved;
  int destination = -1;
  const int number = TakeSequence(service, kind, addressClass, descriptor->m_address, descriptor->m_port, &destination);
  if (number < 0) {
    Release(service, cost);
    return number;
  }
  SPending* entry = nullptr;
  if (!lib.m_pool.empty()) {
    entry = lib.m_pool.back();
    lib.m_pool.pop_back();
  } else {
    entry = new SPending;
  }
  entry->m_kind = kind;
  entry->m_descriptor = *descriptor;
  entry->m_destination = destination;
  entry->m_sequence = static_cast<uint8_t>(number);
  entry->m_counter = 0;
  entry->m_typeSent = static_cast<uint8_t>(type);
  entry->m_countdown = descriptor->m_retryIntervalMs;
  entry->m_userValue = userValue;
  entry->m_pfnNotify = notify;
  entry->m_bOversize = oversize;
  entry->m_cost = cost;
  WriteHeader(entry->m_packet, entry->m_typeSent, entry->m_sequence, 0, descriptor->m_code);
  if (oversize) {
    MacReportEvent(4135, descriptor->m_payloadLength, 0, 0);
  } else if (descriptor->m_payloadLength > 0 && descriptor->m_pPayload != nullptr) {
    std::memcpy(entry->m_packet + kMacHeaderBytes, descriptor->m_pPayload, descriptor->m_payloadLength);
  }
  entry->m_descriptor.m_pPayload = entry->m_packet + kMacHeaderBytes;
  service->m_pending.push_back(entry);
  *sequence = entry->m_sequence;

  const int payloadLength = oversize ? kMacMaxDatagram : descriptor->m_payloadLength;
  const int sent =
      SendDatagram(service->m_sockets[service->m_defaultSocket], entry->m_packet, entry->m_packet + kMacHeaderBytes,
                   payloadLength, descriptor->m_address, descriptor->m_port);
  const bool request = kind == kMacRequest;
  Count(sent == 0 ? (request ? eRequestsSent : eMessagesSent)
                  : (request ? eRequestSendFailures : eMessageSendFailures));
  uint32_t& pending = lib.m_statistics.m_counters[request ? eRequestsPending : eMessagesPending];
  uint32_t& most = lib.m_statistics.m_counters[request ? eMostRequestsPending : eMostMessagesPending];
  if (lib.m_bStatisticsEnabled) {
    ++pending;
    most = std::max(most, pending);
  }
  return 0;
}

int SendOnce(MacService* service, uint8_t type, uint8_t sequence, uint8_t mark, const MacPacketDescriptor& descriptor,
             bool info) {
  uint8_t header[kMacHeaderBytes];
  WriteHeader(header, type, sequence, mark, descriptor.m_code);
  const int sent = SendDatagram(service->m_sockets[service->m_defaultSocket], header, descriptor.m_pPayload,
                                descriptor.m_payloadLength, descriptor.m_address, descriptor.m_port);
  Count(sent == 0 ? (info ? eInfosSent : eResponsesSent) : (info ? eInfoSendFailures : eResponseSendFailures));
  if (sent != 0) MacReportEvent(info ? 4137 : 4138, static_cast<uint32_t>(-sent), 0, 0);
  return sent;
}

int CheckAnswerService(MacService* service, bool info) {
  SLibrary& lib = Library();
  if (!lib.m_bUsable) return eMacNotInitialised;
  if (service == nullptr) {
    MacReportEvent(4140, 0, 0, 0);
    return eMacNullArgument;
  }
  if (!ServiceValid(service)) {
    MacReportEvent(info ? 4141 : 4142, 0, 0, 0);
    return eMacUnknownHandle;
  }
  if (service->m_defaultSocket < 0) {
    MacReportEvent(4152, service->m_identifier, 0, 0);
    return eMacNoDefaultSocketForAnswer;
  }
  return 0;
}

// ---- Receiving ------------------------------------------------------------------------------------

enum class EFiltered { eNew, eRepeated, eDuplicate };

// The duplicate filter; `saved` and `savedIndex` let the caller undo what it did.
EFiltered RunDuplicateFilter(MacService* service, uint32_t address, uint16_t port, SOCKET socket, uint8_t sequence,
                             uint8_t mark, uint32_t category, SFilterEntry* saved, int* savedIndex) {
  const uint32_t now = GetCurrentTickCount();
  std::vector<SFilterEntry>& table = service->m_filter;
  *savedIndex = -1;
  if (table.empty()) return EFiltered::eNew;
  for (size_t i = 0; i < table.size(); ++i) {
    SFilterEntry& e = table[i];
    if (!e.m_bUsed || e.m_address != address || e.m_port != port || e.m_socket != socket || e.m_sequence != sequence ||
        e.m_category != category)
      continue;
    *saved = e;
    *savedIndex = static_cast<int>(i);
    const bool recent = now - e.m_tick <= kDuplicateWindowMs;
    if (e.m_mark == mark) {
      if (!recent) {
        e.m_tick = now;
        return EFiltered::eNew;
      }
      return EFiltered::eDuplicate;
    }
    e.m_mark = mark;
    e.m_tick = now;
    return recent ? EFiltered::eRepeated : EFiltered::eNew;
  }
  size_t slot = table.size();
  for (size_t i = 0; i < table.size() && slot == table.size(); ++i)
    if (!table[i].m_bUsed) slot = i;
  if (slot == table.size()) {
    slot = 0;
    for (size_t i = 1; i < table.size(); ++i)
      if (now - table[i].m_tick > now - table[slot].m_tick) slot = i;
  }
  *saved = table[slot];
  *savedIndex = static_cast<int>(slot);
  table[slot] = SFilterEntry{true, sequence, mark, port, socket, category, now, address};
  return EFiltered::eNew;
}

// Dispatches the datagram in the receive buffer. 1 when it is to be delivered (packet filled).
int Dispatch(MacService* service, const SSocket& socket, int length, uint32_t address, uint16_t port,
             MacReceivedPacket* packet) {
  SLibrary& lib = Library();
  const uint8_t* data = lib.m_receiveBuffer;
  LogPacket(false, address, port, 0, socket.m_port, data, std::min(length, kMacHeaderBytes),
            length > kMacHeaderBytes ? data + kMacHeaderBytes : nullptr, std::max(0, length - kMacHeaderBytes));
  int rejected = 0;
  if (length <= 0)
    rejected = eMacShortDatagram;
  else if ((data[0] >> 4) != 1)
    rejected = eMacBadVersion;
  else if (length < kMacHeaderBytes)
    rejected = eMacShortDatagram;
  else if (CategoryOfType(data[0] & 0x0F) > kMacInfo)
    rejected = eMacUnknownType;
  if (rejected != 0) {
    Count(ePacketsRejected);
    return rejected;
  }
  const uint8_t type = data[0] & 0x0F;
  const uint8_t sequence = data[1] >> 2;
  const uint8_t mark = data[1] & 0x03;
  const uint16_t code = static_cast<uint16_t>((data[2] << 8) | data[3]);
  const uint32_t category = CategoryOfType(type);

  *packet = MacReceivedPacket{};
  packet->m_category = category;
  packet->m_sequence = sequence;
  packet->m_mark = mark;
  packet->m_type = type;
  packet->m_userContext = service->m_userContext;
  packet->m_pService = service;
  packet->m_descriptor.m_version = 1;
  packet->m_descriptor.m_port = port;
  packet->m_descriptor.m_code = code;
  packet->m_descriptor.m_address = address;
  packet->m_descriptor.m_payloadLength = static_cast<uint16_t>(length - kMacHeaderBytes);
  packet->m_descriptor.m_pPayload = data + kMacHeaderBytes;

  SFilterEntry saved;
  int savedIndex = -1;
  switch (category) {
    case kMacRequest: {
      const EFiltered f =
          RunDuplicateFilter(service, address, port, socket.m_socket, sequence, mark, category, &saved, &savedIndex);
      if (f == EFiltered::eDuplicate) {
        Count(eDuplicateRequests);
        return eMacDuplicate;
      }
      if (f == EFiltered::eRepeated) packet->m_mark = kMacRepeatedMark;
      service->m_lastRequest = SLastRequest{1, port, code, address, sequence, packet->m_mark, type, true};
      Count(eRequestsReceived);
      return 1;
    }
    case kMacMessage: {
      const EFiltered f =
          RunDuplicateFilter(service, address, port, socket.m_socket, sequence, mark, category, &saved, &savedIndex);
      if (f == EFiltered::eDuplicate) {
        Count(eDuplicateMessages);
        return eMacDuplicate;
      }
      Count(eMessagesReceived);
      uint8_t header[kMacHeaderBytes];
      WriteHeader(header, static_cast<uint8_t>(~type & 0x0F), sequence, mark, code);
      const int acked = SendDatagram(socket, header, nullptr, 0, address, port);
      if (acked != 0) {
        Count(eAckSendFailures);
        MacReportEvent(4125, static_cast<uint32_t>(-acked), address, port);
        // Unacknowledged, the message is not delivered; the filter forgets it too, so that the
        // sender's next copy counts as new and is delivered once it can be acknowledged.
        if (f == EFiltered::eNew && savedIndex >= 0) service->m_filter[savedIndex] = saved;
        return acked;
      }
      Count(eAcksSent);
      return f == EFiltered::eNew ? 1 : eMacRepeated;
    }
    case kMacResponse:
    case kMacAcknowledgement: {
      const bool response = category == kMacResponse;
      const bool unicastAnswer = type == 13 || type == 14;
      int miss = eMacNoMatch;
      for (size_t i = 0; i < service->m_pending.size(); ++i) {
        SPending* entry = service->m_pending[i];
        if (entry->m_sequence != sequence || static_cast<uint8_t>(~entry->m_typeSent & 0x0F) != type ||
            entry->m_kind != (response ? kMacRequest : kMacMessage))
          continue;
        if (unicastAnswer) {
          if (entry->m_descriptor.m_address != address || entry->m_descriptor.m_port != port) {
            miss = eMacWrongSource;
            continue;
          }
        } else {
          const SDestination& d = service->m_destinations[entry->m_destination];
          if ((d.m_inFlight & (uint64_t{1} << sequence)) == 0) {
            miss = eMacNotInFlight;
            continue;
          }
        }
        service->m_pending.erase(service->m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        FreePending(service, entry);
        Count(response ? eResponsesReceived : eAcksReceived);
        LowerPending(entry->m_kind);
        return 1;
      }
      Count(response ? eResponsesReceived : eAcksReceived);
      Count(response ? eUnmatchedResponses : eUnmatchedAcks);
      MacReportEvent(4122, address, port, code);
      return miss;
    }
    default: Count(eInfosReceived); return 1;
  }
}

void RunTimers(uint32_t elapsed) {
  SLibrary& lib = Library();
  for (MacService* service : lib.m_services) {
    for (size_t i = 0; i < service->m_pending.size();) {
      SPending* entry = service->m_pending[i];
      if (entry->m_countdown > elapsed) {
        entry->m_countdown -= elapsed;
        ++i;
        continue;
      }
      MacPendingNotice notice;
      notice.m_kind = entry->m_kind;
      notice.m_attempt = static_cast<uint8_t>(entry->m_counter + 1);
      notice.m_sequence = entry->m_sequence;
      notice.m_pService = service;
      notice.m_userValue = entry->m_userValue;
      notice.m_descriptor = entry->m_descriptor;
      const uint16_t period = entry->m_descriptor.m_notifyPeriod;
      bool givenUp = false;
      if (period == 0 || (entry->m_counter != 0 && entry->m_counter % period == 0)) {
        if (entry->m_pfnNotify == nullptr) {
          givenUp = true;
        } else {
          std::lock_guard<std::recursive_mutex> callback(lib.m_callback);
          givenUp = entry->m_pfnNotify(&notice) < 0;
        }
      }
      const bool request = entry->m_kind == kMacRequest;
      if (givenUp) {
        service->m_pending.erase(service->m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        Count(request ? eRequestsGivenUp : eMessagesGivenUp);
        LowerPending(entry->m_kind);
        FreePending(service, entry);
        continue;
      }
      WriteHeader(entry->m_packet, entry->m_typeSent, entry->m_sequence, static_cast<uint8_t>(notice.m_attempt % 3 + 1),
                  entry->m_descriptor.m_code);
      const int payloadLength = entry->m_bOversize ? kMacMaxDatagram : entry->m_descriptor.m_payloadLength;
      const int sent =
          SendDatagram(service->m_sockets[service->m_defaultSocket], entry->m_packet, entry->m_packet + kMacHeaderBytes,
                       payloadLength, entry->m_descriptor.m_address, entry->m_descriptor.m_port);
      if (sent == 0) {
        Count(request ? eRequestResends : eMessageResends);
      } else {
        Count(request ? eRequestResendFailures : eMessageResendFailures);
        MacReportEvent(4126, static_cast<uint32_t>(-sent), entry->m_sequence, entry->m_descriptor.m_code);
      }
      ++entry->m_counter;
      entry->m_countdown = entry->m_descriptor.m_retryIntervalMs;
      ++i;
    }
  }
}

void AgeDestinations() {
  for (MacService* service : Library().m_services)
    for (SDestination& d : service->m_destinations) {
      d.m_older = d.m_recent;
      d.m_recent = d.m_inFlight;
    }
}

void CloseSockets(MacService* service) {
  for (SSocket& s : service->m_sockets) {
    if (s.m_socket != INVALID_SOCKET) closesocket(s.m_socket);
    s.m_socket = INVALID_SOCKET;
    Release(service, kSocketEntryCost);
  }
  service->m_sockets.clear();
  service->m_defaultSocket = -1;
}

void ReceiveThread() {
  SLibrary& lib = Library();
  while (lib.m_bRunning.load()) MacReceivePass(lib.m_tickPeriod);
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------------------

int MacInitialise(MacInitConfig* config) {
  SLibrary& lib = Library();
  if (config == nullptr) return eMacNullArgument;
  if (lib.m_bInitialised) return 0;
  if (config->m_major != 3 || config->m_minor > 1) return eMacUnsupportedConfig;
  lib.m_eventFlag = config->m_eventFlags[0];
  const int errorLog = OpenErrorLog(config->m_pErrorLog);
  if (errorLog < 0) return errorLog;
  WSADATA data;
  if (WSAStartup(0x0101, &data) != 0) {
    CloseErrorLog();
    return -1002;
  }
  {
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    lib.m_statistics = MacStatistics{};
    lib.m_bStatisticsEnabled = true;
    lib.m_budget = config->m_memoryBudget;
    lib.m_budgetUsed = 0;
    lib.m_services.clear();
    lib.m_logFolder = config->m_pszLogFolder != nullptr ? config->m_pszLogFolder : "";
    lib.m_tickPeriod = config->m_tickPeriodMs != 0 ? config->m_tickPeriodMs : 50;
    lib.m_lastTimer = GetCurrentTickCount();
    lib.m_ageingAccumulator = 0;
    lib.m_bUsable = true;
    MacServiceParams management = config->m_management;
    management.m_identifier = 1;
    management.m_pfnReceive = &ManagementCallback;
    config->m_management = management;
    const int registered = MacRegisterService(&management, &config->m_pManagement);
    if (registered < 0) {
      MacReportEvent(4098, static_cast<uint32_t>(-registered), 0, 0);
      lib.m_bUsable = false;
      lib.m_bStatisticsEnabled = false;
      WSACleanup();
      CloseErrorLog();
      return registered;
    }
    lib.m_pManagement = config->m_pManagement;
    if (!config->m_bNoReceiveThread) {
      lib.m_bRunning = true;
      lib.m_thread = std::thread(&ReceiveThread);
      config->m_threadId = static_cast<uint32_t>(std::hash<std::thread::id>{}(lib.m_thread.get_id()));
    }
    lib.m_bInitialised = true;
  }
  return 0;
}

int MacShutdown() {
  SLibrary& lib = Library();
  // A library started again reports no earlier log's file, limits or counts.
  ResetPacketLogState();
  if (!lib.m_bInitialised) return 0;
  lib.m_bRunning = false;
  if (lib.m_thread.joinable()) lib.m_thread.join();
  {
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    while (!lib.m_services.empty()) MacUnregisterService(lib.m_services.back());
    lib.m_pManagement = nullptr;
    lib.m_bUsable = false;
    lib.m_eventFlag = 0;
    lib.m_statistics = MacStatistics{};
    lib.m_bStatisticsEnabled = false;
    for (SPending* entry : lib.m_pool) delete entry;
    lib.m_pool.clear();
    lib.m_bInitialised = false;
  }
  WSACleanup();
  CloseErrorLog();
  return 0;
}

int MacRegisterService(const MacServiceParams* params, MacService** handle) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  if (!lib.m_bUsable) {
    MacReportEvent(4102, 0, 0, 0);
    return eMacNotInitialised;
  }
  if (params == nullptr || handle == nullptr) {
    MacReportEvent(4103, 0, 0, 0);
    return eMacNullArgument;
  }
  if (params->m_identifier != 0)
    for (const MacService* s : lib.m_services)
      if (s->m_identifier == params->m_identifier) {
        MacReportEvent(4116, params->m_identifier, 0, 0);
        return eMacDuplicateIdentifier;
      }
  auto* service = new MacService;
  service->m_identifier = params->m_identifier;
  service->m_ceiling = params->m_ceiling;
  service->m_pfnReceive = params->m_pfnReceive;
  service->m_userContext = params->m_userContext;
  const uint32_t cost =
      kServiceCost + kFilterEntryCost * params->m_filterSize + kDestinationEntryCost * params->m_destinationSize;
  const int reserved = Reserve(service, cost);
  if (reserved < 0) {
    delete service;
    MacReportEvent(4117, cost, 0, 0);
    return reserved;
  }
  service->m_filter.resize(params->m_filterSize);
  service->m_destinations.resize(params->m_destinationSize);
  service->m_pending.reserve(64);
  lib.m_services.push_back(service);
  if (params->m_port != kMacNoSocket) {
    const int opened = OpenServiceSocket(service, *params);
    if (opened < 0) {
      MacReportEvent(4146, static_cast<uint32_t>(-opened), params->m_port, 0);
      MacUnregisterService(service);
      return eMacSocketNotOpened;
    }
  }
  *handle = service;
  return 0;
}

int MacUnregisterService(MacService* handle) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  if (!lib.m_bUsable) {
    MacReportEvent(4104, 0, 0, 0);
    return eMacNotInitialised;
  }
  if (!ServiceValid(handle)) {
    MacReportEvent(4119, 0, 0, 0);
    return eMacUnknownHandle;
  }
  CloseSockets(handle);
  for (SPending* entry : handle->m_pending) {
    LowerPending(entry->m_kind);
    FreePending(handle, entry);
  }
  handle->m_pending.clear();
  Release(handle, kServiceCost + kFilterEntryCost * static_cast<uint32_t>(handle->m_filter.size()) +
                      kDestinationEntryCost * static_cast<uint32_t>(handle->m_destinations.size()));
  lib.m_services.erase(std::find(lib.m_services.begin(), lib.m_services.end(), handle));
  if (lib.m_pManagement == handle) lib.m_pManagement = nullptr;
  delete handle;
  return 0;
}

int MacSendRequest(MacService* handle, const MacPacketDescriptor* descriptor, MacPendingCallback notify,
                   uint32_t userValue, uint8_t* sequence) {
  return SendPending(handle, kMacRequest, descriptor, notify, userValue, sequence);
}

int MacSendMessage(MacService* handle, const MacPacketDescriptor* descriptor, MacPendingCallback notify,
                   uint32_t userValue, uint8_t* sequence) {
  return SendPending(handle, kMacMessage, descriptor, notify, userValue, sequence);
}

int MacSendInfo(MacService* handle, const MacPacketDescriptor* descriptor) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  const int checked = CheckAnswerService(handle, true);
  if (checked < 0) return checked;
  if (descriptor == nullptr) return eMacNullArgument;
  if (descriptor->m_version != 1) return eMacBadVersion;
  handle->m_infoSequence = static_cast<uint8_t>((handle->m_infoSequence + 1) % 64);
  return SendOnce(handle, 0, handle->m_infoSequence, 0, *descriptor, true);
}

int MacSendResponse(MacService* handle, const MacPacketDescriptor* descriptor) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  const int checked = CheckAnswerService(handle, false);
  if (checked < 0) return checked;
  if (descriptor == nullptr) return eMacNullArgument;
  if (descriptor->m_version != 1) return eMacBadVersion;
  const uint8_t type = static_cast<uint8_t>(~descriptor->m_answeredType & 0x0F);
  if (type != 11 && type != 12 && type != 14) {
    MacReportEvent(4161, descriptor->m_answeredType, 0, 0);
    return eMacNoAnswerType;
  }
  return SendOnce(handle, type, descriptor->m_answeredSequence, 0, *descriptor, false);
}

int MacRespondToLastRequest(MacService* handle, uint16_t code, uint16_t payloadLength, const uint8_t* payload) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  const int checked = CheckAnswerService(handle, false);
  if (checked < 0) return checked;
  const SLastRequest& last = handle->m_lastRequest;
  if (!last.m_bValid) return eMacNoMatch;
  MacPacketDescriptor reply;
  reply.m_port = last.m_port;
  reply.m_address = last.m_address;
  reply.m_code = code;
  reply.m_payloadLength = payloadLength;
  reply.m_pPayload = payload;
  const uint8_t mark = last.m_mark == kMacRepeatedMark ? 3 : last.m_mark;
  const int sent = SendOnce(handle, static_cast<uint8_t>(~last.m_type & 0x0F), last.m_sequence, mark, reply, false);
  if (sent != 0) MacReportEvent(4139, static_cast<uint32_t>(-sent), 0, 0);
  return sent;
}

int MacGetStatistics(MacStatistics* statistics) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  if (!lib.m_bStatisticsEnabled) return eMacNotInitialised;
  if (statistics == nullptr) return eMacNullArgument;
  *statistics = lib.m_statistics;
  return 0;
}

int MacGetVersion(uint8_t* protocolMajor, uint8_t* protocolMinor, uint8_t* socketMajor, uint8_t* socketMinor) {
  if (protocolMajor == nullptr || protocolMinor == nullptr || socketMajor == nullptr || socketMinor == nullptr)
    return eMacNullArgument;
  *protocolMajor = 3;
  *protocolMinor = 1;
  *socketMajor = 3;
  *socketMinor = 1;
  return 0;
}

uint16_t MacGetServicePort(const MacService* handle) {
  SLibrary& lib = Library();
  std::lock_guard<std::recursive_mutex> api(lib.m_api);
  if (!ServiceValid(handle) || handle->m_defaultSocket < 0) return 0;
  return handle->m_sockets[handle->m_defaultSocket].m_port;
}

int MacReceivePass(uint32_t waitMs) {
  SLibrary& lib = Library();
  ws::fd_set readable;
  FD_ZERO(&readable);
  {
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    if (!lib.m_bUsable) return 0;
    for (const MacService* service : lib.m_services) {
      if (service->m_pfnReceive == nullptr) continue;
      for (const SSocket& s : service->m_sockets)
        if (s.m_socket != INVALID_SOCKET && readable.fd_count < kMaxWatchedSockets) FD_SET(s.m_socket, &readable);
    }
  }
  int ready = 0;
  if (readable.fd_count == 0) {
    if (lib.m_bRunning.load()) Sleep(50);
  } else {
    timeval timeout{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>((waitMs % 1000) * 1000)};
    ready = ws::select(0, &readable, nullptr, nullptr, &timeout);
  }

  const uint32_t now = GetCurrentTickCount();
  if (now - lib.m_lastTimer >= lib.m_tickPeriod) {
    const uint32_t elapsed = now - lib.m_lastTimer;
    lib.m_lastTimer = now;
    PacketLogHousekeeping();
    bool age = false;
    lib.m_ageingAccumulator += elapsed;
    if (lib.m_ageingAccumulator > kAgeingPeriodMs) {
      lib.m_ageingAccumulator = 0;
      age = true;
    }
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    RunTimers(elapsed);
    if (age) AgeDestinations();
  }
  if (ready == SOCKET_ERROR) {
    MacReportEvent(4136, static_cast<uint32_t>(WSAGetLastError()), 0, 0);
    return 0;
  }
  if (ready <= 0) return 0;

  MacReceivedPacket packet;
  MacReceiveCallback callback = nullptr;
  {
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    for (MacService* service : lib.m_services) {
      for (SSocket& s : service->m_sockets) {
        if (s.m_socket == INVALID_SOCKET || !FD_ISSET(s.m_socket, &readable)) continue;
        sockaddr_in from{};
        int fromLength = sizeof(from);
        const int got = ws::recvfrom(s.m_socket, reinterpret_cast<char*>(lib.m_receiveBuffer), kMacMaxDatagram, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got == SOCKET_ERROR) {
          const int error = WSAGetLastError();
          if (error == WSAEWOULDBLOCK) continue;
          if (error == WSAEMSGSIZE) {
            MacReportEvent(4134, 0, 0, 0);
            continue;
          }
          MacReportEvent(4121, static_cast<uint32_t>(error), s.m_port, 0);
          closesocket(s.m_socket);
          s.m_socket = INVALID_SOCKET;
          s.m_requestedPort = s.m_port;
          if (OpenSocket(s) < 0) MacReportEvent(4151, s.m_port, 0, 0);
          continue;
        }
        const int dispatched = Dispatch(service, s, got, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), &packet);
        if (dispatched == 1) callback = service->m_pfnReceive;
        goto handled;
      }
    }
    return 0;
  }
handled:
  if (callback != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(lib.m_callback);
    callback(&packet);
  }
  return 1;
}

int mac_detail::InjectDatagram(MacService* service, const uint8_t* data, int length, uint32_t address, uint16_t port) {
  SLibrary& lib = Library();
  MacReceivedPacket packet;
  MacReceiveCallback callback = nullptr;
  {
    std::lock_guard<std::recursive_mutex> api(lib.m_api);
    if (!lib.m_bUsable || !ServiceValid(service)) return eMacNotInitialised;
    if (length < 0 || length > kMacMaxDatagram) {
      MacReportEvent(4134, 0, 0, 0);
      return 0;
    }
    if (length > 0) std::memcpy(lib.m_receiveBuffer, data, length);
    static const SSocket kNoSocket;
    const SSocket& socket = service->m_defaultSocket >= 0 ? service->m_sockets[service->m_defaultSocket] : kNoSocket;
    if (Dispatch(service, socket, length, address, port, &packet) != 1) return 0;
    callback = service->m_pfnReceive;
  }
  if (callback != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(lib.m_callback);
    callback(&packet);
  }
  return 1;
}
