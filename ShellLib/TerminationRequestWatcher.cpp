#include "ShellLib/TerminationRequestWatcher.h"

#include <utility>

#include "host/kernel/Event.h"
#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"

CTerminationRequestWatcher::CTerminationRequestWatcher(std::function<void()> onRequest)
    : m_hStop(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  const HANDLE request = host::GetTerminationRequestEvent();
  m_thread = std::thread([onRequest = std::move(onRequest), stop = m_hStop, request] {
    const HANDLE handles[2] = {stop, request};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) onRequest();
  });
}

CTerminationRequestWatcher::~CTerminationRequestWatcher() {
  SetEvent(m_hStop);
  m_thread.join();
  CloseHandle(m_hStop);
}
