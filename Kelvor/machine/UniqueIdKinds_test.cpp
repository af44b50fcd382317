/*
 * Checks the kind, the display names and the connection record of a device through the public
 * functions of UniqueIdKinds.h. Recognition is given no more than a NAME and an address, whereas
 * some names also follow the control box type and the machine. Those two are process-wide, so the
 * names test sets them itself before the expectations that rest on them.
 */
#include "Kelvor/machine/UniqueIdKinds.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/ControlBox.h"

namespace {
// The int arguments are cast before the shifts, which go beyond 32 bits. The low 21 bits, the
// identity number, stay zero, so recognition here does without it.
uint64_t Name(int manufacturer, int function, int instance, int industryGroup = 0, int vehicleSystem = 0) {
  return (static_cast<uint64_t>(manufacturer) << 21) | (static_cast<uint64_t>(instance) << 35) |
         (static_cast<uint64_t>(function) << 40) | (static_cast<uint64_t>(vehicleSystem) << 49) |
         (static_cast<uint64_t>(industryGroup) << 60);
}

struct CRecognitionCase {
  int m_nManufacturer, m_nFunction, m_nInstance, m_nIndustry, m_nAddress;
  int m_nKind;
};

TEST(UniqueIdKinds, RecognisedFromTheJ1939Name) {
  const CRecognitionCase cases[] = {
      {7, 3, 0, 0, 255, 95},
      {140, 56, 0, 0, 255, 95},
      {8, 129, 0, 0, 255, 23},
      {33, 128, 0, 0, 255, 24},
      {33, 136, 1, 0, 255, 31},  // as if made by 139
      {69, 56, 0, 0, 255, 53},
      {69, 129, 1, 2, 255, 16},
      {69, 129, 0, 3, 255, 51},
      {69, 129, 1, 1, 255, 50},  // another industry group: as function 131
      {139, 129, 2, 0, 29, 95},
      {139, 129, 2, 0, 30, 17},
      {139, 129, 1, 0, 29, 22},
      {139, 130, 0, 0, 255, 0},
      {139, 144, 2, 0, 255, 6},
      {139, 144, 3, 0, 255, 95},
      {139, 145, 0, 0, 255, 8},
      {139, 145, 0, 0, 40, 91},
      {139, 160, 2, 0, 255, 2},
      {139, 99, 0, 0, 255, 95},
  };
  for (const CRecognitionCase& c : cases)
    EXPECT_EQ(RecognizeUniqueIdKind(Name(c.m_nManufacturer, c.m_nFunction, c.m_nInstance, c.m_nIndustry), c.m_nAddress),
              c.m_nKind)
        << c.m_nManufacturer << "/" << c.m_nFunction << "/" << c.m_nInstance;
}

TEST(UniqueIdKinds, Names) {
  EXPECT_EQ(GetUniqueIdName(4, 23), "NK255 - Center");
  EXPECT_EQ(GetUniqueIdName(4, 16), "NK255");
  EXPECT_EQ(GetUniqueIdName(95, 0), "Unknown UniqueID");
  EXPECT_EQ(GetUniqueIdName(96, 0), "###Unknown###");
  SetControlBoxType(2);
  EXPECT_EQ(GetUniqueIdName(76, 0), "ZB655 - Left (Unsupported)");
  SetControlBoxType(1);
  EXPECT_EQ(GetUniqueIdName(76, 0), "ZB655 - Left");

  // The registry has to be in place before the machine is made, and after a new machine type is
  // written the machine is made again, so that the names follow it: type 36 gives Horizontal for
  // kind 16, type 23 gives Sideshift.
  CMachineTestRegistry registry(36);
  RecreateMachine();
  EXPECT_EQ(GetUniqueIdName(16, 0), "GX735 - Horizontal");
  EXPECT_EQ(GetUniqueIdName(66, 0), "Programmable Valve Left/Right");
  registry.SetMachineType(23);
  RecreateMachine();
  EXPECT_EQ(GetUniqueIdName(16, 0), "GX735 - Sideshift");
  EXPECT_EQ(GetUniqueIdName(67, 0), "Programmable Valve Sideshift");
}

TEST(UniqueIdKinds, EntryNames) {
  // Kind 2 by itself would read GPSSlave; for this entry the text comes from its model and device
  // codes instead, as the change to 9 and 20 shows.
  CDeviceEntry receiver(18, 2, 1, 2);
  EXPECT_EQ(GetDeviceEntryName(receiver), "KJ225 - Right");
  receiver.m_nModelCode = 9;
  receiver.m_nDeviceCode = 20;
  EXPECT_EQ(GetDeviceEntryName(receiver), "KJ205");

  CDeviceEntry unknown(68, 52, 1, 95);
  EXPECT_EQ(GetDeviceEntryName(unknown), "Unknown UniqueID");
  const uint64_t name = Name(300, 0x81, 2, 3, 5);
  unknown.m_anIdentityWords[0] = static_cast<int32_t>(name & 0xFFFFFFFF);
  unknown.m_anIdentityWords[1] = static_cast<int32_t>(name >> 32);
  unknown.m_anIdentityWords[2] = 0x1d;
  EXPECT_EQ(GetDeviceEntryName(unknown), "0x1d[81:02][03:12c:05]");
}

TEST(UniqueIdKinds, ConnectionRecordForAConfiguredDevice) {
  CDeviceEntry entry(12, 15, 1, 30);
  // The low byte comes first in the expected version: 0x0203 becomes 3, 2.
  entry.m_nFifthWord = 0x0203;
  const CDeviceHandlerConnectionInfo record = MakeConnectionRecordForEntry(entry, true);
  EXPECT_EQ(record.m_nSystemDevice, 30);
  EXPECT_EQ(record.m_nConnectionState, 0);
  EXPECT_NE(record.m_nExpectation, 0);
  EXPECT_EQ(record.m_strStatusText, "KV755 - Blade Slope");
  EXPECT_EQ(record.m_softwareVersions.m_application, CSoftwareVersion(CSoftwareVersion::kNoBuild, 3, 2));
  EXPECT_FALSE(record.m_softwareVersions.m_loader.IsKnown());
  EXPECT_EQ(MakeConnectionRecordForEntry(CDeviceEntry(12, 15, 1, 30), false).m_nConnectionState, 3);
}
}  // namespace
