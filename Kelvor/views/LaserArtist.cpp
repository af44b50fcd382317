/*
 * Turns a transmitter position in world metres into a screen pixel and draws a beacon there whose
 * rings follow a frame counter. ReadTransmitterPosition and SetTransmitterPosition store the
 * coordinates and end in OnViewChanged, which works out the fit and the pixel. GetIntegerBounds
 * and Draw use that cached result and do not look at the coordinates again. m_bWarn holds the
 * trace back after the first warning until a fit or a newly set position arms it again.
 */
#include "Kelvor/views/LaserArtist.h"

#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kRed = 9;
constexpr int kBlack = 0;

// The vertical guidance method the current settings give.
int CurrentMethod() { return CVerticalGuidanceSettings().GetVerticalGuidanceMethod(); }

}  // namespace

CLaserArtist::CLaserArtist(CCanvasUnion* canvas, TraceCategory* trace, PositionSource source)
    : CNonThreadedForegroundArtist(canvas, trace), m_source(std::move(source)) {}

CLaserArtist::~CLaserArtist() = default;

bool CLaserArtist::ReadConfiguredTransmitter(const std::function<int()>& method, double* easting, double* northing) {
  CKelvorRegKey* lasers = GetLaserRegKey();
  if (lasers == nullptr || !IsLaserAugmentedSystem() || !lasers->GetBool(regid::Lasers::UsedForGuidance)) return false;
  // An empty `method` becomes -1 and fails the range check, so the position is read for methods 0
  // to 6 only. The outputs stay untouched on failure.
  const int guidance = method ? method() : -1;
  if (guidance < 0 || guidance > 6) return false;
  const C3DCoord position = lasers->GetCoord(regid::Lasers::LaserTransmitterPosition);
  *easting = position.x;
  *northing = position.y;
  return true;
}

void CLaserArtist::ReadTransmitterPosition() {
  double easting = kNoValue, northing = kNoValue;
  const bool configured =
      m_source ? m_source(&easting, &northing) : ReadConfiguredTransmitter(CurrentMethod, &easting, &northing);
  // The return value decides, not the outputs: a source may fill in both and still return false.
  m_dEasting = configured ? easting : kNoValue;
  m_dNorthing = configured ? northing : kNoValue;
  m_bWarn = true;
  OnViewChanged();
}

void CLaserArtist::SetTransmitterPosition(double easting, double northing) {
  m_dEasting = easting;
  m_dNorthing = northing;
  m_bWarn = true;
  OnViewChanged();
}

void CLaserArtist::OnViewChanged() {
  // An unknown position neither fits nor warns, so removing the beacon leaves no trace message.
  const bool known = m_dEasting != kNoValue && m_dNorthing != kNoValue;
  m_bFits = known && GetIntegerSpace().ContainsWorldPoint(m_dEasting, m_dNorthing);
  if (m_bFits) {
    m_pixel = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(m_dEasting, m_dNorthing));
    m_bWarn = true;
  } else if (m_bWarn && known) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "The laser transmitter (at northing %g m and easting %g m) does not fit in integer space, it "
                       "cannot be displayed",
                       m_dNorthing, m_dEasting);
    m_bWarn = false;
  }
}

CIntegerRect& CLaserArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_bFits) bounds.IncludePoint(GetView().ScreenToInteger(m_pixel));
  return bounds;
}

bool CLaserArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

void CLaserArtist::Draw(CDC& dc) {
  // The counter moves on even when nothing is drawn.
  m_nFrame = (m_nFrame + 1) % 8;
  if (!m_bFits) return;
  RECT rect{m_pixel.x - 4, m_pixel.y - 4, m_pixel.x + 4, m_pixel.y + 4};
  SelectPenAndBrush(dc, kRed, kRed, 1);
  ::Ellipse(dc.GetSafeHdc(), rect.left, rect.top, rect.right, rect.bottom);
  RestorePenAndBrush(dc);
  // With a hollow brush the rings do not paint over the red disc.
  HGDIOBJ previousBrush = ::SelectObject(dc.GetSafeHdc(), GetStockObject(NULL_BRUSH));
  SelectPen(&dc, kBlack, 1);
  for (int ring = 0; ring < 2; ++ring) {
    // The first ring needs a counter above 2 and the second one above 4, so 3 draws one and 5
    // draws two. The half-width grows from 4 to 7 to 10.
    if (m_nFrame <= 2 + 2 * ring) break;
    ::InflateRect(&rect, 3, 3);
    ::Ellipse(dc.GetSafeHdc(), rect.left, rect.top, rect.right, rect.bottom);
  }
  RestorePen(&dc);
  ::SelectObject(dc.GetSafeHdc(), previousBrush);
  // The pen's outer pixel lies on the rectangle's edge.
  AddDirtyRect(RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
}
