#include "Kelvor/sync/FTPClient.h"

#include <cstring>

#include "Kelvor/sync/FTPTrace.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"

namespace FTP {

namespace {

constexpr uint32_t kBlockSize = 4096;

int Expect(Socket& control, const std::string& command, std::initializer_list<int> accepted,
           std::string* text = nullptr, const std::string* logText = nullptr) {
  const int code = SendCommand(control, logText ? *logText : command, command, text);
  for (int ok : accepted)
    if (code == ok) return 0;
  return -1;
}

// The control connection's peer, in host order; 0 when it has none.
uint32_t PeerAddress(const Socket& control) {
  sockaddr_in peer{};
  int length = sizeof peer;
  if (ws::getpeername(control.Handle(), reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  return ntohl(peer.sin_addr.s_addr);
}

// The open data connection of a transfer; -1 when passive mode, the restart, the command or the
// connection fails.
int OpenTransfer(Event& event, Socket& control, uint32_t offset, const std::function<int()>& command) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (Passive(control, &address, &port) != 0) return -1;
  if (offset != 0 && Restart(control, offset) != 0) return -1;
  if (command() != 0) return -1;
  return OpenChannel(port, event.m_Data, event, address);
}

}  // namespace

int User(Socket& control, const std::string& user, int* code) {
  const int reply = SendCommand(control, "USER " + user, "USER " + user);
  if (code) *code = reply;
  return reply == 331 ? 0 : -1;
}

int Password(Socket& control, const std::string& password) {
  const std::string logText = "PASS ***";
  return Expect(control, "PASS " + password, {230}, nullptr, &logText);
}

int ChangeFolder(Socket& control, const std::string& path) { return Expect(control, "CWD " + path, {250}); }

bool ParsePassiveReply(const std::string& text, uint32_t* address, uint16_t* port) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  unsigned values[6];
  size_t at = open + 1;
  for (unsigned& value : values) {
    size_t digits = 0;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255 || at >= text.size() || (text[at] != ',' && text[at] != ')')) return false;
    if (text[at] == ')' && &value != &values[5]) return false;
    ++at;
  }
  *address = values[0] << 24 | values[1] << 16 | values[2] << 8 | values[3];
  *port = static_cast<uint16_t>(values[4] * 256 + values[5]);
  return true;
}

int Passive(Socket& control, uint32_t* address, uint16_t* port) {
  std::string text;
  if (Expect(control, "PASV", {227}, &text) != 0) return -1;
  uint32_t announced = 0;
  if (!ParsePassiveReply(text, &announced, port)) return -1;
  // The data connection goes to the server the control connection talks to, whatever the
  // reply announces, so that a server cannot point the client at another host.
  *address = PeerAddress(control);
  if (announced != *address)
    WQX_TRACE(eTraceDebug, "Passive address 0x%08X differs from the server's 0x%08X", announced, *address);
  return *address != 0 ? 0 : -1;
}

// Servers answer MKD with 257; 250 and 450 are kept for the peers that send them.
int MakeFolder(Socket& control, const std::string& path) { return Expect(control, "MKD " + path, {250, 257, 450}); }
int RemoveFolder(Socket& control, const std::string& path) { return Expect(control, "RMD " + path, {250}); }
int Delete(Socket& control, const std::string& path) { return Expect(control, "DELE " + path, {250, 350}); }
int BinaryType(Socket& control) { return SendCommand(control, "TYPE I", "TYPE I") < 0 ? -1 : 0; }
int RenameFrom(Socket& control, const std::string& path) { return Expect(control, "RNFR " + path, {350}); }
int RenameTo(Socket& control, const std::string& path) { return Expect(control, "RNTO " + path, {250}); }
// 125: the data connection is already open; servers send it as often as 150.
int Store(Socket& control, const std::string& path) { return Expect(control, "STOR " + path, {150, 125}); }
int Retrieve(Socket& control, const std::string& path) { return Expect(control, "RETR " + path, {150, 125}); }
int Restart(Socket& control, uint32_t offset) { return Expect(control, "REST " + std::to_string(offset), {350}); }
int MachineList(Socket& control, const std::string& path) { return Expect(control, "MLSD " + path, {150, 125}); }

int ReadCloseDataConnection(Socket& control) {
  WQX_TRACE(eTraceDebug, "ReadCloseDataConnection");
  return ReadReply(control) == 226 ? 0 : -1;
}

int Login(Socket& control, const std::string& user, const std::string& password) {
  if (ReadReply(control) != 220) return -1;
  // A server that takes the user without a password (230) is refused with the rest.
  if (User(control, user) != 0) return -1;
  if (Password(control, password) != 0) return -1;
  return BinaryType(control);
}

std::string RemoteBasePath(const COpenControlArgs& args) {
  std::string path = "/WQX/" + args.m_strOrganisation + "/" + args.m_strFilespace + "/";
  // The work-group folder comes without the setting's leading "/" (the run's settings read drops it).
  if (!args.m_strWorkGroup.empty()) path += args.m_strWorkGroup + "/";
  return path + args.m_strMachineName + "/Site Machine Data";
}

EError OpenControl(Event& event, Socket& control, const COpenControlArgs& args, const ProgressReport& report) {
  if (report) report(2, std::string(), 0, 0, 0);
  hostent* host = ws::gethostbyname(args.m_strHost.c_str());
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0]) return eConnectFailed;
  in_addr first;
  std::memcpy(&first, host->h_addr_list[0], sizeof first);
  if (OpenChannel(args.m_nPort, control, event, ntohl(first.s_addr)) != 0) return eConnectFailed;
  if (report) report(3, std::string(), 0, 0, 0);
  if (Login(control, args.m_strUser + "." + args.m_strOrganisation, args.m_strPassword) != 0) return eLoginFailed;
  if (report) report(18, std::string(), 0, 0, 0);
  if (EnterRemoteBase(args, control, event) != 0) return eRemoteBaseFailed;
  return eSuccess;
}

int EnterRemoteBase(const COpenControlArgs& args, Socket& control, Event& event) {
  if (ChangeFolder(control, "/WQX/" + args.m_strOrganisation) != 0) return -1;
  if (ChangeFolder(control, args.m_strFilespace) != 0) return -1;
  std::string rest;
  if (!args.m_strWorkGroup.empty()) rest = args.m_strWorkGroup + "/";
  return MakePath(rest + args.m_strMachineName + "/Site Machine Data", event, control);
}

int MakePath(const std::string& path, Event& event, Socket& control) {
  size_t start = 0;
  while (start <= path.size() && event.IsContinueSet()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (ChangeFolder(control, component) != 0 && control.IsOpen() && event.IsContinueSet()) {
      if (MakeFolder(control, component) != 0 || ChangeFolder(control, component) != 0) return -1;
    }
  }
  return 0;
}

std::vector<ListEntry> ParseListing(const std::string& text) {
  std::vector<ListEntry> entries;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    ListEntry entry;
    size_t part = 0;
    while (part <= line.size()) {
      size_t stop = line.find(';', part);
      if (stop == std::string::npos) stop = line.size();
      const std::string piece = line.substr(part, stop - part);
      part = stop + 1;
      if (!piece.empty() && piece[0] == ' ') {
        // The name runs to the end of the line: it may hold ";" itself.
        entry.m_strName = line.substr(part - piece.size());
        break;
      }
      const size_t equals = piece.find('=');
      if (equals == std::string::npos) break;
      std::string fact = piece.substr(0, equals);
      std::string value = piece.substr(equals + 1);
      const size_t second = value.find('=');
      if (second != std::string::npos) value.resize(second);
      for (char& c : fact) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (fact == "size") {
        entry.m_nSize = std::strtoll(value.c_str(), nullptr, 10);
      } else if (fact == "modify") {
        entry.m_ModifyTime = CSyncTime::FromFactText(value);
      } else if (fact == "create") {
        entry.m_CreateTime = CSyncTime::FromFactText(value);
      } else if (fact == "type") {
        entry.m_bIsFolder = value.size() == 3 && std::tolower(static_cast<unsigned char>(value[0])) == 'd' &&
                            std::tolower(static_cast<unsigned char>(value[1])) == 'i' &&
                            std::tolower(static_cast<unsigned char>(value[2])) == 'r';
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

int ListDirectory(Event& event, Socket& control, const std::string& remotePath, std::vector<ListEntry>* entries) {
  entries->clear();
  if (OpenTransfer(event, control, 0, [&] { return MachineList(control, remotePath); }) != 0) return -1;
  std::string buffer;
  bool failed = false;
  for (;;) {
    if (!event.IsContinueSet()) {
      failed = true;
      break;
    }
    char block[kBlockSize];
    const SOCKET socket = event.m_Data.Handle();
    const int received = socket == INVALID_SOCKET ? -1 : ws::recv(socket, block, sizeof block, 0);
    if (received < 0) {
      failed = true;
      break;
    }
    event.m_Data.NotifyActivity();
    if (received == 0) break;
    if (buffer.size() + received > kMaxListingBytes) {
      failed = true;
      break;
    }
    buffer.append(block, received);
  }
  if (!failed && !buffer.empty()) *entries = ParseListing(buffer);
  event.m_Data.Close();
  const bool closeFailed = ReadCloseDataConnection(control) != 0;
  return failed || closeFailed ? 1 : 0;
}

int PutFile(Event& event, Socket& control, const std::string& localPath, const std::string& remotePath, uint32_t offset,
            const ProgressCallback& progress) {
  if (progress) progress(0);
  if (OpenTransfer(event, control, offset, [&] { return Store(control, remotePath); }) != 0) return -1;
  WQX_TRACE(eTraceDebug, "UploadFile: Filename %s", localPath.c_str());
  bool failed = false;
  HANDLE file = CreateFile(localPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) {
    failed = true;
  } else {
    uint32_t total = offset;
    while (event.IsContinueSet() && event.m_Data.IsOpen()) {
      char block[kBlockSize];
      DWORD read = 0;
      if (!ReadFile(file, block, kBlockSize, &read, nullptr)) {
        failed = true;
        break;
      }
      const SOCKET socket = event.m_Data.Handle();
      if (socket == INVALID_SOCKET || ws::send(socket, block, static_cast<int>(read), 0) < 0) {
        event.m_Data.Close();
        failed = true;
        break;
      }
      event.m_Data.NotifyActivity();
      total += read;
      if (progress) progress(total);
      if (read < kBlockSize) break;
    }
    if (!event.IsContinueSet()) failed = true;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  event.m_Data.Close();
  const bool closeFailed = ReadCloseDataConnection(control) != 0;
  return failed || closeFailed ? 1 : 0;
}

int GetFile(Event& event, Socket& control, const std::string& remotePath, const std::string& localPath,
            uint32_t expectedSize, uint32_t offset, const ProgressCallback& progress) {
  if (progress) progress(0);
  // Room for what is still to come and the reserve, asked before anything is written.
  const uint64_t remaining = expectedSize > offset ? expectedSize - offset : 0;
  if (!HasFreeSpaceFor(localPath, remaining + kDownloadFreeSpaceReserve)) {
    WQX_TRACE(eTraceWarning, "DownloadToFile: no room for %s (%u bytes)", localPath.c_str(), expectedSize);
    return -1;
  }
  // A resume continues the bytes already here: without them the file would start with a gap.
  WIN32_FILE_ATTRIBUTE_DATA present{};
  if (offset != 0 && (!GetFileAttributesEx(localPath.c_str(), GetFileExInfoStandard, &present) ||
                      ((static_cast<uint64_t>(present.nFileSizeHigh) << 32) | present.nFileSizeLow) < offset)) {
    WQX_TRACE(eTraceWarning, "DownloadToFile: %s holds less than the %u bytes to resume after", localPath.c_str(),
              offset);
    return -1;
  }
  if (OpenTransfer(event, control, offset, [&] { return Retrieve(control, remotePath); }) != 0) return -1;
  WQX_TRACE(eTraceDebug, "DownloadToFile: Filename %s", localPath.c_str());
  bool failed = false;
  bool oversize = false;
  // 64 bits: a server that sends 4 GiB more than it listed must not wrap the count back to the
  // listed size.
  uint64_t total = offset;
  HANDLE file = CreateFile(localPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset ||
      !SetEndOfFile(file)) {
    failed = true;
  } else {
    while (event.IsContinueSet() && event.m_Data.IsOpen()) {
      char block[kBlockSize];
      const SOCKET socket = event.m_Data.Handle();
      const int received = socket == INVALID_SOCKET ? -1 : ws::recv(socket, block, sizeof block, 0);
      if (received == 0) {
        event.m_Data.Close();
        break;
      }
      if (received < 0) {
        event.m_Data.Close();
        failed = true;
        break;
      }
      // Not a byte more than the listing gave: a server that keeps sending would otherwise fill
      // the disk, each block keeping the watchdog content.
      if (total + static_cast<uint64_t>(received) > expectedSize) {
        WQX_TRACE(eTraceWarning, "DownloadToFile: %s sends more than its listed %u bytes - stopping",
                  remotePath.c_str(), expectedSize);
        event.m_Data.Close();
        failed = true;
        oversize = true;
        break;
      }
      event.m_Data.NotifyActivity();
      DWORD written = 0;
      if (!WriteFile(file, block, static_cast<DWORD>(received), &written, nullptr) ||
          written != static_cast<DWORD>(received)) {
        failed = true;
        break;
      }
      total += static_cast<uint64_t>(received);
      if (progress) progress(static_cast<uint32_t>(total));
    }
    if (!event.IsContinueSet()) failed = true;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // What an oversize transfer wrote is not the listed file, nor a start to resume from.
  if (oversize) DeleteFile(localPath.c_str());
  event.m_Data.Close();
  const bool closeFailed = ReadCloseDataConnection(control) != 0;
  return failed || closeFailed || total != expectedSize ? -1 : 0;
}

int GetModifyTime(Socket& control, const std::string& remotePath, CSyncTime* time) {
  std::string text;
  if (Expect(control, "MDTM " + remotePath, {213}, &text) != 0) return -1;
  *time = CSyncTime::FromFactText(text);
  return 0;
}

}  // namespace FTP
