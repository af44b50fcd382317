/*
 * Runs one GNSS receiver on the J1939 bus: it recognises the receiver, configures it, turns its
 * messages into position, diagnostics and data-link records for the data callback, and serves
 * maintenance requests. A configuration passes through states that CheckConfiguration() steps: an
 * optional wait, the application file, the apply packet, the tracking loop, the antenna offset,
 * then idle. SetConfigurationState() does the sending that belongs to entering a state.
 * Configuration, status clearing and maintenance requests share one transfer helper and one list
 * of pending packets, so each must find the helper idle before it starts. StepTransfer() is
 * therefore called ahead of most starts, to collect a transfer that has ended but not yet been
 * reported.
 */
#include "devices/handlers/DessekGPSCANSensorHandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "devices/sensors/LLH.h"
#include "devices/sensors/SatelliteData.h"
#include "host/mfc/String.h"
#include "host/text/AnsiCodePage.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/SensorSections.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr UINT kSuffixLeft = 118;
constexpr UINT kSuffixRight = 119;
constexpr UINT kSuffixCab = 120;
constexpr UINT kSuffixCentre = 4148;

// Raised by every check of a waiting state, by every receiver handler of the program; frees a
// handler whose wait never expires.
int g_nWaitingChecks = 0;

// Null while there is no registry; the readers below then use their fallback values.
CKelvorRegKey* GPSKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetGPSRegKey() : nullptr;
}

// The fallback covers a GPS key that is not there. When the key exists, the getter's answer is
// returned as it is.
template <typename T, typename Getter>
T ReadGPS(const CRegEntryID& id, T fallback, Getter get) {
  CKelvorRegKey* key = GPSKey();
  return key ? get(*key, id) : fallback;
}

bool ReadBool(const CRegEntryID& id, bool fallback) {
  return ReadGPS(id, fallback, [](CKelvorRegKey& key, const CRegEntryID& entry) { return key.GetBool(entry); });
}
BYTE ReadByte(const CRegEntryID& id, BYTE fallback) {
  return ReadGPS(id, fallback, [](CKelvorRegKey& key, const CRegEntryID& entry) { return key.GetByte(entry); });
}
double ReadDouble(const CRegEntryID& id, double fallback) {
  return ReadGPS(id, fallback, [](CKelvorRegKey& key, const CRegEntryID& entry) { return key.GetDouble(entry); });
}

// Gives -1 for a setting that is not bound, so it suits settings whose valid values are not
// negative. ReadAmbiguityRestartFrame() relies on that to tell "not set" from 0.
int ReadStoreInt(const char* name) {
  store::CKeyID<int> key;
  key.Find(store::GetAppSettings(), name);
  return key.IsBound() ? key.GetValue() : -1;
}

CGNSSAccuracyMode ReadAccuracyMode() {
  CGNSSAccuracyMode mode;
  mode.m_bMode = ReadByte(regid::GPS::GPSAccuracyCurrentMode, 1);
  mode.m_bCoarseAllowsSBAS = ReadBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS, false);
  return mode;
}

using CCorrectionMessage = CSimpleMessage<std::vector<BYTE>, unsigned int>;

const char* ReceiverRequestName(LONG type) {
  switch (type) {
    case CDessekGPSCANSensorHandler::ePositionLineRequest: return "GPSPOS string";
    case CDessekGPSCANSensorHandler::eDiagnosticsLineRequest: return "GPSDIAG string";
    case CDessekGPSCANSensorHandler::eReconnectRequest: return "Send Break";
    case CDessekGPSCANSensorHandler::eSoftResetRequest: return "Send soft reset";
    case CDessekGPSCANSensorHandler::eHardResetRequest: return "Send hard reset";
    case CDessekGPSCANSensorHandler::eAverageRequest: return "Average sensor data";
    default: return "unknown";
  }
}

// What the receiver request is waiting for, in the program log.
void LogReceiverRequest(LONG type, const char* statusText) {
  WriteTraceIfEnabled(kInfo, "RCV Diag Request (%s): %s", ReceiverRequestName(type), statusText);
}

}  // namespace

CDessekGPSCANSensorHandler::CDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                       unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                                                       DataCallback callback, bool acceptAlternativeName,
                                                       const CDeviceHandlerConnectionInfo& info)
    : CCrelvaneCANSensorDeviceHandler(functionInstanceBits, noDataTimeoutMs, kReceiverPgn, info),
      m_callback(std::move(callback)),
      m_uInitialFunctionInstanceBits(functionInstanceBits),
      m_uCurrentFunctionInstanceBits(functionInstanceBits),
      m_dataLink(CSensorData::kNoKind, eSensorDataNoData, GetCurrentTickCount()),
      m_dwDiagnosticsPublished(GetCurrentTickCount()),
      m_dwDataLinkPublished(GetCurrentTickCount()),
      m_bTiltOutput(GetGNSSReceiverMachineFacts().m_bTiltOutput),
      m_lastAccuracy(ReadAccuracyMode()),
      m_bAcceptAlternativeName(acceptAlternativeName) {
  const LONG loggingSeconds = ReadGPS(regid::GPS::GPSDiagnosticsLoggingFrequencyInSeconds, LONG{0},
                                      [](CKelvorRegKey& key, const CRegEntryID& entry) { return key.GetLong(entry); });
  // A period of 0 turns the periodic log lines off, and a negative setting does the same; 30
  // seconds becomes 30000 ms.
  m_dwDiagnosticsLoggingPeriodMs = loggingSeconds > 0 ? static_cast<DWORD>(loggingSeconds) * 1000 : 0;
  // The records are this receiver's (the subclasses confirm it as they take their mount).
  m_positionData.SetKind(info.m_nSystemDevice);
  m_positionDiagnostics.SetKind(info.m_nSystemDevice);
  m_dataLink.SetKind(info.m_nSystemDevice);
  m_expectedNAME = kAlternativeNAME;
  // The stack has to be created before the transfer helper, which is given m_pStack and sends
  // through it.
  CreateStack(port, 500, true);
  m_pTransfer = std::make_shared<CDCOnCANHelper>(m_pStack);
  // The base already takes the device commands.
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CCorrectionMessage>(this);
}

CDessekGPSCANSensorHandler::~CDessekGPSCANSensorHandler() {
  UnsubscribeFromMessage<CCorrectionMessage>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
}

std::string CDessekGPSCANSensorHandler::GetLogName() const {
  return std::string(GetName()) + "(" + std::to_string(GetFunctionInstance()) + ")";
}

CGNSSReceiverType CDessekGPSCANSensorHandler::GetReceiverType() const {
  return CGNSSReceiverType::ForCode(GetReceiverTypeCode(), GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup);
}

void CDessekGPSCANSensorHandler::Stop() {
  // Steps the helper once more while the handler still runs, so that a transfer which has already
  // ended is collected before the base class stops.
  StepTransfer(GetCurrentTickCount());
  CCrelvaneCANSensorDeviceHandler::Stop();
}

CDCOnCANHelper::EStepResult CDessekGPSCANSensorHandler::StepTransfer(DWORD tick) { return m_pTransfer->Step(tick); }

bool CDessekGPSCANSensorHandler::ShouldRestartOnPCReady(DWORD tick) {
  // Without a firmware upgrade handler the receiver is restarted; with one, that handler decides,
  // since a restart could cut into its upgrade.
  return !m_pFirmwareUpgradeHandler || m_pFirmwareUpgradeHandler->OnHandlePCReady(tick);
}

// --- Identity ---------------------------------------------------------------------------------

bool CDessekGPSCANSensorHandler::IsOurDevice(const J1939_NAME& name) {
  // Besides answering, this records in m_bAlternativeNAMESeen which kind of name matched. The flag
  // follows the last name checked and has later effects: it selects the kind of application file
  // and makes the configuration skip the tracking loop.
  const J1939::NameFields device = J1939::SplitName(name);
  const J1939::NameFields alternative = J1939::SplitName(kAlternativeNAME);
  // The alternative name must agree in manufacturer, vehicle system and function, with industry
  // group 0. The function instance is checked too, except in static measure-up, where a receiver
  // with any instance is taken.
  if (m_bAcceptAlternativeName && device.manufacturerCode == alternative.manufacturerCode &&
      device.industryGroup == 0 && device.vehicleSystem == alternative.vehicleSystem &&
      device.function == alternative.function &&
      (m_nStaticMeasureUp != 0 || IsFunctionInstanceAllowed(device.functionInstance))) {
    m_bAlternativeNAMESeen = true;
    return true;
  }
  m_bAlternativeNAMESeen = false;
  return CCrelvaneCANSensorDeviceHandler::IsOurDevice(name);
}

std::string CDessekGPSCANSensorHandler::GetMountedName(UINT familyNameId) const {
  std::string name = LoadResourceString(familyNameId);
  switch (m_nMount) {
    case eMountLeft: name += LoadResourceString(kSuffixLeft); break;
    case eMountRight: name += LoadResourceString(kSuffixRight); break;
    case eMountCentre:
      if (!GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup) name += LoadResourceString(kSuffixCentre);
      break;
    case eMountCab: name += LoadResourceString(kSuffixCab); break;
    default: break;
  }
  return name;
}

// The id is the receiver's type code, and the family, name, required versions and number of
// diagnostics messages all follow from it. For an unknown code the expectation of a second
// diagnostics message stays as it was, and versions are replaced only when the type brings its
// own.
void CDessekGPSCANSensorHandler::ChangePreferredId(BYTE id) {
  CCrelvaneCANSensorDeviceHandler::ChangePreferredId(id);
  const CGNSSReceiverType type =
      CGNSSReceiverType::ForCode(id, GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup);
  if (type.m_eFamily == CGNSSReceiverType::eUnknownFamily) {
    WriteTraceIfEnabled(kError, "%s: Received unknown Receiver Type %d", GetLogName().c_str(), id);
  } else {
    m_positionDiagnostics.m_bSecondMessageExpected = type.m_eFamily == CGNSSReceiverType::eFamilyB;
  }
  m_connectionInfo.m_strSystemDeviceName = GetMountedName(type.m_nFamilyNameId);
  if (type.m_bHasRequiredVersions) m_connectionInfo.m_requiredVersions = type.m_requiredVersions;
}

// The mount is part of the displayed name, and the three records carry the system device as their
// kind. All are set again here so that a change of mount leaves no record labelled for the old
// one.
void CDessekGPSCANSensorHandler::ApplyMount(int32_t mount) {
  m_nMount = mount;
  const int device = m_connectionInfo.m_nSystemDevice;
  m_positionData.SetKind(device);
  m_positionDiagnostics.SetKind(device);
  m_dataLink.SetKind(device);
  m_connectionInfo.m_strSystemDeviceName = GetMountedName(GetReceiverType().m_nFamilyNameId);
}

// Describes the receiver before it has been heard: system device 1 for the master and 2 for the
// slave. With the alternative setup or mast mounting 4 the second required version is 1.10,
// otherwise 0.4.
CDeviceHandlerConnectionInfo CDessekGPSCANSensorHandler::MakeReceiverInfo(bool master) {
  const CGNSSReceiverMachineFacts facts = GetGNSSReceiverMachineFacts();
  CKelvorRegKey* dimensions = GetRegistry() ? GetRegistry()->GetDimensionsRegKey() : nullptr;
  const BYTE mastMounting = dimensions ? dimensions->GetByte(regid::Dimensions::CurrentMastMountingLocation) : 0;
  // Until the receiver reports its type; the type's own versions replace these.
  const bool newLoader = facts.m_bAlternativeReceiverSetup || mastMounting == 4;
  const CSoftwareVersionPair required{{CSoftwareVersion::kNoBuild, 1, 50},
                                      newLoader ? CSoftwareVersion{CSoftwareVersion::kNoBuild, 1, 10}
                                                : CSoftwareVersion{CSoftwareVersion::kNoBuild, 0, 4}};
  return CDeviceHandlerConnectionInfo(master ? 1 : 2, required, CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                      master ? "KJ2xxMaster" : "KJ2xxSlave",
                                      master ? facts.m_nMasterExpectation : facts.m_nSlaveExpectation,
                                      facts.m_bAssumedPresent, 1);
}

// --- Firmware match of two receivers --------------------------------------------------------

namespace {

bool IsFamilyACode(int code) { return code == 25 || code == 26 || code == 42 || code == 43; }
bool IsFamilyBCode(int code) { return code >= 49 && code <= 52; }

}  // namespace

// Compares this receiver's firmware with the other one's and keeps m_bFirmwareNotMatched up to
// date. Records about this handler's own device are skipped, as is everything while this receiver
// is not found. For example, types 25 and 42 are both in family A: if both application versions
// are known and differ while the other receiver is present, the flag is raised, and it falls again
// once the versions agree.
void CDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> other) {
  if (!other || other->m_nSystemDevice == m_connectionInfo.m_nSystemDevice ||
      m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eNotFound)
    return;
  const int own = m_connectionInfo.m_bPreferredAddress;
  const int theirs = other->m_bPreferredAddress;
  const bool knownType = IsFamilyACode(theirs) || IsFamilyBCode(theirs);
  // Two family A codes are compatible with each other. For family B the first five characters of
  // the two device names must agree, so the names built by GetMountedName() matter here and not
  // just on the screen.
  const bool compatible = (IsFamilyACode(own) && IsFamilyACode(theirs)) ||
                          (IsFamilyBCode(own) && m_connectionInfo.m_strSystemDeviceName.substr(0, 5) ==
                                                     other->m_strSystemDeviceName.substr(0, 5));
  const CSoftwareVersion& ownVersion = m_connectionInfo.m_softwareVersions.m_application;
  const CSoftwareVersion& theirVersion = other->m_softwareVersions.m_application;
  const bool versionsKnown =
      ownVersion != CSoftwareVersion::UnknownTwoPart() && theirVersion != CSoftwareVersion::UnknownTwoPart();
  const bool theyRun = other->m_nConnectionState != CDeviceHandlerConnectionInfo::eNotFound;
  bool notMatched = m_connectionInfo.m_bFirmwareNotMatched;
  if (notMatched) {
    // A raised flag falls when there is nothing left to compare: a version is unknown, the
    // versions agree, the other receiver is not expected, its type does not go with this one, or
    // it is no longer there. If the other's type is unknown and the versions differ, the flag
    // stays.
    if (!versionsKnown || ownVersion == theirVersion || (other->m_nExpectation == 0 && knownType) ||
        (knownType && !compatible) || (compatible && !theyRun))
      notMatched = false;
  } else if (compatible && theyRun && versionsKnown && ownVersion != theirVersion) {
    notMatched = true;
  }
  // Publishes when this record changed or the other one still disagrees, so that the other handler
  // looks again. Once both hold the same answer nothing is sent; without this return two handlers
  // would keep answering each other's records.
  if (notMatched == m_connectionInfo.m_bFirmwareNotMatched && notMatched == other->m_bFirmwareNotMatched) return;
  m_connectionInfo.m_bFirmwareNotMatched = notMatched;
  PublishDeviceHandlerConnectionInfo();
}

// --- Configuration ----------------------------------------------------------------------------

bool CDessekGPSCANSensorHandler::OnInitiateDeviceConfiguration(DWORD tick, bool restart) {
  WriteTraceIfEnabled(kDebug, "%s: OnInitiateDeviceConfiguration(%d, %d) - State=%d", GetLogName().c_str(), tick,
                      restart, m_nConfigurationState);
  // A configuration under way goes on untouched, and the caller is told true as if it had just
  // been started.
  if (m_nConfigurationState != eConfigIdle) {
    WriteTraceIfEnabled(kInfo, "%s: Cannot initiate device with state=%d", GetLogName().c_str(), m_nConfigurationState);
    return true;
  }
  // Kept because the file may go out later, after a wait; CheckConfiguration() then needs to know
  // whether to build a new file or to send the packets already pending.
  m_bRestartRequest = restart;
  // Fresh records; whether a second diagnostics message follows is the receiver type's.
  const bool secondExpected = m_positionDiagnostics.m_bSecondMessageExpected;
  m_positionData = CGPSPositionData(m_positionData.GetKind(), eSensorDataNoData, tick);
  m_positionDiagnostics = CGPSPositionDiagnosticsData(m_positionDiagnostics.GetKind(), eSensorDataNoData, tick);
  m_positionDiagnostics.m_bSecondMessageExpected = secondExpected;
  // Each configuration gives the offset request its full three tries.
  m_nOffsetRequests = 0;
  m_applicationFileWait.Disarm();
  // A single receiver gets its file at once. With two, the master waits kMasterWaitMs before its
  // file goes out; the slave is first told to start its default file and then waits kSlaveWaitMs.
  if (IsMaster()) {
    if (!GetGNSSReceiverMachineFacts().m_bTwoGNSSReceivers) {
      const bool sent = SendApplicationFile(tick, restart);
      m_bRestartRequest = false;
      return sent;
    }
    m_applicationFileWait.Start(tick, kMasterWaitMs);
    SetConfigurationState(eConfigMasterWait, tick);
    return true;
  }
  const BYTE slaveDefault[8] = {0xE2, 0x6D, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
  SendToDevice(Crelvane::kProprietaryAPgn, slaveDefault, 8);
  WriteTraceIfEnabled(kInfo, "%s: Making slave start default appfile", GetLogName().c_str());
  m_applicationFileWait.Start(tick, kSlaveWaitMs);
  SetConfigurationState(eConfigSlaveWait, tick);
  return true;
}

bool CDessekGPSCANSensorHandler::SendApplicationFile(DWORD tick, bool restart) {
  // A restart sends the packets that a settings change has already put in m_vecPendingPackets.
  // Otherwise the file is built here from the receiver's type, its role, the measure-up mode and
  // the stored settings.
  if (!restart) {
    const CGNSSReceiverType type = GetReceiverType();
    const bool familyB = type.m_eFamily == CGNSSReceiverType::eFamilyB;
    // The two families have separate elevation mask settings, with 10 and 13 as the values used
    // when the GPS key is not there.
    const BYTE mask = familyB ? ReadByte(regid::GPS::KJ225DefaultElevationMask, 10)
                              : ReadByte(regid::GPS::KJ205DefaultElevationMask, 13);
    m_vecPendingPackets =
        m_builder.Build(type.GetApplicationFileKind(m_bAlternativeNAMESeen),
                        IsMaster() ? CApplicationFileBuilder::kUnitMaster : CApplicationFileBuilder::kUnitSlave,
                        m_nStaticMeasureUp, mask, ReadBool(regid::GPS::GlonassSatellitesUserIncluded, true));
  } else if (m_vecPendingPackets.empty()) {
    WriteTraceIfEnabled(kError, "%s: Reconfiguring, but no APPFILE packets to send", GetLogName().c_str());
    SetConfigurationState(eConfigIdle, tick);
    return false;
  }
  // Start() refuses unless the helper is idle, and a transfer that has ended returns to idle only
  // when it is stepped. This call collects such a result so that it does not block the new file.
  StepTransfer(tick);
  if (m_vecPendingPackets.empty() || !m_pTransfer->Start(m_vecPendingPackets)) {
    WriteTraceIfEnabled(kInfo, "%s: Initiate configuration - failed", GetLogName().c_str());
    // Going to idle also empties the pending packets, so a refused file is not taken later for
    // work still to be done.
    SetConfigurationState(eConfigIdle, tick);
    return false;
  }
  WriteTraceIfEnabled(kInfo, "%s: Initiate configuration Size=%d", GetLogName().c_str(),
                      static_cast<int>(m_vecPendingPackets.size()));
  SetConfigurationState(eConfigApplicationFile, tick);
  return true;
}

// Called repeatedly during a configuration. The waits, the offset and the tracking loop are
// handled in the first switch and return from it; the states that run a transfer fall through to
// the helper's step below.
void CDessekGPSCANSensorHandler::CheckConfiguration(DWORD tick) {
  switch (m_nConfigurationState) {
    case eConfigSlaveWait:
    case eConfigMasterWait: {
      ++g_nWaitingChecks;
      const bool stuck = g_nWaitingChecks > kStuckWaitChecks;
      // The wait ends when its timer has run out, when the timer is not armed at all, or when the
      // checks counted by all handlers together exceed kStuckWaitChecks. The last case keeps a
      // handler from waiting for good on a timer that does not advance.
      if (m_applicationFileWait.IsArmed() && !m_applicationFileWait.HasExpired(tick) && !stuck) {
        WriteTraceIfEnabled(kInfo, "%s: Waiting to send appfile.", GetLogName().c_str());
        return;
      }
      if (stuck) WriteTraceIfEnabled(kError, "%s: The CPolledTimer got stuck! Continuing!", GetLogName().c_str());
      m_applicationFileWait.Disarm();
      WriteTraceIfEnabled(kInfo, "%s: Wait over, sending appfile now.", GetLogName().c_str());
      // Copied before the member is cleared, so that the remembered restart applies to this one
      // file and not to a later configuration.
      const bool restart = m_bRestartRequest;
      g_nWaitingChecks = 0;
      m_bRestartRequest = false;
      // A refusal has entered state 0: the next step reports the helper-idle failure.
      SendApplicationFile(tick, restart);
      return;
    }
    case eConfigOffset:
      if (m_bOffsetKnown) {
        SetConfigurationState(eConfigIdle, tick);
        OnConfigurationResult(true);
        return;
      }
      // The subtraction is unsigned and stays right when the tick counter wraps: entered at
      // 0xFFFFFFF0 and checked at 0x00000010, the state is 32 ms old.
      if (tick - m_dwConfigurationEntry <= kAcknowledgementTimeoutMs) return;
      ++m_nOffsetRequests;
      // With three tries, the first and second silence enter the state again, which sends the
      // request anew and restarts the time limit. The third silence brings the count to 3 and the
      // default is used, so three requests go out in all.
      if (m_nOffsetRequests < kOffsetRequestTries) {
        WriteTraceIfEnabled(kWarning, "%s: No response to APC Offset request after %d tries. Retrying.",
                            GetLogName().c_str(), m_nOffsetRequests);
        SetConfigurationState(eConfigOffset, tick);
        return;
      }
      WriteTraceIfEnabled(kWarning,
                          "%s: No response to APC Offset request after %d tries. Setting APC to default of %f",
                          GetLogName().c_str(), m_nOffsetRequests, CGNSSReceiverType::kDefaultAntennaOffset);
      // An unanswered offset request does not fail the configuration: the receiver runs with the
      // default, and the detail text below tells the user so.
      SetAntennaPhaseCentreOffset(CGNSSReceiverType::kDefaultAntennaOffset);
      m_bOffsetKnown = true;
      // The default is not what the receiver reported: the record says so.
      m_connectionInfo.m_strDetailText = "Antenna phase-centre offset not reported; default used";
      SetConfigurationState(eConfigIdle, tick);
      OnConfigurationResult(true);
      return;
    case eConfigTrackingLoop:
      // The flag is set by DecodeSensorData() when the receiver confirms the loop that was asked
      // for. A confirmation of the other loop leaves it unset, so that case also ends in the
      // time-out.
      if (m_bTrackingLoopAcknowledged) {
        SetConfigurationState(eConfigOffset, tick);
      } else if (tick - m_dwConfigurationEntry > kAcknowledgementTimeoutMs) {
        WriteTraceIfEnabled(kError, "%s: Configuration failed. - No Tracking Loop Response", GetLogName().c_str());
        OnConfigurationResult(false);
        SetConfigurationState(eConfigIdle, tick);
      }
      return;
    default: break;
  }
  // An idle helper counts as a failure here, because in these states a transfer should be running.
  // That is how a Start() refused on entering a state is noticed, one step later.
  const CDCOnCANHelper::EStepResult result = StepTransfer(tick);
  const char* failure = nullptr;
  switch (result) {
    case CDCOnCANHelper::eStepIdle: failure = "%s: Configuration failed - helper idle"; break;
    case CDCOnCANHelper::eStepFailed: failure = "%s: Configuration failed. - helper failed"; break;
    case CDCOnCANHelper::eStepTimedOut: failure = "%s: Configuration failed - helper timed out"; break;
    // The file and the apply packet are two transfers of the same helper, one after the other. A
    // receiver recognised by the alternative name gets no tracking loop command and goes straight
    // to the offset.
    case CDCOnCANHelper::eStepDone:
      if (m_nConfigurationState == eConfigApplicationFile) {
        SetConfigurationState(eConfigApply, tick);
      } else if (m_nConfigurationState == eConfigApply) {
        SetConfigurationState(m_bAlternativeNAMESeen ? eConfigOffset : eConfigTrackingLoop, tick);
      }
      return;
    case CDCOnCANHelper::eStepBusy: return;
  }
  if (!failure) return;
  WriteTraceIfEnabled(kError, failure, GetLogName().c_str());
  OnConfigurationResult(false);
  SetConfigurationState(eConfigIdle, tick);
}

// Does the work of entering a state and then notes the state and its tick, which the time limits
// count from. Entering the same state again is meaningful: it repeats the sending and restarts the
// limit, which is how the offset request is retried.
void CDessekGPSCANSensorHandler::SetConfigurationState(int32_t state, DWORD tick) {
  switch (state) {
    // An empty list goes with the idle state: OnReceiverStatus() and SendStatusClear() take
    // leftover packets as a sign that other work is still due.
    case eConfigIdle: m_vecPendingPackets.clear(); break;
    case eConfigOffset: {
      m_bOffsetKnown = false;
      const CGNSSReceiverType type = GetReceiverType();
      if (type.m_eFamily == CGNSSReceiverType::eFamilyB) {
        SendOffsetRequest();
      } else if (type.m_eFamily == CGNSSReceiverType::eFamilyA) {
        // This family is not asked. The default is stored and marked as known at once, so the next
        // check ends the configuration without waiting. For an unknown type nothing is sent or
        // marked, and the default comes in after the time-outs.
        WriteTraceIfEnabled(kInfo, "%s: Setting APC to default of %f", GetLogName().c_str(),
                            CGNSSReceiverType::kDefaultAntennaOffset);
        SetAntennaPhaseCentreOffset(CGNSSReceiverType::kDefaultAntennaOffset);
        m_bOffsetKnown = true;
      } else {
        WriteTraceIfEnabled(kError, "%s: unknown Receiver Type %d", GetLogName().c_str(), GetReceiverTypeCode());
      }
      break;
    }
    case eConfigApply: {
      CDataCollectorPacket apply(kApplyType, 4);
      const BYTE data[4] = {0xFF, 0x03, 0x00, 0x00};
      for (int i = 0; i < 4; ++i) apply.m_abData[i] = data[i];
      m_vecPendingPackets = {apply};
      m_pTransfer->Start(m_vecPendingPackets);  // a refusal fails at the next step (helper idle)
      break;
    }
    case eConfigTrackingLoop:
      // Cleared before the command goes out, so that a confirmation from an earlier configuration
      // cannot pass for the answer to this one.
      m_bTrackingLoopAcknowledged = false;
      SendTrackingLoopCommand();
      break;
    default: break;
  }
  WriteTraceIfEnabled(kDebug, "%s: old config state [%d], new state [%d]", GetLogName().c_str(), m_nConfigurationState,
                      state);
  m_dwConfigurationEntry = tick;
  m_nConfigurationState = state;
}

// Ends a configuration and decides whether a failure is tried again. With a limit of N, the first
// N failures each restart the receiver and the next one is reported to the base class; a success
// is reported at once. Both reports set the count back to 0.
void CDessekGPSCANSensorHandler::OnConfigurationResult(bool success) {
  SetConfigurationState(eConfigIdle, GetCurrentTickCount());
  if (success) {
    // The factor depends on the receiver family, so it is read here, after the receiver's type is
    // known. OnPositionPart() passes it to the epoch assembler for each part.
    m_dErrorStatsScaleFactor = ReadDouble(GetReceiverType().m_eFamily == CGNSSReceiverType::eFamilyB
                                              ? regid::GPS::GPSAccuracyErrorStatsScaleFactor_KJ225
                                              : regid::GPS::GPSAccuracyErrorStatsScaleFactor,
                                          1.0);
  }
  if (success || m_nConfigurationAttempts >= kMaxConfigurationRetries) {
    m_nConfigurationAttempts = 0;
    CCrelvaneCANSensorDeviceHandler::OnConfigurationResult(success);
    return;
  }
  WriteTraceIfEnabled(kInfo, "%s: Retry configuration (Count=%d)", GetLogName().c_str(), m_nConfigurationAttempts);
  ++m_nConfigurationAttempts;
  StartManualRestart();
}

void CDessekGPSCANSensorHandler::SetAntennaPhaseCentreOffset(double offset) {
  // Kept in this handler and also stored for the system device with StoreGNSSAntennaOffset(), so
  // that both hold the same offset.
  m_dAntennaOffset = offset;
  StoreGNSSAntennaOffset(m_connectionInfo.m_nSystemDevice, 0, 0, offset);
}

// --- Reconfiguration ------------------------------------------------------------------------

void CDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  // Changes are ignored until the receiver is identified and its software accepted; the
  // configuration that follows identification reads the current settings anyway.
  if (!change || !m_bIdentified || !IsSoftwareVersionAcceptable()) return;
  const int code = static_cast<int>(change->m_Event);
  // These events lead to new packets in every case, event 40 only if the accuracy mode changed in
  // a way that needs a new file. Event 74 concerns the tilt output alone, which the receiver's
  // file does not hold, so it returns without a restart.
  if (code == 35 || code == 37 || code == 81) {
    m_vecPendingPackets = m_builder.BuildPackets();
  } else if (code == 40) {
    CheckAccuracyMode();
  } else if (code == 74) {
    m_bTiltOutput = GetGNSSReceiverMachineFacts().m_bTiltOutput;
    return;
  }
  if (m_vecPendingPackets.empty()) return;
  WriteTraceIfEnabled(kInfo, "Reconfiguring %s, reason: %d", GetLogName().c_str(), code);
  RestartConfiguration(GetCurrentTickCount());
}

void CDessekGPSCANSensorHandler::CheckAccuracyMode() {
  const CGNSSAccuracyMode now = ReadAccuracyMode();
  // Compared with the mode seen last, which is replaced even when no file is needed, so the next
  // comparison starts from the present settings.
  if (CGNSSAccuracyMode::NeedsNewApplicationFile(m_lastAccuracy, now)) m_vecPendingPackets = m_builder.BuildPackets();
  m_lastAccuracy = now;
}

void CDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) {
  // The base class sees each command first; after that only the command to generate application
  // files is acted on here.
  CCrelvaneCANSensorDeviceHandler::ProcessMessage(command);
  if (!command || command->m_Event != kGenerateApplicationFilesCommand) return;
  if (!m_bIdentified || !IsSoftwareVersionAcceptable()) return;
  WriteTraceIfEnabled(kInfo, "Dessek performing a manual restart upon receiving eGenerateDessekAppFiles");
  StartManualRestart();
}

// --- Commands ---------------------------------------------------------------------------------

bool CDessekGPSCANSensorHandler::SendPart(const std::vector<BYTE>& data) {
  // Sends to the global address and not to this receiver's own, so all devices on the bus see the
  // part. Commands that concern one receiver type carry its type code in the third byte.
  if (!m_pStack) return false;
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kReceiverPgn, J1939::kGlobalAddress);
  message.Append(data.data(), static_cast<uint32_t>(data.size()));
  return m_pStack->SendMessage(message);
}

bool CDessekGPSCANSensorHandler::SendTrackingLoopCommand() {
  // Kept in a member because the confirmation is compared with it. The setting is read again for
  // each command, so a change takes effect with the next configuration.
  m_bLowDynamics = ReadBool(regid::GPS::GPSTrackingLoopIsLowDynamics, false);
  WriteTraceIfEnabled(kInfo,
                      m_bLowDynamics ? "Setting low dynamics tracking loop" : "Setting high dynamics tracking loop");
  const BYTE flag = m_bLowDynamics ? 1 : 0;
  return SendPart({kPartHeader, kTrackingLoopCommand, GetReceiverTypeCode(), flag, flag});
}

bool CDessekGPSCANSensorHandler::SendOffsetRequest() {
  return SendPart({kPartHeader, kOffsetRequest, GetReceiverTypeCode()});
}

// --- Received messages ------------------------------------------------------------------------

bool CDessekGPSCANSensorHandler::ProcessOtherMessage(DWORD tick, const CJ1939Message& message) {
  // The order is deliberate. The transfer helper takes its own responses but merely watches the
  // receiver's data messages, so the message that completes a transfer still reaches
  // HandleHalvoCommData(), where it is acknowledged and its content used.
  if (!IsFromDevice(message)) return false;
  if (HandleGGA(message)) return true;
  if (m_pTransfer->OnJ1939Message(tick, message)) return true;
  return HandleHalvoCommData(tick, message);
}

bool CDessekGPSCANSensorHandler::HandleGGA(const CJ1939Message& message) {
  const uint32_t id = message.GetIdentifier();
  const BYTE* data = message.GetData();
  const uint32_t length = message.GetLength();
  // Matches PDU format 0xD2 with both data page bits (24 and 25 of the identifier) clear. From
  // here on the message counts as handled, even if its text turns out too short or is not a GGA
  // sentence.
  if (J1939::PduFormatOf(id) != 0xD2 || (id >> 24 & 0x03) != 0 || length < 2 || data[0] != kPartHeader ||
      data[1] != kGGAPart)
    return false;
  if (length < 5) return true;
  const uint32_t declared = static_cast<uint32_t>(data[2] << 8 | data[3]);
  // The text is what the message holds, however long it says it is.
  const uint32_t textLength = declared < length - 4 ? declared : length - 4;
  if (declared <= 5 || data[4] != '$') return true;
  const std::string text = host::AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(data + 4), textLength));
  if (text.rfind("$GPGGA", 0) != 0) return true;
  WriteTraceIfEnabled(kDebug, "Received $GPGGA over CAN.");
  using CGGAMessage = CSimpleMessage<CString, unsigned int>;
  (new CMessage<CGGAMessage>(std::make_shared<const CGGAMessage>(CGGAMessage{CString(text), 0})))->Publish();
  return true;
}

bool CDessekGPSCANSensorHandler::HandleHalvoCommData(DWORD, const CJ1939Message& message) {
  const uint32_t id = message.GetIdentifier();
  const uint32_t length = message.GetLength();
  const BYTE* data = message.GetData();
  // Reads 0 past the end, so the fields of a short message can be taken without checking each
  // index.
  auto at = [&](uint32_t index) -> BYTE { return index < length ? data[index] : 0; };
  if ((id >> 24 & 0x03) != 0 || length < 2 || data[0] != kPartHeader) return false;
  const BYTE pf = J1939::PduFormatOf(id);
  // A data message from the receiver. Its content is used only when the current request is the one
  // that asked for it, but the acknowledgement below is sent in either case, with the data's type
  // in its third byte.
  if (pf == 0xEF && (data[1] & 0x07) == 0 && length > 2 && data[2] == 0xFF) {
    const BYTE type = length < 5 ? 0 : data[4];
    const LONG request = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
    if (type == kErrorLogAnswerType && request == eErrorLogRequest) OnErrorLogAnswer(message);
    if (type == kAnswerTextType && request == eReconnectRequest) {
      // The text the receiver sent: as many characters as it says, and as the message holds.
      for (uint32_t i = 0; i < at(5) && 6 + i < length; ++i) m_strText += static_cast<char>(data[6 + i]);
    }
    const BYTE acknowledgement[8] = {0xE1, 0x01, type, 0x54, 0xFF, 0xFF, 0xFF, 0xFF};
    SendToDevice(Crelvane::kProprietaryAPgn, acknowledgement, 8);
    return true;
  }
  // Records 14 and 34 hold satellites and record 2 a position. Each stops the timer that waits for
  // its answer; other records are taken without further effect.
  if (pf == 0xD2 && data[1] == kXJVQPart && length > 3 && data[3] == 0x40) {
    WriteTraceIfEnabled(kDebug, "%s: HandleHalvoCommData() - XJVQ %d  RECEIVED", GetLogName().c_str(), at(8));
    if (at(8) == 14 || at(8) == 34) {
      m_satelliteAnswer.Disarm();
      OnSatelliteRecord(at(8), message);
    } else if (at(8) == 2) {
      // Latitude, longitude and height: three doubles, most significant byte first.
      double values[3];
      for (int i = 0; i < 3; ++i) {
        uint64_t bits = 0;
        // The three values start at bytes 10, 18 and 26. The bytes are gathered most significant
        // first into an integer whose bits are then copied into the double, so the result does not
        // depend on the byte order of this machine.
        for (uint32_t b = 0; b < 8; ++b) bits = bits << 8 | at(10 + 8 * static_cast<uint32_t>(i) + b);
        std::memcpy(&values[i], &bits, sizeof bits);
      }
      m_positionAnswer.Disarm();
      auto llh = std::make_shared<CLLH>();
      llh->m_dLatitude = values[0];
      llh->m_dLongitude = values[1];
      llh->m_dHeight = values[2];
      (new CMessage<CLLH>(std::shared_ptr<const CLLH>(llh)))->Publish();
      WriteTraceIfEnabled(kDebug, "%s: HandleHalvoCommData() - XJVQ 2 - Receiver is at LLH(%lf,%lf,%lf)",
                          GetLogName().c_str(), values[0], values[1], values[2]);
    }
    return true;
  }
  return false;
}

// Sorts a message by its part number. False is returned only if the message has no part number; a
// known part of the wrong length is still taken, but not decoded.
bool CDessekGPSCANSensorHandler::DecodeSensorData(DWORD tick, const CJ1939Message& message) {
  const uint32_t length = message.GetLength();
  const int part = gnss_receiver::PartNumber(message.GetData(), length);
  if (part < 0) return false;
  // A byte beyond the received ones reads as 0.
  BYTE data[gnss_receiver::kPartLength] = {};
  for (uint32_t i = 0; i < length && i < gnss_receiver::kPartLength; ++i) data[i] = message.GetData()[i];
  switch (part) {
    case 1:
    case 2:
    case 3:
    case 19:
    case 20:
    case 21:
      // A position part of the wrong length is not put into the epoch, and the assembler is told
      // to clear what it has received for it, so an incomplete epoch is not published as whole.
      if (length != 8) {
        m_epoch.ClearReceived(part);
      } else {
        OnPositionPart(tick, part, data);
      }
      return true;
    case 4:
      if (length == 8) OnPositionInformation(tick, data);
      return true;
    case 5:
      if (length == 7) OnDataLink(tick, data);
      return true;
    case 6:
    case 7:
      // The two halves of the status differ in length: part 6 has seven bytes, part 7 has eight.
      if (length == (part == 6 ? 7u : 8u)) OnReceiverStatus(part, data);
      return true;
    case 8:
      if (length == 8) OnSecondDiagnostics(tick, data);
      return true;
    // Known parts without use here. They are listed so that they do not end up in the log as
    // unhandled.
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: return true;
    case kTrackingLoopAckPart:
      if (length != 5) {
        WriteTraceIfEnabled(kInfo, "%s: GPS Msg #15 not handled because of incorrect length!", GetLogName().c_str());
        return true;
      }
      // Commands go to all devices and answers name the receiver type, so an answer for another
      // type is not this handler's.
      if (data[2] != GetReceiverTypeCode()) return true;
      if ((data[3] & 1) == (m_bLowDynamics ? 1 : 0)) {
        m_bTrackingLoopAcknowledged = true;
      } else {
        WriteTraceIfEnabled(kInfo, "%s: Tracking Loop ACK message shows different tracking loop then expected!",
                            GetLogName().c_str());
      }
      return true;
    case kOffsetAnswerPart: {
      if (length != 5) {
        WriteTraceIfEnabled(kInfo,
                            "%s: GPS Msg #16 (APC Offset Response) not handled because of incorrect length of %d",
                            GetLogName().c_str(), static_cast<int>(length));
        return true;
      }
      if (data[2] != GetReceiverTypeCode()) return true;
      // The offset is a 16-bit number centred on 32768, in steps of 0.0001: raw 33268 gives 500 /
      // 10000 = 0.05, raw 32768 gives 0, and the range is -3.2768 to 3.2767.
      const int raw = data[3] << 8 | data[4];
      const double offset = (raw - 32768) / 10000.0;
      SetAntennaPhaseCentreOffset(offset);
      m_bOffsetKnown = true;
      // Takes back the note that the default offset is in use. The configuration state is not
      // checked, so an answer that comes after the default was chosen still replaces it.
      m_connectionInfo.m_strDetailText.clear();
      WriteTraceIfEnabled(kInfo, "%s: APC Offset Raw value = %d, adjusted and set as %f", GetLogName().c_str(), raw,
                          offset);
      return true;
    }
    default: {
      std::string text;
      // Room for a space, two hex digits and the terminating zero.
      char hex[4];
      for (uint32_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", message.GetData()[i]);
        text += hex;
      }
      WriteTraceIfEnabled(kInfo, "%s: Unhandled position part=%d <%s>", GetLogName().c_str(), part, text.c_str());
      return true;
    }
  }
}

void CDessekGPSCANSensorHandler::OnPositionPart(DWORD tick, int part, const BYTE* data) {
  // Parts that arrive before the device is ready are dropped and cleared, so the first published
  // position does not contain data from before the configuration.
  if (!IsDeviceReady()) {
    m_epoch.ClearReceived(part);
    return;
  }
  bool unknownQuality = false;
  // An epoch comes in several parts. Until the assembler reports it complete nothing is published,
  // and m_positionData may be partly filled.
  if (m_epoch.Take(part, data, tick, m_dErrorStatsScaleFactor, &m_positionData, &unknownQuality) !=
      gnss_receiver::CEpochAssembler::eComplete)
    return;
  if (unknownQuality)
    WriteTraceIfEnabled(kWarning, "%s: Unhandled GPS position quality: %d.", GetLogName().c_str(),
                        m_epoch.GetQualityCode());
  m_positionData.SetKind(m_connectionInfo.m_nSystemDevice);
  Publish(m_positionData);
  // The first complete epoch is logged straight away and later ones when more than the period has
  // passed. With a period of 0 nothing is logged here.
  if (m_dwDiagnosticsLoggingPeriodMs != 0 &&
      (!m_bDiagnosticsLogged || tick - m_dwLastDiagnosticsLog > m_dwDiagnosticsLoggingPeriodMs)) {
    m_bDiagnosticsLogged = true;
    m_dwLastDiagnosticsLog = tick;
    WriteTraceIfEnabled(kInfo, "%s %s", GetLogName().c_str(),
                        gnss_receiver::FormatPositionLine(m_positionData, m_positionDiagnostics).c_str());
    WriteTraceIfEnabled(kInfo, "%s %s", GetLogName().c_str(),
                        gnss_receiver::FormatDiagnosticsLine(m_positionDiagnostics, m_dataLink).c_str());
  }
  // Requests for a line or an average are fed from here, one epoch at a time.
  // IsSubclassRequestComplete() finds the text on its next check and answers with it.
  const LONG request = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  if (request == ePositionLineRequest) {
    const std::string line = gnss_receiver::FormatPositionLine(m_positionData, m_positionDiagnostics);
    WriteTraceIfEnabled(kInfo, "%s %s", GetLogName().c_str(), line.c_str());
    m_strText += line;
  } else if (request == eDiagnosticsLineRequest) {
    m_strText += gnss_receiver::FormatDiagnosticsLine(m_positionDiagnostics, m_dataLink);
  } else if (request == eAverageRequest) {
    m_average.AddMeasurement(m_positionData.m_position);
  }
}

void CDessekGPSCANSensorHandler::OnPositionInformation(DWORD tick, const BYTE* data) {
  if (!gnss_receiver::DecodePositionInformation(data, &m_positionDiagnostics))
    WriteTraceIfEnabled(kWarning, "%s: Unknown %s PositionInfo Differential Process value: %d", GetLogName().c_str(),
                        GetLogName().c_str(), 3);
  m_positionDiagnostics.SetKind(m_connectionInfo.m_nSystemDevice);
  m_positionDiagnostics.SetStatus(m_positionDiagnostics.m_bValid ? eSensorDataValid : eSensorDataInvalid);
  m_positionDiagnostics.SetTimeStamp(tick);
  // While satellites are being polled, the master also publishes two single values: event 0 with
  // the PDOP times ten (18 stands for 1.8) and event 1 with the number of satellites used.
  if (IsMaster() && m_satellitePoll.IsArmed()) {
    using CDOPMessage = CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>;
    (new CMessage<CDOPMessage>(std::make_shared<const CDOPMessage>(
         CDOPMessage{static_cast<ESatelliteDOPDataEvent>(0), m_positionDiagnostics.m_bPDOPTimes10})))
        ->Publish();
    (new CMessage<CDOPMessage>(std::make_shared<const CDOPMessage>(
         CDOPMessage{static_cast<ESatelliteDOPDataEvent>(1), m_positionDiagnostics.m_bSatellitesUsed})))
        ->Publish();
    WriteTraceIfEnabled(kDebug, "%s: HandleHalvoCommData() - PDOP=%lf   SVsUsed=%d", GetLogName().c_str(),
                        m_positionDiagnostics.m_bPDOPTimes10 / 10.0, m_positionDiagnostics.m_bSatellitesUsed);
  }
  // The receiver could not settle its solution. It is restarted with a single one-byte frame, but
  // only if that frame is set up in the settings; otherwise the event is just logged.
  if (m_positionDiagnostics.m_bValid && data[7] == kAmbiguityMismatch) {
    WriteTraceIfEnabled(kInfo, "%s: Init failed due to Ambiguity Mismatch", GetLogName().c_str());
    const std::optional<CRestartFrame> restart = ReadAmbiguityRestartFrame();
    if (!restart) {
      WriteTraceIfEnabled(kWarning, "%s: No receiver restart frame is set up: the receiver is not restarted",
                          GetLogName().c_str());
    } else if (m_pStack) {
      CCANFrame frame;
      frame.id = restart->m_dwIdentifier;
      frame.extended = true;
      frame.length = 1;
      frame.data[0] = restart->m_bData;
      m_pStack->TransmitFrame(frame);
    }
  }
  // If a second message is expected, the record is published once that one has been added, so a
  // listener gets one complete record per round.
  if (!m_positionDiagnostics.m_bSecondMessageExpected) PublishDiagnostics(tick);
  // From now on OnSecondDiagnostics() accepts its message; before this it would add to a record
  // whose first half was never received.
  m_bPositionInformationReceived = true;
}

std::optional<CDessekGPSCANSensorHandler::CRestartFrame> CDessekGPSCANSensorHandler::ReadAmbiguityRestartFrame() {
  const int identifier = ReadStoreInt("Machine.GNSSReceiver.RestartFrameIdentifier");
  const int data = ReadStoreInt("Machine.GNSSReceiver.RestartFrameData");
  // Both settings must be present and in range: 0x1FFFFFFF is the largest 29-bit identifier, and
  // the data is one byte. An unset entry reads as -1 and fails the same test.
  if (identifier < 0 || identifier > 0x1FFFFFFF || data < 0 || data > 255) return std::nullopt;
  return CRestartFrame{static_cast<uint32_t>(identifier), static_cast<BYTE>(data)};
}

void CDessekGPSCANSensorHandler::OnSecondDiagnostics(DWORD tick, const BYTE* data) {
  if (!m_bPositionInformationReceived || !gnss_receiver::DecodeSecondDiagnostics(data, &m_positionDiagnostics)) return;
  PublishDiagnostics(tick);
  if (m_bTiltOutput) SendTiltMessage();
}

bool CDessekGPSCANSensorHandler::SendTiltMessage() {
  // Tilt is sent for the mounts from left to centre only. Without a recent machine position, or
  // with a mast component unknown, nothing goes out either.
  if (m_nMount < eMountLeft || m_nMount > eMountCentre) return false;
  const std::shared_ptr<const CMachinePosition> position =
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(kTiltPositionMaxAgeMs);
  if (!position) return false;
  // The master reports the left mast and the slave the right one, and the position type below is
  // chosen in the same way.
  const C3DCoord& mast = IsMaster() ? position->LeftMastUnitVector : position->RightMastUnitVector;
  if (mast.x == kNoValue || mast.y == kNoValue || mast.z == kNoValue) return false;
  const int positionType = IsMaster() ? position->m_nLeftPositionType : position->m_nRightPositionType;
  WORD x = kTiltNoValue;
  WORD y = kTiltNoValue;
  // With any other position type the message is still sent, but both values stay at kTiltNoValue.
  // Otherwise a component from -1 to 1 becomes 0 to 20000: 0.01234 gives 10000 + 123 = 10123, the
  // rest being cut off.
  if (positionType == kTiltFixedPositionType) {
    // Components of a unit vector: 10000 +- 10000 fits the 16 bits.
    x = static_cast<WORD>(10000 + static_cast<int>(std::trunc(mast.x * 10000)));
    y = static_cast<WORD>(10000 + static_cast<int>(std::trunc(mast.y * 10000)));
    WriteTraceIfEnabled(kDebug, "TCM: X: %f ENC: %d  Y: %f ENC: %d", mast.x, x, mast.y, y);
  }
  // The instance goes into the upper four bits with 1 below: instance 3 gives 49 (0x31). An
  // instance of 16 wraps to 1.
  const BYTE instance = static_cast<BYTE>((GetFunctionInstance() * 16 + 1) % 256);
  return SendPart({kPartHeader, kTiltPart, instance, static_cast<BYTE>(x >> 8), static_cast<BYTE>(x & 0xFF),
                   static_cast<BYTE>(y >> 8), static_cast<BYTE>(y & 0xFF), 0xFF});
}

void CDessekGPSCANSensorHandler::PublishDiagnostics(DWORD tick) {
  // The silence watch in CheckConnection() counts from messages received, so the tick is noted
  // even if the device is not ready and nothing is published.
  m_dwDiagnosticsPublished = tick;
  m_bDiagnosticsSilent = false;
  if (IsDeviceReady()) Publish(m_positionDiagnostics);
}

void CDessekGPSCANSensorHandler::OnDataLink(DWORD tick, const BYTE* data) {
  gnss_receiver::DecodeDataLink(data, &m_dataLink);
  m_dataLink.SetTimeStamp(tick);
  // As with the diagnostics, a message ends the silence whether or not its record is published.
  m_dwDataLinkPublished = tick;
  m_bDataLinkSilent = false;
  if (IsDeviceReady()) Publish(m_dataLink);
}

void CDessekGPSCANSensorHandler::OnSatelliteRecord(int record, const CJ1939Message& message) {
  // Record 14 is logged once in the program's run, record 34 every time.
  static bool s_bRecord14Logged = false;
  int declared = 0;
  const CSatelliteDataArray satellites =
      gnss_receiver::DecodeSatelliteRecord(record, message.GetData(), message.GetLength(), &declared);
  if (record == 34 || !s_bRecord14Logged) {
    // The flag is static and thus shared by all receiver handlers, so a second receiver's record
    // 14 is not logged again.
    s_bRecord14Logged = s_bRecord14Logged || record == 14;
    WriteTraceIfEnabled(kDebug, "%s: HandleHalvoCommData() - XJVQ %d - SatelliteData  %d Sats", GetLogName().c_str(),
                        record, declared);
  }
  const uint32_t size = record == 34 ? 10 : 8;
  // The satellites start at byte 11 and take 10 bytes each in record 34, 8 in record 14. A record
  // 34 of 91 bytes holds 80 / 10 = 8; if it declares 12, the warning is written. The length test
  // keeps the unsigned subtraction from wrapping on a short message.
  const uint32_t held = message.GetLength() > 11 ? (message.GetLength() - 11) / size : 0;
  if (static_cast<uint32_t>(declared) > held)
    WriteTraceIfEnabled(kWarning, "%s: XJVQ %d gives %d satellites but holds %d: only those are read",
                        GetLogName().c_str(), record, declared, static_cast<int>(held));
  (new CMessage<CSatelliteDataArray>(std::make_shared<const CSatelliteDataArray>(satellites)))->Publish();
}

void CDessekGPSCANSensorHandler::OnReceiverStatus(int part, const BYTE* data) {
  CGPSReceiverStatus status;
  // The status is spread over parts 6 and 7; until the collector has what it needs, there is
  // nothing to interpret.
  if (!m_status.Take(part, data, &status.m_wStatusFlags, &status.m_bRebootReason, &status.m_dwCrashCode,
                     &status.m_bOtherCode))
    return;
  // In the alternative setup the slave's status is interpreted with suppression; the returned
  // flags still decide what has to be cleared.
  const bool suppress = !IsMaster() && GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup;
  const WORD flags = InterpretGNSSReceiverStatus(status, IsMaster() ? "Master" : "Slave", suppress);
  if (flags == 0) return;
  // Clearing needs the transfer helper, so it is tried at once only when no configuration is
  // running and no packets are pending. Otherwise the flags are remembered and CheckStatusClear()
  // tries again; a later status replaces the remembered flags.
  if (m_nConfigurationState == eConfigIdle && m_vecPendingPackets.empty()) {
    WriteTraceIfEnabled(kInfo, "%s: Trying to clear status flags immediately.", GetLogName().c_str());
    if (SendStatusClear(flags)) return;
  }
  // Cleared once the configuration under way is over.
  WriteTraceIfEnabled(kInfo, "%s: Remembering to clear status messages in future.", GetLogName().c_str());
  m_wStatusClearFlags = flags;
  m_bStatusClearPending = true;
}

bool CDessekGPSCANSensorHandler::SendStatusClear(WORD flags) {
  if (m_nConfigurationState != eConfigIdle || !m_vecPendingPackets.empty() || GetDeviceAddress() >= J1939::kNullAddress)
    return false;
  const DWORD tick = GetCurrentTickCount();
  // The state is entered before the packet is stored, which marks the handler as busy:
  // OnInitiateDeviceConfiguration() then starts no configuration beside this transfer.
  SetConfigurationState(eConfigStatusClear, tick);
  CDataCollectorPacket packet(kStatusClearType, 4);
  // The flags go out high byte first: 0x0104 is sent as 0x01, 0x04.
  const BYTE data[4] = {0xFF, 0x02, static_cast<BYTE>(flags >> 8), static_cast<BYTE>(flags)};
  for (int i = 0; i < 4; ++i) packet.m_abData[i] = data[i];
  m_vecPendingPackets = {packet};
  StepTransfer(tick);
  m_pTransfer->Start(m_vecPendingPackets);  // a refusal ends at the next step (helper idle)
  WriteTraceIfEnabled(kInfo, "%s: Responded to Rx status message.", GetLogName().c_str());
  m_bStatusClearPending = false;
  return true;
}

void CDessekGPSCANSensorHandler::CheckStatusClear(DWORD tick) {
  // SendStatusClear() checks by itself whether the time is right and leaves the pending mark set
  // if not, so calling it on each check is enough.
  if (m_bStatusClearPending) SendStatusClear(m_wStatusClearFlags);
  // A maintenance request steps the same helper. While one is current this method keeps away from
  // it, as it would otherwise collect the request's result.
  if (m_nConfigurationState != eConfigStatusClear || !m_bIdentified || !m_bConfigured || m_pCurrentRequest) return;
  switch (StepTransfer(tick)) {
    case CDCOnCANHelper::eStepIdle:
    case CDCOnCANHelper::eStepBusy: return;
    case CDCOnCANHelper::eStepDone: break;
    case CDCOnCANHelper::eStepFailed:
      WriteTraceIfEnabled(kError, "%s: DC transfer failed. - helper failed", GetLogName().c_str());
      // A failed clear is treated like a failed configuration, so it can lead to a restart and a
      // new configuration.
      OnConfigurationResult(false);
      break;
    case CDCOnCANHelper::eStepTimedOut:
      WriteTraceIfEnabled(kError, "%s: DC transfer failed - helper timed out", GetLogName().c_str());
      OnConfigurationResult(false);
      break;
  }
  SetConfigurationState(eConfigIdle, tick);
}

void CDessekGPSCANSensorHandler::OnNoDataTimeout(DWORD tick) {
  // During a firmware upgrade the receiver sends no positions, so silence is expected and not
  // reported.
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == CFirmwareUpgradeRequest::kType) return;
  // In static measure-up the receiver reports once a second: no silence is reported.
  if (m_nStaticMeasureUp != 0) return;
  Publish(FreshPosition(tick));
  // Parts received before the silence are dropped, so they cannot be combined with parts of a
  // later epoch.
  m_epoch.ClearReceived();
  WriteTraceIfEnabled(kInfo, "%s: Sensor data timed-out", GetLogName().c_str());
}

void CDessekGPSCANSensorHandler::CheckConnection(DWORD tick) {
  CCrelvaneCANSensorDeviceHandler::CheckConnection(tick);
  CheckStatusClear(tick);
  // A silent receiver's diagnostics and data link are reported once as no data.
  if (!m_bDiagnosticsSilent && tick - m_dwDiagnosticsPublished > kDiagnosticsSilenceMs) {
    m_bDiagnosticsSilent = true;
    Publish(FreshDiagnostics(tick));
  }
  if (!m_bDataLinkSilent && tick - m_dwDataLinkPublished > kDiagnosticsSilenceMs) {
    m_bDataLinkSilent = true;
    Publish(FreshDataLink(tick));
  }
}

// --- Maintenance requests -------------------------------------------------------------------

int CDessekGPSCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  // The result tells how far the request got: 0 means it was not taken and not answered here, 1
  // that it has begun and IsSubclassRequestComplete() will end it, 2 that it has been answered
  // already.
  const LONG type = request->GetType();
  if (type == CFirmwareUpgradeRequest::kType) {
    const auto* upgrade = dynamic_cast<const CFirmwareUpgradeRequest*>(request.get());
    if (!upgrade || upgrade->m_target.m_nSystemDevice != m_connectionInfo.m_nSystemDevice) return 0;
  } else if (type >= ePositionLineRequest && type <= eHardResetRequest) {
    // With two receivers both handlers see the request, and the mount decides which one serves it.
    const auto* mounted = dynamic_cast<const CReceiverMountRequest*>(request.get());
    if (!mounted || mounted->m_lMount != m_nMount) return 0;
  } else if (type == CGNSSMeasureUpRequest::kType) {
    const auto* measureUp = dynamic_cast<const CGNSSMeasureUpRequest*>(request.get());
    if (!measureUp) return 0;
    OnMeasureUpMode(*measureUp);
    PublishDeviceHandlerConnectionInfo();
    RespondToRequest(request, eResponseDone);
    return 2;
  } else if (type != eErrorLogRequest && type != eAverageRequest) {
    return CCrelvaneCANSensorDeviceHandler::OnHandleRequest(request);
  }
  // Addresses from the J1939 null address (254) upward cannot be sent to, so the request fails at
  // once and does not run into its time-out.
  if (GetDeviceAddress() >= J1939::kNullAddress) {
    WriteTraceIfEnabled(kInfo, "%s: request failed because the device doesn't have an address", GetLogName().c_str());
    RespondToRequest(request, eResponseFailed);
    return 2;
  }
  const DWORD tick = GetCurrentTickCount();
  if (type == eErrorLogRequest) return StartErrorLog(request);
  if (type == eAverageRequest) {
    m_average.Reset();
    // One second more than the averaging takes, so that the average is published before the
    // time-out strikes: an argument of 10 averages for 10000 ms and times out at 11000 ms. A
    // negative argument counts as 0.
    m_dwRequestTimeoutMs = static_cast<DWORD>(request->GetArgument() > 0 ? request->GetArgument() : 0) * 1000 + 1000;
    return 1;
  }
  if (type == CFirmwareUpgradeRequest::kType) {
    StepTransfer(tick);
    // The upgrade ends whatever configuration was under way, and its packets are dropped. Once the
    // upgrade has started, the version known so far no longer counts and is set to unknown.
    SetConfigurationState(eConfigIdle, tick);
    if (!StartFirmwareUpgrade(request)) return 0;
    m_connectionInfo.SetSoftwareVersion(CSoftwareVersionPair::UnknownTwoPart());
    return 1;
  }
  // Text left over from an earlier request would otherwise be taken as the answer to this one.
  m_strText.clear();
  if (type == ePositionLineRequest || type == eDiagnosticsLineRequest) {
    LogReceiverRequest(type,
                       type == ePositionLineRequest ? "waiting for next XJVQ" : "waiting for next diag XJVQ (GPSDIAG)");
    m_dwRequestTimeoutMs = kTextRequestTimeoutMs;
    return 1;
  }
  LogReceiverRequest(type, "waiting for reconnect");
  if (type == eReconnectRequest) {
    m_dwRequestTimeoutMs = kReconnectTimeoutMs;
    return StartRequestTransfer(CDataCollectorPacket(kReconnectType, 0), tick) ? 1 : 0;
  }
  m_dwRequestTimeoutMs = kResetTimeoutMs;
  // The two resets differ in the last byte alone: 0 for soft, 3 for hard.
  const BYTE reset[7] = {0xFF, 'R', 'E', 'S', 'E', 'T', static_cast<BYTE>(type == eSoftResetRequest ? 0 : 3)};
  CDataCollectorPacket packet(kResetType, sizeof reset);
  for (size_t i = 0; i < sizeof reset; ++i) packet.m_abData[i] = reset[i];
  return StartRequestTransfer(packet, tick) ? 1 : 0;
}

bool CDessekGPSCANSensorHandler::StartRequestTransfer(const CDataCollectorPacket& packet, DWORD tick) {
  // The packet replaces whatever was pending. The step before the start collects a transfer that
  // has ended, since the helper refuses a new one until it is idle.
  m_vecPendingPackets = {packet};
  StepTransfer(tick);
  return m_pTransfer->Start(m_vecPendingPackets);
}

bool CDessekGPSCANSensorHandler::IsSubclassRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return false;
  const LONG type = m_pCurrentRequest->GetType();
  // A copy of the pointer, because the hard reset below drops the current request while this
  // method is still using it.
  const std::shared_ptr<const CRequest> request = m_pCurrentRequest;
  if (type == ePositionLineRequest || type == eDiagnosticsLineRequest) {
    // The line is added by OnPositionPart() with the next complete epoch; until then the request
    // stays open.
    if (m_strText.empty()) return false;
    PublishResponse(new CStringDiagnosticResponse(request->GetId(), kResponseText, m_strText));
    m_strText.clear();
    return true;
  }
  if (type == eErrorLogRequest) return IsErrorLogComplete(request, tick);
  if (type == eAverageRequest) {
    const DWORD durationMs = static_cast<DWORD>(request->GetArgument() > 0 ? request->GetArgument() : 0) * 1000;
    // Averaging ends when its time is over, or early when the device is no longer ready; what has
    // been gathered by then is published.
    if (IsDeviceReady() && tick - request->GetCreatedTick() <= durationMs) return false;
    // The average is the answer: no response follows.
    PublishAverage(tick);
    return true;
  }
  if (type < eReconnectRequest || type > eHardResetRequest) return false;
  switch (StepTransfer(tick)) {
    case CDCOnCANHelper::eStepBusy: return false;
    // An idle helper has no transfer to wait for, so the request is answered in the same way as
    // one that the receiver left unanswered.
    case CDCOnCANHelper::eStepIdle:
    case CDCOnCANHelper::eStepTimedOut: RespondToRequest(request, eResponseNoAnswerInTime); return true;
    case CDCOnCANHelper::eStepFailed: RespondToRequest(request, kResponseTransferFailed); return true;
    case CDCOnCANHelper::eStepDone: break;
  }
  if (type == eReconnectRequest) {
    // The transfer can succeed without text having arrived. The text is the real answer here, so
    // an empty one is reported as no answer.
    if (m_strText.empty()) {
      RespondToRequest(request, eResponseNoAnswerInTime);
    } else {
      PublishResponse(new CStringDiagnosticResponse(request->GetId(), kResponseText, m_strText));
      m_strText.clear();
    }
  } else if (type == eSoftResetRequest) {
    RespondToRequest(request, eResponseDone);
    SetConfigurationState(eConfigIdle, tick);
  } else {
    RespondToRequest(request, eResponseDone);
    // The request has been answered and must be dropped before the restart, which would otherwise
    // answer it a second time as abandoned.
    ClearCurrentRequest();
    StartManualRestart();
    // The receiver starts afresh: what it reported before no longer holds.
    Publish(FreshPosition(tick));
    Publish(FreshDiagnostics(tick));
    Publish(FreshDataLink(tick));
  }
  return true;
}

bool CDessekGPSCANSensorHandler::IsRequestTimeoutEnabled(DWORD tick) {
  // More than a question: it steps the helper, ends the configuration state, and after a reset
  // that timed out restarts the receiver. Firmware upgrades and measure-up requests return before
  // the latter two and do not time out here.
  StepTransfer(tick);
  const LONG type = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  if (type == CFirmwareUpgradeRequest::kType || type == eMeasureUpRequest) return false;
  if (type == eSoftResetRequest || type == eHardResetRequest) {
    WriteTraceIfEnabled(kInfo, "%s: Manual restart due to timeout when doing a reset", GetLogName().c_str());
    // The restart would answer the request as abandoned and drop it while the time-out that
    // asked is still using it: held back, the request is answered as timed out.
    const std::shared_ptr<const CRequest> request = m_pCurrentRequest;
    m_pCurrentRequest.reset();
    StartManualRestart();
    m_pCurrentRequest = request;
  }
  SetConfigurationState(eConfigIdle, tick);
  return true;
}

// --- Error log ------------------------------------------------------------------------------

namespace {

// Reads a number most significant byte first: 0x01, 0x2C gives 300. Bytes past the end of the
// message count as 0, so a short answer gives small numbers and no read outside the data.
uint32_t BigEndian(const CJ1939Message& message, uint32_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint32_t index = at + static_cast<uint32_t>(i);
    value = value << 8 | (index < message.GetLength() ? message.GetData()[index] : 0);
  }
  return value;
}

CDataCollectorPacket ErrorLogPacket(std::initializer_list<BYTE> data) {
  CDataCollectorPacket packet(CDessekGPSCANSensorHandler::kErrorLogType, static_cast<BYTE>(data.size()));
  int i = 0;
  for (BYTE byte : data) packet.m_abData[i++] = byte;
  return packet;
}

}  // namespace

int CDessekGPSCANSensorHandler::StartErrorLog(const std::shared_ptr<const CRequest>& request) {
  if (m_nState != eRunning) {
    RespondToRequest(request, eResponseFailed);
    WriteTraceIfEnabled(kInfo, "%s: Failed error log request because the device isn't in the connected state",
                        GetLogName().c_str());
    return 2;
  }
  WriteTraceIfEnabled(kInfo, "%s: OnHandleRequest() Start extracting error log - State=%d (m_DeviceState=%d)",
                      GetLogName().c_str(), m_nConfigurationState, m_nState);
  // Both counters start at 0 and the size answer sets them. If the receiver holds no entries they
  // stay equal, and the request completes after this first transfer.
  m_wErrorLogEntries = 0;
  m_wNextErrorLogEntry = 0;
  // The log is read in steps: this packet asks for the number of entries, and IsErrorLogComplete()
  // then asks for one entry after each finished transfer. OnErrorLogAnswer() collects the answers
  // as they arrive.
  if (!StartRequestTransfer(ErrorLogPacket({0x06}), GetCurrentTickCount())) {
    WriteTraceIfEnabled(kInfo, "%s: Cannot send request for error log size - Aborting", GetLogName().c_str());
    RespondToRequest(request, eResponseFailed);
    return 2;
  }
  m_pErrorLogText = std::make_unique<TraceText>(GetDefaultTraceCategory(), eTraceInfo);
  m_dwRequestTimeoutMs = kErrorLogTimeoutMs;
  return 1;
}

void CDessekGPSCANSensorHandler::OnErrorLogAnswer(const CJ1939Message& message) {
  // The text exists only while a log is being read, so an answer outside that time is ignored.
  if (!m_pErrorLogText) return;
  const uint32_t what = BigEndian(message, 7, 1);
  if (what == 7) {
    m_wErrorLogEntries = static_cast<WORD>(BigEndian(message, 8, 2));
    // Only the newest kErrorLogEntriesRead entries are fetched: with five more than that in the
    // receiver, reading starts at index 5. With fewer it starts at 0, which also keeps the
    // subtraction from going below zero.
    m_wNextErrorLogEntry =
        m_wErrorLogEntries <= kErrorLogEntriesRead ? 0 : static_cast<WORD>(m_wErrorLogEntries - kErrorLogEntriesRead);
    AppendTraceLine(*m_pErrorLogText, "%s: Number of errors in receiver=%d start at index=%d", GetLogName().c_str(),
                    m_wErrorLogEntries, m_wNextErrorLogEntry);
  } else if (what == 9) {
    AppendTraceLine(*m_pErrorLogText,
                    "%s: [%d], ErrorNumber=0x%x, TaskId=%d, ValidPC=0x%x, PC=0x%x, DataAddress=0x%x, Reg1=0x%x, "
                    "Reg2=0x%x, Version=%d, BuildDate(Y/M/D)%d/%d/%d, TimeOfWeek=%d, WeekNumber=%d",
                    GetLogName().c_str(), BigEndian(message, 8, 2), BigEndian(message, 10, 4),
                    BigEndian(message, 14, 1), BigEndian(message, 15, 1), BigEndian(message, 16, 4),
                    BigEndian(message, 20, 4), BigEndian(message, 24, 4), BigEndian(message, 28, 4),
                    BigEndian(message, 32, 2), BigEndian(message, 34, 2), BigEndian(message, 36, 1),
                    BigEndian(message, 37, 1), BigEndian(message, 38, 4), BigEndian(message, 42, 2));
  }
}

bool CDessekGPSCANSensorHandler::IsErrorLogComplete(const std::shared_ptr<const CRequest>& request, DWORD tick) {
  // Called until the log is complete. A step that is not done, whether busy or failed, leaves the
  // request open, and its time-out is then what ends it.
  if (StepTransfer(tick) != CDCOnCANHelper::eStepDone) return false;
  if (m_wNextErrorLogEntry >= m_wErrorLogEntries) {
    if (m_pErrorLogText) {
      AppendTraceLine(*m_pErrorLogText, "%s: Finished getting GPS receiver errors", GetLogName().c_str());
      FlushTraceText(*m_pErrorLogText);
      m_pErrorLogText.reset();
    }
    RespondToRequest(request, eResponseDone);
    return true;
  }
  const WORD index = m_wNextErrorLogEntry;
  // The index goes out high byte first and moves on only if the request was accepted, so a refused
  // entry is not skipped. Returning false keeps the request open for the answer.
  if (StartRequestTransfer(ErrorLogPacket({0x08, static_cast<BYTE>(index >> 8), static_cast<BYTE>(index)}), tick)) {
    ++m_wNextErrorLogEntry;
  } else {
    WriteTraceIfEnabled(kInfo, "%s: Cannot send request for entry %d - Aborting", GetLogName().c_str(), index);
  }
  return false;
}

// --- Measure-up -----------------------------------------------------------------------------

void CDessekGPSCANSensorHandler::RestoreInitialFunctionInstanceBits() {
  // The bits are held twice, in the base class and in this handler's own copy, and both must be
  // set together.
  SetFunctionInstanceBits(m_uInitialFunctionInstanceBits);
  m_uCurrentFunctionInstanceBits = m_uInitialFunctionInstanceBits;
}

int CDessekGPSCANSensorHandler::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                             LONG updateKind) {
  // Only update kind 0 is served. It ends the request early: text gathered so far is dropped,
  // while an average is published from the measurements taken up to now.
  if (updateKind != 0 || !request) return 0;
  m_strText.clear();
  if (request->GetType() == eAverageRequest) PublishAverage(GetCurrentTickCount());
  return 2;
}

void CDessekGPSCANSensorHandler::PublishAverage(DWORD tick) {
  CGPSPositionData average(m_connectionInfo.m_nSystemDevice, eSensorDataAveraged, tick);
  // The quality is that of the latest position and is not averaged; position and statistics come
  // from the collected measurements.
  average.m_nQuality = m_positionData.m_nQuality;
  average.m_average = m_average;
  average.m_position = m_average.GetMean();
  m_average.Log((GetLogName() + " ave").c_str());
  Publish(average);
}

// --- Published records ----------------------------------------------------------------------

CGPSPositionData CDessekGPSCANSensorHandler::FreshPosition(DWORD tick) const {
  // A record without data, stamped with the current tick. Publishing one tells listeners that
  // earlier values no longer hold; the two methods below do the same for the other records.
  return CGPSPositionData(m_connectionInfo.m_nSystemDevice, eSensorDataNoData, tick);
}

CGPSPositionDiagnosticsData CDessekGPSCANSensorHandler::FreshDiagnostics(DWORD tick) const {
  return CGPSPositionDiagnosticsData(m_connectionInfo.m_nSystemDevice, eSensorDataNoData, tick);
}

CGPSDataLinkDiagnosticsData CDessekGPSCANSensorHandler::FreshDataLink(DWORD tick) const {
  return CGPSDataLinkDiagnosticsData(m_connectionInfo.m_nSystemDevice, eSensorDataNoData, tick);
}

void CDessekGPSCANSensorHandler::ConnectDataSink(DataCallback sink) {
  if (!sink) return;
  if (!m_callback) {
    m_callback = std::move(sink);
    return;
  }
  // The earlier callback is moved into the new function before the member is replaced, so nothing
  // is lost and sinks can be chained: a third one wraps the first two. Each record goes to the
  // sinks in the order they were connected.
  m_callback = [first = std::move(m_callback), second = std::move(sink)](const CSensorData& record) {
    first(record);
    second(record);
  };
}

void CDessekGPSCANSensorHandler::Publish(const CSensorData& record) const {
  // Without a callback the record is dropped; a sink connected later does not receive earlier
  // records.
  if (m_callback) m_callback(record);
}
