/*
 * Builds two stores for one chosen element id, the element itself and a copy displaced by the
 * horizontal offset, and draws them according to the offset and the show flag. The polyline sets
 * stay in world coordinates, so a new integer space, element or set leads to a rebuild from them.
 * Rebuild is the one place that fills the stores, and it reads the id, offset and space from the
 * members, which therefore have to be updated first.
 */
#include "Kelvor/views/PlanViewGuidanceElementArtist.h"

#include <cmath>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kStoreKind = 2;
constexpr int kBlack = 0;
constexpr int kRed = 9;
constexpr int kWidth = 2;

double ReadOffset() {
  CKelvorRegKey* key = GetGuidanceSettingsRegKey();
  return key != nullptr ? key->GetDouble(regid::OnlineGuidance::HOffset) : 0;
}

CPolylineEntity* MakePolyline(const CGuidanceElementPolyline& record, const CIntegerSpace& space, int colour,
                              double offset) {
  auto* entity = new CPolylineWithIDEntity(record.m_nElementID);
  entity->SetColour(colour);
  entity->SetLineWidth(kWidth);
  // Each point moves to the right of its own direction. With offset 1.5, a point (10, -20) heading
  // north (0) goes to (11.5, -20), and one heading east (pi / 2) goes to (10, -21.5); a negative
  // offset moves it left.
  for (const CGuidanceElementPoint& point : record.m_vecPoints)
    entity->AddPoint(space.WorldToInteger(point.x + std::cos(point.m_dDirection) * offset,
                                          point.y - std::sin(point.m_dDirection) * offset));
  entity->UpdateExtent();
  return entity;
}

}  // namespace

CPlanViewGuidanceElementArtist::CPlanViewGuidanceElementArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedBackgroundArtist(canvas, trace), m_dHorizontalOffset(ReadOffset()) {}

CPlanViewGuidanceElementArtist::~CPlanViewGuidanceElementArtist() = default;

CIntegerRect& CPlanViewGuidanceElementArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

void CPlanViewGuidanceElementArtist::UpdateBounds() {
  m_bounds = CIntegerRect{};
  if (m_pElement) m_bounds.IncludeRect(m_pElement->GetExtents());
  if (m_pOffset) m_bounds.IncludeRect(m_pOffset->GetExtents());
}

void CPlanViewGuidanceElementArtist::Rebuild(bool withElement) {
  if (withElement) m_pElement = std::make_unique<CGraphicalEntityStore>(kStoreKind, true);
  m_pOffset = std::make_unique<CGraphicalEntityStore>(kStoreKind, true);
  // Both sets are searched whatever the id, and each record that matches adds a polyline.
  for (const auto* set : {m_pDesign.get(), m_pSecond.get()}) {
    if (set == nullptr) continue;
    for (const CGuidanceElementPolyline& record : *set) {
      if (record.m_nElementID != m_nElement) continue;
      if (withElement) m_pElement->AddEntity(MakePolyline(record, GetIntegerSpace(), kBlack, 0));
      m_pOffset->AddEntity(MakePolyline(record, GetIntegerSpace(), kRed, m_dHorizontalOffset));
    }
  }
  if (m_pElement) m_pElement->SetColour(m_bShowOffset ? kBlack : kRed);
  UpdateBounds();
}

bool CPlanViewGuidanceElementArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // Stored first because Rebuild converts the points with the current space.
  StoreIntegerSpace(space);
  // The stores are the artist's own, built from world points: build them again in the new space.
  if (m_pElement && !IsSpecial(m_nElement)) Rebuild(true);
  UpdateBounds();
  return true;
}

void CPlanViewGuidanceElementArtist::Draw(CDC& dc) {
  if (!m_pElement) return;
  const CIntegerRect& visible = GetView().GetVisibleRect();
  // At offset 0 the red copy lies exactly on the element, so the element is drawn only when the
  // copy is hidden.
  if (m_dHorizontalOffset != 0 || !m_bShowOffset) m_pElement->Draw(visible, *this, &dc);
  if (m_bShowOffset && m_pOffset) m_pOffset->Draw(visible, *this, &dc);
}

void CPlanViewGuidanceElementArtist::SetElement(int32_t id) {
  m_pElement.reset();
  m_pOffset.reset();
  m_nElement = id;
  // Without a design the id is only remembered, and the setter of the matching set builds the
  // stores later.
  if (!IsSpecial(id) && m_pDesign) Rebuild(true);
  UpdateBounds();
}

void CPlanViewGuidanceElementArtist::HorizontalOffsetChanged() {
  m_dHorizontalOffset = ReadOffset();
  m_pOffset.reset();
  // The element's store does not depend on the offset, so only the copy is built again.
  if (!IsSpecial(m_nElement)) Rebuild(false);
  UpdateBounds();
}

void CPlanViewGuidanceElementArtist::SetDesignPolylines(std::shared_ptr<const CGuidanceElementPolylines> polylines) {
  m_pDesign = std::move(polylines);
  if (!IsSecondSetElement(m_nElement) && !IsSpecial(m_nElement)) Rebuild(true);
}

void CPlanViewGuidanceElementArtist::SetSecondPolylines(std::shared_ptr<const CGuidanceElementPolylines> polylines) {
  m_pSecond = std::move(polylines);
  if (IsSecondSetElement(m_nElement)) Rebuild(true);
}

void CPlanViewGuidanceElementArtist::SetShowOffset(bool show) {
  m_bShowOffset = show;
  if (m_pElement) m_pElement->SetColour(show ? kBlack : kRed);
}

// The chosen id survives, so an element of the design appears again with the next
// SetDesignPolylines.
void CPlanViewGuidanceElementArtist::Clear() {
  m_pDesign.reset();
  m_pSecond.reset();
  m_pElement.reset();
  m_pOffset.reset();
  UpdateBounds();
}
