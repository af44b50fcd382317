#pragma once
// Firmware upload: the raw body of a multipart form post, stored in one file, is taken apart by a
// worker thread. Its first part is written out as it stands, or unpacked when its name ends in
// ".tar", into a fresh folder of its own; only when all of it came out whole are its files moved,
// one by one, into the hand-over folder "Upgrade" of the internal disk. Files already waiting
// there stay unless the upload brings one of the same name, and a worker that dies half way leaves
// them untouched (its fresh folder is cleared by the next upload).
//
// Names come from outside: a part's file name loses its folder part, and a tar entry whose name
// has a folder part, "..", or that is not a plain file (a link, a device, a folder with content)
// is refused; a refused entry fails the whole upload. Files are only ever created anew
// (exclusive create, so no link is followed).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/threads/WorkerThread.h"

namespace www {

class CWWWUploadWorkerThread;

// The upload state the status document shows; every read and write takes m_lock.
struct CUploadState {
  std::mutex m_lock;
  std::string m_strStatusText;                        // empty until the first upload
  std::vector<std::string> m_uploadedFileNames;       // every name completed, in order
  std::shared_ptr<CWWWUploadWorkerThread> m_pActive;  // set while an upload is received or unpacked
  int64_t m_nContentLength = 0;                       // of the upload in progress; -1 when absent
};

// Reports a refused entry: a reason whose "%s" takes the entry's name as it came (the reporter
// makes it printable and short, and bounds how many it logs).
using UploadRefusalReport = std::function<void(const char* reasonFormat, const std::string& name)>;

// The extraction state, fed one byte at a time.
struct CUploadFileWriter {
  // eStopped: an entry was refused, and the rest of the upload is not read.
  enum EMode { ePlain = 0, eTarHeader = 1, eTarData = 2, eTarPadding = 3, eStopped = 4 };
  int m_nMode = ePlain;
  std::string m_strFolder;  // host folder that receives the content
  std::string m_strFileName;
  std::FILE* m_pOutput = nullptr;
  bool m_bSkipping = false;  // the current entry's data is dropped (refused or zero-size)
  unsigned char m_header[512] = {};
  uint64_t m_nCount = 0;
  uint64_t m_nSize = 0;
  // What came of it: files written (names within the folder), entries refused, writes failed.
  std::vector<std::string> m_written;
  int m_nRefused = 0;
  int m_nFailed = 0;
  // The refused entry: its name as it came and the reason (a format taking the name).
  std::string m_strRefusedName;
  const char* m_pszRefusedReason = nullptr;

  ~CUploadFileWriter();
  bool IsWhole() const { return m_nRefused == 0 && m_nFailed == 0; }
};

// The value of the "filename" parameter of a "Content-Disposition:" line (up to its line feed),
// at most 259 characters; empty when there is none.
std::string ExtractFileNameParameter(const char* line, size_t length);

// Closes any open output, sets folder and name (the part after the last "\", "/" or ":"), and
// picks tar mode for a name of five or more characters ending in ".tar" in any case.
void SetTargetFileName(const std::string& folder, CUploadFileWriter& writer, const std::string& fileName);

// One step of the writer.
void WriteUploadByte(unsigned char byte, CUploadFileWriter& writer);

// Whether a name may be created in the target folder: no folder part, not "." or "..", no NUL.
bool IsSafeEntryName(const std::string& name);

struct SExtractResult {
  bool m_bSourceOpened = false;
  std::string m_strSentName;  // the part's file name as the client sent it
  std::vector<std::string> m_written;
  int m_nRefused = 0;
  int m_nFailed = 0;
  std::string m_strRefusedName;
  const char* m_pszRefusedReason = nullptr;
  bool IsWhole() const { return m_bSourceOpened && m_nRefused == 0 && m_nFailed == 0; }
};

// Takes the first part of the multipart body stored in the source file and writes its content
// into the target folder (host paths). The first refused entry ends the reading: the upload
// fails whole, and a hostile archive of many such entries costs no more than one.
SExtractResult ExtractUploadedFile(const std::string& sourcePath, const std::string& targetFolder);

// The whole job of the worker over host paths: clears fresh folders a dead worker left, extracts
// into a new one and, when that came out whole, moves its files into diskFolder/Upgrade. True
// when the upload's files are in place; *sentName gets the part's name as sent.
// A refused entry goes to refused (or, without one, to the program log, cut and printable).
bool UnpackUploadIntoUpgradeFolder(const std::string& uploadFile, const std::string& diskFolder, std::string* sentName,
                                   const UploadRefusalReport& refused = {});

// The worker thread of one upload (made suspended; its maker sets the state's m_pActive and
// "Waiting for start" under the lock): unpacks it, records the result in the state and releases
// itself from m_pActive once its thread has ended.
class CWWWUploadWorkerThread final : public CWorkerThread {
 public:
  static constexpr DWORD kThreadNumber = 71;
  CWWWUploadWorkerThread(std::shared_ptr<CUploadState> state, std::string uploadFile, std::string diskFolder,
                         UploadRefusalReport refused = {});
  ~CWWWUploadWorkerThread() override;

  std::string GetThreadName() const override { return "WWWUploadWorker"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  DWORD ThreadFunction() override;

 private:
  std::shared_ptr<CUploadState> m_pState;
  const std::string m_strUploadFile;
  const std::string m_strDiskFolder;
  const UploadRefusalReport m_fnRefused;
};

}  // namespace www
