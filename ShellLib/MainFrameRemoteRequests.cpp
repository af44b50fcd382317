#include "ShellLib/MainFrameRemoteRequests.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "host/file/SystemRoot.h"
#include "host/user/UserHost.h"

namespace {

// The number after the command word: all digits, within [0, max]; false otherwise.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoul(text.c_str(), nullptr, 10);
  return *value <= max;
}

}  // namespace

CMainFrameRemoteRequests::CMainFrameRemoteRequests(HWND frame, std::function<void()> requestShutdown,
                                                   UINT textAnswerTimeoutMs)
    : m_hFrame(frame), m_uTextAnswerTimeoutMs(textAnswerTimeoutMs), m_requestShutdown(std::move(requestShutdown)) {}

std::string CMainFrameRemoteRequests::GetDefaultPath() { return host::GetSystemRoot() + "/QuenrixStelko.socket"; }

std::unique_ptr<CMainFrameRemoteRequests> CMainFrameRemoteRequests::Start(HWND frame,
                                                                          std::function<void()> requestShutdown,
                                                                          const std::string& path,
                                                                          UINT textAnswerTimeoutMs) {
  auto requests = std::make_unique<CMainFrameRemoteRequests>(frame, std::move(requestShutdown), textAnswerTimeoutMs);
  const CMainFrameRemoteRequests* self = requests.get();
  requests->m_pServer =
      host::CLocalRequestServer::Listen(path, [self](const std::string& request) { return self->Handle(request); });
  if (!requests->m_pServer) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Requests of other programs are not served: no socket at \"%s\"", path.c_str());
    return nullptr;
  }
  return requests;
}

std::string CMainFrameRemoteRequests::Handle(const std::string& request) const {
  const size_t space = request.find(' ');
  const std::string command = request.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : request.substr(space + 1);
  unsigned long value = 0;
  if (command == "shutdown" && argument.empty()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Shutdown requested by another program.");
    if (m_requestShutdown) m_requestShutdown();
    return "OK";
  }
  if (command == "remote-access") {
    if (!ParseNumber(argument, 1, &value)) return "ERROR remote-access takes 0 or 1";
    return ::PostMessage(m_hFrame, WM_REMOTE_ACCESS_STATE, value, 0) ? "OK" : "ERROR the main window is gone";
  }
  if (command == "text") {
    // The reply holds "OK " and the text within the datagram limit.
    if (!ParseNumber(argument, host::kLocalRequestMaxBytes - 3, &value) || value == 0)
      return "ERROR text takes a size from 1 to " + std::to_string(host::kLocalRequestMaxBytes - 3);
    // The message in flight shares the buffer: if the UI thread is still answering when the wait
    // ends, its late answer goes into memory that is still owned, and is then thrown away.
    auto buffer = std::make_shared<std::vector<char>>(value, '\0');
    DWORD_PTR result = 0;
    if (!host::SendMessageTimeoutWithOwner(m_hFrame, WM_GET_TEXT_ANSWER, value,
                                           reinterpret_cast<LPARAM>(buffer->data()), SMTO_ABORTIFHUNG,
                                           m_uTextAnswerTimeoutMs, &result, buffer))
      return "ERROR the main window did not answer";
    buffer->back() = '\0';
    return std::string("OK ") + buffer->data();
  }
  return "ERROR unknown request";
}
