#include "host/can/VirtualCANBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/can/testing/TestFrames.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

using host::CVirtualCANBus;
using host::CVirtualCANNode;
using host::ECANEntryKind;
using host::ECANErrorState;
using host::ECANSendResult;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

// Every test uses buses of its own, named after it, so that no state carries over.
std::shared_ptr<CVirtualCANBus> TestBus() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return CVirtualCANBus::Get(std::string(info->test_suite_name()) + "." + info->name());
}

using host::testing::MakeFrame;

// A J1939 engine-speed broadcast (PGN 0xF004 from source 0x00, priority 3).
VirtualCANFrame EngineSpeed() {
  return MakeFrame(0x0CF00400, true,
                   {0xF0,        // engine torque mode (not available)
                    0x7D,        // driver's demand torque: 0 %
                    0x7D,        // actual engine torque: 0 %
                    0x40, 0x1F,  // engine speed 0x1F40 × 0.125 = 1000 rpm, little-endian
                    0xFF,        // source address of the controlling device: not available
                    0xFF,        // engine starter mode: not available
                    0x7D});      // engine demand torque: 0 %
}

// A standard-format frame of two bytes.
VirtualCANFrame StandardStatus() {
  return MakeFrame(0x123, false,
                   {0x01,    // status byte: running
                    0x2A});  // sequence counter 42
}

ECANEntryKind NextKind(CVirtualCANNode& node) {
  VirtualCANEntry entry;
  EXPECT_TRUE(node.Receive(&entry));
  return entry.kind;
}

TEST(VirtualCANBus, NamedBusesAreSharedAndEmptyNamesRefused) {
  auto bus = TestBus();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(CVirtualCANBus::Get(bus->GetName()), bus);
  EXPECT_NE(CVirtualCANBus::Get(bus->GetName() + ".other"), bus);
  EXPECT_EQ(CVirtualCANBus::Get(""), nullptr);
  EXPECT_EQ(host::OpenVirtualCANNode("", "node"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(VirtualCANBus, FramesReachEveryOtherNodeInOneOrder) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  auto b = bus->Attach("b");
  auto c = bus->Attach("c");
  DWORD before = GetTickCount();
  EXPECT_EQ(a->Send(EngineSpeed()), ECANSendResult::Sent);
  EXPECT_EQ(b->Send(StandardStatus()), ECANSendResult::Sent);
  DWORD after = GetTickCount();

  VirtualCANEntry entry;
  ASSERT_TRUE(c->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::Frame);
  EXPECT_EQ(entry.echo, 0);
  EXPECT_EQ(entry.frame.id, 0x0CF00400u);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.length, 8);
  EXPECT_EQ(entry.frame.data[3], 0x40);
  EXPECT_EQ(entry.frame.data[4], 0x1F);
  EXPECT_FALSE(host::TickIsAfter(before, entry.frame.time));
  EXPECT_FALSE(host::TickIsAfter(entry.frame.time, after));
  ASSERT_TRUE(c->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x123u);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_EQ(entry.frame.length, 2);
  EXPECT_EQ(entry.frame.data[1], 0x2A);
  EXPECT_EQ(entry.frame.data[2], 0) << "bytes beyond the length go out as zeros";
  EXPECT_FALSE(c->Receive(&entry));

  // The senders hear only the other one.
  ASSERT_TRUE(a->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x123u);
  EXPECT_FALSE(a->Receive(&entry));
  ASSERT_TRUE(b->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x0CF00400u);
  EXPECT_FALSE(b->Receive(&entry));
}

TEST(VirtualCANBus, SendersOnManyThreadsReachEveryListenerInTheSameOrder) {
  auto bus = TestBus();
  host::VirtualCANNodeOptions large;
  large.capacity = 4096;
  auto first = bus->Attach("first", large);
  auto second = bus->Attach("second", large);
  constexpr int kThreads = 4, kFrames = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      auto node = bus->Attach("sender" + std::to_string(t));
      for (int n = 0; n < kFrames; ++n)
        node->Send(MakeFrame(0x100 + t, false,
                             {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}));  // sequence, little-endian
    });
  }
  for (auto& sender : senders) sender.join();
  VirtualCANEntry a, b;
  int count = 0;
  int next[kThreads] = {};
  while (first->Receive(&a)) {
    ASSERT_TRUE(second->Receive(&b));
    ASSERT_EQ(a.frame.id, b.frame.id);
    ASSERT_EQ(a.frame.data[0], b.frame.data[0]);
    int t = static_cast<int>(a.frame.id - 0x100);
    EXPECT_EQ(a.frame.data[0] | (a.frame.data[1] << 8), next[t]++) << "each sender's frames stay in order";
    ++count;
  }
  EXPECT_FALSE(second->Receive(&b));
  EXPECT_EQ(count, kThreads * kFrames);
}

TEST(VirtualCANBus, RemoteFramesCarryNoDataAndEchoConfirmsOwnFrames) {
  auto bus = TestBus();
  host::VirtualCANNodeOptions echoing;
  echoing.echo = true;
  auto sender = bus->Attach("sender", echoing);
  auto listener = bus->Attach("listener");

  VirtualCANFrame request = MakeFrame(0x18EA00FE, true, {0xEE, 0xFE, 0x00});  // requested PGN 0x00FEEE, little-endian
  request.remote = 1;
  EXPECT_EQ(sender->Send(request), ECANSendResult::Sent);

  VirtualCANEntry entry;
  ASSERT_TRUE(listener->Receive(&entry));
  EXPECT_EQ(entry.frame.remote, 1);
  EXPECT_EQ(entry.frame.length, 3);
  EXPECT_EQ(entry.frame.data[0], 0);
  ASSERT_TRUE(sender->Receive(&entry));
  EXPECT_EQ(entry.echo, 1);
  EXPECT_EQ(entry.frame.id, 0x18EA00FEu);

  sender->SetEcho(false);
  EXPECT_EQ(sender->Send(StandardStatus()), ECANSendResult::Sent);
  EXPECT_FALSE(sender->Receive(&entry));
}

TEST(VirtualCANBus, MalformedFramesAreRefused) {
  auto bus = TestBus();
  auto sender = bus->Attach("sender");
  auto listener = bus->Attach("listener");
  struct Case {
    const char* what;
    uint32_t id;
    bool extended;
    uint8_t length;
  } cases[] = {{"nine data bytes", 0x100, false, 9},
               {"standard identifier of 12 bits", 0x800, false, 0},
               {"extended identifier of 30 bits", 0x20000000, true, 0}};
  for (const Case& c : cases) {
    VirtualCANFrame frame;
    frame.id = c.id;
    frame.extended = c.extended ? 1 : 0;
    frame.length = c.length;
    EXPECT_EQ(sender->Send(frame), ECANSendResult::Invalid) << c.what;
  }
  EXPECT_FALSE(listener->Receive(nullptr));
  // The widest identifiers are fine.
  EXPECT_EQ(sender->Send(MakeFrame(0x7FF, false, {})), ECANSendResult::Sent);
  EXPECT_EQ(sender->Send(MakeFrame(0x1FFFFFFF, true, {})), ECANSendResult::Sent);
}

TEST(VirtualCANBus, FullQueueKeepsTheOldestAndCountsWhatItDrops) {
  auto bus = TestBus();
  auto sender = bus->Attach("sender");
  host::VirtualCANNodeOptions small;
  small.capacity = 3;
  auto listener = bus->Attach("listener", small);
  for (uint8_t n = 0; n < 5; ++n)
    EXPECT_EQ(sender->Send(MakeFrame(0x200, false, {n})), ECANSendResult::Sent);  // byte 0: sequence number

  auto status = listener->GetStatus();
  EXPECT_EQ(status.queued, 3u);
  EXPECT_EQ(status.capacity, 3u);
  EXPECT_EQ(status.overruns, 2u);
  VirtualCANEntry entry;
  for (uint8_t n = 0; n < 3; ++n) {
    ASSERT_TRUE(listener->Receive(&entry));
    EXPECT_EQ(entry.frame.data[0], n);
    EXPECT_EQ(entry.overruns, 0u);
  }
  // The first entry after the loss carries the new count, so a reader can tell where it was.
  sender->Send(MakeFrame(0x200, false, {5}));
  ASSERT_TRUE(listener->Receive(&entry));
  EXPECT_EQ(entry.overruns, 2u);

  // Shrinking keeps the oldest too.
  listener->SetCapacity(10);
  for (uint8_t n = 0; n < 4; ++n) sender->Send(MakeFrame(0x200, false, {n}));
  listener->SetCapacity(1);
  EXPECT_EQ(listener->GetStatus().overruns, 5u);
  ASSERT_TRUE(listener->Receive(&entry));
  EXPECT_EQ(entry.frame.data[0], 0);
  EXPECT_FALSE(listener->Receive(&entry));

  sender->Send(StandardStatus());
  listener->Flush();
  EXPECT_EQ(listener->GetStatus().queued, 0u);
}

TEST(VirtualCANBus, NodeBusOffStopsItsTrafficUntilRecovery) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  auto b = bus->Attach("b");
  a->SetErrorCounters(40, 30);
  a->SetBusOff(true);

  EXPECT_EQ(a->GetStatus().state, ECANErrorState::BusOff);
  EXPECT_EQ(b->GetStatus().state, ECANErrorState::Active);
  VirtualCANEntry entry;
  ASSERT_TRUE(a->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::Status);
  EXPECT_EQ(entry.state, ECANErrorState::BusOff);
  EXPECT_EQ(a->Send(EngineSpeed()), ECANSendResult::BusOff);
  EXPECT_FALSE(b->Receive(&entry));
  EXPECT_EQ(b->Send(EngineSpeed()), ECANSendResult::Sent);
  EXPECT_FALSE(a->Receive(&entry)) << "a bus-off node hears nothing";

  a->SetBusOff(false);
  auto status = a->GetStatus();
  EXPECT_EQ(status.state, ECANErrorState::Active);
  EXPECT_EQ(status.txErrors, 0u);
  EXPECT_EQ(status.rxErrors, 0u);
  ASSERT_TRUE(a->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::Status);
  EXPECT_EQ(entry.state, ECANErrorState::Active);
  EXPECT_EQ(a->Send(EngineSpeed()), ECANSendResult::Sent);
  EXPECT_TRUE(b->Receive(&entry));
}

TEST(VirtualCANBus, BusOffOfTheWholeBusReachesEveryNode) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  auto b = bus->Attach("b");
  bus->SetBusOff(true);
  EXPECT_TRUE(bus->IsBusOff());
  for (auto* node : {a.get(), b.get()}) {
    EXPECT_EQ(node->Send(StandardStatus()), ECANSendResult::BusOff);
    EXPECT_EQ(node->GetStatus().state, ECANErrorState::BusOff);
    EXPECT_EQ(NextKind(*node), ECANEntryKind::Status);
  }
  bus->SetBusOff(false);
  EXPECT_EQ(a->Send(StandardStatus()), ECANSendResult::Sent);
  EXPECT_EQ(NextKind(*a), ECANEntryKind::Status);
  EXPECT_EQ(NextKind(*b), ECANEntryKind::Status);
  EXPECT_EQ(NextKind(*b), ECANEntryKind::Frame);
}

TEST(VirtualCANBus, ErrorCountersFollowFaultConfinement) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  auto b = bus->Attach("b");
  struct Case {
    uint32_t tx, rx;
    ECANErrorState state;
  } cases[] = {
      {0, 0, ECANErrorState::Active},    {95, 95, ECANErrorState::Active},  {96, 0, ECANErrorState::Warning},
      {0, 96, ECANErrorState::Warning},  {128, 0, ECANErrorState::Passive}, {0, 255, ECANErrorState::Passive},
      {255, 0, ECANErrorState::Passive}, {256, 0, ECANErrorState::BusOff},  {1000, 1000, ECANErrorState::BusOff}};
  for (const Case& c : cases) {
    a->SetErrorCounters(c.tx, c.rx);
    EXPECT_EQ(a->GetStatus().state, c.state) << c.tx << "/" << c.rx;
  }
  EXPECT_EQ(a->GetStatus().txErrors, 256u);
  EXPECT_EQ(a->GetStatus().rxErrors, 255u);
  a->SetBusOff(false);
  a->Flush();

  // An error frame counts once on every node; good traffic counts back down.
  b->SetErrorCounters(10, 0);
  bus->InjectErrorFrame();
  EXPECT_EQ(NextKind(*a), ECANEntryKind::ErrorFrame);
  EXPECT_EQ(NextKind(*b), ECANEntryKind::ErrorFrame);
  EXPECT_EQ(a->GetStatus().rxErrors, 1u);
  EXPECT_EQ(b->Send(StandardStatus()), ECANSendResult::Sent);
  EXPECT_EQ(a->GetStatus().rxErrors, 0u);
  EXPECT_EQ(b->GetStatus().txErrors, 9u);
}

TEST(VirtualCANBus, RefusedSendsCountDownWithoutTouchingTheBus) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  auto b = bus->Attach("b");
  a->RefuseSends(2);
  EXPECT_EQ(a->Send(StandardStatus()), ECANSendResult::Refused);
  EXPECT_EQ(a->Send(StandardStatus()), ECANSendResult::Refused);
  EXPECT_FALSE(b->Receive(nullptr));
  EXPECT_EQ(a->GetStatus().txErrors, 0u);
  EXPECT_EQ(a->Send(StandardStatus()), ECANSendResult::Sent);
  EXPECT_TRUE(b->Receive(nullptr));
}

TEST(VirtualCANBus, ANodeAtAnotherBitRateSeesErrorsAndGoesBusOff) {
  auto bus = TestBus();
  bus->SetBitRate(500000);
  auto good = bus->Attach("good");  // follows the bus
  host::VirtualCANNodeOptions slow;
  slow.bitRate = 250000;
  auto wrong = bus->Attach("wrong", slow);
  EXPECT_EQ(wrong->GetStatus().busBitRate, 500000u);
  EXPECT_EQ(wrong->GetStatus().bitRate, 250000u);

  EXPECT_EQ(good->Send(EngineSpeed()), ECANSendResult::Sent);
  EXPECT_EQ(NextKind(*wrong), ECANEntryKind::ErrorFrame);
  EXPECT_EQ(wrong->GetStatus().rxErrors, 1u);

  EXPECT_EQ(wrong->Send(EngineSpeed()), ECANSendResult::BitRateError);
  EXPECT_EQ(NextKind(*good), ECANEntryKind::ErrorFrame);
  EXPECT_EQ(wrong->GetStatus().txErrors, 8u);
  for (int n = 1; n < 32; ++n) wrong->Send(EngineSpeed());
  EXPECT_EQ(wrong->GetStatus().state, ECANErrorState::BusOff);
  EXPECT_EQ(wrong->Send(EngineSpeed()), ECANSendResult::BusOff);

  // Set to the bus's rate and recovered, it carries frames.
  wrong->SetBitRate(500000);
  wrong->SetBusOff(false);
  good->Flush();
  EXPECT_EQ(wrong->Send(EngineSpeed()), ECANSendResult::Sent);
  EXPECT_EQ(NextKind(*good), ECANEntryKind::Frame);
}

TEST(VirtualCANBus, InactiveAndDetachedNodesTakeNoPart) {
  auto bus = TestBus();
  auto a = bus->Attach("a");
  host::VirtualCANNodeOptions off;
  off.active = false;
  auto b = bus->Attach("b", off);
  EXPECT_EQ(b->Send(StandardStatus()), ECANSendResult::Offline);
  a->Send(StandardStatus());
  EXPECT_FALSE(b->Receive(nullptr));
  b->SetActive(true);
  a->Send(StandardStatus());
  EXPECT_TRUE(b->Receive(nullptr));

  EXPECT_EQ(bus->FindNode("b"), b);
  b->Detach();
  EXPECT_EQ(bus->FindNode("b"), nullptr);
  EXPECT_EQ(bus->GetNodeNames(), std::vector<std::string>{"a"});
  EXPECT_EQ(b->Send(StandardStatus()), ECANSendResult::Closed);
  a->Send(StandardStatus());
  EXPECT_FALSE(b->Receive(nullptr));
}

TEST(VirtualCANBus, NodeHandleIsSignalledWhileEntriesWait) {
  auto bus = TestBus();
  HANDLE handle = host::OpenVirtualCANNode(bus->GetName(), "waiter");
  ASSERT_NE(handle, nullptr);
  auto node = host::LookupVirtualCANNode(handle);
  ASSERT_NE(node, nullptr);
  auto sender = bus->Attach("sender");
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE handles[] = {other, handle};

  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);

  // A frame sent from another thread wakes a wait that is already blocked.
  std::atomic<bool> sent{false};
  std::thread later([&] {
    Sleep(50);  // real time: the wait has blocked by then
    sent = true;
    sender->Send(EngineSpeed());
  });
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 10000), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(sent);
  later.join();
  // Waiting takes nothing: the node stays signalled until it is read empty.
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(node->Receive(nullptr));
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);

  // A signal level of 2 waits for the second entry.
  node->SetSignalLevel(2);
  sender->Send(EngineSpeed());
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
  sender->Send(EngineSpeed());
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  node->Flush();

  // A notification event is set on arrival and left set for its owner to reset.
  auto notify = host::LookupEvent(other);
  node->SetNotification(notify, 1);
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
  sender->Send(EngineSpeed());
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  node->Flush();
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  node->SetNotification(nullptr, 1);

  // Closing the last handle takes the node off the bus.
  node.reset();
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(bus->FindNode("waiter"), nullptr);
  CloseHandle(other);
}

}  // namespace
