/*
 * Records what a device reports and judges its software version against optional bounds; the
 * setters derive the status text from the state and honour the version lock.
 */
#include "devices/handlers/DeviceHandlerConnectionInfo.h"

#include <tuple>

namespace {
const char* StateText(int32_t state) {
  switch (state) {
    case 0: return "Not responding";
    case 1: return "Responding";
    case 2: return "Configuration failed";
    case 3: return "Connected";
    case 4: return "Incompatible firmware";
    default: return "";
  }
}

// Tuples compare part by part from the left, so 5.9 is below 5.10; an unknown part (-1) sorts
// below 0.
auto Parts(const CSoftwareVersion& v) { return std::make_tuple(v.m_nMajor, v.m_nMinor, v.m_nBuild, v.m_nRevision); }
}  // namespace

void CDeviceHandlerConnectionInfo::SetConnectionState(int32_t state) {
  m_nConnectionState = state;
  m_bStateSet = true;
  m_strStatusText = StateText(state);
}

void CDeviceHandlerConnectionInfo::SetSoftwareVersion(const CSoftwareVersion& version) {
  if (!m_bVersionLock) m_softwareVersion = version;
}

bool CDeviceHandlerConnectionInfo::IsSoftwareVersionAcceptable() const {
  // A version that was not reported fails even when neither bound is set.
  if (!m_softwareVersion.IsKnown()) return false;
  if (m_minimumVersion.IsKnown() && Parts(m_softwareVersion) < Parts(m_minimumVersion)) return false;
  if (m_maximumVersion.IsKnown() && Parts(m_maximumVersion) < Parts(m_softwareVersion)) return false;
  return true;
}
