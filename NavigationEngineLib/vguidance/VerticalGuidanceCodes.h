#pragma once
// The codes of the vertical guidance settings: the guidance methods and the working surfaces
// that guidance runs to. The settings view (VerticalGuidanceSettings.h) and the store hooks of
// its keys (VerticalGuidanceSettingsKeys.h) both speak them.

// Vertical guidance method codes. The guidance sources of a side are EGuidanceSource
// (SharedLib/position/PositionStatusFacts.h).
enum EVerticalGuidanceMethod : int {
  eVGM3DCentre = 0,
  eVGM3DFocus = 1,
  eVGM3DTips = 2,
  eVGM3DCustomOne = 3,
  eVGM3DCustomTwo = 4,
  eVGM3DLift = 5,
  eVGM3DCrossSlope = 6,
  eVGMCrossSlope = 7,
  eVGMLiftCrossSlope = 8,
  eVGMLiftLiftIndependent = 9,
  eVGMLiftLiftLinked = 10,
  eVGMLift = 11,
  eVGMDepth = 12,
  eVGMDepthSlope = 13,
  eVGMDepthDualSlope = 14,
  eVGMProfile = 15,
  eVGMLevelPlanes = 16,
  eVGMAlignmentProfiles = 17,
  eVGMPadsPits = 18,
  eVGMFoundations = 19,
};

// Working surfaces (`VerticalOffsetAppliedTo`).
enum EWorkingSurface : int {
  eSurfaceReference = 0,
  eSurfaceLayeredLift = 1,
  eSurfacePerpendicularOffset = 2,
  eSurfaceDesign = 3,
  eSurfaceVerticalOffset = 4,
};
