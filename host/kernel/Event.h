#pragma once
// Manual- and auto-reset events on eventfd, waitable together with every other kernel object.

#include <memory>

#include "host/kernel/Handle.h"

// lpName is accepted for the callers' sake; events are never shared between processes.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
BOOL PulseEvent(HANDLE hEvent);

namespace host {

// The object behind an event handle (host/kernel/detail/EventObject.h).
class CEvent;

// For an owner that sets and resets one event often: it holds the event's object, which skips
// the handle-table lookup of SetEvent and ResetEvent and stays valid after the handle is closed.
// Null (last error ERROR_INVALID_HANDLE) for a handle that is not an event.
std::shared_ptr<CEvent> LookupEvent(HANDLE hEvent);
void SetEventObject(CEvent& event);
void ResetEventObject(CEvent& event);
// Whether the event is set, without consuming the signal; reads only the event's own state.
bool IsEventObjectSet(const CEvent& event);

}  // namespace host
