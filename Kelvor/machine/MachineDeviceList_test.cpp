/*
 * Builds device lists for chosen settings and compares them with expected ones, mostly as text.
 * Each test that needs settings creates a CMachineTestRegistry for one machine type, writes values
 * into it, then calls Built, which fills a fresh set from those settings. The text shows two
 * numbers per entry, the first being the code that Find and Contains take. Identities and unique
 * id kinds are not in the text, so they are checked separately through Find.
 */
#include "Kelvor/machine/MachineDeviceList.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;

std::string Text(const CDeviceSet& set) { return set.ToText(); }

// Starts from an empty set on each call, so a result holds nothing from an earlier configuration,
// and a test can change one setting and call it again.
CDeviceSet Built() {
  CDeviceSet set;
  BuildMachineDeviceList(set);
  return set;
}

TEST(MachineDeviceList, BladeSensorsFollowTheMachineType) {
  for (int type : {23, 24}) {
    CMachineTestRegistry registry(type);
    // Location 0 is the value these tests use when masts are not the subject; the lists expected
    // with it hold no mast entries.
    registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 0);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor, true);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeOnGroundSensor, true);
    const CDeviceSet set = Built();
    EXPECT_TRUE(set.Contains(13)) << type;
    // Both types have the same two sensor settings, so a difference in code 66 can come only from
    // the type: absent for 23, present for 24.
    EXPECT_EQ(set.Contains(66), type == 24) << type;
    EXPECT_TRUE(set.Contains(60));
  }
}

TEST(MachineDeviceList, MastsByMountingLocation) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eDimensions, Dimensions::LeftMastType, 1);
  registry.SetByte(ESection::eDimensions, Dimensions::RightMastType, 4);
  // Locations 6 and 7 must give the same list, with an entry for each side's mast.
  for (int mount : {6, 7}) {
    registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, mount);
    EXPECT_EQ(Text(Built()), "((39, 10), (44, 46), (60, 48))") << mount;
  }
  // The mast types stay 1 and 4, so the location alone decides: 3 leaves one mast entry, code 40,
  // and 4 leaves none but adds code 61.
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 3);
  EXPECT_EQ(Text(Built()), "((40, 10), (60, 48))");
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 4);
  EXPECT_EQ(Text(Built()), "((60, 48), (61, 47))");

  // A QJ655 mast: its laser receiver and a fixed mast of its own identity.
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 1);
  registry.SetByte(ESection::eDimensions, Dimensions::LeftMastType, 3);
  const CDeviceSet set = Built();
  EXPECT_EQ(Text(set), "((35, 9), (45, 47), (60, 48))");
  EXPECT_EQ(set.Find(35).m_nUniqueIdKind, 48);
  // Codes 35 and 45 come from one mast setting yet must count as two devices.
  EXPECT_NE(set.Find(35).m_nIdentity, set.Find(45).m_nIdentity);
}

TEST(MachineDeviceList, ValveModulesShareAnIdentityOnlyForOneDevice) {
  CMachineTestRegistry registry(24);
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 0);
  registry.SetByte(ESection::eControls, Controls::ControlledValves, 7);
  registry.SetByte(ESection::eControls, Controls::ValveModule, 8);
  registry.SetByte(ESection::eControls, Controls::AuxValveModule, 8);
  CDeviceSet set = Built();
  EXPECT_EQ(Text(set), "((14, 23), (50, 23), (51, 23), (52, 23), (54, 23), (57, 23), (60, 48))");
  // With 8 in both module settings, codes 50 and 52 name one device and share its identity. With 5
  // in both they become two devices, of kinds 15 and 16.
  EXPECT_EQ(set.Find(52).m_nIdentity, set.Find(50).m_nIdentity);

  registry.SetByte(ESection::eControls, Controls::ValveModule, 5);
  registry.SetByte(ESection::eControls, Controls::AuxValveModule, 5);
  set = Built();
  EXPECT_EQ(set.Find(52).m_nUniqueIdKind, 16);
  EXPECT_EQ(set.Find(50).m_nUniqueIdKind, 15);
  EXPECT_NE(set.Find(52).m_nIdentity, set.Find(50).m_nIdentity);

  // Dozers never take the auxiliary valve and use the codes 48 and 49.
  registry.SetMachineType(23);
  // Written again after the type change, so the dozer case does not depend on what SetMachineType
  // does to earlier values.
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 0);
  registry.SetByte(ESection::eControls, Controls::ControlledValves, 7);
  registry.SetByte(ESection::eControls, Controls::ValveModule, 3);
  EXPECT_EQ(Text(Built()), "((48, 20), (49, 20), (54, 20), (60, 48))");
}

TEST(MachineDeviceList, ExcavatorSensorsOnlyForTheExcavator) {
  CMachineTestRegistry registry(25);
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 0);
  registry.SetByte(ESection::eDimensions, Dimensions::ArmSensorType, 2);
  registry.SetByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor, 3);
  const CDeviceSet set = Built();
  EXPECT_EQ(Text(set), "((1, 49), (2, 49), (4, 43), (8, 43), (11, 43), (60, 48), (62, 49))");
  EXPECT_EQ(set.Find(4).m_nIdentity, set.Find(11).m_nIdentity);
  // The same registry switched to type 37 yields no sensor entries, only code 60.
  registry.SetMachineType(37);
  registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, 0);
  EXPECT_EQ(Text(Built()), "((60, 48))");
}

TEST(MachineDeviceList, SystemTypeDevices) {
  CDeviceSet set;
  BuildSystemTypeDevices(set, 23, 0);
  EXPECT_EQ(Text(set), "((16, 2), (18, 2))");
  // The set is reused without clearing. The text expected after each call holds only that call's
  // devices, so the builder has to replace the contents, and the last call has to leave the set
  // empty.
  BuildSystemTypeDevices(set, 25, 0);
  EXPECT_EQ(Text(set), "((20, 2), (21, 2))");
  EXPECT_EQ(set.Find(21).m_nUniqueIdKind, 2);
  BuildSystemTypeDevices(set, 25, 7);
  EXPECT_EQ(Text(set), "((23, 42))");
  BuildSystemTypeDevices(set, 23, 35);
  EXPECT_EQ(Text(set), "((27, 27), (33, 7))");
  BuildSystemTypeDevices(set, 23, 25);
  EXPECT_TRUE(set.empty());
}

TEST(MachineDeviceList, ControlsSetAndReceiverPositions) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, 7);
  registry.Set(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos, true);
  registry.SetByte(ESection::eControls, Controls::ControlledValves, 5);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::SystemType, 30);
  CDeviceSet used;
  used.insert(CDeviceEntry(18, 2, 7, 2));
  used.insert(CDeviceEntry(37, 9, 8, 48));
  used.insert(CDeviceEntry(34, 8, 9, 52));
  WriteDeviceSet(ESection::eMachineApplication, MachineApplication::UsedDevices, used, eLogNever);
  // The machine computes its flags when it is made, so it is recreated after the last setting is
  // written.
  RecreateMachine();
  EXPECT_EQ(GetReceiverPositions(), (std::vector<int>{3, 2}));

  CDeviceSet controls;
  BuildControlsDeviceSet(controls);
  // Blade sensors assumed for the controls, the radio copy of a GNSS system, the right antenna
  // as the master, and no plain laser receiver beside the QJ655 of that side.
  EXPECT_EQ(Text(controls), "((12, 15), (13, 15), (18, 2), (37, 9), (64, 0))");
  // The entry went in with kind 2 and must come out with kind 1. Its text is (18, 2) either way,
  // so only this check sees the change.
  EXPECT_EQ(controls.Find(18).m_nUniqueIdKind, 1);
}
}  // namespace
