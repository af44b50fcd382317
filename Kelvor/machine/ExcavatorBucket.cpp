/*
 * Binds the twelve settings keys of an excavator bucket and moves their values between the store
 * and plain structs. One table supplies each key's suffix and attributes, and InitialiseKeys pairs
 * its rows with the member handles by position. Reads go through the bucket's getters, which
 * replace unbound keys by fixed values, while WriteToBucket sets the handles directly. A bucket
 * without names stands for the null bucket and shares one static pair of names.
 */
#include "Kelvor/machine/ExcavatorBucket.h"

#include <cstring>
#include <iterator>
#include <numbers>

#include "SharedLib/text/Utf8Conversion.h"
#include "settings/KeySet.h"

namespace {

// A finite number rather than NaN, so two absent values compare equal.
constexpr double kNone = 1e308;
constexpr double kPi = std::numbers::pi;

// One bucket key: suffix, default, limits and warning range as the set registers them; none
// (1e308) where it has no default or no limit.
struct CBucketKeyRow {
  // Begins with its own dot, because it is appended to the bucket path as it stands.
  const char* m_pszSuffix;
  double m_dDefault, m_dMin, m_dMax, m_dMinWarning, m_dMaxWarning;
};

// In the order of the key handles.
constexpr CBucketKeyRow kBucketKeys[] = {
    {".LengthGJ", kNone, 0.001, 100, 0.3, 6},
    {".LengthGH", kNone, 0.001, 100, 0, 2},
    {".LengthGI", kNone, -100, 100, -2, 2},
    {".Width", kNone, 0.001, 100, 0.1, 5},
    {".Length_jk", kNone, 0.001, 100, kNone, kNone},
    {".Length_Gi", kNone, -100, 100, kNone, kNone},
    {".Length_Gj", kNone, 0.001, 100, kNone, kNone},
    {".TiltMechanismStyle", 2, 0, 3, kNone, kNone},
    {".TiltAxisAngleAdjustment", 0, -kPi, kPi, kNone, kNone},
    {".TiltCalibration", 0, -kPi, kPi, kNone, kNone},
    {".NegateRollSensorReadings", 0, kNone, kNone, kNone, kNone},
    {".OffsetRollSensorReadings", 0, kNone, kNone, kNone, kNone},
};

store::CKeyAttributes AttributesOf(const CBucketKeyRow& row) {
  return store::MakeKeyAttributes(row.m_dDefault, row.m_dMin, row.m_dMax, row.m_dMinWarning, row.m_dMaxWarning);
}

}  // namespace

// The names must be set before the keys are bound, since InitialiseKeys builds each key name from
// GetPath, which would otherwise return the null bucket's folder. The call is virtual, but inside
// this constructor it runs this class's version even for a derived object.
CExcavatorBucket::CExcavatorBucket(std::string keyPath, std::string name)
    : m_pNames(std::make_shared<const std::pair<std::string, std::string>>(std::move(keyPath), std::move(name))) {
  InitialiseKeys(store::GetAppSettings());
}

// Both the copy constructor and the assignment rely on this list. A handle added to the class but
// not here would stay unbound in a copy and lose its value without any error.
void CExcavatorBucket::CopyFrom(const CExcavatorBucket& other) {
  if (&other != this) {
    m_pNames = other.m_pNames;
  }
  m_LengthGJ = other.m_LengthGJ;
  m_LengthGH = other.m_LengthGH;
  m_LengthGI = other.m_LengthGI;
  m_Width = other.m_Width;
  m_Length_jk = other.m_Length_jk;
  m_Length_Gi = other.m_Length_Gi;
  m_Length_Gj = other.m_Length_Gj;
  m_TiltMechanismStyle = other.m_TiltMechanismStyle;
  m_TiltAxisAngleAdjustment = other.m_TiltAxisAngleAdjustment;
  m_TiltCalibration = other.m_TiltCalibration;
  m_NegateRollSensorReadings = other.m_NegateRollSensorReadings;
  m_OffsetRollSensorReadings = other.m_OffsetRollSensorReadings;
}

void CExcavatorBucket::InitialiseKeys(store::CAppSettings& store) {
  // This array and the next are indexed by table row, and each row needs a handle in exactly one
  // of them. Row 7, the tilt style, is null here and filled there; rows 10 and 11 lie past the end
  // of this array. A new table row must be matched at the same position.
  store::CKeyID<double>* doubles[] = {&m_LengthGJ,       &m_LengthGH,  &m_LengthGI,
                                      &m_Width,          &m_Length_jk, &m_Length_Gi,
                                      &m_Length_Gj,      nullptr,      &m_TiltAxisAngleAdjustment,
                                      &m_TiltCalibration};
  store::CKeyID<int>* integers[] = {nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    &m_TiltMechanismStyle,
                                    nullptr,
                                    nullptr,
                                    &m_NegateRollSensorReadings,
                                    &m_OffsetRollSensorReadings};
  for (size_t i = 0; i < std::size(kBucketKeys); ++i) {
    const std::string name = GetPath() + kBucketKeys[i].m_pszSuffix;
    const store::CKeyAttributes attributes = AttributesOf(kBucketKeys[i]);
    // The size test has to come first, as it keeps rows 10 and 11 from reading beyond the ten
    // entries of doubles.
    if (i < std::size(doubles) && doubles[i]) {
      doubles[i]->Initialise(store, name, attributes);
    } else {
      integers[i]->Initialise(store, name, attributes);
    }
  }
}

// The fallback of 2 makes HasTiltMechanism false for an unbound bucket.
int CExcavatorBucket::TiltMechanismStyle(LONG revision) const {
  return m_TiltMechanismStyle.IsBound() ? m_TiltMechanismStyle.GetValue(revision) : kRigidTiltStyle;
}

// Hands the same revision to each getter, so a caller that names one gets all twelve values as of
// that revision. Unbound keys arrive as 1e308, style 2 or false.
CExcavatorBucketValues CExcavatorBucket::GetValues(LONG revision) const {
  CExcavatorBucketValues v;
  v.LengthGJ = LengthGJ(revision);
  v.LengthGH = LengthGH(revision);
  v.LengthGI = LengthGI(revision);
  v.Width = Width(revision);
  v.Length_jk = Length_jk(revision);
  v.Length_Gi = Length_Gi(revision);
  v.Length_Gj = Length_Gj(revision);
  v.TiltMechanismStyle = TiltMechanismStyle(revision);
  v.TiltAxisAngleAdjustment = TiltAxisAngleAdjustment(revision);
  v.TiltCalibration = TiltCalibration(revision);
  v.NegateRollSensorReadings = NegateRollSensorReadings(revision);
  v.OffsetRollSensorReadings = OffsetRollSensorReadings(revision);
  return v;
}

// The pair is created on first use and lives until the program ends, so the references handed out
// by GetPath and GetName stay valid.
const std::pair<std::string, std::string>& CExcavatorBucket::NullBucketNames() {
  static const std::pair<std::string, std::string> names{kSetupBucketsPath, "NullBucket"};
  return names;
}

std::u16string CExcavatorBucket::GetDisplayName() const { return Utf8ToWideString(GetName().c_str()); }

// The test is on m_pNames because GetPath is not empty for the null bucket: it returns
// "Temp.Hex.Buckets".
void CExcavatorBucket::DeleteKeys(store::CChangeSet* changeSet) const {
  // The null bucket binds no keys; its path is the folder of every set-up bucket.
  if (!m_pNames || GetPath().empty()) return;
  store::DeleteKeys(store::GetAppSettings(), GetPath(), changeSet);
}

// Replaces every field, the name included, so nothing of an earlier bucket remains in the record.
void CBucketParameters::ReadFromBucket(const CExcavatorBucket& bucket) {
  name = bucket.GetDisplayName();
  const CExcavatorBucketValues v = bucket.GetValues();
  LengthGJ = v.LengthGJ;
  LengthGH = v.LengthGH;
  LengthGI = v.LengthGI;
  Width = v.Width;
  Length_jk = v.Length_jk;
  Length_Gi = v.Length_Gi;
  Length_Gj = v.Length_Gj;
  TiltMechanismStyle = v.TiltMechanismStyle;
  TiltAxisAngleAdjustment = v.TiltAxisAngleAdjustment;
  TiltCalibration = v.TiltCalibration;
  NegateRollSensorReadings = v.NegateRollSensorReadings;
  OffsetRollSensorReadings = v.OffsetRollSensorReadings;
}

CExcavatorBucket CBucketParameters::WriteToBucket(const std::string& path, const std::string& bucketName,
                                                  store::CChangeSet* changeSet) const {
  // The constructor is not given the change set, so the keys are bound at once and just the values
  // below wait for the commit. Until then the returned bucket reads what the store held before.
  CExcavatorBucket bucket(path + "." + bucketName, bucketName);
  bucket.m_LengthGJ.SetValue(LengthGJ, changeSet);
  bucket.m_LengthGH.SetValue(LengthGH, changeSet);
  bucket.m_LengthGI.SetValue(LengthGI, changeSet);
  bucket.m_Width.SetValue(Width, changeSet);
  bucket.m_Length_jk.SetValue(Length_jk, changeSet);
  bucket.m_Length_Gi.SetValue(Length_Gi, changeSet);
  bucket.m_Length_Gj.SetValue(Length_Gj, changeSet);
  bucket.m_TiltMechanismStyle.SetValue(TiltMechanismStyle, changeSet);
  bucket.m_TiltAxisAngleAdjustment.SetValue(TiltAxisAngleAdjustment, changeSet);
  bucket.m_TiltCalibration.SetValue(TiltCalibration, changeSet);
  // The flag keys hold integers, and the getters take any value other than 0 as true.
  bucket.m_NegateRollSensorReadings.SetValue(NegateRollSensorReadings ? 1 : 0, changeSet);
  bucket.m_OffsetRollSensorReadings.SetValue(OffsetRollSensorReadings ? 1 : 0, changeSet);
  return bucket;
}

// Null gives an empty string, and the text ends at the first zero byte.
std::u16string Utf8ToWideString(const char* utf8) {
  std::u16string wide;
  if (utf8) InsertUtf8AsWide(&wide, 0, utf8, std::strlen(utf8));
  return wide;
}
