#pragma once
// What the navigation processor asks of the program: machine facts, the vertical guidance values
// in force, the latest-value caches, the controls state and the message box. The program
// registers its answers by handing the processor a subclass; the defaults answer as a program
// without those owners would: no machine facts, guidance values of method 0 at the blade centre,
// nothing cached, no automatic controls, and a message box that is logged as not shown.
//
// Every call is made on the processor thread.

#include <memory>
#include <string>

#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"
#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CMachinePosition;

struct CNavigationMachineFacts {
  double m_dBladeWidth = kNoValue;       // the bucket's width on excavators, else the BladeWidth setting
  int m_nMachineType = 0;                // 38 "KWOBL TTT" measures the blade between its tips
  bool m_bMachineFlag = false;           // turns sections along the blade (section generation)
  bool m_bAutoControlCondition = false;  // the machine allows automatic control
  bool m_bHasBladePitchSensor = false;
  bool m_bIsExcavator = false;
  bool m_bSupportsSensorAugmentation = false;  // a 3D side with a sensor-guided side
  bool m_bFullRotationGuidance = false;        // full excavator rotation guidance
  bool m_bSecondBucketEdge = false;            // a two-piece (variable-angle) boom
  int m_nCurrentMastMountingLocation = 0;
};

// The vertical guidance values one cycle works with, read from the settings node of the position.
struct CVerticalGuidanceValues {
  int m_nMethod = 0;           // 0 to 19
  int m_anSource[2] = {2, 2};  // left, right: 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic
  int m_nWorkingSurface = 3;   // 0 reference surface, 1 layered lift, 2 perpendicular
                               // offset, 3 design surface, 4 vertical offset
  double m_dLayeredLift = 0;
  double m_dPerpendicularLift = 0;
  double m_dVerticalLift = 0;
  int m_nReferenceSurfaceIndex = 0;  // into the reference surface list, 0 to 255
  double m_d3DVerticalOffset = 0;
  bool m_bOverCutProtection = false;  // UseOverCutProtection
  // Guidance point insets: the first from the left tip, the second (1e308 for one point) from the
  // right; both 1e308 when the method guides no point. For the blade width of the machine facts.
  double m_adInsets[2] = {kNoValue, kNoValue};
  double m_dTargetCrossSlope = 0;  // radians, after the automatic reversal
  // The 2D bench of the excavator methods.
  C3DCoord m_benchPoint{kNoValue, kNoValue, kNoValue};
  bool m_bHexRotationBenchOffsetSet = false;
  bool m_b2DBenched = false;  // the 2D bench is complete
  int m_n2DBenchMode = 0;
  double m_dDepth = 0;                             // current depth memory value
  double m_dSlope = 0;                             // current slope memory value (radians)
  double m_adDualSlope[2] = {kNoValue, kNoValue};  // current dual-slope pair (radians)

  bool Is3DMethod() const { return m_nMethod >= 0 && m_nMethod <= 6; }
  bool IsBlade3DPointMethod() const { return m_nMethod >= 0 && m_nMethod <= 4; }
  bool UsesLiftGuidance() const { return m_nMethod == 5 || (m_nMethod >= 8 && m_nMethod <= 11); }
  bool IsOverCutProtectionActive() const { return m_bOverCutProtection && IsBlade3DPointMethod(); }
  // The focus offset from the left tip: the first guidance point, else the blade centre.
  double GetFocusOffset(double bladeWidth) const { return m_adInsets[0] != kNoValue ? m_adInsets[0] : bladeWidth / 2; }
};

class CNavigationProcessorServices {
 public:
  virtual ~CNavigationProcessorServices() = default;

  virtual CNavigationMachineFacts GetMachineFacts() { return {}; }
  // The vertical guidance values for the position's settings node (the current node when the
  // position carries none) and the blade width.
  virtual void ReadVerticalGuidanceValues(const CMachinePosition& position, double bladeWidth,
                                          CVerticalGuidanceValues& values);
  // The automatic-controls valve bits of a selector; 0 without automatic control.
  virtual BYTE GetAutoControlsState(int /*selector*/) { return 0; }
  // The application's fixed-value flag of the 3D-line guidance parameters.
  virtual bool GetFixedValueFlag() { return false; }
  // The newest machine position not older than the age, and the newest design plane (any age).
  virtual std::shared_ptr<const CMachinePosition> GetLatestMachinePosition(DWORD maximumAgeMs);
  virtual std::shared_ptr<const CDesignPlaneParameters> GetLatestDesignPlane();
  // The newest raw blade pitch (radians) not older than the age; 1e308 when none.
  virtual double GetLatestRawBladePitch(DWORD /*maximumAgeMs*/) { return kNoValue; }
  // A message box on the UI thread; `question`: Yes and No buttons.
  virtual void ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo,
                              bool question);
  // The options the avoidance-zone reader is made with (its message box among them).
  virtual CAvoidanceZoneReaderOptions GetAvoidanceZoneReaderOptions() { return {}; }
  // The message box of the drawing backdrop readers, called on their threads: the avoidance-zone
  // reader's unless the program gives one of its own.
  virtual AvoidanceMessageBoxRequest GetBackdropMessageBox() { return GetAvoidanceZoneReaderOptions().m_messageBox; }
  // A design has been loaded from the file: the point on it for a machine to be put on (the
  // engine's standing point, 1e308 where the design has no reference point).
  virtual void OnDesignLoaded(const std::string& /*path*/, const C3DCoord& /*standingPoint*/) {}
};
