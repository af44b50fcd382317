/*
 * Checks which handlers CreateStandardDeviceSet puts in the list for a configuration, in what
 * order and with what arguments, and that their data reaches the callbacks. The tests start from
 * the Dozer() configuration or from the settings, change a few fields, build the set and inspect
 * the list and the links. The fixture lends a test bench's CAN stack to the handlers and holds the
 * list between builds. One test runs a full chain from an emulated instrument radio to the
 * position calculator; others place a serial source or ready-made receivers in the list first,
 * since the set looks for them there.
 */
#include "Kelvor/position/StandardDeviceSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/testing/FakeSerialPositionSource.h"
#include "Kelvor/position/testing/HandlerClassNames.h"
#include "Kelvor/position/testing/PublishingReceiver.h"
#include "Kelvor/position/testing/TestStandardCalculator.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageInterface.h"
#include "devices/handlers/GPSRadioDeviceHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/testing/EmulatedQYJRadio.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "settings/testing/StoreValues.h"

namespace {

// A dozer with a blade cross slope sensor and automatic lift and tilt on a GX735 module.
CStandardDeviceSetConfig Dozer() {
  CStandardDeviceSetConfig config;
  config.m_nMachineType = 23;
  // 4 (lift) plus 1 (tilt). The sideshift bit 2 is clear, and a dozer would not count as sideshift
  // controlled even with it set.
  config.m_uControlledValves = 5;
  config.m_nValveModule = 1;
  config.m_nAuxValveModule = 1;
  config.m_bHasBladeCrossSlopeSensor = true;
  // Makes each device kind required, whatever the registry says, so a record with another
  // expectation shows a rule of the device set itself.
  config.m_requirement = [](int) { return 2; };
  return config;
}

// Members are destroyed in reverse order, so m_list, declared last, deletes its handlers while the
// callbacks, the stack and the bench still exist. Keep it last when adding members.
class StandardDeviceSetTest : public ::testing::Test {
 protected:
  // Empties the list first, because handlers left in it would be taken for ready-made sources and
  // would also appear in the class list. This deletes the handlers of the previous build, so links
  // from that build must not be used afterwards.
  CStandardDeviceSetLinks Build(const CStandardDeviceSetConfig& config) {
    m_list.clear();
    return CreateStandardDeviceSet(config, m_callbacks, m_list, m_stack);
  }
  // The names come in list order, so comparing them checks the creation order as well as the
  // selection.
  std::vector<std::string> Classes() const { return HandlerClassNames(m_list); }

  CMachineTestRegistry m_registry{23};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  // The control box is a member of the bench, so the shared pointer gets a deleter that does
  // nothing; a normal one would delete an object it does not own.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_stack{&m_bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {}};
  // Empty functions until a test sets the ones it needs, which has to happen before Build() passes
  // them on.
  CStandardDeviceSetCallbacks m_callbacks;
  CDeviceHandlerList m_list;
};

// Each row changes a fresh Dozer() and states the complete list, so an extra handler, a missing
// one or a swapped pair fails the row.
TEST_F(StandardDeviceSetTest, HandlersByConfiguration) {
  using Change = std::function<void(CStandardDeviceSetConfig&)>;
  struct Case {
    const char* what;
    Change change;
    std::vector<std::string> classes;
    // Text the build must have logged; null skips the check and does not demand a silent build.
    const char* log;
  } cases[] = {
      {"dozer",
       [](CStandardDeviceSetConfig&) {},
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"valve module 0",
       [](CStandardDeviceSetConfig& c) { c.m_nValveModule = 0; },
       {"CGX735DeviceHandler", "CSTTTK7W3DeviceHandler", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       "Unexpected valve module number (0) in registry, using GX735 instead"},
      {"valve module 10",
       [](CStandardDeviceSetConfig& c) { c.m_nValveModule = 10; },
       {"CGX735DeviceHandler", "CSTTTK7W3DeviceHandler", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       "Unexpected valve module number (10) in registry, using GX735 instead"},
      {"K7W3 module with K7W3 sideshift",
       [](CStandardDeviceSetConfig& c) {
         // A grader with mask 7, which is lift, tilt and sideshift together. As both module
         // settings name 3, one K7W3 handler does the work of two, and neither the indication
         // wrapper nor a switches handler is built.
         c.m_nMachineType = 24;
         c.m_uControlledValves = 7;
         c.m_nValveModule = c.m_nAuxValveModule = 3;
       },
       {"CK7W3CrelvaneCANDeviceHandler", "CKV755DeviceHandler"},
       nullptr},
      {"K7W3 sideshift beside a GX735",
       [](CStandardDeviceSetConfig& c) {
         c.m_nMachineType = 24;
         c.m_uControlledValves = 7;
         // Sideshift through module 3 adds no valve handler of its own here: the list equals that
         // of the plain dozer, with the K7W3 entry after the GX735.
         c.m_nAuxValveModule = 3;
       },
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"sideshift module 4",
       [](CStandardDeviceSetConfig& c) {
         c.m_nMachineType = 24;
         c.m_uControlledValves = 7;
         // 4 is a valid main module (see the Helmark row) but names no sideshift module, so the
         // two settings have separate ranges. The fallback here is a GX785, placed right after the
         // main module.
         c.m_nAuxValveModule = 4;
       },
       {"CGX735DeviceHandler", "CGX785DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler",
        "CIOSwitchesDeviceHandler"},
       "Unexpected sideshift valve module number (4) in registry, using GX785 instead"},
      {"no automatic control",
       [](CStandardDeviceSetConfig& c) { c.m_uControlledValves = 0; },
       {"CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"compactor with OB587",
       [](CStandardDeviceSetConfig& c) {
         c.m_nMachineType = 32;
         c.m_uControlledValves = 0;
         c.m_nIntelligentCompaction = 1;
       },
       {"COB587DeviceHandler", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"compactor with Harnik",
       [](CStandardDeviceSetConfig& c) {
         c.m_nMachineType = 39;
         c.m_uControlledValves = 0;
         c.m_nIntelligentCompaction = 2;
       },
       {"CK7W3IndicateWrapper", "CHarnikDeviceHandler", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"module 8 reports the rotation",
       [](CStandardDeviceSetConfig& c) {
         // Module 8 takes the rotation sensor's place: the flag is set below, yet no
         // CWQ755DeviceHandler appears, whereas the next row gets one from the same flag with
         // module 1.
         c.m_nValveModule = 8;
         c.m_bHasBladeRotationSensor = true;
       },
       {"CHMIGCDeviceHandler", "CKV755DeviceHandler"},
       nullptr},
      {"rotation sensor",
       [](CStandardDeviceSetConfig& c) { c.m_bHasBladeRotationSensor = true; },
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CWQ755DeviceHandler",
        "CIOSwitchesDeviceHandler"},
       nullptr},
      {"total station of no type",
       [](CStandardDeviceSetConfig& c) { c.m_nMastSensorType = 3; },
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       "Device configured for QYJ but QYJ sensor type is invalid"},
      {"dual GNSS",
       [](CStandardDeviceSetConfig& c) { c.m_nMastSensorType = 1; },
       {"CMasterDessekGPSCANSensorHandler", "CSlaveDessekGPSCANSensorHandler", "CGX735DeviceHandler",
        "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"valve calibration sensors",
       [](CStandardDeviceSetConfig& c) { c.m_bHasBladeCrossSlopeSensor = false; },
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CKV755DeviceHandler",
        "CIOSwitchesDeviceHandler"},
       nullptr},
      {"mainfall and pitch sensors",
       [](CStandardDeviceSetConfig& c) {
         // With the dozer's cross slope sensor this makes three KV755 handlers. The CAN switches
         // setting replaces the I/O switches handler and does not add a second one.
         c.m_bHasMainFallSensor = true;
         c.m_bHasBladePitchSensor = true;
         c.m_bCANSwitches = true;
       },
       {"CGX735DeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CKV755DeviceHandler",
        "CKV755DeviceHandler", "CCANSwitchesDeviceHandler"},
       nullptr},
      {"programmable valves",
       [](CStandardDeviceSetConfig& c) { c.m_nValveModule = 6; },
       {"CProgrammableValveDeviceHandler", "CK7W3IndicateWrapper", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"Varnok",
       [](CStandardDeviceSetConfig& c) { c.m_nValveModule = 9; },
       {"CVarnokDozerValveDeviceHandler", "CKV755DeviceHandler", "CIOSwitchesDeviceHandler"},
       nullptr},
      {"Helmark EHC",
       [](CStandardDeviceSetConfig& c) { c.m_nValveModule = 4; },
       {"CHMHCUDeviceHandler", "CKV755DeviceHandler"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new configuration per row keeps the changes of one row out of the next.
    CStandardDeviceSetConfig config = Dozer();
    c.change(config);
    Build(config);
    EXPECT_EQ(Classes(), c.classes);
    if (c.log) {
      EXPECT_TRUE(m_registry.Log().Contains(c.log));
    }
  }
  // One log serves the whole table, so a single check after the loop covers both rows that set
  // sideshift module 3, a number that must count as known.
  EXPECT_FALSE(m_registry.Log().Contains("Unexpected sideshift valve module number (3)"));
}

TEST_F(StandardDeviceSetTest, LinksAndConnectionRecords) {
  CStandardDeviceSetConfig config = Dozer();
  // Without this sensor the set still builds two KV755 handlers, because lift and tilt are
  // automatic and the valve calibration needs a slope (kind 30) and a pitch (kind 31).
  config.m_bHasBladeCrossSlopeSensor = false;
  CStandardDeviceSetLinks links = Build(config);
  ASSERT_NE(links.pMainValve, nullptr);
  const CDeviceHandlerConnectionInfo& valve = links.pMainValve->GetConnectionInfo();
  EXPECT_EQ(valve.m_nSystemDevice, 15);
  EXPECT_EQ(valve.m_strSystemDeviceName, "GX735 - Lift/Tilt");
  EXPECT_EQ(valve.m_bPreferredAddress, 24);
  // The build number comes first in this constructor: WORD(-2) stands for any build, followed by
  // version 1.74.
  EXPECT_EQ(valve.m_requiredVersions.m_application, CSoftwareVersion(static_cast<WORD>(-2), 1, 74));
  EXPECT_EQ(links.pMainValve->GetChannels(), (CValveModuleDeviceHandler::CChannelList{{1, false}, {2, false}}));
  ASSERT_NE(links.pBladeSlope, nullptr);
  ASSERT_NE(links.pBladePitch, nullptr);
  EXPECT_EQ(links.pBladeSlope->GetConnectionInfo().m_nSystemDevice, 30);
  EXPECT_EQ(links.pBladePitch->GetConnectionInfo().m_nSystemDevice, 31);
  EXPECT_EQ(links.pBladeSlope->GetName(), "KV755 - Valve Calibration");
  EXPECT_EQ(links.pBladePitch->GetName(), "KV755 - Valve Calibration");
  // Sets of instance bits: 1 is the left side and 2 the right side, so the two calibration sensors
  // do not claim the same instance.
  EXPECT_EQ(links.pBladeSlope->GetInstance(), 1u);
  EXPECT_EQ(links.pBladePitch->GetInstance(), 2u);
  EXPECT_TRUE(links.pBladeSlope->GetFirstFlag());
  EXPECT_NE(links.pK7W3, nullptr);
  EXPECT_FALSE(links.bGuessedValveModule);

  // A guessed module is kept for the diagnostics but drives nothing and is not offered.
  config.m_nValveModule = 0;
  // Build() deletes the earlier handlers, so the links are replaced at once; the reference to the
  // old connection record is no longer valid from here on.
  links = Build(config);
  EXPECT_EQ(links.pMainValve, nullptr);
  EXPECT_TRUE(links.bGuessedValveModule);
  // The link is null by design, so the module is taken from the list. It stands first because no
  // receiver or total station is configured to come before it.
  auto* guessed = dynamic_cast<CValveModuleDeviceHandler*>(m_list[0].get());
  ASSERT_NE(guessed, nullptr);
  EXPECT_TRUE(guessed->IsDriveInhibited());
}

// The compaction meters' connection records; the OB587 meter takes the K7W3 indication's place.
TEST_F(StandardDeviceSetTest, CompactionMeterConnectionRecords) {
  struct Case {
    int setting;
    int kind;
    BYTE address;
    const char* name;
    bool indication;
  };
  // Setting 1 must give kind 55 at address 241 without the indication wrapper, and setting 2 kind
  // 56 at address 243 with it.
  for (const Case& c : {Case{1, 55, 241, "OB587", false}, Case{2, 56, 243, "PF635", true}}) {
    SCOPED_TRACE(c.name);
    CStandardDeviceSetConfig config = Dozer();
    config.m_nMachineType = 32;
    config.m_uControlledValves = 0;
    config.m_nIntelligentCompaction = c.setting;
    Build(config);
    const CDeviceHandlerBase* meter = nullptr;
    // Searches by the kind in the connection record and not by class, so a meter registered under
    // a wrong kind is not found and the test fails.
    for (const auto& handler : m_list)
      if (handler->GetConnectionInfo().m_nSystemDevice == c.kind) meter = handler.get();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetConnectionInfo().m_bPreferredAddress, c.address);
    EXPECT_EQ(meter->GetConnectionInfo().m_strSystemDeviceName, c.name);
    EXPECT_EQ(meter->GetConnectionInfo().m_bOptionFlag, 0);
    const std::vector<std::string> classes = Classes();
    // Counting also catches a wrapper that is built twice, which a plain search would miss.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "CK7W3IndicateWrapper"), c.indication ? 1 : 0);
  }
}

// The laser receiver takes the 1D bench strike height of the mast it sits on: the left one when a
// receiver is on the left mast, the right one otherwise.
TEST_F(StandardDeviceSetTest, TheLaserReceiverTakesTheStrikeHeightOfItsMast) {
  struct Case {
    int leftMastType, rightMastType;
    double strike;
  };
  // Mast type 3 marks the laser receiver here. The row with type 2 on both masts expects 0.47, so
  // another type on the left mast does not select the left height.
  for (const Case& c : {Case{3, 0, 0.31}, Case{0, 3, 0.47}, Case{2, 2, 0.47}}) {
    SCOPED_TRACE(testing::Message() << c.leftMastType << " " << c.rightMastType);
    CStandardDeviceSetConfig config = Dozer();
    // The system type brings the laser receiver into the set; the mast sensor type stays 0 from
    // Dozer().
    config.m_nSystemType = 27;  // a laser-augmented 3D system
    config.m_nCurrentLeftMastType = c.leftMastType;
    config.m_nCurrentRightMastType = c.rightMastType;
    config.m_dLeftQJ655StrikeHeight = 0.31;
    config.m_dRightQJ655StrikeHeight = 0.47;
    Build(config);
    const CQJ655LindoveDeviceHandler* receiver = nullptr;
    for (const auto& handler : m_list)
      if (auto* found = dynamic_cast<const CQJ655LindoveDeviceHandler*>(handler.get())) receiver = found;
    ASSERT_NE(receiver, nullptr);
    EXPECT_DOUBLE_EQ(receiver->GetBenchStrikeHeight(), c.strike);
  }
}

// The correction radio's settings record, the rotation sensor's instance and inversion, and an
// electric mast that no receiver stands on, which is not used.
TEST_F(StandardDeviceSetTest, RadioRotationAndElectricMastArguments) {
  CStandardDeviceSetConfig config = Dozer();
  config.m_nMastSensorType = 2;
  config.m_nRadio = 0;
  // Three different numbers, so that a network or channel written to the wrong place of the
  // settings record shows up in the checks below.
  config.m_b900MHzNetwork = 11;
  config.m_b2400MHzNetwork = 22;
  config.m_b450MHzChannel = 33;
  config.m_bOfficeLinkOverRadio = true;
  config.m_bHasBladeRotationSensor = true;
  config.m_bRotationInverted = true;
  config.m_nLeftMastType = 1;         // an electric mast on the left
  config.m_nCurrentLeftMastType = 0;  // which the receiver does not stand on
  config.m_nCurrentRightMastType = 0;
  Build(config);
  const CGPSRadioDeviceHandler* radio = nullptr;
  const CWQ755DeviceHandler* rotation = nullptr;
  const CDeviceHandlerBase* mast = nullptr;
  for (const auto& handler : m_list) {
    if (auto* r = dynamic_cast<const CGPSRadioDeviceHandler*>(handler.get())) radio = r;
    if (auto* w = dynamic_cast<const CWQ755DeviceHandler*>(handler.get())) rotation = w;
    if (dynamic_cast<const CUW755CrelvaneCANSensorHandler*>(handler.get())) mast = handler.get();
  }
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->GetRadioSettings()[0], 11);
  EXPECT_EQ(radio->GetRadioSettings()[1], 22);
  EXPECT_EQ(radio->GetRadioSettings()[2], 33);
  // No field of the configuration is set to 255, so this entry of the record comes from the device
  // set itself.
  EXPECT_EQ(radio->GetRadioSettings()[6], 255);
  EXPECT_TRUE(radio->IsOfficeLinkOverRadio());
  ASSERT_NE(rotation, nullptr);
  EXPECT_EQ(rotation->GetInstance(), -1);  // a dozer
  // The handler holds the opposite sense of the setting: m_bRotationInverted true must arrive as
  // not-inverted false.
  EXPECT_FALSE(rotation->IsNotInverted());
  ASSERT_NE(mast, nullptr);
  // Expectation 0 means not used. Dozer() answers 2 for each kind, so the mast rule has to win
  // over the machine's requirement.
  EXPECT_EQ(mast->GetConnectionInfo().m_nExpectation, 0);

  // On a grader the rotation sensor is instance 4.
  config.m_nMachineType = 24;
  config.m_bRotationInverted = false;
  Build(config);
  // The old pointer refers to a handler the second build deleted. Clearing it makes a failed
  // search stop at the assertion below.
  rotation = nullptr;
  for (const auto& handler : m_list)
    if (auto* w = dynamic_cast<const CWQ755DeviceHandler*>(handler.get())) rotation = w;
  ASSERT_NE(rotation, nullptr);
  EXPECT_EQ(rotation->GetInstance(), 4);
  EXPECT_TRUE(rotation->IsNotInverted());
}

// The blade-slope sensor reports at the method's period with the controls' filter, its last flag
// set only on dozer-like machines that use it and on towed scrapers with one receiver.
TEST_F(StandardDeviceSetTest, TheBladeSlopeSensorsPeriodFilterAndLastFlag) {
  struct Case {
    int machineType, mastSensorType;
    bool usingCrossSlope, lastFlag;
  };
  // The rows separate the conditions. The dozer (23) follows the use flag; type 27 gets the flag
  // with one receiver (2) though the sensor is not in use, and loses it with two (1); the grader
  // (24) gets none even when it uses the sensor.
  for (const Case& c : {Case{23, 0, true, true}, Case{23, 0, false, false}, Case{27, 2, false, true},
                        Case{27, 1, false, false}, Case{24, 0, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.machineType << " " << c.mastSensorType << " " << c.usingCrossSlope);
    CStandardDeviceSetConfig config = Dozer();
    config.m_nMachineType = c.machineType;
    config.m_nMastSensorType = c.mastSensorType;
    config.m_bUsingBladeCrossSlopeSensor = c.usingCrossSlope;
    config.m_dwSlopeReportingPeriodMs = 50;
    config.m_dKV755LagGain = 2.5;
    config.m_dKV755MaxRateDegPerSec = 30;
    config.m_dKV755FilterCutoff = 4;
    config.m_dKV755LagCutoff = 6;
    const CStandardDeviceSetLinks links = Build(config);
    ASSERT_NE(links.pBladeSlope, nullptr);
    EXPECT_EQ(links.pBladeSlope->GetLastFlag(), c.lastFlag);
    EXPECT_TRUE(links.pBladeSlope->GetFirstFlag());
    const CKV755DeviceHandler::CFilter& filter = links.pBladeSlope->GetFilter();
    EXPECT_EQ(filter.m_dwPeriodMs, 50u);
    // The gain is scaled by 1000 on its way to the handler: 2.5 becomes 2500.
    EXPECT_DOUBLE_EQ(filter.m_dLagDerivativeGain, 2500);
    // 30 degrees are 0.5236 radians, and a tenth of that is the limit. The step stays 100 ms
    // although the reporting period is 50 ms, so the period does not enter the limit.
    EXPECT_DOUBLE_EQ(filter.m_dMaximumRate, 0.05235987755982988);  // 30 degrees a second, per 100 ms
    EXPECT_DOUBLE_EQ(filter.m_dCutoff, 4);
    EXPECT_DOUBLE_EQ(filter.m_dLagDerivativeCutoff, 6);
  }
}

// The total-station sensor starts from the bench height adjustment stored in the vertical
// guidance settings.
TEST_F(StandardDeviceSetTest, TheTotalStationSensorStartsFromTheStoredBenchHeightAdjustment) {
  CStoreValuesForTest storeValues;
  // Declares the keys before the next line stores a value under one of them.
  DeclareVerticalGuidanceSettingsKeys();
  CVerticalGuidanceSettings().SetBenchHeightAdjustment(0.25, nullptr);
  // Must follow the setter, since the adjustment is copied during this call. The mast and
  // instrument types are overwritten afterwards, so the rest of the stored settings need not
  // describe a total station.
  CStandardDeviceSetConfig config = ReadStandardDeviceSetConfig();
  config.m_nMastSensorType = 3;
  // The instrument type selects the handlers: 1 the tracking sensor used here, 2 the robotic set,
  // while 0 builds nothing and logs an invalid type.
  config.m_nQYJType = 1;
  Build(config);
  const std::vector<std::string> classes = Classes();
  const auto sensor = std::find(classes.begin(), classes.end(), "CQYJCANSensorHandler");
  ASSERT_NE(sensor, classes.end());
  // Ensures there is an element before the sensor, which the next check reads; the radio handler
  // must stand directly in front of it.
  ASSERT_NE(sensor, classes.begin());
  EXPECT_EQ(*(sensor - 1), "CQYJDummyRadioSensorHandler");
  // Classes() has one name per handler in the same order, so a position in the names is also the
  // index in the list.
  const auto* handler = dynamic_cast<const CQYJCANSensorHandler*>(m_list[sensor - classes.begin()].get());
  ASSERT_NE(handler, nullptr);
  EXPECT_DOUBLE_EQ(handler->GetInfo().m_dBenchHeight, 0.25);
}

TEST_F(StandardDeviceSetTest, CallbacksReachTheCalculator) {
  std::vector<int> seen;
  m_callbacks.onCrossSlopeData = [&](const CTypicalSensorData& record) { seen.push_back(record.GetKind()); };
  // Adding 100 tells the two callbacks apart in one vector: kind 33 through the machine pitch
  // callback is recorded as 133, and kind 30 through the cross slope callback stays 30.
  m_callbacks.onMachinePitchData = [&](const CTypicalSensorData& record) { seen.push_back(100 + record.GetKind()); };
  CStandardDeviceSetConfig config = Dozer();
  config.m_bHasMainFallSensor = true;
  CStandardDeviceSetLinks links = Build(config);
  ASSERT_NE(links.pMainfall, nullptr);
  // Deliver() hands the record straight to the handler's callback, so no bus traffic is needed.
  links.pBladeSlope->Deliver(CTypicalSensorData(30, 0.1, 0, 0));
  links.pMainfall->Deliver(CTypicalSensorData(33, 0.2, 0, 0));
  EXPECT_EQ(seen, (std::vector<int>{30, 133}));
  // Bit 8 is function instance 3, the centre.
  EXPECT_EQ(links.pMainfall->GetInstance(), 8u);
}

// Calls the rule functions directly, without building a set. The configuration is carried from one
// block to the next, so the order of the assignments matters.
TEST_F(StandardDeviceSetTest, InstanceRules) {
  CStandardDeviceSetConfig c = Dozer();
  struct Mount {
    int location;
    unsigned left, right;
  } mounts[] = {{0, 1, 2}, {2, 2, 2}, {3, 3, 3}, {4, 8, 8}, {5, 1, 2}};
  // Location 3 gives 1 + 2 = 3 for both sides, so either instance is accepted; 4 gives the centre
  // bit 8; 2 gives the right bit for both; 0 and 5 keep left and right apart.
  for (const Mount& m : mounts) {
    c.m_nMastMountingLocation = m.location;
    EXPECT_EQ(LeftSideInstance(c), m.left) << m.location;
    EXPECT_EQ(RightSideInstance(c), m.right) << m.location;
  }
  // With location 3 a side rule answers 3, which makes it visible where the current location
  // overrides it: 0 and 8 force 1, 4 gives 8, and 1 and 2 leave 3.
  c.m_nMastMountingLocation = 3;
  struct Master {
    int current;
    unsigned instance;
  } masters[] = {{0, 1}, {8, 1}, {2, 3}, {4, 8}, {1, 3}};
  for (const Master& m : masters) {
    c.m_nCurrentMastMountingLocation = m.current;
    EXPECT_EQ(MasterReceiverInstance(c), m.instance) << m.current;
  }
  c.m_nMachineType = 24;
  EXPECT_EQ(BladeSlopeInstance(c), 4u);
  EXPECT_EQ(BladePitchInstance(c), 3u);
  // With a blade-on-ground sensor on the grader, the pitch rule returns the configured number,
  // here 1, instead of 3.
  c.m_bHasBladeOnGroundSensor = true;
  c.m_nGraderBOGFunctionInstance = 1;
  EXPECT_EQ(BladePitchInstance(c), 1u);
  // Type 36 accepts 1 + 2 + 4 = 7 for the blade slope while it has no main fall sensor; once it
  // has one, just bit 4 remains.
  c.m_nMachineType = 36;
  EXPECT_EQ(BladeSlopeInstance(c), 7u);
  c.m_bHasMainFallSensor = true;
  EXPECT_EQ(BladeSlopeInstance(c), 4u);
  c = Dozer();
  c.m_bHasBladePitchSensor = true;
  EXPECT_EQ(BladeSlopeInstance(c), 1u);
  EXPECT_EQ(BladePitchInstance(c), 2u);
  // While a cross slope sensor holds the left bit, the pitch sensor is limited to the right bit 2.
  // Without it the pitch sensor may claim either side, 1 + 2 = 3.
  c.m_bHasBladeCrossSlopeSensor = false;
  EXPECT_EQ(BladePitchInstance(c), 3u);
}

}  // namespace

// The instance rules give sets of J1939 function instances, one bit each: a left receiver or mast
// claims function instance 0 and a right one instance 1, so the dual-receiver dozer's master
// serves instance 0 only and its slave instance 1 only.
TEST_F(StandardDeviceSetTest, ReceiversMastsAndLasersServeTheFunctionInstanceOfTheirSide) {
  // Tries function instances 0 to 7 and returns those the handler accepts. A null handler gives an
  // empty list, so a missing link fails the comparison instead of crashing the test.
  auto serves = [](CCrelvaneCANDeviceHandlerDEPRECATED* handler) {
    std::vector<unsigned> instances;
    for (unsigned i = 0; i < 8; ++i)
      if (handler && handler->IsFunctionInstanceAllowed(i)) instances.push_back(i);
    return instances;
  };
  using Instances = std::vector<unsigned>;
  CStandardDeviceSetConfig config = Dozer();
  config.m_nMastSensorType = 1;
  // Location 5 gives the left side bit 1 and the right side bit 2, that is function instances 0
  // and 1.
  config.m_nMastMountingLocation = config.m_nCurrentMastMountingLocation = 5;
  config.m_nCurrentLeftMastType = config.m_nCurrentRightMastType = 2;
  config.m_nLeftMastType = config.m_nRightMastType = 1;
  CStandardDeviceSetLinks links = Build(config);
  EXPECT_EQ(serves(links.pMaster), Instances{0});
  EXPECT_EQ(serves(links.pSlave), Instances{1});
  EXPECT_EQ(serves(links.pLeftMast), Instances{0});
  EXPECT_EQ(serves(links.pRightMast), Instances{1});

  // Changes to two laser receivers and drops the electric masts. The links above belong to the
  // first build and are not used after the next one.
  config.m_nMastSensorType = 5;
  config.m_nLeftMastType = config.m_nRightMastType = 0;
  Build(config);
  Instances lasers;
  for (const auto& handler : m_list)
    if (auto* laser = dynamic_cast<CVJCrelvaneCANSensorHandler*>(handler.get())) {
      const Instances one = serves(laser);
      lasers.insert(lasers.end(), one.begin(), one.end());
    }
  EXPECT_EQ(lasers, (Instances{0, 1}));
}

// A dozer guided by a tracking total station: the instrument's tracking packets, through its
// radio on the bus and the set's total-station handler, give the calculator the target's
// position, and each of them starts a position cycle.
TEST(StandardDeviceSetTotalStation, TheTrackedTargetReachesTheCalculator) {
  CMachineTestRegistry registry{23};
  testing_can::CEmulatedQYJRadio radio{44};
  testing_can::CQYJRadioBench bench{radio};
  // The reply has to be in place before the radio claims its address and the handler starts to
  // ask.
  radio.Script("RG,201", {"201=696-3.8\r\n"});  // the instrument firmware the set requires
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack{&bench.m_devices.m_bench.m_controlBox,
                                                       [](CJ1939_ControlBoxHandlerStack*) {}};
  // The calculator and the device set are configured separately, so these facts must agree with
  // the configuration below: machine type 23, mast sensor type 3, instrument type 1.
  CStandardMachineFacts facts;
  facts.m_nMachineType = 23;
  facts.m_nMastSensorType = 3;
  facts.m_nQYJType = 1;
  CMachinePositionCalculator::CCollaborators collaborators;
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({});  // a 3D method
  collaborators.pSettings = settings;
  CTestStandardCalculator calculator(std::move(collaborators), facts, {}, CTestStandardCalculator::DozerInputs(3));

  CStandardDeviceSetConfig config = Dozer();
  config.m_nMastSensorType = 3;
  config.m_nQYJType = 1;
  CStandardDeviceSetCallbacks callbacks;
  // Captures the calculator by reference, so the calculator must outlive the handlers that hold
  // this callback.
  callbacks.onTotalStationData = [&](const CQYJSensorData& r) { calculator.OnTotalStationData(r); };
  CDeviceHandlerList list;
  CreateStandardDeviceSet(config, callbacks, list, stack);
  CQYJCANSensorHandler* station = nullptr;
  for (auto& handler : list)
    if (auto* found = dynamic_cast<CQYJCANSensorHandler*>(handler.get())) station = found;
  ASSERT_NE(station, nullptr);

  radio.Claim();
  bench.Run(3000);
  // Stops here if the station is not ready, since the start request that follows depends on this
  // state.
  ASSERT_EQ(station->GetQYJState(), eQYJ155StateReadyToStartQYJ);
  station->ProcessMessage(std::make_shared<const CRequest>(QYJRequest::kStart, 0, 600000));
  bench.Run(6000);
  ASSERT_EQ(station->GetQYJState(), eQYJ155StateTrackingOK);
  // Taken once tracking has begun, so cycles from the start-up do not count. About 6 are due in
  // the next 1000 ms, and asking for 4 leaves room for timing.
  const int cycles = calculator.m_nCycles;
  bench.Run(1000);

  // The expected position, worked out: 25.002 times the sine or cosine of 45 degrees is 17.679, so
  // x is about 1017.68 and y about 2017.68. The sight is level, so z is the station's 100 plus
  // 1.5.
  const CQYJSensorData& target = calculator.GetTotalStationRecord();
  EXPECT_EQ(target.GetStatus(), eSensorDataValid);
  EXPECT_EQ(target.m_nStatusCode, 13);
  // 25 m at 45 degrees on the horizontal from the station at 1000 / 2000 / 100, height 1.5.
  EXPECT_NEAR(target.m_target.x, 1000.0 + 25.002 * std::sin(0.785398), 0.01);
  EXPECT_NEAR(target.m_target.y, 2000.0 + 25.002 * std::cos(0.785398), 0.01);
  EXPECT_NEAR(target.m_target.z, 101.5, 0.01);
  EXPECT_GE(calculator.m_nCycles - cycles, 4) << "the instrument streams at about 6 Hz";
  // Deletes the handlers while the calculator, the stack and the bench they refer to still exist.
  list.clear();
}

// The robotic total station's readings go to the calculator's total-station input.
TEST_F(StandardDeviceSetTest, TheRoboticTotalStationsReadingsReachTheCalculator) {
  std::vector<double> seen;
  m_callbacks.onTamsoData = [&](const CQYJSensorData& record) { seen.push_back(record.m_target.x); };
  CStandardDeviceSetConfig config = Dozer();
  config.m_nMastSensorType = 3;
  // Type 2 builds the robotic set, whose readings arrive through onTamsoData and not through
  // onTotalStationData.
  config.m_nQYJType = 2;
  CStandardDeviceSetLinks links = Build(config);
  ASSERT_NE(links.pTotalStation, nullptr);
  CQYJSensorData reading;
  reading.m_target = C3DCoord{1010.0, 2020.0, 101.5};
  links.pTotalStation->DeliverReading(reading);
  // Comparing the whole vector also proves that one reading causes exactly one call.
  EXPECT_EQ(seen, std::vector<double>{1010.0});
}

namespace {

// A serial receiver or total station takes the CAN sensor's role: the calculator's entry is
// connected to it and the CAN handlers of that role are not built, so one role never mixes two
// sources. A serial source of the other kind changes nothing.
TEST_F(StandardDeviceSetTest, ASerialSourceTakesTheRoleOfTheCANSensor) {
  using EKind = CSerialPositionSource::EKind;
  const auto has = [](const std::vector<std::string>& classes, const char* name) {
    return std::find(classes.begin(), classes.end(), name) != classes.end();
  };
  struct Case {
    const char* what;
    int mast;
    EKind source;
    // Decides both directions of a row: when true, canHandler must be absent and the source
    // connected; when false, the handler must be there and the source left alone.
    bool takesRole;
    const char* canHandler;
  } cases[] = {
      {"single receiver", 2, EKind::eGNSSReceiver, true, "CMasterDessekGPSCANSensorHandler"},
      {"dual receivers", 1, EKind::eGNSSReceiver, true, "CSlaveDessekGPSCANSensorHandler"},
      {"tracking total station", 3, EKind::eTotalStation, true, "CQYJCANSensorHandler"},
      {"receivers beside a serial station", 1, EKind::eTotalStation, false, "CSlaveDessekGPSCANSensorHandler"},
      {"station beside a serial receiver", 3, EKind::eGNSSReceiver, false, "CQYJCANSensorHandler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> gnss, station;
    m_callbacks.onGNSSData = [&](const CSensorData& record) { gnss.push_back(record.GetKind()); };
    m_callbacks.onTotalStationData = [&](const CQYJSensorData& record) { station.push_back(record.m_nStatusCode); };
    CStandardDeviceSetConfig config = Dozer();
    config.m_nMastSensorType = c.mast;
    // Set in each row, but it matters just for those with mast sensor type 3.
    config.m_nQYJType = 1;
    // Build() cannot be used here, as it would empty the list and delete the source. The source
    // must be in the list before the set is created, because that is where the set looks for it.
    m_list.clear();
    auto* source = AppendHandler(m_list, std::make_unique<CFakeSerialPositionSource>(c.source));
    const CStandardDeviceSetLinks links = CreateStandardDeviceSet(config, m_callbacks, m_list, m_stack);
    const std::vector<std::string> classes = Classes();
    EXPECT_EQ(has(classes, c.canHandler), !c.takesRole);
    const bool gnssRole = c.source == EKind::eGNSSReceiver;
    EXPECT_EQ(links.pSerialGNSS, c.takesRole && gnssRole ? source : nullptr);
    EXPECT_EQ(links.pSerialTotalStation, c.takesRole && !gnssRole ? source : nullptr);
    // The fake's functions are empty until the set connects them, so testing them as bool shows
    // whether a connection was made.
    EXPECT_EQ(static_cast<bool>(source->m_gnss), c.takesRole && gnssRole);
    EXPECT_EQ(static_cast<bool>(source->m_station), c.takesRole && !gnssRole);
    // Sends a record of kind 2 through the connection; the calculator's callback must then have
    // recorded exactly one 2.
    if (source->m_gnss) source->m_gnss(CGPSPositionData(2, eSensorDataValid, 0));
    if (source->m_station) {
      CQYJSensorData reading;
      reading.m_nStatusCode = 13;
      source->m_station(reading);
    }
    EXPECT_EQ(gnss, c.takesRole && gnssRole ? std::vector<int>{2} : std::vector<int>{});
    EXPECT_EQ(station, c.takesRole && !gnssRole ? std::vector<int>{13} : std::vector<int>{});
    if (c.takesRole) {
      EXPECT_TRUE(m_registry.Log().Contains("Machine positions from the serial"));
    }
  }
}

// Receivers' handlers already in the list (training mode builds them before the calculator) take
// the calculator's records too, and no second handler is built for either receiver.
TEST_F(StandardDeviceSetTest, ReceiversHandlersAlreadyBuiltServeTheCalculator) {
  for (const bool dual : {false, true}) {
    SCOPED_TRACE(dual);
    CStandardDeviceSetConfig config = Dozer();
    config.m_nMastSensorType = dual ? 1 : 2;
    // Lives for one pass of the loop, while the callback and the handlers that write to it are
    // kept in the fixture.
    std::vector<std::string> log;
    m_callbacks.onGNSSData = [&](const CSensorData& record) {
      log.push_back("calculator " + std::to_string(record.GetKind()));
    };
    m_list.clear();
    // Returns the handlers it appended, so the links can be compared with them by address below.
    const CBuiltReceivers built = AppendBuiltReceivers(m_list, *m_stack, dual, log);
    const CStandardDeviceSetLinks links = CreateStandardDeviceSet(config, m_callbacks, m_list, m_stack);
    EXPECT_EQ(CBuiltReceivers::Count(m_list), dual ? 2u : 1u);
    EXPECT_EQ(links.pMaster, built.pMaster);
    EXPECT_EQ(links.pSlave, built.pSlave);
    built.Report();
    // The receiver's own listener comes first and the calculator second: connecting adds a
    // listener and must not replace the one already there. Kind 1 comes from the master and kind 2
    // from the slave.
    std::vector<std::string> expected{"master", "calculator 1"};
    if (dual) expected.insert(expected.end(), {"slave", "calculator 2"});
    EXPECT_EQ(log, expected);
    // Deletes the handlers before the log they report to goes out of scope.
    m_list.clear();
  }
}

}  // namespace
