/*
 * Turns what the total station's handler reports about its radio into the radio's own device
 * entry. FollowQYJState maps the station's state to a connection state and sets m_bInUse, without
 * which OnConfigurationResult does nothing. The type code is kept in m_bPreferredAddress, from
 * which SetName builds the name, so the type must be stored before the name is made.
 */
#include "devices/handlers/QYJDummyRadioSensorHandler.h"

#include <cstdio>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "devices/j1939/J1939Message.h"

namespace {

using CState = CDeviceHandlerConnectionInfo;

CSoftwareVersion TwoPart(BYTE major, BYTE minor) { return CSoftwareVersion(CSoftwareVersion::kNoBuild, major, minor); }

}  // namespace

CQYJDummyRadioSensorHandler::CQYJDummyRadioSensorHandler(const CDeviceHandlerConnectionInfo& info)
    : CDeviceHandlerDEPRECATED(0, info) {}

CQYJDummyRadioSensorHandler::~CQYJDummyRadioSensorHandler() = default;

void CQYJDummyRadioSensorHandler::FollowQYJState(int state) {
  const int32_t current = m_connectionInfo.m_nConnectionState;
  // Keeps a rejected version from being overwritten by later progress. In state 20 a rejected
  // radio keeps its state and a different one becomes eConfiguring; states up to 3 ignore this
  // value.
  const int32_t keep = current == CState::eVersionNotAcceptable ? CState::eVersionNotAcceptable : -1;
  int32_t target;
  if (state > 46 || state == 41) {
    m_bInUse = true;
    target = keep >= 0 ? keep : CState::eConnected;
  } else if (state <= 2) {
    m_bInUse = false;
    target = CState::eNotFound;
  } else if (state == 3) {
    m_bInUse = false;
    target = CState::eConfigurationFailed;
  } else {
    m_bInUse = false;
    target = keep >= 0 ? keep : CState::eConfiguring;
  }
  // A repeated report that leads to the same connection state makes no SetState call.
  if (target != current) SetState(target);
}

std::string CQYJDummyRadioSensorHandler::NameFor(BYTE type, bool ivra) {
  char name[48];
  std::snprintf(name, sizeof name, ivra ? "Machine Radio Ivra (%u)" : "Machine Radio (%u)",
                static_cast<unsigned>(type));
  return name;
}

void CQYJDummyRadioSensorHandler::SetName(bool ivra) {
  // Type 44 gives "Machine Radio (44)", or "Machine Radio Ivra (44)" with the module.
  m_connectionInfo.m_strSystemDeviceName = NameFor(m_connectionInfo.m_bPreferredAddress, ivra);
}

void CQYJDummyRadioSensorHandler::SetIvraModulePresent(bool present) {
  m_bIvraModulePresent = present;
  SetName(present);
  // The record has no field of its own for the module; the further values carry it.
  m_connectionInfo.m_awFurtherValues[0] = present ? 1 : 0;
  PublishDeviceHandlerConnectionInfo();
}

void CQYJDummyRadioSensorHandler::PublishIvraInfo(BYTE module, BYTE available) {
  // One value of 0xFF is enough to count as no answer, and both are then stored as 0xFF.
  const bool valid = module != 0xFF && available != 0xFF;
  SetIvraModulePresent(valid);
  m_pIvraInfo = valid ? std::make_shared<const CIvraInfo>(1, module, available)
                      : std::make_shared<const CIvraInfo>(0, 0xFF, 0xFF);
  (new CMessage<CIvraInfo>(std::make_shared<const CIvraInfo>(*m_pIvraInfo)))->Publish();
}

bool CQYJDummyRadioSensorHandler::IsModuleAvailable(int module) const {
  if (!m_pIvraInfo || module < 0 || module > 2) return false;
  // One bit per module, counted from the lowest: with a value of 5, modules 0 and 2 give true and
  // module 1 gives false.
  return (m_pIvraInfo->m_bAvailable >> module & 1) != 0;
}

void CQYJDummyRadioSensorHandler::SetRadioType(BYTE type) {
  m_connectionInfo.m_bPreferredAddress = type;
  SetName(false);
}

CSoftwareVersionPair CQYJDummyRadioSensorHandler::RequiredVersions(BYTE type, bool ivra) {
  const CSoftwareVersion loader = TwoPart(0, 0);
  // The module decides before the type does: with it the requirement is 5.2 even for types that
  // otherwise have none.
  if (ivra) return {TwoPart(5, 2), loader};
  switch (type) {
    case 37:
    case 39:
    case 41:
    case 40: return CSoftwareVersionPair::NoRequirement();
    case 44:
    case 48: return {TwoPart(1, 2), loader};
    default: return {TwoPart(3, 12), loader};
  }
}

void CQYJDummyRadioSensorHandler::SetRadioIdentity(const CJ1939Message& message, DWORD tick) {
  const BYTE* d = message.GetData();
  const uint32_t n = message.GetLength();
  const BYTE type = n >= 2 ? d[1] : 0;
  // Bytes missing from a short message read as 0, so a message without loader bytes reports loader
  // 0.0.
  auto at = [&](uint32_t i) -> BYTE { return i < n ? d[i] : 0; };
  m_connectionInfo.m_bPreferredAddress = type;
  // Set before the received versions are reported below, so the requirement already fits this
  // radio's type.
  m_connectionInfo.m_requiredVersions = RequiredVersions(type, m_bIvraModulePresent);
  SetName(m_bIvraModulePresent);
  OnSoftwareVersionsReceived(CSoftwareVersionPair{TwoPart(at(2), at(3)), TwoPart(at(4), at(5))}, tick, true);
}

// The argument is ignored; the outcome depends on the version check alone. The rejected state is
// set after the base class call, so it is the last one set here.
void CQYJDummyRadioSensorHandler::OnConfigurationResult(bool) {
  if (!m_bInUse) return;
  const bool accepted = IsSoftwareVersionAcceptable();
  CDeviceHandlerDEPRECATED::OnConfigurationResult(accepted);
  if (!accepted) SetState(CState::eVersionNotAcceptable);
}
