/*
 * Copies the settings store and the answers of the machine queries into one
 * CStandardDeviceSetConfig. The small helpers each tie one settings section to one value type, and
 * ReadStandardDeviceSetConfig runs once through the fields with them. The values are those at the
 * time of the call, so a later change of a setting needs another read; the requirement function
 * differs and asks when it is called. The order matters for the slope reporting period, which
 * depends on the machine type stored earlier.
 */
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/StandardDeviceSet.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

namespace {

using namespace regid;

// These helpers fix the section. The entry ids share one type, so the compiler does not notice an
// id passed to the helper of another section.
int App(const CRegEntryID& id) { return ReadByte(ESection::eMachineApplication, id); }
bool AppBool(const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); }
int Dim(const CRegEntryID& id) { return ReadByte(ESection::eDimensions, id); }
int Ctl(const CRegEntryID& id) { return ReadByte(ESection::eControls, id); }
double CtlDouble(const CRegEntryID& id) { return ReadDouble(ESection::eControls, id); }
double Tilt(const CRegEntryID& id) { return ReadDouble(ESection::eKV755Tilt, id); }
bool CommonFlag(const CRegEntryID& id) { return ReadBool(ESection::eCommonApplication, id); }
BYTE RadioByte(const CRegEntryID& id) { return ReadByte(ESection::eRadio, id); }

}  // namespace

CStandardDeviceSetConfig ReadStandardDeviceSetConfig() {
  // Fields without an assignment below keep the struct's defaults, as m_nTimeCriticalPriority does
  // with 15.
  CStandardDeviceSetConfig c;
  // Must precede the reporting period below, whose IsCompactor() test looks at this field and not
  // at the store.
  c.m_nMachineType = ReadMachineType();
  c.m_nMastSensorType = GetMastSensorType();
  c.m_nSystemType = GetSystemType();
  // Current and configured mast types are separate entries and may differ: a left mast configured
  // as electric (1) can have the current type 0.
  c.m_nCurrentLeftMastType = Dim(Dimensions::CurrentLeftMastType);
  c.m_nCurrentRightMastType = Dim(Dimensions::CurrentRightMastType);
  c.m_nLeftMastType = Dim(Dimensions::LeftMastType);
  c.m_nRightMastType = Dim(Dimensions::RightMastType);
  c.m_nMastMountingLocation = Dim(Dimensions::MastMountingLocation);
  c.m_nCurrentMastMountingLocation = GetCurrentMastMountingLocation();
  c.m_bHasMainFallSensor = AppBool(MachineApplication::HasMainFallSensor);
  c.m_bHasBladeCrossSlopeSensor = AppBool(MachineApplication::HasBladeCrossSlopeSensor);
  c.m_bHasBladePitchSensor = AppBool(MachineApplication::HasBladePitchSensor);
  c.m_bHasBladeRotationSensor = AppBool(MachineApplication::HasBladeRotationSensor);
  c.m_bHasBladeOnGroundSensor = AppBool(MachineApplication::HasBladeOnGroundSensor);
  c.m_nGraderBOGFunctionInstance = ReadByte(ESection::eKV755Tilt, KV755Tilt::GraderBOGFunctionInstance);
  c.m_nIntelligentCompaction = App(MachineApplication::IntelligentCompactionSetting);
  // A bit set: 5, for example, is lift (4) plus tilt (1) without sideshift (2).
  c.m_uControlledValves = QueryControlsState(0);
  c.m_nValveModule = Ctl(Controls::ValveModule);
  c.m_nAuxValveModule = Ctl(Controls::AuxValveModule);
  // 0 is a real choice, the correction radio, so a missing entry has to become -1, which selects
  // no correction source. The conditional yields an int, so -1 survives beside the BYTE.
  c.m_nRadio = HasSettingsEntry(ESection::eRadio, Radio::Radio) ? RadioByte(Radio::Radio) : -1;
  c.m_nQYJType = ReadByte(ESection::eQYJ, QYJ::QYJType);
  c.m_bDemonstration = CommonFlag(CommonApplication::DemonstrationModeOn);
  c.m_bOfficeLinkOverRadio = IsWirelessCommsRadioType1();
  c.m_bCANSwitches = CommonFlag(CommonApplication::GetSwitchInputFromCANSwitches);
  c.m_bForceInterlockToAutoAllowed = CommonFlag(CommonApplication::EnableForceInterlockToAutoAllowed);
  c.m_bUsingBladeCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  c.m_bMainfallInverted = ReadByte(ESection::eKV755Tilt, KV755Tilt::MainfallSensorInverted) != 0;
  c.m_bRotationInverted = ReadByte(ESection::eWQ755, WQ755::RotationSensorInverted) != 0;
  // 2D and 3D systems store their method under separate keys.
  const int method = ReadStoreInt(Is3DSystem() ? "Display.VGSettings.General.InsetMethodEntry3D"
                                               : "Display.VGSettings.General.InsetMethodEntry2D");
  // The range test comes first, so the rate is looked up for methods 0 to 6 alone. A method of -1
  // or 7, and a compactor with whatever method, gets 100 ms.
  c.m_dwSlopeReportingPeriodMs =
      method >= 0 && method <= 6 && !c.IsCompactor() ? GetKV755SlopeReportingRate(method) : 100;
  c.m_dKV755FilterCutoff = Tilt(KV755Tilt::KV755FilterCutOffFreq_05Nov2007);
  c.m_dKV755LagCutoff = Tilt(KV755Tilt::KV755LagDervFilterCutOffFreq_05Nov2007);
  c.m_dKV755LagGain = Tilt(KV755Tilt::KV755LagDervGain_05Nov2007);
  c.m_dKV755MaxRateDegPerSec = Tilt(KV755Tilt::KV755MaxRateOfChangeDegPerSec_05Nov2007);
  c.m_uValvesToInvert = ReadUShort(ESection::eControls, Controls::ValvesToInvert);  // a 16-bit entry
  c.m_nLeftProgrammableValve = Ctl(Controls::LeftProgrammableValveNumber);
  c.m_nRightProgrammableValve = Ctl(Controls::RightProgrammableValveNumber);
  c.m_nAuxProgrammableValve = Ctl(Controls::AuxProgrammableValveNumber);
  c.m_nValveType = Ctl(Controls::ValveType);
  c.m_nAuxValveType = Ctl(Controls::AuxValveType);
  c.m_nValveInterface = Ctl(Controls::ValveInterface);
  c.m_nAuxValveInterface = Ctl(Controls::AuxValveInterface);
  // The array has no names for its places, so the order is the contract: raise upper, raise lower,
  // tilt upper, tilt lower.
  c.m_hmThresholds = {CtlDouble(Controls::HMRaiseUpperThreshold), CtlDouble(Controls::HMRaiseLowerThreshold),
                      CtlDouble(Controls::HMTiltUpperThreshold), CtlDouble(Controls::HMTiltLowerThreshold)};
  // Pairs of upper then lower, for left, right and sideshift.
  c.m_hmmgThresholds = {CtlDouble(Controls::HMMGLeftUpperThreshold),   CtlDouble(Controls::HMMGLeftLowerThreshold),
                        CtlDouble(Controls::HMMGRightUpperThreshold),  CtlDouble(Controls::HMMGRightLowerThreshold),
                        CtlDouble(Controls::HMMGSShiftUpperThreshold), CtlDouble(Controls::HMMGSShiftLowerThreshold)};
  // Pairs of maximum then minimum, for lift raise, lift lower, tilt left and tilt right.
  c.m_varnokThresholds = {
      CtlDouble(Controls::VarnokLiftRaiseMaxThreshold), CtlDouble(Controls::VarnokLiftRaiseMinThreshold),
      CtlDouble(Controls::VarnokLiftLowerMaxThreshold), CtlDouble(Controls::VarnokLiftLowerMinThreshold),
      CtlDouble(Controls::VarnokTiltLeftMaxThreshold),  CtlDouble(Controls::VarnokTiltLeftMinThreshold),
      CtlDouble(Controls::VarnokTiltRightMaxThreshold), CtlDouble(Controls::VarnokTiltRightMinThreshold)};
  c.m_b900MHzNetwork = RadioByte(Radio::X900MHzGPSNetworkNumber);
  c.m_b2400MHzNetwork = RadioByte(Radio::X2400MHzGPSNetworkNumber);
  c.m_b450MHzChannel = RadioByte(Radio::X450MHzGPSRadioChannel);
  c.m_b2400MHzQWKChannel = RadioByte(Radio::X2400MHzQWKRadioChannel);
  c.m_b2400MHzQWKNetwork = RadioByte(Radio::X2400MHzQWKNetworkNumber);
  c.m_dLaserReceiverHeight = ReadDouble(ESection::eLaserReceiver, LaserReceiver::LaserReceiverHeight);
  c.m_nLaserReceiverPosition = ReadByte(ESection::eLaserReceiver, LaserReceiver::LaserReceiverPosition);
  c.m_dMinInterLaserPlanesDistance = ReadDouble(ESection::eLasers, Lasers::MinInterLaserPlanesDistance);
  // Both sides are kept, because the current mast types decide later which height the receiver
  // gets.
  c.m_dLeftQJ655StrikeHeight = ReadDouble(ESection::eQJ655, QJ655::LeftQJ655StrikeHeightAt1DBench);
  c.m_dRightQJ655StrikeHeight = ReadDouble(ESection::eQJ655, QJ655::RightQJ655StrikeHeightAt1DBench);
  c.m_bPublishAugmentationCorrection = ReadBool(ESection::eQJ655, QJ655::PublishAugmentationCorrection);
  c.m_nCoverageTargetKZQ = ReadUShort(ESection::eCoverage, Coverage::CoverageTargetKZQ);
  c.m_nMeasurementRangeDefault = ReadByte(ESection::eCoverage, Coverage::MeasurementRangeDefault);
  // Read as a 16-bit whole number, so the double holds no fraction.
  c.m_dHarnikLowFrequencyCutoff = ReadUShort(ESection::eCoverage, Coverage::HarnikLowFrequencyCutoffv2);
  // The total-station sensor starts from the stored adjustment; later changes reach it as messages.
  c.m_dBenchHeightAdjustment = CVerticalGuidanceSettings().GetBenchHeightAdjustment();
  // Kept as a function, so a requirement is looked up when Requirement(kind) is called and not
  // stored here.
  c.m_requirement = [](int kind) { return GetMachineFeatureState(kind); };
  return c;
}
