/*
 * Takes configuration records through reading, comparing, editing and applying, and checks the
 * settings that result. Each test sets up a registry for one machine type, reads a record and,
 * where it applies one, edits the record first and then looks at the stored settings. The two
 * applying tests form a pair: both store a design file and an extra key, and whether the machine
 * type changes decides if these survive.
 */
#include "Kelvor/machine/MachineConfiguration.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/RegistryHelpers.h"

namespace {
using namespace regid;

// Clears the whole array first because the copy leaves out the terminator. The name may have at
// most 20 characters: 21 would fill the array without a final zero, and more would write past it.
void SetName(CMachineConfiguration* record, const char16_t* name) {
  std::memset(record->m_szMachineName, 0, sizeof record->m_szMachineName);
  std::char_traits<char16_t>::copy(record->m_szMachineName, name, std::char_traits<char16_t>::length(name));
}

// The stored name has 27 characters and the field holds 20 plus the terminator, so reading cuts it
// inside the word "name".
TEST(MachineConfiguration, ReadsAsOneRecord) {
  CMachineTestRegistry registry(24);
  WriteString(ESection::eMachineApplication, MachineApplication::MachineName, "Grader with a long name 123", eLogNever);
  registry.SetByte(ESection::eControls, Controls::ValveModule, 4);
  RecreateMachine();
  CMachineConfiguration first, second;
  ReadMachineConfiguration(&first);
  ReadMachineConfiguration(&second);
  EXPECT_TRUE(IsSameMachineConfiguration(first, second));
  EXPECT_EQ(std::u16string(first.m_szMachineName), u"Grader with a long n");
  EXPECT_EQ(first.m_nValveModule, 4);
  EXPECT_EQ(first.m_nValveModuleAsRead, 4);
  EXPECT_TRUE(first.m_bBladeAngleVariable);
  // One differing flag is enough to make two otherwise equal records unequal.
  second.m_bOvalTracks = true;
  EXPECT_FALSE(IsSameMachineConfiguration(first, second));
  EXPECT_STREQ(GetMountingLocationName(first), "MM_DualLeftRight");
  EXPECT_STREQ(GetConfigurationMastTypeName(first.m_nLeftMastType), "MT_FixedMast");
  EXPECT_STREQ(GetConfigurationMastTypeName(9), "MT_NotFitted");
}

// The stored valve module 4 must not reach the record: for machine type 30 the read gives fixed
// valve values and no controlled valves.
TEST(MachineConfiguration, MachinesWithoutBladeControlReadFixedValveValues) {
  CMachineTestRegistry registry(30);
  registry.SetByte(ESection::eControls, Controls::ValveModule, 4);
  CMachineConfiguration record;
  ReadMachineConfiguration(&record);
  EXPECT_EQ(record.m_nValveModule, 1);
  EXPECT_EQ(record.m_nAuxValveModule, 1);
  EXPECT_EQ(record.m_nValveType, 5);
  EXPECT_EQ(record.m_bRightProgrammableValveNumber, 2);
  EXPECT_EQ(record.m_bControlledValves, 0);
}

// The record keeps type 23, so applying it must write the edited fields and leave the last design
// and the extra key under Machine alone.
TEST(MachineConfiguration, ApplyingTheSameMachineTypeKeepsDesignsAndSections) {
  CMachineTestRegistry registry(23);
  WriteString(ESection::eLastDesign, LastDesign::File, "\\Designs\\road.dsn", eLogNever);
  WriteRegistryString(GetProgramRegistryPath() + "\\Machine\\Extra", "Kept", "yes");
  CMachineConfiguration record;
  ReadMachineConfiguration(&record);
  SetName(&record, u"Renamed");
  record.m_bHasBladePitchSensor = true;
  ApplyMachineConfiguration(record);
  EXPECT_EQ(ReadString(ESection::eLastDesign, LastDesign::File), "\\Designs\\road.dsn");
  EXPECT_TRUE(RegistryKeyExists(GetProgramRegistryPath() + "\\Machine\\Extra"));
  EXPECT_EQ(ReadString(ESection::eMachineApplication, MachineApplication::MachineName), "Renamed");
  EXPECT_TRUE(ReadBool(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor));
  // Renamed without the notice: the store value stays as it was.
  EXPECT_EQ(ReadStoreInt("Temp.Dimensions.KWOBL.MachineNameChanged"), 0);
  // The notice is a separate request by the caller; a changed name alone does not raise the store
  // value.
  record.m_bNameChangeNotice = true;
  SetName(&record, u"Renamed again");
  ApplyMachineConfiguration(record);
  EXPECT_EQ(ReadStoreInt("Temp.Dimensions.KWOBL.MachineNameChanged"), 1);
  // Puts the value back to 0 so that the 1 is not left for later readers of the store.
  WriteStoreInt("Temp.Dimensions.KWOBL.MachineNameChanged", 0);
}

// Changing the type from 23 to 25 must empty the last design and remove the extra key. The masts
// asked for, 3 and 0 at mounting 1, are replaced by 2 and 2 at mounting 5.
TEST(MachineConfiguration, ExcavatorsGetFixedMastsAndANewMachineTypeStartsClean) {
  CMachineTestRegistry registry(23);
  WriteString(ESection::eLastDesign, LastDesign::File, "\\Designs\\road.dsn", eLogNever);
  WriteRegistryString(GetProgramRegistryPath() + "\\Machine\\Extra", "Dropped", "yes");
  CMachineConfiguration record;
  ReadMachineConfiguration(&record);
  record.m_nMachineType = 25;
  record.m_nLeftMastType = 3;
  record.m_nRightMastType = 0;
  record.m_nMastMountingLocation = 1;
  record.m_nArmSensorType = 2;
  ApplyMachineConfiguration(record);
  EXPECT_EQ(ReadStoredMachineType(), 25);
  EXPECT_EQ(ReadString(ESection::eLastDesign, LastDesign::File), "");
  EXPECT_FALSE(RegistryKeyExists(GetProgramRegistryPath() + "\\Machine\\Extra"));
  EXPECT_EQ(ReadByte(ESection::eDimensions, Dimensions::LeftMastType), 2);
  EXPECT_EQ(ReadByte(ESection::eDimensions, Dimensions::RightMastType), 2);
  EXPECT_EQ(ReadByte(ESection::eDimensions, Dimensions::MastMountingLocation), 5);
  EXPECT_EQ(ReadByte(ESection::eDimensions, Dimensions::ArmSensorType), 2);
  // A left mast of type 3 would mean an attached receiver on a grader, but here the fixed masts
  // have taken its place.
  EXPECT_FALSE(ReadBool(ESection::eLaserReceiver, LaserReceiver::LaserReceiverAttached));
  EXPECT_EQ(ReadByte(ESection::eNavigation, Navigation::BladeFocus), 2);
  EXPECT_FALSE(ReadBool(ESection::ePlanView, PlanView::RotateEnabled));
}
}  // namespace
