/*
 * Keeps a two-point line that continues another line from a fixed anchor. InitialiseExtension
 * comes first, putting both vertices at the anchor and setting direction and grade;
 * SetExtensionLength then moves just the free vertex, measured afresh from the anchor, so lengths
 * do not add up. While the two vertices coincide, Draw leaves out line and tick and shows at most
 * the label.
 */
#include "NavigationEngineLib/entities/ExtensionEntity.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "host/mfc/DC.h"

void CExtensionEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  SelectOwnPen(artist, dc);
  const CIntegerPoint& anchor = GetAnchor();
  const bool hasLength = anchor != GetFreeEnd();
  if (hasLength) {
    // A tick across the extension at the anchor, 4 to 20 pixels each side.
    const int64_t perPixel = std::max<int32_t>(artist.GetUnitsPerPixel(), 1);
    // At 1000 units a pixel this gives 10 pixels, so half is 10000 units; at 100 it is held to 20
    // pixels, or 2000 units.
    const int64_t halfPixels = std::clamp<int64_t>(10000 / perPixel, 4, 20);
    const double half = static_cast<double>(halfPixels * perPixel);
    const CIntegerPoint t{CIntegerPoint::Truncate(std::cos(m_dDirection) * half),
                          CIntegerPoint::Truncate(std::sin(m_dDirection) * half)};
    CLineEntity* tick = new CLineEntity(anchor - t, anchor + t);
    artist.DrawLineEntity(dc, *tick);
    Release(tick);
    artist.DrawLineEntity(dc, *this);
  }
  if (!m_bShowLabel) return;
  // Outward, as an angle: a quarter turn clockwise of the direction value.
  const double travel = GetOutwardDirection() - kHalfPi;
  CIntegerPoint at = artist.ToScreen(anchor) + artist.ScreenOffset(travel, 8);
  // A further 8 pixels sideways keeps the letter off the drawn line.
  if (hasLength) at += artist.ScreenOffset(travel + kHalfPi, 8);
  const COLORREF previous = dc->SetTextColor(0);
  artist.SelectFont(dc, CForegroundArtist::kLabelFont);
  dc->SetBkMode(TRANSPARENT);
  RECT box{at.x - 4, at.y - 10, at.x + 10, at.y + 10};
  dc->DrawText(m_bEndExtension ? "B" : "A", 1, &box, DT_NOPREFIX);
  dc->SetBkMode(OPAQUE);
  dc->SetTextColor(previous);
}

CGraphicalEntity* CExtensionEntity::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                     double endDirection) const {
  if (m_vecPoints[0] == m_vecPoints[1] && startDirection != endDirection) return nullptr;
  return CLineEntity::CreateOffsetCopy(offset, startDirection, endDirection);
}

void CExtensionEntity::InitialiseExtension(bool endExtension, const CIntegerPoint& anchor, double elevation,
                                           double direction, double grade) {
  m_vecPoints = {anchor, anchor};
  // SetElevation writes nothing past the end of the list, so the list is sized first.
  if (EntityElevationList* list = GetElevations(); list != nullptr) list->resize(2);
  m_bEndExtension = endExtension;
  m_dDirection = direction;
  m_dGrade = grade;
  SetElevation(0, elevation);
  SetElevation(1, elevation);
}

// The direction value is the travel angle plus a quarter turn, so travel is (sin, -cos): a value
// of pi / 2 moves the free end along +x. With 12.5 at the anchor, a length of 2000 and a grade of
// 0.001, the free end's elevation is stored as 145000.
void CExtensionEntity::SetExtensionLength(double length) {
  const size_t anchor = m_bEndExtension ? 0 : 1, free = 1 - anchor;
  m_vecPoints[free] =
      m_vecPoints[anchor] +
      CIntegerPoint{CIntegerPoint::Truncate(std::sin(m_dDirection) * length),
                    CIntegerPoint::Wrap(-int64_t{CIntegerPoint::Truncate(std::cos(m_dDirection) * length)})};
  // Stored indices: the anchor and free end do not swap when the list is reversed.
  if (EntityElevationList* list = GetElevations(); list != nullptr && list->size() == 2)
    (*list)[free] = CIntegerPoint::Truncate(((*list)[anchor] / 10000.0 + length * m_dGrade) * 10000.0);
}
