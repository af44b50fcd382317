#include "devices/framework/ParamEditQuery.h"

#include <atomic>
#include <utility>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"

CParamEditQueryResponder::CParamEditQueryResponder() { SubscribeToMessage<CParamEditQueryRequest>(this); }

CParamEditQueryResponder::~CParamEditQueryResponder() { UnsubscribeFromMessage<CParamEditQueryRequest>(this); }

void CParamEditQueryResponder::SetReader(int deviceCode, Reader reader, const void* owner) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (reader)
    m_readers[deviceCode] = {std::move(reader), owner};
  else
    m_readers.erase(deviceCode);
}

void CParamEditQueryResponder::RemoveReader(int deviceCode, const void* owner) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_readers.find(deviceCode);
  if (found != m_readers.end() && found->second.m_pOwner == owner) m_readers.erase(found);
}

void CParamEditQueryResponder::ProcessMessage(std::shared_ptr<const CParamEditQueryRequest> request) {
  Reader reader;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_readers.find(request->m_nDeviceCode);
    if (found != m_readers.end()) reader = found->second.m_reader;
  }
  uint32_t value = 0;
  int error = CParamEditQueryResponse::kNoReader;
  if (reader) error = reader(request->m_nParameter, &value) ? 0 : CParamEditQueryResponse::kReadFailed;
  PublishParamEditQueryResponse(request->m_nParameter, request->m_nDeviceCode, error == 0 ? value : 0, error);
}

namespace {
std::atomic<CParamEditQueryResponder*> g_pResponder{nullptr};
}

CParamEditQueryResponder* GetParamEditQueryResponder() { return g_pResponder.load(); }

void SetParamEditQueryResponder(CParamEditQueryResponder* responder) { g_pResponder.store(responder); }

CParamEditReaderRegistration::CParamEditReaderRegistration(int deviceCode, CParamEditQueryResponder::Reader reader)
    : m_pResponder(GetParamEditQueryResponder()), m_nDeviceCode(deviceCode) {
  if (m_pResponder) m_pResponder->SetReader(deviceCode, std::move(reader), this);
}

CParamEditReaderRegistration::~CParamEditReaderRegistration() {
  // Only while the responder it registered with is still the process's.
  if (m_pResponder && m_pResponder == GetParamEditQueryResponder()) m_pResponder->RemoveReader(m_nDeviceCode, this);
}

void PublishParamEditQueryResponse(int parameter, int deviceCode, uint32_t value, int error) {
  CParamEditQueryResponse response;
  response.m_wParameter = static_cast<uint16_t>(parameter);
  response.m_dwValue = value;
  response.m_nError = error;
  response.m_nDeviceCode = deviceCode;
  (new CMessage<CParamEditQueryResponse>(MakePooled<CParamEditQueryResponse>(response)))->Publish();
}
