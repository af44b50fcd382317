#include "SharedLib/threads/ThreadedJob.h"

#include "SharedLib/bus/Message.h"

void PublishThreadedJob(CThreadedJob* job) { (new CMessage<CThreadedJob>(job))->Publish(); }
