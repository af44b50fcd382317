#include "NavigationEngineLib/processor/PositionQueueGate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The ticks of positions 400 ms apart that the gate takes.
std::vector<DWORD> TakenTicks(CPositionQueueGate& gate, DWORD first, int count) {
  std::vector<DWORD> taken;
  for (int i = 0; i < count; ++i) {
    const DWORD tick = first + static_cast<DWORD>(i) * 400;
    if (gate.OfferPosition(tick)) taken.push_back(tick);
  }
  return taken;
}

TEST(PositionQueueGate, WithoutGuidanceAPositionIsTakenOncePerSecond) {
  CPositionQueueGate gate;
  EXPECT_EQ((std::vector<DWORD>{10000, 11200, 12400}), TakenTicks(gate, 10000, 8));
}

TEST(PositionQueueGate, WithGuidanceEveryPositionIsTaken) {
  CPositionQueueGate gate;
  gate.SetGuidanceActive(true);
  EXPECT_EQ(8u, TakenTicks(gate, 10000, 8).size());
  // Back to idle: the last position taken under guidance starts the second.
  gate.SetGuidanceActive(false);
  EXPECT_FALSE(gate.OfferPosition(10000 + 7 * 400 + 999));
  EXPECT_TRUE(gate.OfferPosition(10000 + 7 * 400 + 1000));
}

TEST(PositionQueueGate, IntervalsSpanTheTickWrap) {
  CPositionQueueGate gate;
  EXPECT_EQ((std::vector<DWORD>{0xFFFFFC00u, 0x000000B0u}), TakenTicks(gate, 0xFFFFFC00u, 5));
}

TEST(GuidanceActivity, TableOfStates) {
  struct Case {
    CGuidanceActivity state;
    bool active;
  };
  // loaded, own alignment, plane, elevation, 3D method
  const Case cases[] = {
      {{false, false, false, false, true}, false},  // no design, 3D method
      {{false, false, true, false, true}, false},   // no design, 3D method: a plane does not count
      {{false, false, true, false, false}, true},   // no design, 2D method with its plane
      {{false, false, false, true, false}, false},  // no design: an elevation does not count
      {{true, true, false, false, true}, true},     // a road carries its own alignment
      {{true, false, true, false, true}, true},    {{true, false, false, true, true}, true},
      {{true, false, false, false, false}, false},  // off the design
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].active, IsGuidanceActive(cases[i].state)) << i;
}

}  // namespace
