#pragma once
// The dial-up link's keep-alive ping results. While the link is up the dial-up manager checks it
// with an echo request; on its completion (the manager's extra wait handle 0) the handler takes
// the result: a reply keeps the link connected with the next check in 10 s; a missing reply is
// logged and checked again at once, and the third in a row drops and redials the link (state 8,
// 5 s), unless the link is marked as kept, which keeps the 10 s rhythm whatever happens.
//
// Runs on the manager's thread alone; the link's SetState takes the manager's own lock.

#include <cstdint>
#include <optional>
#include <string>

#include "host/win/WinTypes.h"

namespace RAS {

// What the handler needs of the dial-up manager.
class CPingLink {
 public:
  virtual ~CPingLink() = default;
  virtual void SetState(int state, DWORD waitMs) = 0;
  // Replaces the manager's extra wait handles by none.
  virtual void ClearExtraWaitHandles() = 0;
};

struct CPingResult {
  uint32_t m_dwReplies = 0;   // above 0: an echo reply arrived
  uint32_t m_dwIPStatus = 0;  // the failed request's status code
};

// The text of an echo request's status code (0 "Success", 11001 to 11012), or the code itself.
std::string PingStatusText(uint32_t status);

class CRASPingHandler {
 public:
  static constexpr int kConnectedState = 6;
  static constexpr int kRedialState = 8;
  static constexpr DWORD kNextCheckMs = 10000;
  static constexpr DWORD kRedialWaitMs = 5000;
  static constexpr int kFailuresBeforeRedial = 3;

  explicit CRASPingHandler(CPingLink& link) : m_link(link) {}

  // A ping is outstanding: its result is read when the handle is signalled.
  void SetResult(const CPingResult& result) { m_result = result; }
  // The hook of the manager's thread for a signalled extra wait handle.
  void OnWaitHandleSignalled(int index);

  void SetKeepLink(bool keep) { m_bKeepLink = keep; }
  int GetFailureCount() const { return m_nFailures; }
  DWORD GetLastActivity() const { return m_dwLastActivity; }

 private:
  CPingLink& m_link;
  std::optional<CPingResult> m_result;
  int m_nFailures = 0;
  bool m_bKeepLink = false;
  DWORD m_dwLastActivity = 0;
};

}  // namespace RAS
