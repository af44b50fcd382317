#include "devices/requests/Requests.h"

#include "SharedLib/trace/Trace.h"

namespace {

TraceCategory* J1939Category() {
  static TraceCategory* category = RegisterTraceCategory("DH.J1939", 1);
  return category;
}
TraceCategory* LindoveCategory() {
  static TraceCategory* category = RegisterTraceCategory("DH.Lindove", 1);
  return category;
}

}  // namespace

int SendJ1939(ST_Source* source, int64_t now, int priority, int32_t pgn, int destination, const uint8_t* data,
              uint32_t length) {
  if (!source) return -1;
  BB_J1939MessageRecord r{};
  r.kind = kControlSendJ1939, r.time = now;
  r.priority = priority, r.pgn = pgn, r.source = -1, r.destination = destination, r.data = data, r.length = length;
  return source->Control(r);
}

int SendCANFrame(ST_Source* source, int64_t now, uint32_t id, const uint8_t* data, uint32_t length) {
  if (!source) return -1;
  BB_CanFrameRecord r{};
  r.kind = kControlSendCANFrame, r.time = now, r.extended = 1, r.id = id, r.data = data, r.length = length;
  return source->Control(r);
}

unsigned BB_GetSoftwareVersion::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnSoftwareVersion || m.length < 8 || m.data[0] != 0x21) return kEventNone;
  const uint8_t* d = m.data;
  m_iEcu = d[1];
  m_iApplication = d[2] * 256 + d[3];
  m_iLoader = d[4] * 256 + d[5];
  m_iValue13 = (d[6] & 0x1F) * 256 + d[7];
  m_iValue3 = d[6] / 32;
  WriteCategoryTrace(J1939Category(), eTraceDebug, "Received software version: ECU %d, App %d.%d, Loader %d.%d", d[1],
                     d[2], d[3], d[4], d[5]);
  return kEventDone;
}

void BB_GetSoftwareId::SendRequest(int64_t now) {
  const uint8_t data[3] = {0xDA, 0xFE, 0x00};  // requested PGN 0xFEDA, least significant first
  SendJ1939(GetSource(), now, 6, kPgnRequestPgn, -1, data, 3);
}

unsigned BB_GetSoftwareId::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnSoftwareId || m.length < 1) return kEventNone;
  // Byte 0 is the field count; the text runs to the end of the message.
  m_text.assign(reinterpret_cast<const char*>(m.data + 1), m.length - 1);
  return kEventDone;
}

void BB_GetPCFriend::SendRequest(int64_t now) {
  const uint8_t data[8] = {kPCFriendRequestCode[0], kPCFriendRequestCode[1], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  SendJ1939(GetSource(), now, 6, kPgnProprietaryA, -1, data, 8);
  BB_AddressRecord r{};
  r.kind = kControlReadAddresses, r.time = now;
  m_iDeviceAddress = GetSource() && GetSource()->Control(r) == 0 ? r.deviceAddress : -1;
}

unsigned BB_GetPCFriend::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnSoftwareVersion || m.length < 8) return kEventNone;
  const uint8_t* d = m.data;
  if (d[0] != kPCFriendReplyCode || d[1] != m_iDeviceAddress) return kEventNone;
  unsigned sum = 0;
  for (int i = 0; i < 7; ++i) sum += d[i];
  if ((sum & 0xFF) != d[7]) return kEventNone;
  m_iByte2 = d[2], m_iByte3 = d[3];
  return kEventDone;
}

void BB_GetParameter::SendRequest(int64_t now) {
  const uint8_t data[4] = {0xC2, static_cast<uint8_t>(m_uId), static_cast<uint8_t>(m_uId >> 8), 1};
  SendJ1939(GetSource(), now, 6, kPgnProprietaryA, -1, data, 4);
}

unsigned BB_GetParameter::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnProprietaryA || m.length < 5) return kEventNone;
  const uint8_t* d = m.data;
  if (d[0] != 0xC3 || (d[2] | d[3] << 8) != m_uId || (d[1] & 0x0F) != 1) return kEventNone;
  if ((d[1] >> 4) != 0) return kEventFailed;
  const uint32_t n = m.length - 4 < 4 ? m.length - 4 : 4;
  int64_t value = 0;
  for (uint32_t i = 0; i < n; ++i) value |= static_cast<int64_t>(d[4 + i]) << (8 * i);
  m_llValue = value;
  m_iStatus = 0;
  return kEventDone;
}

unsigned BB_GlobalGetSoftwareVersion::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State1<ST_TickSub>::Start(now, parent, source);
  Send(now);
  m_period.Arm(now);
  return 0;
}

unsigned BB_GlobalGetSoftwareVersion::HandleTick(int64_t now) {
  if (m_period.CheckPeriodic(now)) Send(now);
  return kEventNone;
}

void BB_GlobalGetSoftwareVersion::Send(int64_t now) {
  const uint8_t data[1] = {0x22};
  SendJ1939(GetSource(), now, 6, kPgnSoftwareVersion, 255, data, 1);
}

void BB_GlobalGetLindoveSoftwareVersion::Send(int64_t now) {
  const uint8_t data[1] = {0x22};
  SendCANFrame(GetSource(), now, kLindoveVersionId, data, 1);
}

void BB_PollReference::Update(int64_t now, bool acquire, ST_Source* pollSource) {
  if (acquire) {
    if (m_iCount++ == 0) m_poll.Start(now, nullptr, pollSource);
  } else if (m_iCount > 0) {
    // A release without a matching acquire is ignored rather than driving the count negative.
    if (--m_iCount == 0) m_poll.Stop(now);
  }
}

unsigned BB_GetLindoveSoftwareVersion::HandleCANFrame(const BB_CanFrameRecord& f) {
  if (f.id != kLindoveVersionId || f.length < 8 || f.data[0] != 0x21 || f.data[1] != m_iWantedEcu) return kEventNone;
  const uint8_t* d = f.data;
  m_iApplication = d[2] * 256 + d[3];
  m_iLoader = d[4] * 256 + d[5];
  WriteCategoryTrace(LindoveCategory(), eTraceDebug, "Received software version: ECU %d, App %d.%d, Loader %d.%d",
                     d[1], d[2], d[3], d[4], d[5]);
  return kEventDone;
}

uint32_t ZB655Identifier(int instance) {
  switch (instance) {
    case 0: return 0x1555555C;
    case 1: return 0x18FFD5FC;
    case 2: return 0x18FFD5FD;
    default: return 0xFFFFFFFF;
  }
}

void DH_ZB655GetSoftwareVersion::SendRequest(int64_t now) {
  const uint8_t data[2] = {0x00, 0x03};
  SendCANFrame(GetSource(), now, kZB655CommandId, data, 2);
}

unsigned DH_ZB655GetSoftwareVersion::HandleCANFrame(const BB_CanFrameRecord& f) {
  if (f.id != ZB655Identifier(m_iInstance) || f.length < 4 || f.data[0] != m_iInstance || f.data[1] != 0x03)
    return kEventNone;
  m_iVersion = f.data[2] * 256 + f.data[3];
  return kEventDone;
}

void DH_ZB655GetSerialNumber::SendRequest(int64_t now) {
  const uint8_t data[2] = {0x00, 0x04};
  SendCANFrame(GetSource(), now, kZB655CommandId, data, 2);
}

unsigned DH_ZB655GetSerialNumber::HandleCANFrame(const BB_CanFrameRecord& f) {
  if (f.id != ZB655Identifier(m_iInstance) || f.length < 4 || f.data[0] != m_iInstance || f.data[1] != 0x04)
    return kEventNone;
  m_onSerial(f.data[3] * 256 + f.data[2]);
  return kEventDone;
}

void DH_ZB655SetMessageId::SendRequest(int64_t now) {
  const uint32_t id = ZB655Identifier(m_iNewInstance) * 8;
  const uint8_t data[6] = {0x00, 0x99, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                           static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
  SendCANFrame(GetSource(), now, kZB655CommandId, data, 6);
}

unsigned DH_ZB655SetMessageId::HandleCANFrame(const BB_CanFrameRecord& f) {
  if (f.id != ZB655Identifier(m_iNewInstance) || f.length < 2 || f.data[0] != m_iNewInstance || f.data[1] != 0x99)
    return kEventNone;
  return kEventDone;
}

void DH_ZB655SetMemberAddress::SendRequest(int64_t now) {
  const uint8_t data[5] = {0x00, 0x83, static_cast<uint8_t>(m_iSerial), static_cast<uint8_t>(m_iSerial >> 8),
                           static_cast<uint8_t>(m_iMember)};
  SendCANFrame(GetSource(), now, kZB655CommandId, data, 5);
}

unsigned DH_ZB655SetMemberAddress::HandleCANFrame(const BB_CanFrameRecord& f) {
  if (f.id != ZB655Identifier(m_iInstance) || f.length != 2 || f.data[1] != 0x83) return kEventNone;
  return kEventDone;
}
