#pragma once
// The radio link of the site network: one per radio peer. It frames each site-network message,
// asks the peer to acknowledge it when the message wants that, retries and buffers while a frame
// is outstanding, cuts frames into the radio module's 32-byte chunks, and reassembles and checks
// what it receives.

#include <deque>
#include <string>
#include <vector>

#include "devices/statemachine/StateMachine.h"

struct TraceCategory;

// A site-network message: kind 7 of Control and the item of site-network subscriptions.
struct BB_QYXMessage : ST_Record {
  int64_t firstChunkTime = kNever;
  int priority = 0;
  bool internal = false;
  bool acknowledge = false;
  int source = 0;
  int link = -1;
  int destination = 0;
  const uint8_t* options = nullptr;
  uint32_t optionsLength = 0;
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
};

struct BB_QYXMessageHandler {
  virtual unsigned HandleQYXMessage(const BB_QYXMessage& message) = 0;

 protected:
  ~BB_QYXMessageHandler() = default;
};
class BB_QYXMessageSub : public ST_StateSub<BB_QYXMessageHandler, kListSiteMessages> {
 public:
  unsigned Handle(int64_t, const ST_Record* r) override {
    return r ? m_pHandler->HandleQYXMessage(*static_cast<const BB_QYXMessage*>(r)) : 0;
  }
};

// Header (5 bytes), options, data. Options go out with bit 0 set on all but the last.
std::vector<uint8_t> EncodeQYXMessage(const BB_QYXMessage& message);
// False when the bytes are shorter than the header or than its length field says.
bool DecodeQYXMessage(const uint8_t* bytes, uint32_t length, BB_QYXMessage& message);

// What a link needs from the physical layer below it.
class BB_QYXCirronetPLBase {
 public:
  virtual int SendChunk(int64_t now, int station, const uint8_t* chunk, uint32_t length) = 0;
  virtual void LinkTimedOut(int64_t now, int station) = 0;

 protected:
  ~BB_QYXCirronetPLBase() = default;
};

class BB_QYXCirronetLL : public ST_State1<ST_TickSub> {
 public:
  using Receive = ST_Delegate<void(const BB_QYXMessage& message)>;
  enum : int { kData = 0, kDataAcked = 1, kAck = 2 };

  BB_QYXCirronetLL(TraceCategory* category, const std::string& prefix, BB_QYXCirronetPLBase& physical, int peer);
  void SetReceive(Receive d) { m_receive = d; }
  int GetLinkNumber() const { return m_iLinkNumber; }
  int GetPeer() const { return m_iPeer; }
  bool IsConnected() const { return m_bConnected; }
  size_t Buffered() const { return m_buffer.size(); }

  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  unsigned HandleTick(int64_t now) override;

  void Connect();
  void Disconnect(int64_t now);
  void Send(int64_t now, const BB_QYXMessage& message);
  // 0 accepted or waiting for more, -1 dropped.
  int ReceiveChunk(int64_t now, const uint8_t* chunk, uint32_t length);

 private:
  struct Entry {
    int type;
    int sequence;
    std::vector<uint8_t> payload;
    size_t split;  // length of the first piece (network header and options); the rest is the data
  };
  void Transmit(int64_t now, int type, int sequence, const std::vector<uint8_t>& payload, size_t split);
  void SendBuffer(int64_t now);
  void SendAcknowledgement(int64_t now, int sequence);
  void ResetReassembly() { m_bAssembling = false, m_bRefusing = false; }
  int Drop(const char* what);
  void Process(int64_t now);

  TraceCategory* m_pCategory;
  std::string m_prefix;
  BB_QYXCirronetPLBase& m_physical;
  int m_iPeer;
  int m_iLinkNumber;
  Receive m_receive;
  bool m_bConnected = false;
  ST_Timer m_connection;
  bool m_bAwaiting = false;
  int m_iAwaited = -1;
  int m_iRetries = 0;
  ST_Timer m_ack;
  std::deque<Entry> m_buffer;
  uint32_t m_uChunkCounter = 0;
  uint32_t m_uFrameCounter = 0;

  // Receive side.
  uint32_t m_uExpectedChunk = 0;
  int m_iLastReceived = -1;
  bool m_bAssembling = false;
  bool m_bRefusing = false;  // a size mismatch: refuse the rest of this frame
  uint8_t m_header[7] = {};  // 6 header bytes, then the footer
  uint32_t m_uHeaderFill = 0;
  std::vector<uint8_t> m_payload;
  uint32_t m_uSize = 0;
  bool m_bFooter = false;
  int64_t m_llFirstChunk = 0;
};
