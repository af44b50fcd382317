#include "host/candrivers/canusbdrv/Canusbdrv.h"

#include <gtest/gtest.h>

#include <string>

#include "host/can/testing/TestFrames.h"
#include "host/candrivers/testing/CANDriverTest.h"
#include "host/kernel/Tick.h"

namespace {

using host::ECANEntryKind;
using host::ECANSendResult;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

struct Driver {
  explicit Driver(HMODULE module)
      : open(CAN_DRIVER_ENTRY(module, canusb_Open)),
        close(CAN_DRIVER_ENTRY(module, canusb_Close)),
        read(CAN_DRIVER_ENTRY(module, canusb_Read)),
        write(CAN_DRIVER_ENTRY(module, canusb_Write)),
        status(CAN_DRIVER_ENTRY(module, canusb_Status)),
        versionInfo(CAN_DRIVER_ENTRY(module, canusb_VersionInfo)),
        flush(CAN_DRIVER_ENTRY(module, canusb_Flush)) {}

  PFN_canusb_Open open;
  PFN_canusb_Close close;
  PFN_canusb_Read read;
  PFN_canusb_Write write;
  PFN_canusb_Status status;
  PFN_canusb_VersionInfo versionInfo;
  PFN_canusb_Flush flush;
};

using host::testing::MakeFrame;

// The record the program writes: identifier, time 0, flags 0x80, length, 8 data bytes.
CanusbdrvMessage Outgoing(uint32_t id, std::initializer_list<uint8_t> data) {
  CanusbdrvMessage message{};
  message.id = id;
  message.timestamp = 0;
  message.flags = 0x80;
  message.len = static_cast<uint8_t>(data.size());
  size_t i = 0;
  for (uint8_t byte : data) message.data[i++] = byte;
  return message;
}

class CanusbdrvTest : public host::testing::CCANDriverTest {
 protected:
  void SetUp() override {
    CCANDriverTest::SetUp();
    m_bus = Wire("canusbdrv", "0");
    m_module = Load("canusbdrv");
    ASSERT_NE(m_module, nullptr);
    m_driver = std::make_unique<Driver>(m_module);
    m_peer = m_bus->Attach("peer");
  }

  void TearDown() override {
    if (m_handle > 0) m_driver->close(m_handle);
    m_driver.reset();
    if (m_module) FreeLibrary(m_module);
    CCANDriverTest::TearDown();
  }

  // The program's open: no adapter name, 250 kbit/s, everything accepted, flags 1.
  CanusbdrvHandle OpenAsTheProgram() { return m_driver->open(nullptr, "250", 0, 0xFFFFFFFF, 1); }

  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
  HMODULE m_module = nullptr;
  std::unique_ptr<Driver> m_driver;
  CanusbdrvHandle m_handle = 0;
};

TEST_F(CanusbdrvTest, ExportsEveryEntryPoint) {
  ExpectEntryPoints(m_module, {"canusb_Open", "canusb_Close", "canusb_Read", "canusb_Write", "canusb_Status",
                               "canusb_VersionInfo", "canusb_Flush"});
}

TEST_F(CanusbdrvTest, FramesBothWays) {
  m_handle = OpenAsTheProgram();
  ASSERT_GT(m_handle, 0);
  char version[512];
  EXPECT_EQ(m_driver->versionInfo(m_handle, version), CANUSBDRV_OK);
  EXPECT_LT(std::string(version).size(), CANUSBDRV_VERSION_TEXT);
  EXPECT_EQ(std::string(version).rfind("V0100 canusbdrv0", 0), 0u) << version;

  CanusbdrvMessage message;
  EXPECT_EQ(m_driver->read(m_handle, &message), CANUSBDRV_ERROR_NO_MESSAGE);
  DWORD before = GetTickCount();
  m_peer->Send(MakeFrame(0x18FECA00, true,
                         {0x00, 0xFF,              // lamp status, flash status
                          0x64, 0x00, 0x00, 0x00,  // SPN 100, FMI 0, occurrence count 0
                          0xFF, 0xFF}));           // padding
  m_peer->Send(MakeFrame(0x301, false, {0x5A}));   // byte 0: a test value
  ASSERT_GT(m_driver->read(m_handle, &message), 0);
  EXPECT_EQ(message.id, 0x18FECA00u);
  EXPECT_EQ(message.flags, CANUSBDRV_MSG_EXTENDED);
  EXPECT_EQ(message.len, 8);
  EXPECT_EQ(message.data[2], 0x64);
  EXPECT_FALSE(host::TickIsAfter(before, message.timestamp)) << "flags 1 asks for time stamps";
  EXPECT_FALSE(host::TickIsAfter(message.timestamp, GetTickCount()));
  ASSERT_GT(m_driver->read(m_handle, &message), 0);
  EXPECT_EQ(message.id, 0x301u);
  EXPECT_EQ(message.flags, 0);
  EXPECT_EQ(m_driver->read(m_handle, &message), CANUSBDRV_ERROR_NO_MESSAGE);

  // The program's transmit step: status first, then the queued frames, then a flush.
  EXPECT_EQ(m_driver->status(m_handle), 0);
  CanusbdrvMessage out = Outgoing(0x18EF2A80,
                                  {0x01, 0x02, 0x03, 0x04,    // proprietary A payload
                                   0x05, 0x06, 0x07, 0x08});
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_OK);
  EXPECT_EQ(m_driver->flush(m_handle, 0), CANUSBDRV_OK);
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x18EF2A80u);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.data[7], 0x08);

  CanusbdrvMessage tooWide = Outgoing(0x20000000, {});
  EXPECT_EQ(m_driver->write(m_handle, &tooWide), CANUSBDRV_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(m_driver->close(m_handle), CANUSBDRV_OK);
  EXPECT_EQ(m_driver->read(m_handle, &message), CANUSBDRV_ERROR_INVALID_HANDLE);
  m_handle = 0;
  EXPECT_EQ(m_bus->FindNode("canusbdrv0"), nullptr);
}

TEST_F(CanusbdrvTest, StatusReportsBusOffUntilTheAdapterIsReopened) {
  m_handle = OpenAsTheProgram();
  ASSERT_GT(m_handle, 0);
  auto node = m_bus->FindNode("canusbdrv0");
  ASSERT_NE(node, nullptr);

  node->SetErrorCounters(100, 0);
  EXPECT_EQ(m_driver->status(m_handle), CANUSBDRV_STATUS_ERROR_WARNING);
  node->SetErrorCounters(0, 130);
  EXPECT_EQ(m_driver->status(m_handle), CANUSBDRV_STATUS_ERROR_WARNING | CANUSBDRV_STATUS_ERROR_PASSIVE);

  node->SetBusOff(true);
  CanusbdrvResult status = m_driver->status(m_handle);
  EXPECT_TRUE(status == -10 || (status & 0x80)) << "the program reconnects on this";
  CanusbdrvMessage out = Outgoing(0x100, {0x01});  // byte 0: a test value
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_ERROR_BUS_OFF);
  EXPECT_EQ(m_driver->open(nullptr, "250", 0, 0xFFFFFFFF, 1), CANUSBDRV_ERROR_IN_USE);

  // The reconnect: close and open again.
  node.reset();
  EXPECT_EQ(m_driver->close(m_handle), CANUSBDRV_OK);
  m_handle = OpenAsTheProgram();
  ASSERT_GT(m_handle, 0);
  EXPECT_EQ(m_driver->status(m_handle), 0);
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_OK);
}

TEST_F(CanusbdrvTest, RefusalsBitRateAndOverrunsAsTheCallsReportThem) {
  m_handle = m_driver->open("canusbdrv0", "0x001C", 0, 0xFFFFFFFF, 0);  // 500 kbit/s on a 250 kbit/s bus
  ASSERT_GT(m_handle, 0);
  CanusbdrvMessage out = Outgoing(0x100, {0x01});  // byte 0: a test value
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_ERROR_TX_FAILED);
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  m_peer->Send(MakeFrame(0x301, false, {0x5A}));  // byte 0: a test value
  CanusbdrvMessage message;
  EXPECT_EQ(m_driver->read(m_handle, &message), CANUSBDRV_ERROR_NO_MESSAGE) << "error frames are not frames";
  m_driver->close(m_handle);

  m_handle = OpenAsTheProgram();
  ASSERT_GT(m_handle, 0);
  m_bus->FindNode("canusbdrv0")->RefuseSends(1);
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_ERROR_TX_FULL);
  EXPECT_EQ(m_driver->write(m_handle, &out), CANUSBDRV_OK);

  for (uint32_t n = 0; n < CANUSBDRV_RX_QUEUE + 3; ++n)
    m_peer->Send(MakeFrame(0x302, false, {static_cast<uint8_t>(n)}));  // byte 0: sequence number
  EXPECT_EQ(m_driver->status(m_handle), CANUSBDRV_STATUS_DATA_OVERRUN);
  EXPECT_EQ(m_driver->status(m_handle), 0) << "reported once";
  ASSERT_GT(m_driver->read(m_handle, &message), 0);
  EXPECT_EQ(message.data[0], 0) << "the oldest are kept";
  EXPECT_EQ(m_driver->flush(m_handle, 0x01), CANUSBDRV_OK);
  EXPECT_EQ(m_driver->read(m_handle, &message), CANUSBDRV_ERROR_NO_MESSAGE);
}

TEST_F(CanusbdrvTest, BadArgumentsAndMissingAdapters) {
  struct Case {
    const char* name;
    const char* rate;
    uint32_t flags;
    CanusbdrvResult result;
  } cases[] = {{nullptr, "251", 1, CANUSBDRV_ERROR_INVALID_PARAMETER},
               {nullptr, nullptr, 1, CANUSBDRV_ERROR_INVALID_PARAMETER},
               {nullptr, "0x01", 1, CANUSBDRV_ERROR_INVALID_PARAMETER},
               {nullptr, "250", 0x100, CANUSBDRV_ERROR_INVALID_PARAMETER},
               {"canusbdrv7", "250", 1, CANUSBDRV_ERROR_NO_ADAPTER}};
  for (const Case& c : cases)
    EXPECT_EQ(m_driver->open(c.name, c.rate, 0, 0xFFFFFFFF, c.flags), c.result) << (c.rate ? c.rate : "null");

  Unwire("canusbdrv", "0");
  EXPECT_LE(OpenAsTheProgram(), 0);
  EXPECT_EQ(LoadLibrary("canusbdrv2"), nullptr);
}

}  // namespace
