/*
 * Takes one set of message pointers per refresh and answers the sensor questions from it. The
 * constructor loads the blade focus, settings view and surface name before it subscribes, so the
 * first event finds them in place. Guidance changes reach RefreshLatest through a single pending
 * flag. The laser and sonic getters read the diagnostics pointer of the last refresh, so they find
 * nothing before the first one.
 */
#include "Kelvor/runscreen/DisplayLineSet.h"

#include <initializer_list>

#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/CompactionMessages.h"
#include "devices/sensors/LiftSensorData.h"
#include "settings/schema/CommonSections.h"

using SubscribeMessage::GetLatest;

int ReadBladeFocusSetting() { return ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus); }

CDisplayLineSet::CDisplayLineSet(CSettingsViewFactory settingsView) : m_settingsFactory(std::move(settingsView)) {
  if (m_settingsFactory) m_pSettings = m_settingsFactory();
  m_nBladeFocus = ReadBladeFocusSetting();
  ApplyGuidanceChange();
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CCANSensorDiagnostics>(this);
  SubscribeToMessage<CGPSInfo>(this);
  SubscribeToMessage<CLiftStyleFromRoad>(this);
}

CDisplayLineSet::~CDisplayLineSet() {
  // This body runs before the members are destroyed, so the handlers are unregistered while the
  // atomics they write still exist.
  UnsubscribeFromMessage<CLiftStyleFromRoad>(this);
  UnsubscribeFromMessage<CGPSInfo>(this);
  UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
}

void CDisplayLineSet::ProcessMessage(std::shared_ptr<const CLiftStyleFromRoad> payload) {
  if (payload) m_bLiftStyleFromRoad = static_cast<int>(payload->GetEvent()) != 0;
}

void CDisplayLineSet::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (!payload) return;
  switch (static_cast<int>(payload->GetEvent())) {
    case 0: m_nBladeFocus = ReadBladeFocusSetting(); break;
    case 18:
    case 53:
    case 54:
    case 55:
      // Applied by the next RefreshLatest on the UI thread, which is the only reader.
      m_bGuidanceChangePending = true;
      break;
    default: break;
  }
}

void CDisplayLineSet::ApplyGuidanceChange() {
  // Clearing first means that each way out below leaves an empty name. A method that is not 3D, an
  // offset applied elsewhere, a missing list or an unknown surface ID cannot leave the former
  // surface's name on the screen.
  m_strReferenceSurface.clear();
  if (m_settingsFactory) m_pSettings = m_settingsFactory();
  if (!m_pSettings || !m_pSettings->Is3DGuidanceMethod() || m_pSettings->GetVerticalOffsetAppliedTo() != 0) return;
  if (const auto list = GetLatest<CReferenceSurfaceList>::Get(0))
    if (const CReferenceSurfaceEntry* entry = list->FindEntry(m_pSettings->GetReferenceSurfaceID()))
      m_strReferenceSurface = entry->m_strName;
}

void CDisplayLineSet::RefreshLatest() {
  m_pStatus = GetLatest<CMachinePositionStatus>::Get(0);
  m_pPosition = GetLatest<CMachinePosition>::Get(kPositionAgeMs);
  m_pGPSInfo = GetLatest<CGPSInfo>::Get(kGPSInfoAgeMs);
  m_pVertical = GetLatest<CVerticalGuidanceParameters>::Get(kGuidanceAgeMs);
  m_pHorizontal = GetLatest<CHorizontalGuidanceParameters>::Get(kGuidanceAgeMs);
  m_pReach = GetLatest<CReachGuidanceParameters>::Get(kGuidanceAgeMs);
  m_pStationing = GetLatest<CStationingAndOffset>::Get(kGuidanceAgeMs);
  m_pAvoidZone = GetLatest<CNearestAvoidZoneDistance>::Get(kGuidanceAgeMs);
  m_pDiagnostics = GetLatest<CCANSensorDiagnostics>::Get(kDiagnosticsAgeMs);
  m_pCompaction = GetLatest<CCompactionData>::Get(kDiagnosticsAgeMs);
  // The exchange reads and clears the flag in one step. An event that arrives while
  // ApplyGuidanceChange runs sets it again and is served by the next refresh; a separate read and
  // write could lose it.
  if (m_bGuidanceChangePending.exchange(false))
    ApplyGuidanceChange();
  else if (m_pSettings)
    m_pSettings->Rebind();
  // A time stamp of 0 counts as no data, so the lines see a null pointer.
  if (m_pCompaction && m_pCompaction->m_dwTimeStamp == 0) m_pCompaction.reset();
}

bool CDisplayLineSet::Is3DMethod() const { return m_pSettings && m_pSettings->Is3DGuidanceMethod(); }

namespace {
// The lift reading of the first of the kinds that the snapshot keeps.
std::shared_ptr<const CLiftSensorData> FirstLiftReading(const CCANSensorDiagnostics* diagnostics,
                                                        std::initializer_list<int> kinds) {
  if (!diagnostics) return nullptr;
  // Kinds are tried in the order given. One that is missing, or whose reading is not lift data,
  // fails the cast and the next is tried: with {51, 52} and 51 absent, the reading of 52 is
  // returned.
  for (int kind : kinds)
    if (auto reading = std::dynamic_pointer_cast<const CLiftSensorData>(diagnostics->Get(kind))) return reading;
  return nullptr;
}
double SonicDistance(const CCANSensorDiagnostics* diagnostics, std::initializer_list<int> kinds) {
  const auto reading = FirstLiftReading(diagnostics, kinds);
  return reading ? reading->m_dValue : CLiftSensorData::kNoValue;
}
}  // namespace

// Laser receivers are kinds 51 (left) and 52 (right); sonic tracers 76 and 78 on the left, 77 and
// 79 on the right.
std::shared_ptr<const CLiftSensorData> CDisplayLineSet::GetLaserSensorData() const {
  return FirstLiftReading(m_pDiagnostics.get(), {51, 52});
}
double CDisplayLineSet::GetSonicDistanceLeft() const { return SonicDistance(m_pDiagnostics.get(), {76, 78}); }
double CDisplayLineSet::GetSonicDistanceRight() const { return SonicDistance(m_pDiagnostics.get(), {77, 79}); }
