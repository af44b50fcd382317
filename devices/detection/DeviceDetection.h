#pragma once
// Device detection at start-up: listens to the machine's CAN bus, identifies the maker's sensors
// by their J1939 NAME (or, for plain-CAN tracers and the receiver, by the identifiers they send
// on) and hands each to the listener of its class and position. Every listener's state change
// reaches the owner through one notification delegate. All entry points run on one thread.

#include <map>
#include <memory>

#include "devices/can/CANFrame.h"
#include "devices/detection/DeviceHandlers.h"

class CCANFrameRouter;

// The bottom of every tree here: ticks and received frames come in, frames go out through the
// CAN port's router.
class DH_ProxiedCanPort : public ST_Source {
 public:
  DH_ProxiedCanPort() : m_lindoveRefs(m_lindovePoll) {}
  void SetRouter(CCANFrameRouter* router) { m_pRouter = router; }
  void Subscribe(int kind, ST_Subscription* node) override;
  int Control(ST_Record& record) override;
  void Stop(int64_t now);

  ST_SubscriptionList m_ticks{1};
  ST_SubscriptionList m_frames{2};

 private:
  CCANFrameRouter* m_pRouter = nullptr;
  BB_GlobalGetLindoveSoftwareVersion m_lindovePoll;
  BB_PollReference m_lindoveRefs;
};

// The device class of a NAME and ECU number (0 none, 11 generic), from the maker's class table.
struct DH_NameFields {
  int manufacturer, ecuInstance, functionInstance, function, vehicleSystem, vehicleSystemInstance, industryGroup;
};
DH_NameFields DecodeName(uint64_t name);
// Sets *needsEcu when a row matches the NAME but wants an ECU number not known yet.
int ClassifyDevice(uint64_t name, int ecu, bool* needsEcu);

class DH_ControlBox : public ST_State {
 public:
  DH_ControlBox();
  ~DH_ControlBox() override;

  void SetNotification(DH_NotifyDelegate d) { m_notify = d; }
  void SetRouter(CCANFrameRouter* router) { m_port.SetRouter(router); }
  void SetOwnAddress(DH_J1939ControlBox::OwnAddress d) { m_box.SetOwnAddress(d); }

  // now in program-tick milliseconds; received frames carry their own time stamp.
  void Tick(uint32_t nowMs);
  void Frame(const CCANFrame& frame);

  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  // Renumbers the first running tracer (instance 0, 1 or 2).
  void Readdress(int64_t now, int instance);

  // For the owner and tests.
  DH_ZB655Listener& Tracer(int member) { return m_tracers[member]; }  // members in instance order 1, 2, 0
  DH_QJ655Listener& Receiver() { return m_receiver; }
  DH_CrelvaneListener& ClassA(int instance) { return m_classA[instance]; }
  DH_CrelvaneListener& ClassB(int instance) { return m_classB[instance]; }
  DH_CrelvaneListener& Pair(int cls, int second) { return m_pairs[cls - 4][second]; }
  DH_CrelvaneListener& Class8() { return m_class8; }
  DH_CrelvaneListener& Class10() { return m_class10; }
  DH_GenericListener* Generic(uint64_t name);
  size_t GenericCount() const { return m_generic.size(); }
  DH_J1939ControlBox& J1939() { return m_box; }

 private:
  void DeviceReady(int64_t now, DH_J1939Remote* remote);
  DH_J1939DeviceHandler* ChooseListener(int cls, int instance, uint64_t name);

  DH_NotifyDelegate m_notify;
  DH_ZB655Listener m_tracers[3];
  DH_QJ655Listener m_receiver;
  DH_ProxiedCanPort m_port;
  DH_J1939ControlBox m_box;
  DH_CrelvaneListener m_classA[4];
  DH_CrelvaneListener m_classB[4];
  DH_CrelvaneListener m_pairs[4][2];  // classes 4 to 7: instance 0, any other instance
  DH_CrelvaneListener m_class8;
  DH_CrelvaneListener m_class10;
  std::map<uint64_t, std::shared_ptr<DH_GenericListener>> m_generic;
  std::vector<DH_J1939DeviceHandler*> m_attached;
};
