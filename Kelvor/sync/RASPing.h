#pragma once
// The dial-up link's keep-alive ping: the echo request's result record, the texts of its status
// codes, and what sends the request. The dial-up manager (RASManager.h) sends one request at a
// time while the link is connected and takes the result when the request's completion event,
// its extra wait handle 0, is signalled.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/comm/IcmpEcho.h"
#include "host/win/WinTypes.h"

namespace RAS {

struct CPingResult {
  uint32_t m_dwReplies = 0;   // above 0: an echo reply arrived
  uint32_t m_dwIPStatus = 0;  // the failed request's status code
  bool m_bNotSent = false;    // the system refused to send the request: the link is not checked
};

// The text of an echo request's status code (0 "Success", 11001 to 11012), or the code itself.
std::string PingStatusText(uint32_t status);

// Sends echo requests for the manager, off the manager's thread.
class CPingSender {
 public:
  virtual ~CPingSender() = default;
  // Starts one echo request to `address`. When it has ended (reply, error or its own time-out)
  // the sender fills `*result` and then sets `completion`; it keeps `result` alive until then.
  // False, with nothing started, while an earlier request has not ended.
  virtual bool Send(const std::string& address, std::shared_ptr<CPingResult> result, HANDLE completion) = 0;
};

// The real sender: an unprivileged ICMP echo on a worker thread of its own, 5 s time-out. The
// destructor ends a request in progress at once and joins the worker.
class CIcmpPingSender final : public CPingSender {
 public:
  static constexpr DWORD kTimeoutMs = 5000;

  CIcmpPingSender();
  ~CIcmpPingSender() override;
  bool Send(const std::string& address, std::shared_ptr<CPingResult> result, HANDLE completion) override;

 private:
  struct SRequest {
    std::string m_strAddress;
    std::shared_ptr<CPingResult> m_pResult;
    HANDLE m_hCompletion;
  };
  void Run();

  host::CIcmpEcho m_echo;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::optional<SRequest> m_request;  // set by Send, cleared by the worker once it has ended
  bool m_bStop = false;
  std::thread m_worker;
};

}  // namespace RAS
