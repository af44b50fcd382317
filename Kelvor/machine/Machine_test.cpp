/*
 * Drives the process-wide machine object through its settings and its messages. A test puts values
 * into a CMachineTestRegistry, calls RecreateMachine so that a new object is built from them, then
 * reads GetMachine and the free query functions. Live changes go in through Publish and the
 * results are checked straight afterwards, so the tests rely on subscribers having run by the time
 * Publish returns. The last tests cover lifetime: a reader's shared pointer outlasts a rebuild,
 * and rebuilding may overlap with reading on other threads.
 */
#include "Kelvor/machine/Machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;
using ConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The payload is copied into a pooled object held by a shared pointer, so a caller may pass a
// temporary or go on changing its own record, as the connection test does.
template <class T>
void Publish(const T& payload) {
  (new CMessage<T>(std::shared_ptr<const T>(MakePooled<T>(payload))))->Publish();
}

struct CFamilyCase {
  int m_nType;
  const char* m_pszName;
  bool m_bDozer, m_bGrader, m_bExcavator, m_bScraper, m_bCompactor;
};

TEST(MachineObject, NamesAndFamiliesFollowTheMachineType) {
  const CFamilyCase cases[] = {
      {23, "Dozer", true, false, false, false, false},
      {24, "Grader", false, true, false, false, false},
      {25, "Excavator", false, false, true, false, false},
      {27, "TowedScraper", false, false, false, true, false},
      {29, "RubberTyreDozer", true, false, false, false, false},
      {32, "SoilCompactor", false, false, false, false, true},
      {35, "Unknown machine sub class", false, false, false, false, false},
      {36, "MillerPlaner", false, true, false, false, false},
      {37, "BackhoeLoader", false, false, true, false, false},
      {38, "KWOBL TTT", true, false, false, false, false},
      {39, "AsphaltCompactor", false, false, false, false, true},
  };
  // Each row gets its own registry and a rebuild, so the object under test is built from that
  // row's type.
  for (const CFamilyCase& c : cases) {
    CMachineTestRegistry registry(c.m_nType);
    RecreateMachine();
    auto machine = GetMachine();
    ASSERT_TRUE(machine);
    EXPECT_EQ(GetMachineSubClassName(), c.m_pszName);
    EXPECT_EQ(machine->m_bIsDozerFamily, c.m_bDozer) << c.m_nType;
    EXPECT_EQ(machine->m_bIsGraderFamily, c.m_bGrader) << c.m_nType;
    EXPECT_EQ(machine->m_bIsExcavatorFamily, c.m_bExcavator) << c.m_nType;
    EXPECT_EQ(machine->m_bIsScraperFamily, c.m_bScraper) << c.m_nType;
    EXPECT_EQ(machine->m_bIsCompactorFamily, c.m_bCompactor) << c.m_nType;
    // Blade machine is expected for whatever is in neither the excavator nor the compactor family.
    // Type 35 belongs to no family and so still counts as one: !false && !false is true.
    EXPECT_EQ(machine->m_bIsBladeMachine, !c.m_bExcavator && !c.m_bCompactor) << c.m_nType;
  }
  // Codes beyond either end of the table give the fallback name; 22 lies just below its lowest
  // row.
  EXPECT_STREQ(GetMachineTypeName(99), "Unknown machine sub class");
  EXPECT_STREQ(GetMachineTypeName(22), "Unknown machine sub class");
}

// The settings are all written before RecreateMachine, because the flags keep the values they had
// when the object was built. The right mast type is set to 0 and the left one is not touched,
// which is expected to leave a left sensor but no right one.
TEST(MachineObject, CapabilityFlagsReadTheMastAndSensorSettings) {
  CMachineTestRegistry registry(24);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 2);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, 4);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, 0);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::SystemType, 29);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasMainFallSensor, true);
  RecreateMachine();
  auto machine = GetMachine();
  EXPECT_TRUE(machine->m_bIsSingleGNSS);
  EXPECT_TRUE(machine->m_bIs3DCabMounted);
  EXPECT_FALSE(machine->m_bIs3DBladeMounted);
  EXPECT_TRUE(machine->m_bHas3DLeftSensor);
  EXPECT_FALSE(machine->m_bHas3DRightSensor);
  EXPECT_TRUE(machine->m_bIsLaserAugmented);
  EXPECT_TRUE(machine->m_bHasMainFallSensing);
  EXPECT_TRUE(machine->m_bIsGraderWithMasts);  // masts configured (defaults: fixed masts)
  EXPECT_FALSE(machine->m_bIsGraderFamily3DBlade);
}

// The setting is on for both types, yet the grader must report false: the machine type has to
// allow oval tracks as well.
TEST(MachineObject, OvalTracksOnlyForDozersAndKWOBL) {
  for (int type : {23, 24}) {
    CMachineTestRegistry registry(type);
    registry.Set(ESection::eDimensions, Dimensions::OvalTracks, true);
    RecreateMachine();
    EXPECT_EQ(GetMachine()->m_ovalTracks.Get(), type == 23);
  }
}

// A status message replaces the one before it. {1, 3} makes feature 1 active, {2, 3} moves the
// activity to feature 2 so that feature 1 reads inactive, and {2, 1} leaves no feature active.
TEST(MachineObject, KWOBLFeatureStatusNamesOneFeature) {
  CMachineTestRegistry registry(38);
  RecreateMachine();
  Publish(CKWOBLFeatureStatus{1, 3});
  EXPECT_TRUE(IsKWOBLFeature1Active());
  Publish(CKWOBLFeatureStatus{2, 3});
  EXPECT_FALSE(IsKWOBLFeature1Active());
  EXPECT_TRUE(IsAnyKWOBLFeatureActive());
  Publish(CKWOBLFeatureStatus{2, 1});
  EXPECT_FALSE(IsAnyKWOBLFeatureActive());
}

TEST(MachineObject, RemoteAccessAndConnectionRecords) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  Publish(CSimpleMessage<ERASManagerEvent, unsigned int>{static_cast<ERASManagerEvent>(2), 0});
  EXPECT_TRUE(IsRemoteAccessConnected());
  // Event 5 must not end a connection that event 2 has opened; event 3 does.
  Publish(CSimpleMessage<ERASManagerEvent, unsigned int>{static_cast<ERASManagerEvent>(5), 0});
  EXPECT_TRUE(IsRemoteAccessConnected());
  Publish(CSimpleMessage<ERASManagerEvent, unsigned int>{static_cast<ERASManagerEvent>(3), 0});
  EXPECT_FALSE(IsRemoteAccessConnected());

  CDeviceHandlerConnectionInfo record;
  record.m_nSystemDevice = 4;
  record.m_bPreferredAddress = 50;
  Publish(record);
  // A record from system device 4 belongs to neither GNSS slot, so both still show 95, the value
  // they hold before a matching record arrives. Device 1 then fills slot 1 and leaves slot 2
  // alone.
  EXPECT_EQ(GetGNSSConnectionRecord(1).m_nSystemDevice, 95);
  EXPECT_EQ(GetGNSSConnectionRecord(2).m_nSystemDevice, 95);
  record.m_nSystemDevice = 1;
  Publish(record);
  EXPECT_EQ(GetGNSSConnectionRecord(1).m_bPreferredAddress, 50);
  EXPECT_TRUE(IsGNSSMasterKind2());
  EXPECT_EQ(GetGNSSConnectionRecord(2).m_nSystemDevice, 95);
}

TEST(MachineObject, AntennaPhaseCentreReportsPublishOnlyChanges) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  // Created after the rebuild, so messages sent while the object was being built are not counted.
  CPublishedMessages<ConfigurationChange> counter;
  SetAntennaPhaseCentreOffset(1, 0, 0, 0);  // the values set at construction
  // Index 3 has no antenna behind it: the call is ignored without a message, and reading that
  // index gives 1e308.
  SetAntennaPhaseCentreOffset(3, 1, 2, 3);
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_EQ(GetAntennaPhaseCentreOffset(3).x, 1e308);

  SetAntennaPhaseCentreOffset(2, 0, 0, 0.25);
  ASSERT_EQ(counter.Count(), 1u);
  EXPECT_EQ(EventsAndParams(counter)[0], (std::pair<unsigned int, unsigned int>{1, 1}));
  EXPECT_TRUE(registry.Log().Contains(
      "APCs have changed (trigger from 2) (Master = 0.000000m, Slave = 0.250000m): triggering recalc of machine dimensions"));
  // Repeating the same offset is no change, so the count stays at 1.
  SetAntennaPhaseCentreOffset(2, 0, 0, 0.25);
  EXPECT_EQ(counter.Count(), 1u);
}

TEST(MachineObject, ChangeThirtyThreeRefreshesTheBladeAnswersOnly) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 4);
  RecreateMachine();
  auto machine = GetMachine();
  ASSERT_FALSE(machine->m_bladeAngleVariable.Get());
  ASSERT_TRUE(machine->m_bBladeRotationKnown);

  registry.Set(ESection::eDimensions, Dimensions::VariableBladeAngle, true);
  // Change 32 must leave the answer alone although the setting already differs; change 33 is the
  // one that makes the object read it again.
  Publish(ConfigurationChange{static_cast<EConfigurationChange>(32), 0});
  EXPECT_FALSE(machine->m_bladeAngleVariable.Get());
  Publish(ConfigurationChange{static_cast<EConfigurationChange>(33), 0});
  EXPECT_TRUE(machine->m_bladeAngleVariable.Get());
  EXPECT_TRUE(machine->m_bBladeRotationKnown);  // flags stay as built
  EXPECT_FALSE(IsBladeRotationKnown());          // the query reads the settings now

  // A replaced object no longer follows change 33; its successor does.
  RecreateMachine();
  // The setting is flipped only after the rebuild, so the new value has to reach the successor
  // through the message.
  registry.Set(ESection::eDimensions, Dimensions::VariableBladeAngle, false);
  Publish(ConfigurationChange{static_cast<EConfigurationChange>(33), 0});
  EXPECT_TRUE(machine->m_bladeAngleVariable.Get());
  EXPECT_FALSE(GetMachine()->m_bladeAngleVariable.Get());
}

TEST(MachineObject, ReadersKeepTheObjectTheyHoldAcrossARebuild) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  std::shared_ptr<const CMachine> old = GetMachine();
  registry.SetMachineType(24);
  RecreateMachine();
  EXPECT_NE(GetMachine(), old);
  EXPECT_EQ(old->m_nMachineType, 23);
  EXPECT_TRUE(old->m_bIsDozerFamily);
  EXPECT_TRUE(GetMachine()->m_bIsGrader);

  // Once its last reader lets go the old object is gone and no longer subscribed.
  std::weak_ptr<const CMachine> gone = old;
  // This was the last strong reference. Had the module or the message bus kept another one, the
  // weak pointer would not expire here.
  old.reset();
  EXPECT_TRUE(gone.expired());
  Publish(ConfigurationChange{static_cast<EConfigurationChange>(33), 0});
  DeleteMachine();
  EXPECT_FALSE(GetMachine());
}

TEST(MachineObject, RebuildsWhileOtherThreadsRead) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  std::atomic<bool> stop{false};
  std::atomic<int> inconsistent{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      // One shared pointer serves for both flags, so they are compared within a single object even
      // when a rebuild happens in between. Publishing change 33 from here makes message delivery
      // overlap with objects being replaced.
      while (!stop) {
        auto machine = GetMachine();
        // Mast sensor type 1 makes both flags true, 4 both false: a torn object would differ.
        if (!machine || machine->m_bIsDualGNSS != machine->m_bIs3DSystem) ++inconsistent;
        Publish(ConfigurationChange{static_cast<EConfigurationChange>(33), 0});
      }
    });
  for (int i = 0; i < 40; ++i) {
    // Even passes write 1 and odd passes 4, so successive objects have opposite flag values.
    registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, i % 2 ? 4 : 1);
    RecreateMachine();
  }
  // The readers loop until this is set, so it must come before the joins. The joins in turn must
  // come before the count is checked and before the locals captured by reference go away.
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(inconsistent, 0);
}
}  // namespace
