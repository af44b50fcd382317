#include <gtest/gtest.h>

#include <cstdlib>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CJ1939TestBench;
using State = CJ1939_ControlBoxHandlerStack;

// The display's NAME with serial "A-00123": arbitrary address capable, industry group 3, function
// 130, manufacturer 139, identity number 123.
constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

class ControlBoxTest : public ::testing::Test {
 protected:
  ControlBoxTest() : handler(bench.m_pRouter, "A-00123", "ABC*DEF", CSoftwareVersionRecord{7, 2, 5}) {}

  // First good port status and the settle time: the display holds 0xF6.
  void Connect() {
    bench.Epoch();
    bench.Run(260);
    ASSERT_EQ(stack().GetOwnAddress(), 0xF6);
    bench.TakeSent();
  }
  State& stack() { return handler.GetStack(); }
  // An address claim from `source` with `name`.
  void Claim(uint8_t source, J1939_NAME name) {
    CCANFrame frame = testing_can::MakeFrame(0x18EEFF00u | source, {});
    frame.length = 8;
    J1939::WriteName(frame.data, name);
    bench.Receive(frame);
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939TestBench bench;
  CKelvorControlBoxDeviceHandler handler;
};

TEST(ControlBoxName, DisplayNameCarriesTheSerialDigits) {
  EXPECT_EQ(CKelvorControlBoxDeviceHandler::BuildDisplayName("A-00123"), kDisplayName);
  J1939_NAME name = kDisplayName;
  J1939::SetIdentityNumberFromSerial(name, "NoSerial");
  EXPECT_EQ(J1939::IdentityNumberOf(name), 0u);
  EXPECT_EQ(name >> 21, kDisplayName >> 21);  // only the identity bits change
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(kDisplayName), "Display");
}

TEST(ControlBoxName, DeviceNamesByManufacturerAndFunction) {
  auto name = [](unsigned manufacturer, unsigned function, unsigned instance, unsigned group) {
    J1939::NameFields f;
    f.identityNumber = 5;
    f.manufacturerCode = manufacturer;
    f.function = static_cast<uint8_t>(function);
    f.functionInstance = static_cast<uint8_t>(instance);
    f.industryGroup = static_cast<uint8_t>(group);
    return J1939::MakeName(f);
  };
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(8, 3, 0, 0)), "STTT K7W3");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(69, 129, 2, 0)), "GX735_2");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(139, 129, 1, 2)), "GX785_1");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(139, 129, 1, 3)), "VJ7XX_1");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(139, 129, 1, 1)), "Unknown Device");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(139, 99, 0, 0)), "Unknown device");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(name(7, 3, 0, 0)), "Unknown device");  // manufacturer below 8
}

TEST(ControlBoxSoftwareId, KeepsTheLastCharacterAndClosesTheField) {
  const std::vector<uint8_t> expected = {2, 'A', 'B', 'C', '*', 'D', 'E', 'F', '*'};
  EXPECT_EQ(J1939::BuildSoftwareIdentification("ABC*DEF"), expected);
  EXPECT_EQ(J1939::BuildSoftwareIdentification("ABC*DEF*"), expected);
  EXPECT_EQ(J1939::BuildSoftwareIdentification(""), std::vector<uint8_t>{0});
  EXPECT_EQ(J1939::BuildSoftwareIdentification(std::string(3000, 'x')).size(), 1785u);
}

TEST_F(ControlBoxTest, ClaimsPreferredAddressAfterTheSettleTime) {
  bench.Epoch();
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EEFFF6u);  // address claim from 0xF6
  const uint8_t name[8] = {0x7B, 0x00, 0x60, 0x11, 0x00, 0x82, 0x00, 0xB0};  // own NAME, little-endian
  EXPECT_EQ(0, memcmp(sent[0].data, name, 8));
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateClaiming);
  EXPECT_EQ(stack().GetOwnAddress(), J1939::kNullAddress);
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: Port status OK in eConnectionStateIdle state, starting address claim procedure"));

  bench.Run(240);
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateClaiming);
  bench.Run(20);
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateConnected);
  EXPECT_EQ(stack().GetOwnAddress(), 0xF6);
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: Address Claim for 0xf6 successful - no contention for 2"));
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, 0x18EAFFF6u);  // request to global from 0xF6
  EXPECT_EQ(sent[0].length, 3);
  EXPECT_EQ(sent[0].data[0], 0x00);  // requested PGN 0x00EE00
  EXPECT_EQ(sent[0].data[1], 0xEE);
  EXPECT_EQ(sent[0].data[2], 0x00);
  EXPECT_EQ(sent[1].id, 0x18EEFFF6u);  // and the claim again
  J1939_NAME own;
  ASSERT_TRUE(stack().LookupName(0xF6, &own));
  EXPECT_EQ(own, kDisplayName);
}

TEST_F(ControlBoxTest, LosingToALowerNameMovesToTheSeededAddress) {
  bench.Epoch();
  bench.TakeSent();
  Claim(0xF6, 0x8000000000000001ULL);  // a lower NAME for 0xF6
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: We lost address resolution battle for address: 0xF6. ConnectionState: eConnectionStateClaiming"));
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // The C library's generator seeded with the preferred address 246 gives 1375233115 first:
  // 128 + 1375233115 % 125 = 243.
  EXPECT_EQ(sent[0].id, 0x18EEFFF3u);
  bench.Run(260);
  EXPECT_EQ(stack().GetOwnAddress(), 0xF3);

  // The same again when 243 is taken: the next free address above it, 244.
  Claim(0xF3, 0x0000000000000001ULL);
  EXPECT_EQ(bench.TakeSent().back().id, 0x18EEFFF4u);
}

TEST_F(ControlBoxTest, WinningAgainstAHigherNameReclaimsAndWaitsAgain) {
  bench.Epoch();
  bench.Run(200);
  bench.TakeSent();
  Claim(0xF6, ~0ULL - 1);  // a higher NAME for 0xF6
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EEFFF6u);
  bench.Run(200);  // 400 ms after the first claim, but only 200 after the contention
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateClaiming);
  bench.Run(60);
  EXPECT_EQ(stack().GetOwnAddress(), 0xF6);
}

TEST_F(ControlBoxTest, OwnClaimLoopedBackIsNoContention) {
  // A port that loops its transmissions back (training mode) hands the display its own claim,
  // while it is claiming and again once it holds the address.
  bench.Epoch();
  bench.TakeSent();
  Claim(0xF6, kDisplayName);
  EXPECT_TRUE(bench.TakeSent().empty());
  bench.Run(260);
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateConnected);
  EXPECT_EQ(stack().GetOwnAddress(), 0xF6);
  bench.TakeSent();
  Claim(0xF6, kDisplayName);
  EXPECT_TRUE(bench.TakeSent().empty());
  EXPECT_EQ(stack().GetOwnAddress(), 0xF6);
  EXPECT_FALSE(trace.Contains("address resolution battle"));
  // Its own requests (and its device handlers', sent from its address) come back too: for the
  // address claim to everyone and to itself, and for its software version.
  bench.Receive(0x18EAFFF6, {0x00, 0xEE, 0x00});
  bench.Receive(0x18EAF6F6, {0x00, 0xEE, 0x00});
  bench.Receive(0x18FFCAF6, {34});
  EXPECT_TRUE(bench.TakeSent().empty());
  EXPECT_FALSE(trace.Contains("Request for Address Claim received from 0xf6"));
}

TEST(ControlBoxFixedAddress, LosingWithoutArbitraryAddressFails) {
  CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack stack(bench.m_pRouter, kDisplayName & ~(1ULL << 63), 0xF6, "", {});
  bench.Epoch();
  bench.Run(260);
  bench.TakeSent();
  CCANFrame claim = testing_can::MakeFrame(0x18EEFFF6, {
                                                           0x01, 0, 0, 0, 0, 0, 0, 0,  // NAME 1: lower than ours
                                                       });
  bench.Receive(claim);
  EXPECT_EQ(stack.GetConnectionState(), State::eConnectionStateFailed);
  EXPECT_EQ(stack.GetOwnAddress(), J1939::kNullAddress);
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EEFFFEu);  // cannot claim
  bench.Run(1000);
  EXPECT_EQ(stack.GetConnectionState(), State::eConnectionStateFailed);
}

TEST_F(ControlBoxTest, BusOffEmptiesTheTableAndTheNextGoodStatusClaimsAgain) {
  Connect();
  Claim(0x80, 0x0000000011600001ULL);
  ASSERT_TRUE(stack().LookupName(0x80, nullptr));
  bench.m_pPort->SetBusOff(true);
  bench.Epoch();
  bench.Epoch();
  EXPECT_EQ(trace.Count("J1939_CBDHStack: Bus off detected in ConnectionState:eConnectionStateConnected changing to eConnectionStateIdle state"), 1u);
  EXPECT_EQ(stack().GetConnectionState(), State::eConnectionStateIdle);
  EXPECT_FALSE(stack().LookupName(0x80, nullptr));
  bench.m_pPort->SetBusOff(false);
  bench.Epoch();
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EEFFF6u);
}

TEST_F(ControlBoxTest, ForeignClaimsFillTheTable) {
  Connect();
  Claim(0x80, 0x0000000011600001ULL);
  Claim(0x80, 0x0000000011600002ULL);  // another device takes 0x80
  EXPECT_TRUE(trace.Contains("Inbound address claim for address 0x80 already claimed by"));
  J1939_NAME name;
  ASSERT_TRUE(stack().LookupName(0x80, &name));
  EXPECT_EQ(name, 0x0000000011600002ULL);
  Claim(0xFE, 0x0000000011600002ULL);  // it cannot claim: forgotten
  EXPECT_FALSE(stack().LookupName(0x80, nullptr));
  Claim(0xFF, 0x0000000011600003ULL);
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: Ignoring inbound claim for global address"));
}

TEST_F(ControlBoxTest, AnswersRequestsForAddressSoftwareIdAndVersion) {
  Connect();
  bench.Receive(0x18EAF680, {0x00, 0xEE, 0x00});  // request from 0x80 to 0xF6: PGN 0xEE00
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EEFFF6u);

  bench.Receive(0x18EAFF80, {0xDA, 0xFE, 0x00});  // request from 0x80 to all: PGN 0xFEDA
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const uint8_t announce[8] = {
      0x20,              // broadcast announce
      0x09, 0x00,        // 9 bytes
      0x02,              // 2 packets
      0xFF,              // reserved
      0xDA, 0xFE, 0x00,  // PGN 0xFEDA
  };
  EXPECT_EQ(sent[0].id, 0x18ECFFF6u);
  EXPECT_EQ(0, memcmp(sent[0].data, announce, 8));
  bench.Run(200);
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  const uint8_t second[8] = {
      2,                    // sequence 2
      'F', '*',             // the last character, kept, and the closing '*'
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
  };
  EXPECT_EQ(0, memcmp(sent[1].data, second, 8));

  bench.Receive(0x18FFCA80, {34});  // proprietary B from 0x80: software version wanted
  sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18FFCAF6u);
  ASSERT_EQ(sent[0].length, 4);
  const uint8_t version[4] = {0x21, 7, 2, 5};  // tag, ECU number, application version
  EXPECT_EQ(0, memcmp(sent[0].data, version, 4));
}

TEST_F(ControlBoxTest, RefusesOtherRequestsOnlyToUnknownNodesAskingItDirectly) {
  Connect();
  bench.Receive(0x18EAF680, {0xCA, 0xFE, 0x00});  // request from 0x80 to 0xF6: PGN 0xFECA
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18E880F6u);  // acknowledgement to 0x80
  const uint8_t nack[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xCA, 0xFE, 0x00};  // NACK, PGN 0xFECA
  EXPECT_EQ(0, memcmp(sent[0].data, nack, 8));

  bench.Receive(0x18EAFF80, {0xCA, 0xFE, 0x00});  // the same to all: no answer
  bench.Receive(0x18EAF581, {0xCA, 0xFE, 0x00});  // to another node: not for us
  stack().RegisterDeviceAddress(0x81, 0x0000000011600009ULL);
  bench.Receive(0x18EAF681, {0xCA, 0xFE, 0x00});  // from a device whose own stack answers
  EXPECT_TRUE(bench.TakeSent().empty());
}

TEST_F(ControlBoxTest, LogsThePortStatusEveryFiveMinutes) {
  bench.Epoch();
  EXPECT_EQ(trace.Count("CAN status(0): RxE:000 TxE:000 RxF:000 TxF:000 GS:0 RxO:000 TxLd:000 TxAck:000 RxLst:000\r\n"), 1u);
  bench.m_clock.Advance(300000);
  bench.Epoch();
  EXPECT_EQ(trace.Count("CAN status(0)"), 1u);
  bench.m_clock.Advance(1);
  bench.Epoch();
  EXPECT_EQ(trace.Count("CAN status(0)"), 2u);
}

TEST_F(ControlBoxTest, ManualRestartClearsTheTableAndAsksEveryone) {
  Connect();
  Claim(0x80, 0x0000000011600001ULL);
  handler.DoManualRestart();
  EXPECT_FALSE(stack().LookupName(0x80, nullptr));
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, 0x18EAFFF6u);
  stack().ProcessDeviceCommand(eJ1939Mute);
  EXPECT_FALSE(stack().GlobalAddressRequest());
}

constexpr J1939_NAME kWordsPeerName = 0x0000810011600005ULL;
constexpr J1939_NAME kWordsForeignName = 0x0000810011600006ULL;

std::vector<CCANFrame> ClaimsSent(CJ1939TestBench& bench) {
  std::vector<CCANFrame> result;
  for (const CCANFrame& f : bench.TakeSent())
    if (J1939::PgnOf(f.id) == 0xEE00) result.push_back(f);
  return result;
}

TEST_F(ControlBoxTest, StatusLineIsMarkedOnlyForLostOverrunOrErrorCounts) {
  Connect();
  struct Case {
    CCANPortStatus status;
    const char* line;
  };
  CCANPortStatus errors, lost, load;
  errors.rxErrors = 3;
  errors.txErrors = 12;
  lost.rxLost = 1;
  load.txLoad = 40;
  load.globalStatus = 0x1A;
  const Case cases[] = {
      {errors, "CAN status(0): RxE:003 TxE:012 RxF:000 TxF:000 GS:0 RxO:000 TxLd:000 TxAck:000 RxLst:000 ***"},
      {lost, "CAN status(0): RxE:000 TxE:000 RxF:000 TxF:000 GS:0 RxO:000 TxLd:000 TxAck:000 RxLst:001 ***"},
      {load, "CAN status(0): RxE:000 TxE:000 RxF:000 TxF:000 GS:1a RxO:000 TxLd:040 TxAck:000 RxLst:000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    trace.Clear();
    bench.m_clock.Advance(300001);
    stack().OnPortStatus(c.status);
    EXPECT_EQ(trace.Count(c.line), 1u);
  }
}

TEST_F(ControlBoxTest, RequestsForTheClaimAreAnsweredOnlyWhenForUsAndNotIdle) {
  const uint32_t toDisplay = 0x18EAF630, toOther = 0x18EA4130, toAll = 0x18EAFF30;
  bench.Receive(toAll, {0x00, 0xEE, 0x00});
  EXPECT_TRUE(ClaimsSent(bench).empty()) << "idle before the first port status";
  Connect();
  bench.Receive(toOther, {0x00, 0xEE, 0x00});
  EXPECT_TRUE(ClaimsSent(bench).empty());
  bench.Receive(toDisplay, {0x00, 0xEE, 0x00});
  EXPECT_EQ(ClaimsSent(bench).size(), 1u);
  bench.Receive(toAll, {0x00, 0xEE, 0x00});
  auto claims = ClaimsSent(bench);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].id, 0x18EEFFF6u);
}

TEST_F(ControlBoxTest, AddressTableKeepsOneAddressPerDevice) {
  Connect();
  bench.Receive(testing_can::MakeAddressClaimFrame(0xFF, kWordsPeerName));
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: Ignoring inbound claim for global address"));

  stack().RegisterDeviceAddress(0x40, kWordsPeerName);
  EXPECT_TRUE(stack().IsKnownDevice(0x40));
  stack().StoreName(0x40, kWordsPeerName | (J1939_NAME{1} << 63));  // the same device: the flag stays
  EXPECT_TRUE(stack().IsKnownDevice(0x40));
  stack().RegisterDeviceAddress(0x41, kWordsPeerName);  // the device moved
  J1939_NAME name = 0;
  EXPECT_FALSE(stack().LookupName(0x40, &name));
  ASSERT_TRUE(stack().LookupName(0x41, &name));
  EXPECT_EQ(name, kWordsPeerName);
  stack().StoreName(0x41, kWordsForeignName);  // another device: stored, no longer known
  EXPECT_FALSE(stack().IsKnownDevice(0x41));
  // A claim that the device cannot take an address forgets it wherever it was.
  bench.Receive(testing_can::MakeAddressClaimFrame(0xFE, kWordsForeignName));
  EXPECT_FALSE(stack().LookupName(0x41, &name));
}

TEST_F(ControlBoxTest, ChooseAddressOrder) {
  ASSERT_EQ(stack().ChooseAddress(), 0xF6) << "the preferred address while it is free";
  uint64_t next = 1;
  auto take = [&](unsigned address) {
    stack().StoreName(static_cast<uint8_t>(address), 0x0000810011600000ULL + next++);
  };
  std::srand(0xF6);
  const unsigned seeded = 128 + static_cast<unsigned>(std::rand()) % 125;
  ASSERT_NE(seeded, 0xF6u);
  take(0xF6);
  EXPECT_EQ(stack().ChooseAddress(), seeded);
  take(seeded);
  for (unsigned a = seeded + 1; a <= 252; ++a) {
    if (a == 0xF6) continue;
    EXPECT_EQ(stack().ChooseAddress(), a) << "upward from the seeded address, past the preferred one";
    take(a);
  }
  EXPECT_EQ(stack().ChooseAddress(), seeded - 1) << "then downward; never 253";
  for (unsigned a = 0; a < seeded; ++a) take(a);
  trace.Clear();
  EXPECT_EQ(stack().ChooseAddress(), 254);
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: No available addresses on the CAN bus!"));
}

}  // namespace
