/*
 * Runs a graphical view of the run screen: it owns a canvas union and the artists on its layers,
 * renders them in passes and copies the result to the window or to a control's device context.
 * Zooming and panning end in SetView, which fits the viewport, hands it to the artists and
 * invalidates the canvas, so that the next RedrawIfRequired shows it. The view lock guards changes
 * to the viewport and the requested view; the shared lock guards the canvas rectangle, the target
 * and the status text, which the UI thread also uses. Where both are held, the view lock is taken
 * first.
 */
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/units/Utilities.h"
#include "ShellLib/runscreen/ScratchPoints.h"
#include "host/gdi/Gdi.h"
#include "host/text/Utf.h"

namespace {

constexpr unsigned int kRefreshEvent = 101;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// A vector of the given length along the bearing (clockwise from +y).
CIntegerPoint AlongBearing(double bearing, double length) {
  // Sine gives x and cosine y because the bearing starts at +y: 0 gives (0, length) and a quarter
  // turn gives (length, 0).
  return {CIntegerPoint::Truncate(std::sin(bearing) * length), CIntegerPoint::Truncate(std::cos(bearing) * length)};
}

// The vector turned by the angle as a bearing and a length (atan2(x, y), wrapped into [-pi, pi)).
CIntegerPoint TurnVector(double x, double y, double angle) {
  // The arguments of atan2 are swapped to get a bearing. (0, 100) has bearing 0; turned by a
  // quarter turn it becomes (100, 0).
  const double bearing = WrapAngle(std::atan2(x, y) + angle, -kPi);
  return AlongBearing(bearing, std::hypot(x, y));
}

// A covering window is a soft-key dialog, a property sheet or a message box on top of the stack.
bool IsRunScreenCovered() {
  const EWindowKind kind = CQM_WindowManager::GetTopManagedWindow().m_eKind;
  return kind == eWindowKindSoftkeyDialog || kind == eWindowKindPropertySheet || kind == eWindowKindMessageBox;
}

}  // namespace

void CThreadedDisplayWindow::RequestRefresh() {
  (new CMessage<CUIEvent>(
       std::shared_ptr<const CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kRefreshEvent), 0}))))
      ->Publish();
}

CThreadedGraphicalDisplayWindow::CThreadedGraphicalDisplayWindow(HANDLE startEvent, bool autoPanEnabled,
                                                                 bool lowAccuracyFollow)
    : CThreadedDisplayWindow(startEvent), m_bAutoPanEnabled(autoPanEnabled), m_bLowAccuracyFollow(lowAccuracyFollow) {}

CThreadedGraphicalDisplayWindow::~CThreadedGraphicalDisplayWindow() {
  // The artists go while the canvas still exists, since DeleteAllArtists takes them off its
  // layers. The control's handle is only detached, as it was lent by OnScreenWindowMessage.
  DeleteAllArtists();
  m_pCanvas.reset();
  m_controlDC.Detach();
}

// No value means that AutoPan tests the machine's own position; a subclass gives a distance in
// metres to look ahead.
double CThreadedGraphicalDisplayWindow::GetAutoPanLookahead() const { return kNoValue; }

std::string CThreadedGraphicalDisplayWindow::GetStatusText(int) const { return {}; }

// ---- Initialisation and drawing

CDC* CThreadedGraphicalDisplayWindow::GetTargetDC() { return m_bAttachedToControl ? &m_controlDC : GetDC(); }

bool CThreadedGraphicalDisplayWindow::InitialiseCanvas() {
  {
    // Views made again start drawing while the run screen that places them is being made: the
    // size is read and the canvas made under the lock that OnWindowRectChanged holds, so that a
    // size given meanwhile either is read here or finds the canvas and resizes it; the view lock
    // keeps its viewport from being overwritten with the older size.
    std::lock_guard<CCriticalSection> view(m_viewLock);
    CRect canvas;
    {
      // The shared lock is taken inside the view lock. Code that holds the shared lock must not
      // wait for the view lock, or the two threads could block each other.
      std::lock_guard<CCriticalSection> guard(*GetSharedLock());
      m_rcCanvas = GetSizeRect();
      canvas = m_rcCanvas;
      m_pCanvas = std::make_unique<CCanvasUnion>(GetTargetDC(), canvas);
    }
    m_viewport.SetScreenRect(canvas);
  }
  // Runs after the canvas is made, so that artists added from here reach its layers. The flag
  // follows last: until it is set, Blit returns at once and a pass renders nothing.
  OnInitialise();
  m_bInitialised = true;
  return true;
}

// The window takes ownership: DeleteAllArtists deletes what is listed here. Without a canvas the
// artist is listed but put on no layer.
void CThreadedGraphicalDisplayWindow::AddArtist(CNonThreadedArtist* artist, int layer) {
  if (artist == nullptr) return;
  if (m_pCanvas) m_pCanvas->AddLayer(layer, artist);
  m_vecArtists.push_back(artist);
}

// The old artist must be in the list already, as its entry is overwritten. It is not deleted here,
// and the window no longer owns it afterwards.
void CThreadedGraphicalDisplayWindow::ReplaceArtist(CNonThreadedArtist* old, CNonThreadedArtist* replacement,
                                                    int layer) {
  if (replacement == nullptr) return;
  if (m_pCanvas) m_pCanvas->ReplaceLayer(layer, old, replacement);
  std::replace(m_vecArtists.begin(), m_vecArtists.end(), old, replacement);
}

void CThreadedGraphicalDisplayWindow::DeleteAllArtists() {
  while (!m_vecArtists.empty()) {
    CNonThreadedArtist* artist = m_vecArtists.back();
    m_vecArtists.pop_back();
    if (m_pCanvas) {
      // The list does not record an artist's layer, so all three are tried. This comes before the
      // delete so that the canvas keeps no pointer to a dead artist.
      for (const int layer : {kBackmost, kBackground, kForeground}) m_pCanvas->RemoveLayer(layer, artist);
    }
    delete artist;
  }
}

void CThreadedGraphicalDisplayWindow::InvalidateCanvas(bool full) {
  if (m_pCanvas) m_pCanvas->Invalidate(full);
}

bool CThreadedGraphicalDisplayWindow::RedrawIfRequired(const CRect* extra) {
  // The pass is counted once it is over, whichever way it ends.
  struct SPassEnd {
    CThreadedGraphicalDisplayWindow& window;
    ~SPassEnd() { window.NoteDisplayPass(); }
  } passEnd{*this};
  if (!IsWindowShown() && !m_bAttachedToControl) return false;
  if (IsRunScreenCovered() && !m_bDrawWhenCovered) return false;
  // A status text or blank area stands still, so it is drawn once per change; the picture is
  // rendered on every pass that gets this far.
  if (m_nStatusMode != kStatusPicture && !m_bStatusChanged) return false;
  if (m_bInitialised) {
    // Rendering runs outside the shared lock, so a Paint on the UI thread waits for the copy below
    // at most, not for the artists.
    m_pCanvas->Render();
    ReleaseScratchPoints();
  }
  {
    std::lock_guard<CCriticalSection> guard(*GetSharedLock());
    Blit(extra);
  }
  // Cleared only after the copy: a change that arrives while the window is hidden or covered stays
  // pending until a pass gets through.
  m_bStatusChanged = false;
  return true;
}

// Expects the shared lock to be held, as RedrawIfRequired and Paint do, because it uses the
// target, the canvas rectangle and the status text.
void CThreadedGraphicalDisplayWindow::Blit(const CRect* extra) {
  if (!m_bInitialised) return;
  if (m_nStatusMode == kStatusPicture) {
    // The target is asked for at every copy: the window's device context is had only once its
    // managed window exists, which for views made again comes after their thread has started,
    // and it is a new one when the window is made again.
    m_pCanvas->SetTarget(GetTargetDC());
    m_pCanvas->Present(extra);
    return;
  }
  CDC* target = GetTargetDC();
  if (target == nullptr || target->GetSafeHdc() == nullptr) return;
  HDC hdc = target->GetSafeHdc();
  FillRect(hdc, &m_rcCanvas, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (m_nStatusMode == kStatusBlank) return;
  HGDIOBJ previous = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
  // Insets the text by 2 pixels and starts it 20 lower: a canvas of 0,0,200,100 gives the box
  // 2,22,198,98.
  RECT area{m_rcCanvas.left + 2, m_rcCanvas.top + 2 + 20, m_rcCanvas.right - 2, m_rcCanvas.bottom - 2};
  const int mode = SetBkMode(hdc, TRANSPARENT);
  ::DrawText(hdc, m_strStatusText.c_str(), -1, &area, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SetBkMode(hdc, mode);
  SelectObject(hdc, previous);
}

void CThreadedGraphicalDisplayWindow::SetStatusMode(int mode) {
  if (mode != m_nStatusMode) m_bStatusChanged = true;
  // The same mode again does nothing once it has been drawn. While a change is still pending, the
  // text is fetched anew, so the latest one is shown.
  if (!m_bStatusChanged) return;
  const std::string text = mode == kStatusPicture || mode == kStatusBlank ? std::string() : GetStatusText(mode);
  // The text is painted over the picture on the target, so the canvas is invalidated in full for
  // the picture's return.
  if (mode != kStatusPicture && mode != kStatusBlank) InvalidateCanvas(true);
  std::lock_guard<CCriticalSection> guard(*GetSharedLock());
  m_nStatusMode = mode;
  m_strStatusText = text;
}

// The device context passed in is not used: Blit copies to the target that GetTargetDC names,
// limited by the rectangle when the picture is shown.
void CThreadedGraphicalDisplayWindow::Paint(CDC*, const CRect& rect) {
  std::lock_guard<CCriticalSection> guard(*GetSharedLock());
  Blit(&rect);
}

// Appends one line, for example "DISPLAY=0,0,200,100," and then the escaped status text, which is
// empty while the picture is shown. The values are copied under the lock and formatted after it is
// released.
void CThreadedGraphicalDisplayWindow::Describe(std::string* text) {
  std::string status;
  CRect canvas;
  {
    // The view's thread replaces the status text under this lock.
    std::lock_guard<CCriticalSection> guard(*GetSharedLock());
    if (m_nStatusMode != kStatusPicture) status = m_strStatusText;
    canvas = m_rcCanvas;
  }
  const std::string quoted = host::Utf16ToUtf8(EscapeForDescription(host::Utf8ToUtf16(status)));
  char line[96];
  std::snprintf(line, sizeof(line), "DISPLAY=%d,%d,%d,%d,", canvas.left, canvas.top, canvas.right, canvas.bottom);
  *text += line;
  *text += quoted;
  *text += "\n";
}

void CThreadedGraphicalDisplayWindow::OnWindowRectChanged() {
  CRect canvas;
  {
    // Paint and Describe read the canvas rectangle under this lock, on the UI thread.
    std::lock_guard<CCriticalSection> guard(*GetSharedLock());
    m_rcCanvas = GetSizeRect();
    canvas = m_rcCanvas;
    // Before InitialiseCanvas there is nothing to resize; it reads the size again when it makes
    // the canvas.
    if (!m_pCanvas) return;
    m_pCanvas->Resize(canvas);
  }
  // Called with the shared lock released, since it takes the view lock and the order is view lock
  // first.
  ApplyScreenRect(canvas);
}

// A device context moves the drawing to the control and its rectangle; null brings it back to the
// window and the window's own size.
void CThreadedGraphicalDisplayWindow::OnScreenWindowMessage(HDC dc, const CRect& rect) {
  CRect canvas;
  {
    // The UI thread may be blitting into the old target (Paint): it is swapped under the lock
    // that Paint holds.
    std::lock_guard<CCriticalSection> guard(*GetSharedLock());
    m_controlDC.Detach();
    if (dc != nullptr) {
      m_controlDC.Attach(dc);
      m_bAttachedToControl = true;
      m_rcCanvas = rect;
    } else {
      m_bAttachedToControl = false;
      m_rcCanvas = GetSizeRect();
    }
    canvas = m_rcCanvas;
    if (!m_pCanvas) return;
    // Must follow the change of m_bAttachedToControl, which decides what GetTargetDC answers.
    m_pCanvas->SetTarget(GetTargetDC());
    m_pCanvas->Resize(canvas);
  }
  ApplyScreenRect(canvas);
}

void CThreadedGraphicalDisplayWindow::ApplyScreenRect(const CRect& canvas) {
  // The view lock is re-entrant: SetView takes it again.
  std::lock_guard<CCriticalSection> guard(m_viewLock);
  // The viewport works from the canvas's own corner, so only the size is passed on: 50,40,250,140
  // becomes 0,0,200,100.
  m_viewport.SetScreenRect(CRect(0, 0, canvas.Width(), canvas.Height()));
  // The rectangle last asked for is fitted afresh, so a series of resizes does not build on
  // earlier fitted results.
  if (!m_requestedView.empty) SetView(m_requestedView);
}

void CThreadedGraphicalDisplayWindow::OnRepaintMessage(const CRect& rect) {
  // An all-zero rectangle asks for nothing. For others the shared lock is entered twice, here and
  // in Paint, so it has to be re-entrant.
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) return;
  std::lock_guard<CCriticalSection> guard(*GetSharedLock());
  Paint(nullptr, rect);
}

// ---- View

bool CThreadedGraphicalDisplayWindow::SetView(const CIntegerRect& rect) {
  std::lock_guard<CCriticalSection> guard(m_viewLock);
  m_viewport.FitRect(rect);
  // Keeps the rectangle as it was asked for, beside what the viewport made of it; resizing,
  // rotating and zooming start from it.
  m_requestedView = rect;
  ApplyViewToArtists();
  InvalidateCanvas(true);
  return true;
}

void CThreadedGraphicalDisplayWindow::SetRotationQuadrant(int quadrant) {
  {
    std::lock_guard<CCriticalSection> guard(m_viewLock);
    m_viewport.SetRotationQuadrant(quadrant);
  }
  // SetView refits the view for the new rotation and passes it on. With no view requested yet,
  // only the viewport has turned, and the artists learn of it at the next SetView or ShiftView.
  if (!m_requestedView.empty) SetView(m_requestedView);
}

void CThreadedGraphicalDisplayWindow::ShiftView(int32_t dx, int32_t dy) {
  {
    std::lock_guard<CCriticalSection> guard(m_viewLock);
    const CIntegerPoint origin = m_viewport.GetOrigin();
    // Moves the origin without a refit, so the scale stays. The sums are made in 64 bits, where
    // two 32-bit values cannot overflow.
    m_viewport.SetOrigin({CIntegerPoint::Wrap(int64_t{origin.x} + dx), CIntegerPoint::Wrap(int64_t{origin.y} + dy)});
    // The requested view moves along; otherwise the next resize or zoom would jump back to the
    // place before the shift.
    if (!m_requestedView.empty) m_requestedView.Offset(dx, dy);
  }
  ApplyViewToArtists();
  InvalidateCanvas(true);
}

// Turns the viewport alone, as RotateForHeadingAbout does: the artists keep their old transform
// and the canvas is not invalidated, so a caller that wants the turn shown must follow it with a
// SetView or ShiftView.
bool CThreadedGraphicalDisplayWindow::SetRotationForHeading(double heading, double hysteresisDegrees) {
  std::lock_guard<CCriticalSection> guard(m_viewLock);
  return m_viewport.SetRotationForHeading(heading, hysteresisDegrees);
}

bool CThreadedGraphicalDisplayWindow::RotateForHeadingAbout(double heading, const CIntegerPoint& pivot,
                                                            double hysteresisDegrees) {
  std::lock_guard<CCriticalSection> guard(m_viewLock);
  return m_viewport.RotateForHeadingAbout(heading, pivot, hysteresisDegrees);
}

void CThreadedGraphicalDisplayWindow::ApplyViewToArtists() {
  for (CNonThreadedArtist* artist : m_vecArtists) artist->SetView(m_viewport);
}

void CThreadedGraphicalDisplayWindow::ApplyIntegerSpaceToArtists() {
  for (CNonThreadedArtist* artist : m_vecArtists) artist->SetIntegerSpace(m_space);
  // What the background holds was drawn in the old space.
  InvalidateCanvas(true);
}

CWorldRect CThreadedGraphicalDisplayWindow::GetVisibleWorldRect() const {
  return m_space.IntegerRectToWorld(m_viewport.GetVisibleRect());
}

CWorldRect CThreadedGraphicalDisplayWindow::GetArtistsWorldBounds() {
  CWorldRect bounds;
  for (CNonThreadedArtist* artist : m_vecArtists) {
    // Foreground artists answer false here, so things drawn over the picture, such as a scale bar,
    // do not widen the bounds.
    if (!artist->ContributesToExtents()) continue;
    const CWorldRect own = artist->GetWorldBounds();
    if (own.m_bEmpty) continue;
    // The first bounds found are taken whole, so that the coordinates of the empty start value
    // never enter the minimum and maximum. With no contributor the result stays empty.
    if (bounds.m_bEmpty)
      bounds = own;
    else
      bounds = CWorldRect(std::min(bounds.m_dMinX, own.m_dMinX), std::min(bounds.m_dMinY, own.m_dMinY),
                          std::max(bounds.m_dMaxX, own.m_dMaxX), std::max(bounds.m_dMaxY, own.m_dMaxY));
  }
  return bounds;
}

bool CThreadedGraphicalDisplayWindow::ZoomIn(int steps) {
  const CIntegerRect r = m_requestedView.empty ? m_viewport.GetVisibleRect() : m_requestedView;
  // Half the new width is the old width over d, so one step leaves 0.707 of it: 1000 becomes about
  // 707. Steps divide rather than compound: two give about 354. Zero or negative steps are
  // refused.
  const double d = steps * 2.8284272;
  if (d <= 0) return false;
  // Each edge is halved before adding, since the sum of two large edges could overflow. Both
  // halves are cut to whole units, so edges 3 and 5 give 3.
  const double cx = r.left / 2 + r.right / 2, cy = r.top / 2 + r.bottom / 2;
  const double hw = r.GetWidth() / d, hh = r.GetHeight() / d;
  CIntegerRect zoomed;
  zoomed.Set(CIntegerPoint::Truncate(cx - hw), CIntegerPoint::Truncate(cy - hh), CIntegerPoint::Truncate(cx + hw),
             CIntegerPoint::Truncate(cy + hh));
  return SetView(zoomed);
}

bool CThreadedGraphicalDisplayWindow::ZoomOut(int steps) {
  const CIntegerRect r = m_requestedView.empty ? m_viewport.GetVisibleRect() : m_requestedView;
  // The inverse of ZoomIn for one step: 1000 becomes about 1414, and two steps give 2828. The cap
  // must stay at least 1 below kRangeGuard, or the bounds of the clamps below would cross.
  const double hw = std::min(double(r.GetWidth()) * steps * 0.7071068, kMostHalfSize);
  const double hh = std::min(double(r.GetHeight()) * steps * 0.7071068, kMostHalfSize);
  // The centre moves inwards so that neither edge reaches the guard.
  const double cx = std::clamp(double(r.left / 2 + r.right / 2), -kRangeGuard + hw + 1, kRangeGuard - hw - 1);
  const double cy = std::clamp(double(r.top / 2 + r.bottom / 2), -kRangeGuard + hh + 1, kRangeGuard - hh - 1);
  CIntegerRect zoomed;
  zoomed.Set(CIntegerPoint::Truncate(cx - hw), CIntegerPoint::Truncate(cy - hh), CIntegerPoint::Truncate(cx + hw),
             CIntegerPoint::Truncate(cy + hh));
  return SetView(zoomed);
}

bool CThreadedGraphicalDisplayWindow::PanBy(double fx, double fy, double angle) {
  CIntegerRect r = m_viewport.GetVisibleRect();
  // The fractions are of the visible size, and positive y is up: 0.25 of a height of 1000 moves
  // the view 250 units.
  CIntegerPoint offset(CIntegerPoint::Truncate(fx * r.GetWidth()), CIntegerPoint::Truncate(fy * r.GetHeight()));
  // Turns the offset with the view, so that up means up on the screen: at a quarter turn (0, 250)
  // becomes (250, 0).
  if (angle != 0) offset = TurnVector(offset.x, offset.y, angle);
  r.Offset(offset.x, offset.y);
  return SetView(r);
}

bool CThreadedGraphicalDisplayWindow::PanUp() { return PanBy(0, 0.25, m_viewport.GetRotationAngle()); }
bool CThreadedGraphicalDisplayWindow::PanDown() { return PanBy(0, -0.25, m_viewport.GetRotationAngle()); }
bool CThreadedGraphicalDisplayWindow::PanLeft() { return PanBy(-0.25, 0, m_viewport.GetRotationAngle()); }
bool CThreadedGraphicalDisplayWindow::PanRight() { return PanBy(0.25, 0, m_viewport.GetRotationAngle()); }

// Keeps the size and moves the rectangle by the distance between the centres, taken in 64 bits
// because points at opposite ends of the range differ by more than 32 bits hold.
CIntegerRect CThreadedGraphicalDisplayWindow::CentredVisibleRect(const CIntegerPoint& centre) const {
  CIntegerRect r = m_viewport.GetVisibleRect();
  const CIntegerPoint now = r.GetCentre();
  r.Offset(CIntegerPoint::Wrap(int64_t{centre.x} - now.x), CIntegerPoint::Wrap(int64_t{centre.y} - now.y));
  return r;
}

bool CThreadedGraphicalDisplayWindow::PanTo(const CIntegerPoint& centre) { return SetView(CentredVisibleRect(centre)); }

bool CThreadedGraphicalDisplayWindow::PanToWorldPoint(double x, double y) {
  if (x == kNoValue || y == kNoValue || !m_space.ContainsWorldPoint(x, y)) return false;
  return PanTo(m_space.WorldToInteger(x, y));
}

bool CThreadedGraphicalDisplayWindow::CentreOn(double x, double y, double halfWidth) {
  if (x == kNoValue || y == kNoValue || !m_space.ContainsWorldPoint(x, y)) return false;
  const CIntegerPoint p = m_space.WorldToInteger(x, y);
  // The half width in metres becomes integer units and is turned with the view, so it lies across
  // the screen. Unrotated, the rectangle has no height, and its width alone asks for the scale.
  const CIntegerPoint half = TurnVector(halfWidth / CIntegerSpace::kUnit, 0, m_viewport.GetRotationAngle());
  return SetView(CIntegerRect::FromCorners(p - half, p + half));
}

bool CThreadedGraphicalDisplayWindow::EnsureVisible(double x, double y) {
  return CentreOn(x, y, GetDefaultHalfWidth());
}

bool CThreadedGraphicalDisplayWindow::ZoomToExtents(int32_t minimumWidth, const CIntegerRect* extra) {
  CIntegerRect all;
  if (m_pCanvas) {
    for (const int layer : {kBackground, kBackmost, kForeground}) all.IncludeRect(m_pCanvas->GetLayerBounds(layer));
  }
  if (extra != nullptr) all.IncludeRect(*extra);
  // Nothing to show: the view is left as it was.
  if (all.empty) return false;
  // Adds the margin on both sides and 4 percent more: with a margin of 0.1 the factor is 1.24, so
  // 1000 units become 1240.
  const double factor = 2 * GetZoomMargin() + 1.04;
  all.ScaleAboutCentre(factor, factor);
  if (minimumWidth > 0) {
    const CIntegerPoint c = all.GetCentre();
    // Including a point on each side can only widen the rectangle: extents 300 wide with a minimum
    // of 1000 reach 500 either side of the centre, while wider ones stay as they are.
    all.IncludePoint({CIntegerPoint::Wrap(int64_t{c.x} - minimumWidth / 2), c.y});
    all.IncludePoint({CIntegerPoint::Wrap(int64_t{c.x} + minimumWidth / 2), c.y});
  }
  return SetView(all);
}

// Leaves the view alone while the point to watch is inside the margins. Otherwise it pans so that
// the machine has most of the view ahead of it, or centres the machine when its direction is
// unknown.
void CThreadedGraphicalDisplayWindow::AutoPan(double x, double y, double direction) {
  // A point the space cannot hold is never converted, with a direction or without.
  if (x == kNoValue || y == kNoValue || !m_space.ContainsWorldPoint(x, y)) return;
  const bool hasDirection = direction != kNoValue && std::isfinite(direction);
  const int32_t width = m_rcCanvas.Width(), height = m_rcCanvas.Height();
  const int mx = static_cast<int>(GetAutoPanMargin() * width), my = static_cast<int>(GetAutoPanMargin() * height);
  double tx = x, ty = y;
  const double lookahead = GetAutoPanLookahead();
  if (hasDirection && lookahead != kNoValue) {
    const double pixelsPerMetre = 1 / (m_viewport.GetUnitsPerPixel() * CIntegerSpace::kUnit);
    // The point ahead is used only if twice the lookahead fits the height less one margin. With
    // 600 pixels and a margin of 60, 100 m at 2 pixels per metre needs 400 of 540 and is used; at
    // 3 it needs 600 and is not.
    if (height - my > 2 * lookahead * pixelsPerMetre) {
      const double d = WrapAngle(direction, -kPi);
      tx = x + std::sin(d) * lookahead;
      ty = y + std::cos(d) * lookahead;
    }
  }
  const CIntegerPoint target = m_viewport.IntegerToScreen(m_space.WorldToInteger(tx, ty));
  // The inner rectangle, right and bottom edges included.
  const int left = mx, top = my, right = width - mx, bottom = height - my;
  if (target.x >= left && target.x <= right && target.y >= top && target.y <= bottom) return;
  const CIntegerPoint machine = m_space.WorldToInteger(x, y);
  if (!hasDirection) {
    PanTo(machine);
    return;
  }
  // A band of twice the margin; the machine goes to its edge behind the direction of travel.
  const int l2 = left + mx, t2 = top + my, r2 = right - mx, b2 = bottom - my;
  const double w = r2 - l2, h = b2 - t2;
  // The angle from straight up to the band's top right corner; it splits the directions into four
  // sides. A canvas of 800 by 600 with margins 80 and 60 has a band of 480 by 360 and an angle of
  // about 53 degrees.
  const double a = std::atan2(w, h);
  // The direction as seen on the screen, clockwise from up, in [0, 2 pi).
  const double d = WrapAngle(direction - m_viewport.GetRotationAngle(), 0);
  const CIntegerPoint p = m_viewport.IntegerToScreen(machine);
  // Offset from the machine to the new view centre, in pixels with y downwards. It runs along the
  // travel direction to the side of the band that the direction meets. In the 800 by 600 case, a
  // machine at x 730 heading right gets dx 240 and a centre at 970, so after the pan it stands at
  // 160, the band's left edge.
  double dx = 0, dy = 0;
  if (d < a || d >= kTwoPi - a) {  // top
    dx = (h / 2) * std::tan(d);
    dy = -h / 2;
  } else if (d < kPi - a) {  // right
    dx = w / 2;
    dy = -(w / 2) / std::tan(d);
  } else if (d < kPi + a) {  // bottom
    dx = -(h / 2) * std::tan(d);
    dy = h / 2;
  } else {  // left
    dx = -w / 2;
    dy = (w / 2) / std::tan(d);
  }
  const CIntegerPoint centre(CIntegerPoint::Wrap(int64_t{p.x} + CIntegerPoint::Truncate(dx)),
                             CIntegerPoint::Wrap(int64_t{p.y} + CIntegerPoint::Truncate(dy)));
  // A new centre that still lies within the band of the present view is not used; the machine
  // itself is centred.
  if (centre.x >= l2 && centre.x <= r2 && centre.y >= t2 && centre.y <= b2) {
    PanTo(machine);
    return;
  }
  PanTo(m_viewport.ScreenToInteger(centre));
}
