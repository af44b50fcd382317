// The measure-up exchange through the real KWOBL dozer manager, against a stand-in of the K7W3
// controller that speaks the parameter-editing protocol on the CAN fixture: a change broadcast
// read in full into one settings batch, the blade wear and machine name written back, the raw
// conversions, replies that were not asked for, values outside the keys' limits, and a
// controller that stops answering.

#include "Kelvor/dialogs/kwobl/KWOBLMeasureUpExchange.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCManagerDozerKWOBL.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/valves/K7W3Identification.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

using kwobl::CKWOBLMeasureUpExchange;
using testing_dozer::CDozerManagerBench;
namespace d = regid::Dimensions;
using CCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kController = 0x2A;
constexpr uint8_t kDisplay = testing_can::CJ1939DeviceHandlerTestBench::kDisplayAddress;
constexpr uint32_t kProprietaryA = 0xEF00;
const char* const kPitch = "Machine.Dimensions.KWOBL.MeasureUpChassisPitch";
const char* const kRoll = "Machine.Dimensions.KWOBL.MeasureUpChassisRoll";
const char* const kBack = "Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint";
const char* const kHeight = "Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack";

J1939_NAME ControllerName() {
  J1939::NameFields fields;
  fields.identityNumber = 77;
  fields.manufacturerCode = CK7W3Identification::kManufacturerCode;
  fields.function = CK7W3Identification::kFunctionK7W3;
  return J1939::MakeName(fields);
}

// The K7W3 controller's parameter side: it answers range requests with its seventeen values (the
// name as a multi-frame reply) and edit requests with the status it is told to give.
class CControllerStandIn {
 public:
  explicit CControllerStandIn(testing_can::CJ1939DeviceHandlerTestBench& bus) : m_bus(bus) {}

  // Frames the display sent the controller since the last call, answering as told.
  std::vector<Bytes> Serve(bool answer = true, size_t replies = 17) {
    std::vector<Bytes> requests;
    for (const CCANFrame& frame : m_bus.TakeSentWithPgn(kProprietaryA)) {
      if (J1939::PduSpecificOf(frame.id) != kController) continue;
      requests.emplace_back(frame.data, frame.data + frame.length);
      if (!answer) continue;
      if (frame.data[0] == ParameterEditing::eInfoRangeRequest) AnswerRange(replies);
      if (frame.data[0] == ParameterEditing::eEditRequest) {
        m_edits.push_back(requests.back());
        Send({ParameterEditing::eEditReply, frame.data[1], frame.data[2], m_bEditStatus, frame.data[4], frame.data[5]});
      }
    }
    return requests;
  }
  void AnswerRange(size_t replies) {
    Send({ParameterEditing::eInfoRangeReply, 1, 0, 17, 0, 0, 17, 0});
    size_t sent = 0;
    for (const auto& [id, raw] : m_mapWords) {
      if (sent++ == replies) return;
      SendWord(id, raw);
    }
    if (sent++ < replies) SendName();
  }
  void SendWord(uint16_t id, uint16_t raw) {
    Send({ParameterEditing::eInfoReply, 3, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
          static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)});
  }
  // Info reply of parameter 17 by the transport protocol: code, type 7, id, the text and its end.
  void SendName() {
    Bytes message{ParameterEditing::eInfoReply, 7, 17, 0};
    message.insert(message.end(), m_strName.begin(), m_strName.end());
    message.push_back(0);
    const auto size = static_cast<uint8_t>(message.size());
    const auto packets = static_cast<uint8_t>((message.size() + 6) / 7);
    m_bus.Receive(J1939::MakeIdentifier(7, 0xEC00, kDisplay, kController),
                  {0x10, size, 0x00, packets, 0xFF, 0x00, 0xEF, 0x00});
    for (uint8_t packet = 0; packet < packets; ++packet) {
      CCANFrame frame{};
      frame.id = J1939::MakeIdentifier(7, 0xEB00, kDisplay, kController);
      frame.length = 8;
      frame.data[0] = static_cast<uint8_t>(packet + 1);
      for (int i = 0; i < 7; ++i) {
        const size_t at = packet * 7u + i;
        frame.data[i + 1] = at < message.size() ? message[at] : 0xFF;
      }
      m_bus.Receive(frame);
    }
  }
  void Send(std::initializer_list<uint8_t> bytes) {
    m_bus.Receive(J1939::MakeIdentifier(6, kProprietaryA, kDisplay, kController), bytes);
  }

  testing_can::CJ1939DeviceHandlerTestBench& m_bus;
  std::map<uint16_t, uint16_t> m_mapWords;
  std::string m_strName = "D6 North";
  uint8_t m_bEditStatus = 0;
  std::vector<Bytes> m_edits;
};

class KWOBLMeasureUpExchangeTest : public ::testing::Test {
 protected:
  KWOBLMeasureUpExchangeTest() {
    m_previous = SetKWOBLMeasureUpFactory({});
    kwobl::RegisterKWOBLMeasureUpExchange();
    DeclareKWOBLDimensionStoreKeys();
    WriteStoreInt(CKWOBLMeasureUpExchange::kBladeWearChanged, 0);
    WriteStoreInt(CKWOBLMeasureUpExchange::kMachineNameChanged, 0);
    m_bench.m_bench.ReceiveAddressClaim(kController, ControllerName());
    m_bench.m_handlers.clear();
    CGNCDeviceFacts facts;
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    m_bench.m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_bench.m_controlBox, m_bench.m_inner,
                                                       m_bench.m_handlers, CDeviceSet{{54, 20, 1, 23}}, facts);
    m_bench.m_bench.Run(300);
    m_pManager = m_bench.Make<CGNCManager_Dozer_KWOBL>();
    m_pManager->BindSensorData();
    m_pExchange = dynamic_cast<CKWOBLMeasureUpExchange*>(m_pManager->GetMeasureUp().get());
    // The controller's address is learnt from its claim, which it repeats on request.
    m_bench.m_bench.ReceiveAddressClaim(kController, ControllerName());
    Run(300);
    m_bench.m_bench.TakeSent();
    for (uint16_t id = 1; id <= 16; ++id) m_controller.m_mapWords[id] = static_cast<uint16_t>(100 * id);
  }
  ~KWOBLMeasureUpExchangeTest() override {
    m_pManager.reset();
    SetKWOBLMeasureUpFactory(std::move(m_previous));
  }
  // The controller's traffic goes on meanwhile (its node would be lost after 5 s of silence).
  void Run(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 10) {
      if (done % 500 == 0) m_bench.m_bench.Receive(J1939::MakeIdentifier(6, 0xFF00, 0xFF, kController), {1, 2, 3});
      m_bench.m_bench.Run(10);
      m_pManager->RunControlCycle(m_bench.m_clock.Now());
    }
  }
  void Broadcast() { m_bench.m_pDevices->Sinks().ParameterEditBroadcast.OnData({kController, 1, 17}); }
  std::vector<int> Events() const {
    std::vector<int> events;
    for (const auto& message : m_commands.All()) events.push_back(static_cast<int>(message->GetEvent()));
    return events;
  }

  CDozerManagerBench m_bench{38};
  CKWOBLMeasureUpFactory m_previous;
  std::unique_ptr<CGNCManager_Dozer_KWOBL> m_pManager;
  CKWOBLMeasureUpExchange* m_pExchange = nullptr;
  CControllerStandIn m_controller{m_bench.m_bench};
  CPublishedMessages<CCommand> m_commands;
};

TEST_F(KWOBLMeasureUpExchangeTest, ABroadcastIsReadInFullIntoOneBatch) {
  ASSERT_NE(m_pExchange, nullptr);
  EXPECT_EQ(m_pManager->GetMeasureUp()->GetControllerAddress(), kController);
  m_controller.m_mapWords[1] = 1250;    // blade height 1.25 m
  m_controller.m_mapWords[2] = 4100;    // blade width 4.1 m
  m_controller.m_mapWords[7] = 80;      // cutting edge 0.08 m
  m_controller.m_mapWords[14] = 32267;  // 0.5 m forward of the pivot
  m_controller.m_mapWords[15] = 2500;
  Broadcast();
  // Sixteen of the seventeen replies: nothing is stored yet.
  m_controller.Serve(true, 16);
  EXPECT_TRUE(m_pExchange->IsInfoActive());
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::BladeWidth), CDozerManagerBench::kBladeWidth, 1e-9);
  m_controller.SendName();
  EXPECT_FALSE(m_pExchange->IsInfoActive());
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::BladeHeight), 1.25, 1e-9);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::BladeWidth), 4.1, 1e-9);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.08, 1e-9);
  EXPECT_NEAR(ReadStoreDouble(kBack), -0.5, 1e-9);
  EXPECT_NEAR(ReadStoreDouble(kHeight), 2.5, 1e-9);
  EXPECT_EQ(ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName), "D6 North");
  EXPECT_TRUE(m_bench.Log().Contains(
      "KWOBL - Received INFO_EDIT_BROADCAST with StartID - 0x1, EndID - 0x11, SourceAddr - 0x2a"));
  EXPECT_TRUE(
      m_bench.Log().Contains("KWOBL - Info Range Reply received for range 1 - 17, Error - 0, Num of params - 17"));
  EXPECT_TRUE(m_controller.m_edits.empty());
}

TEST_F(KWOBLMeasureUpExchangeTest, RawChassisPitchAndRollConvertAboutTheMiddleWord) {
  struct Case {
    uint16_t raw;
    double value;
  } const cases[] = {{32767, 0.0}, {34767, 1.0}, {31767, -0.5}};
  for (const Case c : cases) {
    SCOPED_TRACE(c.raw);
    m_controller.m_mapWords[9] = c.raw;
    m_controller.m_mapWords[10] = c.raw;
    Broadcast();
    m_controller.Serve();
    EXPECT_NEAR(ReadStoreDouble(kPitch), c.value, 1e-9);
    EXPECT_NEAR(ReadStoreDouble(kRoll), c.value, 1e-9);
  }
}

TEST_F(KWOBLMeasureUpExchangeTest, EditedValuesAreWrittenBackNotOverwritten) {
  WriteDouble(ESection::eDimensions, d::CuttingEdgeDepth, 0.05, eLogNever);
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "D6", eLogNever);
  WriteStoreInt(CKWOBLMeasureUpExchange::kBladeWearChanged, 1);
  WriteStoreInt(CKWOBLMeasureUpExchange::kMachineNameChanged, 1);
  Broadcast();
  m_controller.Serve();
  // The end of the exchange sends both edits at the next step (parameter 7 as 50 mm, 17 as the
  // name) ...
  Run(10);
  const std::vector<Bytes> edits = m_controller.Serve();
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0], (Bytes{0xC0, 17, 0, 7, 'D', '6', 0}));
  EXPECT_EQ(edits[1], (Bytes{0xC0, 7, 0, 3, 50, 0}));
  // ... and kept the display's values; the controller's acceptance clears the flags.
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth), 0.05, 1e-9);
  EXPECT_EQ(ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName), "D6");
  EXPECT_EQ(ReadStoreInt(CKWOBLMeasureUpExchange::kBladeWearChanged), 0);
  EXPECT_EQ(ReadStoreInt(CKWOBLMeasureUpExchange::kMachineNameChanged), 0);
  EXPECT_TRUE(m_bench.Log().Contains("KWOBL - Parameter Edit successful for ID - 7"));

  // A blade wear change of the display sends parameter 7; a refusal keeps the flag, event 5.
  WriteDouble(ESection::eDimensions, d::CuttingEdgeDepth, 0.12, eLogNever);
  WriteStoreInt(CKWOBLMeasureUpExchange::kBladeWearChanged, 1);
  m_controller.m_bEditStatus = 6;
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  m_pManager->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(10), 0}));
  EXPECT_EQ(m_controller.Serve(), (std::vector<Bytes>{{0xC0, 7, 0, 3, 120, 0}}));
  EXPECT_EQ(ReadStoreInt(CKWOBLMeasureUpExchange::kBladeWearChanged), 1);
  EXPECT_EQ(Events(), std::vector<int>{5});
  EXPECT_TRUE(m_bench.Log().Contains("KWOBL - Parameter Edit failed for ID - 7, Error - 6"));
}

TEST_F(KWOBLMeasureUpExchangeTest, RepliesNotAskedForAndValuesOutsideTheLimitsAreNotStored) {
  // Parameter 18 is none of the seventeen: it is dropped and does not count as a reply.
  Broadcast();
  m_controller.Serve(true, 16);
  m_controller.SendWord(18, 5);
  EXPECT_TRUE(m_pExchange->IsInfoActive());
  m_controller.SendName();
  EXPECT_FALSE(m_pExchange->IsInfoActive());

  // A reply the client still awaits from an earlier range, beyond the range now announced:
  // dropped with the exchange's own line.
  Broadcast();
  m_controller.Serve(true, 0);
  m_bench.m_pDevices->Sinks().ParameterEditBroadcast.OnData({kController, 1, 5});
  m_controller.Serve(false);
  m_controller.SendWord(9, 34767);
  EXPECT_TRUE(m_bench.Log().Contains("KWOBL - Dropping unexpected parameter info reply for ID - 9"));
  EXPECT_NEAR(ReadStoreDouble(kPitch), (m_controller.m_mapWords[9] - 32767) / 2000.0, 1e-9);

  // 65 m is above the 64.255 m the key allows: logged, and the last value stays.
  WriteStoreDouble(kHeight, 2.0);
  m_controller.m_mapWords[15] = 65000;
  Broadcast();
  m_controller.Serve();
  EXPECT_FALSE(m_pExchange->IsInfoActive());
  EXPECT_NEAR(ReadStoreDouble(kHeight), 2.0, 1e-9);
  EXPECT_TRUE(m_bench.Log().Contains("KWOBL - Parameter ID - 15 value 65.000 is outside its limits, not stored"));
}

TEST_F(KWOBLMeasureUpExchangeTest, AnExchangeThatTimesOutKeepsTheLastGoodValuesAndIsRetried) {
  m_controller.m_mapWords[2] = 4100;
  Broadcast();
  m_controller.Serve();
  ASSERT_NEAR(ReadDouble(ESection::eDimensions, d::BladeWidth), 4.1, 1e-9);

  // The controller answers the range and five values, then falls silent (the client waits 500 ms
  // for each of the seventeen replies announced).
  m_controller.m_mapWords[2] = 3000;
  Broadcast();
  m_controller.Serve(true, 5);
  Run(17 * ParameterEditing::CHandler::kRetryMs + 100);
  m_controller.Serve(false);
  EXPECT_FALSE(m_pExchange->IsInfoActive());
  EXPECT_EQ(Events(), std::vector<int>{5});
  EXPECT_TRUE(m_bench.Log().Contains("KWOBL - Parameter Request Timed-out for Request - 0xc4"));
  EXPECT_FALSE(m_bench.Log().Contains("KWOBL - Resetting all the machine measure up parameters"));
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::BladeWidth), 4.1, 1e-9);

  // The exchange is asked for again, and this time answered.
  Run(CKWOBLMeasureUpExchange::kRetryDelayMs);
  const std::vector<Bytes> retry = m_controller.Serve();
  ASSERT_FALSE(retry.empty());
  EXPECT_EQ(retry.front(), (Bytes{0xC4, 1, 0, 17, 0}));
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, d::BladeWidth), 3.0, 1e-9);
}

// Every length parameter is the raw word in millimetres; the edge angle is the word / 1000.
TEST_F(KWOBLMeasureUpExchangeTest, TheLengthsAndTheEdgeAngleConvertFromThousandths) {
  const struct {
    uint16_t id, raw;
    const char* storeKey;  // null: the dimensions entry
    const CRegEntryID* entry;
    double value;
  } cases[] = {
      {3, 1800, "Machine.Dimensions.KWOBL.DistanceBetweenLiftRams", nullptr, 1.8},
      {4, 300, nullptr, &d::LeftAntennaInFromBladeTip_n[0], 0.3},
      {5, 1200, nullptr, &d::LeftAntennaBackFromCuttingEdgeBolts_n[0], 1.2},
      {6, 2100, nullptr, &d::LeftMastTopHeightAboveBolts_n[0], 2.1},
      {8, 500, nullptr, &d::CuttingEdgeAngle, 0.5},
      {11, 700, "Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition", nullptr, 0.7},
      {12, 3300, "Machine.Dimensions.KWOBL.BrackentideVZQRightPosition", nullptr, 3.3},
      {13, 450, "Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack", nullptr, 0.45},
      {16, 3050, "Machine.Dimensions.KWOBL.MachineWidthTrackToTrack", nullptr, 3.05},
  };
  for (const auto& c : cases) m_controller.m_mapWords[c.id] = c.raw;
  Broadcast();
  m_controller.Serve();
  EXPECT_FALSE(m_pExchange->IsInfoActive());
  for (const auto& c : cases) {
    const double stored = c.storeKey ? ReadStoreDouble(c.storeKey) : ReadDouble(ESection::eDimensions, *c.entry);
    EXPECT_NEAR(stored, c.value, 1e-9) << c.id;
  }
}

}  // namespace
