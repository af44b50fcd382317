#pragma once
// The check of the closed-loop valve calibration runs: a stored calibration record against the
// curve of the plant's valve it calibrated.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "gnc/testing/PlantSimulator.h"
#include "settings/registry/ValveCalibrationData.h"

namespace testing_dozer {

// Every stored entry of a calibration record, in both directions, gives the speed the valve's
// curve (command, speed) moves at for its command: the stored code times unit is that speed within
// the relative tolerance plus the absolute one.
inline void ExpectRecordFollowsCurve(const CValveCalibrationData& record,
                                     const std::vector<std::pair<double, double>>& curve, double unit, double relative,
                                     double absolute) {
  for (const int direction : {CValveCalibrationData::kRaise, CValveCalibrationData::kLower}) {
    const double sign = direction == CValveCalibrationData::kRaise ? 1.0 : -1.0;
    for (int i = 0; i < record.GetCount(); ++i) {
      const int command = record.GetCommand(i, direction);
      const double valve = std::fabs(GNC::testing::SpeedForCommand(curve, sign * command));
      EXPECT_NEAR(record.GetSpeed(i, direction) * unit, valve, relative * valve + absolute)
          << "direction " << direction << " entry " << i << " command " << command;
    }
  }
}

}  // namespace testing_dozer
