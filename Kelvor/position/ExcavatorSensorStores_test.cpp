// How the excavator calculator keeps its body and cab rotation readings: the dual-axis sensor's
// channels merged one by one, and the cab rotation statuses that still carry a usable angle.

#include <gtest/gtest.h>

#include "Kelvor/position/testing/ExcavatorTestBench.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorStores : public ExcavatorTestBench {
 protected:
  static CPitchRollSensorData Channel(DWORD channel, double pitch, double roll, int status = 0) {
    CPitchRollSensorData r(44, pitch, roll, 0, status, GetCurrentTickCount());
    r.m_eUpdatedChannel = channel;
    return r;
  }
  // Body Pitch and Body Cross Slope after a cycle: 1 present, 3 no data.
  std::pair<int, int> BodyStatuses(CTestExcavatorCalculator& calculator) {
    CMachinePositionStatus status;
    Cycle(calculator, &status);
    return {status.GetSensorStatus(ePosSensorBodyPitch), status.GetSensorStatus(ePosSensorBodyCrossSlope)};
  }
};

TEST_F(ExcavatorStores, TheDualAxisSensorIsMergedByItsUpdatedChannel) {
  auto calculator = Make();
  calculator->OnDualAxisRecord(Channel(2, 0.01, 0.02));
  EXPECT_EQ(BodyStatuses(*calculator), (std::pair<int, int>{1, 1}));

  calculator->OnDualAxisRecord(Channel(4, 1e308, 1e308, eSensorDataNoData));  // both angles gone
  EXPECT_EQ(BodyStatuses(*calculator), (std::pair<int, int>{3, 3}));

  calculator->OnDualAxisRecord(Channel(0, 0.01, 0.02));  // the pitch only
  EXPECT_EQ(BodyStatuses(*calculator), (std::pair<int, int>{1, 3}));

  calculator->OnDualAxisRecord(Channel(1, 1e308, 0.02));  // then the roll, the pitch kept
  EXPECT_EQ(BodyStatuses(*calculator), (std::pair<int, int>{1, 1}));

  calculator->OnDualAxisRecord(Channel(4, 1e308, 1e308, eSensorDataValid));  // updates nothing: ignored
  EXPECT_EQ(BodyStatuses(*calculator), (std::pair<int, int>{1, 1}));
}

TEST_F(ExcavatorStores, TheCabRotationKeepsItsAngleOnlyForUsableStatuses) {
  auto calculator = Make();
  struct Case {
    int status;
    bool kept;
  };
  for (const Case& c : {Case{0, true}, Case{5, true}, Case{19, true}, Case{1, false}, Case{3, false}}) {
    SCOPED_TRACE(c.status);
    calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 0.5, c.status));
    const CTypicalSensorData& store = calculator->GetStore(C::eCabRotationStore);
    if (c.kept) {
      EXPECT_DOUBLE_EQ(store.m_dValue, 0.5);
    } else {
      EXPECT_EQ(store.m_dValue, 1e308);
    }
  }
}

}  // namespace
