/*
 * Simulates named CAN buses inside the process. A bus carries each sent frame into the bounded
 * queues of its other active nodes, and models bit rate mismatches, error counters and the bus-off
 * state. Nodes hold their bus alive, while the bus lists them by plain pointer until they detach.
 * The bus lock is taken before a node lock, and no two node locks are held together; anything that
 * reads the bus state or walks the node list needs the bus lock. Handles wrap nodes so callers can
 * wait for queued entries.
 */
#include "host/can/VirtualCANBus.h"

#include <algorithm>
#include <map>

#include "host/kernel/Tick.h"
#include "host/kernel/detail/EventObject.h"

namespace host {
namespace {

constexpr uint32_t kBusOffTxErrors = 256;  // the transmit counter at which a node is bus-off
constexpr uint32_t kMaxRxErrors = 255;

struct BusRegistry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<CVirtualCANBus>> buses;
};

BusRegistry& Registry() {
  // Never destroyed: driver libraries may still close nodes while the process exits.
  static BusRegistry* registry = new BusRegistry;
  return *registry;
}

bool IsValidFrame(const VirtualCANFrame& frame) {
  if (frame.length > 8) return false;
  return frame.id <= (frame.extended ? kCANMaxExtendedId : kCANMaxStandardId);
}

}  // namespace

// Needs the bus lock and the node lock, since the bus-off state depends on both. Only a change
// into or out of bus-off queues a status entry; crossing the warning or passive limits does not.
template <class F>
void CVirtualCANNode::ChangeLocked(F change) {
  bool wasBusOff = IsBusOffLocked();
  change();
  if (IsBusOffLocked() != wasBusOff && m_bActive) PushLocked(ECANEntryKind::Status, nullptr, false);
}

// ---- Bus ----------------------------------------------------------------------------------------

std::shared_ptr<CVirtualCANBus> CVirtualCANBus::Get(const std::string& name) {
  if (name.empty()) return nullptr;
  BusRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto& bus = registry.buses[name];
  // Buses are never removed from the registry, so bit rate and bus-off state outlast the nodes
  // that used them.
  if (!bus) bus = std::make_shared<CVirtualCANBus>(name);
  return bus;
}

std::shared_ptr<CVirtualCANNode> CVirtualCANBus::Attach(const std::string& nodeName,
                                                        const VirtualCANNodeOptions& options) {
  auto node = std::make_shared<CVirtualCANNode>(shared_from_this(), nodeName, options);
  std::lock_guard<std::mutex> guard(m_lock);
  // The guard is declared after the node, so if this throws, the bus lock is released before the
  // node's destructor takes it again.
  m_nodes.push_back(node.get());
  return node;
}

std::shared_ptr<CVirtualCANNode> CVirtualCANBus::FindNode(const std::string& nodeName) const {
  std::lock_guard<std::mutex> guard(m_lock);
  // The plain pointers stay valid under the bus lock, because a node's destructor needs that lock
  // to take itself off the list. With duplicate names the first live node attached wins.
  for (CVirtualCANNode* node : m_nodes) {
    if (node->m_name != nodeName) continue;
    // A node whose last reference is going away is still listed until its destructor unlinks it.
    auto shared = node->weak_from_this().lock();
    if (shared) return shared;
  }
  return nullptr;
}

std::vector<std::string> CVirtualCANBus::GetNodeNames() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<std::string> names;
  for (CVirtualCANNode* node : m_nodes) names.push_back(node->m_name);
  return names;
}

void CVirtualCANBus::SetBitRate(uint32_t bitsPerSecond) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bitRate = bitsPerSecond;
}

uint32_t CVirtualCANBus::GetBitRate() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bitRate;
}

void CVirtualCANBus::SetBusOff(bool busOff) {
  std::lock_guard<std::mutex> guard(m_lock);
  SetBusOffLocked(busOff);
}

void CVirtualCANBus::SetBusOffLocked(bool busOff) {
  if (m_bBusOff == busOff) return;
  std::vector<bool> wasBusOff;
  // The old states are collected before the flag changes. A node that was bus-off through its own
  // errors sees no change and gets no status entry. Both passes run under one bus lock, so the
  // indexes still match.
  for (CVirtualCANNode* node : m_nodes) {
    std::lock_guard<std::mutex> nodeGuard(node->m_lock);
    wasBusOff.push_back(node->IsBusOffLocked());
  }
  m_bBusOff = busOff;
  for (size_t i = 0; i < m_nodes.size(); ++i) {
    CVirtualCANNode* node = m_nodes[i];
    std::lock_guard<std::mutex> nodeGuard(node->m_lock);
    if (node->IsBusOffLocked() != wasBusOff[i] && node->m_bActive)
      node->PushLocked(ECANEntryKind::Status, nullptr, false);
  }
}

bool CVirtualCANBus::IsBusOff() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bBusOff;
}

// With a null exception every active node that is not bus-off sees the error.
void CVirtualCANBus::InjectErrorFrame(const CVirtualCANNode* except) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (CVirtualCANNode* node : m_nodes) {
    if (node == except) continue;
    std::lock_guard<std::mutex> nodeGuard(node->m_lock);
    if (!node->m_bActive || node->IsBusOffLocked()) continue;
    node->m_rxErrors = std::min(node->m_rxErrors + 1, kMaxRxErrors);
    node->PushLocked(ECANEntryKind::ErrorFrame, nullptr, false);
  }
}

// Works on its own copy of the frame, which is normalised first: bytes beyond the length are zero,
// and a remote frame carries no data but keeps its length.
ECANSendResult CVirtualCANBus::Transmit(CVirtualCANNode* sender, VirtualCANFrame frame) {
  if (!IsValidFrame(frame)) return ECANSendResult::Invalid;
  if (frame.remote) std::fill(std::begin(frame.data), std::end(frame.data), 0);
  std::fill(frame.data + frame.length, std::end(frame.data), 0);
  frame.extended = frame.extended ? 1 : 0;
  frame.remote = frame.remote ? 1 : 0;
  frame.reserved = 0;

  std::lock_guard<std::mutex> guard(m_lock);
  bool senderMatches;
  {
    std::lock_guard<std::mutex> senderGuard(sender->m_lock);
    if (!sender->m_bAttached) return ECANSendResult::Closed;
    if (!sender->m_bActive) return ECANSendResult::Offline;
    // Checked before bus-off, so a requested refusal is used up even while the node is bus-off.
    if (sender->m_refusals > 0) {
      --sender->m_refusals;
      return ECANSendResult::Refused;
    }
    if (sender->IsBusOffLocked()) return ECANSendResult::BusOff;
    senderMatches = sender->MatchesBusRateLocked();
    // From 0, the 32nd send at the wrong rate reaches 32 x 8 = 256 and takes the node off the bus;
    // the next one returns BusOff.
    if (!senderMatches) sender->ChangeLocked([&] { sender->m_txErrors = std::min(sender->m_txErrors + 8, kBusOffTxErrors); });
  }

  // Stamped once, so all receivers and the echo carry the same time.
  frame.time = GetTickCount();
  for (CVirtualCANNode* node : m_nodes) {
    if (node == sender) continue;
    std::lock_guard<std::mutex> nodeGuard(node->m_lock);
    if (!node->m_bActive || node->IsBusOffLocked()) continue;
    // A receiver at a different rate sees an error instead of the frame, without affecting the
    // sender's result. If the sender is the one at the wrong rate, every listening node gets the
    // error.
    if (senderMatches && node->MatchesBusRateLocked()) {
      if (node->m_rxErrors > 0) --node->m_rxErrors;
      node->PushLocked(ECANEntryKind::Frame, &frame, false);
    } else {
      node->m_rxErrors = std::min(node->m_rxErrors + 1, kMaxRxErrors);
      node->PushLocked(ECANEntryKind::ErrorFrame, nullptr, false);
    }
  }
  if (!senderMatches) return ECANSendResult::BitRateError;

  std::lock_guard<std::mutex> senderGuard(sender->m_lock);
  if (sender->m_txErrors > 0) --sender->m_txErrors;
  if (sender->m_bEcho) sender->PushLocked(ECANEntryKind::Frame, &frame, true);
  // A frame counts as sent even when no other node is there to receive it.
  return ECANSendResult::Sent;
}

// ---- Node ---------------------------------------------------------------------------------------

CVirtualCANNode::CVirtualCANNode(std::shared_ptr<CVirtualCANBus> bus, std::string name,
                                 const VirtualCANNodeOptions& options)
    : m_bus(std::move(bus)),
      m_name(std::move(name)),
      m_pSignal(std::make_unique<CEvent>(true, false)),
      m_capacity(std::max<uint32_t>(options.capacity, 1)),
      m_bitRate(options.bitRate),
      m_bEcho(options.echo),
      m_bActive(options.active) {}

// Unlinks the node while its members still exist; m_bus keeps the bus alive until then.
CVirtualCANNode::~CVirtualCANNode() { Detach(); }

ECANSendResult CVirtualCANNode::Send(const VirtualCANFrame& frame) { return m_bus->Transmit(this, frame); }

// A null entry discards the oldest one.
bool CVirtualCANNode::Receive(VirtualCANEntry* entry) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_queue.empty()) return false;
  if (entry) *entry = m_queue.front();
  m_queue.pop_front();
  UpdateSignalLocked();
  return true;
}

void CVirtualCANNode::Flush() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.clear();
  UpdateSignalLocked();
}

VirtualCANNodeStatus CVirtualCANNode::GetStatus() const {
  std::lock_guard<std::mutex> busGuard(m_bus->m_lock);
  std::lock_guard<std::mutex> guard(m_lock);
  VirtualCANNodeStatus status;
  status.queued = static_cast<uint32_t>(m_queue.size());
  status.capacity = m_capacity;
  status.overruns = m_overruns;
  status.txErrors = m_txErrors;
  status.rxErrors = m_rxErrors;
  // A node rate of 0 means it follows the bus.
  status.bitRate = m_bitRate ? m_bitRate : m_bus->m_bitRate;
  status.busBitRate = m_bus->m_bitRate;
  status.state = StateLocked();
  status.active = m_bActive ? 1 : 0;
  status.echo = m_bEcho ? 1 : 0;
  return status;
}

void CVirtualCANNode::SetEcho(bool echo) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bEcho = echo;
}

// Stops or resumes new entries only; what is queued stays readable and no status entry is made.
void CVirtualCANNode::SetActive(bool active) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bActive = active;
}

void CVirtualCANNode::SetBitRate(uint32_t bitsPerSecond) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bitRate = bitsPerSecond;
}

void CVirtualCANNode::SetCapacity(uint32_t capacity) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_capacity = std::max<uint32_t>(capacity, 1);
  while (m_queue.size() > m_capacity) {
    // The newest entries go first: shrinking from five queued to three loses the last two and adds
    // 2 to the overruns.
    m_queue.pop_back();
    ++m_overruns;
  }
  UpdateSignalLocked();
}

void CVirtualCANNode::SetSignalLevel(uint32_t level) {
  std::lock_guard<std::mutex> guard(m_lock);
  // At least 1, because a level of 0 would keep the signal set on an empty queue.
  m_signalLevel = std::max<uint32_t>(level, 1);
  UpdateSignalLocked();
}

void CVirtualCANNode::SetNotification(std::shared_ptr<CEvent> event, uint32_t level) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_notify = std::move(event);
  m_notifyLevel = std::max<uint32_t>(level, 1);
  // Entries already waiting notify at once, so a listener registered late does not have to wait
  // for the next one. This event is only ever set here, never reset.
  if (m_notify && m_queue.size() >= m_notifyLevel) m_notify->Set();
}

void CVirtualCANNode::PostStatus() {
  std::lock_guard<std::mutex> busGuard(m_bus->m_lock);
  std::lock_guard<std::mutex> guard(m_lock);
  PushLocked(ECANEntryKind::Status, nullptr, false);
}

// May run twice, from closing the last handle and from the destructor. The queue is kept, so
// remaining entries can still be received, while Send returns Closed.
void CVirtualCANNode::Detach() {
  std::lock_guard<std::mutex> busGuard(m_bus->m_lock);
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_bAttached) return;
  m_bAttached = false;
  auto& nodes = m_bus->m_nodes;
  nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
}

bool CVirtualCANNode::IsAttached() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bAttached;
}

void CVirtualCANNode::SetBusOff(bool busOff) {
  std::lock_guard<std::mutex> busGuard(m_bus->m_lock);
  std::lock_guard<std::mutex> guard(m_lock);
  ChangeLocked([&] {
    m_bBusOff = busOff;
    // Without clearing the counters, a transmit count of 256 would keep the node bus-off. A
    // bus-off of the whole bus still applies.
    if (!busOff) m_txErrors = m_rxErrors = 0;
  });
}

void CVirtualCANNode::SetErrorCounters(uint32_t txErrors, uint32_t rxErrors) {
  std::lock_guard<std::mutex> busGuard(m_bus->m_lock);
  std::lock_guard<std::mutex> guard(m_lock);
  ChangeLocked([&] {
    m_txErrors = std::min(txErrors, kBusOffTxErrors);
    m_rxErrors = std::min(rxErrors, kMaxRxErrors);
  });
}

void CVirtualCANNode::RefuseSends(uint32_t count) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Replaces the number of refusals left over from an earlier call.
  m_refusals = count;
}

// Goes from the worst state down, so the first match wins: 130 errors are passive, 100 a warning.
// Receive errors alone never lead to bus-off.
ECANErrorState CVirtualCANNode::StateLocked() const {
  if (m_bBusOff || m_bus->m_bBusOff || m_txErrors >= kBusOffTxErrors) return ECANErrorState::BusOff;
  if (m_txErrors >= 128 || m_rxErrors >= 128) return ECANErrorState::Passive;
  if (m_txErrors >= 96 || m_rxErrors >= 96) return ECANErrorState::Warning;
  return ECANErrorState::Active;
}

bool CVirtualCANNode::MatchesBusRateLocked() const { return m_bitRate == 0 || m_bitRate == m_bus->m_bitRate; }

void CVirtualCANNode::PushLocked(ECANEntryKind kind, const VirtualCANFrame* frame, bool echo) {
  // A full queue drops the new entry and keeps the old ones. The next entry that fits carries the
  // overrun count, which tells the reader about the loss.
  if (m_queue.size() >= m_capacity) {
    ++m_overruns;
    return;
  }
  VirtualCANEntry entry;
  entry.kind = kind;
  entry.echo = echo ? 1 : 0;
  // State and counters are those at the time of queuing, not of reading.
  entry.state = StateLocked();
  entry.txErrors = static_cast<uint16_t>(m_txErrors);
  entry.rxErrors = static_cast<uint16_t>(m_rxErrors);
  entry.overruns = m_overruns;
  if (frame)
    entry.frame = *frame;
  else
    entry.frame.time = GetTickCount();
  m_queue.push_back(entry);
  UpdateSignalLocked();
  if (m_notify && m_queue.size() >= m_notifyLevel) m_notify->Set();
}

void CVirtualCANNode::UpdateSignalLocked() {
  if (m_queue.size() >= m_signalLevel)
    m_pSignal->Set();
  else
    m_pSignal->Reset();
}

namespace {

// A node's entry in the handle table: signalled while the node's signal is set; closing the
// last handle detaches the node.
class CVirtualCANNodeObject final : public CKernelObject {
 public:
  explicit CVirtualCANNodeObject(std::shared_ptr<CVirtualCANNode> node) : m_node(std::move(node)) {}

  int GetWaitFds(pollfd* fds) const override { return m_node->GetSignal().GetWaitFds(fds); }
  // Does not use up the signal: waits keep succeeding until Receive or Flush brings the queue
  // below the signal level.
  bool TryAcquire() override { return m_node->GetSignal().IsSet(); }
  const char* GetKindName() const override { return "CAN node"; }
  // Someone may still hold the node from a lookup, so it is detached explicitly instead of waiting
  // for its destructor.
  void OnLastHandleClosed() override { m_node->Detach(); }

  const std::shared_ptr<CVirtualCANNode> m_node;
};

}  // namespace

// Fails for an empty bus name; otherwise the bus is created on first use.
HANDLE OpenVirtualCANNode(const std::string& busName, const std::string& nodeName,
                          const VirtualCANNodeOptions& options) {
  auto bus = CVirtualCANBus::Get(busName);
  if (!bus) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto node = bus->Attach(nodeName, options);
  if (!node) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterHandle(std::make_shared<CVirtualCANNodeObject>(std::move(node)));
}

std::shared_ptr<CVirtualCANNode> LookupVirtualCANNode(HANDLE hNode) {
  auto object = LookupHandleAs<CVirtualCANNodeObject>(hNode);
  // The returned pointer keeps the node alive even if the handle is closed meanwhile, though it is
  // then detached.
  return object ? object->m_node : nullptr;
}

}  // namespace host
