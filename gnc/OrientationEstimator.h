#pragma once
// The heading of a machine with one GNSS antenna or one total-station target, from the track of
// its recent positions. CMachineAttitudeEstimator holds the track (positions spaced at least the
// interval apart, at most the track length, oldest first) and the reference values of the last
// accepted position; COrientationEstimator adds the travel direction (reversal by a turn of 90
// degrees or more, the gear direction where the machine reports one) and the heading.
//
// The track survives a restart in three settings entries, written by the destructor and checked
// by the constructor before use: a stored track that is not whole, too long, not finite, has a
// step beyond the maximum or an index past its end starts empty. A step beyond the maximum step
// (a GNSS jump, or a machine moved while switched off) restarts the track instead of bending the
// heading. Called only by the owning estimator on the I/O manager thread; the track's capacity is
// fixed at construction, so an update never allocates.

#include <boost/circular_buffer.hpp>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/PositionTrack.h"
#include "gnc/SubSystemBase.h"

namespace store {
class CAppSettings;
}

namespace GNC {

class CMachineAttitudeEstimator : public CSubSystemBase {
 public:
  // The settings come from the engine's application parameter block.
  explicit CMachineAttitudeEstimator(CEngine* engine);
  ~CMachineAttitudeEstimator() override;

  const boost::circular_buffer<C3DCoord>& GetTrack() const { return m_track; }

 protected:
  CEngine* m_pEngine;
  int m_nMaximumTrackLength;
  double m_dIntervalLength;
  double m_dIntervalLength2;
  double m_dLowAccuracyInterval2;
  double m_dMaximumStep2;
  boost::circular_buffer<C3DCoord> m_track;
  CTrackReferences m_lastReferences;
};

class COrientationEstimator : public CMachineAttitudeEstimator {
 public:
  static constexpr const char* kTrackKey = "Machine.GNC.OrientationBuffer";
  static constexpr const char* kForwardsKey = "Machine.GNC.OrientationDirectionIsForwardsEntry";
  static constexpr const char* kLowAccuracyIndexKey = "Machine.GNC.OrientationLowAccPositionIndexEntry";

  enum EDirection { eForwards = 0, eReverse = 1, eUnknown = 2 };
  enum EUpdate {
    eUpdateAccepted = 0,
    eUpdateIgnored = 1,    // disabled, too short or too steep: nothing changed
    eUpdateRestarted = 2,  // a step beyond the maximum: the track starts again at the position
    eUpdateDropped = 3,    // a position that is not finite
  };

  // Restores the track from store, where the engine's keys are declared.
  COrientationEstimator(CEngine* engine, bool gearDirectionKnown);
  COrientationEstimator(CEngine* engine, bool gearDirectionKnown, store::CAppSettings& store);
  // Writes the track, the direction and the low-accuracy index while enabled.
  ~COrientationEstimator() override;

  // position in the design frame; references in radians, 1e308 when absent (a non-finite
  // reference counts as absent); accurate false for a low-accuracy position.
  int Update(const C3DCoord& position, const CTrackReferences& references, bool accurate);
  // Enabled, three positions or more, and the oldest and newest apart in x or y.
  bool IsValid() const;

  void ClearGearDirection() { m_bGearDirectionKnown = false; }
  // 0 forwards, 1 reverse.
  void SetGearDirection(int direction);
  void SetDirectionState(int state) { m_nDirectionState = state; }

  int GetDirectionState() const { return m_nDirectionState; }
  // Radians clockwise from +y, in [0, 2 pi); 0 when not valid.
  double GetHeadingAzimuth() const { return m_dHeadingAzimuth; }
  // Horizontal unit vector from the oldest to the newest position; the invalid coordinate when
  // not valid.
  const C3DCoord& GetHeadingVector() const { return m_headingVector; }
  int GetLowAccuracyIndex() const { return m_nLowAccuracyIndex; }
  bool IsDirectionLocked() const { return m_bDirectionLocked; }
  // Positions and references that were not finite, and restarts after long steps.
  int GetDroppedInputCount() const { return m_nDroppedInputs; }
  int GetRestartCount() const { return m_nRestarts; }

 private:
  void Restore();
  void RefuseRestore();
  void Append(const C3DCoord& position, const CTrackReferences& references, bool accurate);
  void UpdateHeading();

  store::CAppSettings& m_store;
  bool m_bEnabled = true;
  int m_nDirectionState = eUnknown;
  double m_dHeadingAzimuth = 0.0;
  C3DCoord m_headingVector{0, 0, 0};
  bool m_bDirectionLocked = false;
  bool m_bGearDirectionKnown;
  int m_nGearDirection = eUnknown;
  int m_nGearConflicts = 0;
  int m_nConflictsAllowed = 2;
  int m_nLowAccuracyIndex = 0;
  int m_nDroppedInputs = 0;
  int m_nRestarts = 0;
};

}  // namespace GNC
