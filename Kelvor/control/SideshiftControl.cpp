/*
 * Messages and cycles judge age from one stored guidance time and share a filter that drops
 * repeated codes.
 */
#include "Kelvor/control/SideshiftControl.h"

#include <utility>

CSideshiftControl::CSideshiftControl(std::function<void(DWORD)> send, DWORD start)
    : m_send(std::move(send)), m_dwGuidanceTime(start) {}

bool CSideshiftControl::OnSwitch(bool configured, bool on) {
  if (!configured) return false;
  if (!on) {
    m_dwCommand = kValidGuidance;
    if (m_send) m_send(kValidGuidance);
  }
  return true;
}

void CSideshiftControl::OnGuidance(DWORD code, DWORD stamp, DWORD now, bool on) {
  // The stored time stands still while off, so the first cycle back on can send 64002 before fresh
  // guidance arrives.
  if (!on) return;
  const DWORD time = stamp != 0 ? stamp : now;
  m_dwGuidanceTime = time;
  // A stamp 1 ms ahead of now wraps to 4294967295 and reads too old.
  if (static_cast<DWORD>(now - time) > kMaxGuidanceAgeMs) code = kGuidanceTooOld;
  Send(code);
}

void CSideshiftControl::OnCycle(DWORD now, bool on) {
  if (!on) return;
  if (static_cast<DWORD>(now - m_dwGuidanceTime) > kMaxGuidanceAgeMs) Send(kGuidanceTooOld);
}

void CSideshiftControl::Send(DWORD code) {
  if (code == m_dwCommand) return;
  if (m_send) m_send(code);
  m_dwCommand = code;
}
