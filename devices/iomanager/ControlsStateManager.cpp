/*
 * Holds the design state, the position status and a shared flag for active automatic control. The
 * constructor publishes that flag through the engaged query, a downgrade request clears it, and
 * the destructor withdraws the query.
 */
#include "devices/iomanager/ControlsStateManager.h"

#include "SharedLib/trace/Trace.h"
#include "devices/firmware/AutomaticControlInhibit.h"

CControlsStateManager::CControlsStateManager() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "CControlsStateManager: not built yet - automatic control stays inhibited");
  // The lambda owns a copy of the pointer instead of using this, so it reads the flag without
  // touching the manager.
  SetAutomaticControlEngagedQuery([active = m_pActive] { return active->load(); });
}

CControlsStateManager::~CControlsStateManager() { SetAutomaticControlEngagedQuery(nullptr); }

void CControlsStateManager::SetDesignState(int state, DWORD) { m_nDesignState = state; }

void CControlsStateManager::RequestDowngradeToInactive(DWORD, const std::string& reason) {
  ++m_nDowngrades;
  // Each request is counted, but only one that finds control active is logged.
  if (!*m_pActive) return;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Downgrade to inactive requested - %s",
                      reason.c_str());
  *m_pActive = false;
}

void CControlsStateManager::SetMachinePositionStatus(unsigned status, DWORD) { m_nMachinePositionStatus = status; }

void CControlsStateManager::OnSimpleUIEvent(int, unsigned) {}
