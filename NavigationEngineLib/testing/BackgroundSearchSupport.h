#pragma once
// Tests only: what the background search tests share: a collector of the best-element results
// published, a small line of a given kind, and the latest-message store as a search sees it.

#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace search_testing {

// The results published while it exists, taken on the publishing thread.
using CResultCollector = CPublishedMessages<CBestElementResult>;

// A polyline from (0, 0) to (20 m, 0) and on to (20 m, 20 m), as a line of the given kind.
inline std::shared_ptr<CGuidableLine> MakeLine(int32_t kind) {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
  for (CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{200000, 0}, CIntegerPoint{200000, 200000}})
    polyline->AddPoint(p);
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_shared<CGuidableLine>(list, CIntegerSpace(), 0, false, kind, 0);
}

// The latest-message store as the thread sees it: one position and the tick it arrived, handed
// out while it is young enough. Reading it takes the pass time on the driven clock.
struct CPositionStore {
  std::mutex m_mutex;  // the running thread reads while the test writes
  CDrivenTickClock* m_pClock = nullptr;
  std::shared_ptr<CMachinePosition> m_pPosition;
  DWORD m_dwArrived = 0;
  DWORD m_dwPassMs = 0;

  void Put(double x, double y, double z = 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pPosition = std::make_shared<CMachinePosition>(0);
    m_pPosition->LeftPosition = {x, y, z};
    m_dwArrived = GetCurrentTickCount();
  }
  CBackgroundSearchThread::PositionSource Source() {
    return [this](DWORD maximumAgeMs) -> std::shared_ptr<const CMachinePosition> {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_dwPassMs) m_pClock->Advance(m_dwPassMs);
      if (!m_pPosition || GetCurrentTickCount() - m_dwArrived > maximumAgeMs) return nullptr;
      return m_pPosition;
    };
  }
};

}  // namespace search_testing
