#pragma once
// The best-element search of the paving program ("BestGuidableElementsSearchThread"): guidance
// handle owners register (handle, line, solved-position point) with CBestElementSearch; every
// pass (500 ms after the last, from the shared background search loop) runs the full
// best-element search of each registered key whose line is held and publishes the element found
// as a CBestElementResult carrying the key (handle in its first value, point in its second).
// Keys stay until a new line of the same kind replaces their line.
//
// On a paver the search point is the solved point the key names; on a kerb-and-gutter machine it
// is always the origin of the machine's first frame.
//
// Threads: the line table and the keys are the module thread's; results leave only as messages.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"
#include "SharedLib/threads/SubscribingObject.h"

class C3DSolution;
class CBestElementSearch;

namespace kavren {

struct SBestElementSearchServices {
  // The newest solved position not older than the age in ms, or null.
  std::function<std::shared_ptr<const C3DSolution>(DWORD maximumAgeMs)> m_latestSolution;
};

class CBestGuidableElementsSearchThread
    : public CSubscribingObject<MaxRate<CBestElementSearch>, CBackgroundSearchThread> {
 public:
  static constexpr DWORD kThreadNumber = 21;
  // The solved point the second form of the position query always uses.
  static constexpr int32_t kPavingPoint = 2;

  // (handle identifier, line identifier, point index)
  using CSearchKey = std::tuple<int32_t, int32_t, int32_t>;

  CBestGuidableElementsSearchThread(HANDLE startEvent, SBestElementSearchServices services);
  ~CBestGuidableElementsSearchThread() override;

  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CBackgroundSearchThread::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CBestElementSearch> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;

  // The plan and height of a solved point (by machine type), or none.
  std::optional<C3DCoord> GetPointPosition(int32_t pointIndex) const;
  // The same for the paver's point 2 (the kerb machine's frame origin as above).
  std::optional<C3DCoord> GetPointPosition() const { return GetPointPosition(kPavingPoint); }
  const std::set<CSearchKey>& GetSearches() const { return m_setSearches; }

 protected:
  bool RunSearchPass() override;

 private:
  const SBestElementSearchServices m_services;
  std::map<int32_t, std::shared_ptr<const CGuidableLine>> m_mapLines;
  std::set<CSearchKey> m_setSearches;
};

}  // namespace kavren
