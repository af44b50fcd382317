#pragma once
// The grade program's web interface over the web server module: the unit's identity and upload
// state as a JSON status document ("/__Status.json"), a live screen snapshot
// ("/__ScreenSnap.gif"), the reboot command ("/__Reboot") and the firmware upload
// ("/__FileUpload"); every other path is a page of the document folder, whose include files
// Title.txt, Summary.txt and Diag.txt are written just before they are included.
//
// The reboot and the upload are form posts: a request whose Origin or Referer names another host
// than the one it was sent to is refused, so that a page elsewhere cannot make a browser on the
// machine's network send them. The upload's raw body is kept outside the document folder and may
// be at most the options' limit.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/web/FirmwareUpload.h"
#include "Kelvor/web/WebServer.h"

namespace www {

// The texts of the status document and the include files.
struct SWebIdentity {
  std::string m_manufacturer, m_display, m_product, m_serial, m_osVersion, m_softwareVersion, m_extendedVersion;
};

// What the web interface asks of the program.
struct SWebServices {
  std::function<SWebIdentity()> m_identity;
  // Writes the screen as <folder>/<name>.gif (host path) on the UI thread; false when there is no
  // main window or it could not. Unset: no main window.
  std::function<bool(const std::string& folder, const std::string& name)> m_saveScreenImage;
  // The orderly shutdown with a restart.
  std::function<void()> m_requestReboot;
  // The diagnostics report into an open file; unset: the program's diagnostics file writer.
  std::function<void(std::FILE*)> m_writeDiagnostics;
};

struct SKelvorWebOptions {
  SWebServerOptions m_server;  // document folder: the internal disk's "www"
  std::string m_uploadFile;    // host path of the raw upload body, outside the document folder
  std::string m_diskFolder;    // host path of the internal disk (the "Upgrade" folder's parent)
  uint64_t m_maxUploadBytes = 256ull << 20;
  // The time the body of an upload may take (program ticks): the base and the bytes so far at
  // the least mean rate; a client that falls further behind is answered 408 and the next upload
  // may start.
  DWORD m_dwUploadBaseMs = 30000;
  uint64_t m_nUploadLeastBytesPerSecond = 256u << 10;
  // The longest the body may pause between two pieces.
  DWORD m_dwUploadIdleMs = 3000;
};

// The options over the program's folders: the internal disk's "www" and "Upgrade", the upload
// body beside them, and the port.
SKelvorWebOptions MakeKelvorWebOptions(unsigned port);

// Text between double quotes in JSON: quotes, backslashes and control characters escaped.
std::string JsonEscape(const std::string& text);
// The time an upload may take for its first `length` bytes, milliseconds.
uint64_t UploadTimeLimitMs(const SKelvorWebOptions& options, uint64_t length);
// floor(size * 100 / length) within 0..100; 0 for a length that is not positive.
int UploadPercentage(uint64_t size, int64_t length);
// Whether the request's Origin and Referer (when sent) name the host it was sent to.
bool IsSameOriginRequest(const char* host, const char* origin, const char* referer);

class CKelvorwwwThread final : public CwwwThread {
 public:
  CKelvorwwwThread(HANDLE startProcessingEvent, SKelvorWebOptions options, SWebServices services);
  ~CKelvorwwwThread() override;

  int HandleRequest(mg_connection* connection, const mg_request_info* request) override;
  int BeforeSSIInclude(mg_connection* connection, const std::string& includePath) override;
  void InitialiseContent() override;

  const std::shared_ptr<CUploadState>& GetUploadState() const { return m_pUpload; }

 private:
  void HandleStatusJson(mg_connection* connection);
  void HandleScreenSnap(mg_connection* connection);
  void HandleReboot(mg_connection* connection);
  void HandleFileUpload(mg_connection* connection, const mg_request_info* request);
  // Stores the body; the HTTP status to answer when it could not (0 when stored).
  int ReceiveUploadBody(mg_connection* connection, const mg_request_info* request);
  void PrepareSSIIncludeFile(const std::string& path);
  // Title.txt or Summary.txt from the identity, when the file is not there yet.
  void WriteIncludeTextIfMissing(const std::string& path, const SWebIdentity& identity);

  const SKelvorWebOptions m_options;
  SWebServices m_services;
  std::shared_ptr<CUploadState> m_pUpload;
  std::string m_strStatusLines;
};

}  // namespace www
