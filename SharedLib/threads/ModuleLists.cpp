#include "SharedLib/threads/ModuleLists.h"

#include <vector>

#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/WaitForAllHandles.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"

namespace {

const char* KindWord(int kind) { return kind == CModuleLists::kPersistentModules ? "persistent " : ""; }

DWORD Low32(const void* value) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(value)); }

}  // namespace

CModuleLists::CModuleLists() : m_hStartEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CModuleLists::~CModuleLists() {
  if (m_hStartEvent) CloseHandle(m_hStartEvent);
  // A module whose thread is still running must not be deleted under it.
  for (auto* list : {&m_normalModules, &m_persistentModules}) {
    for (const auto& module : *list) module->EndThread();
    list->clear();
  }
}

bool CModuleLists::AddModule(std::shared_ptr<CThreadedModule> module, int kind) {
  if (!module) return false;
  const std::string name = module->GetThreadName();
  if (!module->Start()) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceError), "Unable to start %s%s thread (Error = %d)", KindWord(kind),
                        name.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  WriteTraceIfEnabled(ThreadingTrace(eTraceInfo), "Created %s threaded module \"%s\" : handle = 0x%x : id = 0x%x",
                      KindWord(kind), name.c_str(), Low32(module->GetThreadHandle()), module->GetThreadIdentifier());
  (kind == kPersistentModules ? m_persistentModules : m_normalModules).push_back(std::move(module));
  return true;
}

bool CModuleLists::AddModule(CThreadedModule* module, int kind) {
  return AddModule(std::shared_ptr<CThreadedModule>(module), kind);
}

void CModuleLists::WaitUntilReady(bool includePersistent) {
  std::vector<HANDLE> ready;
  for (const auto& module : m_normalModules) ready.push_back(module->GetReadyEvent());
  if (includePersistent) {
    for (const auto& module : m_persistentModules) ready.push_back(module->GetReadyEvent());
  }
  if (!ready.empty()) WaitForAllObjects(static_cast<DWORD>(ready.size()), ready.data(), TRUE, INFINITE);
  SetEvent(m_hStartEvent);
}

void CModuleLists::StartThreads() {
  WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "Starting Threads\n");
  WaitUntilReady(false);
}

void CModuleLists::StartAllThreads() {
  WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "Starting All Threads\n");
  WaitUntilReady(true);
}

void CModuleLists::DeleteModules(int kind) {
  auto& list = kind == kPersistentModules ? m_persistentModules : m_normalModules;
  const char* word = KindWord(kind);
  for (const auto& module : list) {
    const std::string name = module->GetThreadName();
    WriteTraceIfEnabled(ThreadingTrace(eTraceInfo), "%s%s thread is being told to Die().", word, name.c_str());
    if (!module->Stop()) {
      WriteTraceIfEnabled(ThreadingTrace(eTraceError), "%s%s thread timed out on Die() request.", word, name.c_str());
      // Ended here, while the whole module still exists: its destructors must not run under it.
      module->EndThread();
    }
  }
  for (const auto& module : list)
    WriteTraceIfEnabled(ThreadingTrace(eTraceInfo), "Deleting %smodule: %s", word, module->GetThreadName().c_str());
  list.clear();
}
