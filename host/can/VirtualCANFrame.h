#pragma once
// The records the virtual CAN bus carries and reports. They cross from the program into the CAN
// driver libraries (host/candrivers) through the bus interface table, so they are plain
// standard-layout records with fixed-width fields.

#include <cstdint>

namespace host {

// Largest identifiers of the two frame formats.
constexpr uint32_t kCANMaxStandardId = 0x7FF;
constexpr uint32_t kCANMaxExtendedId = 0x1FFFFFFF;
constexpr uint32_t kCANDefaultBitRate = 250000;

struct VirtualCANFrame {
  uint32_t id = 0;        // the identifier alone: 11 bits (standard) or 29 bits (extended)
  uint32_t time = 0;      // host tick (GetTickCount, ms) when the frame went onto the bus
  uint8_t length = 0;     // data length, 0..8
  uint8_t extended = 0;   // 1: 29-bit identifier
  uint8_t remote = 0;     // 1: remote request (no data bytes carried)
  uint8_t reserved = 0;
  uint8_t data[8] = {};   // bytes beyond length are zero
};

// Fault-confinement state of a node, from its error counters and injected faults.
enum class ECANErrorState : uint8_t {
  Active = 0,   // both counters below 96
  Warning = 1,  // a counter at 96 or more
  Passive = 2,  // a counter at 128 or more
  BusOff = 3,   // transmit counter past 255, or bus-off injected on the node or its bus
};

enum class ECANEntryKind : uint8_t {
  Frame = 0,       // a frame from another node, or this node's own frame echoed back
  ErrorFrame = 1,  // the node saw an error frame (or a frame at another bit rate)
  Status = 2,      // the node's state changed (bus-off entered or left) or was asked for
};

// One entry of a node's receive queue.
struct VirtualCANEntry {
  ECANEntryKind kind = ECANEntryKind::Frame;
  uint8_t echo = 0;  // 1: the node's own frame, as its transmit confirmation
  ECANErrorState state = ECANErrorState::Active;  // the node's state when the entry was queued
  uint8_t reserved = 0;
  uint16_t txErrors = 0;  // the node's counters when the entry was queued
  uint16_t rxErrors = 0;
  uint32_t overruns = 0;  // the node's overrun count when the entry was queued: an entry whose
                          // count differs from the one before it follows a loss
  VirtualCANFrame frame;  // for error and status entries only its time is set
};

struct VirtualCANNodeStatus {
  uint32_t queued = 0;     // entries waiting in the receive queue
  uint32_t capacity = 0;   // receive queue size
  uint32_t overruns = 0;   // entries dropped because the queue was full, since the node opened
  uint32_t txErrors = 0;   // transmit error counter (256 and more: bus-off)
  uint32_t rxErrors = 0;   // receive error counter (saturates at 255)
  uint32_t bitRate = 0;    // the node's bit rate in bit/s
  uint32_t busBitRate = 0; // the bus's bit rate; the node sees errors, not frames, unless equal
  ECANErrorState state = ECANErrorState::Active;
  uint8_t active = 0;      // 1 while the node takes part in traffic (receives)
  uint8_t echo = 0;        // 1 while its own frames come back as confirmations
  uint8_t reserved = 0;
};

enum class ECANSendResult : int32_t {
  Sent = 0,
  Refused = 1,       // refused before reaching the bus (an injected refusal)
  BusOff = 2,        // the node or the bus is bus-off
  BitRateError = 3,  // the node runs at another bit rate than the bus: nobody got the frame
  Invalid = 4,       // length above 8 or identifier too wide for its format
  Closed = 5,        // the node was closed or has left the bus
  Offline = 6,       // the node is not active (not yet started, or stopped)
};

}  // namespace host
