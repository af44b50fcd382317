#include "devices/handlers/QYJCommand.h"

#include <cstdarg>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939Message.h"
#include "devices/j1939/J1939Stack.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

std::string Format(const char* format, ...) {
  char text[CQYJCommand::kMaxText];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

constexpr char kEnd = 0x04;
const std::string kDone = std::string("240\r\n") + kEnd;  // the instrument's "done"
const std::string kZero = std::string("0\r\n") + kEnd;    // accepted, still working
const std::string kCompensatorDone = std::string("\r\n240\r\n") + kEnd;
const std::string kLoggedOn = std::string(">240\r\n") + kEnd;

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Ticks wrap: compare by signed difference.
bool Reached(DWORD now, DWORD tick) { return static_cast<int32_t>(now - tick) >= 0; }

}  // namespace

CQYJCommand::CQYJCommand(const std::string& text, int retries, int timeoutMs, const std::string& firstAnswer,
                         const std::string& secondAnswer, int secondTimeoutMs, int startDelayMs, EQYJCommandFlag flag)
    : m_nTimeout(timeoutMs),
      m_strText(text.substr(0, kMaxText - 1) + kEnd),
      m_nRetries(retries),
      m_nSecondTimeout(secondTimeoutMs),
      m_nStartDelay(startDelayMs),
      m_strFirstAnswer(firstAnswer.substr(0, kMaxAnswer)),
      m_strSecondAnswer(secondAnswer.substr(0, kMaxAnswer)),
      m_nState(eQYJCommandWaitingToStart),
      m_eFlag(flag) {}

CQYJCommand CQYJCommand::Stop() { return {"PV,0", 3, 3233, kDone, "", 0, 0, EQYJCommandFlag::eStop}; }
CQYJCommand CQYJCommand::StopTracking() { return {"PV,21=1", 3, 5000, kDone}; }
CQYJCommand CQYJCommand::Sync(int targetFoundTimeoutMs) {
  return {Format("PV,30=%.0f#CD", 6.0), 2, targetFoundTimeoutMs, kDone, "", 0, 0, EQYJCommandFlag::eSync};
}
CQYJCommand CQYJCommand::Search(int autoFindTimeoutMs) {
  return {"PV,13=#1", 2, 3233, kZero, kDone, autoFindTimeoutMs, 0, EQYJCommandFlag::eSearch};
}
CQYJCommand CQYJCommand::AimAt(double horizontalGon, double zenithGon, int targetFoundTimeoutMs) {
  return {Format("PV,7=%.2f#%.2f", horizontalGon, zenithGon), 2, 3233, kZero, kDone, targetFoundTimeoutMs};
}
CQYJCommand CQYJCommand::FullWindow() { return {"PV,15=G", 2, 3233, kDone, "", 0, 0, EQYJCommandFlag::eFullWindow}; }
CQYJCommand CQYJCommand::SetWindow(double leftGon, double rightGon, double topGon, double bottomGon) {
  return {Format("PV,15=L%.2fR%.2fT%.2fB%.2f", leftGon, rightGon, topGon, bottomGon),
          2,
          5333,
          kDone,
          "",
          0,
          0,
          EQYJCommandFlag::eSetWindow};
}
CQYJCommand CQYJCommand::StationRecord() {
  return {"PV,1=0", 2, 3233, kZero, kDone, 5333, 0, EQYJCommandFlag::eStation};
}
CQYJCommand CQYJCommand::ReadWord(int word, int startDelayMs) {
  return {Format("RG,%d", word), 2, 3233, Format("%d=", word), "", 0, startDelayMs};
}
CQYJCommand CQYJCommand::StartStep1(bool radio900MHz) {
  return {"PV,17=4", 5, 5000, kDone, "", 0, radio900MHz ? 5000 : 0};
}
CQYJCommand CQYJCommand::StartStep3() { return {"PV,20=0", 2, 3233, kZero, kDone, 125000}; }
CQYJCommand CQYJCommand::StartStep4() { return {"PV,20=4", 2, 3233, kCompensatorDone}; }
CQYJCommand CQYJCommand::StartStep5() { return {"PV,8=2", 2, 3233, kDone}; }

int CQYJCommand::GetTotalTimeout() const {
  return 5323 + (m_nTimeout + m_nSecondTimeout) * (m_nRetries + 1) + m_nStartDelay;
}

bool CQYJCommand::Send(CJ1939_Stack& stack) {
  // An attempt counts whether or not the stack takes it.
  if (m_bSendCount < 255) ++m_bSendCount;
  CJ1939Message message;
  stack.InitMessageHeader(message, kPGN, 0xFF);
  const BYTE header[4] = {0xD5, 0x28, static_cast<BYTE>(m_strText.size() >> 8),
                          static_cast<BYTE>(m_strText.size() & 0xFF)};
  message.Append(header, 4);
  message.Append(reinterpret_cast<const BYTE*>(m_strText.data()), static_cast<uint32_t>(m_strText.size()));
  WriteTraceIfEnabled(kInfo, "QYJC sent: %s", GetText().c_str());
  return stack.SendMessage(message);
}

bool CQYJCommand::TakeFirstAnswer(DWORD now, const std::string& answer) {
  if (BeginsWith(answer, m_strFirstAnswer)) {
    if (m_strSecondAnswer.empty()) return true;
    m_dwDeadline = now + static_cast<DWORD>(m_nSecondTimeout);
    m_nState = eQYJCommandWaitingSecond;
    return false;
  }
  // The compensator's answer comes after its status line; the first start command's after the
  // radio's logon prompt.
  if (IsText("PV,20=4")) return answer.size() > m_strFirstAnswer.size() && EndsWith(answer, m_strFirstAnswer);
  if (IsText("PV,17=4")) return answer.find(kLoggedOn) != std::string::npos;
  return false;
}

bool CQYJCommand::TakeSecondAnswer(const std::string& answer) const {
  // A search reports what it found before its "done".
  if (IsText("PV,13=#1")) return EndsWith(answer, m_strSecondAnswer);
  return BeginsWith(answer, m_strSecondAnswer);
}

int CQYJCommand::Step(DWORD now, const BYTE* answer, int length, CJ1939_Stack& stack) {
  if (m_nState == eQYJCommandCompleted || m_nState == eQYJCommandFailed) return m_nState;
  if (m_dwStartTick == 0) {
    m_dwStartTick = now == 0 ? 1 : now;
    m_dwStart = now + static_cast<DWORD>(m_nStartDelay);
    m_dwDeadline = m_dwStart + static_cast<DWORD>(m_nTimeout);
  }
  if (m_nState != eQYJCommandWaitingToStart && static_cast<int32_t>(now - m_dwDeadline) > 0) {
    if (m_bSendCount >= m_nRetries) return m_nState = eQYJCommandFailed;
    m_nState = eQYJCommandToSend;
  }
  if (m_nState == eQYJCommandWaitingToStart) {
    if (!Reached(now, m_dwStart)) return m_nState;
    m_nState = eQYJCommandToSend;
  }
  if (m_nState == eQYJCommandToSend) {
    if (Send(stack)) {
      m_dwDeadline = now + static_cast<DWORD>(m_nTimeout);
      m_nState = m_strFirstAnswer.empty() ? eQYJCommandCompleted : eQYJCommandWaitingFirst;
    }
    return m_nState;
  }
  if (answer == nullptr || length <= 0) return m_nState;
  const std::string text(reinterpret_cast<const char*>(answer), static_cast<size_t>(length));
  if (m_nState == eQYJCommandWaitingFirst) {
    if (TakeFirstAnswer(now, text)) m_nState = eQYJCommandCompleted;
  } else if (m_nState == eQYJCommandWaitingSecond) {
    if (TakeSecondAnswer(text)) m_nState = eQYJCommandCompleted;
  }
  return m_nState;
}
