// The kerb-and-gutter sensor set built with an automatic tilt-sensor mounting takes the mounting
// that the machine model and the mould side give.

#include <gtest/gtest.h>

#include <memory>

#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/testing/KerbTestMachines.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

// Builds a kerb sensor set for each pair of machine model and mould side and compares the
// orientation held by its tilt converter. Each case writes the settings first and then builds a
// new set, so nothing carries over from the case before.
class KerbSensorSetMounting : public testing::CPavingStoreTest {
 protected:
  void TearDown() override {
    // Left alone, the set would live until the fixture's destructor, after the base TearDown has
    // run.
    m_pSet.reset();
    CPavingStoreTest::TearDown();
  }
  void Build() { m_pSet = std::make_unique<testing::CTestKerbSet>(nullptr, nullptr); }
  CDrivenTickClock m_clock;
  std::unique_ptr<testing::CTestKerbSet> m_pSet;
};

TEST_F(KerbSensorSetMounting, AnAutomaticMountingFollowsTheModelAndMouldSide) {
  struct Case {
    int model;
    bool mouldSide;
    int orientation;
  } cases[] = {{3, false, 4}, {3, true, 1}, {2, false, 4}, {2, true, 1}, {1, true, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    // Written again for every case, so that model and side decide: model 3 expects 4 without the
    // side flag and 1 with it.
    Keys().KerbMountingOrientation.SetValue(static_cast<EDualAxisSensorOrientation>(-1), nullptr);
    Keys().KerbMachineModel.SetValue(static_cast<EKerbGutterMachineModel>(c.model), nullptr);
    Keys().KerbMoldSide.Set(c.mouldSide, nullptr);
    Build();
    EXPECT_EQ(static_cast<int>(m_pSet->GetTiltConverter().GetOrientation()), c.orientation)
        << "model " << c.model << " side " << c.mouldSide;
    m_pSet.reset();
  }
}

}  // namespace
}  // namespace kavren
