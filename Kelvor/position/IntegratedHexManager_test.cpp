#include "Kelvor/position/IntegratedHexManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedN9W3Handler.h"
#include "settings/KeySet.h"
#include "settings/schema/CommonSections.h"

namespace {

using Bytes = CN9W3Bytes;
constexpr double kNone = 1e308;
const double kPi = 4.0 * std::atan(1.0);
const std::string kHex = "Machine.Dimensions.Hex.";
const std::string kBuckets = "Machine.Dimensions.Hex.Buckets.";

Bytes W(int raw) { return {static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)}; }
Bytes B(int value) { return {static_cast<uint8_t>(value)}; }
Bytes T(const std::string& text) { return Bytes(text.begin(), text.end()); }
uint16_t Slot(uint16_t base, int slot) { return static_cast<uint16_t>(base + 32 * (slot - 1)); }

// One parameter read as the controller sends it: (id, bytes) in the order given.
struct CRead {
  std::vector<std::pair<uint16_t, Bytes>> m_values;

  CRead& Put(uint16_t id, Bytes value) {
    Remove(id);
    m_values.emplace_back(id, std::move(value));
    return *this;
  }
  CRead& Add(uint16_t id, Bytes value) {
    m_values.emplace_back(id, std::move(value));
    return *this;
  }
  CRead& Remove(uint16_t id) {
    std::erase_if(m_values, [id](const auto& v) { return v.first == id; });
    return *this;
  }
  // A rigid bucket (style 2) in a slot: in use, its name and its four lengths.
  CRead& Bucket(int slot, const std::string& name, int gh = 300, int gj = 1200) {
    Put(Slot(384, slot), B(1)).Put(Slot(385, slot), T(name));
    Put(Slot(387, slot), W(gh)).Put(Slot(388, slot), W(32050)).Put(Slot(389, slot), W(gj)).Put(Slot(390, slot), W(900));
    return Put(Slot(395, slot), B(2));
  }
};

// Every parameter a read must carry: the twenty dimensions, no observations, the body sensor,
// no bucket in use. Kind-0 lengths are 2 m and a bit, kind-1 offsets a tenth of a metre and a bit.
CRead CompleteRead() {
  CRead r;
  r.Put(16, B(1)).Put(18, B(0)).Put(19, B(0)).Put(20, B(0));
  for (uint16_t id : {32, 33, 34, 35, 37, 38, 39, 40, 45, 46, 56, 58, 59, 60, 61}) r.Put(id, W(2000 + id));
  for (uint16_t id : {41, 42, 43, 44, 57}) r.Put(id, W(32100 + id));
  r.Put(95, B(0)).Put(175, B(0)).Put(255, B(0));
  r.Put(320, B(1)).Put(321, W(32100)).Put(322, W(31950));
  return r.Put(352, B(0));
}

class IntegratedHexManagerTest : public ::testing::Test {
 protected:
  IntegratedHexManagerTest() {
    // Declared by the vertical guidance settings, which the program makes before its calculator.
    store::CKeyID<int> catcher;
    catcher.Initialise(store::GetAppSettings(), "Display.VGSettings.Hex.LaserCatcherEnabled",
                       store::MakeKeyAttributes(1, kNone, kNone, kNone, kNone));
    m_manager = std::make_unique<CIntegratedHexManager>(&m_handler);
  }

  // Sends the read, last value first (the manager puts them in id order), and ends it.
  bool Feed(const CRead& read, int state = CDeviceHandlerConnectionInfo::eConfiguring) {
    for (auto it = read.m_values.rbegin(); it != read.m_values.rend(); ++it)
      m_handler.ReceiveParameter(it->first, it->second);
    return m_handler.m_onConfigurationComplete(true, static_cast<ESensorConfigurationStatus>(state));
  }
  // What the program commits in one revision, then forwarded to the manager as the calculator does.
  LONG Commit(const std::function<void(store::CChangeSet&)>& writes) {
    m_handler.ClearWrites();
    store::CChangeSet changes;
    writes(changes);
    changes.Commit();
    const LONG revision = store::GetAppSettings().GetRevision();
    m_manager->OnRevision(revision);
    return revision;
  }
  static void SetDouble(store::CChangeSet& changes, const std::string& name, double value) {
    store::CKeyID<double> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), name)) << name;
    key.SetValue(value, &changes);
  }
  // The writes sent since the last Commit: (id, two-byte value) for the inline ones.
  std::vector<std::pair<int, int>> Sent() const {
    std::vector<std::pair<int, int>> sent;
    for (const auto& w : m_handler.GetWrites())
      if (w.m_nType < 7) sent.emplace_back(w.m_wId, w.m_value[0] | w.m_value[1] << 8);
    return sent;
  }
  static double Hex(const std::string& name) { return ReadStoreDouble(kHex + name); }

  CMachineTestRegistry m_registry{25};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  CScriptedN9W3Handler m_handler{m_bench.m_controlBox};
  CExcavatorMessageSink m_sink;
  std::unique_ptr<CIntegratedHexManager> m_manager;
};

using Sends = std::vector<std::pair<int, int>>;

TEST(N9W3Parameters, SplitParameterIdNumbersTheBlocks) {
  struct Case {
    uint16_t id, base;
    int number;
  } cases[] = {
      {384, 384, 1}, {415, 415, 1}, {416, 384, 2}, {417, 385, 2}, {704, 384, 11}, {705, 705, 0},  // bucket slots
      {96, 96, 1},   {104, 96, 2},  {136, 96, 6},  {137, 137, 0}, {97, 97, 1},    {131, 99, 5},   // boom
      {176, 176, 1}, {185, 177, 2}, {216, 176, 6}, {256, 256, 1}, {266, 258, 2},  {296, 256, 6},  // stick, bucket
      {95, 95, 0},   {16, 16, 0},   {352, 352, 0}, {383, 383, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(SplitParameterId(c.id), std::make_pair(c.base, c.number));
  }
}

TEST(N9W3Parameters, EncodingsStayInsideTheirWireRanges) {
  struct Case {
    int kind;
    double value;
    std::optional<Bytes> bytes;
  } cases[] = {
      {0, 1.5, W(1500)},        {0, 64.0, W(64000)},      {0, 0.0004, W(0)},
      {0, -0.5, std::nullopt},  // would have gone out clamped as 64000
      {0, 70.0, std::nullopt},  // would have wrapped to 4464
      {1, -1.0, W(31000)},      {1, 32.0, W(64000)},      {1, -32.0, W(0)},
      {1, 32.5, std::nullopt},  // clamped as 64000
      {1, 40.0, std::nullopt},  // wrapped to 6464
      {2, -1.25, W(19500)},     {3, kPi / 2, W(41000)},   {3, -kPi, W(14000)},
      {1, -0.0005, W(32000)},   {3, 0.1, W(32572)},        // truncated toward zero, not rounded or floored
      {0, kNone, std::nullopt}, {1, kNone, std::nullopt},  // absent: once the code for zero
      {1, 1e12, std::nullopt},  {6, 1.0, std::nullopt},   {4, 3, B(3)},
      {8, 255, B(255)},         {5, 256, std::nullopt},   {8, -1, std::nullopt},
      {7, 65535, W(65535)},     {7, 65536, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
    EXPECT_EQ(EncodeN9W3Double(c.kind, c.value), c.bytes);
  }
  EXPECT_EQ(EncodeN9W3Integer(4, store::kNullInt), std::nullopt);
  EXPECT_EQ(EncodeN9W3Integer(7, 513), W(513));
}

TEST(N9W3Parameters, DecodingsAndShortValues) {
  EXPECT_DOUBLE_EQ(DecodeN9W3Double(0, W(5000)), 5.0);
  EXPECT_DOUBLE_EQ(DecodeN9W3Double(1, W(31000)), -1.0);
  EXPECT_DOUBLE_EQ(DecodeN9W3Double(2, W(19500)), -1.25);
  EXPECT_DOUBLE_EQ(DecodeN9W3Double(3, W(41000)), kPi / 2);
  EXPECT_DOUBLE_EQ(DecodeN9W3Double(7, W(65535)), 65535);
  EXPECT_EQ(DecodeN9W3Double(0, B(5)), kNone);
  EXPECT_EQ(DecodeN9W3Double(6, W(1)), kNone);
  EXPECT_EQ(DecodeN9W3Integer(5, {7, 9}), 7);  // the low byte only
  EXPECT_EQ(DecodeN9W3Integer(8, {}), -1);
  EXPECT_EQ(DecodeN9W3Integer(7, B(1)), -1);
  EXPECT_EQ(DecodeN9W3Text({'A', 0, 'b'}), std::string("A\0b", 3));  // every byte kept
}

TEST(N9W3Parameters, BucketNamesThatMayBecomeKeyComponents) {
  for (const char* good :
       {"Alpha", "Ditch 600", "Grab-2 (wide)", "\xC3\xA9t\xC3\xA9", "12345678901234567890123456789012"})
    EXPECT_TRUE(IsAcceptableBucketName(good)) << good;
  for (const char* bad : {"", "a.b", "..", "a/b", "a\\b", "a*", "a?", "tab\there", "del\x7F", "\xC2\x85", "\xFF",
                          "\xC3", "123456789012345678901234567890123"})
    EXPECT_FALSE(IsAcceptableBucketName(bad)) << bad;
  EXPECT_FALSE(IsAcceptableBucketName(std::string("nul\0", 4)));
}

TEST_F(IntegratedHexManagerTest, RegistersTwoHundredAndFiftyOneParametersWithTheirTypes) {
  const auto& registered = m_handler.GetRegisteredParameters();
  EXPECT_EQ(registered.size(), 251u);
  struct Case {
    uint16_t id;
    int type;
  } cases[] = {
      {16, 1},  {32, 3},  {41, 3},  {64, 1},  {95, 1},  {96, 3},  {98, 3},  {104, 3}, {131, 3}, {258, 3},
      {290, 3}, {320, 1}, {321, 3}, {340, 1}, {352, 1}, {384, 1}, {385, 7}, {395, 1}, {400, 1},  // slot 1
      {416, 1}, {417, 7}, {418, 1}, {427, 1}, {432, 3}, {673, 7}, {688, 3},                      // slots 2, 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(registered.count(c.id));
    EXPECT_EQ(registered.at(c.id), c.type);
  }
  for (uint16_t id : {36, 47, 82, 136, 139, 391, 402, 705}) EXPECT_FALSE(registered.count(id)) << id;
}

TEST_F(IntegratedHexManagerTest, ACompleteReadIsAppliedInOneRevision) {
  // The store outlives the test: a boom length another test left equal to the read's would not
  // count as changed.
  WriteStoreDouble(kHex + "BoomLength_AB", 1.0);
  const LONG before = store::GetAppSettings().GetRevision();
  ASSERT_TRUE(Feed(CompleteRead().Put(16, B(3)).Put(19, B(4)).Put(320, B(2))));
  const LONG revision = store::GetAppSettings().GetRevision();
  EXPECT_EQ(m_manager->GetOwnRevision(), revision);
  EXPECT_GT(revision, before);
  EXPECT_DOUBLE_EQ(Hex("BoomLength_AB"), 2.032);
  EXPECT_DOUBLE_EQ(Hex("BucketRamCalibration_CE"), 2.061);
  EXPECT_DOUBLE_EQ(Hex("LaserCatcherLength_BL"), 0.141);
  EXPECT_DOUBLE_EQ(Hex("HG_Extension_ForCalibrationBucket"), 0.157);
  EXPECT_EQ(ReadStoreInt(kHex + "CabRotationEnabled"), 1);  // any non-zero value
  EXPECT_EQ(ReadStoreInt(kHex + "BodySensorOrientation"), 2);
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.KV635.KV635PitchCalibrationAngle"), 100 * kPi / 18000);
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.KV635.KV635RollCalibrationAngle"), -50 * kPi / 18000);
  // Bucket focus 3 is the program's 1, written at once; then the dimensions changed (32).
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 1);
  EXPECT_EQ(m_sink.ChangesBesidesGuidanceSettings(), (std::vector<CExcavatorMessageSink::Simple>{{0, 0}, {32, 0}}));
  EXPECT_EQ(ReadStoreInt("Display.VGSettings.Hex.LaserCatcherEnabled"), 0);
  for (const auto& line : m_registry.Log().Matching("no settings key")) ADD_FAILURE() << line;
  EXPECT_EQ(m_registry.Log().Count("N9W3: settings changed by the controller's parameters: "), 1u);
  EXPECT_TRUE(m_registry.Log().Contains("Machine.Dimensions.Hex.BoomLength_AB, "));

  // The same read again changes nothing, so it is not logged as a change.
  m_registry.Log().Clear();
  ASSERT_TRUE(Feed(CompleteRead().Put(16, B(3)).Put(19, B(4)).Put(320, B(2))));
  EXPECT_FALSE(m_registry.Log().Contains("settings changed"));
}

TEST_F(IntegratedHexManagerTest, EachCompletenessRuleRefusesTheRead) {
  using Change = std::function<void(CRead&)>;
  struct Case {
    const char* what;
    Change change;
  } cases[] = {
      {"a dimension missing", [](CRead& r) { r.Remove(45); }},
      {"one dimension too many", [](CRead& r) { r.Add(45, W(1000)); }},
      {"no boom observation count", [](CRead& r) { r.Remove(95); }},
      {"parameter 96 between the count and the first observation",
       [](CRead& r) { r.Put(95, B(1)).Put(96, W(32000)).Put(97, W(32000)).Put(98, W(32000)).Put(99, W(32000)); }},
      {"a stick observation announced but not sent", [](CRead& r) { r.Put(175, B(1)).Put(177, W(32000)); }},
      {"no bucket observation count", [](CRead& r) { r.Remove(255); }},
      {"the body sensor without its roll angle", [](CRead& r) { r.Remove(322); }},
      {"shared tilt flagged but absent", [](CRead& r) { r.Put(20, B(1)); }},
      {"no current bucket", [](CRead& r) { r.Remove(352); }},
      {"a rigid bucket short of a value", [](CRead& r) { r.Bucket(1, "Alpha").Remove(390); }},
      {"a tilting bucket with only five values", [](CRead& r) { r.Bucket(1, "Alpha").Put(395, B(1)); }},
      {"values of a slot that has no name", [](CRead& r) { r.Bucket(2, "Beta").Remove(Slot(385, 2)); }},
      {"the bucket in use past the last named slot", [](CRead& r) { r.Bucket(1, "Alpha").Put(352, B(2)); }},
  };
  ASSERT_TRUE(Feed(CompleteRead()));  // the baseline is complete
  const LONG revision = store::GetAppSettings().GetRevision();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_registry.Log().Clear();
    CRead read = CompleteRead().Put(32, W(7000));
    c.change(read);
    EXPECT_FALSE(Feed(read));
    EXPECT_EQ(m_registry.Log().Count("Failed to get all required parameters from N9W3"), 1u);
    // Refused while configured as well: a partial read never reaches the settings.
    EXPECT_FALSE(Feed(read, CDeviceHandlerConnectionInfo::eConnected));
    EXPECT_EQ(store::GetAppSettings().GetRevision(), revision);
    EXPECT_DOUBLE_EQ(Hex("BoomLength_AB"), 2.032);
  }
  // A timed-out read: nothing written, nothing logged, and nothing left over for the next read.
  m_registry.Log().Clear();
  m_handler.ReceiveParameter(45, W(1));
  EXPECT_FALSE(m_handler.m_onConfigurationComplete(false, CDeviceHandlerConnectionInfo::eConfiguring));
  EXPECT_FALSE(m_registry.Log().Contains("N9W3"));
  EXPECT_TRUE(Feed(CompleteRead()));
}

TEST_F(IntegratedHexManagerTest, TheCountRuleTakesADuplicateForAMissingDimension) {
  CRead read = CompleteRead().Remove(33).Add(34, W(2034));
  EXPECT_TRUE(Feed(read));
}

TEST_F(IntegratedHexManagerTest, OverridesWinOverThePlainValuesOnlyWhenFlagged) {
  struct Case {
    uint16_t flag, value, key;
    const char* name;
    int plain, override_;
  } cases[] = {
      {64, 65, 32, "BoomLength_AB", 2032, 3500},
      {66, 65, 32, "BoomLength_AB", 2032, 3600},  // 66 sets the same flag as 64
      {75, 76, 43, "BoomPivotReachOffset", 32143, 32700},
      {75, 77, 44, "BoomPivotLateralOffset", 32144, 31800},
      {78, 79, 39, "LinkLength_FH", 2039, 450},
      {80, 81, 38, "ControlLength2_DF", 2038, 550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int kind = c.key >= 41 ? 1 : 0;
    const double plain = DecodeN9W3Double(kind, W(c.plain));
    ASSERT_TRUE(Feed(CompleteRead().Put(c.flag, B(0)).Put(c.value, W(c.override_))));
    EXPECT_DOUBLE_EQ(Hex(c.name), plain);
    ASSERT_TRUE(Feed(CompleteRead().Put(c.flag, B(1)).Put(c.value, W(c.override_))));
    EXPECT_DOUBLE_EQ(Hex(c.name), DecodeN9W3Double(kind, W(c.override_)));
  }
  // Flag 66 decides when both are present (it comes later in id order).
  ASSERT_TRUE(Feed(CompleteRead().Put(64, B(1)).Put(66, B(0)).Put(65, W(3500))));
  EXPECT_DOUBLE_EQ(Hex("BoomLength_AB"), 2.032);
}

TEST_F(IntegratedHexManagerTest, AValueOutsideItsKeysRangeKeepsTheStoredValue) {
  ASSERT_TRUE(Feed(CompleteRead()));
  m_registry.Log().Clear();
  ASSERT_TRUE(Feed(CompleteRead().Put(32, W(0)).Put(35, W(3000))));  // 0 m is below the key's minimum
  EXPECT_DOUBLE_EQ(Hex("BoomLength_AB"), 2.032);
  EXPECT_DOUBLE_EQ(Hex("StickLength_BG"), 3.0);
  EXPECT_TRUE(
      m_registry.Log().Contains("N9W3: Machine.Dimensions.Hex.BoomLength_AB = 0 from the controller is outside"));
}

TEST_F(IntegratedHexManagerTest, ObservationListsAreReplacedOnlyByWholeLists) {
  CRead read = CompleteRead().Put(95, B(2)).Put(175, B(1)).Put(255, B(1));
  read.Put(97, W(32100)).Put(98, W(33500)).Put(99, W(31900)).Put(105, W(32200)).Put(106, W(34000)).Put(107, W(32000));
  read.Put(177, W(32300)).Put(178, W(32500)).Put(257, W(33000)).Put(258, W(1250));
  ASSERT_TRUE(Feed(read));
  const CArmModuleObservations boom = ReadArmModuleObservations(kHex + "N7W3BoomCalibration");
  ASSERT_EQ(boom.size(), 2u);
  EXPECT_DOUBLE_EQ(boom[0].m_dReading, 100 * kPi / 18000);
  EXPECT_DOUBLE_EQ(boom[0].m_dHeight, 1.5);
  EXPECT_DOUBLE_EQ(boom[1].m_dBodyPitch, 0);
  const CArmModuleObservations stick = ReadArmModuleObservations(kHex + "N7W3StickCalibration");
  ASSERT_EQ(stick.size(), 1u);
  EXPECT_DOUBLE_EQ(stick[0].m_dHeight, 0.5);
  const CArmModuleObservations bucket = ReadArmModuleObservations(kHex + "N7W3BucketCalibration");
  ASSERT_EQ(bucket.size(), 1u);
  EXPECT_DOUBLE_EQ(bucket[0].m_dReading, 0.1);
  EXPECT_DOUBLE_EQ(bucket[0].m_dHeight, 1.25);

  // An announced observation whose value is cut short keeps the stored boom list; the others
  // are replaced as read (an empty list included).
  CRead shortValue = CompleteRead().Put(95, B(1)).Put(97, W(32100)).Put(98, B(1)).Put(99, W(32000));
  ASSERT_TRUE(Feed(shortValue));
  EXPECT_EQ(ReadArmModuleObservations(kHex + "N7W3BoomCalibration").size(), 2u);
  EXPECT_TRUE(ReadArmModuleObservations(kHex + "N7W3StickCalibration").empty());
  EXPECT_TRUE(m_registry.Log().Contains("N7W3BoomCalibration incomplete"));
}

TEST_F(IntegratedHexManagerTest, RevisionsSendOnlyTheChangedKeysAndNothingOfTheManagersOwn) {
  ASSERT_TRUE(Feed(CompleteRead()));
  // Not configured: nothing goes to the controller.
  Commit([](store::CChangeSet& c) { SetDouble(c, kHex + "BoomLength_AB", 4.0); });
  EXPECT_TRUE(Sent().empty());

  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  m_handler.ClearWrites();
  m_manager->OnRevision(m_manager->GetOwnRevision());
  EXPECT_TRUE(Sent().empty());

  struct Case {
    const char* key;
    double value;
    Sends sends;
  } cases[] = {
      {"BoomLength_AB", 5.0, {{32, 5000}, {64, 0}}},
      {"StickLength_BG", 3.25, {{35, 3250}, {66, 0}}},
      {"LaserCatcherLength_LM", -0.5, {{42, 31500}, {66, 0}}},
      {"ControlLength2_DF", 0.4, {{38, 400}, {80, 0}}},
      {"LinkLength_FH", 0.3, {{39, 300}, {78, 0}}},
      {"BoomPivotLateralOffset", 1.0, {{44, 33000}, {75, 0}}},
      {"MachineWidth", 2.5, {{45, 2500}}},
      {"BoomLength_AB", 70.0, {}},   // beyond what the controller's two bytes hold: not sent
      {"BoomLength_AB", kNone, {}},  // no value: not sent as the code for zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Commit([&](store::CChangeSet& changes) { SetDouble(changes, kHex + c.key, c.value); });
    EXPECT_EQ(Sent(), c.sends);
  }
  EXPECT_EQ(m_registry.Log().Count("does not fit controller parameter 32 - not sent"), 2u);

  Commit([](store::CChangeSet& c) {
    SetDouble(c, kHex + "BoomLength_AB", 6.0);
    SetDouble(c, "Machine.KV635.KV635RollCalibrationAngle", kPi / 4);
  });
  EXPECT_EQ(Sent(), (Sends{{32, 6000}, {64, 0}, {322, 36500}}));
}

TEST_F(IntegratedHexManagerTest, ObservationListsGoOutWholeAndOnlyFiveValuesReachTheController) {
  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  Commit([](store::CChangeSet& c) {
    const store::CKeyAttributes open = store::MakeKeyAttributes(kNone, kNone, kNone, kNone, kNone);
    for (int n = 1; n <= 7; ++n) {
      const std::string record = kHex + "N7W3BoomCalibration." + std::to_string(n) + ".";
      for (const char* field : {"SensorReading", "HeightMeasurement", "BodyPitchReading"}) {
        store::CKeyID<double> key;
        key.Initialise(store::GetAppSettings(), record + field, open);
        key.SetValue(n / 100.0, &c);
      }
    }
  });
  const Sends sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], std::make_pair(95, 7));
  EXPECT_EQ(sent.size(), 1u + 5 * 3);
  EXPECT_EQ(sent[1], std::make_pair(97, 32000 + 57));  // 0.01 rad in hundredths of a degree
  EXPECT_EQ(sent[2], std::make_pair(98, 32010));
  EXPECT_EQ(sent.back().first, 99 + 8 * 4);
}

TEST_F(IntegratedHexManagerTest, BucketFocusGoesBothWays) {
  struct Case {
    int controller, program;
  } reads[] = {{1, 0}, {2, 2}, {3, 1}, {0, 0}, {9, 0}};
  for (const Case& c : reads) {
    SCOPED_TRACE(c.controller);
    WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 2, eLogNever);
    ASSERT_TRUE(Feed(CompleteRead().Put(16, B(c.controller))));
    EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), c.program);
  }
  // Not gated by the connection state; other changes send nothing.
  for (const Case& c : {Case{1, 0}, Case{3, 1}, Case{2, 2}}) {
    m_handler.ClearWrites();
    WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, c.program, eLogNever);
    m_manager->OnConfigurationChange(0);
    m_manager->OnConfigurationChange(32);
    EXPECT_EQ(Sent(), (Sends{{16, c.controller}})) << c.program;
  }
}

// ---- Buckets ----

class IntegratedHexBucketTest : public IntegratedHexManagerTest {
 protected:
  // The store is the program's one: buckets of earlier tests in this process go first.
  IntegratedHexBucketTest() { store::DeleteKeys(store::GetAppSettings(), CExcavatorBucket::kBucketsPath, nullptr); }
  static CExcavatorBucket Named(const std::string& name) {
    return CExcavatorBucket(std::string(CExcavatorBucket::kBucketsPath) + "." + name, name);
  }
  static bool Exists(const std::string& name) {
    const auto names = store::ListChildKeyNames(store::GetAppSettings(), CExcavatorBucket::kBucketsPath);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  static std::string CurrentBucket() { return ReadStoreText(kHex + "ExcavatorBucketName"); }
  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (const auto& w : m_handler.GetWrites())
      if (w.m_nType == 7)
        names.push_back(std::to_string(w.m_wId) + "=" + std::string(w.m_value.begin(), w.m_value.end()));
    return names;
  }
  // Alpha in slot 1 and Beta in slot 2, Beta in use.
  CRead AlphaBeta() { return CompleteRead().Bucket(1, "Alpha", 310).Bucket(2, "Beta", 320, 1400).Put(352, B(2)); }
};

TEST_F(IntegratedHexBucketTest, AReadPairsTheNamedSlotsAndSetsTheBucketInUse) {
  ASSERT_TRUE(Feed(AlphaBeta()));
  EXPECT_DOUBLE_EQ(Named("Alpha").LengthGH(), 0.31);
  EXPECT_DOUBLE_EQ(Named("Beta").LengthGH(), 0.32);
  EXPECT_DOUBLE_EQ(Named("Beta").LengthGJ(), 1.4);
  EXPECT_DOUBLE_EQ(Named("Beta").LengthGI(), 0.05);
  EXPECT_EQ(Named("Beta").TiltMechanismStyle(), 2);
  EXPECT_EQ(CurrentBucket(), "Beta");
  ASSERT_EQ(m_manager->GetBucketSlots().size(), 2u);
  EXPECT_EQ(m_manager->GetBucketSlots().at(2).GetName(), "Beta");

  // The read's own revision sends nothing back; a revision away from the buckets sends no bucket
  // parameters.
  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  m_manager->OnRevision(m_manager->GetOwnRevision());
  EXPECT_TRUE(m_handler.GetWrites().empty());
  Commit([](store::CChangeSet& c) { SetDouble(c, kHex + "MachineWidth", 3.0); });
  EXPECT_EQ(Sent(), (Sends{{45, 3000}}));

  // The bucket in use: 0 clears it.
  ASSERT_TRUE(Feed(AlphaBeta().Put(352, B(0))));
  EXPECT_EQ(CurrentBucket(), "");
}

TEST_F(IntegratedHexBucketTest, AnInUseReportWithoutTheNameKeepsTheBucketAndUnusedRetiresIt) {
  ASSERT_TRUE(Feed(AlphaBeta().Bucket(3, "Gamma").Put(352, B(3))));
  ASSERT_TRUE(Exists("Gamma"));

  // Slot 3 reported in use with no name or values: Gamma stays.
  ASSERT_TRUE(Feed(AlphaBeta().Put(Slot(384, 3), B(1))));
  EXPECT_TRUE(Exists("Gamma"));
  EXPECT_EQ(m_manager->GetBucketSlots().at(3).GetName(), "Gamma");

  // Slot 3 renamed on the controller: Gamma goes, Delta takes the slot with its values.
  ASSERT_TRUE(Feed(AlphaBeta().Bucket(3, "Delta", 330).Put(352, B(3))));
  EXPECT_FALSE(Exists("Gamma"));
  EXPECT_DOUBLE_EQ(Named("Delta").LengthGH(), 0.33);
  EXPECT_EQ(CurrentBucket(), "Delta");

  // Slot 3 unused: Delta goes through the read's revision, and is no longer the bucket in use.
  ASSERT_TRUE(Feed(AlphaBeta().Put(Slot(384, 3), B(0)).Put(352, B(1))));
  EXPECT_FALSE(Exists("Delta"));
  EXPECT_EQ(m_manager->GetBucketSlots().count(3), 0u);
  EXPECT_EQ(CurrentBucket(), "Alpha");
}

TEST_F(IntegratedHexBucketTest, ProgramSideChangesReachTheirSlots) {
  ASSERT_TRUE(Feed(AlphaBeta()));
  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);

  // A changed length goes to its slot's parameter; no shared values are taken from a rigid
  // bucket with a tilt axis adjustment.
  Commit([](store::CChangeSet& c) {
    Named("Beta").m_TiltAxisAngleAdjustment.SetValue(0.1, &c);
    Named("Beta").m_Width.SetValue(1.1, &c);
  });
  EXPECT_EQ(Sent(), (Sends{{Slot(390, 2), 1100}, {Slot(399, 2), 32000 + 572}, {20, 0}}));

  // Beta deleted: its slot is told unused and stays taken, so a new bucket gets slot 3.
  Commit([](store::CChangeSet& c) {
    store::CKeySet(store::GetAppSettings(), CExcavatorBucket::kBucketsPath, "Beta").DeleteAll(&c);
  });
  EXPECT_EQ(Sent(), (Sends{{Slot(384, 2), 0}, {20, 0}}));
  Commit([](store::CChangeSet& c) { Named("Gamma").m_Width.SetValue(0.7, &c); });
  EXPECT_EQ(SentNames(), (std::vector<std::string>{std::to_string(Slot(385, 3)) + "=Gamma"}));
  const Sends sent = Sent();
  EXPECT_EQ(sent[0], std::make_pair(int{Slot(384, 3)}, 1));
  EXPECT_NE(std::find(sent.begin(), sent.end(), std::make_pair(int{Slot(390, 3)}, 700)), sent.end());

  // Beta made again under its old name takes its slot back and is in use there again.
  Commit([](store::CChangeSet& c) { Named("Beta").m_Width.SetValue(0.95, &c); });
  EXPECT_EQ(SentNames(), (std::vector<std::string>{std::to_string(Slot(385, 2)) + "=Beta"}));
  EXPECT_EQ(Sent()[0], std::make_pair(int{Slot(384, 2)}, 1));

  // The bucket in use: its slot, or 255 for a name no slot holds.
  store::CKeyID<std::string> current;
  ASSERT_TRUE(current.Find(store::GetAppSettings(), kHex + "ExcavatorBucketName"));
  Commit([&](store::CChangeSet& c) { current.SetValue("Gamma", &c); });
  EXPECT_EQ(Sent(), (Sends{{352, 3}}));
  Commit([&](store::CChangeSet& c) { current.SetValue("Nowhere", &c); });
  EXPECT_EQ(Sent(), (Sends{{352, 255}}));
}

TEST_F(IntegratedHexBucketTest, ANewBucketTakesTheLowestFreeSlotAndNoneWhenAllAreTaken) {
  CRead read = CompleteRead();
  for (int slot = 1; slot <= 10; ++slot)
    if (slot != 4) read.Bucket(slot, "B" + std::to_string(slot));
  // Slot 4 missing leaves a gap the check does not mind.
  ASSERT_TRUE(Feed(read));
  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  Commit([](store::CChangeSet& c) { Named("Eleventh").m_Width.SetValue(0.7, &c); });
  EXPECT_EQ(SentNames(), (std::vector<std::string>{std::to_string(Slot(385, 4)) + "=Eleventh"}));
  Commit([](store::CChangeSet& c) { Named("Twelfth").m_Width.SetValue(0.7, &c); });
  EXPECT_TRUE(SentNames().empty());
  EXPECT_TRUE(m_registry.Log().Contains("N9W3: no free controller slot for bucket Twelfth - not sent"));
  EXPECT_EQ(m_manager->GetBucketSlots().at(4).GetName(), "Eleventh");
}

TEST_F(IntegratedHexBucketTest, SharedTiltValuesReachOnlyBucketsTiltingOnTheMachinesAttachment) {
  // Alpha on the quick hitch (style 0) from a first read; Beta rigid.
  ASSERT_TRUE(Feed(AlphaBeta().Put(395, B(0))));
  ASSERT_EQ(Named("Alpha").TiltMechanismStyle(), 0);
  CRead read = AlphaBeta().Put(395, B(0)).Put(20, B(0));  // flag off: the values still count
  read.Put(336, W(32200)).Put(337, W(450)).Put(338, W(250)).Put(339, W(32000)).Put(340, B(1)).Put(341, W(32100));
  ASSERT_TRUE(Feed(read));
  EXPECT_DOUBLE_EQ(Named("Alpha").Length_Gi(), 0.2);
  EXPECT_DOUBLE_EQ(Named("Alpha").Length_Gj(), 0.45);
  EXPECT_TRUE(Named("Alpha").NegateRollSensorReadings());
  EXPECT_DOUBLE_EQ(Named("Alpha").TiltCalibration(), 100 * kPi / 18000);
  EXPECT_EQ(Named("Beta").Length_Gi(), kNone);
  EXPECT_FALSE(Named("Beta").NegateRollSensorReadings());

  // Sending: taken from the first changed bucket whose tilt axis adjustment is 0.
  m_handler.SetState(CDeviceHandlerConnectionInfo::eConnected);
  Commit([](store::CChangeSet& c) { Named("Alpha").m_Length_jk.SetValue(0.3, &c); });
  const Sends sent = Sent();
  const Sends tail(sent.end() - 7, sent.end());
  EXPECT_EQ(tail, (Sends{{20, 1}, {336, 32200}, {337, 450}, {338, 300}, {339, 32000}, {340, 1}, {341, 32100}}));
}

TEST_F(IntegratedHexBucketTest, ABucketNameThatCannotBeAKeyComponentLeavesTheSlotUnpaired) {
  ASSERT_TRUE(Feed(AlphaBeta()));
  ASSERT_TRUE(Feed(CompleteRead().Bucket(1, "Alpha", 310).Bucket(2, "../Evil", 500)));
  EXPECT_TRUE(m_registry.Log().Contains("N9W3: bucket name of slot 2 refused"));
  EXPECT_EQ(m_manager->GetBucketSlots().count(2), 0u);
  // Beta is not lost and did not take the refused slot's values.
  EXPECT_TRUE(Exists("Beta"));
  EXPECT_DOUBLE_EQ(Named("Beta").LengthGH(), 0.32);
  for (const auto& key : store::GetAppSettings().FindKeys("*Evil*")) ADD_FAILURE() << key.GetName();
}

}  // namespace
