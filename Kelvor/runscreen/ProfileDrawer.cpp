/*
 * Renders a drawable profile into an off-screen bitmap, either as scaled geometry with marks and
 * labels or as one or two lines of text about the active point. A drawing pass runs BeginDrawing,
 * FitProfile, the drawing itself and then EndDrawing, which copies the back bitmap to the front
 * one and invalidates the owner's rectangle. Paint only copies the front bitmap to the window.
 * Profile coordinates are multiplied by the unit factor and pass through m_space and m_viewport to
 * become pixels, so the viewport has to be fitted before anything is placed. The test-state
 * methods save and restore the profile as comma-separated text, to which the geometry drawer adds
 * its own display settings.
 */
#include "Kelvor/runscreen/ProfileDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>

#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/ProfileLabelPlacement.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/ui/DescribeControl.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/String.h"

namespace {

// The values index kPenColours, kBrushColours and the pen and brush arrays built from them, so a
// change of order or count has to be made in all of them together.
enum EColour { eNearBlack, eGreen, eRed, eNavy };
constexpr COLORREF kPenColours[4] = {RGB(7, 0, 0), RGB(0, 204, 0), RGB(255, 0, 0), RGB(0, 0, 128)};
constexpr COLORREF kBrushColours[4] = {RGB(0, 0, 0), RGB(0, 204, 0), RGB(255, 0, 0), RGB(0, 0, 128)};
// The profile's box is grown this much about its centre so that labels and marks fit round it.
constexpr double kFitMargin = 1.75;
constexpr int kCrossArm = 7;

CDistanceUnitsDescriptor CurrentUnits() {
  CDistanceUnitsDescriptor units;
  ReadDistanceUnits(&units);
  return units;
}

// Control box types 2 and 3 get pens two pixels wide; other types get one. The width is read once
// per drawer, in the constructor.
int PenWidth() {
  const LONG type = GetControlBoxType();
  return type == 2 || type == 3 ? 2 : 1;
}

// The nice lengths 0.1, 0.2, 0.5, 1, 2, 5, 10, ...
double NiceValue(int n) {
  // The remainder picks the mantissa and the quotient the decade: n = 0 gives 0.1, n = 3 gives 1,
  // n = 5 gives 5 and n = 6 gives 10. A negative n would index outside the table.
  static constexpr double kMantissa[3] = {1, 2, 5};
  return kMantissa[n % 3] * std::pow(10.0, n / 3 - 1);
}

// The test state's fields after the quoted name: separated by commas or line breaks.
std::vector<std::string> SplitFields(const std::string& text, size_t from) {
  // Empty fields in the middle are kept so that later fields hold their positions, but a trailing
  // separator adds none: "a,,b," gives "a", "" and "b".
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == ',' || text[i] == '\n') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(text[i]);
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

// The end of the quoted name that starts the text (one past its closing quote), or the first
// separator when the name is not quoted.
size_t NameEnd(const std::string& text) {
  if (!text.empty() && text[0] == '"') {
    for (size_t i = 1; i < text.size(); ++i) {
      // A backslash hides the character after it, so an escaped quote does not end the name.
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        return i + 1;
      }
    }
    return text.size();
  }
  const size_t end = text.find_first_of(",\n");
  return end == std::string::npos ? text.size() : end;
}

// Leaves *value untouched on failure, which lets callers preload a default. Trailing characters
// are tolerated, so "12x" reads as 12; a field with no leading number fails.
bool ParseInt(const std::string& field, long* value) {
  if (field.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(field.c_str(), &end, 10);
  if (end == field.c_str()) return false;
  *value = parsed;
  return true;
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2) {
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
}

}  // namespace

// ---- CProfileDrawer ----------------------------------------------------------------------------

CProfileDrawer::CProfileDrawer(CWnd* owner, std::shared_ptr<CDrawableProfile> profile)
    : m_pOwner(owner),
      m_pProfile(std::move(profile)),
      m_units(CurrentUnits()),
      m_formatter(m_units.m_nDecimals, m_units.m_nDecimals, 1, false, true, false, 1) {
  // The drawer owns these four pens and brushes for its whole life; the destructor deletes them.
  const int width = PenWidth();
  for (int i = 0; i < 4; ++i) {
    m_ahPens[i] = ::CreatePen(PS_SOLID, width, kPenColours[i]);
    m_ahBrushes[i] = ::CreateSolidBrush(kBrushColours[i]);
  }
}

CProfileDrawer::~CProfileDrawer() {
  for (int i = 0; i < 4; ++i) {
    ::DeleteObject(m_ahPens[i]);
    ::DeleteObject(m_ahBrushes[i]);
  }
  if (m_hBack) ::DeleteObject(m_hBack);
  if (m_hFront) ::DeleteObject(m_hFront);
}

// Rebuilds both bitmaps at the new size and fills them white, so a Paint that comes before the
// next Draw shows a blank area. The old picture is lost. With an empty rectangle both handles
// become null, and then BeginDrawing and Paint do nothing.
void CProfileDrawer::SetRect(HDC dc, const RECT& rect) {
  m_rect = rect;
  const RECT local = GetLocalRect();
  m_viewport.SetScreenRect(local);
  for (HBITMAP* bitmap : {&m_hBack, &m_hFront}) {
    if (*bitmap) ::DeleteObject(*bitmap);
    *bitmap = local.right > 0 && local.bottom > 0 ? ::CreateCompatibleBitmap(dc, local.right, local.bottom) : nullptr;
    if (!*bitmap) continue;
    HDC memory = ::CreateCompatibleDC(dc);
    // A bitmap can be selected into only one device context at a time, so it is swapped out again
    // before the context is deleted.
    HGDIOBJ old = ::SelectObject(memory, *bitmap);
    ::FillRect(memory, &local, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
}

// A null profile is ignored and the current one stays. The profile is shared with the caller
// rather than copied, and the picture is redrawn at once.
void CProfileDrawer::SetProfile(std::shared_ptr<CDrawableProfile> profile) {
  if (!profile) return;
  m_pProfile = std::move(profile);
  Draw();
}

// Only stores the settings; they show at the next Draw.
void CProfileDrawer::SetTitle(bool shown, int position) {
  m_bTitleShown = shown;
  m_nTitlePosition = position;
}

bool CProfileDrawer::SetScaleBar(bool shown, int companion) {
  m_bScaleBarShown = shown;
  m_nScaleBarCompanion = companion;
  return true;
}

// Works from the last finished picture, so repainting an uncovered window needs no access to the
// profile.
void CProfileDrawer::Paint(HDC paintDC) const {
  if (!m_hFront || !paintDC) return;
  HDC memory = ::CreateCompatibleDC(paintDC);
  HGDIOBJ old = ::SelectObject(memory, m_hFront);
  ::BitBlt(paintDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, memory, 0, 0,
           SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// Takes profile units and applies the display factor itself, so callers must not pass values
// already scaled. The result depends on the viewport set by FitProfile.
CPoint CProfileDrawer::ToPixel(double x, double y) const {
  const CIntegerPoint point =
      m_viewport.IntegerToScreen(m_space.WorldToInteger(x * m_units.m_dFactor, y * m_units.m_dFactor));
  return CPoint(point.x, point.y);
}

bool CProfileDrawer::FitProfile() {
  if (!m_pProfile) return false;
  CIntegerRect box;
  const double factor = m_units.m_dFactor;
  // The bound is inclusive because n segments have n + 1 vertices, counting the start.
  for (size_t k = 0; k <= m_pProfile->GetSegmentCount(); ++k) {
    const CProfileVector vertex = m_pProfile->GetVertexPosition(k);
    box.IncludePoint(m_space.WorldToInteger(vertex.x * factor, vertex.y * factor));
  }
  // The bucket is taken relative to the reference origin, as it is when drawn, so that its cross
  // also falls inside the fitted view.
  if (m_pProfile->IsBucketPositionKnown()) {
    const CProfileVector bucket = m_pProfile->GetBucketPosition();
    const CProfileVector origin = m_pProfile->GetReferenceOrigin();
    box.IncludePoint(m_space.WorldToInteger((bucket.x - origin.x) * factor, (bucket.y - origin.y) * factor));
  }
  box.ScaleAboutCentre(kFitMargin, kFitMargin);
  m_viewport.FitRect(box);
  return true;
}

// Returns a memory context with the cleared back bitmap selected, or null when there is nothing to
// draw on. Each non-null result has to be handed to EndDrawing, which restores the bitmap and
// deletes the context.
HDC CProfileDrawer::BeginDrawing() {
  if (!m_hBack) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (!dc) return nullptr;
  // The displaced bitmap is held in a member until EndDrawing, so two drawing passes on one drawer
  // must not overlap.
  m_hPreviousBitmap = ::SelectObject(dc, m_hBack);
  RECT local = GetLocalRect();
  ::FillRect(dc, &local, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawEdge(dc, &local, static_cast<UINT>(m_nEdgeStyle), BF_RECT);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  return dc;
}

// The front bitmap is replaced only once the picture is complete, so Paint does not show a
// half-drawn one. The owner is invalidated without erasing the background, because Paint covers
// the whole rectangle and an erase would only flicker.
void CProfileDrawer::EndDrawing(HDC dc) {
  const RECT local = GetLocalRect();
  if (m_hFront) {
    HDC front = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(front, m_hFront);
    ::BitBlt(front, 0, 0, local.right, local.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(front, old);
    ::DeleteDC(front);
  }
  ::SelectObject(dc, m_hPreviousBitmap);
  ::DeleteDC(dc);
  if (m_pOwner && m_pOwner->m_hWnd) ::InvalidateRect(m_pOwner->m_hWnd, &m_rect, FALSE);
}

void CProfileDrawer::DrawTitle(HDC dc) {
  if (!m_bTitleShown || !m_pProfile) return;
  HGDIOBJ oldFont = ::SelectObject(dc, GetFontSlot(kTitleFontSlot));
  const std::string name = m_pProfile->GetName();
  SIZE size{};
  ::GetTextExtentPoint32(dc, name.c_str(), static_cast<int>(name.size()), &size);
  RECT area = GetLocalRect();
  ::InflateRect(&area, -3, -3);
  const int width = area.right - area.left;
  int x = area.left, y = area.top;
  // Positions 0 to 2 are top left, centre and right, and 3 to 5 the same along the bottom;
  // anything else falls back to top left. Position 4, for example, matches the centring test and
  // the bottom test.
  const int position = m_nTitlePosition >= 1 && m_nTitlePosition <= 5 ? m_nTitlePosition : 0;
  if (position == 1 || position == 4) x = area.left + width / 2 - size.cx / 2;
  if (position == 2 || position == 5) x = area.right - size.cx;
  if (position >= 3) y = area.bottom - size.cy;
  RECT box{x, y, x + size.cx, y + size.cy};
  ::DrawText(dc, name.c_str(), -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  ::SelectObject(dc, oldFont);
}

void CProfileDrawer::DrawScaleBar(HDC dc, std::vector<CRect>* occupied) {
  if (!m_bScaleBarShown) return;
  // Pixels per display unit at the current fit, which is why FitProfile has to run first.
  const double p = 10000.0 / m_viewport.GetUnitsPerPixel();
  // The search starts at length 1 and stops at the first nice length wider than 80 pixels. With p
  // = 30, lengths 1 and 2 give 30 and 60 pixels, so 5 is chosen with a width of 150.
  int n = 3;
  // The nice lengths grow tenfold every three steps; 40 steps reach 10^12 display units.
  while (n < 40 && static_cast<int>(NiceValue(n) * p) <= 80) ++n;
  const double length = NiceValue(n);
  const int width = static_cast<int>(length * p);
  int tick = 0;
  // Finds the largest smaller nice length that divides the bar evenly. For a bar of 5, a step of 2
  // leaves a remainder of 1 and is passed over, so the step is 1, or 30 pixels when p = 30. The
  // spacing truncates to 0 if a step is narrower than a pixel.
  for (int m = n - 1; m >= 0; --m) {
    if (std::fmod(length, NiceValue(m)) < 0.00001) {
      tick = static_cast<int>(NiceValue(m) * p);
      break;
    }
  }
  m_dScaleBarLength = length;
  m_nScaleBarPixels = width;
  m_nTickSpacing = tick;

  const RECT local = GetLocalRect();
  const int x0 = local.left + 10, y0 = local.bottom - 10;
  // The bar has its own pen, two pixels wide whatever the control box type. It is deleted at the
  // end, after the old pen is selected back, since a pen still in use cannot be deleted.
  HPEN pen = ::CreatePen(PS_SOLID, 2, kPenColours[eNavy]);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldFont = ::SelectObject(dc, GetFontSlot(kLabelFontSlot));
  const POINT bar[4] = {{x0 + width, y0 - 5}, {x0 + width, y0}, {x0, y0}, {x0, y0 - 5}};
  ::Polyline(dc, bar, 4);

  auto measure = [dc](const std::string& text) {
    SIZE size{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return CRect(0, 0, size.cx, size.cy);
  };
  const std::string barText = FormatString("%.1lf%s", length, m_units.m_strLabel.c_str());
  CRect barBox = measure(barText);
  // Centres the text on the right end of the bar, just above the 5-pixel end mark.
  barBox.OffsetRect(x0 + width - barBox.Width() / 2, y0 - 5 - barBox.Height());
  RECT drawn = barBox;
  ::DrawText(dc, barText.c_str(), -1, &drawn, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM | DT_NOCLIP);
  // The text boxes are recorded so that the point labels placed later can take them into account.
  if (occupied) occupied->push_back(barBox);

  // Without a tick spacing there are no ticks and no bracket to label.
  if (tick != 0) {
    for (int x = x0; x < x0 + width; x += tick) DrawLine(dc, x, y0, x, y0 - 3);
    // The bracket stands one tick spacing high at the left end, so its label gives the length of a
    // single tick on the vertical axis.
    const POINT bracket[4] = {{x0 + 5, y0 - tick}, {x0, y0 - tick}, {x0, y0}, {x0 + 5, y0}};
    ::Polyline(dc, bracket, 4);
    // With a width of 150 and a spacing of 30 there are 5 ticks, so a bar of length 5 is labelled
    // 1.0 per tick.
    const int ticks = width / tick;
    const std::string tickText = FormatString("%.1lf%s", length / ticks, m_units.m_strLabel.c_str());
    CRect tickBox = measure(tickText);
    tickBox.OffsetRect(x0 + 7, y0 - tick - tickBox.Height() / 2);
    RECT tickDrawn = tickBox;
    ::DrawText(dc, tickText.c_str(), -1, &tickDrawn, DT_SINGLELINE | DT_NOCLIP);
    if (occupied) occupied->push_back(tickBox);
  }
  ::SelectObject(dc, oldFont);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

// Expects display units; unlike ToPixel it does no scaling.
std::string CProfileDrawer::FormatPoint(double x, double y) const {
  return "(" + m_formatter.Format(x) + ", " + m_formatter.Format(y) + ")";
}

// Writes the quoted name, unit kind, active index, vertex pairs in display units and a closing
// "|". ReadBaseState reads the fields back by position, so the order must match there. A profile
// without segments writes no pairs.
void CProfileDrawer::WriteTestState(std::string* text) {
  if (!text) return;
  std::string state;
  const std::string name = m_pProfile ? m_pProfile->GetName() : std::string();
  const size_t active = m_pProfile ? m_pProfile->GetActiveIndex() : 0;
  state = QuoteTestString(name) + "," + std::to_string(m_units.m_nKind) + "," + std::to_string(active) + ",";
  const size_t count = m_pProfile ? m_pProfile->GetSegmentCount() : 0;
  if (count > 0) {
    // Builds a format from the unit's precision: the doubled percent signs survive the first pass,
    // so 3 decimals give "%0.3f,%0.3f,".
    const std::string pair = FormatString("%%0.%df,%%0.%df,", m_units.m_nDecimals, m_units.m_nDecimals);
    for (size_t k = 0; k <= count; ++k) {
      const CProfileVector vertex = m_pProfile->GetVertexPosition(k);
      state += FormatString(pair.c_str(), vertex.x * m_units.m_dFactor, vertex.y * m_units.m_dFactor);
    }
  }
  state += "|,";
  *text = state;
}

void CProfileDrawer::ReadTestState(const std::string& text) { ReadBaseState(text); }

// Loads the shared part of the state without drawing and returns the fields after the "|" for the
// derived class, which then redraws. Units are set before the vertices because number parsing uses
// their decimals.
std::vector<std::string> CProfileDrawer::ReadBaseState(const std::string& text) {
  const size_t nameEnd = NameEnd(text);
  const std::string name = text.substr(0, nameEnd);
  // Steps over the separator behind the name; otherwise the first field would be empty and the
  // rest shifted by one.
  const std::vector<std::string> fields = SplitFields(text, nameEnd < text.size() ? nameEnd + 1 : nameEnd);
  long kind = 0, active = 0;
  size_t i = 0;
  // The index advances even when the number cannot be parsed, so a bad field does not shift the
  // later ones.
  if (i < fields.size() && ParseInt(fields[i++], &kind))
    MakeDistanceUnitsDescriptor(static_cast<int>(kind), false, &m_units);
  const bool hasActive = i < fields.size() && ParseInt(fields[i++], &active);
  // The pairs end at the field that starts with "|"; what follows belongs to the derived drawer.
  size_t end = i;
  while (end < fields.size() && (fields[end].empty() || fields[end][0] != '|')) ++end;
  // Without a "|" field, end equals the field count; the clamp then keeps the start iterator in
  // range and the result is empty.
  const std::vector<std::string> rest(fields.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, fields.size())),
                                      fields.end());
  if (!m_pProfile) return rest;
  m_pProfile->SetName(!name.empty() && name[0] == '"' ? UnquoteTestString(name) : name);
  // The text holds the vertices; the segments between them replace the profile's.
  m_pProfile->ClearSegments();
  double lastX = 0.0, lastY = 0.0;
  bool first = true;
  // Needs two fields before the end marker, so a lone trailing coordinate is ignored.
  while (i + 1 < end) {
    const double x = StringToDouble(fields[i], m_units.m_nDecimals);
    const double y = StringToDouble(fields[i + 1], m_units.m_nDecimals);
    i += 2;
    // An unreadable pair is dropped without moving the last point, so the next segment runs from
    // the last good vertex.
    if (x == CDrawableProfile::kNoValue || y == CDrawableProfile::kNoValue) continue;
    // The writer emits the start vertex too, but it makes no segment. The pairs 0,0, 3,0 and 3,-2
    // therefore give the segments (3, 0) and (0, -2).
    const bool origin = first && x == 0.0 && y == 0.0;
    first = false;
    if (origin) continue;
    m_pProfile->AddSegmentFromDisplay(x - lastX, y - lastY);
    lastX = x;
    lastY = y;
  }
  // Done after the segments are rebuilt, since the index is checked against the new count. The
  // sign is tested before the cast, which would turn a negative number into a huge one.
  if (hasActive && active >= 0 && static_cast<size_t>(active) < m_pProfile->GetSegmentCount())
    m_pProfile->SetActiveIndex(static_cast<size_t>(active));
  return rest;
}

// ---- C2DProfileDrawer --------------------------------------------------------------------------

void C2DProfileDrawer::Draw() {
  if (!m_pProfile) return;
  HDC dc = BeginDrawing();
  if (!dc) return;
  // Comes before all drawing because both the scale bar and ToPixel read the fitted viewport.
  FitProfile();
  std::vector<CRect> occupied;
  occupied.reserve(30);
  // An empty profile gets no title or scale bar, but DrawGeometry still marks its start point.
  if (m_pProfile->GetSegmentCount() > 0) {
    DrawTitle(dc);
    DrawScaleBar(dc, &occupied);
  }
  DrawGeometry(dc, &occupied);
  EndDrawing(dc);
}

// Gathers vertices and lines first and paints afterwards, because label placement needs all the
// vertices. The painting order is cross, labels, lines, marks, so the marks end up on top.
void C2DProfileDrawer::DrawGeometry(HDC dc, std::vector<CRect>* occupied) {
  // Keeps the display coordinates beside the pixel, since the label text needs the unrounded
  // values. The brush and pen are EColour indexes.
  struct CVertex {
    CPoint m_ptPixel;
    double m_dDisplayX, m_dDisplayY;
    int m_nBrush, m_nPen;
    bool m_bActive;
  };
  struct CLine {
    CPoint m_ptFrom, m_ptTo;
    int m_nPen;
  };
  const size_t count = m_pProfile->GetSegmentCount();
  const size_t activeIndex = m_pProfile->GetActiveIndex();
  const bool atStart = m_pProfile->IsAtStart();
  // The geometry shows segment k as active only while the cursor is not before it.
  const size_t activeSegment = !atStart && activeIndex >= 1 ? activeIndex : 0;
  const double factor = m_units.m_dFactor;

  std::vector<CVertex> vertices;
  std::vector<profile_labels::SVertex> placed;
  std::vector<CLine> lines;
  vertices.reserve(30);
  placed.reserve(30);
  lines.reserve(30);
  // The start has no segment leading into it, so it is paired with the one leaving it; later
  // vertices carry the segment that ends at them. With no segments the direction is zero.
  const CProfileVector first = count > 0 ? m_pProfile->GetSegment(1) : CProfileVector{};
  vertices.push_back({ToPixel(0, 0), 0.0, 0.0, eGreen, atStart ? eNearBlack : eGreen, atStart});
  placed.push_back({vertices.back().m_ptPixel, first.x, first.y, atStart});
  double x = 0.0, y = 0.0;
  for (size_t k = 1; k <= count; ++k) {
    const CProfileVector segment = m_pProfile->GetSegment(k);
    // The running sum stays in profile units because ToPixel scales it; only the stored display
    // coordinates are multiplied by the factor here.
    x += segment.x;
    y += segment.y;
    const CPoint pixel = ToPixel(x, y);
    const bool active = k == activeSegment;
    // With marks shown, only the active segment is red; with marks hidden, the whole outline is.
    lines.push_back({vertices.back().m_ptPixel, pixel, !m_bMarksShown || active ? eRed : eNearBlack});
    vertices.push_back(
        {pixel, x * factor, y * factor, active && m_bMarksShown ? eRed : eNearBlack, eNearBlack, active});
    placed.push_back({pixel, segment.x, segment.y, active});
  }

  std::vector<profile_labels::SLabel> labels;
  if (m_bMarksShown) {
    if (m_pProfile->IsBucketPositionKnown()) {
      const CProfileVector bucket = m_pProfile->GetBucketPosition();
      const CProfileVector origin = m_pProfile->GetReferenceOrigin();
      const CPoint cross = ToPixel(bucket.x - origin.x, bucket.y - origin.y);
      HGDIOBJ oldPen = ::SelectObject(dc, m_ahPens[eNavy]);
      // LineTo leaves out its end pixel, so drawing all four arms outward from the centre keeps
      // them equal.
      DrawLine(dc, cross.x, cross.y, cross.x - kCrossArm, cross.y);
      DrawLine(dc, cross.x, cross.y, cross.x, cross.y - kCrossArm);
      DrawLine(dc, cross.x, cross.y, cross.x + kCrossArm, cross.y);
      DrawLine(dc, cross.x, cross.y, cross.x, cross.y + kCrossArm);
      ::SelectObject(dc, oldPen);
    }
    if (m_bLabelsShown) {
      HGDIOBJ oldFont = ::SelectObject(dc, GetFontSlot(kLabelFontSlot));
      for (size_t i = 0; i < vertices.size(); ++i) {
        profile_labels::SLabel label;
        label.m_strText = FormatPoint(vertices[i].m_dDisplayX, vertices[i].m_dDisplayY);
        SIZE size{};
        ::GetTextExtentPoint32(dc, label.m_strText.c_str(), static_cast<int>(label.m_strText.size()), &size);
        const CPoint& at = vertices[i].m_ptPixel;
        // Starts centred on the vertex. Adding the full size to the left and top edges keeps odd
        // sizes exact: a width of 15 runs from x - 7 to x + 8.
        label.m_rect =
            CRect(at.x - size.cx / 2, at.y - size.cy / 2, at.x - size.cx / 2 + size.cx, at.y - size.cy / 2 + size.cy);
        // Receives the address of the rectangle, so the label can be moved from its centred start.
        // The shared occupied list already holds the scale bar's text boxes.
        label.m_nStepsUsed = profile_labels::PlaceLabel(&label.m_rect, placed, i, occupied);
        label.m_nVertex = i;
        labels.push_back(label);
      }
      ::SelectObject(dc, oldFont);
    }
  }
  if (m_bLabelsShown && !labels.empty()) profile_labels::DrawLabels(dc, labels, placed);

  // Pens are switched only when the colour changes. The pen displaced first is the one to restore;
  // it stays null when there are no lines.
  HGDIOBJ savedPen = nullptr;
  int selected = -1;
  for (const CLine& line : lines) {
    if (line.m_nPen != selected) {
      HGDIOBJ previous = ::SelectObject(dc, m_ahPens[line.m_nPen]);
      if (!savedPen) savedPen = previous;
      selected = line.m_nPen;
    }
    DrawLine(dc, line.m_ptFrom.x, line.m_ptFrom.y, line.m_ptTo.x, line.m_ptTo.y);
  }
  if (savedPen) ::SelectObject(dc, savedPen);

  if (!m_bMarksShown) return;
  HGDIOBJ oldPen = ::SelectObject(dc, m_ahPens[eNearBlack]);
  HGDIOBJ oldBrush = ::SelectObject(dc, m_ahBrushes[eNearBlack]);
  // These trackers must match the objects just selected, or the first vertex could be drawn in the
  // wrong colour.
  int pen = eNearBlack, brush = eNearBlack;
  for (const CVertex& vertex : vertices) {
    if (vertex.m_nPen != pen) ::SelectObject(dc, m_ahPens[pen = vertex.m_nPen]);
    if (vertex.m_nBrush != brush) ::SelectObject(dc, m_ahBrushes[brush = vertex.m_nBrush]);
    // The active vertex gets a larger mark, 8 pixels across instead of 6.
    const int r = vertex.m_bActive ? 4 : 3;
    ::Ellipse(dc, vertex.m_ptPixel.x - r, vertex.m_ptPixel.y - r, vertex.m_ptPixel.x + r, vertex.m_ptPixel.y + r);
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
}

// Appends six settings behind the "|" of the base state, in the order in which ReadTestState fills
// its array.
void C2DProfileDrawer::WriteTestState(std::string* text) {
  if (!text) return;
  CProfileDrawer::WriteTestState(text);
  *text += FormatString("%d,%d,", m_bTitleShown ? 1 : 0, m_nTitlePosition);
  *text += FormatString("%d,%d,%d,", m_bScaleBarShown ? 1 : 0, m_nEdgeStyle, m_bMarksShown ? 1 : 0);
  *text += FormatString("%d", m_bLabelsShown ? 1 : 0);
}

void C2DProfileDrawer::ReadTestState(const std::string& text) {
  if (text.empty()) return;
  const std::vector<std::string> rest = ReadBaseState(text);
  // Starts from the current settings, so a field that is missing or unreadable leaves its setting
  // as it was.
  long values[6] = {m_bTitleShown, m_nTitlePosition, m_bScaleBarShown, m_nEdgeStyle, m_bMarksShown, m_bLabelsShown};
  for (size_t i = 0; i < 6 && i < rest.size(); ++i) ParseInt(rest[i], &values[i]);
  m_bTitleShown = values[0] != 0;
  m_nTitlePosition = static_cast<int>(values[1]);
  m_bScaleBarShown = values[2] != 0;
  m_nEdgeStyle = static_cast<int>(values[3]);
  m_bMarksShown = values[4] != 0;
  m_bLabelsShown = values[5] != 0;
  Draw();
}

// ---- C2DProfileDescriptionDrawer ---------------------------------------------------------------

C2DProfileDescriptionDrawer::C2DProfileDescriptionDrawer(CWnd* owner, std::shared_ptr<CDrawableProfile> profile)
    : CProfileDrawer(owner, std::move(profile)),
      m_slope(static_cast<ESlopeUnits>(ReadDisplayUnitsKey("Display.Units.Grade", 0))),
      m_strSlopeFormat(LoadResourceString(4391)),
      m_strVertical(LoadResourceString(4394)),
      m_strNearVertical(LoadResourceString(4395)),
      m_strPointFormat(LoadResourceString(4392)),
      m_strLengthFormat(LoadResourceString(4393)),
      m_strSegmentFormat(LoadResourceString(4396)),
      m_strBucket(LoadResourceString(4397)),
      m_strSlopeSymbol(GetSlopeUnitSymbol(static_cast<int>(m_slope.m_eUnits))) {
  m_vecLastDescription.reserve(2);
}

std::string C2DProfileDescriptionDrawer::SlopeText(double dx, double dy) const {
  if (std::fabs(dx) <= 0.01) return m_strVertical;
  const double ratio = dy / dx;
  if (std::fabs(ratio) >= 100) return m_strNearVertical;
  return FormatString(m_strSlopeFormat.c_str(), m_slope.Format(ratio).c_str(), m_strSlopeSymbol.c_str());
}

// Builds the text pieces without drawing them. There is at least one line, which Draw relies on
// when it divides by the line count.
void C2DProfileDescriptionDrawer::Compose() {
  const double factor = m_units.m_dFactor;
  const size_t k = m_pProfile->GetActiveIndex();
  const CPiece spacer{false, "  "};
  std::vector<CLine> lines;
  CLine first;
  first.reserve(10);
  const CProfileVector vertex = m_pProfile->GetVertexPosition(k);
  // Points are numbered from 1 for the reader, so index 0 appears as point 1.
  first.push_back({true, FormatString(m_strPointFormat.c_str(), static_cast<int>(k + 1))});
  first.push_back(spacer);
  first.push_back({false, FormatPoint(vertex.x * factor, vertex.y * factor)});
  first.push_back(spacer);
  lines.push_back(first);
  // Segment k ends at vertex k, shown as running from point k to point k + 1. At index 0 no
  // segment leads to the point, so the second line is left out.
  if (k >= 1 && k <= m_pProfile->GetSegmentCount()) {
    const CProfileVector segment = m_pProfile->GetSegment(k);
    const double dx = segment.x * factor, dy = segment.y * factor;
    CLine second;
    second.reserve(10);
    second.push_back({true, FormatString(m_strSegmentFormat.c_str(), static_cast<int>(k), static_cast<int>(k + 1))});
    second.push_back(spacer);
    second.push_back({false, FormatString(m_strLengthFormat.c_str(), m_formatter.Format(std::hypot(dx, dy)).c_str())});
    second.push_back(spacer);
    second.push_back({false, SlopeText(dx, dy)});
    if (m_pProfile->IsBucketPositionKnown()) {
      const CProfileVector bucket = m_pProfile->GetBucketPosition();
      const CProfileVector origin = m_pProfile->GetReferenceOrigin();
      second.push_back({false, "    "});
      second.push_back({true, m_strBucket});
      second.push_back(spacer);
      second.push_back({false, FormatPoint((bucket.x - origin.x) * factor, (bucket.y - origin.y) * factor)});
    }
    second.push_back(spacer);
    lines.push_back(second);
  }
  m_vecLastDescription = std::move(lines);
}

void C2DProfileDescriptionDrawer::Draw() {
  if (!m_pProfile) return;
  HDC dc = BeginDrawing();
  if (!dc) return;
  // No geometry is drawn here, but the scale bar still takes its length from the fitted viewport.
  FitProfile();
  DrawTitle(dc);
  Compose();
  RECT area = GetLocalRect();
  ::InflateRect(&area, -2, -2);
  const int lineHeight = (area.bottom - area.top) / static_cast<int>(m_vecLastDescription.size());
  HGDIOBJ oldFont = ::SelectObject(dc, GetFontSlot(kValueFontSlot));
  // Tracks which font is selected and carries over from line to line. It starts false to match the
  // value font selected above.
  bool heading = false;
  for (size_t i = 0; i < m_vecLastDescription.size(); ++i) {
    const int top = area.top + static_cast<int>(i) * lineHeight + (i > 0 ? 1 : 0);
    int left = area.left + 4;
    for (const CPiece& piece : m_vecLastDescription[i]) {
      if (piece.m_bHeading != heading) {
        heading = piece.m_bHeading;
        ::SelectObject(dc, GetFontSlot(heading ? kHeadingFontSlot : kValueFontSlot));
      }
      RECT box{left, top, area.right, top + lineHeight};
      ::DrawText(dc, piece.m_strText.c_str(), -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      SIZE size{};
      ::GetTextExtentPoint32(dc, piece.m_strText.c_str(), static_cast<int>(piece.m_strText.size()), &size);
      // Each piece starts where the one before ended, measured in the font it was drawn with, so
      // the spacer pieces set the gaps.
      left += size.cx;
    }
  }
  ::SelectObject(dc, oldFont);
  // There are no point labels to keep clear of the bar, so no occupied list is passed.
  DrawScaleBar(dc, nullptr);
  EndDrawing(dc);
}

void C2DProfileDescriptionDrawer::WriteTestState(std::string* text) {
  if (!text) return;
  CProfileDrawer::WriteTestState(text);
  // The state ends at the "|" that closes the vertices.
  if (!text->empty() && text->back() == ',') text->pop_back();
}

void C2DProfileDescriptionDrawer::ReadTestState(const std::string& text) {
  if (text.empty()) return;
  // The returned fields are dropped because this drawer stores no settings of its own after the
  // "|".
  ReadBaseState(text);
  Draw();
}
