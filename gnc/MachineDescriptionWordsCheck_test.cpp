// Sensor configurations at the edges of their rules: kits that are incomplete, counts that fit
// no rule and antennas beside targets.

#include <gtest/gtest.h>

#include <vector>

#include "gnc/MachineDescription.h"

namespace GNC {
namespace {

struct CLayoutCase {
  const char* name;
  std::vector<std::pair<int, double>> blade;  // (kind, x)
  std::vector<int> body;                      // kinds
  int lifts, tilts;
  int arrangement, sensorConfiguration;
  bool has3D;
};

// Two sonics without a laser give 2. A kit with no body angle, or with two, falls back to sonic
// and slope, which is 6. Two elevations beside a slope fit no rule and give 0. Antennas are tested
// before targets, so the last case gives 13 and not 14.
TEST(MachineDescriptionWordsCheck, KindsAndCountsGiveTheConfigurations) {
  const int S = eSensorSonic, A = eSensorAngle, R = eSensorRotation, G = eSensorGNSSAntenna, T = eSensorTarget;
  const CLayoutCase cases[] = {
      {"two sonics", {{S, -1}, {S, 1}}, {}, 1, 1, 1, 2, false},
      {"rotation without body angle", {{S, 0}, {A, 0}, {R, 0}}, {}, 1, 1, 1, 6, false},
      {"two body angles is no kit", {{S, 0}, {A, 0}, {R, 0}}, {A, A}, 1, 1, 1, 6, false},
      {"slope with two elevations", {{S, -1}, {S, 1}, {A, 0}}, {}, 1, 1, 1, 0, false},
      {"one antenna before a target", {{G, 0}, {T, 0}}, {}, 1, 1, 1, 13, true},
  };
  for (const auto& c : cases) {
    // Index and number differ here: implements[0] is the blade, number 1, and the body, number 0,
    // comes after it at index 1.
    std::vector<CImplementRecord> implements{CImplementRecord(1)};
    int id = 100;
    for (const auto& [kind, x] : c.blade) implements[0].m_vecSensors.push_back({++id, kind, {x, 0, 0}, {0, 0, 1}});
    if (!c.body.empty()) {
      implements.emplace_back(0);
      for (int kind : c.body) implements[1].m_vecSensors.push_back({++id, kind, {}, {0, 1, 0}});
    }
    for (int i = 0; i < c.lifts; ++i)
      implements[0].m_vecActuators.push_back({++id, eActuatorLift, {i - 0.5, 0, 0}, {}});
    for (int i = 0; i < c.tilts; ++i) implements[0].m_vecActuators.push_back({++id, eActuatorTilt, {1, 0, 0}, {}});
    // Described only once the lists are complete, since the layout keeps pointers that a later
    // push_back could leave dangling.
    CBladeLayout layout;
    ASSERT_TRUE(DescribeBlade(implements, &layout)) << c.name;
    EXPECT_EQ(layout.m_nActuatorArrangement, c.arrangement) << c.name;
    EXPECT_EQ(layout.m_nSensorConfiguration, c.sensorConfiguration) << c.name;
    EXPECT_EQ(layout.m_bHas3DPositioning, c.has3D) << c.name;
  }
}

}  // namespace
}  // namespace GNC
