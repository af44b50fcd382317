#pragma once
// The office's file requests (diagnostics file, a named file, the file list), renames, deletes
// and directory actions below the program's root folder, and the file list file.
//
// Every name the office gives is confined below the root folder: absolute names, "..", NUL and
// over-long names are refused with status 4. The loaded design's folder is protected in any
// letter case, and only folders strictly inside the production archive may be deleted whole.

#include <cstdint>
#include <functional>
#include <string>

#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/office/FileXferTx.h"
#include "Kelvor/office/ZOLKMessages.h"
#include "host/win/WinTypes.h"

struct SFileRequestContext {
  std::string m_root;          // the root folder, a Windows path without a trailing backslash
  std::string m_designFolder;  // the loaded design's folder name; empty when none
  std::function<bool(const std::string& path)> m_isInTransfer;
  std::function<void(const SZOLKFileStatusDetails&)> m_sendStatus;
  std::function<void(const SFileSendDescriptor&, bool compress, bool deleteSource)> m_sendFile;
  // Keeps the descriptor of a screen snapshot request and asks the shell for the snapshot.
  std::function<void(const SFileSendDescriptor&)> m_requestSnapshot;
  SDiagnosticsFileQueries m_diagnostics;
};

// Windows error code -> file status code.
uint8_t GetFileStatusFromError(DWORD error);
std::string FormatIPv4AndPort(uint32_t address, uint16_t port);

class CZOLKFileRequests {
 public:
  static constexpr size_t kMaxNameLength = 509;
  static constexpr const char* kFileListName = "filelist.txt";

  explicit CZOLKFileRequests(SFileRequestContext context) : m_context(std::move(context)) {}

  void Execute(const CZOLKFileRequest& request, uint32_t address, uint16_t port);
  void Execute(const CZOLKFileRename& request, uint32_t address, uint16_t port);
  void Execute(const CZOLKFileDelete& request, uint32_t address, uint16_t port);
  void Execute(const CZOLKDirectoryAction& request, uint32_t address, uint16_t port);

  // Writes the file list into the root folder; the descriptor gets its names. 0 ready to send.
  int CreateFileListFile(SFileSendDescriptor* descriptor);

  // The office's name joined below the root (a leading backslash is allowed); false when it
  // would leave the root or is over-long, and then the refusal of the request (`what`: "rename",
  // "delete" ...) is logged with the name.
  bool OfficePath(const std::string& name, std::string* path, const char* what) const;
  bool IsProtected(const std::string& path) const;
  bool IsInProductionArchive(const std::string& path) const;
  std::string GetProductionArchiveFolder() const { return m_context.m_root + "\\.Pass-Archive"; }

  SFileRequestContext& Context() { return m_context; }

 private:
  void SendStatus(const std::string& name, uint8_t status, uint8_t usage, uint32_t address, uint16_t port);
  bool InTransfer(const std::string& path) const { return m_context.m_isInTransfer && m_context.m_isInTransfer(path); }

  SFileRequestContext m_context;
};
