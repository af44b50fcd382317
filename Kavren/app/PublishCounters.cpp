/*
 * Keeps one process-wide list of message counters and turns what they recorded into snapshot text.
 * GetPublishCounters builds the list, DescribeAllPublishCounters walks it and
 * DeletePublishCounters takes it down, all under one mutex. For two of the types a describe
 * function is handed to the counter, which uses it to write the entry's text. Freezing and
 * releasing go to a switch in MessageCounter and leave the list untouched.
 */
#include "Kavren/app/PublishCounters.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "ShellLib/MessagePublishCounter.h"
#include "devices/totalstation/QXJData.h"
#include "settings/KeyID.h"

namespace kavren {

namespace {

using MessageCounter::CMessagePublishCounter;
using MessageCounter::CMessagePublishCounterBase;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // The result is cut at 511 characters, since vsnprintf never writes past the buffer and always
  // terminates it.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// 100 times the rise of the axis over its horizontal length; not a number when the axis is absent.
double SlopePercent(const C3DCoord& axis) {
  // Absent axes are caught before the division. A present axis of (0, 1, 0.02) has the horizontal
  // length 1 and gives 2.000.
  if (axis.x == kNoValue || axis.y == kNoValue || axis.z == kNoValue) return std::nan("");
  return 100.0 * axis.z / std::hypot(axis.x, axis.y);
}

std::string DescribeFrame(const C3DSolution& solution, size_t index) {
  // A solution with too few frames is described with a default frame instead of reading past the
  // end; its unset axes then print as nan.
  const CMachineFrame frame = index < solution.m_frames.size() ? solution.m_frames[index] : CMachineFrame();
  return Printf("O(%s) M=%.3lf%% CS=%.3lf%%", store::FormatCoordText(frame.m_origin).c_str(),
                SlopePercent(frame.m_yAxis), SlopePercent(frame.m_xAxis));
}

std::string DescribePoint(const C3DCoord& point) {
  // kNoValue is a huge number that "%.3f" would write with some 300 digits, so two of them would
  // overrun the text limit of Printf; nan keeps the line short.
  auto value = [](double v) { return v == kNoValue ? std::nan("") : v; };
  return Printf("x=%.3f, y=%.3f, z=%.3f", value(point.x), value(point.y), value(point.z));
}

std::string DescribePlane(const C3DCoord& point, const C3DCoord& normal) {
  return "O(" + DescribePoint(point) + ") N(" + DescribePoint(normal) + ")";
}

std::mutex g_lock;
// Null means that no counters exist. The list is owned through this raw pointer, so it is freed by
// DeletePublishCounters alone and not by static destruction at exit.
std::vector<std::unique_ptr<CMessagePublishCounterBase>>* g_pCounters = nullptr;

}  // namespace

std::string DescribeSolution(const C3DSolution& solution) {
  // IsBound is tested before GetValue, so an unbound setting is never read and counts as the right
  // mast.
  const bool left = GetPavingKeys().PaverMastSelected.IsBound() && GetPavingKeys().PaverMastSelected.GetValue() == 1;
  return Printf(left ? "Direction[%.3lf] Tractor[%s] LeftScreed[%s]" : "Direction[%.3lf] Tractor[%s] RightScreed[%s]",
                solution.m_dHeading, DescribeFrame(solution, C3DSolution::kMachineFrame).c_str(),
                DescribeFrame(solution, left ? C3DSolution::kLeftMastFrame : C3DSolution::kRightMastFrame).c_str());
}

std::string DescribeDesignPlaneApproximation(const CDesignPlaneApproximation& planes) {
  // The status is 1 exactly when both planes were found; the first plane is the selected mast's.
  return Printf("%u Left[%s] Right[%s]", static_cast<unsigned>(planes.m_nStatus),
                DescribePlane(planes.m_firstPoint, planes.m_firstNormal).c_str(),
                DescribePlane(planes.m_secondPoint, planes.m_secondNormal).c_str());
}

void GetPublishCounters() {
  std::lock_guard<std::mutex> guard(g_lock);
  // A repeated call keeps the existing counters together with what they have recorded.
  if (g_pCounters) return;
  // The list is filled in a local owner: if making a counter throws, those already made are freed
  // and g_pCounters stays null.
  auto counters = std::make_unique<std::vector<std::unique_ptr<CMessagePublishCounterBase>>>();
  counters->push_back(
      std::make_unique<CMessagePublishCounter<C3DSolution>>("class C3DSolution", 40, &DescribeSolution));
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
  // Declared outside the locked block, so the counters are destroyed, and thereby unsubscribed,
  // only after g_lock has been released.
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
  // Held for the whole dump, so that a concurrent DeletePublishCounters cannot free a counter
  // while it is being read.
  std::lock_guard<std::mutex> guard(g_lock);
  std::string text;
  if (!g_pCounters) return text;
  for (const auto& counter : *g_pCounters) text += counter->Dump();
  return text;
}

}  // namespace kavren
