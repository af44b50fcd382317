/*
 * Turns one design section into polylines, ticks and pointers in the view's integer space and
 * draws them. The setters and Read methods only store values; a new section pointer passed to
 * SetSection triggers the rebuild that uses them, so they have to be called first. A rebuild fills
 * the design, target and working lists, then looks up heights on those lines to place the marks,
 * which fixes the order of its steps. Entities are pooled in the lists and refilled rather than
 * freed. Draw reads the lists as the last rebuild left them.
 */
#include "Kelvor/views/CrossSectionDesignArtist.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

// A polyline the artist refills for each new section.
class CSectionPolylineEntity : public CPolylineEntity {
 public:
  // Points and extent are both emptied because the entity still holds the previous section's
  // shape. Without this the new points would be appended to the old line. UpdateExtent has to run
  // again once the new points are in.
  void Reset(int colour, int32_t width) {
    m_vecPoints.clear();
    m_extent = CIntegerRect{};
    SetColour(colour);
    SetLineWidth(width);
  }
};

class CSectionPointEntity : public CPointEntity {
 public:
  // A point entity holds exactly one point here, so assign replaces whatever an earlier section
  // left in it.
  void Reset(const CIntegerPoint& p, int colour) {
    m_vecPoints.assign(1, p);
    SetColour(colour);
  }
};

namespace {

// One integer unit is a tenth of a millimetre: a shift of 0.25 m becomes 2500 units.
constexpr double kUnitsPerMetre = 10000.0;
constexpr int kMarkColour = 2;
constexpr int kOtherMarkColour = 9;
constexpr int kTickColour = 0;
constexpr int kPointerColour = 9;
// Side-slope end points beyond this many metres are pulled back inside the integer space.
constexpr double kSlopeLimit = 200000;
constexpr double kSlopeClamp = 199999;

// The lists hold raw pointers and own them, spare entities included, so the whole vector is
// released and not just the first m_nUsed entries.
template <class T>
void ReleaseAll(CCrossSectionDesignArtist::CEntityList<T>& list) {
  for (T* entity : list.m_vecEntities) CGraphicalEntity::Release(entity);
  list.m_vecEntities.clear();
  list.m_nUsed = 0;
}

// Entries from m_nUsed onward are spares with stale contents and are left out. The pointers stay
// owned by the artist, and the next rebuild may refill the entities behind them.
template <class T>
std::vector<const CGraphicalEntity*> InUse(const CCrossSectionDesignArtist::CEntityList<T>& list) {
  return {list.m_vecEntities.begin(), list.m_vecEntities.begin() + static_cast<std::ptrdiff_t>(list.m_nUsed)};
}

// Hands out the next pooled entity and allocates only when all are in use. After a section with
// five lines, one with three reuses the first three and leaves two spare. A reused entity comes
// back with its old contents, so the caller has to Reset it.
template <class T>
T* Acquire(CCrossSectionDesignArtist::CEntityList<T>& list) {
  if (list.m_nUsed == list.m_vecEntities.size()) list.m_vecEntities.push_back(new T);
  return list.m_vecEntities[list.m_nUsed++];
}

// Drawn from the last entity to the first.
template <class T>
void DrawList(const CCrossSectionDesignArtist::CEntityList<T>& list, CForegroundArtist& artist, CDC* dc) {
  for (size_t i = list.m_nUsed; i-- > 0;) list.m_vecEntities[i]->Draw(artist, dc);
}

// Keeps the far end of a steep or long slope convertible to integer coordinates. For example
// 250000 becomes 199999 and -250000 becomes -199999, while 1500 passes unchanged. The two axes are
// limited separately, so a limited end point can change the drawn angle.
double ClampSlope(double v) {
  if (v > kSlopeLimit) return kSlopeClamp;
  if (v < -kSlopeLimit) return -kSlopeClamp;
  return v;
}

// The setting's default stands in for a value that is missing, so that the integer points stay
// finite.
double ReadVerticalExaggeration() {
  constexpr double kDefault = 2;
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry != nullptr ? registry->GetCrossSectionRegKey() : nullptr;
  const double voe = key != nullptr ? key->GetDouble(regid::CrossSection::VOEFactor) : kDefault;
  return voe > 0 && voe != kNoValue ? voe : kDefault;
}

}  // namespace

// The vertical exaggeration is read once here and stays for the artist's lifetime; outside the
// cross section it is 1, so heights are drawn at true scale.
CCrossSectionDesignArtist::CCrossSectionDesignArtist(CCanvasUnion* canvas, TraceCategory* trace, bool crossSection)
    : CNonThreadedForegroundArtist(canvas, trace), m_bCrossSection(crossSection) {
  ReadHorizontalOffset();
  m_dVOE = crossSection ? ReadVerticalExaggeration() : 1;
  ReadSelectedElement();
  ReadBladeWidth();
  ReadReferenceSurfaceOffset();
}

CCrossSectionDesignArtist::~CCrossSectionDesignArtist() {
  ReleaseAll(m_designLines);
  ReleaseAll(m_targetLines);
  ReleaseAll(m_workingLines);
  ReleaseAll(m_markers);
  ReleaseAll(m_vertexPoints);
}

// The visible world rectangle is stored for BuildSideSlopes, which runs slopes without a length of
// their own out to its edges. A change of view does not rebuild, so existing slopes keep their
// ends until the next section.
void CCrossSectionDesignArtist::OnViewChanged() {
  m_visible = GetIntegerSpace().IntegerRectToWorld(GetView().GetVisibleRect());
}

CIntegerRect& CCrossSectionDesignArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_extents;
  return bounds;
}

void CCrossSectionDesignArtist::ReadBladeWidth() {
  double width = GetMachineDimension(regid::Dimensions::BladeWidth);
  // The negated comparison also catches NaN, which would pass a plain "width < 1e-9" test and then
  // be cast to an integer.
  if (!(width >= 1e-9) || width == kNoValue) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Cross Section Design Artist: Invalid registry blade width; using default of %.15lg",
                       kDefaultBladeWidth);
    width = kDefaultBladeWidth;
  }
  // The marker unit is an eighth of the blade width in integer units, and all mark lengths are
  // multiples of it. A 4 m blade gives 40000 * 0.125 = 5000 units, or half a metre.
  m_nMarkerUnit = static_cast<int32_t>(width / 0.0001 * 0.125);
}

// The offset is cleared first, so a missing list, a missing entry or another "applied to" setting
// leaves 0 and not the offset of an earlier surface.
void CCrossSectionDesignArtist::ReadReferenceSurfaceOffset() {
  m_dReferenceSurfaceOffset = 0;
  const auto list = KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get();
  if (!list) return;
  const CVerticalGuidanceSettings settings;
  if (settings.GetVerticalOffsetAppliedTo() != 0) return;
  if (const CReferenceSurfaceEntry* entry = settings.GetReferenceSurfaceEntry(*list))
    m_dReferenceSurfaceOffset = entry->m_dOffset;
}

void CCrossSectionDesignArtist::ReadHorizontalOffset() {
  CKelvorRegKey* key = GetGuidanceSettingsRegKey();
  m_dHorizontalOffset = key != nullptr ? key->GetDouble(regid::OnlineGuidance::HOffset) : 0;
}

void CCrossSectionDesignArtist::ReadSelectedElement() { m_nSelectedElement = GetSelectedElementID(&m_nSelectedKind); }

// Applies to design model 1 only and yields 1 or 2: 2 when the side-slope setting is non-zero, 1
// when it is zero or the key is missing. BuildSideSlopes gives target and working lines only to
// slopes whose mode equals this selector.
void CCrossSectionDesignArtist::ReadSideSlopeSelector() {
  if (m_nDesignModel != 1) return;
  CKelvorRegKey* key = GetRoadingEngineRegKey();
  const int sideSlope = key != nullptr && key->GetByte(regid::RoadingEngine::SideSlope) != 0 ? 1 : 0;
  m_nSideSlopeSelector = 1 + sideSlope;
}

// Picks the margin by which Rebuild widens the extents and the side-slope selector that goes with
// the model. Models other than 1, 3 and 4 leave the selector as it was. The model is stored before
// ReadSideSlopeSelector is called, because that method returns early unless it is 1.
void CCrossSectionDesignArtist::SetDesignModel(int model) {
  m_nDesignModel = model;
  if (model == 1) {
    m_dMarginFactor = 1.25;
    ReadSideSlopeSelector();
  } else if (model == 3 || model == 4) {
    m_nSideSlopeSelector = 0;
    m_dMarginFactor = 2.0;
  } else {
    m_dMarginFactor = 1.0;
  }
}

// The sign mirrors the drawing left to right by multiplying each along-section distance. Outside
// the cross section the call is ignored. It takes effect at the next rebuild.
void CCrossSectionDesignArtist::SetSideSign(double sign) {
  if (m_bCrossSection) m_dSideSign = sign;
}

// Lines are filed by kind, one per slot, and a new line replaces the former one of its kind. Null
// or a kind outside the array is ignored, so null does not remove a line; Clear does.
void CCrossSectionDesignArtist::SetGuidableLine(const std::shared_ptr<const CGuidableLine>& line) {
  if (!line) return;
  const int32_t kind = line->GetLineKind();
  if (kind >= 0 && kind < static_cast<int32_t>(m_apGuidableLines.size())) m_apGuidableLines[kind] = line;
}

void CCrossSectionDesignArtist::SetSection(const std::shared_ptr<const CSectionDesignEntities>& section) {
  // Identity is compared, not content: the same section object set again does not rebuild, even if
  // a side sign, line or offset has changed since.
  if (section == m_pSection) return;
  m_pSection = section;
  Rebuild();
}

// The margin factor falls to 0 along with the model, so SetDesignModel has to be called again
// before the next section for its extents to get their margin. Pooled entities stay allocated for
// reuse.
void CCrossSectionDesignArtist::Clear() {
  m_pSection.reset();
  for (auto& line : m_apGuidableLines) line.reset();
  ResetLists();
  m_extents = CIntegerRect{};
  m_dMarginFactor = 0;
  m_nSideSlopeSelector = 0;
  m_nDesignModel = 0;
}

// The first value raises the target line above the design, the second the working line; they
// differ by the 3D vertical offset. With a vertical lift of 0.30 m and an offset of 0.10 m, case 4
// gives {0.40, 0.30}. Both are in metres before exaggeration, so callers multiply them by m_dVOE.
// Without 3D guidance both lines lie on the design.
std::pair<double, double> CCrossSectionDesignArtist::GetVerticalOffsets() const {
  const CVerticalGuidanceSettings settings;
  if (!settings.Is3DGuidanceMethod()) return {0, 0};
  const double offset = settings.Get3DVerticalOffset();
  switch (settings.GetVerticalOffsetAppliedTo()) {
    case 0: return {offset + m_dReferenceSurfaceOffset, m_dReferenceSurfaceOffset};
    // The layered lift raises the target as the vertical lift does; guidance counts it.
    case 1: return {offset + settings.GetLayeredLiftValue(), settings.GetLayeredLiftValue()};
    case 2: return {settings.GetPerpendicularLift() + offset, settings.GetPerpendicularLift()};
    case 4: return {offset + settings.GetVerticalLift(), settings.GetVerticalLift()};
    default: return {offset, 0};
  }
}

std::vector<const CGraphicalEntity*> CCrossSectionDesignArtist::GetDesignLines() const { return InUse(m_designLines); }
std::vector<const CGraphicalEntity*> CCrossSectionDesignArtist::GetTargetLines() const { return InUse(m_targetLines); }
std::vector<const CGraphicalEntity*> CCrossSectionDesignArtist::GetWorkingLines() const {
  return InUse(m_workingLines);
}
std::vector<const CGraphicalEntity*> CCrossSectionDesignArtist::GetMarkers() const { return InUse(m_markers); }
std::vector<const CGraphicalEntity*> CCrossSectionDesignArtist::GetVertexPoints() const {
  return InUse(m_vertexPoints);
}

// Only the counts go back to zero. The entities stay in the lists for Acquire to hand out again.
void CCrossSectionDesignArtist::ResetLists() {
  m_designLines.m_nUsed = 0;
  m_targetLines.m_nUsed = 0;
  m_workingLines.m_nUsed = 0;
  m_markers.m_nUsed = 0;
  m_vertexPoints.m_nUsed = 0;
}

int32_t CCrossSectionDesignArtist::GetDesignLineWidth() const {
  const LONG type = GetControlBoxType();
  return type == 2 || type == 3 ? 2 : 1;
}

CIntegerPoint CCrossSectionDesignArtist::ToInteger(double x, double y) const {
  return GetIntegerSpace().WorldToInteger(x, y);
}

CSectionPolylineEntity* CCrossSectionDesignArtist::NewPolyline(PolylineList& list, int colour, int32_t width) {
  CSectionPolylineEntity* entity = Acquire(list);
  entity->Reset(colour, width);
  return entity;
}

// With a selected line, that line alone supplies the target and working surfaces, and the other
// polylines are drawn as design only, with element marks. It is built first, so it lies first in
// its lists and, as DrawList goes backwards, is painted last within each. Without one, each
// polyline gets its own target and working lines.
void CCrossSectionDesignArtist::Rebuild() {
  ResetLists();
  m_extents = CIntegerRect{};
  if (!m_pSection) return;
  const CSectionDesignEntities& section = *m_pSection;
  CIntegerRect built;
  const bool emphasised = section.m_pSelectedLine.has_value();
  if (emphasised) {
    BuildSectionPolylines(section.m_pSelectedLine->m_vecPoints, 0, 9, 0, true, true, built);
    BuildSideSlopes(section.m_pSelectedLine->m_vecRays, 0, 9, 0, built);
  }
  const int target = emphasised ? kNoColour : 9;
  const int working = emphasised ? kNoColour : 0;
  for (const CSectionPolyline& part : section.m_Polylines) {
    if (!part.m_vecPoints.empty()) {
      BuildSectionPolylines(part.m_vecPoints, 2, target, working, emphasised, false, built);
      AddVertexPoints(part.m_vecPoints);
    }
    if (!part.m_vecRays.empty()) BuildSideSlopes(part.m_vecRays, 2, target, working, built);
  }
  if (section.m_pSelectedPoints)
    BuildSectionPolylines(*section.m_pSelectedPoints, kNoColour, kNoColour, kNoColour, false, false, built);
  // Crossings come after all polylines and slopes, since CrossingPoint takes its height from the
  // lines already in the lists.
  MarkGuidableLineCrossings(section, built);
  MarkLineworkCrossings(section, built);
  // The margin widens what was built once per section, so repeated builds cannot compound it.
  m_extents = built;
  m_extents.ScaleAboutCentre(m_dMarginFactor, m_dMarginFactor);
}

namespace {

// The section line: 200 m through the section's centre in its direction.
constexpr double kHalfLength = 100;

// A section without a direction or centre cannot be laid over plan lines, so both crossing methods
// stop here before any cutting.
bool HasDirection(const CSectionDesignEntities& section) {
  return section.m_dDirection != kNoValue && section.m_Centre.x != kNoValue && section.m_Centre.y != kNoValue;
}

// Where the line (a guidable line or a linework set, in its own integer space) crosses the
// section line; none when the section's centre lies outside that space.
template <class TLine>
std::vector<CSectionCutLine::CIntersection> SectionCrossings(const TLine& line, const CSectionDesignEntities& section) {
  const CIntegerSpace& space = line.GetIntegerSpace();
  if (!space.ContainsWorldPoint(section.m_Centre.x, section.m_Centre.y)) return {};
  const CIntegerPoint centre = space.WorldToInteger(section.m_Centre.x, section.m_Centre.y);
  CSectionCutLine cut(centre.x, centre.y, section.m_dDirection, kHalfLength, 1);
  line.CollectSegments(cut);
  return cut.GetIntersections();
}

// Where the entities of a loaded linework set cross the section line. Only entities whose extent
// meets the line's are cut, so that a tile elsewhere costs one rectangle test and a large one no
// more than a test an entity.
std::vector<CSectionCutLine::CIntersection> StoreCrossings(const CPagedLineworkEntities& set,
                                                           const CSectionDesignEntities& section) {
  const CIntegerSpace& space = set.GetSpace();
  if (!space.ContainsWorldPoint(section.m_Centre.x, section.m_Centre.y)) return {};
  const CIntegerPoint centre = space.WorldToInteger(section.m_Centre.x, section.m_Centre.y);
  CSectionCutLine cut(centre.x, centre.y, section.m_dDirection, kHalfLength, 1);
  CIntegerRect window = cut.GetExtents();
  window.Inflate(1);  // a line along an axis has a window of no width
  CGraphicalEntityStore& store = *set.GetStore();
  if (!window.Overlaps(store.GetExtents())) return {};
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> near(store.Query(window));
  CGraphicalEntity* entity = nullptr;
  while (near->Next(entity))
    if (window.Overlaps(entity->GetExtent())) entity->CollectSegments(cut);
  return cut.GetIntersections();
}

}  // namespace

// Turns the fraction t along the 200 m cut line into a point of the section drawing. t = 0.5 is
// the centre and t = 0.75 is 50 m along, before side sign and scale. Being a fraction, t carries
// over from the plan line's integer space to the view's. The height is looked up on the built
// lines and is not part of the crossing.
CIntegerPoint CCrossSectionDesignArtist::CrossingPoint(const CSectionDesignEntities& section, double t) const {
  const CIntegerPoint p = ToInteger((2 * kHalfLength * t - kHalfLength) * m_dSideSign * section.m_dScale, 0);
  return {p.x, FindDesignHeight(p.x)};
}

// The line in slot 3 guides when it has elements; otherwise the one in slot 0 does. The guiding
// line's crossings get the offset pointer. When slot 3 guides and slot 0 is filled too, the
// latter's crossings get a selection tick, so both can be told apart.
void CCrossSectionDesignArtist::MarkGuidableLineCrossings(const CSectionDesignEntities& section, CIntegerRect& built) {
  if (!HasDirection(section)) return;
  const std::shared_ptr<const CGuidableLine>& offsetLine = m_apGuidableLines[3];
  const std::shared_ptr<const CGuidableLine>& alignment = m_apGuidableLines[0];
  const bool offsetGuides = offsetLine && offsetLine->GetElementCount() > 0;
  const CGuidableLine* guided = offsetGuides ? offsetLine.get() : alignment.get();
  if (guided == nullptr) return;
  for (const auto& crossing : SectionCrossings(*guided, section))
    AddOffsetPointer(CrossingPoint(section, crossing.m_dT), built);
  if (offsetGuides && alignment)
    for (const auto& crossing : SectionCrossings(*alignment, section))
      AddSelectionTick(CrossingPoint(section, crossing.m_dT), built);
}

void CCrossSectionDesignArtist::MarkLineworkCrossings(const CSectionDesignEntities& section, CIntegerRect& built) {
  if (!HasDirection(section) || !CVerticalGuidanceSettings().Is3DGuidanceMethod()) return;
  // Selection has two forms. With kind 2 the selected identifier names a whole set, so all
  // crossings of that set are marked long. With other kinds it names a single entity, and only
  // crossings with that identifier are. The kind check keeps a set's identifier from matching an
  // entity with the same number.
  auto mark = [&](const std::vector<CSectionCutLine::CIntersection>& crossings, bool selectedSet) {
    for (const auto& crossing : crossings) {
      // An entity without an identifier is never the selected element.
      const bool identified = crossing.m_nIdentifier != CGraphicalEntity::kNoIdentifier;
      const bool selected =
          selectedSet || (m_nSelectedKind != 2 && identified && crossing.m_nIdentifier == m_nSelectedElement);
      AddMark(CrossingPoint(section, crossing.m_dT), kOtherMarkColour, selected, built);
    }
  };
  {
    CNamedAlignmentCollection& linework = m_pLinework != nullptr ? *m_pLinework : GetNamedAlignmentCollection();
    // The reader thread adds sets under the write lock; a set is complete and only read once added.
    CNamedAlignmentCollectionReadLock lock(linework);
    for (const std::shared_ptr<CNamedAlignmentEntities>& set : *lock) {
      // A hidden alignment is neither drawn nor guided to; it gets no mark either.
      if (!set || set->IsHidden() || set->GetStore() == nullptr) continue;
      mark(SectionCrossings(*set, section), m_nSelectedKind == 2 && set->GetID() == m_nSelectedElement);
    }
  }
  const std::shared_ptr<const CPagedLineworkSets> loaded = m_loadedLinework ? m_loadedLinework() : nullptr;
  if (!loaded) return;
  for (const std::shared_ptr<const CPagedLineworkEntities>& set : *loaded) {
    // The list may be a moment older than a design unload; a replaced scheme's sets are stale.
    if (!set || set->GetStore() == nullptr ||
        !GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(set->GetChannel(), set->GetSchemeId()))
      continue;
    mark(StoreCrossings(*set, section), false);
  }
}

// Works in two passes over the vertices. The first fills the lines; the second places ticks and
// pointers, which need FindDesignHeight and therefore finished lines. A colour of kNoColour leaves
// out that line. Target and working lines are the design shifted by the exaggerated offsets.
// m_pSection must be set, as the second pass reads its azimuth and heading.
void CCrossSectionDesignArtist::BuildSectionPolylines(const std::vector<CSectionPoint>& vertices, int designColour,
                                                      int targetColour, int workingColour, bool elementMarks,
                                                      bool secondary, CIntegerRect& built) {
  const int32_t width = GetDesignLineWidth();
  CSectionPolylineEntity* design =
      designColour != kNoColour ? NewPolyline(m_designLines, designColour, width) : nullptr;
  CSectionPolylineEntity* target =
      targetColour != kNoColour ? NewPolyline(m_targetLines, targetColour, width) : nullptr;
  CSectionPolylineEntity* working =
      workingColour != kNoColour ? NewPolyline(m_workingLines, workingColour, width) : nullptr;
  auto [total, base] = GetVerticalOffsets();
  total *= m_dVOE;
  base *= m_dVOE;
  // When true, marks go on the raw vertices in the first pass. Otherwise the second pass draws
  // them in the other colour, moved to the looked-up height. The two conditions exclude each
  // other, so no vertex gets both.
  const bool marksHere = elementMarks && !secondary;
  for (const CSectionPoint& vertex : vertices) {
    const double x = vertex.m_dAlong * m_dSideSign;
    const double y = vertex.m_dHeight * m_dVOE;
    if (design) design->AddPoint(ToInteger(x, y));
    const bool hasElement = vertex.m_nIdentifier != CSectionPoint::kNoElement;
    if (marksHere && hasElement) AddMark(ToInteger(x, y), kMarkColour, vertex.m_nIdentifier == 0, built);
    // The processor's section points carry no side-slope kind of their own: every vertex joins
    // the target and working surfaces.
    if (target) target->AddPoint(ToInteger(x, y + total));
    if (working) working->AddPoint(ToInteger(x, y + base));
  }
  for (const CSectionPoint& vertex : vertices) {
    if (vertex.m_nIdentifier == CSectionPoint::kNoElement) continue;
    const CIntegerPoint at = ToInteger(vertex.m_dAlong * m_dSideSign, vertex.m_dHeight * m_dVOE);
    const CIntegerPoint snapped{at.x, FindDesignHeight(at.x)};
    if (vertex.m_nIdentifier == m_nSelectedElement) {
      AddSelectionTick(snapped, built);
      double v = 1;
      // The horizontal offset is measured square to the design line, so a section cutting it at a
      // slant shows it longer by 1/v. With an angle of 60 degrees between azimuth and heading, the
      // cross section has v = 0.5 and an offset of 0.5 m shifts the pointer by 1 m, or 10000
      // units. Below 0.01 the quotient would grow without useful bound, and the shift is 0. Model
      // 1 in the cross section keeps v = 1.
      const double delta = m_pSection->m_dDesignAzimuth - m_pSection->m_dHeading;
      if (!m_bCrossSection)
        v = std::sin(-delta);
      else if (m_nDesignModel != 1)
        v = std::cos(delta);
      CIntegerPoint pointer = snapped;
      // An offset of no value, or one that would leave the integer space, leaves the pointer on the tick.
      const double shift = std::fabs(v) > 0.01 ? m_dHorizontalOffset / v * m_dSideSign * kUnitsPerMetre : 0;
      if (std::isfinite(shift) && std::fabs(shift) < 1e9) pointer.x += static_cast<int32_t>(shift);
      // The pointer keeps the tick's height even when shifted; the surface is not looked up again
      // at the new x.
      AddOffsetPointer(pointer, built);
    } else if (!marksHere) {
      AddMark(snapped, kOtherMarkColour, vertex.m_nIdentifier == 0, built);
    }
  }
  // Extents are computed only now that all points are in. A line without points is kept out of the
  // bounds, so an empty rectangle cannot distort them.
  for (CSectionPolylineEntity* line : {design, target, working}) {
    if (line == nullptr) continue;
    line->UpdateExtent();
    if (line->GetPointCount() > 0) built.IncludeRect(line->GetExtent());
  }
}

void CCrossSectionDesignArtist::BuildSideSlopes(const std::vector<CSectionRay>& slopes, int designColour,
                                                int targetColour, int workingColour, CIntegerRect& built) {
  const int32_t width = GetDesignLineWidth();
  // A minimum above the maximum means no visible rectangle is known yet; the slopes then run to x
  // = 0 unless they carry a length.
  const bool visibleKnown = m_visible.m_dMinX <= m_visible.m_dMaxX;
  double minX = visibleKnown ? m_visible.m_dMinX : 0;
  double maxX = visibleKnown ? m_visible.m_dMaxX : 0;
  auto [total, base] = GetVerticalOffsets();
  total *= m_dVOE;
  base *= m_dVOE;
  auto addSegment = [&](PolylineList& list, int colour, double x1, double y1, double x2, double y2) {
    if (colour == kNoColour) return;
    CSectionPolylineEntity* line = NewPolyline(list, colour, width);
    line->AddPoint(ToInteger(x1, y1));
    line->AddPoint(ToInteger(x2, y2));
    line->UpdateExtent();
    built.IncludeRect(line->GetExtent());
  };
  for (const CSectionRay& slope : slopes) {
    if (slope.m_dLength != kNoValue) {
      // The reach is the section's; the bounds are the drawing's, mirrored with it.
      const double reach = slope.m_dLength * m_dSideSign;
      if (reach >= 0)
        maxX = reach;
      else
        minX = reach;
    }
    double angle = slope.m_dAngle;
    // Mirroring the drawing turns an angle a into pi - a, brought back into 0 to 2 pi because the
    // forward test below expects that range. A slope rising to the right at 45 degrees becomes 135
    // degrees, which rises to the left.
    if (m_dSideSign < 0) {
      angle = std::fmod(kPi - angle, 2 * kPi);
      if (angle < 0) angle += 2 * kPi;
    }
    const double x1 = slope.m_dStart * m_dSideSign;
    const double y1 = slope.m_dStartElevation * m_dVOE;
    // The run is signed: positive towards maxX, negative towards minX. tan repeats every half
    // turn, so this sign is what makes a leftward slope rise or fall correctly: at 135 degrees tan
    // is -1, and a run of -10 gives +10.
    const bool forward = angle < kPi / 2 || angle > 3 * kPi / 2;
    const double run = forward ? std::fabs(maxX - x1) : -std::fabs(minX - x1);
    const double x2 = ClampSlope(x1 + run);
    // Only the rise is exaggerated here, as y1 already is. A 45 degree slope from x1 = 5, y1 = 2
    // to maxX = 30 with an exaggeration of 2 ends at 25 * 2 + 2 = 52.
    const double y2 = ClampSlope(std::tan(angle) * run * m_dVOE + y1);
    addSegment(m_designLines, designColour, x1, y1, x2, y2);
    if (slope.m_nSideSlopeMode == m_nSideSlopeSelector) {
      addSegment(m_targetLines, targetColour, x1, y1 + total, x2, y2 + total);
      addSegment(m_workingLines, workingColour, x1, y1 + base, x2, y2 + base);
    }
  }
}

// Vertices with a colour of their own get a point at the design height, without target or working
// offset. These points do not widen the extents.
void CCrossSectionDesignArtist::AddVertexPoints(const std::vector<CSectionPoint>& vertices) {
  for (const CSectionPoint& vertex : vertices) {
    if (vertex.m_nColour == kNoColour) continue;
    Acquire(m_vertexPoints)
        ->Reset(ToInteger(vertex.m_dAlong * m_dSideSign, vertex.m_dHeight * m_dVOE), vertex.m_nColour);
  }
}

// Markers share one list, which FindDesignHeight does not search, so a mark already placed cannot
// influence the height of the next one.
CSectionPolylineEntity* CCrossSectionDesignArtist::AddTwoPointMark(const CIntegerPoint& a, const CIntegerPoint& b,
                                                                   int colour, int32_t width, CIntegerRect& built) {
  CSectionPolylineEntity* mark = NewPolyline(m_markers, colour, width);
  mark->AddPoint(a);
  mark->AddPoint(b);
  mark->UpdateExtent();
  built.IncludeRect(mark->GetExtent());
  return mark;
}

// A short mark runs from one unit below the point up to it, a long one as far above it again. With
// u = 5000 and y = 0 that is -5000 to 0, or -5000 to 5000.
void CCrossSectionDesignArtist::AddMark(const CIntegerPoint& point, int colour, bool isLong, CIntegerRect& built) {
  const int32_t u = m_nMarkerUnit;
  AddTwoPointMark({point.x, point.y - u}, {point.x, point.y - u + (isLong ? 2 * u : u)}, colour, 1, built);
}

void CCrossSectionDesignArtist::AddSelectionTick(const CIntegerPoint& point, CIntegerRect& built) {
  AddTwoPointMark(point, {point.x, point.y - m_nMarkerUnit}, kTickColour, 3, built);
}

// The pointer hangs above the surface, from 20 down to 15 marker units over the point. It counts
// towards the bounds, so a section with one has taller extents.
void CCrossSectionDesignArtist::AddOffsetPointer(const CIntegerPoint& point, CIntegerRect& built) {
  const int32_t u = m_nMarkerUnit;
  AddTwoPointMark({point.x, point.y + 20 * u}, {point.x, point.y + 15 * u}, kPointerColour, GetDesignLineWidth(),
                  built);
}

// Interpolates the height at x on the target lines, or on the design lines when no target line is
// in use. The first segment that spans x wins, in the order the lines were built. Between (0, 100)
// and (200, 300), x = 50 gives 150. When no segment spans x, the height of the point nearest in x
// is returned, and 0 when there are no points at all.
int32_t CCrossSectionDesignArtist::FindDesignHeight(int32_t x) const {
  const PolylineList& lines = m_targetLines.m_nUsed > 0 ? m_targetLines : m_designLines;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  int32_t nearest = 0;
  for (size_t i = 0; i < lines.m_nUsed; ++i) {
    const std::vector<CIntegerPoint>& points = lines.m_vecEntities[i]->GetPoints();
    for (size_t j = 0; j + 1 < points.size(); ++j) {
      const CIntegerPoint& a = points[j];
      const CIntegerPoint& b = points[j + 1];
      if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
      // A vertical segment has no width to interpolate over; its first point stands for it and the
      // division by zero below is avoided.
      if (a.x == b.x) return a.y;
      const double t = (static_cast<double>(x) - a.x) / (static_cast<double>(b.x) - a.x);
      return static_cast<int32_t>(std::lround(a.y + t * (static_cast<double>(b.y) - a.y)));
    }
    for (const CIntegerPoint& p : points) {
      // The difference is taken in 64 bits, since two 32-bit coordinates of opposite sign can lie
      // further apart than 32 bits hold.
      const int64_t distance = std::llabs(int64_t{p.x} - x);
      if (distance < bestDistance) {
        bestDistance = distance;
        nearest = p.y;
      }
    }
  }
  return nearest;
}

// Later lists paint over earlier ones: target lines cover working and design lines where they
// coincide, and markers and vertex points stay visible on top.
void CCrossSectionDesignArtist::Draw(CDC& dc) {
  if (!m_pSection) return;
  CGraphicalEntity::BeginEntityDrawing();
  DrawList(m_designLines, *this, &dc);
  DrawList(m_workingLines, *this, &dc);
  DrawList(m_targetLines, *this, &dc);
  DrawList(m_markers, *this, &dc);
  DrawList(m_vertexPoints, *this, &dc);
  CGraphicalEntity::EndEntityDrawing();
}
