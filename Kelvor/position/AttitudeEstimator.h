#pragma once
// The attitude estimators of a one-sensor blade machine: a buffer of past sensor positions spaced
// at least an interval apart, whose oldest-to-newest direction gives the travel direction and the
// slope of the track. CMachineAttitudeEstimator holds the buffer rules both estimators share;
// CPitchEstimator gives the slope of the track. They run on the calculator's thread, unlocked.

#include <boost/circular_buffer.hpp>
#include <cstdint>
#include <functional>
#include <vector>

#include "SharedLib/numeric/Coord.h"

// Interval lengths in metres; slopes and rotations in radians, 1e308 when absent.
struct CAttitudeEstimatorSettings {
  int m_nMaximumCount = 10;
  double m_dIntervalLength = 1.0;
  double m_dLowAccuracyIntervalLength = 1.0;
  double m_dMaximumIntervalLength = 20.0;
};

class CMachineAttitudeEstimator {
 public:
  // What the position check found against the newest buffered position.
  enum ECheck { eAccept = 0, eTooClose = 1, eJump = 2, eTooSteep = 3 };

  // name starts the estimator's log lines ("PitchEstimator").
  CMachineAttitudeEstimator(const char* name, const CAttitudeEstimatorSettings& settings);
  virtual ~CMachineAttitudeEstimator() = default;
  virtual void Reset() = 0;

  // Oldest first. Its capacity is fixed at construction, so a cycle never allocates.
  const boost::circular_buffer<C3DCoord>& GetBuffer() const { return m_buffer; }
  // Replaces the buffer with a stored one; false, an empty buffer and a warning when the stored
  // bytes are not whole points, hold more than the maximum count or hold a non-finite value.
  bool RestoreBuffer(const std::vector<uint8_t>& bytes);
  // The buffer as stored: points of three little-endian doubles, newest first.
  std::vector<uint8_t> SaveBuffer() const;

 protected:
  // The spacing a new position needs from the newest buffered one: 0.4 m more per 0.1 rad of
  // rotation or slope change since the last accepted position.
  double RequiredSpacing(double crossSlope, double secondSlope, double rotation) const;
  ECheck CheckPosition(const C3DCoord& position, double crossSlope, double secondSlope, double rotation,
                       bool accurate) const;
  // The turn from the two newest buffered positions to the new one, in [0, pi]; 0 with fewer
  // than two buffered.
  double TurnAngle(const C3DCoord& position) const;
  // Turns the buffered track round its newest point.
  void ReflectBuffer();
  void Push(const C3DCoord& position, double crossSlope, double secondSlope, double rotation);
  void ClearBufferAndSlopes();

  const char* m_pszName;
  int m_nMaximumCount;
  double m_dIntervalLength;
  double m_dIntervalLength2;
  double m_dLowAccuracyInterval2;
  double m_dMaximumInterval2;
  boost::circular_buffer<C3DCoord> m_buffer;
  double m_dLastCrossSlope = 1e308;
  double m_dLastSecondSlope = 1e308;
  double m_dLastRotation = 1e308;
};

class CPitchEstimator : public CMachineAttitudeEstimator {
 public:
  // The maximum interval is 20 interval lengths, whatever the settings say. With
  // startUpSystemTypeFlag a jump is taken like any other position instead of restarting.
  CPitchEstimator(const CAttitudeEstimatorSettings& settings, bool startUpSystemTypeFlag);
  // Hands the buffer to save, when one is set, so that it survives a restart.
  ~CPitchEstimator() override;

  void SetSave(std::function<void(const CPitchEstimator&)> save) { m_save = std::move(save); }

  void Reset() override { ClearBufferAndSlopes(); }
  void AddPosition(const C3DCoord& position, double crossSlope, double secondSlope, double rotation);
  // More than two positions, the newest and the oldest more than 1e-5 m apart.
  bool IsValid() const;
  // The unit vector from the oldest to the newest position; (0, 1, 0) when not valid.
  C3DCoord GetDirection() const;

 private:
  bool m_bStartUpSystemTypeFlag;
  std::function<void(const CPitchEstimator&)> m_save;
};

class COrientationEstimator;

// What the orientation estimator is told at construction: the machine facts it needs and where
// its announcements go (the UI events 17 to 21 with parameter 0).
struct COrientationEstimatorOptions {
  bool m_bEnabled = false;  // the machine's settings have the maximum interval entry
  bool m_bDirectionLocked = false;
  int m_nAllowedConflicts = 2;
  bool m_bOneReceiverOrTotalStation = false;
  bool m_bHas3DSensor = false;
  bool m_bDemonstrationMode = false;
  std::function<void(unsigned int uiEvent)> m_publish;
  // What the last run left: the buffer as stored, the direction and the low-accuracy index.
  std::vector<uint8_t> m_storedBuffer;
  bool m_bStoredForwards = false;
  int m_nStoredLowAccuracyIndex = 0;
  // Where Save writes the state, and where ReloadLock reads the direction lock.
  std::function<void(const COrientationEstimator&)> m_save;
  std::function<bool()> m_readLock;
};

// Heading and travel direction from the buffered track, and whether the machine drives forwards
// (state 0), in reverse (1) or unknown (2).
class COrientationEstimator : public CMachineAttitudeEstimator {
 public:
  COrientationEstimator(const CAttitudeEstimatorSettings& settings, COrientationEstimatorOptions options);
  // An enabled estimator saves its state.
  ~COrientationEstimator() override;

  void Reset() override;
  void AddPosition(const C3DCoord& position, double crossSlope, double secondSlope, double rotation, bool accurate);
  // Enabled, three or more positions, the newest and the oldest apart in x or y.
  bool IsValid() const;
  // Radians clockwise from north, in [0, 2 pi); 0 when not valid.
  double GetHeading() const { return m_dHeading; }
  // Horizontal unit vector from the oldest to the newest position; absent when not valid.
  const C3DCoord& GetTravelVector() const { return m_travelVector; }
  int GetDirectionState() const { return m_nDirectionState; }
  int GetLowAccuracyIndex() const { return m_nLowAccuracyIndex; }
  bool IsSingleSensor() const { return m_bSingleSensor; }

  // 0 forwards, 1 reverse.
  void SetGearDirection(int direction);
  void SetGearUnknown();
  // UI event 22 sets forwards, 23 reverse.
  void OnDirectionEvent(int uiEvent);
  void ToggleDirection();
  bool IsEnabled() const { return m_options.m_bEnabled; }
  bool IsDirectionLocked() const { return m_options.m_bDirectionLocked; }
  // Writes the buffer, the direction (forwards unless the state is reverse) and the low-accuracy
  // index.
  void Save() const;
  // Reads the direction lock again after a configuration change.
  void ReloadLock();

 private:
  void SetState(int state);
  void PublishState();
  void UpdateSingleSensorFlag();
  void UpdateHeading();

  COrientationEstimatorOptions m_options;
  double m_dHeading = 0;
  int m_nDirectionState = 2;
  C3DCoord m_travelVector{0, 0, 0};
  bool m_bSingleSensor = false;
  bool m_bGearKnown = false;
  int m_nGearDirection = 2;
  int m_nConflicts = 0;
  int m_nLowAccuracyIndex = 0;
};
