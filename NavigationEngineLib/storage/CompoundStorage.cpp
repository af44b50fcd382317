/*
 * Recognises flat container files and serves their page and header streams. The probe fills a
 * layout, from which alone the storage opens the header stream. The page index is read on the
 * first OpenStream or BeginIndex, kept as a vector sorted by key, and then serves both binary
 * search and enumeration. Each stream opens the file anew and counts down its entry's length, so
 * streams share no file position with each other or with the storage.
 */
#include "NavigationEngineLib/storage/CompoundStorage.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "SharedLib/trace/Trace.h"

namespace {

constexpr char kIndexTag[8] = {'V', 'K', 'Q', 'I', 'N', 'D', 'E', 'X'};
// The smallest index entry: a name length, no name, an offset and a length.
constexpr ULONGLONG kSmallestEntry = 10;
// Stream buffers are at most this large, and no larger than the stream.
constexpr ULONGLONG kStreamBufferCap = 1024;

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The top byte is widened before its shift: as a promoted int, a value of 0x80 or more would be
// shifted into the sign bit. The bytes 10 02 00 00 (hex) give 0x210, or 528.
uint32_t Little32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// A stream straight over a buffered file: the file's own exact read.
class CFileStream : public CSimpleStream {
 public:
  explicit CFileStream(CFileCE& file) : m_file(file) {}
  bool Read(void* buffer, UINT length) override { return m_file.Read(buffer, length) == length; }
  ULONGLONG GetBytesRead() const override { return 0; }

 private:
  CFileCE& m_file;
};

bool ReadUint32(CSimpleStream& stream, ULONGLONG* value) {
  BYTE bytes[4];
  if (!stream.Read(bytes, 4)) return false;
  *value = Little32(bytes);
  return true;
}

// One index entry: its name, offset and length.
bool ReadEntry(CSimpleStream& stream, std::string* name, ULONGLONG* offset, ULONGLONG* length) {
  return ReadCountedString(stream, name) && ReadUint32(stream, offset) && ReadUint32(stream, length);
}

// Opens the container and reads up to and including the index tag; the file stands behind it.
bool OpenAtIndex(const std::string& path, CFileCE* file, CFlatContainerLayout* layout) {
  if (!file->OpenFile(path.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite)) return false;
  const LONGLONG length = file->GetLength();
  BYTE offset[4];
  char tag[8];
  if (length < 4 || file->Read(offset, 4) != 4) return false;
  layout->m_nFileLength = static_cast<ULONGLONG>(length);
  layout->m_nIndexOffset = Little32(offset);
  if (layout->m_nIndexOffset >= layout->m_nFileLength) return false;
  if (file->Seek(static_cast<LONGLONG>(layout->m_nIndexOffset), CFileCE::begin) < 0) return false;
  return file->Read(tag, 8) == 8 && std::memcmp(tag, kIndexTag, 8) == 0;
}

// Subtracts rather than adds, so no sum can wrap; the offset is tested first to keep the
// difference from going below zero. In a 1000-byte file, offset 990 takes a length of 10 but not
// 11.
bool InFile(const CFlatContainerLayout& layout, ULONGLONG offset, ULONGLONG length) {
  return offset <= layout.m_nFileLength && length <= layout.m_nFileLength - offset;
}

// One stream of a flat container, over a file handle of its own, ending at its entry's end.
class CCompoundStream : public CBufferedStream {
 public:
  CCompoundStream(UINT bufferSize, ULONGLONG length) : CBufferedStream(bufferSize), m_nLeft(length), m_file(0) {}

  bool Open(const std::string& path, ULONGLONG offset) {
    return m_file.OpenFile(path.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite) &&
           m_file.Seek(static_cast<LONGLONG>(offset), CFileCE::begin) == static_cast<LONGLONG>(offset);
  }

 protected:
  UINT ReadRaw(void* buffer, UINT length) override {
    // Without this cap the stream would run on into the bytes behind its entry. A 1500-byte entry
    // read through a 1024-byte buffer yields 1024, 476 and then 0 bytes, and CBufferedStream::Read
    // takes that 0 for the end.
    const UINT wanted = static_cast<UINT>(std::min<ULONGLONG>(length, m_nLeft));
    if (wanted == 0 || !m_file.IsOpen()) return 0;
    const UINT n = m_file.Read(buffer, wanted);
    m_nLeft -= n;
    // Other threads page from the same card: give them a turn after every read.
    std::this_thread::yield();
    return n;
  }
  void CloseSource() override { m_file.Close(); }

 private:
  ULONGLONG m_nLeft;
  CFileCE m_file;
};

// A failed open and a failed seek both come back as STG_E_SEEKERROR; on success the caller owns
// the stream.
CSimpleStream* NewStream(const std::string& path, ULONGLONG offset, ULONGLONG length, UINT bufferSize, HRESULT* hr) {
  auto stream = std::make_unique<CCompoundStream>(bufferSize, length);
  if (!stream->Open(path, offset)) {
    *hr = STG_E_SEEKERROR;
    return nullptr;
  }
  *hr = S_OK;
  return stream.release();
}

}  // namespace

bool ProbeFlatContainer(const std::string& path, CFlatContainerLayout* layout) {
  CFileCE file(4096);
  CFlatContainerLayout found;
  if (!OpenAtIndex(path, &file, &found)) return false;
  CFileStream stream(file);
  ULONGLONG count;
  std::string name;
  if (!ReadUint32(stream, &count) || !ReadEntry(stream, &name, &found.m_nHeaderOffset, &found.m_nHeaderLength))
    return false;
  if (!EqualsIgnoringCase(name, "header") || !InFile(found, found.m_nHeaderOffset, found.m_nHeaderLength)) return false;
  *layout = found;
  return true;
}

CCompoundStorage::CCompoundStorage(const std::string& path, const CFlatContainerLayout& layout)
    : m_strPath(path), m_layout(layout), m_hold(0) {
  m_hold.OpenFile(path.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite);
}

bool CCompoundStorage::Append(const CEntry& entry) {
  // Grows by hand so that the budget is asked before the vector allocates: a full vector of 16 is
  // charged for 16 more entries and then reserved to 32.
  if (m_vecIndex.size() == m_vecIndex.capacity()) {
    const size_t capacity = std::max<size_t>(16, m_vecIndex.capacity() * 2);
    if (!m_indexCharge.Add((capacity - m_vecIndex.capacity()) * sizeof(CEntry))) return false;
    m_vecIndex.reserve(capacity);
  }
  m_vecIndex.push_back(entry);
  return true;
}

bool CCompoundStorage::LoadIndex() {
  if (m_bIndexLoaded) return true;
  CFileCE file(4096);
  CFlatContainerLayout layout;
  if (!OpenAtIndex(m_strPath, &file, &layout)) return false;
  CFileStream stream(file);
  ULONGLONG count;
  if (!ReadUint32(stream, &count)) return false;
  // The count is only a hint, and one the file must be able to hold.
  const ULONGLONG room = (layout.m_nFileLength - layout.m_nIndexOffset - 12) / kSmallestEntry;
  // The 12 bytes taken off are the tag and the count, both already read, so the difference cannot
  // go negative. With 300 bytes from the index offset to the end of the file, room is (300 - 12) /
  // 10 = 28, and a count of a million reserves just 28 entries.
  const size_t hint = static_cast<size_t>(std::min(count, room));
  if (!m_indexCharge.Add(hint * sizeof(CEntry))) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
               "Flat container \"%s\": index of %u entries exceeds the design memory budget", m_strPath.c_str(),
               static_cast<unsigned>(hint));
    return false;
  }
  m_vecIndex.reserve(hint);
  std::string name;
  ULONGLONG offset, length;
  bool first = true, sorted = true;
  // Runs until an entry cannot be read, normally at the end of the file; a count that is too low
  // therefore loses no pages.
  while (ReadEntry(stream, &name, &offset, &length)) {
    if (first || EqualsIgnoringCase(name, "VERSION")) {
      first = false;
      continue;
    }
    CEntry entry{{}, offset, length};
    if (!ParsePageKeyName(name, &entry.m_key)) continue;
    if (!InFile(layout, offset, length)) {
      WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                 "Flat container \"%s\": stream %s lies outside the file and is skipped", m_strPath.c_str(),
                 name.c_str());
      continue;
    }
    // Equal keys do not count as out of order. 3X1.LWK before 2X1.LWK does: same high word, but
    // low word 0x00010003 before 0x00010002.
    if (!m_vecIndex.empty() && entry.m_key < m_vecIndex.back().m_key) sorted = false;
    if (!Append(entry)) {
      WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                 "Flat container \"%s\": index exceeds the design memory budget", m_strPath.c_str());
      m_vecIndex.clear();
      return false;
    }
  }
  // The stable sort keeps entries of equal key in file order, and lower_bound in OpenStream lands
  // on the first of them, so the earliest duplicate is the one opened.
  if (!sorted)
    std::stable_sort(m_vecIndex.begin(), m_vecIndex.end(),
                     [](const CEntry& a, const CEntry& b) { return a.m_key < b.m_key; });
  m_bIndexLoaded = true;
  return true;
}

CSimpleStorage* CCompoundStorage::OpenSubStorage(const std::string&, HRESULT* hr) {
  *hr = STG_E_FILENOTFOUND;  // a flat container has no sub-storages
  return nullptr;
}

CSimpleStream* CCompoundStorage::OpenStream(const CPageKey& key, HRESULT* hr) {
  if (!LoadIndex()) {
    *hr = STG_E_READFAULT;
    return nullptr;
  }
  CPageKey wanted = key;
  // Index keys come from ParsePageKeyName with priority 0, and priority is the top byte of the
  // ordering: a key of kind 4 and priority 2 (high word 0x02040000) would miss its entry at
  // 0x00040000.
  wanted.priority = 0;
  const auto found = std::lower_bound(m_vecIndex.begin(), m_vecIndex.end(), wanted,
                                      [](const CEntry& entry, const CPageKey& k) { return entry.m_key < k; });
  if (found == m_vecIndex.end() || !(found->m_key == wanted)) {
    *hr = STG_E_FILENOTFOUND;
    return nullptr;
  }
  // A 300-byte stream gets a 300-byte buffer and a 5000-byte one 1024; an empty stream gets 0 and
  // is thus unbuffered.
  const UINT bufferSize = static_cast<UINT>(std::min(found->m_nLength, kStreamBufferCap));
  return NewStream(m_strPath, found->m_nOffset, found->m_nLength, bufferSize, hr);
}

CSimpleStream* CCompoundStorage::OpenHeaderStream(HRESULT* hr) {
  // Unbuffered: each Read goes straight to the file.
  return NewStream(m_strPath, m_layout.m_nHeaderOffset, m_layout.m_nHeaderLength, 0, hr);
}

// There is one cursor per storage, so a second BeginIndex restarts an enumeration under way. Keys
// come in key order, not file order.
bool CCompoundStorage::BeginIndex() {
  if (!LoadIndex()) return false;
  m_nCursor = 0;
  return true;
}

bool CCompoundStorage::NextIndexEntry(CPageKey* key) {
  if (m_nCursor >= m_vecIndex.size()) return false;
  *key = m_vecIndex[m_nCursor++].m_key;
  return true;
}
