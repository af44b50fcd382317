#include "devices/statemachine/StateMachine.h"

#include "SharedLib/trace/Trace.h"

TraceCategory* StateMachineTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("ST.Messages", 1);
  return category;
}

namespace {
TraceCategory* Category() { return StateMachineTraceCategory(); }
}  // namespace

ST_Subscription::~ST_Subscription() { Unsubscribe(); }

void ST_Subscription::Unsubscribe() {
  WriteCategoryTrace(Category(), eTraceDebug, "Unsubscribe: Node %p", static_cast<void*>(this));
  if (!m_pList) return;
  for (ST_SubscriptionList::Cursor* c = m_pList->m_pCursor; c; c = c->outer)
    if (c->node == this) c->node = m_pNext;
  m_pPrev->m_pNext = m_pNext;
  m_pNext->m_pPrev = m_pPrev;
  m_pNext = m_pPrev = nullptr;
  m_pList = nullptr;
}

ST_SubscriptionList::ST_SubscriptionList(int identifier) : m_iIdentifier(identifier) {
  m_head.m_pNext = m_head.m_pPrev = &m_head;
  WriteCategoryTrace(Category(), eTraceDebug, "NewList: List %p %d", static_cast<void*>(this), m_iIdentifier);
}

ST_SubscriptionList::~ST_SubscriptionList() {
  // Nodes outlive a list only when their state outlives its source: leave them unlinked.
  while (!IsEmpty()) m_head.m_pNext->Unsubscribe();
  m_head.m_pNext = m_head.m_pPrev = nullptr;
}

void ST_SubscriptionList::Subscribe(int kind, ST_Subscription* node) {
  if (!node) return;
  if (node->m_pList) node->Unsubscribe();  // a node is in one list at most once
  WriteCategoryTrace(Category(), eTraceDebug, "Subscribe: List %p %d, Node %p %d", static_cast<void*>(this),
                     m_iIdentifier, static_cast<void*>(node), kind);
  node->m_pNext = m_head.m_pNext;
  node->m_pPrev = &m_head;
  m_head.m_pNext->m_pPrev = node;
  m_head.m_pNext = node;
  node->m_pList = this;
}

size_t ST_SubscriptionList::Count() const {
  size_t n = 0;
  for (const ST_Subscription* p = m_head.m_pNext; p != &m_head; p = p->m_pNext) ++n;
  return n;
}

void ST_SubscriptionList::Run(int64_t now, const ST_Record* record) {
  // A dispatch started from inside a handler (a frame sent and looped back at once) stacks its
  // cursor on the outer one; unsubscribing moves every cursor that points at the node.
  Cursor cursor{m_head.m_pNext, m_pCursor};
  m_pCursor = &cursor;
  while (cursor.node != &m_head) {
    ST_Subscription* node = cursor.node;
    cursor.node = node->m_pNext;
    const unsigned event = node->Handle(now, record);
    if (event != kEventNone) node->Notify(now, event);
  }
  m_pCursor = cursor.outer;
}

void ST_Source::Subscribe(int kind, ST_Subscription* node) {
  if (m_pUpstream) m_pUpstream->Subscribe(kind, node);
}

int ST_Source::Control(ST_Record& record) { return m_pUpstream ? m_pUpstream->Control(record) : -1; }

unsigned ST_State::Start(int64_t, ST_State* parent, ST_Source* source) {
  Store(parent, source);
  return 0;
}

void ST_State::Stop(int64_t) { Clear(); }

unsigned ST_SleepState::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State1<ST_TickSub>::Start(now, parent, source);
  m_timer.Arm(now);
  return 0;
}

unsigned ST_FunctionState::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State::Start(now, parent, source);
  if (!m_function.IsBound()) return kEventFailed;
  return m_function(now, this);
}

ST_SequentialStateList::ST_SequentialStateList(std::vector<ST_State*> states) : m_configured(std::move(states)) {
  m_working.reserve(m_configured.size());
}

void ST_SequentialStateList::Append(ST_State* state) {
  m_configured.push_back(state);
  m_working.reserve(m_configured.size());
}

unsigned ST_SequentialStateList::Start(int64_t now, ST_State* parent, ST_Source* source) {
  if (IsActive()) Stop(now);
  ST_State::Start(now, parent, source);
  m_working = m_configured;
  m_uNext = 0;
  if (m_working.empty()) return kEventDone;
  // The first state's own result is not acted on: a first state must not finish inside Start.
  m_working[0]->Start(now, this, GetSource());
  return 0;
}

void ST_SequentialStateList::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (m_uNext < m_working.size()) ++m_uNext;
  if (event != kEventDone) {
    Finish(now, event);
    return;
  }
  if (m_uNext >= m_working.size()) {
    Finish(now, kEventDone);
    return;
  }
  ST_State* next = m_working[m_uNext];
  const unsigned d = next->Start(now, this, GetSource());
  if (d != kEventNone) OnEvent(now, next, d);
}

void ST_SequentialStateList::Stop(int64_t now) {
  if (m_uNext < m_working.size() && m_working[m_uNext]->IsActive()) m_working[m_uNext]->Stop(now);
  m_working.clear();
  m_uNext = 0;
  ST_State::Stop(now);
}
