/*
 * Turns entities into plain device-context calls, mapping each point with ToScreen and drawing
 * with whichever pen and brush the context holds at that moment. Pens and brushes are therefore
 * selected before a draw call and restored afterwards, newest first, on the same context. The
 * label font is handled apart: it stays selected across calls, and Finish must run on that context
 * before the artist is destroyed so that the font can be freed.
 */
#include "NavigationEngineLib/testing/DeviceContextArtist.h"

#include <cmath>
#include <cstring>

#include "NavigationEngineLib/drawing/Palette.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "host/mfc/DC.h"
#include "host/text/Utf.h"

namespace {

COLORREF ColourOf(int palette) { return CPaletteColour::FromPaletteIndex(palette).ToColorRef(); }

}  // namespace

CDeviceContextArtist::~CDeviceContextArtist() {
  // A font must not be deleted while a context has it selected; an empty m_hFontBefore means that
  // Finish has put the former font back.
  if (m_hLabelFont != nullptr && m_hFontBefore == nullptr) DeleteObject(m_hLabelFont);
}

// Pushes the new pen with the one it displaced, so selections can nest.
void CDeviceContextArtist::SelectPen(CDC* dc, int colour, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, ColourOf(colour));
  m_vecPens.push_back({SelectObject(dc->GetSafeHdc(), pen), pen});
}

void CDeviceContextArtist::RestorePen(CDC* dc) {
  if (m_vecPens.empty()) return;
  // The displaced pen goes back first, because GDI objects may be deleted only when no context has
  // them selected.
  SelectObject(dc->GetSafeHdc(), m_vecPens.back().m_hPrevious);
  DeleteObject(m_vecPens.back().m_hCreated);
  m_vecPens.pop_back();
}

void CDeviceContextArtist::SelectBrush(CDC* dc, int colour) {
  HBRUSH brush = CreateSolidBrush(ColourOf(colour));
  m_vecBrushes.push_back({SelectObject(dc->GetSafeHdc(), brush), brush});
}

void CDeviceContextArtist::RestoreBrush(CDC* dc) {
  if (m_vecBrushes.empty()) return;
  SelectObject(dc->GetSafeHdc(), m_vecBrushes.back().m_hPrevious);
  DeleteObject(m_vecBrushes.back().m_hCreated);
  m_vecBrushes.pop_back();
}

void CDeviceContextArtist::SelectFont(CDC* dc, int) {
  if (m_hLabelFont == nullptr) m_hLabelFont = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ previous = SelectObject(dc->GetSafeHdc(), m_hLabelFont);
  // Kept from the first call only: on a second call SelectObject returns the label font itself,
  // and storing that would make Finish put back the wrong font.
  if (m_hFontBefore == nullptr) m_hFontBefore = previous;
}

void CDeviceContextArtist::Finish(CDC* dc) {
  if (m_hFontBefore != nullptr) SelectObject(dc->GetSafeHdc(), m_hFontBefore);
  // Clearing this lets the destructor delete the font, and lets a later SelectFont note a new
  // predecessor.
  m_hFontBefore = nullptr;
  while (!m_vecPens.empty()) RestorePen(dc);
  while (!m_vecBrushes.empty()) RestoreBrush(dc);
}

void CDeviceContextArtist::Polyline(CDC* dc, const std::vector<CIntegerPoint>& points) {
  std::vector<POINT> pixels;
  pixels.reserve(points.size());
  for (const CIntegerPoint& p : points) {
    const CIntegerPoint s = ToScreen(p);
    pixels.push_back(POINT{s.x, s.y});
  }
  // GDI needs two points for a line, so a single point gets a neighbour one pixel to the right.
  if (pixels.size() == 1) pixels.push_back(POINT{pixels[0].x + 1, pixels[0].y});
  if (!pixels.empty()) ::Polyline(dc->GetSafeHdc(), pixels.data(), static_cast<int>(pixels.size()));
}

void CDeviceContextArtist::DrawLineEntity(CDC* dc, const CGraphicalEntity& entity) {
  Polyline(dc, {entity.GetPoints()[0], entity.GetPoints()[1]});
}

void CDeviceContextArtist::DrawPolylineEntity(CDC* dc, const CGraphicalEntity& entity, const CIntegerRect&) {
  Polyline(dc, entity.GetPoints());
}

void CDeviceContextArtist::DrawSmoothedPolylineEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* smoothed = dynamic_cast<const CSmoothedPolylineEntity*>(&entity);
  if (smoothed == nullptr) return;
  const std::vector<CIntegerPoint>& vertices = entity.GetPoints();
  std::vector<CIntegerPoint> curve;
  // Each segment adds 16 points, starting at its first vertex and stopping short of its second,
  // which the next segment supplies. Three vertices with two smoothing pairs give 2 * 16 points
  // plus the last vertex, 33 in all.
  for (size_t i = 0; i + 1 < vertices.size() && i < smoothed->GetSmoothing().size(); ++i) {
    const double x0 = vertices[i].x, y0 = vertices[i].y;
    const double dx = static_cast<double>(vertices[i + 1].x) - x0, dy = static_cast<double>(vertices[i + 1].y) - y0;
    const EntitySmoothingPair& pair = smoothed->GetSmoothing()[i];
    for (int step = 0; step < 16; ++step) {
      const double u = step / 16.0;
      // For a chord from (0, 0) to (1600, 0), step 8 gives u = 0.5; an offset f of 0.25 then puts
      // the point at (800, 400).
      const double f = SmoothedSegmentOffset(pair.first, pair.second, u);
      // Along the chord, then f chord lengths along its left-hand normal (-dy, dx).
      curve.emplace_back(CIntegerPoint::Truncate(x0 + u * dx - f * dy), CIntegerPoint::Truncate(y0 + u * dy + f * dx));
    }
  }
  if (!vertices.empty()) curve.push_back(vertices.back());
  Polyline(dc, curve);
}

void CDeviceContextArtist::DrawPolygonEntity(CDC* dc, const CGraphicalEntity& entity) {
  std::vector<POINT> pixels;
  for (const CIntegerPoint& p : entity.GetPoints()) {
    const CIntegerPoint s = ToScreen(p);
    pixels.push_back(POINT{s.x, s.y});
  }
  const bool outline = entity.GetFillColour() == CGraphicalEntity::kNoColour;
  // Polygon fills with the selected brush, so an entity with no fill colour borrows the stock null
  // brush, which must not be deleted.
  HGDIOBJ previous = outline ? SelectObject(dc->GetSafeHdc(), GetStockObject(NULL_BRUSH)) : nullptr;
  ::Polygon(dc->GetSafeHdc(), pixels.data(), static_cast<int>(pixels.size()));
  if (outline) SelectObject(dc->GetSafeHdc(), previous);
}

void CDeviceContextArtist::DrawArcEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* arc = dynamic_cast<const CArcEntity*>(&entity);
  if (arc == nullptr) return;
  const CIntegerPoint centre = ToScreen(arc->GetCentre());
  const int r = static_cast<int>(std::lround(arc->GetRadius() / m_nUnitsPerPixel));
  HDC hdc = dc->GetSafeHdc();
  // Coinciding end points without the small sweep mean a full circle. Ellipse would fill it, hence
  // the null brush. The + 1 offsets a bounding box that excludes its right and bottom edges:
  // centre 50 and r = 10 cover pixels 40 to 60.
  if (entity.GetPoints()[0] == entity.GetPoints()[1] && !arc->IsSmallSweep()) {
    HGDIOBJ previous = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    ::Ellipse(hdc, centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1);
    SelectObject(hdc, previous);
    return;
  }
  // The device context sweeps counter-clockwise on screen, so from the arc's end to its start.
  const CIntegerPoint start = ToScreen(entity.GetPoints()[0]), end = ToScreen(entity.GetPoints()[1]);
  ::Arc(hdc, centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1, end.x, end.y, start.x, start.y);
}

void CDeviceContextArtist::DrawPointEntity(CDC* dc, const CGraphicalEntity& entity) {
  const CIntegerPoint p = ToScreen(entity.GetPoints()[0]);
  // LineTo leaves out its end pixel, so + 4 balances - 3: at x = 10 the arm covers 7 to 13.
  MoveToEx(dc->GetSafeHdc(), p.x - 3, p.y, nullptr);
  LineTo(dc->GetSafeHdc(), p.x + 4, p.y);
  MoveToEx(dc->GetSafeHdc(), p.x, p.y - 3, nullptr);
  LineTo(dc->GetSafeHdc(), p.x, p.y + 4);
}

void CDeviceContextArtist::DrawTextEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* text = dynamic_cast<const CTextEntity*>(&entity);
  if (text == nullptr) return;
  LOGFONT font = text->GetFont();
  // A negative height asks for character height rather than cell height; 2000 units at 100 per
  // pixel give -20. The minimum of 1 avoids 0, which would select a default size.
  font.lfHeight = -std::max<LONG>(1, font.lfHeight / m_nUnitsPerPixel);
  font.lfEscapement = font.lfOrientation = 0;
  HFONT handle = CreateFontIndirect(&font);
  HDC hdc = dc->GetSafeHdc();
  HGDIOBJ previous = SelectObject(hdc, handle);
  const int mode = SetBkMode(hdc, TRANSPARENT);
  TEXTMETRIC metrics{};
  GetTextMetrics(hdc, &metrics);
  const CIntegerRect& extent = text->GetExtent();
  const CIntegerPoint corner = ToScreen({extent.left, extent.bottom});
  int y = corner.y;
  for (const auto& [start, length] : text->GetLines()) {
    // Line starts and lengths count UTF-16 units, so the slice is taken before the conversion.
    const std::string line = host::Utf16ToUtf8(
        std::u16string_view(text->GetText()).substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    TextOut(hdc, corner.x, y, line.data(), static_cast<int>(line.size()));
    y += metrics.tmHeight + metrics.tmExternalLeading;
  }
  SetBkMode(hdc, mode);
  SelectObject(hdc, previous);
  DeleteObject(handle);
}
