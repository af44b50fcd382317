#include "Kelvor/web/WebServer.h"

#include <civetweb.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/Path.h"

namespace www {
namespace {

// Only the machine's network and the loopback address; a list that starts with "+" refuses
// everybody it does not name.
constexpr char kAccessList[] = "+10.42.42.0/24,+127.0.0.1";

void Log(LONG level, const char* format, const char* text = "") {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text);
}

bool EndsWithIgnoringCase(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && host::EqualsIgnoreCase(text.substr(text.size() - n), tail);
}

bool IsIncludePage(const std::string& uri) {
  return EndsWithIgnoringCase(uri, ".shtml") || EndsWithIgnoringCase(uri, ".shtm");
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The quoted value after `key=` (or a bare quoted value when key is empty) at the start of text.
bool QuotedValue(const std::string& text, const std::string& key, std::string* value) {
  std::string rest = text;
  if (!key.empty()) {
    if (rest.compare(0, key.size() + 1, key + "=") != 0) return false;
    rest = rest.substr(key.size() + 1);
  }
  if (rest.size() < 2 || rest[0] != '"') return false;
  const size_t end = rest.find('"', 1);
  if (end == std::string::npos) return false;
  for (size_t i = end + 1; i < rest.size(); ++i)
    if (rest[i] != ' ' && rest[i] != '\t' && rest[i] != '\r' && rest[i] != '\n') return false;
  *value = rest.substr(1, end - 1);
  return true;
}

// True when the path's ".." segments climb above its start ("/a/../../etc").
bool ClimbsAboveRoot(const std::string& path) {
  int depth = 0;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(at, end - at);
    if (segment == "..") {
      if (--depth < 0) return true;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

bool ResolveSSIIncludes(const std::string& page, const std::string& pagePath, const std::string& documentRoot,
                        std::vector<std::string>* includes) {
  for (size_t at = page.find("<!--#"); at != std::string::npos; at = page.find("<!--#", at + 1)) {
    const size_t end = page.find("-->", at);
    if (end == std::string::npos) return false;
    std::string directive = page.substr(at + 5, end - at - 5);
    if (directive.compare(0, 7, "include") != 0) return false;
    directive = directive.substr(7);
    const size_t first = directive.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || first == 0) return false;
    directive = directive.substr(first);
    std::string value, resolved;
    if (QuotedValue(directive, "virtual", &value)) {
      // Relative to the document folder, with or without a leading slash.
      const size_t start = value.find_first_not_of('/');
      if (start == std::string::npos || !host::ConfineHostPath(documentRoot, value.substr(start), &resolved))
        return false;
    } else if (QuotedValue(directive, "file", &value) || QuotedValue(directive, "", &value)) {
      // Relative to the page, and still inside the document folder.
      if (!host::ConfineHostPath(FolderOf(pagePath), value, &resolved)) return false;
      if (resolved.compare(0, documentRoot.size() + 1, documentRoot + "/") != 0) return false;
    } else {
      return false;
    }
    includes->push_back(resolved);
  }
  return true;
}

CwwwThread::CwwwThread(HANDLE startProcessingEvent, SWebServerOptions options)
    : CSubscribingObject(startProcessingEvent), m_options(std::move(options)) {}

CwwwThread::~CwwwThread() {
  EndThreadBeforeDestruction();
  if (m_pContext) mg_stop(m_pContext);
}

int CwwwThread::HandleRequest(mg_connection*, const mg_request_info*) { return 1; }
int CwwwThread::BeforeSSIInclude(mg_connection*, const std::string&) { return 1; }
void CwwwThread::InitialiseContent() {}

void CwwwThread::ThreadBody() {
  std::error_code error;
  if (m_options.m_documentFolder.empty() || !std::filesystem::is_directory(m_options.m_documentFolder, error)) {
    Log(eTraceInfo, "Web server template files missing.  Failed to start server.");
    return;
  }
  mg_callbacks callbacks{};
  callbacks.begin_request = &CwwwThread::BeginRequest;
  callbacks.log_message = &CwwwThread::LogMessage;
  // No folder listings and no scripts; includes are checked before a page is served. A client
  // has a bounded time for its request and none for keeping an idle connection open, so that
  // slow clients cannot hold every thread; the queues ahead of the threads are bounded too, for
  // a connection waits there before its time starts (kNormalRequestWaitMs).
  const std::string threads = std::to_string(kWebServerThreads);
  const std::string requestTimeout = std::to_string(m_options.m_nRequestTimeoutMs);
  const char* options[] = {"num_threads",
                           threads.c_str(),
                           "connection_queue",
                           "20",
                           "listen_backlog",
                           "200",
                           "request_timeout_ms",
                           requestTimeout.c_str(),
                           "enable_keep_alive",
                           "no",
                           "listening_ports",
                           m_options.m_port.c_str(),
                           "access_control_list",
                           kAccessList,
                           "document_root",
                           m_options.m_documentFolder.c_str(),
                           "enable_directory_listing",
                           "no",
                           "cgi_pattern",
                           "",
                           "ssi_pattern",
                           "**.shtml$|**.shtm$",
                           nullptr};
  // The content is ready before the server takes its first request: a page asked for at once
  // would otherwise be served while the include files are being replaced (without its title).
  m_strWebRootFolder = m_options.m_documentFolder.substr(0, 1023);
  InitialiseContent();
  m_pContext = mg_start(&callbacks, this, options);
  if (!m_pContext) {
    Log(eTraceInfo, "Failed to start web server");
    return;
  }
  mg_server_port ports[4] = {};
  if (mg_get_server_ports(m_pContext, 4, ports) > 0) m_nPort = ports[0].port;
  // Requests are counted, not logged one by one: a busy minute would push everything else out
  // of the program log.
  DWORD countStart = GetCurrentTickCount();
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kWaitMs);
    if (GetCurrentTickCount() - countStart >= kRequestCountIntervalMs) {
      countStart = GetCurrentTickCount();
      const int requests = m_nRequests.exchange(0);
      if (requests > 0) Log(eTraceInfo, "www requests in the last minute: %s", std::to_string(requests).c_str());
      const int refusals = m_pRefusals->TakeCount();
      if (refusals > 0)
        Log(eTraceWarning, "www requests refused in the last minute: %s", std::to_string(refusals).c_str());
    }
  }
  m_nPort = 0;
  mg_stop(m_pContext);
  m_pContext = nullptr;
}

bool CwwwThread::Stop() { return Die(kStopWaitMs); }

void CRefusalLog::Log(const char* reasonFormat, const std::string& clientText) {
  // The count covers every refusal; only the first few of a minute are shown one by one.
  if (m_nCount++ >= CwwwThread::kShownRefusalsPerInterval) return;
  // What the client sent, its control characters shown as dots.
  const size_t shown = std::min(clientText.size(), CwwwThread::kShownRefusalBytes);
  std::string text = FormatPrintableBytes(reinterpret_cast<const BYTE*>(clientText.data()), shown);
  if (shown < clientText.size()) text.insert(text.size() - 1, "...");
  const std::string format = std::string("www request refused: ") + reasonFormat;
  www::Log(eTraceWarning, format.c_str(), text.c_str());
}

void CwwwThread::LogRefusal(const char* reasonFormat, const std::string& clientText) {
  m_pRefusals->Log(reasonFormat, clientText);
}

int CwwwThread::BeginRequest(mg_connection* connection) {
  auto* self = static_cast<CwwwThread*>(mg_get_user_data(mg_get_context(connection)));
  return self ? self->OnRequest(connection) : 0;
}

// The server's own error lines go nowhere, as its access log does.
int CwwwThread::LogMessage(const mg_connection*, const char*) { return 1; }

int CwwwThread::OnRequest(mg_connection* connection) {
  const mg_request_info* request = mg_get_request_info(connection);
  if (!request) return 0;
  ++m_nRequests;
  // The server would serve the path with the climb taken out; a request that tries it is refused.
  if (request->local_uri_raw && ClimbsAboveRoot(request->local_uri_raw)) {
    LogRefusal("%s climbs above the document folder", request->local_uri_raw);
    mg_printf(connection,
              "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return 403;
  }
  if (HandleRequest(connection, request) == 1) return 1;
  if (request->local_uri && !PrepareIncludePage(connection, request)) return 403;
  return 0;
}

bool CwwwThread::PrepareIncludePage(mg_connection* connection, const mg_request_info* request) {
  // A folder is answered with its index page, which is checked as if it had been asked for.
  std::string uri = request->local_uri;
  if (!uri.empty() && uri.back() == '/') uri += "index.shtml";
  if (!IsIncludePage(uri)) return true;
  std::string path;
  if (!host::ConfineHostPath(m_strWebRootFolder, uri.substr(1), &path)) return true;  // the server's 404
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::ostringstream page;
  page << in.rdbuf();
  std::vector<std::string> includes;
  bool allowed = ResolveSSIIncludes(page.str(), path, m_strWebRootFolder, &includes);
  for (size_t i = 0; allowed && i < includes.size(); ++i) allowed = BeforeSSIInclude(connection, includes[i]) != 0;
  if (allowed) return true;
  LogRefusal("%s holds a directive other than the known includes", request->local_uri);
  mg_printf(connection,
            "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  return false;
}

}  // namespace www
