#pragma once
// The excavator and backhoe-loader entries of Machine\Dimensions: the measure-up of both sides,
// the single-sensor machine measurement tuning, the stick, linkage and arm sensor entries, and
// the arm and body dimensions kept as store keys ("Machine.Dimensions.Hex.").

#include "settings/schema/SchemaRow.h"

namespace regid::Dimensions {
extern CRegEntryID LeftMeasureupDefault;
extern CRegEntryID LeftMeasureupMast;
extern CRegEntryID LeftMeasureupMastOffset;
extern CRegEntryID LeftMeasureupCentreOfRotation;
extern CRegEntryID LeftMeasureupBoomPivotRHS;
extern CRegEntryID LeftMeasureupBucketTipCentre;
extern CRegEntryID LeftMeasureupPitch;
extern CRegEntryID LeftMeasureupRoll;
extern CRegEntryID RightMeasureupDefault;
extern CRegEntryID RightMeasureupMast;
extern CRegEntryID RightMeasureupMastOffset;
extern CRegEntryID RightMeasureupCentreOfRotation;
extern CRegEntryID RightMeasureupBoomPivotRHS;
extern CRegEntryID RightMeasureupBucketTipCentre;
extern CRegEntryID RightMeasureupPitch;
extern CRegEntryID RightMeasureupRoll;

extern CRegEntryID Single3DGPSCORFromSensors;
extern CRegEntryID Single3DQYJCORFromSensors;
extern CRegEntryID GPSMachineMeasurementRotationTolerance;
extern CRegEntryID GPSMachineMeasurementSingleRotationRMSTolerance_20081118;
extern CRegEntryID GPSMachineMeasurementSingleRotationAddThreshold;
extern CRegEntryID GPSMachineMeasurementSingleRotationBufferToUseRotation;
extern CRegEntryID GPSMachineMeasurementSingleRotationNumber;
extern CRegEntryID GPSMachineMeasurementSingleRotationMinArc;
extern CRegEntryID QYJMachineMeasurementSingleMinCount;
extern CRegEntryID QYJMachineMeasurementSingleMaxVariance;
extern CRegEntryID QYJMachineMeasurementSingleMaxMovement;
extern CRegEntryID QYJMachineMeasurementSingleRotationRMSTolerance_20081118;
extern CRegEntryID QYJMachineMeasurementSingleRotationAddThreshold;
extern CRegEntryID QYJMachineMeasurementSingleRotationRequiredArc;
extern CRegEntryID QYJMachineMeasurementSingleRotationMinArc;
extern CRegEntryID QYJMachineMeasurementSingleRotationBufferToUseRotation;
extern CRegEntryID QYJMachineMeasurementSingleRotationRequiredSwings;
extern CRegEntryID EStickExtendedLength_BG;
extern CRegEntryID EStickExtensionRange;
// BladeHeight, one value that the other machine types declare too, is in DimensionsEntryIDs.h.
extern CRegEntryID LinkPivotAccelerationLimit_05Nov2007;
extern CRegEntryID ArmSensorType;
extern CRegEntryID Y_Series;  // "Y-Series"
extern CRegEntryID ExcavatorBodySensor;
extern CRegEntryID ExcavatorLaserCatcherInvert;
extern CRegEntryID ExcavatorRotationSensor;
extern CRegEntryID KV655BoomCalibration;
extern CRegEntryID KV655BoomCalibration_VA;
extern CRegEntryID BoomCalibrateInvert;
extern CRegEntryID KV655VABoomCalibration;
extern CRegEntryID VABoomCalibrateInvert;
extern CRegEntryID KV655StickCalibration;
extern CRegEntryID kStickCalibrateInvert;
extern CRegEntryID KV655BucketCalibration;
extern CRegEntryID BucketCalibrateInvert;
extern CRegEntryID N7W3StickPotMountedOnRight;
extern CRegEntryID EStickRetractedCalibration;
extern CRegEntryID EStickExtendedCalibration;
}  // namespace regid::Dimensions

// The excavator entries and "Machine.Dimensions.Hex." store keys, for the dimensions section of
// machine types 25 and 37.
void DeclareExcavatorDimensionEntries(CKelvorRegKey* key, CSectionBuildContext& context);

// The measure-up entries of both sides. Most default points are machine points turned by the
// attitude of the default measure-up: heading 1 rad, then 0.02 rad about the body x axis and
// 0.01 rad about the body y axis (the default pitch and roll). boomPivotX (metres) is the boom
// pivot's x before that turn.
void DeclareMeasureupEntries(CKelvorRegKey* key, CSectionBuildContext& context, double boomPivotX);
