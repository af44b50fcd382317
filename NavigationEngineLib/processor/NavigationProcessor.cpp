/*
 * Runs design loading as small steps between queued messages on the module thread. A request drops
 * the old engine, records the new kind and file and starts an engine; the loop then steps it until
 * it fails, runs short of memory or is loaded. Failure paths call UnloadDesign before they report,
 * because both the status choice and the paging scheme message depend on what the unload has
 * already cleared. The engine, kind, file name and location handles are the state these methods
 * share.
 */
#include "NavigationEngineLib/processor/NavigationProcessor.h"

#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr UINT kDesignSurfaceString = 20048;  // "Design Surface"

template <typename... T>
void Log(LONG level, const char* format, T... arguments) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, format, arguments...);
}

}  // namespace

CNavigationProcessor::CNavigationProcessor(HANDLE startEvent, bool has3DSensors)
    : CThreadedModule(startEvent), m_bHas3DSensors(has3DSensors) {}

CNavigationProcessor::~CNavigationProcessor() = default;

void CNavigationProcessor::PublishConfigurationChange(int change, unsigned parameter) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(change), parameter})))
      ->Publish();
}

bool CNavigationProcessor::HasMemoryForDesign() {
  const uint64_t limit = CDesignMemoryBudget::GetLimit();
  // The first comparison keeps the unsigned subtraction from wrapping when use has passed the
  // limit. With a limit of 1000000, 692800 used leaves exactly 307200 and passes; 692801 does not.
  const uint64_t used = CDesignMemoryBudget::GetUsed();
  return used < limit && limit - used >= kMinimumFreeBytes;
}

void CNavigationProcessor::RequestGlobalBackdrop(bool) {}

void CNavigationProcessor::ReleaseGuidableLines() {}

// Leaves m_pEngine null, so without an override a request of a non-zero kind ends with
// eLoadStatusNoEngine.
int CNavigationProcessor::InitializeNavigationEngine() { return 1; }

void CNavigationProcessor::ThreadBody() {
  RequestGlobalBackdrop(false);
  while (!IsStopRequested()) {
    const bool loading = IsLoading();
    WaitAndProcessMessages(loading ? 0 : kIdleWaitMs);
    // A stop can arrive during the wait; leaving here avoids starting one more load step.
    // RunLoadTurn asks IsLoading again because the message just handled may have created or
    // dropped the engine.
    if (IsStopRequested()) break;
    RunLoadTurn();
  }
}

void CNavigationProcessor::RunLoadTurn() {
  if (IsLoading()) LoadDesignStep();
}

void CNavigationProcessor::ProcessDesignLoadRequest(const CDesignFileDetails& details) {
  if (details.m_nKind != 0)
    Log(eTraceInfo, "Design load request received: %s", details.m_strPath.c_str());
  else
    Log(eTraceInfo, "Design unloaded");
  // This must come before the two assignments below: UnloadDesign logs the old file name and then
  // clears kind and file, which would wipe the new request.
  if (m_pEngine) UnloadDesign();
  m_nDesignType = details.m_nKind;
  m_strDesignFile = details.m_strPath;
  const int result = InitializeNavigationEngine();
  ReleaseGuidableLines();
  if (m_pEngine) {
    // The loop starts the load's steps at once.
    RequestEndWait();
    return;
  }
  unsigned status = eLoadStatusUnloaded;
  if (details.m_nKind != 0) status = result == 2 ? eLoadStatusLoadDesignTwo : eLoadStatusLoadFailed;
  // A kind still set here means no engine was made, as a failed StartDesignLoad goes through
  // UnloadDesign, which zeroes it. So LoadDesign answering 2 keeps eLoadStatusLoadDesignTwo, while
  // a kind without an engine is changed to eLoadStatusNoEngine.
  if (m_nDesignType != 0) {
    Log(eTraceError, "InitializeNavigationEngine FAILED to create an engine.");
    status = eLoadStatusNoEngine;
  }
  m_nDesignType = 0;
  m_strDesignFile.clear();
  OnDesignRequestWithoutEngine(status);
}

void CNavigationProcessor::OnDesignRequestWithoutEngine(unsigned status) {
  PublishConfigurationChange(kDesignLoadFinishedChange, status);
  (new CMessage<CTrainingModeJumpPosition>(
       MakePooled<CTrainingModeJumpPosition>(C3DCoord{kNoValue, kNoValue, kNoValue}, 3)))
      ->Publish();
}

int CNavigationProcessor::StartDesignLoad() {
  m_dwLoadStartTick = GetCurrentTickCount();
  const int result = m_pEngine->LoadDesign(m_strDesignFile);
  m_dwLoadEndTick = GetCurrentTickCount();
  if (result != 0) {
    Log(eTraceError, "Design file %s FAILED to load.", m_strDesignFile.c_str());
    UnloadDesign();
  }
  return result;
}

void CNavigationProcessor::LoadDesignStep() {
  if (!m_pEngine) {
    m_bLoadCancelled = false;
    OnDesignLoadFinished(eLoadStatusNoEngineInStep);
    return;
  }
  if (!m_pEngine->ContinueLoading()) {
    Log(eTraceError, "Design file %s FAILED to load.", m_strDesignFile.c_str());
    UnloadDesign();
    OnDesignLoadFinished(eLoadStatusLoadFailed);
    return;
  }
  // Tested before the memory check, since OnDesignLoaded makes its own once the location handles
  // exist. A step that neither fails nor finishes simply returns, and the next turn continues.
  if (m_pEngine->m_bLoaded) {
    OnDesignLoaded();
    return;
  }
  if (!HasMemoryForDesign()) {
    Log(eTraceError, "Design file %s FAILED to load due to a lack of memory.", m_strDesignFile.c_str());
    UnloadDesign();
    OnDesignLoadFinished(eLoadStatusOutOfMemory);
  }
}

// Needs an engine, which is dereferenced for every slot. A null handle is stored as it is and left
// for OnDesignLoaded to judge.
void CNavigationProcessor::CreateLocationHandles() {
  for (std::shared_ptr<CDesignLocationHandle>& handle : m_aLocationHandles) handle = m_pEngine->CreateLocationHandle();
}

void CNavigationProcessor::OnDesignLoaded() {
  const DWORD now = GetCurrentTickCount();
  Log(eTraceInfo, "Design file loaded: %s", m_strDesignFile.c_str());
  // The end tick dates from StartDesignLoad, so the second figure spans all the steps since then.
  // The unsigned difference survives a tick wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  Log(eTraceInfo, "Load took %dms, PVM linework took %dms", int(m_dwLoadEndTick - m_dwLoadStartTick),
      int(now - m_dwLoadEndTick));
  CreateLocationHandles();
  bool allHandles = true;
  for (const std::shared_ptr<CDesignLocationHandle>& handle : m_aLocationHandles) allHandles = allHandles && handle;
  // One null handle ends the load as out of memory, even when the budget still has room.
  if (HasMemoryForDesign() && allHandles) {
    OnDesignLoadFinished(eLoadStatusLoaded);
    return;
  }
  Log(eTraceError, "Design file %s FAILED to load due to a lack of memory.", m_strDesignFile.c_str());
  UnloadDesign();
  OnDesignLoadFinished(eLoadStatusOutOfMemory);
}

void CNavigationProcessor::OnDesignLoadFinished(unsigned status) {
  if (status == eLoadStatusLoaded) {
    std::shared_ptr<CReferenceSurfaceList> list;
    if (m_pEngine && m_pEngine->HasReferenceSurfaces()) {
      std::vector<CReferenceSurfaceEntry> entries;
      m_pEngine->GetReferenceSurfaces(entries);
      const std::string name = LoadResourceString(kDesignSurfaceString);
      for (CReferenceSurfaceEntry& entry : entries)
        if (entry.m_nType == eDesignReferenceSurface || entry.m_nType == ePagedReferenceSurfacePair)
          entry.m_strName = name;
      list = std::make_shared<CReferenceSurfaceList>(std::move(entries));
    } else {
      list = GetDefaultReferenceSurfaceList();
    }
    if (!list) {
      Log(eTraceError, "Design file %s FAILED to load due to a lack of memory.", m_strDesignFile.c_str());
      UnloadDesign();
      status = eLoadStatusOutOfMemory;
    } else {
      // A flagged list changes only the status: the design stays loaded, and the list is still
      // stored and published.
      if (list->IsInvalidFile()) status = eLoadStatusSurfaceProblem;
      m_pReferenceSurfaces = list;
      (new CMessage<CReferenceSurfaceList>(std::shared_ptr<const CReferenceSurfaceList>(list)))->Publish();
    }
  }
  PublishConfigurationChange(kDesignLoadFinishedChange, status);
  // After a failed load the engine is already gone, so an empty scheme goes out in its place. An
  // engine that returns no scheme publishes none.
  std::shared_ptr<CPagingSchemeMessage> scheme =
      m_pEngine ? m_pEngine->CreatePagingSchemeMessage() : std::make_shared<CPagingSchemeMessage>(nullptr, 0);
  if (scheme) (new CMessage<CPagingSchemeMessage>(std::shared_ptr<const CPagingSchemeMessage>(scheme)))->Publish();
}

void CNavigationProcessor::UnloadDesign() {
  // Must be read before the engine is reset. A load that failed part way also sets the flag, since
  // its engine never became loaded.
  if (m_pEngine && !m_pEngine->m_bLoaded) m_bLoadCancelled = true;
  // A handle may refer into its engine's design: the handles go first.
  for (std::shared_ptr<CDesignLocationHandle>& handle : m_aLocationHandles) handle.reset();
  m_pEngine.reset();
  if (m_nDesignType != 0) {
    Log(eTraceInfo, "Design file unloaded or loading cancelled: %s", m_strDesignFile.c_str());
    m_nDesignType = 0;
    m_strDesignFile.clear();
  }
}
