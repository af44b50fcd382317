#pragma once
// The Machine\Controls section: valve modules and valve types, valve drive limits, deadbands,
// the gains of the lift and tilt loops for each position source, sensor latencies and filters,
// valve calibration limits and the thresholds of other machine interfaces. Which entries exist,
// and some defaults, depend on the machine type and on the brand.

#include "settings/schema/SchemaRow.h"

namespace store {
class CAppSettings;
}

namespace regid::Controls {

// Every machine type.
extern CRegEntryID MachineSpeedFilterCutoff_05Nov2007;
extern CRegEntryID ValveDriveTestTimeout;
extern CRegEntryID MaximumControlsDeviationDefault;
extern CRegEntryID MaximumControlsDeviationA_12May2006;

// Every machine type but excavators (25) and backhoe loaders (37).
extern CRegEntryID RefineMinValveSpeed;
extern CRegEntryID DebugValveCal;
extern CRegEntryID RefineMinValveSpeedTimeMultiplier;
extern CRegEntryID MaxLeftValveCommand;
extern CRegEntryID MaxRightValveCommand;
extern CRegEntryID HMRaiseUpperThreshold;
extern CRegEntryID HMRaiseLowerThreshold;
extern CRegEntryID HMTiltUpperThreshold;
extern CRegEntryID HMTiltLowerThreshold;
extern CRegEntryID HMMGLeftUpperThreshold;
extern CRegEntryID HMMGLeftLowerThreshold;
extern CRegEntryID HMMGRightUpperThreshold;
extern CRegEntryID HMMGRightLowerThreshold;
extern CRegEntryID HMMGSShiftUpperThreshold;
extern CRegEntryID HMMGSShiftLowerThreshold;
extern CRegEntryID VarnokLiftRaiseMaxThreshold;
extern CRegEntryID VarnokLiftRaiseMinThreshold;
extern CRegEntryID VarnokLiftLowerMaxThreshold;
extern CRegEntryID VarnokLiftLowerMinThreshold;
extern CRegEntryID VarnokTiltLeftMaxThreshold;
extern CRegEntryID VarnokTiltLeftMinThreshold;
extern CRegEntryID VarnokTiltRightMaxThreshold;
extern CRegEntryID VarnokTiltRightMinThreshold;

// Valve modules and lift velocity minima (machine types 23 to 39 but 25 and 37).
extern CRegEntryID MinGPSLiftVelocity_05Nov2007;
extern CRegEntryID MinQYJLiftVelocity_05Nov2007;
extern CRegEntryID MinQWKLiftVelocity_05Nov2007;
extern CRegEntryID MinLaserLiftVelocity_05Nov2007;
extern CRegEntryID SPIntegrationMinLiftVelocity_05Nov2007;
extern CRegEntryID ValveModule;
extern CRegEntryID AuxValveModule;
extern CRegEntryID ValveType;
extern CRegEntryID AuxValveType;
extern CRegEntryID ValveInterface;
extern CRegEntryID AuxValveInterface;
extern CRegEntryID LeftProgrammableValveNumber;
extern CRegEntryID RightProgrammableValveNumber;
extern CRegEntryID AuxProgrammableValveNumber;

// Graders (24) and mills (36) only.
extern CRegEntryID MaximumSideshiftDistance_05Nov2007;
extern CRegEntryID MinimumDriveForSideshiftLeft_05Nov2007;
extern CRegEntryID MinimumDriveForSideshiftRight_05Nov2007;
extern CRegEntryID ValveOpenSlopeForSideShiftLeft_05Nov2007;
extern CRegEntryID ValveOpenSlopeForSideShiftRight_05Nov2007;
extern CRegEntryID MaximumCircleRotationAngle_05Nov2007;
extern CRegEntryID HorizontalDeadband_05Nov2007;
extern CRegEntryID ValvePivotDistance;
extern CRegEntryID AFrameDistance;
extern CRegEntryID LiftValveCalMinimumRangeInDegrees_05Nov2007;
extern CRegEntryID LiftValveCalMinimumRangeInDegreesScraper_05Nov2007;
extern CRegEntryID LiftValveCalMinimumRangeInDegreesMiller_05Nov2007;
extern CRegEntryID GPSLiftDeadband__05Nov2007;
extern CRegEntryID LaserLiftDeadband_05Nov2007;
extern CRegEntryID QYJLiftDeadband_05Nov2007;
extern CRegEntryID KV755LiftDeadband_05Nov2007;
extern CRegEntryID GPSPercentageCrossSlopeDeadband_05Nov2007;
extern CRegEntryID LaserPercentageCrossSlopeDeadband_05Nov2007;
extern CRegEntryID KV755PercentageCrossSlopeDeadband_05Nov2007;
extern CRegEntryID PropGainRaiseLiftQYJ_05Nov2007;
extern CRegEntryID PropGainLowerLiftQYJ_05Nov2007;
extern CRegEntryID StaticDervGainRaiseLiftQYJ_05Nov2007;
extern CRegEntryID StaticDervGainLowerLiftQYJ_05Nov2007;
extern CRegEntryID DynamicDervGainRaiseLiftQYJ_05Nov2007;
extern CRegEntryID DynamicDervGainLowerLiftQYJ_05Nov2007;
extern CRegEntryID PropGainRaiseLiftQWK_05Nov2007;
extern CRegEntryID PropGainLowerLiftQWK_05Nov2007;
extern CRegEntryID StaticDervGainRaiseLiftQWK_05Nov2007;
extern CRegEntryID StaticDervGainLowerLiftQWK_05Nov2007;
extern CRegEntryID DynamicDervGainRaiseLiftQWK_05Nov2007;
extern CRegEntryID DynamicDervGainLowerLiftQWK_05Nov2007;
extern CRegEntryID PropGainRaiseLiftGeneric_05Nov2007;
extern CRegEntryID PropGainLowerLiftGeneric_05Nov2007;
extern CRegEntryID StaticDervGainRaiseLiftGeneric_05Nov2007;
extern CRegEntryID StaticDervGainLowerLiftGeneric_05Nov2007;
extern CRegEntryID DynamicDervGainRaiseLiftGeneric_05Nov2007;
extern CRegEntryID DynamicDervGainLowerLiftGeneric_05Nov2007;
extern CRegEntryID PropGainRaiseLiftKV755_05Nov2007;
extern CRegEntryID PropGainLowerLiftKV755_05Nov2007;
extern CRegEntryID StaticDervGainRaiseLiftKV755_05Nov2007;
extern CRegEntryID StaticDervGainLowerLiftKV755_05Nov2007;
extern CRegEntryID DynamicDervGainRaiseLiftKV755_05Nov2007;
extern CRegEntryID DynamicDervGainLowerLiftKV755_05Nov2007;
extern CRegEntryID LeftSideshiftPropGain_05Nov2007;
extern CRegEntryID RightSideshiftPropGain_05Nov2007;
extern CRegEntryID QYJKV755DervGainMinThreshold_05Nov2007;
extern CRegEntryID QYJKV755DervGainFilterCutoffFreq_05Nov2007;
extern CRegEntryID GPSKV755DervGainMinThreshold_05Nov2007;
extern CRegEntryID GPSKV755DervGainFilterCutoffFreq_05Nov2007;
extern CRegEntryID AuxValveModuleSerialNumber;

// Machine types 23 to 39 but 25 and 37.
extern CRegEntryID ValveModuleSerialNumber;
extern CRegEntryID ControlledValves;
extern CRegEntryID MinTiltVelocity_05Nov2007;
extern CRegEntryID SPIntegrationMinTiltVelocity_05Nov2007;
extern CRegEntryID ValveCalKV83DataStdDevInDegrees_05Nov2007;
extern CRegEntryID ValveCal3DDataStdDevInMetres_05Nov2007;
extern CRegEntryID ControlsRollSource_05Nov2007;
extern CRegEntryID ValvesToInvert;

// Machine types 23 to 39 but 24, 25, 36 and 37. These machines also have the lift deadbands,
// lift calibration ranges and lift gains of the grader block, with their own defaults.
extern CRegEntryID GPSTiltDeadband_05Nov2007;
extern CRegEntryID LaserTiltDeadband_05Nov2007;
extern CRegEntryID KV755TiltDeadband_05Nov2007;
extern CRegEntryID TiltValveCalMinimumRangeInDegrees_05Nov2007;
extern CRegEntryID PropGainRaiseLiftLaser_05Nov2007;
extern CRegEntryID PropGainLowerLiftLaser_05Nov2007;
extern CRegEntryID StaticDervGainRaiseLiftLaser_05Nov2007;
extern CRegEntryID StaticDervGainLowerLiftLaser_05Nov2007;
extern CRegEntryID DynamicDervGainRaiseLiftLaser_05Nov2007;
extern CRegEntryID DynamicDervGainLowerLiftLaser_05Nov2007;
extern CRegEntryID PropGainRaiseTiltKV755_05Nov2007;
extern CRegEntryID PropGainLowerTiltKV755_05Nov2007;
extern CRegEntryID DervGainRaiseTiltKV755_05Nov2007;
extern CRegEntryID DervGainLowerTiltKV755_05Nov2007;
extern CRegEntryID PropGainRaiseTiltGeneric_05Nov2007;
extern CRegEntryID PropGainLowerTiltGeneric_05Nov2007;
extern CRegEntryID DervGainRaiseTiltGeneric_05Nov2007;
extern CRegEntryID DervGainLowerTiltGeneric_05Nov2007;

// Every machine type but 25 and 37.
extern CRegEntryID GPSDervGainMinThreshold_05Nov2007;
extern CRegEntryID GPSDervGainFilterCutoffFreq_05Nov2007;
extern CRegEntryID KV755DervGainMinThreshold_05Nov2007;
extern CRegEntryID KV755DervGainFilterCutoffFreq_05Nov2007;
extern CRegEntryID QYJDervGainMinThreshold_05Nov2007;
extern CRegEntryID QYJDervGainFilterCutoffFreq_05Nov2007;
extern CRegEntryID GenericSensorLatency_05Nov2007;
extern CRegEntryID GenericSensorFilterCutoff_05Nov2007;
extern CRegEntryID QYJSensorLatency_05Nov2007;
extern CRegEntryID QYJSensorFilterCutoff_05Nov2007;
extern CRegEntryID GenericKV755SensorLatency_05Nov2007;
extern CRegEntryID GenericKV755SensorFilterCutoff_05Nov2007;
extern CRegEntryID QYJKV755SensorLatency_05Nov2007;
extern CRegEntryID QYJKV755SensorFilterCutoff_05Nov2007;
extern CRegEntryID KV755SensorLatency_05Nov2007;
extern CRegEntryID KV755SensorFilterCutoff_05Nov2007;
extern CRegEntryID BladeAccelerationFilterLength_05Nov2007;
extern CRegEntryID SmithPredictorRaiseGain_05Nov2007;
extern CRegEntryID SmithPredictorLowerGain_05Nov2007;
extern CRegEntryID DerivativeGainScaler_05Nov2007;
extern CRegEntryID NumberValveCalTrials;
extern CRegEntryID ValveSensitivity;
extern CRegEntryID InDeadbandCountLimit_05Nov2007;
extern CRegEntryID HysteresisDeadbandRatio_05Nov2007;
extern CRegEntryID HydraulicPrimerValue_05Nov2007;
extern CRegEntryID LowerSwitchValveDrive;
extern CRegEntryID RaiseSwitchValveDrive;
extern CRegEntryID BladeSlopeDipReduction;
extern CRegEntryID HighRotationDipReductionThreshold;
extern CRegEntryID LowRotationDipReductionThreshold;
extern CRegEntryID RotationDipReductionHighLowMethod;
extern CRegEntryID ApplyQYJMissedPacketsFix;
extern CRegEntryID CrossCouplingEnabled_05Nov2007;

}  // namespace regid::Controls

// Declares the section's entries on key for the context's machine type and brand, and the
// valve speed and master gain keys of the key store (machine types 23 to 39 but 25 and 37).
void DeclareControlsSection(CKelvorRegKey* key, CSectionBuildContext& context);
// The same, with the store keys declared on the given store instead of the program's one.
void DeclareControlsSection(CKelvorRegKey* key, CSectionBuildContext& context, store::CAppSettings& keyStore);
