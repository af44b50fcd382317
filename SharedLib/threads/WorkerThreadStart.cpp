#include "SharedLib/threads/WorkerThreadStart.h"

#include "host/kernel/Wait.h"

EWorkerStart StartAndWaitUntilReady(CWorkerThread& thread, DWORD timeoutMs) {
  if (!thread.Start()) return EWorkerStart::eStartFailed;
  return WaitForSingleObject(thread.GetReadyEvent(), timeoutMs) == WAIT_OBJECT_0 ? EWorkerStart::eReady
                                                                                 : EWorkerStart::eNotReadyInTime;
}
