#pragma once
// The information items of the grade program (the numbers stored in the "Display.Infoscreens."
// keys) with their names, and the settings and machine facts that their lines read.

#include <string>

#include "settings/schema/MachineCodes.h"

enum EInfoScreenDisplayLineType : int {
  eEmptyLine = 0,
  eNorthing = 1,
  eEasting = 2,
  eElevation = 3,
  eStation = 4,
  eCentreLineOffset = 5,
  eOrientation = 6,
  eMachinePitch = 7,
  eSlopeInfo = 8,
  eHeading = 9,
  eSpeed = 10,
  eDistanceOffline = 11,
  eCutFillLeft = 12,
  eCutFillRight = 13,
  eDesignElevation = 14,
  eMachinePositionStatus = 15,
  eSatellites = 16,
  ePDOP = 17,
  eCutFill = 18,
  eAvoidZoneDistance = 19,
  eLaserStrikeHeight = 20,
  eGPSAccuracyHorz = 21,
  eGPSAccuracyVert = 22,
  eGPSAccuracyMode = 23,
  eOvercutProtection = 24,
  eHorizontalAlignmentItem = 25,
  eVerticalOffsetItem = 26,
  eReferenceSurfaceItem = 30,
  eBucketNameItem = 31,
  eMoldBoardRoll = 32,
  eBladeRotation = 33,
  eDesignCrossSlope = 34,
  eDesignMainfall = 35,
  eSonicDistanceLeft = 36,
  eLastPassCount = 37,
  eCompactionKZQ = 38,
  eCompactionRMV = 39,
  eCompactionFrequency = 40,
  eCompactionAmplitude = 41,
  eCompactionMoisture = 42,
  eCompactionVibe = 43,
  eCompactionMode = 44,
  eCompactionGear = 45,
  eDesignName = 46,
  eProductionReportingRemainingTime = 47,
  eLeftCorrection = 48,
  eRightCorrection = 49,
  eLeftMostCorrection = 50,
  eRightMostCorrection = 51,
  eWorkingSurfaceLiftItem = 52,
  eMachineRoll = 53,
  eReachLeft = 54,
  eReachCentre = 55,
  eReachRight = 56,
  eLaserHeight = 57,
  eReachToSurface = 58,
  eControlsLimit = 59,
  eOnGroundLine = 60,
  eEStickExtension = 61,
  eSlopeDistance = 62,
  eCabRotation = 63,
  eTrackEasting = 64,
  eTrackNorthing = 65,
  eTrackElevation = 66,
  eSurfaceTemperature = 67,
  eTargetXSlopeLeft = 68,
  eTargetXSlopeRight = 69,
  eSonicDistanceRight = 70,
};

// The identifier of an item ("eNorthing" ...); empty for numbers without an item.
std::string GetInfoItemName(int item);

// Settings the lines read: a "Display.Units." key (its default while undeclared) and the
// distance descriptor of "Display.Units.Distance".
int ReadDisplayUnitsKey(const char* name, int fallback);
struct CDistanceUnitsDescriptor;
void ReadDistanceUnits(CDistanceUnitsDescriptor* descriptor);

// The machine facts the lines depend on, as the machine object gives them now (a machine type
// of 0 and no flags without one).
struct SInfoLineMachine {
  int m_nMachineType = 0;
  int m_nSystemType = 0;
  int m_nMastSensorType = 0;
  bool m_bMastAtLocation4 = false;
  bool m_bPrecision = false;
  bool m_bLaserAugmented = false;  // system types 27 to 31
  bool IsExcavatorKind() const { return IsExcavatorFamilyType(m_nMachineType); }
};
SInfoLineMachine ReadInfoLineMachine();
// Whether the blade slope reads "Cross Slope": the product's slope wording, which the vertical
// guidance texts follow as well.
bool UsesCrossSlopeName();
