#pragma once
// The paving machine on the plan view, drawn at its solved position and heading by the generic
// symbol artist: a kerb-and-gutter machine as the outline of its model (mirrored when the mould
// is on the left) with markers at its front and rear control points, or an asphalt paver as a
// body and a screed stretched to its measured dimensions with a red marker at the selected mast.
// The plan view makes one of them for the machine type and hands it the newest solution.
//
// Symbols: the kerb-machine outlines are in millimetres (x across the machine, y forward, from
// its position point), the paver body in 3200 units across the tow arms, the screed in 5000 units
// across its width; every figure is outlined black and filled with a palette colour or left open.
//
// All calls come from the plan view's display thread.

#include <memory>
#include <utility>
#include <vector>

#include "Kavren/guidance/GenericSymbol.h"
#include "Kavren/settings/PavingKeys.h"

class C3DSolution;
class CCalibrationMeasureupSolution;

namespace kavren {

// The outline symbols of the kerb-and-gutter models and the paver's two parts.
class CBrenmarkSF5Symbol : public CTableSymbol {  // models 0 and 3
 public:
  CBrenmarkSF5Symbol();
};
class CQuillonQ36Symbol : public CTableSymbol {  // model 1
 public:
  CQuillonQ36Symbol();
};
class CVarnetV10Symbol : public CTableSymbol {  // model 2
 public:
  CVarnetV10Symbol();
};
class CPaverScreed : public CTableSymbol {
 public:
  CPaverScreed();
};
class CPaverBody : public CTableSymbol {
 public:
  CPaverBody();
};

// The outline symbol of a kerb-and-gutter model code (any unknown code draws models 0 and 3).
std::unique_ptr<CGenericSymbol> CreateKerbMachineSymbol(int model);

class CMachineArtist : public CGenericSymbolArtist {
 public:
  // Half the side of the square the machine is said to cover (5 m in integer units).
  static constexpr int32_t kBoundsHalfSize = 50000;

  using CGenericSymbolArtist::CGenericSymbolArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;

  void SetSolution(std::shared_ptr<const C3DSolution> solution) { m_pSolution = std::move(solution); }
  const std::shared_ptr<const C3DSolution>& GetSolution() const { return m_pSolution; }
  // Cleared while the plan view draws the profile view's inset: only the position marker is drawn.
  void SetDrawSymbol(bool draw) { m_bDrawSymbol = draw; }
  bool GetDrawSymbol() const { return m_bDrawSymbol; }
  virtual void OnConfigurationChanged() {}
  virtual void SetCalibration(std::shared_ptr<const CCalibrationMeasureupSolution>) {}

 protected:
  // The machine frame's origin when it is valid and lies in the integer space.
  bool GetDrawableOrigin(C3DCoord& origin) const;
  CIntegerPoint ToScreen(double x, double y) const;
  // The pixel vector of a world vector in metres.
  std::pair<float, float> VectorToScreen(double x, double y) const;

 private:
  std::shared_ptr<const C3DSolution> m_pSolution;
  bool m_bDrawSymbol = true;
};

class CKerbAndGutterMachineArtist : public CMachineArtist {
 public:
  static constexpr int kMarkerColour = 5;

  CKerbAndGutterMachineArtist(CCanvasUnion* canvas, TraceCategory* trace, int model, bool mouldOnTheLeft);
  // Model and mould side from the settings (Machine.CurbMachine).
  CKerbAndGutterMachineArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CKerbAndGutterMachineArtist() override;

  void SetCalibration(std::shared_ptr<const CCalibrationMeasureupSolution> calibration) override {
    m_pCalibration = std::move(calibration);
  }
  void Draw(CDC& dc) override;
  const CGenericSymbol& GetSymbol() const { return *m_pSymbol; }
  bool IsMouldOnTheLeft() const { return m_bMouldOnTheLeft; }

 private:
  void DrawMarker(CDC& dc, const CIntegerPoint& pixel);

  const bool m_bMouldOnTheLeft;
  std::unique_ptr<CGenericSymbol> m_pSymbol;
  std::shared_ptr<const CCalibrationMeasureupSolution> m_pCalibration;
};

// The corners of the paver as CPaverArtist draws it (its body and its screed), in world metres;
// false, and no corners, when the solution or the dimensions give no paver to draw.
bool GetPaverFootprint(const C3DSolution& solution, std::vector<std::pair<double, double>>& corners);

class CPaverArtist : public CMachineArtist {
 public:
  static constexpr int kMastMarkerColour = 9;
  // The body is never drawn narrower than this many pixels.
  static constexpr float kMinimumBodyPixels = 10;

  using CMachineArtist::CMachineArtist;

  void Draw(CDC& dc) override;
  // Whether the last draw found the dimensions unusable (and drew nothing).
  bool HasInvalidDimensions() const { return m_bInvalidDimensions; }

 private:
  CPaverScreed m_screed;
  CPaverBody m_body;
  bool m_bInvalidDimensions = false;
};

}  // namespace kavren
