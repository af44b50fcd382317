/*
 * Turns positions, guidance and compaction readings into swaths and writes their cells to the open
 * map. It works on one thread, which handles bus messages and then polls: the messages keep the
 * settings, the map type, the recording state and the open file up to date, and a poll builds a
 * swath when one is due and applies the oldest one queued. The stored recording setting and the
 * member that mirrors it are changed together through SetRecording, whose announcement leads back
 * to Reconfigure. The file manager owns the grid, so the swath code takes its file lock before
 * using it.
 */
#include "Kelvor/coverage/CoverageProcessor.h"

#include <cmath>
#include <mutex>

#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "ShellLib/MessageBoxDetails.h"
#include "devices/sensors/CompactionMessages.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Tick.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace {

namespace C = regid::Coverage;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

constexpr DWORD kMeterOn = 0x10;
constexpr DWORD kMeterReporting = 0x20;

void Log(LONG level, const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// The cancel event of the running compaction report, null while none runs.
std::mutex g_reportCancelLock;
HANDLE g_hReportCancel = nullptr;

// Types 0 and 8 have no map, so recording stays off while one of them is selected.
bool IsMap(int mapType) { return mapType != 0 && mapType != 8; }

// Guidance that gives a cut or fill on either side.
bool IsValidGuidance(const CVerticalGuidanceParameters& guidance) {
  // Values from 1e300 up mean "none", like infinities and NaN. One usable side is enough.
  const auto present = [](double value) { return std::isfinite(value) && std::fabs(value) < 1e300; };
  return present(guidance.m_dLeftCutFill) || present(guidance.m_dRightCutFill);
}

}  // namespace

// Meant for other threads, because the report keeps the processor's own thread occupied. The lock
// is held over SetEvent so that the report cannot close the handle in between. Returns false when
// no report is running.
bool CancelCompactionReport() {
  std::lock_guard<std::mutex> guard(g_reportCancelLock);
  if (!g_hReportCancel) return false;
  SetEvent(g_hReportCancel);
  return true;
}

CCoverageProcessor::CCoverageProcessor(HANDLE startEvent, bool mappingCapable)
    : CThreadedModule(startEvent), m_bMappingCapable(mappingCapable), m_builder(m_settings) {
  // The map type is read before ReadSettings, which selects the swath settings by it.
  m_nMapType = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  m_nCompactionMode = ReadByte(ESection::eCoverage, C::CompactionMappingMode);
  m_b3DGuidanceMethod = CVerticalGuidanceSettings().Is3DGuidanceMethod();
  ResetSwathState();
  ReadSettings();
}

CCoverageProcessor::~CCoverageProcessor() {
  // The thread uses the members, so it has to end before they go. It drops the history itself when
  // it runs to its end, and then the call below finds nothing to do.
  EndThreadBeforeDestruction();
  DropHistory();
}

void CCoverageProcessor::OnSubscribe() {
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CDeviceChange>(this);
  SubscribeToMessage<CMachinePositionStatus>(this);
  SubscribeToMessage<CDesignFileDetails>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CHarnikFlagsMessage>(this);
  SubscribeToMessage<COB587FlagsMessage>(this);
  SubscribeToMessage<CGuidableLine>(this);
}

void CCoverageProcessor::OnUnsubscribe() {
  UnsubscribeFromMessage<CGuidableLine>(this);
  UnsubscribeFromMessage<COB587FlagsMessage>(this);
  UnsubscribeFromMessage<CHarnikFlagsMessage>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CDesignFileDetails>(this);
  UnsubscribeFromMessage<CMachinePositionStatus>(this);
  UnsubscribeFromMessage<CDeviceChange>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
}

void CCoverageProcessor::ReadSettings() {
  m_settings = SSwathSettings::Read(m_nMapType);
  m_builder.SetSettings(m_settings);
  m_files.SetVerticalOffset(GetVerticalOffsetForMapping());
}

void CCoverageProcessor::ResetSwathState() { m_builder.Reset(); }

// The compaction variant decides which of the two settings applies. The second value of a reading
// is compared with it.
int CCoverageProcessor::DecouplingThreshold() const {
  return ReadUShort(ESection::eCoverage,
                    IsCompactionVariant2() ? C::JumpDecouplingThreshold : C::RMVDecouplingThreshold);
}

// The setting is stored before event 1 goes out, because the handler of that event, Reconfigure,
// reads it back. The member becomes true only with a map type that has a map, whatever was stored.
void CCoverageProcessor::SetRecording(bool on) {
  WriteBool(ESection::eCoverage, C::TerrainRecordingOnStatus, on);
  m_bRecording = on && IsMap(m_nMapType);
  NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(1),
                                  ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ));
}

// Recording makes no sense without a grid unless one is still being opened. Called after an open,
// this turns recording off when the open did not even start.
void CCoverageProcessor::SwitchOffIfNotOpening() {
  if (m_files.GetGrid() || m_files.IsBusy() || !m_bRecording) return;
  if (IsMap(m_nMapType)) SetRecording(false);
}

// High accuracy is needed, except that map type 4 is content with low accuracy. In compaction mode
// 2 a second value above the decoupling threshold allows mapping whatever the position status
// says, even before the first status has arrived.
void CCoverageProcessor::UpdateMappingAllowed() {
  m_bMappingAllowed =
      m_pStatus && (m_pStatus->IsHighAccuracy() || (m_nMapType == 4 && m_pStatus->IsAtLeastLowAccuracy()));
  if (m_nCompactionMode == 2 && m_pCompaction && m_pCompaction->m_wSecondValue > DecouplingThreshold())
    m_bMappingAllowed = true;
}

void CCoverageProcessor::Reconfigure() {
  // The coordinates lie beyond the 1e300 limit for usable values, so the last swath's centre no
  // longer names a place on the map.
  m_files.StoreLastSwathCentre(1e308, 1e308);
  const int previousMap = m_nMapType;
  m_bRecording = ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus);
  m_nMapType = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  if (!IsMap(m_nMapType)) m_bRecording = false;
  ReadSettings();
  // Closing the map of the old type leaves no grid, and the check further down then opens the file
  // of the new type.
  if (m_nMapType != previousMap) m_files.Close(false);
  // Cut/fill has no meaning without a design and a 3D guidance method: recording goes off at once.
  if (m_nMapType == 5 && m_bRecording &&
      (ReadString(ESection::eNavigation, regid::Navigation::LoadedFile).empty() ||
       !CVerticalGuidanceSettings().Is3DGuidanceMethod())) {
    // The event this sends brings Reconfigure back, but with recording read as off, so this branch
    // is not entered a second time.
    SetRecording(false);
    ResetSwathState();
    UpdateMappingAllowed();
    return;
  }
  // A grid that is open, or on its way, is kept. The first argument is the recording state: a map
  // that is only looked at is opened but not asked to be created.
  if (!m_files.GetGrid() && !m_files.IsBusy()) {
    m_files.Open(m_bRecording, m_nMapType);
    SwitchOffIfNotOpening();
  }
  ResetSwathState();
  UpdateMappingAllowed();
}

// With a history registration the position and guidance are those of the stored compaction
// reading's time (now without one), so that a value lands where the drum was when it was measured.
std::shared_ptr<const CMachinePosition> CCoverageProcessor::GetLatestPosition() const {
  if (!m_pHistory) return KeepLatestMessage::GetLatest<CMachinePosition>::Get(kFreshMs);
  return FindMachinePosition(m_pCompaction ? m_pCompaction->m_dwTimeStamp : GetCurrentTickCount(), m_pHistory);
}

std::shared_ptr<const CVerticalGuidanceParameters> CCoverageProcessor::GetLatestGuidance() const {
  if (!m_pHistory) return KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>::Get(kFreshMs);
  const DWORD now = GetCurrentTickCount();
  auto guidance = FindVerticalGuidance(m_pCompaction ? m_pCompaction->m_dwTimeStamp : now, m_pHistory);
  // The age counts from now and not from the reading's time. The unsigned difference stays right
  // when the tick wraps: now = 5 with a position time of 0xFFFFFFFB gives 10 ms.
  if (guidance && now - guidance->GetPositionTime() > kFreshMs) return nullptr;
  return guidance;
}

// Called with the latency of each usable reading, so an unchanged latency must not register again.
// A latency of 200 registers with 200 and 400. With 0 there is no registration, and the newest
// messages are used instead.
void CCoverageProcessor::FollowLatency(DWORD latency) {
  if (m_pHistory && m_dwHistoryDelay == latency) return;
  DropHistory();
  if (latency == 0) return;
  m_pHistory = RegisterHistoryClient(latency, 2 * latency);
  m_dwHistoryDelay = latency;
}

// The pointer doubles as the switch between the two ways of looking up positions, so clearing it
// returns to the newest messages until a reading registers again.
void CCoverageProcessor::DropHistory() {
  if (!m_pHistory) return;
  UnregisterHistoryClient(m_pHistory);
  m_pHistory = nullptr;
  m_dwHistoryDelay = 0;
}

// The threshold is a squared distance in the plane; heights do not count. One end that has moved
// far enough is sufficient, so a turn about the other end is noticed too.
bool CCoverageProcessor::HasMovedFarEnough(const C3DCoord& left, const C3DCoord& right, const C3DCoord& previousLeft,
                                           const C3DCoord& previousRight, double threshold) {
  const auto moved = [threshold](const C3DCoord& now, const C3DCoord& before) {
    // A missing position on either side of the comparison counts as not moved. Otherwise the first
    // real position after a gap would look like a huge jump.
    if (!std::isfinite(now.x) || !std::isfinite(now.y) || std::fabs(now.x) >= 1e300 || std::fabs(before.x) >= 1e300)
      return false;
    const double dx = now.x - before.x, dy = now.y - before.y;
    return dx * dx + dy * dy >= threshold;
  };
  return moved(left, previousLeft) || moved(right, previousRight);
}

// The movement trigger: a machine that travels fast gets its update before the swath grows past
// its largest length, whatever the update period.
bool CCoverageProcessor::IsMovementDue() {
  const auto newest = KeepLatestMessage::GetLatest<CMachinePosition>::Get(kFreshMs);
  if (!newest) return false;
  // On this machine type the fourth and fifth points are the two ends to watch.
  const bool pairs = m_settings.m_nMachineType == eKWOBLTTT;
  const C3DCoord& left = pairs ? newest->m_fourthPoint : newest->LeftPosition;
  const C3DCoord& right = pairs ? newest->m_fifthPoint : newest->RightPosition;
  const double d = m_settings.m_dMaximumDistance;
  // Half of d squared is the square of d / 1.41: with a largest length of 2 m the squared
  // threshold is 2, so about 1.41 m of movement makes an update due.
  const bool due = HasMovedFarEnough(left, right, m_seenLeft, m_seenRight, d * d / 2);
  m_seenLeft = left;
  m_seenRight = right;
  return due;
}

// Cut/fill priming: after a time without valid guidance the next valid guidance starts a new
// sequence of swaths instead of one swath drawn across the gap.
void CCoverageProcessor::PrimeCutFill(DWORD now) {
  // Guidance is looked at no more often than the minimum update time, as Poll comes by here
  // whenever no cut/fill update is due.
  if (now - m_dwLastPrimingPoll <= ReadULong(ESection::eCoverage, C::MinimumUpdateTime)) return;
  m_dwLastPrimingPoll = now;
  const auto guidance = KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>::Get(kFreshMs);
  if (!guidance) return;
  if (!IsValidGuidance(*guidance)) {
    m_bPriming = true;
    return;
  }
  if (m_bPriming && guidance->m_pPosition) {
    m_builder.Prime(*guidance->m_pPosition, guidance.get());
    // The new sequence starts now, so the update period is counted from here as well.
    m_dwLastUpdate = now;
  }
  m_bPriming = false;
  // Kept for Poll, which may fall back on it once when the guidance turns invalid.
  m_pGoodGuidance = guidance;
}

void CCoverageProcessor::OnStorageReleased() {
  // With nothing open or opening, the recording setting is left as it is.
  if (!m_files.GetGrid() && !m_files.IsBusy()) return;
  // A compaction report runs on this thread, so none is running here to be cancelled.
  m_files.Close(false);
  ResetSwathState();
  SetRecording(false);
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  const unsigned value = static_cast<unsigned>(payload->m_Event);
  // The manager sees the event first: on 79 it lets go of its finished reader, and the cases below
  // work with the state after that.
  m_files.OnSimpleUIEvent(value, payload->m_Param);
  switch (value) {
    case 17:
    case 18: {
      ResetSwathState();
      // Positions from before the switch never pair with those after it.
      const auto latest = GetLatestPosition();
      m_builder.MarkRestart(latest.get());
      break;
    }
    case 83: SwitchOffIfNotOpening(); break;
    case 86:
      // The map is closed, with its copy, before the files are moved to their archive names, so
      // that no file is moved while its grid is open.
      m_files.Close(true);
      m_files.ArchiveAllMapFiles();
      break;
    default: break;
  }
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  const unsigned value = static_cast<unsigned>(payload->m_Event);
  m_files.OnConfigurationChange(value);
  switch (value) {
    case 1:
      ReadSettings();
      ResetSwathState();
      break;
    case 6: {
      const std::string design = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
      // This event also comes without a new design, and then the open map stays. With a new one
      // the old map is closed first, so that Reconfigure finds no grid and opens the file in the
      // new design's folder.
      if (design != m_strDesign) {
        m_strDesign = design;
        m_files.Close(false);
      }
      Reconfigure();
      break;
    }
    case 18: {
      m_files.SetVerticalOffset(GetVerticalOffsetForMapping());
      // Between a 3D and a 2D method the map's values change meaning: reconfigure as for a
      // recording configuration change.
      const bool is3D = CVerticalGuidanceSettings().Is3DGuidanceMethod();
      if (is3D != m_b3DGuidanceMethod) {
        m_b3DGuidanceMethod = is3D;
        m_files.OnDeviceConfigurationChange(1);
        Reconfigure();
      }
      break;
    }
    case 21: ReadSettings(); break;
    // The report is made right here, so no swath is built or applied until it is finished.
    case 86: RunCompactionReport(); break;
    case 88:
      m_nCompactionMode = ReadByte(ESection::eCoverage, C::CompactionMappingMode);
      // Mode 2 records whatever the meter says and mode 0 not at all, so both can be decided at
      // once. Mode 1 depends on the meter, and waits for its flags.
      if (m_nCompactionMode != 1) EvaluateMeterFlags(m_nCompactionMode == 2);
      break;
    default: break;
  }
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CDeviceChange> payload) {
  m_files.OnDeviceConfigurationChange(static_cast<unsigned>(payload->m_Event));
  if (static_cast<int>(payload->m_Event) == 1) Reconfigure();
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) {
  m_pStatus = std::move(payload);
  UpdateMappingAllowed();
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) {
  // A design deselected: its map goes with it.
  if (payload && payload->m_strPath.empty() && payload->m_nKind != 0) {
    if (m_files.GetGrid() || m_files.IsBusy()) {
      m_files.Close(false);
      ResetSwathState();
      SetRecording(false);
    }
    if (payload->m_nKind == 1) m_pLine.reset();
  }
  // The next usable compaction reading registers the history again through FollowLatency.
  DropHistory();
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload) return;
  if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) {
    m_files.Open(m_bRecording, m_nMapType);
    // When the open did not start, recording must not stay on without a map.
    SwitchOffIfNotOpening();
  } else if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardRemoved) {
    OnStorageReleased();
  }
}

// The flags are stored for every map type, because Poll compares them later, but they are judged
// for compaction maps only. Judging is skipped when the "on" bit is unchanged and the meter was
// already reporting: 0x30 after 0x30 does nothing. 0x30 after 0x20 asks for recording in modes 1
// and 2, and 0x20 after 0x30 in mode 2 alone.
void CCoverageProcessor::OnMeterFlags(DWORD flags, DWORD& stored) {
  const DWORD previous = stored;
  stored = flags;
  if (m_nMapType != 6 && m_nMapType != 7) return;
  if (((flags ^ previous) & kMeterOn) == 0 && (previous & kMeterReporting) != 0) return;
  EvaluateMeterFlags((flags & kMeterOn) ? m_nCompactionMode != 0 : m_nCompactionMode == 2);
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CHarnikFlagsMessage> payload) {
  OnMeterFlags(payload->m_dwFlags, m_dwHarnikFlags);
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const COB587FlagsMessage> payload) {
  OnMeterFlags(payload->m_dwFlags, m_dwOB587Flags);
}

void CCoverageProcessor::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  // Other lines are ignored and leave the one already held in place for the report.
  if (payload && payload->GetLineKind() == 2 && payload->GetUserValue() == 0) m_pLine = std::move(payload);
}

// False stops a running recording. True does not start one; that is left to Poll, which also needs
// a position. Here it only leads to the message when no card is present.
void CCoverageProcessor::EvaluateMeterFlags(bool record) {
  if (m_nMapType != 6 && m_nMapType != 7) return;
  if (!record && m_bRecording) SetRecording(false);
  if (record && !GetCoverageStorage().m_isCardPresent()) {
    Log(eTraceInfo, "Compaction information cannot be recorded because no data card is inserted.");
    ShowFormattedMessageBox(20004, 3343, 20003, 0);
  }
}

void CCoverageProcessor::RunCompactionReport() {
  CGridModel* grid = m_files.GetGrid();
  if (m_files.IsBusy() || !grid) {
    // An empty answer is still published, so that whoever asked does not wait for a report that
    // will not come.
    auto empty = std::make_shared<CInFieldCompactionReportResponse>();
    (new CMessage<CInFieldCompactionReportResponse>(std::shared_ptr<const CInFieldCompactionReportResponse>(empty)))
        ->Publish();
    return;
  }
  // A manual-reset event stays set once signalled, so a cancel is still seen however late and
  // however often the grid looks.
  HANDLE cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The grid has the event before it is made known to CancelCompactionReport, so a cancel that
  // returns true has an event the grid is watching.
  grid->SetCancelEvent(cancel);
  {
    std::lock_guard<std::mutex> guard(g_reportCancelLock);
    g_hReportCancel = cancel;
  }
  auto settings = std::make_shared<CCompactionStatisticsSettings>();
  settings->m_nCellSize = grid->GetCellSize();
  settings->ComputeWindowSizes();
  settings->m_nCellsPerSide = grid->GetCellsPerSide();
  settings->m_dScale = 100.0;
  auto report = std::make_shared<CInFieldCompactionReportResponse>(settings);
  m_files.FillCompactionReport(*report, *settings, m_pLine.get());
  report->WriteLog();
  (new CMessage<CInFieldCompactionReportResponse>(std::shared_ptr<const CInFieldCompactionReportResponse>(report)))
      ->Publish();
  {
    // The handle is withdrawn under the lock before it is closed below. Without this order a
    // cancel could signal a closed handle.
    std::lock_guard<std::mutex> guard(g_reportCancelLock);
    g_hReportCancel = nullptr;
  }
  grid->SetCancelEvent(nullptr);
  CloseHandle(cancel);
}

// One round: decide whether an update is due, start compaction recording if the meter asks for it,
// build and queue a swath, and then apply a single queued one. Building and applying are separate
// so that slow writes to the card delay the queue and not the taking of positions.
void CCoverageProcessor::Poll() {
  const DWORD now = GetCurrentTickCount();
  bool due = now - m_dwLastUpdate > ReadULong(ESection::eCoverage, C::MinimumSwathPositionTime);
  const bool compactionMap = m_nMapType == 6 || m_nMapType == 7;
  if (compactionMap) {
    auto reading = KeepLatestMessage::GetLatest<CCompactionData>::Get(kCompactionFreshMs);
    // A reading without a time cannot be matched with a position in the history, so it is treated
    // as no reading.
    if (reading && reading->m_dwTimeStamp == 0) reading = nullptr;
    if (reading) {
      // A new first value brings the update forward, so that it gets a swath of its own even
      // within the period.
      if (!m_pCompaction || reading->m_wFirstValue != m_pCompaction->m_wFirstValue) due = true;
      m_pCompaction = reading;
      FollowLatency(reading->m_dwLatencyMs);
    }
  }
  // The movement is looked at only when neither the period nor a new reading has made the update
  // due.
  if (!due) due = IsMovementDue();
  // Compaction recording starts by itself when the meter reports the drum working.
  if (!m_bRecording && compactionMap && !m_strDesign.empty()) {
    const auto position = std::dynamic_pointer_cast<const CCompactorMachinePosition>(GetLatestPosition());
    if (position && GetCoverageStorage().m_isCardPresent()) {
      const bool ob587 = IsCompactionVariant1(), harnik = IsCompactionVariant2();
      const DWORD carried = static_cast<DWORD>(position->m_anCompactionState[harnik ? 1 : 0]);
      const DWORD last = harnik ? m_dwHarnikFlags : m_dwOB587Flags;
      // In mode 1 the "on" bit must be set both in the state carried by the position and in the
      // last flags message: 0x30 with 0x10 starts recording, 0x20 with 0x30 does not. Mode 2
      // starts without looking at the bits, but it too needs one of the two compaction variants.
      if ((ob587 || harnik) && (((carried & last & kMeterOn) && m_nCompactionMode != 0) || m_nCompactionMode == 2)) {
        SetRecording(true);
        // The round ends here, so that the announced change can be handled by Reconfigure before a
        // swath is built.
        return;
      }
    }
  }
  if (due) {
    // Set even when no swath can be built below, so a machine that is not recording does not come
    // here in each round.
    m_dwLastUpdate = now;
    if (m_bRecording && m_bMappingAllowed && m_files.GetGrid()) {
      if (m_queue.size() >= kQueueLimit) {
        // The position is not taken: the next swath spans this strip within the gap rules.
        if (++m_nQueueFull == 1 || m_nQueueFull % 100 == 0)
          Log(eTraceInfo, "Coverage swath queue full (%d times): position left for the next swath", m_nQueueFull);
      } else {
        auto guidance = GetLatestGuidance();
        if (guidance) {
          // Cut/fill with invalid guidance uses the last good guidance once.
          if (IsValidGuidance(*guidance) || m_nMapType != 5) {
            m_pGoodGuidance = guidance;
          } else {
            // The exchange leaves the stored guidance empty. A second invalid guidance in a row
            // therefore finds nothing and falls through to the position without guidance.
            guidance = std::exchange(m_pGoodGuidance, nullptr);
          }
        }
        // The position that came with the guidance is preferred, so that heights and place belong
        // to the same moment. When it is missing the guidance is dropped too, rather than paired
        // with a position from another time.
        std::shared_ptr<const CMachinePosition> position = guidance ? guidance->m_pPosition : nullptr;
        if (!position) {
          guidance = nullptr;
          position = GetLatestPosition();
          // A position marked as not valid is still good enough for map type 4.
          if (position && position->m_nValid == 0 && m_nMapType != 4) position = nullptr;
        }
        SSwathCompaction compaction;
        if (m_pCompaction) {
          compaction.m_nKZQ = m_pCompaction->m_wFirstValue;
          compaction.m_nRMV = m_pCompaction->m_wSecondValue;
          compaction.m_nState = CompactionState(IsCompactionVariant2(), IsCompactionVariant1(),
                                                IsCompactionVariant2() ? m_dwHarnikFlags : m_dwOB587Flags,
                                                compaction.m_nRMV, static_cast<WORD>(DecouplingThreshold()));
        }
        if (position) {
          std::lock_guard<std::recursive_mutex> guard(m_files.GetFileLock());
          // The grid is fetched again under the lock; the check above was made without it.
          if (CGridModel* grid = m_files.GetGrid()) {
            auto record = m_builder.BuildSwath(*position, guidance.get(), *grid, m_pCompaction ? &compaction : nullptr);
            if (record && record->m_pCells) m_queue.push_back(std::move(record));
          }
        }
        if (m_builder.IsStorageFull()) {
          // Cleared before recording stops, so that the old report does not end a later recording
          // at once.
          m_builder.ClearStorageFull();
          SetRecording(false);
        }
      }
    }
  } else if (m_nMapType == 5) {
    PrimeCutFill(now);
  }
  if (!m_queue.empty()) {
    bool applied = false;
    {
      // The swath's cells are read from and written to the map's blocks on the card.
      const CStorageCardActivity processing(eCardActivityCoverage);
      // The front swath is the oldest, which keeps the passes in their order. When it cannot be
      // applied it stays at the front and is tried again in the next round.
      applied = ApplySwath(m_files, *m_queue.front(), m_settings);
    }
    if (applied) {
      m_builder.Recycle(std::move(m_queue.front()));
      m_queue.pop_front();
    }
  } else {
    // Idle blocks are written when no swath is waiting, so this work does not hold up the queue.
    std::lock_guard<std::recursive_mutex> guard(m_files.GetFileLock());
    if (CGridModel* grid = m_files.GetGrid()) grid->FlushIdleBlocks(false);
  }
}

void CCoverageProcessor::ThreadBody() {
  m_strDesign = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
  // Without mapping the thread ends here and no map is opened.
  if (!m_bMappingCapable) return;
  m_bRecording = ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus) && IsMap(m_nMapType);
  m_dwLastUpdate = GetCurrentTickCount();
  // Opens the map for the stored settings at the start, without waiting for a configuration
  // change.
  Reconfigure();
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kLoopMs);
    // The stop can arrive during the wait, and then no further swath is started.
    if (IsStopRequested()) break;
    Poll();
  }
  DropHistory();
  m_files.Close(false);
}

void CCoverageProcessor::OnFastSystemShutdown(DWORD startTick) {
  CThreadedModule::OnFastSystemShutdown(startTick);
  if (m_files.GetGrid() || m_files.IsBusy()) m_files.Close(false);
}
