#include "host/candrivers/vcinpl/Vcinpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/can/testing/TestFrames.h"
#include "host/candrivers/testing/CANDriverTest.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

using host::ECANEntryKind;
using host::ECANSendResult;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

struct Driver {
  explicit Driver(HMODULE module)
      : formatError(CAN_DRIVER_ENTRY(module, vciFormatError)),
        enumDeviceOpen(CAN_DRIVER_ENTRY(module, vciEnumDeviceOpen)),
        enumDeviceNext(CAN_DRIVER_ENTRY(module, vciEnumDeviceNext)),
        enumDeviceClose(CAN_DRIVER_ENTRY(module, vciEnumDeviceClose)),
        deviceOpen(CAN_DRIVER_ENTRY(module, vciDeviceOpen)),
        deviceClose(CAN_DRIVER_ENTRY(module, vciDeviceClose)),
        channelOpen(CAN_DRIVER_ENTRY(module, canChannelOpen)),
        channelInitialize(CAN_DRIVER_ENTRY(module, canChannelInitialize)),
        channelActivate(CAN_DRIVER_ENTRY(module, canChannelActivate)),
        channelWaitRxEvent(CAN_DRIVER_ENTRY(module, canChannelWaitRxEvent)),
        channelReadMessage(CAN_DRIVER_ENTRY(module, canChannelReadMessage)),
        channelSendMessage(CAN_DRIVER_ENTRY(module, canChannelSendMessage)),
        channelGetStatus(CAN_DRIVER_ENTRY(module, canChannelGetStatus)),
        channelClose(CAN_DRIVER_ENTRY(module, canChannelClose)),
        controlOpen(CAN_DRIVER_ENTRY(module, canControlOpen)),
        controlInitialize(CAN_DRIVER_ENTRY(module, canControlInitialize)),
        controlSetAccFilter(CAN_DRIVER_ENTRY(module, canControlSetAccFilter)),
        controlStart(CAN_DRIVER_ENTRY(module, canControlStart)),
        controlGetStatus(CAN_DRIVER_ENTRY(module, canControlGetStatus)),
        controlClose(CAN_DRIVER_ENTRY(module, canControlClose)) {}

  PFN_vciFormatError formatError;
  PFN_vciEnumDeviceOpen enumDeviceOpen;
  PFN_vciEnumDeviceNext enumDeviceNext;
  PFN_vciEnumDeviceClose enumDeviceClose;
  PFN_vciDeviceOpen deviceOpen;
  PFN_vciDeviceClose deviceClose;
  PFN_canChannelOpen channelOpen;
  PFN_canChannelInitialize channelInitialize;
  PFN_canChannelActivate channelActivate;
  PFN_canChannelWaitRxEvent channelWaitRxEvent;
  PFN_canChannelReadMessage channelReadMessage;
  PFN_canChannelSendMessage channelSendMessage;
  PFN_canChannelGetStatus channelGetStatus;
  PFN_canChannelClose channelClose;
  PFN_canControlOpen controlOpen;
  PFN_canControlInitialize controlInitialize;
  PFN_canControlSetAccFilter controlSetAccFilter;
  PFN_canControlStart controlStart;
  PFN_canControlGetStatus controlGetStatus;
  PFN_canControlClose controlClose;
};

// The program's port: the first device, one channel at 250 kbit/s with every identifier
// accepted, and a receive thread that hands the driver's receive event on through two
// auto-reset events.
class Port {
 public:
  Port(const Driver& d, uint32_t channelIndex, uint8_t mode = 3, uint8_t btr0 = 0x01, uint8_t btr1 = 0x1C)
      : m_d(d), m_index(channelIndex), m_mode(mode), m_btr0(btr0), m_btr1(btr1) {
    m_consumed = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_received = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  }
  ~Port() {
    Close();
    CloseHandle(m_consumed);
    CloseHandle(m_received);
  }

  bool Open() {
    HANDLE enumerator = nullptr;
    VcinplDeviceInfo info{};
    VcinplResult result = m_d.enumDeviceOpen(&enumerator);
    if (result == 0) {
      result = m_d.enumDeviceNext(enumerator, &info);
      m_d.enumDeviceClose(enumerator);
    }
    if (result == 0) m_d.deviceOpen(info.deviceId, &m_device);
    if (!m_device) return false;
    if (m_d.channelOpen(m_device, m_index, FALSE, &m_channel) != 0) return false;
    if (m_d.channelInitialize(m_channel, 1024, 1, 128, 1) != 0) return false;
    if (m_d.channelActivate(m_channel, TRUE) != 0) return false;
    if (m_d.controlOpen(m_device, m_index, &m_control) != 0) return false;
    if (m_d.controlInitialize(m_control, m_mode, m_btr0, m_btr1) != 0) return false;
    if (m_d.controlSetAccFilter(m_control, FALSE, 0, 0) != 0) return false;
    if (m_d.controlSetAccFilter(m_control, TRUE, 0, 0) != 0) return false;
    if (m_d.controlStart(m_control, TRUE) != 0) return false;
    m_stop = false;
    m_thread = CreateThread(nullptr, 0, &Port::ThreadBody, this, 0, nullptr);
    return m_thread != nullptr;
  }

  // Stops the thread (waiting up to 500 ms, as the program does), lets it go on, closes the
  // handles, and then waits for the thread to end. True when it ended.
  bool Close() {
    bool ended = true;
    if (m_thread) {
      m_stop = true;
      WaitForSingleObject(m_thread, 500);
      SetEvent(m_consumed);
    }
    if (m_channel) m_d.channelClose(m_channel);
    if (m_control) m_d.controlClose(m_control);
    if (m_device) m_d.deviceClose(m_device);
    m_channel = m_control = m_device = nullptr;
    if (m_thread) {
      ended = WaitForSingleObject(m_thread, 10000) == WAIT_OBJECT_0;
      CloseHandle(m_thread);
      m_thread = nullptr;
    }
    return ended;
  }

  // The program's read: up to `maximum` data frames, ending at the first message it does not
  // take; then the thread may wait again.
  std::vector<VcinplMessage> Receive(size_t maximum = 16, VcinplMessage* ending = nullptr) {
    std::vector<VcinplMessage> frames;
    while (frames.size() < maximum) {
      VcinplMessage message;
      if (m_d.channelReadMessage(m_channel, 0, &message) != 0) break;
      if (VcinplInfoType(message.info) != VCINPL_MSGTYPE_DATA || (message.info & VCINPL_INFO_RTR)) {
        if (ending) *ending = message;
        break;
      }
      frames.push_back(message);
    }
    SetEvent(m_consumed);
    return frames;
  }

  VcinplResult Transmit(uint32_t id, bool extended, std::initializer_list<uint8_t> data) {
    VcinplMessage message{};
    message.id = id;
    uint8_t byte2 = static_cast<uint8_t>((extended ? 0x80 : 0) | data.size());  // format bit, length
    message.info = static_cast<uint32_t>(byte2) << 16;
    size_t i = 0;
    for (uint8_t byte : data) message.data[i++] = byte;
    return m_d.channelSendMessage(m_channel, INFINITE, &message);
  }

  bool WaitReceived(DWORD ms = 10000) { return WaitForSingleObject(m_received, ms) == WAIT_OBJECT_0; }

  HANDLE channel() const { return m_channel; }
  HANDLE control() const { return m_control; }

 private:
  static DWORD ThreadBody(LPVOID self) {
    auto* port = static_cast<Port*>(self);
    while (!port->m_stop) {
      if (port->m_channel && port->m_d.channelWaitRxEvent(port->m_channel, INFINITE) == 0) {
        SetEvent(port->m_received);
        WaitForSingleObject(port->m_consumed, INFINITE);
      }
    }
    return 0;
  }

  const Driver& m_d;
  uint32_t m_index;
  uint8_t m_mode, m_btr0, m_btr1;
  HANDLE m_device = nullptr;
  HANDLE m_channel = nullptr;
  HANDLE m_control = nullptr;
  HANDLE m_consumed;
  HANDLE m_received;
  HANDLE m_thread = nullptr;
  std::atomic<bool> m_stop{false};
};

using host::testing::MakeFrame;

class VcinplTest : public host::testing::CCANDriverTest {
 protected:
  void SetUp() override {
    CCANDriverTest::SetUp();
    m_bus = Wire("vcinpl", "0");
    m_module = Load("vcinpl");
    ASSERT_NE(m_module, nullptr);
    m_driver = std::make_unique<Driver>(m_module);
    m_peer = m_bus->Attach("peer");
  }

  void TearDown() override {
    m_driver.reset();
    if (m_module) FreeLibrary(m_module);
    CCANDriverTest::TearDown();
  }

  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
  HMODULE m_module = nullptr;
  std::unique_ptr<Driver> m_driver;
};

TEST_F(VcinplTest, ExportsEveryEntryPoint) {
  ExpectEntryPoints(m_module,
                    {"vciInitialize", "vciFormatError", "canControlStart", "canControlSetAccFilter",
                     "canControlInitialize", "canControlOpen", "canControlGetStatus", "canChannelActivate",
                     "canChannelInitialize", "canChannelOpen", "canChannelGetStatus", "vciDeviceOpen",
                     "vciEnumDeviceClose", "vciEnumDeviceNext", "vciEnumDeviceOpen", "canChannelWaitRxEvent",
                     "vciDeviceClose", "canControlClose", "canChannelClose", "canChannelReadMessage",
                     "canChannelPostMessage", "canChannelSendMessage"});
  EXPECT_EQ(CAN_DRIVER_ENTRY(m_module, vciInitialize)(), 0u);
}

TEST_F(VcinplTest, FramesBothWaysAndTheReceiveThreadEndsOnClose) {
  Port port(*m_driver, 0);
  ASSERT_TRUE(port.Open());

  ASSERT_EQ(m_peer->Send(MakeFrame(0x18FEF100, true,
                                   {0xFF,        // two-speed axle switch etc.: not available
                                    0x00, 0x19,  // wheel-based vehicle speed 0x1900 / 256 = 25 km/h
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),  // remaining signals: not available
            ECANSendResult::Sent);
  ASSERT_EQ(m_peer->Send(MakeFrame(0x080, false, {})), ECANSendResult::Sent);  // a sync-style frame, no data
  ASSERT_TRUE(port.WaitReceived());
  auto frames = port.Receive();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].id, 0x18FEF100u);
  EXPECT_TRUE(frames[0].info & VCINPL_INFO_EXT);
  EXPECT_EQ(VcinplInfoLength(frames[0].info), 8u);
  EXPECT_EQ(frames[0].data[2], 0x19);
  EXPECT_EQ(frames[1].id, 0x080u);
  EXPECT_FALSE(frames[1].info & VCINPL_INFO_EXT);
  EXPECT_EQ(VcinplInfoLength(frames[1].info), 0u);

  // The next batch is handed on as well: the thread waits on the driver again after Receive.
  m_peer->Send(MakeFrame(0x081, false, {0x07}));  // byte 0: a test value
  ASSERT_TRUE(port.WaitReceived());
  EXPECT_EQ(port.Receive().size(), 1u);

  EXPECT_EQ(port.Transmit(0x0CFE6CEE, true,
                          {0x00, 0x00, 0x00, 0x00,    // tachograph driver states: none
                           0x00, 0x00,                // tachograph output shaft speed
                           0x00, 0x19}),              // tachograph vehicle speed: 25 km/h
            0u);
  EXPECT_EQ(port.Transmit(0x7E5, false, {0x11, 0x22}), 0u);  // two pattern bytes
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x0CFE6CEEu);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.data[7], 0x19);
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x7E5u);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_EQ(entry.frame.length, 2);

  // Whether the stop request finds the thread between waits or blocked in the driver's wait,
  // it ends: closing the channel ends that wait.
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(m_bus->FindNode("vcinpl:0"), nullptr);
}

TEST_F(VcinplTest, ARemoteRequestEndsTheBatchAndIsConsumed) {
  Port port(*m_driver, 0);
  ASSERT_TRUE(port.Open());
  m_peer->Send(MakeFrame(0x100, false, {0x01}));  // byte 0: sequence number
  VirtualCANFrame remote = MakeFrame(0x18EA00FE, true, {});
  remote.remote = 1;
  m_peer->Send(remote);
  m_peer->Send(MakeFrame(0x100, false, {0x02}));  // byte 0: sequence number
  ASSERT_TRUE(port.WaitReceived());
  VcinplMessage ending{};
  auto frames = port.Receive(16, &ending);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[0], 1);
  EXPECT_TRUE(ending.info & VCINPL_INFO_RTR);
  ASSERT_TRUE(port.WaitReceived());
  frames = port.Receive();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[0], 2);
}

TEST_F(VcinplTest, BusOffRefusalsAndErrorsAsTheCallsReportThem) {
  Port port(*m_driver, 0, VCINPL_MODE_STANDARD | VCINPL_MODE_EXTENDED | VCINPL_MODE_ERRFRAME);
  ASSERT_TRUE(port.Open());
  auto node = m_bus->FindNode("vcinpl:0");
  ASSERT_NE(node, nullptr);

  node->RefuseSends(1);
  EXPECT_EQ(port.Transmit(0x100, false, {0x01}), VCINPL_E_TX_FULL);  // byte 0: a test value
  EXPECT_EQ(port.Transmit(0x100, false, {0x01}), 0u);

  m_bus->InjectErrorFrame();
  ASSERT_TRUE(port.WaitReceived());
  VcinplMessage ending{};
  EXPECT_TRUE(port.Receive(16, &ending).empty());
  EXPECT_EQ(VcinplInfoType(ending.info), VCINPL_MSGTYPE_ERROR);
  EXPECT_EQ(ending.data[0], VCINPL_ERROR_FRAME);
  EXPECT_EQ(ending.data[3], 1) << "receive error counter";

  node->SetBusOff(true);
  VcinplResult result = port.Transmit(0x100, false, {0x01});
  EXPECT_EQ(result, VCINPL_E_BUS_OFF);
  char text[256];
  EXPECT_EQ(m_driver->formatError(result, text, sizeof text), 0u);
  EXPECT_NE(std::string(text).find("bus-off"), std::string::npos) << text;
  VcinplLineStatus line{};
  ASSERT_EQ(m_driver->controlGetStatus(port.control(), &line), 0u);
  EXPECT_TRUE(line.status & VCINPL_STATUS_BUS_OFF);
  EXPECT_EQ(line.bitRate, 250000u);
  ASSERT_TRUE(port.WaitReceived());
  EXPECT_TRUE(port.Receive(16, &ending).empty());
  EXPECT_EQ(VcinplInfoType(ending.info), VCINPL_MSGTYPE_STATUS);
  EXPECT_TRUE(ending.data[0] & VCINPL_STATUS_BUS_OFF);

  node->SetBusOff(false);
  ASSERT_EQ(m_driver->controlGetStatus(port.control(), &line), 0u);
  EXPECT_EQ(line.status, 0u);
  EXPECT_EQ(port.Transmit(0x100, false, {0x01}), 0u);
}

TEST_F(VcinplTest, AControllerAtAnotherBitRateSendsNothingAndHearsErrors) {
  // 0x00/0x1C: 500 kbit/s on the 250 kbit/s bus; error frames reported.
  Port port(*m_driver, 0, VCINPL_MODE_STANDARD | VCINPL_MODE_EXTENDED | VCINPL_MODE_ERRFRAME, 0x00, 0x1C);
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(port.Transmit(0x100, false, {0x01}), VCINPL_E_TX_FAILED);  // byte 0: a test value
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  m_peer->Send(MakeFrame(0x100, false, {0x01}));
  ASSERT_TRUE(port.WaitReceived());
  VcinplMessage ending{};
  EXPECT_TRUE(port.Receive(16, &ending).empty());
  EXPECT_EQ(VcinplInfoType(ending.info), VCINPL_MSGTYPE_ERROR);
}

TEST_F(VcinplTest, ReadsWaitForAMessageOrTheirTimeOut) {
  // The test reads itself here, without a receive thread.
  HANDLE device = nullptr, channel = nullptr;
  HANDLE enumerator = nullptr;
  VcinplDeviceInfo info{};
  ASSERT_EQ(m_driver->enumDeviceOpen(&enumerator), 0u);
  ASSERT_EQ(m_driver->enumDeviceNext(enumerator, &info), 0u);
  EXPECT_EQ(m_driver->enumDeviceNext(enumerator, &info), VCINPL_E_NO_MORE_ITEMS);
  m_driver->enumDeviceClose(enumerator);
  ASSERT_EQ(m_driver->deviceOpen(info.deviceId, &device), 0u);
  ASSERT_EQ(m_driver->channelOpen(device, 0, TRUE, &channel), 0u);
  HANDLE second = nullptr;
  EXPECT_EQ(m_driver->channelOpen(device, 0, FALSE, &second), VCINPL_E_ACCESS_DENIED) << "the first is exclusive";
  ASSERT_EQ(m_driver->channelInitialize(channel, 16, 1, 16, 1), 0u);
  ASSERT_EQ(m_driver->channelActivate(channel, TRUE), 0u);
  HANDLE control = nullptr, control2 = nullptr;
  ASSERT_EQ(m_driver->controlOpen(device, 0, &control), 0u);
  EXPECT_EQ(m_driver->controlOpen(device, 0, &control2), VCINPL_E_ACCESS_DENIED);
  VcinplMessage message;
  EXPECT_EQ(m_driver->channelReadMessage(channel, 0, &message), VCINPL_E_RX_EMPTY);
  ASSERT_EQ(m_driver->controlInitialize(control, 3, 0x01, 0x1C), 0u);
  ASSERT_EQ(m_driver->controlStart(control, TRUE), 0u);

  EXPECT_EQ(m_driver->channelReadMessage(channel, 30, &message), VCINPL_E_TIMEOUT);
  std::thread later([&] {
    Sleep(50);                                      // real time: the read has blocked by then
    m_peer->Send(MakeFrame(0x123, false, {0x42}));  // byte 0: a test value
  });
  EXPECT_EQ(m_driver->channelReadMessage(channel, 10000, &message), 0u);
  later.join();
  EXPECT_EQ(message.id, 0x123u);
  EXPECT_EQ(message.data[0], 0x42);

  // Closing the channel ends a wait on it from another thread.
  std::atomic<VcinplResult> waited{VCINPL_OK};
  std::thread waiter([&] { waited = m_driver->channelWaitRxEvent(channel, INFINITE); });
  Sleep(50);  // real time: the waiter has blocked by then
  EXPECT_EQ(m_driver->channelClose(channel), 0u);
  waiter.join();
  EXPECT_EQ(waited.load(), VCINPL_E_INVALID_HANDLE);
  EXPECT_EQ(m_driver->channelReadMessage(channel, 0, &message), VCINPL_E_INVALID_HANDLE);
  m_driver->controlClose(control);
  m_driver->deviceClose(device);
}

TEST_F(VcinplTest, WithoutAWiredChannelThereIsNoDeviceOrChannel) {
  Wire("vcinpl", "2");
  Port unwired(*m_driver, 1);
  EXPECT_FALSE(unwired.Open()) << "channel 1 has no bus";
  unwired.Close();

  Unwire("vcinpl", "0");
  Unwire("vcinpl", "2");
  HANDLE enumerator = nullptr;
  VcinplDeviceInfo info{};
  ASSERT_EQ(m_driver->enumDeviceOpen(&enumerator), 0u);
  EXPECT_EQ(m_driver->enumDeviceNext(enumerator, &info), VCINPL_E_NO_MORE_ITEMS);
  m_driver->enumDeviceClose(enumerator);
  HANDLE device = nullptr;
  EXPECT_EQ(m_driver->deviceOpen(1, &device), VCINPL_E_NO_DEVICE);
  Port none(*m_driver, 0);
  EXPECT_FALSE(none.Open());
}

}  // namespace
