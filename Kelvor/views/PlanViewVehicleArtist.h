#pragma once
// CPlanViewVehicleArtist: the operator's machine on the plan view, a filled symbol drawn to scale
// about the blade centre and turned with the machine's heading, with the blade markers: a black
// bar along the cutting edge, a red square at the tip (or centre) that guidance follows, an
// optional cyan square at the other tip, green ticks where vertical guidance is computed, a
// yellow square at the terrain position and a blinking warning sign.
//
// The symbol is built from constant templates in template units (x to the machine's right, y
// forward, origin at the anchor). The heading is quantised into 64 steps a turn (128 once a
// template unit is 2 pixels or more), so that most frames only move the polygons built last;
// they are rebuilt when the step changes, after a view change or when the warning sign comes on.
// Each machine class (PlanViewMachineArtists.h) adds its templates, its two scale constants and
// its drawing order. Every call comes from the owning window's drawing thread.

#include <cstdint>
#include <vector>

#include "Kelvor/views/VehicleArtist.h"

class CPlanViewVehicleArtist : public CVehicleArtist {
 public:
  static constexpr int kSymbolSlots = 5;
  // Palette indexes.
  static constexpr int kBlack = 0, kWhite = 1, kGrey = 3, kCyan = 6, kGreen = 7, kRed = 9, kYellow = 10,
                       kDarkGreen = 13;

  // One polygon's pixels; its capacity is set once so that frames do not allocate.
  using CPixels = std::vector<CIntegerPoint>;

  CPlanViewVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                         uint8_t symbolWidth, double minimumScale);
  ~CPlanViewVehicleArtist() override;

  void OnViewChanged() override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) override;
  virtual bool HasAngleBlade() const { return false; }
  // The bar, the focus and other-tip squares and the ticks from the tip pixels.
  virtual void BuildBladeShapes(const CIntegerPoint& left, const CIntegerPoint& right);
  virtual void PlaceSymbol(const CIntegerPoint& anchor);
  virtual void DrawSymbol(CDC& dc) = 0;

  // Widths from the machine's dimensions (3.133 m when they are missing), then the focus ratios.
  void ReloadDimensions() override;
  // On: the sign blinks and is rebuilt with the next placement.
  void ShowWarningSign(bool show) override;
  // The symbol is rebuilt on the next placement.
  void InvalidateSymbol() override { m_bSymbolValid = false; }

  double GetSymbolScale() const { return m_dSymbolScale; }
  double GetMarkerScale() const { return m_dMarkerScale; }
  bool IsScaleClamped() const { return m_bScaleClamped; }
  int GetLastHeadingStep() const { return m_nLastStep; }
  double GetScalingWidth() const { return m_dScalingWidth; }
  const CPixels& GetSymbolPolygon(int slot) const { return m_aSymbol[slot]; }
  const CPixels& GetBladeBar() const { return m_bar; }
  const CPixels& GetFocusSquare() const { return m_focus; }
  const CPixels& GetOtherTipSquare() const { return m_other; }
  const CPixels& GetTerrainSquare() const { return m_terrain; }
  const CPixels& GetTick(int index) const { return m_aTicks[index]; }

 protected:
  // Records the template in the next free slot and returns that slot's polygon.
  CPixels& AddTemplate(const CIntegerPoint* points, int count);
  // Fills (or, unfilled, outlines) one polygon in the pen and brush colours; empty ones are not
  // drawn.
  void DrawPixels(CDC& dc, const CPixels& pixels, int pen, int brush, int width, bool filled = true);
  void DrawSlot(CDC& dc, int slot, int pen, int brush, int width, bool filled = true) {
    DrawPixels(dc, m_aSymbol[slot], pen, brush, width, filled);
  }
  // The shared markers in their colours.
  void DrawBar(CDC& dc) { DrawPixels(dc, m_bar, kBlack, kBlack, 1); }
  void DrawFocus(CDC& dc) { DrawPixels(dc, m_focus, kRed, kRed, 1); }
  void DrawOther(CDC& dc) {
    if (m_config.m_bShowOtherAntenna) DrawPixels(dc, m_other, kCyan, kCyan, 1);
  }
  void DrawTicks(CDC& dc) {
    DrawPixels(dc, m_aTicks[0], kGreen, kGreen, 2);
    DrawPixels(dc, m_aTicks[1], kGreen, kGreen, 2);
  }
  // The template scaled, turned by the sine and cosine (thousandths) and placed at the anchor.
  static void BuildPolygon(CPixels& target, const CIntegerPoint* points, int count, double scale, int s, int c,
                           const CIntegerPoint& anchor);
  void BuildSymbol(const CIntegerPoint& anchor, int step, int steps);
  void MoveSymbol(const CIntegerPoint& offset);
  bool IsExcavatorClass() const { return IsExcavatorFamilyType(m_config.m_nMachineClass); }

  const uint8_t m_nSymbolWidth;
  const double m_dMinimumScale;
  double m_dHeading = 0;
  CIntegerPoint m_leftTip{CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
  CIntegerPoint m_rightTip{CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
  int m_nLastStep = -1;
  CIntegerPoint m_lastAnchor{0, 0};
  double m_dCentreX = kNoValue, m_dCentreY = kNoValue;
  CIntegerPoint m_centre{CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
  double m_dTerrainX = kNoValue, m_dTerrainY = kNoValue;
  double m_dScalingWidth = kNoValue;
  double m_dSymbolScale = 1;
  double m_dMarkerScale = 1;
  double m_dScreenWidth = 0;
  bool m_bShowTerrain = false;
  bool m_bSymbolValid = false;
  bool m_bScaleClamped = false;
  bool m_bWarningShown = false;
  bool m_bWarningNeedsRebuild = false;
  int m_nBlinkCounter = 0;
  CPixels m_aWarning[4];
  const CIntegerPoint* m_apTemplates[kSymbolSlots] = {};
  int m_anTemplateSizes[kSymbolSlots] = {};
  int m_nTemplates = 0;
  CPixels m_aSymbol[kSymbolSlots];
  CPixels m_bar, m_focus, m_other, m_terrain;
  CPixels m_aTicks[2];
};
