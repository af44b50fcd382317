#pragma once
// CPlanViewMap: the paving program's plan view ("PlanViewMap"), a threaded graphical display
// window that draws the design and background linework with the chosen guidance line, the
// machine, the total station and a scale bar, and, while the guidance-line selection dialog has
// it, a cross-hair to pick a line with. It follows the machine at most every 200 ms from the
// newest solution, turns with the machine heading in quarter turns, pans and zooms on the arrow,
// F7 and F8 keys and keeps its last view extent across runs in two settings.
//
// A dialog borrows the map by a CGraphicalScreenWindowMessage for screen 0; its mode says what
// the dialog needs (0 line selection by cross-hair, 1 and 2 the guidance-line view's inset and
// full plan, 3 the profile view's inset). Detaching restores the view the map had before.
//
// Everything runs on the map's own thread: the handlers, the display cycle and the artists.
//
// The grade program's map (Kelvor/views/PlanViewMap.h) is another: it draws avoidance zones,
// coverage points and the laser plane in one integer space shared by its artists. Both are threaded display windows of
// ShellLib/runscreen.

#include <cstdint>
#include <memory>
#include <string>

#include "Kavren/bus/PavingGuidancePayloads.h"
#include "Kavren/bus/PavingPositionPayloads.h"
#include "Kavren/guidance/GuidanceLineViewArtists.h"
#include "Kavren/guidance/LineworkArtist.h"
#include "Kavren/guidance/PavingMachineArtists.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/TotalStationPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

class C3DSolution;
class CCalibrationMeasureupSolution;
class CCursorPosition;
class CGraphicalEntityStoreMessage;
class CGraphicalScreenRepaintMessage;
class CGraphicalScreenWindowMessage;
class CGuidanceLineViewPoints;
class CGuidanceLineViewPosition;
class CPlanViewMapIntegerSpace;
class CRequest;
class CTamsoInfo;

namespace kavren {

class CScaleArtist;

using CPlanViewUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CPlanViewConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The total station's icon at the instrument's station.
class CZWJArtist : public CNonThreadedForegroundArtist {
 public:
  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // World metres; an unchanged position is ignored.
  void SetPosition(double x, double y);
  bool IsInSpace() const { return m_bInSpace; }

 private:
  void Recompute();

  double m_dX = 1e308;
  double m_dY = 1e308;
  CIntegerPoint m_point;
  bool m_bInSpace = false;
};

// The cross-hair the selection dialog picks a guidance line with; the arrows move it.
class CKavrenGraphicalSelectionArtist : public CGraphicalSelectionArtist {
 public:
  static constexpr unsigned kArrowPressed = 106;
  static constexpr unsigned kArrowReleased = 107;
  static constexpr unsigned kStopMotion = 38;

  CKavrenGraphicalSelectionArtist(CCanvasUnion* canvas, TraceCategory* trace);
  // Showing or hiding stops any motion.
  void SetVisible(bool visible) override;
  void SetCursor(const CIntegerPoint& point);
  void HandleUIEvent(unsigned event, unsigned parameter);
};

class CPlanViewMap
    : public CSubscribingObject<
          MaxRate<
              CPlanViewUIEvent,
              MaxRate<
                  CGraphicalScreenWindowMessage,
                  MaxRate<
                      CPlanViewMapIntegerSpace,
                      MaxRate<
                          CRequest,
                          MaxRate<
                              CGraphicalScreenRepaintMessage,
                              MaxRate<
                                  CPlanViewConfigurationChange,
                                  MaxRate<CCursorPosition,
                                          MaxRate<CGraphicalEntityStoreMessage,
                                                  MaxRate<CCalibrationMeasureupSolution,
                                                          MaxRate<CTamsoInfo,
                                                                  MaxRate<CGuidanceLineViewPoints,
                                                                          MaxRate<CGuidanceLineViewPosition>>>>>>>>>>>>,
          CThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kThreadNumber = 51;
  static constexpr DWORD kCycleMs = 200;
  // The age up to which a solution is followed.
  static constexpr DWORD kFreshSolutionMs = 1000;
  static constexpr int kStatusSiteLimits = 5;
  static constexpr double kRotationHysteresisDegrees = 60;
  static constexpr double kInsetAutoPanMargin = 0.3;
  static constexpr double kInsetWidthMetres = 20;
  // User-interface events of the selection dialogs.
  static constexpr unsigned kSelectAtCrossHair = 26;
  static constexpr unsigned kClearSelection = 27;
  static constexpr unsigned kSelectNamedAlignment = 29;
  static constexpr unsigned kSelectAtCrossHairRestricted = 32;
  static constexpr unsigned kKeyHeld = 108;
  static constexpr unsigned kKeyReleased = 107;
  static constexpr unsigned kKeyF7 = 118;
  static constexpr unsigned kKeyF8 = 119;
  // Screen modes of an attaching dialog.
  enum EScreenMode : int { eSelectionMode = 0, eLineViewInset = 1, eLineViewPlan = 2, eProfileInset = 3 };

  explicit CPlanViewMap(HANDLE startEvent);
  ~CPlanViewMap() override;

  std::string GetThreadName() const override { return "PlanViewMap"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;

  void GetLayout(CDisplayWindowLayout* layout) override;
  void OnSize(int width, int height) override;
  bool IsAutoPanAllowed() const override;
  void OnInitialise() override;
  double GetAutoPanMargin() const override;
  double GetZoomMargin() const override { return m_dZoomMargin; }
  double GetDefaultHalfWidth() const override { return m_dDefaultZoom / 2; }
  bool ZoomToMachine() override;
  std::string GetStatusText(int mode) const override;

  using CThreadedGraphicalDisplayWindow::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPlanViewUIEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewConfigurationChange> payload) override;
  void ProcessMessage(std::shared_ptr<const CCursorPosition> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalEntityStoreMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution> payload) override;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> payload) override;
  // The guidance-line view's position (null: the view closed); the cursor shows it while it
  // exists, and the full plan of the guidance-line view follows it.
  void ProcessMessage(std::shared_ptr<const CGuidanceLineViewPosition> payload) override;
  void SetGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPosition> position);

  // The thread's steps (tests run them without the thread): the stored view extent, one display
  // cycle, and saving the extent.
  void LoadStoredExtent();
  void RunDisplayCycle();
  void SaveViewExtent();

  // The machine point of a solution: the paver's reference point on a paver, the machine frame's
  // origin otherwise; 1e308 without one.
  static void GetMachinePoint(const C3DSolution* solution, int machineType, double& x, double& y);

  bool IsAttached() const { return m_bAttached; }
  int GetScreenMode() const { return m_nScreenMode; }
  bool HasNoStoredExtent() const { return m_bNoStoredExtent; }
  CLineworkArtist* GetLineworkArtist() const { return m_pLinework; }
  CMachineArtist* GetMachineArtist() const { return m_pMachine; }
  CKavrenGraphicalSelectionArtist* GetSelectionArtist() const { return m_pSelection; }
  CZWJArtist* GetZWJArtist() const { return m_pZWJ; }
  CScaleArtist* GetScaleArtist() const { return m_pScale; }
  CGuidanceLineViewCursorArtist* GetCursorArtist() const { return m_pCursor; }
  CGuidanceLineViewPointsArtist* GetPointsArtist() const { return m_pPoints; }

 private:
  void HandleKeyEvent(unsigned event, unsigned key);
  void Attach(const CGraphicalScreenWindowMessage& message);
  void KeepPaverInView(const C3DSolution& solution);
  void TurnTo(double heading, const CIntegerPoint& pivot);
  void SetViewScaled(CIntegerRect rect);
  std::shared_ptr<const C3DSolution> FreshSolution() const;

  const double m_dAutoPanMargin;
  const double m_dZoomMargin;
  const double m_dDefaultZoom;
  const int m_nMachineType;
  bool m_bAutoPanSetting;
  CZWJArtist* m_pZWJ = nullptr;
  CLineworkArtist* m_pLinework = nullptr;
  CMachineArtist* m_pMachine = nullptr;
  CKavrenGraphicalSelectionArtist* m_pSelection = nullptr;
  CGuidanceLineViewCursorArtist* m_pCursor = nullptr;
  CGuidanceLineViewPointsArtist* m_pPoints = nullptr;
  CScaleArtist* m_pScale = nullptr;
  bool m_bZoomKeyHeld = false;
  CIntegerRect m_savedView;
  int m_nScreenMode = eSelectionMode;
  bool m_bAttached = false;
  bool m_bNoStoredExtent = false;
};

}  // namespace kavren
