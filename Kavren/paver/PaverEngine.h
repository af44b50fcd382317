#pragma once
// The paver's positioning engine and its two design handles.
//
// CPaverDesignSurface answers elevation and slope questions from the newest design plane
// approximation (two planes beside the machine, each a reference point and a normal): a point
// takes the plane whose reference point is horizontally nearer, plane B on a tie. A plane whose
// normal is nearly horizontal (|nz| below kMinNormalZ) has no elevation to give and answers "no
// value", so a degenerate approximation never turns into a huge or infinite correction.
//
// CPaverGuidanceLine is the guidable-line design of the guidance point; it refuses lines of
// kind 2.
//
// CPaverPositioningEngine evaluates each paver solution against both and publishes the
// navigation values once per epoch. An approximation older than 1000 ms (an unsigned tick
// difference, so it holds in the first second and across the tick's wrap) gives no navigation
// values at all; one marked invalid, or an invalid mast selection, gives values marked invalid.
// With the screed-model setting on it also sends the screed model points' heights over the
// design as a J1939 diagnostic message. Everything runs on the I/O manager thread.

#include <memory>

#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/position/GuidableLineDesign.h"
#include "Kavren/position/PositioningEngine.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

namespace kavren {

enum EPaverGuidanceStatus : int {
  eNoApproximation = 1,
  eApproximationStale = 2,
  eInvalidMastSelection = 3,
  eApproximationInvalid = 4,
  eGuidanceFilled = 5,
};

// The design under a grid point by the surface's rule, from any approximation: the elevation of
// the chosen plane (without the display's vertical offset), and the rise per metre of run of that
// plane along a horizontal direction; 1e308 where the surface has no value.
double DesignPlaneElevationAt(const CDesignPlaneApproximation& planes, const C3DCoord& gridPoint);
double DesignPlaneRiseAlong(const CDesignPlaneApproximation& planes, const C3DCoord& gridPoint, double dx, double dy);

class CPaverDesignSurface : public CProxyThreadedSubscriber<CIOManagerProxy>, public CDesignSurface {
 public:
  static constexpr double kMinNormalZ = 1e-6;

  CPaverDesignSurface();
  ~CPaverDesignSurface() override;

  int AddDesignHandle(int32_t) override { return 0; }
  double ElevationAt(const C3DCoord& gridPoint, int handleIndex) override;
  // The angle by which the design rises along the horizontal direction at the point; 1e308 when
  // there is no usable plane.
  double SlopeAngleAlong(const C3DCoord& gridPoint, double dx, double dy) const;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneApproximation> payload) override;

  const std::shared_ptr<const CDesignPlaneApproximation>& GetApproximation() const { return m_pApproximation; }
  bool HasValidApproximation() const { return m_pApproximation && m_pApproximation->HasPlanes(); }

 private:
  std::shared_ptr<const CDesignPlaneApproximation> m_pApproximation;
};

class CPaverGuidanceLine : public CGuidableLineDesign, public CGuidanceLine {
 public:
  static constexpr int32_t kRefusedLineKind = 2;
  int AddDesignHandle(int32_t pointSelector) override { return CGuidableLineDesign::AddDesignHandle(pointSelector); }
  bool AcceptLine(const CGuidableLine& line) override { return line.GetLineKind() != kRefusedLineKind; }
  bool GuidanceAt(const C3DCoord& gridPoint, int handleIndex, CGuidableElementLocation& result) override {
    return CalculateGuidance(gridPoint, handleIndex, result);
  }
};

class CPaverPositioningEngine : public CProxyThreadedSubscriber<CIOManagerProxy>, public C3DPositioningEngine {
 public:
  static constexpr DWORD kMaxApproximationAgeMs = 1000;
  static constexpr int32_t kGuidanceSelector = 16;
  // Solution points used here.
  static constexpr size_t kLeftEnd = 4, kRightEnd = 6, kCrossSlopeAtMast = 7, kCrossSlopeAcross = 8;
  static constexpr size_t kScreedModelAtMast = 9, kScreedModelAcross = 10, kGuidancePoint = 16;

  CPaverPositioningEngine();
  ~CPaverPositioningEngine() override;

  bool GetLineGuidanceAtFramePoint(int, const C3DCoord&, const C3DSolution&, int, CGuidableElementLocation&) override {
    return false;
  }
  int GetReferencePointGuidance(const C3DSolution& solution, CGuidanceRecord& record) override;
  int GetMastSideGuidance(const C3DSolution& solution, CGuidanceRecord& record) override;
  bool GetDesignSlopeAlongHeading(double heading, const C3DCoord& point, double& slope) override;
  bool GetDesignElevationAt(const C3DCoord& point, double& elevation) override;
  void PublishNavigationParameters(const C3DSolution& solution) override;
  void PublishScreedModelData(const C3DSolution& solution) override;

  const std::shared_ptr<CPaverDesignSurface>& GetPaverSurface() const { return m_pSurface; }
  const std::shared_ptr<CPaverGuidanceLine>& GetPaverLine() const { return m_pLine; }

 private:
  int Evaluate(const C3DSolution& solution, size_t elevationPoint, size_t gradePoint, CGuidanceRecord& record);

  std::shared_ptr<CPaverDesignSurface> m_pSurface;
  std::shared_ptr<CPaverGuidanceLine> m_pLine;
  int m_nGuidanceHandle = 0;
};

}  // namespace kavren
