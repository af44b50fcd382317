/*
 * Runs echo requests one at a time on a worker thread, so Send returns without waiting for the
 * network. Send puts the request in m_request and wakes Run, which performs the echo with m_lock
 * released, fills the result and then clears m_request. The request stays set during the echo, and
 * that makes Send refuse a second one.
 */
#include "Kelvor/sync/RASPing.h"

#include "host/kernel/Event.h"

namespace RAS {

std::string PingStatusText(uint32_t status) {
  switch (status) {
    case 0: return "Success";
    case 11001: return "Buffer too small";
    case 11002: return "Destination network unreachable";
    case 11003: return "Destination host unreachable";
    case 11005: return "Destination port unreachable";
    case 11006: return "No resources";
    case 11007: return "Bad option";
    case 11008: return "Hardware error";
    case 11009: return "Packet too large";
    case 11010: return "Request timed out";
    case 11011: return "Bad request";
    case 11012: return "Bad route";
    default: return std::to_string(status);
  }
}

// m_worker is declared last in the class, so Run starts after the lock, condition and flag it uses
// exist.
CIcmpPingSender::CIcmpPingSender() : m_worker([this] { Run(); }) {}

CIcmpPingSender::~CIcmpPingSender() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bStop = true;
  }
  m_echo.Abort();
  m_wake.notify_all();
  m_worker.join();
}

bool CIcmpPingSender::Send(const std::string& address, std::shared_ptr<CPingResult> result, HANDLE completion) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_request || m_bStop) return false;
    m_request = SRequest{address, std::move(result), completion};
  }
  m_wake.notify_all();
  return true;
}

void CIcmpPingSender::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bStop || m_request; });
    if (m_bStop) return;
    const SRequest request = *m_request;
    lock.unlock();
    const host::SIcmpEchoResult echo = m_echo.Send(request.m_strAddress, kTimeoutMs);
    request.m_pResult->m_dwReplies = echo.m_dwReplies;
    request.m_pResult->m_dwIPStatus = echo.m_dwStatus;
    request.m_pResult->m_bNotSent = echo.m_bNotPermitted;
    lock.lock();
    // Cleared and signalled under one lock, so a caller woken by the event finds Send free for the
    // next request.
    m_request.reset();
    // A stopping owner may have closed the completion event already.
    if (!m_bStop) SetEvent(request.m_hCompletion);
  }
}

}  // namespace RAS
