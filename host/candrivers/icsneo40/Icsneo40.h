#pragma once
// icsneo40: the CAN adapter library of a device with two CAN networks behind one handle (the
// "icsneo..." calls), built over the virtual CAN bus.
//
// Callers load it by name (LoadLibrary("icsneo40")) and resolve the entry points by name; the
// PFN_ types below are theirs. The calls answer non-zero for success and 0 for failure, unless
// their comment says otherwise; icsneoGetLastAPIError tells why the last call on a handle
// failed.
//
// Devices: there is one device, of type ICSNEO40_DEVICE_TYPE_DUAL_CAN, when network 1 or 2 is
// wired: network 1 by QUENRIX_CAN_BUS_icsneo40_0 (to "can0" unless set otherwise), network 2 by
// QUENRIX_CAN_BUS_icsneo40_1 (see common/DriverSupport.h). A network without a bus neither
// sends nor receives; with neither wired no device is found. A device is opened by one handle
// at a time.
//
// Receiving: each network keeps up to 10000 messages, so one icsneoGetMessages never returns
// more than ICSNEO40_MAX_MESSAGES; when a network's buffer is full its newest messages are
// dropped, the next one delivered carries ICSNEO40_STATUS_OVERRUN and ICSNEO40_ERROR_RX_OVERFLOW
// joins the error list. The device reports its own transmissions back (ICSNEO40_STATUS_TX), as
// well as error frames and bus-off changes (ICSNEO40_STATUS_ERROR; data[0] the state 0 active,
// 1 warning, 2 passive, 3 bus-off, data[1]/[2] the transmit/receive error counters). Reading
// the message of a bus-off begun also adds ICSNEO40_ERROR_BUS_OFF to the error list; while
// bus-off, icsneoTxMessages fails with that error and nothing reaches the bus.

#include <cstdint>

#include "host/candrivers/common/DriverEntry.h"

using Icsneo40Handle = uintptr_t;  // 0: none

constexpr uint32_t ICSNEO40_DEVICE_TYPE_DUAL_CAN = 0x10;
constexpr int ICSNEO40_NETWORK_1 = 1;
constexpr int ICSNEO40_NETWORK_2 = 2;
constexpr int ICSNEO40_MAX_MESSAGES = 20000;  // what a message buffer given to icsneoGetMessages must hold
constexpr int ICSNEO40_MAX_ERRORS = 600;      // errors a device keeps until they are read

constexpr uint8_t ICSNEO40_PROTOCOL_CAN = 1;

// Icsneo40Message::statusBits.
constexpr uint32_t ICSNEO40_STATUS_ERROR = 0x01;     // an error frame or a state change, not a frame
constexpr uint32_t ICSNEO40_STATUS_TX = 0x02;        // transmitted by this device
constexpr uint32_t ICSNEO40_STATUS_EXTENDED = 0x04;  // extended identifier
constexpr uint32_t ICSNEO40_STATUS_REMOTE = 0x08;    // remote request
constexpr uint32_t ICSNEO40_STATUS_OVERRUN = 0x10;   // messages were lost before this one

// Error numbers (icsneoGetLastAPIError, icsneoGetErrorMessages, icsneoGetErrorInfo).
constexpr int ICSNEO40_ERROR_NONE = 0;
constexpr int ICSNEO40_ERROR_RX_OVERFLOW = 1;
constexpr int ICSNEO40_ERROR_TX_REFUSED = 2;
constexpr int ICSNEO40_ERROR_BUS_OFF = 3;
constexpr int ICSNEO40_ERROR_TX_FAILED = 4;        // the frame did not get onto the bus (wrong bit rate)
constexpr int ICSNEO40_ERROR_NO_NETWORK = 5;       // not network 1 or 2, or the network has no bus
constexpr int ICSNEO40_ERROR_INVALID_PARAMETER = 6;
constexpr int ICSNEO40_ERROR_DEVICE_CLOSED = 7;    // the handle's device was closed (icsneoClosePort)
constexpr int ICSNEO40_ERROR_DEVICE_IN_USE = 8;

struct Icsneo40Device {
  uint32_t deviceType;    // ICSNEO40_DEVICE_TYPE_...
  int32_t handle;         // the library's number for the device, for icsneoOpenNeoDevice
  uint32_t serialNumber;
  uint32_t reserved;
};

struct Icsneo40Message {
  uint32_t statusBits;       // ICSNEO40_STATUS_...
  uint32_t timeStamp;        // ms of the host tick when the message reached the device
  uint32_t arbId;            // identifier alone
  uint8_t numberBytesData;   // 0..8
  uint8_t networkId;         // ICSNEO40_NETWORK_1 or _2
  uint8_t protocol;          // ICSNEO40_PROTOCOL_CAN
  uint8_t reserved;
  uint8_t data[8];
};

// Devices whose type is in the mask; *count: on entry the room in `devices`, back the number
// found (0 is a success too).
QUENRIX_CAN_DRIVER_ENTRY int icsneoFindNeoDevices(uint32_t deviceTypeMask, Icsneo40Device* devices, int* count);
// networkIds, configRead and options are not used (null, 0, 0).
QUENRIX_CAN_DRIVER_ENTRY int icsneoOpenNeoDevice(const Icsneo40Device* device, Icsneo40Handle* handle,
                                                 const uint8_t* networkIds, int configRead, int options);
// Closes the device; the handle stays valid for icsneoFreeObject. *errorCount: errors unread.
QUENRIX_CAN_DRIVER_ENTRY int icsneoClosePort(Icsneo40Handle handle, int* errorCount);
// Releases the handle (closing the device if it is still open).
QUENRIX_CAN_DRIVER_ENTRY int icsneoFreeObject(Icsneo40Handle handle);
// Takes every waiting message of both networks (network 1's first) into `messages`, which must
// hold ICSNEO40_MAX_MESSAGES; *count gets their number, *errorCount the errors unread.
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetMessages(Icsneo40Handle handle, Icsneo40Message* messages, int* count,
                                               int* errorCount);
// Sends `count` messages on the network, in order, stopping at the first that fails (0 then).
QUENRIX_CAN_DRIVER_ENTRY int icsneoTxMessages(Icsneo40Handle handle, const Icsneo40Message* messages, int networkId,
                                              int count);
// 1 as soon as messages wait, 0 when none came within the time-out (or the device closed).
QUENRIX_CAN_DRIVER_ENTRY int icsneoWaitForRxMessagesWithTimeOut(Icsneo40Handle handle, uint32_t timeoutMs);
// The message's time stamp in seconds.
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetTimeStampForMsg(Icsneo40Handle handle, const Icsneo40Message* message,
                                                      double* seconds);
QUENRIX_CAN_DRIVER_ENTRY int icsneoSetBitRate(Icsneo40Handle handle, int bitRate, int networkId);
// The error of the last failed call on the handle (ICSNEO40_ERROR_NONE after a success).
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetLastAPIError(Icsneo40Handle handle, uint32_t* errorNumber);
// Takes the errors the device collected, oldest first; *count: on entry the room in `errors`,
// back the number taken.
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetErrorMessages(Icsneo40Handle handle, int* errors, int* count);
// Texts of an error number. *maxLength and *maxShortLength: on entry the room in the buffers
// (terminating zero included), back the lengths written. severity: 0 information, 1 warning,
// 2 error; restartNeeded: 1 when the device must be closed and opened again.
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetErrorInfo(int errorNumber, char* description, char* shortDescription,
                                                int* maxLength, int* maxShortLength, int* severity,
                                                int* restartNeeded);
// Not a success flag: the library's version number.
QUENRIX_CAN_DRIVER_ENTRY int icsneoGetDLLVersion();

using PFN_icsneoFindNeoDevices = decltype(&icsneoFindNeoDevices);
using PFN_icsneoOpenNeoDevice = decltype(&icsneoOpenNeoDevice);
using PFN_icsneoClosePort = decltype(&icsneoClosePort);
using PFN_icsneoFreeObject = decltype(&icsneoFreeObject);
using PFN_icsneoGetMessages = decltype(&icsneoGetMessages);
using PFN_icsneoTxMessages = decltype(&icsneoTxMessages);
using PFN_icsneoWaitForRxMessagesWithTimeOut = decltype(&icsneoWaitForRxMessagesWithTimeOut);
using PFN_icsneoGetTimeStampForMsg = decltype(&icsneoGetTimeStampForMsg);
using PFN_icsneoSetBitRate = decltype(&icsneoSetBitRate);
using PFN_icsneoGetLastAPIError = decltype(&icsneoGetLastAPIError);
using PFN_icsneoGetErrorMessages = decltype(&icsneoGetErrorMessages);
using PFN_icsneoGetErrorInfo = decltype(&icsneoGetErrorInfo);
using PFN_icsneoGetDLLVersion = decltype(&icsneoGetDLLVersion);
