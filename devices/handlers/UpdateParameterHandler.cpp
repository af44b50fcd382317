/*
 * Writes one numbered parameter into a J1939 device and judges the device's replies to it. Write
 * stores the pair and Send puts it on the bus and starts the wait; OnMessageReceived then compares
 * replies with the stored pair, so a Set during the wait changes what they are compared with.
 * Answers and value reports for the parameter end the wait, while edit session messages change the
 * status and leave the wait open.
 */
#include "devices/handlers/UpdateParameterHandler.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

namespace {

constexpr uint32_t kPgnProprietaryA = 0xEF00;
constexpr uint16_t kParameterMask = 0x0FFF;  // replies carry only the low 12 bits of the number

// Low byte first, so 0x64 0x00 gives 100. There is no length check here: the caller must know that
// two bytes are present.
uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

template <class T>
CUpdateParameterHandler<T>::CUpdateParameterHandler(std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack)
    : m_pStack(std::move(stack)) {}

template <class T>
CUpdateParameterHandler<T>::~CUpdateParameterHandler() = default;

template <class T>
bool CUpdateParameterHandler<T>::Write(uint16_t parameter, T value) {
  // Reset before sending, so that a message the stack refuses cannot leave the previous write's
  // result standing.
  m_nStatus = eNotConfirmed;
  Set(parameter, value);
  m_bAwaiting = false;
  return Send();
}

template <class T>
bool CUpdateParameterHandler<T>::Send() {
  CJ1939Message message;
  message.SetHeader(J1939::kDefaultPriority, kPgnProprietaryA, m_pStack->GetPeerAddress(), m_pStack->GetOwnAddress());
  message.AppendByte(kWrite);
  message.AppendByte(static_cast<uint8_t>(m_wParameter));
  message.AppendByte(static_cast<uint8_t>(m_wParameter >> 8));
  for (size_t i = 0; i < sizeof(T); ++i) message.AppendByte(static_cast<uint8_t>(m_value >> (8 * i)));
  // Set before the message is handed over, so that a reply is accepted however soon it comes.
  m_bAwaiting = true;
  return m_pStack->SendMessage(message);
}

template <class T>
bool CUpdateParameterHandler<T>::IsWrittenParameter(const uint8_t* bytes) const {
  // Both sides are masked, so a write of 0x1001 is matched by a reply naming 0x0001. Numbers that
  // differ only in the top four bits cannot be told apart.
  return (Word(bytes) & kParameterMask) == (m_wParameter & kParameterMask);
}

template <class T>
T CUpdateParameterHandler<T>::ValueAt(const uint8_t* bytes) const {
  if constexpr (sizeof(T) == 1) {
    return bytes[0];
  } else {
    return Word(bytes);
  }
}

template <class T>
bool CUpdateParameterHandler<T>::OnMessageReceived(const CJ1939Message& message) {
  if (!m_bAwaiting) return false;
  if (message.GetPGN() != kPgnProprietaryA) return false;
  const uint8_t* data = message.GetData();
  const uint32_t length = message.GetLength();
  const TraceHandle debug{GetDefaultTraceCategory(), eTraceDebug};
  if (debug.IsEnabled()) {
    WriteTrace(debug, "Param editing msg (SA: %x):  size=%d Data: %s", message.GetSource(), length,
               FormatHexByteString(length, data).c_str());
  }
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  // The length is tested before data[0] is read, which also covers an empty message. A report that
  // is too short passes through the later tests and is not consumed.
  if (length >= kValueReportLength && data[0] == kValueReport) {
    if (!IsWrittenParameter(data + 2)) return false;
    // A report of another value than the one written leaves the write unconfirmed.
    if ((data[1] & 0x0F) == kReportedValueType) {
      m_reportedValue = ValueAt(data + 4);
      m_nStatus = m_reportedValue == m_value ? eConfirmed : eNotConfirmed;
    }
    // A report of another type ends the wait too, with the status left as it was.
    m_bAwaiting = false;
    return true;
  }
  if (length == 0) return false;
  if (data[0] == kEditSession) {
    if (length >= 2 && data[1] != 0) {
      WriteTraceIfEnabled(info, "CUpdateParameterHandler - Start edit session request refused!");
      m_nStatus = eNotConfirmed;
    } else {
      m_nStatus = eEditStarted;
    }
    // The wait stays open, so the write's own answer can still follow and replace this status.
    return true;
  }
  // Three bytes are enough to tell which parameter is answered. In the test below, the length
  // comes first because the result and echo may be missing: a 16-bit answer needs 6 bytes.
  if (data[0] == kWrite && length >= 3 && IsWrittenParameter(data + 1)) {
    // An answer too short to hold its result and echo is a failed write.
    if (length < kAnswerLength || data[3] != 0 || ValueAt(data + 4) != m_value) {
      WriteTraceIfEnabled(info, "CUpdateParameterHandler - Edit Failed. ParamID: 0x%x ", m_wParameter);
      m_nStatus = eNotConfirmed;
    } else {
      m_nStatus = eConfirmed;
    }
    m_bAwaiting = false;
    return true;
  }
  return false;
}

// The member definitions are in this file, so these lines provide the code behind the header's
// extern templates. A further T needs a line here as well as in the header.
template class CUpdateParameterHandler<unsigned short>;
template class CUpdateParameterHandler<unsigned char>;
