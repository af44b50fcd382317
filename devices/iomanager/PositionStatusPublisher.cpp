/*
 * Collects sensor statuses and accuracy classes in a working record and turns it into immutable
 * published copies at a limited rate. The setters edit m_current; Step, once the limiter is due,
 * lets Publish decide whether a new copy goes out and then serves the sink and the listener. Weak
 * references to earlier copies let IsSupersededPublication recognise a stale one without keeping
 * it alive.
 */
#include "devices/iomanager/PositionStatusPublisher.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

CPositionStatusPublisher::CPositionStatusPublisher(DWORD now) : m_limiter(kPeriodMs, 0, now) {}

void CPositionStatusPublisher::SetSensorStatus(int index, int status) {
  if (index < 0 || index >= ePosSensorCount || m_current.GetSensorStatus(index) == status) return;
  // The record's own setter also caps the accuracy classes; the builder keeps the classes the
  // manager set, so they are put back.
  const int horizontal = m_current.GetHorizontalAccuracy();
  const int vertical = m_current.GetVerticalAccuracy();
  m_current.SetSensorStatus(index, status);
  m_current.SetAccuracy(horizontal, vertical);
  m_bChanged = true;
}

// Does not set m_bChanged: Publish compares the classes itself, so a class that changes and
// returns within one period causes no publication, whereas a sensor status that does so still
// causes one.
void CPositionStatusPublisher::SetVerticalAccuracy(int value) {
  m_current.SetAccuracy(m_current.GetHorizontalAccuracy(), value);
}

void CPositionStatusPublisher::SetHorizontalAccuracy(int value) {
  m_current.SetAccuracy(value, m_current.GetVerticalAccuracy());
}

void CPositionStatusPublisher::Step(DWORD now, CListener* listener) {
  if (!m_limiter.IsDue(now)) return;
  Publish(now, listener);
  if (m_sink && m_pLastPublished) m_sink(m_pLastPublished, now);
  if (listener) listener->OnStatusPeriod(now);
}

void CPositionStatusPublisher::Publish(DWORD now, CListener* listener) {
  const bool sameClasses = m_pLastPublished &&
                           m_pLastPublished->GetHorizontalAccuracy() == m_current.GetHorizontalAccuracy() &&
                           m_pLastPublished->GetVerticalAccuracy() == m_current.GetVerticalAccuracy();
  if (!m_bChanged && sameClasses) {
    // Restarted here too, otherwise every later Step would be due at once.
    m_limiter.Start(now);
    return;
  }
  // Must run before m_pLastPublished is replaced, while both records still exist side by side.
  if (m_pLastPublished && listener) listener->OnPositionStatusChanged(*m_pLastPublished, m_current);
  std::shared_ptr<const CMachinePositionStatus> status = MakePooled<CMachinePositionStatus>(m_current);
  m_pLastPublished = status;
  std::erase_if(m_vecPublished, [](const auto& published) { return published.expired(); });
  m_vecPublished.push_back(status);
  (new CMessage<CMachinePositionStatus>(std::move(status)))->Publish();
  m_bChanged = false;
  m_limiter.Start(now);
}

bool CPositionStatusPublisher::IsSupersededPublication(
    const std::shared_ptr<const CMachinePositionStatus>& status) const {
  if (!status || status == m_pLastPublished) return false;
  for (const auto& published : m_vecPublished)
    if (published.lock() == status) return true;
  return false;
}
