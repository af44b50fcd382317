#pragma once
// A second office peer for the refusal paths: vsftpd (Debian), which has no MLSD, serving a
// read-only temporary folder to the anonymous user on a free loopback port. It is started under a
// shell that stops it when its standard input closes, so it ends with the test process too.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/comm/Socket.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

extern char** environ;

namespace FTP::testing {

class CMlsdlessServer {
 public:
  // askPassword false: the anonymous login is taken at USER, without asking for a password.
  explicit CMlsdlessServer(bool askPassword = true) : m_Folder("quenrix-vsftpd") {
    const std::string root = m_Folder.File("root");
    mkdir(root.c_str(), 0555);
    m_nPort = FreePort();
    std::ofstream(m_Folder.File("vsftpd.conf"))
        << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << m_nPort
        << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nno_anon_password="
        << (askPassword ? "NO" : "YES") << "\nanon_root=" << root
        << "\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\nvsftpd_log_file=" << m_Folder.File("log") << "\n";
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    const std::string script = "/usr/sbin/vsftpd '" + m_Folder.File("vsftpd.conf") +
                               "' </dev/null >/dev/null 2>&1 & pid=$!; read _; kill $pid; wait $pid";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_nPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    m_nStdin = in[1];
    m_bReady = m_nPid > 0 && host::testing::Eventually([this] { return Accepts(); });
  }
  ~CMlsdlessServer() {
    if (m_nStdin >= 0) close(m_nStdin);
    if (m_nPid > 0) {
      int status = 0;
      waitpid(m_nPid, &status, 0);
    }
  }
  CMlsdlessServer(const CMlsdlessServer&) = delete;
  CMlsdlessServer& operator=(const CMlsdlessServer&) = delete;

  bool IsReady() const { return m_bReady; }
  uint16_t Port() const { return m_nPort; }

 private:
  static uint16_t FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
  }
  bool Accepts() const {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
  }

  host::testing::CTemporaryFolder m_Folder;
  uint16_t m_nPort = 0;
  pid_t m_nPid = -1;
  int m_nStdin = -1;
  bool m_bReady = false;
};

}  // namespace FTP::testing
