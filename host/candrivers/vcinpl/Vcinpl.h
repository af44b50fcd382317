#pragma once
// vcinpl: the CAN adapter library of devices, channels (message FIFOs) and controllers (the
// "vci..." and "can..." calls), built over the virtual CAN bus.
//
// Callers load it by name (LoadLibrary("vcinpl")) and resolve the entry points by name; the
// PFN_ types below are theirs. Every call returns a VcinplResult, VCINPL_OK (0) for success.
//
// Devices: there is one device when any of QUENRIX_CAN_BUS_vcinpl_<n> (n = 0..15) wires a bus
// (channel 0 is wired to "can0" unless set otherwise; see common/DriverSupport.h), none when no
// channel is wired. Its bus numbers are the channel numbers n; an unwired one cannot be opened.
//
// A bus number has one controller and any number of channels. Each channel is a node on the
// bus with a receive FIFO of its own (size from canChannelInitialize; when full the newest
// messages are dropped and the next message delivered carries VCINPL_INFO_OVERRUN). Frames
// flow only while the channel is activated and the controller started; the controller's mode
// decides which identifier formats pass (others are dropped), its filters which identifiers.
//
// Errors: a bus-off or its end queues a status message (type VCINPL_MSGTYPE_STATUS, data[0] the
// VCINPL_STATUS_ flags); with VCINPL_MODE_ERRFRAME error frames queue error messages
// (VCINPL_MSGTYPE_ERROR). canControlGetStatus and canChannelGetStatus report the status flags
// and error counters. While bus-off, sending answers VCINPL_E_BUS_OFF.
//
// Sending never waits: the bus takes a frame at once or refuses it, so canChannelSendMessage's
// time-out does not matter (an infinite one cannot hang the caller on a bus-off bus).
// canChannelWaitRxEvent and canChannelReadMessage wait for messages; closing the channel from
// another thread ends such a wait at once with VCINPL_E_INVALID_HANDLE.

#include <cstdint>

#include "host/candrivers/common/DriverEntry.h"
#include "host/win/WinTypes.h"

using VcinplResult = uint32_t;
using VcinplDeviceId = uint64_t;

constexpr VcinplResult VCINPL_OK = 0;
constexpr VcinplResult VCINPL_E_UNEXPECTED = 0xE0010001u;
constexpr VcinplResult VCINPL_E_INVALID_HANDLE = 0xE0010002u;  // not an open handle of that kind (or closed meanwhile)
constexpr VcinplResult VCINPL_E_INVALID_ARG = 0xE0010003u;
constexpr VcinplResult VCINPL_E_ACCESS_DENIED = 0xE0010004u;   // controller already open, or exclusive channel
constexpr VcinplResult VCINPL_E_NO_MORE_ITEMS = 0xE0010005u;   // vciEnumDeviceNext: no further device
constexpr VcinplResult VCINPL_E_TIMEOUT = 0xE0010006u;
constexpr VcinplResult VCINPL_E_RX_EMPTY = 0xE0010007u;        // canChannelReadMessage with time-out 0
constexpr VcinplResult VCINPL_E_TX_FULL = 0xE0010008u;         // the frame was refused
constexpr VcinplResult VCINPL_E_BUS_OFF = 0xE0010009u;
constexpr VcinplResult VCINPL_E_TX_FAILED = 0xE001000Au;       // the frame did not get onto the bus (wrong bit rate)
constexpr VcinplResult VCINPL_E_NOT_READY = 0xE001000Bu;       // channel not initialised/activated, controller not started
constexpr VcinplResult VCINPL_E_NO_DEVICE = 0xE001000Cu;       // no such device or bus number, or no virtual buses

// VcinplMessage::info: message type in bits 0-7, data length in bits 16-19, flags above.
constexpr uint8_t VCINPL_MSGTYPE_DATA = 0;
constexpr uint8_t VCINPL_MSGTYPE_ERROR = 2;   // data[0] VCINPL_ERROR_..., data[1] status flags, data[2]/[3] tx/rx counters
constexpr uint8_t VCINPL_MSGTYPE_STATUS = 3;  // data[0] status flags, data[2]/[3] tx/rx counters
constexpr uint32_t VCINPL_INFO_OVERRUN = 0x00100000u;  // messages were lost before this one
constexpr uint32_t VCINPL_INFO_RTR = 0x00400000u;      // remote request
constexpr uint32_t VCINPL_INFO_EXT = 0x00800000u;      // extended identifier
constexpr uint32_t VcinplInfoType(uint32_t info) { return info & 0xFFu; }
constexpr uint32_t VcinplInfoLength(uint32_t info) { return (info >> 16) & 0x0Fu; }

constexpr uint8_t VCINPL_ERROR_FRAME = 1;  // an error frame was seen on the bus

// Controller modes (canControlInitialize): which formats pass, and whether error frames are
// reported.
constexpr uint8_t VCINPL_MODE_STANDARD = 0x01;
constexpr uint8_t VCINPL_MODE_EXTENDED = 0x02;
constexpr uint8_t VCINPL_MODE_ERRFRAME = 0x04;

// Status flags.
constexpr uint32_t VCINPL_STATUS_INIT = 0x01;           // controller not started
constexpr uint32_t VCINPL_STATUS_OVERRUN = 0x02;        // a receive FIFO dropped messages
constexpr uint32_t VCINPL_STATUS_ERROR_WARNING = 0x04;  // an error counter at 96 or more
constexpr uint32_t VCINPL_STATUS_ERROR_PASSIVE = 0x08;  // an error counter at 128 or more
constexpr uint32_t VCINPL_STATUS_BUS_OFF = 0x10;

struct VcinplMessage {
  uint32_t time;  // ms of the host tick when received; ignored when sending
  uint32_t id;    // identifier alone
  uint32_t info;  // type, length, flags as above
  uint8_t data[8];
};

struct VcinplDeviceInfo {
  VcinplDeviceId deviceId;  // for vciDeviceOpen
  uint32_t busCount;        // bus numbers 0 .. busCount - 1 (unwired ones cannot be opened)
  uint32_t version;         // major in the high 16 bits
  char description[128];
  char serial[16];
};

struct VcinplLineStatus {
  uint8_t mode;      // as given to canControlInitialize
  uint8_t busLoad;   // not measured: 0
  uint8_t btr0;
  uint8_t btr1;
  uint32_t bitRate;  // bit/s from the timing registers
  uint32_t status;   // VCINPL_STATUS_...
  uint8_t txErrors;  // 255 stands for anything above
  uint8_t rxErrors;
  uint8_t reserved[2];
};

struct VcinplChannelStatus {
  VcinplLineStatus line;
  int32_t activated;  // BOOL
  int32_t rxOverrun;  // BOOL: the FIFO has dropped messages since the channel opened
  uint8_t rxFifoLoad; // percent
  uint8_t txFifoLoad; // frames leave at once: 0
  uint8_t reserved[2];
};

// Only checks that the library is there.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciInitialize();
// Renders a result into `text` (at most `size` bytes with the terminating zero).
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciFormatError(VcinplResult error, char* text, uint32_t size);

QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciEnumDeviceOpen(HANDLE* enumerator);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciEnumDeviceNext(HANDLE enumerator, VcinplDeviceInfo* info);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciEnumDeviceClose(HANDLE enumerator);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciDeviceOpen(VcinplDeviceId deviceId, HANDLE* device);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult vciDeviceClose(HANDLE device);

// exclusive: no other channel may be open on the bus number, and none may open after it.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelOpen(HANDLE device, uint32_t busNumber, BOOL exclusive,
                                                     HANDLE* channel);
// rxFifoSize: messages, 1 or more; rxThreshold: how many must wait before canChannelWaitRxEvent
// returns (1 or more, at most the FIFO size). The transmit FIFO values are checked alike but
// not used (frames leave at once).
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelInitialize(HANDLE channel, uint16_t rxFifoSize, uint16_t rxThreshold,
                                                           uint16_t txFifoSize, uint16_t txThreshold);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelActivate(HANDLE channel, BOOL enable);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelGetStatus(HANDLE channel, VcinplChannelStatus* status);
// VCINPL_OK once the threshold of messages waits; VCINPL_E_TIMEOUT; INFINITE waits for ever.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelWaitRxEvent(HANDLE channel, uint32_t timeoutMs);
// The oldest message; VCINPL_E_RX_EMPTY at once with time-out 0, VCINPL_E_TIMEOUT after a longer
// one.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelReadMessage(HANDLE channel, uint32_t timeoutMs, VcinplMessage* message);
// Sends a data message (type 0): VCINPL_E_TX_FULL, VCINPL_E_BUS_OFF, VCINPL_E_TX_FAILED and
// VCINPL_E_NOT_READY say it did not go out; VCINPL_E_INVALID_ARG for a length above 8, an
// identifier too wide for its format or a format the controller's mode excludes.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelPostMessage(HANDLE channel, const VcinplMessage* message);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelSendMessage(HANDLE channel, uint32_t timeoutMs,
                                                            const VcinplMessage* message);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canChannelClose(HANDLE channel);

// One controller handle per bus number at a time (VCINPL_E_ACCESS_DENIED for a second).
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlOpen(HANDLE device, uint32_t busNumber, HANDLE* control);
// mode: VCINPL_MODE_ flags, at least one format; btr0/btr1: timing registers of a 16 MHz
// controller (0x01/0x1C is 250 kbit/s). Stops the controller.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlInitialize(HANDLE control, uint8_t mode, uint8_t btr0, uint8_t btr1);
// A frame of that format passes when its identifier agrees with `code` in every bit set in
// `mask` (mask 0 passes all).
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlSetAccFilter(HANDLE control, BOOL extended, uint32_t code,
                                                             uint32_t mask);
// Needs canControlInitialize first.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlStart(HANDLE control, BOOL start);
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlGetStatus(HANDLE control, VcinplLineStatus* status);
// Stops the controller and forgets its settings.
QUENRIX_CAN_DRIVER_ENTRY VcinplResult canControlClose(HANDLE control);

using PFN_vciInitialize = decltype(&vciInitialize);
using PFN_vciFormatError = decltype(&vciFormatError);
using PFN_vciEnumDeviceOpen = decltype(&vciEnumDeviceOpen);
using PFN_vciEnumDeviceNext = decltype(&vciEnumDeviceNext);
using PFN_vciEnumDeviceClose = decltype(&vciEnumDeviceClose);
using PFN_vciDeviceOpen = decltype(&vciDeviceOpen);
using PFN_vciDeviceClose = decltype(&vciDeviceClose);
using PFN_canChannelOpen = decltype(&canChannelOpen);
using PFN_canChannelInitialize = decltype(&canChannelInitialize);
using PFN_canChannelActivate = decltype(&canChannelActivate);
using PFN_canChannelGetStatus = decltype(&canChannelGetStatus);
using PFN_canChannelWaitRxEvent = decltype(&canChannelWaitRxEvent);
using PFN_canChannelReadMessage = decltype(&canChannelReadMessage);
using PFN_canChannelPostMessage = decltype(&canChannelPostMessage);
using PFN_canChannelSendMessage = decltype(&canChannelSendMessage);
using PFN_canChannelClose = decltype(&canChannelClose);
using PFN_canControlOpen = decltype(&canControlOpen);
using PFN_canControlInitialize = decltype(&canControlInitialize);
using PFN_canControlSetAccFilter = decltype(&canControlSetAccFilter);
using PFN_canControlStart = decltype(&canControlStart);
using PFN_canControlGetStatus = decltype(&canControlGetStatus);
using PFN_canControlClose = decltype(&canControlClose);
