// The sensor combination list: which combinations it holds, stepping over the switched-off ones
// and wrapping, and the stored value of the switched-off set.

#include "Kelvor/runscreen/SensorComboList.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Triple = std::tuple<int, int, int>;

// A 2D machine offering exactly the given combinations; the current one first unless given.
SSensorComboMachine Machine(std::vector<Triple> offered, Triple current, bool twoD = true, bool excavator = false) {
  SSensorComboMachine machine;
  machine.m_b2DSystem = twoD;
  machine.m_bExcavator = excavator;
  std::tie(machine.m_nMethod, machine.m_nLeft, machine.m_nRight) = current;
  // The combinations are captured by value, because the function outlives this call inside the
  // returned record.
  machine.m_offered = [offered](int m, int l, int r) {
    for (const Triple& t : offered)
      if (t == Triple{m, l, r}) return true;
    return false;
  };
  machine.m_name = [](int method) { return 5000u + static_cast<unsigned>(method); };
  return machine;
}

// Low byte first, written independently of EncodeValue so that the stored format is checked
// against a second source: 0x090303 becomes 03 03 09 00.
std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
  return bytes;
}

// Turns a failed step into {-1, -1, -1}. GetNext may have written the outputs before failing, so
// they are not passed on.
Triple Next(const CSensorComboList& list, Triple from) {
  Triple next{-1, -1, -1};
  if (!list.GetNext(std::get<0>(from), std::get<1>(from), std::get<2>(from), &std::get<0>(next), &std::get<1>(next),
                    &std::get<2>(next)))
    return {-1, -1, -1};
  return next;
}

// Each test that builds a list gives Load its two values directly, which overrides the switch the
// constructor took from the registry; Save is not called, so nothing is stored.
class SensorComboListTest : public ::testing::Test {
 protected:
  // The set is static and would carry its switched-off keys into the next test.
  void TearDown() override { CSensorComboList::SwitchedOff().clear(); }
};

// Method, left, right; as keys 0x080103, 0x090303 and 0x0B0004.
const Triple kA{8, 3, 1}, kB{9, 3, 3}, kC{11, 4, 0};

TEST_F(SensorComboListTest, NextSkipsSwitchedOffCombinationsAndWraps) {
  // The offered order C, A, B has no effect: Rebuild counts up through the methods, so the entries
  // are A, B, C.
  CSensorComboList list([] { return Machine({kC, kA, kB}, kA); });
  list.Load(true, Words({CSensorComboList::kMagic, 0x090303}));  // B switched off
  ASSERT_EQ(list.GetEntries().size(), 3u);
  EXPECT_EQ(list.GetEntries()[0].m_nMethod, 8) << "built in method order";
  EXPECT_EQ(list.GetEntries()[0].m_nName, 5008u);
  EXPECT_FALSE(list.GetEntries()[1].m_bAllowed);
  EXPECT_EQ(Next(list, kA), kC);
  EXPECT_EQ(Next(list, kC), kA) << "wraps to the first";
  EXPECT_EQ(Next(list, {7, 0, 1}), (Triple{-1, -1, -1})) << "a combination not in the list";

  // The value still names B, but with the switch off Load does not decode it.
  list.Load(false, Words({CSensorComboList::kMagic, 0x090303}));
  EXPECT_EQ(Next(list, kC), kA);
  EXPECT_EQ(Next(list, kA), kB) << "nothing is switched off while the list is not enabled";
  int m = 0, l = 0, r = 0;
  ASSERT_TRUE(list.GetFirst(&m, &l, &r));
  EXPECT_EQ((Triple{m, l, r}), kA);
}

TEST_F(SensorComboListTest, TheCurrentCombinationIsAlwaysListed) {
  // C is in use but not offered, so it is appended behind A.
  CSensorComboList list([] { return Machine({kA}, kC); });
  list.Load(true, {});
  ASSERT_EQ(list.GetEntries().size(), 2u);
  EXPECT_EQ(list.GetEntries()[1].m_nMethod, 11);
  CSensorComboList single([] { return Machine({}, kC); });
  single.Load(true, {});
  EXPECT_EQ(Next(single, kC), (Triple{-1, -1, -1})) << "one entry has no next";
  int m = 0, l = 0, r = 0;
  EXPECT_TRUE(single.GetFirst(&m, &l, &r)) << "the last entry itself, being allowed";
}

TEST_F(SensorComboListTest, ExcavatorsAnd3DSystemsHaveNoList) {
  // An excavator with a 2D system, then a machine without one: either condition alone empties the
  // list although A and B are offered.
  for (const auto& machine : {Machine({kA, kB}, kA, true, true), Machine({kA, kB}, kA, false, false)}) {
    CSensorComboList list([machine] { return machine; });
    list.Load(true, {});
    EXPECT_TRUE(list.GetEntries().empty());
    int m = 0, l = 0, r = 0;
    EXPECT_FALSE(list.GetFirst(&m, &l, &r));
  }
}

TEST_F(SensorComboListTest, TheStoredValueIsCheckedWholeAndItsInvalidKeysSkipped) {
  const uint32_t magic = CSensorComboList::kMagic;
  struct Case {
    const char* what;
    std::vector<uint8_t> value;
    std::vector<uint32_t> switchedOff;
  } cases[] = {
      {"the example", Words({magic, 0x00090303}), {0x090303}},
      {"the magic alone", Words({magic}), {}},
      {"odd length",
       [&] {
         auto v = Words({magic, 0x090303});
         v.push_back(0);
         return v;
       }(),
       {}},
      {"wrong magic", Words({0xAA02FEEE, 0x090303}), {}},
      {"method 9 with a source of none", Words({magic, 0x090300, 0x0B0004}), {0x0B0004}},
      {"source above 4, method above 19", Words({magic, 0x080503, 0x140000, 0x130404}), {0x130404}},
  };
  // A wrong length or magic discards the whole value, while a bad key drops out alone: 0x080503
  // has a right source of 5 and 0x140000 has method 20, but 0x130404 sits exactly on the upper
  // limits and stays.
  for (const Case& c : cases) {
    std::vector<uint32_t> keys;
    for (const auto& [key, off] : CSensorComboList::DecodeValue(c.value))
      if (off) keys.push_back(key);
    EXPECT_EQ(keys, c.switchedOff) << c.what;
  }
  // The map sorts by key whatever the order here; 0x080301 is marked false and is not written.
  std::map<uint32_t, bool> set{{0x0B0004, true}, {0x080301, false}, {0x090303, true}};
  EXPECT_EQ(CSensorComboList::EncodeValue(set), Words({magic, 0x090303, 0x0B0004})) << "ascending, on ones only";
}

TEST_F(SensorComboListTest, OnlyValidKeysAreSwitchedOffAndOnlyWhileEnabled) {
  CSensorComboList list([] { return Machine({kA, kB}, kA); });
  list.Load(false, {});
  list.SetAllowed(8, 3, 1, false);
  EXPECT_TRUE(CSensorComboList::SwitchedOff().empty()) << "not enabled";
  list.Load(true, {});
  // Method 9 with no left source, then a left source of 5 above the limit of 4: both keys are
  // refused.
  list.SetAllowed(9, 0, 3, false);
  list.SetAllowed(8, 5, 1, false);
  EXPECT_TRUE(CSensorComboList::SwitchedOff().empty()) << "invalid keys";
  list.SetAllowed(8, 3, 1, false);
  EXPECT_FALSE(list.IsAllowed(8, 3, 1));
  EXPECT_TRUE(list.GetEntries()[0].m_bAllowed) << "entries already built keep their state";
  // SetAllowed changed the set alone; the rebuild copies it into the entries.
  list.Rebuild();
  EXPECT_FALSE(list.GetEntries()[0].m_bAllowed);
}

TEST_F(SensorComboListTest, OffControlBoxType1BothSonicTracersCountAsDetected) {
  // Device codes 27 and 28 are the left and right sonic tracers.
  const CDeviceSet leftOnly{CDeviceEntry(27, 26, 1, 95), CDeviceEntry(32, 8, 2, 95)};
  const struct {
    int controlBox;
    bool left, right;
  } cases[] = {{1, true, false}, {2, true, true}, {3, true, true}};
  for (const auto& c : cases) {
    // The set is passed by value, so each case starts again with the left tracer and code 32.
    const CDeviceSet devices = GetSensorComboDevices(leftOnly, c.controlBox == 1);
    EXPECT_EQ(devices.Contains(27), c.left) << c.controlBox;
    EXPECT_EQ(devices.Contains(28), c.right) << c.controlBox;
    EXPECT_TRUE(devices.Contains(32)) << c.controlBox;
    // Counts the entries, since Contains would answer the same for one as for two.
    size_t lefts = 0;
    for (const CDeviceEntry& entry : devices) lefts += entry.m_nDeviceCode == 27;
    EXPECT_EQ(lefts, 1u) << "a detected tracer is not added twice";
  }
}

}  // namespace
