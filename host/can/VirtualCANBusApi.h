#pragma once
// The interface through which the CAN driver libraries (host/candrivers) reach the program's
// virtual CAN buses.
//
// The program links the host layer statically, so the buses and the handle table exist once, in
// the executable. A driver library must not carry copies of them: it links nothing of the host
// layer and looks up the one exported function QuenrixVirtualCANBusApi in the process
// (dlsym(RTLD_DEFAULT, ...)), which hands it this table of calls into the program. Every program
// and test that links `host` exports that one symbol (see host/candrivers/CMakeLists.txt); a
// process without it behaves, towards the drivers' callers, as one with no CAN adapter.
//
// Nodes are kernel handles of the program (CloseHandle leaves the bus), waitable with the
// table's WaitForMultipleObjects: signalled while at least their signal level of entries wait.

#include <cstdint>

#include "host/can/VirtualCANFrame.h"
#include "host/win/WinTypes.h"

constexpr uint32_t kQuenrixCANBusApiVersion = 1;

struct QuenrixCANBusApi {
  uint32_t version;  // kQuenrixCANBusApiVersion
  uint32_t size;     // sizeof(QuenrixCANBusApi)

  // Null (with the program's last error set) for an empty bus name.
  HANDLE (*OpenNode)(const char* busName, const char* nodeName, uint32_t capacity, BOOL echo, BOOL active);
  // An ECANSendResult; Closed for a handle that is not a node.
  int32_t (*Send)(HANDLE node, const host::VirtualCANFrame* frame);
  // FALSE when nothing waits or the handle is not a node.
  BOOL (*Receive)(HANDLE node, host::VirtualCANEntry* entry);
  BOOL (*GetStatus)(HANDLE node, host::VirtualCANNodeStatus* status);
  BOOL (*Flush)(HANDLE node);
  BOOL (*SetEcho)(HANDLE node, BOOL echo);
  BOOL (*SetActive)(HANDLE node, BOOL active);
  BOOL (*SetBitRate)(HANDLE node, uint32_t bitsPerSecond);
  BOOL (*SetCapacity)(HANDLE node, uint32_t capacity);
  BOOL (*SetSignalLevel)(HANDLE node, uint32_t level);
  // `event` must be an event handle of the program; null removes the notification.
  BOOL (*SetNotification)(HANDLE node, HANDLE event, uint32_t level);
  BOOL (*PostStatus)(HANDLE node);

  // The program's kernel calls, for the drivers' own events and waits.
  HANDLE (*CreateEvent)(BOOL manualReset, BOOL initialState);
  BOOL (*SetEvent)(HANDLE event);
  BOOL (*ResetEvent)(HANDLE event);
  BOOL (*CloseHandle)(HANDLE handle);
  DWORD (*WaitForMultipleObjects)(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
  DWORD (*GetTickCount)();
  // A line for the host log (host::ELogLevel values).
  void (*Log)(int level, const char* text);
};

#define QUENRIX_CAN_BUS_API_SYMBOL "QuenrixVirtualCANBusApi"

// The table, or null when the caller was built against another version.
extern "C" const QuenrixCANBusApi* QuenrixVirtualCANBusApi(uint32_t version);
