// The sensor handlers that keep their settings and pass records on without speaking their
// device's protocol: each record says so, so that the diagnostics' device list never shows such a
// sensor as connected.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/handlers/HarnikDeviceHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/N7W3DeviceHandler.h"
#include "devices/handlers/N9W3DeviceHandler.h"
#include "devices/handlers/ProlecDualAxisDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;

TEST(ProtocolNotBuiltHandlers, RecordsSayTheProtocolIsNotBuiltAndNeverConnected) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CJ1939_ControlBoxHandlerStack& stack = bench.m_controlBox;
  // Not owned: the handlers only keep the stack they are given.
  const std::shared_ptr<CJ1939_ControlBoxHandlerStack> shared(&stack, [](CJ1939_ControlBoxHandlerStack*) {});
  // Each with the record of a real device (system device 47 "WQ755" stands for all of them).
  const Info info(47, {}, 33, "WQ755", 1, false, 0);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CDeviceHandlerBase>()> make;
  };
  const Case cases[] = {
      {"Harnik", [&] { return std::make_unique<CHarnikDeviceHandler>(shared, nullptr, info, 0, 15.0); }},
      {"KV755",
       [&] {
         return std::make_unique<CKV755DeviceHandler>(stack, 1, info, nullptr, false, 1.0, 50, 1.0, 1.0, 1.0, false);
       }},
      {"KV835 Lindove",
       [&] { return std::make_unique<CKV835LindoveDeviceHandler>(shared, nullptr, info, 5, 4, 1.0, false); }},
      {"KV83 Lindove",
       [&] { return std::make_unique<CKV83LindoveDeviceHandler>(shared, nullptr, info, 4, 1.0, false); }},
      {"N7W3", [&] { return std::make_unique<CN7W3DeviceHandler>(shared, nullptr, info, 0, 0); }},
      {"N9W3", [&] { return std::make_unique<CN9W3DeviceHandler>(stack, nullptr, info, 0, 0, true); }},
      {"Prolec dual axis",
       [&] {
         return std::make_unique<CProlecDualAxisDeviceHandler>(stack, 1, nullptr, info, true, 1000, 4, 4, 0, 0.0, 0.0,
                                                               1, -1);
       }},
      {"Prolec LC",
       [&] {
         return std::make_unique<CProlecLCDeviceHandler>(stack, 4, nullptr, nullptr, info, 4, 1.0, 0.5, 0.5, true, 1000,
                                                         false);
       }},
      {"Prolec single axis",
       [&] {
         return std::make_unique<CProlecSingleAxisDeviceHandler>(stack, 2, nullptr, info, 4, 1.0, 0.5, 0.5, true, 1000);
       }},
      {"WQ755", [&] { return std::make_unique<CWQ755DeviceHandler>(stack, -1, info, nullptr, true); }},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CDeviceHandlerBase> handler = c.make();
    const Info& record = handler->GetConnectionInfo();
    EXPECT_EQ(record.m_nConnectionState, Info::eNotFound) << c.name;
    EXPECT_EQ(record.m_strStatusText, Info::kProtocolNotBuiltText) << c.name;
    std::vector<std::vector<std::string>> table;
    record.AppendDiagnosticsRow(&table);
    ASSERT_EQ(table.size(), 1u) << c.name;
    EXPECT_EQ(table[0][1], Info::kProtocolNotBuiltText) << c.name << ": the diagnostics' device list";
  }
  // A handler that serves no device keeps the connected record it was given.
  const CWQ755DeviceHandler none(stack, -1, Info(Info::kNoDevice, {}, 33, "none", 0, false, 0), nullptr, true);
  EXPECT_EQ(none.GetConnectionInfo().m_nConnectionState, Info::eConnected);
}

}  // namespace
