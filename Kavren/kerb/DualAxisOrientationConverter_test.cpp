// The tilt sensor's mountings: every connector direction, right way up and upside down, for the
// two tilt channels and the three gyro rates; the automatic orientation of the machine models.

#include "Kavren/kerb/DualAxisOrientationConverter.h"

#include <gtest/gtest.h>

namespace kavren {
namespace {

constexpr double kNone = 1e308;

EDualAxisSensorOrientation Code(int code) { return static_cast<EDualAxisSensorOrientation>(code); }

// A machine pitched up 0.01 rad and sloping 0.02 rad, turning at 0.1, 0.2 and 0.3 rad/s (pitch,
// cross slope, yaw): what each mounting reads raw, and that the converters give the machine back.
TEST(DualAxisOrientationConverter, EveryMountingGivesTheMachinesAngles) {
  struct Row {
    int code;
    bool upsideDown;
    double a, b;    // raw tilt channels for pitch 0.01, cross slope 0.02
    double rawYaw;  // raw yaw rate for 0.3
  } rows[] = {
      {0, false, 0.01, 0.02, 0.3},    // connector back
      {1, false, 0.02, -0.01, 0.3},   // connector left
      {2, false, -0.01, -0.02, 0.3},  // connector front
      {4, false, -0.02, 0.01, 0.3},   // connector right
      {0, true, 0.01, -0.02, -0.3},  {1, true, -0.02, -0.01, -0.3}, {2, true, -0.01, 0.02, -0.3},
      {4, true, 0.02, 0.01, -0.3},   {3, false, 0.01, 0.02, 0.3},  // no such mounting: taken as connector back
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "code " << row.code << (row.upsideDown ? " upside down" : ""));
    double pitch = 0, cross = 0;
    CDualAxisOrientationConverter(Code(row.code), row.upsideDown).Convert(row.a, row.b, pitch, cross);
    EXPECT_DOUBLE_EQ(pitch, 0.01);
    EXPECT_DOUBLE_EQ(cross, 0.02);
    // The rates turn as the angles do (pitch rate 0.1, cross-slope rate 0.2).
    double pitchRate = 0, crossRate = 0, yawRate = 0;
    CGyroOrientationConverter(Code(row.code), row.upsideDown)
        .Convert(row.a * 10, row.b * 10, row.rawYaw, pitchRate, crossRate, yawRate);
    EXPECT_DOUBLE_EQ(pitchRate, 0.1);
    EXPECT_DOUBLE_EQ(crossRate, 0.2);
    EXPECT_DOUBLE_EQ(yawRate, 0.3);
  }
}

TEST(DualAxisOrientationConverter, AbsentValuesStayAbsentOnTheirOwnAxis) {
  for (int code : {0, 1, 2, 4}) {
    for (bool upsideDown : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " " << upsideDown);
      const bool swap = code == 1 || code == 4;
      double pitch = 0, cross = 0;
      CDualAxisOrientationConverter(Code(code), upsideDown).Convert(kNone, 0.5, pitch, cross);
      EXPECT_EQ(swap ? cross : pitch, kNone) << "never -1e308";
      EXPECT_NE(swap ? pitch : cross, kNone);
      double pitchRate = 0, crossRate = 0, yawRate = 0;
      CGyroOrientationConverter(Code(code), upsideDown).Convert(kNone, kNone, kNone, pitchRate, crossRate, yawRate);
      EXPECT_EQ(pitchRate, kNone);
      EXPECT_EQ(crossRate, kNone);
      EXPECT_EQ(yawRate, kNone);
    }
  }
}

TEST(DualAxisOrientationConverter, AutomaticOrientationFollowsTheModelAndMouldSide) {
  struct Row {
    int setting, model;
    bool mouldSide;
    int orientation;
  } rows[] = {
      {-1, 3, false, 4}, {-1, 3, true, 1},  {-1, 2, true, 1}, {-1, 2, false, 4},
      {-1, 1, true, 0},  {-1, 0, false, 0}, {2, 3, true, 2},  {4, 0, false, 4},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ResolveMountingOrientation(row.setting, row.model, row.mouldSide), row.orientation)
        << row.setting << " model " << row.model << " side " << row.mouldSide;
}

}  // namespace
}  // namespace kavren
