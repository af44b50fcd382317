#include "devices/framework/DeviceHandlerConnectionInfo.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ResourceString.h"

namespace {

constexpr UINT kRequiredText = 20010;     // "required"
constexpr UINT kApplicationText = 20011;  // "App."
constexpr UINT kLoaderText = 20012;       // "Loader"
constexpr UINT kFirmwareNotMatchedText = 20016;
constexpr UINT kConflictingText = 20017;

// The state texts, state 0 first.
constexpr UINT kStateTexts[] = {
    20008,  // 0 "Not Found"
    20015,  // 1 "Configuring"
    20013,  // 2 "Configuration failed"
    20014,  // 3 "Connected"
    0,      // 4 built from the requirement that is not met
    20009,  // 5 "Waiting For Start"
};

bool IsNotOlder(const CSoftwareVersion& reported, const CSoftwareVersion& required) {
  return !reported.IsLessThan(required);
}

}  // namespace

CDeviceHandlerConnectionInfo::CDeviceHandlerConnectionInfo(int32_t systemDevice,
                                                           const CSoftwareVersionPair& requiredVersions,
                                                           BYTE preferredAddress, std::string name, int32_t expectation,
                                                           bool assumedPresent, BYTE optionFlag)
    : m_requiredVersions(requiredVersions),
      m_nSystemDevice(systemDevice),
      m_nExpectation(expectation),
      m_bPreferredAddress(preferredAddress),
      m_bCurrentAddress(kNoAddress),
      m_bOptionFlag(optionFlag),
      m_strSystemDeviceName(std::move(name)),
      m_bAssumedPresent(assumedPresent) {
  if (systemDevice == kNoDevice) {
    m_softwareVersions = m_requiredVersions;
    SetConnectionState(eConnected);
  } else {
    SetStateAndText(eNotFound, GetStateText(eNotFound));
  }
}

void CDeviceHandlerConnectionInfo::SetSoftwareVersion(const CSoftwareVersionPair& versions) {
  if (!m_bSoftwareVersionLocked) m_softwareVersions = versions;
}

void CDeviceHandlerConnectionInfo::SetReferenceVersion(const CSoftwareVersionPair& versions) {
  m_referenceVersions = versions;
  m_bReferencePresent = true;
}

void CDeviceHandlerConnectionInfo::LockSoftwareVersion(bool locked) {
  m_bSoftwareVersionLocked = locked;
  if (locked) m_softwareVersions = CSoftwareVersionPair::NoRequirement();
}

bool CDeviceHandlerConnectionInfo::IsSoftwareVersionAcceptable() const {
  const CSoftwareVersion& requiredApp = m_requiredVersions.m_application;
  const CSoftwareVersion& requiredLoader = m_requiredVersions.m_loader;
  const CSoftwareVersion& app = m_softwareVersions.m_application;
  const CSoftwareVersion& loader = m_softwareVersions.m_loader;
  const bool referenceMeetsApp = m_bReferencePresent && m_referenceVersions.m_application.IsGreaterThan(requiredApp);

  if (!requiredApp.IsKnown() && !requiredLoader.IsKnown()) return true;
  if (!requiredApp.IsKnown()) return loader.IsKnown() && IsNotOlder(loader, requiredLoader);
  if (!requiredLoader.IsKnown()) {
    if (!app.IsKnown()) return false;
    return referenceMeetsApp || IsNotOlder(app, requiredApp);
  }
  if (referenceMeetsApp) return IsNotOlder(loader, requiredLoader);
  return IsNotOlder(app, requiredApp) && IsNotOlder(loader, requiredLoader);
}

void CDeviceHandlerConnectionInfo::SetConnectionState(int32_t state) {
  m_nConnectionState = state;
  m_strStatusText = GetStateText(state);
}

void CDeviceHandlerConnectionInfo::SetStateAndText(int32_t state, std::string text) {
  if (state == eNotFound && !m_bSoftwareVersionLocked) m_softwareVersions = CSoftwareVersionPair::UnknownTwoPart();
  m_nConnectionState = state;
  m_strStatusText = std::move(text);
}

void CDeviceHandlerConnectionInfo::MarkProtocolNotBuilt() {
  if (m_nSystemDevice != kNoDevice) SetStateAndText(eNotFound, kProtocolNotBuiltText);
}

std::string CDeviceHandlerConnectionInfo::GetStateText(int32_t state) const {
  if (state < 0 || state > eWaitingForStart) return {};
  if (state != eVersionNotAcceptable) return LoadResourceString(kStateTexts[state]);
  const bool loaderShort = m_requiredVersions.m_loader.IsGreaterThan(m_softwareVersions.m_loader);
  const CSoftwareVersion& required = loaderShort ? m_requiredVersions.m_loader : m_requiredVersions.m_application;
  return LoadResourceString(loaderShort ? kLoaderText : kApplicationText) + " " +
         required.Format(CSoftwareVersion::ePlain) + " " + LoadResourceString(kRequiredText);
}

std::string CDeviceHandlerConnectionInfo::FormatApplicationVersion(int style) const {
  const CSoftwareVersion& app = m_softwareVersions.m_application;
  const bool threeNumbers =
      m_nSystemDevice == 8 || ((m_nSystemDevice == 24 || m_nSystemDevice == 25) && app.HasBuildPart());
  return app.Format(threeNumbers ? CSoftwareVersion::eThreeNumbers : style);
}

std::string CDeviceHandlerConnectionInfo::FormatLoaderVersion(int style) const {
  const CSoftwareVersion& loader = m_softwareVersions.m_loader;
  return loader.IsKnown() ? loader.Format(style) : std::string();
}

bool CDeviceHandlerConnectionInfo::SetDataValid(bool valid, bool publish) {
  if (m_bDataValid == valid) return false;
  m_bDataValid = valid;
  if (publish) PublishDeviceHandlerConnectionInfo(*this);
  return true;
}

void CDeviceHandlerConnectionInfo::AppendDiagnosticsRow(std::vector<std::vector<std::string>>* table) const {
  std::vector<std::string> row;
  row.push_back(m_strSystemDeviceName);
  std::string status = m_strStatusText;
  if (m_bFirmwareNotMatched) status = LoadResourceString(kFirmwareNotMatchedText);
  if (m_bConflicting) status = LoadResourceString(kConflictingText);
  row.push_back(std::move(status));

  const auto app = [this](int style) { return FormatApplicationVersion(style); };
  if (!IsStateSet()) {
    row.resize(4);
  } else {
    switch (m_nSystemDevice) {
      case 3:
      case 8:
      case 9:
      case 10:
      case 11:
      case 12:
        if (m_nConnectionState == eWaitingForStart) {
          row.insert(row.end(), {std::string(), std::string()});
          break;
        }
        row.insert(row.end(), {app(CSoftwareVersion::ePlain), FormatLoaderVersion(CSoftwareVersion::ePlain)});
        break;
      case 0: row.insert(row.end(), {app(CSoftwareVersion::eWithPrefix), std::string()}); break;
      case 35:
      case 38:
      case 40:
      case 80: row.insert(row.end(), {app(CSoftwareVersion::ePlain), std::string()}); break;
      case 57: row.emplace_back(); break;
      default:
        row.insert(row.end(), {app(CSoftwareVersion::ePlain), FormatLoaderVersion(CSoftwareVersion::ePlain)});
        break;
    }
  }
  table->push_back(std::move(row));
}

void PublishDeviceHandlerConnectionInfo(const CDeviceHandlerConnectionInfo& info) {
  (new CMessage<CDeviceHandlerConnectionInfo>(MakePooled<CDeviceHandlerConnectionInfo>(info)))->Publish();
}
