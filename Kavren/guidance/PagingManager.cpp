/*
 * Keeps the channel supplied and stepping on one thread. A pass of ThreadBody runs a cycle, then
 * waits and handles messages, so a scheme change never lands in the middle of a cycle. Both kinds
 * of message end in Adopt, with a scheme or with null. RunCycle feeds the channel a position when
 * one is usable and then gives it one step of work.
 */
#include "Kavren/guidance/PagingManager.h"

#include "Kavren/guidance/SolutionAccess.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/FileSystem.h"

namespace kavren {

namespace {

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributes(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CPagingManager::CPagingManager(HANDLE startEvent, SPagingManagerServices services)
    : CSubscribingObject(startEvent), m_services(std::move(services)) {
  m_sources.m_rootFolderExists = m_services.m_dataFolderExists
                                     ? m_services.m_dataFolderExists
                                     : std::function<bool()>([] { return FolderExists(GetRootFolder()); });
  m_sources.m_nPagesOutEvent = kStorageClosedEvent;
  m_sources.m_nPagingFailedEvent = kPagingFailedEvent;
  m_sources.m_bBoundaryLinework = false;
  m_sources.m_bLoadFirstAfterReplan = true;
  // Built last, so that every source above is set before the channel sees them.
  m_pChannel = std::make_unique<CPagingChannel>(0, m_sources);
}

// The thread runs ThreadBody and uses m_pChannel, so it has to end here, before the members are
// destroyed.
CPagingManager::~CPagingManager() { EndThreadBeforeDestruction(); }

void CPagingManager::Adopt(std::shared_ptr<CPagingScheme> scheme) {
  m_pChannel->OnSchemeMessage(std::make_shared<const CPagingSchemeMessage>(std::move(scheme), 0));
  // The paving program has no consumer handshake: a scheme is paged as soon as it is held.
  m_pChannel->SetReady();
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) {
  // A null message is ignored; a message holding a null scheme is not, and clears the channel.
  if (!payload) return;
  Adopt(payload->GetScheme());
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  // A card put in again may hold other files: every page is forgotten until the processor
  // hands a scheme again.
  if (payload && payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) Adopt(nullptr);
}

void CPagingManager::RunCycle() {
  if (!m_pChannel->HasScheme()) return;
  if (m_services.m_latestSolution) {
    if (const std::shared_ptr<const C3DSolution> solution = m_services.m_latestSolution(kMaximumSolutionAgeMs)) {
      const C3DCoord origin = FrameOrigin(*solution, 0);
      // 1e308 marks a coordinate without a value. The channel then keeps its last position.
      if (origin.x != 1e308 && origin.y != 1e308)
        m_pChannel->UpdatePosition(origin.x, origin.y, SolutionDirection(*solution));
    }
  }
  // Runs without a new position too, so pages already planned go on being read or released.
  m_pChannel->DoWork(m_bStop);
}

void CPagingManager::ThreadBody() {
  while (!IsStopRequested()) {
    RunCycle();
    WaitAndProcessMessages(kCycleMs);
  }
}

}  // namespace kavren
