#pragma once
// Short questions to one device, each a state: Start subscribes at the device's source, sends the
// request (or takes a reference on a shared broadcast poll) and arms a time-out; the awaited reply
// finishes the state with 1, the time-out with 3. Replies that fail any check are ignored.

#include <string>

#include "devices/statemachine/StateMachine.h"

struct TraceCategory;

// Sends one J1939 message through `source` (Control kind 3); source address -1 (own).
int SendJ1939(ST_Source* source, int64_t now, int priority, int32_t pgn, int destination, const uint8_t* data,
              uint32_t length);
// Sends one extended-identifier CAN frame through `source` (Control kind 2).
int SendCANFrame(ST_Source* source, int64_t now, uint32_t id, const uint8_t* data, uint32_t length);

// Tick, reply subscription and optional global reference, with a one-shot time-out.
template <class... Parts>
class BB_RequestState : public ST_StateN<ST_TickSub, Parts...> {
 public:
  explicit BB_RequestState(int64_t timeout) { m_timeout.SetDuration(timeout); }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override {
    ST_StateN<ST_TickSub, Parts...>::Start(now, parent, source);
    Prepare();
    SendRequest(now);
    m_timeout.Arm(now);
    return 0;
  }
  unsigned HandleTick(int64_t now) override { return m_timeout.CheckOnce(now) ? kEventTimedOut : kEventNone; }

 protected:
  virtual void Prepare() {}
  virtual void SendRequest(int64_t now) { (void)now; }
  ST_Timer m_timeout;
};

using BB_J1939Request = BB_RequestState<BB_J1939MessageSub>;
using BB_CanRequest = BB_RequestState<BB_CanFrameSub>;

constexpr int32_t kPgnSoftwareVersion = 0xFFCA;
constexpr int32_t kPgnSoftwareId = 0xFEDA;
constexpr int32_t kPgnRequestPgn = 0xEA00;
constexpr int32_t kPgnProprietaryA = 0xEF00;
constexpr uint32_t kLindoveVersionId = 0x1555555B;
// The PC-friend exchange of the maker's devices: the request (proprietary A to the device) opens
// with these two bytes, the reply (proprietary B) with this one.
constexpr uint8_t kPCFriendRequestCode[2] = {0xDF, 0x50};
constexpr uint8_t kPCFriendReplyCode = 0x49;

// Waits for the device's answer to the shared 1 s software-version broadcast (3 s).
class BB_GetSoftwareVersion : public BB_RequestState<BB_J1939MessageSub, BB_GlobalRef<kControlJ1939VersionPoll>> {
 public:
  BB_GetSoftwareVersion() : BB_RequestState(3000000) {}
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;
  int GetEcu() const { return m_iEcu; }
  int GetApplicationVersion() const { return m_iApplication; }
  int GetLoaderVersion() const { return m_iLoader; }
  int GetValue13() const { return m_iValue13; }
  int GetValue3() const { return m_iValue3; }

 private:
  int m_iEcu = -1, m_iApplication = -1, m_iLoader = -1, m_iValue13 = -1, m_iValue3 = -1;
};

// Software identification (PGN 0xFEDA), 500 ms.
class BB_GetSoftwareId : public BB_J1939Request {
 public:
  BB_GetSoftwareId() : BB_RequestState(500000) {}
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;
  const std::string& GetText() const { return m_text; }

 protected:
  void SendRequest(int64_t now) override;

 private:
  std::string m_text;
};

// The PC-friend handshake, 500 ms; the reply carries the device's address and a checksum.
class BB_GetPCFriend : public BB_J1939Request {
 public:
  BB_GetPCFriend() : BB_RequestState(500000) {}
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;
  int GetByte2() const { return m_iByte2; }
  int GetByte3() const { return m_iByte3; }

 protected:
  void SendRequest(int64_t now) override;

 private:
  int m_iDeviceAddress = -1;
  int m_iByte2 = -1, m_iByte3 = -1;
};

// One parameter value, 500 ms; a reply with an error nibble finishes with 2.
class BB_GetParameter : public BB_J1939Request {
 public:
  explicit BB_GetParameter(uint16_t id = 0) : BB_RequestState(500000), m_uId(id) {}
  void SetParameterId(uint16_t id) { m_uId = id; }
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;
  int64_t GetValue() const { return m_llValue; }
  int GetStatus() const { return m_iStatus; }

 protected:
  void Prepare() override { m_llValue = -1, m_iStatus = -1; }
  void SendRequest(int64_t now) override;

 private:
  uint16_t m_uId;
  int64_t m_llValue = -1;
  int m_iStatus = -1;
};

// The broadcast software-version poll: at Start and every 1 s.
class BB_GlobalGetSoftwareVersion : public ST_State1<ST_TickSub> {
 public:
  BB_GlobalGetSoftwareVersion() { m_period.SetDuration(1000000); }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleTick(int64_t now) override;

 protected:
  virtual void Send(int64_t now);
  ST_Timer m_period;
};

// The Lindove sensors' broadcast version poll, a plain CAN frame.
class BB_GlobalGetLindoveSoftwareVersion : public BB_GlobalGetSoftwareVersion {
 protected:
  void Send(int64_t now) override;
};

// A reference count over a poll state: the first acquire starts it, the last release stops it.
class BB_PollReference {
 public:
  explicit BB_PollReference(ST_State& poll) : m_poll(poll) {}
  void Update(int64_t now, bool acquire, ST_Source* pollSource);
  int GetCount() const { return m_iCount; }

 private:
  ST_State& m_poll;
  int m_iCount = 0;
};

class BB_GetLindoveSoftwareVersion : public BB_RequestState<BB_CanFrameSub, BB_GlobalRef<kControlLindoveVersionPoll>> {
 public:
  explicit BB_GetLindoveSoftwareVersion(int ecu) : BB_RequestState(3000000), m_iWantedEcu(ecu) {}
  unsigned HandleCANFrame(const BB_CanFrameRecord& f) override;
  int GetApplicationVersion() const { return m_iApplication; }
  int GetLoaderVersion() const { return m_iLoader; }

 private:
  int m_iWantedEcu;
  int m_iApplication = -1, m_iLoader = -1;
};

// The identifier a ZB655 tracer of that instance sends on (0xFFFFFFFF, matching nothing, for an
// instance other than 0, 1 or 2).
uint32_t ZB655Identifier(int instance);
constexpr uint32_t kZB655CommandId = 0x1555555C;

class DH_ZB655GetSoftwareVersion : public BB_CanRequest {
 public:
  explicit DH_ZB655GetSoftwareVersion(int instance) : BB_RequestState(500000), m_iInstance(instance) {}
  unsigned HandleCANFrame(const BB_CanFrameRecord& f) override;
  int GetVersion() const { return m_iVersion; }

 protected:
  void SendRequest(int64_t now) override;

 private:
  int m_iInstance;
  int m_iVersion = -1;
};

class DH_ZB655GetSerialNumber : public BB_CanRequest {
 public:
  using SerialDelegate = ST_Delegate<void(int serial)>;
  explicit DH_ZB655GetSerialNumber(int instance, SerialDelegate onSerial = {})
      : BB_RequestState(500000), m_iInstance(instance), m_onSerial(onSerial) {}
  void SetDelegate(SerialDelegate onSerial) { m_onSerial = onSerial; }
  unsigned HandleCANFrame(const BB_CanFrameRecord& f) override;

 protected:
  void SendRequest(int64_t now) override;

 private:
  int m_iInstance;
  SerialDelegate m_onSerial;
};

class DH_ZB655SetMessageId : public BB_CanRequest {
 public:
  explicit DH_ZB655SetMessageId(int newInstance = 0) : BB_RequestState(500000), m_iNewInstance(newInstance) {}
  void SetNewInstance(int instance) { m_iNewInstance = instance; }
  unsigned HandleCANFrame(const BB_CanFrameRecord& f) override;

 protected:
  void SendRequest(int64_t now) override;

 private:
  int m_iNewInstance;
};

class DH_ZB655SetMemberAddress : public BB_CanRequest {
 public:
  explicit DH_ZB655SetMemberAddress(int instance) : BB_RequestState(500000), m_iInstance(instance) {}
  void SetMemberAddress(int member) { m_iMember = member; }
  void SetSerial(int serial) { m_iSerial = serial; }
  unsigned HandleCANFrame(const BB_CanFrameRecord& f) override;

 protected:
  void SendRequest(int64_t now) override;

 private:
  int m_iInstance;
  int m_iMember = 0;
  int m_iSerial = -1;
};
