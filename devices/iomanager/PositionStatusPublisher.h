#pragma once
// CPositionStatusPublisher: the builder of the machine-control system's CMachinePositionStatus.
// The I/O manager owns one for its whole life and hands it to each blade control manager, so the
// status being built and the last one published survive a manager rebuild. The managers and the
// unconsumed data sinks store sensor statuses and accuracy classes into it as they are learnt;
// the manager's control cycle steps it, which publishes at most every 500 ms and only when
// something differs from what was published last. At every period, published or not, the last
// published status goes to the status sink with the period's tick, so its receiver sees the
// status stay fresh while the manager steps the builder and grow old when it stops. I/O manager
// thread only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/position/MachinePositionStatus.h"
#include "devices/framework/RateLimiter.h"
#include "host/win/WinTypes.h"

class CPositionStatusPublisher {
 public:
  static constexpr DWORD kPeriodMs = 500;

  // What a step calls back on the running manager.
  class CListener {
   public:
    virtual ~CListener() = default;
    // Once a period, after any publication of that period.
    virtual void OnStatusPeriod(DWORD now) = 0;
    // Before a new status is published, with the one published before it.
    virtual void OnPositionStatusChanged(const CMachinePositionStatus& previous,
                                         const CMachinePositionStatus& current) = 0;
  };

  using CStatusSink = std::function<void(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD now)>;

  explicit CPositionStatusPublisher(DWORD now);

  void SetStatusSink(CStatusSink sink) { m_sink = std::move(sink); }

  // Slots 0 to 25; any other index is ignored (26 is the "no slot" of the data sinks).
  void SetSensorStatus(int index, int status);
  int GetSensorStatus(int index) const { return m_current.GetSensorStatus(index); }
  void SetVerticalAccuracy(int value);
  void SetHorizontalAccuracy(int value);
  const CMachinePositionStatus& GetCurrent() const { return m_current; }
  // Null until the first publication.
  const std::shared_ptr<const CMachinePositionStatus>& GetLastPublished() const { return m_pLastPublished; }
  // True when the status is one this builder published and a newer one has been published since:
  // a copy of it still waiting in a queue is out of date.
  bool IsSupersededPublication(const std::shared_ptr<const CMachinePositionStatus>& status) const;
  bool IsChanged() const { return m_bChanged; }

  // The next publication happens even when nothing differs.
  void ForcePublication() { m_bChanged = true; }
  // When the period has passed: publishes if needed, hands the last published status to the sink,
  // then calls OnStatusPeriod.
  void Step(DWORD now, CListener* listener);

 private:
  void Publish(DWORD now, CListener* listener);

  CMachinePositionStatus m_current;
  std::shared_ptr<const CMachinePositionStatus> m_pLastPublished;
  // The statuses published here that somebody still holds (a queue, a latest-value cache); a
  // held status cannot share its address with a newer one.
  std::vector<std::weak_ptr<const CMachinePositionStatus>> m_vecPublished;
  bool m_bChanged = false;
  CRateLimiter m_limiter;
  CStatusSink m_sink;
};
