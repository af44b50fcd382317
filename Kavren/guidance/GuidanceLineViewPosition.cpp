/*
 * Keeps a travelling position on a guidance line as an element and a fraction of its length, and
 * moves it by distance or to the next high or low point. A panner calls Move at each timeout until
 * the line ends or it is cancelled. The position's mutex guards element and fraction together;
 * g_pannerMutex guards which panner is running. Play holds g_pannerMutex while taking a panner's
 * own mutex, so code holding the latter must not ask for the former.
 */
#include "Kavren/guidance/GuidanceLineViewPosition.h"

#include <cmath>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

namespace {

// Integer units (0.1 mm) per metre.
constexpr double kUnitsPerMetre = 10000;

// Elements the position can stand on: not the line's start point.
bool IsWalkable(const CGuidableElement* element) { return element != nullptr && !element->IsPointElement(); }

// A length that is not finite or is 1e300 or more counts as 0, so the walk passes over such an
// element without using up distance.
double LengthOf(const CGuidableElement& element) {
  const double length = element.GetLength();
  return std::isfinite(length) && length < 1e300 ? length : 0;
}

// The walk's neighbours: past the last element of a closed line comes its first, before the first
// its last; an open line has none there.
const CGuidableElement* NextOf(const CGuidableLine& line, const CGuidableElement* element) {
  const CGuidableElement* next = element->GetNext();
  if (next != nullptr || !line.IsClosed()) return next;
  next = line.GetHead();
  while (next != nullptr && !IsWalkable(next)) next = next->GetNext();
  return next;
}

// In a closed line the start point or null before the first element leads to the tail. An open
// line may return either, so callers test the result with IsWalkable.
const CGuidableElement* PreviousOf(const CGuidableLine& line, const CGuidableElement* element) {
  const CGuidableElement* previous = element->GetPrevious();
  return IsWalkable(previous) || !line.IsClosed() ? previous : line.GetTail();
}

// Integer units round a closed line (0 for an open one).
double LoopLength(const CGuidableLine& line) {
  if (!line.IsClosed()) return 0;
  double total = 0;
  for (const CGuidableElement* e = line.GetHead(); e != nullptr; e = e->GetNext())
    if (IsWalkable(e)) total += LengthOf(*e);
  return total;
}

}  // namespace

// Starts on the first walkable element. Without a line or such an element m_pElement stays null,
// and the methods test that before they use m_pLine.
CGuidanceLineViewPosition::CGuidanceLineViewPosition(std::shared_ptr<const CGuidanceLineViewPoints> points,
                                                     std::shared_ptr<const CGuidableLine> line, bool reverse)
    : m_pPoints(std::move(points)), m_pLine(std::move(line)), m_nDirection(reverse ? -1 : 1) {
  const CGuidableElement* element = m_pLine ? m_pLine->GetHead() : nullptr;
  while (element != nullptr && !IsWalkable(element)) element = element->GetNext();
  m_pElement = element;
}

bool CGuidanceLineViewPosition::Move(double metres) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pElement == nullptr) return false;
  double remaining = m_nDirection * metres * kUnitsPerMetre;
  if (m_pLine->IsClosed()) {
    // Whole laps round a closed line end where they began.
    const double loop = LoopLength(*m_pLine);
    // With no length to walk, fmod would give NaN and the loop below could not count down to 0.
    if (loop <= 0) return true;
    // The remainder keeps its sign: -250 on a loop of 100 leaves -50, still backwards.
    remaining = std::fmod(remaining, loop);
  }
  while (remaining != 0) {
    const double length = LengthOf(*m_pElement);
    if (remaining > 0) {
      const double ahead = (1 - m_dFraction) * length;
      // On 10 m elements at fraction 0.25, 5 m is 50000 units with 75000 ahead, giving 0.75; 10 m
      // leaves 25000 for the next element, giving 0.25 there. Testing the length avoids a division
      // by zero.
      if (remaining <= ahead && length > 0) {
        m_dFraction += remaining / length;
        return true;
      }
      remaining -= ahead;
      const CGuidableElement* next = NextOf(*m_pLine, m_pElement);
      if (!IsWalkable(next)) {
        m_dFraction = 1;
        return false;
      }
      m_pElement = next;
      m_dFraction = 0;
    } else {
      const double behind = m_dFraction * length;
      if (-remaining <= behind && length > 0) {
        m_dFraction += remaining / length;
        return true;
      }
      remaining += behind;
      const CGuidableElement* previous = PreviousOf(*m_pLine, m_pElement);
      if (!IsWalkable(previous)) {
        m_dFraction = 0;
        return false;
      }
      m_pElement = previous;
      m_dFraction = 1;
    }
  }
  return true;
}

// Works on copies, so the position stays put when the search meets a gap, the end of the line or
// no marker within a lap.
void CGuidanceLineViewPosition::MoveToMarker(int direction) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const CGuidableElement* element = m_pElement;
  double fraction = m_dFraction;
  // Round a closed line the search ends after one lap.
  for (int steps = 0; element != nullptr && steps <= m_pLine->GetElementCount(); ++steps) {
    if (fraction == 1) {
      element = direction > 0 ? NextOf(*m_pLine, element) : PreviousOf(*m_pLine, element);
    } else {
      // Markers sit at element ends. From inside an element the first candidate forwards is its
      // own end, and backwards the end of the element before it.
      fraction = 1;
      if (direction < 0) element = PreviousOf(*m_pLine, element);
    }
    if (!IsWalkable(element) || element->IsGap()) return;
    if (m_pPoints && m_pPoints->GetPointKind(element) != CGuidanceLineViewPoints::eNotAPoint) {
      m_pElement = element;
      m_dFraction = 1;
      return;
    }
  }
}

// Element and fraction are copied under one lock, so they belong to the same moment.
CGuidanceLineViewState CGuidanceLineViewPosition::GetPosition() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return {m_pElement, m_dFraction, m_pPoints};
}

bool CGuidanceLineViewPosition::GetPoint(CIntegerPoint& point) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pElement == nullptr) return false;
  m_pElement->GetPointAt(point, m_dFraction);
  return true;
}

namespace GuidanceLineView {

namespace {

std::mutex g_pannerMutex;
std::shared_ptr<CPanLinePeriodically> g_pPanner;

// The caller must hold g_pannerMutex; it is not recursive, so locking it here would deadlock.
void CancelRunning() {
  if (g_pPanner) g_pPanner->Cancel();
  g_pPanner.reset();
}

}  // namespace

double CPanLinePeriodically::GetSpeed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_dSpeed;
}

void CPanLinePeriodically::DoubleSpeed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dSpeed *= 2;
}

// Each call moves a tenth of the speed in metres: 0.5 m at speed 5, backwards when the speed is
// negative.
void CPanLinePeriodically::OnTimeout() const {
  if (IsCancelled()) return;
  if (m_pPosition->Move(GetSpeed() / 10)) return;
  // The end of the line: this panner stops, unless another has taken its place already.
  std::lock_guard<std::mutex> lock(g_pannerMutex);
  if (g_pPanner.get() == this) CancelRunning();
  Cancel();
}

void Play(const std::shared_ptr<CGuidanceLineViewPosition>& position, double speed) {
  std::shared_ptr<CPanLinePeriodically> started;
  {
    std::lock_guard<std::mutex> lock(g_pannerMutex);
    if (speed == 0) {
      CancelRunning();
      return;
    }
    // A second call in the running direction doubles the current speed and ignores both arguments:
    // speed 2 twice gives 4. The opposite sign replaces the panner, starting at the speed given.
    if (g_pPanner && (g_pPanner->GetSpeed() > 0) == (speed > 0)) {
      g_pPanner->DoubleSpeed();
      return;
    }
    CancelRunning();
    if (!position) return;
    g_pPanner = std::make_shared<CPanLinePeriodically>(position, speed);
    started = g_pPanner;
  }
  // Registering after the lock is released lets the code it reaches take g_pannerMutex, as
  // OnTimeout does. The local pointer keeps the panner alive if another thread replaces it
  // meanwhile.
  PublishRegisterTimeout(started);
}

void Stop() { Play(nullptr, 0); }

std::shared_ptr<const CPanLinePeriodically> GetRunningPanner() {
  std::lock_guard<std::mutex> lock(g_pannerMutex);
  return g_pPanner;
}

}  // namespace GuidanceLineView
