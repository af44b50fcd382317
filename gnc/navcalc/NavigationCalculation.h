#pragma once
// The computation of the navigation calculator of the guidance-only machines: from the blade tip
// heights of each machine position and a plane design, the left and right height differences
// (design minus blade, metres), their running averages for display, the per-valve values of a
// two-lift-valve blade and the blade-centre value with its cross slope; and the operator's event
// streams: where the blade is relative to grade (grade events 0 to 3, for the grade beeper) and
// whether automatic control has been out of tolerance too long (automatic-controls events 1 and 2).
//
// Plain values in, plain values out: the program's calculator (Kelvor/position) reads them from
// the design plane, the machine position and the vertical guidance settings. I/O manager thread.

#include <functional>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

struct CNavigationCalculationSettings {
  enum ELayout : int { eBladeCentre = 0, eTwoLiftValves = 1, eNone = 4 };
  int m_nLayout = eNone;
  double m_dBladeWidth = kNoValue;      // m
  double m_dPivotDistance = kNoValue;   // m, valve pivot distance
  double m_dDeadbandPercentage = 0;     // cross-slope deadband (graders and millers only)
  double m_dDeviationLimit = kNoValue;  // m, beyond it the blade is beyond the limit
  double m_dTolerance = 0.03;           // m, grade tolerance e
  unsigned m_uFilterLength = 1;         // samples of the display averages
  // Machine capability flags.
  bool m_bSingleGuidance = false;
  bool m_bPerSideGuidance = false;
  bool m_bCatcherCapability = false;
  bool m_b3DGuidance = false;
  bool m_bCrossSlopeSensor = false;
};

class CNavigationCalculation {
 public:
  static constexpr DWORD kAlarmDelayMs = 3000;
  enum EEventKind { eGradeEvent, eAutoControlsEvent };
  // Events are published (kind, value) through the callback.
  using CPublish = std::function<void(EEventKind kind, int value)>;

  struct CPlane {
    int m_nKind = 0;  // 1, 2 and 4 are planes
    C3DCoord m_point{0, 0, 0};
    C3DCoord m_normal{kNoValue, kNoValue, kNoValue};
  };
  struct CValues {
    double m_dLeft = kNoValue, m_dRight = kNoValue;  // design minus blade tip, m
    double m_dLeftAverage = kNoValue, m_dRightAverage = kNoValue;
    double m_dLeftDesign = kNoValue, m_dRightDesign = kNoValue, m_dCentreDesign = kNoValue;
    int m_nLaserCatcher = 0;
  };
  struct CLayoutInputs {
    bool m_bStatusHealthy = true;  // no sensor in use reports a fault
    BYTE m_bActive = 0;            // the controls' active mask (4 left, 1 right)
    int m_nLeftSource = 0, m_nRightSource = 0;
    int m_nSideIndicator = 0;  // the position's guidance side: 0 left, 1 right, other both
    int m_nMethod = 0;         // vertical guidance method
    double m_dLeftDesign = kNoValue, m_dRightDesign = kNoValue;
  };
  struct CLayoutOutputs {
    bool m_bComputed = false;
    double m_dLeft = 0, m_dRight = 0;  // two-lift-valve outputs, m
    double m_dCentre = 0;              // blade-centre value, m
    double m_dCrossSlope = 0;          // hundredths of a percent
    bool m_bFirstFlag = false, m_bSecondFlag = false;
    bool m_bBeyondLimit = false;
  };

  CNavigationCalculation(const CNavigationCalculationSettings& settings, CPublish publish);

  // Settings reload (configuration changes 1, 13 and 17); the averages restart.
  void Reload(const CNavigationCalculationSettings& settings);

  // Design height of the plane at (x, y); none for a vertical plane.
  static double DesignHeight(const CPlane& plane, double x, double y);
  // Guidance values of one position. False (no values) for another kind of design, a vertical
  // plane or a design height that cannot be had; the last values are then none.
  bool ComputeValues(const CPlane& plane, const C3DCoord& leftTip, const C3DCoord& rightTip, const C3DCoord& centre,
                     int leftSource, int rightSource, int laserCatcher, CValues& values);
  // Grade and automatic-controls events: d the single guidance value (none without a position),
  // active the controls' active mask, singleValue the program-wide single-value flag.
  void UpdateEvents(DWORD now, double d, BYTE active, bool singleValue);
  // The controls state changed (UI event 26).
  void OnControlsStateChanged(DWORD now, BYTE active);
  // Layout values from the last left and right values.
  CLayoutOutputs Layout(const CLayoutInputs& inputs);

  // Grade event of a guidance value: 1 on grade, 0 below, 2 above, 3 none or far off.
  int GradeEventFor(double d) const;
  int GetLayout() const { return m_settings.m_nLayout; }
  double GetLastLeft() const { return m_dLastLeft; }
  double GetLastRight() const { return m_dLastRight; }
  bool IsWithinTolerance() const { return m_bWithin; }
  bool IsBeyondLimit() const { return m_bBeyondLimit; }
  int GetLastGradeEvent() const { return m_nLastGradeEvent; }

 private:
  // A ring that keeps the newest samples up to the filter length.
  class CRunningAverage {
   public:
    explicit CRunningAverage(unsigned length) : m_values(length + 1, 0.0) {}
    double Add(double value);

   private:
    std::vector<double> m_values;
    size_t m_uNext = 0, m_uCount = 0;
  };

  CNavigationCalculationSettings m_settings;
  CPublish m_publish;
  double m_dValveRatio = kNoValue;
  CRunningAverage m_leftAverage, m_rightAverage;
  double m_dLastLeft = kNoValue, m_dLastRight = kNoValue;
  bool m_bBeyondLimit = false;
  int m_nLastGradeEvent = 3;
  bool m_bWithin = true;
  DWORD m_dwOutOfToleranceSince = 0;
  bool m_bAlarmRaised = true;
};
