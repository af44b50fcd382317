#pragma once
// Device handlers as states: each takes one device from first sight to configured by running a
// fixed list of request states against it, reports every change of its own state, and drops to
// failed on the first failing step.

#include <vector>

#include "devices/detection/J1939NetworkView.h"

enum EHandlerState : int {
  kHandlerIdle = 0,
  kHandlerConfiguring = 1,
  kHandlerFailed = 2,
  kHandlerRunning = 3,
  kHandlerConflict = 4,
};

class DH_DeviceHandler;

// Sent on every change of a handler's state: to the handler's own delegate, then to its owner.
struct DH_StateNotification : ST_Record {
  DH_DeviceHandler* handler = nullptr;
  int handlerKind = 0;
  int identity = 0;
  int state = 0;
};
using DH_NotifyDelegate = ST_Delegate<void(const DH_StateNotification& notification)>;

class DH_DeviceHandler : public ST_State {
 public:
  explicit DH_DeviceHandler(const char* category);
  void SetStateDelegate(DH_NotifyDelegate d) { m_stateDelegate = d; }
  void SetOwnerNotifier(DH_NotifyDelegate d) { m_ownerNotifier = d; }
  void SetKind(int kind) { m_iKind = kind; }
  void SetIdentity(int identity) { m_iIdentity = identity; }
  int GetKind() const { return m_iKind; }
  int GetIdentity() const { return m_iIdentity; }
  int GetHandlerState() const { return m_iState; }
  ST_State* GetCurrentOperation() const { return m_pCurrent; }

  void SetState(int64_t now, int target);
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  // The state run while running; none for every listener here.
  virtual ST_State* GetRunningState() { return nullptr; }

 protected:
  void Configure(std::vector<ST_State*> operations);
  void AppendOperation(ST_State* operation);
  // Stops the current operation and enters `state` with none, notifying once per change.
  void EnterWithoutOperation(int64_t now, int state);
  void Notify(int64_t now);
  // A failing step: logs and enters failed.
  void Fail(int64_t now, unsigned event);
  void NextOperation(int64_t now);

  TraceCategory* m_pCategory;
  std::vector<ST_State*> m_configured;
  std::vector<ST_State*> m_working;
  ST_State* m_pCurrent = nullptr;

 private:
  DH_NotifyDelegate m_stateDelegate;
  DH_NotifyDelegate m_ownerNotifier;
  int m_iState = kHandlerIdle;
  int m_iKind = 0;
  int m_iIdentity = 0;
};

class DH_CrelvaneDeviceHandler;

// Checks the bound device's software version against the minimums (2 below them, else 1).
class DH_CrelvaneSoftwareVersion : public ST_State {
 public:
  explicit DH_CrelvaneSoftwareVersion(DH_CrelvaneDeviceHandler& handler) : m_handler(handler) {}
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  void SetMinimums(int application, int loader) { m_iMinApplication = application, m_iMinLoader = loader; }
  const BB_GetSoftwareVersion& GetInner() const { return m_inner; }

 private:
  unsigned Compare(int application, int loader) const;
  BB_GetSoftwareVersion m_inner;
  DH_CrelvaneDeviceHandler& m_handler;
  int m_iMinApplication = 0;
  int m_iMinLoader = 0;
};

class DH_J1939DeviceHandler : public DH_DeviceHandler, public DH_RemoteBinding {
 public:
  enum : int { kWithPCFriend = 1, kWithSoftwareVersion = 2, kWithSoftwareId = 4 };
  DH_J1939DeviceHandler(const char* category, int flags);
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;

  void AttachDevice(int64_t now, DH_J1939Remote* remote);
  void DetachDevice(int64_t now, DH_J1939Remote* remote) override;
  void DetachAll(int64_t now);
  const std::vector<DH_J1939Remote*>& Devices() const { return m_devices; }
  DH_J1939Remote* GetDevice() const { return m_devices.size() == 1 ? m_devices[0] : nullptr; }
  int GetDeviceAddress() const;
  uint64_t GetDeviceName() const;
  virtual int GetEcuNumber() const;

 protected:
  void Reevaluate(int64_t now);
  std::vector<DH_J1939Remote*> m_devices;
  BB_GetSoftwareId m_softwareId;
};

class DH_CrelvaneDeviceHandler : public DH_J1939DeviceHandler {
 public:
  DH_CrelvaneDeviceHandler(const char* category, int flags);
  int GetEcuNumber() const override;
  DH_CrelvaneSoftwareVersion& GetVersionCheck() { return m_version; }

 protected:
  DH_CrelvaneSoftwareVersion m_version;
  BB_GetPCFriend m_pcFriend;
};

class DH_CrelvaneListener : public DH_CrelvaneDeviceHandler {
 public:
  DH_CrelvaneListener() : DH_CrelvaneDeviceHandler("DH.Crelvane", kWithSoftwareVersion) {}
};

// Any other J1939 device: a query it ignores does not stop it from reaching running.
class DH_GenericListener : public DH_CrelvaneDeviceHandler {
 public:
  DH_GenericListener() : DH_CrelvaneDeviceHandler("DH.GenericDevice", kWithSoftwareVersion | kWithSoftwareId) {}
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
};

class DH_PlainCanDeviceHandler;

// Watches one plain-CAN identifier: the first frame starts configuration, 500 ms of silence
// returns the handler to idle.
class DH_PlainCanHelper : public ST_State2<ST_TickSub, BB_CanFrameSub> {
 public:
  DH_PlainCanHelper(DH_PlainCanDeviceHandler& handler, uint32_t id) : m_handler(handler), m_uId(id) {
    m_silence.SetDuration(500000);
  }
  unsigned HandleTick(int64_t now) override;
  unsigned HandleCANFrame(const BB_CanFrameRecord& frame) override;
  void SetIdentifier(uint32_t id) { m_uId = id; }

 private:
  uint32_t m_uMask = 0xFFFFFFFF;
  DH_PlainCanDeviceHandler& m_handler;
  uint32_t m_uId;
  ST_Timer m_silence;
};

class DH_PlainCanDeviceHandler : public DH_DeviceHandler {
 public:
  DH_PlainCanDeviceHandler(const char* category, uint32_t id) : DH_DeviceHandler(category), m_helper(*this, id) {}
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;

 protected:
  DH_PlainCanHelper m_helper;
};

class DH_ZB655Listener : public DH_PlainCanDeviceHandler {
 public:
  explicit DH_ZB655Listener(int instance);
  // Gives the tracer a new instance number: serial, member address, message identifier, idle.
  void Readdress(int64_t now, int instance);
  int GetInstance() const { return m_iInstance; }

 private:
  void StoreSerial(int serial) { m_setMember.SetSerial(serial); }
  unsigned BackToIdle(int64_t now, ST_FunctionState*);
  int m_iInstance;
  DH_ZB655GetSoftwareVersion m_version;
  DH_ZB655SetMessageId m_setId;
  DH_ZB655SetMemberAddress m_setMember;
  DH_ZB655GetSerialNumber m_serial;
  ST_FunctionState m_toIdle;
};

class DH_QJ655Listener : public DH_PlainCanDeviceHandler {
 public:
  DH_QJ655Listener();

 private:
  BB_GetLindoveSoftwareVersion m_version;
};
