#pragma once
// The latest-message store: for a fixed list of message types, the newest message of each type
// and the program tick at which it arrived, for screens, dialogs and the web interface that need
// a current value without subscribing and queueing every message themselves.
//
//   std::shared_ptr<const CGPSInfo> info = KeepLatestMessage::GetLatest<CGPSInfo>(5000).Get();
//
// The reader (GetLatest) lives in SharedLib/threads/LatestMessage.h, where every library that
// shows a kept value can include it; this header adds the store that fills the records.
//
// The store object is a message trigger: each message is stored at once on the publishing
// thread, while the publisher holds the type's bus lock. Readers and ClearLatestMessages take
// the same lock, so nobody ever sees a half-assigned record. Messages are immutable once
// published, so a reader keeps and uses its shared copy without any lock; nothing is copied.
//
// The records are per type and process and outlive any store object: reading without a store
// (before start-up made it, or after it was deleted) simply finds nothing new.

#include <memory>
#include <mutex>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/win/WinTypes.h"

namespace KeepLatestMessage {

// One level per type of the list: each level derives from the level for the rest of the list,
// binds its type's record and stores every message of its type it is given.
template <class List>
class CLatest;

template <>
class CLatest<TL::TypelistEnd> : public CMessageTrigger {
 public:
  static constexpr size_t kTypeCount = 0;

 protected:
  void SubscribeAll() {}
  void UnsubscribeAll() {}
  static void ClearAll() {}
};

template <class T, class Next>
class CLatest<SubscribeMessage::GetLatest<T, Next>> : public CLatest<Next> {
  using Base = CLatest<Next>;
  using Reader = SubscribeMessage::GetLatest<T>;

 public:
  static constexpr size_t kTypeCount = Base::kTypeCount + 1;

  CLatest() : m_pRecord(&Reader::GetRecord()) {}

  using Base::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override {
    // The bus already holds the lock when it delivers; taking it again (it is re-entrant) keeps
    // a direct call just as safe.
    std::lock_guard<CCriticalSection> guard(Reader::GetLock());
    m_pRecord->m_dwTick = GetCurrentTickCount();
    m_pRecord->m_pMessage = std::move(payload);  // releases the previous message
  }

 protected:
  // The store does not count as a consumer: producers asking HasSubscribers<T> see only the
  // others.
  void SubscribeAll() {
    SubscribeToMessage<T>(this);
    IncrementSubscriberBaseline<T>();
    Base::SubscribeAll();
  }
  void UnsubscribeAll() {
    UnsubscribeFromMessage<T>(this);
    DecrementSubscriberBaseline<T>();
    Base::UnsubscribeAll();
  }
  // Empties every record in list order, each under its type's lock; the ticks stay.
  static void ClearAll() {
    {
      std::lock_guard<CCriticalSection> guard(Reader::GetLock());
      Reader::GetRecord().m_pMessage.reset();
    }
    Base::ClearAll();
  }

 private:
  SubscribeMessage::CLatestRecord<T>* m_pRecord;
};

// A store over a type list: subscribed to every type of the list while it exists.
template <class List>
class CLatestStore final : public CLatest<List> {
 public:
  CLatestStore() { this->SubscribeAll(); }
  ~CLatestStore() override { this->UnsubscribeAll(); }
  CLatestStore(const CLatestStore&) = delete;
  CLatestStore& operator=(const CLatestStore&) = delete;

  static void ClearRecords() { CLatest<List>::ClearAll(); }
};

}  // namespace KeepLatestMessage

// The 28 types the grade program keeps, outermost level first.
using CKeptMessageTypes = SubscribeMessage::LatestList<
    CMachinePosition,
    CDesignPlaneParameters,
    CNamedAlignmentNameList,
    CQJ655BenchInfo,
    CQYJInfo,
    CTamsoInfo,
    CMachinePositionStatus,
    CReferenceSurfaceList,
    CCrossSectionDesignEntities,
    CProfileDesignEntities,
    CStationingAndOffset,
    CVerticalGuidanceParameters,
    CHorizontalGuidanceParameters,
    CReachGuidanceParameters,
    CNearestAvoidZoneDistance,
    CCompactionData,
    CCANSensorDiagnostics,
    CGPSInfo,
    CRadioInfo,
    CIvraInfo,
    CSimpleMessage<ELiftStyleFromRoad, unsigned int>,
    CDynamicLiftOffsets,
    CTamsoScratchpadMessage,
    CCpuLoad,
    CQM_FlashingMessageData,
    CSimpleMessage<ERASManagerEvent, unsigned int>,
    CK7W3SoftwareID,
    CFTPSyncUIUpdate>::type;

using CLatestMessageStore = KeepLatestMessage::CLatestStore<CKeptMessageTypes>;

// The process-wide store, made on the first call (start-up makes it before any module exists).
CLatestMessageStore* GetLatestMessageStore();
// Deletes the store (the application's exit processing; an exit hook does it otherwise).
void DeleteLatestMessageStore();
// Empties the record of every kept type, in the order of the list; called before the modules
// are re-created so that no screen shows a value of the old configuration.
void ClearLatestMessages();
