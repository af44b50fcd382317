/*
 * Holds the process-wide state behind the message counters: the suspend flag with its reference
 * tick, and one collection of counters that is made on demand. The flag and the tick are atomics,
 * so publishing threads read them without a lock, while a mutex guards the collection pointer.
 * Counters subscribe as they are constructed, so making the collection starts recording and
 * destroying it ends recording.
 */
#include "ShellLib/MessagePublishCounter.h"

#include <cstdarg>
#include <mutex>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/time/VirtualTick.h"

namespace MessageCounter {

namespace {

std::atomic<bool> g_bSuspended{false};
std::atomic<DWORD> g_dwReferenceTick{0};

std::mutex g_collectionLock;
std::unique_ptr<CMessageCounters> g_pCounters;

}  // namespace

std::string DescribeDefault(const CMachinePosition& message) { return message.ToString(); }

void AppendFormatted(std::string* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatIntoString(text, text->size(), format, args);
  va_end(args);
}

bool IsRecordingSuspended() { return g_bSuspended.load(std::memory_order_acquire); }
DWORD GetReferenceTick() { return g_dwReferenceTick.load(std::memory_order_acquire); }
void SuspendRecording(DWORD referenceTick) {
  // The tick is stored before the flag, so a thread that sees the flag set through its acquire
  // load also sees this tick or a later one.
  g_dwReferenceTick.store(referenceTick, std::memory_order_release);
  g_bSuspended.store(true, std::memory_order_release);
}
void ResumeRecording() { g_bSuspended.store(false, std::memory_order_release); }

CMessageCounters::CMessageCounters() {
  m_counters.push_back(std::make_unique<CMessagePublishCounter<CMachinePosition>>("class CMachinePosition"));
  m_counters.push_back(
      std::make_unique<CMessagePublishCounter<CDesignPlaneParameters>>("class CDesignPlaneParameters"));
  m_counters.push_back(
      std::make_unique<CMessagePublishCounter<CVerticalGuidanceParameters>>("class CVerticalGuidanceParameters"));
  m_counters.push_back(std::make_unique<CMessagePublishCounter<CQXJData>>("class CQXJData"));
  m_counters.push_back(std::make_unique<CMessagePublishCounter<CQXJQYJData>>("class CQXJQYJData"));
}

std::string CMessageCounters::DumpAll() const {
  std::string text;
  for (const auto& counter : m_counters) text += counter->Dump();
  return text;
}

void CMessageCounters::UseLongHistory() {
  for (const auto& counter : m_counters) counter->UseLongHistory();
}

void CMessageCounters::UseShortHistory() {
  for (const auto& counter : m_counters) counter->UseShortHistory();
}

CMessageCounters& GetMessageCounters() {
  // The lock covers finding or making the collection, not its use: the returned reference is valid
  // only until DeleteMessageCounters runs.
  std::lock_guard<std::mutex> lock(g_collectionLock);
  if (!g_pCounters) g_pCounters = std::make_unique<CMessageCounters>();
  return *g_pCounters;
}

bool HaveMessageCounters() {
  std::lock_guard<std::mutex> lock(g_collectionLock);
  return g_pCounters != nullptr;
}

void DeleteMessageCounters() {
  // Declared outside the locked block, so the counters are destroyed, and unsubscribe, only after
  // the collection lock has been released.
  std::unique_ptr<CMessageCounters> counters;
  {
    std::lock_guard<std::mutex> lock(g_collectionLock);
    counters = std::move(g_pCounters);
  }
}

// The counted types, instantiated here where the members are defined (tests use them directly).
template class CMessagePublishCounter<CMachinePosition>;
template class CMessagePublishCounter<CDesignPlaneParameters>;
template class CMessagePublishCounter<CVerticalGuidanceParameters>;
template class CMessagePublishCounter<CQXJData>;
template class CMessagePublishCounter<CQXJQYJData>;

}  // namespace MessageCounter
