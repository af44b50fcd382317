// The plan view's navigation: zoom and pan keys, showing the machine, and the per-cycle
// following of the machine (integer space, rotation, automatic panning).

#include <cmath>
#include <mutex>

#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/PlanViewVehicleArtist.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"

namespace {

// Simple UI events of the navigation keys.
enum : unsigned int {
  // The four pan codes must stay consecutive and in this order, because HandleNavigationEvent
  // picks its trace line with event - kPanUp: kPanLeft gives 3 - 1 = 2, the third text.
  kPanUp = 1,
  kPanDown = 2,
  kPanLeft = 3,
  kPanRight = 4,
  kZoomInReleased = 5,
  kZoomOutReleased = 6,
  kZoomInHeld = 7,
  kZoomOutHeld = 8,
  kLongPressStarted = 40,
  kCountZoomIn = 44,
  kCountZoomOut = 45,
};

// A missing x or y is enough to reject a point; the height is not looked at.
bool HasNoValue(const C3DCoord& point) { return point.x == kNoValue || point.y == kNoValue; }

}  // namespace

// Key events change the key state before they join the queue, so a handler that runs later already
// sees how many steps are waiting and whether a key is held. The event pointer belongs to the
// message, so it must be used before the message is moved on.
void CPlanViewMap::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  if (const auto* event = dynamic_cast<const CMessage<CSimpleUIEvent>*>(message.get()); event && event->GetPayload())
    SetKeyState(static_cast<unsigned int>(event->GetPayload()->GetEvent()));
  CSubscribingObject::QueueMessage(std::move(message));
}

// Works in two stages: the long press and the counted zoom steps apply to a window that is shown
// or attached to a control, the plain key codes to a shown window alone. Steps are signed, so two
// steps in and one out leave +1.
void CPlanViewMap::SetKeyState(unsigned int event) {
  // Both flags are copied out so that the window's lock is released before m_keyLock is taken;
  // this method does not hold the two together.
  bool shown = false, attached = false;
  {
    // The attachment changes on the map's thread under the window's lock.
    std::lock_guard<CCriticalSection> guard(*GetSharedLock());
    shown = IsWindowShown();
    attached = IsAttachedToControl();
  }
  if (!shown && !attached) return;
  std::lock_guard<CCriticalSection> guard(m_keyLock);
  switch (event) {
    case kLongPressStarted: m_bMachineKeyHeld = true; break;
    case kCountZoomIn: ++m_nPendingZoomSteps; break;
    case kCountZoomOut: --m_nPendingZoomSteps; break;
    default: break;
  }
  if (!shown) return;
  switch (event) {
    case kZoomInReleased: ++m_nPendingZoomSteps; break;
    case kZoomOutReleased: --m_nPendingZoomSteps; break;
    case kZoomInHeld: m_bMachineKeyHeld = true; break;
    case kZoomOutHeld: m_bExtentsKeyHeld = true; break;
    default: break;
  }
}

int CPlanViewMap::GetPendingZoomSteps() const {
  std::lock_guard<CCriticalSection> guard(m_keyLock);
  return m_nPendingZoomSteps;
}

// Takes all waiting steps at once. After two quick releases the first call zooms by 2 and sets the
// count to 0, and the second call finds nothing to do. While a key counts as held the steps are
// dropped without zooming, since the hold brings its own view change.
void CPlanViewMap::ZoomInPending() {
  WriteCategoryTrace(Trace(), eTraceInfo, "Plan View Map: Zooming in");
  std::lock_guard<CCriticalSection> guard(m_keyLock);
  if (m_nPendingZoomSteps > 0) {
    if (!m_bExtentsKeyHeld && !m_bMachineKeyHeld) ZoomIn(m_nPendingZoomSteps);
    m_nPendingZoomSteps = 0;
  }
}

void CPlanViewMap::ZoomOutPending() {
  WriteCategoryTrace(Trace(), eTraceInfo, "Plan View Map: Zooming out");
  std::lock_guard<CCriticalSection> guard(m_keyLock);
  if (m_nPendingZoomSteps < 0) {
    if (!m_bExtentsKeyHeld && !m_bMachineKeyHeld) ZoomOut(-m_nPendingZoomSteps);
    m_nPendingZoomSteps = 0;
  }
}

// Ten blade widths in integer units, or 0 as no minimum when the width is unknown or not positive.
// A blade of 4 m gives 4 / 0.0001 = 40000 units, times 10 = 400000.
int32_t CPlanViewMap::MinimumZoomWidth() const {
  const double bladeWidth = m_pVehicle ? m_pVehicle->GetBladeWidth() : kNoValue;
  if (bladeWidth == kNoValue || !(bladeWidth > 0)) return 0;
  return static_cast<int32_t>(std::lround(bladeWidth / 0.0001)) * 10;
}

void CPlanViewMap::ZoomToEverything() {
  const int32_t minimumWidth = MinimumZoomWidth();
  if (m_pVehicle && m_pVehicle->IsScaleClamped()) {
    // A symbol drawn at its fixed minimum size would stretch the extents by its pixels: the
    // extents are taken without it first.
    const bool visible = m_pVehicle->IsVisible();
    m_pVehicle->SetVisible(false);
    // The outcome decides the second step: if this fails without the symbol, the view goes to the
    // machine instead; if it succeeds, a symbol that was visible is fitted in again at the new
    // scale.
    const bool zoomed = ZoomToExtents(minimumWidth, nullptr);
    m_pVehicle->SetVisible(visible);
    if (!zoomed)
      ZoomToMachine();
    else if (visible)
      ZoomToExtents(minimumWidth, nullptr);
    return;
  }
  ZoomToExtents(minimumWidth, nullptr);
}

void CPlanViewMap::HandleNavigationEvent(unsigned int event) {
  if (!IsWindowShown()) return;
  switch (event) {
    case kPanUp:
    case kPanDown:
    case kPanLeft:
    case kPanRight: {
      static constexpr const char* kLines[] = {"Plan View Map: Panning up", "Plan View Map: Panning down",
                                               "Plan View Map: Panning left", "Plan View Map: Panning right"};
      WriteCategoryTrace(Trace(), eTraceInfo, "%s", kLines[event - kPanUp]);
      // Comes before the pan itself, so that the automatic following does not pull the view back
      // from where the operator moves it.
      SuspendAutoPan();
      if (event == kPanUp) PanUp();
      if (event == kPanDown) PanDown();
      if (event == kPanLeft) PanLeft();
      if (event == kPanRight) PanRight();
      break;
    }
    case kZoomInReleased: ZoomInPending(); break;
    case kZoomOutReleased: ZoomOutPending(); break;
    case kZoomInHeld: {
      // With both holds waiting, the first one handled does nothing but clear its own flag, and
      // the second then takes effect. The flag is cleared whether or not the zoom succeeded; if it
      // stayed set, later zoom steps would be discarded.
      std::lock_guard<CCriticalSection> guard(m_keyLock);
      if (!m_bExtentsKeyHeld) ZoomToMachine();
      m_bMachineKeyHeld = false;
      break;
    }
    case kZoomOutHeld: {
      std::lock_guard<CCriticalSection> guard(m_keyLock);
      if (!m_bMachineKeyHeld) ZoomToEverything();
      m_bExtentsKeyHeld = false;
      break;
    }
    default: break;
  }
}

// Returns false when there is no recent position or the machine lies outside the integer space. In
// the out-of-range cases the request is remembered in m_bShowMachineWhenInRange, which
// UpdateMachine reads when the machine comes back in range.
bool CPlanViewMap::ZoomToMachine() {
  if (!IsInitialised()) return false;
  const std::shared_ptr<const CMachinePosition> position = RecentPosition(kRecentPositionMs);
  if (!position || HasNoValue(position->CentrePosition)) return false;
  if (m_bMachineOutOfRangeLogged) {
    m_bShowMachineWhenInRange = true;
    return false;
  }
  const C3DCoord& point = position->CentrePosition;
  if (!GetIntegerSpace().ContainsWorldPoint(point.x, point.y)) {
    m_bShowMachineWhenInRange = true;
    return false;
  }
  return ZoomToPoint(point.x, point.y);
}

// The view is a square of 2h around the point: a 4 m blade gives h = 13 and so 26 m. The whole
// square must fit the integer space, not just its centre, otherwise the view stays as it is.
bool CPlanViewMap::ZoomToPoint(double x, double y) {
  const double bladeWidth = m_pVehicle ? m_pVehicle->GetBladeWidth() : kNoValue;
  // Without a blade width the view shows the default width around the point.
  const double h = bladeWidth != kNoValue && bladeWidth > 0 ? bladeWidth * 3.25 : GetDefaultHalfWidth();
  const CWorldRect world(x - h, y - h, x + h, y + h);
  if (!GetIntegerSpace().ContainsWorldRect(world)) return false;
  return SetView(GetIntegerSpace().WorldRectToInteger(world));
}

// The result tells whether there was a heading, not whether the view turned: a change that
// SetRotationForHeading does not act on still returns true.
bool CPlanViewMap::SetRotationForMachineHeading(double heading) {
  if (heading == kNoValue) return false;
  if (SetRotationForHeading(heading, m_nRotateThreshold)) {
    ApplyViewToArtists();
    InvalidateCanvas(true);
    if (m_pVehicle) m_pVehicle->InvalidateSymbol();
  }
  return true;
}

// The pivot is converted to integer space, so the point has to be checked against that space
// first.
void CPlanViewMap::RotateAroundMachine(double heading, double x, double y) {
  if (heading == kNoValue || !GetIntegerSpace().ContainsWorldPoint(x, y)) return;
  if (!RotateForHeadingAbout(heading, GetIntegerSpace().WorldToInteger(x, y), m_nRotateThreshold)) return;
  // The machine keeps its pixel.
  SetView(GetViewport().GetVisibleRect());
  if (m_pVehicle) m_pVehicle->InvalidateSymbol();
}

// Runs in a fixed order: age of the position, visibility of the symbol, range of the integer
// space, then drawing and following. Each early return leaves the later stages untouched for that
// cycle.
void CPlanViewMap::UpdateMachine() {
  // A position older than kStalePositionMs (or none) hides the symbol and stops the following.
  if (RecentPosition(kStalePositionMs) == nullptr) {
    if (m_pVehicle->IsVisible()) {
      m_pVehicle->SetVisible(false);
      InvalidateCanvas(false);
    }
    m_bMachineStale = true;
    m_bMachineOutOfRange = false;
    // The first good position after a gap is centred instead of being tested against the margins.
    m_bCentreOnNextPosition = true;
    return;
  }
  if (m_bMachineStale) {
    m_bMachineStale = false;
    // Selection modes 1, 3 and 4 keep the symbol hidden until they end.
    if (!m_bSelectionActive || m_nSelectionMode == 2) {
      m_pVehicle->SetVisible(true);
      InvalidateCanvas(false);
    }
  }
  if (!m_pVehicle->IsVisible()) return;
  m_bMachineOutOfRange = false;
  const std::shared_ptr<const CMachinePosition>& position = m_pLatestPosition;
  const std::shared_ptr<const CMachinePositionStatus>& status = position->GetStatus();
  const C3DCoord& first = position->LeftPosition;
  if (HasNoValue(first) || !status || status->IsHorizontalBelowVeryLow()) return;
  const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
  const bool high = status->IsHighAccuracy();

  if (GetIntegerSpace().ContainsWorldPoint(first.x, first.y)) {
    m_nOutOfRangeCount = 0;
    if (high)
      m_pSelection->SetReferencePoint(focus.x, focus.y, focus.z);
    else
      m_pSelection->SetReferencePoint(kNoValue, kNoValue, kNoValue);
  } else {
    m_pSelection->SetReferencePoint(kNoValue, kNoValue, kNoValue);
    // A second of readings outside (five cycles) before the space moves: one stray fix does not
    // throw away what is drawn.
    if (++m_nOutOfRangeCount < kOutOfRangeCycles) return;
    bool moved = false;
    // The space may move for the machine only while nothing but the machine, or nothing at all,
    // has defined it. The candidate is centred on the bounds of everything drawn plus the machine,
    // with the centre rounded to whole world units, and is used only if all of that fits.
    if (m_nDefiner == eDefinerMachinePosition || m_nDefiner == eDefinerUndefined) {
      CWorldRect all = GetArtistsWorldBounds();
      ExtendExtentByPoint(&all, first.x, first.y);
      const CIntegerSpace candidate(static_cast<int32_t>(std::lround(all.GetCentreX())),
                                    static_cast<int32_t>(std::lround(all.GetCentreY())));
      if (candidate.ContainsWorldRect(all)) {
        ChangeIntegerSpace(eDefinerMachinePosition, candidate);
        moved = true;
      }
    }
    if (!moved) {
      if (!m_bMachineOutOfRangeLogged) {
        WriteCategoryTrace(Trace(), eTraceWarning,
                           "Plan View Map: Can't draw machine because it is too far away from the design linework");
        // Limits the warning to one per excursion, and also makes ZoomToMachine defer its request
        // until the machine is back.
        m_bMachineOutOfRangeLogged = true;
      }
      m_bMachineOutOfRange = true;
      if (high) SetStatusMode(kStatusSiteTooLarge);
      return;
    }
  }
  if (m_bMachineOutOfRangeLogged) {
    m_bMachineOutOfRangeLogged = false;
    WriteCategoryTrace(Trace(), eTraceInfo, "Plan View Map: Machine in range");
    if (m_bShowMachineWhenInRange && !m_bSelectionActive) {
      EnsureVisible(focus.x, focus.y);
      m_bShowMachineWhenInRange = false;
    }
  }
  if (m_bSavedViewPending) RestoreSavedView();
  m_pVehicle->OnMachinePosition(position);
  // With rotation off a heading of 0 is passed on, not kNoValue, so a view that is still turned is
  // brought back to zero.
  const double heading = m_bRotateEnabled ? position->MachOrientation : 0;
  if (m_bSelectionActive) return;
  // The machine as it first appears (at start, shown again after its positions stopped, or jumped
  // beyond the window) comes to the middle of the view: the margins test its focus point only, and
  // a symbol that reaches behind that point would otherwise stay half out of sight until the
  // machine drives on. A machine that drives out of the margins is followed as before.
  if (!m_bCentreOnNextPosition && GetIntegerSpace().ContainsWorldPoint(focus.x, focus.y)) {
    const CIntegerPoint pixel = GetViewport().IntegerToScreen(GetIntegerSpace().WorldToInteger(focus.x, focus.y));
    const CRect& canvas = GetCanvasRect();
    m_bCentreOnNextPosition = pixel.x < 0 || pixel.y < 0 || pixel.x > canvas.Width() || pixel.y > canvas.Height();
  }
  if (m_bCentreOnNextPosition && IsAutoPanAllowed()) {
    m_bCentreOnNextPosition = false;
    PanToWorldPoint(focus.x, focus.y);
  }
  // With automatic panning held off the view may still turn, but it does not move with the
  // machine.
  if (!IsAutoPanAllowed()) {
    SetRotationForMachineHeading(heading);
    return;
  }
  RotateAroundMachine(heading, focus.x, focus.y);
  AutoPan(focus.x, focus.y, high ? position->BladeOrientation : kNoValue);
}
