#include "devices/firmware/UpgradeFirmwareSession.h"

#include "SharedLib/trace/Trace.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/firmware/RequestHandler.h"

namespace firmware {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

constexpr int kGX739Address = 53;
constexpr CSoftwareVersion kGX739WithoutWarning{CSoftwareVersion::kNoBuild, 1, 1};

CFirmwareDevice AsFirmwareDevice(const CDeviceHandlerConnectionInfo& info) {
  return {info.m_bPreferredAddress, info.m_bReferencePresent,
          info.m_strSystemDeviceName.find("KJ228") != std::string::npos};
}

// The actual address of the radio module's devices, which answer behind address 57.
int ActualAddress(int address) { return address == 36 || address == 37 || address == 48 ? 57 : 0; }

}  // namespace

CUpgradeFirmwareSession::CUpgradeFirmwareSession(CFirmwareFileEntry entry) : m_entry(std::move(entry)) {}

void CUpgradeFirmwareSession::SetDevices(const std::vector<CDeviceHandlerConnectionInfo>& records) {
  m_vecDevices.clear();
  for (const CDeviceHandlerConnectionInfo& record : records) {
    const bool detected = record.IsStateSet() &&
                          ((record.m_nExpectation == 2 && record.m_nSystemDevice != 0) || record.m_nExpectation == 1);
    if (detected && DeviceAcceptsKind(AsFirmwareDevice(record), m_entry.m_nKind)) m_vecDevices.push_back(record);
  }
  m_vecUpgraded.assign(m_vecDevices.size(), false);
  m_uTarget = m_vecDevices.size();  // a new list: no row is the target any more
}

const CSoftwareVersion& CUpgradeFirmwareSession::InstalledVersion(const CDeviceHandlerConnectionInfo& device) const {
  return IsLoaderFile() ? device.m_softwareVersions.m_loader : device.m_softwareVersions.m_application;
}

const CSoftwareVersion& CUpgradeFirmwareSession::RequiredVersion(const CDeviceHandlerConnectionInfo& device) const {
  return IsLoaderFile() ? device.m_requiredVersions.m_loader : device.m_requiredVersions.m_application;
}

std::string CUpgradeFirmwareSession::GetRowText(size_t index) const {
  if (index >= m_vecDevices.size()) return "";
  const CDeviceHandlerConnectionInfo& device = m_vecDevices[index];
  std::string text = device.m_strSystemDeviceName + "\t";
  const CSoftwareVersion& installed = InstalledVersion(device);
  if (!m_vecUpgraded[index] && installed.IsKnown()) text += installed.Format(CSoftwareVersion::eWithPrefix);
  return text;
}

CUpgradeWarnings CUpgradeFirmwareSession::GetWarnings(size_t index) const {
  CUpgradeWarnings warnings;
  if (index >= m_vecDevices.size()) return warnings;
  const CDeviceHandlerConnectionInfo& device = m_vecDevices[index];
  const int kind = m_entry.m_nKind;
  if (kind == kKindKJ205Monitor) warnings.m_nMonitorVariant = 0;
  if (kind == kKindKJ225Monitor) warnings.m_nMonitorVariant = 1;

  bool disconnect = kind == 13 || kind == 15 || kind == 17 || kind == kKindSensorLoader;
  if (kind == 22) {
    disconnect = true;
    for (const CDeviceHandlerConnectionInfo& other : m_vecDevices) {
      const CSoftwareVersion& version = other.m_softwareVersions.m_application;
      if (other.m_bPreferredAddress == kGX739Address && other.IsStateSet() && version.IsKnown() &&
          version.IsLessThan(kGX739WithoutWarning)) {
        disconnect = false;
      }
    }
  }
  if (disconnect) {
    warnings.m_bDisconnectOthers = true;
    if (!GetDeviceFamily(device.m_strSystemDeviceName, &warnings.m_strFamily)) {
      WriteTraceIfEnabled(kInfo, "CUpgradeFirmwareDialog device name (%s) does not have a space or a dash!",
                          device.m_strSystemDeviceName.c_str());
    }
  }
  warnings.m_version = GetVersionWarning(m_entry.m_version, RequiredVersion(device), InstalledVersion(device));
  if (!warnings.m_version.m_strLogged.empty())
    WriteTraceIfEnabled(kWarning, "%s", warnings.m_version.m_strLogged.c_str());
  return warnings;
}

bool CUpgradeFirmwareSession::Start(size_t index, std::string* refusal) {
  if (index >= m_vecDevices.size() || m_bCancelled || IsRunning()) return false;
  if (IsAutomaticControlEngaged()) {
    WriteTraceIfEnabled(kWarning, "Upgrade Firmware: not started while automatic control is engaged");
    if (refusal) *refusal = kAutomaticControlText;
    return false;
  }
  const CDeviceHandlerConnectionInfo& device = m_vecDevices[index];
  m_uTarget = index;
  m_dwProgress = 0;
  m_lFinalStatus = -1;
  m_bFinished = false;
  m_bCancelRequested = false;
  m_pRequest = std::make_shared<const CFirmwareUpgradeRequest>(m_entry.m_strPath, device, IsLoaderFile());
  PublishSharedRequest(m_pRequest);
  WriteTraceIfEnabled(
      kInfo, "Upgrade Firmware: Start upgrade of %s firmware %s to device ecu=0x%02x (actual ecu=0x%02x)",
      IsLoaderFile() ? "loader" : "application", m_entry.m_version.Format(CSoftwareVersion::ePlain).c_str(),
      device.m_bPreferredAddress, ActualAddress(device.m_bPreferredAddress));
  return true;
}

bool CUpgradeFirmwareSession::OnResponse(DWORD requestId, LONG status, DWORD progress) {
  if (!IsRunning() || requestId != m_pRequest->GetId()) return false;
  m_dwProgress = progress;
  if (status == kStatusInProgress) return true;
  m_bFinished = true;
  m_lFinalStatus = status;
  const CDeviceHandlerConnectionInfo& device = m_pRequest->m_target;
  WriteTraceIfEnabled(kInfo, "%s firmware %s upgrade to device ecu=0x%02x - %s.",
                      IsLoaderFile() ? "Loader" : "Application",
                      m_entry.m_version.Format(CSoftwareVersion::ePlain).c_str(), device.m_bPreferredAddress,
                      GetUpgradeOutcome(status).m_strLogged.c_str());
  if (status == 0 && m_uTarget < m_vecUpgraded.size()) m_vecUpgraded[m_uTarget] = true;
  PublishDeviceCommand(1, 0);  // the J1939 stacks resume
  return true;
}

bool CUpgradeFirmwareSession::OnEscape() {
  if (IsRunning()) {
    // Ending now would leave nobody to show the outcome: ask for the cancel and wait for it.
    if (!m_bCancelRequested) {
      m_bCancelRequested = true;
      WriteTraceIfEnabled(kInfo, "Upgrade Firmware: cancel requested by the operator");
      PublishRequestUpdate(kUpdateCancel, m_pRequest);
    }
    return false;
  }
  m_bCancelled = true;
  ClearDevices();
  return true;
}

void CUpgradeFirmwareSession::OnPowerOff() {
  WriteTraceIfEnabled(kInfo, "Upgrade Firmware: Power was switched off during an upgrade.");
  if (IsRunning()) PublishRequestUpdate(kUpdateAbort, m_pRequest);
  ClearDevices();
}

bool CUpgradeFirmwareSession::OnStorageCardEvent(int state) {
  if (state != 3 || !m_entry.m_bFromCard) return false;
  if (IsRunning()) {
    PublishRequestUpdate(kUpdateCancel, m_pRequest);
    return false;
  }
  return true;
}

}  // namespace firmware
