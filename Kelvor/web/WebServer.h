#pragma once
// The web server module: a threaded module whose thread starts the embedded HTTP server on the
// document folder, waits until it is told to stop, and stops the server. Requests reach the
// module's hooks on the server's connection threads, several at once:
//
//   HandleRequest     every request first: 1 answered, 0 let the server serve the URI as a file;
//   BeforeSSIInclude  before a server-side-include page is served, once for every file it
//                     includes, with the resolved host path: 0 refuses the page (403);
//   InitialiseContent once the server runs, before the first request is answered.
//
// Only the machine's network (10.42.42.0/24) and the loopback address may connect; the server
// lists no folders and runs no scripts, and an include page may hold nothing but includes of files
// inside the document folder.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

struct mg_connection;
struct mg_context;
struct mg_request_info;

namespace www {

struct SWebServerOptions {
  std::string m_documentFolder;  // host path of the pages
  std::string m_port = "80";     // the listening port; "0" takes a free one
  // The most a client may take to send its whole request head (or a piece of a body),
  // milliseconds; one that dawdles longer is dropped, so that slow clients cannot hold every
  // connection thread. A quarter of kNormalRequestWaitMs (below).
  int m_nRequestTimeoutMs = 500;
};

// The longest a normal request waits while slow clients hold the connections: those ahead of it
// (the threads, the server's queue of 20 and the kernel's backlog of 200 between them) are each
// dropped within one head time-out, four rounds of the threads at the most.
constexpr int kNormalRequestWaitMs = 2000;

// The connection threads of the server: as many requests are read or answered at once, and
// more clients than this wait their turn.
constexpr int kWebServerThreads = 100;

// The include directives of a page: the resolved host path of every file it includes, or false
// when the page holds any other directive or an include that leaves the document folder.
bool ResolveSSIIncludes(const std::string& page, const std::string& pagePath, const std::string& documentRoot,
                        std::vector<std::string>* includes);

// The refusals of one server, from its request handlers and its upload worker (which may outlive
// the server thread, so both hold it): each counted, only the first few of a minute logged one
// by one, what the client sent cut to a short piece and made printable.
class CRefusalLog {
 public:
  // Counts a refusal and logs "www request refused: " and the reason, whose "%s" takes what the
  // client sent, while the minute's few are not shown.
  void Log(const char* reasonFormat, const std::string& clientText);
  // The refusals since the last call.
  int TakeCount() { return m_nCount.exchange(0); }

 private:
  std::atomic<int> m_nCount{0};
};

class CwwwThread
    : public CSubscribingObject<MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 70;
  static constexpr DWORD kWaitMs = 500;
  // The program log has a line with the number of requests once a minute, when there were any,
  // and one with the number refused.
  static constexpr DWORD kRequestCountIntervalMs = 60000;
  // Of the refusals in a minute only the first few are logged one by one, what the client sent
  // cut to a short piece: clients must not be able to push the rest out of the program log.
  static constexpr int kShownRefusalsPerInterval = 5;
  static constexpr size_t kShownRefusalBytes = 80;

  CwwwThread(HANDLE startProcessingEvent, SWebServerOptions options);
  ~CwwwThread() override;

  std::string GetThreadName() const override { return "wwwThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;
  // The server's listening thread sees the stop only when its poll of the listening socket ends,
  // which takes up to 2 s: the wait for the thread covers that.
  static constexpr DWORD kStopWaitMs = 3000;
  bool Stop() override;

  using CThreadedModule::ProcessMessage;
  // Configuration changes re-create the module; the message itself is not needed.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>>) override {}

  virtual int HandleRequest(mg_connection* connection, const mg_request_info* request);
  virtual int BeforeSSIInclude(mg_connection* connection, const std::string& includePath);
  virtual void InitialiseContent();

  // The port the server listens on once it runs (0 before, or when it did not start).
  int GetListeningPort() const { return m_nPort.load(); }
  // The document folder as the server reads it back.
  const std::string& GetWebRootFolder() const { return m_strWebRootFolder; }

 protected:
  mg_context* GetContext() const { return m_pContext; }
  // Counts a refused request and logs "www request refused: " and the reason, whose "%s" takes
  // what the client sent (shortened and made printable), while the minute's few are not shown.
  void LogRefusal(const char* reasonFormat, const std::string& clientText = std::string());
  const std::shared_ptr<CRefusalLog>& Refusals() const { return m_pRefusals; }

 private:
  static int BeginRequest(mg_connection* connection);
  static int LogMessage(const mg_connection* connection, const char* message);
  int OnRequest(mg_connection* connection);
  // For a server-side-include page, or a folder answered with one: prepares its includes; false
  // when it was refused (answered).
  bool PrepareIncludePage(mg_connection* connection, const mg_request_info* request);

  const SWebServerOptions m_options;
  mg_context* m_pContext = nullptr;
  std::string m_strWebRootFolder;
  std::atomic<int> m_nPort{0};
  std::atomic<int> m_nRequests{0};  // since the last count line
  const std::shared_ptr<CRefusalLog> m_pRefusals = std::make_shared<CRefusalLog>();
};

}  // namespace www
