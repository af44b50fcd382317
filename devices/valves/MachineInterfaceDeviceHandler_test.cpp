#include "devices/valves/MachineInterfaceDeviceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SharedLib/testing/PublishedMessages.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/valves/K7W3SoftwareID.h"

namespace {

TEST(K7W3DesignDataTest, FrameBytesAndRefusals) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  bench.Run(100);  // the display's address claim completes
  CK7W3CrelvaneCANDeviceHandler k7w3(bench.m_controlBox, false, {}, nullptr, nullptr, 2, false, "Brackentide K7:W3",
                                     false, true, true);
  bench.TakeSent();
  // 100 m, level, 1 degree of cross slope.
  EXPECT_TRUE(k7w3.SendDesignData(100.0, 0.0, M_PI / 180, 0x5A));
  const auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ((sent[0].id >> 8) & 0x3FFFF, CK7W3CrelvaneCANDeviceHandler::kDesignDataPgn);
  EXPECT_EQ(sent[0].id & 0xFF00, 0xE200u);  // PDU2: no destination byte
  ASSERT_EQ(sent[0].length, 8);
  const uint8_t expected[8] = {
      0x5A,              // echo byte
      0xA0, 0x86, 0x81,  // (100 + 8388.608) x 1000 = 8488608 = 0x8186A0
      0x00, 0x80,        // (0 + 131.072) / 0.004 = 32768
      0xFA, 0x80,        // (1 + 131.072) / 0.004 = 33018
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sent[0].data[i], expected[i]) << i;
  // An absent elevation, a slope beyond the field and an inactive controller send nothing.
  EXPECT_FALSE(k7w3.SendDesignData(1e308, 0.0, 0.0, 0));
  EXPECT_FALSE(k7w3.SendDesignData(0.0, 0.0, 3.0, 0));
  k7w3.SetActive(false);
  EXPECT_FALSE(k7w3.SendDesignData(0.0, 0.0, 0.0, 0));
  EXPECT_TRUE(bench.TakeSent().empty());
}

TEST(K7W3SoftwareIDTest, OptionsComeFromTheTextsFields) {
  struct Row {
    const char* text;
    bool gpUI;
    const char* version;  // the option "VER"
  };
  const Row rows[] = {
      {"VER=4.2*GP_UI=1*", true, "4.2"},
      {"GP_UI=1", true, ""},  // the last field without its '*'
      {"GP_UI=0*VER=3*", false, "3"},
      {"GP_UI=11*", false, ""},        // the value is "11"
      {"XGP_UI=1*GP_UI*", false, ""},  // another name; a field without a value
      {"GP_UI=1*GP_UI=0*", true, ""},  // the first value stands
      {"", false, ""},
      {"VER=*", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CK7W3SoftwareID id(row.text);
    EXPECT_EQ(id.GetText(), row.text);
    EXPECT_EQ(id.IsGP_UI(), row.gpUI);
    EXPECT_EQ(id.GetOption("VER"), row.version);
  }
}

// The requests for the software identification among what went out since the last take.
std::vector<CCANFrame> IdentificationRequests(testing_can::CJ1939DeviceHandlerTestBench& bench) {
  std::vector<CCANFrame> requests;
  for (const CCANFrame& frame : bench.TakeSentWithPgn(J1939::kPgnRequest))
    if (frame.length >= 3 && J1939::ReadPgn(frame.data) == J1939::kPgnSoftwareIdentification) requests.push_back(frame);
  return requests;
}

// The controller on the bus: the handler follows it by its NAME, asks for its software
// identification, takes only the controller's own answer (a broadcast transfer here) and
// publishes it.
TEST(K7W3SoftwareIDTest, TheHandlerLearnsTheControllersIdentificationAndPublishesIt) {
  constexpr uint8_t kController = 0x23;
  constexpr uint8_t kStranger = 0x24;
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CPublishedMessages<CK7W3SoftwareID> published;
  CK7W3CrelvaneCANDeviceHandler k7w3(bench.m_controlBox, false, {}, nullptr, nullptr, 2, false, "Brackentide K7:W3",
                                     false, true, true);
  bench.Run(100);
  // Nothing to ask before the controller's address is known.
  EXPECT_TRUE(IdentificationRequests(bench).empty());
  // Manufacturer 8, industry group 2, function 129: the K7W3 controller. A GX735 (manufacturer
  // 69, same function) at the stranger's address is not followed.
  bench.ReceiveAddressClaim(kStranger, testing_can::MakeJ1939Name(69, 2, 0, 0, 129, 0, 0, 7));
  bench.ReceiveAddressClaim(kController, testing_can::MakeJ1939Name(8, 2, 0, 0, 129, 0, 0, 1234));
  bench.Run(300);  // the claim settles
  std::vector<CCANFrame> requests = IdentificationRequests(bench);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(J1939::DestinationOf(requests[0].id), kController);
  EXPECT_EQ(J1939::SourceOf(requests[0].id), testing_can::CJ1939DeviceHandlerTestBench::kDisplayAddress);
  ASSERT_EQ(requests[0].length, 3);
  EXPECT_EQ(requests[0].data[0], 0xDA);  // requested PGN 0xFEDA, least significant byte first
  EXPECT_EQ(requests[0].data[1], 0xFE);
  EXPECT_EQ(requests[0].data[2], 0x00);
  // Unanswered, the request is repeated each second.
  bench.Run(1000);
  EXPECT_EQ(IdentificationRequests(bench).size(), 1u);

  // The stranger's identification, single frame, says nothing of the controller.
  bench.Receive(0x18FEDA00u | kStranger, {1, 'G', 'P', '_', 'U', 'I', '=', '1'});
  bench.Run(20);
  EXPECT_TRUE(published.Messages().empty());

  // The controller broadcasts "VER=4.2*GP_UI=1*": a field count and 16 characters, 17 bytes in
  // three packets.
  const std::string text = "VER=4.2*GP_UI=1*";
  std::vector<uint8_t> payload{2};
  payload.insert(payload.end(), text.begin(), text.end());
  bench.Receive(0x18ECFF00u | kController, {32, 17, 0, 3, 0xFF, 0xDA, 0xFE, 0x00});  // announce: size 17, 3 packets
  for (uint8_t packet = 1; packet <= 3; ++packet) {
    uint8_t data[8] = {packet, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (size_t i = 0; i < 7 && (packet - 1) * 7 + i < payload.size(); ++i) data[1 + i] = payload[(packet - 1) * 7 + i];
    bench.Receive(0x18EBFF00u | kController, {data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]});
    bench.Run(50);
  }
  const std::vector<CK7W3SoftwareID> ids = published.Messages();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].GetText(), text);
  EXPECT_TRUE(ids[0].IsGP_UI());
  EXPECT_TRUE(k7w3.GetIdentification()->IsIdentified());
  // Answered: no more requests.
  bench.TakeSent();
  bench.Run(2000);
  EXPECT_TRUE(IdentificationRequests(bench).empty());
}

}  // namespace
