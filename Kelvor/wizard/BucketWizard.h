#pragma once
// CNewBucketWizard: creates a new excavator bucket or modifies a stored one through a chain of
// pages (0 first-bucket warning, 1 name, 2 tilt mechanism, 3 quick hitch recalibration,
// 4 dimensions, 5 to 9 the tilt measurement, 10 finished). Each page's OK runs the page that
// follows it nested inside itself (ContinueFrom): Back (4) from the nested page keeps the page
// open, any other result travels back through every open page to Run. Nothing is stored before
// Finish except the temporary measuring bucket, which is current only while the dimensions page
// and the pages after it run from page 2; Run then writes the bucket (and the current-bucket
// name) as one revision and announces the change.

#include <string>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/wizard/BucketSensorReadings.h"

namespace store {
class CChangeSet;
}

class CNewBucketWizard {
 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;
  static constexpr int kResultBack = 4;
  static constexpr int kPageCount = 11;

  // The configuration changes the wizard announces: the current bucket changed (parameter: the
  // state of the bucket feature 42), and the bucket measuring mode on (1) or off (0).
  static constexpr int kBucketChanged = 33;
  static constexpr int kBucketMeasuring = 34;

  // An empty name starts a new bucket, any other name modifies that stored bucket.
  explicit CNewBucketWizard(const std::u16string& bucketName);
  virtual ~CNewBucketWizard() = default;
  CNewBucketWizard(const CNewBucketWizard&) = delete;
  CNewBucketWizard& operator=(const CNewBucketWizard&) = delete;

  // The result of the page chain: 1 when the bucket was stored (its name is then values.name).
  int Run();

  // Runs one page modally and returns its result (the pages of the set-up menu's dialogs; defined
  // with them, BucketWizardDialogs.cpp).
  virtual int RunPage(int page);
  // What the page's accepted OK leads to: runs the following page (and for pages 2 and 3 the
  // measuring mode around it) and returns its result. Page 10 ends the chain with 1.
  int ContinueFrom(int page);

  // Under this condition the dimensions page leads to the tilt measurement: a tilt mechanism on
  // the bucket, or on the quick hitch when that choice is offered or is being recalibrated.
  bool IsMeasuring() const;

  void ScanExistingBuckets();
  void CopyQuickHitchTilt();
  void ApplyQuickHitchTiltToAllBuckets(store::CChangeSet* changeSet);
  // Makes the measuring bucket current (with the entered lengths, or default lengths when the
  // template is used) and keeps the name it replaces where start-up finds it.
  void MakeMeasureBucketCurrent(std::string* savedName, bool useTemplate);
  // Puts the saved name back as the current bucket and deletes the measuring bucket.
  void RestoreCurrentBucket(const std::string& savedName);
  // The measuring mode message, sent only while IsMeasuring holds.
  void SendBucketMeasuringNotice(bool on);
  // The measuring mode off whatever the condition is now: ends a notice sent while it held.
  void EndBucketMeasuringNotice() { Announce(kBucketMeasuring, 0); }

  CBucketParameters m_values;      // the bucket as being edited
  CBucketParameters m_loaded;      // as loaded; a new bucket has only its (empty) name
  CBucketParameters m_quickHitch;  // a stored bucket with its tilt mechanism on the quick hitch
  std::u16string m_title;          // caption of every page when not empty
  bool m_bOfferQuickHitch = false;
  int m_nBucketCount = 0;
  bool m_bRecalibrateQuickHitch = false;
  double m_dPinsAngle = 1e308;  // bucket pivot angle with the bucket pins level (radians)
  // How the measuring pages pass the time between two looks for a fresh reading.
  CBucketWaitSleep m_waitSleep = SleepOnProgramTick;

 protected:
  virtual void Announce(int change, unsigned int parameter);
};

// The store keys of the current bucket's name and of the name that the measuring bucket
// replaced while the wizard measures.
constexpr const char* kCurrentBucketNameKey = "Machine.Dimensions.Hex.ExcavatorBucketName";
constexpr const char* kMeasuringSavedBucketNameKey = "Machine.Dimensions.Hex.MeasuringSavedBucketName";
constexpr const char* kMeasureBucketName = "MeasureBucket";

std::string GetCurrentBucketName();
void SetCurrentBucketName(const std::string& name, store::CChangeSet* changeSet);
// The names of the stored buckets, in store order.
std::vector<std::string> ListStoredBucketNames();

// Start-up: when the program stopped while the wizard measured (the measuring bucket still
// current), puts the saved bucket back. True when it did.
bool RestoreBucketAfterInterruptedMeasurement();
