/*
 * Paints a legend bar with a shadow, frame, colour bands, marker lines and a caption for the
 * current recording mode. Draw reads the mode on every call, BandsFor turns mode and layer into a
 * CBands description, and one painting path then serves all modes. The colour scales keep what
 * they read at their last Reload, so ReloadScales has to run when their settings change. Draw puts
 * back the pen, brush and text colour it found.
 */
#include "Kelvor/views/CoverageLegendArtist.h"

#include <array>

#include "Kelvor/runscreen/LegendBrushCache.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "host/gdi/Gdi.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

// Combined with a colour by OR, so that one COLORREF tells the brush cache both the colour and
// that the band is hatched.
constexpr COLORREF kHatched = CLegendBrushCache::kHatched;
// Cut/fill, top band first: dark red, red, hatched red, green (on grade), hatched blue, blue, navy.
constexpr std::array<COLORREF, 7> kCutFill = {0x000080, 0x0000FF, kHatched | 0x0000FF, 0x00FF00, kHatched | 0xFF0000,
                                              0xFF0000, 0x800000};
constexpr std::array<COLORREF, 5> kRadio = {0xFF0000, 0x008000, 0x008080, 0x00FFFF, 0x0000FF};
constexpr std::array<COLORREF, 2> kTerrain = {0xFFFFFF, 0xC0C0C0};

// Captions (string ids).
constexpr UINT kPassesCaption = 3347;
constexpr UINT kMinimumTerrainCaption = 177;
constexpr UINT kTerrainCaption = 2484;
constexpr UINT kRadioCaption = 3413;
constexpr UINT kMinimumCutFillCaption = 170;
constexpr UINT kCutFillCaption = 3414;
constexpr UINT kCompactionCaption = 3345;

// False without the coverage settings, so the captions fall back to those without the minimum
// elevation option.
bool Setting(const CRegEntryID& id) {
  CKelvorRegKey* key = GetCoverageRegKey();
  return key != nullptr && key->GetBool(id);
}

}  // namespace

// What a mode shows: how many bands, where band i takes its colour, the marker line and caption.
struct CCoverageLegendArtist::CBands {
  enum ESource { eNone, ePasses, eCompaction, eFixed };
  int m_nCount = 0;
  ESource m_eSource = eNone;
  // Points into the constant tables above, so nothing has to be freed.
  const COLORREF* m_pFixed = nullptr;
  // Borrowed from the artist; when set, it takes precedence over m_pFixed.
  const CLegendColourScale* m_pCutFillScale = nullptr;  // mode 6 cut/fill: the compaction scale
  bool m_bMarkers = false;
  // Asks for a second marker line, so that the two lines enclose the band of the required passes.
  bool m_bPassMarkers = false;
  UINT m_nCaption = 0;

  // Band 0 is at the top while the scales count upwards, so the index is turned round. With five
  // pass bands, band 0 asks for count 5 and band 4 for count 1; with 40 compaction bands, band 0
  // asks for entry 39 and the last for entry 0.
  COLORREF Colour(int band, const CLegendColourScale& passes, const CLegendColourScale& compaction) const {
    switch (m_eSource) {
      case ePasses: return passes.GetColour(m_nCount - band);
      case eCompaction: return compaction.GetColour(m_nCount - 1 - band);
      case eFixed: return m_pCutFillScale != nullptr ? m_pCutFillScale->GetColour(band) : m_pFixed[band];
      case eNone: break;
    }
    return 0xFFFFFF;
  }
};

CCoverageLegendArtist::CCoverageLegendArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                             std::unique_ptr<CLegendColourScale> passes,
                                             std::unique_ptr<CLegendColourScale> compaction)
    : CNonThreadedForegroundArtist(canvas, trace),
      m_pPasses(passes ? std::move(passes) : std::make_unique<CCoverageColorScale>()),
      m_pCompaction(compaction ? std::move(compaction) : std::make_unique<CCompactionLegendColourScale>()) {
  GetLegendBrushCache().Empty();
  m_pPasses->Reload();
  m_pCompaction->Reload();
}

CCoverageLegendArtist::~CCoverageLegendArtist() = default;

CIntegerRect& CCoverageLegendArtist::GetIntegerBounds(CIntegerRect& bounds) {
  // The legend sits at a fixed place on the screen, so it claims no area in integer space.
  bounds = CIntegerRect{};
  return bounds;
}

bool CCoverageLegendArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// Needed after a change of the required passes or of the screen scaling, neither of which Draw
// passes on to the scales. The brush cache is emptied as well, so that brushes are prepared again
// for the new colours.
void CCoverageLegendArtist::ReloadScales() {
  m_pPasses->Reload();
  m_pCompaction->Reload();
  GetLegendBrushCache().Empty();
}

// A mode or layer without a case keeps a count of 0, which Draw takes as nothing to show.
CCoverageLegendArtist::CBands CCoverageLegendArtist::BandsFor(int mode) const {
  CBands bands;
  auto passes = [&] {
    // One band for each count from 1 to 2P - 1, so three required passes give five bands; count 0
    // gets none.
    bands.m_nCount = 2 * m_pPasses->GetRequiredPasses() - 1;
    bands.m_eSource = CBands::ePasses;
    bands.m_bMarkers = bands.m_bPassMarkers = true;
    bands.m_nCaption = kPassesCaption;
  };
  auto cutFill = [&] {
    bands.m_nCount = static_cast<int>(kCutFill.size());
    bands.m_eSource = CBands::eFixed;
    bands.m_pFixed = kCutFill.data();
    bands.m_nCaption =
        Setting(regid::Coverage::CutFillMapMinimumElevationOnly) ? kMinimumCutFillCaption : kCutFillCaption;
  };
  switch (mode) {
    case 1: passes(); break;
    case 3:
      bands.m_nCount = static_cast<int>(kTerrain.size());
      bands.m_eSource = CBands::eFixed;
      bands.m_pFixed = kTerrain.data();
      bands.m_nCaption =
          Setting(regid::Coverage::TerrainMapMinimumElevationOnly) ? kMinimumTerrainCaption : kTerrainCaption;
      break;
    case 4:
      bands.m_nCount = static_cast<int>(kRadio.size());
      bands.m_eSource = CBands::eFixed;
      bands.m_pFixed = kRadio.data();
      bands.m_nCaption = kRadioCaption;
      break;
    case 5: cutFill(); break;
    case 6:
    case 7:
      if (m_nLayer == 1) {
        passes();
      } else if (m_nLayer == 2) {
        cutFill();
        if (mode == 6) bands.m_pCutFillScale = m_pCompaction.get();
      } else if (m_nLayer == 0) {
        // Follows the current screen scaling, while the scale keeps the step of its last Reload.
        // If the two differ, GetColour limits the index to the entries it has.
        bands.m_nCount = 5 * ScaleToScreenY(8);
        bands.m_eSource = CBands::eCompaction;
        bands.m_bMarkers = true;
        bands.m_nCaption = GetBrandStringId(kCompactionCaption);
      }
      break;
    default: break;
  }
  return bands;
}

void CCoverageLegendArtist::Draw(CDC& dc) {
  // Cleared first, so that GetLegendRect reports an empty rectangle when one of the early returns
  // is taken.
  m_rcLegend = RECT{0, 0, 0, 0};
  CKelvorRegKey* key = GetCoverageRegKey();
  m_nMode = key != nullptr ? key->GetByte(regid::Coverage::TerrainRecordingMode) : 0;
  if (m_nMode == 0 || m_nMode == 2) return;
  const CBands bands = BandsFor(m_nMode);
  if (bands.m_nCount <= 0) return;

  RECT rect{ScaleToScreenX(12), ScaleToScreenY(10), ScaleToScreenX(27), ScaleToScreenY(120)};
  if (m_nMode == 3) {
    // The two terrain bands need a shorter bar. Unscaled, the height of 110 gives an inset of 3 *
    // 13 = 39, so the bar runs from 49 to 81.
    const int inset = 3 * ((rect.bottom - rect.top) / 8);
    rect.top += inset;
    rect.bottom -= inset;
  }
  m_rcLegend = rect;
  HDC hdc = dc.GetSafeHdc();
  const COLORREF previousText = GetTextColor(hdc);
  HGDIOBJ previousPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  // With the null pen, Rectangle fills one pixel less to the right and at the bottom, so the + 3
  // below leaves a shadow two pixels wide.
  HGDIOBJ previousBrush = SelectObject(hdc, GetStockObject(GRAY_BRUSH));

  // The shadow, then the frame.
  Rectangle(hdc, rect.left + 2, rect.top + 2, rect.right + 3, rect.bottom + 3);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
  AddDirtyRect(RECT{rect.left, rect.top, rect.right + 3, rect.bottom + 3});

  const RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  // Kept as a fraction so that rounding does not add up over the bands. Each band's bottom is
  // worked out just as the next one's top, which leaves no gaps; with more bands than rows some
  // bands are simply empty.
  const double h = static_cast<double>(inner.bottom - inner.top) / bands.m_nCount;
  CLegendBrushCache& cache = GetLegendBrushCache();
  for (int i = 0; i < bands.m_nCount; ++i) {
    const RECT band{inner.left, inner.top + static_cast<int>(h * i), inner.right,
                    inner.top + static_cast<int>(h * (i + 1))};
    const CLegendBrushCache::CBrush brush = cache.PrepareDC(dc, bands.Colour(i, *m_pPasses, *m_pCompaction));
    FillRect(hdc, &band, brush);
  }

  if (bands.m_bMarkers) {
    // The number of bands above the first marker. For P = 3 the bands are 21.6 rows high and g is
    // 2, so the lines fall 43 and 64 rows below inner.top, around the band of three passes. The
    // compaction bar gets one line, below its top fifth.
    const int g = bands.m_bPassMarkers ? m_pPasses->GetRequiredPasses() - 1 : ScaleToScreenY(8);
    auto marker = [&](int y) {
      // Drawn with the black pen left selected from the frame. LineTo leaves out its end point,
      // which matches the exclusive right edge of the dirty rectangle.
      MoveToEx(hdc, inner.left - 5, y, nullptr);
      LineTo(hdc, inner.right + 5, y);
      AddDirtyRect(RECT{inner.left - 5, y, inner.right + 5, y + 1});
    };
    marker(inner.top + static_cast<int>(g * h));
    if (bands.m_bPassMarkers) marker(inner.top + static_cast<int>((g + 1) * h));
  }
  if (bands.m_nCaption != 0) DrawCaption(dc, inner, bands.m_nCaption);

  // Must come after DrawCaption, which changes the text colour, pen and brush and leaves them
  // changed.
  SetTextColor(hdc, previousText);
  SelectObject(hdc, previousPen);
  SelectObject(hdc, previousBrush);
}

void CCoverageLegendArtist::DrawCaption(CDC& dc, const RECT& inner, UINT caption) {
  const CString text(LoadResourceStringOrEmpty(caption).c_str());
  // Returns before SelectFont, so that call and RestoreFont stay paired; a caption without text
  // gets no box either.
  if (text.IsEmpty()) return;
  HDC hdc = dc.GetSafeHdc();
  SelectFont(&dc, kCaptionFont);
  SetTextColor(hdc, 0x000000);
  RECT extent{0, 0, 0, 0};
  ::DrawText(hdc, text, text.GetLength(), &extent, DT_CALCRECT);
  const int w = extent.right - extent.left + 3;
  RECT box;
  box.top = inner.bottom + 10;
  box.bottom = box.top + (extent.bottom - extent.top) + 3;
  // Centres the box on the bar if it then stays clear of the left screen edge, and otherwise
  // starts it 12 pixels left of the bar's inside. With inner from 13 to 26 the limit is 37: a
  // width of 30 gives left = 4, a width of 50 gives left = 1.
  box.left = w < inner.left + inner.right - 2 ? (inner.left + inner.right - 2 - w) / 2 + 1 : inner.left - 12;
  // The width set here is the one the next call wraps the text to; that call only measures and
  // adjusts the box to the wrapped lines.
  box.right = box.left + w;
  ::DrawText(hdc, text, text.GetLength(), &box, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  const RECT frame{box.left, box.top - 2, box.right + 4, box.bottom + 2};
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Rectangle(hdc, frame.left, frame.top, frame.right, frame.bottom);
  AddDirtyRect(frame);
  RECT textBox{box.left + 1, box.top, box.right + 4, box.bottom};
  // Keeps the text from painting its own background over the white box.
  const int previousMode = SetBkMode(hdc, TRANSPARENT);
  ::DrawText(hdc, text, text.GetLength(), &textBox, DT_CENTER | DT_WORDBREAK);
  SetBkMode(hdc, previousMode);
  RestoreFont(dc);
}
