#pragma once
// CProfileView: the kerb-and-gutter machine's profile view ("ProfileView"), a threaded graphical
// display window that draws the vertical profile of the main guidance line around a reference
// position: the machine's projection onto the line, or, while the guidance-line view has a cursor,
// the cursor. View coordinates are metres along the line from the reference position (x) and
// elevation times "Display.ProfileView.VerticalScale" (y), in an integer space with its origin at
// (0, 0). Over the profile it draws the machine side-on, tilted by its apparent pitch, and a
// scale bar; in cursor mode it labels stations and the line's high and low points.
//
// The view keeps a small screen control in its bottom-left corner into which the plan view draws
// its inset (screen 0, mode 3), and it can itself be borrowed by another window's screen control
// (screen 2). Every handler, the display cycle and the artists run on the view's own thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/bus/PavingGuidancePayloads.h"
#include "Kavren/bus/PavingPositionPayloads.h"
#include "Kavren/guidance/GenericSymbol.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "ShellLib/runscreen/ScaleArtist.h"
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

class C3DSolution;
class CBestElementResult;
class CGraphicalScreenRepaintMessage;
class CGraphicalScreenWindowMessage;
class CGuidanceLineViewPoints;
class CGuidanceLineViewPosition;
class CPlanViewMapIntegerSpace;

namespace kavren {

class CScaleArtist;

using CProfileViewUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CProfileViewConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The kerb-and-gutter machine side-on: 4000 symbol units are one metre, y up.
class CKerbAndGutterProfile : public CTableSymbol {
 public:
  CKerbAndGutterProfile();
};

// A station label of the profile: x in integer units, station and elevation in metres.
struct ProfileStationLabel {
  int32_t x;
  double station;
  double elevation;
  bool above;
};

// A high (kind 0) or low (kind 1) point label.
struct ProfileHighLowLabel {
  int32_t x;
  int32_t kind;
  double elevation;
};

// Where the profile is drawn around: an element of the line and the fraction along it.
struct ProfileReference {
  const CGuidableElement* element = nullptr;
  double fraction = 0;
};

class CProfileViewDesignArtist : public CNonThreadedForegroundArtist, public CScaleCalculator {
 public:
  static constexpr unsigned kViewWidthEvent = 120;
  static constexpr int kStationColour = 13;
  static constexpr int kHighColour = 5;
  static constexpr int kLowColour = 9;
  static constexpr int kCursorColour = 5;
  static constexpr int kOffsetColour = 9;

  CProfileViewDesignArtist(CCanvasUnion* canvas, TraceCategory* trace);

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  void OnViewChanged() override;

  // Takes only the main guidance line (kind 0); asks the best-element search for its handle.
  void SetLine(std::shared_ptr<const CGuidableLine> line);
  void SetBestElement(const CBestElementResult& result);
  void SetHighLowPoints(std::shared_ptr<const CGuidanceLineViewPoints> points);
  // A cursor switches cursor mode on, null off.
  void SetCursor(std::shared_ptr<const CGuidanceLineViewPosition> cursor);
  // Reloads the display units (configuration change 15).
  void ReloadDisplayUnits();

  // The design elevation at the reference position (cursor, else the last machine position);
  // false without one.
  bool GetReferenceElevation(double& elevation) const;
  bool IsCursorMode() const { return m_bCursorMode; }
  bool HasPosition() const { return m_bHavePosition; }
  bool IsReversed() const { return m_bReversed; }
  const std::shared_ptr<const CGuidableLine>& GetLine() const { return m_pLine; }
  const std::shared_ptr<CGuidableLine::CGuidanceHandle>& GetHandle() const { return m_pHandle; }
  const std::vector<ProfileStationLabel>& GetStationLabels() const { return m_vecStationLabels; }
  const std::vector<ProfileHighLowLabel>& GetHighLowLabels() const { return m_vecHighLowLabels; }
  double GetLabelInterval() const { return m_dLabelInterval; }

 protected:
  // Tests see each drawn station label's text rectangle (pixels).
  virtual void OnStationLabelDrawn(const RECT&) {}

 private:
  void UpdateReference();
  void BuildAndDraw(CDC& dc);
  // One element into a side's polyline; false when the side stops.
  bool AddElement(CDC& dc, const CGuidableElement& element, bool forward, int32_t& runningX,
                  std::vector<CIntegerPoint>& polyline);
  void DrawRun(CDC& dc, std::vector<CIntegerPoint>& polyline);
  void DrawStationLabel(CDC& dc, const ProfileStationLabel& label);
  void DrawHighLowLabel(CDC& dc, const ProfileHighLowLabel& label, RECT& last);
  void DrawCursorMarker(CDC& dc);
  bool InsideVisibleX(int64_t x) const;

  double m_dLabelInterval = 0;
  bool m_bHavePosition = false;
  ProfileReference m_reference;
  bool m_bReversed = false;
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::shared_ptr<CGuidableLine::CGuidanceHandle> m_pHandle;
  std::shared_ptr<const CGuidanceLineViewPosition> m_pCursor;
  bool m_bCursorMode = false;
  std::shared_ptr<const CGuidanceLineViewPoints> m_pPoints;
  std::vector<CIntegerPoint> m_vecBehind;
  std::vector<CIntegerPoint> m_vecAhead;
  CIntegerRect m_extent;
  std::vector<ProfileStationLabel> m_vecStationLabels;
  std::vector<ProfileHighLowLabel> m_vecHighLowLabels;
  RECT m_rcLastStation{0, 0, 0, 0};
  RECT m_rcLastHigh{0, 0, 0, 0};
  RECT m_rcLastLow{0, 0, 0, 0};
  // Per draw: the scale, the offset in integer units and the reversal.
  double m_dScale = 2;
  int32_t m_nOffsetUnits = 0;
};

class CProfileViewMachineArtist : public CGenericSymbolArtist {
 public:
  using CGenericSymbolArtist::CGenericSymbolArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void SetSolution(std::shared_ptr<const C3DSolution> solution) { m_pSolution = std::move(solution); }
  const std::shared_ptr<const C3DSolution>& GetSolution() const { return m_pSolution; }
  // (0, vertical scale x elevation of solution point 0) in view metres; (0, 0) without one.
  void GetReferencePoint(double& x, double& y) const;

 private:
  std::shared_ptr<const C3DSolution> m_pSolution;
  CKerbAndGutterProfile m_symbol;
};

class CProfileView
    : public CSubscribingObject<
          MaxRate<CProfileViewUIEvent,
                  MaxRate<CGuidableLine,
                          MaxRate<CBestElementResult,
                                  MaxRate<CGraphicalScreenWindowMessage,
                                          MaxRate<CGraphicalScreenRepaintMessage,
                                                  MaxRate<CProfileViewConfigurationChange,
                                                          MaxRate<CPlanViewMapIntegerSpace,
                                                                  MaxRate<CGuidanceLineViewPoints,
                                                                          MaxRate<CGuidanceLineViewPosition>>>>>>>>>,
          CThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kThreadNumber = 52;
  static constexpr DWORD kCycleMs = 200;
  static constexpr DWORD kFreshSolutionMs = 1000;
  static constexpr int kScreenId = 2;
  static constexpr int kStateDrawing = 0;
  static constexpr int kStateNoDesign = 2;
  static constexpr int kStateOffDesign = 3;
  static constexpr int kStateSiteLimits = 5;
  static constexpr unsigned kViewShownEvent = 100;
  static constexpr unsigned kReattachInsetEvent = 64;
  static constexpr unsigned kKeyHeld = 108;
  static constexpr unsigned kKeyReleased = 107;
  static constexpr unsigned kKeyF7 = 118;
  static constexpr unsigned kKeyF8 = 119;
  // The plan view's inset in the bottom-left corner.
  static constexpr int kInsetSize = 80;
  static constexpr UINT kInsetControlId = 0xFFFF;
  static constexpr double kLookAhead = 0.1;

  explicit CProfileView(HANDLE startEvent);
  ~CProfileView() override;

  std::string GetThreadName() const override { return "ProfileView"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  CManagedWindow* CreateManagedWindow(CWnd* parent, bool drawnByUIThread) override;
  void GetLayout(CDisplayWindowLayout* layout) override;
  void OnSize(int width, int height) override;
  void OnShow() override;
  void OnHide() override;
  void OnInitialise() override;
  double GetAutoPanMargin() const override { return m_dAutoPanMargin; }
  double GetZoomMargin() const override { return m_dZoomMargin; }
  double GetDefaultHalfWidth() const override { return m_dDefaultZoom / 2; }
  double GetAutoPanLookahead() const override { return kLookAhead; }
  bool ZoomToMachine() override;
  std::string GetStatusText(int mode) const override;

  using CThreadedGraphicalDisplayWindow::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CProfileViewUIEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CBestElementResult> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CProfileViewConfigurationChange> payload) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> payload) override;
  // The guidance-line view's cursor as the guidance-line view publishes it (null: the view closed,
  // and the profile follows the machine again).
  void ProcessMessage(std::shared_ptr<const CGuidanceLineViewPosition> payload) override;
  void SetGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPosition> position);

  // One pass of the display loop after the message wait (tests run it without the thread).
  void RunDisplayCycle();

  bool IsRedirected() const { return m_bRedirected; }
  CProfileViewDesignArtist* GetDesignArtist() const { return m_pDesign; }
  CProfileViewMachineArtist* GetMachineArtist() const { return m_pMachine; }
  CGraphicalScreenControl& GetInsetControl() { return m_inset; }

 private:
  void HandleKeyEvent(unsigned event, unsigned key, bool runScreen);
  bool ReferenceViewPoint(double& y) const;

  const double m_dAutoPanMargin;
  const double m_dZoomMargin;
  const double m_dDefaultZoom;
  CGraphicalScreenControl m_inset;
  CIntegerSpace m_planSpace;
  bool m_bHavePlanSpace = false;
  CIntegerRect m_savedView;
  bool m_bRedirected = false;
  bool m_bKeyHeld = false;
  bool m_bLineChanged = false;
  CProfileViewDesignArtist* m_pDesign = nullptr;
  CProfileViewMachineArtist* m_pMachine = nullptr;
  CScaleArtist* m_pScale = nullptr;
};

}  // namespace kavren
