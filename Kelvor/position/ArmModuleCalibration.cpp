/*
 * Derives the offsets that bring arm sensor readings to the values worked out from measured
 * heights, and the residuals left once an offset is applied. Each Compute function averages
 * geometric value less reading over the usable observations; the Residual functions apply the same
 * geometry to one observation. kNoValue marks a missing number throughout, so inputs are tested
 * before they enter a sum. WriteObservations stores the raw observations as settings keys.
 */
#include "Kelvor/position/ArmModuleCalibration.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/KeySet.h"

namespace n7w3 {

namespace {

constexpr double kTolerance = 1e-9;
constexpr double kDegrees = kPi / 180.0;

// kNoValue is itself a finite number, so it needs its own test beside isfinite, which turns away
// NaN and the infinities.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text);
}

// The pin heights' angle less the body pitch: what the boom angle should read.
double BoomAngle(const CArmModuleObservation& o, double ab) {
  // The bound on the height keeps the argument of asin within -1 to 1. With ab 5 and a height of
  // 2.5 the asin is 30 degrees (in radians here), and a body pitch of 2 degrees leaves 28.
  if (!Has(o.m_dHeight) || !Has(o.m_dBodyPitch) || !Has(o.m_dReading) || std::fabs(o.m_dHeight) > ab) return kNoValue;
  return std::asin(o.m_dHeight / ab) - o.m_dBodyPitch;
}

bool Mean(double sum, int count, double* offset) {
  // With no usable observation the division is skipped and *offset keeps the kNoValue its callers
  // stored in it.
  if (count == 0) return false;
  *offset = sum / count;
  return true;
}

}  // namespace

double StickAngleAtB(double measured, double ab, double bg) {
  if (!Has(measured) || !(ab > 0) || !(bg > 0)) return kNoValue;
  return SolveTriangleAngle(measured, ab, bg, kTolerance);
}

bool ComputeBoomOffset(const CArmModuleObservations& observations, double ab, double* offset) {
  *offset = kNoValue;
  if (!Has(ab) || ab == 0 || observations.empty()) {
    Log("No N7:W3 boom calibration data!");
    return false;
  }
  Log("N7:W3 boom calibration (%d readings, BoomLength=%.15lg)", static_cast<int>(observations.size()), ab);
  double sum = 0;
  int count = 0;
  for (const CArmModuleObservation& o : observations) {
    // Heights above the boom length give no angle; an observation without its body pitch (or
    // reading) would put the missing value's 1e308 into the mean.
    if (!(o.m_dHeight <= ab)) continue;
    const double angle = BoomAngle(o, ab);
    if (!Has(angle)) continue;
    // An angle of 28 degrees against a reading of 27 adds one degree to the sum.
    sum += angle - o.m_dReading;
    ++count;
  }
  return Mean(sum, count, offset);
}

bool ComputeStickOffset(const CArmModuleObservations& observations, double ab, double bg, double* offset) {
  *offset = kNoValue;
  if (!(ab > 0) || !(bg > 0) || !Has(ab) || !Has(bg) || observations.empty()) {
    Log("No N7:W3 stick calibration data!");
    return false;
  }
  Log("N7:W3 stick calibration (%d readings, BoomLength=%.15lg, StickLength=%.15lg)",
      static_cast<int>(observations.size()), ab, bg);
  double sum = 0;
  int count = 0;
  for (const CArmModuleObservation& o : observations) {
    // The tolerance keeps an observation whose height equals ab + bg but lands just above it
    // through rounding.
    if (!Has(o.m_dReading) || !(o.m_dHeight <= ab + bg + kTolerance)) continue;
    const double angle = StickAngleAtB(o.m_dHeight, ab, bg);
    if (!Has(angle)) continue;
    // Taking off kPi makes a triangle angle of pi count as 0 and smaller ones as negative.
    sum += angle - kPi - o.m_dReading;
    ++count;
  }
  return Mean(sum, count, offset);
}

bool ComputeBucketOffset(const CArmModuleObservations& observations, double maximumLength, double* offset) {
  *offset = kNoValue;
  if (!Has(maximumLength) || !(maximumLength > 0) || observations.empty()) {
    Log("No N7:W3 bucket calibration data!");
    return false;
  }
  Log("N7:W3 bucket calibration (%d readings, MaxLength=%.15lg)", static_cast<int>(observations.size()), maximumLength);
  double sum = 0;
  int count = 0;
  for (const CArmModuleObservation& o : observations) {
    if (!Has(o.m_dReading) || !Has(o.m_dHeight) || o.m_dHeight > maximumLength) continue;
    // Height and reading are compared directly, with no trigonometry: 1.2 against 0.9 adds 0.3.
    sum += o.m_dHeight - o.m_dReading;
    ++count;
  }
  return Mean(sum, count, offset);
}

double BoomResidual(const CArmModuleObservation& o, double ab, double offset) {
  const double angle = Has(ab) && ab != 0 ? BoomAngle(o, ab) : kNoValue;
  if (!Has(angle) || !Has(offset)) return kNoValue;
  // The difference is formed and wrapped in radians and then divided by kDegrees, so the residual
  // is in degrees while the offset is in radians.
  return WrapAngle(angle - (o.m_dReading + offset), -kPi) / kDegrees;
}

double StickResidual(const CArmModuleObservation& o, double ab, double bg, double offset) {
  const double angle = StickAngleAtB(o.m_dHeight, ab, bg);
  if (!Has(angle) || !Has(o.m_dReading) || !Has(offset)) return kNoValue;
  return WrapAngle(angle - kPi - (o.m_dReading + offset), -kPi) / kDegrees;
}

double BucketResidual(const CArmModuleObservation& o, double offset) {
  if (!Has(o.m_dHeight) || !Has(o.m_dReading) || !Has(offset)) return kNoValue;
  return o.m_dHeight - (o.m_dReading + offset);
}

void WriteObservations(const std::string& prefix, const CArmModuleObservations& observations, bool withBodyPitch,
                       store::CChangeSet* changes) {
  store::CAppSettings& settings = store::GetAppSettings();
  store::CChangeSet local;
  store::CChangeSet* set = changes ? changes : &local;
  // Old groups go first, in the same change set: after five stored observations, three new ones
  // would otherwise leave groups 4 and 5 behind.
  store::DeleteKeys(settings, prefix, set);
  // Nullable keys without limits: a value the observation lacks stays "none".
  store::CKeyAttributes attributes;
  attributes.nullable = true;
  attributes.defaultnum = kNoValue;
  const auto write = [&](const std::string& name, double value) {
    store::CKeyID<double> key;
    key.Initialise(settings, name, attributes);
    key.SetValue(value, set);
  };
  for (size_t i = 0; i < observations.size(); ++i) {
    // Group numbers start at 1, so the first reading goes under prefix.1.SensorReading.
    const std::string group = prefix + "." + std::to_string(i + 1);
    write(group + ".SensorReading", observations[i].m_dReading);
    write(group + ".HeightMeasurement", observations[i].m_dHeight);
    if (withBodyPitch) write(group + ".BodyPitchReading", observations[i].m_dBodyPitch);
  }
  // When the caller passes a set, local is empty here and committing the collected changes is left
  // to the caller.
  local.Commit();
}

}  // namespace n7w3
