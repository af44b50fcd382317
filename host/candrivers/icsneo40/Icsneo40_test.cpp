#include "host/candrivers/icsneo40/Icsneo40.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/can/testing/TestFrames.h"
#include "host/candrivers/testing/CANDriverTest.h"
#include "host/kernel/Wait.h"

namespace {

using host::ECANEntryKind;
using host::ECANSendResult;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

struct Driver {
  explicit Driver(HMODULE module)
      : findNeoDevices(CAN_DRIVER_ENTRY(module, icsneoFindNeoDevices)),
        openNeoDevice(CAN_DRIVER_ENTRY(module, icsneoOpenNeoDevice)),
        closePort(CAN_DRIVER_ENTRY(module, icsneoClosePort)),
        freeObject(CAN_DRIVER_ENTRY(module, icsneoFreeObject)),
        getMessages(CAN_DRIVER_ENTRY(module, icsneoGetMessages)),
        txMessages(CAN_DRIVER_ENTRY(module, icsneoTxMessages)),
        waitForRx(CAN_DRIVER_ENTRY(module, icsneoWaitForRxMessagesWithTimeOut)),
        getTimeStampForMsg(CAN_DRIVER_ENTRY(module, icsneoGetTimeStampForMsg)),
        setBitRate(CAN_DRIVER_ENTRY(module, icsneoSetBitRate)),
        getLastAPIError(CAN_DRIVER_ENTRY(module, icsneoGetLastAPIError)),
        getErrorMessages(CAN_DRIVER_ENTRY(module, icsneoGetErrorMessages)),
        getErrorInfo(CAN_DRIVER_ENTRY(module, icsneoGetErrorInfo)) {}

  PFN_icsneoFindNeoDevices findNeoDevices;
  PFN_icsneoOpenNeoDevice openNeoDevice;
  PFN_icsneoClosePort closePort;
  PFN_icsneoFreeObject freeObject;
  PFN_icsneoGetMessages getMessages;
  PFN_icsneoTxMessages txMessages;
  PFN_icsneoWaitForRxMessagesWithTimeOut waitForRx;
  PFN_icsneoGetTimeStampForMsg getTimeStampForMsg;
  PFN_icsneoSetBitRate setBitRate;
  PFN_icsneoGetLastAPIError getLastAPIError;
  PFN_icsneoGetErrorMessages getErrorMessages;
  PFN_icsneoGetErrorInfo getErrorInfo;
};

// The frames the program keeps from one read, sorted by channel (network 1 is channel 0): CAN
// messages that are neither errors, own transmissions nor remote requests.
struct Sorted {
  std::vector<Icsneo40Message> channel[2];
  std::vector<Icsneo40Message> dropped;
};

Sorted ReadAll(const Driver& d, Icsneo40Handle handle) {
  Sorted sorted;
  std::vector<Icsneo40Message> buffer(ICSNEO40_MAX_MESSAGES);
  int count = 0, errors = 0;
  EXPECT_NE(d.getMessages(handle, buffer.data(), &count, &errors), 0);
  for (int i = 0; i < count; ++i) {
    const Icsneo40Message& message = buffer[i];
    double seconds = -1;
    d.getTimeStampForMsg(handle, &message, &seconds);
    EXPECT_GE(seconds, 0.0);
    bool keep = message.protocol == ICSNEO40_PROTOCOL_CAN &&
                !(message.statusBits & (ICSNEO40_STATUS_ERROR | ICSNEO40_STATUS_TX | ICSNEO40_STATUS_REMOTE));
    if (keep && (message.networkId == 1 || message.networkId == 2))
      sorted.channel[message.networkId - 1].push_back(message);
    else
      sorted.dropped.push_back(message);
  }
  return sorted;
}

Icsneo40Message TxMessage(uint32_t id, bool extended, std::initializer_list<uint8_t> data) {
  Icsneo40Message message{};
  message.arbId = id;
  message.statusBits = extended ? ICSNEO40_STATUS_EXTENDED : 0;
  message.numberBytesData = static_cast<uint8_t>(data.size());
  size_t i = 0;
  for (uint8_t byte : data) message.data[i++] = byte;
  return message;
}

using host::testing::MakeFrame;

std::vector<int> TakeErrors(const Driver& d, Icsneo40Handle handle) {
  std::vector<int> errors(ICSNEO40_MAX_ERRORS);
  int count = static_cast<int>(errors.size());
  EXPECT_NE(d.getErrorMessages(handle, errors.data(), &count), 0);
  errors.resize(static_cast<size_t>(count));
  return errors;
}

class Icsneo40Test : public host::testing::CCANDriverTest {
 protected:
  void SetUp() override {
    CCANDriverTest::SetUp();
    m_bus1 = Wire("icsneo40", "0");
    m_bus2 = Wire("icsneo40", "1");
    m_module = Load("icsneo40");
    ASSERT_NE(m_module, nullptr);
    m_driver = std::make_unique<Driver>(m_module);
    m_peer1 = m_bus1->Attach("peer");
    m_peer2 = m_bus2->Attach("peer");
  }

  void TearDown() override {
    if (m_handle) m_driver->freeObject(m_handle);
    m_driver.reset();
    if (m_module) FreeLibrary(m_module);
    CCANDriverTest::TearDown();
  }

  // The program's device opening: find one device of the type, open it, set channel 0's rate.
  bool OpenDevice() {
    Icsneo40Device device{};
    int count = 1;
    if (!m_driver->findNeoDevices(ICSNEO40_DEVICE_TYPE_DUAL_CAN, &device, &count) || count < 1) return false;
    if (!m_driver->openNeoDevice(&device, &m_handle, nullptr, 0, 0)) {
      m_handle = 0;
      return false;
    }
    m_driver->setBitRate(m_handle, 250000, ICSNEO40_NETWORK_1);
    return true;
  }

  std::shared_ptr<host::CVirtualCANBus> m_bus1, m_bus2;
  std::shared_ptr<host::CVirtualCANNode> m_peer1, m_peer2;
  HMODULE m_module = nullptr;
  std::unique_ptr<Driver> m_driver;
  Icsneo40Handle m_handle = 0;
};

TEST_F(Icsneo40Test, ExportsEveryEntryPoint) {
  ExpectEntryPoints(m_module, {"icsneoFindNeoDevices", "icsneoOpenNeoDevice", "icsneoClosePort", "icsneoFreeObject",
                               "icsneoGetMessages", "icsneoTxMessages", "icsneoWaitForRxMessagesWithTimeOut",
                               "icsneoGetTimeStampForMsg", "icsneoSetBitRate", "icsneoGetLastAPIError",
                               "icsneoGetErrorMessages", "icsneoGetErrorInfo", "icsneoGetDLLVersion"});
  EXPECT_GT(CAN_DRIVER_ENTRY(m_module, icsneoGetDLLVersion)(), 0);
}

TEST_F(Icsneo40Test, FramesBothWaysOnTwoNetworks) {
  ASSERT_TRUE(OpenDevice());
  EXPECT_EQ(m_driver->waitForRx(m_handle, 0), 0);

  // A frame on network 2 reaches only channel 1; the wait wakes from another thread.
  std::thread later([&] {
    Sleep(50);  // real time: the wait has blocked by then
    m_peer2->Send(MakeFrame(0x18FF0042, true,
                            {0x01,     // proprietary B: message counter
                             0xC8}));  // a set point of 200
  });
  EXPECT_EQ(m_driver->waitForRx(m_handle, 10000), 1);
  later.join();
  m_peer1->Send(MakeFrame(0x2A0, false, {0x10, 0x20, 0x30}));  // three pattern bytes
  Sorted sorted = ReadAll(*m_driver, m_handle);
  ASSERT_EQ(sorted.channel[1].size(), 1u);
  EXPECT_EQ(sorted.channel[1][0].arbId, 0x18FF0042u);
  EXPECT_TRUE(sorted.channel[1][0].statusBits & ICSNEO40_STATUS_EXTENDED);
  EXPECT_EQ(sorted.channel[1][0].numberBytesData, 2);
  EXPECT_EQ(sorted.channel[1][0].data[1], 0xC8);
  ASSERT_EQ(sorted.channel[0].size(), 1u);
  EXPECT_EQ(sorted.channel[0][0].arbId, 0x2A0u);
  EXPECT_FALSE(sorted.channel[0][0].statusBits & ICSNEO40_STATUS_EXTENDED);
  EXPECT_TRUE(sorted.dropped.empty());

  // Out on each network; the device reports its own transmissions, which the program drops.
  Icsneo40Message out = TxMessage(0x0CFE5A2C, true,
                                  {0xFA, 0x00,    // a pressure of 250 × 0.5 kPa, little-endian
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // not available
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 1);
  Icsneo40Message standard = TxMessage(0x123, false, {0x7F});  // byte 0: a test value
  EXPECT_EQ(m_driver->txMessages(m_handle, &standard, ICSNEO40_NETWORK_2, 1), 1);
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer1->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x0CFE5A2Cu);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.data[0], 0xFA);
  ASSERT_TRUE(m_peer2->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x123u);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_FALSE(m_peer1->Receive(&entry));
  sorted = ReadAll(*m_driver, m_handle);
  EXPECT_TRUE(sorted.channel[0].empty());
  EXPECT_TRUE(sorted.channel[1].empty());
  ASSERT_EQ(sorted.dropped.size(), 2u);
  EXPECT_TRUE(sorted.dropped[0].statusBits & ICSNEO40_STATUS_TX);
  EXPECT_EQ(sorted.dropped[0].networkId, 1);
  EXPECT_EQ(sorted.dropped[1].networkId, 2);
}

TEST_F(Icsneo40Test, BusOffErrorsAndRefusalsAsTheCallsReportThem) {
  ASSERT_TRUE(OpenDevice());
  auto node = m_bus1->FindNode("icsneo40:0");
  ASSERT_NE(node, nullptr);
  Icsneo40Message out = TxMessage(0x100, false, {0x01});  // byte 0: a test value
  uint32_t error = 0;

  node->RefuseSends(1);
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 0);
  EXPECT_NE(m_driver->getLastAPIError(m_handle, &error), 0);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_TX_REFUSED));
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 1);
  EXPECT_NE(m_driver->getLastAPIError(m_handle, &error), 0);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_NONE));

  m_bus1->InjectErrorFrame();
  node->SetBusOff(true);
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 0);
  EXPECT_NE(m_driver->getLastAPIError(m_handle, &error), 0);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_BUS_OFF));
  Sorted sorted = ReadAll(*m_driver, m_handle);
  EXPECT_TRUE(sorted.channel[0].empty());
  ASSERT_EQ(sorted.dropped.size(), 3u) << "own frame, error frame, bus-off";
  EXPECT_TRUE(sorted.dropped[1].statusBits & ICSNEO40_STATUS_ERROR);
  EXPECT_EQ(sorted.dropped[2].data[0], 3) << "bus-off";
  EXPECT_EQ(TakeErrors(*m_driver, m_handle),
            (std::vector<int>{ICSNEO40_ERROR_TX_REFUSED, ICSNEO40_ERROR_BUS_OFF, ICSNEO40_ERROR_BUS_OFF}));
  EXPECT_TRUE(TakeErrors(*m_driver, m_handle).empty());

  char text[128], shortText[32];
  int length = sizeof text, shortLength = sizeof shortText, severity = -1, restart = -1;
  EXPECT_NE(m_driver->getErrorInfo(ICSNEO40_ERROR_BUS_OFF, text, shortText, &length, &shortLength, &severity,
                                   &restart),
            0);
  EXPECT_STREQ(shortText, "Bus off");
  EXPECT_EQ(shortLength, 7);
  EXPECT_EQ(severity, 2);

  node->SetBusOff(false);
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 1);
}

TEST_F(Icsneo40Test, ANetworkAtAnotherBitRateFailsItsTransmits) {
  ASSERT_TRUE(OpenDevice());
  ASSERT_NE(m_driver->setBitRate(m_handle, 500000, ICSNEO40_NETWORK_2), 0);
  Icsneo40Message out = TxMessage(0x100, false, {0x01});  // byte 0: a test value
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_2, 1), 0);
  uint32_t error = 0;
  m_driver->getLastAPIError(m_handle, &error);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_TX_FAILED));
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer2->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 1) << "network 1 is unaffected";
  EXPECT_EQ(m_driver->setBitRate(m_handle, 250000, 3), 0);
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, 3, 1), 0);
}

TEST_F(Icsneo40Test, OneHandleAtATimeAndClosedHandlesFail) {
  ASSERT_TRUE(OpenDevice());
  Icsneo40Device device{};
  int count = 1;
  ASSERT_NE(m_driver->findNeoDevices(ICSNEO40_DEVICE_TYPE_DUAL_CAN, &device, &count), 0);
  Icsneo40Handle second = 0;
  EXPECT_EQ(m_driver->openNeoDevice(&device, &second, nullptr, 0, 0), 0);

  int errors = -1;
  EXPECT_NE(m_driver->closePort(m_handle, &errors), 0);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(m_bus1->FindNode("icsneo40:0"), nullptr);
  EXPECT_EQ(m_driver->waitForRx(m_handle, 0), 0);
  Icsneo40Message out = TxMessage(0x100, false, {});
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_1, 1), 0);
  uint32_t error = 0;
  m_driver->getLastAPIError(m_handle, &error);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_DEVICE_CLOSED));
  EXPECT_NE(m_driver->freeObject(m_handle), 0);
  EXPECT_EQ(m_driver->freeObject(m_handle), 0);
  m_handle = 0;
  EXPECT_TRUE(OpenDevice()) << "free again after the close";
}

TEST_F(Icsneo40Test, UnwiredNetworksAndNoDevice) {
  Unwire("icsneo40", "1");
  ASSERT_TRUE(OpenDevice());
  Icsneo40Message out = TxMessage(0x100, false, {});
  EXPECT_EQ(m_driver->txMessages(m_handle, &out, ICSNEO40_NETWORK_2, 1), 0);
  uint32_t error = 0;
  m_driver->getLastAPIError(m_handle, &error);
  EXPECT_EQ(error, static_cast<uint32_t>(ICSNEO40_ERROR_NO_NETWORK));
  m_driver->freeObject(m_handle);
  m_handle = 0;

  Unwire("icsneo40", "0");
  Icsneo40Device device{};
  int count = 1;
  EXPECT_NE(m_driver->findNeoDevices(ICSNEO40_DEVICE_TYPE_DUAL_CAN, &device, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(OpenDevice());
}

}  // namespace
