#pragma once
// Upgrade to 25000: the excavator's geometry, sensor options, arm-sensor calibration tables and
// bucket library move from typed registry entries into store keys, each persisted in the
// AppSettings key of its first name component. Old entries are left in place, so running the
// step again copies the same values and leaves the store as the first run left it.

#include <string>

#include "settings/upgrade/UpgradeScope.h"

// The whole step: the single entries, the three calibration tables, the buckets and the name of
// the bucket in use. Always true: missing entries are skipped one by one.
bool MigrateHexDimensionSettings(EUpgradeScope scope);

// "N7W3BoomCalibration" below Machine\Dimensions: records of three doubles (sensor reading,
// height measurement, body pitch reading), record n (from 1) into nullable keys
// Machine.Dimensions.Hex.N7W3BoomCalibration.n.<field>. Trailing bytes short of a record are
// ignored.
void MigrateN7W3BoomCalibration();
// The same for a table of two-double records (sensor reading, height measurement) named name:
// "N7W3StickCalibration" or "N7W3BucketCalibration".
void MigrateN7W3ArmCalibration(const std::string& name);
// Every bucket sub-key of Machine\Buckets not marked for deletion into the keys
// Machine.Dimensions.Hex.Buckets.<bucket key component>.<suffix>, then "CurrentBucketName"
// into Machine.Dimensions.Hex.ExcavatorBucketName (the plain name, as the operator sees it).
void MigrateBuckets();

// A bucket's name as one component of a dotted key name. "." separates the components, so a
// name holding one would split the bucket's keys over two levels and its name would be lost:
// "." is written "%2E", and "%" itself "%25" so that the name reads back whole. Names without
// either character are used as they are.
std::string BucketNameToKeyComponent(const std::string& bucketName);
// The inverse: "%2E" and "%25" (any case of the hex digits) become "." and "%"; any other "%"
// stays as it is.
std::string KeyComponentToBucketName(const std::string& component);
