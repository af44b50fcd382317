/*
 * Checks the machine queries against settings held in a test registry and device records supplied
 * by a fake of the I/O manager's services. A test writes settings, rebuilds the machine object
 * where an answer depends on it, and then asks the query. Device questions pass through the
 * registered services to the fake's map, so changing that map changes the next answer. The last
 * test follows the same path one layer further, from the device handlers' own functions to the
 * machine queries. The system type flag is set by a free function, so tests that turn it on also
 * turn it off.
 */
#include "Kelvor/machine/MachineQueries.h"

#include <gtest/gtest.h>

#include <map>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineHandlerServices.h"
#include "Kelvor/machine/SwitchWiring.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"
#include "settings/schema/ProgramFacts.h"

namespace {
using namespace regid;

// Connection records by unique-id kind, all connected.
class CFakeServices : public CMachineDeviceServices {
 public:
  // Keeps two cases apart: a kind missing from the map has no record and gives null, while a kind
  // mapped to false has a record that is not connected. Each call builds a new record, so one
  // already handed out does not follow later changes to the map.
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int kind) override {
    auto it = m_connected.find(kind);
    if (it == m_connected.end()) return nullptr;
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nSystemDevice = kind;
    record->m_nConnectionState = it->second ? 3 : 0;
    return record;
  }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>*) override {}
  // Gives the same bits for whichever kind is asked, so a test using this fake cannot tell kinds
  // apart.
  unsigned int GetControlsState(int) override { return m_nControlsState; }
  bool IsControlsEngaged() override { return true; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}

  // Keyed by unique-id kind, true for connected. Tests replace the whole map while the fake is
  // registered; the shared pointer makes the change visible without registering again.
  std::map<int, bool> m_connected;
  unsigned int m_nControlsState = 0;
};

TEST(MachineQueries, MastFittingFollowsTheMastSensorType) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 4);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, 0);
  EXPECT_FALSE(IsLeftMastFitted());
  EXPECT_TRUE(IsRightMastFitted());
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 5);
  // The left mast type is still 0 here, so sensor type 5 alone makes the left mast count as
  // fitted.
  EXPECT_TRUE(IsLeftMastFitted());

  // Side 3 looks at the right mast only when no left mast type is set.
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, 3);
  EXPECT_TRUE(IsQJ655MastFitted(3));
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, 2);
  EXPECT_FALSE(IsQJ655MastFitted(3));
  EXPECT_TRUE(IsQJ655MastFitted(2));
  EXPECT_FALSE(IsQJ655MastFitted(4));
  // HasQJ655Mast follows side 3, which now sees the left type 2, whereas HasAnyQJ655Mast accepts
  // the right type 3 on its own.
  EXPECT_FALSE(HasQJ655Mast());
  EXPECT_TRUE(HasAnyQJ655Mast());
}

TEST(MachineQueries, ValveModulesConnected) {
  CMachineTestRegistry registry(24);
  auto services = std::make_shared<CFakeServices>();
  SetMachineDeviceServices(services);
  // Valve module 0 needs both kind 13 and kind 14; one of the pair is not enough.
  registry.SetByte(ESection::eControls, Controls::ValveModule, 0);
  services->m_connected = {{13, true}};
  EXPECT_FALSE(AreValveModulesConnected());
  services->m_connected = {{13, true}, {14, true}};
  EXPECT_TRUE(AreValveModulesConnected());

  // With the auxiliary valve controlled, the auxiliary module decides.
  registry.Set(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos, true);
  registry.SetByte(ESection::eControls, Controls::ValveModule, 8);
  registry.SetByte(ESection::eControls, Controls::AuxValveModule, 6);
  // Bit 1 is the auxiliary valve, so this state brings AuxValveModule into the answer: kind 25
  // alone fails and kind 67 must be connected as well.
  services->m_nControlsState = 2;
  services->m_connected = {{25, true}};
  EXPECT_FALSE(AreValveModulesConnected());
  services->m_connected = {{25, true}, {67, true}};
  EXPECT_TRUE(AreValveModulesConnected());

  // Kinds 25 and 67 are still connected, so the false answer comes from the unknown module number
  // and not from a lost device. The number is also logged.
  registry.Registry().GetControlsRegKey()->SetByte(Controls::ValveModule, 10, eLogNever);
  EXPECT_FALSE(AreValveModulesConnected());
  EXPECT_TRUE(registry.Log().Contains("Unexpected valve module number (10) in registry"));
}

// No services are registered by this test, so kind 0 falls back to the stored ControlledValves,
// and only once the configuration allows controls. Kind 1 has no such fallback and gives 0.
TEST(MachineQueries, ControlsStateWithoutIOManager) {
  CMachineTestRegistry registry(24);
  registry.SetByte(ESection::eControls, Controls::ControlledValves, 5);
  EXPECT_EQ(QueryControlsState(0), 0u);  // controls not allowed by the configuration
  registry.Set(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos, true);
  EXPECT_EQ(QueryControlsState(0), 5u);
  EXPECT_EQ(QueryControlsState(1), 0u);
  EXPECT_FALSE(IsControlsEngaged());
  registry.SetMachineType(25);
  // Set again after the type change, so the 0 that follows is not due to this setting being off.
  registry.Set(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos, true);
  EXPECT_EQ(QueryControlsState(0), 0u);
}

TEST(MachineQueries, PhaseCentreNeedsKnownOffsets) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  // The zeros set when the machine object is built are values.
  C3DCoord centre = GetMastTopToPhaseCentre(1);
  // With zero antenna offsets the height is the fixed 0.085 m alone.
  EXPECT_DOUBLE_EQ(centre.z, 0.085);
  // Index 3 gives 1e308 instead of a usable distance. A caller has to test for it before
  // calculating, since merely doubling it overflows a double to infinity.
  EXPECT_EQ(GetMastTopToPhaseCentre(3).x, 1e308);
  SetAntennaPhaseCentreOffset(2, 0.01, 0.02, 0.1);
  centre = GetMastTopToPhaseCentre(2);
  EXPECT_DOUBLE_EQ(centre.x, 0.01);
  // The antenna's own height adds to the fixed part, 0.1 + 0.085 = 0.185, while x passes through
  // unchanged.
  EXPECT_DOUBLE_EQ(centre.z, 0.185);
}

TEST(MachineQueries, SerialPorts) {
  CMachineTestRegistry registry(23);
  EXPECT_EQ(ListAvailableSerialPorts(0), (std::vector<int>{1, 3, 4, 5, 6}));
  registry.SetByte(ESection::eRadio, Radio::Radio, 1);
  registry.SetByte(ESection::eRadio, Radio::CommPort, 3);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::WirelessCommsRadioType, 2);
  // The mode decides which ports in use are left out: mode 0 drops the radio's port 3 but keeps 1,
  // mode 1 drops 1 but keeps 3, and mode 2 drops both.
  EXPECT_EQ(ListAvailableSerialPorts(0), (std::vector<int>{1, 4, 5, 6}));
  EXPECT_EQ(ListAvailableSerialPorts(1), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(ListAvailableSerialPorts(2), (std::vector<int>{4, 5, 6}));
  SetSystemTypeFlag(true);
  // With the system type flag on, the mode 1 list shrinks from four ports to port 3 alone.
  EXPECT_EQ(ListAvailableSerialPorts(1), (std::vector<int>{3}));
  EXPECT_FALSE(IsSerialPortAvailable(2, 1));
  // EXPECT failures do not end a test, so this reset is reached even when a check above fails.
  SetSystemTypeFlag(false);
}

TEST(MachineQueries, ValveInversionAndChannels) {
  CMachineTestRegistry registry(24);
  registry.Registry().GetControlsRegKey()->SetUShort(Controls::ValvesToInvert, 0x0105, eLogNever);
  // Only the low three bits are rearranged. In 0x0105, bit 0 moves to bit 2, bit 2 moves to bit 1
  // and bit 8 stays, which gives 0x0106.
  EXPECT_EQ(GetValvesToInvertMask(), 0x0106);
  RecreateMachine();
  // A request to raise (1) is code 2, to lower (2) code 1, each swapped on an inverted valve.
  EXPECT_EQ(MakeValveCommand(1, 1, 9).m_bDirection, 1);  // inverted: bit 0
  EXPECT_EQ(MakeValveCommand(2, 1, 9).m_bDirection, 2);
  EXPECT_EQ(MakeValveCommand(2, 2, 9).m_bDirection, 1);
  EXPECT_EQ(MakeValveCommand(3, 2, 9).m_bDirection, 2);  // inverted: bit 2
  // The raise/lower switch is given the same inversion.
  EXPECT_EQ(GetMachineSwitchWiring().m_wInvertedValveNumbers, 0x0105);
  // This setting switches inversion off while ValvesToInvert keeps its value: raising valve 1 goes
  // back to code 2 and the wiring mask becomes 0.
  registry.Set(ESection::eMachineApplication, MachineApplication::DisableTindrell, true);
  EXPECT_EQ(MakeValveCommand(1, 1, 9).m_bDirection, 2);
  EXPECT_EQ(GetMachineSwitchWiring().m_wInvertedValveNumbers, 0);

  registry.SetByte(ESection::eControls, Controls::ValveModule, 6);
  registry.SetByte(ESection::eControls, Controls::LeftProgrammableValveNumber, 7);
  // Mask 7 asks for all three channels, listed as left, right, auxiliary. The invert mask is by
  // channel too, so its bit 0 marks the right channel, valve 2, and not valve 1. The left channel
  // uses the programmed number 7.
  const auto channels = BuildValveChannelList(7, 1);
  // An ASSERT, because the lines below index the list and must not run on a shorter one.
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0], (std::pair<int, bool>{7, false}));
  EXPECT_EQ(channels[1], (std::pair<int, bool>{2, true}));
  EXPECT_EQ(channels[2], (std::pair<int, bool>{3, false}));
}

TEST(MachineQueries, FeatureStates) {
  CMachineTestRegistry registry(23);
  registry.Set(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor, true);
  RecreateMachine();
  EXPECT_EQ(GetMachineFeatureState(7), 0);
  EXPECT_EQ(GetMachineFeatureState(31), 2);
  EXPECT_EQ(GetMachineFeatureState(30), 1);
  EXPECT_EQ(GetMachineFeatureState(34), 0);  // 3D dozer with a pitch sensor
  EXPECT_EQ(GetMachineFeatureState(81), 1);
  EXPECT_EQ(GetMachineFeatureState(100), 2);

  // Feature 32 and the body sensor are the stored entry itself; the body's roll stays an
  // excavator's question. Only the excavator family's settings hold the entry: elsewhere it reads 0.
  const struct {
    int machineType;
    int bodySensor;
    int read;
    int feature32;
    bool bodyRoll;
  } kBodySensorCases[] = {
      {25, 2, 2, 2, true}, {25, 1, 1, 0, false}, {25, 3, 3, 0, true},  {37, 2, 2, 2, true},
      {37, 0, 0, 0, true}, {23, 2, 0, 0, false}, {24, 2, 0, 0, false},
  };
  // Feature 32 is on only for a stored 2, while the roll answer on types 25 and 37 is refused only
  // for 1. So type 25 with 3 has roll but no feature 32, and type 37 with 0 still has roll.
  for (const auto& c : kBodySensorCases) {
    SCOPED_TRACE(testing::Message() << "machine " << c.machineType << " body sensor " << c.bodySensor);
    registry.SetMachineType(c.machineType);
    registry.SetByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor, c.bodySensor);
    RecreateMachine();
    EXPECT_EQ(GetExcavatorBodySensor(), c.read);
    EXPECT_EQ(GetMachineFeatureState(32), c.feature32);
    EXPECT_EQ(HasExcavatorBodyRoll(), c.bodyRoll);
  }
}
}  // namespace

namespace {

TEST(MachineQueries, DeviceHandlersAskTheMachineOnceItsServicesAreRegistered) {
  CMachineTestRegistry registry(24);
  auto services = std::make_shared<CFakeServices>();
  // Sets up three cases for IsDeviceOk: 49 is connected, 50 has a record in state 0, and 51 has no
  // record.
  services->m_connected = {{49, true}, {50, false}};
  SetMachineDeviceServices(services);

  // Unregistered: unavailable, normal run mode, no simulation, no handler for any device.
  EXPECT_EQ(devices::GetFeatureState(31), 0);
  EXPECT_EQ(devices::GetMachineType(), 0);
  EXPECT_EQ(devices::GetRunMode(), 0);
  EXPECT_EQ(devices::GetSystemTypeFlag(), 0);
  EXPECT_EQ(devices::FindDeviceHandlerInfo(49), nullptr);
  EXPECT_FALSE(devices::IsDeviceOk(49));

  // The argument becomes the run mode that the device handlers read back.
  RegisterMachineHandlerServices(1);
  EXPECT_EQ(devices::GetFeatureState(31), GetMachineFeatureState(31));
  EXPECT_NE(devices::GetFeatureState(31), 0);
  EXPECT_EQ(devices::GetMachineType(), 24);
  EXPECT_EQ(devices::GetRunMode(), 1);
  // Stops the test on null, since the next line dereferences the result.
  ASSERT_NE(devices::FindDeviceHandlerInfo(49), nullptr);
  EXPECT_EQ(devices::FindDeviceHandlerInfo(49)->m_nSystemDevice, 49);
  EXPECT_TRUE(devices::IsDeviceOk(49));
  EXPECT_FALSE(devices::IsDeviceOk(50)) << "a record in state 0 reports no state";
  EXPECT_FALSE(devices::IsDeviceOk(51));
  SetSystemTypeFlag(true);
  EXPECT_EQ(devices::GetSystemTypeFlag(), 1);
  SetSystemTypeFlag(false);

  // The fake is still registered with the machine queries, so the null below shows that the
  // handlers' own link to them is gone.
  UnregisterMachineHandlerServices();
  EXPECT_EQ(devices::GetRunMode(), 0);
  EXPECT_EQ(devices::FindDeviceHandlerInfo(49), nullptr);
}

}  // namespace
