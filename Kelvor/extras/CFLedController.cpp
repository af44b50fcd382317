/*
 * Keeps a count of writers per card activity source and folds the counts, through a table of
 * kinds, into one LED state. An announcement changes a count first and then settles the LED at
 * once, while a tick inverts it when flashing sources are active alone. Both paths work the mode
 * out afresh through GetActiveKinds, so no mode is stored that could disagree with the counts.
 */
#include "Kelvor/extras/CFLedController.h"

#include "SharedLib/trace/Trace.h"

namespace extras {
namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

// Sources 0 to 9 steady (settings, designs, firmware, office link, paging, linework, coverage),
// 10 to 12 flashing (the DXF backdrops and the avoidance zones).
const uint32_t kSourceKinds[CCFLedController::kSourceCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};

}  // namespace

CQM_CFLedController::CQM_CFLedController(uint32_t sourceCount, const uint32_t* kinds)
    : m_uSourceCount(sourceCount), m_pKinds(kinds), m_active(sourceCount, 0) {}

CQM_CFLedController::~CQM_CFLedController() { TurnLedOff(); }

void CQM_CFLedController::SetSourceActive(uint32_t source, bool active) {
  uint32_t& writers = m_active[source];
  if (active) {
    ++writers;
  } else if (writers > 0) {
    // The count is unsigned, so an unmatched end has to stop at 0; wrapping round would leave the
    // source active.
    --writers;
  }
}

uint32_t CQM_CFLedController::GetActiveKinds(bool* steadyActive, bool* flashingActive) const {
  *steadyActive = false;
  *flashingActive = false;
  for (uint32_t i = 0; i < m_uSourceCount; ++i) {
    if (m_active[i] == 0) continue;
    if (m_pKinds[i] == eSteady) *steadyActive = true;
    if (m_pKinds[i] == eFlashing) *flashingActive = true;
  }
  return m_uSourceCount;
}

CCFLedController::CCFLedController() : CQM_CFLedController(kSourceCount, kSourceKinds) {}

void CCFLedController::OnHardwareEvent(int event, unsigned source) {
  if (event != kActivityStarted && event != kActivityEnded) return;
  if (source >= kSourceCount) {
    WriteTraceIfEnabled(kInfo, "Invalid CFLed (%ld)", static_cast<long>(source));
    return;
  }
  SetSourceActive(source, event == kActivityStarted);
  bool steady = false, flashing = false;
  GetActiveKinds(&steady, &flashing);
  const bool any = steady || flashing;
  // The comparison also relights an LED that a tick has left dark: with source 10 flashing and the
  // LED off, the start of source 3 turns it on at once.
  if (any != IsLedOn()) {
    if (any) {
      TurnLedOn();
    } else {
      TurnLedOff();
    }
  }
}

void CCFLedController::Tick() {
  bool steady = false, flashing = false;
  GetActiveKinds(&steady, &flashing);
  if (!flashing || steady) return;
  if (IsLedOn()) {
    TurnLedOff();
  } else {
    TurnLedOn();
  }
}

}  // namespace extras
