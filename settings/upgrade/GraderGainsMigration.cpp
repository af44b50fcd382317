/*
 * Carries byte tuning entries from one settings section into double store keys, dividing each byte
 * by a number that depends on the quantity. A constant table pairs every destination key with its
 * source entry and divisor, and a single loop passes the rows to a shared helper, so a gain is
 * added or rescaled by editing the table and not the code. The relation is many to one: 31 entries
 * feed 63 keys. The global function is the upgrade step; it hands the program's store to the
 * namesake in the migration namespace, which works on whatever store it receives.
 */
#include "settings/upgrade/GraderGainsMigration.h"

#include "settings/upgrade/StoreKeyMigration.h"

namespace {

// Each key takes its entry's byte divided by the divisor: gains are in 1/128, the dead band in
// 1/10000, the derivative and velocity limits in 1/1000, the filter cut-off in whole units. The
// left, right and lift loops of the two-receiver set-up all start from the generic lift entries.
const struct {
  // Full path of the destination in the store. A path occurs once in the table, so no row
  // overwrites the result of another and the order of the rows does not affect the outcome.
  const char* key;
  // Name of the source value inside the section, without the section path. It may repeat:
  // kGPSLiftDeadband supplies the dead band of four lift loops, and kLeftSideshiftProportionalGain
  // supplies both the positive and the negative sideshift gain.
  const char* entry;
  // Must fit the unit in which the entry was stored, as it also fixes the range and the resolution
  // of the key. A byte of 0 to 255 over 128 gives 0 to 1.9921875, over 1000 it gives 0 to 0.255,
  // and over 10000 it gives 0 to 0.0255.
  double divisor;
} kGainRows[] = {
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Sideshift.Positive_kP", "kLeftSideshiftProportionalGain", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Sideshift.Negative_kP", "kLeftSideshiftProportionalGain", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kD_Dynamic", "kLiftGenericDynamicDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kD_Dynamic", "kLiftGenericDynamicDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Positive_kP", "kTiltGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Negative_kP", "kTiltGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Positive_kD_Static", "kTiltGenericDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Negative_kD_Static", "kTiltGenericDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.DeadbandCentreToBoundary", "kGPSTiltDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kD_Dynamic", "kLiftGenericDynamicDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kD_Dynamic", "kLiftGenericDynamicDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Positive_kP", "kTiltKV755ProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Negative_kP", "kTiltKV755ProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Positive_kD_Static", "kTiltKV755DerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Negative_kD_Static", "kTiltKV755DerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.DeadbandCentreToBoundary", "kKV755TiltDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kP", "kLiftQWKProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kP", "kLiftQWKProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kD_Static", "kLiftQWKStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kD_Static", "kLiftQWKStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kD_Dynamic", "kLiftQWKDynamicDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kD_Dynamic", "kLiftQWKDynamicDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.DeadbandCentreToBoundary", "kQYJDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.MinDerivativeLimit", "kQYJMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.MaxVelocityLimit", "kQWKLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.DerivativeFilterCutoff", "kQYJDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Positive_kP", "kTiltKV755ProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Negative_kP", "kTiltKV755ProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Positive_kD_Static", "kTiltKV755DerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Negative_kD_Static", "kTiltKV755DerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.DeadbandCentreToBoundary", "kKV755TiltDeadband", 10000},
};

}  // namespace

namespace migration {

// Fills the given store row by row. An entry that is absent leaves its keys out of the store
// instead of writing a zero: with just kTiltKV755ProportionalGainRaise present, two keys appear,
// one for each of the two single-receiver tilt loops.
void MigrateGraderGains(store::CAppSettings& keyStore) {
  // Shared entries are read again by later rows, so reading one must leave it in place. Mind the
  // argument order: the entry goes before the key, the reverse of the row's field order, and as
  // both are plain character pointers a swap would still compile. For a byte of 64 and a divisor
  // of 128 the key receives 0.5.
  for (const auto& row : kGainRows)
    MigrateScaledByteEntry("\\Machine\\Controls", row.entry, row.key, row.divisor, keyStore);
}

}  // namespace migration

// The scope parameter is unnamed because nothing here depends on it. The call below needs its
// namespace prefix, since the bare name would find this function, which does not accept a store.
// The result of true says that the table was walked, not that any key was written: a machine with
// none of the entries gets the same answer.
bool MigrateGraderGains(EUpgradeScope) {
  migration::MigrateGraderGains(store::GetAppSettings());
  return true;
}
