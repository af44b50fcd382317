#pragma once
// CNavigationParameters: the navigation values of one measurement, which the active positioning
// engine publishes as CMessage<CNavigationParameters>. The paver engine writes the leading block,
// the kerb-and-gutter engine the mould values that follow; both write the design cross slope and
// the design grade. A member the engine does not write keeps its "no value" (1e308, or 1e38 for
// the single-precision cross-slope values). Metres and radians.

#include "Kavren/messages/NoValue.h"

class CNavigationParameters {
 public:
  // Paver: set when the design evaluation answered in full; every paver value is 1e308 otherwise.
  bool m_bValid = false;
  double m_dOffLineDistance = kNoValue;  // signed offset from the guidance line
  double m_dDesignElevation = kNoValue;
  double m_dLeftEdgeHeight = kNoValue;   // the left screed end over its design elevation
  double m_dRightEdgeHeight = kNoValue;  // the right screed end over its design elevation

  // Kerb and gutter.
  double m_dMouldOffset = kNoValue;  // signed offset of the mould exit from the guidance line
  double m_dMouldExitDesignElevation = kNoValue;
  double m_dMouldExitElevationError = kNoValue;
  float m_fLeftCrossSlope = kNoFloatValue;   // the line element's cross-slope pair at the mould exit
  float m_fRightCrossSlope = kNoFloatValue;
  double m_dControlPointOffset = kNoValue;  // signed offset of the steering control point
  double m_dMouldBackDesignElevation = kNoValue;
  double m_dMouldBackElevationError = kNoValue;
  // Both engines: the design cross slope as a tangent; the design grade, as the paver engine's
  // slope angle or the kerb-and-gutter engine's rise over run.
  double m_dDesignCrossSlope = kNoValue;
  double m_dDesignGrade = kNoValue;
  double m_dLineDirection = kNoValue;  // the guidance line's direction at the mould exit
  bool m_bReversed = false;            // the machine travels against the line direction
  bool m_bDirection = false;           // the solution's travel-direction flag
};
