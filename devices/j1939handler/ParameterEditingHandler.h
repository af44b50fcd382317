#pragma once
// The display's side of the parameter-editing protocol (version 1.2) with one J1939 device that
// keeps numbered parameters: edit, info and info-range requests to the device, matched to their
// replies, sent three times 500 ms apart and then given up, each outcome reported through the
// owner's callbacks; and the same requests answered when the device asks the display about a
// parameter in the table.
//
// Every message is proprietary A (PGN 0xEF00), priority 6, to the partner's address; byte 0 is the
// code, ids are 16-bit least significant byte first:
//   0xC0 edit request        1-2 id, 3 type, 4.. the new value
//   0xC1 edit reply          1-2 id, 3 status, 4.. the value
//   0xC2 info request        1-2 id, 3 type
//   0xC3 info reply          1 (the request's type), 2-3 id, 4.. the value (blocks: multi-frame)
//   0xC4 info range request  1-2 first id, 3-4 last id
//   0xC5 info range reply    1-2 first id, 3-4 last id, 5 error (0 none), 6-7 replies to follow
// Only frames from the host device's address are taken; single frames come through a raw CAN
// stack of the handler's own, multi-frame messages through the owner (HandleJ1939Message).
//
// Owned by its host device handler and run on the I/O manager thread with it.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "devices/can/CANStack.h"
#include "devices/framework/ParameterValue.h"
#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

namespace ParameterEditing {

enum ECode : uint8_t {
  eEditRequest = 0xC0,
  eEditReply = 0xC1,
  eInfoRequest = 0xC2,
  eInfoReply = 0xC3,
  eInfoRangeRequest = 0xC4,
  eInfoRangeReply = 0xC5,
};

// What a given-up request was: for a parameter the code (0xC0 or 0xC2) and the parameter, for a
// range 0xC4 and the range.
struct SFailureNotice {
  uint8_t m_bCode = 0;
  uint16_t m_wFirstId = 0;
  uint16_t m_wLastId = 0;
  const CParameterValue* m_pParameter = nullptr;
};

class CHandler : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr DWORD kRetryMs = 500;
  static constexpr uint8_t kResends = 2;  // a request goes out three times in all
  static constexpr uint8_t kStatusMismatch = 4;
  static constexpr uint8_t kStatusNoHook = 3;

  using EditReplyCallback = std::function<void(const CParameterValue& parameter, uint8_t status)>;
  using InfoReplyCallback = std::function<void(const CParameterValue& parameter)>;
  using InfoRangeReplyCallback = std::function<void(uint16_t firstId, uint16_t lastId, uint8_t error, uint16_t count)>;
  using FailureCallback = std::function<void(const SFailureNotice& notice)>;
  // Host side: the device set a parameter (returns the reply's status) or asks for one.
  using ValueSetHook = std::function<uint8_t(CParameterValue& parameter)>;
  using ValueGetHook = std::function<void(CParameterValue& parameter)>;

  // `stack` is the display's node on the bus (its address is ours, its port carries the raw
  // stack); `host` the device handler whose device keeps the parameters. Variant 2: block info
  // replies come as multi-frame messages; variant 1: host-side edit replies repeat the value.
  CHandler(CJ1939_Stack& stack, CJ1939DeviceHandler* host, EditReplyCallback editReply, InfoReplyCallback infoReply,
           InfoRangeReplyCallback infoRangeReply, FailureCallback failure, int variant);
  // The same with the device followed by a remote-device stack of the owner's (which outlives
  // the handler) in place of a device handler; `name` names the device in the log.
  CHandler(CJ1939_Stack& stack, CJ1939_RemoteDeviceHandlerStack& peer, std::string name, EditReplyCallback editReply,
           InfoReplyCallback infoReply, InfoRangeReplyCallback infoRangeReply, FailureCallback failure, int variant);
  ~CHandler() override;

  // Takes ownership; an id already in the table keeps its first parameter (the new one is deleted).
  void AddParameter(CParameterValue* parameter);
  CParameterValue* FindParameter(uint16_t id) const;
  void SetValueSetHook(ValueSetHook hook) { m_valueSetHook = std::move(hook); }
  // For tests: the program sets none, so an info request is answered with the stored value.
  void SetValueGetHook(ValueGetHook hook) { m_valueGetHook = std::move(hook); }

  // False for an unknown id, a type other than the table's (logged) or a refused send.
  bool SendParameterEditRequest(const CParameterValue& value);
  bool SendParameterInfoRequest(const CParameterValue& value);
  bool SendParameterInfoRangeRequest(uint16_t firstId, uint16_t lastId);

  // A multi-frame info reply of a block parameter; true when the message had that form.
  bool HandleJ1939Message(const CJ1939Message& message);
  // Retries and time-outs: pending requests, range requests, expected ranges.
  void DoPeriodicProcessing(DWORD tick);
  void OnCANFrame(const CCANFrame& frame);

  bool IsPending(uint16_t id) const { return m_mapPending.count(id) != 0; }
  size_t GetExpectedRangeCount() const { return m_lstExpected.size(); }

 private:
  struct SPending {
    uint8_t m_bCode;
    uint8_t m_bSendCount;
    CParameterValue* m_pParameter;
    CPolledTimer m_retry;
  };
  struct SRangeRequest {
    uint16_t m_wFirstId;
    uint16_t m_wLastId;
    uint8_t m_bSendCount;
    CPolledTimer m_retry;
  };
  struct SExpectedRange {
    uint16_t m_wFirstId;
    uint16_t m_wLastId;
    CPolledTimer m_timer;
    uint16_t m_wRemaining;
  };

  bool SendParameterRequest(uint8_t code, const CParameterValue& value, const char* name);
  bool SendParameterMessage(uint8_t code, const CParameterValue& parameter);
  bool SendRangeMessage(uint16_t firstId, uint16_t lastId);
  bool IsFromHostDevice(uint8_t source) const;
  bool IsAwaitedReply(uint16_t id, bool requestedOnly);
  void OnEditReply(const CCANFrame& frame);
  void OnInfoReply(const CCANFrame& frame);
  void OnBlockInfoReply(uint16_t id, const uint8_t* block, uint32_t length);
  void OnInfoRangeReply(const CCANFrame& frame);
  void OnEditRequest(const CCANFrame& frame);
  void OnInfoRequest(const CCANFrame& frame);
  void SendReply(uint8_t destination, const uint8_t* data, uint8_t length);
  std::string HostName() const;

  ValueSetHook m_valueSetHook;
  ValueGetHook m_valueGetHook;
  EditReplyCallback m_editReply;
  InfoReplyCallback m_infoReply;
  InfoRangeReplyCallback m_infoRangeReply;
  FailureCallback m_failure;
  int m_nVariant;
  std::map<uint16_t, std::unique_ptr<CParameterValue>> m_mapParameters;
  std::map<uint16_t, SPending> m_mapPending;
  std::list<SRangeRequest> m_lstRanges;
  std::list<SExpectedRange> m_lstExpected;
  std::shared_ptr<CCAN_Stack> m_pRawStack;
  CJ1939_Stack& m_stack;
  CJ1939_RemoteDeviceHandlerStack* m_pPeer;
  std::string m_strHostName;
};

}  // namespace ParameterEditing
