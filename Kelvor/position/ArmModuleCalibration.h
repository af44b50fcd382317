#pragma once
// The zero offsets of the N7W3 arm-sensor module from its calibration observations: each
// observation pairs the module's averaged reading of a joint with a distance measured on the
// machine, and the offset is the mean of what each observation says the reading lacks. Also the
// residual of one observation against an offset (how well the observations agree), and the
// stored form: one numbered group of store keys per observation below the joint's prefix.
// Angles radians, lengths metres, 1e308 none.

#include <string>

#include "Kelvor/position/ArmModuleObservation.h"

namespace store {
class CChangeSet;
}

namespace n7w3 {

constexpr const char* kBoomPrefix = "Machine.Dimensions.Hex.N7W3BoomCalibration";
constexpr const char* kStickPrefix = "Machine.Dimensions.Hex.N7W3StickCalibration";
constexpr const char* kBucketPrefix = "Machine.Dimensions.Hex.N7W3BucketCalibration";

// Each sets the offset to 1e308 first and answers false when no observation gives a value. An
// observation that lacks a value it needs (the boom's body pitch, a reading, a distance) is left
// out; so is one outside the joint's geometry.
bool ComputeBoomOffset(const CArmModuleObservations& observations, double ab, double* offset);
bool ComputeStickOffset(const CArmModuleObservations& observations, double ab, double bg, double* offset);
// maximumLength: the ram's full length, BucketRam_CD + ControlLength2_DF.
bool ComputeBucketOffset(const CArmModuleObservations& observations, double maximumLength, double* offset);

// Residuals against an offset: boom and stick in degrees, folded into [-180, 180); bucket in
// metres; 1e308 for an observation that gives no value.
double BoomResidual(const CArmModuleObservation& o, double ab, double offset);
double StickResidual(const CArmModuleObservation& o, double ab, double bg, double offset);
double BucketResidual(const CArmModuleObservation& o, double offset);
// The pin-to-pin angle at B for a stick observation's measured length; 1e308 when the length
// cannot close the triangle.
double StickAngleAtB(double measured, double ab, double bg);

// Retires every key below the prefix, then writes the observations as groups 1, 2, ... in order
// (".SensorReading", ".HeightMeasurement" and, with the body pitch, ".BodyPitchReading") into the
// change set, or into one of its own committed at the end.
void WriteObservations(const std::string& prefix, const CArmModuleObservations& observations, bool withBodyPitch,
                       store::CChangeSet* changes);

}  // namespace n7w3
