#pragma once
// The training-mode position generator: a simulated machine the operator drives with training
// keys. It integrates a pose (rotation and translation, metres and radians) over time and gives
// two points per step: point 1, the reference point (first antenna or target), and point 2,
// placed by the machine's measured geometry. World axes: x easting, y northing, z height; the
// machine drives along its own y axis, its z axis is up.
//
// Driven from one thread only (its output stage's); it holds no lock.

#include <array>
#include <string>

#include "SharedLib/numeric/Coord.h"

namespace training {

// 1e308: the settings' "no value", and a limit that does not apply.
inline constexpr double kNoValue = 1e308;

// The step settings and the limits of their keys' ranges (kNoValue where a key has none).
struct CTrainingSteps {
  double m_dSpeedStep = 0.1388888888889;
  double m_dSpeedMin = -3.333333333;
  double m_dSpeedMax = 3.333333333;
  double m_dTurnStep = 0.05235987755982988;
  double m_dPitchStep = 0.017453292519943295;
  double m_dPitchMin = -1.5707963267948966;
  double m_dPitchMax = 1.5707963267948966;
  double m_dRollStep = 0.017453292519943295;
  double m_dRollMin = -1.3962634015954636;
  double m_dRollMax = 1.3962634015954636;
};

// The machine dimension settings the geometry is built from (metres; kNoValue absent).
struct CTrainingGeometrySettings {
  static constexpr int kBoltHoles = 7;
  int m_nMachineType = 23;
  int m_nMastSensorType = 0;  // 1: two antennas
  // Motor grader: bolt holes 1..7 (index 0 is hole 1); other machines use index 0.
  int m_nCurrentBoltHole = 1;
  int m_nReferenceBoltHole = 1;
  std::array<double, kBoltHoles> m_adLeftMastTopHeight{};
  std::array<double, kBoltHoles> m_adRightMastTopHeight{};
  std::array<double, kBoltHoles> m_adLeftAntennaBack{};
  std::array<double, kBoltHoles> m_adRightAntennaBack{};
  std::array<double, kBoltHoles> m_adLeftAntennaIn{};
  std::array<double, kBoltHoles> m_adRightAntennaIn{};
  double m_dBladeWidth = 0;  // 0: 1.5 m
  double m_dCuttingEdgeDepth = 0;
  double m_dCuttingEdgeAngle = 0;  // degrees
  double m_dMastTopOffset = 0;     // the GNSS antenna's or the target's offset above the mast top
  // Excavator (machine type 25): machine-frame vectors.
  C3DCoord m_vectorMS{0, 0, 0};
  C3DCoord m_vectorMP{0, 0, 0};
  double m_dBoomPivotHeight = 0;
  // The setting Model (the design model in use), which the generator takes again on change 6.
  int m_nModel = 0;
};

// What a geometry build gives: the second point's offset from the first (machine frame) and the
// first point's height above the ground; valid only when every value is finite.
struct CTrainingGeometry {
  C3DCoord m_secondPointOffset{1.5, 0, 0};
  double m_dReferenceHeight = 0;
  bool m_bValid = true;
};

// The geometry of a machine type, as the generator builds it (the grader and the excavator have
// their own; every other type builds as "other machines"); logs "Invalid grader bolt hole
// settings" (and gives the default geometry) for a bolt hole outside 1..7.
CTrainingGeometry BuildTrainingGeometry(const CTrainingGeometrySettings& settings);

// The pose: rotation rows and translation.
struct CPose {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  C3DCoord t{0, 0, 0};
  C3DCoord Apply(const C3DCoord& p) const;
  C3DCoord Rotate(const C3DCoord& p) const;
};

class CPositionGenerator {
 public:
  enum ETrainingKey : int {
    eFaster = 0,
    eSlower = 1,
    eTurnLeft = 2,
    eTurnRight = 3,
    ePitchUp = 4,
    ePitchDown = 5,
    eRollLeft = 6,
    eRollRight = 7,
    eStop = 8,
    eClearJumpPoints = 9,
    eLiftUp = 10,
    eLiftDown = 11,
    eRotateSecondPointUp = 12,
    eRotateSecondPointDown = 13,
  };
  static constexpr int kJumpPoints = 10;

  CPositionGenerator(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry);
  virtual ~CPositionGenerator() = default;

  // Stores the point at its index (0..9) and jumps to stored point 0 raised by the reference height.
  void OnJumpPosition(int index, const C3DCoord& point);
  // Configuration changes 1, 10 and 11 rebuild the geometry from the settings given; 6 takes
  // their Model and restarts the machine positions.
  virtual void OnConfigurationChange(unsigned code, const CTrainingGeometrySettings& geometry);
  // The machine-name message: its flag set means a name is being entered.
  virtual void OnNameMessage(bool flag, const std::string& text);
  void OnTrainingKey(int key);
  void BuildGeometry(const CTrainingGeometrySettings& geometry);
  void SetSteps(const CTrainingSteps& steps) { m_steps = steps; }
  // The configured start point plus the reference height (kNoValue keeps a coordinate).
  void JumpToStart(const C3DCoord& start);
  // Logs "Training mode jump to ..." and makes the pose a pure translation to the point; every
  // speed and angle becomes 0; a coordinate of kNoValue keeps the current one.
  void Jump(const C3DCoord& point);
  // Whether the machine stands anywhere yet: a jump (or the configured start point) has given it
  // an easting and a northing. Until then its pose is the origin, which is no place on a site.
  bool IsPlaced() const { return m_bPlaced; }

  // Advances the pose by that many milliseconds and places the two points. Refused (false, one
  // log line until the geometry is valid again) while the geometry is not finite: such an offset
  // would put the points, and the frames made from them, out of any range.
  bool Step(unsigned elapsedMs);

  const C3DCoord& GetPoint1() const { return m_point1; }
  const C3DCoord& GetPoint2() const { return m_point2; }
  const C3DCoord& GetForward() const { return m_forward; }
  const C3DCoord& GetVelocity() const { return m_velocity; }
  const CPose& GetPose() const { return m_pose; }
  double GetSpeed() const { return m_dSpeed; }
  double GetLiftSpeed() const { return m_dLiftSpeed; }
  double GetPitch() const { return m_dPitch; }
  double GetRoll() const { return m_dRoll; }
  double GetSecondPointRotation() const { return m_dSecondPointRotation; }
  const CTrainingGeometry& GetGeometry() const { return m_geometry; }
  const C3DCoord& GetJumpPoint(int index) const { return m_aJumpPoints[index]; }
  bool IsNameFlagSet() const { return m_bNameFlag; }
  const std::string& GetName() const { return m_strName; }
  int GetModel() const { return m_nModel; }

 protected:
  // Rotation about a machine axis (0 pitch about x, 1 roll about y, 2 turn about z), applied to
  // the pose and the orientation alike.
  void RotateMachine(int axis, double angle);

 private:
  CTrainingSteps m_steps;
  CTrainingGeometry m_geometry;
  CPose m_pose;
  CPose m_orientation;  // rotation only
  double m_dSpeed = 0;
  double m_dLiftSpeed = 0;
  double m_dPitch = 0;
  double m_dRoll = 0;
  double m_dSecondPointRotation = 0;
  C3DCoord m_forward{0, 1, 0};
  C3DCoord m_velocity{0, 0, 0};
  C3DCoord m_point1{0, 0, 0};
  C3DCoord m_point2{0, 0, 0};
  std::array<C3DCoord, kJumpPoints> m_aJumpPoints;
  double m_dReferenceHeight = 0;
  double m_dPreviousReferenceHeight = kNoValue;
  int m_nModel = 0;
  bool m_bNameFlag = false;
  std::string m_strName;
  bool m_bRefusalLogged = false;
  bool m_bPlaced = false;
};

}  // namespace training
