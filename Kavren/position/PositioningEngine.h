#pragma once
// C3DPositioningEngine: compares a machine's positioning solution with the design and publishes
// the navigation values. The kerb-and-gutter and paver engines derive from it; this base holds
// the design surface and the guidance line it evaluates against and maps machine-frame points to
// grid points for the control-system interfaces.
//
// CDesignSurface and CGuidanceLine are the design handles an engine asks: each machine point that
// wants guidance registers once (AddDesignHandle) and is later named by the index it got.
//
// Every evaluation without a design, with a frame index beyond the solution's frames or with a
// point that lacks a coordinate gives "no value" (1e308) or false; nothing is logged.

#include <cstdint>
#include <memory>

#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"

namespace kavren {

// The guidance of one solution: offset from the line (1e308 without line guidance), design
// elevation at the engine's elevation point, design slope along the heading there, the mean
// design cross slope and the design cross slopes at the two cross-slope points (radians).
struct CGuidanceRecord {
  double offset = kNoValue;
  double elevation = kNoValue;
  double slopeAlongHeading = kNoValue;
  double meanCrossSlope = kNoValue;
  double firstCrossSlope = kNoValue;
  double secondCrossSlope = kNoValue;
};

// The frames of a solution, as the solution holds them.
using CMachineFrames = decltype(C3DSolution::m_frames);

class CDesignHandleBase {
 public:
  virtual ~CDesignHandleBase() = default;
  // Registers a machine point (by its selector) and returns the index that names it later.
  virtual int AddDesignHandle(int32_t pointSelector) = 0;
};

class CDesignSurface : public virtual CDesignHandleBase {
 public:
  // The design elevation below the grid point; 1e308 when there is none.
  virtual double ElevationAt(const C3DCoord& gridPoint, int handleIndex) = 0;
};

class CGuidanceLine : public virtual CDesignHandleBase {
 public:
  // Horizontal guidance of the grid point against the current line; false without it.
  virtual bool GuidanceAt(const C3DCoord& gridPoint, int handleIndex, CGuidableElementLocation& result) = 0;
};

// The grid point of a point in frame coordinates: origin + x·X + y·Y + z·Z. Any absent
// coordinate (of the point or the frame) makes the null coordinate.
C3DCoord MapFramePoint(const CMachineFrame& frame, const C3DCoord& point);
// The grid direction x·X + y·Y + z·Z; null when anything is absent.
C3DCoord MapFrameDirection(const CMachineFrame& frame, const C3DCoord& direction);
bool IsCoordPresent(const C3DCoord& point);

class C3DPositioningEngine {
 public:
  C3DPositioningEngine() = default;
  virtual ~C3DPositioningEngine() = default;
  C3DPositioningEngine(const C3DPositioningEngine&) = delete;
  C3DPositioningEngine& operator=(const C3DPositioningEngine&) = delete;

  virtual bool GetLineGuidanceAtFramePoint(int handleIndex, const C3DCoord& framePoint, const C3DSolution& solution,
                                           int frameIndex, CGuidableElementLocation& result) = 0;
  virtual int GetReferencePointGuidance(const C3DSolution& solution, CGuidanceRecord& record) {
    static_cast<void>(solution);
    static_cast<void>(record);
    return 0;
  }
  virtual int GetMastSideGuidance(const C3DSolution& solution, CGuidanceRecord& record) {
    static_cast<void>(solution);
    static_cast<void>(record);
    return 0;
  }
  virtual bool GetDesignSlopeAlongHeading(double heading, const C3DCoord& point, double& slope) = 0;
  virtual bool GetDesignElevationAt(const C3DCoord& point, double& elevation) = 0;
  virtual void PublishNavigationParameters(const C3DSolution& solution) = 0;
  virtual void PublishScreedModelData(const C3DSolution& solution) = 0;

  // The point's height above the design: its grid z less the design elevation below it. 1e308
  // when the frame index (its low 8 bits) is not below the number of frames, without a design
  // surface, or when the elevation or a coordinate is absent.
  double HeightAboveDesign(int handleIndex, const C3DCoord& framePoint, const CMachineFrames& frames,
                           int frameIndex) const;
  // The design elevation below the point, under the same conditions.
  double DesignElevationAtFramePoint(int handleIndex, const C3DCoord& framePoint, const CMachineFrames& frames,
                                     int frameIndex) const;

  void SetDesignSurface(std::shared_ptr<CDesignSurface> surface) { m_pDesignSurface = std::move(surface); }
  void SetGuidanceLine(std::shared_ptr<CGuidanceLine> line) { m_pGuidanceLine = std::move(line); }
  const std::shared_ptr<CDesignSurface>& GetDesignSurface() const { return m_pDesignSurface; }
  const std::shared_ptr<CGuidanceLine>& GetGuidanceLine() const { return m_pGuidanceLine; }

 private:
  // The grid point and its design elevation; false when either is not to be had.
  bool EvaluateFramePoint(int handleIndex, const C3DCoord& framePoint, const CMachineFrames& frames, int frameIndex,
                          C3DCoord& grid, double& elevation) const;

  std::shared_ptr<CDesignSurface> m_pDesignSurface;
  std::shared_ptr<CGuidanceLine> m_pGuidanceLine;
};

}  // namespace kavren
