/*
 * Hands out the controls state for an inner manager: what the registered factory makes, or the
 * inhibited fallback when the factory is empty or returns null. The factory is one per process and
 * guarded by a mutex. A new one affects only states created afterwards.
 */
#include "devices/iomanager/InhibitedControlsState.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"
#include "devices/firmware/AutomaticControlInhibit.h"

namespace {

std::mutex g_factoryLock;
CControlsStateFactory g_factory;

}  // namespace

CControlsStateFactory SetControlsStateFactory(CControlsStateFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  std::swap(g_factory, factory);
  return factory;
}

std::unique_ptr<CControlsStateInterface> CreateControlsState() {
  CControlsStateFactory factory;
  {
    // Copied under the lock but called after its release, so a factory that itself calls
    // SetControlsStateFactory does not deadlock.
    std::lock_guard<std::mutex> guard(g_factoryLock);
    factory = g_factory;
  }
  if (factory)
    if (std::unique_ptr<CControlsStateInterface> made = factory()) return made;
  return std::make_unique<CInhibitedControlsState>();
}

CInhibitedControlsState::CInhibitedControlsState() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "CControlsStateManager: not registered - automatic control stays inhibited");
  // The lambda captures the shared flag, not this, so a copy of the query that outlives the object
  // still reads valid memory.
  SetAutomaticControlEngagedQuery([active = m_pActive] { return active->load(); });
}

CInhibitedControlsState::~CInhibitedControlsState() { SetAutomaticControlEngagedQuery(nullptr); }

void CInhibitedControlsState::SetDesignState(int state, DWORD) { m_nDesignState = state; }

void CInhibitedControlsState::RequestDowngradeToInactive(DWORD, const std::string& reason) {
  ++m_nDowngrades;
  if (!*m_pActive) return;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Downgrade to inactive requested - %s",
                      reason.c_str());
  *m_pActive = false;
}

void CInhibitedControlsState::OnSimpleUIEvent(int, unsigned) {}
