/*
 * Takes a stored multipart body apart and hands its files to the upgrade folder.
 * ExtractUploadedFile reads the boundary and part headers through CSourceReader, then feeds the
 * content byte by byte to WriteUploadByte, whose mode decides whether a byte is plain content, tar
 * header, entry data or padding. Refusals and failures are counted in the writer on the way, and
 * UnpackUploadIntoUpgradeFolder moves files only when both counts are zero. The worker thread runs
 * that job, reports through CUploadState under its lock, and leaves the release of its own object
 * to a second thread.
 */
#include "Kelvor/web/FirmwareUpload.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/Path.h"
#include "host/kernel/Wait.h"

namespace www {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFileNameLength = 259;
constexpr size_t kDelimiterBuffer = 100;
constexpr size_t kChunk = 4096;
constexpr char kFallbackName[] = "File.out";
constexpr char kUpgradeFolder[] = "Upgrade";
// The clean-up in UnpackUploadIntoUpgradeFolder recognises leftovers by this prefix alone. It must
// not be a prefix of kUpgradeFolder, or the waiting files would be swept away too.
constexpr char kFreshFolderPrefix[] = "Upgrade._new_";

// The format must hold exactly one "%s", since the text is passed on as its only argument.
void Log(LONG level, const char* format, const std::string& text) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str());
}

// Records the refused entry and stops the reading: the upload fails whole anyway.
void Refuse(CUploadFileWriter& writer, const std::string& name, const char* reasonFormat) {
  ++writer.m_nRefused;
  writer.m_strRefusedName = name;
  writer.m_pszRefusedReason = reasonFormat;
  writer.m_bSkipping = true;
  writer.m_nMode = CUploadFileWriter::eStopped;
}

void CloseOutput(CUploadFileWriter& writer) {
  if (!writer.m_pOutput) return;
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here and
  // has to count as a failure.
  if (std::fclose(writer.m_pOutput) != 0) ++writer.m_nFailed;
  writer.m_pOutput = nullptr;
}

// Creates the file anew in the writer's folder: exclusive, so that neither an existing file nor a
// link in its place is opened. A name given twice within one upload replaces the first.
void OpenOutput(CUploadFileWriter& writer, const std::string& name) {
  // Set before any check, so that each early return leaves the entry's data being dropped; only a
  // successful create clears it.
  writer.m_bSkipping = true;
  if (!IsSafeEntryName(name)) {
    Refuse(writer, name, "firmware upload entry %s names a path outside the upgrade folder");
    return;
  }
  const std::string path = host::JoinHostPath(writer.m_strFolder, name);
  std::error_code error;
  for (auto it = writer.m_written.begin(); it != writer.m_written.end(); ++it) {
    if (*it != name) continue;
    fs::remove(path, error);
    // Dropping the old record keeps each name in m_written once; a duplicate would make the later
    // move fail on a file that is already gone.
    writer.m_written.erase(it);
    break;
  }
  writer.m_pOutput = std::fopen(path.c_str(), "wbx");
  if (!writer.m_pOutput) {
    // A failed create does not stop the reading as a refusal does: the entry's bytes are still
    // consumed, but the count already fails the upload.
    ++writer.m_nFailed;
    Log(eTraceError, "Firmware upload: cannot create \"%s\"", name);
    return;
  }
  writer.m_written.push_back(name);
  writer.m_bSkipping = false;
}

void PutByte(unsigned char byte, CUploadFileWriter& writer) {
  // Once a write fails the output is closed and skipping is set, so one bad entry adds one failure
  // and not one for each byte left.
  if (writer.m_bSkipping || !writer.m_pOutput) return;
  if (std::fputc(byte, writer.m_pOutput) == EOF) {
    ++writer.m_nFailed;
    std::fclose(writer.m_pOutput);
    writer.m_pOutput = nullptr;
    writer.m_bSkipping = true;
  }
}

bool EndsWithTarIgnoringCase(const std::string& name) {
  // A bare ".tar" has four characters and is not an archive name; "a.tar" is the shortest that is.
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 4);
  return host::EqualsIgnoreCase(tail, ".tar");
}

// The entry size: octal digits from offset 124, at most 12, after any leading blanks.
uint64_t TarEntrySize(const unsigned char* header) {
  uint64_t size = 0;
  size_t i = 124;
  while (i < 136 && header[i] == ' ') ++i;
  // The first character that is not an octal digit ends the number. "00000001750" gives 1*512 +
  // 7*64 + 5*8 + 0 = 1000, and a field without digits gives 0.
  for (; i < 136 && header[i] >= '0' && header[i] <= '7'; ++i) size = size * 8 + (header[i] - '0');
  return size;
}

// A plain file entry: type '0' or NUL, no ustar prefix (which would be a folder part).
bool IsPlainTarEntry(const unsigned char* header) {
  const unsigned char type = header[156];
  // An all-zero block passes as a plain entry because of the NUL type; its size of 0 then makes
  // OnTarHeader ignore it.
  if (type != '0' && type != '\0') return false;
  return std::memcmp(header + 257, "ustar", 5) != 0 || header[345] == '\0';
}

// Entries that carry nothing to create: folders and a global comment header.
bool IsIgnoredTarEntry(const unsigned char* header) { return header[156] == '5' || header[156] == 'g'; }

// Runs when all 512 header bytes are in. Unless it changes the mode, the writer stays in
// eTarHeader and the next byte starts another header.
void OnTarHeader(CUploadFileWriter& writer) {
  // The count is the write index into m_header, so it must be back at 0 before the next header or
  // the entry's data begins.
  writer.m_nCount = 0;
  writer.m_nSize = TarEntrySize(writer.m_header);
  // A name that fills all 100 bytes of the field has no terminating NUL, hence the bounded length.
  std::string name(reinterpret_cast<const char*>(writer.m_header),
                   strnlen(reinterpret_cast<const char*>(writer.m_header), 100));
  const bool plain = IsPlainTarEntry(writer.m_header);
  // Tested before the size, because a link usually has size 0 and would otherwise slip through as
  // an empty entry.
  if (!plain && !IsIgnoredTarEntry(writer.m_header)) {
    // Links, devices and extended headers (which could rename the next entry) are refused.
    Refuse(writer, name, "firmware upload entry %s is not a plain file");
    return;
  }
  // Zero-size entries (and the end-of-archive blocks): straight on to the next header.
  if (writer.m_nSize == 0) return;
  if (plain) {
    OpenOutput(writer, name.empty() ? std::string(kFallbackName) : name);
    // The refusal has set eStopped; going on would overwrite it with eTarData and the reading
    // would continue.
    if (writer.m_nMode == CUploadFileWriter::eStopped) return;
  } else {
    // A folder or comment header that has a size still has its data counted off, so that the next
    // header is found at the right place.
    writer.m_bSkipping = true;
  }
  writer.m_nMode = CUploadFileWriter::eTarData;
}

// Reads the source in chunks, keeping at least `wanted` unread bytes in view while the file has
// more.
class CSourceReader {
 public:
  // The file is borrowed: the caller opens it, keeps it open while reading and closes it.
  explicit CSourceReader(std::FILE* file) : m_pFile(file) {}
  // Read bytes are discarded before each refill, so the buffer holds little more than one chunk
  // plus the wanted bytes however large the upload is. False means that the file ended first.
  bool Ensure(size_t wanted) {
    while (m_buffer.size() - m_pos < wanted && !m_bEnd) {
      if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
      }
      char chunk[kChunk];
      const size_t n = std::fread(chunk, 1, sizeof chunk, m_pFile);
      if (n == 0) m_bEnd = true;
      m_buffer.append(chunk, n);
    }
    return m_buffer.size() - m_pos >= wanted;
  }
  bool AtEnd() { return !Ensure(1); }
  // Does no check of its own: call it only after AtEnd returned false or Ensure succeeded.
  unsigned char Next() { return static_cast<unsigned char>(m_buffer[m_pos++]); }
  bool StartsWith(const std::string& text) {
    return Ensure(text.size()) && m_buffer.compare(m_pos, text.size(), text) == 0;
  }

 private:
  std::FILE* m_pFile;
  std::string m_buffer;
  size_t m_pos = 0;
  bool m_bEnd = false;
};

}  // namespace

CUploadFileWriter::~CUploadFileWriter() {
  if (m_pOutput) std::fclose(m_pOutput);
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 4 makes the NUL part of the searched set; without it the string would end
  // before the NUL.
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string ExtractFileNameParameter(const char* line, size_t length) {
  static const char kParameter[] = "filename";
  const size_t parameterLength = sizeof kParameter - 1;
  size_t end = 0;
  while (end < length && line[end] != '\n') ++end;
  // Looks for the parameter only after a blank and outside quotes, so in `name="a filename=b";
  // filename="x.tar"` the quoted text is passed over and the result is x.tar.
  for (size_t i = 0; i < end; ++i) {
    if (line[i] == '"') {
      // A quoted text is skipped whole.
      for (++i; i < end && line[i] != '"'; ++i) {
      }
      continue;
    }
    if (line[i] != ' ' && line[i] != '\t') continue;
    // At least nine characters must follow the blank, eight for the word and one for "=", so that
    // the comparison and the index after it stay within the line.
    if (end - (i + 1) < parameterLength + 1 || std::memcmp(line + i + 1, kParameter, parameterLength) != 0 ||
        line[i + 1 + parameterLength] != '=')
      continue;
    size_t at = i + 2 + parameterLength;
    std::string value;
    // A quoted value may contain blanks and runs to the next quote; an unquoted one ends at a
    // blank or the carriage return.
    if (at < end && line[at] == '"') {
      for (++at; at < end && line[at] != '"' && value.size() < kMaxFileNameLength; ++at) value += line[at];
    } else {
      for (; at < end && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && value.size() < kMaxFileNameLength;
           ++at)
        value += line[at];
    }
    return value;
  }
  return {};
}

void SetTargetFileName(const std::string& folder, CUploadFileWriter& writer, const std::string& fileName) {
  CloseOutput(writer);
  writer.m_strFolder = folder;
  // Removes a client-side path: "C:\fw\load.tar" becomes "load.tar". Without a separator the name
  // is kept whole.
  const size_t cut = fileName.find_last_of("\\/:");
  writer.m_strFileName = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
  writer.m_nMode = EndsWithTarIgnoringCase(fileName) ? CUploadFileWriter::eTarHeader : CUploadFileWriter::ePlain;
  writer.m_nCount = 0;
  writer.m_nSize = 0;
  writer.m_bSkipping = false;
}

void WriteUploadByte(unsigned char byte, CUploadFileWriter& writer) {
  switch (writer.m_nMode) {
    case CUploadFileWriter::ePlain:
      // The file is opened by the first content byte, so an empty part creates none.
      if (writer.m_nCount++ == 0)
        OpenOutput(writer, writer.m_strFileName.empty() ? std::string(kFallbackName) : writer.m_strFileName);
      PutByte(byte, writer);
      break;
    case CUploadFileWriter::eTarHeader:
      writer.m_header[writer.m_nCount++] = byte;
      if (writer.m_nCount == sizeof writer.m_header) OnTarHeader(writer);
      break;
    case CUploadFileWriter::eTarData:
      PutByte(byte, writer);
      // An entry of 1000 bytes stays in this mode for 1000 bytes; 1000 % 512 is 488, so 24 padding
      // bytes follow before the next header. An entry of 512 goes straight to the header.
      if (++writer.m_nCount < writer.m_nSize) break;
      CloseOutput(writer);
      writer.m_bSkipping = false;
      writer.m_nCount = 0;
      if (writer.m_nSize % 512 != 0) {
        // From here m_nSize holds the padding length, no longer the entry's size.
        writer.m_nSize = 512 - writer.m_nSize % 512;
        writer.m_nMode = CUploadFileWriter::eTarPadding;
      } else {
        writer.m_nMode = CUploadFileWriter::eTarHeader;
      }
      break;
    case CUploadFileWriter::eTarPadding:
      if (++writer.m_nCount < writer.m_nSize) break;
      writer.m_nCount = 0;
      writer.m_nMode = CUploadFileWriter::eTarHeader;
      break;
    case CUploadFileWriter::eStopped: break;
  }
}

SExtractResult ExtractUploadedFile(const std::string& sourcePath, const std::string& targetFolder) {
  SExtractResult result;
  std::FILE* source = std::fopen(sourcePath.c_str(), "rb");
  // The result still has m_bSourceOpened false, which makes IsWhole false although nothing was
  // refused or failed.
  if (!source) return result;
  result.m_bSourceOpened = true;
  CUploadFileWriter writer;
  // Sets the folder and plain mode up front, so a part without a Content-Disposition line is
  // written under the fallback name.
  SetTargetFileName(targetFolder, writer, "");
  CSourceReader reader(source);

  // The first line is the boundary; the delimiter is a line end and that line.
  std::string line;
  while (!reader.AtEnd()) {
    const unsigned char c = reader.Next();
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Leaves room for the two line-end characters within 100. A longer boundary is matched by its
  // first 98 characters.
  if (line.size() > kDelimiterBuffer - 2) line.resize(kDelimiterBuffer - 2);
  // With the line end as part of the delimiter, the CR LF before the boundary is not written into
  // the file. The closing boundary matches too, as only its beginning is compared.
  const std::string delimiter = "\r\n" + line;

  // The part's headers, up to the empty line.
  static const char kDisposition[] = "Content-Disposition:";
  for (line.clear(); !reader.AtEnd();) {
    const unsigned char c = reader.Next();
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // The line feed is not stored but the carriage return is, so an empty line has length 1.
    if (line.size() == 1) break;
    if (line.compare(0, sizeof kDisposition - 1, kDisposition) == 0) {
      result.m_strSentName = ExtractFileNameParameter(line.data(), line.size());
      SetTargetFileName(targetFolder, writer, result.m_strSentName);
    }
    line.clear();
  }

  // The part's content, up to the next delimiter.
  while (writer.m_nMode != CUploadFileWriter::eStopped && !reader.AtEnd() && !reader.StartsWith(delimiter))
    WriteUploadByte(reader.Next(), writer);
  std::fclose(source);
  // An archive that ends inside an entry's data is not whole.
  if (writer.m_nMode == CUploadFileWriter::eTarData && !writer.m_bSkipping) ++writer.m_nFailed;
  // Must come before the counts are copied, since a failing close adds to m_nFailed.
  CloseOutput(writer);
  result.m_written = writer.m_written;
  result.m_nRefused = writer.m_nRefused;
  result.m_nFailed = writer.m_nFailed;
  result.m_strRefusedName = writer.m_strRefusedName;
  result.m_pszRefusedReason = writer.m_pszRefusedReason;
  return result;
}

bool UnpackUploadIntoUpgradeFolder(const std::string& uploadFile, const std::string& diskFolder, std::string* sentName,
                                   const UploadRefusalReport& refused) {
  std::error_code error;
  // What a worker that died half way left: its fresh folder only ever holds new files.
  for (fs::directory_iterator it(diskFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Deletes every matching folder whoever made it, so only one unpacking may run on a disk
    // folder at a time.
    if (name.rfind(kFreshFolderPrefix, 0) == 0 && it->is_directory(error)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
  // Keeps names from one process distinct even when the clock gives the same value twice.
  static std::atomic<unsigned> s_counter{0};
  std::string fresh;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fresh = host::JoinHostPath(
        diskFolder, kFreshFolderPrefix + std::to_string(stamp) + "_" + std::to_string(s_counter.fetch_add(1)));
    // False also for a folder that already exists, so the loop ends only with one made by this
    // call; an empty path afterwards means that all attempts failed.
    if (fs::create_directory(fresh, error)) break;
    fresh.clear();
  }
  if (fresh.empty()) {
    Log(eTraceError, "Firmware upload: cannot make a folder in %s", diskFolder);
    return false;
  }

  const SExtractResult result = ExtractUploadedFile(uploadFile, fresh);
  if (sentName) *sentName = result.m_strSentName;
  bool ok = result.IsWhole();
  if (result.m_pszRefusedReason) {
    if (refused) {
      refused(result.m_pszRefusedReason, result.m_strRefusedName);
    } else {
      const std::string name = FormatPrintableBytes(reinterpret_cast<const BYTE*>(result.m_strRefusedName.data()),
                                                    result.m_strRefusedName.size());
      Log(eTraceWarning, (std::string("Firmware upload refused: ") + result.m_pszRefusedReason).c_str(), name);
    }
  }
  if (!result.m_bSourceOpened) Log(eTraceError, "Firmware upload: the stored upload %s cannot be read", uploadFile);
  if (ok) {
    bool found = false;
    const std::string upgrade =
        host::JoinHostPath(diskFolder, host::ResolveEntryName(diskFolder, kUpgradeFolder, &found));
    fs::create_directories(upgrade, error);
    // create_directories returns false for a folder that is already there, so this test and not
    // its result decides.
    if (!fs::is_directory(upgrade, error)) {
      Log(eTraceError, "Firmware upload: %s is not a folder", upgrade);
      ok = false;
    }
    for (size_t i = 0; ok && i < result.m_written.size(); ++i) {
      // The rename replaces a waiting file of the same name. The first failure ends the loop and
      // fails the job; files moved before it stay in the upgrade folder.
      fs::rename(host::JoinHostPath(fresh, result.m_written[i]), host::JoinHostPath(upgrade, result.m_written[i]),
                 error);
      if (error) {
        Log(eTraceError, "Firmware upload: cannot move \"%s\" into the upgrade folder", result.m_written[i]);
        ok = false;
      }
    }
  }
  // Runs after success and failure alike; after a failure it discards whatever was extracted but
  // not moved.
  fs::remove_all(fresh, error);
  return ok;
}

CWWWUploadWorkerThread::CWWWUploadWorkerThread(std::shared_ptr<CUploadState> state, std::string uploadFile,
                                               std::string diskFolder, UploadRefusalReport refused)
    : CWorkerThread(nullptr),
      m_pState(std::move(state)),
      m_strUploadFile(std::move(uploadFile)),
      m_strDiskFolder(std::move(diskFolder)),
      m_fnRefused(std::move(refused)) {}

// Called here because the members and the ThreadFunction override are gone by the time the base
// destructor runs.
CWWWUploadWorkerThread::~CWWWUploadWorkerThread() { EndThreadBeforeDestruction(); }

DWORD CWWWUploadWorkerThread::ThreadFunction() {
  {
    // The lock covers only the status updates, not the unpacking, so the status can be read while
    // a long upload is worked on.
    std::lock_guard<std::mutex> lock(m_pState->m_lock);
    m_pState->m_strStatusText = "Preparing upgrade files...";
  }
  std::string sentName;
  const bool ok = UnpackUploadIntoUpgradeFolder(m_strUploadFile, m_strDiskFolder, &sentName, m_fnRefused);
  {
    std::lock_guard<std::mutex> lock(m_pState->m_lock);
    m_pState->m_strStatusText = ok ? "Upload complete." : "Upload Failed!";
    if (ok) m_pState->m_uploadedFileNames.push_back(sentName);
  }
  Log(ok ? eTraceInfo : eTraceError, "Firmware upload worker: %s", ok ? "upgrade files in place" : "upload failed");
  // The object cannot delete itself while its thread runs: a plain thread waits for this one to
  // end and then drops the state's reference, the last one.
  Die(0);
  // The state and the handle are captured by value, since the worker object may not be touched
  // once its reference is dropped.
  std::thread([state = m_pState, handle = GetThreadHandle()] {
    WaitForSingleObject(handle, INFINITE);
    // Declared outside the locked block so that the worker's destructor runs after m_lock is
    // released.
    std::shared_ptr<CWWWUploadWorkerThread> last;
    {
      std::lock_guard<std::mutex> lock(state->m_lock);
      last = std::move(state->m_pActive);
    }
  }).detach();
  return 0;
}

}  // namespace www
