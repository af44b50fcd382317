#include <gtest/gtest.h>

#include <optional>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/firmware/CrelvaneSWVersionRequester.h"
#include "devices/firmware/LindoveSWVersionRequester.h"
#include "devices/firmware/RefCountedSingleton.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/J1939TestBench.h"

namespace {

using testing_can::CJ1939TestBench;
using LindoveHandle = CRefCountedSingleton<CLindoveSWVersionRequester>;
using CrelvaneHandle = CRefCountedSingleton<CCrelvaneSWVersionRequester>;

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

// The control-box stack of channel 0 with its address claimed, and the I/O manager's beat.
class VersionRequesterTest : public ::testing::Test {
 protected:
  void MakeStack() {
    m_stack.emplace(m_bus.m_pRouter, kDisplayName, 0xF6, "SW", CSoftwareVersionRecord{});
    m_bus.Epoch();
    m_bus.Run(260);  // the display holds 0xF6
    m_bus.TakeSent();
  }
  void Heartbeat(DWORD advanceMs) {
    m_bus.m_clock.Advance(advanceMs);
    (new CMessage<CIOManagerHeartbeat>(std::make_shared<const CIOManagerHeartbeat>(m_bus.m_clock.Now())))
        ->PublishSynchronous();
  }
  // The identifiers of the frames sent since the last call.
  std::vector<uint32_t> SentIds() {
    std::vector<uint32_t> ids;
    for (const CCANFrame& frame : m_bus.TakeSent()) ids.push_back(frame.id);
    return ids;
  }

  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939TestBench m_bus;
  CIdleIOManagerThread m_thread;
  std::optional<CJ1939_ControlBoxHandlerStack> m_stack;
};

TEST_F(VersionRequesterTest, ControlBoxStackFillsEntryZeroForItsLife) {
  EXPECT_EQ(*GetJ1939StackTableEntry(0), nullptr);
  MakeStack();
  EXPECT_EQ(*GetJ1939StackTableEntry(0), &*m_stack);
  EXPECT_EQ(*GetJ1939StackTableEntry(1), nullptr);
  EXPECT_EQ(*GetJ1939StackTableEntry(1000), nullptr);
  m_stack.reset();
  EXPECT_EQ(*GetJ1939StackTableEntry(0), nullptr);
}

TEST_F(VersionRequesterTest, OneRequesterPerChannelWhileHandlesExist) {
  MakeStack();
  auto first = LindoveHandle::Get(0);
  auto second = LindoveHandle::Get(0);
  auto other = LindoveHandle::Get(1);
  EXPECT_EQ(&**first, &**second);
  EXPECT_NE(&**first, &**other);
  EXPECT_EQ(LindoveHandle::CountFor(0), 2u);

  Heartbeat(1000);
  EXPECT_EQ(SentIds(), std::vector<uint32_t>{Lindove::kVersionsId});  // channel 1 has no stack
  first.reset();
  Heartbeat(1000);
  EXPECT_EQ(SentIds().size(), 1u);
  second.reset();
  EXPECT_EQ(LindoveHandle::CountFor(0), 0u);
  Heartbeat(1000);
  EXPECT_TRUE(SentIds().empty());
  other.reset();
  EXPECT_EQ(LindoveHandle::CountFor(1), 0u);
}

TEST_F(VersionRequesterTest, LindoveRequestIsOneRawFrameMoreThan999msApart) {
  auto handle = LindoveHandle::Get(0);
  Heartbeat(5000);  // no stack yet: nothing, and the last-request tick stays
  MakeStack();
  Heartbeat(0);  // the first heartbeat with a stack sends at once
  std::vector<CCANFrame> sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x1555555Bu);
  EXPECT_EQ(sent[0].extended, 1);
  ASSERT_EQ(sent[0].length, 1);
  EXPECT_EQ(sent[0].data[0], 0x22);

  Heartbeat(999);
  EXPECT_TRUE(SentIds().empty());  // exactly 999 ms after the last request
  Heartbeat(1);
  EXPECT_EQ(SentIds().size(), 1u);  // 1000 ms
}

TEST_F(VersionRequesterTest, CrelvaneRequestIsAProprietaryBroadcastOnceASecond) {
  MakeStack();
  auto handle = CrelvaneHandle::Get(0);
  Heartbeat(999);
  EXPECT_TRUE(SentIds().empty());
  Heartbeat(1);
  std::vector<CCANFrame> sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18FFCAF6u);  // priority 6, PGN 0xFFCA, source 0xF6
  ASSERT_EQ(sent[0].length, 1);
  EXPECT_EQ(sent[0].data[0], 0x22);
  EXPECT_TRUE(m_trace.Contains("CCrelvaneSWVersionRequester: requesting"));
  Heartbeat(500);
  EXPECT_TRUE(SentIds().empty());
  Heartbeat(500);
  EXPECT_EQ(SentIds().size(), 1u);

  m_stack.reset();  // the entry empties: heartbeats send nothing and raise nothing
  Heartbeat(2000);
  EXPECT_TRUE(m_bus.TakeSent().empty());
}

// The Crelvane requester's second runs from its creation, so a stack that appears later is asked
// at its first heartbeat.
TEST_F(VersionRequesterTest, CrelvaneRequestGoesOutAtOnceWhenTheStackAppearsLate) {
  auto handle = CrelvaneHandle::Get(0);
  Heartbeat(3000);  // no stack yet
  MakeStack();
  Heartbeat(0);
  EXPECT_EQ(SentIds(), std::vector<uint32_t>{0x18FFCAF6u});
  Heartbeat(999);
  EXPECT_TRUE(SentIds().empty());
  Heartbeat(1);
  EXPECT_EQ(SentIds().size(), 1u);
}

}  // namespace
