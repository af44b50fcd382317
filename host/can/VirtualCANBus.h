#pragma once
// Virtual CAN buses inside the process.
//
// A bus is named ("can0") and made on first use; it lives as long as the process. Nodes attach
// to it; a frame one node sends reaches every other active node on the bus, in one order for
// all of them (the bus delivers under its lock), stamped with the host tick. A node can have its
// own frames echoed back as transmit confirmations.
//
// Each node has a bounded receive queue. When it is full the newest entry is dropped and the
// node's overrun count goes up: what is queued stays in order and nothing in it is overwritten,
// as a controller's receive FIFO behaves. A node can be held as a kernel handle
// (OpenVirtualCANNode): the handle is signalled while at least the node's signal level of entries
// (1 unless set) wait, so it can sit in WaitForMultipleObjects beside every other handle. Waiting
// consumes nothing.
//
// Faults for tests and simulations:
// - bus-off of one node or of the whole bus: sends fail with ECANSendResult::BusOff, the node
//   receives nothing and reports ECANErrorState::BusOff until it is recovered (SetBusOff(false),
//   which also zeroes its counters) or the bus is. Entering and leaving bus-off queues a status
//   entry on the node;
// - error frames (InjectErrorFrame) and error counters set by hand; they follow the usual rules:
//   +1 on the receive counter per error frame seen, +8 on the transmit counter per failed send,
//   -1 per frame received or sent, bus-off past 255, error passive from 128, warning from 96;
// - refusals: a node refuses its next N sends (ECANSendResult::Refused) without using the bus;
// - bit rate: a bus runs at one rate (250 kbit/s unless set). A node at another rate sees error
//   frames instead of frames, and what it sends reaches nobody: its transmit counter climbs,
//   the others see error frames. A node at rate 0 follows the bus.
// Acknowledgement is not modelled: a lone node's frames count as sent.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/can/VirtualCANFrame.h"
#include "host/kernel/Event.h"

namespace host {

class CVirtualCANNode;

struct VirtualCANNodeOptions {
  uint32_t capacity = 1024;  // receive queue size; 0 counts as 1
  uint32_t bitRate = 0;      // 0: whatever the bus runs at
  bool echo = false;         // own frames come back (VirtualCANEntry::echo set)
  bool active = true;        // takes part in traffic from the start
};

class CVirtualCANBus : public std::enable_shared_from_this<CVirtualCANBus> {
 public:
  // The bus of that name, made on first use; null for an empty name.
  static std::shared_ptr<CVirtualCANBus> Get(const std::string& name);

  const std::string& GetName() const { return m_name; }

  std::shared_ptr<CVirtualCANNode> Attach(const std::string& nodeName, const VirtualCANNodeOptions& options = {});
  // The first attached node of that name, or null.
  std::shared_ptr<CVirtualCANNode> FindNode(const std::string& nodeName) const;
  std::vector<std::string> GetNodeNames() const;

  void SetBitRate(uint32_t bitsPerSecond);
  uint32_t GetBitRate() const;

  // Bus-off of the whole bus: every node stops carrying traffic until SetBusOff(false). For tests:
  // nothing in the program puts a bus off.
  void SetBusOff(bool busOff);
  bool IsBusOff() const;

  // Every active node that is not bus-off sees one error frame (except `except`, the node that
  // reported it, when given).
  void InjectErrorFrame(const CVirtualCANNode* except = nullptr);

  explicit CVirtualCANBus(std::string name) : m_name(std::move(name)) {}

 private:
  friend class CVirtualCANNode;
  ECANSendResult Transmit(CVirtualCANNode* sender, VirtualCANFrame frame);
  void SetBusOffLocked(bool busOff);

  const std::string m_name;
  mutable std::mutex m_lock;  // taken before any node's lock
  // Nodes unlink themselves (under m_lock) before they are destroyed, so these stay valid.
  std::vector<CVirtualCANNode*> m_nodes;
  uint32_t m_bitRate = kCANDefaultBitRate;
  bool m_bBusOff = false;
};

class CVirtualCANNode final : public std::enable_shared_from_this<CVirtualCANNode> {
 public:
  CVirtualCANNode(std::shared_ptr<CVirtualCANBus> bus, std::string name, const VirtualCANNodeOptions& options);
  ~CVirtualCANNode();
  CVirtualCANNode(const CVirtualCANNode&) = delete;
  CVirtualCANNode& operator=(const CVirtualCANNode&) = delete;

  const std::string& GetName() const { return m_name; }
  const std::shared_ptr<CVirtualCANBus>& GetBus() const { return m_bus; }

  // Puts a frame on the bus. The frame's time is set by the bus; data beyond the length (all of
  // it for a remote frame) goes out as zeros.
  ECANSendResult Send(const VirtualCANFrame& frame);
  // Takes the oldest entry; false when none waits.
  bool Receive(VirtualCANEntry* entry);
  void Flush();
  VirtualCANNodeStatus GetStatus() const;

  void SetEcho(bool echo);
  // An inactive node neither sends (ECANSendResult::Offline) nor receives.
  void SetActive(bool active);
  void SetBitRate(uint32_t bitsPerSecond);
  // A smaller queue keeps its oldest entries; what no longer fits counts as overrun.
  void SetCapacity(uint32_t capacity);
  // The node counts as signalled while at least `level` entries wait (0 counts as 1).
  void SetSignalLevel(uint32_t level);
  // Sets `event` (never resets it) whenever an entry arrives and at least `level` entries wait,
  // and at once if that many wait already. Null removes it.
  void SetNotification(std::shared_ptr<CEvent> event, uint32_t level);
  // Queues a status entry with the node's present state and counters.
  void PostStatus();

  // Leaves the bus for good: sends answer ECANSendResult::Closed; what is queued can still be
  // read. Closing the node's last handle does this.
  void Detach();
  bool IsAttached() const;

  // Faults. SetBusOff(false) is the recovery: it also clears the error counters. For tests: nothing
  // in the program raises them.
  void SetBusOff(bool busOff);
  void SetErrorCounters(uint32_t txErrors, uint32_t rxErrors);
  void RefuseSends(uint32_t count);

  // The manual-reset event that is set exactly while the signal level of entries wait: what a
  // wait on the node's handle looks at.
  CEvent& GetSignal() const { return *m_pSignal; }

 private:
  friend class CVirtualCANBus;

  // All of these want m_lock held (and, where the bus state matters, the bus's lock first).
  ECANErrorState StateLocked() const;
  bool IsBusOffLocked() const { return StateLocked() == ECANErrorState::BusOff; }
  bool MatchesBusRateLocked() const;
  void PushLocked(ECANEntryKind kind, const VirtualCANFrame* frame, bool echo);
  void UpdateSignalLocked();
  // Runs a change of faults or counters and queues a status entry when bus-off began or ended.
  template <class F>
  void ChangeLocked(F change);

  const std::shared_ptr<CVirtualCANBus> m_bus;
  const std::string m_name;
  mutable std::mutex m_lock;
  std::deque<VirtualCANEntry> m_queue;
  const std::unique_ptr<CEvent> m_pSignal;  // set exactly while m_queue holds m_signalLevel entries or more
  uint32_t m_capacity;
  uint32_t m_signalLevel = 1;
  std::shared_ptr<CEvent> m_notify;
  uint32_t m_notifyLevel = 1;
  uint32_t m_overruns = 0;
  uint32_t m_bitRate;
  uint32_t m_txErrors = 0;
  uint32_t m_rxErrors = 0;
  uint32_t m_refusals = 0;
  bool m_bEcho;
  bool m_bActive;
  bool m_bBusOff = false;  // injected on this node
  bool m_bAttached = true;
};

// A node as a kernel handle (CloseHandle detaches it): null with ERROR_INVALID_PARAMETER for an
// empty bus name.
HANDLE OpenVirtualCANNode(const std::string& busName, const std::string& nodeName,
                          const VirtualCANNodeOptions& options = {});
// The node behind such a handle; null (last error ERROR_INVALID_HANDLE) for any other handle.
std::shared_ptr<CVirtualCANNode> LookupVirtualCANNode(HANDLE hNode);

}  // namespace host
