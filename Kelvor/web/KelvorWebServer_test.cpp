#include "Kelvor/web/KelvorWebServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/web/testing/WebTesting.h"
#include "SharedLib/bitmap/GifSaver.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/SystemRoot.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using host::testing::CTemporaryFolder;
using host::testing::Eventually;
using namespace www;
using web_testing::ReadFile;
using web_testing::Shell;
using web_testing::WriteFile;

struct SAnswer {
  int m_code = 0;
  std::string m_body;
};

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(m_disk.File("www"));
    WriteFile(m_disk.File("www/index.shtml"),
              "<html><!--#include virtual=\"Title.txt\" --><!--#include file=\"Summary.txt\" -->"
              "<pre><!--#include virtual=\"/Diag.txt\" --></pre></html>");
    WriteFile(m_disk.File("www/bad.shtml"), "<!--#exec cmd=\"id\" -->");
    WriteFile(m_disk.File("www/other.shtml"), "<!--#include virtual=\"page.html\" -->");
    WriteFile(m_disk.File("www/__Status.jsonx"), "a file");
    fs::create_directory(m_disk.File("www/sub"));
    WriteFile(m_disk.File("www/run.cgi"), "#!/bin/sh\necho ran\n");
    fs::permissions(m_disk.File("www/run.cgi"), fs::perms::owner_all);
    m_options.m_server = {m_disk.File("www"), "0"};
    m_options.m_uploadFile = m_disk.File("uploaded");
    m_options.m_diskFolder = m_disk.Path();
    m_options.m_maxUploadBytes = 1 << 20;
    m_services.m_identity = [this] { return m_identity; };
    m_services.m_requestReboot = [this] {
      ++m_nReboots;
      SetEvent(m_hRebootRequested);
    };
    m_services.m_writeDiagnostics = [this](std::FILE* file) {
      std::fprintf(file, "report %d<br>\r\n", ++m_nDiagnostics);
    };
  }
  void TearDown() override {
    if (m_pServer && m_pServer->GetListeningPort() != 0) {
      EXPECT_TRUE(Eventually([&] { return Status().find("\"Active\" : 0") != std::string::npos; }));
    }
    if (m_pServer) {
      EXPECT_TRUE(m_pServer->Die(5000));
    }
    m_pServer.reset();
    CloseHandle(m_hRebootRequested);
  }

  void Start() {
    m_pServer = std::make_unique<CKelvorwwwThread>(nullptr, m_options, m_services);
    ASSERT_TRUE(m_pServer->Start());
    ASSERT_TRUE(Eventually([&] { return m_pServer->GetListeningPort() != 0; }));
    m_url = "http://127.0.0.1:" + std::to_string(m_pServer->GetListeningPort());
  }

  SAnswer Curl(const std::string& arguments) {
    const std::string body = m_disk.File("answer");
    const std::string code = Shell("curl -s -o " + body + " -w '%{http_code}' " + arguments + " 2>/dev/null");
    SAnswer answer{std::atoi(code.c_str()), ReadFile(body)};
    fs::remove(body);
    return answer;
  }
  SAnswer Get(const std::string& path) { return Curl("'" + m_url + path + "'"); }
  std::string Status() { return Get("/__Status.json").m_body; }
  // A member of the status document as Python's JSON parser reads it.
  std::string JsonMember(const std::string& expression) {
    WriteFile(m_disk.File("status.json"), Status());
    WriteFile(m_disk.File("member.py"),
              "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(" + expression + ", end='')\n");
    return Shell("python3 " + m_disk.File("member.py") + " " + m_disk.File("status.json"));
  }

  CTemporaryFolder m_disk;
  SKelvorWebOptions m_options;
  SWebServices m_services;
  SWebIdentity m_identity{"Maker", "Display 10", "Pro\"duct\\X", "12345", "Linux", "11.10", "11.10 (44572)"};
  std::atomic<int> m_nReboots{0}, m_nDiagnostics{0};
  // Set by the server's thread when it asks for the reboot, which it does after it has answered.
  HANDLE m_hRebootRequested = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<CKelvorwwwThread> m_pServer;
  std::string m_url;
};

TEST(WebText, EscapingPercentageAndOrigin) {
  EXPECT_EQ(JsonEscape("a\"b\\c\r\n\x01"), "a\\\"b\\\\c\\u000d\\u000a\\u0001");
  struct Case {
    uint64_t size;
    int64_t length;
    int percent;
  } cases[] = {{0, 100, 0}, {50, 100, 50}, {99, 100, 99}, {100, 100, 100}, {150, 100, 100}, {10, -1, 0}, {10, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(UploadPercentage(c.size, c.length), c.percent) << c.size << "/" << c.length;
  struct Origin {
    const char *host, *origin, *referer;
    bool same;
  } origins[] = {
      {"10.42.42.5", nullptr, nullptr, true},
      {"10.42.42.5", "http://10.42.42.5", nullptr, true},
      {"10.42.42.5:8080", nullptr, "http://10.42.42.5:8080/upload.html?x", true},
      {"10.42.42.5", "http://evil.example", nullptr, false},
      {"10.42.42.5", "http://10.42.42.5", "http://evil.example/page", false},
      {"10.42.42.5", "null", nullptr, false},
      {nullptr, "http://10.42.42.5", nullptr, false},
  };
  for (const Origin& o : origins)
    EXPECT_EQ(IsSameOriginRequest(o.host, o.origin, o.referer), o.same)
        << (o.origin ? o.origin : "") << " " << (o.referer ? o.referer : "");
}

TEST_F(WebServer, RequestPathsTheStatusDocumentAndThePages) {
  CTraceCapture trace;
  Start();
  struct Case {
    std::string path;
    int code;
    std::string bodyStart;
  } cases[] = {
      {"/__status.JSON", 200, "{\r\n\"Manufacturer\""},
      {"/__Status.json?x=1&y=2", 200, "{\r\n"},
      {"/__Status.jsonx", 200, "a file"},  // one more character: a file of the folder
      {"/__ScreenSnap.gif", 503, ""},      // no main window
      {"/__Reboot", 405, ""},              // a form post only
      {"/__FileUpload", 405, ""},
      {"/bad.shtml", 403, ""},  // any directive but the known includes
      {"/other.shtml", 403, ""},
      {"/run.cgi", 200, "#!/bin/sh"},  // served as a file, never run
      {"/", 200, "<html>"},            // the folder's index page
      {"/sub/", 403, ""},              // no folder listing
      {"/missing.html", 404, ""},
  };
  for (const Case& c : cases) {
    const SAnswer answer = Get(c.path);
    EXPECT_EQ(answer.m_code, c.code) << c.path;
    EXPECT_EQ(answer.m_body.substr(0, c.bodyStart.size()), c.bodyStart) << c.path;
  }
  // A client at 127.0.0.2 (on the loopback interface, but not the loopback address) gets no answer.
  EXPECT_EQ(Curl("--max-time 5 --interface 127.0.0.2 " + m_url + "/__Status.json").m_code, 0);
  EXPECT_EQ(m_nReboots, 0);

  // Before the first upload: an empty status, brackets with two blanks, not active; every value
  // reads back through a JSON parser as it was, quotes and backslashes included.
  const std::string status = Status();
  EXPECT_NE(status.find("\"Upload\" : { \"Status\" : \"\", \"Uploaded\" : [  ], \"Active\" : 0 }\r\n}"),
            std::string::npos)
      << status;
  EXPECT_EQ(JsonMember("d['Product']"), "Pro\"duct\\X");
  EXPECT_EQ(JsonMember("d['Upload']['Uploaded']"), "[]");
  const std::string head = Shell("curl -s -D - -o /dev/null " + m_url + "/__Status.json");
  EXPECT_NE(head.find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(WebServer, IncludeFilesAreWrittenAsThePageIsServed) {
  WriteFile(m_disk.File("www/Summary.txt"), "kept summary");
  WriteFile(m_disk.File("www/Title.txt"), "stale title");
  Start();
  const SAnswer first = Get("/index.shtml");
  EXPECT_EQ(first.m_code, 200);
  EXPECT_NE(first.m_body.find("<h1>Pro\"duct\\X</h1> \n Version: 11.10 (44572)\n"), std::string::npos) << first.m_body;
  EXPECT_NE(first.m_body.find("kept summary"), std::string::npos);
  EXPECT_NE(first.m_body.find("report 1<br>"), std::string::npos);
  m_identity.m_product = "Renamed";
  const SAnswer second = Get("/index.shtml");
  EXPECT_NE(second.m_body.find("<h1>Pro\"duct"), std::string::npos);  // once per server start
  EXPECT_NE(second.m_body.find("report 2<br>"), std::string::npos);   // every include
  fs::remove(m_disk.File("www/Summary.txt"));
  EXPECT_NE(Get("/index.shtml").m_body.find("<h2>Welcome to the Renamed Web Server</h2>"), std::string::npos);
  // No half-written or temporary file is left in the folder.
  for (const auto& entry : fs::directory_iterator(m_disk.File("www")))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// The stale title goes and the status lines are made before the server listens: a page asked
// for at once never meets the include files while they are replaced.
TEST_F(WebServer, TheContentIsReadyBeforeTheServerTakesRequests) {
  WriteFile(m_disk.File("www/Title.txt"), "stale title");
  std::atomic<int> identityCalls{0};
  std::atomic<bool> listeningAtFirstCall{false};
  m_services.m_identity = [&] {
    if (identityCalls++ == 0) listeningAtFirstCall = m_pServer->GetListeningPort() != 0;
    return m_identity;
  };
  Start();
  EXPECT_GE(identityCalls.load(), 1);
  EXPECT_FALSE(listeningAtFirstCall.load()) << "the content was made while the server already took requests";
  const SAnswer page = Get("/index.shtml");
  EXPECT_NE(page.m_body.find("<h1>Pro\"duct\\X</h1>"), std::string::npos) << page.m_body;
  EXPECT_EQ(page.m_body.find("stale title"), std::string::npos);
}

TEST_F(WebServer, TheSnapshotIsTheMainWindowsGif) {
  std::atomic<int> calls{0};
  m_services.m_saveScreenImage = [&](const std::string& folder, const std::string& name) {
    CQM_GifSaver gif;
    gif.m_nWidth = 8;
    gif.m_nHeight = 4;
    gif.m_abPixels.assign(8 * 4, 0);
    for (int x = 0; x < 4; ++x) gif.m_abPixels[x] = 1;  // the bottom row's left half
    gif.m_adwPalette = {0x000000, 0xFF8000};
    gif.m_bHasImage = true;
    const std::vector<BYTE> bytes = gif.EncodeGif();
    WriteFile(folder + "/" + name + ".gif", std::string(bytes.begin(), bytes.end()));
    return ++calls > 0 && !bytes.empty();
  };
  Start();
  const std::string picture = m_disk.File("snap.gif");
  const SAnswer snap = Get("/__ScreenSnap.gif");
  ASSERT_EQ(snap.m_code, 200);
  WriteFile(picture, snap.m_body);
  const std::string decoded = Shell(
      "/usr/bin/python3 -c 'from PIL import Image; import sys; i=Image.open(sys.argv[1]).convert(\"RGB\"); "
      "print(Image.open(sys.argv[1]).format, i.size, i.getpixel((0,3)), i.getpixel((7,3)), end=\"\")' " +
      picture);
  EXPECT_EQ(decoded, "GIF (8, 4) (255, 128, 0) (0, 0, 0)");
  EXPECT_TRUE(fs::exists(m_disk.File("www/screensnap.gif")));
  m_services.m_saveScreenImage = nullptr;
}

// Clients that open a connection, send part of a request and wait: they are dropped once their
// time for the request runs out, and a normal request is answered meanwhile.
TEST_F(WebServer, SlowClientsDoNotStopTheServerAnswering) {
  m_options.m_server.m_nRequestTimeoutMs = 200;
  Start();
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_pServer->GetListeningPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char head[] = "GET /__Status.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    EXPECT_EQ(::send(s, head, sizeof head - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof head - 1));
    slow.push_back(s);
  }
  const SAnswer answer = Curl("--max-time 10 " + m_url + "/__Status.json");
  EXPECT_EQ(answer.m_code, 200);
  for (const int s : slow) ::close(s);
}

// Clients on the loopback address that each hold a connection with part of a request head and
// open a new one at once whenever the server closes theirs, on a thread of their own.
class CSlowClients {
 public:
  CSlowClients(int port, int count) : m_nPort(port), m_sockets(static_cast<size_t>(count), -1) {
    m_thread = std::thread([this] { Run(); });
  }
  ~CSlowClients() {
    m_bStop = true;
    m_thread.join();
    for (const int s : m_sockets)
      if (s >= 0) ::close(s);
  }
  // Connections opened so far, reconnections included.
  int Opened() const { return m_nOpened.load(); }

 private:
  int Connect() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_nPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ++m_nOpened;
    return s;
  }
  void Run() {
    const char head[] = "GET /__Status.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<bool> sent(m_sockets.size(), false);
    while (!m_bStop) {
      std::vector<pollfd> polls;
      for (size_t i = 0; i < m_sockets.size(); ++i) {
        if (m_sockets[i] < 0) {
          m_sockets[i] = Connect();
          sent[i] = false;
        }
        polls.push_back({m_sockets[i], static_cast<short>(sent[i] ? POLLIN : POLLOUT), 0});
      }
      ::poll(polls.data(), polls.size(), 50);
      for (size_t i = 0; i < polls.size(); ++i) {
        if (polls[i].revents & (POLLERR | POLLHUP)) {
          ::close(m_sockets[i]);
          m_sockets[i] = -1;
        } else if ((polls[i].revents & POLLOUT) && !sent[i]) {
          sent[i] = ::send(m_sockets[i], head, sizeof head - 1, MSG_NOSIGNAL) > 0;
        } else if (polls[i].revents & POLLIN) {
          char buffer[512];
          if (::recv(m_sockets[i], buffer, sizeof buffer, 0) <= 0) {
            ::close(m_sockets[i]);
            m_sockets[i] = -1;
          }
        }
      }
    }
  }

  const int m_nPort;
  std::vector<int> m_sockets;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nOpened{0};
  std::thread m_thread;
};

// Twice as many slow clients as the server has connection threads, each coming back as soon as
// it is dropped: a normal request is still answered, within the wait the server's time-outs give.
TEST_F(WebServer, SlowClientsThatComeBackDoNotHoldTheInterface) {
  Start();
  CSlowClients slow(m_pServer->GetListeningPort(), 2 * kWebServerThreads);
  ASSERT_TRUE(Eventually([&] { return slow.Opened() > 3 * kWebServerThreads; }));  // some came back already
  const std::string deadline = std::to_string(kNormalRequestWaitMs / 1000.0);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Curl("--max-time " + deadline + " " + m_url + "/__Status.json").m_code, 200);
  }
}

// Requests are counted in the log once a minute; refused ones are each logged as refusals.
TEST_F(WebServer, RequestsAreCountedAndRefusalsLogged) {
  CDrivenTickClock clock;
  CTraceCapture trace;
  m_options.m_maxUploadBytes = 4;
  Start();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/__Status.json").m_code, 200);
  EXPECT_EQ(Curl("--path-as-is " + m_url + "/sub/../../../etc/passwd").m_code, 403);
  EXPECT_EQ(Curl("--path-as-is " + m_url + "/sub/../index.shtml").m_code, 200);  // stays inside
  WriteFile(m_disk.File("fw.bin"), "firmware");
  EXPECT_EQ(Curl("-F file=@" + m_disk.File("fw.bin") + " " + m_url + "/__FileUpload").m_code, 413);
  EXPECT_FALSE(trace.Contains("www request : "));
  EXPECT_EQ(trace.Count("www request refused: </sub/../../../etc/passwd> climbs above the document folder"), 1u);
  EXPECT_EQ(trace.Count("www request refused: firmware upload larger than the limit of 4 bytes"), 1u);
  EXPECT_FALSE(trace.Contains("www requests in the last minute"));
  clock.Advance(CwwwThread::kRequestCountIntervalMs);
  EXPECT_TRUE(trace.WaitFor("www requests in the last minute: 6"));
}

// One request on a socket of its own; the answer's status code (0 when none came).
int RawRequestCode(int port, const std::string& request) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[256];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(s);
  return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// Three bursts of 1,000 refused requests, each naming a path of 8,000 bytes, into the
// program's own log at its default size: every refusal is counted, the first few of the minute are
// shown shortened, and the lines the program wrote at its start are still in the log's files.
// The program's own log in the test's folder at its default file size, with the 30 lines a start
// writes; it stops, and the system root comes back, when the object goes.
class CStartedProgramLog {
 public:
  explicit CStartedProgramLog(const CTemporaryFolder& disk)
      : m_strSavedRoot(host::GetSystemRoot()), m_strFolder(disk.File("root/Logs")) {
    fs::create_directories(m_strFolder);
    host::SetSystemRoot(disk.File("root"));
    m_bStarted = StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "5234SM"));
    if (!m_bStarted) return;
    CTestEvent applied;
    auto* settings = new CProgramLogSettingsMessage;
    settings->m_lSizeLimit = 1 << 20;  // the program's default size of a log file
    settings->m_hCompletionEvent = applied.m_handle;
    (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
    m_bStarted = applied.Wait();
    for (int i = 0; i < 30; ++i)
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "start-up line %s.", std::to_string(i).c_str());
  }
  ~CStartedProgramLog() {
    StopProgramLog();
    host::SetSystemRoot(m_strSavedRoot);
  }
  bool Started() const { return m_bStarted; }
  // Everything in the log's files, once the log has stopped.
  std::string StopAndRead() {
    StopProgramLog();
    std::string logs;
    for (const auto& file : fs::directory_iterator(m_strFolder)) logs += ReadFile(file.path().string());
    return logs;
  }
  static void ExpectTheStartUpLines(const std::string& logs) {
    for (int i = 0; i < 30; ++i)
      EXPECT_NE(logs.find("start-up line " + std::to_string(i) + "."), std::string::npos) << i;
  }

 private:
  const std::string m_strSavedRoot;
  const std::string m_strFolder;
  bool m_bStarted = false;
};

TEST_F(WebServer, RefusalsAreCountedAndCannotPushTheStartUpLinesOutOfTheLog) {
  CDrivenTickClock clock;
  CTraceCapture trace;  // before the log, which hands every line on to it
  CStartedProgramLog log(m_disk);
  ASSERT_TRUE(log.Started());
  Start();
  const std::string request = "GET /sub/../../" + std::string(8000, 'p') + " HTTP/1.1\r\nHost: x\r\n\r\n";
  // Ten seconds apart on the program's clock, each written out by the log before the next.
  for (int burst = 0; burst < 3; ++burst) {
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(RawRequestCode(m_pServer->GetListeningPort(), request), 403);
    clock.Advance(10000);
    ASSERT_TRUE(Eventually([] { return GetPendingDroppableLogLines() == 0; }));
  }
  clock.Advance(CwwwThread::kRequestCountIntervalMs);
  EXPECT_TRUE(trace.WaitFor("www requests refused in the last minute: 3000"));
  EXPECT_EQ(trace.Count("www request refused: "), static_cast<size_t>(CwwwThread::kShownRefusalsPerInterval));
  EXPECT_EQ(trace.Count("www request refused: </sub/../../" + std::string(CwwwThread::kShownRefusalBytes - 11, 'p') +
                        "...> climbs above the document folder"),
            static_cast<size_t>(CwwwThread::kShownRefusalsPerInterval));
  EXPECT_TRUE(m_pServer->Die(5000));
  m_pServer.reset();
  CStartedProgramLog::ExpectTheStartUpLines(log.StopAndRead());
}

// Uploads of an archive of 20,000 link entries, each named with a line end and a forged log
// line: the upload fails, its refused entries are counted with the other refusals, shown at most
// five a minute, printable and cut, and the start-up lines stay in the log's files.
TEST_F(WebServer, RefusedArchiveEntriesAreCountedAndCannotForgeOrFloodTheLog) {
  CDrivenTickClock clock;
  CTraceCapture trace;
  CStartedProgramLog log(m_disk);
  ASSERT_TRUE(log.Started());
  m_options.m_maxUploadBytes = 16 << 20;
  Start();
  const std::string script = "import tarfile\nt=tarfile.open('" + m_disk.File("links.tar") +
                             "','w',format=tarfile.USTAR_FORMAT)\n"
                             "for n in range(20000):\n"
                             "  i=tarfile.TarInfo('l%d\\nFORGED line' % n);i.type=tarfile.SYMTYPE;i.linkname='/etc'\n"
                             "  t.addfile(i)\n"
                             "t.close()\n";
  WriteFile(m_disk.File("maketar.py"), script);
  Shell("python3 " + m_disk.File("maketar.py"));
  ASSERT_GT(fs::file_size(m_disk.File("links.tar")), 10u * 1000 * 1000);
  constexpr int kUploads = 8;
  for (int upload = 0; upload < kUploads; ++upload) {
    EXPECT_EQ(Curl("-F file=@" + m_disk.File("links.tar") + " " + m_url + "/__FileUpload").m_code, 204);
    ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Active']") == "0"; }));
    EXPECT_EQ(JsonMember("d['Upload']['Status']"), "Upload Failed!");
  }
  ASSERT_TRUE(Eventually([] { return GetPendingDroppableLogLines() == 0; }));
  clock.Advance(CwwwThread::kRequestCountIntervalMs);
  EXPECT_TRUE(trace.WaitFor("www requests refused in the last minute: " + std::to_string(kUploads)));
  EXPECT_EQ(trace.Count("www request refused: "), static_cast<size_t>(CwwwThread::kShownRefusalsPerInterval));
  EXPECT_EQ(trace.Count("www request refused: firmware upload entry <l0.FORGED line> is not a plain file"),
            static_cast<size_t>(CwwwThread::kShownRefusalsPerInterval));
  EXPECT_TRUE(m_pServer->Die(5000));
  m_pServer.reset();
  const std::string logs = log.StopAndRead();
  CStartedProgramLog::ExpectTheStartUpLines(logs);
  EXPECT_EQ(logs.find("\nFORGED"), std::string::npos);
}

TEST_F(WebServer, RebootAndUploadOnlyFromTheUnitsOwnPages) {
  Start();
  EXPECT_EQ(Curl("-X POST -H 'Origin: http://evil.example' " + m_url + "/__Reboot").m_code, 403);
  EXPECT_EQ(Curl("-X POST -e http://evil.example/x " + m_url + "/__Reboot").m_code, 403);
  WriteFile(m_disk.File("fw.bin"), "firmware");
  EXPECT_EQ(
      Curl("-H 'Origin: http://evil.example' -F file=@" + m_disk.File("fw.bin") + " " + m_url + "/__FileUpload").m_code,
      403);
  EXPECT_EQ(m_nReboots, 0);
  EXPECT_FALSE(fs::exists(m_disk.File("Upgrade")));
  EXPECT_EQ(Curl("-X POST -H 'Origin: " + m_url + "' " + m_url + "/__Reboot").m_code, 204);
  ASSERT_EQ(WaitForSingleObject(m_hRebootRequested, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(m_nReboots, 1);
}

TEST_F(WebServer, AnUploadEndsInTheUpgradeFolderAndTheStatusTellsTheResult) {
  CTraceCapture trace;
  Start();
  // A client that sends its full path: the file is stored under its bare name, the list shows the
  // name as sent (backslashes read back through the JSON parser).
  WriteFile(m_disk.File("fw.bin"), "firmware");
  EXPECT_EQ(
      Curl("-F 'file=@" + m_disk.File("fw.bin") + ";filename=C:\\fw\\unit.bin' " + m_url + "/__FileUpload").m_code,
      204);
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Status']") == "Upload complete."; }));
  EXPECT_EQ(ReadFile(m_disk.File("Upgrade/unit.bin")), "firmware");
  EXPECT_EQ(JsonMember("d['Upload']['Uploaded'][0]"), "C:\\fw\\unit.bin");
  EXPECT_FALSE(fs::exists(m_disk.File("www/uploaded")));  // the body never lies in the document folder
  EXPECT_TRUE(trace.Contains("Starting firmware upload worker thread"));

  // Too large, and without a length: refused with the reason, and the status says so.
  WriteFile(m_disk.File("big.bin"), std::string((1 << 20) + 1, 'b'));
  EXPECT_EQ(Curl("--data-binary @" + m_disk.File("big.bin") + " " + m_url + "/__FileUpload").m_code, 413);
  EXPECT_EQ(JsonMember("d['Upload']['Status']"), "Upload Failed!");
  EXPECT_EQ(Curl("-H 'Transfer-Encoding: chunked' --data-binary x " + m_url + "/__FileUpload").m_code, 411);
  EXPECT_EQ(Curl("-H 'Expect: something' --data-binary x " + m_url + "/__FileUpload").m_code, 417);
  // An archive with a link in it is refused whole.
  const std::string script =
      "import tarfile,io\nt=tarfile.open('" + m_disk.File("bad.tar") +
      "','w')\ni=tarfile.TarInfo('l');i.type=tarfile.SYMTYPE;i.linkname='/etc';t.addfile(i)\nt.close()\n";
  WriteFile(m_disk.File("maketar.py"), script);
  Shell("python3 " + m_disk.File("maketar.py"));
  EXPECT_EQ(Curl("-F file=@" + m_disk.File("bad.tar") + " " + m_url + "/__FileUpload").m_code, 204);
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Active']") == "0"; }));
  EXPECT_EQ(JsonMember("d['Upload']['Status']"), "Upload Failed!");
  EXPECT_EQ(JsonMember("d['Upload']['Uploaded']"), "['C:\\\\fw\\\\unit.bin']");
}

// While the first upload's body is still coming, its percentage runs in the status, and a second
// upload is answered 503, logged, and leaves the first alone.
TEST_F(WebServer, ASecondUploadWhileOneRunsIsRefused) {
  CTraceCapture trace;
  Start();
  const std::string part = "--B\r\nContent-Disposition: form-data; filename=\"slow.bin\"\r\n\r\n";
  WriteFile(m_disk.File("body"), part + std::string(20480 - part.size() - 7, 's') + "\r\n--B--");
  WriteFile(m_disk.File("sender.py"),
            "import os,socket,sys,time\n"
            "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
            "b=open(sys.argv[2],'rb').read()\n"
            "s.sendall(b'POST /__FileUpload HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: "
            "%d\\r\\n\\r\\n'%len(b)+b[:len(b)//2])\n"
            "while not os.path.exists(sys.argv[3]): time.sleep(0.01)\n"
            "s.sendall(b[len(b)//2:])\n"
            "open(sys.argv[4],'w').write(s.recv(100).split(b' ')[1].decode())\n");
  std::system(("python3 " + m_disk.File("sender.py") + " " + std::to_string(m_pServer->GetListeningPort()) + " " +
               m_disk.File("body") + " " + m_disk.File("go") + " " + m_disk.File("code") + " &")
                  .c_str());
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Status']") == "Uploading. 50%"; }));
  WriteFile(m_disk.File("fw.bin"), "second");
  EXPECT_EQ(Curl("-F file=@" + m_disk.File("fw.bin") + " " + m_url + "/__FileUpload").m_code, 503);
  EXPECT_TRUE(trace.WaitFor("Firmware upload failed because of previous upload in progress"));
  EXPECT_EQ(JsonMember("d['Upload']['Active']"), "1");
  WriteFile(m_disk.File("go"), "");
  ASSERT_TRUE(Eventually([&] { return ReadFile(m_disk.File("code")) == "204"; }));
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Status']") == "Upload complete."; }));
  EXPECT_EQ(ReadFile(m_disk.File("Upgrade/slow.bin")), std::string(20480 - part.size() - 7, 's'));
  EXPECT_FALSE(fs::exists(m_disk.File("Upgrade/fw.bin")));
}

// A client that sends its upload a byte now and then: other uploads wait (503) only until it has
// fallen the base time behind the least rate on the program's clock, long before the limit of the
// whole body it announced; it is then answered 408 and the next one is taken and completes.
TEST_F(WebServer, ACrawlingUploadIsCutAtItsTimeLimitAndTheNextIsTaken) {
  CDrivenTickClock clock;
  m_options.m_dwUploadBaseMs = 5000;
  m_options.m_nUploadLeastBytesPerSecond = 1024;
  Start();
  const uint64_t limitMs = m_options.m_dwUploadBaseMs + 2000;  // behind by 2 KiB: cut
  ASSERT_LT(limitMs, UploadTimeLimitMs(m_options, 20480));     // the whole body's limit, 25 s
  WriteFile(m_disk.File("crawler.py"),
            "import select,socket,sys,time\n"
            "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
            "s.sendall(b'POST /__FileUpload HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: 20480\\r\\n\\r\\n')\n"
            "code='none'\n"
            "try:\n"
            "  while True:\n"
            "    if select.select([s],[],[],0.05)[0]:\n"
            "      code=s.recv(100).split(b' ')[1].decode(); break\n"
            "    s.send(b'c')\n"
            "except Exception: code='closed'\n"
            "open(sys.argv[2],'w').write(code)\n");
  std::system(("python3 " + m_disk.File("crawler.py") + " " + std::to_string(m_pServer->GetListeningPort()) + " " +
               m_disk.File("code") + " &")
                  .c_str());
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Status']").rfind("Uploading", 0) == 0; }));
  WriteFile(m_disk.File("fw.bin"), "second");
  EXPECT_EQ(Curl("-F file=@" + m_disk.File("fw.bin") + " " + m_url + "/__FileUpload").m_code, 503);
  clock.Advance(static_cast<DWORD>(limitMs) + 1);
  ASSERT_TRUE(Eventually([&] { return !ReadFile(m_disk.File("code")).empty(); }));
  EXPECT_EQ(ReadFile(m_disk.File("code")), "408");
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Active']") == "0"; }));
  EXPECT_EQ(Curl("-F file=@" + m_disk.File("fw.bin") + " " + m_url + "/__FileUpload").m_code, 204);
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Status']") == "Upload complete."; }));
  EXPECT_EQ(ReadFile(m_disk.File("Upgrade/fw.bin")), "second");

  // A client that pauses for three of the server's read time-outs in the middle of its body,
  // within the idle limit: the upload is still taken.
  const std::string part = "--B\r\nContent-Disposition: form-data; filename=\"paused.bin\"\r\n\r\n";
  WriteFile(m_disk.File("body"), part + "paused" + "\r\n--B--");
  WriteFile(m_disk.File("pauser.py"),
            "import socket,sys,time\n"
            "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
            "b=open(sys.argv[2],'rb').read()\n"
            "s.sendall(b'POST /__FileUpload HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: %d\\r\\n\\r\\n'%len(b)+b[:10])\n"
            "time.sleep(3*float(sys.argv[3])/1000)\n"
            "s.sendall(b[10:])\n"
            "print(s.recv(100).split(b' ')[1].decode(),end='')\n");
  ASSERT_TRUE(Eventually([&] { return JsonMember("d['Upload']['Active']") == "0"; }));
  EXPECT_EQ(Shell("python3 " + m_disk.File("pauser.py") + " " + std::to_string(m_pServer->GetListeningPort()) + " " +
                  m_disk.File("body") + " " + std::to_string(m_options.m_server.m_nRequestTimeoutMs)),
            "204");
  ASSERT_TRUE(Eventually([&] { return ReadFile(m_disk.File("Upgrade/paused.bin")) == "paused"; }));
}

// A browser (headless chromium) on the program's own pages: the start page, an upload followed to
// its end, and the reboot form; the user's home (here a folder of the test's own) is left as it
// was. Skipped, saying why, where no browser can be driven.
TEST_F(WebServer, ABrowserUploadsThroughThePagesAndReboots) {
  for (const auto& page : fs::directory_iterator(QUENRIX_WEB_SOURCE_DIR "/pages"))
    fs::copy_file(page.path(), m_disk.File("www/" + page.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  m_options.m_maxUploadBytes = 64 << 20;
  // The browser is done once the unit has taken the reboot form, which this marker shows it.
  const std::string rebooted = m_disk.File("rebooted");
  m_services.m_requestReboot = [this, rebooted] {
    ++m_nReboots;
    WriteFile(rebooted, "");
    SetEvent(m_hRebootRequested);
  };
  Start();
  WriteFile(m_disk.File("unit-upgrade.bin"), std::string(8 << 20, 'u'));
  const std::string output = m_disk.File("browser.txt");
  const std::string home = m_disk.File("home");
  fs::create_directory(home);
  const int status = std::system(("env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME=" + home +
                                  " /usr/bin/python3 " QUENRIX_WEB_SOURCE_DIR "/testing/browser_check.py " + m_url +
                                  " " + m_disk.File("unit-upgrade.bin") + " " + rebooted + " " +
                                  std::to_string(host::testing::kHangGuardMs) + " > " + output + " 2>&1")
                                     .c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << ReadFile(output);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
  std::printf("%s", ReadFile(output).c_str());
  EXPECT_EQ(m_nReboots, 1);
  EXPECT_EQ(fs::file_size(m_disk.File("Upgrade/unit-upgrade.bin")), 8u << 20);
  std::string written;
  for (const auto& entry : fs::recursive_directory_iterator(home)) written += entry.path().string() + "\n";
  EXPECT_EQ(written, "");
}

// The program's own pages as a browser first meets them: the start page and its texts right after
// the server starts, a folder checked as its index page, and the diagnostics page's coordinates.
class WebPages : public WebServer {
 protected:
  void SetUp() override {
    WebServer::SetUp();
    for (const auto& page : fs::directory_iterator(QUENRIX_WEB_SOURCE_DIR "/pages"))
      fs::copy_file(page.path(), m_disk.File("www/" + page.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    m_identity = SWebIdentity{"Maker", "Display 10", "Grade Unit", "12345", "Linux", "11.10", "11.10 (44572)"};
    m_services.m_writeDiagnostics = nullptr;  // the program's diagnostics file writer
  }
  void TearDown() override {
    WebServer::TearDown();
    SetDiagnosticsFactsSource(nullptr);
  }
};

// The first thing a browser asks for is the folder: its index page shows the name and version
// at once, and the texts it includes can be fetched themselves before any page was opened.
TEST_F(WebPages, TheStartPageHasItsHeadingRightAfterTheStart) {
  Start();
  const SAnswer title = Get("/Title.txt");
  EXPECT_EQ(title.m_code, 200);
  EXPECT_EQ(title.m_body, "<h1>Grade Unit</h1> \n Version: 11.10 (44572)\n");
  EXPECT_EQ(Get("/Summary.txt").m_code, 200);
  for (const char* path : {"/", "/index.shtml"}) {
    const SAnswer page = Get(path);
    EXPECT_EQ(page.m_code, 200) << path;
    EXPECT_NE(page.m_body.find("<h1>Grade Unit</h1> \n Version: 11.10 (44572)"), std::string::npos) << path << "\n"
                                                                                                    << page.m_body;
    EXPECT_NE(page.m_body.find("<h2>Welcome to the Grade Unit Web Server</h2>"), std::string::npos) << path;
  }
}

// A folder is checked as its index page: a directive other than the known includes is refused
// there as it is when the page is named.
TEST_F(WebPages, AFolderIsCheckedAsItsIndexPage) {
  WriteFile(m_disk.File("www/sub/index.shtml"), "<!--#exec cmd=\"id\" -->");
  Start();
  EXPECT_EQ(Get("/sub/index.shtml").m_code, 403);
  EXPECT_EQ(Get("/sub/").m_code, 403);
}

// The run screen shows a focus point's y as its northing and x as its easting; the diagnostics
// page says the same.
TEST_F(WebPages, TheDiagnosticsPageGivesNorthingAndEastingAsTheRunScreen) {
  SetDiagnosticsFactsSource([] {
    SDiagnosticsFacts facts;
    facts.m_machineType = 23;
    facts.m_focus = SDiagnosticsPoint{479840.33711, 6099885.91355, 101.25};  // x, y, z of the focus point
    return facts;
  });
  Start();
  const SAnswer page = Get("/diag.shtml");
  ASSERT_EQ(page.m_code, 200);
  EXPECT_NE(page.m_body.find("Northing = 6099885.91355m"), std::string::npos) << page.m_body;
  EXPECT_NE(page.m_body.find("Easting  = 479840.33711m"), std::string::npos) << page.m_body;
}

// The whole answers as sent: heads line by line, the status document's lines in their order, and
// the summary include as first written.
class WebServerAnswers : public WebServer {
 protected:
  void SetUp() override {
    WebServer::SetUp();
    m_identity = {"Maker", "Display 10", "Product", "12345", "Linux", "11.10", "11.10 (44572)"};
  }
  std::string Raw(const std::string& arguments) { return Shell("curl -s -i " + arguments + " 2>/dev/null"); }
};

TEST_F(WebServerAnswers, TheStatusDocumentBeforeAnyUploadAndItsHead) {
  Start();
  const std::string body =
      "{\r\n\"Manufacturer\" : \"Maker\",\r\n\"Display\" : \"Display 10\",\r\n\"Product\" : \"Product\",\r\n"
      "\"SerialNo\" : \"12345\",\r\n\"OSVersion\" : \"Linux\",\r\n\"SoftwareVersion\" : \"11.10\",\r\n"
      "\"Upload\" : { \"Status\" : \"\", \"Uploaded\" : [  ], \"Active\" : 0 }\r\n}";
  EXPECT_EQ(Raw("'" + m_url + "/__STATUS.Json?x=1'"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\nCache-Control: no-cache\r\n\r\n" + body);
}

TEST_F(WebServerAnswers, TheHeadsOfTheEmptyAnswers) {
  Start();
  EXPECT_EQ(Raw(m_url + "/__ScreenSnap.gif"),
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(Raw("-X POST " + m_url + "/__Reboot"), "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_EQ(WaitForSingleObject(m_hRebootRequested, 10000), WAIT_OBJECT_0);
}

TEST_F(WebServerAnswers, TheSummaryAsFirstWritten) {
  Start();
  EXPECT_EQ(Get("/index.shtml").m_code, 200);
  EXPECT_EQ(ReadFile(m_disk.File("www/Summary.txt")),
            "<h2>Welcome to the Product Web Server</h2>\n<table>\n<tr><td>Version:</td><td> 11.10</td></tr>\n"
            "<tr><td>Serial#:</td><td> 12345</td></tr>\n<tr><td>OS:</td><td> Linux</td></tr>\n</table>\n");
}

}  // namespace
