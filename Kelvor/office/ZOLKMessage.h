#pragma once
// CZOLKMessage: the frame of every office link message. A transport record (who, what kind,
// what code, how to re-send) and a payload of at most 509 bytes written and read through a
// cursor. Integers are big-endian; texts are 8-bit characters and a NUL.
//
// A write that does not fit is dropped whole (logged "Wireless message too large! Dropping %d
// byte!") and leaves the cursor, so smaller later fields may still fit. A read past the payload
// gives 0 or an empty text. The record's payload reference always points at the message's own
// buffer, also in copies.

#include <cstdint>
#include <string>

#include "Kelvor/office/transport/Mac.h"

class CZOLKMessage {
 public:
  static constexpr int kPayloadLimit = 509;
  // The application's re-send parameters of every request and message.
  static constexpr uint16_t kNotifyPeriod = 10;
  static constexpr uint32_t kRetryIntervalMs = 10000;

  CZOLKMessage();
  // From a received record: copies the payload (a longer one is cut to 509 bytes, logged).
  explicit CZOLKMessage(const MacReceivedPacket& record);
  CZOLKMessage(const CZOLKMessage& other);
  CZOLKMessage& operator=(const CZOLKMessage& other);
  virtual ~CZOLKMessage() = default;

  void AppendByte(uint8_t value);
  void AppendUShort(uint16_t value);
  void AppendULong(uint32_t value);
  void AppendBytes(const void* data, int count);
  // The text cut to maxCharacters, and its NUL.
  void AppendText(const std::string& text, size_t maxCharacters);

  uint8_t ReadByte();
  uint16_t ReadUShort();
  uint32_t ReadULong();
  // Copies up to and including the NUL, at most size bytes; the buffer always ends in a NUL.
  void ReadString(char* buffer, int size);
  // A text read into a 509-byte member.
  std::string ReadText();

  // Starts a message the machine sends: kind, peer, code and, for requests and messages, the
  // re-send parameters.
  void Begin(uint32_t kind, uint32_t address, uint16_t port, uint16_t code, uint16_t notifyPeriod = kNotifyPeriod,
             uint32_t retryIntervalMs = kRetryIntervalMs);
  // Starts a response to a received request: its record with kind 1, the response's code and
  // the request's type and sequence number as the answered ones.
  void BeginResponse(const MacReceivedPacket& request, uint16_t code);
  // Stores the cursor as the payload length (after the last write).
  void Finish();
  // Declares a payload length other than the content's (the portion done request's 100 zeros).
  void SetDeclaredLength(uint16_t length);

  const MacReceivedPacket& Record() const { return m_record; }
  const MacPacketDescriptor& Descriptor() const { return m_record.m_descriptor; }
  uint32_t Kind() const { return m_record.m_category; }
  uint16_t Code() const { return m_record.m_descriptor.m_code; }
  uint16_t PayloadLength() const { return m_record.m_descriptor.m_payloadLength; }
  const uint8_t* Payload() const { return m_payload; }
  uint16_t Cursor() const { return m_cursor; }
  void SetCursor(uint16_t cursor) { m_cursor = cursor; }

  // Peer of kinds 0, 1, 2 and 4; others read as 0 and ignore the write.
  uint32_t GetPeerAddress() const;
  uint16_t GetPeerPort() const;
  void SetPeer(uint32_t address, uint16_t port);

 private:
  bool Fits(int count);

  MacReceivedPacket m_record;
  uint8_t m_payload[kPayloadLimit + 1] = {};
  uint16_t m_cursor = 0;
};
