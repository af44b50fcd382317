#include "host/candrivers/vcand32/Vcand32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/can/testing/TestFrames.h"
#include "host/candrivers/testing/CANDriverTest.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {

using host::ECANEntryKind;
using host::ECANSendResult;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

// The entry points as a caller resolves them.
struct Driver {
  explicit Driver(HMODULE module)
      : openDriver(CAN_DRIVER_ENTRY(module, ncdOpenDriver)),
        closeDriver(CAN_DRIVER_ENTRY(module, ncdCloseDriver)),
        getDriverConfig(CAN_DRIVER_ENTRY(module, ncdGetDriverConfig)),
        getChannelMask(CAN_DRIVER_ENTRY(module, ncdGetChannelMask)),
        getChannelIndex(CAN_DRIVER_ENTRY(module, ncdGetChannelIndex)),
        openPort(CAN_DRIVER_ENTRY(module, ncdOpenPort)),
        closePort(CAN_DRIVER_ENTRY(module, ncdClosePort)),
        setChannelMode(CAN_DRIVER_ENTRY(module, ncdSetChannelMode)),
        setReceiveMode(CAN_DRIVER_ENTRY(module, ncdSetReceiveMode)),
        setChannelAcceptance(CAN_DRIVER_ENTRY(module, ncdSetChannelAcceptance)),
        addAcceptanceRange(CAN_DRIVER_ENTRY(module, ncdAddAcceptanceRange)),
        setChannelBitrate(CAN_DRIVER_ENTRY(module, ncdSetChannelBitrate)),
        flushReceiveQueue(CAN_DRIVER_ENTRY(module, ncdFlushReceiveQueue)),
        flushTransmitQueue(CAN_DRIVER_ENTRY(module, ncdFlushTransmitQueue)),
        setNotification(CAN_DRIVER_ENTRY(module, ncdSetNotification)),
        activateChannel(CAN_DRIVER_ENTRY(module, ncdActivateChannel)),
        deactivateChannel(CAN_DRIVER_ENTRY(module, ncdDeactivateChannel)),
        transmit(CAN_DRIVER_ENTRY(module, ncdTransmit)),
        receive1(CAN_DRIVER_ENTRY(module, ncdReceive1)),
        getReceiveQueueLevel(CAN_DRIVER_ENTRY(module, ncdGetReceiveQueueLevel)),
        getState(CAN_DRIVER_ENTRY(module, ncdGetState)),
        requestChipState(CAN_DRIVER_ENTRY(module, ncdRequestChipState)) {}

  PFN_ncdOpenDriver openDriver;
  PFN_ncdCloseDriver closeDriver;
  PFN_ncdGetDriverConfig getDriverConfig;
  PFN_ncdGetChannelMask getChannelMask;
  PFN_ncdGetChannelIndex getChannelIndex;
  PFN_ncdOpenPort openPort;
  PFN_ncdClosePort closePort;
  PFN_ncdSetChannelMode setChannelMode;
  PFN_ncdSetReceiveMode setReceiveMode;
  PFN_ncdSetChannelAcceptance setChannelAcceptance;
  PFN_ncdAddAcceptanceRange addAcceptanceRange;
  PFN_ncdSetChannelBitrate setChannelBitrate;
  PFN_ncdFlushReceiveQueue flushReceiveQueue;
  PFN_ncdFlushTransmitQueue flushTransmitQueue;
  PFN_ncdSetNotification setNotification;
  PFN_ncdActivateChannel activateChannel;
  PFN_ncdDeactivateChannel deactivateChannel;
  PFN_ncdTransmit transmit;
  PFN_ncdReceive1 receive1;
  PFN_ncdGetReceiveQueueLevel getReceiveQueueLevel;
  PFN_ncdGetState getState;
  PFN_ncdRequestChipState requestChipState;
};

// A port opened the way the program opens one: the channel from the adapter channels, else
// from the virtual ones, then mode, receive mode, both acceptance filters, bit rate (with init
// access), flushes, notification and activation.
struct Port {
  Vcand32Port handle = VCAND32_INVALID_PORT_HANDLE;
  Vcand32Access mask = 0;
  Vcand32Access permission = 0;
  int index = -1;
  HANDLE event = nullptr;
};

bool OpenPort(const Driver& d, int channel, bool useVirtual, uint32_t bitRate, Port* port, int queueSize = 1028) {
  if (!useVirtual) {
    port->mask = d.getChannelMask(VCAND32_HWTYPE_ANY, -1, channel);
    port->index = d.getChannelIndex(VCAND32_HWTYPE_ANY, -1, channel);
  }
  if (port->mask == 0) {
    port->mask = d.getChannelMask(VCAND32_HWTYPE_VIRTUAL, -1, channel);
    port->index = d.getChannelIndex(VCAND32_HWTYPE_VIRTUAL, -1, channel);
  }
  if (port->mask == 0) return false;
  port->permission = port->mask;
  if (d.openPort(&port->handle, "Kavren", port->mask, port->mask, &port->permission, queueSize) != 0 ||
      port->handle == VCAND32_INVALID_PORT_HANDLE)
    return false;
  Vcand32Acceptance standard{0, 0};
  Vcand32Acceptance extended{0x80000000u, 0x80000000u};
  if (d.setChannelMode(port->handle, port->mask, 0, 0) != 0) return false;
  if (d.setReceiveMode(port->handle, 0, 0) != 0) return false;
  if (d.setChannelAcceptance(port->handle, port->mask, &standard) != 0) return false;
  if (d.setChannelAcceptance(port->handle, port->mask, &extended) != 0) return false;
  if (port->permission && d.setChannelBitrate(port->handle, port->permission, bitRate) != 0) return false;
  if (d.flushReceiveQueue(port->handle) != 0) return false;
  if (d.flushTransmitQueue(port->handle, port->mask) != 0) return false;
  port->event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (d.setNotification(port->handle, port->event, 1) != 0) return false;
  return d.activateChannel(port->handle, port->mask) == 0;
}

void ClosePort(const Driver& d, Port* port) {
  d.deactivateChannel(port->handle, port->mask);
  d.closePort(port->handle);
  if (port->event) CloseHandle(port->event);
  *port = Port();
}

// Reads as the program reads after its event: frames until the queue is empty or an event it
// does not take; the notification event is reset once the level reads 0.
struct Batch {
  std::vector<Vcand32Message> frames;
  bool ok = true;
  Vcand32Event last{};  // the event that ended the batch, when it was not a plain frame
};

Batch ReadBatch(const Driver& d, const Port& port, int maximum = 10) {
  Batch batch;
  for (int n = 0; n < maximum; ++n) {
    Vcand32Event event;
    Vcand32Status status = d.receive1(port.handle, &event);
    if (status == VCAND32_QUEUE_EMPTY) break;
    if (status != 0 || event.tag != VCAND32_EVENT_RECEIVE_MSG || event.tagData.msg.flags != 0 ||
        event.tagData.msg.dlc > 8) {
      batch.ok = false;
      batch.last = event;
      break;
    }
    batch.frames.push_back(event.tagData.msg);
  }
  int level = -1;
  if (d.getReceiveQueueLevel(port.handle, &level) == 0 && level == 0) ResetEvent(port.event);
  return batch;
}

Vcand32Event TransmitEvent(uint32_t id, std::initializer_list<uint8_t> data) {
  Vcand32Event event{};
  event.tag = VCAND32_EVENT_TRANSMIT_MSG;
  event.tagData.msg.id = id;
  event.tagData.msg.dlc = static_cast<uint8_t>(data.size());
  size_t i = 0;
  for (uint8_t byte : data) event.tagData.msg.data[i++] = byte;
  return event;
}

using host::testing::MakeFrame;

// A J1939 vehicle-position frame (PGN 0xFEF3 from source 0x1C, priority 6).
VirtualCANFrame VehiclePosition() {
  return MakeFrame(0x18FEF31C, true,
                   {0x10, 0x32, 0x54, 0x76,    // latitude, little-endian raw value
                    0x98, 0xBA, 0xDC, 0x7E});  // longitude, little-endian raw value
}

class Vcand32Test : public host::testing::CCANDriverTest {
 protected:
  void SetUp() override {
    CCANDriverTest::SetUp();
    m_bus = Wire("vcand32", "0");
    m_module = Load("vcand32");
    ASSERT_NE(m_module, nullptr);
    m_driver = std::make_unique<Driver>(m_module);
    ASSERT_EQ(m_driver->openDriver(), 0);
    m_peer = m_bus->Attach("peer");
  }

  void TearDown() override {
    if (m_driver) m_driver->closeDriver();
    if (m_module) FreeLibrary(m_module);
    CCANDriverTest::TearDown();
  }

  std::shared_ptr<host::CVirtualCANNode> DriverNode() { return m_bus->FindNode("vcand32:0"); }

  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
  HMODULE m_module = nullptr;
  std::unique_ptr<Driver> m_driver;
};

TEST_F(Vcand32Test, ExportsEveryEntryPoint) {
  ExpectEntryPoints(m_module,
                    {"ncdOpenDriver", "ncdCloseDriver", "ncdOpenPort", "ncdActivateChannel", "ncdSetNotification",
                     "ncdGetErrorString", "ncdTransmit", "ncdReceive1", "ncdReceive", "ncdSetChannelAcceptance",
                     "ncdDeactivateChannel", "ncdClosePort", "ncdGetChannelMask", "ncdSetChannelBitrate",
                     "ncdSetChannelMode", "ncdGetApplConfig", "ncdResetClock", "ncdFlushReceiveQueue",
                     "ncdGetEventString", "ncdSetApplConfig", "ncdSetChannelParamsC200", "ncdGetReceiveQueueLevel",
                     "ncdSetTimerRate", "ncdGetDriverConfig", "ncdGetChannelIndex", "ncdSetChannelOutput",
                     "ncdSetChannelTransceiver", "ncdSetChannelParams", "ncdRequestChipState",
                     "ncdFlushTransmitQueue", "ncdGetState", "ncdGetChannelVersion", "ncdSetReceiveMode",
                     "ncdAddAcceptanceRange", "ncdRemoveAcceptanceRange", "ncdResetAcceptance"});
  EXPECT_EQ(GetProcAddress(m_module, "ncdNoSuchCall"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(Vcand32Test, DriverConfigNamesTheChannels) {
  int count = 0;
  ASSERT_EQ(m_driver->getDriverConfig(&count, nullptr), 0);
  EXPECT_EQ(count, 3) << "adapter channel 0 and the two virtual channels";
  std::vector<uint8_t> buffer(static_cast<size_t>(count) * 52 + 91);
  auto* config = reinterpret_cast<Vcand32DriverConfig*>(buffer.data());
  ASSERT_EQ(m_driver->getDriverConfig(&count, config), 0);
  // The records are packed: fields are read by value, never bound to references.
  EXPECT_EQ(uint32_t{config->channelCount}, 3u);
  EXPECT_STREQ(config->driverName, "vcand32 over the virtual CAN bus");
  EXPECT_EQ(config->version >> 8, 1);
  EXPECT_EQ(int{config->channel[0].hwType}, VCAND32_HWTYPE_ADAPTER);
  EXPECT_EQ(uint32_t{config->channel[0].channelMask}, 1u);
  EXPECT_EQ(std::string(config->channel[0].name).rfind("Adapter channel 0 (", 0), 0u);
  EXPECT_EQ(int{config->channel[2].hwType}, VCAND32_HWTYPE_VIRTUAL);
  EXPECT_EQ(int{config->channel[2].hwChannel}, 1);
  EXPECT_EQ(uint32_t{config->channel[2].channelMask}, 4u);
}

TEST_F(Vcand32Test, FramesBothWaysThroughAPort) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  EXPECT_EQ(port.mask, 1u);
  EXPECT_EQ(port.index, 0);
  EXPECT_EQ(port.permission, port.mask);
  EXPECT_EQ(WaitForSingleObject(port.event, 0), WAIT_TIMEOUT);

  // In: an extended and a standard frame from the peer set the notification event.
  ASSERT_EQ(m_peer->Send(VehiclePosition()), ECANSendResult::Sent);
  ASSERT_EQ(m_peer->Send(MakeFrame(0x321, false, {0xAB})), ECANSendResult::Sent);  // byte 0: a test value
  EXPECT_EQ(WaitForSingleObject(port.event, 0), WAIT_OBJECT_0);
  int level = 0;
  EXPECT_EQ(m_driver->getReceiveQueueLevel(port.handle, &level), 0);
  EXPECT_EQ(level, 2);
  Batch batch = ReadBatch(*m_driver, port);
  EXPECT_TRUE(batch.ok);
  ASSERT_EQ(batch.frames.size(), 2u);
  EXPECT_EQ(batch.frames[0].id, 0x18FEF31Cu | VCAND32_EXT_ID);
  EXPECT_EQ(batch.frames[0].dlc, 8);
  EXPECT_EQ(batch.frames[0].data[0], 0x10);
  EXPECT_EQ(batch.frames[0].data[7], 0x7E);
  EXPECT_EQ(batch.frames[1].id, 0x321u);
  EXPECT_EQ(batch.frames[1].data[0], 0xAB);
  EXPECT_EQ(WaitForSingleObject(port.event, 0), WAIT_TIMEOUT) << "reset once the level read 0";

  // Out: extended (bit 31) and standard frames reach the peer.
  Vcand32Event out = TransmitEvent(0x18EEFF80u | VCAND32_EXT_ID,
                                   {0x01, 0x00, 0x20, 0x00,    // identity number, manufacturer code
                                    0x00, 0x82, 0x00, 0xA0});  // function instance, function, system, group
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), 0);
  Vcand32Event standard = TransmitEvent(0x7FF, {0x55, 0xAA});  // two pattern bytes
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &standard), 0);
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x18EEFF80u);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.data[5], 0x82);
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x7FFu);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_EQ(entry.frame.length, 2);

  // What the driver refuses: a length of 9, a standard identifier above 11 bits.
  Vcand32Event tooLong = TransmitEvent(0x100, {});
  tooLong.tagData.msg.dlc = 9;
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &tooLong), VCAND32_WRONG_PARAMETER);
  Vcand32Event tooWide = TransmitEvent(0x800, {});
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &tooWide), VCAND32_WRONG_PARAMETER);
  EXPECT_FALSE(m_peer->Receive(&entry));
  ClosePort(*m_driver, &port);
}

TEST_F(Vcand32Test, AChipStateEventEndsTheBatchAfterTheFramesBeforeIt) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  for (uint8_t n = 0; n < 3; ++n) m_peer->Send(MakeFrame(0x400, false, {n}));  // byte 0: sequence number
  EXPECT_EQ(m_driver->requestChipState(port.handle, port.mask), 0);
  Batch batch = ReadBatch(*m_driver, port);
  EXPECT_FALSE(batch.ok);
  EXPECT_EQ(batch.frames.size(), 3u);
  EXPECT_EQ(batch.last.tag, VCAND32_EVENT_CHIP_STATE);
  EXPECT_EQ(batch.last.tagData.chipState.busStatus, VCAND32_CHIP_ERROR_ACTIVE);

  // Error frames, remote frames and losses come as messages with flags.
  m_bus->InjectErrorFrame();
  batch = ReadBatch(*m_driver, port);
  EXPECT_FALSE(batch.ok);
  EXPECT_EQ(batch.last.tagData.msg.flags, VCAND32_MSG_ERROR_FRAME);
  VirtualCANFrame remote = MakeFrame(0x18EA1C00, true, {});
  remote.remote = 1;
  m_peer->Send(remote);
  batch = ReadBatch(*m_driver, port);
  EXPECT_EQ(batch.last.tagData.msg.flags, VCAND32_MSG_REMOTE);
  ClosePort(*m_driver, &port);
}

TEST_F(Vcand32Test, AFullQueueFlagsTheNextMessageAsOverrun) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port, 4));
  for (uint8_t n = 0; n < 6; ++n) m_peer->Send(MakeFrame(0x400, false, {n}));  // byte 0: sequence number
  Batch batch = ReadBatch(*m_driver, port);
  EXPECT_TRUE(batch.ok);
  ASSERT_EQ(batch.frames.size(), 4u);
  EXPECT_EQ(batch.frames[3].data[0], 3);
  m_peer->Send(MakeFrame(0x400, false, {6}));
  batch = ReadBatch(*m_driver, port);
  EXPECT_FALSE(batch.ok);
  EXPECT_EQ(batch.last.tagData.msg.flags, VCAND32_MSG_OVERRUN);
  EXPECT_EQ(batch.last.tagData.msg.data[0], 6);
  ClosePort(*m_driver, &port);
}

TEST_F(Vcand32Test, BusOffShowsInTheStateAndStopsTransmitsUntilRecovery) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  EXPECT_EQ(m_driver->getState(port.handle), 0);
  auto node = DriverNode();
  ASSERT_NE(node, nullptr);
  node->SetBusOff(true);

  // The program reads bus-off as a state of 118 or above 128.
  Vcand32Status state = m_driver->getState(port.handle);
  EXPECT_TRUE(state == 118 || static_cast<int16_t>(state) > 128) << state;
  Vcand32Event out = TransmitEvent(0x100, {0x01});  // byte 0: a test value
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), VCAND32_BUS_OFF);
  EXPECT_FALSE(m_peer->Receive(nullptr));
  Batch batch = ReadBatch(*m_driver, port);
  EXPECT_EQ(batch.last.tag, VCAND32_EVENT_CHIP_STATE);
  EXPECT_EQ(batch.last.tagData.chipState.busStatus, VCAND32_CHIP_BUS_OFF);

  node->SetBusOff(false);
  EXPECT_EQ(m_driver->getState(port.handle), 0);
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), 0);
  EXPECT_TRUE(m_peer->Receive(nullptr));

  // A closed port reads as unusable too.
  Vcand32Port closed = port.handle;
  ClosePort(*m_driver, &port);
  EXPECT_EQ(m_driver->getState(closed), 118);
}

TEST_F(Vcand32Test, RefusalsAndAWrongBitRateFailTransmits) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  Vcand32Event out = TransmitEvent(0x100, {0x01});  // byte 0: a test value
  DriverNode()->RefuseSends(1);
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), VCAND32_TX_REFUSED);
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), 0);
  m_peer->Flush();

  // At 500 kbit/s on a 250 kbit/s bus the port sends nothing and hears only errors.
  EXPECT_EQ(m_driver->setChannelBitrate(port.handle, port.permission, 500000), 0);
  EXPECT_EQ(m_driver->transmit(port.handle, port.mask, &out), VCAND32_TX_FAILED);
  VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.kind, ECANEntryKind::ErrorFrame);
  m_peer->Send(VehiclePosition());
  Batch batch = ReadBatch(*m_driver, port);
  EXPECT_EQ(batch.last.tagData.msg.flags, VCAND32_MSG_ERROR_FRAME);
  EXPECT_EQ(m_driver->setChannelBitrate(port.handle, port.permission, 0), VCAND32_WRONG_PARAMETER);

  // A second port on the channel gets no init access.
  Port second;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &second));
  EXPECT_EQ(second.permission, 0u);
  EXPECT_EQ(m_driver->setChannelBitrate(second.handle, second.mask, 250000), VCAND32_NO_ACCESS);
  ClosePort(*m_driver, &second);
  ClosePort(*m_driver, &port);
}

TEST_F(Vcand32Test, AcceptanceFiltersAndRanges) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  Vcand32Acceptance standardNone{0x000, 0x7FF};  // only identifier 0
  ASSERT_EQ(m_driver->setChannelAcceptance(port.handle, port.mask, &standardNone), 0);
  ASSERT_EQ(m_driver->addAcceptanceRange(port.handle, port.mask, 0x100, 0x10F), 0);
  Vcand32Acceptance extendedPgn{0x80000000u | 0x00FEF300u, 0x00FFFF00u};  // PGN 0xFEF3 from anyone
  ASSERT_EQ(m_driver->setChannelAcceptance(port.handle, port.mask, &extendedPgn), 0);

  m_peer->Send(MakeFrame(0x105, false, {}));
  m_peer->Send(MakeFrame(0x200, false, {}));
  m_peer->Send(VehiclePosition());
  m_peer->Send(MakeFrame(0x18FEF41C, true, {}));
  Batch batch = ReadBatch(*m_driver, port);
  ASSERT_EQ(batch.frames.size(), 2u);
  EXPECT_EQ(batch.frames[0].id, 0x105u);
  EXPECT_EQ(batch.frames[1].id, 0x18FEF31Cu | VCAND32_EXT_ID);
  ClosePort(*m_driver, &port);
}

TEST_F(Vcand32Test, ChannelsWithoutABusFallBackToVirtualOrAreMissing) {
  m_driver->closeDriver();
  Unwire("vcand32", "0");
  ASSERT_EQ(m_driver->openDriver(), 0);
  EXPECT_EQ(m_driver->getChannelMask(VCAND32_HWTYPE_ANY, -1, 0), 1u) << "virtual channel 0 is index 0 now";
  EXPECT_EQ(m_driver->getChannelMask(VCAND32_HWTYPE_ADAPTER, -1, 0), 0u);

  // Two ports on the two virtual channels meet on their own bus.
  Port a, b;
  ASSERT_TRUE(OpenPort(*m_driver, 0, true, 250000, &a));
  ASSERT_TRUE(OpenPort(*m_driver, 1, true, 250000, &b));
  Vcand32Event out = TransmitEvent(0x18FEF31Cu | VCAND32_EXT_ID, {0x01});  // byte 0: a test value
  EXPECT_EQ(m_driver->transmit(a.handle, a.mask, &out), 0);
  EXPECT_EQ(ReadBatch(*m_driver, b).frames.size(), 1u);
  EXPECT_FALSE(m_peer->Receive(nullptr));
  ClosePort(*m_driver, &a);
  ClosePort(*m_driver, &b);

  // With the virtual channels unwired as well there is no channel at all: no mask, no port.
  m_driver->closeDriver();
  Unwire("vcand32", "virtual0");
  Unwire("vcand32", "virtual1");
  ASSERT_EQ(m_driver->openDriver(), 0);
  Port none;
  EXPECT_FALSE(OpenPort(*m_driver, 0, false, 250000, &none));
  int count = -1;
  EXPECT_EQ(m_driver->getDriverConfig(&count, nullptr), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Vcand32Test, ClosedDriverAndMissingLibrary) {
  Port port;
  ASSERT_TRUE(OpenPort(*m_driver, 0, false, 250000, &port));
  EXPECT_EQ(m_bus->FindNode("vcand32:0") != nullptr, true);
  ASSERT_EQ(m_driver->closeDriver(), 0);
  EXPECT_EQ(m_bus->FindNode("vcand32:0"), nullptr) << "closing the driver closes its ports";
  EXPECT_EQ(m_driver->getState(port.handle), VCAND32_DRIVER_NOT_OPEN);
  EXPECT_EQ(m_driver->getChannelMask(VCAND32_HWTYPE_ANY, -1, 0), 0u);
  CloseHandle(port.event);

  // Unloaded and loaded again, the driver opens afresh.
  FreeLibrary(m_module);
  m_module = Load("vcand32.dll");
  ASSERT_NE(m_module, nullptr);
  m_driver = std::make_unique<Driver>(m_module);
  EXPECT_EQ(m_driver->getState(0), VCAND32_DRIVER_NOT_OPEN);
  ASSERT_EQ(m_driver->openDriver(), 0);
  Port again;
  EXPECT_TRUE(OpenPort(*m_driver, 0, false, 250000, &again));
  ClosePort(*m_driver, &again);

  EXPECT_EQ(LoadLibrary("vcand33"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
