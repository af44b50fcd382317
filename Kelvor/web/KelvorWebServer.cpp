#include "Kelvor/web/KelvorWebServer.h"

#include <civetweb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "Kelvor/office/DiagnosticsFile.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/Path.h"

namespace www {
namespace fs = std::filesystem;

namespace {

constexpr char kStatusPath[] = "/__Status.json";
constexpr char kSnapPath[] = "/__ScreenSnap.gif";
constexpr char kRebootPath[] = "/__Reboot";
constexpr char kUploadPath[] = "/__FileUpload";
constexpr char kSnapName[] = "screensnap";
// The library's read waits until a piece is full: small pieces keep the percentage current.
constexpr size_t kReadPiece = 512;

void Log(LONG level, const char* format, const std::string& text = std::string()) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str());
}

// A name no other request of this process uses at the same time.
std::string UniqueSuffix() {
  static std::atomic<unsigned long> s_counter{0};
  return std::to_string(s_counter.fetch_add(1));
}

// Writes the text under a name of its own beside the path and puts it in place in one rename, so
// that a reader sees either the old file or the new one whole.
bool WriteInPlace(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  const std::string temporary = path + "." + UniqueSuffix() + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wbx");
  if (!file) return false;
  const bool written = write(file);
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (written && closed) fs::rename(temporary, path, error);
  if (!written || !closed || error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

bool WriteText(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

void SendNoContent(mg_connection* connection) { mg_printf(connection, "HTTP/1.1 204 No Content\r\n\r\n"); }

void SendEmpty(mg_connection* connection, int code, const char* reason, const char* extraHeader = "") {
  mg_printf(connection,
            "HTTP/1.1 %d %s\r\n"
            "Content-Type: text/plain\r\n"
            "Content-Length: 0\r\n"
            "%s"
            "Connection: close\r\n\r\n",
            code, reason, extraHeader);
}

void SendUnavailable(mg_connection* connection) { SendEmpty(connection, 503, "Service Unavailable"); }

void SendOK(mg_connection* connection, const char* type, const void* body, size_t length) {
  mg_printf(connection, "HTTP/1.1 200 OK\r\n");
  mg_printf(connection, "Content-Type: %s\r\n", type);
  mg_printf(connection, "Content-Length: %zu\r\n", length);
  mg_printf(connection, "Connection: close\r\n");
  // "no-cache" is the directive browsers know: the status and the snapshot change between requests.
  mg_printf(connection, "Cache-Control: no-cache\r\n\r\n");
  if (length > 0) mg_write(connection, body, length);
}

const char* ReasonOf(int code) {
  switch (code) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    default: return "Internal Server Error";
  }
}

// "host[:port]" of an origin or referer ("http://host:port/..."); empty when it has none.
std::string AuthorityOf(const char* url) {
  const std::string text(url);
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return {};
  const size_t start = scheme + 3;
  const size_t end = text.find_first_of("/?#", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

SKelvorWebOptions MakeKelvorWebOptions(unsigned port) {
  SKelvorWebOptions options;
  const std::string disk = host::MapPath(GetDiskFolder());
  bool found = false;
  options.m_diskFolder = disk;
  options.m_server.m_documentFolder = host::JoinHostPath(disk, host::ResolveEntryName(disk, "www", &found));
  options.m_server.m_port = std::to_string(port);
  options.m_uploadFile = host::JoinHostPath(disk, "uploaded");
  return options;
}

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

uint64_t UploadTimeLimitMs(const SKelvorWebOptions& options, uint64_t length) {
  const uint64_t rate = std::max<uint64_t>(options.m_nUploadLeastBytesPerSecond, 1);
  return options.m_dwUploadBaseMs + length * 1000 / rate;
}

int UploadPercentage(uint64_t size, int64_t length) {
  if (length <= 0) return 0;
  const double percentage = std::floor(static_cast<double>(size) * 100.0 / static_cast<double>(length));
  return percentage > 100 ? 100 : static_cast<int>(percentage);
}

bool IsSameOriginRequest(const char* host, const char* origin, const char* referer) {
  for (const char* claimed : {origin, referer}) {
    if (!claimed) continue;
    const std::string authority = AuthorityOf(claimed);
    if (!host || authority.empty() || !host::EqualsIgnoreCase(authority, host)) return false;
  }
  return true;
}

CKelvorwwwThread::CKelvorwwwThread(HANDLE startProcessingEvent, SKelvorWebOptions options, SWebServices services)
    : CwwwThread(startProcessingEvent, options.m_server),
      m_options(std::move(options)),
      m_services(std::move(services)),
      m_pUpload(std::make_shared<CUploadState>()) {
  if (!m_services.m_writeDiagnostics)
    m_services.m_writeDiagnostics = [](std::FILE* file) { CDiagnosticsFileWriter(file, true).WriteAll(); };
}

CKelvorwwwThread::~CKelvorwwwThread() { EndThreadBeforeDestruction(); }

void CKelvorwwwThread::InitialiseContent() {
  // The title is made anew for every start and the summary when there is none, before the first
  // request: a page reached as its folder ("/") and a direct request for the text find them
  // as well as the include pages do.
  std::error_code error;
  fs::remove(host::JoinHostPath(GetWebRootFolder(), "Title.txt"), error);
  const SWebIdentity identity = m_services.m_identity ? m_services.m_identity() : SWebIdentity{};
  WriteIncludeTextIfMissing(host::JoinHostPath(GetWebRootFolder(), "Title.txt"), identity);
  WriteIncludeTextIfMissing(host::JoinHostPath(GetWebRootFolder(), "Summary.txt"), identity);
  const std::pair<const char*, const std::string*> lines[] = {
      {"Manufacturer", &identity.m_manufacturer}, {"Display", &identity.m_display},
      {"Product", &identity.m_product},           {"SerialNo", &identity.m_serial},
      {"OSVersion", &identity.m_osVersion},       {"SoftwareVersion", &identity.m_softwareVersion},
  };
  std::string text;
  for (const auto& [key, value] : lines) text += "\"" + std::string(key) + "\" : \"" + JsonEscape(*value) + "\",\r\n";
  std::lock_guard<std::mutex> lock(m_pUpload->m_lock);
  m_strStatusLines = text;
}

int CKelvorwwwThread::HandleRequest(mg_connection* connection, const mg_request_info* request) {
  const std::string uri = request->local_uri ? request->local_uri : "";
  Log(eTraceDebug, "www request : %s", uri);
  const std::string method = request->request_method ? request->request_method : "";
  struct SPath {
    const char* m_path;
    const char* m_method;
    bool m_bFormPost;  // refused from a page of another host
    void (CKelvorwwwThread::*m_handler)(mg_connection*);
  };
  static const SPath kPaths[] = {
      {kStatusPath, "GET", false, &CKelvorwwwThread::HandleStatusJson},
      {kSnapPath, "GET", false, &CKelvorwwwThread::HandleScreenSnap},
      {kRebootPath, "POST", true, &CKelvorwwwThread::HandleReboot},
      {kUploadPath, "POST", true, nullptr},
  };
  for (const SPath& path : kPaths) {
    if (!host::EqualsIgnoreCase(uri, path.m_path)) continue;
    if (method != path.m_method) {
      const std::string allow = std::string("Allow: ") + path.m_method + "\r\n";
      SendEmpty(connection, 405, ReasonOf(405), allow.c_str());
      return 1;
    }
    if (path.m_bFormPost && !IsSameOriginRequest(mg_get_header(connection, "Host"), mg_get_header(connection, "Origin"),
                                                 mg_get_header(connection, "Referer"))) {
      LogRefusal("%s sent from a page of another host", uri);
      SendEmpty(connection, 403, ReasonOf(403));
      return 1;
    }
    if (path.m_handler)
      (this->*path.m_handler)(connection);
    else
      HandleFileUpload(connection, request);
    return 1;
  }
  return 0;
}

void CKelvorwwwThread::HandleStatusJson(mg_connection* connection) {
  std::lock_guard<std::mutex> lock(m_pUpload->m_lock);
  std::string status = m_pUpload->m_strStatusText;
  if (status == "Uploading") {
    std::error_code error;
    const uintmax_t size = fs::file_size(m_options.m_uploadFile, error);
    status = "Uploading. " + std::to_string(UploadPercentage(error ? 0 : size, m_pUpload->m_nContentLength)) + "%";
  }
  std::string names;
  for (const std::string& name : m_pUpload->m_uploadedFileNames) {
    if (!names.empty()) names += ",";
    names += "\"" + JsonEscape(name) + "\"";
  }
  const std::string body = "{\r\n" + m_strStatusLines + "\"Upload\" : { \"Status\" : \"" + JsonEscape(status) +
                           "\", \"Uploaded\" : [ " + names + " ], \"Active\" : " + (m_pUpload->m_pActive ? "1" : "0") +
                           " }\r\n}";
  SendOK(connection, "text/plain", body.data(), body.size());
}

void CKelvorwwwThread::HandleScreenSnap(mg_connection* connection) {
  // Each request its own file, read back whole and then put in place as screensnap.gif for the
  // pages that show it.
  const std::string name = std::string(kSnapName) + "-" + UniqueSuffix();
  const std::string folder = GetWebRootFolder();
  const std::string path = host::JoinHostPath(folder, name + ".gif");
  if (!m_services.m_saveScreenImage || !m_services.m_saveScreenImage(folder, name)) {
    std::error_code error;
    fs::remove(path, error);
    SendUnavailable(connection);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  in.close();
  std::error_code error;
  fs::rename(path, host::JoinHostPath(folder, std::string(kSnapName) + ".gif"), error);
  if (error) fs::remove(path, error);
  const std::string image = bytes.str();
  if (image.empty()) {
    SendUnavailable(connection);
    return;
  }
  SendOK(connection, "image/gif", image.data(), image.size());
}

void CKelvorwwwThread::HandleReboot(mg_connection* connection) {
  SendNoContent(connection);
  Log(eTraceInfo, "www reboot requested");
  if (m_services.m_requestReboot) m_services.m_requestReboot();
}

int CKelvorwwwThread::ReceiveUploadBody(mg_connection* connection, const mg_request_info* request) {
  if (request->content_length < 0) {
    LogRefusal("firmware upload without a length");
    return 411;
  }
  if (static_cast<uint64_t>(request->content_length) > m_options.m_maxUploadBytes) {
    const std::string reason =
        "firmware upload larger than the limit of " + std::to_string(m_options.m_maxUploadBytes) + " bytes";
    LogRefusal(reason.c_str());
    return 413;
  }
  if (const char* expect = mg_get_header(connection, "Expect")) {
    if (!host::EqualsIgnoreCase(expect, "100-continue")) {
      LogRefusal("firmware upload expecting %s", expect);
      return 417;
    }
    mg_printf(connection, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  // The body file is made anew, so that nothing planted in its place is written through.
  std::error_code error;
  fs::remove(m_options.m_uploadFile, error);
  std::FILE* file = std::fopen(m_options.m_uploadFile.c_str(), "wbx");
  if (!file) {
    Log(eTraceError, "Failed to open new upload file on local disk");
    return 500;
  }
  std::vector<char> piece(kReadPiece);
  long long left = request->content_length;
  bool ok = true;
  bool late = false;
  // The body has its time, so that a client that sends a byte now and then cannot keep every
  // other upload out: the bytes so far may take the base and their time at the least rate, so
  // a crawling client is cut once it falls that far behind, however long a body it announced,
  // and the whole body has the limit of its length. A read that waited the server's request
  // time-out for nothing is tried again while the body has paused less than the idle limit.
  const DWORD start = GetCurrentTickCount();
  DWORD idleMs = 0;
  // A read returns once its whole piece is in (or the client paused a time-out): one byte now
  // and then would keep a large piece's read going long past the limit. The piece doubles while
  // pieces come within a time-out and falls back to one byte when one does not.
  const DWORD timeoutMs = static_cast<DWORD>(m_options.m_server.m_nRequestTimeoutMs);
  size_t ask = 1;
  while (ok && left > 0) {
    const uint64_t received = static_cast<uint64_t>(request->content_length - left);
    if (GetCurrentTickCount() - start > UploadTimeLimitMs(m_options, received)) {
      ok = false;
      late = true;
      break;
    }
    const DWORD before = GetCurrentTickCount();
    const int n = mg_read(connection, piece.data(), static_cast<size_t>(std::min<long long>(left, ask)));
    if (n == 0 && idleMs < m_options.m_dwUploadIdleMs) {
      idleMs += timeoutMs;
      ask = 1;
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    idleMs = 0;
    ask = GetCurrentTickCount() - before < timeoutMs ? std::min(ask * 2, kReadPiece) : 1;
    // Flushed piece by piece: the status document's percentage reads the file's size.
    ok = std::fwrite(piece.data(), 1, static_cast<size_t>(n), file) == static_cast<size_t>(n) && std::fflush(file) == 0;
    left -= n;
  }
  ok = std::fclose(file) == 0 && ok;
  if (late) {
    LogRefusal("firmware upload not received within its time limit");
    return 408;
  }
  if (!ok) {
    Log(eTraceError, "mg_save() failed");
    return left > 0 ? 400 : 500;
  }
  Log(eTraceInfo, "Firmware upload completed");
  return 0;
}

void CKelvorwwwThread::HandleFileUpload(mg_connection* connection, const mg_request_info* request) {
  std::shared_ptr<CWWWUploadWorkerThread> worker;
  {
    std::lock_guard<std::mutex> lock(m_pUpload->m_lock);
    if (m_pUpload->m_pActive) {
      SendUnavailable(connection);
      LogRefusal("Firmware upload failed because of previous upload in progress");
      return;
    }
    // Its refused entries are counted with the server's refusals (the worker may outlive this
    // thread, so it holds the count).
    worker = std::make_shared<CWWWUploadWorkerThread>(
        m_pUpload, m_options.m_uploadFile, m_options.m_diskFolder,
        [refusals = Refusals()](const char* reason, const std::string& name) { refusals->Log(reason, name); });
    m_pUpload->m_pActive = worker;
    m_pUpload->m_strStatusText = "Waiting for start";
  }
  {
    std::lock_guard<std::mutex> lock(m_pUpload->m_lock);
    m_pUpload->m_strStatusText = "Uploading";
    m_pUpload->m_nContentLength = request->content_length;
  }
  const int refused = ReceiveUploadBody(connection, request);
  bool started = false;
  if (refused != 0) {
    SendEmpty(connection, refused, ReasonOf(refused));
  } else {
    SendNoContent(connection);
    Log(eTraceInfo, "Starting firmware upload worker thread");
    started = worker->Start();
    if (!started) Log(eTraceError, "Unable to start Local CWWWUploadWorkerThread thread");
  }
  if (started) return;
  std::shared_ptr<CWWWUploadWorkerThread> dropped;
  std::lock_guard<std::mutex> lock(m_pUpload->m_lock);
  m_pUpload->m_strStatusText = "Upload Failed!";
  dropped = std::move(m_pUpload->m_pActive);
}

int CKelvorwwwThread::BeforeSSIInclude(mg_connection*, const std::string& includePath) {
  Log(eTraceDebug, "www request : %s", includePath);
  // Only the three files this program writes may be included.
  const char* kKnown[] = {"/Diag.txt", "/Title.txt", "/Summary.txt"};
  bool known = false;
  for (const char* name : kKnown) known = known || includePath == host::JoinHostPath(GetWebRootFolder(), name + 1);
  if (!known) return 0;
  PrepareSSIIncludeFile(includePath);
  return 1;
}

void CKelvorwwwThread::PrepareSSIIncludeFile(const std::string& path) {
  std::error_code error;
  if (EndsWith(path, "/Diag.txt")) {
    WriteInPlace(path, [this](std::FILE* file) {
      m_services.m_writeDiagnostics(file);
      return std::ferror(file) == 0;
    });
    return;
  }
  if (fs::exists(path, error)) return;
  WriteIncludeTextIfMissing(path, m_services.m_identity ? m_services.m_identity() : SWebIdentity{});
}

void CKelvorwwwThread::WriteIncludeTextIfMissing(const std::string& path, const SWebIdentity& identity) {
  std::error_code error;
  if (fs::exists(path, error)) return;
  if (EndsWith(path, "/Title.txt")) {
    WriteInPlace(path, [&](std::FILE* file) {
      return WriteText(file, "<h1>" + identity.m_product + "</h1> \n Version: " + identity.m_extendedVersion + "\n");
    });
  } else if (EndsWith(path, "/Summary.txt")) {
    WriteInPlace(path, [&](std::FILE* file) {
      return WriteText(file, "<h2>Welcome to the " + identity.m_product + " Web Server</h2>\n<table>\n" +
                                 "<tr><td>Version:</td><td> " + identity.m_softwareVersion + "</td></tr>\n" +
                                 "<tr><td>Serial#:</td><td> " + identity.m_serial + "</td></tr>\n" +
                                 "<tr><td>OS:</td><td> " + identity.m_osVersion + "</td></tr>\n</table>\n");
    });
  }
}

}  // namespace www
