#pragma once
// vcand32: the CAN adapter library driven through ports, channel masks and a notification event
// (the "ncd" calls), built over the virtual CAN bus.
//
// Callers load it by name (LoadLibrary("vcand32")) and resolve the entry points by name; the
// PFN_ types below are theirs. Every call returns a Vcand32Status, 0 for success, unless its
// comment says otherwise.
//
// Channels. ncdOpenDriver reads the wiring once (see common/DriverSupport.h):
// - adapter channels: hardware type VCAND32_HWTYPE_ADAPTER, hardware index 0, channel n for
//   every n in 0..15 that QUENRIX_CAN_BUS_vcand32_<n> wires to a bus (channel 0 to "can0" unless
//   set otherwise);
// - virtual channels: hardware type VCAND32_HWTYPE_VIRTUAL, hardware index 0, channels 0 and 1,
//   wired by QUENRIX_CAN_BUS_vcand32_virtual<n>, both by default to the bus "vcand32-virtual",
//   where they meet each other and nobody else.
// Channel indexes number the adapter channels in order, then the virtual ones; the channel mask
// of index i is 1 << i. A port holds exactly one channel.
//
// Receiving: a port's receive queue (its size given to ncdOpenPort) holds received messages,
// error frames and chip-state events in arrival order; when it is full the newest are dropped
// and the next message delivered carries VCAND32_MSG_OVERRUN. Frames that the acceptance filters
// turn away are dropped when read. The notification event given to ncdSetNotification is set
// whenever the queue reaches the given level; the library never resets it.
//
// Bus-off: ncdGetState answers VCAND32_BUS_OFF (above 128) while the channel is bus-off,
// VCAND32_PORT_OFFLINE (above 128) while it is not activated and VCAND32_INVALID_PORT (118) for
// a port that is not open; entering and leaving bus-off also queues a chip-state event.
// ncdTransmit answers VCAND32_BUS_OFF while bus-off, and nothing reaches the bus.

#include <cstdint>

#include "host/candrivers/common/DriverEntry.h"
#include "host/win/WinTypes.h"

using Vcand32Status = int32_t;
using Vcand32Port = int32_t;      // VCAND32_INVALID_PORT_HANDLE when none
using Vcand32Access = uint32_t;   // channel mask: bit i is channel index i

constexpr Vcand32Port VCAND32_INVALID_PORT_HANDLE = -1;

constexpr Vcand32Status VCAND32_SUCCESS = 0;
constexpr Vcand32Status VCAND32_QUEUE_EMPTY = 10;       // ncdReceive1, ncdReceive: nothing waits
constexpr Vcand32Status VCAND32_TX_REFUSED = 20;        // the adapter did not take the frame (silent mode, or refused)
constexpr Vcand32Status VCAND32_TX_FAILED = 21;         // the frame did not get onto the bus (wrong bit rate)
constexpr Vcand32Status VCAND32_WRONG_PARAMETER = 100;
constexpr Vcand32Status VCAND32_NOT_SUPPORTED = 105;
constexpr Vcand32Status VCAND32_NO_ACCESS = 110;        // the port lacks (init) access to the channel
constexpr Vcand32Status VCAND32_INVALID_PORT = 118;     // no open port of that handle
constexpr Vcand32Status VCAND32_PORT_OFFLINE = 130;     // the channel is not activated
constexpr Vcand32Status VCAND32_BUS_OFF = 140;          // the channel is bus-off
constexpr Vcand32Status VCAND32_NO_CHANNEL = 150;       // no such channel, or it is absent
constexpr Vcand32Status VCAND32_DRIVER_NOT_OPEN = 200;  // ncdOpenDriver has not succeeded

constexpr int VCAND32_HWTYPE_ANY = -1;
constexpr int VCAND32_HWTYPE_VIRTUAL = 1;
constexpr int VCAND32_HWTYPE_ADAPTER = 2;

// Event kinds (Vcand32Event::tag).
constexpr uint8_t VCAND32_EVENT_RECEIVE_MSG = 1;   // a frame or error frame from the bus
constexpr uint8_t VCAND32_EVENT_CHIP_STATE = 2;    // the channel's state and error counters
constexpr uint8_t VCAND32_EVENT_TRANSMIT_MSG = 10; // given to ncdTransmit

constexpr uint32_t VCAND32_EXT_ID = 0x80000000u;   // in Vcand32Message::id: an extended identifier

// Vcand32Message::flags; 0 for a plain received frame.
constexpr uint16_t VCAND32_MSG_REMOTE = 0x0001;       // remote request (received or to send)
constexpr uint16_t VCAND32_MSG_ERROR_FRAME = 0x0002;  // an error frame (id 0, no data)
constexpr uint16_t VCAND32_MSG_TX_CONFIRM = 0x0004;   // own frame sent, with confirmations on
constexpr uint16_t VCAND32_MSG_OVERRUN = 0x0008;      // received messages were lost before this one

// Vcand32ChipState::busStatus.
constexpr uint8_t VCAND32_CHIP_ERROR_ACTIVE = 0;
constexpr uint8_t VCAND32_CHIP_WARNING = 1;
constexpr uint8_t VCAND32_CHIP_ERROR_PASSIVE = 2;
constexpr uint8_t VCAND32_CHIP_BUS_OFF = 3;

// ncdSetChannelOutput modes.
constexpr int VCAND32_OUTPUT_SILENT = 0;  // listen only: ncdTransmit answers VCAND32_TX_REFUSED
constexpr int VCAND32_OUTPUT_NORMAL = 1;

struct Vcand32Message {
  uint32_t id;     // identifier, VCAND32_EXT_ID set for an extended frame
  uint16_t flags;  // VCAND32_MSG_...
  uint8_t dlc;     // data length, 0..8
  uint8_t reserved;
  uint8_t data[8];
};

struct Vcand32ChipState {
  uint8_t busStatus;  // VCAND32_CHIP_...
  uint8_t txErrors;   // 255 stands for anything above
  uint8_t rxErrors;
  uint8_t reserved;
};

struct Vcand32Event {
  uint8_t tag;           // VCAND32_EVENT_...
  uint8_t channelIndex;
  uint16_t reserved;
  uint32_t timeStamp;    // ms since the port was opened or its clock reset (ncdResetClock)
  union {
    Vcand32Message msg;
    Vcand32ChipState chipState;
  } tagData;
};

// Acceptance filter of one identifier format: a frame passes when its identifier agrees with
// `code` in every bit set in `mask`. Bit 31 set in `code` makes it the extended-format filter
// (bit 31 of `mask` is ignored); otherwise it is the standard-format filter.
struct Vcand32Acceptance {
  uint32_t code;
  uint32_t mask;
};

struct Vcand32ChipParams {
  uint32_t bitRate;  // bit/s
  uint8_t sjw;
  uint8_t tseg1;
  uint8_t tseg2;
  uint8_t sam;
};

#pragma pack(push, 1)
struct Vcand32ChannelConfig {  // 52 bytes
  char name[32];         // e.g. "Adapter channel 0 (can0)", cut to fit, terminated
  uint8_t hwType;        // VCAND32_HWTYPE_...
  uint8_t hwIndex;
  uint8_t hwChannel;
  uint8_t channelIndex;
  uint32_t channelMask;
  uint8_t reserved[12];
};

struct Vcand32DriverConfig {  // 91 bytes, followed by channelCount Vcand32ChannelConfig records
  char driverName[80];
  uint16_t version;      // major in the high byte, minor in the low byte
  uint32_t channelCount;
  uint8_t reserved[5];
  Vcand32ChannelConfig channel[];
};
#pragma pack(pop)

static_assert(sizeof(Vcand32ChannelConfig) == 52);
static_assert(sizeof(Vcand32DriverConfig) == 91);

// Opens the driver; VCAND32_DRIVER_NOT_OPEN when the process has no virtual buses. Opening an
// open driver succeeds.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdOpenDriver();
// Closes every port still open; the wiring is read again at the next ncdOpenDriver.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdCloseDriver();
// `channelCount` gets the number of channels. With `config`, it must hold at least that many
// records on entry (91 + 52 × count bytes); only that many are filled.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdGetDriverConfig(int* channelCount, Vcand32DriverConfig* config);
// Not a status: the mask of the first channel that matches (VCAND32_HWTYPE_ANY and hardware
// index -1 match any), 0 when none does.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Access ncdGetChannelMask(int hwType, int hwIndex, int hwChannel);
// Not a status: the channel index of that channel, -1 when none matches.
QUENRIX_CAN_DRIVER_ENTRY int ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel);
// Application channel n is adapter channel n, when that is wired.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdGetApplConfig(const char* appName, int appChannel, int* hwType,
                                                        int* hwIndex, int* hwChannel);
// The wiring comes from the environment: VCAND32_NOT_SUPPORTED.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetApplConfig(const char* appName, int appChannel, int hwType,
                                                        int hwIndex, int hwChannel);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                                            uint32_t* hardwareVersion, uint32_t* serialNumber);

// Opens a port on the one channel of `accessMask`. `permissionMask` comes back with the bits of
// `initMask` for which the port got init access (the right to set bit rate and chip parameters):
// the first open port of a channel holds it until it closes. `rxQueueSize`: 1..65536 events.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdOpenPort(Vcand32Port* port, const char* userName, Vcand32Access accessMask,
                                                   Vcand32Access initMask, Vcand32Access* permissionMask,
                                                   int rxQueueSize);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdClosePort(Vcand32Port port);
// Frames flow only between ncdActivateChannel and ncdDeactivateChannel.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdActivateChannel(Vcand32Port port, Vcand32Access mask);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdDeactivateChannel(Vcand32Port port, Vcand32Access mask);
// tx non-zero: own frames come back as VCAND32_MSG_TX_CONFIRM messages. txrq: only 0.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelMode(Vcand32Port port, Vcand32Access mask, int tx, int txrq);
// Non-zero arguments keep error frames, chip-state events out of the receive queue.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetReceiveMode(Vcand32Port port, uint8_t suppressErrorFrames,
                                                         uint8_t suppressChipStates);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelAcceptance(Vcand32Port port, Vcand32Access mask,
                                                               const Vcand32Acceptance* filter);
// Standard identifiers first..last (at most 0x7FF) join or leave the accepted set.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdAddAcceptanceRange(Vcand32Port port, Vcand32Access mask, uint32_t first,
                                                             uint32_t last);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdRemoveAcceptanceRange(Vcand32Port port, Vcand32Access mask, uint32_t first,
                                                                uint32_t last);
// Opens the filter of one format (extended non-zero: the extended one) to every identifier.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdResetAcceptance(Vcand32Port port, Vcand32Access mask, int extended);
// Needs init access. `bitRate` in bit/s, above 0.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelBitrate(Vcand32Port port, Vcand32Access mask, uint32_t bitRate);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelParams(Vcand32Port port, Vcand32Access mask,
                                                           const Vcand32ChipParams* params);
// Bus-timing registers of a 16 MHz controller.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelParamsC200(Vcand32Port port, Vcand32Access mask, uint8_t btr0,
                                                               uint8_t btr1);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelOutput(Vcand32Port port, Vcand32Access mask, int mode);
// The virtual bus has no transceiver to set: accepted, no effect.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetChannelTransceiver(Vcand32Port port, Vcand32Access mask, int type,
                                                                int lineMode, int resNet);
// Timer events are not produced: 0 (off) is accepted, any other rate is VCAND32_NOT_SUPPORTED.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetTimerRate(Vcand32Port port, uint32_t rate);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdResetClock(Vcand32Port port);
// `event` is an event handle of the program: set whenever at least `queueLevel` (1 or more)
// events wait. A null event removes the notification.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdSetNotification(Vcand32Port port, HANDLE event, int queueLevel);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdFlushReceiveQueue(Vcand32Port port);
// Frames leave at once, so there is never anything to flush.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdFlushTransmitQueue(Vcand32Port port, Vcand32Access mask);
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdGetReceiveQueueLevel(Vcand32Port port, int* level);
// `event` of kind VCAND32_EVENT_TRANSMIT_MSG, length at most 8, identifier within its format.
// VCAND32_TX_REFUSED, VCAND32_TX_FAILED, VCAND32_BUS_OFF and VCAND32_PORT_OFFLINE say the frame
// did not go out.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdTransmit(Vcand32Port port, Vcand32Access mask, const Vcand32Event* event);
// Copies the oldest event into `event`; VCAND32_QUEUE_EMPTY when none waits.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdReceive1(Vcand32Port port, Vcand32Event* event);
// Mode 0 only: up to *count events into `events` (no waiting; `waitHandle` is ignored), their
// number back in *count; VCAND32_QUEUE_EMPTY when none waited.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdReceive(Vcand32Port port, int mode, HANDLE waitHandle, int* count,
                                                  Vcand32Event* events);
// Queues a chip-state event with the channel's present state.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdRequestChipState(Vcand32Port port, Vcand32Access mask);
// VCAND32_SUCCESS while the channel carries traffic (also error passive), else the reason.
QUENRIX_CAN_DRIVER_ENTRY Vcand32Status ncdGetState(Vcand32Port port);
// Texts valid until the next call on the same thread.
QUENRIX_CAN_DRIVER_ENTRY const char* ncdGetErrorString(Vcand32Status status);
QUENRIX_CAN_DRIVER_ENTRY const char* ncdGetEventString(const Vcand32Event* event);

using PFN_ncdOpenDriver = decltype(&ncdOpenDriver);
using PFN_ncdCloseDriver = decltype(&ncdCloseDriver);
using PFN_ncdGetDriverConfig = decltype(&ncdGetDriverConfig);
using PFN_ncdGetChannelMask = decltype(&ncdGetChannelMask);
using PFN_ncdGetChannelIndex = decltype(&ncdGetChannelIndex);
using PFN_ncdGetApplConfig = decltype(&ncdGetApplConfig);
using PFN_ncdSetApplConfig = decltype(&ncdSetApplConfig);
using PFN_ncdGetChannelVersion = decltype(&ncdGetChannelVersion);
using PFN_ncdOpenPort = decltype(&ncdOpenPort);
using PFN_ncdClosePort = decltype(&ncdClosePort);
using PFN_ncdActivateChannel = decltype(&ncdActivateChannel);
using PFN_ncdDeactivateChannel = decltype(&ncdDeactivateChannel);
using PFN_ncdSetChannelMode = decltype(&ncdSetChannelMode);
using PFN_ncdSetReceiveMode = decltype(&ncdSetReceiveMode);
using PFN_ncdSetChannelAcceptance = decltype(&ncdSetChannelAcceptance);
using PFN_ncdAddAcceptanceRange = decltype(&ncdAddAcceptanceRange);
using PFN_ncdRemoveAcceptanceRange = decltype(&ncdRemoveAcceptanceRange);
using PFN_ncdResetAcceptance = decltype(&ncdResetAcceptance);
using PFN_ncdSetChannelBitrate = decltype(&ncdSetChannelBitrate);
using PFN_ncdSetChannelParams = decltype(&ncdSetChannelParams);
using PFN_ncdSetChannelParamsC200 = decltype(&ncdSetChannelParamsC200);
using PFN_ncdSetChannelOutput = decltype(&ncdSetChannelOutput);
using PFN_ncdSetChannelTransceiver = decltype(&ncdSetChannelTransceiver);
using PFN_ncdSetTimerRate = decltype(&ncdSetTimerRate);
using PFN_ncdResetClock = decltype(&ncdResetClock);
using PFN_ncdSetNotification = decltype(&ncdSetNotification);
using PFN_ncdFlushReceiveQueue = decltype(&ncdFlushReceiveQueue);
using PFN_ncdFlushTransmitQueue = decltype(&ncdFlushTransmitQueue);
using PFN_ncdGetReceiveQueueLevel = decltype(&ncdGetReceiveQueueLevel);
using PFN_ncdTransmit = decltype(&ncdTransmit);
using PFN_ncdReceive1 = decltype(&ncdReceive1);
using PFN_ncdReceive = decltype(&ncdReceive);
using PFN_ncdRequestChipState = decltype(&ncdRequestChipState);
using PFN_ncdGetState = decltype(&ncdGetState);
using PFN_ncdGetErrorString = decltype(&ncdGetErrorString);
using PFN_ncdGetEventString = decltype(&ncdGetEventString);
