/*
 * Turns one key into a change of system type. A short press proposes the next type, further short
 * presses step on, and the proposal is applied when the hold timer runs out; a long press opens
 * the favourite modes instead. Key and timer handlers share m_state, while the host does the
 * display, the timers and the switch itself.
 */
#include "Kelvor/wizard/SystemTypeSwitch.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"

int CSystemTypeSwitch::GetNextSwitchSystemType(const std::vector<int>& types, int current) {
  int next = kNoSystemTypeCode;
  if (!types.empty()) {
    const auto at = std::find(types.begin(), types.end(), current);
    // Wraps round: with types 2, 5 and 7, 5 gives 7 and 7 gives 2. A current type outside the list
    // gives the first.
    next = (at == types.end() || at + 1 == types.end()) ? types.front() : *(at + 1);
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "2D/3D Switch: Old %s, New %s",
                     m_host.GetSystemTypeName(current).c_str(), m_host.GetSystemTypeName(next).c_str());
  return next;
}

void CSystemTypeSwitch::OnKeyPressed() {
  if (m_bBusy) return;
  // A proposal on the screen is not applied while the key is down.
  m_host.StopSwitchHoldTimer();
  m_host.StartPressAndHoldTimer();
  m_bHeld = true;
}

void CSystemTypeSwitch::OnKeyReleased() {
  if (m_bBusy) return;
  // OnPressAndHold clears m_bHeld, so the release after a long press does nothing more.
  const bool shortPress = m_bHeld;
  if (m_bHeld) m_host.CancelPressAndHoldTimer();
  m_bHeld = false;
  if (!shortPress) return;
  if (m_state == eIdle) {
    const int current = m_host.GetCurrentSystemType();
    const int next = GetNextSwitchSystemType(m_host.GetSwitchTypes(), current);
    m_nShown = next;
    if (next == current) {
      SwitchSystemType(next);
    } else if (next == kNoSystemTypeCode) {
      m_state = eWaitingAfterUpdating;
      m_host.ShowUpdating();
      m_host.StartUpdatingTimer();
    } else {
      m_state = eProposalShown;
      m_host.ShowProposal(m_host.GetSystemTypeName(next));
      m_host.StartSwitchHoldTimer();
    }
  } else if (m_state == eProposalShown) {
    // Steps on from the type shown, not the current one, so repeated presses walk through the
    // list.
    m_nShown = GetNextSwitchSystemType(m_host.GetSwitchTypes(), m_nShown);
    m_host.ShowProposal(m_host.GetSystemTypeName(m_nShown));
    m_host.StartSwitchHoldTimer();
  }
  // Other states ignore the key.
}

void CSystemTypeSwitch::OnSwitchHoldTimer() {
  m_host.StopSwitchHoldTimer();
  if (m_state == eProposalShown) SwitchSystemType(m_nShown);
}

void CSystemTypeSwitch::OnUpdatingTimer() {
  m_host.StopUpdatingTimer();
  m_host.HideUpdating();
  // Running out during a switch only leaves a mark; SwitchSystemType sees it at its end and goes
  // idle itself.
  m_state = m_state == eSwitching ? eSwitchedDuringWait : eIdle;
}

void CSystemTypeSwitch::OnPressAndHold() {
  m_bHeld = false;
  m_state = eChoiceOpen;
  m_host.StopSwitchHoldTimer();
  m_host.StopUpdatingTimer();
  m_host.HideUpdating();
  int choice = kNoSystemTypeCode;
  if (m_host.RunFavouriteModes(&choice) == 1) SwitchSystemType(choice);
  m_state = eIdle;
}

void CSystemTypeSwitch::SwitchSystemType(int systemType) {
  m_state = eSwitching;
  const int current = m_host.GetCurrentSystemType();
  const bool change = systemType != current || m_host.DeviceSetDiffers(systemType);
  m_host.ShowUpdating();
  m_host.StartUpdatingTimer();
  if (change) m_host.ApplySystemType(systemType);
  m_host.RefreshAfterSwitch();
  if (m_state == eSwitchedDuringWait) {
    m_state = eIdle;
  } else {
    m_state = eWaitingAfterUpdating;
    // While set, the key handlers return at once, so keys handled during the discard have no
    // effect.
    m_bBusy = true;
    m_host.DiscardKeyInput();
    m_bBusy = false;
  }
}
