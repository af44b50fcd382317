/*
 * Alternates between dispatching bus messages and making one timed search pass, until a stop is
 * requested. ThreadBody drives RunTurn, which calls the derived class's RunSearchPass. In the
 * generic variant the line handler stores the current line, and the next pass pairs it with the
 * position from GetSearchPosition and publishes the answer.
 */
#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

CBackgroundSearchThread::CBackgroundSearchThread(HANDLE startEvent, std::string threadName,
                                                 PositionSource positionSource)
    : CThreadedModule(startEvent),
      m_strThreadName(std::move(threadName)),
      m_positionSource(std::move(positionSource)),
      m_dwLastReportTick(GetCurrentTickCount()) {}

void CBackgroundSearchThread::OnSubscribe() {
  SubscribeToMessage<CGuidableLine>(this);
  SubscribeToMessage<CConfigurationChangeMessage>(this);
}

void CBackgroundSearchThread::OnUnsubscribe() {
  UnsubscribeFromMessage<CGuidableLine>(this);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
}

void CBackgroundSearchThread::ProcessMessage(std::shared_ptr<const CGuidableLine>) {}

void CBackgroundSearchThread::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage>) {}

void CBackgroundSearchThread::ThreadBody() {
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kWaitMs);
    // A stop can arrive during the wait; checking again keeps one more pass from starting after
    // it.
    if (IsStopRequested()) break;
    RunTurn();
  }
}

void CBackgroundSearchThread::RunTurn() {
  const DWORD start = GetCurrentTickCount();
  if (!RunSearchPass()) {
    OnIdle();
    return;
  }
  const DWORD end = GetCurrentTickCount();
  m_dwPassTimeMs += end - start;
  ++m_nPasses;
  // Only a turn that made a pass gets here, so m_nPasses is at least 1 and the division below
  // cannot be by zero.
  if (end - m_dwLastReportTick <= kReportPeriodMs) return;
  m_dwLastReportTick = end;
  // Integer division drops the fraction: two passes of 50 and 51 ms average 101 / 2 = 50, which is
  // not above the limit.
  const DWORD average = m_dwPassTimeMs / DWORD(m_nPasses);
  if (average > kSlowAveragePassMs)
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s : average pass time %dms",
               m_strThreadName.c_str(), int(average));
  m_dwPassTimeMs = 0;
  m_nPasses = 0;
}

// point is written only on success; a coordinate of exactly 1e308 marks the position as
// incomplete.
bool CBackgroundSearchThread::GetSearchPosition(C3DCoord& point) const {
  if (!m_positionSource) return false;
  const std::shared_ptr<const CMachinePosition> position = m_positionSource(kMaximumPositionAgeMs);
  if (!position) return false;
  const C3DCoord& blade = position->GetFocusPoint(position->m_nBladeFocus);
  if (blade.x == 1e308 || blade.y == 1e308 || blade.z == 1e308) return false;
  point = blade;
  return true;
}

// ---- the generic variant

CGenericBackgroundSearchThread::CGenericBackgroundSearchThread(int32_t lineKind, HANDLE startEvent,
                                                               std::string threadName, PositionSource positionSource)
    : CBackgroundSearchThread(startEvent, std::move(threadName), std::move(positionSource)), m_nLineKind(lineKind) {}

// The thread calls this class's overrides and uses m_pLine, so it has to end before this part of
// the object is destroyed.
CGenericBackgroundSearchThread::~CGenericBackgroundSearchThread() { EndThreadBeforeDestruction(); }

void CGenericBackgroundSearchThread::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload || payload->GetLineKind() != m_nLineKind) return;
  m_pLine = std::move(payload);
  RequestEndWait();  // the new line's first pass follows at once
}

bool CGenericBackgroundSearchThread::RunSearchPass() {
  if (!m_pLine || m_pLine->IsPlaceholder()) return false;
  C3DCoord point;
  if (!GetSearchPosition(point)) return false;
  // A null element is still published and counts as a pass. The element points into the line, so
  // the result is given m_pLine as well.
  const CGuidableElement* element = m_pLine->FindBestElement(point.x, point.y);
  (new CMessage<CBestElementResult>(MakePooled<CBestElementResult>(m_pLine, element, m_pLine->GetLineID())))->Publish();
  return true;
}
