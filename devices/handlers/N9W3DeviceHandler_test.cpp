/*
 * Checks how the handler shapes and queues parameter writes, and what the parameter query can read
 * back from it. The first test looks at the write queue and the received callback directly. The
 * second goes through a query responder, so it also covers the reader that the handler registers
 * for its device code and drops when destroyed.
 */
#include "devices/handlers/N9W3DeviceHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/ParamEditQuery.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using Write = CN9W3DeviceHandler::CParameterWrite;
using Bytes = std::vector<uint8_t>;

TEST(N9W3DeviceHandler, WritesRegisteredParametersInlineOrAsABlockAndDropsOthers) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CN9W3DeviceHandler handler(bench.m_controlBox, nullptr, CDeviceHandlerConnectionInfo(), 0, 0, true);
  handler.RegisterParameter(10, 2);
  handler.RegisterParameter(11, 7);
  // Type 2 is below 7, so this goes inline; type 7 below takes the list at its full length.
  handler.WriteParameter(10, {0x12, 0x34});        // padded with zero bytes
  handler.WriteParameter(10, {1, 2, 3, 4, 5});     // at most four bytes inline
  handler.WriteParameter(11, {9, 8, 7, 6, 5, 4});  // the whole block
  handler.WriteParameter(12, {1});                 // not registered
  // Three entries in call order: the write to id 12 leaves no trace in the queue.
  EXPECT_EQ(handler.GetWrites(),
            (std::vector<Write>{
                {10, 2, Bytes{0x12, 0x34, 0, 0}}, {10, 2, Bytes{1, 2, 3, 4}}, {11, 7, Bytes{9, 8, 7, 6, 5, 4}}}));
  std::vector<uint16_t> received;
  handler.SetParameterReceivedHandler([&](uint16_t id, const Bytes&) { received.push_back(id); });
  // Receiving passes the value to the callback and adds nothing to the write queue.
  handler.ReceiveParameter(11, {1});
  EXPECT_EQ(received, (std::vector<uint16_t>{11}));
}

// The technician's parameter query of the controller's device code reads a registered parameter's
// latest value, received or written; an unregistered one, one with no value yet and a block fail to
// read; another device, and the controller once its handler has gone, have no reader.
constexpr int kDevice = 46;

TEST(N9W3DeviceHandler, TheParameterQueryReadsTheRegisteredParametersLatestValues) {
  CParamEditQueryResponder responder;
  // The responder is a local object, so its pointer is taken back at the end of the test.
  SetParamEditQueryResponder(&responder);
  CPublishedMessages<CParamEditQueryResponse> responses;
  const auto query = [&](int parameter, int device = kDevice) {
    auto request = std::make_shared<CParamEditQueryRequest>();
    request->m_nParameter = parameter;
    request->m_nDeviceCode = device;
    // The count must grow by exactly one, which proves that the last response belongs to this
    // query and is not left from an earlier one.
    const size_t before = responses.Count();
    responder.ProcessMessage(std::shared_ptr<const CParamEditQueryRequest>(request));
    EXPECT_EQ(responses.Count(), before + 1);
    const auto answer = responses.Last();
    return std::make_pair(answer->m_nError, answer->m_dwValue);
  };
  testing_can::CJ1939DeviceHandlerTestBench bench;
  // Held in an optional so that the test can destroy the handler while the responder lives on.
  std::optional<CN9W3DeviceHandler> handler;
  handler.emplace(bench.m_controlBox, nullptr, CDeviceHandlerConnectionInfo(kDevice, {}, 46, "N9W3", 0, false, 0), 0, 0,
                  true);
  handler->RegisterParameter(10, 2);
  handler->RegisterParameter(11, 7);
  handler->RegisterParameter(12, 3);
  handler->RegisterParameter(14, 2);
  handler->WriteParameter(10, {0x12, 0x34});
  handler->ReceiveParameter(12, {1, 0, 0, 0});
  handler->WriteParameter(11, {9, 8, 7, 6, 5, 4});
  using Answer = std::pair<int, uint32_t>;
  // The low byte comes first: 0x12 + (0x34 << 8) = 0x3412, the two padding bytes adding nothing.
  EXPECT_EQ(query(10), (Answer{0, 0x3412u})) << "written";
  EXPECT_EQ(query(12), (Answer{0, 1u})) << "received";
  handler->ReceiveParameter(10, {7, 0, 0, 0});
  EXPECT_EQ(query(10), (Answer{0, 7u})) << "received after the write";
  EXPECT_EQ(query(11).first, CParamEditQueryResponse::kReadFailed) << "a block";
  EXPECT_EQ(query(13).first, CParamEditQueryResponse::kReadFailed) << "not registered";
  // Id 14 is registered but was neither written nor received, so its known flag is still false.
  EXPECT_EQ(query(14).first, CParamEditQueryResponse::kReadFailed) << "no value yet";
  // The error differs from a failed read: here no reader answers for the device code at all.
  EXPECT_EQ(query(10, 45).first, CParamEditQueryResponse::kNoReader) << "another device";
  handler.reset();
  EXPECT_EQ(query(10).first, CParamEditQueryResponse::kNoReader) << "the handler gone";
  SetParamEditQueryResponder(nullptr);
}

}  // namespace
