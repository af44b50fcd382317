#include "devices/handlers/N9W3DeviceHandler.h"

#include <gtest/gtest.h>

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using Write = CN9W3DeviceHandler::CParameterWrite;
using Bytes = std::vector<uint8_t>;

TEST(N9W3DeviceHandler, WritesRegisteredParametersInlineOrAsABlockAndDropsOthers) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CN9W3DeviceHandler handler(bench.m_controlBox, nullptr, CDeviceHandlerConnectionInfo(), 0, 0, true);
  handler.RegisterParameter(10, 2);
  handler.RegisterParameter(11, 7);
  handler.WriteParameter(10, {0x12, 0x34});        // padded with zero bytes
  handler.WriteParameter(10, {1, 2, 3, 4, 5});     // at most four bytes inline
  handler.WriteParameter(11, {9, 8, 7, 6, 5, 4});  // the whole block
  handler.WriteParameter(12, {1});                 // not registered
  EXPECT_EQ(handler.GetWrites(),
            (std::vector<Write>{
                {10, 2, Bytes{0x12, 0x34, 0, 0}}, {10, 2, Bytes{1, 2, 3, 4}}, {11, 7, Bytes{9, 8, 7, 6, 5, 4}}}));
  std::vector<uint16_t> received;
  handler.SetParameterReceivedHandler([&](uint16_t id, const Bytes&) { received.push_back(id); });
  handler.ReceiveParameter(11, {1});
  EXPECT_EQ(received, (std::vector<uint16_t>{11}));
}

}  // namespace
