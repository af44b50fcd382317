#pragma once
// Entities that stay in the integer space their sender built them in, drawn and searched by an
// artist whose space may differ. Payloads shared between subscribers (DXF drawings, zone lists)
// must not be converted in place: another subscriber would then read them in the wrong space. The
// artist instead keeps the offset between the two spaces, a whole number of integer units, and
// draws through a view moved by it, so the pixels are those a converted copy would give.

#include <cstdint>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"

struct CForeignSpace {
  CIntegerSpace m_own;  // the space the entities are in
  // Added to a point of the entities' space to give the artist's; valid only while m_bFits.
  CIntegerPoint m_offset{0, 0};
  bool m_bFits = true;

  // The offset into the artist's space; false when the entities' bounds (world units) do not fit
  // it, and they are then neither drawn nor searched.
  bool Update(const CIntegerSpace& artistSpace, const CIntegerRect& bounds) {
    // Origins are whole metres, 10000 integer units each.
    const int64_t dx = (int64_t{m_own.GetOriginX()} - artistSpace.GetOriginX()) * 10000;
    const int64_t dy = (int64_t{m_own.GetOriginY()} - artistSpace.GetOriginY()) * 10000;
    m_bFits = (bounds.empty || artistSpace.ContainsWorldRect(m_own.IntegerRectToWorld(bounds))) &&
              CIntegerPoint::IsInRange(static_cast<double>(dx)) && CIntegerPoint::IsInRange(static_cast<double>(dy));
    m_offset = m_bFits ? CIntegerPoint{static_cast<int32_t>(dx), static_cast<int32_t>(dy)} : CIntegerPoint{0, 0};
    return m_bFits;
  }
  CIntegerPoint ToOwn(const CIntegerPoint& point) const { return point - m_offset; }
  CIntegerRect ToOwn(CIntegerRect rect) const {
    rect.Offset(-m_offset.x, -m_offset.y);
    return rect;
  }
  CIntegerRect ToArtist(CIntegerRect rect) const {
    rect.Offset(m_offset.x, m_offset.y);
    return rect;
  }
  // The artist's view moved so that it shows points of the entities' space where the artist's
  // space would show them.
  CViewportTransform ViewFor(const CViewportTransform& view) const {
    CViewportTransform moved = view;
    moved.SetOrigin(view.GetOrigin() - m_offset);
    return moved;
  }
};
