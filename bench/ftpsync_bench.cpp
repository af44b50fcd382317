// The office folder synchroniser against python3-pyftpdlib on loopback.
//
// DecideNothingChanged: the decisions over 10,000 files in 1,000 folders whose state equals the
// recorded one (decide, count, number). Goal: under 200 ms, so no lookup may be quadratic.
// NothingChangedRun: a whole run over the same tree on disk, the office holding the same files:
// log in, load the state file, scan both sides, decide, the empty pass, save the state. Goal:
// under 10 s.
// Download100MB and PlainSocketCopy100MB: one 100 MB download through the client, and the same
// bytes received over a plain loopback socket into a file. Goal: the download within 2x the copy.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/SyncTree.h"
#include "Kelvor/sync/testing/OfficeServer.h"
#include "host/file/File.h"
#include "host/file/SystemRoot.h"

namespace {

// Times the folder synchroniser at three levels: decisions on a tree built in memory, complete
// runs against a local office server, and a large download set beside a plain socket copy of the
// same bytes. The benchmarks that touch the disk each hold a CBenchRoot, which points the shared
// system root at a temporary folder. RunOnce carries one SyncFolder tree from the recorded state
// through scanning and deciding to the transfers. The office paths built on disk must agree with
// the organisation, filespace and machine names in Args.
constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 10;
// 104,857,600 bytes. It must stay a multiple of 4096, because the plain copy sends whole blocks,
// here 25,600 of them, and a remainder would make the last send read past the buffer.
constexpr size_t kBigSize = 100u << 20;

// A system root of its own for the life of one benchmark.
class CBenchRoot {
 public:
  CBenchRoot() : m_Folder("quenrix-ftpbench"), m_strSaved(host::GetSystemRoot()) {
    host::SetSystemRoot(m_Folder.Path());
    std::filesystem::create_directories(m_Folder.Path() + "/Sync");
    FTP::SetLocalRoot("\\Sync\\");
  }
  // The old root is put back before m_Folder is destroyed, so later benchmarks don't inherit a
  // root whose folder object is gone.
  ~CBenchRoot() { host::SetSystemRoot(m_strSaved); }
  std::string Local() const { return m_Folder.Path() + "/Sync"; }

 private:
  host::testing::CTemporaryFolder m_Folder;
  std::string m_strSaved;
};

std::string FolderName(int i) { return "Folder " + std::to_string(i); }
std::string FileName(int i) { return "file " + std::to_string(i) + ".txt"; }

void BM_DecideNothingChanged(benchmark::State& state) {
  const FTP::CSyncTime time = FTP::CSyncTime::FromFields(2026, 3, 4, 10, 20, 30);
  auto root = FTP::SyncFolder::CreateRoot();
  for (int f = 0; f < kFolders; ++f) {
    auto folder = root->AddFolder(FolderName(f));
    folder->m_bLocalNow = folder->m_bRemoteNow = folder->m_bLocalBefore = folder->m_bRemoteBefore = true;
    for (int i = 0; i < kFilesPerFolder; ++i) {
      auto file = folder->AddFile(FileName(i));
      // Folders carry only these four flags, but files also need their four times equal, since a
      // differing time could count as a change and trip the check after the loop.
      file->m_bLocalNow = file->m_bRemoteNow = file->m_bLocalBefore = file->m_bRemoteBefore = true;
      file->m_LocalTime = file->m_LocalTimeBefore = file->m_RemoteTime = file->m_RemoteTimeBefore = time;
    }
  }
  int actions = 0;
  for (auto _ : state) {
    root->CalculateAction();
    uint32_t bytes = 0;
    int local = 0, remote = 0, conflicts = 0;
    root->CountActions(&bytes, &local, &remote, &conflicts, false);
    actions = 0;
    root->NumberActions(&actions);
  }
  if (actions != 0) state.SkipWithError("something was decided");
}
BENCHMARK(BM_DecideNothingChanged)->Unit(benchmark::kMillisecond);

FTP::COpenControlArgs Args(uint16_t port) {
  FTP::COpenControlArgs args;
  args.m_strHost = "127.0.0.1";
  args.m_nPort = port;
  args.m_strOrganisation = "org";
  args.m_strFilespace = "fs";
  args.m_strMachineName = "M1";
  args.m_strUser = "machine";
  args.m_strPassword = FTP::testing::kOfficePassword;
  return args;
}

// A failed log-in or remote scan returns before CalculateAction, so an incomplete listing never
// reaches the decisions or the state file, and *actions keeps the caller's old value. The number
// is taken before Synchronise, so it tells what was decided, not what was carried out.
FTP::EError RunOnce(FTP::Event& event, const FTP::COpenControlArgs& args, int* actions) {
  auto root = FTP::SyncFolder::CreateRoot();
  const std::string path = FTP::RemoteBasePath(args);
  FTP::LoadState(*root, path);
  FTP::EError result = FTP::OpenControl(event, event.m_Control, args, nullptr);
  if (result != FTP::eSuccess) return result;
  root->ScanLocal(event);
  result = root->ScanRemote(event, event.m_Control);
  if (result != FTP::eSuccess) return result;
  root->CalculateAction();
  *actions = 0;
  root->NumberActions(actions);
  FTP::SaveState(*root, path);
  result = root->Synchronise(event, event.m_Control);
  FTP::SaveState(*root, path);
  event.CloseSockets();
  return result;
}

void BM_NothingChangedRun(benchmark::State& state) {
  CBenchRoot root;
  FTP::testing::COfficeServer server;
  const std::string office = server.Root() + "/WQX/org/fs/M1/Site Machine Data";
  for (int f = 0; f < kFolders; ++f) {
    std::filesystem::create_directories(root.Local() + "/" + FolderName(f));
    std::filesystem::create_directories(office + "/" + FolderName(f));
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::ofstream(root.Local() + "/" + FolderName(f) + "/" + FileName(i)) << f << ' ' << i;
      std::ofstream(office + "/" + FolderName(f) + "/" + FileName(i)) << f << ' ' << i;
    }
  }
  const FTP::COpenControlArgs args = Args(server.Port());
  FTP::Event event;
  // The callback holds references to event and args, so it may run only while this function's
  // locals exist. It reopens the same control object.
  event.m_Control.m_fnReconnect = [&] { return FTP::OpenControl(event, event.m_Control, args, nullptr); };
  int actions = 0;
  // The first run meets both copies as new (a conflict each) and records them.
  RunOnce(event, args, &actions);
  for (auto _ : state) {
    if (RunOnce(event, args, &actions) != FTP::eSuccess) state.SkipWithError("the run failed");
  }
  if (actions != 0) state.SkipWithError("something was decided");
  server.Stop();
}
BENCHMARK(BM_NothingChangedRun)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string Big() {
  std::string bytes(kBigSize, '\0');
  // Bits 24 to 31 of the product become the byte: i = 1 gives 2654435761 >> 24 = 158, and i = 2
  // gives 316, which the cast cuts to 60. Each call yields the same content, so both transfer
  // benchmarks move equal bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
  return bytes;
}

void BM_Download100MB(benchmark::State& state) {
  CBenchRoot root;
  FTP::testing::COfficeServer server;
  const std::string office = server.Root() + "/WQX/org/fs/M1/Site Machine Data";
  std::filesystem::create_directories(office);
  std::ofstream(office + "/big.bin", std::ios::binary) << Big();
  const FTP::COpenControlArgs args = Args(server.Port());
  FTP::Event event;
  // The session is opened once before the loop, so the timing covers the transfers alone.
  if (FTP::OpenControl(event, event.m_Control, args, nullptr) != FTP::eSuccess) {
    state.SkipWithError("no session");
    return;
  }
  for (auto _ : state) {
    if (FTP::GetFile(event, event.m_Control, "big.bin", "\\Sync\\big.bin", kBigSize, 0, nullptr) != 0)
      state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
  event.CloseSockets();
  server.Stop();
}
BENCHMARK(BM_Download100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainSocketCopy100MB(benchmark::State& state) {
  // Nothing reads this object, but its constructor creates the Sync folder that copy.bin is
  // written to.
  CBenchRoot root;
  const std::string bytes = Big();
  WSADATA data;
  WSAStartup(0x0202, &data);
  for (auto _ : state) {
    state.PauseTiming();
    const SOCKET listener = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long blocking = 0;
    ioctlsocket(listener, FIONBIO, &blocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still zero, so bind picks a free one; getsockname then writes it back
    // into address for the connect below. Listening starts before the sender thread and the
    // connect, so the connection can queue until accept takes it.
    ws::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ws::listen(listener, 1);
    int length = sizeof address;
    ws::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread sender([&] {
      const SOCKET s = ws::accept(listener, nullptr, nullptr);
      for (size_t at = 0; at < bytes.size(); at += 4096) ws::send(s, bytes.data() + at, 4096, 0);
      closesocket(s);
    });
    const SOCKET s = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ioctlsocket(s, FIONBIO, &blocking);
    state.ResumeTiming();
    ws::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    HANDLE file =
        CreateFile("\\Sync\\copy.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    char block[4096];
    int received;
    // recv may return less than a full block, so only the received count is written. The loop ends
    // at 0, when the sender has closed its socket, or on an error.
    while ((received = ws::recv(s, block, sizeof block, 0)) > 0) {
      DWORD written = 0;
      WriteFile(file, block, static_cast<DWORD>(received), &written, nullptr);
    }
    CloseHandle(file);
    state.PauseTiming();
    closesocket(s);
    // The sender uses listener and bytes by reference, so it must finish before the listener is
    // closed and the next pass begins.
    sender.join();
    closesocket(listener);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
  WSACleanup();
}
BENCHMARK(BM_PlainSocketCopy100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
