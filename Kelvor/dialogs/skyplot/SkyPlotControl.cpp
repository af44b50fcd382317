/*
 * Draws the satellite plot and the PDOP graph, and chooses the data behind them. For the plot and
 * the figures, offset 0 uses the receiver's live reports and another offset uses the almanac's
 * prediction for the held position; the graph is predicted throughout. The Redraw methods draw
 * into the caller's DC, CDrawer::Publish then copies that picture into the drawer's bitmap and
 * posts a message, and painting the window just copies the bitmap of the drawer last asked for. A
 * drawer needs Resize before Publish or Paint has an effect.
 */
#include "Kelvor/dialogs/skyplot/SkyPlotControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"

using namespace skyplot;

namespace {

const double kPi = 4 * std::atan(1.0);
// A COLORREF is laid out as 0x00BBGGRR, so in this file 0x0000FF is red and 0xAA0000 is dark blue.
constexpr COLORREF kBlack = 0x000007;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr UINT kNorthString = 20462, kNowString = 20492, kTimeString = 20491, kPDOPString = 20488, kGPSString = 20489;

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Selects an object into a DC for the life of the guard.
class CSelect {
 public:
  // SelectObject returns the object it replaces. The destructor puts that one back, because GDI
  // must not delete a pen, brush or font while it is selected into a DC. Nested guards unwind in
  // reverse order, which restores the DC's original objects.
  CSelect(HDC dc, HGDIOBJ object) : m_hDC(dc), m_hOld(::SelectObject(dc, object)) {}
  ~CSelect() { ::SelectObject(m_hDC, m_hOld); }
  CSelect(const CSelect&) = delete;
  CSelect& operator=(const CSelect&) = delete;

 private:
  HDC m_hDC;
  HGDIOBJ m_hOld;
};

// Uses the pen selected in the DC. LineTo leaves out the end pixel itself.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

void FillWhite(HDC dc, int width, int height, HBRUSH white) {
  const RECT all{0, 0, width, height};
  ::FillRect(dc, &all, white);
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// --- Drawer -----------------------------------------------------------------------------------

CDrawer::~CDrawer() {
  // Both handles stay null until the first Resize.
  if (m_hWorking) ::DeleteObject(m_hWorking);
  if (m_hDisplay) ::DeleteObject(m_hDisplay);
}

// Replaces both bitmaps with white ones, so the earlier picture is lost until the next Publish.
// The DC must be a screen or window DC: a fresh memory DC would give monochrome bitmaps.
void CDrawer::Resize(HDC dc, int width, int height) {
  // A page without area still gets a bitmap of one pixel, so the later copies have a valid size.
  m_nWidth = std::max(width, 1);
  m_nHeight = std::max(height, 1);
  for (HBITMAP* bitmap : {&m_hWorking, &m_hDisplay}) {
    if (*bitmap) ::DeleteObject(*bitmap);
    *bitmap = ::CreateCompatibleBitmap(dc, m_nWidth, m_nHeight);
    // A bitmap can be selected into one DC at a time, so it is taken out again here before Paint
    // or Publish needs it.
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, *bitmap);
    const RECT all{0, 0, m_nWidth, m_nHeight};
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
}

void CDrawer::Paint(HDC dc, int x, int y) {
  if (!m_hDisplay) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, m_hDisplay);
  ::BitBlt(dc, x, y, m_nWidth, m_nHeight, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// Copies in the opposite direction to Paint: from the caller's DC at x, y into the display bitmap.
void CDrawer::Publish(HDC dc, int x, int y) {
  if (!m_hDisplay) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, m_hDisplay);
  ::BitBlt(memory, 0, 0, m_nWidth, m_nHeight, dc, x, y, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  // Posting does not wait for the window. WindowProc receives the message on the window's own
  // thread and invalidates there.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) ::PostMessage(m_pOwner->GetSafeHwnd(), kRedrawMessage, 0, 0);
}

// --- Constellation ----------------------------------------------------------------------------

CConstellationDrawer::CConstellationDrawer(CSkyPlotControl* owner, CAlmanacManager* manager) : CDrawer(owner, manager) {
  // The index is the pen width; GDI draws a width of 0 as one pixel. DrawBackground picks the mask
  // circle's pen by this index.
  for (int width = 0; width < 4; ++width) m_hPens[width] = ::CreatePen(PS_SOLID, width, kBlack);
  m_hRedPen = ::CreatePen(PS_SOLID, 2, 0x0000FF);
  m_hGreyPen = ::CreatePen(PS_SOLID, 2, 0x888888);
  m_hWhite = ::CreateSolidBrush(kWhite);
  m_hDarkBlue = ::CreateSolidBrush(0xAA0000);
  m_hDarkGrey = ::CreateSolidBrush(0x666666);
  m_hFont = ::CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
}

CConstellationDrawer::~CConstellationDrawer() {
  for (HPEN pen : m_hPens) ::DeleteObject(pen);
  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(m_hRedPen), static_cast<HGDIOBJ>(m_hGreyPen), static_cast<HGDIOBJ>(m_hWhite),
        static_cast<HGDIOBJ>(m_hDarkBlue), static_cast<HGDIOBJ>(m_hDarkGrey), static_cast<HGDIOBJ>(m_hFont)})
    ::DeleteObject(o);
}

// Radius of the horizon circle. The margin leaves room for the north label: a height of 230 gives
// 115 - 15 = 100, or 80 on control box type 3. The width is not considered.
int CConstellationDrawer::GetRadius() const { return m_nHeight / 2 - (GetControlBoxType() == 3 ? 35 : 15); }

// Takes radians. The distance from the centre falls linearly with elevation: the horizon lies on
// the outer circle and the zenith in the centre. Azimuth runs clockwise from north at the top, and
// screen y grows downwards, hence the minus. With a radius of 100, elevation 45° and azimuth 90°
// land 50 pixels right of the centre.
POINT CConstellationDrawer::Place(double elevation, double azimuth) const {
  const double r = GetRadius() * (1 - elevation / (kPi / 2));
  return {m_nWidth / 2 + static_cast<int>(r * std::sin(azimuth)),
          m_nHeight / 2 - static_cast<int>(r * std::cos(azimuth))};
}

void CConstellationDrawer::DrawBackground(HDC dc, double maskDegrees) {
  FillWhite(dc, m_nWidth, m_nHeight, m_hWhite);
  const int cx = m_nWidth / 2, cy = m_nHeight / 2, r = GetRadius();
  // The empty brush keeps both circles hollow; a filled mask circle would cover what is under it.
  CSelect brush(dc, ::GetStockObject(NULL_BRUSH));
  {
    CSelect pen(dc, m_hPens[1]);
    ::Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
  }
  // The mask circle normally has a thin line. Below 3 degrees it nearly meets the horizon circle,
  // so a thicker pen marks it. Above 86 it is held at 87, so that it does not shrink to nothing at
  // 90.
  int width = 0;
  double mask = maskDegrees;
  if (maskDegrees < 3) {
    width = 2;
  } else if (maskDegrees > 86) {
    width = 3;
    mask = 87;
  }
  // With r = 100, a mask of 10 degrees gives 100 - 11.1, cut to 88, and the held value of 87 gives
  // 3.
  const int maskRadius = static_cast<int>(r - mask / 90 * r);
  {
    CSelect pen(dc, m_hPens[width]);
    ::Ellipse(dc, cx - maskRadius, cy - maskRadius, cx + maskRadius, cy + maskRadius);
  }
  CSelect pen(dc, m_hPens[1]);
  Line(dc, cx, cy - r, cx, cy + r);
  Line(dc, cx - r, cy, cx + r, cy);
  CSelect font(dc, m_hFont);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kBlack);
  const std::string north = LoadResourceString(kNorthString);
  SIZE size{};
  ::GetTextExtentPoint32(dc, north.c_str(), static_cast<int>(north.size()), &size);
  // The label is centred 1.13 radii above the middle, just outside the circle: 113 pixels for a
  // radius of 100.
  const int y = cy - static_cast<int>(1.13 * r);
  ::TextOut(dc, cx - size.cx / 2, y - size.cy / 2, north.c_str(), static_cast<int>(north.size()));
}

// The arms reach 8 pixels out and the symbol drawn over them about 5, so the ends of the cross
// stay visible around it.
void CConstellationDrawer::DrawCross(HDC dc, POINT at) {
  CSelect pen(dc, m_hRedPen);
  Line(dc, at.x - 8, at.y - 8, at.x + 8, at.y + 8);
  Line(dc, at.x - 8, at.y + 8, at.x + 8, at.y - 8);
}

// GPS satellites are circles, grey when below the mask. GLONASS satellites are blue triangles
// whatever the mask, labelled with the PRN less 52, so 60 reads R8. A PRN of neither system draws
// nothing.
void CConstellationDrawer::DrawSymbol(HDC dc, POINT at, int prn, bool belowMask) {
  char label[16];
  CSelect pen(dc, m_hPens[1]);
  if (IsGPS(prn)) {
    CSelect brush(dc, belowMask ? m_hDarkGrey : m_hWhite);
    ::Ellipse(dc, at.x - 5, at.y - 5, at.x + 5, at.y + 5);
    std::snprintf(label, sizeof label, "%i", prn);
    ::SetTextColor(dc, kBlack);
  } else if (IsGLONASS(prn)) {
    CSelect brush(dc, m_hDarkBlue);
    const POINT triangle[3] = {{at.x - 5, at.y + 5}, {at.x + 5, at.y + 5}, {at.x, at.y - 5}};
    ::Polygon(dc, triangle, 3);
    std::snprintf(label, sizeof label, "R%i", prn - 52);
    ::SetTextColor(dc, 0xAA0000);
  } else {
    return;
  }
  CSelect font(dc, m_hFont);
  ::SetBkMode(dc, TRANSPARENT);
  // Measured with the label font already selected, since the height puts the bottom of the text 5
  // pixels above the satellite's centre.
  SIZE size{};
  ::GetTextExtentPoint32(dc, label, static_cast<int>(std::strlen(label)), &size);
  ::TextOut(dc, at.x + 5, at.y - 5 - size.cy, label, static_cast<int>(std::strlen(label)));
}

void CConstellationDrawer::DrawNow(HDC dc, const std::vector<CSatelliteData>& satellites, const std::vector<int>& prns,
                                   double maskDegrees, bool flash) {
  DrawBackground(dc, maskDegrees);
  for (int prn : prns) {
    // The PRN list decides what is plotted: a reported satellite outside it is ignored, and a
    // listed one without a report is skipped.
    const auto entry =
        std::find_if(satellites.begin(), satellites.end(), [&](const CSatelliteData& s) { return s.m_prn == prn; });
    if (entry == satellites.end()) continue;
    // The reports are in degrees and Place wants radians; the mask comparison below stays in
    // degrees.
    const double elevation = entry->m_dElevation * kPi / 180, azimuth = entry->m_dAzimuth * kPi / 180;
    const POINT at = Place(elevation, azimuth);
    // An entry without the flag has a steady cross. A flagged one has it only while the flash
    // state is true, so it blinks as the collector toggles that state.
    if (!entry->m_bFlag || flash) DrawCross(dc, at);
    DrawSymbol(dc, at, prn, entry->m_dElevation < maskDegrees);
  }
}

// Draws the path over the coming hour from seven almanac positions 10 minutes apart, with an
// arrowhead at the end to show the direction.
void CConstellationDrawer::DrawTrail(HDC dc, const CLLH& llh, const CGPSWeekTime& time, int prn) {
  CSelect pen(dc, m_hGreyPen);
  bool havePrevious = false, haveBeforePrevious = false;
  POINT previous{}, beforePrevious{};
  for (int step = 0; step <= 6; ++step) {
    CGPSWeekTime t = time;
    t.AddSeconds(step * 600.0);
    double elevation, azimuth;
    // A satellite that sets and rises again within the hour gets two separate pieces; without the
    // reset a line would join them across the plot.
    if (!m_pManager->SVElevationAzimuth(llh, t, prn, &elevation, &azimuth) || elevation < 0) {
      // The trail breaks here.
      haveBeforePrevious = havePrevious = false;
      continue;
    }
    const POINT at = Place(elevation, azimuth);
    if (havePrevious) Line(dc, previous.x, previous.y, at.x, at.y);
    haveBeforePrevious = havePrevious;
    beforePrevious = previous;
    havePrevious = true;
    previous = at;
    // At this point beforePrevious holds the 50-minute position, as previous was moved on just
    // above. The arrow therefore follows the last segment and needs only the last two positions to
    // be visible.
    if (step == 6 && haveBeforePrevious) {
      const double dx = at.x - beforePrevious.x, dy = at.y - beforePrevious.y;
      const double length = std::sqrt(dx * dx + dy * dy);
      // Both positions can fall on the same pixel, which would make the division below one by
      // zero.
      if (length > 0) {
        const double ux = dx / length, uy = dy / length;
        // Each barb goes 8 pixels back along the direction and 5 to one side. For a path heading
        // right (ux = 1, uy = 0) the barbs end at (x - 8, y + 5) and (x - 8, y - 5).
        Line(dc, at.x, at.y, Round(at.x - 8 * ux - 5 * uy), Round(at.y - 8 * uy + 5 * ux));
        Line(dc, at.x, at.y, Round(at.x - 8 * ux + 5 * uy), Round(at.y - 8 * uy - 5 * ux));
      }
    }
  }
}

void CConstellationDrawer::DrawPlanned(HDC dc, const CLLH& llh, const CGPSWeekTime& time, const std::vector<int>& prns,
                                       double maskDegrees) {
  DrawBackground(dc, maskDegrees);
  for (int prn : prns) {
    double elevation, azimuth;
    // The order matters: the angles have no value until the call succeeds, so they are read after
    // it.
    if (!m_pManager->SVElevationAzimuth(llh, time, prn, &elevation, &azimuth) || elevation < 0 ||
        !m_pManager->IsSatelliteUsable(prn))
      continue;
    // The trail starts at the satellite's own place, so it is drawn first and the symbol covers
    // its beginning.
    DrawTrail(dc, llh, time, prn);
    DrawSymbol(dc, Place(elevation, azimuth), prn, elevation * 180 / kPi < maskDegrees);
  }
}

// --- PDOP graph -------------------------------------------------------------------------------

CPDOPDrawer::CPDOPDrawer(CSkyPlotControl* owner, CAlmanacManager* manager) : CDrawer(owner, manager) {
  m_hAxisPen = ::CreatePen(PS_SOLID, 1, kBlack);
  m_hPDOPPen = ::CreatePen(PS_SOLID, 1, 0x0000FF);
  m_hGPSPen = ::CreatePen(PS_SOLID, 1, 0xFF8000);
  m_hGLONASSPen = ::CreatePen(PS_SOLID, 1, 0x00FF00);
  m_hWhite = ::CreateSolidBrush(kWhite);
  m_hGPSBrush = ::CreateSolidBrush(0xFF8000);
  m_hGLONASSBrush = ::CreateSolidBrush(0x00FF00);
  m_hScaleFont = ::CreateFont(10, 4, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  m_hTitleFont = ::CreateFont(12, 5, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
}

CPDOPDrawer::~CPDOPDrawer() {
  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(m_hAxisPen), static_cast<HGDIOBJ>(m_hPDOPPen), static_cast<HGDIOBJ>(m_hGPSPen),
        static_cast<HGDIOBJ>(m_hGLONASSPen), static_cast<HGDIOBJ>(m_hWhite), static_cast<HGDIOBJ>(m_hGPSBrush),
        static_cast<HGDIOBJ>(m_hGLONASSBrush), static_cast<HGDIOBJ>(m_hScaleFont), static_cast<HGDIOBJ>(m_hTitleFont)})
    ::DeleteObject(o);
}

// One scale serves both PDOP and satellite counts: 0 lies on the axis and 16 at the top. With 160
// pixels between them, 4 lies 120 below the top. Callers clamp to 16, as a larger value would
// leave the plot.
int CPDOPDrawer::ValueY(double value) const {
  return static_cast<int>((1 - value / 16) * (m_nHeight - kBottom - kTop) + kTop);
}

// Draws the axes and legend first, then one column per pixel: satellite bars from the axis up,
// with the PDOP line over them.
void CPDOPDrawer::Draw(HDC dc, const CLLH& llh, const CGPSWeekTime& start, double durationSeconds, int offsetMinutes,
                       double maskDegrees, const std::vector<int>& prns) {
  const int w = m_nWidth, h = m_nHeight, axisY = h - kBottom;
  FillWhite(dc, w, h, m_hWhite);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kBlack);
  {
    CSelect pen(dc, m_hAxisPen);
    Line(dc, kLeft, axisY, w - kRight, axisY);
    Line(dc, kLeft, kTop, kLeft, axisY);
    CSelect font(dc, m_hScaleFont);
    for (int v = 0; v <= 16; v += 2) {
      const int y = ValueY(v);
      Line(dc, 12, y, 16, y);
      char label[8];
      std::snprintf(label, sizeof label, "%2.0f", static_cast<double>(v));
      RECT box{0, y - 6, 13, y + 6};
      ::DrawText(dc, label, -1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    const int plotWidth = w - 24;
    for (int i = 0; i < 3; ++i) {
      const int x = kLeft + static_cast<int>(i * 0.5 * plotWidth);
      Line(dc, x, axisY, x, axisY + 3);
      // Half the duration in minutes per label. An offset of -60 with 7200 s gives -60, 0 and 60,
      // shown as -1:00, the word for now, and +1:00.
      const int minutes = offsetMinutes + static_cast<int>(i * durationSeconds / 120);
      char label[16];
      if (minutes == 0) {
        std::snprintf(label, sizeof label, "%s", LoadResourceString(kNowString).c_str());
      } else {
        // The sign is printed separately, so -90 must become 90 first to give -1:30.
        const int magnitude = std::abs(minutes);
        std::snprintf(label, sizeof label, "%c%d:%02d", minutes > 0 ? '+' : '-', magnitude / 60, magnitude % 60);
      }
      SIZE size{};
      ::GetTextExtentPoint32(dc, label, static_cast<int>(std::strlen(label)), &size);
      // The first label starts at its tick, the middle one is centred and the last one ends at its
      // tick, which keeps the outer two inside the plot.
      const int left = i == 0 ? x : i == 1 ? x - size.cx / 2 : x - size.cx;
      ::TextOut(dc, left, axisY + 4, label, static_cast<int>(std::strlen(label)));
    }
  }
  {
    CSelect font(dc, m_hTitleFont);
    const std::string time = LoadResourceString(kTimeString);
    // The legend below reuses this text height, as it is written in the same font.
    SIZE size{};
    ::GetTextExtentPoint32(dc, time.c_str(), static_cast<int>(time.size()), &size);
    ::TextOut(dc, kLeft + (w - kLeft - kRight - size.cx) / 2, h - 1 - size.cy, time.c_str(),
              static_cast<int>(time.size()));
    const std::string pdop = LoadResourceString(kPDOPString), gps = LoadResourceString(kGPSString);
    ::TextOut(dc, 15, 5, pdop.c_str(), static_cast<int>(pdop.size()));
    {
      CSelect pen(dc, m_hPDOPPen);
      Line(dc, 55, 5 + size.cy / 2, 85, 5 + size.cy / 2);
    }
    ::TextOut(dc, 110, 5, gps.c_str(), static_cast<int>(gps.size()));
    CSelect pen(dc, m_hAxisPen);
    CSelect brush(dc, m_hGPSBrush);
    ::Rectangle(dc, 145, 4, 175, size.cy + 5);
  }
  const int plotWidth = w - 24;
  // Time covered by one column: 7200 s over 240 pixels is 30 s.
  m_dSecondsPerColumn = durationSeconds / plotWidth;
  const double step = m_dSecondsPerColumn;
  m_nPreviousY = axisY;
  bool dropped = false;
  for (int x = kLeft; x <= w - kRight; ++x) {
    const int c = x - kLeft;
    CGPSWeekTime t = start;
    // The column's span begins half a step before its nominal time, so the span is centred on it.
    t.AddSeconds(c * step - step / 2);
    CDOPResult worst = m_pManager->DOP(llh, t, maskDegrees, prns);
    // Samples the span once a minute, so a short PDOP peak is not lost between columns. A step of
    // 180 s adds samples at 60, 120 and 180 s; a step below 60 s adds none.
    for (double s = 60; s <= step; s += 60) {
      CGPSWeekTime u = t;
      u.AddSeconds(s);
      const CDOPResult r = m_pManager->DOP(llh, u, maskDegrees, prns);
      // Keeps the highest PDOP. A sample without one never replaces a sample that has it, so a
      // column counts as a gap only when none of its samples has a PDOP. The satellite counts
      // drawn are those of the kept sample.
      if (r.HasPDOP() && (!worst.HasPDOP() || r.m_dPDOP > worst.m_dPDOP)) worst = r;
    }
    if (worst.m_nGPS > 0) {
      CSelect pen(dc, m_hGPSPen);
      Line(dc, x, h - 26, x, ValueY(std::min(worst.m_nGPS, 16)));
    }
    if (worst.m_nGLONASS > 0) {
      CSelect pen(dc, m_hGLONASSPen);
      // Stacked on top of the GPS bar, with the sum clamped as well: 9 GPS and 8 GLONASS fill the
      // bar from 9 up to 16.
      Line(dc, x, ValueY(std::min(worst.m_nGPS, 16)), x, ValueY(std::min(worst.m_nGPS + worst.m_nGLONASS, 16)));
    }
    CSelect pen(dc, m_hPDOPPen);
    if (worst.HasPDOP()) {
      const int y = ValueY(std::min(worst.m_dPDOP, 16.0));
      // The first column has no earlier point to join.
      if (x > kLeft) Line(dc, x - 1, m_nPreviousY, x, y);
      m_nPreviousY = y;
      dropped = false;
    } else if (!dropped) {
      if (x > kLeft) Line(dc, x - 1, m_nPreviousY, x, axisY);
      m_nPreviousY = axisY;
      dropped = true;
    }
  }
}

// --- Control ----------------------------------------------------------------------------------

CSkyPlotControl::CSkyPlotControl(std::string primaryAlmanac, std::string secondaryAlmanac, int minimumSatellites,
                                 double redrawAngle, double redrawHeight)
    : m_pManager(
          std::make_unique<CAlmanacManager>(std::move(primaryAlmanac), std::move(secondaryAlmanac), minimumSatellites)),
      m_pNow(std::make_unique<CNowDataCollector>()),
      m_pPlanning(std::make_unique<CPlanningDataCollector>(redrawAngle, redrawHeight)),
      m_pConstellation(std::make_unique<CConstellationDrawer>(this, m_pManager.get())),
      m_pPDOP(std::make_unique<CPDOPDrawer>(this, m_pManager.get())) {
  // Fills the PRN list that the drawing and DOP calls use, so a plot is possible before the caller
  // chooses the systems.
  SetGlonassIncluded(true);
}

CSkyPlotControl::~CSkyPlotControl() = default;

void CSkyPlotControl::ResizeDrawers(int width, int height) {
  // The screen DC supplies just the colour format, so this works without a window. It must be
  // released after use.
  HDC screen = ::GetDC(nullptr);
  m_pConstellation->Resize(screen, width, height);
  m_pPDOP->Resize(screen, width, height);
  ::ReleaseDC(nullptr, screen);
}

void CSkyPlotControl::PreSubclassWindow() {
  CFloatingPageBase::PreSubclassWindow();
  const CRect page = GetPageRect();
  // Attaching the window sizes both bitmaps, each 14 pixels larger than the page in both
  // directions.
  ResizeDrawers(page.Width() + 14, page.Height() + 14);
}

void CSkyPlotControl::Initialise(unsigned requestIntervalSeconds, uint16_t warningAgeDays, uint16_t maximumAgeDays) {
  // The large screen (display scale 1.8 against 1.1 elsewhere) draws the plot on the page itself.
  if (GetControlBoxType() == 3 && GetSafeHwnd()) {
    const CRect page = GetPageRect();
    HDC screen = ::GetDC(nullptr);
    m_pConstellation->Resize(screen, page.Width(), page.Height());
    ::ReleaseDC(nullptr, screen);
  }
  // The interval goes out with a collector's start request, so it has to be set before
  // SetPlanningActive starts one.
  m_pNow->SetRequestInterval(requestIntervalSeconds);
  m_pPlanning->SetRequestInterval(requestIntervalSeconds);
  // Published before the load, so the loading state can be announced while LoadAlmanac is still
  // running.
  PublishUIEvent(kLoadingEvent);
  m_pManager->LoadAlmanac(warningAgeDays, maximumAgeDays);
}

// The PRN list and the manager's data change together; a picture already drawn keeps the old
// choice until the next redraw.
void CSkyPlotControl::SetGlonassIncluded(bool included) {
  m_bGlonassIncluded = included;
  m_vecPRNs = SkyPlotPRNs(included);
  m_pManager->Rebuild();
}

// The running collector is stopped before the other starts, so their periodic reports do not
// overlap.
void CSkyPlotControl::SetPlanningActive(bool planning) {
  if (planning) {
    m_pNow->SetActive(false);
    m_pPlanning->SetActive(true);
  } else {
    m_pPlanning->SetActive(false);
    m_pNow->SetActive(true);
  }
}

CDrawer* CSkyPlotControl::GetShownDrawer() const {
  // The cast gives both branches a common type, which two unrelated derived pointers lack.
  return m_bPDOPShown ? static_cast<CDrawer*>(m_pPDOP.get()) : m_pConstellation.get();
}

CGPSWeekTime CSkyPlotControl::TimeOfView(int offsetMinutes) {
  CGPSWeekTime t = CGPSWeekTime::Now();
  t.AddSeconds(offsetMinutes * 60.0);
  return t;
}

// An invalid almanac is announced on each call and stops the caller. An old one is still used, and
// is announced once in the control's life.
bool CSkyPlotControl::CheckAlmanac(const char* failure) {
  const int status = m_pManager->GetAlmanacStatus();
  if (status == CAlmanac::eInvalid) {
    PublishUIEvent(kAlmanacInvalidEvent);
    WriteTraceIfEnabled(Level(eTraceError), "%s", failure);
    return false;
  }
  if (status == CAlmanac::eOld && !m_bAlmanacOldWarned) {
    PublishUIEvent(kAlmanacOldEvent);
    WriteTraceIfEnabled(Level(eTraceWarning), "CSkyPlotControl::GetSkyPlotData()  Almanac is old");
    m_bAlmanacOldWarned = true;
  }
  return true;
}

bool CSkyPlotControl::PlanningPosition(const char* failure, CLLH* llh) {
  // Returns without an event: the position may still be on its way, and the collector announces it
  // or its own time-out.
  if (!m_pPlanning->AreAllDataItemsInitialised()) return false;
  *llh = m_pPlanning->GetLLH();
  if (IsNoLLH(*llh)) {
    PublishUIEvent(kCollectionFailedEvent);
    WriteTraceIfEnabled(Level(eTraceError), "%s", failure);
    return false;
  }
  return true;
}

// False leaves the caller without usable figures; on the live path some fields may already have
// been written.
bool CSkyPlotControl::GetSkyPlotData(int offsetMinutes, CSkyPlotData* data) {
  if (offsetMinutes == 0) {
    if (!m_pNow->AreAllDataItemsInitialised()) return false;
    data->m_dPDOP = m_pNow->GetPDOP();
    // The receiver gives one count of satellites used, without a split by system, so the whole of
    // it goes here.
    data->m_nGPS = static_cast<int>(m_pNow->GetSVsUsed());
    data->m_nGLONASS = 0;
    // An exact comparison works because kNone is a marker that is assigned, not computed.
    if (data->m_dPDOP == CNowDataCollector::kNone) {
      PublishUIEvent(kCollectionFailedEvent);
      WriteTraceIfEnabled(Level(eTraceError), "CSkyPlotControl::GetSkyPlotData()  Failed because DOP Data is invalid");
      return false;
    }
    return true;
  }
  if (!CheckAlmanac("CSkyPlotControl::GetSkyPlotData()  Failed because Almanac is invalid")) return false;
  CLLH llh;
  if (!PlanningPosition("CSkyPlotControl::GetSkyPlotData()  Failed because Machine Position LLH is invalid", &llh))
    return false;
  // Success from here on means that almanac and position were there; the result itself may still
  // hold no PDOP.
  const CDOPResult dop = m_pManager->DOP(llh, TimeOfView(offsetMinutes), m_dMaskDegrees, m_vecPRNs);
  data->m_dPDOP = dop.m_dPDOP;
  data->m_nGPS = dop.m_nGPS;
  data->m_nGLONASS = dop.m_nGLONASS;
  return true;
}

bool CSkyPlotControl::RedrawConstellation(HDC dc, int offsetMinutes) {
  // Set before the checks, so even a failed redraw switches the window to this drawer, which then
  // shows its last published picture.
  m_bPDOPShown = false;
  if (offsetMinutes == 0) {
    if (!m_pNow->AreAllDataItemsInitialised()) return false;
    // One copy serves the whole drawing, so a report arriving meanwhile cannot change the entries
    // halfway.
    const std::vector<CSatelliteData> satellites = m_pNow->GetSatellites();
    if (satellites.empty()) {
      PublishUIEvent(kCollectionFailedEvent);
      WriteTraceIfEnabled(Level(eTraceError),
                          "CSkyPlotControl::RedrawConstellation()  Failed because Satellite data is invalid");
      return false;
    }
    m_pConstellation->DrawNow(dc, satellites, m_vecPRNs, m_dMaskDegrees, m_pNow->GetFlashState());
  } else {
    if (!CheckAlmanac("CSkyPlotControl::RedrawConstellation()  Failed because Almanac is invalid")) return false;
    CLLH llh;
    if (!PlanningPosition("CSkyPlotControl::RedrawConstellation()  Failed because Machine Position LLH is invalid",
                          &llh))
      return false;
    m_pConstellation->DrawPlanned(dc, llh, TimeOfView(offsetMinutes), m_vecPRNs, m_dMaskDegrees);
  }
  // Paints a pending update at once instead of waiting for the message queue. The new picture
  // itself reaches the window through Publish.
  if (GetSafeHwnd()) ::UpdateWindow(GetSafeHwnd());
  return true;
}

bool CSkyPlotControl::RedrawPDOP(HDC dc, int offsetMinutes, int durationMinutes) {
  m_bPDOPShown = true;
  // The graph is predicted even at offset 0, so it needs the almanac and the planning position
  // where the live plot needs neither.
  if (!CheckAlmanac("CSkyPlotControl::RedrawPDOP()  Failed because Almanac is invalid")) return false;
  CLLH llh;
  if (!PlanningPosition("CSkyPlotControl::RedrawPDOP()  Failed because Machine Position LLH is invalid", &llh))
    return false;
  m_pPDOP->Draw(dc, llh, TimeOfView(offsetMinutes), durationMinutes * 60.0, offsetMinutes, m_dMaskDegrees, m_vecPRNs);
  if (GetSafeHwnd()) ::UpdateWindow(GetSafeHwnd());
  return true;
}

LRESULT CSkyPlotControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted by CDrawer::Publish. The background is not erased, as the bitmap is about to be copied
  // over it, which avoids flicker.
  if (message == CDrawer::kRedrawMessage) {
    ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
    return 0;
  }
  return CFloatingPageBase::WindowProc(message, wParam, lParam);
}

// Does no drawing of its own, so a repaint is cheap and needs no receiver data; before the first
// Resize, Paint does nothing.
void CSkyPlotControl::DrawContent(CDC* dc) { GetShownDrawer()->Paint(dc->GetSafeHdc(), 3, 3); }
