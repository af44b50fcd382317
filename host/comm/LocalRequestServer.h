#pragma once
// Requests from other processes of the same user, over a local socket (AF_UNIX, SOCK_SEQPACKET).
//
// A client connects to the socket path and sends one request per datagram; each request gets one
// reply datagram. Only peers that run as the allowed user (by default the user of this process)
// are let in: the kernel's peer credentials (SO_PEERCRED) are checked when a peer connects, and
// the socket file is readable and writable by its owner only. Requests and replies are data: the
// handler gets a copy of the request's bytes and returns the reply's bytes, so no pointer or
// buffer of another process is ever used.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "host/win/WinTypes.h"

namespace host {

// The largest request or reply, in bytes; a longer request is dropped with its connection.
constexpr size_t kLocalRequestMaxBytes = 65536;

class CLocalRequestServer {
 public:
  // Runs on the server's own thread, one request at a time.
  using Handler = std::function<std::string(const std::string& request)>;

  // Listens at `path`; a socket file there that no server answers on is replaced. Null, with the
  // last error set, when the socket cannot be made or another server listens there already.
  static std::unique_ptr<CLocalRequestServer> Listen(const std::string& path, Handler handler);
  // The same, letting in only peers of the given user.
  static std::unique_ptr<CLocalRequestServer> Listen(const std::string& path, Handler handler, uid_t allowedUser);
  // The same, letting in only the one process of the given user (for a peer named beforehand).
  static constexpr uid_t kThisUser = static_cast<uid_t>(-1);
  static std::unique_ptr<CLocalRequestServer> Listen(const std::string& path, Handler handler, uid_t allowedUser,
                                                     pid_t allowedProcess);
  // Stops the thread, closes every connection and removes the socket file.
  ~CLocalRequestServer();
  CLocalRequestServer(const CLocalRequestServer&) = delete;
  CLocalRequestServer& operator=(const CLocalRequestServer&) = delete;

  const std::string& GetPath() const { return m_path; }
  // Peers turned away because another user ran them.
  size_t CountRefused() const { return m_refused.load(); }

  CLocalRequestServer(std::string path, Handler handler, uid_t allowedUser, pid_t allowedProcess, int listenFd,
                      int wakeFd);

 private:
  void Run();

  const std::string m_path;
  const Handler m_handler;
  const uid_t m_allowedUser;
  const pid_t m_allowedProcess;  // 0: any process of the user
  const int m_listenFd;
  const int m_wakeFd;
  std::atomic<size_t> m_refused{0};
  std::thread m_thread;
};

// Sends one request to the server at `path` and waits up to timeoutMs (real time) for the reply.
// False when there is no server, it runs as another user, refused the connection or did not answer.
bool SendLocalRequest(const std::string& path, const std::string& request, std::string* reply, DWORD timeoutMs);

}  // namespace host
