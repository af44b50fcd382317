// Every row of the device-name table, the identity number taken from a serial text, and how a
// remote-device stack settles its device's address claims.
#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

J1939_NAME Name(unsigned manufacturer, unsigned function, unsigned instance, unsigned group, uint32_t identity = 5) {
  J1939::NameFields f;
  f.identityNumber = identity;
  f.manufacturerCode = manufacturer;
  f.function = static_cast<uint8_t>(function);
  f.functionInstance = static_cast<uint8_t>(instance);
  f.industryGroup = static_cast<uint8_t>(group);
  return J1939::MakeName(f);
}

TEST(J1939DeviceNameTable, EveryRowByManufacturerAndFunction) {
  struct Row {
    unsigned manufacturer, function, instance, group;
    const char* name;
  };
  const Row rows[] = {
      {8, 3, 4, 0, "STTT K7W3"},
      {8, 129, 4, 0, "K7W3"},
      {33, 128, 4, 0, "HMHCU"},
      {33, 140, 4, 0, "HMIGC"},
      {69, 34, 4, 0, "Radio*"},
      {69, 56, 4, 0, "Radio"},
      {69, 129, 4, 0, "GX735_4"},
      {69, 131, 4, 0, "UW755_4"},
      {69, 144, 4, 0, "Ferncrest"},
      {139, 56, 4, 0, "Radio"},
      {139, 66, 4, 0, "CAN Switches"},
      {139, 129, 4, 2, "GX785_4"},
      {139, 129, 4, 3, "VJ7XX_4"},
      {139, 129, 4, 0, "Unknown Device"},
      {139, 130, 4, 0, "Display"},
      {139, 136, 31, 0, "KV755_31"},
      {139, 142, 4, 0, "WQ755"},
      {139, 143, 4, 0, "ZB755_4"},
      {139, 144, 4, 0, "NK255"},
      {139, 145, 4, 0, "Ferncrest Tamso"},
      {139, 160, 4, 0, "KJ2x5_4"},
      // Any other combination, and manufacturers outside 8..139.
      {8, 130, 4, 0, "Unknown device"},
      {69, 130, 4, 0, "Unknown device"},
      {33, 129, 4, 0, "Unknown device"},
      {7, 3, 4, 0, "Unknown device"},
      {140, 130, 4, 0, "Unknown device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.manufacturer << "/" << row.function);
    EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(row.manufacturer, row.function, row.instance, row.group)), row.name);
  }
  // The range is read from the low 32 bits, the identity number included.
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(139, 130, 0, 0, 0x1FFFFF)), "Display");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(8, 3, 0, 0, 0)), "STTT K7W3");
}

TEST(J1939SerialIdentity, DigitsOfTheSerialFillOnlyTheIdentityBits) {
  struct Case {
    const char* serial;
    uint32_t identity;
  };
  const Case cases[] = {{"A-00123", 123}, {"NoSerial", 0}, {"1a2b3", 123}, {"9999999", 9999999 & 0x1FFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    J1939_NAME name = Name(139, 130, 3, 2, 0x1ABCDE);
    const J1939_NAME before = name;
    J1939::SetIdentityNumberFromSerial(name, c.serial);
    EXPECT_EQ(J1939::IdentityNumberOf(name), c.identity);
    EXPECT_EQ(name & ~J1939_NAME{0x1FFFFF}, before & ~J1939_NAME{0x1FFFFF}) << "other bits stay";
  }
}

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr J1939_NAME kPeerName = 0x0000810011600005ULL;
constexpr J1939_NAME kForeignName = 0x0000810011600006ULL;

struct Owner : CJ1939CallbackImplementorBase {
  bool IsOwnDevice(const J1939_NAME& claim) override { return J1939::SameDevice(claim, kPeerName); }
  void OnAddressChanged(bool valid) override { changes.push_back(valid); }
  void OnDeviceLost() override { ++lost; }
  std::vector<bool> changes;
  int lost = 0;
};

class RemoteClaimWords : public ::testing::Test {
 protected:
  static constexpr uint32_t kLiveness = 2000;
  RemoteClaimWords()
      : controlBox(bench.m_pRouter, kDisplayName, 0xF6, "SW", {}), stack(controlBox, owner, "GX", kLiveness, true) {
    bench.Epoch();
    bench.Run(260);  // the display holds 0xF6
    bench.TakeSent();
  }
  size_t AddressRequestsToPeer() {
    size_t n = 0;
    for (const CCANFrame& f : bench.TakeSent())
      if (f.id == 0x18EA80F6u && f.length == 3 && f.data[1] == 0xEE) ++n;
    return n;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  testing_can::CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox;
  Owner owner;
  CJ1939_RemoteDeviceHandlerStack stack;
};

TEST_F(RemoteClaimWords, AForeignClaimAtAPendingAddressWithdrawsThePendingClaim) {
  bench.Receive(testing_can::MakeAddressClaimFrame(0x80, kPeerName));
  bench.Run(100);
  bench.Receive(testing_can::MakeAddressClaimFrame(0x80, kForeignName));
  bench.Run(400);
  EXPECT_EQ(stack.GetPeerAddress(), 0xFE);
  EXPECT_TRUE(owner.changes.empty());
}

TEST_F(RemoteClaimWords, AClaimRepeatedAtAKnownAddressIsNotReportedAgain) {
  bench.Receive(testing_can::MakeAddressClaimFrame(0x80, kPeerName));
  bench.Run(260);
  ASSERT_EQ(owner.changes, std::vector<bool>{true});
  bench.Receive(testing_can::MakeAddressClaimFrame(0x80, kPeerName));
  bench.Run(260);
  EXPECT_EQ(owner.changes, std::vector<bool>{true});
  EXPECT_TRUE(trace.Contains("J1939_RDHStack/GX: Already know about this address(80) - don't tell device handler"));
  // A claim of the null address makes the device unknown at once, without the 250 ms wait.
  bench.Receive(testing_can::MakeAddressClaimFrame(0xFE, kPeerName));
  EXPECT_EQ(stack.GetPeerAddress(), 0xFE);
  EXPECT_EQ(owner.changes, (std::vector<bool>{true, false}));
}

TEST_F(RemoteClaimWords, AMutedStackDoesNotAskASilentDevice) {
  bench.Receive(testing_can::MakeAddressClaimFrame(0x80, kPeerName));
  bench.Run(260);
  bench.TakeSent();
  stack.ProcessDeviceCommand(0);
  bench.Run(kLiveness + 5000);
  EXPECT_EQ(AddressRequestsToPeer(), 0u);
  EXPECT_EQ(owner.lost, 0);
  stack.ProcessDeviceCommand(1);
  bench.Run(20);
  EXPECT_EQ(AddressRequestsToPeer(), 1u) << "the overdue check runs once unmuted";
}

class ControlBoxWords : public ::testing::Test {
 protected:
  ControlBoxWords() : controlBox(bench.m_pRouter, kDisplayName, 0xF6, "SW", {}) {}
  void Connect() {
    bench.Epoch();
    bench.Run(260);
    ASSERT_EQ(controlBox.GetOwnAddress(), 0xF6);
    bench.TakeSent();
  }
  std::vector<CCANFrame> Claims() {
    std::vector<CCANFrame> result;
    for (const CCANFrame& f : bench.TakeSent())
      if (J1939::PgnOf(f.id) == 0xEE00) result.push_back(f);
    return result;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  testing_can::CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox;
};

TEST_F(ControlBoxWords, StatusLineIsMarkedOnlyForLostOverrunOrErrorCounts) {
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
    controlBox.OnPortStatus(c.status);
    EXPECT_EQ(trace.Count(c.line), 1u);
  }
}

TEST_F(ControlBoxWords, RequestsForTheClaimAreAnsweredOnlyWhenForUsAndNotIdle) {
  const uint32_t toDisplay = 0x18EAF630, toOther = 0x18EA4130, toAll = 0x18EAFF30;
  bench.Receive(toAll, {0x00, 0xEE, 0x00});
  EXPECT_TRUE(Claims().empty()) << "idle before the first port status";
  Connect();
  bench.Receive(toOther, {0x00, 0xEE, 0x00});
  EXPECT_TRUE(Claims().empty());
  bench.Receive(toDisplay, {0x00, 0xEE, 0x00});
  EXPECT_EQ(Claims().size(), 1u);
  bench.Receive(toAll, {0x00, 0xEE, 0x00});
  auto claims = Claims();
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].id, 0x18EEFFF6u);
}

TEST_F(ControlBoxWords, AddressTableKeepsOneAddressPerDevice) {
  Connect();
  bench.Receive(testing_can::MakeAddressClaimFrame(0xFF, kPeerName));
  EXPECT_TRUE(trace.Contains("J1939_CBDHStack: Ignoring inbound claim for global address"));

  controlBox.RegisterDeviceAddress(0x40, kPeerName);
  EXPECT_TRUE(controlBox.IsKnownDevice(0x40));
  controlBox.StoreName(0x40, kPeerName | (J1939_NAME{1} << 63));  // the same device: the flag stays
  EXPECT_TRUE(controlBox.IsKnownDevice(0x40));
  controlBox.RegisterDeviceAddress(0x41, kPeerName);  // the device moved
  J1939_NAME name = 0;
  EXPECT_FALSE(controlBox.LookupName(0x40, &name));
  ASSERT_TRUE(controlBox.LookupName(0x41, &name));
  EXPECT_EQ(name, kPeerName);
  controlBox.StoreName(0x41, kForeignName);  // another device: stored, no longer known
  EXPECT_FALSE(controlBox.IsKnownDevice(0x41));
  // A claim that the device cannot take an address forgets it wherever it was.
  bench.Receive(testing_can::MakeAddressClaimFrame(0xFE, kForeignName));
  EXPECT_FALSE(controlBox.LookupName(0x41, &name));
}

}  // namespace
