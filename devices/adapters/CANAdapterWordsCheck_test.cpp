// What the adapter ports log and answer that a caller relies on: the identifier warnings of the
// Vector port, its connection line, Close on ports never opened, and the frames the ValueCAN3
// receive thread keeps from the driver.
#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/adapters/IXXATCANPort.h"
#include "devices/adapters/ValueCAN3Port.h"
#include "devices/adapters/VectorCANPort.h"
#include "devices/testing/CANAdapterTest.h"
#include "devices/testing/TestFrames.h"
#include "host/can/testing/TestFrames.h"
#include "host/kernel/Wait.h"

namespace {

using testing_can::MakeFrame;

class AdapterWords : public testing_can::CCANAdapterTest {};

TEST_F(AdapterWords, VectorWarnsOfOversizedIdentifiers) {
  if (!HaveLibrary("vcand32")) GTEST_SKIP();
  auto bus = Wire("vcand32", "0");
  auto peer = bus->Attach("peer");
  CTraceCapture trace;
  HW::CVectorCANPort port(0, false);
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(trace.Contains("CONNECTED TO CAN PORT: Driver Config, hwtype:"));
  EXPECT_EQ(trace.Count("  version:"), 1u);

  // The port hands each frame to the driver unchanged after the warning; the driver refuses an
  // identifier its format cannot carry.
  const CCANFrame frames[2] = {MakeFrame(0x1234, false, {1}), MakeFrame(0x3FFFFFFF, true, {2})};
  for (const CCANFrame& frame : frames) {
    unsigned sent = 9;
    port.Transmit(&frame, 1, &sent);
    EXPECT_LE(sent, 1u);
  }
  EXPECT_EQ(trace.Count("CAN port: Standard CAN ArbID Specified but Extended CAN ArbID (of 1234) given!"), 1u);
  EXPECT_EQ(trace.Count("CAN port: Extended CAN ArbId of 3fffffff greater than 29 bits!"), 1u);
  port.Close();
  peer->Detach();
  Unwire("vcand32", "0");
}

TEST_F(AdapterWords, CloseOfAPortNeverOpened) {
  if (!HaveLibrary("vcand32") || !HaveLibrary("vcinpl") || !HaveLibrary("icsneo40")) GTEST_SKIP();
  HW::CVectorCANPort vector(0, false);
  HW::CIXXATCANPort ixxat(0);
  HW::CValueCAN3Port valueCAN(0);
  EXPECT_FALSE(vector.Close());
  EXPECT_TRUE(ixxat.Close());
  EXPECT_TRUE(valueCAN.Close());
}

TEST_F(AdapterWords, ValueCAN3KeepsOnlyDataFramesFromOtherNodes) {
  if (!HaveLibrary("icsneo40")) GTEST_SKIP();
  auto bus = Wire("icsneo40", "0");
  auto peer = bus->Attach("peer");
  HW::CValueCAN3Port port(0);
  ASSERT_TRUE(port.Open());
  const CCANFrame own = MakeFrame(0x18FF0001, {9});
  unsigned sent = 0;
  ASSERT_TRUE(port.Transmit(&own, 1, &sent));
  host::VirtualCANFrame remote = host::testing::MakeFrame(0x18FF0002, true, {});
  remote.remote = 1;
  ASSERT_EQ(peer->Send(remote), host::ECANSendResult::Sent);
  bus->InjectErrorFrame(peer.get());
  testing_can::SendFromNode(*peer, 0x18FF0003, true, {1, 2});

  std::vector<CCANFrame> got;
  for (int round = 0; round < 200 && got.empty(); ++round) {
    WaitForSingleObject(port.GetReceiveEvent(), 20);
    CCANFrame frames[8];
    unsigned count = 0;
    ASSERT_TRUE(port.Receive(frames, 8, &count));
    got.insert(got.end(), frames, frames + count);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0x18FF0003u);
  EXPECT_EQ(got[0].length, 2);
  EXPECT_EQ(got[0].channel, 0);
  port.Close();
  peer->Detach();
  Unwire("icsneo40", "0");
}

}  // namespace
