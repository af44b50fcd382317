/*
 * Keeps two shared linework collections, design and background, and turns the operator's pick from
 * them into published guidance lines. A store message is placed in the drawing space by Take and
 * Place, and drawing, bounds and searches then go through that placement. A selection only fills
 * m_selected; BuildAndPublish later derives m_offset from it and sends both lines, which also sets
 * the start point that the start-point event sends. The drawing space must be set before a store
 * arrives, because Take assumes the store was built in the current one.
 */
#include "Kavren/guidance/LineworkArtist.h"

#include <utility>

#include "Kavren/guidance/EntityStoreMessageOperations.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/StartPosition.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/Request.h"

namespace kavren {

namespace {

// The values every published line is built with: its user value, stations and elevations on the
// elements, and every joint a gap.
constexpr int32_t kLineUserValue = 9;
constexpr bool kLineAttributes = true;
constexpr int kLineGapMode = 1;

template <typename T>
void Publish(std::shared_ptr<const T> payload) {
  (new CMessage<T>(std::move(payload)))->Publish();
}

// Tests for stores, not for entities: a message whose main store exists but has nothing in it
// still counts as loaded linework. IsEmpty is the test that looks at the extent.
bool HoldsAnything(const std::shared_ptr<const CGraphicalEntityStoreMessage>& message) {
  return message && (message->m_pMainStore != nullptr || !message->m_listAlignmentStores.empty());
}

bool IsEmpty(const std::shared_ptr<const CGraphicalEntityStoreMessage>& message) {
  return !message || GetEntityStoresExtent(*message).empty;
}

// Offsets in metres to 0.1 mm units, truncated towards zero.
int32_t ToOffsetUnits(double metres) { return CIntegerPoint::Truncate(metres * 10000); }

}  // namespace

CLineworkArtist::CLineworkArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedBackgroundArtist(canvas, trace) {}

CLineworkArtist::~CLineworkArtist() = default;

// Overwrites the caller's rectangle with the union of the collections that fit, converted to the
// artist's space, and returns that same reference. With nothing placed the result is a default
// rectangle. The selected and offset lines are not counted.
CIntegerRect& CLineworkArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  for (const CHeldLinework* linework : {&m_second, &m_design})
    if (linework->m_pMessage && linework->m_placed.m_bFits)
      bounds.IncludeRect(linework->m_placed.ToArtist(GetEntityStoresExtent(*linework->m_pMessage)));
  return bounds;
}

void CLineworkArtist::Place(CHeldLinework& linework) {
  if (!linework.m_pMessage) return;
  if (!linework.m_placed.Update(GetIntegerSpace(), GetEntityStoresExtent(*linework.m_pMessage)))
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Linework does not fit the drawing space; it is not drawn until it does");
}

void CLineworkArtist::Take(CHeldLinework& linework,
                           const std::shared_ptr<const CGraphicalEntityStoreMessage>& payload) {
  // The loader publishes the drawing space before the stores it built in it, so the stores are in
  // the artist's space as it stands now.
  linework.m_pMessage = payload;
  // Starts from a fresh placement so that nothing of the previous collection's offset survives.
  // The own space has to be set before Place, which measures the offset from it.
  linework.m_placed = CForeignSpace{};
  linework.m_placed.m_own = GetIntegerSpace();
  Place(linework);
}

bool CLineworkArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // An unchanged space needs no new placement, and returning here also avoids repeating the
  // warning for linework that does not fit.
  if (space == GetIntegerSpace()) return true;
  // Must come before the Place calls, which read the space back through GetIntegerSpace. The
  // selected and offset lines need no step here, as their placement is worked out afresh at each
  // use.
  StoreIntegerSpace(space);
  Place(m_design);
  Place(m_second);
  return true;
}

void CLineworkArtist::DrawLinework(const CHeldLinework& linework, CDC& dc) {
  if (!linework.m_pMessage || !linework.m_placed.m_bFits) return;
  // The view is swapped for one that maps the collection's own coordinates, so the shared entities
  // are drawn without being moved. The visible rectangle is read after the swap, to be in the same
  // coordinates as the entities, and the saved view is put back for the layers that follow.
  const CViewportTransform view = GetView();
  SetView(linework.m_placed.ViewFor(view));
  RenderEntityStores(*linework.m_pMessage, GetView().GetVisibleRect(), *this, &dc);
  SetView(view);
}

void CLineworkArtist::DrawLine(const CHeldLine& line, CDC& dc) {
  if (!line.m_pList) return;
  CForeignSpace placed;
  placed.m_own = line.m_space;
  if (!placed.Update(GetIntegerSpace(), line.m_pList->GetExtents())) return;
  const CViewportTransform view = GetView();
  SetView(placed.ViewFor(view));
  line.m_pList->Draw(GetView().GetVisibleRect(), *this, &dc);
  SetView(view);
}

// Later calls paint over earlier ones: background, design, selected line, then the offset line,
// which is left out while the selection style is on.
void CLineworkArtist::Draw(CDC& dc) {
  DrawLinework(m_second, dc);
  DrawLinework(m_design, dc);
  DrawLine(m_selected, dc);
  if (!m_bSelectionStyle) DrawLine(m_offset, dc);
}

CIntegerRect CLineworkArtist::ToArtist(const CHeldLine& line) const {
  if (!line.m_pList) return {};
  CForeignSpace placed;
  placed.m_own = line.m_space;
  if (!placed.Update(GetIntegerSpace(), line.m_pList->GetExtents())) return {};
  return placed.ToArtist(line.m_pList->GetExtents());
}

CIntegerRect CLineworkArtist::GetSelectedExtent() const {
  CIntegerRect extent = ToArtist(m_selected);
  extent.IncludeRect(ToArtist(m_offset));
  return extent;
}

void CLineworkArtist::SetStyle(const CHeldLine& line, int32_t style) {
  if (line.m_pList) line.m_pList->SetUsage(style);
}

// Switching off returns the line to normal only if an offset line exists. Without one the selected
// line stays highlighted, the same style BuildAndPublish gives it when both offsets are zero.
void CLineworkArtist::SetSelectionStyle(bool on) {
  m_bSelectionStyle = on;
  if (on)
    SetStyle(m_selected, kHighlightStyle);
  else if (m_offset.m_pList)
    SetStyle(m_selected, kNormalStyle);
}

void CLineworkArtist::MarkForRedraw() {
  if (GetCanvas() != nullptr) GetCanvas()->Invalidate(false);
}

// Returns 1e308 and leaves found untouched when there is nothing to search or no hit, so a miss
// loses any comparison with a real distance. The point comes in the artist's space and is
// converted to the collection's own before the search.
double CLineworkArtist::FindNearest(const CHeldLinework& linework, const CIntegerPoint& point, bool restrict,
                                    CHeldLine& found) const {
  if (!linework.m_pMessage || !linework.m_placed.m_bFits) return 1e308;
  CNearestEntities nearest = FindNearestEntities(*linework.m_pMessage, linework.m_placed.ToOwn(point), restrict);
  if (!nearest.m_pList) return 1e308;
  found.m_pList = std::move(nearest.m_pList);
  found.m_space = linework.m_placed.m_own;
  return nearest.m_dDistance;
}

void CLineworkArtist::SelectLineAtPoint(double x, double y, bool restrict) {
  m_selected = {};
  // A point outside the space is replaced by the centre of the design's extent, converted with the
  // design's own space. Linework spanning y = 20 to 80 m gives y = 50 m.
  if (!GetIntegerSpace().ContainsWorldPoint(x, y) && m_design.m_pMessage) {
    const CIntegerRect extent = GetEntityStoresExtent(*m_design.m_pMessage);
    if (!extent.empty) m_design.m_placed.m_own.IntegerToWorld(extent.GetCentre(), &x, &y);
  }
  // Stored even if no line is found, and after the replacement above, so that a reloaded design
  // can be searched at the same point.
  m_dSelectionX = x;
  m_dSelectionY = y;
  // Checked again because the point stays outside when there is no design or its extent is empty.
  if (GetIntegerSpace().ContainsWorldPoint(x, y)) {
    const CIntegerPoint point = GetIntegerSpace().WorldToInteger(x, y);
    const double designDistance = FindNearest(m_design, point, restrict, m_selected);
    if (!restrict) {
      CHeldLine second;
      const double secondDistance = FindNearest(m_second, point, false, second);
      // Strictly nearer, so the design wins a tie. At y = 119 m a background line at 120 m is 1 m
      // away and beats a design line at 80 m, 39 m away.
      if (second.m_pList && secondDistance < designDistance) m_selected = std::move(second);
    }
  }
  MarkForRedraw();
}

void CLineworkArtist::SelectNamedAlignment(int32_t alignment) {
  m_selected = {};
  if (m_design.m_pMessage && m_design.m_placed.m_bFits) {
    m_selected.m_pList = FindAlignment(*m_design.m_pMessage, alignment);
    m_selected.m_space = m_design.m_placed.m_own;
    if (!m_selected.m_pList)
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "Named alignment %d is not in the design",
                         static_cast<int>(alignment));
  }
  MarkForRedraw();
}

void CLineworkArtist::ClearSelection() {
  m_selected = {};
  BuildAndPublish();
  MarkForRedraw();
}

void CLineworkArtist::PublishLine(const CHeldLine& line, int32_t kind) {
  if (!line.m_pList) {
    Publish(std::make_shared<const CGuidableLine>(kind));
    return;
  }
  const bool log = GetPavingKeys().LogDesignPoints.GetValue();
  auto published = std::make_shared<const CGuidableLine>(*line.m_pList, line.m_space, kLineUserValue, kLineAttributes,
                                                         kind, kLineGapMode, log);
  // The start point of the line last published; the null coordinate without one.
  m_startPoint = C3DCoord{1e308, 1e308, 1e308};
  // The head element's coordinates are in the line's own space, which is why that space and not
  // the artist's converts them. A line without elements leaves the null coordinate, and the
  // start-point event then sends nothing.
  if (const CGuidableElement* head = published->GetHead()) {
    line.m_space.IntegerToWorld(head->GetStartPoint(), &m_startPoint.x, &m_startPoint.y);
    m_startPoint.z = head->GetStartElevation();
  }
  Publish(std::shared_ptr<const CGuidableLine>(std::move(published)));
}

void CLineworkArtist::BuildAndPublish() {
  if (!m_selected.m_pList) {
    PublishLine({}, kOffsetLineKind);
    PublishLine({}, kMainLineKind);
    return;
  }
  m_offset = {};
  const CPavingKeys& keys = GetPavingKeys();
  const int32_t horizontal = ToOffsetUnits(keys.HorzOffset.GetValue());
  const int32_t vertical = ToOffsetUnits(keys.VertOffset.GetValue());
  // Compared in whole 0.1 mm units: 0.00009 m gives 0.9 and truncates to 0, so no offset line,
  // while 0.00015 m gives 1. A vertical offset alone also builds an offset line, with a sideways
  // shift of 0.
  if (horizontal != 0 || vertical != 0) {
    // Entities carry no vertical offset: the offset copy moves sideways only, and the vertical
    // offset is applied where the line's elevations are used.
    m_offset.m_pList.reset(m_selected.m_pList->BuildOffsetList(horizontal));
    m_offset.m_space = m_selected.m_space;
    PublishLine(m_selected, kMainLineKind);
    // Goes out after the main line, so the start point kept for the start-point event is that of
    // the offset line.
    PublishLine(m_offset, kOffsetLineKind);
    SetStyle(m_selected, kNormalStyle);
  } else {
    PublishLine({}, kOffsetLineKind);
    PublishLine(m_selected, kMainLineKind);
    SetStyle(m_selected, kHighlightStyle);
  }
}

void CLineworkArtist::HandleEntityStore(const std::shared_ptr<const CGraphicalEntityStoreMessage>& payload) {
  if (!payload) return;
  if (payload->m_nKind == CGraphicalEntityStoreMessage::eRootLinework) {
    // A line selected from the old background keeps its entities alive through its own references.
    Take(m_second, payload);
  } else {
    m_selected = {};
    m_offset = {};
    Take(m_design, payload);
    // Repeats the operator's pick on the new design, among the named alignments only, and only on
    // kerb-and-gutter machines. It has to follow Take, since the search runs on m_design.
    if (HasSelectionPoint() && !IsEmpty(payload) && GetPavingKeys().MachineType.GetValue() == eKerbAndGutterMachine)
      SelectLineAtPoint(m_dSelectionX, m_dSelectionY, true);
    // Cleared last because SelectLineAtPoint stores the point again. Each point thus serves one
    // reload at most, whatever the machine type.
    m_dSelectionX = m_dSelectionY = 1e308;
  }
  MarkForRedraw();
}

void CLineworkArtist::HandleUIEvent(unsigned event) {
  if (event == kPublishSelectionEvent || event == kConfirmSelectionEvent) {
    BuildAndPublish();
  } else if (event == kPublishStartPointEvent) {
    if (m_startPoint.x != 1e308 && m_startPoint.y != 1e308 && m_startPoint.z != 1e308)
      Publish(std::make_shared<const CStartPosition>(m_startPoint));
  }
}

void CLineworkArtist::HandleConfigurationChange(unsigned change) {
  // Without a selection an offset change is ignored; BuildAndPublish would otherwise send two
  // empty lines.
  if ((change == kHorizontalOffsetChange || change == kVerticalOffsetChange) && m_selected.m_pList) {
    BuildAndPublish();
    MarkForRedraw();
  }
}

bool CLineworkArtist::HasLinework() const {
  return HoldsAnything(m_design.m_pMessage) || HoldsAnything(m_second.m_pMessage);
}

void CLineworkArtist::HandleRequest(const std::shared_ptr<const CRequest>& request) {
  if (!request || request->GetType() != kLineworkQuery) return;
  RespondToRequest(request, HasLinework() ? kLineworkLoaded : kNoLinework);
}

}  // namespace kavren
