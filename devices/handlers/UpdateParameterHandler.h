#pragma once
// One write of a numbered parameter into a J1939 device, and the recognition of the device's
// replies to it. The owning configuring state sends a write, hands every message from the device
// to OnMessageReceived and reads GetStatus after a consumed one; time-outs are the owner's.
//
// All messages are proprietary A (PGN 0xEF00) to or from the device, little-endian:
//   0xD2 write         1-2 parameter, 3.. value (T)
//   0xD2 answer        1-2 parameter (low 12 bits), 3 result code, 4.. echoed value (T)
//   0xD6 value report  1 type (low 4 bits), 2-3 parameter (low 12 bits), 4.. value (T)
//   0xD0 edit session  1 status (0 or absent: started, other: refused)
// A write is confirmed by an answer with result 0 echoing the written value, or by a value report
// of type 2 carrying the written value. Every reply is taken only when it holds its whole layout.
//
// Used on the I/O manager thread by the state that owns it.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "devices/j1939/RemoteDeviceStack.h"

template <class T>
class CUpdateParameterHandler {
  static_assert(std::is_same_v<T, unsigned short> || std::is_same_v<T, unsigned char>);

 public:
  enum EStatus : int32_t {
    eConfirmed = 0,
    eNotConfirmed = 1,  // every new write, and every failure
    eEditStarted = 13,  // the device reported its edit session as started
  };
  static constexpr uint8_t kWrite = 0xD2;
  static constexpr uint8_t kValueReport = 0xD6;
  static constexpr uint8_t kEditSession = 0xD0;
  static constexpr uint8_t kReportedValueType = 2;
  static constexpr uint32_t kValueReportLength = 4 + sizeof(T);
  static constexpr uint32_t kAnswerLength = 4 + sizeof(T);

  explicit CUpdateParameterHandler(std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack);
  virtual ~CUpdateParameterHandler();

  // Status 1, the new parameter and value, then Send.
  bool Write(uint16_t parameter, T value);
  // Sends the write of the members as they stand and awaits its reply; false when the stack
  // refused the message.
  bool Send();
  // Whether the message was a reply to the awaited write.
  bool OnMessageReceived(const CJ1939Message& message);

  void Set(uint16_t parameter, T value) {
    m_wParameter = parameter;
    m_value = value;
  }
  int32_t GetStatus() const { return m_nStatus; }
  bool IsAwaiting() const { return m_bAwaiting; }
  uint16_t GetParameter() const { return m_wParameter; }
  T GetValue() const { return m_value; }
  T GetReportedValue() const { return m_reportedValue; }

 private:
  bool IsWrittenParameter(const uint8_t* bytes) const;
  T ValueAt(const uint8_t* bytes) const;

  uint16_t m_wParameter = 0;
  T m_value = 0;
  T m_reportedValue = 0;
  bool m_bAwaiting = false;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
  int32_t m_nStatus = eNotConfirmed;
};

extern template class CUpdateParameterHandler<unsigned short>;
extern template class CUpdateParameterHandler<unsigned char>;
