/*
 * Runs one radio handler per table row on a fresh test bench and checks which connection states it
 * publishes. The bus's training mode and the record's demonstration flag and expectation come from
 * the row. The published states and the state held in the handler's own record are compared after
 * the three heartbeats.
 */
#include "devices/handlers/GPSRadioDeviceHandler.h"

#include <gtest/gtest.h>

#include <vector>

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

// The radio's record as a device set builds it: kind 53, address 255, the unknown radio's name.
CDeviceHandlerConnectionInfo RadioRecord(int32_t expectation, bool demonstration) {
  return CDeviceHandlerConnectionInfo(53, CSoftwareVersionPair::UnknownTwoPart(), 255, "Radio", expectation,
                                      demonstration, 1);
}

TEST(GPSRadioDeviceHandlerTest, OnTheTrainingBusOrInDemonstrationTheRadioCountsAsPresent) {
  struct {
    const char* m_pszName;
    bool m_bTrainingBus;
    bool m_bDemonstration;
    int32_t m_nExpectation;
    std::vector<int32_t> m_published;  // the states published over three heartbeats
  } const cases[] = {
      {"a machine's bus: no radio has answered", false, false, 2, {}},
      {"training bus, radio required", true, false, 2, {3}},
      {"training bus, radio optional", true, false, 1, {}},
      {"demonstration on a machine's bus", false, true, 2, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    testing_can::CJ1939DeviceHandlerTestBench bench;
    bench.m_bus.m_pPort->SetTrainingMode(c.m_bTrainingBus);
    CGPSRadioDeviceHandler radio(RadioRecord(c.m_nExpectation, c.m_bDemonstration), bench.m_controlBox, {}, false);
    for (int beat = 0; beat < 3; ++beat) {
      bench.Run(10);
      CDeviceHandlerTestBench::Serve(radio);
    }
    EXPECT_EQ(bench.m_handlers.m_infos.States(), c.m_published);
    // A row that publishes nothing must also leave the record at 0, so the optional radio on the
    // training bus is not silently marked present.
    EXPECT_EQ(radio.GetConnectionInfo().m_nConnectionState, c.m_published.empty() ? 0 : 3);
  }
}

}  // namespace
