#include "devices/iomanager/WriteBuffersJob.h"

#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/trace/Trace.h"

void CWriteBuffersOnAnotherThread::Run() const {
  for (const SEntry& entry : m_vecEntries) {
    // An empty ring writes no file; only frames that could not be written are a fault.
    if (!entry.m_pBuffer->WriteLog(entry.m_strPath) && entry.m_pBuffer->GetCount() > 0)
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                          "SystemSnap: Error creating '%s' file.", entry.m_strPath.c_str());
  }
  if (m_pNotification) m_pNotification->Reply(m_pReplier);
}
