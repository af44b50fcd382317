// The devices of every system type, and the mast and valve entries of the machine device list,
// written out as tables of (device code, model code, unique-id kind).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;
using Entry = std::tuple<int, int, int>;  // device code, model code, unique-id kind

// Leaves the identity out, since it is generated anew on each build, and sorts so that comparisons
// do not depend on the order within the set.
std::vector<Entry> Entries(const CDeviceSet& set) {
  std::vector<Entry> out;
  for (const CDeviceEntry& e : set) out.emplace_back(e.m_nDeviceCode, e.m_nModelCode, e.m_nUniqueIdKind);
  std::sort(out.begin(), out.end());
  return out;
}

// Takes its argument by value so that expected lists can be written in any order and sorted here
// to match Entries.
std::vector<Entry> Sorted(std::vector<Entry> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The expected rows are spelled out a second time instead of being derived from the table under
// test. The flag e stands for machine type 25, which changes the codes of system types 0, 1, 2, 5,
// 6 and of 27 to 30.
TEST(SystemTypeDeviceTable, EveryType) {
  auto rows = [](int t, bool e) -> std::vector<Entry> {
    switch (t) {
      case 0:
      case 27:
      case 28: return {{e ? 20 : 16, 2, 1}, {e ? 21 : 18, 2, 2}};
      case 1:
      case 29: return {{e ? 20 : 16, 2, 1}};
      case 2:
      case 30: return {{e ? 21 : 18, 2, 1}};
      case 3:
      case 31: return {{17, 2, 1}};
      case 4: return {{19, 2, 1}};
      case 5: return {{e ? 25 : 22, 42, 4}};
      case 6: return {{e ? 26 : 24, 42, 4}};
      case 7: return {{23, 42, 4}};
      case 8:
      case 9:
      case 10: return {{53, 37, 53}};
      case 11: return {{32, 7, 51}, {34, 7, 52}};
      case 12:
      case 41: return {{32, 7, 51}};
      case 13:
      case 42:
      case 43: return {{34, 7, 52}};
      case 14:
      case 44: return {{33, 7, 51}};
      case 22: return {{27, 27, 78}, {28, 27, 79}};
      case 23:
      case 38:
      case 39: return {{27, 27, 78}};
      case 24:
      case 37: return {{28, 27, 79}};
      case 33: return {{32, 7, 51}, {28, 27, 79}};
      case 34: return {{34, 7, 52}, {27, 27, 78}};
      case 35: return {{33, 7, 52}, {27, 27, 78}};
      case 36: return {{33, 7, 51}, {28, 27, 79}};
      case 40: return {{28, 27, 78}};
      default: return {};
    }
  };
  for (int machineType : {23, 25}) {
    // The range deliberately runs over the gaps, such as 15 to 21 and 45 to 47, where the expected
    // list is empty.
    for (int systemType = 0; systemType <= 47; ++systemType) {
      SCOPED_TRACE(testing::Message() << "machine " << machineType << " system " << systemType);
      CDeviceSet set;
      set.insert(CDeviceEntry(99, 1, 1, 1));  // cleared first
      BuildSystemTypeDevices(set, machineType, systemType);
      EXPECT_EQ(Entries(set), Sorted(rows(systemType, machineType == 25)));
      std::set<int> identities;
      for (const CDeviceEntry& e : set) {
        EXPECT_GE(e.m_nIdentity, 0);
        identities.insert(e.m_nIdentity);
      }
      // A std::set drops repeated values, so equal sizes mean that no two entries share an
      // identity.
      EXPECT_EQ(identities.size(), set.size()) << "each entry has a new identity";
    }
  }
}

// The mast entries of the device list for one mounting location and the two mast types.
std::vector<Entry> MastEntries(int mount, int left, int right) {
  std::vector<Entry> out;
  auto side = [&](int type, const Entry& uw, const Entry& fixed, const Entry& qj, const Entry& manual) {
    if (type == 1) out.push_back(uw);
    if (type == 2) out.push_back(fixed);
    // A receiver mast yields two entries, the receiver and the fixed mast of the same side.
    if (type == 3) out.push_back(qj), out.push_back(fixed);
    if (type == 4) out.push_back(manual);
  };
  // Testing for 5 and above is enough here because the callers stop at mounting 7.
  const bool leftSide = mount == 1 || mount >= 5, rightSide = mount == 2 || mount >= 5;
  if (mount == 4) out.push_back({61, 47, 95});
  if (leftSide) side(left, {39, 10, 49}, {45, 47, 95}, {35, 9, 48}, {42, 46, 95});
  // The centre mast follows the left mast type; the right type plays no part at mounting 3.
  if (mount == 3) side(left, {40, 10, 49}, {46, 47, 95}, {36, 9, 48}, {43, 46, 95});
  if (rightSide) side(right, {41, 10, 50}, {47, 47, 95}, {37, 9, 48}, {44, 46, 95});
  return Sorted(out);
}

// Tries 8 mountings, 5 left types and 3 right types, 120 combinations, against MastEntries. The
// blade and slope sensors and the radio are switched off first to keep the list short.
TEST(MachineDeviceListTable, MastsByLocationAndType) {
  CMachineTestRegistry registry(26);  // a scraper: no valve or blade entries of its own
  registry.Set(ESection::eMachineApplication, MachineApplication::HasMainFallSensor, false);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeCrossSlopeSensor, false);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor, false);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeOnGroundSensor, false);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeRotationSensor, false);
  registry.SetByte(ESection::eRadio, Radio::Radio, 0);
  for (int mount = 0; mount <= 7; ++mount) {
    for (int left = 0; left <= 4; ++left) {
      for (int right : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "mount " << mount << " left " << left << " right " << right);
        registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, mount);
        registry.SetByte(ESection::eDimensions, Dimensions::LeftMastType, left);
        registry.SetByte(ESection::eDimensions, Dimensions::RightMastType, right);
        CDeviceSet set;
        // The builder reads the settings afresh on each call, so changing them in the loop is
        // enough and the machine need not be recreated.
        BuildMachineDeviceList(set);
        // Keeps codes 35 to 47 and the cab mast 61, since the list also holds entries that have
        // nothing to do with masts, such as code 60.
        std::vector<Entry> masts;
        for (const Entry& e : Entries(set))
          if ((std::get<0>(e) >= 35 && std::get<0>(e) <= 47) || std::get<0>(e) == 61) masts.push_back(e);
        EXPECT_EQ(masts, MastEntries(mount, left, right));
        std::set<int> identities;
        for (const CDeviceEntry& e : set)
          if (e.m_nDeviceCode >= 35 && e.m_nDeviceCode <= 47) identities.insert(e.m_nIdentity);
        // The cab mast is subtracted because its code 61 lies outside the range whose identities
        // were gathered. Example: mounting 5 with left 3 and right 1 gives codes 35, 45 and 41
        // with three identities.
        EXPECT_EQ(identities.size(), masts.size() - std::count(masts.begin(), masts.end(), Entry{61, 47, 95}))
            << "one identity per side, and a fixed mast beside a receiver mast has its own";
      }
    }
  }
}

// Checks each main module kind with no auxiliary module, with kind 2 and with its own kind, which
// covers missing, mostly different and equal modules.
TEST(MachineDeviceListTable, ValveEntriesByModuleKind) {
  // Left and right valves on a grader (codes 50 and 51), auxiliary valve 52.
  const struct {
    // Indexed by module kind; row 0 is a filler so that kind 1 lands on index 1.
    int model, mainKind, auxKind;
  } kinds[10] = {{0, 0, 0},    {17, 15, 16}, {19, 21, 22}, {20, 23, 23}, {22, 24, 24},
                 {17, 15, 16}, {25, 66, 66}, {18, 17, 18}, {23, 25, 25}, {24, 71, 71}};
  CMachineTestRegistry registry(24);
  // 7 sets all three bits (4 left, 2 auxiliary, 1 right), so a missing valve entry can only be due
  // to the module kind.
  registry.SetByte(ESection::eControls, Controls::ControlledValves, 7);
  for (int v = 1; v <= 9; ++v) {
    for (int a : {0, 2, v}) {
      SCOPED_TRACE(testing::Message() << "module " << v << " aux " << a);
      registry.SetByte(ESection::eControls, Controls::ValveModule, v);
      registry.SetByte(ESection::eControls, Controls::AuxValveModule, a);
      CDeviceSet set;
      BuildMachineDeviceList(set);
      const CDeviceEntry& left = set.Find(50);
      const CDeviceEntry& right = set.Find(51);
      EXPECT_EQ(std::make_tuple(left.m_nModelCode, left.m_nUniqueIdKind),
                std::make_tuple(kinds[v].model, kinds[v].mainKind));
      EXPECT_EQ(std::make_tuple(right.m_nModelCode, right.m_nUniqueIdKind),
                std::make_tuple(kinds[v].model, kinds[v].mainKind));
      // Left and right valves hang on the same main module and must therefore carry one identity.
      EXPECT_EQ(left.m_nIdentity, right.m_nIdentity);
      // Kind 0 has no row in the module table, so there is no auxiliary entry although its bit is
      // set.
      if (a == 0) {
        EXPECT_FALSE(set.Contains(52));
        continue;
      }
      const CDeviceEntry& aux = set.Find(52);
      EXPECT_EQ(std::make_tuple(aux.m_nModelCode, aux.m_nUniqueIdKind),
                std::make_tuple(kinds[a].model, kinds[a].auxKind));
      // Equal kinds alone are not enough: 3 with 3 shares the identity, while 6 with 6 must give
      // two although the unique-id kinds match.
      const bool shared = v == a && (v == 3 || v == 4 || v == 8 || v == 9);
      EXPECT_EQ(aux.m_nIdentity == left.m_nIdentity, shared);
    }
  }
}

}  // namespace
