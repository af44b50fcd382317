#pragma once
// Message types, handlers and helpers that the bus tests share. The payloads are catalogue types
// whose payload classes are complete here.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

using CDoubleMessage = CSimpleMessage<double, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

template <class T>
std::shared_ptr<const T> MakeSimple(unsigned int param) {
  return MakePooled<T>(T{static_cast<decltype(T::m_Event)>(0), param});
}

template <class P>
void PublishAsync(std::shared_ptr<P> payload) {
  (new CMessage<std::remove_const_t<P>>(std::shared_ptr<const P>(std::move(payload))))->Publish();
}

template <class P>
void PublishSync(std::shared_ptr<P> payload) {
  (new CMessage<std::remove_const_t<P>>(std::shared_ptr<const P>(std::move(payload))))->PublishSynchronous();
}

// One handled message: its type ('D', 'C' or 'U'), its parameter and the handling thread.
struct HandledMessage {
  char type;
  unsigned int param;
  std::thread::id thread;
  bool operator==(const HandledMessage& other) const { return type == other.type && param == other.param; }
};

// Records what it handles of the three test types.
template <class Base>
class CRecordingHandler : public Base {
 public:
  using Base::Base;
  using Base::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDoubleMessage> payload) override {
    OnDouble(payload->m_Param);
    Record('D', payload->m_Param);
  }
  // Runs before a CDoubleMessage is recorded, on the handling thread.
  virtual void OnDouble(unsigned int) {}
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override { Record('C', payload->m_Param); }
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) override { Record('U', payload->m_Param); }

  std::vector<HandledMessage> Handled() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handled;
  }
  size_t Count() const { return m_count.load(); }

 private:
  void Record(char type, unsigned int param) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_handled.push_back(HandledMessage{type, param, std::this_thread::get_id()});
    }
    ++m_count;
  }

  mutable std::mutex m_lock;
  std::vector<HandledMessage> m_handled;
  std::atomic<size_t> m_count{0};
};

// The total of blocks handed out by all pools.
inline LONG TotalPoolBlocksInUse() {
  LONG total = 0;
  for (CFixedBlockPool* pool : GetPoolList()) total += pool->GetInUseCount();
  return total;
}
// The total of blocks all pools have ever made.
inline LONG TotalPoolBlocksMade() {
  LONG total = 0;
  for (CFixedBlockPool* pool : GetPoolList()) total += pool->GetInUseCount() + pool->GetFreeCount();
  return total;
}
