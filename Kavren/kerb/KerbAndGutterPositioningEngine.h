#pragma once
// CKerbAndGutterPositioningEngine: compares the kerb-and-gutter machine's mould with the design
// once per epoch and publishes the navigation values (CNavigationParameters), and gives the
// valve control line guidance at any machine point.
//
// Its design surface gives the design elevation below a point: the line's own elevation, raised
// on each side by the tangent of that side's cross slope (in radians, as the design holds them)
// times the distance from the line. A side whose cross slope the design does not give has no
// design elevation off the line, so nothing is driven against a slope that is not there.
//
// Runs on the I/O manager thread.

#include <memory>

#include "Kavren/position/GuidableLineDesign.h"
#include "Kavren/position/PositioningEngine.h"

namespace kavren {

// The design elevation at the signed offset (positive right) from a line point of elevation e,
// with the element's cross slopes there (radians, 1e38 absent); 1e308 when e is absent or the
// side of the point has no cross slope while the other side has one.
double KerbSurfaceElevation(double e, double offset, float left, float right);

class CKerbAndGutterDesignSurface : public CGuidableLineDesign, public CDesignSurface {
 public:
  double ElevationAt(const C3DCoord& gridPoint, int handleIndex) override;
};

class CKerbAndGutterGuidanceLine : public CGuidableLineDesign, public CGuidanceLine {
 public:
  bool GuidanceAt(const C3DCoord& gridPoint, int handleIndex, CGuidableElementLocation& result) override {
    return CalculateGuidance(gridPoint, handleIndex, result);
  }
};

class CKerbAndGutterPositioningEngine : public C3DPositioningEngine {
 public:
  CKerbAndGutterPositioningEngine();

  // Negates the offset when the machine travels against the line.
  bool GetLineGuidanceAtFramePoint(int handleIndex, const C3DCoord& framePoint, const C3DSolution& solution,
                                   int frameIndex, CGuidableElementLocation& result) override;
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  void PublishNavigationParameters(const C3DSolution& solution) override;
  void PublishScreedModelData(const C3DSolution&) override {}

  // The values PublishNavigationParameters publishes.
  CNavigationParameters MakeNavigationParameters(const C3DSolution& solution);

  const std::shared_ptr<CKerbAndGutterDesignSurface>& GetKerbSurface() const { return m_pSurface; }
  const std::shared_ptr<CKerbAndGutterGuidanceLine>& GetKerbLine() const { return m_pLine; }

 private:
  std::shared_ptr<CKerbAndGutterDesignSurface> m_pSurface;
  std::shared_ptr<CKerbAndGutterGuidanceLine> m_pLine;
  int m_nMouldExitElevationHandle;
  int m_nMouldBackElevationHandle;
  int m_nMouldExitLineHandle;
  int m_nControlPointLineHandle;
};

}  // namespace kavren
