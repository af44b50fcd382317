/*
 * Creates or modifies one stored bucket: Run scans the store, goes through the pages by way of
 * RunPage and ContinueFrom, and after an OK writes the result in one change set. m_loaded keeps
 * what was read at the start, m_values collects the new data, and m_quickHitch holds a stored
 * quick hitch bucket whose tilt data others share. During a measurement a temporary bucket can be
 * the current one; the real name is then kept both in the measuring scope and in the store, so it
 * can be put back after an interruption too.
 */
#include "Kelvor/wizard/BucketWizard.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/BucketWizardPages.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/units/Utilities.h"
#include "settings/KeySet.h"

namespace {

constexpr int kStyleQuickHitch = 0;
constexpr int kStyleOnBucket = 1;
constexpr int kStyleMeasuring = 3;
constexpr int kBucketFeature = 42;
constexpr const char* kDefaultBucketName = "DefaultBucket";
constexpr UINT kModifyBucketTitle = 2194;

std::string ToUtf8(const std::u16string& text) { return WideToUtf8String(text.data(), text.size()); }

// Initialises the key just when the lookup fails, so callers need not care whether the name was
// ever stored.
store::CKeyID<std::string> TextKey(const char* name) {
  store::CKeyID<std::string> key;
  if (!key.Find(store::GetAppSettings(), name))
    key.Initialise(store::GetAppSettings(), name, store::MakeTextKeyAttributes(""));
  return key;
}

CExcavatorBucket OpenBucket(const char* path, const std::string& name) {
  return CExcavatorBucket(std::string(path) + "." + name, name);
}

// The marker for a value not given, also returned by a failed tilt reading; the comparison is
// exact.
bool IsAbsent(double value) { return value == 1e308; }

// Pages 2 and 3 run the dimensions page and the measurement pages inside the measuring mode;
// leaving them in any way (Finish, Cancel, Back, a close of every window, an exception) ends
// the mode and, where page 2 made the measuring bucket current, puts the saved bucket back.
class CMeasuringScope {
 public:
  // One absent length among GJ, GI and GH is enough to measure with the template in place of the
  // entered values. The bucket is made current before the notice goes out.
  CMeasuringScope(CNewBucketWizard& wizard, bool makeMeasureBucketCurrent) : m_wizard(wizard) {
    if (makeMeasureBucketCurrent) {
      const CBucketParameters& v = wizard.m_values;
      wizard.MakeMeasureBucketCurrent(&m_savedName,
                                      IsAbsent(v.LengthGJ) || IsAbsent(v.LengthGI) || IsAbsent(v.LengthGH));
      m_bRestore = true;
    }
    m_wizard.SendBucketMeasuringNotice(true);
  }
  ~CMeasuringScope() {
    m_wizard.SendBucketMeasuringNotice(false);
    if (m_bRestore) m_wizard.RestoreCurrentBucket(m_savedName);
  }
  CMeasuringScope(const CMeasuringScope&) = delete;
  CMeasuringScope& operator=(const CMeasuringScope&) = delete;

 private:
  CNewBucketWizard& m_wizard;
  std::string m_savedName;
  bool m_bRestore = false;
};

}  // namespace

std::string GetCurrentBucketName() { return TextKey(kCurrentBucketNameKey).GetValue(); }

void SetCurrentBucketName(const std::string& name, store::CChangeSet* changeSet) {
  TextKey(kCurrentBucketNameKey).SetValue(name, changeSet);
}

std::vector<std::string> ListStoredBucketNames() {
  return store::ListChildKeyNames(store::GetAppSettings(), CExcavatorBucket::kBucketsPath);
}

// m_loaded stays as read so that Run can notice a rename. For a new bucket its name is cleared,
// which keeps Run from deleting an old one, while the values start from the default setup bucket.
CNewBucketWizard::CNewBucketWizard(const std::u16string& bucketName) {
  if (!bucketName.empty()) {
    m_loaded.ReadFromBucket(OpenBucket(CExcavatorBucket::kBucketsPath, ToUtf8(bucketName)));
    m_values = m_loaded;
  } else {
    m_loaded = CBucketParameters();
    m_loaded.name.clear();
    m_values.ReadFromBucket(OpenBucket(CExcavatorBucket::kSetupBucketsPath, kDefaultBucketName));
  }
}

void CNewBucketWizard::Announce(int change, unsigned int parameter) { PublishConfigurationChange(change, parameter); }

// Style 1 always measures. Style 0 does so only when the quick hitch is offered or recalibrated;
// other styles never do.
bool CNewBucketWizard::IsMeasuring() const {
  const int style = m_values.TiltMechanismStyle;
  return style == kStyleOnBucket || (style == kStyleQuickHitch && (m_bOfferQuickHitch || m_bRecalibrateQuickHitch));
}

// With several quick hitch buckets the last one listed stays in m_quickHitch. The count takes in
// all styles.
void CNewBucketWizard::ScanExistingBuckets() {
  const std::vector<std::string> names = ListStoredBucketNames();
  for (const std::string& name : names) {
    const CExcavatorBucket bucket = OpenBucket(CExcavatorBucket::kBucketsPath, name);
    if (bucket.TiltMechanismStyle() == kStyleQuickHitch) m_quickHitch.ReadFromBucket(bucket);
  }
  m_nBucketCount = static_cast<int>(names.size());
}

// Takes over the tilt side only; the name, the width and the GJ, GH and GI lengths stay. With no
// quick hitch name nothing changes, not even the style.
void CNewBucketWizard::CopyQuickHitchTilt() {
  if (m_quickHitch.name.empty()) return;
  m_values.Length_jk = m_quickHitch.Length_jk;
  m_values.Length_Gi = m_quickHitch.Length_Gi;
  m_values.Length_Gj = m_quickHitch.Length_Gj;
  m_values.TiltAxisAngleAdjustment = m_quickHitch.TiltAxisAngleAdjustment;
  m_values.TiltCalibration = m_quickHitch.TiltCalibration;
  m_values.NegateRollSensorReadings = m_quickHitch.NegateRollSensorReadings;
  m_values.OffsetRollSensorReadings = m_quickHitch.OffsetRollSensorReadings;
  m_values.TiltMechanismStyle = kStyleQuickHitch;
}

// Writes to the stored buckets whatever their style, and leaves that style alone. The caller's
// change set carries the writes, so they are committed together with the bucket being saved.
void CNewBucketWizard::ApplyQuickHitchTiltToAllBuckets(store::CChangeSet* changeSet) {
  if (m_quickHitch.name.empty()) return;
  for (const std::string& name : ListStoredBucketNames()) {
    const CExcavatorBucket bucket = OpenBucket(CExcavatorBucket::kBucketsPath, name);
    bucket.m_Length_Gi.SetValue(m_values.Length_Gi, changeSet);
    bucket.m_Length_Gj.SetValue(m_values.Length_Gj, changeSet);
    bucket.m_Length_jk.SetValue(m_values.Length_jk, changeSet);
    bucket.m_NegateRollSensorReadings.SetValue(m_values.NegateRollSensorReadings ? 1 : 0, changeSet);
    bucket.m_OffsetRollSensorReadings.SetValue(m_values.OffsetRollSensorReadings ? 1 : 0, changeSet);
    bucket.m_TiltAxisAngleAdjustment.SetValue(m_values.TiltAxisAngleAdjustment, changeSet);
    bucket.m_TiltCalibration.SetValue(m_values.TiltCalibration, changeSet);
  }
}

void CNewBucketWizard::MakeMeasureBucketCurrent(std::string* savedName, bool useTemplate) {
  store::CChangeSet changes;
  *savedName = GetCurrentBucketName();
  const CExcavatorBucket measuring =
      useTemplate ? OpenBucket(CExcavatorBucket::kSetupBucketsPath, kMeasureBucketName)
                  : m_values.WriteToBucket(CExcavatorBucket::kSetupBucketsPath, kMeasureBucketName, &changes);
  // A length still absent (in the values written, or in the template) gets a default.
  const std::pair<const store::CKeyID<double>*, double> lengths[] = {
      {&measuring.m_LengthGJ, 1.433}, {&measuring.m_LengthGH, 0.401}, {&measuring.m_LengthGI, 0.4},
      {&measuring.m_Width, 1.0},      {&measuring.m_Length_jk, 1.0},  {&measuring.m_Length_Gi, 1.0},
      {&measuring.m_Length_Gj, 1.0}};
  for (const auto& [key, fallback] : lengths) {
    // Values just written are still uncommitted, so they are read at the temporary revision. With
    // GH at 1e308 in the template 0.401 is set, while a length that is there stays. When the
    // entered values are used, GJ, GH and GI are known to be present and only the other four can
    // need a default.
    if (IsAbsent(key->GetValue(useTemplate ? store::LATEST_REVISION : changes.GetTemporaryRevision())))
      key->SetValue(fallback, &changes);
  }
  // These overwrite what the values or the template held, so no earlier tilt correction stays in
  // the measuring bucket.
  measuring.m_TiltMechanismStyle.SetValue(kStyleMeasuring, &changes);
  measuring.m_TiltAxisAngleAdjustment.SetValue(0, &changes);
  measuring.m_NegateRollSensorReadings.SetValue(0, &changes);
  measuring.m_OffsetRollSensorReadings.SetValue(0, &changes);
  measuring.m_TiltCalibration.SetValue(0, &changes);
  SetCurrentBucketName(kMeasureBucketName, &changes);
  // Kept in the same revision: a power cut while the measuring bucket is current leaves start-up
  // the name to put back.
  TextKey(kMeasuringSavedBucketNameKey).SetValue(*savedName, &changes);
  changes.Commit();
  // Announced after the commit, so a listener that reads the store finds the new current bucket.
  Announce(kBucketChanged, static_cast<unsigned int>(GetMachineFeatureState(kBucketFeature)));
}

// The order matters: the change set with the name ends before the announcement, and the measuring
// bucket's keys are deleted last, when it is no longer to be the current one.
void CNewBucketWizard::RestoreCurrentBucket(const std::string& savedName) {
  {
    store::CChangeSet changes;
    SetCurrentBucketName(savedName, &changes);
    TextKey(kMeasuringSavedBucketNameKey).SetValue("", &changes);
  }
  Announce(kBucketChanged, static_cast<unsigned int>(GetMachineFeatureState(kBucketFeature)));
  store::CChangeSet deletion;
  OpenBucket(CExcavatorBucket::kSetupBucketsPath, kMeasureBucketName).DeleteKeys(&deletion);
}

void CNewBucketWizard::SendBucketMeasuringNotice(bool on) {
  if (IsMeasuring()) Announce(kBucketMeasuring, on ? 1 : 0);
}

// The argument is the page just finished. The next page runs inside this call, so a measuring
// scope built here lasts until RunPage returns.
int CNewBucketWizard::ContinueFrom(int page) {
  switch (page) {
    case 0: return RunPage(1);
    case 1:
      // The tilt data of a known quick hitch can be shared, so style 0 is fixed and page 2 is
      // passed over.
      if (!m_bOfferQuickHitch && !m_quickHitch.name.empty()) {
        m_values.TiltMechanismStyle = kStyleQuickHitch;
        return RunPage(3);
      }
      return RunPage(2);
    case 2: {
      if (!IsMeasuring()) return RunPage(4);
      // The object needs a name: a temporary would end the measuring mode before the page starts.
      const CMeasuringScope measuring(*this, true);
      return RunPage(4);
    }
    case 3: {
      if (!m_bRecalibrateQuickHitch) CopyQuickHitchTilt();
      const CMeasuringScope measuring(*this, false);
      return RunPage(4);
    }
    case 4: return RunPage(IsMeasuring() ? 5 : 10);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return RunPage(page + 1);
    // Corrects m_values before OK is returned, so Run writes the corrected values.
    case 10: ApplyFinishCorrections(&m_values, m_quickHitch); return kResultOk;
    default: return kResultOk;
  }
}

int CNewBucketWizard::Run() {
  // The pages ask the operator to move the bucket by hand: the automatics are off while they run.
  GetConfigMenuServices().PutControlsToManual();
  ScanExistingBuckets();
  if (m_values.name == u"DefaultBucket") {
    CopyQuickHitchTilt();
  } else {
    // The modify title with the bucket's name.
    const std::string title = LoadResourceStringOrEmpty(kModifyBucketTitle);
    m_title = Utf8ToWideString(FormatString1(title, ToUtf8(m_values.name)).c_str());
  }
  // Read before the pages, which may make the measuring bucket current. With A alone in the store
  // and current, modifying A offers the quick hitch; with two buckets stored it is not offered.
  const std::string currentName = GetCurrentBucketName();
  m_bOfferQuickHitch = m_nBucketCount == 0 || (m_nBucketCount == 1 && currentName == ToUtf8(m_values.name));

  const int result = RunPage(m_nBucketCount == 0 ? 0 : 1);
  if (result != kResultOk) return result;

  store::CChangeSet changes;
  const std::string name = ToUtf8(m_values.name);
  // A rename from B to ZED deletes B in the same change set that writes ZED. A new bucket has no
  // loaded name and deletes nothing.
  if (!m_loaded.name.empty() && m_loaded.name != m_values.name)
    OpenBucket(CExcavatorBucket::kBucketsPath, ToUtf8(m_loaded.name)).DeleteKeys(&changes);
  const int style = m_values.TiltMechanismStyle;
  if ((style == kStyleQuickHitch && m_quickHitch.name.empty()) || style == kStyleOnBucket || m_bRecalibrateQuickHitch) {
    // A first quick hitch, a tilt on the bucket and a recalibration take these lengths from the
    // bucket's own GI and GJ; a bucket sharing a quick hitch keeps the copied ones. They are set
    // before the call that passes them on to the stored buckets.
    m_values.Length_Gi = m_values.LengthGI;
    m_values.Length_Gj = m_values.LengthGJ;
    if (m_bRecalibrateQuickHitch) ApplyQuickHitchTiltToAllBuckets(&changes);
  }
  m_values.WriteToBucket(CExcavatorBucket::kBucketsPath, name, &changes);
  // The name now current (the measuring bucket is gone again by now).
  if (m_nBucketCount == 0 || GetCurrentBucketName() == ToUtf8(m_loaded.name)) SetCurrentBucketName(name, &changes);
  changes.Commit();
  Announce(kBucketChanged, static_cast<unsigned int>(GetMachineFeatureState(kBucketFeature)));
  return result;
}

// Changes nothing unless the measuring bucket is still current. If A was current when the
// measurement was cut off, the saved name still says A and is read before it is cleared. Unlike
// RestoreCurrentBucket, this makes no announcement.
bool RestoreBucketAfterInterruptedMeasurement() {
  if (GetCurrentBucketName() != kMeasureBucketName) return false;
  {
    store::CChangeSet changes;
    SetCurrentBucketName(TextKey(kMeasuringSavedBucketNameKey).GetValue(), &changes);
    TextKey(kMeasuringSavedBucketNameKey).SetValue("", &changes);
  }
  store::CChangeSet deletion;
  OpenBucket(CExcavatorBucket::kSetupBucketsPath, kMeasureBucketName).DeleteKeys(&deletion);
  return true;
}
