/*
 * Turns linear guidance elements into ticks held in up to three entity stores: all elements, the
 * black copy of the selected one and its red offset copy. SetElements rebuilds all three from
 * scratch, while a new selection or a reloaded offset only drops the marks it makes stale, so
 * SetElements must follow before they show again. Drawing, queries and bounds work from whichever
 * stores exist, and an absent store means nothing to draw or find.
 */
#include "Kelvor/views/PruenLLArtist.h"

#include <cmath>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kElementStoreKind = 2;
constexpr int kHighlightStoreKind = 4;
constexpr int kBlack = 0;
constexpr int kRed = 9;
constexpr int kHighlightAttribute = 2;

// The online-guidance horizontal offset (metres); 0 while there are no settings.
double ReadHorizontalOffset() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry != nullptr ? registry->GetOnlineGuidanceRegKey() : nullptr;
  return key != nullptr ? key->GetDouble(regid::OnlineGuidance::HOffset) : 0;
}

// Both ends are converted with the space given here, so a tick keeps these integer coordinates
// until it is built anew. The extent is updated last, once both points are in.
CPolylineWithIDEntity* MakeTick(const CIntegerSpace& space, double x1, double y1, double x2, double y2,
                                int32_t identifier, int colour, int attribute) {
  auto* tick = new CPolylineWithIDEntity(identifier);
  tick->AddPoint(space.WorldToInteger(x1, y1));
  tick->AddPoint(space.WorldToInteger(x2, y2));
  tick->SetColour(colour);
  tick->SetLineWidth(attribute);
  tick->UpdateExtent();
  return tick;
}

}  // namespace

CPruenLLArtist::CPruenLLArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedForegroundArtist(canvas, trace), m_dHorizontalOffset(ReadHorizontalOffset()) {}

CPruenLLArtist::~CPruenLLArtist() = default;

CIntegerRect& CPruenLLArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

bool CPruenLLArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

void CPruenLLArtist::Draw(CDC& dc) {
  const CIntegerRect& visible = GetView().GetVisibleRect();
  if (m_pElements) m_pElements->Draw(visible, *this, &dc);
  // At offset zero the red tick lies exactly on the black one, so the black one is left out. Red
  // is drawn last and stays on top.
  if (m_pHighlight && m_dHorizontalOffset != 0) m_pHighlight->Draw(visible, *this, &dc);
  if (m_pOffset) m_pOffset->Draw(visible, *this, &dc);
}

CGuidableGraphicalEntityList* CPruenLLArtist::GetGuidableList(const CIntegerPoint& point) {
  if (!m_pElements) return nullptr;
  return m_pElements->BuildGuidableList(point, -1, CGraphicalEntityStore::kWholePlane, false, nullptr);
}

double CPruenLLArtist::FindNearest(const CIntegerPoint& point, int* sourceKind, int32_t* element, int32_t searchLimit) {
  if (!m_pElements) return 1e308;
  double distance = 1e308;
  int index = -1;
  CGraphicalEntity* nearest = m_pElements->FindNearestEntity(point, &distance, &index, searchLimit, nullptr, 0);
  // The output arguments are written only on a hit; a caller must look for 1e308 before reading
  // them.
  if (nearest == nullptr) return 1e308;
  *sourceKind = kSourceKind;
  *element = nearest->GetID();
  return distance;
}

void CPruenLLArtist::SetElements(int kind, const std::shared_ptr<const std::vector<CLinearGuidanceElement>>& elements) {
  // Returning before the resets keeps the present ticks and bounds when another kind's data
  // arrive.
  if (kind != kElementKind) return;
  m_pElements.reset();
  m_pHighlight.reset();
  m_pOffset.reset();
  if (elements) {
    const CIntegerSpace& space = GetIntegerSpace();
    // Five pixels either side at the zoom in force now.
    const double half = 5.0 * GetView().GetUnitsPerPixel() * CIntegerSpace::kUnit;
    m_pElements = std::make_unique<CGraphicalEntityStore>(kElementStoreKind, true);
    for (const CLinearGuidanceElement& e : *elements) {
      if (e.m_vecPoints.empty()) continue;
      const double x = e.m_vecPoints[0].x, y = e.m_vecPoints[0].y, h = e.m_vecPoints[0].z;
      // An azimuth runs clockwise from north, so sine gives east and cosine north. At 0.1 m a
      // pixel half is 0.5 m, and heading 0 gives a tick from y - 0.5 to y + 0.5.
      const double x1 = x - std::sin(h) * half, y1 = y - std::cos(h) * half;
      const double x2 = x + std::sin(h) * half, y2 = y + std::cos(h) * half;
      m_pElements->AddEntity(MakeTick(space, x1, y1, x2, y2, e.m_nIdentifier, e.m_nColour, e.m_nAttribute));
      // An element without an identifier carries the same value as "nothing selected", so the
      // second test keeps such elements from being marked.
      if (e.m_nIdentifier != m_nSelected || m_nSelected == kNoElement) continue;
      // The offset lies to the right of the direction.
      const double ox = m_dHorizontalOffset * std::cos(h), oy = -m_dHorizontalOffset * std::sin(h);
      // With offset 1.5, heading north moves the red copy 1.5 m east, and heading east moves it
      // 1.5 m south. If an identifier occurs twice, the later element replaces the marks of the
      // earlier.
      m_pHighlight = std::make_unique<CGraphicalEntityStore>(kHighlightStoreKind, true);
      m_pHighlight->AddEntity(MakeTick(space, x1, y1, x2, y2, e.m_nIdentifier, kBlack, kHighlightAttribute));
      m_pOffset = std::make_unique<CGraphicalEntityStore>(kHighlightStoreKind, true);
      m_pOffset->AddEntity(
          MakeTick(space, x1 + ox, y1 + oy, x2 + ox, y2 + oy, e.m_nIdentifier, kRed, kHighlightAttribute));
    }
  }
  UpdateBounds();
}

void CPruenLLArtist::SetSelectedElement(int32_t identifier) {
  m_pHighlight.reset();
  m_pOffset.reset();
  m_nSelected = identifier;
}

void CPruenLLArtist::ReloadOffset() {
  m_dHorizontalOffset = ReadHorizontalOffset();
  // Only the red copy was placed with the old offset; the black one does not depend on it and
  // stays.
  m_pOffset.reset();
  UpdateBounds();
}

void CPruenLLArtist::ClearStores() {
  m_pElements.reset();
  m_pHighlight.reset();
  m_pOffset.reset();
  UpdateBounds();
}

void CPruenLLArtist::UpdateBounds() {
  // Starting from an empty rectangle lets the bounds shrink, and leaves them empty without
  // elements.
  m_bounds = CIntegerRect();
  if (!m_pElements) return;
  m_bounds.IncludeRect(m_pElements->GetExtents());
  if (m_pHighlight) m_bounds.IncludeRect(m_pHighlight->GetExtents());
  if (m_pOffset) m_bounds.IncludeRect(m_pOffset->GetExtents());
}
