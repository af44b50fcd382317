#include "Kelvor/position/KV655Calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

CKV655CalibrationObservations Readings(std::vector<CKV655Observation> list) { return {std::move(list)}; }

// Each row's angle worked by hand from the pin height and distance: asin(h / L) is the member's
// true angle, the sensor's angle less it the reading's calibration angle.
TEST(KV655Calibration, AnglesFromPinHeightsAgainstHandComputedValues) {
  struct Row {
    const char* name;
    std::vector<CKV655Observation> readings;
    double length;
    bool invert;
    double expected;
  };
  const Row rows[] = {
      // one-piece boom: the height stored negated and the length passed negated; asin(0.4)
      {"boom", {{0.5, -2.0}}, -5.0, false, 0.08848315393251194},
      // averaged: the circular mean of 0.0884832 and 0.0865546
      {"two boom readings", {{0.5, -2.0}, {0.52, -2.1}}, -5.0, false, 0.08751891693131297},
      // 0.01 and -0.02 about 0 unwrap against the first, not to pi
      {"straddling zero", {{0.01, 0.0}, {-0.02, 0.0}}, 3.0, false, -0.005},
      {"height equal to the length", {{1.6, 3.0}}, 3.0, false, 1.6 - kHalfPi},
      // 20 marks the stick extended: height and a half turn change sides
      {"extended stick", {{20.3, 1.0}}, 2.5, false, 3.8531094996572817},
      {"inverted", {{0.5, 0.0}}, 2.0, true, 2 * kPi - 0.5},
  };
  for (const Row& row : rows) {
    double angle = 1e308;
    std::vector<double> each;
    EXPECT_TRUE(kv655::ComputeCalibrationAngle(Readings(row.readings), row.length, row.invert, nullptr, &angle, &each))
        << row.name;
    EXPECT_NEAR(angle, row.expected, 1e-12) << row.name;
    EXPECT_EQ(each.size(), row.readings.size()) << row.name;
  }
}

// Nothing to compute from is a failure, never a good angle of 0: no readings, no pin distance,
// or a height beyond it (the readings before it still listed).
TEST(KV655Calibration, NoReadingsNoLengthOrAnOutOfRangeHeightFail) {
  CTraceCapture trace;
  struct Row {
    const char* name;
    std::vector<CKV655Observation> readings;
    double length;
    size_t listed;
  };
  const Row rows[] = {
      {"no readings", {}, 5.0, 0},
      {"no pin distance", {{0.5, 1.0}}, 0.0, 0},
      {"unset pin distance", {{0.5, 1.0}}, 1e308, 0},
      {"height beyond", {{0.5, 1.0}, {0.5, 5.0001}}, -5.0, 1},
  };
  for (const Row& row : rows) {
    double angle = 1e308;
    std::vector<double> each;
    EXPECT_FALSE(kv655::ComputeCalibrationAngle(Readings(row.readings), row.length, false, "Boom", &angle, &each))
        << row.name;
    EXPECT_EQ(angle, 0.0) << row.name;
    EXPECT_EQ(each.size(), row.listed) << row.name;
  }
  EXPECT_TRUE(trace.Contains("No Boom calibration data!"));
  EXPECT_TRUE(trace.Contains("CKV655CalibrationObservations: Out of range inputs!"));
}

class KV655CalculatorOffset : public ExcavatorTestBench {};

// The calculator's boom angle is the sensor's reading less the angle its stored readings give.
TEST_F(KV655CalculatorOffset, TheBoomAngleMovesByTheStoredCalibration) {
  const auto boomAngle = [this](const CKV655CalibrationObservations& readings) {
    m_config.m_dimensions.m_boomObservations = readings;
    auto calculator = Make();
    calculator->OnDualAxisRecord(Level());
    calculator->OnTypicalRecord(CExcavatorMachinePositionCalculator::eBoomStore, Reading(36, 0.7));
    CMachinePositionStatus status;
    auto record = Cycle(*calculator, &status);
    const C3DCoord a = record->BoomPivotPosition, b = record->StickPivotPosition;
    return std::atan2(b.z - a.z, b.y - a.y);
  };
  EXPECT_NEAR(boomAngle({}), 0.7, 1e-9) << "uncalibrated";
  EXPECT_NEAR(boomAngle(Readings({{0.5, -2.0}})), 0.7 - 0.08848315393251194, 1e-9);
}

}  // namespace
