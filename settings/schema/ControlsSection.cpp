#include "settings/schema/ControlsSection.h"

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"

// Every stored name here is a C++ identifier, so each handle is named after its value name.
#define CONTROLS_ENTRY(name) CRegEntryID name(#name)

namespace regid::Controls {

CONTROLS_ENTRY(MachineSpeedFilterCutoff_05Nov2007);
CONTROLS_ENTRY(ValveDriveTestTimeout);
CONTROLS_ENTRY(MaximumControlsDeviationDefault);
CONTROLS_ENTRY(MaximumControlsDeviationA_12May2006);
CONTROLS_ENTRY(RefineMinValveSpeed);
CONTROLS_ENTRY(DebugValveCal);
CONTROLS_ENTRY(RefineMinValveSpeedTimeMultiplier);
CONTROLS_ENTRY(MaxLeftValveCommand);
CONTROLS_ENTRY(MaxRightValveCommand);
CONTROLS_ENTRY(HMRaiseUpperThreshold);
CONTROLS_ENTRY(HMRaiseLowerThreshold);
CONTROLS_ENTRY(HMTiltUpperThreshold);
CONTROLS_ENTRY(HMTiltLowerThreshold);
CONTROLS_ENTRY(HMMGLeftUpperThreshold);
CONTROLS_ENTRY(HMMGLeftLowerThreshold);
CONTROLS_ENTRY(HMMGRightUpperThreshold);
CONTROLS_ENTRY(HMMGRightLowerThreshold);
CONTROLS_ENTRY(HMMGSShiftUpperThreshold);
CONTROLS_ENTRY(HMMGSShiftLowerThreshold);
CONTROLS_ENTRY(VarnokLiftRaiseMaxThreshold);
CONTROLS_ENTRY(VarnokLiftRaiseMinThreshold);
CONTROLS_ENTRY(VarnokLiftLowerMaxThreshold);
CONTROLS_ENTRY(VarnokLiftLowerMinThreshold);
CONTROLS_ENTRY(VarnokTiltLeftMaxThreshold);
CONTROLS_ENTRY(VarnokTiltLeftMinThreshold);
CONTROLS_ENTRY(VarnokTiltRightMaxThreshold);
CONTROLS_ENTRY(VarnokTiltRightMinThreshold);
CONTROLS_ENTRY(MinGPSLiftVelocity_05Nov2007);
CONTROLS_ENTRY(MinQYJLiftVelocity_05Nov2007);
CONTROLS_ENTRY(MinQWKLiftVelocity_05Nov2007);
CONTROLS_ENTRY(MinLaserLiftVelocity_05Nov2007);
CONTROLS_ENTRY(SPIntegrationMinLiftVelocity_05Nov2007);
CONTROLS_ENTRY(ValveModule);
CONTROLS_ENTRY(AuxValveModule);
CONTROLS_ENTRY(ValveType);
CONTROLS_ENTRY(AuxValveType);
CONTROLS_ENTRY(ValveInterface);
CONTROLS_ENTRY(AuxValveInterface);
CONTROLS_ENTRY(LeftProgrammableValveNumber);
CONTROLS_ENTRY(RightProgrammableValveNumber);
CONTROLS_ENTRY(AuxProgrammableValveNumber);
CONTROLS_ENTRY(MaximumSideshiftDistance_05Nov2007);
CONTROLS_ENTRY(MinimumDriveForSideshiftLeft_05Nov2007);
CONTROLS_ENTRY(MinimumDriveForSideshiftRight_05Nov2007);
CONTROLS_ENTRY(ValveOpenSlopeForSideShiftLeft_05Nov2007);
CONTROLS_ENTRY(ValveOpenSlopeForSideShiftRight_05Nov2007);
CONTROLS_ENTRY(MaximumCircleRotationAngle_05Nov2007);
CONTROLS_ENTRY(HorizontalDeadband_05Nov2007);
CONTROLS_ENTRY(ValvePivotDistance);
CONTROLS_ENTRY(AFrameDistance);
CONTROLS_ENTRY(LiftValveCalMinimumRangeInDegrees_05Nov2007);
CONTROLS_ENTRY(LiftValveCalMinimumRangeInDegreesScraper_05Nov2007);
CONTROLS_ENTRY(LiftValveCalMinimumRangeInDegreesMiller_05Nov2007);
CONTROLS_ENTRY(GPSLiftDeadband__05Nov2007);
CONTROLS_ENTRY(LaserLiftDeadband_05Nov2007);
CONTROLS_ENTRY(QYJLiftDeadband_05Nov2007);
CONTROLS_ENTRY(KV755LiftDeadband_05Nov2007);
CONTROLS_ENTRY(GPSPercentageCrossSlopeDeadband_05Nov2007);
CONTROLS_ENTRY(LaserPercentageCrossSlopeDeadband_05Nov2007);
CONTROLS_ENTRY(KV755PercentageCrossSlopeDeadband_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseLiftQYJ_05Nov2007);
CONTROLS_ENTRY(PropGainLowerLiftQYJ_05Nov2007);
CONTROLS_ENTRY(StaticDervGainRaiseLiftQYJ_05Nov2007);
CONTROLS_ENTRY(StaticDervGainLowerLiftQYJ_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainRaiseLiftQYJ_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainLowerLiftQYJ_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseLiftQWK_05Nov2007);
CONTROLS_ENTRY(PropGainLowerLiftQWK_05Nov2007);
CONTROLS_ENTRY(StaticDervGainRaiseLiftQWK_05Nov2007);
CONTROLS_ENTRY(StaticDervGainLowerLiftQWK_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainRaiseLiftQWK_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainLowerLiftQWK_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseLiftGeneric_05Nov2007);
CONTROLS_ENTRY(PropGainLowerLiftGeneric_05Nov2007);
CONTROLS_ENTRY(StaticDervGainRaiseLiftGeneric_05Nov2007);
CONTROLS_ENTRY(StaticDervGainLowerLiftGeneric_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainRaiseLiftGeneric_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainLowerLiftGeneric_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseLiftKV755_05Nov2007);
CONTROLS_ENTRY(PropGainLowerLiftKV755_05Nov2007);
CONTROLS_ENTRY(StaticDervGainRaiseLiftKV755_05Nov2007);
CONTROLS_ENTRY(StaticDervGainLowerLiftKV755_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainRaiseLiftKV755_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainLowerLiftKV755_05Nov2007);
CONTROLS_ENTRY(LeftSideshiftPropGain_05Nov2007);
CONTROLS_ENTRY(RightSideshiftPropGain_05Nov2007);
CONTROLS_ENTRY(QYJKV755DervGainMinThreshold_05Nov2007);
CONTROLS_ENTRY(QYJKV755DervGainFilterCutoffFreq_05Nov2007);
CONTROLS_ENTRY(GPSKV755DervGainMinThreshold_05Nov2007);
CONTROLS_ENTRY(GPSKV755DervGainFilterCutoffFreq_05Nov2007);
CONTROLS_ENTRY(AuxValveModuleSerialNumber);
CONTROLS_ENTRY(ValveModuleSerialNumber);
CONTROLS_ENTRY(ControlledValves);
CONTROLS_ENTRY(MinTiltVelocity_05Nov2007);
CONTROLS_ENTRY(SPIntegrationMinTiltVelocity_05Nov2007);
CONTROLS_ENTRY(ValveCalKV83DataStdDevInDegrees_05Nov2007);
CONTROLS_ENTRY(ValveCal3DDataStdDevInMetres_05Nov2007);
CONTROLS_ENTRY(ControlsRollSource_05Nov2007);
CONTROLS_ENTRY(ValvesToInvert);
CONTROLS_ENTRY(GPSTiltDeadband_05Nov2007);
CONTROLS_ENTRY(LaserTiltDeadband_05Nov2007);
CONTROLS_ENTRY(KV755TiltDeadband_05Nov2007);
CONTROLS_ENTRY(TiltValveCalMinimumRangeInDegrees_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseLiftLaser_05Nov2007);
CONTROLS_ENTRY(PropGainLowerLiftLaser_05Nov2007);
CONTROLS_ENTRY(StaticDervGainRaiseLiftLaser_05Nov2007);
CONTROLS_ENTRY(StaticDervGainLowerLiftLaser_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainRaiseLiftLaser_05Nov2007);
CONTROLS_ENTRY(DynamicDervGainLowerLiftLaser_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseTiltKV755_05Nov2007);
CONTROLS_ENTRY(PropGainLowerTiltKV755_05Nov2007);
CONTROLS_ENTRY(DervGainRaiseTiltKV755_05Nov2007);
CONTROLS_ENTRY(DervGainLowerTiltKV755_05Nov2007);
CONTROLS_ENTRY(PropGainRaiseTiltGeneric_05Nov2007);
CONTROLS_ENTRY(PropGainLowerTiltGeneric_05Nov2007);
CONTROLS_ENTRY(DervGainRaiseTiltGeneric_05Nov2007);
CONTROLS_ENTRY(DervGainLowerTiltGeneric_05Nov2007);
CONTROLS_ENTRY(GPSDervGainMinThreshold_05Nov2007);
CONTROLS_ENTRY(GPSDervGainFilterCutoffFreq_05Nov2007);
CONTROLS_ENTRY(KV755DervGainMinThreshold_05Nov2007);
CONTROLS_ENTRY(KV755DervGainFilterCutoffFreq_05Nov2007);
CONTROLS_ENTRY(QYJDervGainMinThreshold_05Nov2007);
CONTROLS_ENTRY(QYJDervGainFilterCutoffFreq_05Nov2007);
CONTROLS_ENTRY(GenericSensorLatency_05Nov2007);
CONTROLS_ENTRY(GenericSensorFilterCutoff_05Nov2007);
CONTROLS_ENTRY(QYJSensorLatency_05Nov2007);
CONTROLS_ENTRY(QYJSensorFilterCutoff_05Nov2007);
CONTROLS_ENTRY(GenericKV755SensorLatency_05Nov2007);
CONTROLS_ENTRY(GenericKV755SensorFilterCutoff_05Nov2007);
CONTROLS_ENTRY(QYJKV755SensorLatency_05Nov2007);
CONTROLS_ENTRY(QYJKV755SensorFilterCutoff_05Nov2007);
CONTROLS_ENTRY(KV755SensorLatency_05Nov2007);
CONTROLS_ENTRY(KV755SensorFilterCutoff_05Nov2007);
CONTROLS_ENTRY(BladeAccelerationFilterLength_05Nov2007);
CONTROLS_ENTRY(SmithPredictorRaiseGain_05Nov2007);
CONTROLS_ENTRY(SmithPredictorLowerGain_05Nov2007);
CONTROLS_ENTRY(DerivativeGainScaler_05Nov2007);
CONTROLS_ENTRY(NumberValveCalTrials);
CONTROLS_ENTRY(ValveSensitivity);
CONTROLS_ENTRY(InDeadbandCountLimit_05Nov2007);
CONTROLS_ENTRY(HysteresisDeadbandRatio_05Nov2007);
CONTROLS_ENTRY(HydraulicPrimerValue_05Nov2007);
CONTROLS_ENTRY(LowerSwitchValveDrive);
CONTROLS_ENTRY(RaiseSwitchValveDrive);
CONTROLS_ENTRY(BladeSlopeDipReduction);
CONTROLS_ENTRY(HighRotationDipReductionThreshold);
CONTROLS_ENTRY(LowRotationDipReductionThreshold);
CONTROLS_ENTRY(RotationDipReductionHighLowMethod);
CONTROLS_ENTRY(ApplyQYJMissedPacketsFix);
CONTROLS_ENTRY(CrossCouplingEnabled_05Nov2007);

}  // namespace regid::Controls

#undef CONTROLS_ENTRY

namespace {

using namespace regid::Controls;

// Graders and mills have sideshift and circle settings and lift gains of their own; the other
// machine types with blade control have tilt settings instead.

SchemaNumber ValveModuleDefault(CSectionBuildContext& context) {
  if (context.IsBrand2()) return 3;
  return IsGraderFamilyType(context.StoredMachineType()) ? 1 : 2;
}
// Brand 2 has no "no valve module" choice.
SchemaLimits ValveModuleLimits(CSectionBuildContext& context) {
  return context.IsBrand2() ? Limits(1, 10, 1, 10) : Limits(0, 10, 0, 10);
}
SchemaNumber ValveTypeDefault(CSectionBuildContext& context) {
  return IsGraderFamilyType(context.StoredMachineType()) ? 5 : 4;
}
SchemaNumber ControlledValvesDefault(CSectionBuildContext& context) { return context.IsBrand2() ? 5 : 0; }

// The deviation defaults are the single-precision 0.2 widened to double, not the double 0.2.
const SchemaRow kEveryMachine[] = {
    {&MachineSpeedFilterCutoff_05Nov2007, ERegType::Double, 0.5, Limits(0, 5, 0, 5)},
    {&ValveDriveTestTimeout, ERegType::UInt32, 1000, Limits(0, 5000, 0, 100000)},
    {&MaximumControlsDeviationDefault, ERegType::Double, 0.20000000298023224, Limits(0, 999, 0, 999)},
    {&MaximumControlsDeviationA_12May2006, ERegType::Double, 0.20000000298023224, Limits(0, 999, 0, 999)},
};

const SchemaRow kBladeControl[] = {
    {&RefineMinValveSpeed, ERegType::Bool, 1, kNoLimits},
    {&DebugValveCal, ERegType::Bool, 0, kNoLimits},
    {&RefineMinValveSpeedTimeMultiplier, ERegType::Byte, 10, Limits(2, 40, 2, 40)},
    {&MaxLeftValveCommand, ERegType::Byte, 250, Limits(0, 250, 0, 250)},
    {&MaxRightValveCommand, ERegType::Byte, 250, Limits(0, 250, 0, 250)},
    {&HMRaiseUpperThreshold, ERegType::Double, 0.67, Limits(0.5, 0.75, 0.5, 0.75)},
    {&HMRaiseLowerThreshold, ERegType::Double, 0.25, Limits(0.25, 0.5, 0.25, 0.5)},
    {&HMTiltUpperThreshold, ERegType::Double, 0.75, Limits(0.5, 0.75, 0.5, 0.75)},
    {&HMTiltLowerThreshold, ERegType::Double, 0.25, Limits(0.25, 0.5, 0.25, 0.5)},
    {&HMMGLeftUpperThreshold, ERegType::Double, 1, Limits(0.5, 1, 0.5, 1)},
    {&HMMGLeftLowerThreshold, ERegType::Double, 0, Limits(0, 0.5, 0, 0.5)},
    {&HMMGRightUpperThreshold, ERegType::Double, 1, Limits(0.5, 1, 0.5, 1)},
    {&HMMGRightLowerThreshold, ERegType::Double, 0, Limits(0, 0.5, 0, 0.5)},
    {&HMMGSShiftUpperThreshold, ERegType::Double, 1, Limits(0.5, 1, 0.5, 1)},
    {&HMMGSShiftLowerThreshold, ERegType::Double, 0, Limits(0, 0.5, 0, 0.5)},
    {&VarnokLiftRaiseMaxThreshold, ERegType::Double, 1000, Limits(0, 1000, 0, 1000)},
    {&VarnokLiftRaiseMinThreshold, ERegType::Double, 0, Limits(0, 1000, 0, 1000)},
    {&VarnokLiftLowerMaxThreshold, ERegType::Double, -750, Limits(-1000, 0, -1000, 0)},
    {&VarnokLiftLowerMinThreshold, ERegType::Double, -550, Limits(-1000, 0, -1000, 0)},
    {&VarnokTiltLeftMaxThreshold, ERegType::Double, 1000, Limits(0, 1000, 0, 1000)},
    {&VarnokTiltLeftMinThreshold, ERegType::Double, 0, Limits(0, 1000, 0, 1000)},
    {&VarnokTiltRightMaxThreshold, ERegType::Double, -1000, Limits(-1000, 0, -1000, 0)},
    {&VarnokTiltRightMinThreshold, ERegType::Double, 0, Limits(-1000, 0, -1000, 0)},
};

const SchemaRow kValveModules[] = {
    {&MinGPSLiftVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&MinQYJLiftVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&MinQWKLiftVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&MinLaserLiftVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&SPIntegrationMinLiftVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&ValveModule, ERegType::Byte, Rule(ValveModuleDefault), kNoLimits, eNoResetGroup, ValveModuleLimits},
    {&AuxValveModule, ERegType::Byte, Rule(ValveModuleDefault), kNoLimits, eNoResetGroup, ValveModuleLimits},
    {&ValveType, ERegType::Byte, Rule(ValveTypeDefault), Limits(4, 101, 4, 101)},
    {&AuxValveType, ERegType::Byte, 0, Limits(0, 101, 0, 101)},
    {&ValveInterface, ERegType::Byte, 3, Limits(0, 6, 0, 6)},
    {&AuxValveInterface, ERegType::Byte, 3, Limits(0, 6, 0, 6)},
    {&LeftProgrammableValveNumber, ERegType::Byte, 1, Limits(1, 16, 1, 16)},
    {&RightProgrammableValveNumber, ERegType::Byte, 2, Limits(1, 16, 1, 16)},
    {&AuxProgrammableValveNumber, ERegType::Byte, 3, Limits(1, 16, 1, 16)},
};

const SchemaRow kGraderAndMill[] = {
    {&MaximumSideshiftDistance_05Nov2007, ERegType::Double, 0.5, Limits(0.001, 3, 0.001, 100)},
    {&MinimumDriveForSideshiftLeft_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&MinimumDriveForSideshiftRight_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&ValveOpenSlopeForSideShiftLeft_05Nov2007, ERegType::UInt32, 216, Limits(0, 65535, 0, 65535)},
    {&ValveOpenSlopeForSideShiftRight_05Nov2007, ERegType::UInt32, 172, Limits(0, 65535, 0, 65535)},
    {&MaximumCircleRotationAngle_05Nov2007, ERegType::Byte, 35, Limits(0, 60, 0, 90)},
    {&HorizontalDeadband_05Nov2007, ERegType::Byte, 100, Limits(0, 255, 0, 255)},
    {&ValvePivotDistance, ERegType::Double, 0, Limits(0.1, 15, 0, 32)},
    {&AFrameDistance, ERegType::NullableDouble, kNoValueDefault, Limits(0.1, 15, 0, 32)},
    {&LiftValveCalMinimumRangeInDegrees_05Nov2007, ERegType::Double, 5, Limits(1, 60, 1, 60)},
    {&LiftValveCalMinimumRangeInDegreesScraper_05Nov2007, ERegType::Double, 1, Limits(1, 60, 1, 60)},
    {&LiftValveCalMinimumRangeInDegreesMiller_05Nov2007, ERegType::Double, 1, Limits(1, 60, 1, 60)},
    {&GPSLiftDeadband__05Nov2007, ERegType::Byte, 70, Limits(0, 255, 0, 255)},
    {&LaserLiftDeadband_05Nov2007, ERegType::Byte, 30, Limits(0, 255, 0, 255)},
    {&QYJLiftDeadband_05Nov2007, ERegType::Byte, 30, Limits(0, 255, 0, 255)},
    {&KV755LiftDeadband_05Nov2007, ERegType::Byte, 30, Limits(0, 255, 0, 255)},
    {&GPSPercentageCrossSlopeDeadband_05Nov2007, ERegType::Double, 0.2, Limits(0, 0, 0, 10)},
    {&LaserPercentageCrossSlopeDeadband_05Nov2007, ERegType::Double, 0.1, Limits(0, 0, 0, 10)},
    {&KV755PercentageCrossSlopeDeadband_05Nov2007, ERegType::Double, 0.1, Limits(0, 0, 0, 10)},
    {&PropGainRaiseLiftQYJ_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftQYJ_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftQWK_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftQWK_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftQWK_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftQWK_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftQWK_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftQWK_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftGeneric_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftGeneric_05Nov2007, ERegType::UInt32, 150, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftKV755_05Nov2007, ERegType::UInt32, 75, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftKV755_05Nov2007, ERegType::UInt32, 75, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&LeftSideshiftPropGain_05Nov2007, ERegType::UInt32, 100, Limits(0, 10000, 0, 10000)},
    {&RightSideshiftPropGain_05Nov2007, ERegType::UInt32, 100, Limits(0, 10000, 0, 10000)},
    {&QYJKV755DervGainMinThreshold_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&QYJKV755DervGainFilterCutoffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&GPSKV755DervGainMinThreshold_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&GPSKV755DervGainFilterCutoffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&AuxValveModuleSerialNumber, ERegType::Blob, kEmptyDefault, kNoLimits},
};

const SchemaRow kValveConfiguration[] = {
    {&ValveModuleSerialNumber, ERegType::Blob, kEmptyDefault, kNoLimits},
    {&ControlledValves, ERegType::Byte, Rule(ControlledValvesDefault), Limits(0, 7, 0, 7)},
};

const SchemaRow kTiltVelocityAndValveCal[] = {
    {&MinTiltVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&SPIntegrationMinTiltVelocity_05Nov2007, ERegType::UInt32, 0, Limits(0, 1000, 0, 1000)},
    {&ValveCalKV83DataStdDevInDegrees_05Nov2007, ERegType::Double, 0.1, Limits(0.1, 10, 0, 10)},
    {&ValveCal3DDataStdDevInMetres_05Nov2007, ERegType::Double, 0.03, Limits(0.01, 1, 0, 1)},
    {&ControlsRollSource_05Nov2007, ERegType::Byte, 1, Limits(0, 1, 0, 1)},
    {&ValvesToInvert, ERegType::UInt16, 0, Limits(0, 7, 0, 65535)},
};

const SchemaRow kTiltMachines[] = {
    {&GPSTiltDeadband_05Nov2007, ERegType::Byte, 33, Limits(0, 255, 0, 255)},
    {&LaserTiltDeadband_05Nov2007, ERegType::Byte, 33, Limits(0, 255, 0, 255)},
    {&KV755TiltDeadband_05Nov2007, ERegType::Byte, 33, Limits(0, 255, 0, 255)},
    {&TiltValveCalMinimumRangeInDegrees_05Nov2007, ERegType::Double, 1, Limits(1, 60, 1, 60)},
    {&ValvePivotDistance, ERegType::Double, 0, Limits(0.1, 32, 0, 32)},
    {&LiftValveCalMinimumRangeInDegrees_05Nov2007, ERegType::Double, 5, Limits(1, 60, 1, 60)},
    {&LiftValveCalMinimumRangeInDegreesScraper_05Nov2007, ERegType::Double, 1, Limits(1, 60, 1, 60)},
    {&GPSLiftDeadband__05Nov2007, ERegType::Byte, 70, Limits(0, 255, 0, 255)},
    {&LaserLiftDeadband_05Nov2007, ERegType::Byte, 30, Limits(0, 255, 0, 255)},
    {&QYJLiftDeadband_05Nov2007, ERegType::Byte, 30, Limits(0, 255, 0, 255)},
    {&PropGainRaiseLiftQYJ_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftQYJ_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftQYJ_05Nov2007, ERegType::Long32, 125, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftQYJ_05Nov2007, ERegType::Long32, 125, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftQYJ_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftQWK_05Nov2007, ERegType::UInt32, 325, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftQWK_05Nov2007, ERegType::UInt32, 325, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftQWK_05Nov2007, ERegType::Long32, 16, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftQWK_05Nov2007, ERegType::Long32, 16, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftQWK_05Nov2007, ERegType::Long32, 48, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftQWK_05Nov2007, ERegType::Long32, 48, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftGeneric_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftGeneric_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftGeneric_05Nov2007, ERegType::Long32, 75, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftGeneric_05Nov2007, ERegType::Long32, 75, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseLiftLaser_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerLiftLaser_05Nov2007, ERegType::UInt32, 400, Limits(0, 10000, 0, 10000)},
    {&StaticDervGainRaiseLiftLaser_05Nov2007, ERegType::Long32, 50, Limits(-10000, 10000, -10000, 10000)},
    {&StaticDervGainLowerLiftLaser_05Nov2007, ERegType::Long32, 50, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainRaiseLiftLaser_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DynamicDervGainLowerLiftLaser_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseTiltKV755_05Nov2007, ERegType::UInt32, 100, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerTiltKV755_05Nov2007, ERegType::UInt32, 100, Limits(0, 10000, 0, 10000)},
    {&DervGainRaiseTiltKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DervGainLowerTiltKV755_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&PropGainRaiseTiltGeneric_05Nov2007, ERegType::UInt32, 200, Limits(0, 10000, 0, 10000)},
    {&PropGainLowerTiltGeneric_05Nov2007, ERegType::UInt32, 200, Limits(0, 10000, 0, 10000)},
    {&DervGainRaiseTiltGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
    {&DervGainLowerTiltGeneric_05Nov2007, ERegType::Long32, 0, Limits(-10000, 10000, -10000, 10000)},
};

const SchemaRow kLoopTuning[] = {
    {&GPSDervGainMinThreshold_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&GPSDervGainFilterCutoffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&KV755DervGainMinThreshold_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&KV755DervGainFilterCutoffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&QYJDervGainMinThreshold_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&QYJDervGainFilterCutoffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&GenericSensorLatency_05Nov2007, ERegType::UInt32, 0, Limits(0, 10000, 0, 10000)},
    {&GenericSensorFilterCutoff_05Nov2007, ERegType::Double, 0, Limits(0, 10000, 0, 10000)},
    {&QYJSensorLatency_05Nov2007, ERegType::UInt32, 270, Limits(0, 10000, 0, 10000)},
    {&QYJSensorFilterCutoff_05Nov2007, ERegType::Double, 0, Limits(0, 10000, 0, 10000)},
    {&GenericKV755SensorLatency_05Nov2007, ERegType::UInt32, 0, Limits(0, 10000, 0, 10000)},
    {&GenericKV755SensorFilterCutoff_05Nov2007, ERegType::Double, 0, Limits(0, 10000, 0, 10000)},
    {&QYJKV755SensorLatency_05Nov2007, ERegType::UInt32, 0, Limits(0, 10000, 0, 10000)},
    {&QYJKV755SensorFilterCutoff_05Nov2007, ERegType::Double, 0, Limits(0, 10000, 0, 10000)},
    {&KV755SensorLatency_05Nov2007, ERegType::UInt32, 0, Limits(0, 10000, 0, 10000)},
    {&KV755SensorFilterCutoff_05Nov2007, ERegType::Double, 0, Limits(0, 10000, 0, 10000)},
    {&BladeAccelerationFilterLength_05Nov2007, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&SmithPredictorRaiseGain_05Nov2007, ERegType::Double, 0.5, Limits(0, 10, 0, 10)},
    {&SmithPredictorLowerGain_05Nov2007, ERegType::Double, 0.5, Limits(0, 10, 0, 10)},
    {&DerivativeGainScaler_05Nov2007, ERegType::Byte, 50, Limits(0, 100, 0, 100)},
    {&NumberValveCalTrials, ERegType::Byte, 1, Limits(1, 100, 1, 100)},
    {&ValveSensitivity, ERegType::Byte, 50, Limits(0, 100, 0, 100)},
    {&InDeadbandCountLimit_05Nov2007, ERegType::Byte, 0, Limits(0, 10, 0, 10)},
    {&HysteresisDeadbandRatio_05Nov2007, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&HydraulicPrimerValue_05Nov2007, ERegType::UInt32, 0, Limits(0, 0, 0, 1000)},
    {&LowerSwitchValveDrive, ERegType::Byte, 250, kNoLimits},
    {&RaiseSwitchValveDrive, ERegType::Byte, 250, kNoLimits},
    {&BladeSlopeDipReduction, ERegType::Bool, 1, kNoLimits},
    {&HighRotationDipReductionThreshold, ERegType::Double, 4.4, Limits(1, 10, 1, 10)},
    {&LowRotationDipReductionThreshold, ERegType::Double, 0.7, Limits(0, 10, 0, 10)},
    {&RotationDipReductionHighLowMethod, ERegType::Bool, 1, kNoLimits},
    {&ApplyQYJMissedPacketsFix, ERegType::Bool, 0, kNoLimits},
    {&CrossCouplingEnabled_05Nov2007, ERegType::Bool, 1, kNoLimits},
};

// Valve speeds and master gains of the key store; none has warning bounds.
struct ControlsStoreKey {
  const char* m_pszName;
  double m_default;
  double m_min;
  double m_max;
};

const ControlsStoreKey kStoreKeys[] = {
    {"Machine.Controls.LeftValveSpeed_3D", 1, 0, 10},
    {"Machine.Controls.RightValveSpeed_3D", 1, 0, 10},
    {"Machine.Controls.AuxValveSpeed_3D", 1, 0, 10},
    {"Machine.Controls.TiltValveSpeed_3D", 1, 0, 10},
    {"Machine.Controls.LiftValveSpeed_3D", 1, 0, 10},
    {"Machine.GNC.GlobalMasterGainLift", 1, 0, 10},
    {"Machine.GNC.GlobalMasterGainTilt", 1, 0, 10},
    {"Machine.GNC.GlobalMasterGainLeft", 1, 0, 10},
    {"Machine.GNC.GlobalMasterGainRight", 1, 0, 10},
    {"Machine.GNC.GlobalMasterGainDecoupling", 1, 0, 1},
};

void DeclareControlsStoreKeys(store::CAppSettings& keyStore) {
  for (const ControlsStoreKey& k : kStoreKeys) {
    store::CKeyID<double> handle;
    handle.Initialise(keyStore, k.m_pszName,
                      store::MakeKeyAttributes(k.m_default, k.m_min, k.m_max, kNoValue, kNoValue));
  }
}

}  // namespace

void DeclareControlsSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareControlsSection(key, context, store::GetAppSettings());
}

void DeclareControlsSection(CKelvorRegKey* key, CSectionBuildContext& context, store::CAppSettings& keyStore) {
  DeclareRows(key, context, kEveryMachine);
  const BYTE machineType = context.StoredMachineType();
  // Excavators and backhoe loaders have no blade control.
  if (IsExcavatorFamilyType(machineType)) return;
  DeclareRows(key, context, kBladeControl);
  // An unknown machine type gets no valve configuration, only the loop tuning.
  if (IsKnownMachineType(machineType)) {
    DeclareRows(key, context, kValveModules);
    if (IsGraderFamilyType(machineType)) DeclareRows(key, context, kGraderAndMill);
    DeclareRows(key, context, kValveConfiguration);
    DeclareControlsStoreKeys(keyStore);
    DeclareRows(key, context, kTiltVelocityAndValveCal);
    if (!IsGraderFamilyType(machineType)) DeclareRows(key, context, kTiltMachines);
  }
  DeclareRows(key, context, kLoopTuning);
}
