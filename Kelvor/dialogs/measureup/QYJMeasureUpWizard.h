#pragma once
// The excavator's measure-up with the tracking total station: the machine target stands on the
// bipod over the bucket's middle tooth and then over the boom pin, goes back on its mast, and the
// upper body swings round several times so that the target's circle gives the centre of rotation.
// The pages average static points and fit the swung circle; the wizard feeds them the
// instrument's readings while their progress dialog runs and stores the raw target positions and
// the body's pitch and roll for the side of the mast in use. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "Kelvor/dialogs/measureup/MeasureUpWizard.h"
#include "SharedLib/numeric/CircleFit3D.h"
#include "SharedLib/stats/AveragingBuffers.h"

namespace measureup {

// Plays a beeper pattern; the program installs its beeper at start-up (none: silent).
void SetMeasureUpBeep(std::function<void(int pattern)> beep);
void PlayMeasureUpBeep(int pattern);

// "ZWJ measurements require that the system is connected to an instrument and tracking the
// machine target."
extern const char* const kQYJNotTrackingText;

// A page of the total-station wizard: every reading with status 0 is a live one.
class CQYJMeasureUpEntry : public C3DMeasureUpEntry {
 public:
  static constexpr const char* kCaption = "ZWJ Measurements";
  CQYJMeasureUpEntry(std::string heading, std::string text, unsigned flags);

  bool IsQYJObservationUsable(const CQYJSensorData& reading) const override;
  // One reading (null: none) for the measurement: the percent done, the failure text on 3 (the
  // caller's stays when the entry sets none), the progress status line and the action text.
  virtual int ProcessQYJReading(const CQYJSensorData* reading, int* percent, std::string* failureText,
                                std::string* statusLine, std::string* actionText) {
    (void)reading, (void)percent, (void)failureText, (void)statusLine, (void)actionText;
    return eNotTaken;
  }
  int ProcessQYJObservation(const CQYJSensorData& reading, int* percent, std::string* failureText,
                            std::string* actionText) override;
};

// An information page; OK goes on while the instrument is silent.
class CQYJNoMeasurement : public C3DMeasureUpEntry {
 public:
  CQYJNoMeasurement(std::string heading, std::string text);
  std::string GetMeasuringText() const override { return {}; }
};

// A static point averaged from the instrument's readings, optionally on the bipod pole.
class CSingleQYJMeasureUpEntry : public CQYJMeasureUpEntry {
 public:
  // The UI event the position calculator takes for the target on its bipod: 1 on, 0 off.
  static constexpr int kBipodEvent = 136;

  CSingleQYJMeasureUpEntry(std::string heading, std::string text, bool asksPoleHeight, bool announcesBipod);

  double GetHeightReduction() const override;
  void OnEnter() override;
  void OnLeave() override;
  void Reset() override;
  std::string GetMeasuringText() const override;
  int ProcessQYJReading(const CQYJSensorData* reading, int* percent, std::string* failureText, std::string* statusLine,
                        std::string* actionText) override;

  int GetMinimumReadings() const { return m_nMinimumReadings; }
  int GetExpectedSeconds() const { return m_nExpectedSeconds; }

 private:
  int m_nMinimumReadings;
  double m_dMaximumVariance;  // m^2
  double m_dMaximumMovement;  // m
  int m_nExpectedSeconds;
  bool m_bAnnouncesBipod;
  bool m_bBipodAnnounced = false;
  CAveraging3DCoordBuffer m_buffer;
};

// The centre of rotation: the circle the target describes while the body swings, after the
// required number of swings of at least the required arc.
class CCORQYJMeasureUpEntry : public CQYJMeasureUpEntry {
 public:
  static constexpr int kSwingBeepPattern = 22;

  CCORQYJMeasureUpEntry(std::string heading, const std::string& textFormat);

  void Reset() override;
  std::string GetMeasuringText() const override;
  int ProcessQYJReading(const CQYJSensorData* reading, int* percent, std::string* failureText, std::string* statusLine,
                        std::string* actionText) override;

  int GetRequiredSwings() const { return m_nRequiredSwings; }
  int GetSwingsCompleted() const { return m_swings.GetSwings(); }
  double GetRequiredArc() const { return m_dRequiredArc; }
  size_t GetPointCount() const { return m_points.size(); }
  bool GetDirection() const { return m_swings.GetDirection(); }

 private:
  std::string RotationLine() const;

  double m_dRMSTolerance;
  double m_dAddThreshold;  // m
  double m_dMinimumArc;    // radians
  double m_dRequiredArc;   // radians
  int m_nRequiredSwings;
  int m_nPointsBeforeFitting;
  CSwingCounter m_swings;
  int m_nLastPercent = 0;
  C3DCoord m_last = GetInvalidCoord();
  CORPointBuffer m_points;
  CircleFit3DScratch m_scratch;
};

// The measured body points and the body's pitch and roll of one side (Left or Right).
struct CBodyMeasureUp {
  C3DCoord m_mast, m_boomPin, m_bucketTooth, m_centreOfRotation, m_mastOffset;
  double m_dPitch = 1e308, m_dRoll = 1e308;
};

class CSingle3DHexQYJMeasureUpWizard : public C3DMeasureUpWizard {
 public:
  static constexpr int kQYJKey = 5;  // F6: the instrument dialog

  explicit CSingle3DHexQYJMeasureUpWizard(CWnd* parent);
  ~CSingle3DHexQYJMeasureUpWizard() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;

  using CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CQYJSensorData> reading) override;
  // The reading path itself, for a reading the caller holds.
  void ProcessReading(const CQYJSensorData* reading);

  int GetLatestState() const { return m_nLatestState; }
  const C3DMeasureUpEntry* GetBucketTooth() const { return m_pBucketTooth; }
  const C3DMeasureUpEntry* GetBoomPin() const { return m_pBoomPin; }
  const C3DMeasureUpEntry* GetNormalPosition() const { return m_pNormalPosition; }
  const C3DMeasureUpEntry* GetCentreOfRotation() const { return m_pCentreOfRotation; }

 protected:
  void SetUpSoftkeys() override;
  bool CheckFirstPage() override;
  bool AreResultsStorable() const override;
  void StoreResults(store::CChangeSet* changes) override;
  void OnTimerTick() override {}
  int RunMeasurement() override;

 private:
  static bool HasInstrumentKey();
  CBodyMeasureUp GetBodyMeasureUp() const;
  void Subscribe();
  void Unsubscribe();

  bool m_bSubscribed = false;
  int m_nLatestState = 0;
  bool m_bProgressFinished = false;
  int m_nLastResult = 0;
  DWORD m_dwLastReading = 0;
  DWORD m_dwMeasurementStart = 0;
  CSingleQYJMeasureUpEntry* m_pBucketTooth = nullptr;
  CSingleQYJMeasureUpEntry* m_pBoomPin = nullptr;
  CSingleQYJMeasureUpEntry* m_pNormalPosition = nullptr;
  CCORQYJMeasureUpEntry* m_pCentreOfRotation = nullptr;
};

// Whether every point and both angles are finite values.
bool IsBodyMeasureUpStorable(const CBodyMeasureUp& values);
// Writes one side's measure-up (left when `left`), clearing its default flag; a side that still
// holds the default measure-up loses it, its points null and its angles `otherAngles`.
void WriteBodyMeasureUp(bool left, const CBodyMeasureUp& values, double otherAngles);

}  // namespace measureup
