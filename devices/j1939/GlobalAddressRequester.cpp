#include "devices/j1939/GlobalAddressRequester.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/ControlBoxStack.h"

namespace {
const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
std::weak_ptr<CGlobalAddressRequester> g_requester;  // I/O manager thread only
}  // namespace

CGlobalAddressRequester::CGlobalAddressRequester() {
  AddJ1939HeartbeatClient(this);
  WriteTraceIfEnabled(kDebug, "CGlobalAddressRequester: Started");
}

CGlobalAddressRequester::~CGlobalAddressRequester() {
  WriteTraceIfEnabled(kDebug, "CGlobalAddressRequester: Completed");
  RemoveJ1939HeartbeatClient(this);
}

CGlobalAddressRequester::Handle CGlobalAddressRequester::Acquire() {
  Handle handle = g_requester.lock();
  if (!handle) {
    handle = std::make_shared<CGlobalAddressRequester>();
    g_requester = handle;
  }
  return handle;
}

bool CGlobalAddressRequester::Exists() { return !g_requester.expired(); }

void CGlobalAddressRequester::OnHeartbeat() {
  CJ1939_ControlBoxHandlerStack* stack = CJ1939_ControlBoxHandlerStack::GetInstance();
  if (!stack || stack->GetOwnAddress() == J1939::kNullAddress) return;
  const uint32_t now = GetCurrentTickCount();
  if (m_bAskedOnce && now - m_dwLastRequestTick < kInterval) return;
  if (stack->GlobalAddressRequest()) {
    m_dwLastRequestTick = now;
    m_bAskedOnce = true;
  }
}
