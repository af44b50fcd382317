#pragma once
// canusbdrv: the library of a USB CAN adapter that carries single frames (the "canusb_" calls),
// built over the virtual CAN bus.
//
// Callers load it by name (LoadLibrary("canusbdrv")) and resolve the entry points by name; the
// PFN_ types below are theirs. canusb_Open answers a handle above 0, the other calls
// CANUSBDRV_OK (1) for success, canusb_Status a set of flags (0 when all is well); failures are
// the negative CANUSBDRV_ERROR_ values.
//
// Adapters: adapter n (named "canusbdrv<n>") exists while QUENRIX_CAN_BUS_canusbdrv_<n> wires it
// to a bus (adapter 0 to "can0" unless set otherwise; see common/DriverSupport.h). Opening
// without a name takes the lowest wired one; an adapter is open through one handle at a time.
//
// Each open adapter is a node on its bus with a receive queue of CANUSBDRV_RX_QUEUE frames;
// when it is full the newest frames are dropped and canusb_Status reports
// CANUSBDRV_STATUS_DATA_OVERRUN once. Error frames are not delivered: the error counters show
// in canusb_Status (warning, passive), and bus-off as CANUSBDRV_STATUS_BUS_ERROR (0x80), after
// which the caller closes and reopens the adapter; a reopened adapter starts with its own
// faults cleared (a bus-off of the whole bus lasts until the bus recovers).

#include <cstdint>

#include "host/candrivers/common/DriverEntry.h"

using CanusbdrvHandle = int32_t;
using CanusbdrvResult = int32_t;

constexpr CanusbdrvResult CANUSBDRV_OK = 1;
constexpr CanusbdrvResult CANUSBDRV_ERROR_GENERAL = -1;
constexpr CanusbdrvResult CANUSBDRV_ERROR_INVALID_HANDLE = -2;   // not an open adapter
constexpr CanusbdrvResult CANUSBDRV_ERROR_NO_ADAPTER = -3;       // no adapter of that name, none wired, or no buses
constexpr CanusbdrvResult CANUSBDRV_ERROR_IN_USE = -4;           // the adapter is open already
constexpr CanusbdrvResult CANUSBDRV_ERROR_INVALID_PARAMETER = -5;
constexpr CanusbdrvResult CANUSBDRV_ERROR_NO_MESSAGE = -6;       // canusb_Read: nothing waits
constexpr CanusbdrvResult CANUSBDRV_ERROR_TX_FULL = -7;          // the frame was refused
constexpr CanusbdrvResult CANUSBDRV_ERROR_BUS_OFF = -8;          // canusb_Write while bus-off
constexpr CanusbdrvResult CANUSBDRV_ERROR_TX_FAILED = -9;        // the frame did not get onto the bus (bit rate)
constexpr CanusbdrvResult CANUSBDRV_ERROR_TIMEOUT = -10;         // the adapter stopped answering (not produced
                                                                 // by the virtual bus, which always answers)

// canusb_Open flags.
constexpr uint32_t CANUSBDRV_FLAG_TIMESTAMP = 0x01;  // received frames carry the host tick in ms (else 0)

// canusb_Status flags.
constexpr CanusbdrvResult CANUSBDRV_STATUS_ERROR_WARNING = 0x04;  // an error counter at 96 or more
constexpr CanusbdrvResult CANUSBDRV_STATUS_DATA_OVERRUN = 0x08;   // frames were lost since the last call
constexpr CanusbdrvResult CANUSBDRV_STATUS_ERROR_PASSIVE = 0x20;  // an error counter at 128 or more
constexpr CanusbdrvResult CANUSBDRV_STATUS_BUS_ERROR = 0x80;      // bus-off

// CanusbdrvMessage::flags.
constexpr uint8_t CANUSBDRV_MSG_EXTENDED = 0x80;
constexpr uint8_t CANUSBDRV_MSG_RTR = 0x40;

constexpr uint32_t CANUSBDRV_RX_QUEUE = 256;
constexpr uint32_t CANUSBDRV_VERSION_TEXT = 64;  // canusb_VersionInfo writes at most this many bytes

struct CanusbdrvMessage {
  uint32_t id;         // identifier alone
  uint32_t timestamp;  // ms (with CANUSBDRV_FLAG_TIMESTAMP); ignored when sending
  uint8_t flags;       // CANUSBDRV_MSG_...
  uint8_t len;         // 0..8
  uint8_t data[8];
};

// adapterName: null or empty for the first adapter. bitRate: kbit/s as text ("10", "20", "50",
// "100", "125", "250", "500", "800", "1000") or the two timing registers of a 16 MHz controller
// as "0xBBBB" (BTR0 then BTR1). A frame passes the acceptance filter when its identifier agrees
// with acceptanceCode in every bit that is 0 in acceptanceMask (0 and 0xFFFFFFFF pass all).
// flags: CANUSBDRV_FLAG_ values, no others.
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvHandle canusb_Open(const char* adapterName, const char* bitRate,
                                                     uint32_t acceptanceCode, uint32_t acceptanceMask,
                                                     uint32_t flags);
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_Close(CanusbdrvHandle handle);
// The oldest received frame; CANUSBDRV_ERROR_NO_MESSAGE when none waits (never waits itself).
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_Read(CanusbdrvHandle handle, CanusbdrvMessage* message);
// Sends one frame at once: CANUSBDRV_ERROR_TX_FULL, _BUS_OFF and _TX_FAILED say it did not go out.
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_Write(CanusbdrvHandle handle, const CanusbdrvMessage* message);
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_Status(CanusbdrvHandle handle);
// Writes a version text of at most CANUSBDRV_VERSION_TEXT bytes (with its zero) into `text`.
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_VersionInfo(CanusbdrvHandle handle, char* text);
// Frames leave at once, so there is nothing to push out; flags bit 0x01 also discards the
// received frames that wait.
QUENRIX_CAN_DRIVER_ENTRY CanusbdrvResult canusb_Flush(CanusbdrvHandle handle, uint8_t flags);

using PFN_canusb_Open = decltype(&canusb_Open);
using PFN_canusb_Close = decltype(&canusb_Close);
using PFN_canusb_Read = decltype(&canusb_Read);
using PFN_canusb_Write = decltype(&canusb_Write);
using PFN_canusb_Status = decltype(&canusb_Status);
using PFN_canusb_VersionInfo = decltype(&canusb_VersionInfo);
using PFN_canusb_Flush = decltype(&canusb_Flush);
