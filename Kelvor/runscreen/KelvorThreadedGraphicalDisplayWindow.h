#pragma once
// The grade program's layer between the threaded graphical display windows and its views (plan
// view, level view, cross-section and profile views): automatic panning is suspended while the
// operator has panned by hand, until the machine has moved more than 1 m from where it was on the
// first display cycle of the suspension (CKelvorViewPanState); and a single-GNSS 3D excavator
// shows the progress of its circle fit in a bar of every view (CCircleFitProgressBarArtist).

#include <memory>

#include "SharedLib/threads/SubscribingObject.h"
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"

class CCircleFitProgress;
class CMachinePosition;
class CCircleFitProgressBarArtist;

// The newest machine position kept for the user interface, as the pan check reads it.
struct CPanCheckPosition {
  bool m_bHighAccuracy = false;
  bool m_bLowAccuracyOrBetter = false;
  double m_dFocusX = 0;  // metres
  double m_dFocusY = 0;
};

// Used only on the view's own thread.
class CKelvorViewPanState {
 public:
  // followsMachine: what the follow query answers while the view is not panned;
  // lowAccuracyCounts: positions of low accuracy may end a pan too.
  CKelvorViewPanState(bool followsMachine, bool lowAccuracyCounts)
      : m_bFollowsMachine(followsMachine), m_bLowAccuracyCounts(lowAccuracyCounts) {}

  bool FollowsMachine() const { return m_bFollowsMachine && !m_bPanned; }
  // The operator moved the view away from the machine.
  void SetPanned() { m_bPanned = true; }
  bool IsPanned() const { return m_bPanned; }

  // Once per pass of the view's loop, with the newest position at most 1000 ms old (null when
  // there is none). The first usable position after a pan is remembered; a later one more than
  // 1 m from it ends the pan.
  void CheckPanReset(const CPanCheckPosition* position);

 private:
  static constexpr double kNoPosition = 1e308;

  const bool m_bFollowsMachine;
  const bool m_bLowAccuracyCounts;
  bool m_bPanned = false;
  double m_panX = kNoPosition;
  double m_panY = kNoPosition;
};

// Subscribed to the circle fit's progress while its thread runs; the progress arrives on it.
class CKelvorThreadedGraphicalDisplayWindow
    : public CSubscribingObject<MaxRate<CCircleFitProgress>, CThreadedGraphicalDisplayWindow> {
 public:
  CKelvorThreadedGraphicalDisplayWindow(HANDLE startEvent, bool autoPanEnabled, bool lowAccuracyFollow)
      : CSubscribingObject(startEvent, autoPanEnabled, lowAccuracyFollow), m_panState(true, lowAccuracyFollow) {}

  // Adds the circle-fit progress bar (foreground) when the machine shows one; a view calls it
  // from its own OnInitialise before adding its artists.
  void OnInitialise() override;
  // Whether the machine is a single-GNSS 3D excavator, whose circle fit the bar shows.
  virtual bool ShowsCircleFitProgress() const;
  // Hands the fraction to the bar; ignored without one.
  void ProcessMessage(std::shared_ptr<const CCircleFitProgress> progress) override;
  using CSubscribingObject::ProcessMessage;
  // Null when the machine shows no bar.
  CCircleFitProgressBarArtist* GetCircleFitProgressArtist() const { return m_pCircleFitProgress; }

  // Auto-pan enabled and not suspended by a manual pan.
  bool IsAutoPanAllowed() const override {
    return CThreadedGraphicalDisplayWindow::IsAutoPanAllowed() && !m_panState.IsPanned();
  }
  // The operator panned by hand (arrow keys).
  void SuspendAutoPan() { m_panState.SetPanned(); }
  // Once per display cycle with the newest position at most 1000 ms old (null when none).
  virtual void UpdateAutoPanSuspension(const CPanCheckPosition* position) { m_panState.CheckPanReset(position); }
  // The same with the kept machine position itself: its accuracy and its focus point (the point
  // its own blade focus names), which every machine fills. A position without a status counts
  // as none.
  void UpdateAutoPanSuspension(const std::shared_ptr<const CMachinePosition>& position);
  const CKelvorViewPanState& GetPanState() const { return m_panState; }

 private:
  CKelvorViewPanState m_panState;
  CCircleFitProgressBarArtist* m_pCircleFitProgress = nullptr;  // one of the window's artists
};
