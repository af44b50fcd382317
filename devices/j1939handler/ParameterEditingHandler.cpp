#include "devices/j1939handler/ParameterEditingHandler.h"

#include <algorithm>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace ParameterEditing {

namespace {

constexpr uint32_t kPgnProprietaryA = 0xEF00;
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

void PutWord(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

SFailureNotice RangeFailure(uint16_t firstId, uint16_t lastId) {
  SFailureNotice notice;
  notice.m_bCode = eInfoRangeRequest;
  notice.m_wFirstId = firstId;
  notice.m_wLastId = lastId;
  return notice;
}

}  // namespace

CHandler::CHandler(CJ1939_Stack& stack, CJ1939DeviceHandler* host, EditReplyCallback editReply,
                   InfoReplyCallback infoReply, InfoRangeReplyCallback infoRangeReply, FailureCallback failure,
                   int variant)
    : m_editReply(std::move(editReply)),
      m_infoReply(std::move(infoReply)),
      m_infoRangeReply(std::move(infoRangeReply)),
      m_failure(std::move(failure)),
      m_nVariant(variant),
      m_stack(stack),
      m_pPeer(host ? &host->GetStack() : nullptr),
      m_strHostName(host ? host->GetName() : std::string()) {
  m_pRawStack = std::make_shared<CCAN_Stack>(stack.GetRouter(), [this](const CCANFrame& frame) { OnCANFrame(frame); });
  if (m_pPeer) {
    WriteTraceIfEnabled(kInfo, "Parameter Editing - v1.2 client is created for the host device %s", HostName().c_str());
  }
}

CHandler::CHandler(CJ1939_Stack& stack, CJ1939_RemoteDeviceHandlerStack& peer, std::string name,
                   EditReplyCallback editReply, InfoReplyCallback infoReply, InfoRangeReplyCallback infoRangeReply,
                   FailureCallback failure, int variant)
    : m_editReply(std::move(editReply)),
      m_infoReply(std::move(infoReply)),
      m_infoRangeReply(std::move(infoRangeReply)),
      m_failure(std::move(failure)),
      m_nVariant(variant),
      m_stack(stack),
      m_pPeer(&peer),
      m_strHostName(std::move(name)) {
  m_pRawStack = std::make_shared<CCAN_Stack>(stack.GetRouter(), [this](const CCANFrame& frame) { OnCANFrame(frame); });
  WriteTraceIfEnabled(kInfo, "Parameter Editing - v1.2 client is created for the host device %s", HostName().c_str());
}

CHandler::~CHandler() {
  m_pRawStack.reset();  // no frame reaches the handler from here on
  m_mapPending.clear();
  m_mapParameters.clear();
}

std::string CHandler::HostName() const { return m_strHostName; }

void CHandler::AddParameter(CParameterValue* parameter) {
  if (!parameter) return;
  std::unique_ptr<CParameterValue> owned(parameter);
  m_mapParameters.emplace(parameter->GetId(), std::move(owned));
}

CParameterValue* CHandler::FindParameter(uint16_t id) const {
  auto it = m_mapParameters.find(id);
  return it == m_mapParameters.end() ? nullptr : it->second.get();
}

bool CHandler::SendParameterEditRequest(const CParameterValue& value) {
  return SendParameterRequest(eEditRequest, value, "SendParameterEditRequest");
}

bool CHandler::SendParameterInfoRequest(const CParameterValue& value) {
  return SendParameterRequest(eInfoRequest, value, "SendParameterInfoRequest");
}

bool CHandler::SendParameterRequest(uint8_t code, const CParameterValue& value, const char* name) {
  CParameterValue* parameter = FindParameter(value.GetId());
  if (!parameter) return false;
  if (parameter->GetType() != value.GetType()) {
    WriteTraceIfEnabled(kError, "Parameter Editing - Type mismatch, %s() failed for ID - 0x%x", name, value.GetId());
    return false;
  }
  if (!SendParameterMessage(code, value)) return false;
  // A request for an id already pending leaves the first record (its retries go on).
  m_mapPending.emplace(value.GetId(), SPending{code, 0, parameter, CPolledTimer(GetCurrentTickCount(), kRetryMs)});
  return true;
}

bool CHandler::SendParameterMessage(uint8_t code, const CParameterValue& parameter) {
  if (!m_pPeer) return false;
  CJ1939_RemoteDeviceHandlerStack& stack = *m_pPeer;
  CJ1939Message message;
  stack.InitMessageHeader(message, kPgnProprietaryA, stack.GetPeerAddress());
  std::vector<uint8_t> bytes{code};
  PutWord(bytes, parameter.GetId());
  bytes.push_back(static_cast<uint8_t>(parameter.GetType()));
  message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (code == eEditRequest && parameter.GetData()) message.Append(parameter.GetData(), parameter.GetSize());
  return stack.SendMessage(message);
}

bool CHandler::SendRangeMessage(uint16_t firstId, uint16_t lastId) {
  CJ1939_RemoteDeviceHandlerStack& stack = *m_pPeer;
  CJ1939Message message;
  stack.InitMessageHeader(message, kPgnProprietaryA, stack.GetPeerAddress());
  std::vector<uint8_t> bytes{eInfoRangeRequest};
  PutWord(bytes, firstId);
  PutWord(bytes, lastId);
  message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stack.SendMessage(message);
}

bool CHandler::SendParameterInfoRangeRequest(uint16_t firstId, uint16_t lastId) {
  if (!m_pPeer || !SendRangeMessage(firstId, lastId)) return false;
  m_lstRanges.push_back(SRangeRequest{firstId, lastId, 0, CPolledTimer(GetCurrentTickCount(), kRetryMs)});
  WriteTraceIfEnabled(kInfo, "Parameter Editing - SendParameterInfoRangeRequest for 0x%x - 0x%x", firstId, lastId);
  return true;
}

bool CHandler::IsFromHostDevice(uint8_t source) const {
  // Replies and requests are the host device's only: a frame from any other node is not taken.
  return m_pPeer && m_pPeer->GetPeerAddress() < J1939::kNullAddress && source == m_pPeer->GetPeerAddress();
}

bool CHandler::IsAwaitedReply(uint16_t id, bool requestedOnly) {
  if (!FindParameter(id)) return false;
  if (m_mapPending.count(id)) return true;
  if (requestedOnly) return false;
  for (auto it = m_lstExpected.begin(); it != m_lstExpected.end(); ++it) {
    if (it->m_wRemaining == 0 || id < it->m_wFirstId || id > it->m_wLastId) continue;
    if (--it->m_wRemaining == 0) m_lstExpected.erase(it);
    return true;
  }
  return false;
}

void CHandler::OnCANFrame(const CCANFrame& frame) {
  if (!frame.extended || frame.length < 1) return;
  if (J1939::PgnOf(frame.id) != kPgnProprietaryA) return;
  const uint8_t own = m_stack.GetOwnAddress();
  if (own == J1939::kNullAddress || J1939::DestinationOf(frame.id) != own) return;
  if (!IsFromHostDevice(J1939::SourceOf(frame.id))) return;
  switch (frame.data[0]) {
    case eEditReply: OnEditReply(frame); break;
    case eInfoReply: OnInfoReply(frame); break;
    case eInfoRangeReply: OnInfoRangeReply(frame); break;
    case eEditRequest: OnEditRequest(frame); break;
    case eInfoRequest: OnInfoRequest(frame); break;
    default: break;
  }
}

void CHandler::OnEditReply(const CCANFrame& frame) {
  if (frame.length < 4) return;
  const uint16_t id = Word(frame.data + 1);
  if (!IsAwaitedReply(id, true)) return;
  if (m_editReply) m_editReply(*FindParameter(id), frame.data[3]);
  m_mapPending.erase(id);
}

void CHandler::OnInfoReply(const CCANFrame& frame) {
  if (frame.length < 4) return;
  const uint16_t id = Word(frame.data + 2);
  CParameterValue* parameter = FindParameter(id);
  if (!parameter) return;
  if (parameter->IsBlock()) {
    if (m_nVariant == 2) OnBlockInfoReply(id, frame.data + 4, frame.length - 4u);
    return;
  }
  // The frame must hold the whole value; a shorter one is dropped, not read beyond its end.
  if (frame.length < 4 + parameter->GetSize()) return;
  if (!IsAwaitedReply(id, false)) return;
  parameter->SetBytes(frame.data + 4);
  if (m_infoReply) m_infoReply(*parameter);
  m_mapPending.erase(id);
}

void CHandler::OnBlockInfoReply(uint16_t id, const uint8_t* block, uint32_t length) {
  if (!IsAwaitedReply(id, false)) return;
  CParameterValue* parameter = FindParameter(id);
  parameter->SetBlock(block, length);
  if (m_infoReply) m_infoReply(*parameter);
  parameter->SetBlock(nullptr, 0);
  m_mapPending.erase(id);
}

bool CHandler::HandleJ1939Message(const CJ1939Message& message) {
  if (m_nVariant != 2 || message.GetPGN() != kPgnProprietaryA || message.GetLength() <= 8) return false;
  const uint8_t own = m_stack.GetOwnAddress();
  if (own == J1939::kNullAddress || message.GetDestination() != own || message.GetData()[0] != eInfoReply) return false;
  if (!IsFromHostDevice(message.GetSource())) return false;
  OnBlockInfoReply(Word(message.GetData() + 2), message.GetData() + 4, message.GetLength() - 4);
  return true;
}

void CHandler::OnInfoRangeReply(const CCANFrame& frame) {
  if (frame.length < 8) return;
  const uint16_t first = Word(frame.data + 1);
  const uint16_t last = Word(frame.data + 3);
  const uint8_t error = frame.data[5];
  const uint16_t count = Word(frame.data + 6);
  auto it = std::find_if(m_lstRanges.begin(), m_lstRanges.end(), [&](const SRangeRequest& request) {
    return request.m_wFirstId <= first && last <= request.m_wLastId;
  });
  if (it == m_lstRanges.end()) {
    WriteTraceIfEnabled(kError,
                        "Parameter Editing - Unexpected info range reply dropped, range 0x%x - 0x%x, Error - %d", first,
                        last, error);
    return;
  }
  if (m_infoRangeReply) m_infoRangeReply(first, last, error, count);
  m_lstRanges.erase(it);
  if (error == 0) {
    m_lstExpected.push_back(SExpectedRange{first, last, CPolledTimer(GetCurrentTickCount(), count * kRetryMs), count});
  }
}

void CHandler::OnEditRequest(const CCANFrame& frame) {
  if (frame.length < 4) return;
  CParameterValue* parameter = FindParameter(Word(frame.data + 1));
  if (!parameter || parameter->IsBlock()) return;
  const uint32_t size = std::min<uint32_t>(parameter->GetSize(), 4);
  uint8_t status = kStatusMismatch;
  // The value is written only when the request's length and type are the parameter's.
  if (frame.length == 4 + size && frame.data[3] == parameter->GetType()) {
    parameter->SetBytes(frame.data + 4);
    status = m_valueSetHook ? m_valueSetHook(*parameter) : kStatusNoHook;
  }
  uint8_t reply[8] = {eEditReply, frame.data[1], frame.data[2], status, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t* value = m_nVariant == 1 ? frame.data + 4 : parameter->GetData();
  const uint32_t available = m_nVariant == 1 ? std::min<uint32_t>(size, frame.length - 4u) : size;
  std::copy_n(value, available, reply + 4);
  SendReply(J1939::SourceOf(frame.id), reply, static_cast<uint8_t>(4 + size));
}

void CHandler::OnInfoRequest(const CCANFrame& frame) {
  if (frame.length < 4) return;
  CParameterValue* parameter = FindParameter(Word(frame.data + 1));
  if (!parameter || parameter->IsBlock()) return;
  if (m_valueGetHook) m_valueGetHook(*parameter);
  const uint32_t size = std::min<uint32_t>(parameter->GetSize(), 4);
  uint8_t reply[8] = {eInfoReply, frame.data[3], frame.data[1], frame.data[2], 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy_n(parameter->GetData(), size, reply + 4);
  SendReply(J1939::SourceOf(frame.id), reply, static_cast<uint8_t>(4 + size));
}

void CHandler::SendReply(uint8_t destination, const uint8_t* data, uint8_t length) {
  CCANFrame frame;
  frame.id = J1939::MakeIdentifier(J1939::kDefaultPriority, kPgnProprietaryA, destination, m_stack.GetOwnAddress());
  frame.time = GetCurrentTickCount();
  frame.length = std::min<uint8_t>(length, 8);
  std::copy_n(data, frame.length, frame.data);
  m_pRawStack->SendFrame(frame);
}

void CHandler::DoPeriodicProcessing(DWORD tick) {
  for (auto it = m_mapPending.begin(); it != m_mapPending.end();) {
    SPending& pending = it->second;
    if (!pending.m_retry.HasExpired(tick)) {
      ++it;
      continue;
    }
    if (pending.m_bSendCount >= kResends) {
      const uint16_t id = it->first;
      SFailureNotice notice;
      notice.m_bCode = pending.m_bCode;
      notice.m_pParameter = pending.m_pParameter;
      it = m_mapPending.erase(it);
      if (m_failure) m_failure(notice);
      WriteTraceIfEnabled(kError, "%s - Parameter request is timed-out for the ID - 0x%x", HostName().c_str(), id);
      continue;
    }
    SendParameterMessage(pending.m_bCode, *pending.m_pParameter);
    pending.m_retry.Restart(tick);
    ++pending.m_bSendCount;
    ++it;
  }
  for (auto it = m_lstRanges.begin(); it != m_lstRanges.end();) {
    if (!it->m_retry.HasExpired(tick)) {
      ++it;
      continue;
    }
    if (it->m_bSendCount >= kResends) {
      const SFailureNotice notice = RangeFailure(it->m_wFirstId, it->m_wLastId);
      it = m_lstRanges.erase(it);
      if (m_failure) m_failure(notice);
      WriteTraceIfEnabled(kError, "%s - Info range request is timed-out for the range 0x%x - 0x%x", HostName().c_str(),
                          notice.m_wFirstId, notice.m_wLastId);
      continue;
    }
    SendRangeMessage(it->m_wFirstId, it->m_wLastId);
    it->m_retry.Restart(tick);
    ++it->m_bSendCount;
    ++it;
  }
  for (auto it = m_lstExpected.begin(); it != m_lstExpected.end();) {
    if (!it->m_timer.HasExpired(tick)) {
      ++it;
      continue;
    }
    const SFailureNotice notice = RangeFailure(it->m_wFirstId, it->m_wLastId);
    it = m_lstExpected.erase(it);
    if (m_failure) m_failure(notice);
    WriteTraceIfEnabled(kError, "%s - Info reply timed-out for the parameter in the range 0x%x - 0x%x",
                        HostName().c_str(), notice.m_wFirstId, notice.m_wLastId);
  }
}

}  // namespace ParameterEditing
