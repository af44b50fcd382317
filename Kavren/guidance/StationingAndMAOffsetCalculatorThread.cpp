/*
 * Turns each usable solved position into a station and offset message. A line message replaces the
 * line and handle and requests a search, the search result sets the handle's element, and
 * solutions are calculated against line and handle together. The three handlers share these two
 * and a flag that keeps a lasting failure from sending more than one empty message.
 */
#include "Kavren/guidance/StationingAndMAOffsetCalculatorThread.h"

#include "Kavren/guidance/SolutionAccess.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"

namespace kavren {

CStationingAndMAOffsetCalculatorThread::CStationingAndMAOffsetCalculatorThread(HANDLE startEvent)
    : CSubscribingObject(startEvent) {}

// Ends the thread while the line and handle its handlers use still exist.
CStationingAndMAOffsetCalculatorThread::~CStationingAndMAOffsetCalculatorThread() { EndThreadBeforeDestruction(); }

void CStationingAndMAOffsetCalculatorThread::ThreadBody() {
  while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
}

void CStationingAndMAOffsetCalculatorThread::PublishNoValue() {
  (new CMessage<CStationingAndOffset>(nullptr))->Publish();
  m_bNoValuePublished = true;
}

void CStationingAndMAOffsetCalculatorThread::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  // Lines of other kinds pass by without disturbing the current alignment.
  if (!payload || payload->GetLineKind() != kMasterAlignmentKind) return;
  m_pLine = std::move(payload);
  // The placeholder stays in m_pLine, so the null handle is what stops the other two handlers.
  if (m_pLine->IsPlaceholder() || m_pLine->GetHead() == nullptr) {
    m_pHandle.reset();
    // The run screen would otherwise keep showing the last station and offset as current.
    if (!m_bNoValuePublished) PublishNoValue();
    return;
  }
  m_pHandle = m_pLine->CreateGuidanceHandle();
  (new CMessage<CBestElementSearch>(std::make_shared<const CBestElementSearch>(
       static_cast<int32_t>(m_pHandle->GetID()), static_cast<int32_t>(m_pLine->GetLineID()), kGuidancePointIndex)))
      ->Publish();
}

void CStationingAndMAOffsetCalculatorThread::ProcessMessage(std::shared_ptr<const CBestElementResult> payload) {
  if (!payload || !m_pHandle || !m_pLine) return;
  // Both numbers must match, since a result may answer a request made for an earlier line or
  // handle.
  if (payload->m_nLineID != m_pLine->GetLineID() || payload->m_nFirstValue != static_cast<int32_t>(m_pHandle->GetID()))
    return;
  m_pHandle->SetCurrentElement(const_cast<CGuidableElement*>(payload->m_pElement));
}

void CStationingAndMAOffsetCalculatorThread::ProcessMessage(std::shared_ptr<const C3DSolution> payload) {
  if (!payload || !m_pHandle || !m_pLine) return;
  const C3DCoord point = SolutionPoint(*payload, kGuidancePointIndex);
  CGuidableElementLocation location;
  // Only x and y are tested; a missing height does not stop the calculation.
  if (point.x == 1e308 || point.y == 1e308 || !m_pLine->CalculateGuidance(m_pHandle, point.x, point.y, location)) {
    if (!m_bNoValuePublished) PublishNoValue();
    return;
  }
  auto result = std::make_shared<CStationingAndOffset>(location.InterpolateStation(), location.m_dOffset,
                                                       location.m_dDirection, 0);
  result->m_nKind = 0;
  (new CMessage<CStationingAndOffset>(std::shared_ptr<const CStationingAndOffset>(std::move(result))))->Publish();
  // Re-arms the empty message for the next failure.
  m_bNoValuePublished = false;
}

}  // namespace kavren
