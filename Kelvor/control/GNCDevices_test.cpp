// The device assembly on the test thread, which plays the I/O manager thread: the data sinks'
// rules, the handler each record creates with its role, record and sink, the switch handler, the
// masts' expectations, the valve routing, the total-station links and the correction input.

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/FixedSwitchInputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/machine/TextIdTable.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/machine/testing/ProgramStrings.h"
#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/corrections/KQRSerialInputWorker.h"
#include "devices/corrections/NTRIPClientWorker.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/GPSRadioDeviceHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/handlers/ZB655CANDeviceHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/SiteNetworkStations.h"
#include "devices/testing/TestEpochModule.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModules.h"

namespace {

// Builds a reading in two steps because the state is set after construction, so a caller varies
// just the state. The value 0.1 is a filler that no test reads back.
CTypicalSensorData Typical(int state) {
  CTypicalSensorData reading(30, 0.1, 0, 0);
  reading.SetStatus(state);
  return reading;
}
// The first argument is the id under which the CAN diagnostics test looks a reading up, and the
// last is its time stamp. State 0 stands for a valid reading in the sink cases below; 3 and 4 are
// the states used there for a reading without valid data.
CLiftSensorData Lift(int state) { return CLiftSensorData(51, 0.2, 0.0, state, 1000); }

// Members are built in declaration order and destroyed in reverse, and the fixture relies on that:
// the port exists before the manager that takes it, and the handler list goes before the manager
// and the bench. Keep new members in a place that respects this.
class GNCDevicesTest : public ::testing::Test {
 protected:
  // The program's own string table, as the running program has it.
  void SetUp() override {
    // A failed open is a fatal assertion, so SetUp returns before the strings are installed and
    // the test body is skipped. TearDown still runs.
    ASSERT_TRUE(m_pPort->Open());
    // Creation tests compare literal display names such as "KV755 - Mainfall", so the strings must
    // be in force before a handler is built. A test that needs other texts installs its own module
    // over this one.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(machine::testing::ReadProgramStrings()));
  }
  void TearDown() override {
    // The resource module and the text id table are global state, not fixture members. Without
    // this reset, the strings and the registered ids of the display name test would carry over
    // into whichever test runs next.
    host::SetCurrentResourceModule(nullptr);
    ResetTextIdsForTest();
  }

  // The common starting point: one machine type, one system type, a cross-slope sensor and switch
  // inputs that lead to the CIOSwitchesDeviceHandler. Tests change single fields of the returned
  // copy, so a changed default here alters what many cases below expect.
  CGNCDeviceFacts Facts() {
    CGNCDeviceFacts facts;
    facts.m_config.m_nMachineType = 23;
    facts.m_config.m_nSystemType = 12;
    facts.m_config.m_bHasBladeCrossSlopeSensor = true;
    facts.m_config.m_requirement = [](int) { return 2; };
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(true);
    return facts;
  }
  // In "devices = Build(...)" the caller still holds the previous assembly while this runs.
  // Clearing the list here therefore destroys the old handlers first, and the old assembly goes at
  // the assignment, after the new one has been made. For that short time two assemblies share one
  // manager.
  std::unique_ptr<CGNCDevices> Build(const CDeviceSet& records, const CGNCDeviceFacts& facts) {
    // After an earlier Build the member is already empty, since the result was moved out to the
    // caller.
    m_devices.reset();
    m_list.clear();
    m_devices = std::make_unique<CGNCDevices>(m_bench.m_controlBox, m_manager, m_list, records, facts);
    // A member is not moved implicitly on return, so the move has to be spelled out. Ownership
    // passes to the caller, and the handlers stay in m_list.
    return std::move(m_devices);
  }
  // Returns the dynamic class names in list order, which lets tests check both what was created
  // and in which sequence it was appended.
  std::vector<std::string> Classes() const {
    std::vector<std::string> names;
    for (const auto& handler : m_list) {
      // Binding to a reference first gives typeid a polymorphic object, so it yields the concrete
      // class. Applied to the pointer it would yield the pointer's own static type.
      const CDeviceHandlerBase& object = *handler;
      names.push_back(GetClassNameOfType(typeid(object)));
    }
    return names;
  }

  // Declared first, so the driven clock is in place before the other members are constructed and
  // is the last one to go.
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry{23};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  // Uses m_pPort in its initializer and so must stay below it; moved above, it would copy a shared
  // pointer that is not constructed yet.
  CIOManagerGNC m_manager{m_pPort, false, 64, nullptr};
  CGNCDeviceHandlerList m_list;
  std::unique_ptr<CGNCDevices> m_devices;
  // The registry's capture takes the log lines while it exists.
  CTraceCapture& Log() { return m_registry.Log(); }
};

// --- Sinks ---

TEST_F(GNCDevicesTest, SinksReportUnwiredReadingsAndFeedTheirConsumerOnlyWhenWired) {
  // Each case plays both sides of a sink: it attaches an output as a handler would, may wire a
  // consumer, then calls the output as if a reading had arrived. What is checked afterwards is the
  // status slot, the number of consumed readings and, where given, a warning.
  struct Case {
    const char* what;
    std::function<void(CGNCDeviceSinks&, OptionalFunction<const CSensorData&>&, std::vector<int>&)> act;
    // In these cases an unwired valid reading leaves 1, an unwired reading in state 3 or 4 leaves
    // 3, and two competing handlers leave 3 whatever they send.
    int slot8;            // sensor status 8 afterwards (0 untouched)
    size_t consumed;      // readings the consumer got
    const char* warning;  // a warning that must be logged, or null
  } cases[] = {
      {"unwired, no data",
       [](auto& s, auto& out, auto&) {
         // Attach fills in the handler's output function, so calling "out" below takes the path a
         // real reading would take through the sink.
         s.LeftLaser.Attach(out, 8);
         out(Lift(4));
       },
       3, 0, nullptr},
      {"unwired, valid",
       [](auto& s, auto& out, auto&) {
         s.LeftLaser.Attach(out, 8);
         out(Lift(0));
       },
       1, 0, nullptr},
      {"slot wired through another sink",
       [](auto& s, auto& out, auto&) {
         s.LeftLaser.Attach(out, 8);
         OptionalFunction<const CSensorData&> other;
         // The other sink is attached to the same slot 8 and wired there. LeftLaser has no
         // consumer of its own, yet its state 4 reading leaves the slot at 0, where the first case
         // got 3: whether a slot is reported depends on the slot being wired, not on the sink that
         // was wired.
         s.LeftSonic.Attach(other, 8);
         s.LeftSonic.Wire([](const CLiftSensorData&) {});
         out(Lift(4));
       },
       0, 0, nullptr},
      {"wired",
       [](auto& s, auto& out, auto& got) {
         s.LeftLaser.Attach(out, 8);
         // Once wired, the consumer gets the reading even in state 4, and the sink no longer
         // writes the slot: reporting the state is then left to the consumer.
         s.LeftLaser.Wire([&got](const CLiftSensorData& r) { got.push_back(r.GetStatus()); });
         out(Lift(4));
       },
       0, 1, nullptr},
      {"wiring an unattached sink",
       [](auto& s, auto&, auto& got) { s.OZ538.Wire([&got](const COZ538SensorData&) { got.push_back(0); }); }, 0, 0,
       "System warning -- device handlers not correctly setup. (OZ538) is not attached"},
      {"wiring twice: the second consumer replaces the first",
       [](auto& s, auto& out, auto& got) {
         s.LeftLaser.Attach(out, 8);
         // Must not be called once the second Wire has replaced it, hence the failure in its body.
         s.LeftLaser.Wire([](const CLiftSensorData&) { ADD_FAILURE(); });
         s.LeftLaser.Wire([&got](const CLiftSensorData&) { got.push_back(1); });
         out(Lift(0));
       },
       0, 1, "System warning -- device handlers not correctly setup. (LeftLaser) is already wired"},
      {"after UnwireAll",
       [](auto& s, auto& out, auto& got) {
         s.LeftLaser.Attach(out, 8);
         s.LeftLaser.Wire([&got](const CLiftSensorData&) { got.push_back(1); });
         // Unwiring drops the consumer and releases the slot, but the output stays attached. The
         // next reading, in state 3, is reported to the slot again as in the unwired cases.
         s.UnwireAll();
         out(Lift(3));
       },
       3, 0, nullptr},
      {"a second handler attached: neither feeds, the slot shows no data",
       [](auto& s, auto& out, auto& got) {
         s.LeftLaser.Attach(out, 8);
         OptionalFunction<const CSensorData&> second;
         // The second Attach puts the sink in conflict. Both readings sent below are valid and
         // would give 1 from a single unwired handler, but the slot shows 3 and the consumer gets
         // nothing, so two sources cannot alternate unnoticed.
         s.LeftLaser.Attach(second, 8);
         s.LeftLaser.Wire([&got](const CLiftSensorData&) { got.push_back(1); });
         out(Lift(0));
         second(Lift(0));
       },
       3, 0, "System warning -- device handlers not correctly setup. (LeftLaser) is already attached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new manager for each case starts with slot 8 at 0 and no wired slots. With the fixture's
    // manager, the status left by one case would decide the result of the next.
    CIOManagerGNC owner{m_pPort, false, 64, nullptr};
    CGNCDeviceSinks sinks(owner);
    OptionalFunction<const CSensorData&> output;
    std::vector<int> consumed;
    // Cleared per case, so a warning logged by an earlier case cannot satisfy this one.
    Log().Clear();
    c.act(sinks, output, consumed);
    EXPECT_EQ(owner.GetPositionStatus().GetSensorStatus(8), c.slot8);
    EXPECT_EQ(consumed.size(), c.consumed);
    // A null entry leaves the log unchecked for that case.
    if (c.warning) {
      EXPECT_TRUE(Log().Contains(c.warning));
    }
  }
}

TEST_F(GNCDevicesTest, SinksCarryTheirNamesAndWiringClaimsTheSlotEvenWhenItIsNone) {
  CGNCDeviceSinks s(m_manager);
  // The names matter beyond display, as the sink warnings quote them in brackets. They follow the
  // member names except for TotalStation, whose name is "ZWJ/QYJ".
  const std::vector<std::string> names = {s.BladeRotation.GetName(),
                                          s.MachinePitch.GetName(),
                                          s.BladeSlope.GetName(),
                                          s.BladePitch.GetName(),
                                          s.BladeOnGround.GetName(),
                                          s.LeftLaser.GetName(),
                                          s.RightLaser.GetName(),
                                          s.LeftSonic.GetName(),
                                          s.RightSonic.GetName(),
                                          s.LeftEM.GetName(),
                                          s.RightEM.GetName(),
                                          s.MachineGear.GetName(),
                                          s.MachineType.GetName(),
                                          s.VZQDynamicOffset.GetName(),
                                          s.ParameterEditBroadcast.GetName(),
                                          s.MasterGPSPositionData.GetName(),
                                          s.SlaveGPSPositionData.GetName(),
                                          s.TotalStation.GetName(),
                                          s.Harnik.GetName(),
                                          s.OB587.GetName(),
                                          s.OZ538.GetName()};
  EXPECT_EQ(names, (std::vector<std::string>{"BladeRotation",
                                             "MachinePitch",
                                             "BladeSlope",
                                             "BladePitch",
                                             "BladeOnGround",
                                             "LeftLaser",
                                             "RightLaser",
                                             "LeftSonic",
                                             "RightSonic",
                                             "LeftEM",
                                             "RightEM",
                                             "MachineGear",
                                             "MachineType",
                                             "VZQDynamicOffset",
                                             "ParameterEditBroadcast",
                                             "MasterGPSPositionData",
                                             "SlaveGPSPositionData",
                                             "ZWJ/QYJ",
                                             "Harnik",
                                             "OB587",
                                             "OZ538"}));
  EXPECT_FALSE(s.BladeSlope.IsAttached());
  EXPECT_FALSE(s.BladeSlope.IsWired());
  // An unattached sink gives the same slot value as one attached without a slot, so the slot alone
  // does not tell the two apart; IsAttached does.
  EXPECT_EQ(s.BladeSlope.GetStatusSlot(), kNoStatusSlot);
  OptionalFunction<const CSensorData&> slope;
  // The flag on the handler's output goes from unset to set through Attach, which is how a
  // handler's output becomes callable.
  EXPECT_FALSE(slope.m_bSet);
  s.BladeSlope.Attach(slope, kNoStatusSlot);
  EXPECT_TRUE(slope.m_bSet);
  s.BladeSlope.Wire([](const CTypicalSensorData&) {});
  // kNoStatusSlot is entered in the manager's wired slots like a real slot number, and UnwireAll
  // must take it out again.
  EXPECT_EQ(m_manager.GetWiredSlots().count(kNoStatusSlot), 1u);
  s.UnwireAll();
  EXPECT_EQ(m_manager.GetWiredSlots().count(kNoStatusSlot), 0u);
}

TEST_F(GNCDevicesTest, SlotNoneAndGearNeverTouchTheStatusRecord) {
  CGNCDeviceSinks sinks(m_manager);
  OptionalFunction<const CTypicalSensorData&> slope;
  sinks.BladeSlope.Attach(slope, kNoStatusSlot);
  // With a real slot an unwired state 4 reading would be recorded as 3. With kNoStatusSlot it must
  // leave the position status unchanged, which the check on the changed flag further down
  // confirms.
  slope(Typical(4));
  // The gear sink takes both a switch handler and a controller; unwired values are dropped.
  OptionalFunction<int> switches;
  // Gear outputs carry a plain int, not a sensor reading, and the sink hands it on as an
  // EMachineGear.
  OptionalFunction<int> controller;
  sinks.MachineGear.Attach(switches, kNoStatusSlot);
  sinks.MachineGear.Attach(controller, kNoStatusSlot);
  // Sent before a consumer is wired, this 1 is dropped and not held back: the list collected below
  // is {-1, 7}, not {1, -1, 7}.
  switches(1);
  EXPECT_FALSE(m_manager.TakePositionStatusChanged());
  std::vector<int> gears;
  sinks.MachineGear.Wire([&gears](const EMachineGear& gear) { gears.push_back(gear); });
  switches(-1);
  controller(7);
  EXPECT_EQ(gears, (std::vector<int>{-1, 7}));
  // Two attached outputs are allowed for this sink, whereas a second one on LeftLaser mutes both.
  EXPECT_FALSE(sinks.MachineGear.IsInConflict());
}

TEST_F(GNCDevicesTest, ReadingsReachTheCANDiagnosticsOnlyWhileSomeoneSubscribes) {
  CTestEpochModule module{m_clock};
  // The epochs below are run by hand on the test thread, between this Start and the Stop at the
  // end.
  m_manager.Start();
  CGNCDeviceSinks sinks(m_manager);
  OptionalFunction<const CSensorData&> output;
  sinks.LeftLaser.Attach(output, 8);
  // Several epochs pass without a subscriber, to show that gathering stays off and is not merely
  // late.
  for (int i = 0; i < 3; ++i) m_manager.RunEpoch(module);
  EXPECT_FALSE(m_manager.IsGatheringCANSensorDiagnostics());
  output(CLiftSensorData(51, 0.1, 0.0, eSensorDataValid, 1));  // nobody listens: not kept

  // Constructing the capture is what subscribes to the diagnostics message. From here on the
  // manager finds a listener at its next epochs.
  CPublishedMessages<CCANSensorDiagnostics> screen;
  for (int i = 0; i < 2; ++i) m_manager.RunEpoch(module);  // enables and makes the first record
  EXPECT_TRUE(m_manager.IsGatheringCANSensorDiagnostics());
  // The time stamps tell the two readings apart: 1 was sent before the subscription and 2 after
  // gathering was enabled.
  output(CLiftSensorData(51, 0.2, 0.0, eSensorDataValid, 2));
  for (int i = 0; i < 4; ++i) m_manager.RunEpoch(module);
  ASSERT_FALSE(screen.All().empty());
  for (const auto& record : screen.All()) {
    // A record may hold no reading for id 51, for instance one made before the second reading was
    // sent, so null is skipped. A stamp of 1 here would mean that the early reading had been kept.
    if (const auto reading = record->Get(51)) {
      EXPECT_EQ(reading->GetTimeStamp(), 2u);
    }
  }
  // Without this check the loop above would also pass if no record held a reading at all.
  ASSERT_NE(screen.All().back()->Get(51), nullptr);
  m_manager.Stop();
}

// --- Creation ---

TEST_F(GNCDevicesTest, EachRecordCreatesItsHandlerRoleRecordAndSink) {
  using Check = std::function<void(const CGNCDevices&, const CGNCDeviceRoles&)>;
  // One row is one device record built alone. The facts function adjusts the defaults before the
  // build, a null handler means that just the switch handler is listed, and the check looks at the
  // role pointer, connection record or sink of the result.
  struct Case {
    const char* what;
    CDeviceEntry record;
    std::function<void(CGNCDeviceFacts&)> facts;
    const char* handler;  // the class appended before the switch handler, null for none
    Check check;
  } cases[] = {
      {"master GNSS",
       {16, 2, 1, 1},
       nullptr,
       "CMasterDessekGPSCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles& r) {
         EXPECT_NE(r.pMasterGNSS, nullptr);
         // The check gets a const assembly while Sinks() is a non-const accessor, so the const is
         // cast away here and in the rows below. The checks only read from the sinks.
         EXPECT_TRUE(const_cast<CGNCDevices&>(d).Sinks().MasterGPSPositionData.IsAttached());
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().MasterGPSPositionData.GetStatusSlot(), 1);
       }},
      {"slave GNSS",
       {18, 2, 1, 2},
       nullptr,
       "CSlaveDessekGPSCANSensorHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) { EXPECT_NE(r.pSlaveGNSS, nullptr); }},
      {"GNSS with fourth word 3", {16, 2, 1, 3}, nullptr, nullptr, nullptr},
      {"left VJ laser",
       {32, 7, 1, 51},
       nullptr,
       "CVJCrelvaneCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles& r) {
         EXPECT_NE(r.pLeftLaser, nullptr);
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().LeftLaser.GetStatusSlot(), 8);
       }},
      {"right QJ655 takes the right offset",
       {37, 9, 1, 48},
       [](CGNCDeviceFacts& f) { f.m_dRightLaserLiftVerticalOffset = 0.25; },
       "CQJ655LindoveDeviceHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles& r) {
         // The fatal assertion leaves the lambda before the pointer is used, so a missing handler
         // shows up as a failed case and not as a crash.
         ASSERT_NE(r.pQJ655, nullptr);
         EXPECT_EQ(r.pQJ655->GetConnectionInfo().m_strSystemDeviceName, "Quenrix QJ655");
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().RightLaser.GetStatusSlot(), 9);
       }},
      {"left electric mast",
       {39, 10, 1, 49},
       nullptr,
       "CUW755LeftCrelvaneCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles&) {
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().LeftEM.GetStatusSlot(), 12);
       }},
      {"mainfall KV755",
       {1, 15, 1, 33},
       nullptr,
       "CKV755DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pMainfall, nullptr);
         // The instance comes from the role and not from the record, whose third word is 1.
         EXPECT_EQ(r.pMainfall->GetInstance(), 8u);
         EXPECT_EQ(r.pMainfall->GetConnectionInfo().m_strSystemDeviceName, "KV755 - Mainfall");
       }},
      {"blade slope without a cross-slope sensor: valve calibration, slot none",
       {12, 15, 1, 30},
       [](CGNCDeviceFacts& f) { f.m_config.m_bHasBladeCrossSlopeSensor = false; },
       "CKV755DeviceHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pBladeSlope, nullptr);
         // Without the cross-slope sensor the same kind of handler is still created, but under the
         // calibration name and without a status slot. Its readings then cannot mark a blade slope
         // sensor as present or missing.
         EXPECT_EQ(r.pBladeSlope->GetConnectionInfo().m_strSystemDeviceName, "KV755 - Valve Calibration");
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().BladeSlope.GetStatusSlot(), kNoStatusSlot);
       }},
      {"grader blade-on-ground instance 2 gives 4",
       {66, 15, 1, 34},
       [](CGNCDeviceFacts& f) {
         f.m_config.m_nMachineType = 24;
         // Neither this 2 nor the record's own instance 1 is used unchanged: the handler ends up
         // with instance 4.
         f.m_config.m_nGraderBOGFunctionInstance = 2;
       },
       "CKV755DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pBladeOnGround, nullptr);
         EXPECT_EQ(r.pBladeOnGround->GetInstance(), 4u);
       }},
      {"KV755 of another capability", {14, 15, 1, 30}, nullptr, nullptr, nullptr},
      {"WQ755",
       {10, 16, 1, 47},
       nullptr,
       "CWQ755DeviceHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles&) {
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().BladeRotation.GetStatusSlot(), 5);
       }},
      {"ZB655 off the first platform",
       {27, 26, 1, 76},
       [](CGNCDeviceFacts& f) { f.m_bFirstTargetPlatform = false; },
       nullptr,
       nullptr},
      {"ZB755 left",
       {27, 27, 1, 78},
       nullptr,
       "CZB755LeftCrelvaneCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles&) {
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().LeftSonic.GetStatusSlot(), 10);
       }},
      {"OB587", {58, 44, 1, 55}, nullptr, "COB587DeviceHandler", nullptr},
      {"Harnik", {58, 45, 1, 56}, nullptr, "CHarnikDeviceHandler", nullptr},
      {"OZ538", {58, 51, 1, 94}, nullptr, "COZ538DeviceHandler", nullptr},
      {"GX785 sideshift on a planer",
       {52, 19, 1, 22},
       [](CGNCDeviceFacts& f) { f.m_config.m_nMachineType = 36; },
       "CGX785DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pAuxValveOutput, nullptr);
         // The general output pointer and the typed role refer to one and the same handler. Valve
         // channels go through the first, device-specific access through the second.
         EXPECT_EQ(r.pAuxValveOutput, r.pAuxGX785);
         EXPECT_EQ(r.pAuxGX785->GetConnectionInfo().m_strSystemDeviceName, "GX785 - Horizontal");
       }},
      {"programmable valve on a grader",
       {48, 25, 1, 66},
       [](CGNCDeviceFacts& f) { f.m_config.m_nMachineType = 24; },
       "CProgrammableValveDeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pMainProgrammableValve, nullptr);
         EXPECT_EQ(r.pMainProgrammableValve->GetConnectionInfo().m_strSystemDeviceName,
                   "Programmable Valve Left/Right");
         // Programmable valves do not fill the general valve output. They get their channels
         // through their own role, which the valve channel test further down relies on.
         EXPECT_EQ(r.pMainValveOutput, nullptr);
       }},
      {"Varnok valves keep the application's demonstration state",
       {48, 24, 1, 71},
       nullptr,
       "CVarnokDozerValveDeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pVarnok, nullptr);
         // The connection record must not assume the device present, and its expectation reads 2,
         // the value that the requirement function in Facts() returns.
         EXPECT_FALSE(r.pVarnok->GetConnectionInfo().m_bAssumedPresent);
         EXPECT_EQ(r.pVarnok->GetConnectionInfo().m_nExpectation, 2);
         EXPECT_EQ(r.pMainValveOutput, nullptr);
       }},
      {"right VJ laser of model 8",
       {34, 8, 1, 52},
       nullptr,
       "CVJCrelvaneCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles& r) {
         EXPECT_NE(r.pRightLaser, nullptr);
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().RightLaser.GetStatusSlot(), 9);
       }},
      {"left electric mast of capability 40", {40, 10, 1, 49}, nullptr, "CUW755LeftCrelvaneCANSensorHandler", nullptr},
      {"right ZB755",
       {28, 27, 1, 79},
       nullptr,
       "CZB755RightCrelvaneCANSensorHandler",
       [](const CGNCDevices& d, const CGNCDeviceRoles&) {
         EXPECT_EQ(const_cast<CGNCDevices&>(d).Sinks().RightSonic.GetStatusSlot(), 11);
       }},
      {"GX735 sideshift on a grader",
       {52, 17, 1, 16},
       [](CGNCDeviceFacts& f) { f.m_config.m_nMachineType = 24; },
       "CGX735DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pAuxGX735, nullptr);
         // The auxiliary name depends on the machine type: "Sideshift" on the grader of this row,
         // type 24, and "Horizontal" on the planers, type 36, in the GX785 and GX739 rows.
         EXPECT_EQ(r.pAuxGX735->GetConnectionInfo().m_strSystemDeviceName, "GX735 - Sideshift");
         EXPECT_EQ(r.pAuxGX735->GetConnectionInfo().m_nSystemDevice, 16);
         // The record says instance 1, but the auxiliary role uses 2, unlike the record's own
         // third word.
         EXPECT_EQ(r.pAuxGX735->GetInstance(), 2u);
         EXPECT_EQ(r.pAuxValveOutput, r.pAuxGX735);
       }},
      {"GX739 horizontal on a planer",
       {52, 18, 1, 18},
       [](CGNCDeviceFacts& f) { f.m_config.m_nMachineType = 36; },
       "CGX739DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pAuxGX739, nullptr);
         EXPECT_EQ(r.pAuxGX739->GetConnectionInfo().m_strSystemDeviceName, "GX739 - Horizontal");
         EXPECT_EQ(r.pAuxGX739->GetInterface(1), (CValveInterfacePair{5, 0x40804080}));
       }},
      {"GX739 main",
       {48, 18, 1, 17},
       nullptr,
       "CGX739DeviceHandler",
       [](const CGNCDevices&, const CGNCDeviceRoles& r) {
         ASSERT_NE(r.pMainGX739, nullptr);
         EXPECT_EQ(r.pMainGX739->GetConnectionInfo().m_strSystemDeviceName, "GX739 - Lift/Tilt");
         EXPECT_EQ(r.pMainValveOutput, r.pMainGX739);
         EXPECT_TRUE(r.pMainGX739->GetChannels().empty());  // a dozer: the inversion-mask path
       }},
      {"K7W3 indicate-only wrapper", {53, 50, 1, 23}, nullptr, "CK7W3IndicateWrapper", nullptr},
      {"active target on the right", {24, 42, 1, 4}, nullptr, "CLurdoDeviceHandler", nullptr},
      {"control-box link", {60, 48, 1, 95}, nullptr, "CKelvorFerncrestDeviceHandler", nullptr},
      {"radio of capability 63", {63, 31, 1, 53}, nullptr, nullptr, nullptr},
      {"model 6", {1, 6, 1, 95}, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGNCDeviceFacts facts = Facts();
    if (c.facts) c.facts(facts);
    // Build clears the handler list first, so the class names compared below belong to this record
    // alone.
    auto devices = Build(CDeviceSet{c.record}, facts);
    std::vector<std::string> expected;
    if (c.handler) expected.push_back(c.handler);
    // For the records in this table the switch handler is appended last, also when the record
    // itself creates nothing. Machine controllers that supply the switches behave differently and
    // have their own test.
    expected.push_back("CIOSwitchesDeviceHandler");
    EXPECT_EQ(Classes(), expected);
    if (c.check) c.check(*devices, devices->Roles());
    // Required for the rows without a handler too: the announcement is logged for a record whether
    // or not a handler comes out of it.
    EXPECT_TRUE(Log().Contains("Device Manager is about to create a device handler. Capability " +
                               std::to_string(c.record.m_nDeviceCode) + ", Model " +
                               std::to_string(c.record.m_nModelCode)));
  }
}

TEST_F(GNCDevicesTest, DisplayNamesComeFromTheCurrentStringsAndTheTextIdTable) {
  // A language package's strings, and a set-up that gives three texts other numbers.
  std::map<UINT, std::string> strings;
  // The four ids that are remapped below also get a plain text. If the id table were bypassed,
  // blade slope would show "text 3050" instead of "mapped text 7050", which points straight at the
  // cause.
  for (UINT id : {2795u, 2014u, 3050u, 3048u, 4260u, 20389u, 2936u, 2999u, 90u, 20398u, 20316u, 20313u, 2011u})
    strings[id] = "text " + std::to_string(id);
  for (UINT id : {7050u, 7048u, 7260u, 7011u}) strings[id] = "mapped text " + std::to_string(id);
  // Replaces the program strings that SetUp installed; TearDown clears this module as well.
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(strings));
  RegisterTextId(3050, [] { return 7050u; });
  RegisterTextId(3048, [] { return 7048u; });
  RegisterTextId(4260, [] { return 7260u; });
  RegisterTextId(2011, [] { return 7011u; });
  struct Case {
    CDeviceEntry record;  // capability, model, instance, feature
    // Matters for the two blade pitch rows: the same record is named from id 2014 with machine
    // control and from id 3048, mapped to 7048, without it.
    bool machineControl;
    const char* name;
  } cases[] = {
      {{1, 15, 1, 33}, true, "text 2795"},           // mainfall
      {{12, 15, 1, 30}, true, "mapped text 7050"},   // blade slope with its cross-slope sensor
      {{13, 15, 1, 31}, true, "text 2014"},          // blade pitch without a pitch sensor
      {{13, 15, 1, 31}, false, "mapped text 7048"},  // blade pitch, no machine control
      {{66, 15, 1, 34}, true, "mapped text 7260"},   // blade on ground
      {{10, 16, 1, 47}, true, "text 20389"},         // WQ755
      {{27, 26, 1, 76}, true, "text 2936"},          // ZB655 left
      {{28, 26, 1, 77}, true, "text 2999"},          // ZB655 right
      {{58, 45, 1, 56}, true, "text 90"},            // compaction meter
      {{35, 9, 1, 48}, true, "text 20398"},          // QJ655
      {{0, 4, 1, 8}, true, "text 20316"},            // total station
      {{22, 42, 1, 4}, true, "text 20313"},          // active target
      {{0, 17, 1, 15}, true, "mapped text 7011"},    // main GX735
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGNCDeviceFacts facts = Facts();
    facts.m_bMachineControlAvailable = c.machineControl;
    auto devices = Build(CDeviceSet{c.record}, facts);
    // Two entries mean that the record produced a handler, with the switch handler behind it.
    // Otherwise front() would be the switch handler and the name comparison would be about the
    // wrong device.
    ASSERT_GE(m_list.size(), 2u);
    EXPECT_EQ(m_list.front()->GetConnectionInfo().m_strSystemDeviceName, c.name);
  }
}

TEST_F(GNCDevicesTest, MachineControllersSupplyTheSwitchesAndAttachTheirSinks) {
  auto devices = Build(CDeviceSet{{54, 23, 1, 25}}, Facts());  // Helmark IGC
  // The list holds the controller alone. No switch handler is appended, because this controller
  // delivers the gear itself through the MachineGear sink checked below.
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CHMIGCDeviceHandler"}));
  EXPECT_TRUE(devices->AreSwitchesFromMachineController());
  EXPECT_TRUE(devices->Sinks().MachineGear.IsAttached());
  EXPECT_EQ(devices->Sinks().BladeRotation.GetStatusSlot(), 5);
  EXPECT_EQ(devices->Roles().pMainValveOutput, devices->Roles().pHMIGC);

  // The old controller handler is destroyed inside Build, so the sinks examined next belong to the
  // new assembly.
  devices = Build(CDeviceSet{{54, 20, 1, 23}}, Facts());  // K7W3
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CK7W3CrelvaneCANDeviceHandler"}));
  EXPECT_TRUE(devices->Sinks().MachineType.IsAttached());
  EXPECT_TRUE(devices->Sinks().VZQDynamicOffset.IsAttached());
  EXPECT_TRUE(devices->Sinks().ParameterEditBroadcast.IsAttached());

  // The STTT K7W3 leaves the switches to the switch handler.
  devices = Build(CDeviceSet{{54, 21, 1, 16}}, Facts());
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CSTTTK7W3DeviceHandler", "CIOSwitchesDeviceHandler"}));
}

// Left and right tracers of the two kinds share one sink a side: the second is built and listed,
// and its readings reach no sink.
TEST_F(GNCDevicesTest, TheFirstSonicTracerOfASideKeepsTheSink) {
  // Both records ask for the left sonic sink. Attaching both outputs would mute the two of them,
  // as the sink cases show, so the assembly attaches the first and leaves the second without a
  // sink. That is why neither a conflict nor a warning is expected.
  auto devices = Build(CDeviceSet{{27, 26, 1, 76}, {27, 27, 1, 78}}, Facts());
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CZB655CANDeviceHandler", "CZB755LeftCrelvaneCANSensorHandler",
                                                 "CIOSwitchesDeviceHandler"}));
  EXPECT_TRUE(devices->Sinks().LeftSonic.IsAttached());
  EXPECT_FALSE(devices->Sinks().LeftSonic.IsInConflict());
  EXPECT_FALSE(Log().Contains("(LeftSonic) is already attached"));
  const CDeviceHandlerConnectionInfo& zb655 = devices->Roles().pLeftZB655->GetConnectionInfo();
  EXPECT_EQ(zb655.m_nSystemDevice, 76);
  EXPECT_EQ(zb655.m_bPreferredAddress, 11);
  EXPECT_EQ(zb655.m_strSystemDeviceName, "ZB655 - Left");
  EXPECT_EQ(zb655.m_bOptionFlag, 0);
}

// Each sensor's connection record: its feature id, default address and final flag, as the
// diagnostics file lists the device (final flag set: "(optional)").
TEST_F(GNCDevicesTest, SensorConnectionRecordsCarryTheirFeatureAddressAndFinalFlag) {
  struct Case {
    const char* what;
    CDeviceEntry record;
    int feature;
    int address;
    int finalFlag;
  } const cases[] = {
      {"left VJ laser", {32, 7, 1, 51}, 51, 255, 1}, {"right VJ laser", {34, 7, 1, 52}, 52, 255, 1},
      {"QJ655", {37, 9, 1, 48}, 48, 5, 0},           {"mainfall KV755", {1, 15, 1, 33}, 33, 30, 1},
      {"WQ755", {10, 16, 1, 47}, 47, 33, 1},         {"OB587", {58, 44, 1, 55}, 55, 241, 0},
      {"Harnik", {58, 45, 1, 56}, 56, 243, 0},       {"OZ538", {58, 51, 1, 94}, 94, 246, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto devices = Build(CDeviceSet{c.record}, Facts());
    ASSERT_GE(m_list.size(), 2u);  // the sensor, then the switch handler
    // The sensor is at the front because the switch handler is appended after the handlers of the
    // configured records.
    const CDeviceHandlerConnectionInfo& info = m_list.front()->GetConnectionInfo();
    EXPECT_EQ(info.m_nSystemDevice, c.feature);
    EXPECT_EQ(info.m_bPreferredAddress, c.address);
    EXPECT_EQ(info.m_bOptionFlag, c.finalFlag);
  }
}

// Two records naming one role: the second creates nothing, so no role ever holds a handler
// that the list does not, and no handler is freed twice.
TEST_F(GNCDevicesTest, ARecordWhoseRoleIsFilledCreatesNothing) {
  // Capability and instance differ, but both records carry feature 51 and so mean the left laser
  // role. Whatever else a record says, a filled role stops it.
  auto devices = Build(CDeviceSet{{32, 7, 1, 51}, {33, 7, 2, 51}}, Facts());
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CVJCrelvaneCANSensorHandler", "CIOSwitchesDeviceHandler"}));
  EXPECT_TRUE(Log().Contains("System warning -- device handlers not correctly setup. (LeftLaser) is already created"));
  // A second valve device on the main valve output.
  devices = Build(CDeviceSet{{48, 17, 1, 15}, {49, 19, 1, 21}}, Facts());
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CGX735DeviceHandler", "CIOSwitchesDeviceHandler"}));
  // The two valve devices have typed roles of their own, GX735 and GX785. What they share is the
  // main valve output, so the second is refused there and its typed role stays null.
  EXPECT_EQ(devices->Roles().pMainGX785, nullptr);
}

TEST_F(GNCDevicesTest, TrainingReceiversTakeTheGNSSRolesThatAreFreeAndFeedTheirSinks) {
  auto devices = Build(CDeviceSet{}, Facts());
  // The result is the number of receivers added, and the first argument asks for a slave besides
  // the master. Both roles are free here, which gives 2.
  EXPECT_EQ(devices->AddTrainingGNSSReceivers(true, 1, 2, 1000), 2);
  EXPECT_NE(devices->Roles().pMasterGNSS, nullptr);
  EXPECT_NE(devices->Roles().pSlaveGNSS, nullptr);
  EXPECT_TRUE(devices->Sinks().MasterGPSPositionData.IsAttached());
  EXPECT_TRUE(devices->Sinks().SlaveGPSPositionData.IsAttached());
  // The training receivers come after the switch handler, because the constructor had already
  // appended that one when they were added.
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CIOSwitchesDeviceHandler", "CMasterDessekGPSCANSensorHandler",
                                                 "CSlaveDessekGPSCANSensorHandler"}));
  // A configured master keeps its role: only the slave is added, and no sink has two handlers.
  devices = Build(CDeviceSet{{16, 2, 1, 1}}, Facts());
  // Kept to compare by address: an equal pointer afterwards proves that the configured handler was
  // left in place and not replaced by a training one.
  const CMasterDessekGPSCANSensorHandler* configured = devices->Roles().pMasterGNSS;
  EXPECT_EQ(devices->AddTrainingGNSSReceivers(true, 1, 2, 1000), 1);
  EXPECT_EQ(devices->Roles().pMasterGNSS, configured);
  EXPECT_FALSE(devices->Sinks().MasterGPSPositionData.IsInConflict());
  // One receiver only.
  devices = Build(CDeviceSet{}, Facts());
  EXPECT_EQ(devices->AddTrainingGNSSReceivers(false, 1, 2, 1000), 1);
  EXPECT_EQ(devices->Roles().pSlaveGNSS, nullptr);
}

TEST_F(GNCDevicesTest, TheSwitchHandlerFollowsTheSettingAndThePlatform) {
  CGNCDeviceFacts facts = Facts();
  auto devices = Build(CDeviceSet{}, facts);
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CIOSwitchesDeviceHandler"}));
  EXPECT_TRUE(devices->Sinks().MachineGear.IsAttached());
  std::vector<int> gears;
  devices->Sinks().MachineGear.Wire([&gears](const EMachineGear& gear) { gears.push_back(gear); });
  // Makes the switch handler report its current inputs. The consumer is wired beforehand because
  // an unwired gear value would be dropped, and the result is a single report of gear 1.
  devices->RefreshSwitchInputs();
  EXPECT_EQ(gears, (std::vector<int>{1}));
  EXPECT_TRUE(Log().Contains("Reversing switch input detected: initial direction Forward"));

  // The setting alone is enough to select the CAN switch handler, even though the switch inputs
  // are still the ones that gave the CIOSwitchesDeviceHandler above.
  facts.m_config.m_bCANSwitches = true;
  Build(CDeviceSet{}, facts);
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CCANSwitchesDeviceHandler"}));
  facts.m_config.m_bCANSwitches = false;
  // The other route to the same handler: the setting is off again, but these inputs are
  // constructed with false.
  facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
  Build(CDeviceSet{}, facts);
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CCANSwitchesDeviceHandler"}));
}

// Every feature available and active, so that a kept expectation reads 2.
class CActiveFeatures : public CDeviceHandlerServices {
 public:
  int GetFeatureState(int) override { return 2; }
  int GetMachineType() override { return 23; }
  bool IsTindrellEnabled() override { return true; }
  int GetRunMode() override { return 0; }
  int GetSystemTypeFlag() override { return 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int) override { return nullptr; }
};

TEST_F(GNCDevicesTest, MastsTheSystemTypeDoesNotNeedAreNotExpected) {
  // Must be in place before Build, so that the handlers are created with these answers. An
  // expectation of 0 then means that the assembly cleared it, and not that a feature was inactive.
  SetDeviceHandlerServices(std::make_shared<CActiveFeatures>());
  CGNCDeviceFacts facts = Facts();
  // System type 12: the right mast without a right laser receiver is not expected.
  auto devices = Build(CDeviceSet{{41, 10, 1, 50}}, facts);
  EXPECT_EQ(devices->Roles().pRightMast->GetConnectionInfo().m_nExpectation, 0);
  // The mast record is unchanged from the build above; the added right laser receiver alone turns
  // the expectation from 0 to a kept one.
  devices = Build(CDeviceSet{{34, 7, 1, 52}, {41, 10, 1, 50}}, facts);
  EXPECT_NE(devices->Roles().pRightMast->GetConnectionInfo().m_nExpectation, 0);
  // System type 5: a left mast keeps its expectation beside a record of capability 22.
  facts.m_config.m_nSystemType = 5;
  devices = Build(CDeviceSet{{22, 42, 1, 4}, {39, 10, 1, 49}}, facts);
  EXPECT_NE(devices->Roles().pLeftMast->GetConnectionInfo().m_nExpectation, 0);
  // The same mast without the capability 22 record loses its expectation, so that record made the
  // difference in the build before.
  devices = Build(CDeviceSet{{39, 10, 1, 49}}, facts);
  EXPECT_EQ(devices->Roles().pLeftMast->GetConnectionInfo().m_nExpectation, 0);
  // The handlers go while the services are still installed; the global services are then cleared
  // for the tests that follow.
  m_list.clear();
  SetDeviceHandlerServices(nullptr);
}

TEST_F(GNCDevicesTest, ValveChannelsGoToTheConfiguredOutput) {
  const CGNCDevices::CValveChannelList main = {{1, 10, 0, 0}, {2, 11, 0, 0}};
  const CGNCDevices::CValveChannelList aux = {{3, 12, 0, 0}};
  // Nothing configured: dropped.
  auto devices = Build(CDeviceSet{}, Facts());
  // There is no output and no role to take the lists, so the test here is that both calls return
  // without touching a handler.
  devices->SetValveChannels(main);
  devices->SetAuxValveChannels(aux);
  // GX735 main and auxiliary.
  devices = Build(CDeviceSet{{48, 17, 1, 15}, {52, 17, 1, 16}}, Facts());
  devices->SetValveChannels(main);
  devices->SetAuxValveChannels(aux);
  // Main and auxiliary lists differ in content, so this pair of checks would also catch the two
  // being swapped.
  EXPECT_EQ(devices->Roles().pMainGX735->GetValveChannelSequence(), main);
  EXPECT_EQ(devices->Roles().pAuxGX735->GetValveChannelSequence(), aux);
  // Varnok: no valve output, the handler gets the list through its own role.
  devices = Build(CDeviceSet{{48, 24, 1, 71}}, Facts());
  devices->SetValveChannels(main);
  // The general main output is null for this device, so a list sent through that pointer alone
  // would be lost.
  EXPECT_EQ(devices->Roles().pVarnok->GetValveChannelSequence(), main);
  // Programmable valves.
  devices = Build(CDeviceSet{{48, 25, 1, 66}, {52, 25, 1, 67}}, Facts());
  devices->SetValveChannels(main);
  devices->SetAuxValveChannels(aux);
  EXPECT_EQ(devices->Roles().pMainProgrammableValve->GetValveChannelSequence(), main);
  EXPECT_EQ(devices->Roles().pAuxProgrammableValve->GetValveChannelSequence(), aux);
  // K7W3: the auxiliary entry joins the main list, once per call; an empty list adds nothing.
  devices = Build(CDeviceSet{{54, 20, 1, 23}}, Facts());
  devices->SetValveChannels(main);
  devices->SetAuxValveChannels({});
  // Two entries are passed and one is taken: main {1, 2} becomes {1, 2, 3}, and channel 4 is left
  // out. The empty call before it neither adds an entry nor uses up the chance to add one.
  devices->SetAuxValveChannels({{3, 12, 0, 0}, {4, 13, 0, 0}});
  const CGNCDevices::CValveChannelList joined = {{1, 10, 0, 0}, {2, 11, 0, 0}, {3, 12, 0, 0}};
  EXPECT_EQ(devices->Roles().pK7W3->GetValveChannelSequence(), joined);
}

// --- Total station and radios ---

TEST_F(GNCDevicesTest, TotalStationLinksAndBabbleAgent) {
  // The station and its radio must be linked whichever is created first, so the creation of the
  // later one has to complete the link. The whole set of checks runs for both orders.
  for (bool radioFirst : {true, false}) {
    SCOPED_TRACE(radioFirst ? "radio first" : "total station first");
    // The records are created one by one, in the wanted order.
    const CDeviceEntry station{53, 4, 1, 8};
    m_list.clear();
    CGNCDeviceFacts facts = Facts();
    // Built from an empty record set, so that the records can then be passed to
    // CreateDeviceHandler in an order the test controls.
    auto devices = std::make_unique<CGNCDevices>(m_bench.m_controlBox, m_manager, m_list, CDeviceSet{}, facts);
    const CDeviceEntry radioRecord{65, 37, 1, 53};
    if (radioFirst) {
      EXPECT_NE(devices->CreateDeviceHandler(radioRecord, nullptr), nullptr);
      // Null is the expected return for the total station and no sign of failure: its role is
      // filled all the same, as asserted below. The radio does return its handler.
      EXPECT_EQ(devices->CreateDeviceHandler(station, nullptr), nullptr);
    } else {
      EXPECT_EQ(devices->CreateDeviceHandler(station, nullptr), nullptr);
      EXPECT_NE(devices->CreateDeviceHandler(radioRecord, nullptr), nullptr);
    }
    const CGNCDeviceRoles& roles = devices->Roles();
    ASSERT_NE(roles.pTotalStation, nullptr);
    ASSERT_NE(roles.pTotalStationRadio, nullptr);
    ASSERT_NE(roles.pInstrumentAgent, nullptr);
    EXPECT_EQ(roles.pTotalStationRadio->GetConnectionInfo().m_strSystemDeviceName, "Radio");
    EXPECT_EQ(roles.pTotalStationRadio->GetConnectionInfo().m_nSystemDevice, 53);
    EXPECT_EQ(roles.pTotalStationRadio->GetConnectionInfo().m_bPreferredAddress, 44);
    EXPECT_TRUE(devices->Sinks().TotalStation.IsAttached());
    // A reading the station's mode decodes reaches whoever wired the "ZWJ/QYJ" sink.
    std::vector<C3DCoord> targets;
    devices->Sinks().TotalStation.Wire([&](const CQYJSensorData& r) { targets.push_back(r.m_target); });
    CQYJSensorData reading;
    reading.SetStatus(eSensorDataValid);
    reading.m_target = C3DCoord{1010.0, 2020.0, 101.5};
    // Feeds the reading in at the station, past any decoding, so what follows tests the path from
    // the station through the sink to the consumer.
    roles.pTotalStation->DeliverReading(reading);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_DOUBLE_EQ(targets[0].y, 2020.0);
    // The links: the radio's channel control and its site network reach the station's inputs.
    roles.pTotalStationRadio->ReportChannelControl(true);
    EXPECT_TRUE(roles.pTotalStation->HasRadioChannelControl());
    {
      // The scope ends the simulated stations before the babble links are tried. One joined
      // station is not enough for the network to count as available; the second makes it so, and
      // one leaving takes it away again.
      CSiteNetworkStations stations(roles.pTotalStationRadio->GetSlaveManager());
      stations.Join();
      EXPECT_FALSE(roles.pTotalStation->IsRadioNetworkAvailable());
      stations.Join();
      EXPECT_TRUE(roles.pTotalStation->IsRadioNetworkAvailable());
      stations.Leave();
      EXPECT_FALSE(roles.pTotalStation->IsRadioNetworkAvailable());
    }
    // The first babble link is taken, a second ignored.
    int first = 0;
    int second = 0;
    roles.pTotalStationRadio->NotifyBabbleLink(5, 6, &first);
    roles.pTotalStationRadio->NotifyBabbleLink(7, 8, &second);
    ASSERT_NE(devices->GetBabbleAgent(), nullptr);
    EXPECT_EQ(devices->GetBabbleAgent()->GetLink(), &first);
    EXPECT_TRUE(Log().Contains("Connect: Started 5"));
    EXPECT_FALSE(Log().Contains("Connect: Started 7"));
    // The handlers go before the assembly, as in the I/O manager.
    m_list.clear();
  }
}

TEST_F(GNCDevicesTest, GNSSRadioAndTarget) {
  // The radio record has feature 53 like the total station's radio, but its capability and model
  // make it a GNSS radio, so it fills pGNSSRadio and leaves the total station radio role empty.
  auto devices = Build(CDeviceSet{{22, 42, 1, 4}, {64, 31, 1, 53}}, Facts());
  EXPECT_EQ(Classes(),
            (std::vector<std::string>{"CLurdoDeviceHandler", "CGPSRadioDeviceHandler", "CIOSwitchesDeviceHandler"}));
  EXPECT_EQ(devices->Roles().pTotalStationRadio, nullptr);
  EXPECT_EQ(devices->Roles().pActiveTarget->GetConnectionInfo().m_strSystemDeviceName, "NK255");
  // The radio's model is not known yet: it goes by the plain radio name, kind 53, any address.
  ASSERT_NE(devices->Roles().pGNSSRadio, nullptr);
  const CDeviceHandlerConnectionInfo& radio = devices->Roles().pGNSSRadio->GetConnectionInfo();
  EXPECT_EQ(radio.m_strSystemDeviceName, "Radio");
  EXPECT_EQ(radio.m_nSystemDevice, 53);
  EXPECT_EQ(radio.m_bPreferredAddress, 255);
}

// --- Correction input ---

TEST_F(GNCDevicesTest, TheRadioSettingChoosesTheCorrectionInput) {
  // For these settings the assembly starts no correction worker at all; 1 and 3, tried below,
  // start one each.
  for (int radio : {0, 2, 4}) {
    SCOPED_TRACE(radio);
    CGNCDeviceFacts facts = Facts();
    facts.m_config.m_nRadio = radio;
    auto devices = Build(CDeviceSet{}, facts);
    EXPECT_EQ(devices->GetCorrectionWorkers().m_pKQR, nullptr);
    EXPECT_EQ(devices->GetCorrectionWorkers().m_pNTRIP, nullptr);
  }
  CGNCDeviceFacts facts = Facts();
  facts.m_config.m_nRadio = 1;
  auto devices = Build(CDeviceSet{}, facts);
  // The raw pointer is kept for comparison only; the worker stays owned by the assembly. An
  // unchanged address after the second start shows that the running worker was kept.
  const CKQRSerialInputWorker* serial = devices->GetCorrectionWorkers().m_pKQR.get();
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(devices->GetCorrectionWorkers().m_pNTRIP, nullptr);
  devices->StartKQRSerialInput();  // one exists: nothing more
  EXPECT_EQ(devices->GetCorrectionWorkers().m_pKQR.get(), serial);
  // Ends the assembly with its serial worker before the next one is built. Plain assignment from
  // Build would let the old one live until the new one had been made.
  devices.reset();

  facts.m_config.m_nRadio = 3;
  devices = Build(CDeviceSet{}, facts);
  const CNTRIPClientWorker* first = devices->GetCorrectionWorkers().m_pNTRIP.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(devices->GetCorrectionWorkers().m_pKQR, nullptr);
  // A second start replaces the running worker after stopping it.
  devices->StartNTRIPClient();
  // Presence is checked and not a new address: "first" no longer points to a live worker after the
  // replacement, and an allocator may hand out the same address again.
  EXPECT_NE(devices->GetCorrectionWorkers().m_pNTRIP, nullptr);
  // The missing timeout message shows that the replaced worker's thread ended within its stop
  // limit.
  EXPECT_FALSE(Log().Contains("did not stop within 1000 ms"));
}

}  // namespace
