/*
 * Turns zone sets, settings changes and machine positions into beeps, UI events and nearest-zone
 * records. The two ProcessMessage overloads replace the zone set or reload its distances, while
 * RunTurn calls Evaluate, which hands a usable position to EvaluatePosition and otherwise calls
 * OnNoUsablePosition. Each zone keeps its own current and previous state; the module keeps what
 * spans zones or turns, such as the inside count, the ids of zones that were not clear, and the
 * warning flags. The count must stay in step with the zone states, so whatever resets or drops
 * zones also corrects it.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZones.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/NearestAvoidZoneDistance.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Metres per integer unit: lengths in metres are divided by this before they are used on integer
// extents.
constexpr double kUnit = 0.0001;
// The zones of the memory-test mode take these instead of the settings.
constexpr double kMemoryTestWarning = 20;
constexpr double kMemoryTestBuffer = 1;

// eLeaving still counts as inside, so a machine hovering just outside an edge is not counted out
// and in again. With a 1 m buffer, going from -0.5 m to 0.5 m keeps the zone counted; 1.5 m counts
// it out.
bool IsInside(int state) { return state == CAvoidanceZoneEntity::eLeaving || state == CAvoidanceZoneEntity::eInside; }

// eLeaving is in neither this group nor IsClearOrNear, so a nearest zone going from eInside to
// eLeaving neither starts nor ends a warning.
bool IsWarningOrInside(int state) {
  return state == CAvoidanceZoneEntity::eWarning || state == CAvoidanceZoneEntity::eInside;
}

bool IsClearOrNear(int state) { return state == CAvoidanceZoneEntity::eClear || state == CAvoidanceZoneEntity::eNear; }

// Rejects NaN, infinities and, through the strict comparison, kAvoidanceNoValue itself.
bool IsKnown(double v) { return std::isfinite(v) && std::fabs(v) < kAvoidanceNoValue; }

// A position the zones can measure: blade points and outline that are numbers, inside the
// zones' integer space.
bool IsMeasurable(const CMachinePosition& position, const CIntegerSpace& space) {
  // The IsKnown tests come first, so ContainsWorldPoint is not reached with a NaN or infinite
  // coordinate.
  for (const C3DCoord* p : {&position.LeftPosition, &position.RightPosition})
    if (!IsKnown(p->x) || !IsKnown(p->y) || !space.ContainsWorldPoint(p->x, p->y)) return false;
  // Clamped so that a negative or oversized count cannot lead the loop outside the outline array;
  // with 0 the blade points alone decide.
  const int count = std::min(std::max(position.m_nOutlinePointCount, 0), CMachinePosition::kMaxOutlinePoints);
  for (int i = 0; i < count; ++i) {
    const double x = position.m_adOutline[i][0], y = position.m_adOutline[i][1];
    if (!IsKnown(x) || !IsKnown(y) || !space.ContainsWorldPoint(x, y)) return false;
  }
  return true;
}

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

}  // namespace

CAvoidanceZones::CAvoidanceZones(HANDLE startEvent, CAvoidanceZonesServices services)
    : CAvoidanceZonesBase(startEvent), m_services(std::move(services)) {
  ComputeSearchRadius();
}

// The thread must end here, while the members still exist: ThreadBody uses them, and they are
// destroyed once this body returns.
CAvoidanceZones::~CAvoidanceZones() { EndThreadBeforeDestruction(); }

// Must run again whenever the set or the distances change. With W 5 m and B 1 m the radius is 1 +
// 15 + 1 = 17 m, about 170000 units; in memory-test mode it is 1 + 60 + 1 = 62 m. The result is
// capped before the cast, because converting a double beyond the int32_t range is undefined; a NaN
// or a negative radius gives 0.
void CAvoidanceZones::ComputeSearchRadius() {
  CAvoidanceDistances distances = GetAvoidanceDistances();
  if (m_pZones && m_pZones->IsMemoryTestMode()) distances = {kMemoryTestWarning, kMemoryTestBuffer};
  const double radius = (distances.m_dBuffer + 3 * distances.m_dWarning + 1) / kUnit;
  m_nSearchRadius =
      radius > 0 ? static_cast<int32_t>(std::min(radius, double(std::numeric_limits<int32_t>::max()))) : 0;
}

std::shared_ptr<const CMachinePosition> CAvoidanceZones::GetLatestMachinePosition(DWORD maximumAgeMs) const {
  return m_services.m_latestPosition ? m_services.m_latestPosition(maximumAgeMs) : nullptr;
}

// A null payload still goes out as a message without content, unlike PublishNearest, which sends
// nothing when it has no record.
void CAvoidanceZones::PublishSimpleUIEventMessage(std::shared_ptr<CUIEvent> payload) {
  if (payload)
    (new CMessage<CUIEvent>(std::move(payload)))->Publish();
  else
    (new CMessage<CUIEvent>(nullptr))->Publish();
}

void CAvoidanceZones::PublishSimpleUIEvent(int event, unsigned int parameter) {
  PublishSimpleUIEventMessage(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
}

void CAvoidanceZones::PublishNearest(double distance, double direction, int state, DWORD timeStamp) {
  std::shared_ptr<CNearestAvoidZoneDistance> record =
      MakePooled<CNearestAvoidZoneDistance>(distance, direction, state, timeStamp);
  if (record) (new CMessage<CNearestAvoidZoneDistance>(std::move(record)))->Publish();
}

void CAvoidanceZones::PlayBeep(int pattern) const {
  if (m_services.m_playBeep) m_services.m_playBeep(pattern);
}

void CAvoidanceZones::StopBeep(int pattern) const {
  if (m_services.m_stopBeep) m_services.m_stopBeep(pattern);
}

// Closes what the old set left open before swapping: a running inside tone is stopped, zones are
// reported left with count 0, and an active warning is ended. A null payload just removes the
// zones, without a "loaded" or "no zones" event.
void CAvoidanceZones::ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) {
  if (m_pZones) {
    if (m_nInsideCount != 0) {
      WriteTrace(Info(), "Avoidance Zone exited because avoidance zones have been removed");
      m_nInsideCount = 0;
      StopBeep(eInsideBeep);
      PublishSimpleUIEvent(eZoneLeft, 0);
    }
    m_bWarningArmed = true;
    if (m_bWarningActive) {
      m_bWarningActive = false;
      PublishSimpleUIEvent(eWarningEnded, 0);
    }
  }
  // The set is shared state that changes only under its own lock; the message hands it on.
  m_pZones = std::const_pointer_cast<CAvoidanceZoneEntities>(std::move(payload));
  // Ids and raw zone pointers belong to the old set; kept, they could match an equal id in the new
  // set or point to zones that no longer exist.
  m_trackedZoneIds.clear();
  m_zonesById.clear();
  m_bShowing = false;
  // A new set starts with the first usable position again.
  m_bPositionSeen = false;
  // Has to follow the assignment of m_pZones, because the new set decides whether the memory-test
  // distances apply.
  ComputeSearchRadius();
  if (!m_pZones) return;
  {
    std::lock_guard<CCriticalSection> guard(m_pZones->GetLock());
    for (CAvoidanceZoneEntity* zone : m_pZones->GetZones()) m_zonesById[zone->GetIdentifier()] = zone;
  }
  if (m_pZones->GetZoneCount() != 0) {
    PublishSimpleUIEvent(eZonesLoaded, 0);
  } else {
    PublishSimpleUIEvent(eNoZones, 0);
    // Evaluate returns early for an empty set, so this is the record that tells receivers there is
    // nothing near.
    PublishNearest(0, kAvoidanceNoValue, CAvoidanceZoneEntity::eClear, GetCurrentTickCount());
  }
}

void CAvoidanceZones::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (!payload || payload->GetEvent() != kSettingsChange) return;
  // The zones and the search radius are updated together: with a larger warning distance and the
  // old radius, zones that should react might not be found by the query.
  if (m_pZones) m_pZones->ReloadDistances();
  ComputeSearchRadius();
}

void CAvoidanceZones::ThreadBody() {
  BeginGraceTime();
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kPeriodMs);
    // A stop can be requested during the wait; checking again avoids one more evaluation.
    if (IsStopRequested()) break;
    RunTurn();
  }
}

void CAvoidanceZones::BeginGraceTime() {
  m_dwStartTick = GetCurrentTickCount();
  m_dwStartupTimeoutMs = (m_services.m_startupTimeoutSeconds ? m_services.m_startupTimeoutSeconds() : 0) * 1000u;
}

void CAvoidanceZones::RunTurn() {
  // Latched: later turns do not restart the grace time. Without a timeout service the limit is 0,
  // so it expires on the first turn at which the tick has moved on.
  if (!m_bStartupExpired && GetCurrentTickCount() - m_dwStartTick > m_dwStartupTimeoutMs) m_bStartupExpired = true;
  Evaluate();
}

void CAvoidanceZones::Evaluate() {
  if (!m_pZones || m_pZones->GetZoneCount() == 0) return;
  const std::shared_ptr<const CMachinePosition> position = GetLatestMachinePosition(kPositionAgeMs);
  const std::shared_ptr<const CMachinePositionStatus>& status =
      position ? position->GetStatus() : std::shared_ptr<const CMachinePositionStatus>();
  if (position && status && status->IsHighAccuracy()) {
    // Locked before IsMeasurable, since the integer space it checks against can change with the
    // set, and held until EvaluatePosition returns. It is released before OnNoUsablePosition,
    // which takes the lock itself.
    std::lock_guard<CCriticalSection> guard(m_pZones->GetLock());
    if (IsMeasurable(*position, m_pZones->GetIntegerSpace())) {
      EvaluatePosition(*position);
      return;
    }
  }
  OnNoUsablePosition();
}

// The caller holds the set's lock and has passed the position through IsMeasurable, so each point
// can be converted to integer units.
void CAvoidanceZones::EvaluatePosition(const CMachinePosition& position) {
  // The first usable position ends the grace time early, so losing it afterwards is reported at
  // once.
  m_bStartupExpired = true;
  const CIntegerSpace& space = m_pZones->GetIntegerSpace();
  CIntegerRect extent =
      CIntegerRect::FromCorners(space.WorldToInteger(position.LeftPosition.x, position.LeftPosition.y),
                                space.WorldToInteger(position.RightPosition.x, position.RightPosition.y));
  const int outline = std::min(std::max(position.m_nOutlinePointCount, 0), CMachinePosition::kMaxOutlinePoints);
  for (int i = 0; i < outline; ++i)
    extent.IncludePoint(space.WorldToInteger(position.m_adOutline[i][0], position.m_adOutline[i][1]));
  // Grown before the test: a zone within the search radius of the machine counts even while
  // the machine is outside the box around all zones.
  extent.Inflate(m_nSearchRadius);

  CAvoidanceZoneEntity* nearest = nullptr;
  bool entered = false, exited = false, changed = false, nothingNear = false;
  std::set<int32_t> nonClear;
  if (ExtentsMeet(extent, m_pZones->GetZonesExtent())) {
    std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> zones(m_pZones->QueryZones(extent));
    CAvoidanceZoneEntity* zone = nullptr;
    while (zones->Next(zone)) {
      zone->UpdateState(position, extent);
      const int state = zone->GetState(), previous = zone->GetPreviousState();
      // Zones without a known distance do not compete, and on a tie the zone met first stays
      // nearest.
      if (IsKnown(zone->GetDistance()) && (!nearest || zone->GetDistance() < nearest->GetDistance())) nearest = zone;
      // Only crossings of the inside group change the count: clear to eInside adds one, eInside to
      // eLeaving does nothing, eLeaving to eWarning takes one off.
      if (IsInside(state) && !IsInside(previous)) {
        ++m_nInsideCount;
        entered = true;
      }
      if (IsInside(previous) && !IsInside(state)) {
        --m_nInsideCount;
        exited = true;
      }
      // True only when exactly one of the two states is clear; a step from near to warning does
      // not raise eZonesChanged.
      if ((state == CAvoidanceZoneEntity::eClear) != (previous == CAvoidanceZoneEntity::eClear)) changed = true;
      if (state != CAvoidanceZoneEntity::eClear) nonClear.insert(zone->GetIdentifier());
      // Whatever is met is struck off, so the ids left after the loop are zones that were not
      // clear last time and are now out of reach.
      m_trackedZoneIds.erase(zone->GetIdentifier());
    }
  } else {
    nothingNear = true;
  }
  // Zones that were not clear and were not met this time: the machine has left their area.
  for (const int32_t id : m_trackedZoneIds) {
    const auto found = m_zonesById.find(id);
    if (found == m_zonesById.end()) continue;
    changed = nothingNear = true;
    // Read before ResetState, which would wipe the state that says whether the zone was counted.
    if (IsInside(found->second->GetState())) {
      --m_nInsideCount;
      exited = true;
    }
    found->second->ResetState();
  }
  m_trackedZoneIds = std::move(nonClear);

  const bool show = nearest && nearest->GetState() != CAvoidanceZoneEntity::eClear;
  const bool warn = nearest && IsWarningOrInside(nearest->GetState()) && IsClearOrNear(nearest->GetPreviousState());
  // With no nearest zone there are no states to compare, so nothingNear decides.
  const bool endWarning =
      nearest ? IsClearOrNear(nearest->GetState()) && IsWarningOrInside(nearest->GetPreviousState()) : nothingNear;

  if (!m_bPositionSeen) {
    PublishSimpleUIEvent(ePositionFound, 0);
    m_bPositionSeen = true;
  }
  if (changed) PublishSimpleUIEvent(eZonesChanged, 0);
  const std::shared_ptr<const CMachinePositionStatus>& status = position.GetStatus();
  const bool numbers = status && status->IsAtLeastLowAccuracy();
  if (show) {
    PublishNearest(numbers ? nearest->GetDistance() : kAvoidanceNoValue,
                   numbers ? nearest->GetBearing() : kAvoidanceNoValue, nearest->GetState(), position.GetTimeStamp());
  } else if (m_bShowing) {
    // Once, so that the screens drop the warning they show.
    PublishNearest(nearest && numbers ? nearest->GetDistance() : kAvoidanceNoValue, kAvoidanceNoValue,
                   CAvoidanceZoneEntity::eClear, position.GetTimeStamp());
  }
  m_bShowing = show;
  if (entered) {
    WriteTrace(Info(), "Avoidance Zone entered at Position {%.15lg(m),%.15lg(m)}", nearest->GetNearestPoint().x,
               nearest->GetNearestPoint().y);
    PlayBeep(eInsideBeep);
    PublishSimpleUIEvent(eZoneEntered, static_cast<unsigned>(m_nInsideCount));
  }
  if (exited) {
    // The machine may have jumped out of reach of every zone, leaving no nearest one; the left
    // blade point then stands in for the log.
    const C3DCoord& at = nearest ? nearest->GetNearestPoint() : position.LeftPosition;
    WriteTrace(Info(), "Avoidance Zone exited at Position {%.15lg(m),%.15lg(m)}", at.x, at.y);
    // Leaving one of two overlapping zones brings the count to 1: the tone goes on and the event
    // carries 1.
    if (m_nInsideCount == 0) StopBeep(eInsideBeep);
    PublishSimpleUIEvent(eZoneLeft, static_cast<unsigned>(m_nInsideCount));
  }
  if (warn) {
    m_bWarningActive = true;
    PublishSimpleUIEvent(eWarningStarted, 0);
    // One beep per warning: if another zone becomes nearest and starts a warning before the first
    // has ended, the event is sent again but the beep is not. The end of a warning, a lost
    // position or a replaced set arms it again.
    if (m_bWarningArmed) {
      PlayBeep(eWarningBeep);
      m_bWarningArmed = false;
    }
  } else if (endWarning) {
    m_bWarningActive = false;
    PublishSimpleUIEvent(eWarningEnded, 0);
    m_bWarningArmed = true;
  }
}

void CAvoidanceZones::OnNoUsablePosition() {
  if (!m_bStartupExpired) return;
  PublishNearest(kAvoidanceNoValue, kAvoidanceNoValue, CAvoidanceZoneEntity::eClear, GetCurrentTickCount());
  m_bShowing = false;
  // The record above is repeated on each turn without a position; what follows runs once per loss.
  if (!m_bPositionSeen) return;
  m_bPositionSeen = false;
  if (m_nInsideCount != 0) {
    StopBeep(eInsideBeep);
    m_nInsideCount = 0;
  }
  PlayBeep(ePositionLostBeep);
  {
    std::lock_guard<CCriticalSection> guard(m_pZones->GetLock());
    // Goes with zeroing the count: a zone left in eInside would later be counted out from 0 to -1.
    // Once reset, a zone the machine is still in counts as newly entered when the position
    // returns.
    for (CAvoidanceZoneEntity* zone : m_pZones->GetZones()) zone->ResetState();
  }
  // Every zone is clear now: none is left to be counted out later.
  m_trackedZoneIds.clear();
  PublishSimpleUIEvent(ePositionLost, 0);
  PublishSimpleUIEvent(eZonesChanged, 0);
  m_bWarningArmed = true;
  m_bWarningActive = false;
}
