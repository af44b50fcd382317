/*
 * Draws a side-on elevation profile of the current guidance line and runs the view that shows it.
 * The view thread alternates between waiting for messages and a display cycle that pans and
 * redraws when required. The design artist walks the line's elements outward from a reference
 * position, which sits at x = 0, turning element lengths into x and scaled elevations into y. That
 * reference comes from the machine's latest solution or, in cursor mode, from a position received
 * by message. The machine artist places the machine symbol at x = 0 as well. When the output is
 * redirected to another device context, the machine symbol is hidden and the view follows the
 * reference elevation instead.
 */
#include "Kavren/guidance/ProfileView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/ScaleArtist.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/units/Utilities.h"

namespace kavren {

namespace {

// Elevations are multiplied by this before drawing, while element lengths are used as x distances
// unchanged. An elevation of 12.5 at a vertical scale of 2 lands at y = 250000.
constexpr double kUnitsPerMetre = 10000;
constexpr unsigned kUnitsChange = 15;
// The search kind of the profile's best-element requests.
constexpr int32_t kProfileSearchKind = 2;
constexpr size_t kReserved = 20;
constexpr int kStationFont = 16;
constexpr int kHighLowFont = 2;
constexpr int kLineWidth = 2;
constexpr int kBestElementSearchPoint = kProfileSearchKind;

// 1e308 marks a missing number. It is itself finite, so isfinite alone would let it through; NaN
// and the infinities are refused too.
bool IsValue(double value) { return value != 1e308 && std::isfinite(value); }

// Keys reach a view on the run screen only while no dialog or message box is over it (with no
// window stack at all, nothing covers it).
bool IsRunScreenOnTop() {
  const EWindowKind kind = CQM_WindowManager::GetTopManagedWindow().m_eKind;
  return kind == eWindowKindApplication || kind == eWindowKindNone;
}

// An empty rectangle intersects nothing, which is why a zeroed "last label" rectangle means that
// no label has been drawn yet. Shared edges do not count: a box ending at x = 50 and one starting
// at x = 50 may both be drawn.
bool Intersects(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top || b.right <= b.left || b.bottom <= b.top) return false;
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Publish(unsigned event, unsigned parameter) {
  auto payload = std::make_shared<CProfileViewUIEvent>();
  payload->m_Event = static_cast<ESimpleUIEvent>(event);
  payload->m_Param = parameter;
  (new CMessage<CProfileViewUIEvent>(std::move(payload)))->Publish();
}

// The result may be null, and callers then carry on as if no solution had arrived.
std::shared_ptr<const C3DSolution> FreshSolution() {
  return KeepLatestMessage::GetLatest<C3DSolution>(CProfileView::kFreshSolutionMs).Get();
}

// The fraction along the element of a guidance result; arcs give none and are measured instead.
double FractionOf(const CGuidableElementLocation& location) {
  double f = location.m_dParameter;
  if (!IsValue(f) && location.m_pElement != nullptr) f = location.m_pElement->GetParameterAt(location.m_point);
  // With no usable fraction the reference falls back to the element's start; the clamp below keeps
  // it from lying beyond either end.
  if (!IsValue(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

// clang-format off
const int kFigure0[] = {4000, -1000, 4000, 0, 0, 0, 0, -1000};
const int kFigure1[] = {400, -400, 400, 0, 0, 0, 0, -400};
const int kFigure2[] = {4000, -100, 4000, 0, 400, 0, 400, -100};
// clang-format on
const int* const kFigures[] = {kFigure0, kFigure1, kFigure2};
// The four arrays run in parallel: entry i of each describes figure i. A count is in points, so a
// figure of eight numbers counts 4. Adding a figure means extending all four arrays and the 3
// passed to the constructor below.
const int kCounts[] = {4, 4, 4};
const int kFills[] = {10, 9, 0};
const char* const kNames[] = {"unamed_figure", "unamed_figure", "unamed_figure"};

}  // namespace

CKerbAndGutterProfile::CKerbAndGutterProfile() : CTableSymbol(3, kFigures, kCounts, kFills, kNames, 4000, 300) {}

// ---- CProfileViewDesignArtist ----

CProfileViewDesignArtist::CProfileViewDesignArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedForegroundArtist(canvas, trace),
      CScaleCalculator([] { return static_cast<int>(GetPavingKeys().UnitsDistance.Get()); }) {}

bool CProfileViewDesignArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// Reports the extent of the runs drawn by the latest Draw, enlarged about its centre. Before a
// first Draw, or when nothing could be drawn, the rectangle is empty and is passed on unscaled.
CIntegerRect& CProfileViewDesignArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_extent;
  if (!bounds.empty) bounds.ScaleAboutCentre(2.0, 2.0);
  return bounds;
}

// AddElement treats the label interval as a number in display units, so it has to be chosen again,
// and only after the new units are loaded.
void CProfileViewDesignArtist::ReloadDisplayUnits() {
  ReloadUnits();
  OnViewChanged();
}

void CProfileViewDesignArtist::OnViewChanged() {
  const CIntegerRect& visible = GetView().GetVisibleRect();
  // Widened to 64 bits because the edges may lie far apart: from -2000000000 to 2000000000 the
  // width is 4000000000, too much for a signed 32-bit integer but not for the unsigned parameter
  // published next.
  const int64_t width = visible.empty ? 0 : int64_t{visible.right} - visible.left;
  if (GetCanvas() != nullptr) Publish(kViewWidthEvent, static_cast<unsigned>(std::max<int64_t>(width, 0)));
  // Dividing by the units per metre gives metres per pixel: 500 units per pixel become 0.05.
  m_dLabelInterval = ChooseInterval(GetView().GetUnitsPerPixel() / kUnitsPerMetre);
}

// Takes over a line and asks for its best element; the reply comes back through SetBestElement. A
// null line or one of another kind is ignored, and the line held before stays in use.
void CProfileViewDesignArtist::SetLine(std::shared_ptr<const CGuidableLine> line) {
  if (!line || line->GetLineKind() != 0) return;
  m_pLine = std::move(line);
  // The handle's ID travels with the search request, so a reply can be matched to this particular
  // SetLine call even if the same line is set twice.
  m_pHandle = m_pLine->CreateGuidanceHandle();
  m_bHavePosition = false;
  // A line with no elements or a placeholder is still stored, but there is nothing to search on
  // it.
  if (m_pLine->GetHead() == nullptr || m_pLine->IsPlaceholder()) return;
  (new CMessage<CBestElementSearch>(std::make_shared<const CBestElementSearch>(
       static_cast<int32_t>(m_pHandle->GetID()), static_cast<int32_t>(m_pLine->GetLineID()), kBestElementSearchPoint)))
      ->Publish();
}

void CProfileViewDesignArtist::SetBestElement(const CBestElementResult& result) {
  // Replies can arrive after the line has been replaced. Both the handle ID and the line ID must
  // match, or an element of an earlier line would be set on the current handle.
  if (!m_pHandle || !m_pLine || result.m_nFirstValue != static_cast<int32_t>(m_pHandle->GetID()) ||
      result.m_nLineID != m_pLine->GetLineID())
    return;
  // The handle takes a non-const pointer while the result carries a const one. UpdateReference
  // passes this handle to CalculateGuidance.
  m_pHandle->SetCurrentElement(const_cast<CGuidableElement*>(result.m_pElement));
}

void CProfileViewDesignArtist::SetHighLowPoints(std::shared_ptr<const CGuidanceLineViewPoints> points) {
  m_pPoints = std::move(points);
}

// A null cursor ends cursor mode. The old reference then stays in place until the next Draw runs
// UpdateReference, which takes it from the machine solution again.
void CProfileViewDesignArtist::SetCursor(std::shared_ptr<const CGuidanceLineViewPosition> cursor) {
  m_pCursor = std::move(cursor);
  m_bCursorMode = m_pCursor != nullptr;
  if (m_bCursorMode) {
    const CGuidanceLineViewState state = m_pCursor->GetPosition();
    m_reference = {state.m_pElement, state.m_dFraction};
    m_bHavePosition = state.m_pElement != nullptr;
  }
}

// Interpolates linearly between the element's end elevations: from 10 to 12 at fraction 0.25 gives
// 10.5. On false the output argument is left untouched, so callers must test the result.
bool CProfileViewDesignArtist::GetReferenceElevation(double& elevation) const {
  ProfileReference reference = m_reference;
  if (m_bCursorMode && m_pCursor) {
    // The cursor is asked directly, so the answer does not depend on a Draw having refreshed
    // m_reference first.
    const CGuidanceLineViewState state = m_pCursor->GetPosition();
    reference = {state.m_pElement, state.m_dFraction};
  } else if (!m_bHavePosition) {
    return false;
  }
  if (reference.element == nullptr) return false;
  const double e0 = reference.element->GetStartElevation(), e1 = reference.element->GetEndElevation();
  if (!IsValue(e0) || !IsValue(e1)) return false;
  elevation = e0 + reference.fraction * (e1 - e0);
  return true;
}

// Settles, for one Draw, where x = 0 lies on the line and whether the profile is mirrored. If no
// position can be found, m_bHavePosition stays false and BuildAndDraw draws nothing.
void CProfileViewDesignArtist::UpdateReference() {
  m_bReversed = false;
  if (m_bCursorMode && m_pCursor) {
    const CGuidanceLineViewState state = m_pCursor->GetPosition();
    m_reference = {state.m_pElement, state.m_dFraction};
    m_bHavePosition = state.m_pElement != nullptr;
  } else {
    m_bHavePosition = false;
    const std::shared_ptr<const C3DSolution> solution = FreshSolution();
    if (m_pLine && m_pHandle && solution && !solution->m_frames.empty()) {
      const C3DCoord& origin = solution->m_frames[C3DSolution::kMachineFrame].m_origin;
      CGuidableElementLocation location;
      if (IsValue(origin.x) && IsValue(origin.y) &&
          m_pLine->CalculateGuidance(m_pHandle, origin.x, origin.y, location) && location.m_pElement != nullptr) {
        m_reference = {location.m_pElement, FractionOf(location)};
        m_bHavePosition = true;
        // Driving against the line's direction mirrors the profile, so that what lies ahead of the
        // machine keeps to the same side. In cursor mode there is no heading to compare and this
        // step does not apply.
        if (IsValue(solution->m_dHeading)) m_bReversed = IsHeadingReversed(location.m_dDirection, solution->m_dHeading);
      }
    }
  }
  // The operator's setting toggles the result rather than setting it: when the machine already
  // runs against the line, the two mirrorings cancel out.
  if (GetPavingKeys().ProfileViewReverseView.GetValue() != 0) m_bReversed = !m_bReversed;
}

// Both edges are excluded, and an empty visible rectangle contains nothing. In that case each walk
// in BuildAndDraw stops after the first element it adds.
bool CProfileViewDesignArtist::InsideVisibleX(int64_t x) const {
  const CIntegerRect& visible = GetView().GetVisibleRect();
  return !visible.empty && x > visible.left && x < visible.right;
}

// Draws the points collected so far and always empties the list, so the caller can start the next
// run at once. A single point makes no line and is dropped.
void CProfileViewDesignArtist::DrawRun(CDC& dc, std::vector<CIntegerPoint>& polyline) {
  if (polyline.size() >= 2) {
    CIntegerRect bounds;
    for (const CIntegerPoint& p : polyline) bounds.IncludePoint(p);
    // The extent is taken before the vertical offset is applied, so the reported bounds follow the
    // black line and not the raised copy.
    m_extent.IncludeRect(bounds);
    std::vector<CIntegerPoint> pixels(polyline.size());
    // The line in black, then its red copy raised by the vertical offset: with no offset the red
    // copy covers the black line.
    GetView().CopyAndTransformPoints(pixels.data(), polyline.data(), static_cast<int>(polyline.size()));
    SelectPen(&dc, 0, kLineWidth);
    DrawPolyline(dc, pixels.data(), static_cast<int>(pixels.size()));
    RestorePen(&dc);
    // The copy is transformed again from integer units, since the offset is held in those and not
    // in pixels. The sum is formed in 64 bits because two 32-bit values may add up to more than 32
    // bits hold.
    for (size_t i = 0; i < polyline.size(); ++i)
      pixels[i] =
          GetView().IntegerToScreen({polyline[i].x, CIntegerPoint::Wrap(int64_t{polyline[i].y} + m_nOffsetUnits)});
    SelectPen(&dc, kOffsetColour, kLineWidth);
    DrawPolyline(dc, pixels.data(), static_cast<int>(pixels.size()));
    RestorePen(&dc);
  }
  polyline.clear();
}

// Appends one element to a run and moves runningX to its far end. With runningX at 3000 and a
// length of 5000, going forward covers 3000 to 8000 and leaves 8000; going backward covers -2000
// to 3000 and leaves -2000. The result tells the caller whether to continue on this side, which
// holds while the far end is still visible.
bool CProfileViewDesignArtist::AddElement(CDC& dc, const CGuidableElement& element, bool forward, int32_t& runningX,
                                          std::vector<CIntegerPoint>& polyline) {
  const double length = element.GetLength();
  // Without a usable length the place of everything beyond is unknown, so this side of the walk
  // ends. Missing elevations, further down, only break the line.
  if (!IsValue(length) || !CIntegerPoint::IsInRange(length)) return false;
  const int64_t l = static_cast<int64_t>(length);
  int64_t startX = forward ? runningX : int64_t{runningX} - l;
  int64_t endX = forward ? int64_t{runningX} + l : runningX;
  if (!CIntegerPoint::IsInRange(static_cast<double>(startX)) || !CIntegerPoint::IsInRange(static_cast<double>(endX)))
    return false;
  runningX = static_cast<int32_t>(forward ? endX : startX);
  // runningX is kept unmirrored throughout; mirroring is applied only to the values that are
  // tested or drawn. Storing the negated value would make the next element run the wrong way.
  const int64_t farX = (m_bReversed ? -1 : 1) * (forward ? endX : startX);
  const bool continues = InsideVisibleX(farX);

  const double e0 = element.GetStartElevation(), e1 = element.GetEndElevation();
  const double y0 = m_dScale * e0 * kUnitsPerMetre, y1 = m_dScale * e1 * kUnitsPerMetre;
  // An element without elevations has no place in the profile: the line breaks there.
  if (element.IsGap() || !IsValue(e0) || !IsValue(e1) || !CIntegerPoint::IsInRange(y0) ||
      !CIntegerPoint::IsInRange(y1)) {
    // runningX has already moved past this element, so later ones keep their true distance and an
    // opening as long as the element shows in the line.
    DrawRun(dc, polyline);
    return continues;
  }

  // Station labels between the element's stations (cursor mode only).
  const double s0 = element.GetStartStation(), s1 = element.GetEndStation();
  // Equal stations are excluded because the division by s1 - s0 below would fail, and a zero
  // interval or factor would do the same to the loop limits.
  if (m_bCursorMode && IsValue(s0) && IsValue(s1) && s1 != s0 && m_dLabelInterval > 0 && GetUnits().m_dFactor > 0) {
    // Converts the interval from display units to the units of the stations: 100 at a factor of
    // 3.28 means a label about every 30.49.
    const double interval = m_dLabelInterval / GetUnits().m_dFactor;
    const double lo = std::min(s0, s1), hi = std::max(s0, s1);
    // A station on a joint belongs to the element that ends there: labelled by both elements it
    // would show twice, once above and once below the line. Only the line's first element labels
    // its start.
    const CGuidableElement* previous = element.GetPrevious();
    const bool labelsStart = previous == nullptr || previous->IsPointElement();
    // Visits the multiples of the interval within the element. For stations 35 to 90 and an
    // interval of 20, k runs from 2 to 4 and gives 40, 60 and 80. Stations may also fall along the
    // element, since t is measured from s0 with the sign of s1 - s0.
    for (double k = std::ceil(lo / interval); k <= std::floor(hi / interval); ++k) {
      const double station = k * interval;
      // The product k * interval can miss s0 by a rounding error, so the comparison allows a
      // relative tolerance, with a fixed minimum for stations near zero.
      if (!labelsStart && std::fabs(station - s0) <= 1e-9 * std::max(1.0, std::fabs(s0))) continue;
      const double t = (station - s0) / (s1 - s0);
      double x = static_cast<double>(startX) + t * static_cast<double>(l);
      if (m_bReversed) x = -x;
      if (!InsideVisibleX(static_cast<int64_t>(x))) continue;
      // Even multiples go above the line and odd ones below, so neighbours alternate. Because the
      // side depends on k and not on drawing order, a label does not switch sides when the view
      // moves.
      m_vecStationLabels.push_back(
          ProfileStationLabel{static_cast<int32_t>(x), station, e0 + t * (e1 - e0), std::fmod(std::fabs(k), 2.0) == 0});
    }
  }

  // Mirroring waits until here because the station labels above are computed from the unmirrored
  // startX and negated one by one; doing it earlier would mirror them twice.
  if (m_bReversed) {
    startX = -startX;
    endX = -endX;
  }
  const CIntegerPoint start{static_cast<int32_t>(startX), static_cast<int32_t>(y0)};
  const CIntegerPoint end{static_cast<int32_t>(endX), static_cast<int32_t>(y1)};
  // Going backward the element's start point joins the one drawn before only by chance: each
  // element of the behind side is usually a run of its own.
  const CIntegerPoint first = forward ? start : end;
  const CIntegerPoint second = forward ? end : start;
  // Elements share a run only where their points coincide exactly. A jump in elevation at a joint,
  // or a skipped gap, therefore leaves a break and no connecting stroke.
  if (!polyline.empty() && !(polyline.back() == first)) DrawRun(dc, polyline);
  if (polyline.empty()) polyline.push_back(first);
  polyline.push_back(second);

  if (m_pPoints) {
    const int kind = m_pPoints->GetPointKind(&element);
    if (kind == 0 || kind == 1) {
      m_vecHighLowLabels.push_back(ProfileHighLowLabel{end.x, kind, e1});
      // The box of a low point hangs below the line, so the station label added last is put above
      // it, whatever side its multiple gave it.
      if (kind == 1 && IsValue(s1) && !m_vecStationLabels.empty()) m_vecStationLabels.back().above = true;
    }
  }
  return continues;
}

// Walks the line from the reference element in both directions, one element per side and step,
// until each side leaves the visible range or the line ends. The label lists are only filled here;
// Draw paints them afterwards.
void CProfileViewDesignArtist::BuildAndDraw(CDC& dc) {
  m_vecBehind.clear();
  m_vecAhead.clear();
  m_vecStationLabels.clear();
  m_vecHighLowLabels.clear();
  m_vecBehind.reserve(kReserved);
  m_vecAhead.reserve(kReserved);
  if (m_bCursorMode) {
    m_vecStationLabels.reserve(kReserved);
    m_vecHighLowLabels.reserve(kReserved);
  }
  // Reset before the early returns, so that without a position the bounds come out empty and do
  // not keep the previous drawing's extent.
  m_extent = CIntegerRect{};
  if (!m_bHavePosition || m_reference.element == nullptr || !m_pLine) return;
  const CGuidableElement* reference = m_reference.element;
  const double length = reference->GetLength();
  if (!IsValue(length) || !CIntegerPoint::IsInRange(length)) return;
  // This is the x of the reference element's end. With a length of 8000 and a fraction of 0.25 it
  // is 6000; going back 8000 puts the start at -2000, so the reference point itself falls on x =
  // 0.
  const int32_t start = static_cast<int32_t>(length - m_reference.fraction * length);
  int32_t aheadX = start, behindX = start;
  // Limiting the steps to the element count ends the walk even if the elements link back into a
  // ring.
  const int steps = m_pLine->GetElementCount();

  const CGuidableElement* ahead = reference;
  // Null means the backward walk has not begun: its first step takes the reference element itself,
  // while the forward walk starts with the element after it.
  const CGuidableElement* behind = nullptr;
  bool aheadGoes = true, behindGoes = true;
  for (int step = 0; step < steps && (aheadGoes || behindGoes); ++step) {
    if (aheadGoes) {
      ahead = ahead->GetNext();
      // A gap is stepped over here by adding its length. Should a second gap follow directly,
      // AddElement handles it by breaking the run.
      if (ahead != nullptr && ahead->IsGap()) {
        // The clamp is done in floating point before the cast, since converting a double outside
        // the 32-bit range to an integer is undefined.
        aheadX = static_cast<int32_t>(std::clamp<double>(aheadX + ahead->GetLength(), INT32_MIN, INT32_MAX));
        ahead = ahead->GetNext();
      }
      // A point element counts as the end of the line, the same test AddElement uses to recognise
      // the line's first element.
      if (ahead == nullptr || ahead->IsPointElement())
        aheadGoes = false;
      else
        aheadGoes = AddElement(dc, *ahead, true, aheadX, m_vecAhead);
    }
    if (behindGoes) {
      behind = behind == nullptr ? reference : behind->GetPrevious();
      if (behind != nullptr && behind->IsGap()) {
        behindX = static_cast<int32_t>(std::clamp<double>(behindX - behind->GetLength(), INT32_MIN, INT32_MAX));
        behind = behind->GetPrevious();
      }
      if (behind == nullptr || behind->IsPointElement())
        behindGoes = false;
      else
        behindGoes = AddElement(dc, *behind, false, behindX, m_vecBehind);
    }
  }
  // AddElement draws a run only when it breaks, so the last one on each side is still waiting
  // here.
  DrawRun(dc, m_vecBehind);
  DrawRun(dc, m_vecAhead);
}

// The order matters: scale and offset are read first because BuildAndDraw uses them, and
// UpdateReference must settle the position and mirroring before the walk starts.
void CProfileViewDesignArtist::Draw(CDC& dc) {
  const CPavingKeys& keys = GetPavingKeys();
  m_dScale = keys.ProfileViewVerticalScale.GetValue();
  if (!IsValue(m_dScale)) m_dScale = 2;
  const double offset = keys.VertOffset.GetValue();
  // The offset is exaggerated like the elevations: 0.05 at a scale of 2 raises the red copy by
  // 1000 units.
  const double offsetUnits = IsValue(offset) ? m_dScale * offset * kUnitsPerMetre : 0;
  m_nOffsetUnits = CIntegerPoint::IsInRange(offsetUnits) ? static_cast<int32_t>(std::lround(offsetUnits)) : 0;
  UpdateReference();
  BuildAndDraw(dc);
  if (!m_bCursorMode) return;

  // Labels are collected from both walks in turn. Sorted by x, each one needs comparing only with
  // the last one drawn to find an overlap.
  std::sort(m_vecStationLabels.begin(), m_vecStationLabels.end(),
            [](const ProfileStationLabel& a, const ProfileStationLabel& b) { return a.x < b.x; });
  SelectPenAndBrush(dc, kStationColour, kStationColour, 1);
  for (const ProfileStationLabel& label : m_vecStationLabels) DrawStationLabel(dc, label);
  RestorePenAndBrush(dc);
  // Emptied after the pass so that the next Draw starts with no label to collide with.
  m_rcLastStation = RECT{0, 0, 0, 0};

  std::sort(m_vecHighLowLabels.begin(), m_vecHighLowLabels.end(),
            [](const ProfileHighLowLabel& a, const ProfileHighLowLabel& b) { return a.x < b.x; });
  SelectPenAndBrush(dc, kHighColour, kHighColour, 1);
  // High and low points are drawn in separate passes with a rectangle each, so a high label never
  // suppresses a low one.
  for (const ProfileHighLowLabel& label : m_vecHighLowLabels)
    if (label.kind == 0) DrawHighLowLabel(dc, label, m_rcLastHigh);
  RestorePenAndBrush(dc);
  m_rcLastHigh = RECT{0, 0, 0, 0};
  SelectPenAndBrush(dc, kLowColour, kLowColour, 1);
  for (const ProfileHighLowLabel& label : m_vecHighLowLabels)
    if (label.kind == 1) DrawHighLowLabel(dc, label, m_rcLastLow);
  RestorePenAndBrush(dc);
  m_rcLastLow = RECT{0, 0, 0, 0};

  SelectPenAndBrush(dc, kCursorColour, kCursorColour, 1);
  DrawCursorMarker(dc);
  RestorePenAndBrush(dc);
}

// The tick is drawn for every label whose y is in range; only the text is left out when it would
// overlap the text before it.
void CProfileViewDesignArtist::DrawStationLabel(CDC& dc, const ProfileStationLabel& label) {
  const double y = m_dScale * label.elevation * kUnitsPerMetre;
  if (!CIntegerPoint::IsInRange(y)) return;
  const CIntegerPoint p = GetView().IntegerToScreen({label.x, static_cast<int32_t>(y)});
  const CIntegerPoint tick[] = {{p.x, p.y - 3}, {p.x, p.y + 3}};
  DrawPolyline(dc, tick, 2);
  char text[64];
  std::snprintf(text, sizeof text, "%.*lf%s", GetUnits().m_nDecimals, label.station * GetUnits().m_dFactor,
                GetUnits().m_strLabel.c_str());
  SelectFont(&dc, kStationFont);
  const CSize size = dc.GetTextExtent(text, static_cast<int>(std::char_traits<char>::length(text)));
  // Screen y grows downward. For text 40 wide and 12 high at (100, 200), the box above the line
  // spans x 80 to 120 and y 185 to 197.
  RECT box = label.above ? RECT{p.x - size.cx / 2, p.y - 3 - size.cy, p.x + size.cx / 2, p.y - 3}
                         : RECT{p.x - size.cx / 2, p.y + 3, p.x + size.cx / 2, p.y + size.cy + 3};
  if (!Intersects(box, m_rcLastStation)) {
    ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    ::SetTextColor(dc.GetSafeHdc(), RGB(0, 128, 0));
    DrawText(dc, CString(text), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Updated only when text was really drawn, so the label after a skipped one is compared with
    // what is on the screen.
    m_rcLastStation = box;
    AddDirtyRect(box);
    OnStationLabelDrawn(box);
  }
  RestoreFont(dc);
}

// Draws a small pointer at the point and a framed elevation beside it. The caller passes the
// rectangle to compare with, which keeps high and low labels apart.
void CProfileViewDesignArtist::DrawHighLowLabel(CDC& dc, const ProfileHighLowLabel& label, RECT& last) {
  const double y = m_dScale * label.elevation * kUnitsPerMetre;
  if (!CIntegerPoint::IsInRange(y)) return;
  // Signs all vertical distances: 1 builds the label downward for a low point, -1 upward for a
  // high one. For a low point at y = 100 the tip is at 103, the pointer's base at 105 and the box
  // begins at 107; for a high point these are 97, 95 and 93.
  const int d = label.kind == 1 ? 1 : -1;
  CIntegerPoint p = GetView().IntegerToScreen({label.x, static_cast<int32_t>(y)});
  p.y += 3 * d;
  char text[64];
  std::snprintf(text, sizeof text, "%.*lf%s", GetUnits().m_nDecimals, label.elevation * GetUnits().m_dFactor,
                GetUnits().m_strLabel.c_str());
  SelectFont(&dc, kHighLowFont);
  const CSize size = dc.GetTextExtent(text, static_cast<int>(std::char_traits<char>::length(text)));
  const int w = size.cx + 4, h = size.cy + 2;
  const CIntegerPoint b{p.x, p.y + 4 * d};
  // For a high point b.y + h * d lies above b.y. Without min and max the rectangle would be upside
  // down, and Intersects would treat it as empty and let labels overlap.
  const RECT box{b.x - w / 2, std::min(b.y, b.y + h * d), b.x + w / 2, std::max(b.y, b.y + h * d)};
  if (!Intersects(box, last)) {
    ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    ::SetTextColor(dc.GetSafeHdc(), label.kind == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    DrawText(dc, CString(text), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const CIntegerPoint outline[] = {{b.x - w / 2, b.y},
                                     {b.x + w / 2, b.y},
                                     {b.x + w / 2, b.y + h * d},
                                     {b.x - w / 2, b.y + h * d},
                                     {b.x - w / 2, b.y}};
    DrawPolyline(dc, outline, 5);
    last = box;
  }
  RestoreFont(dc);
  // The pointer is drawn even when the box was left out, so the point stays marked.
  const CIntegerPoint pointer[] = {{p.x - 2, p.y + 2 * d}, {p.x + 2, p.y + 2 * d}, {p.x, p.y}};
  DrawPolygon(dc, pointer, 3);
}

void CProfileViewDesignArtist::DrawCursorMarker(CDC& dc) {
  double elevation = 0;
  if (!GetReferenceElevation(elevation)) return;
  const double y = m_dScale * elevation * kUnitsPerMetre;
  if (!CIntegerPoint::IsInRange(y)) return;
  const RECT canvas = GetCanvasRect();
  // Only the height comes from the profile; horizontally the marker stays in the middle of the
  // canvas.
  const CIntegerPoint s{static_cast<int32_t>((canvas.right - canvas.left) / 2),
                        GetView().IntegerToScreen({0, static_cast<int32_t>(y)}).y};
  const CIntegerPoint square[] = {
      {s.x - 3, s.y - 3}, {s.x + 3, s.y - 3}, {s.x + 3, s.y + 3}, {s.x - 3, s.y + 3}, {s.x - 3, s.y - 3}};
  DrawPolyline(dc, square, 5);
  const CIntegerPoint up[] = {{s.x, s.y - 7}, {s.x, s.y - 3}};
  const CIntegerPoint down[] = {{s.x, s.y + 3}, {s.x, s.y + 7}};
  DrawPolyline(dc, up, 2);
  DrawPolyline(dc, down, 2);
}

// ---- CProfileViewMachineArtist ----

bool CProfileViewMachineArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// Gives the machine's point in world coordinates, not integer units: x is 0 and y is the scaled
// height of the solution's first point. Without a solution or a usable value y stays 0.
void CProfileViewMachineArtist::GetReferencePoint(double& x, double& y) const {
  x = y = 0;
  if (!m_pSolution) return;
  const double z = m_pSolution->m_points[0].z;
  const double scale = GetPavingKeys().ProfileViewVerticalScale.GetValue();
  if (IsValue(z) && IsValue(scale)) y = scale * z;
}

// The bounds are a single point, without the symbol's size. A point outside the integer space
// yields an empty rectangle.
CIntegerRect& CProfileViewMachineArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  double x = 0, y = 0;
  GetReferencePoint(x, y);
  if (GetIntegerSpace().ContainsWorldPoint(x, y))
    bounds.AssignNonEmpty(CIntegerRect::FromCentre(GetIntegerSpace().WorldToInteger(x, y), 0));
  return bounds;
}

// Turns the symbol to the machine's slope as it appears under the vertical exaggeration, without
// stretching the symbol itself. For a forward axis of (0, 0.8, 0.6) and a scale of 2, the drawn
// direction is (0.8, 1.2) divided by its length 1.442, about 56 degrees instead of 37.
void CProfileViewMachineArtist::Draw(CDC& dc) {
  if (!m_pSolution) return;
  double rx = 0, ry = 0;
  GetReferencePoint(rx, ry);
  if (!GetIntegerSpace().ContainsWorldPoint(rx, ry)) return;
  const CIntegerPoint r = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(rx, ry));
  double scale = GetPavingKeys().ProfileViewVerticalScale.GetValue();
  if (!IsValue(scale)) scale = 2;
  double s = 0;
  if (!m_pSolution->m_frames.empty()) {
    const C3DCoord& forward = m_pSolution->m_frames[C3DSolution::kMachineFrame].m_yAxis;
    const double length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    // s is the sine of the slope. A missing frame or an axis of almost no length leaves it 0, and
    // the symbol is drawn level.
    if (IsValue(forward.z) && IsValue(length) && length > 1e-9) s = forward.z / length;
  }
  // Rounding can push the ratio slightly past 1, and the square root below would then be NaN.
  s = std::clamp(s, -1.0, 1.0);
  const double c = std::sqrt(1 - s * s);
  const double h = std::hypot(c, scale * s);
  // Pixels per metre: at 500 units per pixel this is 20.
  const double p = kUnitsPerMetre / GetView().GetUnitsPerPixel();
  double a = c * p / h, b = -scale * s * p / h, cc = scale * s * p / h, d = c * p / h;
  // The operator's reversed view mirrors the machine about the vertical through its point.
  if (GetPavingKeys().ProfileViewReverseView.GetValue() != 0) {
    a = -a;
    cc = -cc;
  }
  DrawSymbol(dc, m_symbol, r.x, r.y, static_cast<float>(a), static_cast<float>(b), static_cast<float>(cc),
             static_cast<float>(d));
}

// ---- CProfileView ----

CProfileView::CProfileView(HANDLE startEvent)
    : CSubscribingObject(startEvent, true, false),
      m_dAutoPanMargin(GetPavingKeys().ProfileViewAutoPanMargin.GetValue()),
      m_dZoomMargin(GetPavingKeys().ProfileViewZoomMargin.GetValue()),
      m_dDefaultZoom(GetPavingKeys().ProfileViewDefaultZoom.GetValue()),
      m_inset(1, EDGE_SUNKEN, 0x4006) {
  SetStatusMode(kStateNoDesign);
}

CProfileView::~CProfileView() {
  // The thread uses the members and windows of this object, so it has to end before anything is
  // torn down.
  EndThreadBeforeDestruction();
  if (m_inset.m_hWnd) m_inset.DestroyWindow();
}

CManagedWindow* CProfileView::CreateManagedWindow(CWnd* parent, bool drawnByUIThread) {
  // The inset is created once and, lacking WS_VISIBLE, stays hidden until OnShow. The rectangle is
  // provisional; OnSize gives it its real place.
  if (parent != nullptr && parent->m_hWnd && !m_inset.m_hWnd)
    m_inset.Create("", WS_CHILD | WS_CLIPSIBLINGS, CRect(2, 2, 80, 80), parent, kInsetControlId);
  return CSubscribingObject::CreateManagedWindow(parent, drawnByUIThread);
}

void CProfileView::GetLayout(CDisplayWindowLayout* layout) { layout->m_nKind = eLayoutFirstFilling; }

void CProfileView::OnSize(int width, int height) {
  CSubscribingObject::OnSize(width, height);
  OnWindowRectChanged();
  // The inset sits in the view's bottom-left corner, over the view.
  CManagedWindow* managed = GetManagedWindow();
  // Sizing can happen before the windows exist, and there is nothing to place until they do.
  if (!m_inset.m_hWnd || managed == nullptr || !managed->m_hWnd || managed->GetParentWindow() == nullptr) return;
  CRect rect;
  managed->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while a child window is positioned in its
  // parent's client coordinates.
  managed->GetParentWindow()->ScreenToClient(&rect);
  m_inset.SetWindowPos(nullptr, rect.left, rect.bottom - kInsetSize, kInsetSize, kInsetSize,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProfileView::OnShow() {
  if (m_inset.m_hWnd) {
    m_inset.AttachScreen(0, 3);
    m_inset.ShowWindow(SW_SHOW);
    // A null insert-after handle without SWP_NOZORDER means the top of the z-order, so this call
    // raises the inset over its siblings without moving or resizing it.
    m_inset.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Publish(kViewShownEvent, 0);
}

void CProfileView::OnHide() {
  if (!m_inset.m_hWnd) return;
  m_inset.ShowWindow(SW_HIDE);
  m_inset.DetachScreen();
}

void CProfileView::OnInitialise() {
  SetIntegerSpace(CIntegerSpace(0, 0));
  CCanvasUnion* canvas = GetCanvas();
  m_pDesign = new CProfileViewDesignArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pDesign, kForeground);
  m_pMachine = new CProfileViewMachineArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pMachine, kForeground);
  m_pScale = new CScaleArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pScale, kBackground);
  // Runs after the last AddArtist so that the integer space reaches all three artists.
  ApplyIntegerSpaceToArtists();
  EnsureVisible(0, 0);
}

std::string CProfileView::GetStatusText(int mode) const {
  switch (mode) {
    case kStateNoDesign: return "No design\nNo profile available.";
    case kStateOffDesign: return "Off design\nNo profile available.";
    case kStateSiteLimits:
      return std::string("Site limits exceeded!\nYour site is too large or your machine is not on site. ") +
             "Check your design and ZWJ station coordinates.";
    // Modes without a text of their own, kStateDrawing among them, give an empty string.
    default: return std::string();
  }
}

bool CProfileView::ReferenceViewPoint(double& y) const {
  double elevation = 0;
  if (m_pDesign == nullptr || !m_pDesign->GetReferenceElevation(elevation)) return false;
  double scale = GetPavingKeys().ProfileViewVerticalScale.GetValue();
  // The fallback equals the one in the design artist's Draw, so the view follows the line at the
  // height where it is drawn.
  if (!IsValue(scale)) scale = 2;
  y = scale * elevation;
  return true;
}

// True means that the machine itself was brought into view. While redirected the machine is
// hidden; the view then goes to the reference elevation, but the result is still false.
bool CProfileView::ZoomToMachine() {
  if (m_pMachine != nullptr && m_pMachine->IsVisible()) {
    double x = 0, y = 0;
    m_pMachine->GetReferencePoint(x, y);
    EnsureVisible(x, y);
    return true;
  }
  double y = 0;
  if (m_bRedirected && ReferenceViewPoint(y)) EnsureVisible(0, y);
  return false;
}

void CProfileView::ThreadBody() {
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Could not initialise Profile View display");
    return;
  }
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kCycleMs);
    // A stop may be requested during the wait, so it is checked again before anything is drawn.
    if (IsStopRequested()) break;
    RunDisplayCycle();
  }
}

// Runs after each round of messages. Normally the view follows the machine; while redirected it
// follows the reference elevation at x = 0. Without a fresh solution the machine artist keeps the
// one it was last given.
void CProfileView::RunDisplayCycle() {
  if (!IsInitialised() || (!IsWindowShown() && !m_bRedirected)) return;
  if (m_pMachine->IsVisible()) {
    if (const std::shared_ptr<const C3DSolution> solution = FreshSolution()) {
      if (!solution->m_frames.empty()) {
        const CMachineFrame& frame = solution->m_frames[C3DSolution::kMachineFrame];
        if (m_bHavePlanSpace && !m_planSpace.ContainsWorldPoint(frame.m_origin.x, frame.m_origin.y))
          SetStatusMode(kStateSiteLimits);
        m_pMachine->SetSolution(solution);
        if (IsAutoPanAllowed()) {
          const C3DCoord& f = frame.m_yAxis;
          const double pitch = std::atan(f.z / std::sqrt(f.x * f.x + f.y * f.y));
          double x = 0, y = 0;
          m_pMachine->GetReferencePoint(x, y);
          // The direction is measured from the vertical: a level machine gives pi / 2, and a climb
          // of 0.1 radians gives about 1.47. 1e308 says that there is no direction.
          AutoPan(x, y, IsValue(pitch) ? M_PI / 2 - pitch : 1e308);
        }
      }
    }
  }
  if (!m_bRedirected) {
    // The flag is set when a line message arrives. While redirected this branch is not reached, so
    // the pan stays pending until the normal view returns.
    if (m_bLineChanged) {
      double x = 0, y = 0;
      m_pMachine->GetReferencePoint(x, y);
      PanToWorldPoint(x, y);
      m_bLineChanged = false;
    }
    RedrawIfRequired();
    return;
  }
  double y = 0;
  if (ReferenceViewPoint(y)) AutoPan(0, y, 1e308);
  RedrawIfRequired();
}

// Keys count only while the run screen is shown and uncovered, or while the output is redirected;
// otherwise a dialog's keystrokes would move the profile.
void CProfileView::ProcessMessage(std::shared_ptr<const CProfileViewUIEvent> payload) {
  if (!payload || !IsInitialised()) return;
  const bool runScreen = IsWindowShown() && IsRunScreenOnTop();
  if (!runScreen && !m_bRedirected) return;
  HandleKeyEvent(static_cast<unsigned>(payload->GetEvent()), payload->GetParam(), runScreen);
}

// F7 and F8 do two things each: held, they zoom to the machine or to the extents; released after a
// short press, they zoom one step in or out.
void CProfileView::HandleKeyEvent(unsigned event, unsigned key, bool runScreen) {
  if (event == kKeyHeld) {
    if (key == kKeyF7)
      ZoomToMachine();
    else if (key == kKeyF8)
      ZoomToExtents(100, nullptr);
    // Remembered so that the release ending a long press does not add a zoom step. Any release
    // handled below clears it.
    m_bKeyHeld = true;
    return;
  }
  if (event == kReattachInsetEvent && runScreen) {
    if (m_inset.m_hWnd) m_inset.AttachScreen(0, 3);
    return;
  }
  if (event != kKeyReleased) return;
  switch (key) {
    case VK_UP: PanUp(); break;
    case VK_DOWN: PanDown(); break;
    case VK_LEFT:
      // Horizontal panning is limited to the run screen; a redirected view stays centred on its
      // reference.
      if (runScreen) PanLeft();
      break;
    case VK_RIGHT:
      if (runScreen) PanRight();
      break;
    case kKeyF7:
      if (!m_bKeyHeld) ZoomIn(1);
      break;
    case kKeyF8:
      if (!m_bKeyHeld) ZoomOut(1);
      break;
    default: break;
  }
  m_bKeyHeld = false;
}

// A usable line lifts the "no design" and "site limits" states but not "off design", which ends
// only when a best element is found.
void CProfileView::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload || payload->GetHead() == nullptr || payload->IsPlaceholder()) {
    SetStatusMode(kStateNoDesign);
  } else if (GetStatusMode() == kStateNoDesign || GetStatusMode() == kStateSiteLimits) {
    SetStatusMode(kStateDrawing);
  }
  if (payload && m_pDesign != nullptr) m_pDesign->SetLine(payload);
  m_bLineChanged = true;
  InvalidateCanvas(true);
}

void CProfileView::ProcessMessage(std::shared_ptr<const CBestElementResult> payload) {
  if (!payload || payload->m_pElement == nullptr) {
    // Only a drawing view goes off design; "no design" and "site limits" are left standing because
    // they describe a different cause.
    if (GetStatusMode() == kStateDrawing) SetStatusMode(kStateOffDesign);
  } else if (GetStatusMode() == kStateOffDesign) {
    SetStatusMode(kStateDrawing);
  }
  if (payload && m_pDesign != nullptr) m_pDesign->SetBestElement(*payload);
}

// A device context redirects the drawing to it, and a null one brings the drawing back to the
// view's own window.
void CProfileView::ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> payload) {
  if (!payload || payload->m_nScreenId != kScreenId) return;
  const bool attach = payload->m_hDC != nullptr;
  // Saved only on the first attach. A second one arriving while already redirected would overwrite
  // the operator's view with the redirected one.
  if (attach && !m_bRedirected) m_savedView = GetRequestedView();
  OnScreenWindowMessage(payload->m_hDC,
                        CRect(payload->m_nLeft, payload->m_nTop, payload->m_nRight, payload->m_nBottom));
  if (m_pMachine != nullptr) m_pMachine->SetVisible(!attach);
  m_bRedirected = attach;
  if (!attach && !m_savedView.empty) SetView(m_savedView);
  InvalidateCanvas(true);
}

void CProfileView::ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> payload) {
  if (!payload || !m_bRedirected) return;
  const CRect rect(payload->m_nLeft, payload->m_nTop, payload->m_nRight, payload->m_nBottom);
  if (rect.IsRectEmpty()) return;
  OnRepaintMessage(rect);
}

void CProfileView::ProcessMessage(std::shared_ptr<const CProfileViewConfigurationChange> payload) {
  // The artists used below are created in OnInitialise, so earlier changes are passed over.
  if (!payload || !IsInitialised() || static_cast<unsigned>(payload->GetEvent()) != kUnitsChange) return;
  m_pScale->ReloadUnits();
  m_pDesign->ReloadDisplayUnits();
  InvalidateCanvas(true);
}

void CProfileView::ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) {
  if (!payload) return;
  // Kept for RunDisplayCycle, which compares the machine's position with it to detect exceeded
  // site limits.
  m_planSpace = payload->m_space;
  m_bHavePlanSpace = true;
}

void CProfileView::ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> payload) {
  if (m_pDesign != nullptr) m_pDesign->SetHighLowPoints(std::move(payload));
}

void CProfileView::ProcessMessage(std::shared_ptr<const CGuidanceLineViewPosition> payload) {
  SetGuidanceLineViewPosition(std::move(payload));
}

// A position arriving before the design artist exists is dropped. A null position is passed on,
// since it ends cursor mode.
void CProfileView::SetGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPosition> position) {
  if (m_pDesign == nullptr) return;
  m_pDesign->SetCursor(std::move(position));
  InvalidateCanvas(true);
}

}  // namespace kavren
