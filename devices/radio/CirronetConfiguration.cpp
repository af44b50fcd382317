#include "devices/radio/CirronetConfiguration.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

namespace {

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("DH.DirectCirronet", 1);
  return category;
}

constexpr int32_t kPgnBox = 0xEF00;

std::string Command(const char* letters, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02X\r", letters, value & 0xFF);
  return text;
}

std::string Hex(int value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

}  // namespace

int ModuleRateCode(int rate) {
  switch (rate) {
    case 2400: case 9600: case 14400: case 19200: case 28800: case 38400: case 57600: case 115200: case 230400:
      return 230400 / rate - 1;
    default:
      return 0xBF;
  }
}

int BoxRateCode(int rate) {
  switch (rate) {
    case 4800: return 1;
    case 9600: return 2;
    case 19200: return 3;
    case 38400: return 4;
    case 57600: return 6;
    case 115200: return 7;
    case 230400: return 8;
    default: return 0;
  }
}

int ParseModuleAnswer(const std::string& buffer, const std::string& command, std::string* answer) {
  const size_t prompt = buffer.find("\r> ");
  if (prompt == std::string::npos) return 0;
  if (prompt + 3 != buffer.size() || buffer.size() < command.size() + 3 || buffer.compare(0, command.size(), command))
    return -1;
  if (answer) *answer = buffer.substr(command.size(), buffer.size() - command.size() - 3);
  return 1;
}

// ---- box requests ----

unsigned BB_CirronetBoxState::HandleTick(int64_t now) {
  (void)now;
  if (!m_timeout.CheckOnce(now)) return kEventNone;
  TimedOut();
  return kEventTimedOut;
}

void BB_CirronetBoxState::SendBox(int64_t now, const uint8_t* data, uint32_t length) {
  BB_J1939MessageRecord r{};
  r.kind = kControlSendJ1939, r.time = now, r.priority = 6, r.pgn = kPgnBox, r.source = -1, r.destination = -1;
  r.data = data, r.length = length;
  if (GetSource()) GetSource()->Control(r);
}

void BB_CirronetBoxState::SendText(int64_t now, const std::string& text) {
  BB_AddressRecord a{};
  a.kind = kControlReadAddresses, a.time = now;
  const int box = GetSource() && GetSource()->Control(a) == 0 && a.deviceAddress >= 0 ? a.deviceAddress : 0xFF;
  std::vector<uint8_t> out = {0xE3, 0x00, static_cast<uint8_t>(box), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  out.insert(out.end(), text.begin(), text.end());
  BB_J1939MessageRecord r{};
  r.kind = kControlSendJ1939, r.time = now, r.priority = 6, r.pgn = kPgnBox, r.source = -1, r.destination = 255;
  r.data = out.data(), r.length = static_cast<uint32_t>(out.size());
  if (GetSource()) GetSource()->Control(r);
}

bool BB_CirronetBoxState::TakeText(const BB_J1939MessageRecord& m, bool logHex) {
  if (m.pgn != kPgnBox || m.length < 8 || m.data[0] != 0xE4 || m.data[1] != 0x01) return false;
  if (logHex)
    WriteCategoryTrace(Category(), eTraceDebug, "Received cfg response data: %s",
                       FormatHexByteString(m.length - 8, m.data + 8).c_str());
  else
    WriteCategoryTrace(Category(), eTraceDebug, "Received cfg response data: '%.*s'", static_cast<int>(m.length - 8),
                       reinterpret_cast<const char*>(m.data + 8));
  m_buffer.append(reinterpret_cast<const char*>(m.data + 8), m.length - 8);
  return true;
}

unsigned BB_DirectCirronetSetControlLines::Start(int64_t now, ST_State* parent, ST_Source* source) {
  BB_CirronetBoxState::Start(now, parent, source);
  WriteCategoryTrace(Category(), eTraceDebug, "Setting control lines: Cfg %d, Sleep %d, Reset %d", m_iConfiguration,
                     m_iSleep, m_iReset);
  uint8_t msg[6] = {0xE3, 0x06, 0, 0, 0, 0};
  if (m_iConfiguration) msg[4] |= 0x08, msg[2] |= m_iConfiguration > 0 ? 0x08 : 0;
  if (m_iSleep) msg[4] |= 0x20, msg[2] |= m_iSleep > 0 ? 0x20 : 0;
  if (m_iReset) msg[5] |= 0x02, msg[3] |= m_iReset > 0 ? 0x80 : 0;
  SendBox(now, msg, 6);
  m_timeout.Arm(now);
  return 0;
}

unsigned BB_DirectCirronetSetControlLines::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnBox || m.length < 3 || m.data[0] != 0xE4 || m.data[1] != 0x06) return kEventNone;
  if (m.data[2] == 0xA2) {
    WriteCategoryTrace(Category(), eTraceDebug, "Received control lines success");
    return kEventDone;
  }
  if (m.data[2] == 0xA1) {
    WriteCategoryTrace(Category(), eTraceError, "Received control lines failure");
    return kEventFailed;
  }
  return kEventNone;
}

void BB_DirectCirronetSetControlLines::TimedOut() {
  WriteCategoryTrace(Category(), eTraceError, "Timed out waiting to set control lines: Cfg %d, Sleep %d, Reset %d",
                     m_iConfiguration, m_iSleep, m_iReset);
}

unsigned BB_DirectCirronetSetBaudRate::Start(int64_t now, ST_State* parent, ST_Source* source) {
  BB_CirronetBoxState::Start(now, parent, source);
  WriteCategoryTrace(Category(), eTraceDebug, "Setting ZUJ baud rate: Rate %d", m_iRate);
  const uint8_t msg[3] = {0xE3, 0x04, static_cast<uint8_t>(BoxRateCode(m_iRate))};
  SendBox(now, msg, 3);
  m_timeout.Arm(now);
  return 0;
}

unsigned BB_DirectCirronetSetBaudRate::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnBox || m.length < 3 || m.data[0] != 0xE4 || m.data[1] != 0x04) return kEventNone;
  if (m.data[2] == 0xA2) {
    WriteCategoryTrace(Category(), eTraceDebug, "Received ZUJ baud rate success");
    return kEventDone;
  }
  if (m.data[2] == 0xA1) {
    WriteCategoryTrace(Category(), eTraceError, "Received ZUJ baud rate failure");
    return kEventFailed;
  }
  return kEventNone;
}

void BB_DirectCirronetSetBaudRate::TimedOut() {
  WriteCategoryTrace(Category(), eTraceError, "Timed out trying to set the ZUJ baud rate: Rate %d", m_iRate);
}

unsigned BB_CirronetSetParameter::Start(int64_t now, ST_State* parent, ST_Source* source) {
  BB_CirronetBoxState::Start(now, parent, source);
  WriteCategoryTrace(Category(), eTraceDebug, "Setting cirronet cfg: Command '%s', Expected response '%s'",
                     m_command.c_str(), m_expected.c_str());
  SendText(now, m_command);
  if (!m_bWait) return kEventDone;
  m_buffer.clear();
  m_timeout.Arm(now);
  return 0;
}

unsigned BB_CirronetSetParameter::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (!m_bWait || !TakeText(m, true)) return kEventNone;
  std::string answer;
  const int r = ParseModuleAnswer(m_buffer, m_command, &answer);
  if (r == 0) return kEventNone;
  if (r < 0 || answer != m_expected) {
    WriteCategoryTrace(Category(), eTraceError, "Received wrong response from cirronet: Command '%s', Expected '%s', Got '%s'",
                       m_command.c_str(), m_expected.c_str(), r < 0 ? m_buffer.c_str() : answer.c_str());
    return kEventFailed;
  }
  WriteCategoryTrace(Category(), eTraceDebug, "Received expected response from cirronet: Command '%s', Expected '%s', Got '%s'",
                     m_command.c_str(), m_expected.c_str(), answer.c_str());
  return kEventDone;
}

void BB_CirronetSetParameter::TimedOut() {
  WriteCategoryTrace(Category(), eTraceError,
                     "Timed out waiting for cfg response from cirronet: Command '%s', Expected '%s', So far '%s'",
                     m_command.c_str(), m_expected.c_str(), m_buffer.c_str());
}

unsigned BB_CirronetGetParameter::Start(int64_t now, ST_State* parent, ST_Source* source) {
  BB_CirronetBoxState::Start(now, parent, source);
  WriteCategoryTrace(Category(), eTraceDebug, "Getting cirronet cfg: Command '%s'", m_command.c_str());
  SendText(now, m_command);
  m_buffer.clear();
  m_answer.clear();
  m_timeout.Arm(now);
  return 0;
}

unsigned BB_CirronetGetParameter::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (!TakeText(m)) return kEventNone;
  const int r = ParseModuleAnswer(m_buffer, m_command, &m_answer);
  if (r == 0) return kEventNone;
  if (r < 0) {
    WriteCategoryTrace(Category(), eTraceError, "Received malformed response from cirronet: Command '%s', Response '%s'",
                       m_command.c_str(), m_buffer.c_str());
    return kEventFailed;
  }
  WriteCategoryTrace(Category(), eTraceDebug, "Received valid response from cirronet: Command '%s', Response '%s'",
                     m_command.c_str(), m_answer.c_str());
  return m_judge.IsBound() ? m_judge(m_answer) : kEventDone;
}

void BB_CirronetGetParameter::TimedOut() {
  WriteCategoryTrace(Category(), eTraceError, "Timed out waiting for cfg response from cirronet: Command '%s'",
                     m_command.c_str());
}

unsigned BB_CirronetGetPrompt::Start(int64_t now, ST_State* parent, ST_Source* source) {
  BB_CirronetBoxState::Start(now, parent, source);
  WriteCategoryTrace(Category(), eTraceDebug, "Begin waiting for prompt");
  m_buffer.clear();
  m_timeout.Arm(now);
  return 0;
}

unsigned BB_CirronetGetPrompt::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (!TakeText(m)) return kEventNone;
  if (m_buffer.size() < 2 || m_buffer.compare(m_buffer.size() - 2, 2, "> ")) return kEventNone;
  WriteCategoryTrace(Category(), eTraceDebug, "Have valid prompt");
  return kEventDone;
}

void BB_CirronetGetPrompt::TimedOut() { WriteCategoryTrace(Category(), eTraceDebug, "Timeout waiting for prompt"); }

// ---- composites ----

BB_CirronetGetIntoConfig::BB_CirronetGetIntoConfig() {
  for (ST_State* s : std::initializer_list<ST_State*>{&m_configLow, &m_pause, &m_configHigh, &m_prompt, &m_pause,
                                                      &m_wake, &m_pause})
    Append(s);
}

unsigned BB_CirronetRetry::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State::Start(now, parent, source);
  m_iAttempts = 3;
  m_operation.Start(now, this, source);
  return 0;
}

void BB_CirronetRetry::Stop(int64_t now) {
  if (m_operation.IsActive()) m_operation.Stop(now);
  if (m_getInto.IsActive()) m_getInto.Stop(now);
  ST_State::Stop(now);
}

void BB_CirronetRetry::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (event == kEventDone) {
    if (from == &m_operation) Finish(now, kEventDone);
    else m_operation.Start(now, this, GetSource());
    return;
  }
  if (--m_iAttempts <= 0) {
    Finish(now, event);
    return;
  }
  m_getInto.Start(now, this, GetSource());
}

unsigned BB_DirectCirronetFindCirronetBaudRate::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State::Start(now, parent, source);
  m_iRate = 0;
  TryNext(now);
  return 0;
}

void BB_DirectCirronetFindCirronetBaudRate::Stop(int64_t now) {
  if (m_setRate.IsActive()) m_setRate.Stop(now);
  if (m_getInto.IsActive()) m_getInto.Stop(now);
  ST_State::Stop(now);
}

void BB_DirectCirronetFindCirronetBaudRate::TryNext(int64_t now) {
  int next = 0;
  if (m_iRate == 0) next = m_iTarget;
  else if (m_iRate == m_iTarget) next = 9600;
  else {
    switch (m_iRate) {
      case 2400: next = 19200; break;
      case 9600: next = 2400; break;
      case 19200: next = 38400; break;
      case 38400: next = 57600; break;
      case 57600: next = 115200; break;
      case 115200: next = 230400; break;
      default: next = 0; break;
    }
  }
  // Coming back to the target means every rate of the chain has been tried; this holds for the
  // step after the target too, so a 9600 target does not try 9600 forever.
  if (m_iRate != 0 && next == m_iTarget) next = 0;
  if (next == 0 || next > m_iTarget) {
    WriteCategoryTrace(Category(), eTraceError, "Run out of baud rates to try");
    Finish(now, kEventFailed);
    return;
  }
  m_iRate = next;
  WriteCategoryTrace(Category(), eTraceDebug, "Trying next baud rate: Rate %d", next);
  m_setRate.SetRate(next);
  m_setRate.Start(now, this, GetSource());
}

void BB_DirectCirronetFindCirronetBaudRate::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (from == &m_setRate) {
    if (event == kEventDone) m_getInto.Start(now, this, GetSource());
    else Finish(now, event);
    return;
  }
  if (event == kEventDone) Finish(now, kEventDone);
  else TryNext(now);
}

BB_DirectCirronetConfiguringState::BB_DirectCirronetConfiguringState() {
  SetRate(57600);
  for (ST_State* s : std::initializer_list<ST_State*>{&m_sleepHigh, &m_pause, &m_wake, &m_pause, &m_pause, &m_pause,
                                                      &m_find, &m_return, &m_sd, &m_pause, &m_boxRate, &m_pause,
                                                      &m_getInto, &m_sp, &m_wb, &m_wn, &m_wl})
    Append(s);
}

void BB_DirectCirronetConfiguringState::SetNetwork(int network, int second) {
  m_wn.Operation().Set(Command("wn", network), Hex(network));
  m_wl.Operation().Set(Command("wl", second), Hex(second));
}

void BB_DirectCirronetConfiguringState::SetRate(int rate) {
  m_find.SetTarget(rate);
  m_boxRate.SetRate(rate);
  m_sd.Set(Command("sd", ModuleRateCode(rate)), Hex(ModuleRateCode(rate)));
}

unsigned BB_WaitForChannelControl::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State::Start(now, parent, source);
  m_iPolls = 0;
  m_iZeros = 0;
  m_query.Start(now, this, source);
  return 0;
}

void BB_WaitForChannelControl::Stop(int64_t now) {
  if (m_query.IsActive()) m_query.Stop(now);
  if (m_sleep.IsActive()) m_sleep.Stop(now);
  if (m_iPolls > 14) m_onLong(false);
  ST_State::Stop(now);
}

void BB_WaitForChannelControl::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (event != kEventDone) {
    Finish(now, event);
    return;
  }
  if (from == &m_sleep) {
    m_query.Start(now, this, GetSource());
    return;
  }
  if (++m_iPolls == 15) m_onLong(true);
  // The reading follows the four-character echo; a buffer holding no more counts as non-zero.
  const std::string& buffer = m_query.Operation().GetBuffer();
  const unsigned long value = buffer.size() <= 4 ? 1 : std::strtoul(buffer.c_str() + 4, nullptr, 16);
  if (value == 0) {
    if (++m_iZeros >= 10) {
      Finish(now, kEventDone);
      return;
    }
  } else {
    m_iZeros = 0;
  }
  m_sleep.Start(now, this, GetSource());
}

BB_DirectCirronetSetNetworkState::BB_DirectCirronetSetNetworkState() {
  for (ST_State* s : std::initializer_list<ST_State*>{&m_getInto, &m_wb, &m_wn, &m_wl}) Append(s);
}

void BB_DirectCirronetSetNetworkState::SetNetwork(int network, int second) {
  m_wn.Operation().Set(Command("wn", network), Hex(network));
  m_wl.Operation().Set(Command("wl", second), Hex(second));
}

BB_DirectCirronetWaitForChannelControl::BB_DirectCirronetWaitForChannelControl() {
  for (ST_State* s : std::initializer_list<ST_State*>{&m_wait, &m_wb, &m_configLow}) Append(s);
}
