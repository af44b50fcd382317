#pragma once
// Starting a worker thread for an owner that may use it only once it has set itself up on its
// own thread (subscribed, made its queues): start it, then wait a bounded time for its ready
// event. Kept out of WorkerThread.h, which most of the program includes.

#include "SharedLib/threads/WorkerThread.h"

enum class EWorkerStart { eReady, eStartFailed, eNotReadyInTime };

// Starts the thread and waits up to `timeoutMs` for it to report itself ready.
EWorkerStart StartAndWaitUntilReady(CWorkerThread& thread, DWORD timeoutMs);
