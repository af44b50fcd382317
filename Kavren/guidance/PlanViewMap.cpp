/*
 * Draws a plan view of the job: machine, total station, linework, selection cross-hair and scale
 * are artists sharing one canvas. Incoming messages put state into the artists, and a timed loop
 * in ThreadBody runs RunDisplayCycle, which turns the newest 3D solution into panning, rotation
 * and a redraw. The map either fills its own run screen or is attached to a window of another
 * screen; that state and the screen mode decide which artists show, who gets the keys and whether
 * auto-pan is forced. World coordinates pass through an integer space, and positions outside it
 * are not placed. The artists exist only after OnInitialise, so code that uses them tests
 * IsInitialised first.
 */
#include "Kavren/guidance/PlanViewMap.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/ScaleArtist.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "SharedLib/ui/WindowManager.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/TamsoInfo.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

// One full turn in radians, used to fold a heading into a single turn.
constexpr double kTwoPi = 2 * M_PI;
// The paver's reference point in a solution's point list.
constexpr size_t kPaverReferencePoint = 16;
// The factor a rectangle is widened by before the view is set to it.
constexpr double kViewFactor = 1.04;
// The configuration changes the map answers.
constexpr unsigned kMachineChange = 1;
constexpr unsigned kUnitsChange = 15;
constexpr unsigned kAutoPanChange = 38;
// Key codes 37 to 40 run left, up, right, down without a gap, so one range test covers the four
// arrows.
constexpr int kPanelArrowLeft = 37;
constexpr int kPanelArrowDown = 40;
// The total station's icon: a triangle on its point, this many pixels from the point to a corner.
constexpr int kZWJIconRadius = 7;
constexpr int kZWJIconColour = 5;

// 1e308 marks a missing value. It is a finite double, so std::isfinite alone would let it through.
bool IsValue(double value) { return value != 1e308 && std::isfinite(value); }

// With no window stack at all (nothing pushed yet) nothing covers the run screen.
bool IsRunScreenOnTop() {
  const EWindowKind kind = CQM_WindowManager::GetTopManagedWindow().m_eKind;
  return kind == eWindowKindApplication || kind == eWindowKindNone;
}

}  // namespace

// ---- CZWJArtist ----

CIntegerRect& CZWJArtist::GetIntegerBounds(CIntegerRect& bounds) {
  // Only the station's point counts towards the bounds. The icon is a fixed number of pixels at
  // any zoom and so has no size of its own in integer space. A station that is not in space gives
  // an empty rectangle.
  bounds = CIntegerRect{};
  if (m_bInSpace) bounds.AssignNonEmpty(CIntegerRect::FromCentre(m_point, 0));
  return bounds;
}

// The world position is kept and projected again, because the integer point holds only for the
// space it was worked out in.
bool CZWJArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  Recompute();
  return true;
}

void CZWJArtist::SetPosition(double x, double y) {
  // An unchanged position can be skipped, as a change of integer space recomputes the point on its
  // own path.
  if (x == m_dX && y == m_dY) return;
  m_dX = x;
  m_dY = y;
  Recompute();
}

void CZWJArtist::Recompute() {
  const bool valid = IsValue(m_dX) && IsValue(m_dY);
  if (valid && GetIntegerSpace().ContainsWorldPoint(m_dX, m_dY)) {
    m_point = GetIntegerSpace().WorldToInteger(m_dX, m_dY);
    m_bInSpace = true;
    return;
  }
  // m_bInSpace still holds the previous result here, so the error is written only on the step from
  // in space to out of it, not for each later position. A missing coordinate hides the icon
  // without a trace.
  if (m_bInSpace && valid)
    WriteCategoryTrace(GetTraceCategory(), eTraceError,
                       "The ZWJ (at northing %g m and easting %g m) does not fit in integer space, it cannot be "
                       "displayed",
                       m_dY, m_dX);
  m_bInSpace = false;
}

void CZWJArtist::Draw(CDC& dc) {
  if (!m_bInSpace) return;
  // The point is converted at each draw since the view may have moved or turned. The corner
  // offsets are added after that, in screen pixels, so the icon keeps its size and stays upright.
  // For p = (100, 100) the corners are (100, 93), (107, 103) and (93, 103), as 7 / 2 is 3 in
  // integers.
  const CIntegerPoint p = GetView().IntegerToScreen(m_point);
  const CIntegerPoint icon[] = {{p.x, p.y - kZWJIconRadius},
                                {p.x + kZWJIconRadius, p.y + kZWJIconRadius / 2},
                                {p.x - kZWJIconRadius, p.y + kZWJIconRadius / 2}};
  SelectPenAndBrush(dc, 0, kZWJIconColour, 1);
  DrawPolygon(dc, icon, 3);
  RestorePenAndBrush(dc);
}

// ---- CKavrenGraphicalSelectionArtist ----

CKavrenGraphicalSelectionArtist::CKavrenGraphicalSelectionArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CGraphicalSelectionArtist(canvas, trace, static_cast<int>(GetPavingKeys().UnitsDistance.Get())) {}

// Motion is stopped on showing as well as on hiding. HandleUIEvent drops events while the
// cross-hair is hidden, so the release of an arrow held at that moment would never cancel its
// press.
void CKavrenGraphicalSelectionArtist::SetVisible(bool visible) {
  StopMotion();
  CGraphicalSelectionArtist::SetVisible(visible);
}

// The cross-hair is held in world coordinates, so the integer point is converted back before it is
// stored.
void CKavrenGraphicalSelectionArtist::SetCursor(const CIntegerPoint& point) {
  double x = 0, y = 0;
  GetIntegerSpace().IntegerToWorld(point, &x, &y);
  SetCursorPoint(x, y);
}

void CKavrenGraphicalSelectionArtist::HandleUIEvent(unsigned event, unsigned parameter) {
  if (!IsVisible()) return;
  if (event == kStopMotion) {
    StopMotion();
    return;
  }
  if (event != kArrowPressed && event != kArrowReleased) return;
  int dx = 0, dy = 0;
  switch (parameter) {
    case 37: dx = -1; break;
    case 38: dy = -1; break;
    case 39: dx = 1; break;
    case 40: dy = 1; break;
    default: return;
  }
  // A release passes the opposite of its press: left gives (-1, 0) when pressed and (1, 0) when
  // released. Each arrow so cancels only its own share, and two arrows held together make a
  // diagonal.
  if (event == kArrowReleased) {
    dx = -dx;
    dy = -dy;
  }
  AddVelocity(dx, dy);
}

// ---- CPlanViewMap ----

CPlanViewMap::CPlanViewMap(HANDLE startEvent)
    : CSubscribingObject(startEvent, true, false),
      m_dAutoPanMargin(GetPavingKeys().PlanViewAutoPanMargin.GetValue()),
      m_dZoomMargin(GetPavingKeys().PlanViewZoomMargin.GetValue()),
      m_dDefaultZoom(GetPavingKeys().PlanViewDefaultZoom.GetValue()),
      m_nMachineType(GetPavingKeys().MachineType.GetValue()),
      m_bAutoPanSetting(GetPavingKeys().PlanViewEnableAutoPan.GetValue() != 0) {}

CPlanViewMap::~CPlanViewMap() = default;

void CPlanViewMap::OnInitialise() {
  CCanvasUnion* canvas = GetCanvas();
  // Other machine types get no machine artist, which is why later uses of m_pMachine test it for
  // null.
  if (m_nMachineType == eKerbAndGutterMachine)
    m_pMachine = new CKerbAndGutterMachineArtist(canvas, GetDefaultTraceCategory());
  else if (m_nMachineType == ePaver)
    m_pMachine = new CPaverArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pMachine, kForeground);
  m_pZWJ = new CZWJArtist(canvas, GetDefaultTraceCategory());
  // The layer matters beyond drawing order: the bounds of the background layer are what the map
  // zooms to in line selection and when a main store arrives while attached. The machine is in the
  // foreground and does not widen them.
  AddArtist(m_pZWJ, kBackground);
  m_pLinework = new CLineworkArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pLinework, kBackground);
  m_pSelection = new CKavrenGraphicalSelectionArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pSelection, kForeground);
  // Stays hidden until Attach enters selection mode.
  m_pSelection->SetVisible(false);
  m_pCursor = new CGuidanceLineViewCursorArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pCursor, kForeground);
  m_pCursor->SetVisible(false);
  m_pPoints = new CGuidanceLineViewPointsArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pPoints, kBackground);
  m_pPoints->SetVisible(false);
  m_pScale = new CScaleArtist(canvas, GetDefaultTraceCategory());
  AddArtist(m_pScale, kForeground);
}

void CPlanViewMap::GetLayout(CDisplayWindowLayout* layout) { layout->m_nKind = eLayoutFirstFilling; }

void CPlanViewMap::OnSize(int width, int height) {
  CSubscribingObject::OnSize(width, height);
  OnWindowRectChanged();
}

// The profile inset follows the machine whatever the operator's setting says.
bool CPlanViewMap::IsAutoPanAllowed() const {
  return m_bAutoPanSetting || (m_bAttached && m_nScreenMode == eProfileInset);
}

double CPlanViewMap::GetAutoPanMargin() const {
  return m_bAttached && m_nScreenMode == eProfileInset ? kInsetAutoPanMargin : m_dAutoPanMargin;
}

std::string CPlanViewMap::GetStatusText(int mode) const {
  if (mode != kStatusSiteLimits) return std::string();
  return std::string("Site limits exceeded!\nYour site is too large or your machine is not on site. ") +
         "Check your design and ZWJ station coordinates.";
}

// The result can be null when no recent enough solution exists, so callers have to test it.
std::shared_ptr<const C3DSolution> CPlanViewMap::FreshSolution() const {
  return KeepLatestMessage::GetLatest<C3DSolution>(kFreshSolutionMs).Get();
}

// Both coordinates stay at 1e308 when there is no solution or, for machines other than the paver,
// when it has no frames. Callers must therefore check the result before they use it as a position.
void CPlanViewMap::GetMachinePoint(const C3DSolution* solution, int machineType, double& x, double& y) {
  x = y = 1e308;
  if (solution == nullptr) return;
  if (machineType == ePaver) {
    x = solution->m_points[kPaverReferencePoint].x;
    y = solution->m_points[kPaverReferencePoint].y;
  } else if (!solution->m_frames.empty()) {
    x = solution->m_frames[C3DSolution::kMachineFrame].m_origin.x;
    y = solution->m_frames[C3DSolution::kMachineFrame].m_origin.y;
  }
}

// True means the view was centred on the machine. The cursor branch pans but still returns false.
bool CPlanViewMap::ZoomToMachine() {
  if (m_pMachine == nullptr || !m_pMachine->IsVisible()) {
    // The guidance-line view's plan centres on its cursor instead.
    if (m_bAttached && m_nScreenMode == eLineViewPlan && m_pCursor != nullptr && m_pCursor->HasPosition())
      PanTo(m_pCursor->GetPoint());
    return false;
  }
  const std::shared_ptr<const C3DSolution> solution = FreshSolution();
  if (!solution) return false;
  double x = 0, y = 0;
  GetMachinePoint(solution.get(), m_nMachineType, x, y);
  return CentreOn(x, y, GetDefaultHalfWidth());
}

// An empty rectangle, such as the extent of no linework, leaves the view as it is. Otherwise a
// width of 1000 becomes 1040, which leaves 20 free on each side.
void CPlanViewMap::SetViewScaled(CIntegerRect rect) {
  if (rect.empty) return;
  rect.ScaleAboutCentre(kViewFactor, kViewFactor);
  SetView(rect);
}

void CPlanViewMap::ThreadBody() {
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Could not initialise Plan View Map display");
    return;
  }
  LoadStoredExtent();
  DWORD lastOverrun = 0;
  while (!IsStopRequested()) {
    const DWORD start = GetCurrentTickCount();
    // The wait is measured from the start of the cycle, so time spent on messages counts towards
    // it. After a cycle that ran over, the wait is 0: were kCycleMs 100 and the last cycle 130,
    // lastOverrun would be 30. Only whether it is zero matters, not its size.
    WaitAndProcessMessagesSince(start, lastOverrun > 0 ? 0 : kCycleMs);
    // The stop request may have come in during the wait; leaving here avoids one more draw.
    if (IsStopRequested()) break;
    RunDisplayCycle();
    // Unsigned subtraction gives the right span even when the tick counter wraps. The comparison
    // on the next line keeps the second subtraction from going below zero.
    const DWORD elapsed = GetCurrentTickCount() - start;
    lastOverrun = elapsed > kCycleMs ? elapsed - kCycleMs : 0;
  }
  // While the flag is set the view has not yet been centred on a first machine position, so the
  // stored extent is left alone.
  if (!m_bNoStoredExtent) SaveViewExtent();
}

void CPlanViewMap::OnFastSystemShutdown(DWORD startTick) {
  SaveViewExtent();
  CSubscribingObject::OnFastSystemShutdown(startTick);
}

// Reads back the two corners written by SaveViewExtent. A missing number or six zeros both count
// as no stored extent, and RunDisplayCycle then centres on the first usable machine position.
void CPlanViewMap::LoadStoredExtent() {
  const C3DCoord a = GetPavingKeys().PlanViewZoomExtentBottomRight.GetValue();
  const C3DCoord b = GetPavingKeys().PlanViewZoomExtentTopLeft.GetValue();
  const double all[] = {a.x, a.y, a.z, b.x, b.y, b.z};
  bool anyMissing = false, allZero = true;
  for (double v : all) {
    if (v == 1e308 || !std::isfinite(v)) anyMissing = true;
    if (v != 0) allZero = false;
  }
  m_bNoStoredExtent = anyMissing || allZero;
  if (anyMissing) return;
  CIntegerRect rect;
  rect.AssignNonEmpty(CIntegerRect::FromCorners({CIntegerPoint::Truncate(a.x), CIntegerPoint::Truncate(a.y)},
                                                {CIntegerPoint::Truncate(b.x), CIntegerPoint::Truncate(b.y)}));
  SetView(rect);
}

void CPlanViewMap::SaveViewExtent() {
  const CIntegerRect& view = GetRequestedView();
  if (view.empty) return;
  store::CChangeSet changes;
  // The numbers are integer-space units, not metres, and z is unused. This key takes left and
  // bottom, the next one right and top; LoadStoredExtent uses them as opposite corners, so both
  // methods must keep to the same pairing.
  GetPavingKeys().PlanViewZoomExtentBottomRight.SetValue(C3DCoord{double(view.left), double(view.bottom), 0}, &changes);
  GetPavingKeys().PlanViewZoomExtentTopLeft.SetValue(C3DCoord{double(view.right), double(view.top), 0}, &changes);
}

void CPlanViewMap::KeepPaverInView(const C3DSolution& solution) {
  // Auto-pan keeps the selected screed end in the picture, but the paver's body stands ahead of
  // it and across the screed: where a part of the paver leaves the picture, the view centres on
  // the whole paver.
  std::vector<std::pair<double, double>> corners;
  if (!GetPaverFootprint(solution, corners)) return;
  const CIntegerSpace& space = GetIntegerSpace();
  const CRect& canvas = GetCanvasRect();
  // The limits start inside out so that the first corner sets all four.
  double left = 1e308, right = -1e308, bottom = 1e308, top = -1e308;
  bool inside = true;
  for (const auto& [x, y] : corners) {
    // One corner outside the integer space cannot be turned into a pixel, so the whole check is
    // given up and the view stays.
    if (!space.ContainsWorldPoint(x, y)) return;
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
    // The test is made in pixels because the view may be rotated, and an upright world rectangle
    // would not match the screen. Pixels on the canvas edge count as inside.
    const CIntegerPoint pixel = GetViewport().IntegerToScreen(space.WorldToInteger(x, y));
    inside = inside && pixel.x >= 0 && pixel.x <= canvas.Width() && pixel.y >= 0 && pixel.y <= canvas.Height();
  }
  // The target is the middle of the paver's world box: corners spanning x 10 to 16 and y 2 to 12
  // pan to (13, 7).
  if (!inside) PanToWorldPoint((left + right) / 2, (bottom + top) / 2);
}

// Small swings of the heading within the hysteresis leave the map still. After a real turn the
// same requested view is set again so that it takes effect at the new angle.
void CPlanViewMap::TurnTo(double heading, const CIntegerPoint& pivot) {
  if (RotateForHeadingAbout(heading, pivot, kRotationHysteresisDegrees)) SetView(GetRequestedView());
}

// One pass of the loop: move the cross-hair, place the machine, pan, turn, then redraw. The order
// counts, as the later view checks rely on the pan and rotation already made.
void CPlanViewMap::RunDisplayCycle() {
  if (!IsInitialised()) return;
  if (m_pSelection->IsVisible()) {
    m_pSelection->UpdateMotion();
    // 1e308 is passed as the heading because a cross-hair has none.
    AutoPan(m_pSelection->GetCursorX(), m_pSelection->GetCursorY(), 1e308);
  }
  if (m_pMachine != nullptr && m_pMachine->IsVisible()) {
    if (const std::shared_ptr<const C3DSolution> solution = FreshSolution()) {
      double x = 0, y = 0;
      GetMachinePoint(solution.get(), m_nMachineType, x, y);
      // Outside the integer space the machine artist keeps its previous solution, and neither pan
      // nor rotation is tried.
      if (IsValue(x) && IsValue(y) && GetIntegerSpace().ContainsWorldPoint(x, y)) {
        m_pMachine->SetSolution(solution);
        if (GetStatusMode() == kStatusSiteLimits) SetStatusMode(kStatusPicture);
        if (IsAutoPanAllowed()) AutoPan(x, y, solution->m_dHeading);
        const CIntegerPoint pivot = GetIntegerSpace().WorldToInteger(x, y);
        if (GetPavingKeys().PlanViewEnableRotation.GetValue() != 0 || (m_bAttached && m_nScreenMode == eProfileInset)) {
          double heading = solution->m_dHeading;
          if (IsValue(heading)) {
            // fmod keeps the sign of its first argument, so a negative heading needs a full turn
            // added: -0.5 becomes about 5.783, while 7 becomes about 0.717. A missing heading
            // skips this block and leaves the view at its present angle.
            heading = std::fmod(heading, kTwoPi);
            if (heading < 0) heading += kTwoPi;
          }
          TurnTo(heading, pivot);
        } else {
          // Back to north up; the artists are told only when the view turned.
          if (RotateForHeadingAbout(0, pivot, kRotationHysteresisDegrees)) SetView(GetRequestedView());
        }
        // Happens once, at the first usable position when no extent was stored. Clearing the flag
        // keeps later cycles from overriding the operator's zoom, and lets ThreadBody save the
        // extent on exit.
        if (m_bNoStoredExtent) {
          CentreOn(x, y, GetDefaultHalfWidth());
          m_bNoStoredExtent = false;
        }
        // Comes last because panning and turning both move the paver's corners on the screen.
        if (IsAutoPanAllowed() && m_nMachineType == ePaver) KeepPaverInView(*solution);
      } else if (!m_bAttached) {
        // The site limits text belongs to the map's own screen; Attach takes it down as well.
        SetStatusMode(kStatusSiteLimits);
      }
    }
  } else if (m_bAttached) {
    SetStatusMode(kStatusPicture);
  }
  if (m_pCursor->IsVisible() && m_pCursor->HasPosition() && m_pCursor->Update()) {
    InvalidateCanvas(false);
    // The view follows the cursor only in the guidance-line plan.
    if (m_nScreenMode == eLineViewPlan) {
      double x = 0, y = 0;
      m_pCursor->GetWorldPosition(x, y);
      AutoPan(x, y, 1e308);
    }
  }
  RedrawIfRequired();
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPlanViewUIEvent> payload) {
  if (!payload || !IsInitialised()) return;
  const unsigned event = static_cast<unsigned>(payload->GetEvent());
  const unsigned parameter = payload->GetParam();
  m_pLinework->HandleUIEvent(event);
  m_pSelection->HandleUIEvent(event, parameter);
  CPavingKeys& keys = GetPavingKeys();
  // SelectLineMethod is stored as 0 for no selection, 1 for a named alignment and 2 for a point.
  // The selection cases return, so they never reach the key handling below.
  switch (event) {
    case kSelectAtCrossHair:
    case kSelectAtCrossHairRestricted: {
      const double x = m_pSelection->GetCursorX(), y = m_pSelection->GetCursorY();
      {
        // The inner scope destroys the change set before the linework is asked to select.
        store::CChangeSet changes;
        keys.SelectLineMethod.Set(static_cast<ESelectLineMethod>(2), &changes);
        keys.SelectionCoord.SetValue(C3DCoord{x, y, 0}, &changes);
      }
      m_pLinework->SelectLineAtPoint(x, y, event == kSelectAtCrossHairRestricted);
      return;
    }
    case kClearSelection:
      keys.SelectLineMethod.Set(static_cast<ESelectLineMethod>(0), nullptr);
      m_pLinework->ClearSelection();
      return;
    case kSelectNamedAlignment: {
      {
        store::CChangeSet changes;
        keys.SelectLineMethod.Set(static_cast<ESelectLineMethod>(1), &changes);
        keys.SelectedNamedAlignment.SetValue(static_cast<int>(parameter), &changes);
      }
      m_pLinework->SelectNamedAlignment(static_cast<int32_t>(parameter));
      return;
    }
    default: break;
  }
  // On the run screen the keys are the map's only while no dialog or message box is over it.
  const bool keysForMap = (!m_bAttached && IsWindowShown() && IsRunScreenOnTop()) ||
                          (m_bAttached && (m_nScreenMode == eSelectionMode || m_nScreenMode == eLineViewPlan));
  // Attached as the profile inset, neither condition holds and the map acts on no keys.
  if (keysForMap) HandleKeyEvent(event, parameter);
}

void CPlanViewMap::HandleKeyEvent(unsigned event, unsigned key) {
  // F7 and F8 each have two meanings. Held, they zoom to the machine or to the extents and set
  // m_bZoomKeyHeld; the release that follows sees the flag, skips the single zoom step and clears
  // it. A short press sends only the release and so zooms by one step.
  if (event == kKeyHeld) {
    if (key == kKeyF7) {
      ZoomToMachine();
      m_bZoomKeyHeld = true;
    } else if (key == kKeyF8) {
      ZoomToExtents(100, nullptr);
      m_bZoomKeyHeld = true;
    }
    return;
  }
  if (event != kKeyReleased) return;
  if (key == kKeyF7 || key == kKeyF8) {
    if (!m_bZoomKeyHeld) {
      if (key == kKeyF7)
        ZoomIn(1);
      else
        ZoomOut(1);
    }
    m_bZoomKeyHeld = false;
    return;
  }
  if (static_cast<int>(key) < kPanelArrowLeft || static_cast<int>(key) > kPanelArrowDown) return;
  // In line selection the arrows move the cross-hair instead.
  if (m_bAttached && m_nScreenMode != eLineViewPlan) return;
  switch (key) {
    case 37: PanLeft(); break;
    case 38: PanUp(); break;
    case 39: PanRight(); break;
    // Only 40 can arrive here, because the range test above has dropped the other codes.
    default: PanDown(); break;
  }
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> payload) {
  if (!payload || payload->m_nScreenId != 0) return;
  Attach(*payload);
}

// A device context attaches the map to another screen's window and a null one detaches it.
// Visibility is set for both directions from the same flag, so each attach or detach leaves the
// artists in a complete state for the new mode.
void CPlanViewMap::Attach(const CGraphicalScreenWindowMessage& message) {
  const bool attach = message.m_hDC != nullptr;
  OnScreenWindowMessage(message.m_hDC, CRect(message.m_nLeft, message.m_nTop, message.m_nRight, message.m_nBottom));
  m_nScreenMode = message.m_nParameter;
  if (!IsInitialised()) return;
  m_bAttached = attach;
  if (attach) {
    m_pSelection->SetVisible(m_nScreenMode == eSelectionMode);
    m_pPoints->SetVisible(m_nScreenMode == eLineViewPlan);
    if (GetStatusMode() == kStatusSiteLimits) SetStatusMode(kStatusPicture);
  } else {
    m_pSelection->SetVisible(false);
    m_pPoints->SetVisible(false);
  }
  m_pZWJ->SetVisible(!attach);
  m_pScale->SetVisible(!attach);
  if (m_pMachine != nullptr) {
    m_pMachine->SetVisible(!attach || m_nScreenMode == eProfileInset);
    // The symbol is switched off only in the profile inset, the one attached mode in which the
    // machine shows.
    m_pMachine->SetDrawSymbol(!(attach && m_nScreenMode == eProfileInset));
  }
  m_pLinework->SetSelectionStyle(attach && m_nScreenMode == eSelectionMode);

  if (!attach) {
    SetView(m_savedView);
    return;
  }
  // Must be taken before any of the branches below moves the view, since detaching restores it.
  m_savedView = GetRequestedView();
  if (m_nScreenMode == eSelectionMode) {
    const CIntegerRect extent = GetCanvas()->GetLayerBounds(kBackground);
    // The cross-hair starts in the middle of the background layer's extent, which is also what the
    // view is fitted to.
    if (!extent.empty) m_pSelection->SetCursor(extent.GetCentre());
    SetViewScaled(extent);
  } else if (m_nScreenMode == eProfileInset) {
    double x = 1e308, y = 1e308;
    const std::shared_ptr<const C3DSolution> solution = FreshSolution();
    GetMachinePoint(solution.get(), m_nMachineType, x, y);
    // Without a fresh solution, or when centring fails, the inset falls back to the selected line.
    // CentreOn takes half a width, hence the division.
    if (!solution || !CentreOn(x, y, kInsetWidthMetres / 2)) SetViewScaled(m_pLinework->GetSelectedExtent());
  } else {
    SetViewScaled(m_pLinework->GetSelectedExtent());
  }
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) {
  if (!payload) return;
  // The map's own space is set even before initialisation; the artists are given it only once they
  // exist.
  SetIntegerSpace(payload->m_space);
  if (IsInitialised()) {
    // The casts give the list a single element type, which the loop needs. The null test is there
    // for the machine artist.
    for (CNonThreadedArtist* artist :
         {static_cast<CNonThreadedArtist*>(m_pLinework), static_cast<CNonThreadedArtist*>(m_pMachine),
          static_cast<CNonThreadedArtist*>(m_pSelection), static_cast<CNonThreadedArtist*>(m_pCursor),
          static_cast<CNonThreadedArtist*>(m_pZWJ), static_cast<CNonThreadedArtist*>(m_pPoints)})
      if (artist != nullptr) artist->SetIntegerSpace(payload->m_space);
    InvalidateCanvas(true);
  }
  // A site limits status was judged against the old space. If the machine is outside the new one
  // too, the next cycle sets it again.
  SetStatusMode(kStatusPicture);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  if (payload && IsInitialised()) m_pLinework->HandleRequest(payload);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> payload) {
  if (!payload || !IsAttachedToControl()) return;
  const CRect rect(payload->m_nLeft, payload->m_nTop, payload->m_nRight, payload->m_nBottom);
  if (rect.IsRectEmpty()) return;
  OnRepaintMessage(rect);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPlanViewConfigurationChange> payload) {
  if (!payload) return;
  const unsigned change = static_cast<unsigned>(payload->GetEvent());
  // Done before the initialisation test so that a change arriving early is not lost.
  if (change == kAutoPanChange) m_bAutoPanSetting = GetPavingKeys().PlanViewEnableAutoPan.GetValue() != 0;
  if (!IsInitialised()) return;
  if (change == kUnitsChange) {
    m_pScale->ReloadUnits();
    InvalidateCanvas(false);
  }
  if (change == kMachineChange && m_pMachine != nullptr) m_pMachine->OnConfigurationChanged();
  m_pLinework->HandleConfigurationChange(change);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CCursorPosition> payload) {
  if (!payload || !IsInitialised() || !GetIntegerSpace().ContainsWorldPoint(payload->m_dX, payload->m_dY)) return;
  // The position goes through integer space and back, so the cross-hair lands on a point of that
  // space. Positions outside it are dropped above.
  m_pSelection->SetCursor(GetIntegerSpace().WorldToInteger(payload->m_dX, payload->m_dY));
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalEntityStoreMessage> payload) {
  if (!payload) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "PlanViewMap: Received a NULL GraphicalEntityStoreMessage!");
    return;
  }
  if (!IsInitialised()) return;
  m_pLinework->HandleEntityStore(payload);
  // Runs after the linework has taken the store, so the bounds include the new entities. On its
  // own screen the map keeps the operator's view.
  if (payload->m_pMainStore && m_bAttached) SetViewScaled(GetCanvas()->GetLayerBounds(kBackground));
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution> payload) {
  if (payload && IsInitialised() && m_pMachine != nullptr) m_pMachine->SetCalibration(payload);
}

// The coordinates are passed on as received; CZWJArtist decides whether they are usable and hides
// the icon if not.
void CPlanViewMap::ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) {
  // The instrument's station: the first coordinate block of the record (x, y, z).
  if (payload && IsInitialised()) m_pZWJ->SetPosition(payload->m_aBlock1[0], payload->m_aBlock1[1]);
}

}  // namespace kavren

namespace kavren {

// Points that arrive before initialisation are dropped, not kept for later.
void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> payload) {
  if (IsInitialised()) m_pPoints->SetPoints(std::move(payload));
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGuidanceLineViewPosition> payload) {
  SetGuidanceLineViewPosition(std::move(payload));
}

// Only hands the position to the cursor artist. RunDisplayCycle picks it up through Update while
// the cursor is visible, and pans to it in the guidance-line plan.
void CPlanViewMap::SetGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPosition> position) {
  if (IsInitialised()) m_pCursor->SetPosition(std::move(position));
}

}  // namespace kavren
