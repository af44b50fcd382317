#pragma once
// The excavator's measure-up with its own GNSS receivers: a receiver (or its antenna) on the
// bipod over the bucket's middle tooth and over the boom pin, back on its mast, and then either
// full swings of the upper body (one receiver: the centre of rotation) or half a turn (two
// receivers: the baseline turned by 180 degrees). Each measurement switches the receivers to
// static or kinematic mode with request 1, feeds the antenna positions to the page's entry while
// its progress dialog runs, and puts the receivers back to kinematic when it ends. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/measureup/MeasureUpWizard.h"
#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/numeric/CircleFit3D.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

class CGPSInfo;

namespace measureup {

// Position types of the antenna readings.
enum EGNSSPositionType : int { eNoPosition = 0, eRTKFixed = 6, eOutOfGeoid = 9 };

// A GNSS page: its receivers' mode and function-instance bits while it measures, and its
// duration in minutes.
class CGPSMeasureUpEntry : public C3DMeasureUpEntry {
 public:
  static constexpr const char* kCaption = "GPS Measurements";
  CGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, bool dual, unsigned bits, int mode,
                     unsigned minutes);

  double GetHeightReduction() const override;
  void GetRequirements(CGNSSRequirements* requirements) const override;
  std::string GetMeasuringText() const override;
  // Dual: both antennas; others: the first. A reading out of geoid range is not usable.
  bool IsGNSSObservationUsable(const CAntennaPositionDetails& reading) const override;
  bool IsDual() const { return m_bDual; }
  unsigned GetMinutes() const { return m_uMinutes; }

 protected:
  // The clock's percent of the page's duration: 2 below 100, else 1 with the measured point logged.
  int ReportTime(int* percent);

 private:
  bool m_bDual;
  unsigned m_uBits;
  int m_nMode;
  unsigned m_uMinutes;
};

class CGPSNoMeasurement : public C3DMeasureUpEntry {
 public:
  CGPSNoMeasurement(std::string heading, std::string text);
};

// One receiver standing still: RTK fixed within the precision limit, in static mode.
class CSingleGPSMeasureUpEntry : public CGPSMeasureUpEntry {
 public:
  CSingleGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, unsigned bits, unsigned minutes);
  int ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent, std::string* failureText,
                             std::string* actionText) override;

 private:
  double m_dPrecisionLimit;
};

// Two receivers standing still: the baseline from the first antenna to the second.
class CDualGPSMeasureUpEntry : public CGPSMeasureUpEntry {
 public:
  CDualGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, unsigned bits, unsigned minutes);
  int ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent, std::string* failureText,
                             std::string* actionText) override;
};

// The centre of rotation from full swings of the body, in kinematic mode.
class CCORGPSMeasureUpEntry : public CGPSMeasureUpEntry {
 public:
  CCORGPSMeasureUpEntry(std::string heading, const std::string& textFormat, unsigned bits);
  void Reset() override;
  std::string GetMeasuringText() const override;
  int ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent, std::string* failureText,
                             std::string* actionText) override;
  int GetHalfTurnsRequired() const { return m_nHalfTurnsRequired; }
  int GetHalfTurns() const { return m_halfTurns.GetSwings(); }
  bool GetDirection() const { return m_halfTurns.GetDirection(); }

 private:
  double m_dPrecisionLimit;
  int m_nHalfTurnsRequired;
  double m_dMinimumArc;
  int m_nPointsBeforeFitting;
  double m_dRMSTolerance;
  double m_dAddThreshold;
  CSwingCounter m_halfTurns;
  int m_nPercent = 0;
  C3DCoord m_last = GetInvalidCoord();
  CORPointBuffer m_points;
  CircleFit3DScratch m_scratch;
};

class CGPSMeasureUpDialog : public C3DMeasureUpWizard {
 public:
  static constexpr DWORD kNoPositionMs = 60000;
  static constexpr DWORD kInfoAgeMs = 5000;
  static constexpr DWORD kGeometryWaitMs = 30000;
  static constexpr const char* kWaiting = "Waiting for high accuracy GPS position.";
  static constexpr const char* kNoPositions = "No GPS positions available. Check the receiver connections.";

  explicit CGPSMeasureUpDialog(CWnd* parent, bool dual);
  ~CGPSMeasureUpDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;

  using CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CAntennaPositionDetails> reading) override;
  // The sensor diagnostics reach the wizard at most once a second while it is shown; the body
  // angles are read from the newest one kept (the first page), and the subscription is what
  // keeps the sensors' diagnostics coming.
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>) override {}
  // The reading path itself, for a reading the caller holds.
  void ProcessReading(const CAntennaPositionDetails& reading);
  void SendModeRequest(int mode, unsigned bits, bool changeMaster);
  void RefreshProgressText();

  int GetModeCountdown() const { return m_nModeCountdown; }

 protected:
  void OnTimerTick() override;
  int RunMeasurement() override;
  int GetRotationTolerance() const override;
  void UpdateRotationDisplay(const CAntennaPositionDetails& reading);
  void AddBadReading();

  C3DMeasureUpEntry* m_pBucketTooth = nullptr;
  C3DMeasureUpEntry* m_pBoomPin = nullptr;
  C3DMeasureUpEntry* m_pNormalPosition = nullptr;
  C3DMeasureUpEntry* m_pFourth = nullptr;  // centre of rotation, or rotated 180 degrees

 private:
  const bool m_bDual;
  bool m_bSubscribed = false;
  CSubscribeAtRate<CCANSensorDiagnostics, 1000> m_diagnostics{GetCurrentTickCount};
  DWORD m_dwLastUsable = 0;
  DWORD m_dwLastModeRequest = 0;
  bool m_bNoPosition = false;
  bool m_bOutOfGeoid = false;
  bool m_bEnded = false;
  int m_nModeCountdown = 10;
  int m_nBadReadings = 0;
  int m_nPreviousResult = 0;
};

class CSingle3DHexGPSMeasureUpDialog : public CGPSMeasureUpDialog {
 public:
  explicit CSingle3DHexGPSMeasureUpDialog(CWnd* parent);

 protected:
  bool CheckFirstPage() override;
  bool AreResultsStorable() const override;
  void StoreResults(store::CChangeSet* changes) override;
};

class CDual3DHexGPSMeasureUpDialog : public CGPSMeasureUpDialog {
 public:
  explicit CDual3DHexGPSMeasureUpDialog(CWnd* parent);

 protected:
  bool CheckFirstPage() override;
  bool AreResultsStorable() const override;
  void StoreResults(store::CChangeSet* changes) override;
};

// The roll of the body from the baseline before (normal) and after half a turn (rotated).
double RollFromHalfTurn(const C3DCoord& normal, const C3DCoord& rotated);

}  // namespace measureup
