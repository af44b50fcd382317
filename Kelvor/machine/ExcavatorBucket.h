#pragma once
// CExcavatorBucket: the handle of one excavator bucket's key set in the settings store, its path
// "Machine.Dimensions.Hex.Buckets.<name>" (or the set-up copy under "Temp.Hex.Buckets"), its name
// and twelve typed key handles. The handles name store entries; the bucket owns nothing, copies
// freely (both copies then read the same entries) and reads through the store revision. A key
// that is not bound reads as absent (1e308), the tilt style of such a bucket as 2 (rigid).
// Lengths are metres, angles radians.

#include <memory>
#include <string>

#include "settings/KeyID.h"

namespace store {
class CChangeSet;
}

// The values of a bucket's keys as of one revision: what a computation cycle reads.
struct CExcavatorBucketValues {
  double LengthGJ = 1e308, LengthGH = 1e308, LengthGI = 1e308, Width = 1e308;
  double Length_jk = 1e308, Length_Gi = 1e308, Length_Gj = 1e308;
  int TiltMechanismStyle = 2;
  double TiltAxisAngleAdjustment = 1e308, TiltCalibration = 1e308;
  bool NegateRollSensorReadings = false, OffsetRollSensorReadings = false;
};

class CExcavatorBucket {
 public:
  static constexpr const char* kBucketsPath = "Machine.Dimensions.Hex.Buckets";
  static constexpr const char* kSetupBucketsPath = "Temp.Hex.Buckets";
  // TiltMechanismStyle: 0 on the quick hitch, 1 on the bucket, 2 none (a rigid bucket), 3 the
  // temporary measuring bucket of the bucket wizard.
  static constexpr int kRigidTiltStyle = 2;

  // The handle machine configuration uses when no bucket can be found: named "NullBucket" under
  // "Temp.Hex.Buckets", every key unbound and never read.
  CExcavatorBucket() = default;
  // Binds the twelve keys under the path (creating those the store does not hold yet).
  CExcavatorBucket(std::string keyPath, std::string name);
  CExcavatorBucket(const CExcavatorBucket& other) { CopyFrom(other); }
  CExcavatorBucket& operator=(const CExcavatorBucket& other) {
    CopyFrom(other);
    return *this;
  }
  // Copying onto itself keeps the strings and rewrites the handles with their own values.
  void CopyFrom(const CExcavatorBucket& other);

  // Binds the keys under the key path with their attributes.
  virtual void InitialiseKeys(store::CAppSettings& store);
  virtual ~CExcavatorBucket() = default;

  const std::string& GetPath() const { return m_pNames ? m_pNames->first : NullBucketNames().first; }
  const std::string& GetName() const { return m_pNames ? m_pNames->second : NullBucketNames().second; }
  // The name as shown in lists, titles and messages.
  std::u16string GetDisplayName() const;
  // Retires every key of the bucket into the change set (committed at once when null). Only
  // keys of this bucket go: the prefix is matched up to its "." ("BUCKET 1" leaves "BUCKET 10").
  void DeleteKeys(store::CChangeSet* changeSet) const;

  double LengthGJ(LONG revision = store::LATEST_REVISION) const { return Read(m_LengthGJ, revision); }
  double LengthGH(LONG revision = store::LATEST_REVISION) const { return Read(m_LengthGH, revision); }
  double LengthGI(LONG revision = store::LATEST_REVISION) const { return Read(m_LengthGI, revision); }
  double Width(LONG revision = store::LATEST_REVISION) const { return Read(m_Width, revision); }
  double Length_jk(LONG revision = store::LATEST_REVISION) const { return Read(m_Length_jk, revision); }
  double Length_Gi(LONG revision = store::LATEST_REVISION) const { return Read(m_Length_Gi, revision); }
  double Length_Gj(LONG revision = store::LATEST_REVISION) const { return Read(m_Length_Gj, revision); }
  int TiltMechanismStyle(LONG revision = store::LATEST_REVISION) const;
  double TiltAxisAngleAdjustment(LONG revision = store::LATEST_REVISION) const {
    return Read(m_TiltAxisAngleAdjustment, revision);
  }
  double TiltCalibration(LONG revision = store::LATEST_REVISION) const { return Read(m_TiltCalibration, revision); }
  bool NegateRollSensorReadings(LONG revision = store::LATEST_REVISION) const {
    return m_NegateRollSensorReadings.IsBound() && m_NegateRollSensorReadings.GetValue(revision) != 0;
  }
  bool OffsetRollSensorReadings(LONG revision = store::LATEST_REVISION) const {
    return m_OffsetRollSensorReadings.IsBound() && m_OffsetRollSensorReadings.GetValue(revision) != 0;
  }
  CExcavatorBucketValues GetValues(LONG revision = store::LATEST_REVISION) const;
  // The bucket has a tilt mechanism whose sensor is read: every style but 2. The measuring
  // bucket (style 3) is measured with its tilt sensor, so it counts as tilting everywhere.
  bool HasTiltMechanism(LONG revision = store::LATEST_REVISION) const {
    return TiltMechanismStyle(revision) != kRigidTiltStyle;
  }

  store::CKeyID<double> m_LengthGJ;
  store::CKeyID<double> m_LengthGH;
  store::CKeyID<double> m_LengthGI;
  store::CKeyID<double> m_Width;
  store::CKeyID<double> m_Length_jk;
  store::CKeyID<double> m_Length_Gi;
  store::CKeyID<double> m_Length_Gj;
  store::CKeyID<int> m_TiltMechanismStyle;
  store::CKeyID<double> m_TiltAxisAngleAdjustment;
  store::CKeyID<double> m_TiltCalibration;
  store::CKeyID<int> m_NegateRollSensorReadings;
  store::CKeyID<int> m_OffsetRollSensorReadings;

 private:
  static double Read(const store::CKeyID<double>& key, LONG revision) {
    return key.IsBound() ? key.GetValue(revision) : 1e308;
  }

  static const std::pair<std::string, std::string>& NullBucketNames();

  // Key path and name, shared by the copies: a copy, as every computation cycle takes of the
  // current bucket, allocates nothing.
  std::shared_ptr<const std::pair<std::string, std::string>> m_pNames;
};

// The plain value copy of one bucket that the bucket wizard edits. Lengths in metres, 1e308
// when absent; angles in radians.
struct CBucketParameters {
  std::u16string name;
  double LengthGJ = 1e308, LengthGH = 1e308, LengthGI = 1e308, Width = 1e308;
  double Length_jk = 1e308, Length_Gi = 1e308, Length_Gj = 1e308;
  int TiltMechanismStyle = CExcavatorBucket::kRigidTiltStyle;
  double TiltAxisAngleAdjustment = 0, TiltCalibration = 0;
  bool NegateRollSensorReadings = false, OffsetRollSensorReadings = false;

  // Names compare exactly (letter case counts), doubles exactly (two absent values are equal).
  bool operator==(const CBucketParameters&) const = default;

  // The bucket's display name and its latest committed values.
  void ReadFromBucket(const CExcavatorBucket& bucket);
  // Binds the bucket's keys under path "." bucketName and writes all twelve fields into the
  // change set (flags as 0 or 1). The record's own name is not used for the keys.
  CExcavatorBucket WriteToBucket(const std::string& path, const std::string& bucketName,
                                 store::CChangeSet* changeSet) const;
};

// The text of a UTF-8 string as a wide string.
std::u16string Utf8ToWideString(const char* utf8);
