#pragma once
// The kerb-and-gutter machine's orientation solves. Standing still, the total station measures
// the rear target, the front target and the rear target again; with those positions, the
// averaged tilt readings and the measure-up geometry, the dual 3D iterative solver finds the
// machine's initial body frame, heading and mould points, initialises the yaw and cross-slope
// filters and learns the compass mounting offset. Running, the body frame comes from the
// filtered heading, pitch and cross slope. Both go through the body basis solver.
//
// Grid coordinates (x east, y north, z up), metres, radians; 1e308 is absent. Runs on the I/O
// manager thread.

#include <functional>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "host/win/WinTypes.h"

class CBladeBasisSolver;
struct CBladeBasis;
class CSideshiftSolver;
class CTrackHeadingEstimator;
class C3x3OrientationKalmanFilter;

// What the orientation state measured while the machine stood still.
struct CInitialOrientationMeasurements {
  C3DCoord m_rearMean;
  C3DCoord m_frontMean;
  C3DCoord m_rearAgainMean;
  CAveragingDoubleBuffer m_pitch;
  CAveragingDoubleBuffer m_crossSlope;
  CAveragingDoubleBuffer m_yawGyro;         // rad/s
  CAveragingDoubleBuffer m_crossSlopeGyro;  // rad/s
  CAveragingDoubleBuffer m_compass;         // headings, brought to one turn
};

// The part of the positioning result the solves fill.
struct CKerbBodyFrame {
  C3DCoord m_origin;  // the rear target centre
  C3DCoord m_x;       // across, to the right
  C3DCoord m_y;       // forward
  C3DCoord m_z;       // up
  // A point in frame coordinates in grid coordinates.
  C3DCoord Apply(const C3DCoord& p) const { return m_origin + Rotate(p); }
  C3DCoord Rotate(const C3DCoord& d) const { return m_x * d.x + m_y * d.y + m_z * d.z; }
};

struct CInitialOrientationResult {
  CKerbBodyFrame m_frame;
  double m_dHeading = kNoValue;
  double m_dSpeed = 0;
  bool m_bReversed = false;
  C3DCoord m_moldExit;       // point 0 (and point 2)
  C3DCoord m_moldBackPoint;  // point 1
  double m_dSideshift = 0;
};

// What the solver reads of the sensor set and initialises in it.
struct CDual3DSolverContext {
  const CCalibrationMeasureupSolution* m_pMeasureup = nullptr;
  const CSideshiftSolver* m_pSideshift = nullptr;
  CBladeBasisSolver* m_pBasisSolver = nullptr;
  CTrackHeadingEstimator* m_pTrackHeading = nullptr;
  C3x3OrientationKalmanFilter* m_pYawFilter = nullptr;
  C3x3OrientationKalmanFilter* m_pCrossSlopeFilter = nullptr;  // only where the machine has one
  unsigned char m_byTargetProjectionType = 0;  // 0 none, 1 rear mast, other: the mould exit

  // Set by a successful solve.
  double m_dLastYaw = kNoValue;
  C3DCoord m_initialProjectedRearTarget;
  bool m_bInitialProjectedRearTargetInUse = false;
  DWORD m_dwLastTotalStationTick = 0;  // 0: no sample remembered

  // The orientation state's sub-state report of a success or a failure.
  std::function<void(const char*)> m_report;
};

// The initial solve. Reads Machine.CurbMachine.HasSideshift and the stored compass offset, and
// stores the new compass offset, from the paving settings. False, with nothing initialised,
// when the data are incomplete, the sideshift has no answer, the basis solve fails or its result
// does not fit the measurements.
bool SolveInitialOrientation(const CInitialOrientationMeasurements& measured, CDual3DSolverContext& context,
                             CInitialOrientationResult* result);

// The body axes from a target vector measured in the world (w) and known in the machine frame
// (m), with pitch and cross slope. A target vector mostly along the machine turns the problem by
// 90 degrees about Z (then the cross slope is the solve's constraint; *turned tells).
bool SolveFromTargetVector(CBladeBasisSolver& solver, const C3DCoord& world, const C3DCoord& machine, double pitch,
                           double crossSlope, CBladeBasis* result, bool* turned);
// The body axes from the heading vector, the pitch and the cross slope.
bool SolveFromHeading(CBladeBasisSolver& solver, const C3DCoord& heading, double pitch, double crossSlope,
                      CBladeBasis* result);
