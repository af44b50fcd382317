/*
 * Keeps search requests and guidance lines as they arrive and answers the requests in passes.
 * Messages fill two tables, the keys in m_setSearches and one line per kind in m_mapLines.
 * RunSearchPass joins the two by line identifier, takes the search point from GetPointPosition and
 * publishes a result. A key that lacks its line or a position is passed over and tried again in
 * the next pass.
 */
#include "Kavren/guidance/BestGuidableElementsSearchThread.h"

#include "Kavren/guidance/SolutionAccess.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"

namespace kavren {

namespace {

bool IsEmptyLine(const CGuidableLine& line) { return line.IsPlaceholder() || line.GetHead() == nullptr; }

}  // namespace

CBestGuidableElementsSearchThread::CBestGuidableElementsSearchThread(HANDLE startEvent,
                                                                     SBestElementSearchServices services)
    : CSubscribingObject(startEvent, "BestGuidableElementsSearchThread", nullptr), m_services(std::move(services)) {}

CBestGuidableElementsSearchThread::~CBestGuidableElementsSearchThread() { EndThreadBeforeDestruction(); }

void CBestGuidableElementsSearchThread::ProcessMessage(std::shared_ptr<const CBestElementSearch> payload) {
  if (!payload) return;
  // The set absorbs a repeated request, so a key sent twice still gives one result per pass.
  m_setSearches.emplace(payload->m_nHandleID, payload->m_nLineID, payload->m_nPointIndex);
}

void CBestGuidableElementsSearchThread::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload) return;
  const int32_t kind = payload->GetLineKind();
  const auto it = m_mapLines.find(kind);
  if (it != m_mapLines.end() && it->second) {
    // The searches of the line being replaced go with it.
    const auto oldID = static_cast<int32_t>(it->second->GetLineID());
    // Keys go by line identifier, not by kind, so requests that arrived ahead of their own line
    // survive this erase.
    std::erase_if(m_setSearches, [oldID](const CSearchKey& key) { return std::get<1>(key) == oldID; });
    it->second.reset();
  }
  // An empty line leaves a null entry for its kind, which RunSearchPass skips.
  m_mapLines[kind] = IsEmptyLine(*payload) ? nullptr : std::move(payload);
}

std::optional<C3DCoord> CBestGuidableElementsSearchThread::GetPointPosition(int32_t pointIndex) const {
  if (!m_services.m_latestSolution) return std::nullopt;
  const std::shared_ptr<const C3DSolution> solution = m_services.m_latestSolution(kMaximumPositionAgeMs);
  if (!solution) return std::nullopt;
  C3DCoord point;
  switch (GetPavingKeys().MachineType.Get()) {
    case ePaver: point = SolutionPoint(*solution, pointIndex); break;
    case eKerbAndGutterMachine: point = FrameOrigin(*solution, 0); break;
    default: return std::nullopt;
  }
  // 1e308 marks an unset coordinate. Height is not checked, because the search uses x and y alone.
  if (point.x == 1e308 || point.y == 1e308) return std::nullopt;
  return point;
}

bool CBestGuidableElementsSearchThread::RunSearchPass() {
  for (const CSearchKey& key : m_setSearches) {
    const auto& [handle, lineID, pointIndex] = key;
    std::shared_ptr<const CGuidableLine> line;
    for (const auto& [kind, held] : m_mapLines)
      if (held && !IsEmptyLine(*held) && static_cast<int32_t>(held->GetLineID()) == lineID) {
        line = held;
        break;
      }
    if (!line) continue;
    const std::optional<C3DCoord> position = GetPointPosition(pointIndex);
    if (!position) continue;
    // The element may be null when nothing on the line fits the point; the result is still
    // published, so the handle's owner learns of it.
    const CGuidableElement* element = line->FindBestElement(position->x, position->y);
    auto result = std::make_shared<CBestElementResult>(line, element, line->GetLineID());
    result->m_nFirstValue = handle;
    result->m_nSecondValue = pointIndex;
    (new CMessage<CBestElementResult>(std::shared_ptr<const CBestElementResult>(std::move(result))))->Publish();
  }
  // True means that keys exist, even if none of them could be answered in this pass.
  return !m_setSearches.empty();
}

}  // namespace kavren
