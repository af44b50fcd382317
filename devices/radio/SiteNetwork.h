#pragma once
// The site network above the radio links: the physical layer over the J1939 radio box (one link
// per radio station plus the broadcast link), one slave per station link that finds the network
// and its instrument nodes and registers local instrument interfaces, and the manager that says
// whether the network is available.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/radio/RadioLinkLayer.h"

class BB_QYXNetworkLayerBase {
 public:
  virtual ~BB_QYXNetworkLayerBase() = default;
  virtual void LinkConnected(int64_t now, BB_QYXCirronetLL* link) = 0;
  virtual void LinkDisconnected(int64_t now, BB_QYXCirronetLL* link) = 0;
};

constexpr int kQYXBroadcast = 63;

// The radio box relays chunks to and from the module; PGN 0xEF00 both ways.
class BB_QYXDirectCirronetPL : public ST_State1<BB_J1939MessageSub>, public BB_QYXCirronetPLBase {
 public:
  BB_QYXDirectCirronetPL(TraceCategory* category, BB_QYXNetworkLayerBase& network);
  ~BB_QYXDirectCirronetPL() override;
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& message) override;
  int SendChunk(int64_t now, int station, const uint8_t* chunk, uint32_t length) override;
  void LinkTimedOut(int64_t now, int station) override;

  BB_QYXCirronetLL& Broadcast() { return m_broadcast; }
  BB_QYXCirronetLL* Link(int station) const { return station > 0 && station < 63 ? m_links[station].get() : nullptr; }

 private:
  BB_QYXCirronetLL* GetOrCreate(int64_t now, int station);
  void RemoveLink(int64_t now, int station);
  TraceCategory* m_pCategory;
  BB_QYXNetworkLayerBase& m_network;
  BB_QYXCirronetLL m_broadcast;
  std::unique_ptr<BB_QYXCirronetLL> m_links[63];
};

class BB_QYXSlave;

// The handle a registering agent keeps; its source is the slave's.
class BB_QYXSlaveRegistration : public ST_Source {
 public:
  BB_QYXSlaveRegistration(ST_Source* slave, int number, uint32_t serial)
      : ST_Source(slave), m_iNumber(number), m_uSerial(serial) {}
  int GetNumber() const { return m_iNumber; }
  uint32_t GetSerial() const { return m_uSerial; }

 private:
  int m_iNumber;
  uint32_t m_uSerial;
};

class BB_QYXSlave : public ST_State, public BB_QYXNetworkLayerBase, public ST_Source {
 public:
  using SlaveEvent = ST_Delegate<void(int64_t now, BB_QYXSlave* slave)>;
  using NodeInitialised = ST_Delegate<void(int64_t now, BB_QYXSlave* slave, int number, uint32_t serial, const std::string& name)>;
  using NodeUnregistered = ST_Delegate<void(int64_t now, BB_QYXSlave* slave, int number)>;

  explicit BB_QYXSlave(TraceCategory* category) : m_pCategory(category) {}
  ~BB_QYXSlave() override;
  void SetNetworkConnected(SlaveEvent d) { m_connected = d; }
  void SetNetworkDisconnected(SlaveEvent d) { m_disconnected = d; }
  void SetNodeInitialised(NodeInitialised d) { m_initialised = d; }
  void SetNodeUnregistered(NodeUnregistered d) { m_unregistered = d; }

  void LinkConnected(int64_t now, BB_QYXCirronetLL* link) override;
  void LinkDisconnected(int64_t now, BB_QYXCirronetLL* link) override;
  void Subscribe(int kind, ST_Subscription* node) override;
  int Control(ST_Record& record) override;

  // Null when the name is refused; the name is cut to 50 bytes.
  BB_QYXSlaveRegistration* Register(int64_t now, int number, uint32_t serial, const std::string& name);
  // False for a number that has no registration.
  bool Unregister(int64_t now, int number);

  const std::vector<int>& Nodes() const { return m_nodes; }
  bool IsNetworkConnected() const { return m_bNetwork; }
  const std::string& GetNetworkName() const { return m_networkName; }
  uint32_t GetNetworkValue() const { return m_uNetworkValue; }
  int GetNetworkId() const { return m_iNetworkId; }

 private:
  void Receive(const BB_QYXMessage& message);
  void SendInternal(int64_t now, const std::vector<uint8_t>& data);
  TraceCategory* m_pCategory;
  SlaveEvent m_connected, m_disconnected;
  NodeInitialised m_initialised;
  NodeUnregistered m_unregistered;
  ST_SubscriptionList m_list{7};
  std::vector<int> m_nodes;
  BB_QYXCirronetLL* m_pLink = nullptr;
  std::map<int, std::unique_ptr<BB_QYXSlaveRegistration>> m_registrations;
  std::string m_networkName;
  uint32_t m_uNetworkValue = 0;
  int m_iNetworkId = -1;
  bool m_bNetwork = false;
};

class BB_QYXSlaveManager : public ST_State, public BB_QYXNetworkLayerBase {
 public:
  using Available = ST_Delegate<void(bool available)>;
  explicit BB_QYXSlaveManager(TraceCategory* category) : m_pCategory(category) {}
  ~BB_QYXSlaveManager() override;
  void SetAvailable(Available d) { m_available = d; }
  void SetNetworkConnected(BB_QYXSlave::SlaveEvent d) { m_forward = d; }
  void LinkConnected(int64_t now, BB_QYXCirronetLL* link) override;
  void LinkDisconnected(int64_t now, BB_QYXCirronetLL* link) override;
  void Stop(int64_t now) override;
  bool IsAvailable() const { return m_bAvailable; }
  BB_QYXSlave* Slave(int linkNumber) const;
  size_t SlaveCount() const { return m_slaves.size(); }

 private:
  void UpdateAvailability();
  TraceCategory* m_pCategory;
  Available m_available;
  BB_QYXSlave::SlaveEvent m_forward;
  bool m_bAvailable = false;
  std::map<int, std::unique_ptr<BB_QYXSlave>> m_slaves;
};
