/*
 * Builds the command sequences for the instrument's start and for a search, and works the queue's
 * front command step by step. A search is queued through PrepareWindow, which overwrites the
 * caller's modified window and queues a window command only when that changed, so the caller must
 * pass the same object back next time. Pump removes a command only when it completes; a failed one
 * stays at the front until the caller clears or pops it.
 */
#include "devices/handlers/QYJCommandQueue.h"

#include "SharedLib/trace/Trace.h"

namespace {
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
}  // namespace

void CQYJCommandQueue::AppendStart(bool radio900MHz) {
  PushBack(CQYJCommand::StartStep1(radio900MHz));
  // The second argument is a start delay in ms, so this read is sent 500 ms after its first step.
  PushBack(CQYJCommand::ReadWord(201, 500));
  PushBack(CQYJCommand::StartStep3());
  PushBack(CQYJCommand::StartStep4());
  PushBack(CQYJCommand::StartStep5());
  PushBack(CQYJCommand::StationRecord());
  PushBack(CQYJCommand::FullWindow());
}

int CQYJCommandQueue::PrepareWindow(bool full, bool front, const CQYJSearchWindow& fullWindow,
                                    CQYJSearchWindow& modified, const CLastMeasurement& last,
                                    const CSearchSettings& settings) {
  // Taken before modified is overwritten, since the comparison below decides whether the
  // instrument needs a new window.
  const CQYJSearchWindow previous = modified;
  int result = eQYJSearchFull;
  // An old measurement only centres a window while the instrument still has the full one.
  const bool centred = last.m_bRecent || modified.IsEqualWithin(fullWindow, 0.01);
  CQYJSearchWindow around;
  if (!full && centred &&
      around.MakeModified(last.m_dHorizontal, last.m_dZenith, last.m_dDistance, settings.m_dWindowWidth,
                          settings.m_dWindowHeight)) {
    modified = around;
    result = eQYJSearchModified;
  } else {
    modified = fullWindow;
  }
  if (modified.IsValid() && !modified.IsEqualWithin(previous, 0.01)) {
    // Only this copy is converted, so modified stays in radians for the next comparison.
    CQYJSearchWindow gon = modified;
    gon.RadiansToGon();
    const CQYJCommand command =
        CQYJCommand::SetWindow(gon.m_dLeftGon, gon.m_dRightGon, gon.m_dTopGon, gon.m_dBottomGon);
    if (front) {
      PushFront(command);
    } else {
      PushBack(command);
    }
  }
  return result;
}

int CQYJCommandQueue::AppendSearch(bool fullWindow, const CQYJSearchWindow& window, CQYJSearchWindow& modified,
                                   const CLastMeasurement& last, const CSearchSettings& settings) {
  // Clearing first drops leftover commands, so the stop goes out before the new window.
  Clear();
  PushBack(CQYJCommand::Stop());
  const int searchState = PrepareWindow(fullWindow, false, window, modified, last, settings);
  PushBack(CQYJCommand::ReadWord(13, 0));
  PushBack(CQYJCommand::Search(settings.m_nAutoFindTimeout));
  PushBack(CQYJCommand::Sync(settings.m_nTargetFoundTimeout));
  return searchState;
}

CQYJPumpResult CQYJCommandQueue::Pump(DWORD now, const BYTE* answer, int length, CJ1939_Stack& stack) {
  CQYJPumpResult result;
  if (m_CommandList.empty()) return result;
  CQYJCommand& command = m_CommandList.front();
  result.m_bWorked = true;
  if (!command.HasStarted()) {
    result.m_bStarted = true;
    result.m_nTotalTimeout = command.GetTotalTimeout();
    WriteTraceIfEnabled(kInfo, "New command started %s timeout=%d", command.GetText().c_str(), result.m_nTotalTimeout);
  }
  result.m_nState = command.Step(now, answer, length, stack);
  // Copied before pop_front below, which destroys the element that command refers to.
  result.m_command = command;
  if (result.m_nState == eQYJCommandCompleted) {
    const std::string response(answer ? reinterpret_cast<const char*>(answer) : "",
                               answer && length > 0 ? static_cast<size_t>(length) : 0);
    m_CommandList.pop_front();
    WriteTraceIfEnabled(kInfo, "Command completed OK: response=%s", response.c_str());
  }
  return result;
}
