#pragma once
// A light J1939 view of the bus for device detection: which addresses are in use and by which
// NAME, which have settled (won) their address, a per-device event source, and sending from the
// program's own address (which this view never claims: the owner hands it in).

#include <memory>
#include <vector>

#include "devices/requests/Requests.h"

class DH_J1939Remote;

// What the local node needs from its owner.
class BB_J1939Local_Interface {
 public:
  virtual int GetOwnAddress() = 0;  // negative: none
  virtual DH_J1939Remote* FindByName(uint64_t name) = 0;
  virtual DH_J1939Remote* GetByAddress(int address) = 0;
  virtual DH_J1939Remote* CreateRemote(int64_t now, int address, uint64_t name) = 0;
  virtual void RemoveRemote(int64_t now, DH_J1939Remote* remote) = 0;
  virtual void RemoteWon(int64_t now, DH_J1939Remote* remote) = 0;
  virtual void RemoteLost(int64_t now, DH_J1939Remote* remote) = 0;

 protected:
  ~BB_J1939Local_Interface() = default;
};

// The handler a remote is bound to; told when the remote no longer holds its address.
class DH_RemoteBinding {
 public:
  virtual void DetachDevice(int64_t now, DH_J1939Remote* remote) = 0;

 protected:
  ~DH_RemoteBinding() = default;
};

constexpr int32_t kPgnAddressClaim = 0xEE00;
constexpr int32_t kPgnTpConnection = 0xEC00;
constexpr int32_t kPgnTpData = 0xEB00;

// The local node: decodes received frames, tracks address claims, sends J1939 messages.
class BB_J1939Local_Inner : public ST_State1<BB_CanFrameSub>, public ST_Source {
 public:
  explicit BB_J1939Local_Inner(BB_J1939Local_Interface& owner) : m_owner(owner), m_pollRefs(m_poll) {}
  unsigned HandleCANFrame(const BB_CanFrameRecord& frame) override;
  void Subscribe(int kind, ST_Subscription* node) override;
  int Control(ST_Record& record) override;
  void Stop(int64_t now) override;
  // Node-wide subscribers see every delivered J1939 record.
  void DispatchLocal(const BB_J1939MessageRecord& record) { m_list.Dispatch(record); }

 private:
  int SendSingle(BB_J1939MessageRecord& record);
  BB_J1939Local_Interface& m_owner;
  ST_SubscriptionList m_list{3};
  BB_GlobalGetSoftwareVersion m_poll;
  BB_PollReference m_pollRefs;
};

// One remote device at one address.
class BB_J1939Remote_Base : public ST_State1<ST_TickSub>, public ST_Source {
 public:
  explicit BB_J1939Remote_Base(BB_J1939Local_Inner& local, int address) : m_local(local), m_iAddress(address) {
    m_settle.SetDuration(250000);
  }
  void Subscribe(int kind, ST_Subscription* node) override;
  int Control(ST_Record& record) override;
  // A claim seen at this address: a new NAME restarts the settling time.
  void Claimed(int64_t now, uint64_t name);
  // Hands a received record to this device's subscribers, then to the node-wide ones.
  virtual void Deliver(const BB_J1939MessageRecord& record);

  int GetAddress() const { return m_iAddress; }
  uint64_t GetName() const { return m_ullName; }
  bool HasWon() const { return m_bWon; }
  uint64_t GetWonName() const { return m_ullWonName; }

 protected:
  BB_J1939Local_Inner& m_local;
  int m_iAddress;
  bool m_bHasName = false;
  uint64_t m_ullName = 0;
  ST_Timer m_settle;
  bool m_bWon = false;
  uint64_t m_ullWonName = 0;
  ST_SubscriptionList m_list{3};
};

class DH_J1939ControlBox;

class DH_J1939Remote : public BB_J1939Remote_Base {
 public:
  DH_J1939Remote(DH_J1939ControlBox& box, BB_J1939Local_Inner& local, int address);
  ~DH_J1939Remote() override;
  unsigned HandleTick(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  void Stop(int64_t now) override;
  void Deliver(const BB_J1939MessageRecord& record) override;

  void StartReporting(int64_t now);
  void StopReporting();
  // The device's own version query, started by detection when it needs the ECU number.
  void StartVersionQuery(int64_t now);
  void StartParameterQuery(int64_t now, uint16_t id);
  const BB_GetSoftwareVersion& GetVersion() const { return m_version; }
  const BB_GetParameter& GetParameter() const { return m_parameter; }
  int GetEcuNumber() const { return m_version.GetEcu(); }
  bool IsReporting() const { return m_bReporting; }
  // Asks the box to drop this remote: it finishes with 3 on its next tick (never from inside a
  // call that may still be running on it).
  void Drop() { m_bDrop = true; }

  DH_RemoteBinding* GetHandler() const { return m_pHandler; }
  void SetHandler(DH_RemoteBinding* handler) { m_pHandler = handler; }

 private:
  void SettleCheck(int64_t now);
  friend class DH_J1939ControlBox;
  DH_J1939ControlBox& m_box;
  ST_Timer m_ready;
  bool m_bReporting = false;
  BB_GetSoftwareVersion m_version;
  BB_GetParameter m_parameter;
  DH_RemoteBinding* m_pHandler = nullptr;
  ST_Timer m_activity;
  int m_iRequests = 0;
  bool m_bDrop = false;
};

// The owner of the local node and the table of remotes.
class DH_J1939ControlBox : public ST_State, public ST_Source, public BB_J1939Local_Interface {
 public:
  using OwnAddress = ST_Delegate<int()>;
  using DeviceReady = ST_Delegate<void(int64_t now, DH_J1939Remote* remote)>;

  DH_J1939ControlBox();
  ~DH_J1939ControlBox() override;
  void SetOwnAddress(OwnAddress d) { m_ownAddress = d; }
  void SetDeviceReady(DeviceReady d) { m_deviceReady = d; }

  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  void Subscribe(int kind, ST_Subscription* node) override { m_local.Subscribe(kind, node); }
  int Control(ST_Record& record) override;

  int GetOwnAddress() override;
  DH_J1939Remote* FindByName(uint64_t name) override;
  DH_J1939Remote* GetByAddress(int address) override;
  DH_J1939Remote* CreateRemote(int64_t now, int address, uint64_t name) override;
  void RemoveRemote(int64_t now, DH_J1939Remote* remote) override;
  void RemoteWon(int64_t now, DH_J1939Remote* remote) override;
  void RemoteLost(int64_t now, DH_J1939Remote* remote) override;

  void DeviceIsReady(int64_t now, DH_J1939Remote* remote) { m_deviceReady(now, remote); }
  const std::vector<std::unique_ptr<DH_J1939Remote>>& Remotes() const { return m_remotes; }

 private:
  friend class DH_J1939Remote;
  int SendBroadcast(const BB_J1939MessageRecord& record);
  OwnAddress m_ownAddress;
  DeviceReady m_deviceReady;
  BB_J1939Local_Inner m_local;
  std::vector<std::unique_ptr<DH_J1939Remote>> m_remotes;  // creation order
  DH_J1939Remote* m_apByAddress[256] = {};
};
