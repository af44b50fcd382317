#pragma once
// The office link transport: a datagram library with a flat interface (free functions, plain
// records, negative error codes) over UDP/IPv4. The records, limits and codes are in
// MacRecords.h; this header holds the functions.
//
// On top of plain UDP it numbers requests and messages (6-bit sequence numbers per destination),
// re-sends them until they are answered or the sender's notify callback gives them up, answers
// messages with acknowledgements, drops duplicated requests and messages at the receiver, and
// delivers packets through callbacks on its receive thread. A management service (identifier 1)
// answers status, echo and port queries and runs the packet log remotely.
//
// Wire: a 4-byte header (version and packet type; sequence number and retransmission mark; the
// message code, big-endian) and at most 512 payload bytes.
//
// Threads and locks: the API mutex (recursive) guards every record of the library and is held by
// the receive thread while it runs the timers and reads and dispatches a datagram; the callback
// mutex is held around every callback, so callbacks never run at once. The notify callback runs
// with both held (API first); the receive callback with only the callback mutex. A delivered
// payload points into the library's one receive buffer and is valid only during the callback.

#include <cstdint>

#include "Kelvor/office/transport/MacRecords.h"

// ---- Interface ------------------------------------------------------------------------------------

int MacInitialise(MacInitConfig* config);
int MacShutdown();
int MacRegisterService(const MacServiceParams* params, MacService** handle);
int MacUnregisterService(MacService* handle);
int MacSendRequest(MacService* handle, const MacPacketDescriptor* descriptor, MacPendingCallback notify,
                   uint32_t userValue, uint8_t* sequence);
int MacSendMessage(MacService* handle, const MacPacketDescriptor* descriptor, MacPendingCallback notify,
                   uint32_t userValue, uint8_t* sequence);
int MacSendInfo(MacService* handle, const MacPacketDescriptor* descriptor);
int MacSendResponse(MacService* handle, const MacPacketDescriptor* descriptor);
int MacRespondToLastRequest(MacService* handle, uint16_t code, uint16_t payloadLength, const uint8_t* payload);
int MacGetStatistics(MacStatistics* statistics);
int MacGetVersion(uint8_t* protocolMajor, uint8_t* protocolMinor, uint8_t* socketMajor, uint8_t* socketMinor);
// The bound UDP port of the service's default socket; 0 when it has none.
uint16_t MacGetServicePort(const MacService* handle);

// One pass of the receive loop: waits up to waitMs (real time) for a readable socket, runs the
// timers when a tick period of the program tick has passed, and reads and dispatches at most one
// datagram. The receive thread runs it in a loop; a library set up without the thread is driven
// by calling it. Returns 1 when a datagram was handled, 0 otherwise.
int MacReceivePass(uint32_t waitMs);

// ---- Packet log and error log -------------------------------------------------------------------

// The log always goes to the fixed name in the log folder; the requested name is kept only as
// what was asked for. 0, or -2 when the file cannot be created.
int MacStartPacketLog(const char* fileName, const char* format, MacPacketFormatter hook, uint32_t sizeLimit,
                      uint32_t durationLimit, int includeCount, const MacLogFilter* include, int excludeCount,
                      const MacLogFilter* exclude);
// 0, or -1 when no log was running.
int MacStopPacketLog();
int MacGetPacketLogStatus(MacPacketLogStatus* status);
// Writes an error event to the error log when it is open and event reporting is on.
void MacReportEvent(uint16_t code, uint32_t first, uint32_t second, uint32_t third);
