// The set-up menu's facts of the machine, read from the machine queries and the settings.

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/ConfigMenuPages.h"
#include "Kelvor/wizard/MenuOperations.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "settings/schema/MachineCodes.h"

namespace ma = regid::MachineApplication;

// Takes one snapshot of the machine queries and stored settings into a plain struct, which the
// page builders then read without asking the machine again. Later steps use fields filled earlier,
// so the order of assignments counts. Fields not set here, such as the manager mode, the design
// folder and the menu programs, keep their struct defaults until a caller fills them. For the
// vertical offset that default is true.
SConfigMenuFacts ReadConfigMenuFacts() {
  SConfigMenuFacts f;
  f.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  f.m_bHasKeypadBacklight = HasKeypadBacklight();
  f.m_bExternalLightbarOffered = HasExternalLightbarOption();
  f.m_nMachineType = ReadMachineType();
  f.m_nSystemType = GetSystemType();
  // Both flags come from the system type stored just above. The pages test the flags and not the
  // number, so all three must be set together.
  f.m_b2DSystemType = Is2DSystemType(f.m_nSystemType);
  f.m_b3DSystemType = Is3DSystemType(f.m_nSystemType);
  f.m_nMastSensorType = GetMastSensorType();
  f.m_bTowedScraperFourValves = IsTowedScraperFourValves();
  f.m_nCurrentMastMountingLocation = GetCurrentMastMountingLocation();
  f.m_nMastMountingLocation = ReadByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation);
  f.m_nLeftMastType = ReadByte(ESection::eDimensions, regid::Dimensions::LeftMastType);
  f.m_nRightMastType = ReadByte(ESection::eDimensions, regid::Dimensions::RightMastType);
  f.m_nExcavatorBodySensor = GetExcavatorBodySensor();
  f.m_nIntelligentCompaction = ReadByte(ESection::eMachineApplication, ma::IntelligentCompactionSetting);
  f.m_nLightbar = ReadByte(ESection::eMachineApplication, ma::Lightbar);
  f.m_nRadio = ReadByte(ESection::eRadio, regid::Radio::Radio);
  f.m_nWirelessCommsRadioType = GetWirelessCommsRadioType();
  f.m_bWirelessCommsEnabled = ReadBool(ESection::eMachineApplication, ma::WirelessCommsEnabled);
  f.m_nQYJType = ReadByte(ESection::eQYJ, regid::QYJ::QYJType);
  f.m_nTerrainRecordingMode = ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode);
  f.m_nNavigationModel = ReadByte(ESection::eNavigation, regid::Navigation::Model);
  // The page needs to know whether a file is loaded, not which one, so a non-empty name is enough.
  f.m_bLoadedFile = !ReadString(ESection::eNavigation, regid::Navigation::LoadedFile).empty();
  f.m_bUsingBladePitchSensor = IsUsingBladePitchSensor();
  f.m_bUsingMainFallSensor = IsUsingMainFallSensor();
  f.m_bUsingBladeCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  f.m_bUsingBladeRotationSensor = IsUsingBladeRotationSensor();
  f.m_bHasBladeOnGroundSensor = HasBladeOnGroundSensor();
  // This asks which sensors the machine has, not which are in use as the flags above do. An
  // excavator counts even with none of them.
  f.m_bUsesBladeSensors = HasBladePitchSensor() || HasBladeCrossSlopeSensor() || HasBladeRotationSensor() ||
                          HasMainFallSensor() || HasBladeOnGroundSensor() || IsExcavatorFamily();
  const CDeviceSet present = GetPresentDevices();
  f.m_bPresentDevices32And34 = present.Contains(32) && present.Contains(34);
  f.m_bAutoControlsAllowed = QueryControlsState(0) != 0;
  f.m_bTindrellEnabled = IsTindrellEnabled();
  f.m_bTindrellMachine = IsTindrellMachine();
  f.m_bUsingFixedValveCalibration = ReadBool(ESection::eMachineApplication, ma::UsingFixedValveCalibration);
  f.m_bGradeToleranceMachine = IsGradeToleranceMachine();
  // The control module's identity restricts nothing that this build knows of: kept is enough.
  f.m_bK7W3GradeControl = KeepLatestMessage::GetLatest<CK7W3SoftwareID>::Get(0) != nullptr;
  f.m_nBucketFocusTextId = GetBladeFocusTextId();
  const CExcavatorBucket bucket = GetCurrentExcavatorBucket();
  f.m_strBucketName = bucket.GetName();
  // IsExcavatorOrBackhoe reads m_nMachineType, so the machine type must be set before this line.
  // An empty name or "NullBucket" means no bucket, and the page then offers "Create Bucket".
  f.m_bBucketDefined = f.IsExcavatorOrBackhoe() && !f.m_strBucketName.empty() && f.m_strBucketName != "NullBucket";
  f.m_bKQRsOnGPSBus = ReadBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus);
  f.m_bCPUUsageReporting = ReadBool(ESection::eCommonApplication, regid::CommonApplication::CPUUsageReporting);
  // Zero removes the Units item from the installation page.
  f.m_nUnitsItems = CountUnitsDialogItems();
  return f;
}
