#pragma once
// Threaded display windows: rectangles of the run screen drawn by a thread of their own instead
// of the UI thread. CThreadedDisplayWindow is a display window that is also a threaded module;
// CThreadedGraphicalDisplayWindow adds the canvas union and its artists, the view (integer space,
// viewport transform, requested view rectangle), the status text shown instead of the picture,
// and the view operations (zoom, pan, centre, follow the machine).
//
// Threads and locks: the canvas, the artists and the view operations are used on the window's
// own thread. The UI thread calls Paint, OnSize and Describe: Paint draws only through Blit under
// the managed window's lock (CDisplayWindow::Lock), which RedrawIfRequired also takes around its
// Blit; the status text, which the window's thread replaces, is written and read under that lock
// too; SetView holds the view lock. Lock order: the view lock, then the managed window's lock,
// then the canvas lock.
//
// Ownership: the window owns its canvas and its artists; the canvas holds the artists without
// owning them. Artists are deleted last added first, before the canvas.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"
#include "host/kernel/Sync.h"

class CCanvasUnion;

class CThreadedDisplayWindow : public CDisplayWindow, public CThreadedModule {
 public:
  explicit CThreadedDisplayWindow(HANDLE startEvent) : CThreadedModule(startEvent) {}
  ~CThreadedDisplayWindow() override = default;

  bool IsDrawnByUIThread() override { return false; }
  // Publishes the simple UI event 101 (refresh) with parameter 0.
  virtual void RequestRefresh();
};

class CThreadedGraphicalDisplayWindow : public CThreadedDisplayWindow {
 public:
  // Layers of the canvas union.
  static constexpr int kBackmost = 0;
  static constexpr int kBackground = 1;
  static constexpr int kForeground = 2;
  // Status modes.
  static constexpr int kStatusPicture = 0;
  static constexpr int kStatusBlank = 1;
  // The zoom-out cap (25000 m in integer units) and the guard that keeps a view inside the
  // 32-bit range.
  static constexpr double kMostHalfSize = 250000000;
  static constexpr double kRangeGuard = 1900000000;

  CThreadedGraphicalDisplayWindow(HANDLE startEvent, bool autoPanEnabled, bool lowAccuracyFollow);
  ~CThreadedGraphicalDisplayWindow() override;

  // Display window operations.
  // Copies the changed areas and the rectangle; composes no new frame.
  void Paint(CDC* dc, const CRect& rect) override;
  // Appends the layout line: "DISPLAY=l,t,r,b,<quoted status text>\n".
  void Describe(std::string* text) override;
  virtual bool ToggleDisplayOption() { return false; }

  // What the views answer.
  virtual bool IsAutoPanAllowed() const { return m_bAutoPanEnabled; }
  // The view creates and adds its artists (once, on the window's thread).
  virtual void OnInitialise() = 0;
  // Fraction of the window's width and height kept free at each edge before the view pans.
  virtual double GetAutoPanMargin() const = 0;
  // Extra fraction added on each side by ZoomToExtents.
  virtual double GetZoomMargin() const = 0;
  // Half the width, in metres, that EnsureVisible shows.
  virtual double GetDefaultHalfWidth() const = 0;
  virtual bool ZoomToMachine() = 0;
  // Keeps the machine's position (world metres) in view; direction is a bearing in radians
  // (clockwise from north) or the no-value 1e308.
  virtual void AutoPan(double x, double y, double direction);
  // Metres ahead of the machine kept in view when it moves; 1e308 for none.
  virtual double GetAutoPanLookahead() const;
  virtual std::string GetStatusText(int mode) const;

  // Initialisation and drawing (the window's thread).
  bool InitialiseCanvas();
  // A null artist is ignored.
  void AddArtist(CNonThreadedArtist* artist, int layer);
  // The caller deletes the old artist.
  void ReplaceArtist(CNonThreadedArtist* old, CNonThreadedArtist* replacement, int layer);
  void DeleteAllArtists();
  void InvalidateCanvas(bool full);
  // Composes a frame and copies it when the window is to be drawn; true when it drew.
  bool RedrawIfRequired(const CRect* extra = nullptr);
  // The display passes of the window's thread: each RedrawIfRequired, drawn or not, and each pass
  // that leaves the drawing out on purpose (NoteDisplayPass). Any thread may read the count: a
  // test tells by it that the view has drawn what it was given before a moment of its choosing.
  uint64_t GetDisplayPassCount() const { return m_nDisplayPasses.load(std::memory_order_acquire); }
  void NoteDisplayPass() { m_nDisplayPasses.fetch_add(1, std::memory_order_release); }
  // Expects the managed window's lock held.
  void Blit(const CRect* extra);
  void SetStatusMode(int mode);
  void OnWindowRectChanged();
  // With a device context: draw into the dialog control's rectangle; without: back to the window.
  void OnScreenWindowMessage(HDC dc, const CRect& rect);
  void OnRepaintMessage(const CRect& rect);

  // View operations. All end in SetView; false where the request is refused.
  bool SetView(const CIntegerRect& rect);
  // Turns the picture by quarter turns; the requested view is applied again.
  void SetRotationQuadrant(int quadrant);
  // Moves the view by an integer vector without refitting it: after the integer space has moved
  // by the opposite vector, every world point keeps its pixel.
  void ShiftView(int32_t dx, int32_t dy);
  // The viewport turned for the heading (radians) with the hysteresis (degrees); true when the
  // quadrant changed. Only the viewport changes: the caller applies the view.
  bool SetRotationForHeading(double heading, double hysteresisDegrees);
  // As SetRotationForHeading, keeping the pivot (integer point) at its pixel.
  bool RotateForHeadingAbout(double heading, const CIntegerPoint& pivot, double hysteresisDegrees);
  void ApplyViewToArtists();
  // Hands every artist the window's integer space; the background is rebuilt next frame.
  void ApplyIntegerSpaceToArtists();
  CWorldRect GetVisibleWorldRect() const;
  CWorldRect GetArtistsWorldBounds();
  bool ZoomIn(int steps);
  bool ZoomOut(int steps);
  // Moves by fractions of the visible rectangle's width and height, turned by the angle.
  bool PanBy(double fx, double fy, double angle);
  bool PanUp();
  bool PanDown();
  bool PanLeft();
  bool PanRight();
  bool PanTo(const CIntegerPoint& centre);
  bool PanToWorldPoint(double x, double y);
  bool CentreOn(double x, double y, double halfWidth);
  bool EnsureVisible(double x, double y);
  // minimumWidth in integer units (0: none); extra may be null.
  bool ZoomToExtents(int32_t minimumWidth, const CIntegerRect* extra);

  const CViewportTransform& GetViewport() const { return m_viewport; }
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  void SetIntegerSpace(const CIntegerSpace& space) { m_space = space; }
  const CIntegerRect& GetRequestedView() const { return m_requestedView; }
  CCanvasUnion* GetCanvas() const { return m_pCanvas.get(); }
  const CRect& GetCanvasRect() const { return m_rcCanvas; }
  int GetStatusMode() const { return m_nStatusMode; }
  bool IsInitialised() const { return m_bInitialised; }
  bool IsAttachedToControl() const { return m_bAttachedToControl; }
  bool IsLowAccuracyFollow() const { return m_bLowAccuracyFollow; }
  void SetDrawWhenCovered(bool draw) { m_bDrawWhenCovered = draw; }
  void SetAutoPanEnabled(bool enabled) { m_bAutoPanEnabled = enabled; }
  const std::vector<CNonThreadedArtist*>& GetArtists() const { return m_vecArtists; }

 private:
  // The device context drawn into: the control's while attached, else the window's.
  CDC* GetTargetDC();
  // The visible rectangle moved so that its centre is the point.
  CIntegerRect CentredVisibleRect(const CIntegerPoint& centre) const;
  // The viewport takes the canvas's size and the requested view is applied again.
  void ApplyScreenRect(const CRect& canvas);

  mutable CCriticalSection m_viewLock;
  std::vector<CNonThreadedArtist*> m_vecArtists;
  CIntegerRect m_requestedView;
  CIntegerSpace m_space;
  CViewportTransform m_viewport;
  // The dialog control's device context while attached (not owned); it, the attached flag and
  // the canvas rectangle change under the managed window's lock, which Paint holds.
  CDC m_controlDC;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::string m_strStatusText;  // under the managed window's lock
  int m_nStatusMode = kStatusPicture;
  bool m_bStatusChanged = true;
  CRect m_rcCanvas;
  bool m_bAutoPanEnabled;
  bool m_bInitialised = false;
  std::atomic<uint64_t> m_nDisplayPasses{0};
  bool m_bAttachedToControl = false;
  const bool m_bLowAccuracyFollow;
  bool m_bDrawWhenCovered = false;
};
