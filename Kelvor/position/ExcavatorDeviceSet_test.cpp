/*
 * Checks which handlers the device set creates for a given configuration, in what order, with
 * which records, and where their data goes. The first fixture builds sets straight from a
 * configuration, with a test bus behind the stack and a test registry behind the settings, and
 * looks handlers up by their index in the list. The second one lets a whole calculator build its
 * set and follows readings, calibration and parameters through it, also after the calculator is
 * gone. The last tests start from a list that already holds receivers, so they bypass the helper
 * that clears it.
 */
#include "Kelvor/position/ExcavatorDeviceSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "Kelvor/position/testing/FakeSerialPositionSource.h"
#include "Kelvor/position/testing/HandlerClassNames.h"
#include "Kelvor/position/testing/PublishingReceiver.h"
#include "SharedLib/bus/MessageInterface.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/N9W3DeviceHandler.h"
#include "devices/handlers/ProlecDualAxisDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/totalstation/TamsoDeviceHandler.h"

namespace {

using Links = CExcavatorDeviceSetLinks;

// Only the code varies between entries. The same code may be given twice and then counts twice.
CDeviceSet Used(std::initializer_list<int> codes) {
  CDeviceSet set;
  for (int code : codes) set.Insert(CDeviceEntry(code, 0, 1, 95));
  return set;
}

// A 2D excavator with single-axis arm sensors and a dual-axis body sensor.
CExcavatorDeviceSetConfig Excavator() {
  CExcavatorDeviceSetConfig config;
  // 25 is the excavator: HasVABoom holds for it. The backhoe loader in the table below is 37.
  config.m_nMachineType = 25;
  config.m_nArmSensorType = 1;
  config.m_nBodySensor = 0;
  // Answers 2 for every kind, so the records built from it expect 2 unless a test or the set
  // itself says otherwise.
  config.m_requirement = [](int) { return 2; };
  return config;
}

class ExcavatorDeviceSetTest : public ::testing::Test {
 protected:
  // Starts each set from an empty list without the workers of the one before. Links and record
  // references from an earlier call point at handlers that the clear has dropped, so take new ones
  // after every Build.
  Links Build(const CExcavatorDeviceSetConfig& config) {
    m_list.clear();
    m_workers.StopWorkers();
    return CreateExcavatorDeviceSet(config, m_callbacks, m_list, m_stack, m_workers);
  }
  std::vector<std::string> Classes() const { return HandlerClassNames(m_list); }
  const CDeviceHandlerConnectionInfo& Record(size_t index) const { return m_list.at(index)->GetConnectionInfo(); }

  // Declared first, so it is in place before the other members are made and goes after them.
  CMachineTestRegistry m_registry{25};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  // The bench owns the control box as a member, so the shared pointer gets a deleter that does
  // nothing; the default one would delete an object that was never allocated by itself. The bench
  // is declared earlier and thus outlives this pointer.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_stack{&m_bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {}};
  CExcavatorDeviceSetCallbacks m_callbacks;
  // Declared after the stack and bench, so the handlers are destroyed while the stack they were
  // made with still exists.
  CDeviceHandlerList m_list;
  CCorrectionWorkers m_workers;
};

// The short names stand for the class names that HandlerClassNames reports; kLC is the stick's
// sensor, which also serves the laser catcher.
const char* const kSA = "CProlecSingleAxisDeviceHandler";
const char* const kLC = "CProlecLCDeviceHandler";
const char* const kDual = "CProlecDualAxisDeviceHandler";
const char* const kHeading = "CYF735DeviceHandler";

// Each row changes the plain 2D excavator and states the complete list of classes in order, so an
// extra, missing or misplaced handler fails the row.
TEST_F(ExcavatorDeviceSetTest, HandlersByConfiguration) {
  using Change = std::function<void(CExcavatorDeviceSetConfig&)>;
  struct Case {
    const char* what;
    Change change;
    std::vector<std::string> classes;
    Links::EPositioning positioning;
    // Null means that the row makes no statement about the log.
    const char* log;
  } cases[] = {
      {"2D excavator: boom, stick, bucket, body, bucket tilt",
       [](CExcavatorDeviceSetConfig&) {},
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"VA boom on an excavator",
       [](CExcavatorDeviceSetConfig& c) { c.m_nVABoomType = 1; },
       {kSA, kLC, kSA, kSA, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"backhoe with an extendable stick: no VA boom, the E-stick last of the arm",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMachineType = 37;
         // Set on purpose although the machine is a backhoe loader: HasVABoom must still answer
         // false, so no second single-axis handler follows the bucket.
         c.m_nVABoomType = 1;
         c.m_bHasExtendableStick = true;
       },
       {kSA, kLC, kSA, "CHMBHLEStickDeviceHandler", kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"extendable stick counts only on a backhoe loader",
       [](CExcavatorDeviceSetConfig& c) { c.m_bHasExtendableStick = true; },
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"arm-sensor controller, Y-Series",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nArmSensorType = 2;
         c.m_bYSeries = true;
       },
       {"CN9W3DeviceHandler", kLC, kDual, kSA},
       Links::eNoPositioning,
       "CIntegratedHexManager: none given"},
      {"arm-sensor controller",
       [](CExcavatorDeviceSetConfig& c) { c.m_nArmSensorType = 2; },
       {"CN7W3DeviceHandler", kLC, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"unknown arm and body sensors: only the bucket tilt",
       [](CExcavatorDeviceSetConfig& c) {
         // Both values lie just past the known cases (arm 1 and 2, body 0 to 3), so both switches
         // fall to their default and the bucket tilt sensor is left alone in the list.
         c.m_nArmSensorType = 3;
         c.m_nBodySensor = 4;
       },
       {kSA},
       Links::eNoPositioning,
       nullptr},
      {"KV83 body pitch",
       [](CExcavatorDeviceSetConfig& c) { c.m_nBodySensor = 1; },
       {kSA, kLC, kSA, "CKV83LindoveDeviceHandler", kSA},
       Links::eNoPositioning,
       nullptr},
      {"KV755 body roll",
       [](CExcavatorDeviceSetConfig& c) { c.m_nBodySensor = 2; },
       {kSA, kLC, kSA, "CKV755DeviceHandler", kSA},
       Links::eNoPositioning,
       nullptr},
      {"heading sensor on the body and as cab rotation: one handler",
       [](CExcavatorDeviceSetConfig& c) {
         // The heading handler appears once, at the body's place, because AddCabRotation makes
         // none when the body sensor is already the heading sensor.
         c.m_nBodySensor = 3;
         c.m_bRotationGuidanceOn = true;
         c.m_nRotationSensor = 0;
       },
       {kSA, kLC, kSA, kHeading, kSA},
       Links::eNoPositioning,
       nullptr},
      {"cab rotation heading sensor last",
       [](CExcavatorDeviceSetConfig& c) {
         // The rotation sensor keeps its default 0, the heading sensor. With the dual-axis sensor
         // on the body it needs its own handler, which comes after the switches.
         c.m_bRotationGuidanceOn = true;
         c.m_bKeyboardSwitches = true;
       },
       {kSA, kLC, kSA, kDual, kSA, "CIOSwitchesDeviceHandler", kHeading},
       Links::eNoPositioning,
       nullptr},
      {"cab rotation sensor 1 creates nothing here",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_bRotationGuidanceOn = true;
         // The type is known, so nothing is logged either.
         c.m_nRotationSensor = 1;
       },
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"wrong cab rotation sensor",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_bRotationGuidanceOn = true;
         // 5 is outside 0 to 2: the set is built as usual, and only the message tells of the wrong
         // type.
         c.m_nRotationSensor = 5;
       },
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       "Wrong cab rotation sensor type: 5"},
      {"single GNSS with the correction radio first",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMastSensorType = 2;
         // One receiver code makes UsesHexSingle3DDevices true, and no code from 22 to 26 turns it
         // into a total station.
         c.m_usedDevices = Used({16});
         c.m_nRadio = 0;
       },
       {kSA, kLC, kSA, kDual, kSA, "CGPSRadioDeviceHandler", "CMasterDessekGPSCANSensorHandler"},
       Links::eSingleGNSS,
       nullptr},
      {"dual GNSS with an NTRIP client: no correction handler",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMastSensorType = 1;
         // Two receiver codes rule out the single set, so the dual mast decides. The same codes
         // with mast type 2 give no positioning in the next row.
         c.m_usedDevices = Used({16, 17});
         c.m_nRadio = 3;
       },
       {kSA, kLC, kSA, kDual, kSA, "CMasterDessekGPSCANSensorHandler", "CSlaveDessekGPSCANSensorHandler"},
       Links::eDualGNSS,
       nullptr},
      {"two receivers used but no dual mast: no positioning",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMastSensorType = 2;
         c.m_usedDevices = Used({16, 17});
       },
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       nullptr},
      {"total station",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMastSensorType = 3;
         // 22 is the low end of the total-station range; the set adds four handlers of its own
         // after the bucket tilt.
         c.m_usedDevices = Used({22});
         c.m_nQYJType = 2;
       },
       {kSA, kLC, kSA, kDual, kSA, "CLurdoDeviceHandler", "CTamsoDeviceHandler", "CTamsoRadioDeviceHandler",
        "CQXJOnFernCrestAgent"},
       Links::eTotalStation,
       nullptr},
      {"total station of the older type",
       [](CExcavatorDeviceSetConfig& c) {
         c.m_nMastSensorType = 3;
         c.m_usedDevices = Used({24});
         // Code 24 leads to the total-station branch, which turns back at any type but 2 before it
         // adds a handler or sets the positioning.
         c.m_nQYJType = 1;
       },
       {kSA, kLC, kSA, kDual, kSA},
       Links::eNoPositioning,
       "Device configured for QYJ but QYJ sensor type is invalid"},
      {"QJ655 augmentation",
       [](CExcavatorDeviceSetConfig& c) { c.m_nSystemType = 27; },
       {kSA, kLC, kSA, kDual, kSA, "CQJ655LindoveDeviceHandler"},
       Links::eNoPositioning,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh configuration for each row, so that one row's change cannot leak into the next.
    CExcavatorDeviceSetConfig config = Excavator();
    c.change(config);
    const Links links = Build(config);
    EXPECT_EQ(Classes(), c.classes);
    EXPECT_EQ(links.ePositioning, c.positioning);
    if (c.log) {
      EXPECT_TRUE(m_registry.Log().Contains(c.log));
    }
  }
}

// Follows one excavator with a VA boom through every record field that the set chooses, then
// switches the same configuration to the arm controller.
TEST_F(ExcavatorDeviceSetTest, ConnectionRecordsAndInstances) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nVABoomType = 1;
  // Kind 42 is the bucket tilt sensor. Its 0 must arrive in that record alone, while the other
  // kinds keep 2.
  config.m_requirement = [](int kind) { return kind == 42 ? 0 : 2; };  // the current bucket does not tilt
  config.m_boomFilter = {0.002, 0.9, 0.1};
  config.m_nTiltMeasurementsToAverage = 3;
  config.m_dwKV655NoDataTimeoutMs = 1000;
  Build(config);
  // Rows stand in list order: boom, stick, bucket, VA boom, body, bucket tilt. The VA boom follows
  // the bucket although its kind, 37, is lower.
  struct Row {
    int kind;
    unsigned instance;
    BYTE address;
    const char* name;
    int requirement;
    BYTE finalFlag;
  } rows[] = {
      {36, 2, 252, "KV655 - Boom", 2, 0},       {39, 4, 253, "KV655 - Stick", 2, 1},
      {41, 16, 254, "KV655 - Bucket", 2, 0},    {37, 8, 249, "KV655 - VA Boom", 2, 0},
      {44, 1, 245, "KV635 - Pitch/Roll", 2, 0}, {42, 32, 251, "KV655 - Bucket Tilt", 0, 0},
  };
  // Stops the test on a wrong size, since the loop uses the row index for the list as well.
  ASSERT_EQ(m_list.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const CDeviceHandlerConnectionInfo& r = Record(i);
    EXPECT_EQ(r.m_nSystemDevice, rows[i].kind);
    EXPECT_EQ(r.m_bPreferredAddress, rows[i].address);
    EXPECT_EQ(r.m_strSystemDeviceName, rows[i].name);
    EXPECT_EQ(r.m_nExpectation, rows[i].requirement);
    EXPECT_EQ(r.m_bOptionFlag, rows[i].finalFlag);
    // The instance is read through the concrete class, so the three classes are tried in turn. A
    // handler of another class would leave 0, which no row expects.
    unsigned instance = 0;
    if (auto* single = dynamic_cast<CProlecSingleAxisDeviceHandler*>(m_list[i].get())) instance = single->GetInstance();
    if (auto* stick = dynamic_cast<CProlecLCDeviceHandler*>(m_list[i].get())) instance = stick->GetInstance();
    if (auto* body = dynamic_cast<CProlecDualAxisDeviceHandler*>(m_list[i].get())) instance = body->GetInstance();
    EXPECT_EQ(instance, rows[i].instance);
  }
  // MinimumVersion(1, 10) puts -2 as a WORD, that is 65534, in front of the two numbers given. The
  // stick asks for 1.9 where the boom asks for 1.10.
  EXPECT_EQ(Record(0).m_requiredVersions.m_application, CSoftwareVersion(static_cast<WORD>(-2), 1, 10));
  EXPECT_EQ(Record(1).m_requiredVersions.m_application, CSoftwareVersion(static_cast<WORD>(-2), 1, 9));
  const auto& boom = static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[0]);
  // In order: the shared averaging count 3, the boom's own triple, the bad-packet switch and the
  // shared timeout of 1000 ms.
  EXPECT_EQ(boom.GetFilter(), (CSingleAxisFilter{3, 0.002, 0.9, 0.1, false, 1000}));
  // The bucket tilt sensor's filter is switched off.
  EXPECT_EQ(static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[5]).GetFilter(),
            (CSingleAxisFilter{3, 0, 0, 0, false, 1000}));

  // With the arm-sensor controller the stick's sensor is optional and its final flag clear.
  config.m_nArmSensorType = 2;
  // The Y-Series flag is still false, so this builds the N7W3 controller at index 0 and the stick
  // at index 1. The boom reference above is dead from here on.
  Build(config);
  EXPECT_EQ(Record(0).m_nSystemDevice, 45);
  EXPECT_EQ(Record(0).m_bPreferredAddress, 200);
  EXPECT_EQ(Record(0).m_strSystemDeviceName, "Brackentide VZQ Arm Sensors");
  // The requirement still answers 2 for the stick; AddStick overrides it with 1.
  EXPECT_EQ(Record(1).m_nExpectation, 1);
  EXPECT_EQ(Record(1).m_bOptionFlag, 0);
}

// Builds four sets in turn and checks what the links say about each, beginning with the Y-Series
// controller on a dual mast.
TEST_F(ExcavatorDeviceSetTest, LinksFlagsAndTheParameterManagerHook) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nArmSensorType = 2;
  config.m_bYSeries = true;
  config.m_nMastSensorType = 1;
  // 16 and 18 are two receiver codes, so the single set is ruled out and mast type 1 gives dual
  // GNSS.
  config.m_usedDevices = Used({16, 18});
  config.m_nStickPotOnRight = 1;
  std::vector<CN9W3DeviceHandler*> managed;
  // Returns an empty pointer: the test is about the call and its argument, not about a manager.
  m_callbacks.makeHexManager = [&](CN9W3DeviceHandler& handler) {
    managed.push_back(&handler);
    return std::shared_ptr<CIntegratedHexManager>();
  };
  Links links = Build(config);
  ASSERT_EQ(managed.size(), 1u);
  EXPECT_EQ(managed[0], links.pArmController);
  // The factory was given the very handler that sits in the list, not a copy.
  EXPECT_EQ(managed[0], m_list[0].get());
  EXPECT_TRUE(links.pArmController->Is3DPositioning());  // on a dual GNSS mast
  EXPECT_EQ(links.pArmController->GetStickPotOnRight(), 1);
  EXPECT_EQ(Record(0).m_nSystemDevice, 46);
  EXPECT_EQ(Record(0).m_bPreferredAddress, 46);
  // The message depends on whether a factory is set and not on what it returns, so the empty
  // manager logs nothing.
  EXPECT_FALSE(m_registry.Log().Contains("CIntegratedHexManager"));
  // With the controller at 0 and the stick at 1, the body sensor stands at 2; with single-axis arm
  // sensors it stands at 3.
  EXPECT_EQ(links.pBodySensor, m_list[2].get());
  EXPECT_NE(links.pMaster, nullptr);
  EXPECT_NE(links.pSlave, nullptr);

  // The heading sensor as body sensor with rotation guidance: the body heading and its mapping.
  config = Excavator();
  config.m_nBodySensor = 3;
  // The rotation sensor stays at its default 0. Guidance, sensor 0 and body sensor 3 together are
  // what sets bBodyHeading.
  config.m_bRotationGuidanceOn = true;
  links = Build(config);
  EXPECT_TRUE(links.bBodyHeading);
  EXPECT_TRUE(links.bHeadingSensorMapping);
  EXPECT_EQ(links.nRotationSensor, 0);
  EXPECT_EQ(links.pBodySensor, m_list[3].get());
  EXPECT_EQ(Record(3).m_nSystemDevice, 91);
  EXPECT_EQ(Record(3).m_nExpectation, 2);
  EXPECT_EQ(Record(3).m_strSystemDeviceName, "YF735");

  // A heading sensor for the cab rotation only sets no mapping.
  config.m_nBodySensor = 0;
  // Guidance is still on, so a heading handler is made, now at the end of the list and only for
  // the cab.
  links = Build(config);
  EXPECT_FALSE(links.bBodyHeading);
  EXPECT_FALSE(links.bHeadingSensorMapping);

  // A total station's handlers are kept.
  config = Excavator();
  config.m_nMastSensorType = 3;
  config.m_usedDevices = Used({25});
  config.m_nQYJType = 2;
  links = Build(config);
  EXPECT_NE(links.pTotalStation, nullptr);
  EXPECT_NE(links.pMachineTarget, nullptr);
}

// The heading sensor's record is fixed: required and not assumed present whatever the machine's
// requirement and the demonstration mode say.
TEST_F(ExcavatorDeviceSetTest, TheHeadingSensorsRecordIsFixed) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nBodySensor = 3;
  config.m_bDemonstration = true;
  // Both this 1 and the demonstration mode would show in a record made through the configuration;
  // the expectations below stay at the handler class's own values.
  config.m_requirement = [](int) { return 1; };
  Build(config);
  // Makes sure that index 3 is the heading sensor before its record is read.
  ASSERT_EQ(Classes()[3], kHeading);
  EXPECT_EQ(Record(3).m_bPreferredAddress, 78);
  EXPECT_EQ(Record(3).m_nExpectation, 2);
  EXPECT_FALSE(Record(3).m_bAssumedPresent);
  EXPECT_EQ(Record(3).m_bOptionFlag, 1);
}

// The total-station set's station is given its instrument agent: once the link device has claimed
// its address the agent is ready, the station starts it and the agent's connection opens.
TEST_F(ExcavatorDeviceSetTest, TheTotalStationSetsStationStartsItsAgentWhenTheLinkDeviceClaims) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nMastSensorType = 3;
  config.m_usedDevices = Used({25});
  config.m_nQYJType = 2;
  const Links links = Build(config);
  CTamsoDeviceHandler* station = links.pTotalStation;
  ASSERT_NE(station, nullptr);
  J1939::NameFields fields;
  fields.identityNumber = 4711;
  fields.manufacturerCode = 69;
  fields.industryGroup = 3;
  fields.function = 0x91;
  fields.ecuInstance = 2;
  fields.arbitraryAddressCapable = true;
  // Plays the link device on the bench's bus at address 0x2A, with the NAME put together above.
  testing_can::CScriptedJ1939Peer link{m_bench, 0x2A, J1939::MakeName(fields)};
  link.Claim();
  // Lets the exchange run in steps of 10 and stops as soon as the mode is reached. The limit of
  // 500 steps keeps a station that never gets there from hanging the test; the next check then
  // fails.
  for (int i = 0; i < 500 && station->GetMode() != CTamsoDeviceHandler::eWaitingForInstrumentStart; ++i) link.Run(10);
  EXPECT_EQ(station->GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
  EXPECT_NE(station->GetActiveAgent(), nullptr);
}

// The station's readings go to the calculator's total-station input.
TEST_F(ExcavatorDeviceSetTest, TheTotalStationsReadingsReachTheCalculator) {
  std::vector<double> seen;
  // Set before Build, because AddTotalStation hands this callback to the station while the set is
  // made.
  m_callbacks.onTotalStationData = [&](const CQYJSensorData& record) { seen.push_back(record.m_target.z); };
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nMastSensorType = 3;
  config.m_usedDevices = Used({25});
  config.m_nQYJType = 2;
  const Links links = Build(config);
  ASSERT_NE(links.pTotalStation, nullptr);
  CQYJSensorData reading;
  reading.m_target = C3DCoord{1010.0, 2020.0, 101.5};
  // Feeds the reading in at the handler, so no instrument or bus traffic is needed. Only z, 101.5,
  // is kept for comparison.
  links.pTotalStation->DeliverReading(reading);
  EXPECT_EQ(seen, std::vector<double>{101.5});
}

// Each callback writes its own word, so two swapped sinks would show up as a wrong order in the
// final comparison.
TEST_F(ExcavatorDeviceSetTest, CallbacksReachTheirHandlers) {
  std::vector<std::string> seen;
  m_callbacks.onBoomData = [&](const CTypicalSensorData&) { seen.push_back("boom"); };
  m_callbacks.onStickData = [&](const CTypicalSensorData&) { seen.push_back("stick"); };
  m_callbacks.onLaserCatcherData = [&](const CTypicalSensorData&) { seen.push_back("catcher"); };
  m_callbacks.onBucketData = [&](const CTypicalSensorData&) { seen.push_back("bucket"); };
  m_callbacks.onBucketTiltData = [&](const CTypicalSensorData&) { seen.push_back("tilt"); };
  m_callbacks.onDualAxisBodyData = [&](const CPitchRollSensorData&) { seen.push_back("body"); };
  Build(Excavator());
  // One reading serves all the single-value sensors; the words come from the callbacks and do not
  // depend on its kind 36.
  const CTypicalSensorData reading(36, 0.1, 0, 0);
  static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[0]).Deliver(reading);
  // The stick's handler has two outputs, and each must reach its own callback.
  static_cast<CProlecLCDeviceHandler&>(*m_list[1]).DeliverAngle(reading);
  static_cast<CProlecLCDeviceHandler&>(*m_list[1]).DeliverLaserCatcher(reading);
  static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[2]).Deliver(reading);
  static_cast<CProlecDualAxisDeviceHandler&>(*m_list[3]).Deliver(CPitchRollSensorData());
  static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[4]).Deliver(reading);
  EXPECT_EQ(seen, (std::vector<std::string>{"boom", "stick", "catcher", "bucket", "body", "tilt"}));
}

// Writes a few settings, reads the whole configuration once, and checks written values next to
// untouched ones.
TEST_F(ExcavatorDeviceSetTest, TheConfigurationIsReadFromItsSections) {
  using namespace regid;
  m_registry.SetByte(ESection::eDimensions, Dimensions::ArmSensorType, 2);
  m_registry.Set(ESection::eDimensions, Dimensions::Y_Series, true);
  m_registry.SetByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor, 1);
  m_registry.Set(ESection::eDimensions, Dimensions::N7W3StickPotMountedOnRight, true);
  m_registry.SetByte(ESection::eKV83, KV83::MeasurementsToAverage, 9);
  WriteULong(ESection::eKV83, KV83::PitchSensorCornerFrequency, 40, eLogNever);
  WriteULong(ESection::eKV655, KV655::KV655NoDataTimeout, 1500, eLogNever);
  WriteDouble(ESection::eKV655, KV655::StickFilterMaxDelta, 0.004, eLogNever);
  // This setting belongs to the standard set's part of the configuration, so it shows that the
  // base part is filled too.
  WriteDouble(ESection::eLasers, Lasers::MinInterLaserPlanesDistance, 0.12, eLogNever);
  const CExcavatorDeviceSetConfig c = ReadExcavatorDeviceSetConfig();
  EXPECT_EQ(c.m_nMachineType, 25);
  EXPECT_EQ(c.m_nArmSensorType, 2);
  EXPECT_TRUE(c.m_bYSeries);
  EXPECT_EQ(c.m_nBodySensor, 1);
  // The stored true becomes the integer 1.
  EXPECT_EQ(c.m_nStickPotOnRight, 1);
  EXPECT_EQ(c.m_nKV83MeasurementsToAverage, 9);
  EXPECT_EQ(c.m_dKV83CornerFrequency, 40);
  EXPECT_EQ(c.m_dwKV655NoDataTimeoutMs, 1500u);
  EXPECT_TRUE(c.m_bFilterBadPackets);  // the default
  EXPECT_EQ(c.m_stickFilter.m_dMaximumDelta, 0.004);
  // Only the stick's limit was written. The boom still showing 0.002 proves that the joints read
  // separate entries.
  EXPECT_EQ(c.m_boomFilter.m_dMaximumDelta, 0.002);  // the default
  EXPECT_EQ(c.m_nKV635PitchMeasurementsToAverage, 5);
  EXPECT_EQ(c.m_dMinInterLaserPlanesDistance, 0.12);
}

// Traces the two queries over small sets. {16, 16} counts as two receivers; {26, 16} answers yes
// to both; {22, 16, 17} has too many receivers for the single query but still holds a total
// station; {53, 42} fails because 42 is not among the partners of 53.
TEST(ExcavatorUsedDevices, SingleAndTotalStationQueries) {
  struct Row {
    std::vector<int> codes;
    bool single;
    bool totalStation;
  } rows[] = {
      {{}, false, false},       {{16}, true, false},     {{21}, true, false},     {{16, 17}, false, false},
      {{16, 16}, false, false}, {{22}, true, true},      {{26, 16}, true, true},  {{22, 16, 17}, false, true},
      {{53}, false, false},     {{53, 45}, true, false}, {{53, 41}, true, false}, {{45}, false, false},
      {{53, 42}, false, false},
  };
  for (const Row& row : rows) {
    CDeviceSet set;
    for (int code : row.codes) set.Insert(CDeviceEntry(code, 0, 1, 95));
    SCOPED_TRACE(set.ToText());
    EXPECT_EQ(UsesHexSingle3DDevices(set), row.single);
    EXPECT_EQ(UsesHexTotalStationDevices(set), row.totalStation);
  }
}

}  // namespace

namespace {

// Runs the set through a real calculator constructor. The list and the stack belong to the
// fixture, so the handlers live on after the calculator.
class ExcavatorCalculatorDeviceSet : public ExcavatorTestBench {
 protected:
  // Leaves makeHexManager empty; a test that needs the parameter manager takes its parts from
  // ReadExcavatorDeviceParts instead.
  std::unique_ptr<CTestExcavatorCalculator> MakeWithDevices(const CExcavatorDeviceSetConfig& config) {
    CExcavatorDeviceParts parts;
    parts.pDeviceList = &m_list;
    parts.pStack = m_stack;
    parts.config = config;
    return std::make_unique<CTestExcavatorCalculator>(Collaborators(), m_config, nullptr, std::move(parts));
  }

  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_stack{&m_bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {}};
  CDeviceHandlerList m_list;
};

TEST_F(ExcavatorCalculatorDeviceSet, TheCalculatorBuildsItsSetAndItsHandlersFeedItUntilItGoes) {
  // These three go into the calculator's dimensions and not into the device configuration, so
  // finding them in the body sensor below shows that the calculator sent them.
  m_config.m_dimensions.m_dBodyPitchCalibration = 0.01;
  m_config.m_dimensions.m_dBodyRollCalibration = -0.02;
  m_config.m_dimensions.m_nBodySensorOrientation = 3;
  auto calculator = MakeWithDevices(Excavator());
  // Boom, stick, bucket, body and bucket tilt; the indexes used below rest on this.
  ASSERT_EQ(m_list.size(), 5u);
  auto& boom = static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[0]);
  boom.Deliver(Reading(36, 0.3));
  EXPECT_DOUBLE_EQ(calculator->GetStore(CExcavatorMachinePositionCalculator::eBoomStore).m_dValue, 0.3);
  static_cast<CProlecSingleAxisDeviceHandler&>(*m_list[4]).Deliver(Reading(42, 0.05));
  EXPECT_DOUBLE_EQ(calculator->GetStore(CExcavatorMachinePositionCalculator::eTiltStore).m_dValue, 0.05);

  // The dimension step sends the body sensor its calibration.
  const auto& body = static_cast<CProlecDualAxisDeviceHandler&>(*m_list[3]);
  EXPECT_DOUBLE_EQ(body.GetSettings().m_dPitchCalibration, 0.01);
  EXPECT_DOUBLE_EQ(body.GetSettings().m_dRollCalibration, -0.02);
  EXPECT_EQ(body.GetSettings().m_nOrientation, 3);

  // The handlers outlive the calculator; what they report then goes nowhere.
  calculator.reset();
  // The boom handler is still in the list, so the reference is valid. The check is that the late
  // reading does not reach the destroyed calculator.
  boom.Deliver(Reading(36, 0.4));
}

TEST_F(ExcavatorCalculatorDeviceSet, TheArmControllersParameterManagerLivesWithTheCalculator) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nArmSensorType = 2;
  config.m_bYSeries = true;
  // Used for the manager factory it supplies; the configuration it reads is replaced on the next
  // line by the one under test.
  CExcavatorDeviceParts parts = ReadExcavatorDeviceParts(&m_list, m_stack);
  parts.config = config;
  auto calculator = std::make_unique<CTestExcavatorCalculator>(Collaborators(), m_config, nullptr, std::move(parts));
  // Needs both halves: the factory from the parts and an N9W3 controller to call it for.
  ASSERT_NE(calculator->GetDeviceLinks().pHexManager, nullptr);
  auto& controller = static_cast<CN9W3DeviceHandler&>(*m_list[0]);
  EXPECT_EQ(controller.GetRegisteredParameters().size(), 251u);
  // The calculator passes configuration changes on: a bucket focus change goes to parameter 16.
  calculator->OnConfigurationChange(0);
  ASSERT_EQ(controller.GetWrites().size(), 1u);
  EXPECT_EQ(controller.GetWrites()[0].m_wId, 16);
  // Once the calculator is gone the controller's reads reach no manager.
  calculator.reset();
  // The manager's hook on the controller must be cleared with the calculator, or the parameter
  // received next would call into a destroyed manager.
  EXPECT_FALSE(controller.m_onConfigurationComplete);
  controller.ReceiveParameter(16, {1});
}

TEST_F(ExcavatorCalculatorDeviceSet, AHeadingSensorOnTheBodyNegatesBothGyroChannels) {
  CExcavatorDeviceSetConfig config = Excavator();
  config.m_nBodySensor = 3;
  config.m_bRotationGuidanceOn = true;
  auto calculator = MakeWithDevices(config);
  EXPECT_TRUE(calculator->IsBodyHeading());
  // The mapping that the set asks for through bHeadingSensorMapping shows up as no swap and both
  // channels negated.
  EXPECT_FALSE(calculator->GetGyroMapping().m_bSwap);
  EXPECT_TRUE(calculator->GetGyroMapping().m_bNegateFirst);
  EXPECT_TRUE(calculator->GetGyroMapping().m_bNegateSecond);

  config.m_nBodySensor = 0;
  // The set appends to the list it is given, so without the clear the second calculator's handlers
  // would stand behind the first one's.
  m_list.clear();
  calculator = MakeWithDevices(config);
  EXPECT_FALSE(calculator->IsBodyHeading());
  EXPECT_FALSE(calculator->GetGyroMapping().m_bNegateFirst);
}

// A serial GNSS receiver already in the list takes the CAN receivers' role on one or two antennas.
TEST_F(ExcavatorDeviceSetTest, ASerialReceiverTakesTheRoleOfTheCANReceivers) {
  // The second row uses no device codes at all: the single query is false for an empty set, so
  // mast type 1 alone leads to dual GNSS.
  struct Case {
    int mast;
    CDeviceSet used;
    Links::EPositioning positioning;
  } cases[] = {{2, Used({16}), Links::eSingleGNSS}, {1, Used({}), Links::eDualGNSS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mast);
    CExcavatorDeviceSetConfig config = Excavator();
    config.m_nMastSensorType = c.mast;
    config.m_usedDevices = c.used;
    std::vector<int> seen;
    m_callbacks.onGNSSData = [&](const CSensorData& record) { seen.push_back(record.GetKind()); };
    // Build is not used here because it would clear the list; the source has to be in it before
    // the set is made.
    m_list.clear();
    auto* source =
        AppendHandler(m_list, std::make_unique<CFakeSerialPositionSource>(CSerialPositionSource::EKind::eGNSSReceiver));
    const Links links = CreateExcavatorDeviceSet(config, m_callbacks, m_list, m_stack, m_workers);
    EXPECT_EQ(links.ePositioning, c.positioning);
    EXPECT_EQ(links.pSerialGNSS, source);
    EXPECT_EQ(links.pMaster, nullptr);
    EXPECT_EQ(links.pSlave, nullptr);
    // Neither the master's nor the slave's CAN handler may appear beside the serial source.
    for (const std::string& name : Classes()) EXPECT_EQ(name.find("GPSCANSensorHandler"), std::string::npos) << name;
    // Connecting the source is what fills this sink, so the test stops here if the set did not
    // connect it.
    ASSERT_TRUE(source->m_gnss);
    source->m_gnss(CGPSPositionData(1, eSensorDataValid, 0));
    EXPECT_EQ(seen, std::vector<int>{1});
    // Done by hand, as Build is not there to stop the workers before the next row.
    m_workers.StopWorkers();
  }
}

// Receivers' handlers already in the list (training mode builds them for its simulated receivers
// before the calculator) serve the calculator as well: one handler a receiver, whose records
// reach both their first reader and the calculator.
TEST_F(ExcavatorDeviceSetTest, ReceiversHandlersAlreadyBuiltServeTheCalculator) {
  for (const bool dual : {false, true}) {
    SCOPED_TRACE(dual);
    CExcavatorDeviceSetConfig config = Excavator();
    config.m_nMastSensorType = dual ? 1 : 2;
    config.m_usedDevices = dual ? Used({16, 17}) : Used({16});
    std::vector<std::string> log;
    m_callbacks.onGNSSData = [&](const CSensorData& record) {
      log.push_back("calculator " + std::to_string(record.GetKind()));
    };
    m_list.clear();
    // Puts the receivers in the list with a first reader that writes to the same log as the
    // calculator's callback.
    const CBuiltReceivers built = AppendBuiltReceivers(m_list, *m_stack, dual, log);
    const Links links = CreateExcavatorDeviceSet(config, m_callbacks, m_list, m_stack, m_workers);
    EXPECT_EQ(links.ePositioning, dual ? Links::eDualGNSS : Links::eSingleGNSS);
    // Counts receivers after the set is made: one or two, as before, so the set has added none of
    // its own.
    EXPECT_EQ(CBuiltReceivers::Count(m_list), dual ? 2u : 1u);
    EXPECT_EQ(links.pMaster, built.pMaster);
    // On one receiver both sides are null.
    EXPECT_EQ(links.pSlave, built.pSlave);
    built.Report();
    // The first reader gets each record before the calculator does, and the master reports before
    // the slave.
    std::vector<std::string> expected{"master", "calculator 1"};
    if (dual) expected.insert(expected.end(), {"slave", "calculator 2"});
    EXPECT_EQ(log, expected);
    // The handlers write to log, a local of this pass, so they are dropped before it goes out of
    // scope.
    m_list.clear();
    m_workers.StopWorkers();
  }
}

}  // namespace
