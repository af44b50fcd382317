// The machine configuration record's fixed values for excavators and backhoe loaders, the laser
// receiver and the settings that applying a record derives, and the names used when it is logged.
#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineConfiguration.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;

// Stores 3, 12.5 and 0.75 before reading, so a result of 6, 999 and 0.2 can come only from the
// read putting fixed values in place of stored ones. Types 25 and 37 expect the fixed set, while
// type 24 must give back what was stored.
TEST(MachineConfigurationRecord, ExcavatorsReadFixedRadioAndDeviationValues) {
  struct Case {
    int machineType;
    int armSensor;
    bool fixed;  // radio type and deviation limits fixed rather than read
  };
  const Case cases[] = {{25, 2, true}, {37, 1, true}, {24, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineType);
    CMachineTestRegistry registry(c.machineType);
    // Type 37 is expected to report arm sensor 1 although this test writes no sensor type for it.
    if (c.machineType == 25) registry.SetByte(ESection::eDimensions, Dimensions::ArmSensorType, 2);
    registry.SetByte(ESection::eRadio, Radio::MachineRadioType, 3);
    WriteDouble(ESection::eControls, Controls::MaximumControlsDeviationA_12May2006, 12.5, eLogNever);
    WriteDouble(ESection::eControls, Controls::MaximumControlsDeviationDefault, 0.75, eLogNever);
    RecreateMachine();
    CMachineConfiguration record;
    ReadMachineConfiguration(&record);
    EXPECT_EQ(record.m_nArmSensorType, c.armSensor);
    EXPECT_EQ(record.m_nMachineRadioType, c.fixed ? 6 : 3);
    EXPECT_EQ(record.m_dMaximumControlsDeviationA, c.fixed ? 999.0 : 12.5);
    // 0.2f widened to double is about 0.200000003, not 0.2, so the exact comparison has to start
    // from the float.
    EXPECT_EQ(record.m_dMaximumControlsDeviationDefault, c.fixed ? double(0.2f) : 0.75);
    EXPECT_FALSE(record.m_bUseFixedPitch);
  }
}

// A mast type of 3 on either side makes the laser receiver attached. The position is 0 whenever
// the left mast is a 3, also when both are, and 1 when only the right one is.
TEST(MachineConfigurationRecord, ApplyingDerivesTheLaserReceiverAndRelatedSettings) {
  struct Case {
    int left, right;
    bool attached;
    int position;
  };
  const Case cases[] = {{3, 3, true, 0}, {2, 3, true, 1}, {3, 0, true, 0}, {1, 2, false, 0}};
  CMachineTestRegistry registry(24);
  RecreateMachine();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
    CMachineConfiguration record;
    ReadMachineConfiguration(&record);
    record.m_nLeftMastType = c.left;
    record.m_nRightMastType = c.right;
    record.m_nMastMountingLocation = 5;
    // The record gets the opposite of the expected position, so a match shows that applying worked
    // it out from the mast types.
    record.m_nLaserReceiverPosition = 1 - c.position;
    record.m_nWirelessCommsRadioType = c.attached ? 2 : 0;
    record.m_bControlledValves = c.attached ? 5 : 0;
    record.m_dMaximumControlsDeviationA = 7.0;
    record.m_dMaximumControlsDeviationDefault = 0.5;
    ApplyMachineConfiguration(record);
    EXPECT_EQ(ReadBool(ESection::eLaserReceiver, LaserReceiver::LaserReceiverAttached), c.attached);
    if (c.attached) {
      EXPECT_EQ(ReadByte(ESection::eLaserReceiver, LaserReceiver::LaserReceiverPosition), c.position);
    }
    EXPECT_EQ(ReadBool(ESection::eMachineApplication, MachineApplication::WirelessCommsEnabled), c.attached);
    // Without controlled valves the deviation limits are the fixed ones.
    EXPECT_EQ(ReadDouble(ESection::eControls, Controls::MaximumControlsDeviationA_12May2006), c.attached ? 7.0 : 999.0);
    // The fixed 0.2 may have passed through a float, which shifts it by about 3e-9, hence a
    // tolerance here.
    EXPECT_NEAR(ReadDouble(ESection::eControls, Controls::MaximumControlsDeviationDefault), c.attached ? 0.5 : 0.2,
                1e-6);
  }
}

// The array index is the code. The last entry of each table lies one past the known codes, so 8, 5
// and also -1 must fall back to the name for nothing fitted.
TEST(MachineConfigurationRecord, LoggedNames) {
  const char* mounts[] = {"MM_None",           "MM_SingleLeft",      "MM_SingleRight",
                          "MM_SingleCentre",   "MM_SingleCab",       "MM_DualLeftRight",
                          "MM_DualLeftCentre", "MM_DualCentreRight", "MM_None"};
  for (int m = 0; m <= 8; ++m) {
    CMachineConfiguration record;
    // The struct has no default initialisers, so a local record holds indeterminate values until
    // it is cleared.
    ClearMachineConfiguration(&record);
    record.m_nMastMountingLocation = m;
    EXPECT_STREQ(GetMountingLocationName(record), mounts[m]) << m;
  }
  const char* masts[] = {"MT_NotFitted", "MT_UW755", "MT_FixedMast", "MT_QJ655", "MT_ManualMast", "MT_NotFitted"};
  for (int t = 0; t <= 5; ++t) EXPECT_STREQ(GetConfigurationMastTypeName(t), masts[t]) << t;
  EXPECT_STREQ(GetConfigurationMastTypeName(-1), "MT_NotFitted");
}

}  // namespace
