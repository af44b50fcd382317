/*
 * Draws the recorded points as black circles on the plan view, with names beside them when the
 * view is narrow enough. Draw reads the settings and a copy of the points anew at each frame and
 * leaves the bounds, the radius and the names flag behind as a record of it. GetIntegerBounds
 * answers from those bounds and turns to the store only while they are empty.
 */
#include "Kelvor/reporting/PointStoreArtist.h"

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/PointStore.h"
#include "SharedLib/bitmap/Fonts.h"
#include "settings/schema/CommonSections.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;

constexpr int kBlack = 0;
constexpr int kRecordedPoints = 8;
constexpr int kNameBoxHeight = 40;
constexpr int kNameBoxWidth = 1000;

HFONT NameFont() {
  HFONT font = GetFontSlot(CForegroundArtist::kLabelFont);
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

CPointStoreArtist::CPointStoreArtist(CCanvasUnion* canvas, TraceCategory* trace, StoreSource source)
    : CNonThreadedForegroundArtist(canvas, trace), m_source(std::move(source)) {}

CPointStoreArtist::~CPointStoreArtist() = default;

std::shared_ptr<CPointStore> CPointStoreArtist::Store() const { return m_source ? m_source() : GetPointStore(); }

int CPointStoreArtist::DisplayMode() const { return ReadByte(ESection::eCoverage, C::RecordedPointsDisplayMode); }

bool CPointStoreArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// The box worked out here is not kept in m_bounds, so until Draw has found points each call goes
// through the store again.
CIntegerRect& CPointStoreArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  if (!bounds.empty) return bounds;
  const std::shared_ptr<CPointStore> store = Store();
  if (!store || DisplayMode() == 0) return bounds;
  for (const CStoredPoint& point : store->GetPoints())
    if (GetIntegerSpace().ContainsWorldPoint(point.m_dEasting, point.m_dNorthing))
      bounds.IncludePoint(GetIntegerSpace().WorldToInteger(point.m_dEasting, point.m_dNorthing));
  return bounds;
}

void CPointStoreArtist::Draw(CDC& dc) {
  const std::shared_ptr<CPointStore> store = Store();
  const int mode = DisplayMode();
  m_bNames = false;
  m_nRadius = 0;
  if (!store || mode == 0 || ReadByte(ESection::eCoverage, C::TerrainRecordingMode) != kRecordedPoints) {
    // Without this the box of an earlier frame would still be reported after the points were
    // hidden.
    m_bounds = CIntegerRect{};
    return;
  }
  const RECT screen = GetView().GetScreenRect();
  // 200 pixels at 1000 units a pixel and 0.0001 m a unit give 20 m. The cast makes the product a
  // double before it can overflow an integer.
  const double viewWidth =
      (screen.right - screen.left) * static_cast<double>(GetView().GetUnitsPerPixel()) * CIntegerSpace::kUnit;
  m_bNames = mode >= 2 && ReadDouble(ESection::eCoverage, C::RecordedPointsDisplayCutoff) > viewWidth;
  m_nRadius = m_bNames ? 5 : 4;
  const int r = m_nRadius;

  HDC hdc = dc.GetSafeHdc();
  SelectPen(&dc, kBlack, 1);
  SelectBrush(&dc, kBlack);
  SelectFont(dc, NameFont());
  const COLORREF previousText = ::SetTextColor(hdc, RGB(0, 0, 0));
  const COLORREF previousBack = ::SetBkColor(hdc, RGB(255, 255, 255));
  const RECT canvas = GetCanvasRect();

  CIntegerRect bounds;
  for (const CStoredPoint& point : store->GetPoints()) {
    if (!GetIntegerSpace().ContainsWorldPoint(point.m_dEasting, point.m_dNorthing)) continue;
    const CIntegerPoint at = GetIntegerSpace().WorldToInteger(point.m_dEasting, point.m_dNorthing);
    // Taken before the canvas test, so the bounds also cover points scrolled out of sight.
    bounds.IncludePoint(at);
    const CIntegerPoint p = GetView().IntegerToScreen(at);
    if (p.x < canvas.left || p.x >= canvas.right || p.y < canvas.top || p.y >= canvas.bottom) continue;
    ::Ellipse(hdc, p.x - r, p.y - r, p.x + r, p.y + r);
    AddDirtyRect(RECT{p.x - r, p.y - r, p.x + r + 1, p.y + r + 1});
    // The text is aligned to the bottom of a box that ends at the centre row, so it stands up and
    // to the right: centre (100, 50) with radius 5 gives x 105 to 1105, y 10 to 50.
    if (m_bNames && !point.m_strName.empty())
      DrawText(dc, CString(point.m_strName.c_str()), RECT{p.x + r, p.y - kNameBoxHeight, p.x + r + kNameBoxWidth, p.y},
               DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP);
  }
  m_bounds = bounds;
  ::SetBkColor(hdc, previousBack);
  ::SetTextColor(hdc, previousText);
  RestoreFont(dc);
  RestoreBrush(&dc);
  RestorePen(&dc);
  CommitDirtyRect();
}

}  // namespace reporting
