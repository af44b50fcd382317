/*
 * Joins two buses: diagnostic messages published inside the program arrive by subscription and go
 * straight to the J1939 stack, while the time broadcast waits for a caller to pass a tick to
 * SendTimeBroadcast. Both paths end in the same stack, which the constructor makes from a NAME and
 * an identification text built out of the serial number and version. The tick decides when to
 * send, and a separate, replaceable clock gives the time that is sent.
 */
#include "Kavren/io/ControlBoxHandler.h"

#include <cstdio>

#include "Kavren/io/DiagnosticMessage.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Tick.h"

namespace kavren {

namespace {

FILETIME SystemClock() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return now;
}

}  // namespace

J1939_NAME CControlBoxHandler::BuildName(const std::string& serial) {
  // The base has its low 21 bits clear, so the identity number fills an empty field.
  J1939_NAME name = kNameBase;
  J1939::SetIdentityNumberFromSerial(name, serial);
  return name;
}

std::string CControlBoxHandler::BuildIdentification(const std::string& version, const std::string& serial) {
  return std::string("ZVKR_PROD*") + kProductName + "*ZVKR_VER*" + version + "*ZVKR_DSN*" + serial + "*";
}

CControlBoxHandler::CControlBoxHandler(std::shared_ptr<CCANFrameRouter> router, const std::string& version,
                                       const CSoftwareVersionPair& versionRecord, const std::string& serial,
                                       CClock clock)
    : m_pStack(std::make_shared<CJ1939_ControlBoxHandlerStack>(
          std::move(router), BuildName(serial), kPreferredAddress, BuildIdentification(version, serial),
          CSoftwareVersionRecord{0, versionRecord.m_application.m_bMajor, versionRecord.m_application.m_bMinor})),
      m_timeBroadcast(kTimeBroadcastPeriodMs, 0, GetCurrentTickCount()),
      m_connectionInfo(CDeviceHandlerConnectionInfo::kNoDevice, versionRecord, kPreferredAddress, "Control Box", 2,
                       false, 1),
      m_clock(clock ? std::move(clock) : CClock(SystemClock)) {
  // Subscribing comes last, when the stack that ProcessMessage uses exists.
  SubscribeToMessage<CJ1939DiagnosticMessage>(this);
}

CControlBoxHandler::~CControlBoxHandler() {
  // Both steps run before the members are destroyed, so the stack is still there for a message
  // being handled.
  UnsubscribeFromMessage<CJ1939DiagnosticMessage>(this);
  LeaveProxyThread();
}

void CControlBoxHandler::ProcessMessage(std::shared_ptr<const CJ1939DiagnosticMessage> payload) {
  m_pStack->SendMessage(*payload);
}

void CControlBoxHandler::SendTimeBroadcast(DWORD tick) {
  if (!m_timeBroadcast.IsDue(tick)) return;
  const FILETIME now = m_clock();
  DWORD seconds = 0;
  // A time that can't be converted sends nothing on this call.
  if (!FileTimeToUnixTime(now, &seconds)) return;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  const uint64_t ticks100ns = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100 ns units, 10 000 to the millisecond: 134430138152500000 / 10000 =
  // 13443013815250, and the remainder by 1000 is 250. The 1601 and 1970 epochs lie whole seconds
  // apart, so the remainder holds for Unix time too.
  const auto milliseconds = static_cast<uint16_t>((ticks100ns / 10000) % 1000);
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kPgnTimeBroadcast, J1939::kGlobalAddress);
  const uint8_t data[8] = {1,
                           static_cast<uint8_t>(seconds),
                           static_cast<uint8_t>(seconds >> 8),
                           static_cast<uint8_t>(seconds >> 16),
                           static_cast<uint8_t>(seconds >> 24),
                           static_cast<uint8_t>(milliseconds),
                           static_cast<uint8_t>(milliseconds >> 8),
                           0};
  message.Append(data, sizeof(data));
  m_pStack->SendMessage(message);
}

}  // namespace kavren
