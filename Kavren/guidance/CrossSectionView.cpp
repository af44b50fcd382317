/*
 * Draws a cross section of the design together with the machine and a scale. Messages update the
 * view's state, and RunDisplayCycle then fetches the latest solution, section and planes, picks
 * the status and hands the data to the design artist. A new section makes that artist rebuild its
 * polylines in integer units: the section first, then the crossing marks and plane lines, which
 * take their height from it. Draw merely transforms and strokes these stored lists. Two integer
 * spaces are in play: the view's own, and the plan map's, in which guidance lines are cut.
 */
#include "Kavren/guidance/CrossSectionView.h"

#include <algorithm>
#include <cmath>

#include "Kavren/guidance/ScaleArtist.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/WindowManager.h"

namespace kavren {

namespace {

constexpr double kUnitsPerMetre = 10000;
constexpr unsigned kUnitsChange = 15;
constexpr double kCutHalfLength = 100;
constexpr int kPenWidth = 2;
constexpr LONG kClearedBeforeLoad = 1;

// 1e308 is the mark of an unset number here; infinities and NaN are refused along with it.
bool IsValue(double value) { return value != 1e308 && std::isfinite(value); }

// Keys reach a view on the run screen only while no dialog or message box is over it (with no
// window stack at all, nothing covers it).
bool IsRunScreenOnTop() {
  const EWindowKind kind = CQM_WindowManager::GetTopManagedWindow().m_eKind;
  return kind == eWindowKindApplication || kind == eWindowKindNone;
}
bool IsValue(const C3DCoord& p) { return IsValue(p.x) && IsValue(p.y) && IsValue(p.z); }

double ScaleSetting() {
  const double scale = GetPavingKeys().CrossSectionViewVerticalScale.GetValue();
  return IsValue(scale) ? scale : 2;
}

// A result of 0, set or by default, also means that Rebuild adds no offset section and that
// DesignElevationAt measures on the plain one.
double OffsetSetting() {
  const double offset = GetPavingKeys().VertOffset.GetValue();
  return IsValue(offset) ? offset : 0;
}

// A view-metre value in integer units, when it fits.
bool ToUnits(double metres, int32_t& units) {
  // 1.5 m gives 15000. An unset 1e308 overflows to infinity in this product, so testing the
  // product also catches unset input.
  const double value = metres * kUnitsPerMetre;
  if (!IsValue(value) || !CIntegerPoint::IsInRange(value)) return false;
  units = static_cast<int32_t>(value);
  return true;
}

C3DCoord Minus(const C3DCoord& a, const C3DCoord& b) { return a - b; }
// A vector shorter than 1e-9 comes back unchanged instead of being divided by almost nothing, so
// results derived from it stay finite.
C3DCoord Unit(const C3DCoord& a) {
  const double l = Length(a);
  return l < 1e-9 ? a : C3DCoord{a.x / l, a.y / l, a.z / l};
}

}  // namespace

// ---- CCrossSectionViewDesignArtist ----

bool CCrossSectionViewDesignArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

CIntegerRect& CCrossSectionViewDesignArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_extent;
  return bounds;
}

// Entries are reused between rebuilds: used counts the live ones, and whatever lies beyond it is
// left over from an earlier section and must not be read. Clearing the points keeps their storage.
// Fill the returned entry before adding another to the same list, as growth may move it.
CCrossSectionViewDesignArtist::CEntry& CCrossSectionViewDesignArtist::AddEntry(int list, int colour, int attribute) {
  CList& l = m_lists[static_cast<size_t>(list)];
  if (l.used == l.entries.size()) l.entries.emplace_back();
  CEntry& entry = l.entries[l.used++];
  entry.points.clear();
  entry.colour = colour;
  entry.attribute = attribute;
  return entry;
}

// Kinds 0 and 1 share one slot, so the later arrival wins. Placeholders are stored too, which is
// how they displace a real line; AddCrossingMarks skips them. Nothing is redrawn here: the marks
// change at the next Rebuild.
void CCrossSectionViewDesignArtist::SetLine(std::shared_ptr<const CGuidableLine> line) {
  if (!line) return;
  switch (line->GetLineKind()) {
    case 0:
    case 1: m_pMainLine = std::move(line); break;
    case 2: m_pMasterAlignment = std::move(line); break;
    case 3: m_pOffsetLine = std::move(line); break;
    default: break;
  }
}

void CCrossSectionViewDesignArtist::SetSection(std::shared_ptr<const CCrossSectionDesignEntities> section) {
  // The same object comes back cycle after cycle, so comparing pointers keeps the rebuild to real
  // changes. It also means that a new solution, line or setting alone does not pass this point.
  if (section == m_pSection) return;
  for (CList& list : m_lists) list.used = 0;
  m_pSection = std::move(section);
  m_extent = CIntegerRect{};
  Rebuild();
}

// With m_pSection null, Draw does nothing, and the next SetSection rebuilds even if it brings the
// same object as before.
void CCrossSectionViewDesignArtist::ForgetSection() {
  m_pSection.reset();
  m_pMainLine.reset();
  for (CList& list : m_lists) list.used = 0;
  m_extent = CIntegerRect{};
}

// Appends to the lists and widens the extent without clearing either, so the caller must have
// reset both, as SetSection does.
void CCrossSectionViewDesignArtist::Rebuild() {
  if (!m_pSection) return;
  const double scale = ScaleSetting();
  const double offset = OffsetSetting();
  const auto addProfile = [&](const std::vector<CSectionPoint>& points) {
    if (points.empty()) return;
    CEntry& black = AddEntry(eSection, kBlack, 1);
    for (const CSectionPoint& p : points) {
      int32_t x = 0, y = 0;
      // A point that does not fit the integer range is left out, and its neighbours are then
      // joined directly.
      if (ToUnits(p.m_dAlong, x) && ToUnits(scale * p.m_dHeight, y)) black.points.push_back({x, y});
    }
    if (offset == 0) return;
    CEntry& red = AddEntry(eOffsetSection, kRed, 1);
    for (const CSectionPoint& p : points) {
      int32_t x = 0, y = 0;
      // The offset is added before scaling, so it is exaggerated like the heights. With scale 2,
      // height 1 m and offset 0.5 m, black lies at 20000 and red at 30000.
      if (ToUnits(p.m_dAlong, x) && ToUnits(scale * (p.m_dHeight + offset), y)) red.points.push_back({x, y});
    }
  };
  for (const CSectionPolyline& polyline : m_pSection->m_Polylines) addProfile(polyline.m_vecPoints);
  for (const SectionProfile& profile : m_pSection->GetProfiles()) addProfile(profile);
  // The crossing marks and plane lines stand on the design's section: a section that holds none
  // (its line off the design, or no design under it yet) has nothing to put them on.
  if (m_lists[offset != 0 ? eOffsetSection : eSection].used > 0) {
    AddCrossingMarks();
    AddPlaneLines();
  }
  for (const CList& list : m_lists)
    for (size_t i = 0; i < list.used; ++i)
      for (const CIntegerPoint& p : list.entries[i].points) m_extent.IncludePoint(p);
}

// The ends come in as 64-bit values because adding 20 mark heights to an elevation can exceed 32
// bits. A mark with either end out of range is dropped whole rather than clipped.
void CCrossSectionViewDesignArtist::AddMark(int32_t offset, int64_t from, int64_t to, int colour, int attribute) {
  if (!CIntegerPoint::IsInRange(static_cast<double>(from)) || !CIntegerPoint::IsInRange(static_cast<double>(to)))
    return;
  CEntry& mark = AddEntry(eCrossingMarks, colour, attribute);
  mark.points.push_back({offset, static_cast<int32_t>(from)});
  mark.points.push_back({offset, static_cast<int32_t>(to)});
}

void CCrossSectionViewDesignArtist::AddCrossingMarks() {
  const double azimuth = m_pSection->GetSectionDirection();
  const C3DCoord& centre = m_pSection->m_Centre;
  // Without a screed width the marks have no height to be drawn at.
  const double width = GetPavingKeys().PaverScreedWidth.GetValue();
  int32_t m = 0;
  // m is the unit height of the marks, an eighth of the screed width: a 4 m screed gives 0.5 m, or
  // 5000 units. The centre must lie in the plan space before it can be converted to that space's
  // integers.
  if (!IsValue(azimuth) || !IsValue(centre.x) || !IsValue(centre.y) || !IsValue(width) || !(width > 0) ||
      !ToUnits(width / 8, m) || !m_planSpace.ContainsWorldPoint(centre.x, centre.y))
    return;
  const CIntegerPoint c = m_planSpace.WorldToInteger(centre.x, centre.y);
  const double offsetScale = IsValue(m_pSection->m_dScale) ? m_pSection->m_dScale : 1.0;
  // Marks the crossings of whatever the collector hands the cut line.
  const auto crossings = [&](const auto& collect, const auto& mark) {
    CSectionCutLine cut(c.x, c.y, azimuth, kCutHalfLength, 0);
    collect(cut);
    for (const CSectionCutLine::CIntersection& crossing : cut.GetIntersections()) {
      int32_t x = 0, y = 0;
      // Turns the position along the 200 m cut into metres from its middle: with offsetScale 1,
      // m_dT 0.5 gives 0 and 0.6 gives 20 m, or 200000 units. x must be converted first, since the
      // elevation is looked up at x.
      if (!ToUnits((200 * crossing.m_dT - 100) * offsetScale, x) || !DesignElevationAt(x, y)) continue;
      mark(x, int64_t{y});
    }
  };
  if (m_pStore) {
    for (const std::shared_ptr<CGraphicalEntityStore>& store : m_pStore->m_listAlignmentStores) {
      if (!store || store->GetCount() == 0) continue;
      crossings([&](CSectionCutLine& cut) { store->CollectSegments(cut); },
                [&](int32_t x, int64_t y) { AddMark(x, y - m, y, kRed, 1); });
    }
  }
  const auto usable = [](const std::shared_ptr<const CGuidableLine>& line) {
    return line && line->GetHead() != nullptr && !line->IsPlaceholder();
  };
  if (usable(m_pMasterAlignment))
    crossings([&](CSectionCutLine& cut) { m_pMasterAlignment->CollectSegments(cut); },
              [&](int32_t x, int64_t y) { AddMark(x, y - m, y + m, kRed, 1); });
  if (usable(m_pMainLine)) {
    // The long red mark belongs to the offset line when there is one, and the main line then gets
    // a short black mark below the section. Otherwise the main line has the long mark, 20 m up and
    // down: 100000 units, or 10 m, each way for a 4 m screed.
    const bool withOffsetLine = usable(m_pOffsetLine);
    crossings([&](CSectionCutLine& cut) { m_pMainLine->CollectSegments(cut); },
              [&](int32_t x, int64_t y) {
                if (withOffsetLine)
                  AddMark(x, y, y - m, kBlack, 3);
                else
                  AddMark(x, y + 20 * int64_t{m}, y - 20 * int64_t{m}, kRed, 1);
              });
  }
  if (usable(m_pOffsetLine))
    crossings([&](CSectionCutLine& cut) { m_pOffsetLine->CollectSegments(cut); },
              [&](int32_t x, int64_t y) { AddMark(x, y + 20 * int64_t{m}, y - 20 * int64_t{m}, kRed, 1); });
}

void CCrossSectionViewDesignArtist::AddPlaneLines() {
  const CPavingKeys& keys = GetPavingKeys();
  if (!keys.CrossSectionViewDisplayDesignPlaneApproximations.GetValue() || !m_pPlanes || !m_pPlanes->HasPlanes() ||
      !m_pSolution)
    return;
  const double width = keys.PaverScreedWidth.GetValue();
  const double heading = m_pSolution->m_dHeading;
  if (!IsValue(width) || !(width > 0) || !IsValue(heading)) return;
  const C3DCoord& p4 = m_pSolution->m_points[4];
  const C3DCoord& p6 = m_pSolution->m_points[6];
  const C3DCoord& p11 = m_pSolution->m_points[11];
  const C3DCoord& p12 = m_pSolution->m_points[12];
  if (!IsValue(p4) || !IsValue(p6) || !IsValue(p11) || !IsValue(p12)) return;
  // u points from point 4 to point 6, so distances along it grow towards point 6.
  const C3DCoord u = Unit(Minus(p6, p4));
  double a1 = 0, a2 = 0;
  const int mast = keys.PaverMastSelected.GetValue();
  // The selected mast decides both the reference point and which of points 11 and 12 goes with the
  // first normal. Distances from point 6 come out negative on the side of point 4: with point 4 at
  // 0, point 6 at 4 m and point 12 at 1 m, mast 2 gives a1 = -3.
  if (mast == 1) {
    a1 = Dot(u, Minus(p11, p4));
    a2 = Dot(u, Minus(p12, p4));
  } else if (mast == 2) {
    a1 = Dot(u, Minus(p12, p6));
    a2 = Dot(u, Minus(p11, p6));
  } else {
    return;
  }
  const double scale = ScaleSetting();
  const C3DCoord forward{std::sin(heading), std::cos(heading), 0};
  const auto line = [&](double along, const C3DCoord& normal) {
    const C3DCoord n = Unit(normal);
    const C3DCoord w{n.y * forward.z - n.z * forward.y, n.z * forward.x - n.x * forward.z,
                     n.x * forward.y - n.y * forward.x};
    // w is the cross product of the normal and the heading, so it lies in the plane, across the
    // direction of travel. For an upward normal it points left, and the sign is turned to give the
    // rise towards the right. Heading 0 with normal (0.1, 0, 0.995) gives w.z = 0.1 and v = -0.1,
    // a fall to the right.
    const double v = n.z > 0 ? -w.z : w.z;
    const double g = std::sqrt(w.x * w.x + w.y * w.y);
    int32_t x = 0, elevation = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!ToUnits(along, x) || !DesignElevationAt(x, elevation)) return;
    // The line reaches a quarter of the screed width to either side, shortened by g when the plane
    // slopes. The vertical scale applies to the rise alone, as it does for the section.
    if (!ToUnits(along - 0.25 * width * g, x0) || !ToUnits(along + 0.25 * width * g, x1) ||
        !ToUnits(-0.25 * width * scale * v, y0) || !ToUnits(0.25 * width * scale * v, y1))
      return;
    const int64_t low = int64_t{y0} + elevation, high = int64_t{y1} + elevation;
    if (!CIntegerPoint::IsInRange(static_cast<double>(low)) || !CIntegerPoint::IsInRange(static_cast<double>(high)))
      return;
    CEntry& entry = AddEntry(ePlaneLines, kBlue, 1);
    entry.points.push_back({x0, static_cast<int32_t>(low)});
    entry.points.push_back({x1, static_cast<int32_t>(high)});
  };
  line(a1, m_pPlanes->m_firstNormal);
  line(a2, m_pPlanes->m_secondNormal);
}

// Returns the elevation of the first stored segment that spans x, in the order the polylines were
// added. If no segment spans it, the height of the nearest point is used, so an x beyond the
// section's end still gets a value. False means there were no points at all.
bool CCrossSectionViewDesignArtist::DesignElevationAt(int32_t x, int32_t& y) const {
  const CList& list = m_lists[OffsetSetting() != 0 ? eOffsetSection : eSection];
  if (list.used == 0) {
    WriteCategoryTrace(GetTraceCategory(), eTraceFatal, "Cross Section Design entities missing");
    return false;
  }
  bool haveNearest = false;
  int64_t nearestDistance = 0;
  int32_t nearestY = 0;
  for (size_t i = 0; i < list.used; ++i) {
    const std::vector<CIntegerPoint>& points = list.entries[i].points;
    for (size_t j = 0; j < points.size(); ++j) {
      const CIntegerPoint& p = points[j];
      const int64_t distance = std::abs(int64_t{p.x} - x);
      if (!haveNearest || distance < nearestDistance) {
        haveNearest = true;
        nearestDistance = distance;
        nearestY = p.y;
      }
      if (j == 0) continue;
      const CIntegerPoint& q = points[j - 1];
      if (std::min(q.x, p.x) > x || std::max(q.x, p.x) < x) continue;
      // A vertical segment has no single height at x, and interpolating would divide by zero, so
      // its first point is taken.
      if (q.x == p.x) {
        y = q.y;
      } else {
        // From (0,100) to (1000,300), x = 250 gives 100 + 200 * 250 / 1000 = 150. The product
        // needs 64 bits: 20 m by 20 m is already 200000 * 200000 = 4e10.
        y = static_cast<int32_t>(int64_t{q.y} + (int64_t{p.y} - q.y) * (int64_t{x} - q.x) / (int64_t{p.x} - q.x));
      }
      return true;
    }
  }
  y = nearestY;
  return haveNearest;
}

void CCrossSectionViewDesignArtist::Draw(CDC& dc) {
  if (!m_pSection) return;
  std::vector<CIntegerPoint> pixels;
  for (const CList& list : m_lists) {
    // Going backwards paints the entries added first on top of later ones in the same list.
    // Between lists it is the reverse: a later list covers an earlier one.
    for (size_t i = list.used; i-- > 0;) {
      const CEntry& entry = list.entries[i];
      if (entry.points.size() < 2) continue;
      pixels.resize(entry.points.size());
      GetView().CopyAndTransformPoints(pixels.data(), entry.points.data(), static_cast<int>(pixels.size()));
      SelectPen(&dc, entry.colour, kPenWidth);
      DrawPolyline(dc, pixels.data(), static_cast<int>(pixels.size()));
      RestorePen(&dc);
    }
  }
}

// ---- CCrossSectionView ----

CCrossSectionView::CCrossSectionView(HANDLE startEvent)
    : CSubscribingObject(startEvent, true, false),
      m_dAutoPanMargin(GetPavingKeys().CrossSectionViewAutoPanMargin.GetValue()),
      m_dZoomMargin(GetPavingKeys().CrossSectionViewZoomMargin.GetValue()),
      m_dDefaultZoom(GetPavingKeys().CrossSectionViewDefaultZoom.GetValue()) {
  // While this state holds, RunDisplayCycle takes up no section; a navigation engine message with
  // a loaded design ends it.
  SetStatusMode(kStateNoDesign);
}

// The call has to be made here, because in a base destructor this class's overrides and members
// would already be gone.
CCrossSectionView::~CCrossSectionView() { EndThreadBeforeDestruction(); }

void CCrossSectionView::GetLayout(CDisplayWindowLayout* layout) { layout->m_nKind = eLayoutFirstFilling; }

void CCrossSectionView::OnSize(int width, int height) {
  CSubscribingObject::OnSize(width, height);
  OnWindowRectChanged();
}

void CCrossSectionView::OnShow() {
  auto payload = std::make_shared<CCrossSectionViewUIEvent>();
  payload->m_Event = static_cast<ESimpleUIEvent>(100);
  payload->m_Param = 0;
  (new CMessage<CCrossSectionViewUIEvent>(std::move(payload)))->Publish();
}

void CCrossSectionView::OnInitialise() {
  SetIntegerSpace(CIntegerSpace(0, 0));
  CCanvasUnion* canvas = GetCanvas();
  m_pMachine = new CCrossSectionViewMachineArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pMachine, kForeground);
  m_pDesign = new CCrossSectionViewDesignArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pDesign, kForeground);
  m_pScale = new CScaleArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pScale, kBackground);
  ApplyIntegerSpaceToArtists();
  // The plan space may have arrived before the artist existed, in which case ProcessMessage could
  // only store it; it is handed over now.
  if (m_bHavePlanSpace) m_pDesign->SetPlanIntegerSpace(m_planSpace);
  EnsureVisible(0, 0);
}

std::string CCrossSectionView::GetStatusText(int mode) const {
  switch (mode) {
    case kStateNoDesign: return "No design\nNo cross section available.";
    case kStateOffDesign: return "Off design\nNo cross section available.";
    case kStateSiteLimits:
      return std::string("Site limits exceeded!\nYour site is too large or your machine is not on site. ") +
             "Check your design and ZWJ station coordinates.";
    default: return std::string();
  }
}

bool CCrossSectionView::ZoomToMachine() {
  if (m_pMachine == nullptr || !m_pMachine->IsVisible()) return false;
  double x = 0, y = 0;
  m_pMachine->GetReferencePoint(x, y);
  const double width = GetPavingKeys().PaverScreedWidth.GetValue();
  // Without a usable screed width there is no zoom width to ask for, so the reference point is
  // just brought into view.
  if (IsValue(width) && width > 0)
    CentreOn(x, y, width);
  else
    EnsureVisible(x, y);
  return true;
}

void CCrossSectionView::AutoPan(double x, double y, double) {
  if (!IsValue(x) || !IsValue(y) || !GetIntegerSpace().ContainsWorldPoint(x, y)) return;
  const CRect& canvas = GetCanvasRect();
  // The margin is a fraction of the canvas: 0.1 of 800 pixels gives 80, so a point between 80 and
  // 720 from the left edge causes no sideways pan.
  const int mx = static_cast<int>(GetAutoPanMargin() * canvas.Width());
  const int my = static_cast<int>(GetAutoPanMargin() * canvas.Height());
  const CIntegerPoint p = GetViewport().IntegerToScreen(GetIntegerSpace().WorldToInteger(x, y));
  if (p.x >= canvas.left + mx && p.x <= canvas.right - mx && p.y >= canvas.top + my && p.y <= canvas.bottom - my)
    return;
  PanToWorldPoint(x, y);
}

void CCrossSectionView::ThreadBody() {
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Could not initialise Cross Section View display");
    return;
  }
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kCycleMs);
    // A stop may be requested during the wait, so it is tested again before another frame is
    // drawn.
    if (IsStopRequested()) break;
    RunDisplayCycle();
  }
}

void CCrossSectionView::RunDisplayCycle() {
  if (!IsInitialised() || !IsWindowShown()) return;
  bool siteLimits = false;
  if (m_pMachine->IsVisible() || m_pDesign->IsVisible()) {
    if (const std::shared_ptr<const C3DSolution> solution = KeepLatestMessage::GetLatest<C3DSolution>(kFreshMs).Get()) {
      if (!solution->m_frames.empty() && m_bHavePlanSpace) {
        const C3DCoord& origin = solution->m_frames[C3DSolution::kMachineFrame].m_origin;
        // The machine must lie inside the plan map's space, as positions outside it cannot be
        // converted to its integers. The siteLimits flag then keeps the section step below from
        // overwriting this status in the same cycle.
        if (!m_planSpace.ContainsWorldPoint(origin.x, origin.y)) {
          SetStatusMode(kStateSiteLimits);
          siteLimits = true;
        }
      }
      if (m_pMachine->IsVisible()) m_pMachine->SetSolution(solution);
      if (m_pDesign->IsVisible()) m_pDesign->SetSolution(solution);
    }
  }
  if (GetStatusMode() != kStateNoDesign && !siteLimits) {
    const auto section = KeepLatestMessage::GetLatest<CCrossSectionDesignEntities>(kFreshMs).Get();
    const auto planes = KeepLatestMessage::GetLatest<CDesignPlaneApproximation>(kFreshMs).Get();
    const auto parameters = KeepLatestMessage::GetLatest<CNavigationParameters>(kFreshMs).Get();
    if (section && !section->m_bEmpty && section->m_nVerticalResult != 0) {
      SetStatusMode(kStateDrawing);
      m_pDesign->SetNavigationParameters(parameters);
      m_pDesign->SetPlaneApproximation(planes);
      // The section goes last, because SetSection may rebuild at once and AddPlaneLines then reads
      // the solution and planes set just before.
      m_pDesign->SetSection(section);
    } else {
      SetStatusMode(kStateOffDesign);
    }
  }
  double x = 0, y = 0;
  m_pMachine->GetReferencePoint(x, y);
  // A navigation engine message asks for one unconditional pan to the machine. In other cycles
  // AutoPan moves the view when the reference point has left the inner area.
  if (m_bRecentre) {
    PanToWorldPoint(x, y);
    m_bRecentre = false;
  } else {
    AutoPan(x, y, 1e308);
  }
  InvalidateCanvas(false);
  RedrawIfRequired();
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) {
  if (!payload) return;
  m_planSpace = payload->m_space;
  m_bHavePlanSpace = true;
  if (m_pDesign != nullptr) m_pDesign->SetPlanIntegerSpace(m_planSpace);
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> payload) {
  // A null message counts as an unloaded design.
  SetStatusMode(!payload || payload->m_bDesignUnloaded ? kStateNoDesign : kStateDrawing);
  m_bRecentre = true;
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  if (payload->GetKind() == kClearedBeforeLoad) {
    SetStatusMode(kStateNoDesign);
    if (m_pDesign != nullptr) m_pDesign->ForgetSection();
  }
  // The reply goes out for every kind, and after ForgetSection, so the artist has let go of its
  // section before the sender gets the answer.
  payload->Reply(this);
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CCrossSectionViewUIEvent> payload) {
  if (!payload || !IsInitialised() || !IsWindowShown() || !IsRunScreenOnTop()) return;
  const unsigned event = static_cast<unsigned>(payload->GetEvent());
  const unsigned key = payload->GetParam();
  if (event == kKeyHeld) {
    if (key == kKeyF7)
      ZoomToMachine();
    else if (key == kKeyF8)
      ZoomToExtents(100, nullptr);
    // Remembers the hold so that the release which follows does not act as a short press. F7 held
    // zooms to the machine and its release does nothing more; F7 tapped zooms in one step. Arrow
    // keys pan on release either way.
    m_bKeyHeld = true;
    return;
  }
  if (event != kKeyReleased) return;
  switch (key) {
    case VK_LEFT: PanLeft(); break;
    case VK_UP: PanUp(); break;
    case VK_RIGHT: PanRight(); break;
    case VK_DOWN: PanDown(); break;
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

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CCrossSectionViewConfigurationChange> payload) {
  if (!payload || !IsInitialised() || static_cast<unsigned>(payload->GetEvent()) != kUnitsChange) return;
  // Other configuration events are ignored above; m_pScale exists once the view is initialised.
  m_pScale->ReloadUnits();
  InvalidateCanvas(true);
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (payload && m_pDesign != nullptr && payload->GetLineKind() <= 3) m_pDesign->SetLine(std::move(payload));
}

void CCrossSectionView::ProcessMessage(std::shared_ptr<const CGraphicalEntityStoreMessage> payload) {
  if (payload && m_pDesign != nullptr) m_pDesign->SetStore(std::move(payload));
}

}  // namespace kavren
