/*
 * Runs a scriptable FTP server as a child process. The constructor writes the fault file and the
 * Python script into a temporary folder, then spawns the interpreter and waits for it to print the
 * port it bound. From then on the test steers the server through the fault file alone, while the
 * child's standard input serves only as a lifeline. Stopping kills and reaps the child before the
 * folder goes.
 */
#pragma once
// The office FTP server of the synchroniser's tests: python3-pyftpdlib on a free loopback port,
// serving a temporary tree, with faults switched on through a JSON file that it reads at every
// command (drop the connection part-way through a file, refuse DELE, RNTO or MLSD, answer MLSD
// with a listing of the test's own). The server stops when the object goes, and also by itself
// when the test process dies (its standard input then closes).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/testing/TemporaryFolder.h"

extern char** environ;

namespace FTP::testing {

inline constexpr char kOfficeUser[] = "machine.org";
inline constexpr char kOfficePassword[] = "s3cret-office";

// Faults last until the file changes, except cuts, which counts down. With {"cut_after": 1000,
// "cuts": 1} the first file opened passes 1000 bytes and then loses its session, and the next open
// is normal. Both keys are needed: without cut_after the count is not even touched. A fault file
// that is absent or does not parse means no faults.
inline constexpr char kOfficeServerScript[] = R"PY(
import json, logging, os, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, faults_path, user, password = sys.argv[1:5]

def faults():
    try:
        with open(faults_path) as f:
            return json.load(f)
    except Exception:
        return {}

def take(name):
    # A one-shot fault: its count goes down each time it fires.
    data = faults()
    left = data.get(name, 0)
    if left <= 0:
        return False
    data[name] = left - 1
    with open(faults_path + ".tmp", "w") as f:
        json.dump(data, f)
    os.replace(faults_path + ".tmp", faults_path)
    return True

class Cut:
    # A file whose transfer ends the whole session after `limit` bytes.
    def __init__(self, f, limit, channel):
        self.f, self.left, self.channel = f, limit, channel
    def __getattr__(self, name):
        return getattr(self.f, name)
    def _cut(self):
        # The whole session goes at once, before a reply could say the transfer ended.
        self.f.flush()
        self.channel.close()
    def read(self, n=-1):
        if self.left <= 0:
            self._cut()
            return b""
        data = self.f.read(min(n if n > 0 else self.left, self.left))
        self.left -= len(data)
        return data
    def write(self, data):
        if self.left <= 0:
            self._cut()
            return len(data)
        self.f.write(data[: self.left])
        self.left -= min(len(data), self.left)
        if self.left <= 0:
            self._cut()
        return len(data)

class FaultFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        limit = faults().get("cut_after", 0)
        if limit and take("cuts"):
            return Cut(f, limit, self.cmd_channel)
        return f

class Handler(FTPHandler):
    abstracted_fs = FaultFS
    def ftp_DELE(self, path):
        if faults().get("refuse_dele"):
            return self.respond("550 Refused.")
        return super().ftp_DELE(path)
    def ftp_RNTO(self, path):
        f = faults()
        if f.get("refuse_rnto") or (f.get("refuse_rnto_existing") and os.path.exists(path)):
            return self.respond("553 Refused.")
        return super().ftp_RNTO(path)
    def ftp_MLSD(self, path):
        f = faults()
        if f.get("no_mlsd"):
            return self.respond("500 Command not understood.")
        if "listing" in f:
            return self.push_dtp_data(f["listing"].encode("utf-8"), isproducer=False, cmd="MLSD")
        return super().ftp_MLSD(path)

logging.basicConfig(level=logging.WARNING)
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = auth
Handler.banner = "office ready"
Handler.auth_failed_timeout = 0
Handler.use_sendfile = False  # every file passes through the fault wrapper
Handler.permit_foreign_addresses = False
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
def watch():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
server.serve_forever(handle_exit=False)
)PY";

class COfficeServer {
 public:
  // The served folder, fault file and script must all be on disk before Start, because the child
  // receives their paths as arguments.
  COfficeServer() : m_Folder("quenrix-office") {
    m_strRoot = m_Folder.File("office");
    m_strFaults = m_Folder.File("faults.json");
    mkdir(m_strRoot.c_str(), 0755);
    SetFaults("{}");
    std::ofstream(m_Folder.File("server.py")) << kOfficeServerScript;
    Start();
  }
  ~COfficeServer() { Stop(); }
  COfficeServer(const COfficeServer&) = delete;
  COfficeServer& operator=(const COfficeServer&) = delete;

  // The served tree (a host path) and the loopback port; 0 when the server did not start.
  const std::string& Root() const { return m_strRoot; }
  uint16_t Port() const { return m_nPort; }
  const std::string& Scratch() const { return m_Folder.Path(); }
  // Replaces the whole set of faults, including what is left of a cuts count. The temporary stream
  // is closed at the end of its statement, so the text is complete before the rename puts it in
  // place, and the server never reads half of it.
  void SetFaults(const std::string& json) const {
    std::ofstream(m_strFaults + ".tmp") << json;
    std::rename((m_strFaults + ".tmp").c_str(), m_strFaults.c_str());
  }

  // May be called again, as happens when a fixture stops the server and the destructor follows:
  // both handles are back at -1 by then. Port() keeps its old value.
  void Stop() {
    if (m_nPid > 0) {
      kill(m_nPid, SIGTERM);
      int status = 0;
      // Reaps the child, so no zombie stays behind and the process has ended before its folder is
      // removed.
      waitpid(m_nPid, &status, 0);
      m_nPid = -1;
    }
    if (m_nStdin >= 0) close(m_nStdin);
    m_nStdin = -1;
  }

 private:
  void Start() {
    int out[2], in[2];
    // Close-on-exec keeps the child from inheriting the write end of its own standard input, which
    // would stop it from ever seeing end of file there. The duplicates made below as descriptors 0
    // and 1 do not carry the flag and survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = m_Folder.File("server.py");
    // The script path becomes sys.argv[0], so the four values after it must keep the order in
    // which the script unpacks sys.argv[1:5].
    const char* argv[] = {"/usr/bin/python3", script.c_str(), m_strRoot.c_str(), m_strFaults.c_str(), kOfficeUser,
                          kOfficePassword,    nullptr};
    // The pid is not to be relied on after a failed spawn; -1 keeps Stop from signalling some
    // other process.
    if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_nPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the read below would hang instead of reaching end of file if the
    // child died before printing its port.
    close(out[1]);
    close(in[0]);
    m_nStdin = in[1];
    FILE* reader = fdopen(out[0], "r");
    unsigned port = 0;
    // Blocks until the child reports. The line is printed after the socket is bound and listening,
    // so a client may connect as soon as the port is known; "PORT 40123" gives 40123.
    if (reader && std::fscanf(reader, "PORT %u", &port) == 1) m_nPort = static_cast<uint16_t>(port);
    if (reader) std::fclose(reader);
  }

  host::testing::CTemporaryFolder m_Folder;
  std::string m_strRoot;
  std::string m_strFaults;
  pid_t m_nPid = -1;
  int m_nStdin = -1;
  uint16_t m_nPort = 0;
};

}  // namespace FTP::testing
