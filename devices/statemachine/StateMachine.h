#pragma once
// The state-machine engine of the CAN layer: trees of small states that are started, take ticks
// and received records through subscriptions, finish with an event code and are stopped by their
// parent. Everything runs on the one thread that feeds ticks and frames in; nothing here locks.
//
// Times are signed 64-bit microseconds on the program tick (ms * 1000); kNever never expires.
// Event codes: 1 done, 2 failed, 3 timed out or lost; other values pass through unchanged.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

constexpr int64_t kNever = 0x7FFFFFFFFFFFFFFF;

enum : unsigned { kEventNone = 0, kEventDone = 1, kEventFailed = 2, kEventTimedOut = 3 };

// Subscription list kinds, and the kinds of the records passed to ST_Source::Control.
enum : int { kListTicks = 1, kListCANFrames = 2, kListJ1939Messages = 3, kListSiteMessages = 7 };
enum : int {
  kControlSendCANFrame = 2,
  kControlSendJ1939 = 3,
  kControlJ1939VersionPoll = 5,
  kControlLindoveVersionPoll = 6,
  kControlSendSiteMessage = 7,
  kControlReadAddresses = 8,
};

// A deadline and a duration.
struct ST_Timer {
  int64_t m_llDeadline = kNever;
  int64_t m_llDuration = kNever;

  void SetDuration(int64_t duration) { m_llDuration = duration; }
  void Arm(int64_t now) { m_llDeadline = m_llDuration == kNever ? kNever : now + m_llDuration; }
  void Disarm() { m_llDeadline = kNever; }
  bool IsArmed() const { return m_llDeadline != kNever; }
  // True once on expiry; the timer is then disarmed.
  bool CheckOnce(int64_t now) {
    if (m_llDeadline == kNever || now < m_llDeadline) return false;
    m_llDeadline = kNever;
    return true;
  }
  // True on expiry; the timer is then re-armed one duration after now.
  bool CheckPeriodic(int64_t now) {
    if (m_llDeadline == kNever || now < m_llDeadline) return false;
    Arm(now);
    return true;
  }
};

// Every record handed to Control or dispatched to a list starts with its kind and its time.
struct ST_Record {
  int kind;
  int64_t time;
};

struct BB_CanFrameRecord : ST_Record {
  uint8_t extended = 1;
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

struct BB_J1939MessageRecord : ST_Record {
  int priority = 6;
  int32_t pgn = 0;
  int source = -1;       // -1: the sender's own address
  int destination = -1;  // -1: the node the request goes through decides
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

struct BB_GlobalRefRecord : ST_Record {
  uint8_t acquire = 0;
};

struct BB_AddressRecord : ST_Record {
  int ownAddress = -1;
  int deviceAddress = -1;
};

// A bound pair {object, function}; calling an unbound delegate does nothing and gives R{}.
template <class Sig>
class ST_Delegate;
template <class R, class... A>
class ST_Delegate<R(A...)> {
 public:
  using Function = R (*)(void* object, A...);
  ST_Delegate() = default;
  ST_Delegate(void* object, Function function) : m_pObject(object), m_pfn(function) {}
  template <class T, R (T::*M)(A...)>
  static ST_Delegate Bind(T* object) {
    return ST_Delegate(object, [](void* o, A... a) -> R { return (static_cast<T*>(o)->*M)(a...); });
  }
  bool IsBound() const { return m_pfn != nullptr; }
  R operator()(A... a) const {
    if (!m_pfn) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return m_pfn(m_pObject, a...);
  }

 private:
  void* m_pObject = nullptr;
  Function m_pfn = nullptr;
};

class ST_SubscriptionList;
class ST_State;
struct TraceCategory;

// "ST.Messages": the list lines (new list, subscribe, unsubscribe), at debug level.
TraceCategory* StateMachineTraceCategory();

// An intrusive list node with a virtual Handle/Notify pair.
class ST_Subscription {
 public:
  ST_Subscription() = default;
  virtual ~ST_Subscription();
  ST_Subscription(const ST_Subscription&) = delete;
  ST_Subscription& operator=(const ST_Subscription&) = delete;

  // `now` is the tick time or the record's time; `record` is null for ticks.
  virtual unsigned Handle(int64_t now, const ST_Record* record) = 0;
  virtual void Notify(int64_t now, unsigned event) { (void)now, (void)event; }

  bool IsSubscribed() const { return m_pList != nullptr; }
  void Unsubscribe();

 private:
  friend class ST_SubscriptionList;
  ST_Subscription* m_pNext = nullptr;
  ST_Subscription* m_pPrev = nullptr;
  ST_SubscriptionList* m_pList = nullptr;
};

// A circular list of subscriptions with a dispatch cursor, so that a handler may unsubscribe
// itself or any other node while the list is dispatched.
class ST_SubscriptionList {
 public:
  explicit ST_SubscriptionList(int identifier);
  ~ST_SubscriptionList();
  ST_SubscriptionList(const ST_SubscriptionList&) = delete;
  ST_SubscriptionList& operator=(const ST_SubscriptionList&) = delete;

  // Links the node at the front (the newest node is called first); `kind` is only logged.
  void Subscribe(int kind, ST_Subscription* node);
  void Dispatch(int64_t now) { Run(now, nullptr); }
  void Dispatch(const ST_Record& record) { Run(record.time, &record); }
  bool IsEmpty() const { return m_head.m_pNext == &m_head; }
  size_t Count() const;

 private:
  friend class ST_Subscription;
  struct Head : ST_Subscription {
    unsigned Handle(int64_t, const ST_Record*) override { return 0; }
  };
  void Run(int64_t now, const ST_Record* record);
  struct Cursor {
    ST_Subscription* node;
    Cursor* outer;
  };
  Head m_head;
  Cursor* m_pCursor = nullptr;
  int m_iIdentifier;
};

// Where states subscribe and send their requests. A source passes what it does not handle to
// its upstream source; at the end of the chain subscriptions are ignored and requests fail (-1).
class ST_Source {
 public:
  explicit ST_Source(ST_Source* upstream = nullptr) : m_pUpstream(upstream) {}
  virtual ~ST_Source() = default;
  virtual void Subscribe(int kind, ST_Subscription* node);
  // 0 done, negative failed.
  virtual int Control(ST_Record& record);
  void SetUpstream(ST_Source* upstream) { m_pUpstream = upstream; }
  ST_Source* GetUpstream() const { return m_pUpstream; }

 private:
  ST_Source* m_pUpstream;
};

class ST_State {
 public:
  ST_State() = default;
  virtual ~ST_State() = default;
  ST_State(const ST_State&) = delete;
  ST_State& operator=(const ST_State&) = delete;

  // A child reports that it finished with `event`.
  virtual void OnEvent(int64_t now, ST_State* from, unsigned event) { (void)now, (void)from, (void)event; }
  // 0: running; anything else: finished at once with that event.
  virtual unsigned Start(int64_t now, ST_State* parent, ST_Source* source);
  virtual void Stop(int64_t now);

  ST_State* GetParent() const { return m_pParent; }
  ST_Source* GetSource() const { return m_pSource; }
  bool IsActive() const { return m_bActive; }
  // Reports to the parent, when there is one.
  void Finish(int64_t now, unsigned event) {
    if (m_pParent) m_pParent->OnEvent(now, this, event);
  }

 protected:
  void Store(ST_State* parent, ST_Source* source) {
    m_pParent = parent, m_pSource = source, m_bActive = true;
  }
  void Clear() { m_pParent = nullptr, m_pSource = nullptr, m_bActive = false; }

 private:
  ST_State* m_pParent = nullptr;
  ST_Source* m_pSource = nullptr;
  bool m_bActive = false;
};

// Subscription kinds. A state embeds them through ST_StateN and implements the matching handler.
struct ST_TickHandler {
  virtual unsigned HandleTick(int64_t now) = 0;
 protected:
  ~ST_TickHandler() = default;
};
struct BB_CanFrameHandler {
  virtual unsigned HandleCANFrame(const BB_CanFrameRecord& frame) = 0;

 protected:
  ~BB_CanFrameHandler() = default;
};
struct BB_J1939MessageHandler {
  virtual unsigned HandleJ1939Message(const BB_J1939MessageRecord& message) = 0;
 protected:
  ~BB_J1939MessageHandler() = default;
};
// A subscription embedded in a state: its events go to the state's parent.
template <class HandlerT, int Kind>
class ST_StateSub : public ST_Subscription {
 public:
  using Handler = HandlerT;
  static constexpr int kKind = Kind;
  void Bind(ST_State* state, Handler* handler) { m_pState = state, m_pHandler = handler; }
  void Attach(int64_t, ST_Source* source) {
    if (source) source->Subscribe(kKind, this);
  }
  void Detach(int64_t, ST_Source*) { Unsubscribe(); }
  void Notify(int64_t now, unsigned event) override {
    if (m_pState) m_pState->Finish(now, event);
  }

 protected:
  ST_State* m_pState = nullptr;
  Handler* m_pHandler = nullptr;
};

class ST_TickSub : public ST_StateSub<ST_TickHandler, kListTicks> {
 public:
  unsigned Handle(int64_t now, const ST_Record*) override { return m_pHandler->HandleTick(now); }
};
class BB_CanFrameSub : public ST_StateSub<BB_CanFrameHandler, kListCANFrames> {
 public:
  unsigned Handle(int64_t, const ST_Record* r) override {
    return r ? m_pHandler->HandleCANFrame(*static_cast<const BB_CanFrameRecord*>(r)) : 0;
  }
};
class BB_J1939MessageSub : public ST_StateSub<BB_J1939MessageHandler, kListJ1939Messages> {
 public:
  unsigned Handle(int64_t, const ST_Record* r) override {
    return r ? m_pHandler->HandleJ1939Message(*static_cast<const BB_J1939MessageRecord*>(r)) : 0;
  }
};
// A reference on a shared global poll, taken at Start and released at Stop of its state.
template <int N>
class BB_GlobalRef {
 public:
  struct Handler {};
  void Bind(ST_State*, Handler*) {}
  void Attach(int64_t now, ST_Source* source) {
    m_pSource = source;
    if (!m_pSource) return;
    BB_GlobalRefRecord r{};
    r.kind = N, r.time = now, r.acquire = 1;
    m_pSource->Control(r);
  }
  void Detach(int64_t now, ST_Source*) {
    if (!m_pSource) return;
    BB_GlobalRefRecord r{};
    r.kind = N, r.time = now, r.acquire = 0;
    m_pSource->Control(r);
    m_pSource = nullptr;
  }
  bool IsHeld() const { return m_pSource != nullptr; }

 private:
  ST_Source* m_pSource = nullptr;
};

// A state with embedded parts (subscriptions, a global reference): Start attaches each part at
// the source, Stop detaches each; destroying the state unsubscribes (the subscriptions' own
// destructors).
template <class... Parts>
class ST_StateN : public ST_State, public Parts::Handler... {
 public:
  ST_StateN() {
    std::apply([this](auto&... p) { (p.Bind(this, this), ...); }, m_parts);
  }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override {
    if (IsActive()) DetachAll(now);
    Store(parent, source);
    std::apply([&](auto&... p) { (p.Attach(now, source), ...); }, m_parts);
    return 0;
  }
  void Stop(int64_t now) override {
    DetachAll(now);
    Clear();
  }

 private:
  void DetachAll(int64_t now) {
    std::apply([&](auto&... p) { (p.Detach(now, GetSource()), ...); }, m_parts);
  }
  std::tuple<Parts...> m_parts;
};

template <class A>
using ST_State1 = ST_StateN<A>;
template <class A, class B>
using ST_State2 = ST_StateN<A, B>;
template <class A, class B, class C>
using ST_State3 = ST_StateN<A, B, C>;

// Waits one duration from Start, then finishes with 1.
class ST_SleepState : public ST_State1<ST_TickSub> {
 public:
  explicit ST_SleepState(int64_t duration = kNever) { m_timer.SetDuration(duration); }
  void SetDuration(int64_t duration) { m_timer.SetDuration(duration); }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleTick(int64_t now) override { return m_timer.CheckOnce(now) ? kEventDone : kEventNone; }

 private:
  ST_Timer m_timer;
};

// Runs one bound function at Start and finishes with its result (2 with none bound).
class ST_FunctionState : public ST_State {
 public:
  using Function = ST_Delegate<unsigned(int64_t now, ST_FunctionState* state)>;
  ST_FunctionState() = default;
  explicit ST_FunctionState(Function function) : m_function(function) {}
  void SetFunction(Function function) { m_function = function; }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;

 private:
  Function m_function;
};

// Runs its states one after another; the first failure (any event but 1) ends the list with that
// event. The same state may appear several times.
class ST_SequentialStateList : public ST_State {
 public:
  ST_SequentialStateList() = default;
  explicit ST_SequentialStateList(std::vector<ST_State*> states);
  void Append(ST_State* state);
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  void Stop(int64_t now) override;
  size_t Remaining() const { return m_working.size() - m_uNext; }

 private:
  std::vector<ST_State*> m_configured;
  std::vector<ST_State*> m_working;  // capacity reserved with the configured list
  size_t m_uNext = 0;                // the working list's first entry
};
