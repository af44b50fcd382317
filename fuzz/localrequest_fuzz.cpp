// The main window's local request socket as another program reaches it: each input is a list of
// requests, each sent as one datagram over the socket (host::SendLocalRequest) to the server that
// CMainFrameRemoteRequests starts, whose handler asks the window. The window is a stub on a UI
// thread of its own that answers the text request as the main window does, from a known text.
// The first byte of the input separates the requests in the rest.
//
// The server and the UI thread start once per process. Every request that fits a datagram gets
// exactly the answer the request language gives: "OK" for "shutdown" (which reaches the shutdown
// callback) and "remote-access 0|1", "OK " and the text cut to size - 1 characters for
// "text <size>", and "ERROR ..." for anything else.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Kelvor/app/MainFrame.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "fuzz/FuzzSupport.h"
#include "host/comm/LocalRequestServer.h"

namespace {

// Longer than the largest text a reply can carry, so that the cut shows.
std::string MakeAnswer() {
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += "line " + std::to_string(i) + " of the screen description\n";
  return text;
}
const std::string& Answer() {
  static const std::string text = MakeAnswer();
  return text;
}

std::atomic<unsigned> g_shutdowns{0};

LRESULT StubFrameProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GET_TEXT_ANSWER) {
    // As the main window answers: at most size - 1 characters and a terminating zero.
    char* buffer = reinterpret_cast<char*>(lParam);
    const size_t size = static_cast<size_t>(wParam);
    if (!buffer || size == 0) return 0;
    const size_t count = std::min(Answer().size(), size - 1);
    std::memcpy(buffer, Answer().data(), count);
    buffer[count] = '\0';
    return 0;
  }
  if (message == WM_REMOTE_ACCESS_STATE) return 0;
  return DefWindowProc(hWnd, message, wParam, lParam);
}

// Made once and kept for the process, with its UI thread and the request server's thread.
class CStubFrame {
 public:
  CStubFrame() {
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    m_thread = std::thread([&created] {
      WNDCLASS windowClass{};
      windowClass.lpfnWndProc = StubFrameProc;
      windowClass.lpszClassName = "QuenrixFuzzFrame";
      RegisterClass(&windowClass);
      created.set_value(
          CreateWindow("QuenrixFuzzFrame", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
      MSG message;
      while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    });
    m_hWnd = window.get();
    if (!m_hWnd) std::abort();
    m_pRequests = CMainFrameRemoteRequests::Start(
        m_hWnd, [] { ++g_shutdowns; }, fuzz::ScratchFolder("localrequest") + "/main.socket");
    if (!m_pRequests) std::abort();
  }
  const std::string& GetPath() const { return m_pRequests->GetPath(); }

 private:
  std::thread m_thread;
  HWND m_hWnd = nullptr;
  std::unique_ptr<CMainFrameRemoteRequests> m_pRequests;
};

// The text size of a well-formed "text <size>" request, or 0.
unsigned long TextSize(std::string_view request) {
  if (request.substr(0, 5) != "text ") return 0;
  const std::string_view digits = request.substr(5);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  const unsigned long size = std::strtoul(std::string(digits).c_str(), nullptr, 10);
  return size <= host::kLocalRequestMaxBytes - 3 ? size : 0;
}

// True for a well-formed "remote-access <0 or 1>" request (leading zeros are digits as any other).
bool IsRemoteAccess(std::string_view request) {
  if (request.substr(0, 14) != "remote-access ") return false;
  const std::string_view digits = request.substr(14);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  return std::strtoul(std::string(digits).c_str(), nullptr, 10) <= 1;
}

void Check(const std::string& request, const std::string& reply, unsigned shutdownsBefore) {
  // The command and its argument part at the first space: "shutdown " is the plain shutdown too.
  const bool shutdown = request == "shutdown" || request == "shutdown ";
  if (shutdown != (g_shutdowns.load() == shutdownsBefore + 1) || g_shutdowns.load() > shutdownsBefore + 1) std::abort();
  if (shutdown || IsRemoteAccess(request)) {
    if (reply != "OK") std::abort();
  } else if (const unsigned long size = TextSize(request); size > 0) {
    if (reply != "OK " + Answer().substr(0, size - 1)) std::abort();
  } else if (reply.rfind("ERROR ", 0) != 0) {
    std::abort();
  }
}

std::string Requests(char separator, std::initializer_list<const char*> requests) {
  std::string seed(1, separator);
  for (const char* request : requests) seed += std::string(request) + separator;
  return seed;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("text", Requests('\n', {"text 8", "text 1000"}));
  seeds.Add("largest-text", Requests('\n', {"text 65533"}));
  seeds.Add("remote-access-and-shutdown", Requests('\n', {"remote-access 1", "remote-access 0", "shutdown"}));
  seeds.Add("refused", Requests('\n', {"text 0", "text 65534", "text 9x", "remote-access 2", "shutdown now", "close"}));
  seeds.Add("zero-separated", Requests('\0', {"text 12", "text\n5"}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CStubFrame* frame = new CStubFrame;
  const char separator = static_cast<char>(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t start = 0; start < rest.size();) {
    const size_t end = std::min(rest.find(separator, start), rest.size());
    const std::string request(rest.substr(start, end - start));
    start = end + 1;
    const unsigned shutdownsBefore = g_shutdowns.load();
    std::string reply;
    // The time-out is a guard only: a prompt server answers at once.
    if (!host::SendLocalRequest(frame->GetPath(), request, &reply, 20000)) {
      // Only a datagram the socket cannot carry goes unanswered.
      if (!request.empty() && request.size() <= host::kLocalRequestMaxBytes) std::abort();
      continue;
    }
    Check(request, reply, shutdownsBefore);
  }
  return 0;
}
