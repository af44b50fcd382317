#include "Kavren/app/PublishCounters.h"

#include <memory>
#include <mutex>
#include <vector>

#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "ShellLib/MessagePublishCounter.h"
#include "devices/totalstation/QXJData.h"

namespace kavren {

namespace {

using MessageCounter::CMessagePublishCounter;
using MessageCounter::CMessagePublishCounterBase;

std::mutex g_lock;
std::vector<std::unique_ptr<CMessagePublishCounterBase>>* g_pCounters = nullptr;

}  // namespace

void GetPublishCounters() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_pCounters) return;
  auto counters = std::make_unique<std::vector<std::unique_ptr<CMessagePublishCounterBase>>>();
  counters->push_back(std::make_unique<CMessagePublishCounter<C3DSolution>>("class C3DSolution", 40, &DescribeSolution));
  counters->push_back(std::make_unique<CMessagePublishCounter<CDesignPlaneApproximation>>(
      "class CDesignPlaneApproximation", 40, &DescribeDesignPlaneApproximation));
  counters->push_back(
      std::make_unique<CMessagePublishCounter<CQYXNotificationEvent>>("class CQYXNotificationEvent", 100));
  counters->push_back(std::make_unique<CMessagePublishCounter<CQXJData>>("class CQXJData", 50));
  counters->push_back(std::make_unique<CMessagePublishCounter<CQXJQYJData>>("class CQXJQYJData", 100));
  g_pCounters = counters.release();
}

bool HavePublishCounters() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_pCounters != nullptr;
}

void DeletePublishCounters() {
  std::unique_ptr<std::vector<std::unique_ptr<CMessagePublishCounterBase>>> counters;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    counters.reset(g_pCounters);
    g_pCounters = nullptr;
  }
}

void FreezePublishCounters(DWORD captureTick) { MessageCounter::SuspendRecording(captureTick); }
void ReleasePublishCounters() { MessageCounter::ResumeRecording(); }

std::string DescribeAllPublishCounters() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::string text;
  if (!g_pCounters) return text;
  for (const auto& counter : *g_pCounters) text += counter->Dump();
  return text;
}

}  // namespace kavren
