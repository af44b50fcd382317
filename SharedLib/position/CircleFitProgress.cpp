#include "SharedLib/position/CircleFitProgress.h"

#include <memory>
#include <new>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

void PublishCircleFitProgress(double fraction) {
  CMessage<CCircleFitProgress>* message = nullptr;
  try {
    message = new CMessage<CCircleFitProgress>(MakePooled<CCircleFitProgress>(fraction));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
  message->Publish();
}
