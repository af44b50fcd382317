#pragma once
// The machine artists of the section views. CCrossSectionVehicleArtist keeps what every one of
// them needs: the blade's width and height, the vertical exaggeration and the side sign, and the
// sizes the views zoom with. CCrossSectionVehicleWithBladeArtist draws the blade as seen from
// behind, standing on the two blade tips of the newest cross-section, with a square at the guided
// point and lines at the vertical guidance points. Tip values are section metres: along the
// section (times the side sign) and height (times the exaggeration). All calls come from the
// section view's drawing thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kelvor/views/VehicleArtist.h"

class CSectionDesignEntities;

// What the section artists read of the machine besides the plan-view configuration.
struct CCrossSectionVehicleConfig {
  double m_dBladeHeight = kNoValue;  // metres, the machine dimension "BladeHeight"
  double m_dVOE = 2;                 // "VOEFactor"
  bool m_bExcavatorKind = false;     // excavators and backhoe loaders
  bool m_bShowOtherAntenna = false;  // "ShowOtherAntenna"
  // A mast-guided blade or an excavator without a mast sensor marks the guided point.
  bool m_bMarkFocus = false;
  // The profile views' machine sizes (metres): "RipperBackFromBlade", and the excavator's
  // "Machine.Dimensions.Hex.BoomPivotHeight_BC" and "Machine.Dimensions.Hex.BoomPivotCentreOffset_AC".
  double m_dRipperBackFromBlade = kNoValue;
  double m_dBoomPivotHeight = 0;
  double m_dBoomPivotCentreOffset = 0;
};

// Maps a polygon of a local frame to pixels: the local x axis runs from pixel (a, b) to pixel
// (c, d), which is `unit` local units long; local y is perpendicular to it, screen up.
void TransformPolygon(int32_t a, int32_t b, int32_t c, int32_t d, int count, const CIntegerPoint* points,
                      CIntegerPoint* output, int32_t unit);

class CCrossSectionVehicleArtist : public CVehicleArtist {
 public:
  static constexpr double kDefaultBladeWidth = 3.133;
  static constexpr double kDefaultBladeHeight = 1;

  CCrossSectionVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                             const CCrossSectionVehicleConfig& section);

  // False when the section leaves the machine undrawable.
  virtual bool UpdateFromSection(const std::shared_ptr<const CSectionDesignEntities>& section) = 0;
  virtual void ReadDimensions();
  virtual CIntegerRect GetZoomToMachineRect();
  virtual int32_t GetExtentsMinimumWidth() const;
  virtual int32_t GetAutoFitMinimumWidth() const;
  void SetSideSign(double sign) { m_dSideSign = sign; }

  // The machine-symbol calls the section views do not use.
  void OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) override {
    UpdateMachinePosition(position);
  }
  void ShowWarningSign(bool) override {}
  void ReloadDimensions() override { ReadDimensions(); }
  void InvalidateSymbol() override {}

  // Selects the colours of one part of an excavator figure: a highlighted part in colour 9,
  // otherwise pen 0 and brush 1, 0 or 10 by the colour code. Pen and brush are selected only when
  // they change; the objects they first replace are reselected by RestorePartColours.
  void SelectPartColours(CDC& dc, bool highlighted, int colourCode);
  void RestorePartColours(CDC& dc);

  double GetBladeHeight() const { return m_dBladeHeight; }
  double GetVerticalExaggeration() const { return m_section.m_dVOE; }

 protected:
  // Whether the kept position status lets the machine be drawn.
  bool IsStatusDrawable() const;

  CCrossSectionVehicleConfig m_section;
  int m_nPartPen = -1;  // the colours SelectPartColours has selected; -1 none yet
  int m_nPartBrush = -1;
  double m_dBladeHeight = kNoValue;
  double m_dWidthToHeight = 0;
  double m_dSideSign = 1;
};

class CCrossSectionVehicleWithBladeArtist : public CCrossSectionVehicleArtist {
 public:
  CCrossSectionVehicleWithBladeArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config,
                                      const CCrossSectionVehicleConfig& section);

  void OnViewChanged() override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  bool UpdateFromSection(const std::shared_ptr<const CSectionDesignEntities>& section) override;

  // The pixel geometry of the current view (Draw computes it first).
  void ComputeGeometry();
  const CIntegerPoint* GetBladePolygon() const { return m_blade; }
  const CIntegerPoint* GetFocusMarker() const { return m_focus; }
  const CIntegerPoint* GetOtherAntennaMarker() const { return m_other; }
  const std::vector<CIntegerPoint>& GetFocusLine(int index) const { return index == 0 ? m_firstLine : m_secondLine; }
  int GetLineWidth() const { return m_nLineWidth; }
  bool IsSmallScale() const { return m_bSmallScale; }
  // The tips in the integer space; the no-value point while there are none.
  const CIntegerPoint& GetLeftTip() const { return m_leftTip; }
  const CIntegerPoint& GetRightTip() const { return m_rightTip; }

 private:
  void ComputeSmallScale(const CIntegerPoint& ls, const CIntegerPoint& rs);

  CIntegerPoint m_leftTip;
  CIntegerPoint m_rightTip;
  CIntegerPoint m_blade[4];
  CIntegerPoint m_focus[4];
  CIntegerPoint m_other[4];
  std::vector<CIntegerPoint> m_firstLine;
  std::vector<CIntegerPoint> m_secondLine;
  int m_nLineWidth = 2;
  bool m_bSmallScale = false;
};
