#pragma once
// The guidance-line view's position: a point travelling along the selected guidance line
// without the machine moving, shared by the dialog (its soft keys), the panner on the timeout
// thread and the plan and profile views, which draw from it on their own threads. Every
// operation holds the position's own lock for its whole duration.
//
// The panner plays the line forward or backward: every 100 ms it moves the position by a tenth of
// its speed. At most one runs at a time; Play in the direction it already runs doubles its speed,
// Play the other way starts again at the speed given, Stop (speed 0) ends it, and so does the end
// of an open line.

#include <memory>
#include <mutex>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

class CGuidableElement;
class CGuidableLine;
class CGuidanceLineViewPoints;

// Where the position stands: an element of the line and the fraction 0..1 along it.
struct CGuidanceLineViewState {
  const CGuidableElement* m_pElement = nullptr;
  double m_dFraction = 0;
  std::shared_ptr<const CGuidanceLineViewPoints> m_pPoints;
};

class CGuidanceLineViewPosition {
 public:
  // Starts at the line's first element with fraction 0; `reverse` (the profile view's reverse
  // view) makes positive moves go towards the line's start.
  CGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPoints> points,
                            std::shared_ptr<const CGuidableLine> line, bool reverse);

  // Moves by the distance in metres; false when an open line's end was reached (the position
  // then stays at that end).
  bool Move(double metres);
  // To the end of the next (+1) or previous (-1) element that is a high or low point; a search
  // that reaches the line's end or a gap leaves the position where it was.
  void MoveToMarker(int direction);
  CGuidanceLineViewState GetPosition() const;
  // The position's point in the line's integer space; false without an element.
  bool GetPoint(CIntegerPoint& point) const;
  const std::shared_ptr<const CGuidableLine>& GetLine() const { return m_pLine; }
  int GetDirection() const { return m_nDirection; }

 private:
  mutable std::mutex m_mutex;
  const std::shared_ptr<const CGuidanceLineViewPoints> m_pPoints;
  const std::shared_ptr<const CGuidableLine> m_pLine;
  const CGuidableElement* m_pElement = nullptr;
  double m_dFraction = 0;
  const int m_nDirection;
};

namespace GuidanceLineView {

class CPanLinePeriodically : public CRegisterTimeoutMessage {
 public:
  static constexpr DWORD kPeriodMs = 100;

  CPanLinePeriodically(std::shared_ptr<CGuidanceLineViewPosition> position, double speed)
      : m_pPosition(std::move(position)), m_dSpeed(speed) {}
  bool IsOneShot() const override { return false; }
  DWORD GetInterval() const override { return kPeriodMs; }
  void OnTimeout() const override;

  double GetSpeed() const;
  void DoubleSpeed();

 private:
  const std::shared_ptr<CGuidanceLineViewPosition> m_pPosition;
  mutable std::mutex m_mutex;
  double m_dSpeed;
};

// Play at the speed (metres a second, negative backward); a speed of 0 stops.
void Play(const std::shared_ptr<CGuidanceLineViewPosition>& position, double speed);
void Stop();
// The running panner; null when none runs.
std::shared_ptr<const CPanLinePeriodically> GetRunningPanner();

}  // namespace GuidanceLineView
