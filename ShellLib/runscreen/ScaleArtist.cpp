/*
 * Draws a scale bar that stands for a round distance: ChooseInterval picks the distance for the
 * view's metres per pixel, GetBarPixels turns it back into pixels and FormatInterval makes the
 * label. Draw works everything out again from the current view and unit, so a zoom or a
 * ReloadUnits shows at the next draw.
 */
#include "ShellLib/runscreen/ScaleArtist.h"

#include <cmath>
#include <cstdio>

#include "SharedLib/numeric/IntegerSpace.h"

CScaleCalculator::CScaleCalculator(std::function<int()> unitKind) : m_unitKind(std::move(unitKind)) {
  // Metres until a unit is read.
  MakeDistanceUnitsDescriptor(1, false, &m_units);
  ReloadUnits();
}

void CScaleCalculator::ReloadUnits() {
  if (m_unitKind) MakeDistanceUnitsDescriptor(m_unitKind(), false, &m_units);
}

double CScaleCalculator::ChooseInterval(double metresPerPixel) const {
  if (!(metresPerPixel > 0) || !std::isfinite(metresPerPixel) || !(m_units.m_dFactor > 0)) return 0;
  for (double decade = 0.001; decade <= 100000; decade *= 10)
    for (const double step : {1.0, 2.0, 5.0}) {
      const double interval = decade * step;
      // The factor is display units per metre, so the divisions give metres, then pixels. In
      // metres at 0.5 m per pixel, 20 gives 40 pixels and 50 gives 100, the first above 80.
      if (interval / m_units.m_dFactor / metresPerPixel > kMinimumPixels) return interval;
    }
  return 0;
}

std::string CScaleCalculator::FormatInterval(double interval) const {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", m_units.m_nDecimals, interval);
  std::string number = text;
  // Zeros go only when there is a decimal point: "50.00" becomes "50", while a plain "50" keeps
  // its zero.
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return number + " " + m_units.m_strLabel;
}

CScaleArtistBase::CScaleArtistBase(CCanvasUnion* canvas, TraceCategory* trace, std::function<int()> unitKind)
    : CNonThreadedForegroundArtist(canvas, trace), CScaleCalculator(std::move(unitKind)) {}

CIntegerRect& CScaleArtistBase::GetIntegerBounds(CIntegerRect& bounds) {
  // Empty, because the bar hangs on the canvas corner and has no place in the integer space.
  bounds = CIntegerRect();
  return bounds;
}

bool CScaleArtistBase::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

int CScaleArtistBase::GetBarPixels() const {
  const double metresPerPixel = GetView().GetUnitsPerPixel() * CIntegerSpace::kUnit;
  const double interval = ChooseInterval(metresPerPixel);
  if (interval == 0) return 0;
  return static_cast<int>(std::lround(interval / GetUnits().m_dFactor / metresPerPixel));
}

void CScaleArtistBase::Draw(CDC& dc) {
  if (!IsVisible()) return;
  const int pixels = GetBarPixels();
  if (pixels <= 0) return;
  const RECT canvas = GetCanvasRect();
  const int left = static_cast<int>(canvas.left) + kMargin;
  const int y = static_cast<int>(canvas.bottom) - kMargin;
  const CIntegerPoint bar[] = {
      {left, y - kTickPixels}, {left, y}, {left + pixels, y}, {left + pixels, y - kTickPixels}};
  SelectPen(&dc, 0, 1);
  DrawPolyline(dc, bar, 4);
  RestorePen(&dc);
  const double metresPerPixel = GetView().GetUnitsPerPixel() * CIntegerSpace::kUnit;
  const std::string label = FormatInterval(ChooseInterval(metresPerPixel));
  // The label box is 16 pixels high, sits on the tick tops and is as wide as the bar, so DT_CENTER
  // centres the text over it.
  const RECT box{left, y - kTickPixels - 16, left + pixels, y - kTickPixels};
  ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
  DrawText(dc, CString(label.c_str()), box, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
}
