// The kerb-and-gutter sensor set's devices: which handlers it makes for a configuration, that a
// reading from each reaches the set, and the positioning diagnostics record it sends.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Kavren/devices/FerncrestLink.h"
#include "Kavren/devices/HeadingCompassHandlers.h"
#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/SiteNetworkStations.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "host/testing/TemporaryFolder.h"

namespace kavren {
namespace {

// Converts degrees to radians: the tests state angles in degrees and the set keeps them in
// radians.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Opens members of the set that the tests need: the dimensions can be given directly and the
// diagnostics record can be read.
class CTestSet : public CKerbAndGutterSensorSet {
 public:
  using CKerbAndGutterSensorSet::CKerbAndGutterSensorSet;
  using CKerbAndGutterSensorSet::UseMeasureupSolution;
  // A reference to the live record, so a test can take it once and see each later reading through
  // it.
  const CSensorDiagnosticsData& Diagnostics() const { return m_diagnostics; }
};

// Counts how often the set asks for a position and never makes a solution, so a test sees that a
// sample got through without needing a full positioning.
class CCountingProcessing : public CPositionProcessingHandler {
 public:
  bool ProcessPosition() override {
    ++m_nCalls;
    return false;
  }
  const void* GetOutputState() override { return nullptr; }
  int m_nCalls = 0;
};

// Builds a bus message as a handler would receive it. The time given here is what the tests later
// find as the time stamp of the reading.
CJ1939Message Message(uint32_t pgn, std::vector<uint8_t> bytes, DWORD time) {
  CJ1939Message message;
  message.SetHeader(6, pgn, 0xFF, 0x30);
  message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  message.m_dwTime = time;
  return message;
}

// Builds sets on a simulated control box. Make can be called several times in a test, so one body
// can go through several configurations.
class KerbSensorSetDevices : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    bench.emplace();
  }
  void TearDown() override {
    // The set goes before the bench, because its stack pointer refers to an object inside the
    // bench.
    set.reset();
    bench.reset();
    CPavingStoreTest::TearDown();
  }
  void Make(const std::string& compassPort, const std::string& programFolder = {}) {
    // The port has to be stored before CreateDeviceHandlers, which chooses the kind of compass
    // from it.
    Keys().YawCompassSerialPort.SetValue(compassPort, nullptr);
    // An aliasing pointer with an empty owner: it points at the bench's control box but neither
    // counts references nor deletes it. The bench must therefore outlive the set.
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(std::shared_ptr<void>{}, &bench->m_controlBox);
    set = std::make_unique<CTestSet>(stack, &processing);
    // Also has to come before CreateDeviceHandlers, as the folder decides whether the station gets
    // its radio agent. An empty name leaves the set's own folder in place.
    if (!programFolder.empty()) set->SetProgramFolder(programFolder);
    set->CreateDeviceHandlers();
  }
  // Lists system device number and name of each handler in the order the set holds them, so the
  // comparison covers order and count as well as kind.
  std::vector<std::pair<int32_t, std::string>> Sensors() const {
    std::vector<std::pair<int32_t, std::string>> kinds;
    for (const auto& sensor : set->GetSensors())
      kinds.emplace_back(sensor->GetConnectionInfo().m_nSystemDevice,
                         sensor->GetConnectionInfo().m_strSystemDeviceName);
    return kinds;
  }

  CDeviceTexts texts;
  std::optional<testing_can::CJ1939DeviceHandlerTestBench> bench;
  CCountingProcessing processing;
  // Declared last and so destroyed first, ahead of the bench and the processing handler it refers
  // to.
  std::unique_ptr<CTestSet> set;
};

// Runs the same checks for three compass ports. An empty name and a CAN port give the bus compass,
// a COM port the serial one, and the rest of the machine stays the same.
TEST_F(KerbSensorSetDevices, MakesTheMachinesHandlersWithTheCompassTheSettingNames) {
  struct Case {
    const char* port;
    bool busCompass;
  };
  for (const Case& c : {Case{"", true}, Case{"CAN1:", true}, Case{"COM7:", false}}) {
    SCOPED_TRACE(c.port);
    Make(c.port);
    using Kinds = std::vector<std::pair<int32_t, std::string>>;
    // This list is the same for all three ports, so it cannot show which compass was made. The two
    // casts after it do that.
    EXPECT_EQ(Sensors(), (Kinds{{63, "KV79x"},
                                {89, "QWK613"},
                                {4, "NK255"},
                                {4, "NK255"},
                                {8, "QWKx65"},
                                {7, "QXJOnFernCrestAgent"},
                                {set->GetRadio()->GetConnectionInfo().m_nSystemDevice, "ZUJ8735"},
                                {52, "Ferncrest"}}));
    EXPECT_EQ(dynamic_cast<CNMEA2000CompassDeviceHandler*>(set->GetCompass()) != nullptr, c.busCompass);
    EXPECT_EQ(dynamic_cast<CBelvonDeviceHandler*>(set->GetCompass()) != nullptr, !c.busCompass);
    // Both instrument agents are made: the control-box link's is the station's, and the site
    // network's takes the first link the radio reports. Beside this program lies no site-network
    // proxy library, so the station has no radio agent.
    CTamsoBabbleAgent* siteAgent = set->GetSiteNetworkAgent();
    ASSERT_NE(siteAgent, nullptr);
    EXPECT_EQ(siteAgent->GetName(), "QXJOnQYXAgent");
    EXPECT_EQ(siteAgent->GetTotalStation(), set->GetTotalStation());
    // The integers only lend their addresses as two different links. The second one must not
    // replace the first.
    int link = 0, other = 0;
    set->GetRadio()->NotifyBabbleLink(4, 5, &link);
    set->GetRadio()->NotifyBabbleLink(6, 7, &other);
    EXPECT_EQ(siteAgent->GetLink(), &link);
    // The station hears whether the radio's site network is there.
    {
      // The stations exist only inside this block, so the network has to be checked before it
      // closes.
      CSiteNetworkStations stations(set->GetRadio()->GetSlaveManager());
      stations.Join();
      stations.Join();
      EXPECT_TRUE(set->GetTotalStation()->IsRadioNetworkAvailable());
    }
    EXPECT_EQ(set->GetTotalStation()->GetJ1939Agent(), set->GetLinkAgent());
    EXPECT_EQ(set->GetTotalStation()->GetRadioAgent(), nullptr);
    EXPECT_EQ(set->GetTotalStation()->GetSearchRadius(), 3.0);
    EXPECT_EQ(set->GetTotalStation()->GetSearchLimit(), 1.0);
    // The targets keep their identities under their own prefixes; the station tracks the rear one.
    EXPECT_EQ(set->GetRearTarget()->GetTargetIdKey().GetName(),
              "Machine.Paver.CurbMachine.DeviceHandler.RearNK255.TargetID");
    EXPECT_EQ(set->GetFrontTarget()->GetTargetIdKey().GetName(),
              "Machine.Paver.CurbMachine.DeviceHandler.FrontNK255.TargetID");
    // Compared by address: the station refers to the rear target's own key, not to another key
    // with an equal value.
    EXPECT_EQ(set->GetTotalStation()->GetTargetIdKey(), &set->GetRearTarget()->GetTargetIdKey());
    // The tilt sensor reads the paving angle-sensor keys.
    EXPECT_EQ(set->GetTiltSensor()->GetSettings().m_reportingRateMs.GetName(),
              "Machine.CurbMachine.AngleSensors.RequiredReportingRate");
    EXPECT_EQ(set->GetTiltSensor()->GetSettings().m_reportingRateMs.GetValue(), 100);
    // Frees the old set before the next one is built. The assignment in Make alone would build the
    // new set first and destroy the old one after it.
    set.reset();
  }
}

// Builds the set twice on the same folder, first empty and then with a file of the library's name,
// so the file is the only difference between the two results.
TEST_F(KerbSensorSetDevices, TheStationTakesTheSiteNetworkAgentOnlyWithItsProxyLibraryBesideTheProgram) {
  host::testing::CTemporaryFolder folder;
  // An empty path would make Make skip SetProgramFolder, and the test would then look in another
  // folder.
  ASSERT_FALSE(folder.Path().empty());
  Make("CAN1:", folder.Path());
  EXPECT_EQ(set->GetTotalStation()->GetRadioAgent(), nullptr) << "no library";
  set.reset();
  // A text file is enough, since only the presence of the name counts when the handlers are made.
  // The temporary stream closes at the end of this statement, so the file is complete before Make
  // looks for it.
  std::ofstream(folder.File("libquenrixqyxcontainerps.so")) << "not loaded";
  Make("CAN1:", folder.Path());
  EXPECT_EQ(set->GetTotalStation()->GetRadioAgent(), set->GetSiteNetworkAgent());
  // The control-box agent stays in place; the radio agent is added beside it.
  EXPECT_EQ(set->GetTotalStation()->GetJ1939Agent(), set->GetLinkAgent());
}

// The other handlers need the control-box stack. Without one their accessors give null, as the
// tilt sensor shows, and callers have to allow for that.
TEST_F(KerbSensorSetDevices, WithoutAStackOnlyTheTotalStationIsMade) {
  set = std::make_unique<CTestSet>(nullptr, &processing);
  set->CreateDeviceHandlers();
  ASSERT_EQ(set->GetSensors().size(), 1u);
  EXPECT_EQ(set->GetSensors()[0]->GetConnectionInfo().m_nSystemDevice, 8);
  EXPECT_EQ(set->GetTiltSensor(), nullptr);
}

// Hands a reading to each handler at its own entry point and looks for it in the set's diagnostics
// record, which shows that the handlers were connected to the set when they were made.
TEST_F(KerbSensorSetDevices, AReadingFromEachHandlerReachesTheSet) {
  // Mounted in the machine's own axes, so the readings arrive as sent.
  Keys().KerbMountingOrientation.SetValue(static_cast<EDualAxisSensorOrientation>(0), nullptr);
  Keys().KerbMountedUpsideDown.Set(false, nullptr);
  Make("CAN1:");
  // Slopes of 1° and 2°, rates of 1, 2 and 3 °/s, as the sensor sends them.
  set->GetTiltSensor()->OnSlopeMessage(Message(gruno::kSlopePgn, {0x00, 0x80, 0x7D, 0x00, 0x00, 0x7E}, 1111));
  const CSensorDiagnosticsData& d = set->Diagnostics();
  EXPECT_NEAR(d.m_aEntries[1].value, 1 * kDegree, 1e-12);  // pitch
  EXPECT_NEAR(d.m_aEntries[0].value, 2 * kDegree, 1e-12);  // cross slope
  EXPECT_EQ(d.m_aEntries[0].timeStamp, 1111u);
  // Sent with time 0, as only the values of the rates are checked here.
  set->GetTiltSensor()->OnAngularRateMessage(Message(gruno::kAngularRatePgn, {0x80, 0x7D, 0x00, 0x7E, 0x80, 0x7E}, 0));
  EXPECT_NEAR(d.m_aEntries[4].value, 1 * kDegree, 1e-12);  // pitch rate
  EXPECT_NEAR(d.m_aEntries[3].value, 2 * kDegree, 1e-12);  // cross-slope rate
  EXPECT_NEAR(d.m_aEntries[2].value, 3 * kDegree, 1e-12);  // yaw rate
  // The yaw rate is kept twice, in the diagnostics record and as the latest value, and both have
  // to agree.
  EXPECT_NEAR(set->GetLatestYawRate(), 3 * kDegree, 1e-12);

  // The cast holds because the port CAN1: gives the bus compass.
  static_cast<CNMEA2000CompassDeviceHandler*>(set->GetCompass())
      ->GetDecoder()
      .DecodeVesselHeading(Message(CHeadingDecoder::kVesselHeadingPgn, {0, 0x10, 0x27, 0, 0, 0, 0, 0}, 2222));
  // Entry 9 is the heading in radians, and its time stamp is the one from the message.
  EXPECT_DOUBLE_EQ(d.m_aEntries[9].value, 1.0);
  EXPECT_EQ(d.m_aEntries[9].timeStamp, 2222u);

  // A total-station sample is positioned at once once the dimensions are known.
  auto measureup = std::make_shared<CCalibrationMeasureupSolution>();
  measureup->m_frontTarget = {0.3, 6, 0.1};
  measureup->m_rearMastDirection = measureup->m_frontMastDirection = {0, 0, 1};
  // Without the dimensions the sample would not be passed on for positioning and the count would
  // stay at zero.
  set->UseMeasureupSolution(measureup);
  CQYJSensorData sample;
  sample.SetStatus(0);
  // Stamped with the current tick, as this fixture has no driven clock.
  sample.SetTimeStamp(GetCurrentTickCount());
  sample.m_target = sample.m_sensor = {20, 30, 1};
  set->GetTotalStation()->DeliverReading(sample);
  // Exactly one call, made while the reading is being delivered, with no heartbeat or timer in
  // between.
  EXPECT_EQ(processing.m_nCalls, 1);
}

// The sensor sends pitch 1° and cross slope 2° on its channels A and B, and rates of 1, 2 and
// 3 °/s: what the set takes as the machine's angles depends on how the sensor is mounted.
TEST_F(KerbSensorSetDevices, TheTiltSensorsReadingsAreTurnedByItsMounting) {
  // Each row gives the mounting settings and the angles expected from the same two messages.
  // Orientation -1 means automatic, where model and mould side decide how the sensor sits.
  struct Row {
    const char* name;
    int orientation;
    int model;
    bool mouldSide;
    bool upsideDown;
    double pitch, crossSlope, yawRate;  // degrees and degrees per second
  } rows[] = {
      {"connector left", 1, eBrenmarkSF5B, false, false, -2, 1, 3},
      {"automatic on model 3, mould side 1: left", -1, eBrenmarkSF5C, true, false, -2, 1, 3},
      {"automatic on model 0: back, upside down by default", -1, eBrenmarkSF5B, true, true, 1, -2, -3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Keys().KerbMountingOrientation.SetValue(static_cast<EDualAxisSensorOrientation>(row.orientation), nullptr);
    Keys().KerbMachineModel.SetValue(static_cast<EKerbGutterMachineModel>(row.model), nullptr);
    Keys().KerbMoldSide.Set(row.mouldSide, nullptr);
    // Written in every row, so that no row inherits the setting of the one before it.
    Keys().KerbMountedUpsideDown.Set(row.upsideDown, nullptr);
    Make("CAN1:");
    set->GetTiltSensor()->OnSlopeMessage(Message(gruno::kSlopePgn, {0x00, 0x80, 0x7D, 0x00, 0x00, 0x7E}, 1111));
    set->GetTiltSensor()->OnAngularRateMessage(
        Message(gruno::kAngularRatePgn, {0x80, 0x7D, 0x00, 0x7E, 0x80, 0x7E}, 0));
    const CSensorDiagnosticsData& d = set->Diagnostics();
    EXPECT_NEAR(d.m_aEntries[1].value, row.pitch * kDegree, 1e-12);
    EXPECT_NEAR(d.m_aEntries[0].value, row.crossSlope * kDegree, 1e-12);
    EXPECT_NEAR(d.m_aEntries[4].value, row.pitch * kDegree, 1e-12) << "the pitch rate turns with the pitch";
    EXPECT_NEAR(d.m_aEntries[3].value, row.crossSlope * kDegree, 1e-12);
    EXPECT_NEAR(d.m_aEntries[2].value, row.yawRate * kDegree, 1e-12);
    set.reset();
  }
}

TEST_F(KerbSensorSetDevices, TheSerialCompassDeliversToTheSet) {
  Make("COM7:");
  // Feeds a complete heading sentence to the parser directly, without opening a port. The cast
  // holds because COM7: gives the serial compass.
  static_cast<CBelvonDeviceHandler*>(set->GetCompass())->ParseText("$GPHDT,123.4,T*31\r\n");
  EXPECT_NEAR(set->Diagnostics().m_aEntries[9].value, 123.4 * kDegree, 1e-12);
}

// The ages are kept in 16 bits, so they wrap at 65 536 ms. The test uses one sample after the
// valve output and one long before it.
TEST_F(KerbSensorSetDevices, TheDiagnosticsEndWithTheSampleAgesBeforeTheLastValveOutputWrapped) {
  set = std::make_unique<CTestSet>(nullptr, &processing);
  CPublishedMessages<CJ1939DiagnosticMessage> records;
  // Read once, so that both sample times are measured from the same output tick.
  const DWORD output = GetLastValveOutputTick();
  C3DSolution solution;
  solution.m_dHeading = 1;
  // 70 000 ms after the output wraps to 65 536 − 4464 = 61 072; 65 541 ms before it to 5.
  set->PublishPositioningDiagnostics(solution, 0, 0, 0, output + 70000, output - 65541);
  ASSERT_EQ(records.Count(), 1u);
  const CJ1939DiagnosticMessage& m = *records.All()[0];
  // Two leading bytes, thirteen values of four bytes and two ages of two bytes make 58. The ages
  // therefore begin at byte 2 + 52 = 54 and at byte 56.
  ASSERT_EQ(m.GetLength(), 2u + 13 * 4 + 2 * 2);
  EXPECT_EQ(m.GetByte(0), 67);
  EXPECT_EQ(m.GetByte(1), 1);
  // Puts together a 16-bit word with its low byte first.
  const auto word = [&](uint32_t at) { return m.GetByte(at) | m.GetByte(at + 1) << 8; };
  // The unsigned subtraction wraps and the cast keeps the low 16 bits: 2 * 65 536 - 70 000 = 61
  // 072.
  EXPECT_EQ(word(54), static_cast<uint16_t>(0u - 70000u));
  EXPECT_EQ(word(54), 61072);
  // 65 541 - 65 536 = 5, so an age of more than a full turn reads like a very recent one.
  EXPECT_EQ(word(56), 5);
}

// A target switch asks the machine's total station to search for the chosen target's ID, and is
// announced only when the station takes the search; the tracked flag follows the request.
TEST_F(KerbSensorSetDevices, ATargetSwitchIsAnnouncedOnlyWhenTheTotalStationTakesTheSearch) {
  struct Search {
    unsigned id;
    double radius;
    std::optional<C3DCoord> expected;
  };
  struct Case {
    const char* name;
    bool connected;
    bool sessionTakes;
  };
  // The first two cases differ in whether a search command is installed at all, the last two in
  // whether the instrument accepts the search.
  for (const Case& c : {Case{"no instrument session", false, false}, Case{"not connected", false, true},
                        Case{"the instrument refuses", true, false}, Case{"the instrument takes it", true, true}}) {
    SCOPED_TRACE(c.name);
    Make("");
    // Different IDs, 5 for the rear and 6 for the front, so that a recorded search shows which
    // target was meant.
    set->GetRearTarget()->GetTargetIdKey().Set(5, nullptr);
    set->GetFrontTarget()->GetTargetIdKey().Set(6, nullptr);
    CTamsoDeviceHandler& station = *set->GetTotalStation();
    std::vector<Search> searches;
    if (c.connected) station.OnAgentStarted();
    if (std::string(c.name) != "no instrument session")
      station.SetTargetSearchCommand([&](unsigned char id, double radius, const C3DCoord* expected) {
        // The expected position is copied out of the pointer, so the record does not depend on how
        // long the caller keeps it.
        searches.push_back({id, radius, expected ? std::optional<C3DCoord>(*expected) : std::nullopt});
        return c.sessionTakes;
      });
    // Made anew for each case, so it holds only the switches announced in this one.
    CPublishedMessages<CSwitchedTarget> switched;

    // A search is taken only if the station is connected and the instrument accepts it. The key
    // and the announcements depend on this; the tracked flag does not.
    const bool taken = c.connected && c.sessionTakes;
    set->SwitchToTarget(true);
    EXPECT_TRUE(set->IsFrontTargetTracked());
    // When the search is not taken, the station goes on with the rear target's key although the
    // set already reports the front target as tracked.
    EXPECT_EQ(station.GetTargetIdKey(),
              taken ? &set->GetFrontTarget()->GetTargetIdKey() : &set->GetRearTarget()->GetTargetIdKey());
    set->SwitchToTargetAt(false, C3DCoord{1, 2, 3});
    EXPECT_FALSE(set->IsFrontTargetTracked());

    const std::vector<int> announced = switched.Collect([](const CSwitchedTarget& t) { return int(t.m_bFront); });
    EXPECT_EQ(announced, taken ? std::vector<int>({1, 0}) : std::vector<int>());
    // Without a connection the command is not called at all, even in the case where it is
    // installed and would accept.
    if (!c.connected) {
      EXPECT_TRUE(searches.empty());
      continue;
    }
    // The refusing instrument was also asked both times: a refusal stops the announcement, not the
    // request.
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].id, 6u);
    // With no expected position to aim at, the radius has to reach from one target to the other.
    // It is their separation plus a tenth, so 5 m apart would give 5.5 m.
    EXPECT_DOUBLE_EQ(searches[0].radius, 1.1 * set->GetTargetSeparation());
    EXPECT_FALSE(searches[0].expected);
    EXPECT_EQ(searches[1].id, 5u);
    // SwitchToTargetAt passes its position on to the instrument, where the plain switch above
    // passes none.
    ASSERT_TRUE(searches[1].expected);
    EXPECT_EQ(searches[1].expected->x, 1);
    EXPECT_EQ(searches[1].expected->z, 3);
  }
}

}  // namespace
}  // namespace kavren
