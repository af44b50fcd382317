/*
 * Carries the machine setup between the stored settings and one flat record that can be compared,
 * edited and applied. ReadMachineConfiguration zeroes the record and fills the fields that suit
 * the stored machine type; ApplyMachineConfiguration writes a record back, first clearing the
 * previous machine's settings if the type differs. The type cases of the two are close but not
 * identical, and some entries are derived on writing instead of copied. A new field needs a place
 * in both and in IsSameMachineConfiguration. Applying does not itself call RecreateMachine, so the
 * published CMachine still describes the earlier setup.
 */
#include "Kelvor/machine/MachineConfiguration.h"

#include <cstring>
#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;
constexpr auto A = ESection::eMachineApplication;
constexpr auto D = ESection::eDimensions;
constexpr auto C = ESection::eControls;

// The first 20 UTF-16 units of a text.
std::u16string First20(const std::string& text) {
  // The limit matches the record's name field. A 25-letter name keeps its first 20 letters, and
  // name comparisons use the same cut on both sides.
  std::u16string wide;
  InsertUtf8AsWide(&wide, 0, text.data(), text.size());
  if (wide.size() > 20) wide.resize(20);
  return wide;
}

std::string NameOf(const CMachineConfiguration& record) {
  // The scan is bounded as well as looking for a zero, because a name that fills all 20 units has
  // no terminator within them.
  size_t length = 0;
  while (length < 20 && record.m_szMachineName[length] != 0) ++length;
  return WideToUtf8String(record.m_szMachineName, length);
}

}  // namespace

// Zeroing raw bytes is valid only while the record holds plain data; a member such as std::string
// would be corrupted by it.
void ClearMachineConfiguration(CMachineConfiguration* record) { std::memset(record, 0, sizeof *record); }

// The name is compared over its whole array, including the units behind its end. Two records with
// the same name match only if the rest is zero in both, so a name must be set in a cleared array.
// The doubles must match exactly, and a field left out of this list would change unnoticed.
bool IsSameMachineConfiguration(const CMachineConfiguration& a, const CMachineConfiguration& b) {
  // Field by field: the record has padding, and the doubles compare as values.
  return std::memcmp(a.m_szMachineName, b.m_szMachineName, sizeof a.m_szMachineName) == 0 &&
         a.m_nIntelligentCompactionSetting == b.m_nIntelligentCompactionSetting &&
         a.m_nMachineType == b.m_nMachineType && a.m_nValveModule == b.m_nValveModule &&
         a.m_nValveModuleAsRead == b.m_nValveModuleAsRead && a.m_nAuxValveModule == b.m_nAuxValveModule &&
         a.m_nValveType == b.m_nValveType && a.m_nAuxValveType == b.m_nAuxValveType &&
         a.m_nValveInterface == b.m_nValveInterface && a.m_nAuxValveInterface == b.m_nAuxValveInterface &&
         a.m_bLeftProgrammableValveNumber == b.m_bLeftProgrammableValveNumber &&
         a.m_bRightProgrammableValveNumber == b.m_bRightProgrammableValveNumber &&
         a.m_bAuxProgrammableValveNumber == b.m_bAuxProgrammableValveNumber &&
         a.m_bControlledValves == b.m_bControlledValves && a.m_bBladeAngleVariable == b.m_bBladeAngleVariable &&
         a.m_bLaserReceiverAttached == b.m_bLaserReceiverAttached && a.m_bAllowQYJSupport == b.m_bAllowQYJSupport &&
         a.m_nLaserReceiverPosition == b.m_nLaserReceiverPosition &&
         a.m_nExcavatorBodySensor == b.m_nExcavatorBodySensor &&
         a.m_nBodySensorOrientation == b.m_nBodySensorOrientation && a.m_nArmSensorType == b.m_nArmSensorType &&
         a.m_bUseFixedPitch == b.m_bUseFixedPitch && a.m_wAntennaType == b.m_wAntennaType &&
         a.m_nMastMountingLocation == b.m_nMastMountingLocation && a.m_nLeftMastType == b.m_nLeftMastType &&
         a.m_nRightMastType == b.m_nRightMastType && a.m_nRadio == b.m_nRadio && a.m_bCommPort == b.m_bCommPort &&
         a.m_nWirelessCommsRadioType == b.m_nWirelessCommsRadioType && a.m_nMachineRadioType == b.m_nMachineRadioType &&
         a.m_bHasMainFallSensor == b.m_bHasMainFallSensor &&
         a.m_bHasBladeCrossSlopeSensor == b.m_bHasBladeCrossSlopeSensor &&
         a.m_bHasBladePitchSensor == b.m_bHasBladePitchSensor &&
         a.m_bHasBladeRotationSensor == b.m_bHasBladeRotationSensor &&
         a.m_bHasBladeOnGroundSensor == b.m_bHasBladeOnGroundSensor && a.m_bLightbar == b.m_bLightbar &&
         a.m_bMainFallSensorInverted == b.m_bMainFallSensorInverted &&
         a.m_bGraderBOGFunctionInstance == b.m_bGraderBOGFunctionInstance &&
         a.m_dMaximumControlsDeviationA == b.m_dMaximumControlsDeviationA &&
         a.m_dMaximumControlsDeviationDefault == b.m_dMaximumControlsDeviationDefault &&
         a.m_nVABoomType == b.m_nVABoomType && a.m_bLaserCatcherEnabled == b.m_bLaserCatcherEnabled &&
         a.m_bCabRotationEnabled == b.m_bCabRotationEnabled &&
         a.m_bExcavatorLaserCatcherInvert == b.m_bExcavatorLaserCatcherInvert &&
         a.m_bRotationSensorInverted == b.m_bRotationSensorInverted &&
         a.m_bHasExtendableStick == b.m_bHasExtendableStick && a.m_bYSeries == b.m_bYSeries &&
         a.m_nExcavatorRotationSensor == b.m_nExcavatorRotationSensor && a.m_bOvalTracks == b.m_bOvalTracks &&
         a.m_bNameChangeNotice == b.m_bNameChangeNotice && a.m_bDevice23Connected == b.m_bDevice23Connected;
}

void ReadMachineConfiguration(CMachineConfiguration* r) {
  // Fields that the type cases below skip keep this zero, so two reads of the same settings
  // compare equal.
  ClearMachineConfiguration(r);
  // Read first, since it decides which of the later entries are read at all.
  const int type = ReadStoredMachineType();
  r->m_nMachineType = type;
  const std::u16string name = First20(ReadString(A, MachineApplication::MachineName));
  // No terminator is written; the zeros from the clearing end a shorter name.
  std::memcpy(r->m_szMachineName, name.data(), name.size() * sizeof(char16_t));
  // Narrowed to 16 bits: a stored 65537 would come out as 1.
  r->m_wAntennaType = static_cast<WORD>(ReadULong(ESection::eGPS, GPS::AntennaType));
  r->m_bHasMainFallSensor = ReadBool(A, MachineApplication::HasMainFallSensor);
  r->m_bHasBladeCrossSlopeSensor = ReadBool(A, MachineApplication::HasBladeCrossSlopeSensor);
  r->m_bHasBladePitchSensor = ReadBool(A, MachineApplication::HasBladePitchSensor);
  r->m_bHasBladeRotationSensor = ReadBool(A, MachineApplication::HasBladeRotationSensor);
  r->m_bHasBladeOnGroundSensor = ReadBool(A, MachineApplication::HasBladeOnGroundSensor);
  r->m_bLightbar = ReadByte(A, MachineApplication::Lightbar);
  r->m_nIntelligentCompactionSetting = ReadByte(A, MachineApplication::IntelligentCompactionSetting);
  r->m_bAllowQYJSupport = ReadBool(A, MachineApplication::AllowQYJSupport);
  if (type == eDozer || type == eKWOBLTTT) r->m_bOvalTracks = ReadBool(D, Dimensions::OvalTracks);
  if (!IsExcavatorFamilyType(type)) {
    // Any non-zero entry counts as inverted. Applying writes back 1 or 0, so a stored 2 becomes 1
    // after a read and an apply.
    r->m_bMainFallSensorInverted = ReadByte(ESection::eKV755Tilt, KV755Tilt::MainfallSensorInverted) != 0;
    r->m_bRotationSensorInverted = ReadByte(ESection::eWQ755, WQ755::RotationSensorInverted) != 0;
  }
  // Relies on the on-ground flag read above. Without the sensor, or on another type, the field
  // stays 0 and applying leaves the stored entry alone.
  if (r->m_bHasBladeOnGroundSensor && type == eGrader)
    r->m_bGraderBOGFunctionInstance = ReadByte(ESection::eKV755Tilt, KV755Tilt::GraderBOGFunctionInstance);
  // Taken from the published machine object's computed answer, not from the VariableBladeAngle
  // entry that applying writes. Before the first RecreateMachine it stays false, whatever is
  // stored.
  if (auto machine = GetMachine()) r->m_bBladeAngleVariable = machine->m_bladeAngleVariable.Get();
  r->m_bLaserReceiverAttached = ReadBool(ESection::eLaserReceiver, LaserReceiver::LaserReceiverAttached);
  r->m_nLaserReceiverPosition = ReadByte(ESection::eLaserReceiver, LaserReceiver::LaserReceiverPosition);
  if (type == eExcavator) r->m_nArmSensorType = ReadByte(D, Dimensions::ArmSensorType);
  if (type == eBackhoeLoader) {
    // Fixed for this type without consulting the stored entry; applying the record then stores
    // this 1.
    r->m_nArmSensorType = 1;
    r->m_bHasExtendableStick = ReadBool(A, MachineApplication::HasExtendableStick);
  }
  if (IsExcavatorFamilyType(type)) {
    r->m_nVABoomType = ReadStoreInt("Machine.Application.Hex.VABoomType");
    r->m_nExcavatorBodySensor = ReadByte(D, Dimensions::ExcavatorBodySensor);
    r->m_nBodySensorOrientation = ReadStoreInt("Machine.Dimensions.Hex.BodySensorOrientation");
    r->m_bYSeries = ReadBool(D, Dimensions::Y_Series);
    r->m_bLaserCatcherEnabled = ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0;
    r->m_bExcavatorLaserCatcherInvert = ReadBool(D, Dimensions::ExcavatorLaserCatcherInvert);
    r->m_bCabRotationEnabled = ReadStoreInt("Machine.Dimensions.Hex.CabRotationEnabled") != 0;
    r->m_nExcavatorRotationSensor = ReadByte(D, Dimensions::ExcavatorRotationSensor);
  }
  r->m_nLeftMastType = ReadByte(D, Dimensions::LeftMastType);
  r->m_nRightMastType = ReadByte(D, Dimensions::RightMastType);
  r->m_nMastMountingLocation = ReadByte(D, Dimensions::MastMountingLocation);
  if (IsBladeControlMachineType(type)) {
    r->m_bControlledValves = ReadByte(C, Controls::ControlledValves);
    // Both fields start equal, but only m_nValveModule is written back. A caller that edits it can
    // still see in m_nValveModuleAsRead what was stored at the time of reading.
    r->m_nValveModule = r->m_nValveModuleAsRead = ReadByte(C, Controls::ValveModule);
    r->m_nAuxValveModule = ReadByte(C, Controls::AuxValveModule);
    r->m_nValveType = ReadByte(C, Controls::ValveType);
    r->m_nAuxValveType = ReadByte(C, Controls::AuxValveType);
    r->m_nValveInterface = ReadByte(C, Controls::ValveInterface);
    r->m_nAuxValveInterface = ReadByte(C, Controls::AuxValveInterface);
    r->m_bLeftProgrammableValveNumber = ReadByte(C, Controls::LeftProgrammableValveNumber);
    r->m_bRightProgrammableValveNumber = ReadByte(C, Controls::RightProgrammableValveNumber);
    r->m_bAuxProgrammableValveNumber = ReadByte(C, Controls::AuxProgrammableValveNumber);
  } else {
    // Fixed values for types without blade control. They never reach the valve entries, since
    // applying writes those for blade control types only, but the zero in m_bControlledValves
    // still matters: it selects the default deviation limits on writing. m_nValveModuleAsRead and
    // both valve interfaces stay 0 here.
    r->m_bControlledValves = 0;
    r->m_nValveModule = r->m_nAuxValveModule = 1;
    r->m_nValveType = 5;
    r->m_nAuxValveType = 0;
    r->m_bLeftProgrammableValveNumber = 1;
    r->m_bRightProgrammableValveNumber = 2;
    r->m_bAuxProgrammableValveNumber = 3;
  }
  // The entry is read for the generic type alone; for the rest the field is false.
  r->m_bUseFixedPitch = type == eGeneric && ReadBool(ESection::eGPS, GPS::UseFixedPitch);
  r->m_nRadio = ReadByte(ESection::eRadio, Radio::Radio);
  r->m_bCommPort = ReadByte(ESection::eRadio, Radio::CommPort);
  r->m_nWirelessCommsRadioType = ReadByte(A, MachineApplication::WirelessCommsRadioType);
  // The excavator family reports 6 without reading the entry, and applying skips the write for
  // that family, so the 6 does not replace what is stored.
  r->m_nMachineRadioType = IsExcavatorFamilyType(type) ? 6 : ReadByte(ESection::eRadio, Radio::MachineRadioType);
  if (IsExcavatorFamilyType(type)) {
    r->m_dMaximumControlsDeviationA = 999;
    // The float widened to double is about 0.200000003, not 0.2. Applying uses the same
    // expression, and the record comparison is exact, so changing one of them to a plain 0.2 would
    // make equal setups look different.
    r->m_dMaximumControlsDeviationDefault = static_cast<double>(0.2f);
  } else {
    r->m_dMaximumControlsDeviationA = ReadDouble(C, Controls::MaximumControlsDeviationA_12May2006);
    r->m_dMaximumControlsDeviationDefault = ReadDouble(C, Controls::MaximumControlsDeviationDefault);
  }
}

void ApplyMachineConfiguration(const CMachineConfiguration& record) {
  // Works on a copy, so the corrections below stay hidden from the caller: the record passed in
  // may differ from what is stored afterwards.
  CMachineConfiguration r = record;
  const int type = r.m_nMachineType;
  if (type == eExcavator) {
    // Forced for eExcavator whatever the caller asked for; eBackhoeLoader keeps its own values.
    // With both masts at 2, the laser receiver further down always comes out as not attached for
    // this type.
    r.m_nLeftMastType = r.m_nRightMastType = 2;
    r.m_nMastMountingLocation = 5;
  }
  // Has to run before the new type is stored, or the two would always be equal and the old
  // machine's settings would survive.
  if (ReadStoredMachineType() != type) {
    WriteString(ESection::eLastDesign, LastDesign::File, "");
    WriteString(ESection::eNavigation, Navigation::LoadedFile, "");
    // Everything held in subkeys of Machine goes, including entries the record does not carry, so
    // no write to them may move above this line. Applying with an unchanged type deletes nothing.
    DeleteAllSubkeys(GetProgramRegistryPath() + "\\Machine");
    if (IsExcavatorFamilyType(type)) {
      // Done on a change of type only, so applying the same type again leaves the plan view
      // rotation as it is.
      WriteBool(ESection::ePlanView, PlanView::RotateEnabled, false);
      PublishConfigurationChange(38, 0);
    }
  }
  WriteByte(ESection::eMachine, Machine::MachineType, static_cast<BYTE>(type));
  if (CRegistry* registry = GetRegistry()) {
    // The sections are built for the new type before the other entries are written into them. This
    // also runs when the type is unchanged; without a registry object it is skipped and the writes
    // still follow.
    registry->BuildSections(type, false);
    registry->ValidateEntries(false);
  }
  WriteBool(ESection::eCommonApplication, CommonApplication::AllowAnyValveSerialNumber, false);
  if (type == eBackhoeLoader) {
    // Both offsets return to 0 on each apply for this type, even if nothing in the record changed.
    WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotLateralOffset", 0);
    WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotReachOffset", 0);
  }
  const std::string newName = NameOf(r);
  // Must read the old name before the next write replaces it. Both names are cut to 20 units, so a
  // longer stored name that differs only from the 21st unit on is no change. The notice is raised
  // only if the record asks for it.
  if (First20(ReadString(A, MachineApplication::MachineName)) != First20(newName) && r.m_bNameChangeNotice)
    WriteStoreInt("Temp.Dimensions.KWOBL.MachineNameChanged", 1);
  WriteString(A, MachineApplication::MachineName, newName);

  // Not part of the record: each apply turns this off, as it does AllowAnyValveSerialNumber above
  // and the laser guidance entry below.
  WriteBool(A, MachineApplication::UsingFixedValveCalibration, false);
  WriteBool(A, MachineApplication::HasMainFallSensor, r.m_bHasMainFallSensor);
  WriteBool(A, MachineApplication::HasBladeCrossSlopeSensor, r.m_bHasBladeCrossSlopeSensor);
  WriteBool(A, MachineApplication::HasBladePitchSensor, r.m_bHasBladePitchSensor);
  WriteBool(A, MachineApplication::HasBladeRotationSensor, r.m_bHasBladeRotationSensor);
  WriteBool(A, MachineApplication::HasBladeOnGroundSensor, r.m_bHasBladeOnGroundSensor);
  WriteByte(A, MachineApplication::Lightbar, r.m_bLightbar);
  WriteByte(A, MachineApplication::IntelligentCompactionSetting, static_cast<BYTE>(r.m_nIntelligentCompactionSetting));
  WriteBool(A, MachineApplication::AllowQYJSupport, r.m_bAllowQYJSupport);
  if (!IsExcavatorFamilyType(type)) {
    WriteByte(ESection::eKV755Tilt, KV755Tilt::MainfallSensorInverted, r.m_bMainFallSensorInverted == 1 ? 1 : 0);
    WriteByte(ESection::eWQ755, WQ755::RotationSensorInverted, r.m_bRotationSensorInverted == 1 ? 1 : 0);
  }
  if (type == eGrader && r.m_bHasBladeOnGroundSensor)
    WriteByte(ESection::eKV755Tilt, KV755Tilt::GraderBOGFunctionInstance, r.m_bGraderBOGFunctionInstance);
  // Entries that only some types use. For a type not listed they are left untouched, neither
  // written nor reset.
  switch (type) {
    case eDozer:
    case eKWOBLTTT:
      WriteBool(D, Dimensions::OvalTracks, r.m_bOvalTracks);
      // After an unedited read this stores the machine object's computed answer, so a value that
      // was derived there becomes the setting.
      WriteBool(D, Dimensions::VariableBladeAngle, r.m_bBladeAngleVariable);
      break;
    case eRubberTyreDozer: WriteBool(D, Dimensions::VariableBladeAngle, r.m_bBladeAngleVariable); break;
    case eExcavator:
    case eBackhoeLoader:
      WriteBool(A, MachineApplication::HasExtendableStick, r.m_bHasExtendableStick);
      WriteByte(D, Dimensions::ArmSensorType, static_cast<BYTE>(r.m_nArmSensorType));
      WriteBool(D, Dimensions::Y_Series, r.m_bYSeries);
      WriteByte(D, Dimensions::ExcavatorBodySensor, static_cast<BYTE>(r.m_nExcavatorBodySensor));
      WriteStoreInt("Machine.Dimensions.Hex.BodySensorOrientation", r.m_nBodySensorOrientation);
      WriteStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled", r.m_bLaserCatcherEnabled ? 1 : 0);
      WriteBool(D, Dimensions::ExcavatorLaserCatcherInvert, r.m_bExcavatorLaserCatcherInvert);
      WriteStoreInt("Machine.Dimensions.Hex.CabRotationEnabled", r.m_bCabRotationEnabled ? 1 : 0);
      WriteByte(D, Dimensions::ExcavatorRotationSensor, static_cast<BYTE>(r.m_nExcavatorRotationSensor));
      break;
    // The antenna type is read for every type but written for this one only; editing it in a
    // record for another type has no effect.
    case eForemansTruck: WriteULong(ESection::eGPS, GPS::AntennaType, r.m_wAntennaType); break;
    case eGeneric:
      WriteBool(D, Dimensions::VariableBladeAngle, r.m_bBladeAngleVariable);
      WriteBool(ESection::eGPS, GPS::UseFixedPitch, r.m_bUseFixedPitch);
      break;
    default: break;
  }
  WriteByte(D, Dimensions::LeftMastType, static_cast<BYTE>(r.m_nLeftMastType));
  WriteByte(D, Dimensions::RightMastType, static_cast<BYTE>(r.m_nRightMastType));
  WriteByte(D, Dimensions::MastMountingLocation, static_cast<BYTE>(r.m_nMastMountingLocation));
  WriteBool(ESection::eLasers, Lasers::UsedForGuidance, false);
  // Derived from the mast types; the record's own receiver fields are ignored. Left mast 3 gives
  // attached at position 0, right mast 3 alone gives attached at position 1, and with 3 on both
  // sides the left one wins with position 0. With no 3 the receiver is detached and the position
  // returns to 0.
  bool attached = false;
  int position = 0;
  if (r.m_nLeftMastType == 3) {
    attached = true;
  } else if (r.m_nRightMastType == 3) {
    attached = true;
    position = 1;
  }
  WriteBool(ESection::eLaserReceiver, LaserReceiver::LaserReceiverAttached, attached);
  WriteByte(ESection::eLaserReceiver, LaserReceiver::LaserReceiverPosition, static_cast<BYTE>(position));
  // Reset to 2 on each apply for this family, also when the type has not changed.
  if (IsExcavatorFamilyType(type)) WriteByte(ESection::eNavigation, Navigation::BladeFocus, 2);
  if (IsBladeControlMachineType(type)) {
    WriteByte(C, Controls::ValveModule, static_cast<BYTE>(r.m_nValveModule));
    WriteByte(C, Controls::AuxValveModule, static_cast<BYTE>(r.m_nAuxValveModule));
    WriteByte(C, Controls::ValveType, static_cast<BYTE>(r.m_nValveType));
    WriteByte(C, Controls::AuxValveType, static_cast<BYTE>(r.m_nAuxValveType));
    WriteByte(C, Controls::ValveInterface, static_cast<BYTE>(r.m_nValveInterface));
    WriteByte(C, Controls::AuxValveInterface, static_cast<BYTE>(r.m_nAuxValveInterface));
    WriteByte(C, Controls::ControlledValves, r.m_bControlledValves);
    WriteByte(C, Controls::LeftProgrammableValveNumber, r.m_bLeftProgrammableValveNumber);
    WriteByte(C, Controls::RightProgrammableValveNumber, r.m_bRightProgrammableValveNumber);
    WriteByte(C, Controls::AuxProgrammableValveNumber, r.m_bAuxProgrammableValveNumber);
  }
  WriteByte(ESection::eRadio, Radio::Radio, static_cast<BYTE>(r.m_nRadio));
  WriteByte(ESection::eRadio, Radio::CommPort, r.m_bCommPort);
  WriteByte(A, MachineApplication::WirelessCommsRadioType, static_cast<BYTE>(r.m_nWirelessCommsRadioType));
  // Skipped because the record holds the fixed 6 for this family, not a stored value.
  if (!IsExcavatorFamilyType(type))
    WriteByte(ESection::eRadio, Radio::MachineRadioType, static_cast<BYTE>(r.m_nMachineRadioType));
  // The record has no field for this; a radio type of 0 is what switches wireless communication
  // off.
  WriteBool(A, MachineApplication::WirelessCommsEnabled, r.m_nWirelessCommsRadioType != 0);
  if (!IsExcavatorFamilyType(type)) {
    // With no controlled valves the record's limits are replaced. A record with 0 valves and a
    // deviation of 0.5 stores 999, while 3 valves and 0.5 store 0.5. The replaced limit is not
    // kept, so turning valves on later starts from 999 unless the caller supplies a new one.
    const bool controlled = r.m_bControlledValves != 0;
    WriteDouble(C, Controls::MaximumControlsDeviationA_12May2006, controlled ? r.m_dMaximumControlsDeviationA : 999);
    WriteDouble(C, Controls::MaximumControlsDeviationDefault,
                controlled ? r.m_dMaximumControlsDeviationDefault : static_cast<double>(0.2f));
  }
  // Updates the entry only where it already exists and never creates it. Dozer and scraper
  // families get true, other types false.
  if (HasSettingsEntry(ESection::eGPS, GPS::DirectionIsLocked))
    WriteBool(ESection::eGPS, GPS::DirectionIsLocked, IsDozerFamilyType(type) || IsScraperFamilyType(type));
  // Written for every type, though it is read for the excavator family only. A record read on
  // another type holds 0 here, so applying it stores 0.
  WriteStoreInt("Machine.Application.Hex.VABoomType", r.m_nVABoomType);
}

const char* GetMountingLocationName(const CMachineConfiguration& record) {
  // Names the location held in the record, so an edited value can be shown before it is applied.
  return GetMountingLocationText(record.m_nMastMountingLocation);
}
const char* GetConfigurationMastTypeName(int mastType) { return GetMastTypeName(mastType); }
