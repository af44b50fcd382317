#pragma once
// The FTP client proper, over the connection of FTPConnection.h: the commands the synchroniser
// needs, passive data connections, MLSD listings, uploads and downloads that resume from an
// offset and report progress, the login and the opening of a session in the remote base folder.
//
// Every operation leaves the data socket closed and the control socket open unless an error
// closed it; a refused reply or a socket error is a plain failure for the caller to judge (a
// closed control socket means the connection was lost: wait to continue and retry).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kelvor/sync/FTPConnection.h"
#include "Kelvor/sync/SyncTime.h"

namespace FTP {

struct COpenControlArgs {
  std::string m_strHost;
  uint16_t m_nPort = 21;
  std::string m_strOrganisation;
  std::string m_strFilespace;
  std::string m_strWorkGroup;
  std::string m_strMachineName;
  std::string m_strUser;
  std::string m_strPassword;
};

// One parsed MLSD line.
struct ListEntry {
  std::string m_strName;
  int64_t m_nSize = 0;  // as listed: a file of 4 GiB or more is not cut to its low 32 bits
  CSyncTime m_ModifyTime = CSyncTime::Zero();
  CSyncTime m_CreateTime = CSyncTime::Zero();
  bool m_bIsFolder = false;
};

// The most bytes a listing may have; a longer one fails.
constexpr size_t kMaxListingBytes = 64u << 20;

using ProgressCallback = std::function<void(uint32_t bytesSoFar)>;
// The sync thread's progress report (action code, name, index, bytes done, bytes total); the
// client reports the connecting stages through it.
using ProgressReport = std::function<void(int code, const std::string& name, int index, uint32_t done, uint32_t total)>;

// The commands: 0 accepted, -1 refused or failed.
int User(Socket& control, const std::string& user, int* code = nullptr);
int Password(Socket& control, const std::string& password);
int ChangeFolder(Socket& control, const std::string& path);
// Address (host order) and port of the data connection. The address is the control
// connection's peer: the one the reply announces is not trusted.
int Passive(Socket& control, uint32_t* address, uint16_t* port);
// Parses the PASV reply text; false unless six numbers each followed by "," or ")".
bool ParsePassiveReply(const std::string& text, uint32_t* address, uint16_t* port);
int MakeFolder(Socket& control, const std::string& path);
int RemoveFolder(Socket& control, const std::string& path);
int Delete(Socket& control, const std::string& path);
int BinaryType(Socket& control);
int RenameFrom(Socket& control, const std::string& path);
int RenameTo(Socket& control, const std::string& path);
int Store(Socket& control, const std::string& path);
int Retrieve(Socket& control, const std::string& path);
int Restart(Socket& control, uint32_t offset);
int MachineList(Socket& control, const std::string& path);
int ReadCloseDataConnection(Socket& control);

int Login(Socket& control, const std::string& user, const std::string& password);
// The absolute remote base path: "/WQX/" + organisation + "/" + filespace + "/" [+ work-group
// folder, its leading "/" removed, + "/"] + machine name + "/Site Machine Data".
std::string RemoteBasePath(const COpenControlArgs& args);
EError OpenControl(Event& event, Socket& control, const COpenControlArgs& args, const ProgressReport& report);
int EnterRemoteBase(const COpenControlArgs& args, Socket& control, Event& event);
int MakePath(const std::string& path, Event& event, Socket& control);

// Splits an MLSD text into its entries, one a non-empty line.
std::vector<ListEntry> ParseListing(const std::string& text);
int ListDirectory(Event& event, Socket& control, const std::string& remotePath, std::vector<ListEntry>* entries);
int PutFile(Event& event, Socket& control, const std::string& localPath, const std::string& remotePath, uint32_t offset,
            const ProgressCallback& progress);
// The free space a download leaves on the local disk at the least: the program's own files
// (logs, settings, production data) must still have room once the file is in.
constexpr uint64_t kDownloadFreeSpaceReserve = 32u << 20;
// Downloads the file of expectedSize bytes (the listing's) into localPath from offset on. Fails
// before it starts when the disk lacks room for the rest and the reserve, or when the local file
// holds fewer than offset bytes. A server that sends a byte more than expectedSize ends the
// transfer at once; that download fails and leaves no file. One cut short keeps what arrived,
// for a later call to resume from.
int GetFile(Event& event, Socket& control, const std::string& remotePath, const std::string& localPath,
            uint32_t expectedSize, uint32_t offset, const ProgressCallback& progress);
int GetModifyTime(Socket& control, const std::string& remotePath, CSyncTime* time);

}  // namespace FTP
