#pragma once
// The excavator's centre-of-rotation solvers: the generic solver (SharedLib/numeric/CORSolver.h)
// with its thresholds from the Machine.Hex.CircleFit settings, progress published for the run
// screen's bar, the last buffer that reached Guidance saved in the settings, a state log line,
// the snapshot report and the status fields of the circle-fit broadcast.
//
// CGPSHexCORSolver takes the positions of one GNSS antenna and resets while most of its recent
// epochs were bad; CQYJHexCORSolver takes total-station readings, restarts whenever the
// instrument is set up on a new station and turns the reflector's offset into the swing plane
// once the fit is good enough to guide with.
//
// The owning calculator runs them on the I/O manager thread; they take no lock.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/position/StatisticalFilter.h"
#include "SharedLib/numeric/CORSolver.h"
#include "settings/PositionBuffer.h"

class CFileCE;
class CJ1939Message;
class CQYJSensorData;

class CHexCORSolver : public CCORSolver {
 public:
  // The settings key that holds the last buffer that reached Guidance: 24 bytes a point (x, y, z
  // as little-endian doubles), oldest first, no header. The key holds text, so the bytes are
  // kept in the registry's "hex:" blob form: raw bytes would not survive the key's text forms
  // (the registry copy, the settings export).
  static constexpr const char* kBufferKey = "Machine.Hex.CircleFit.LastCORPositionBuffer";
  static constexpr size_t kBytesPerPoint = kPositionBufferBytesPerPoint;

  CHexCORSolver();
  ~CHexCORSolver() override;

  using CCORSolver::AddPosition;
  // Reads the settings again, then clears the buffer and the fit and publishes progress 0.
  void Reset() override;
  void ReportProgress(double fraction) override;
  // Entering Guidance saves the buffer; every change is logged.
  void SetState(int state) override;
  // One sensor position with its quality; here the flag is not used.
  virtual void AddPosition(const C3DCoord& position, bool bad);
  // One total-station reading; only the total-station solver uses them.
  virtual void AddTrackingReading(const CQYJSensorData& reading, bool bad);
  virtual void LoadSettings();

  void SavePositionBuffer() const;
  // "HEX CircleFit - State = ..." when the solver's trace category ("HexCircleFit") is enabled.
  void LogState() const;
  // The snapshot report, its lines ended by CR LF.
  std::string BuildReport() const;
  void WriteReport(CFileCE& file) const;
  // The status fields of the circle-fit broadcast: 51 bytes with a centre of rotation.
  void AppendStatus(CJ1939Message& message) const;

  double GetSolutionRadiusTolerance() const { return m_dRadiusAccuracyLimit; }
  double GetConvergeRadiusTolerance() const { return m_dRadiusTolerance; }
  double GetGuidanceRadiusTolerance() const { return m_dFilteredErrorLimit; }
  double GetSolutionMinRotation() const { return m_dRequiredCoverage; }
  int GetMaximumPointCount() const { return m_nMaximumPoints; }
};

class CGPSHexCORSolver : public CHexCORSolver {
 public:
  CGPSHexCORSolver();
  ~CGPSHexCORSolver() override;

  using CHexCORSolver::AddPosition;
  // Outside Guidance, a majority of bad epochs in the quality window resets a started swing;
  // a bad position is never added.
  void AddPosition(const C3DCoord& position, bool bad) override;
  void LoadSettings() override;

  const CMedianFilter<bool>& GetQualityGate() const { return m_qualityGate; }

 private:
  CMedianFilter<bool> m_qualityGate;
};

class CQYJHexCORSolver : public CHexCORSolver {
 public:
  // The reflector's offset from the target's centre, turned into the swing plane at Guidance.
  static constexpr double kReflectorOffset = 0.0415;

  CQYJHexCORSolver();
  ~CQYJHexCORSolver() override;

  void SetState(int state) override;
  void AddTrackingReading(const CQYJSensorData& reading, bool bad) override;
  void LoadSettings() override;

  const C3DCoord& GetStation() const { return m_station; }

 private:
  void CorrectReflectorOffset();

  C3DCoord m_station{0, 0, 0};  // the instrument station of the readings being fitted
};
