#pragma once
// The station and master-alignment offset of the machine ("StationingAndMAOffsetCalculatorThread")
// for the run screen: follows the design's master alignment (the guidable line of kind 2), keeps
// one guidance handle on it that the best-element search re-seeds, and turns every solved
// position's guidance point into a CStationingAndOffset. When guidance fails, or the master
// alignment goes away, one empty message says that station and offset are no longer available.
//
// Threads: purely message driven; the line and its handle are shared with the best-element search
// by pointer, the handle's element set under the handle's own lock.

#include <memory>

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

class C3DSolution;
class CBestElementResult;

namespace kavren {

class CStationingAndMAOffsetCalculatorThread
    : public CSubscribingObject<MaxRate<CGuidableLine, MaxRate<CBestElementResult, MaxRate<C3DSolution>>>,
                                CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 49;
  static constexpr int32_t kMasterAlignmentKind = 2;
  static constexpr int32_t kGuidancePointIndex = 2;

  explicit CStationingAndMAOffsetCalculatorThread(HANDLE startEvent);
  ~CStationingAndMAOffsetCalculatorThread() override;

  std::string GetThreadName() const override { return "StationingAndMAOffsetCalculatorThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CBestElementResult> payload) override;
  void ProcessMessage(std::shared_ptr<const C3DSolution> payload) override;
  void ThreadBody() override;

  const std::shared_ptr<CGuidableLine::CGuidanceHandle>& GetHandle() const { return m_pHandle; }

 private:
  void PublishNoValue();

  std::shared_ptr<const CGuidableLine> m_pLine;
  std::shared_ptr<CGuidableLine::CGuidanceHandle> m_pHandle;
  bool m_bNoValuePublished = false;
};

}  // namespace kavren
