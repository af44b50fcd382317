#pragma once
// The calibration angle of a KV655 arm angle sensor from its list of readings: each reading is the
// sensor's averaged angle and the height typed for it (one pin of the member above another). The
// member's true angle follows from the height and the pin distance; its difference to the
// sensor's angle is the reading's calibration angle, and the sensor's calibration is their
// circular mean. A stick reading taken extended carries 20 added to its angle. Radians and
// metres. No state: called from the calibration screens and the position calculation alike.

#include <vector>

#include "settings/RegistryValueTypes.h"

namespace kv655 {

// An angle above this marks a stick reading taken with the stick extended (20 added).
constexpr double kExtendedMarker = 10;
constexpr double kExtendedOffset = 20;

// The reading's angle and height (the registry entry's two doubles).
inline double ReadingAngle(const CKV655Observation& o) { return o.m_dFirst; }
inline double ReadingHeight(const CKV655Observation& o) { return o.m_dSecond; }

// The calibration angle over the readings with the pin distance (signed; the one-piece boom
// passes it negated) and the invert setting. False, with 0 as the angle, when there is none to
// give: no readings, no pin distance, or a reading whose height exceeds the pin distance (equal
// passes). name (null: no log lines) names the sensor in the log; perReading, when given,
// receives each reading's angle up to the first that failed.
bool ComputeCalibrationAngle(const CKV655CalibrationObservations& readings, double pinDistance, bool invert,
                             const char* name, double* angle, std::vector<double>* perReading = nullptr);

}  // namespace kv655
