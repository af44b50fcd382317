/*
 * Turns settings changes, card events and machine positions into calls on a CTerrainLogRecorder,
 * which is kept while a log is open and made briefly to report a missing card. StartUp reads the
 * settings, ThreadBody then waits for messages, and the ProcessMessage overloads open, feed or
 * close the log. StartLogging and StopLogging keep the recorder, the position subscription and the
 * wait period in step. The recorder calls back through hooks that write the setting, publish the
 * change and show the message; the position handler clears up once it finds the recorder stopped.
 */
#include "Kelvor/extras/TerrainLoggingThread.h"

#include <filesystem>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/Path.h"
#include "host/kernel/Tick.h"

namespace extras {
namespace {

namespace C = regid::Coverage;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr ULONGLONG kGNSSEpochUnixSeconds = 315964800;  // 1980-01-06 00:00 UTC
constexpr int kDesignChanged = 6;
constexpr int kGuidanceSettingsChanged = 18;
constexpr int kTerrainSettingsChanged = 22;
constexpr int kMappingChanged = 23;

// A coordinate at or above kNoValue counts as absent. One such coordinate, or a NaN, which fails
// the comparison, makes the whole point absent.
bool IsPoint(const C3DCoord& p) { return p.x < kNoValue && p.y < kNoValue && p.z < kNoValue; }

// x is the easting and y the northing, so the first two change places.
STerrainPoint ToTerrain(const C3DCoord& p) { return STerrainPoint{p.y, p.x, p.z}; }

}  // namespace

std::string TerrainMessageText(ETerrainMessage message, int mode) {
  switch (message) {
    case ETerrainMessage::eFileAccess:
      return "The terrain log file could not be read or written. Terrain logging has been turned off.";
    case ETerrainMessage::eFileContent:
      return "The terrain log file is damaged or not in the expected format. Terrain logging has been turned off.";
    case ETerrainMessage::eInternal:
      return "Terrain logging stopped after an unexpected error and has been turned off.";
    case ETerrainMessage::eNoCard:
      return "No data card is inserted: terrain logging (recording mode " + std::to_string(mode) +
             ") has been turned off.";
    default: return {};
  }
}

STerrainPosition TerrainPositionOf(const CMachinePosition& position, bool betweenGuidancePoints) {
  STerrainPosition out;
  C3DCoord first = position.LeftPosition;
  C3DCoord second = position.RightPosition;
  if (betweenGuidancePoints && position.m_pGuidanceSettings) {
    C3DCoord a = CMachinePosition::kInvalidPoint;
    C3DCoord b = CMachinePosition::kInvalidPoint;
    // Both guidance points are needed. With one or none the left and right positions stay, so a
    // guidance point is not paired with an edge.
    if (position.m_pGuidanceSettings->GetGuidancePointPositions(position.LeftPosition, position.RightPosition, &a,
                                                                &b) == 2) {
      first = a;
      second = b;
    }
  }
  out.m_point1 = ToTerrain(first);
  out.m_point2 = ToTerrain(second);
  // A position that is not valid, or whose edge points are absent, is not loggable; otherwise
  // the category is the position's horizontal accuracy class.
  if (position.m_nValid == 0 || !IsPoint(first) || !IsPoint(second)) {
    out.m_nStatusCategory = 8;
  } else if (const auto& status = position.GetStatus()) {
    const int horizontal = status->GetHorizontalAccuracy();
    // A class outside 0 to 7 becomes 8, a category the log writer refuses. Without a status the
    // default category of out stays.
    out.m_nStatusCategory = horizontal >= 0 && horizontal <= 7 ? horizontal : 8;
  }
  return out;
}

CTerrainLoggingThread::CTerrainLoggingThread(HANDLE startEvent, std::string dataFolder,
                                             std::function<void(ETerrainMessage, int, int)> showMessage)
    : CThreadedModule(startEvent), m_strDataFolder(std::move(dataFolder)), m_showMessage(std::move(showMessage)) {}

CTerrainLoggingThread::~CTerrainLoggingThread() {
  // The thread has to end here, while the members its handlers use still exist. Finish then closes
  // a log left open when ThreadBody was not run; after a normal end it finds nothing to close.
  EndThreadBeforeDestruction();
  Finish();
}

void CTerrainLoggingThread::OnSubscribe() {
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
}

void CTerrainLoggingThread::OnUnsubscribe() {
  SubscribePositions(false);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
}

void CTerrainLoggingThread::SubscribePositions(bool on) {
  // Repeated calls, such as StopLogging followed by OnUnsubscribe, pass without a second
  // subscription or removal.
  if (on == m_bPositionsSubscribed) return;
  if (on) {
    SubscribeToMessage<CMachinePosition>(this);
  } else {
    UnsubscribeFromMessage<CMachinePosition>(this);
  }
  m_bPositionsSubscribed = on;
}

std::string CTerrainLoggingThread::DesignFile() const {
  const std::string file = ReadString(ESection::eLastDesign, regid::LastDesign::File);
  return file.empty() ? file : host::MapPath(file);
}

bool CTerrainLoggingThread::ReadRecordingOn() const {
  return ReadByte(ESection::eCoverage, C::TerrainRecordingMode) != 0 &&
         ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus);
}

void CTerrainLoggingThread::SwitchOff() {
  // The setting is written before the change is announced, because this thread answers change 22
  // by reading it again.
  WriteBool(ESection::eCoverage, C::TerrainRecordingOnStatus, false);
  PublishConfigurationChange(kTerrainSettingsChanged, 0);
}

void CTerrainLoggingThread::SubstituteGPSTime(uint16_t* week, uint32_t* timeOfWeekMs) {
  const DWORD now = GetCurrentTickCount();
  if (!m_bClockSet) {
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    DWORD seconds = 0;
    ULONGLONG ms = 0;
    // A clock that cannot be converted or lies before the epoch leaves ms at 0, which gives week 0
    // and time 0.
    if (SystemTimeToUnixTime(utc, &seconds) && seconds >= kGNSSEpochUnixSeconds)
      ms = (seconds - kGNSSEpochUnixSeconds) * 1000ULL + utc.wMilliseconds;
    m_dwWeek = static_cast<uint32_t>(ms / kWeekMs);
    m_dwTimeOfWeek = static_cast<uint32_t>(ms % kWeekMs);
    m_bClockSet = true;
  } else {
    // After the first call the time advances by ticks, so a later change of the system clock does
    // not move it. The unsigned subtraction gives the right interval across a wrap of the tick
    // count. 604799900 ms plus 200 becomes 100 ms of the next week.
    m_dwTimeOfWeek += now - m_dwClockTick;
    while (m_dwTimeOfWeek >= kWeekMs) {
      m_dwTimeOfWeek -= kWeekMs;
      ++m_dwWeek;
    }
  }
  m_dwClockTick = now;
  *week = static_cast<uint16_t>(m_dwWeek);
  *timeOfWeekMs = m_dwTimeOfWeek;
}

// The hooks capture this, which holds as long as the recorder is owned by this object. The spacing
// is read once here, so a new value applies from the next recorder; the mode is read when a
// message is shown.
void CTerrainLoggingThread::MakeRecorder() {
  STerrainRecorderHooks hooks;
  hooks.switchOff = [this] { SwitchOff(); };
  hooks.showMessage = [this](ETerrainMessage message, int error) {
    if (m_showMessage) m_showMessage(message, error, ReadByte(ESection::eCoverage, C::TerrainRecordingMode));
  };
  hooks.gpsNow = [this](uint16_t* week, uint32_t* time) { SubstituteGPSTime(week, time); };
  m_pRecorder = std::make_unique<CTerrainLogRecorder>(
      m_strDataFolder, ReadDouble(ESection::eCoverage, C::TerrainRecordSpacing), std::move(hooks));
}

void CTerrainLoggingThread::StartLogging() {
  MakeRecorder();
  if (m_pRecorder->StartLogging(DesignFile())) {
    m_dwPeriod = kLoggingPeriodMs;
    SubscribePositions(true);
  } else {
    m_pRecorder.reset();
  }
}

void CTerrainLoggingThread::StopLogging() {
  m_dwPeriod = kIdlePeriodMs;
  SubscribePositions(false);
  if (m_pRecorder) m_pRecorder->StopLogging();
  m_pRecorder.reset();
}

void CTerrainLoggingThread::StartUp() {
  std::error_code noFolder;
  m_bCardPresent = std::filesystem::is_directory(m_strDataFolder, noFolder);
  // Read before the early return, since a later settings change can start logging without passing
  // here again.
  m_bBetweenPoints = ReadBool(ESection::eCoverage, C::MappingBetweenVGPoints);
  if (!ReadRecordingOn()) return;
  if (m_bCardPresent) {
    StartLogging();
    return;
  }
  // Without the card: off, with the no-card message.
  m_dwPeriod = kIdlePeriodMs;
  // This short-lived recorder logs nothing; it serves to run the switch-off and the message
  // through its hooks.
  MakeRecorder();
  m_pRecorder->StartUp(false, DesignFile());
  m_pRecorder.reset();
}

void CTerrainLoggingThread::Finish() { StopLogging(); }

// The wait period is read anew on each pass, so a value set by a handler applies from the next
// wait.
void CTerrainLoggingThread::ThreadBody() {
  StartUp();
  while (!IsStopRequested()) WaitAndProcessMessages(m_dwPeriod);
  Finish();
}

void CTerrainLoggingThread::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (!payload) return;
  switch (static_cast<int>(payload->m_Event)) {
    case kDesignChanged:
      // The log's file name depends on the design, so an open log is closed and another begun.
      if (IsLogging()) {
        StopLogging();
        StartLogging();
      } else if (ReadRecordingOn() && m_bCardPresent) {
        StartLogging();
      }
      break;
    case kGuidanceSettingsChanged:
    case kMappingChanged: m_bBetweenPoints = ReadBool(ESection::eCoverage, C::MappingBetweenVGPoints); break;
    case kTerrainSettingsChanged: FollowRecordingSettings(); break;
    default: break;
  }
}

void CTerrainLoggingThread::FollowRecordingSettings() {
  const bool on = ReadRecordingOn();
  // Acts on a difference alone, so the change that SwitchOff publishes does nothing once logging
  // has stopped.
  if (on == IsLogging()) return;
  if (on) {
    StartLogging();
  } else {
    StopLogging();
  }
}

void CTerrainLoggingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) {
  if (payload && static_cast<int>(payload->m_Event) == 1) FollowRecordingSettings();
}

void CTerrainLoggingThread::ProcessMessage(std::shared_ptr<const CMachinePosition> payload) {
  // A position delivered after logging has stopped is dropped here.
  if (!payload || !IsLogging()) return;
  m_pRecorder->OnPosition(TerrainPositionOf(*payload, m_bBetweenPoints));
  // A failure the recorder could not go on from has closed its writer.
  if (!m_pRecorder->IsLogging()) StopLogging();
}

void CTerrainLoggingThread::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload) return;
  if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) {
    // Only the flag changes; logging begins again with a later settings or design change.
    m_bCardPresent = true;
    return;
  }
  if (payload->m_nKind != CRemovableStorageDeviceEvent::kCardRemoved) return;
  m_bCardPresent = false;
  // Recording mode 0 is recording off, whatever the on status still says.
  if (!ReadRecordingOn()) return;
  // The last block goes to the card before the recorder reports the card gone.
  m_dwPeriod = kIdlePeriodMs;
  SubscribePositions(false);
  // Recording can be on with no log open. A recorder is then made so that the removal still
  // switches recording off and shows its message.
  if (!m_pRecorder) MakeRecorder();
  m_pRecorder->OnCardRemoved();
  m_pRecorder.reset();
}

}  // namespace extras
