/*
 * Loads a compound file's tables into memory once, then serves stream bytes through them. Load
 * goes from the header to the allocation table, the directory and the mini stream in that order,
 * because each is located through the one before. OpenStream resolves a stream's sector chain up
 * front, so that Read only has to turn a position into a file offset. Readers share the file
 * object and its one handle through ReadAt, whose lock keeps a seek together with its read. The
 * tables stay unchanged after Load, so lookups take no lock.
 */
#include "NavigationEngineLib/storage/CompoundFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "SharedLib/trace/Trace.h"
#include "host/text/Utf.h"
#include "host/win/WinError.h"

namespace {

constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// FollowChain tests for this value before its range check, which would otherwise take the normal
// end of a chain for a sector outside the file.
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
// Larger numbers are reserved markers. Sector counts are capped here, so a marker fails the same
// range test as a sector beyond the file.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr uint32_t kMiniSectorSize = 64;
// The comparison in OpenStream is strict: 4095 bytes lie in mini sectors, 4096 in regular ones.
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint32_t kEntrySize = 128;
// 109 entries of 4 bytes from offset 0x4C end exactly with the header: 76 + 436 = 512.
constexpr int kHeaderDifatEntries = 109;
// Deeper storage nesting than any design holds; it bounds the check's recursion.
constexpr int kMaxStorageDepth = 64;

uint16_t Little16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened before its shift; promoted to int, a byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Little32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint64_t Little64(const BYTE* p) { return Little32(p) | uint64_t{Little32(p + 4)} << 32; }

std::string Upper(const std::string& text) {
  std::string upper = text;
  // The cast matters: toupper is undefined for negative values other than EOF, and bytes of
  // non-ASCII UTF-8 are negative where char is signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Rounds up: 513 bytes in sectors of 512 give (513 + 511) / 512 = 2, and 0 bytes give 0.
uint64_t SectorsFor(uint64_t size, uint32_t sectorSize) { return (size + sectorSize - 1) / sectorSize; }

}  // namespace

std::shared_ptr<COleCompoundFile> COleCompoundFile::Open(const std::string& path, HRESULT* hr) {
  // The object has to be owned by a shared_ptr, because OpenStream calls shared_from_this;
  // make_shared cannot reach the private constructor.
  std::shared_ptr<COleCompoundFile> file(new COleCompoundFile());
  file->m_strPath = path;
  if (!file->m_file.OpenFile(path.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      *hr = STG_E_FILENOTFOUND;
    else if (error == ERROR_SHARING_VIOLATION)
      *hr = STG_E_SHAREVIOLATION;
    else if (error == ERROR_ACCESS_DENIED)
      *hr = STG_E_ACCESSDENIED;
    else
      *hr = STG_E_READFAULT;
    return nullptr;
  }
  *hr = file->Load();
  // A file whose Load failed part way is dropped here, so callers never hold one with half-filled
  // tables.
  return *hr == S_OK ? file : nullptr;
}

HRESULT COleCompoundFile::Refuse(const char* reason) const {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Compound file \"%s\" refused: %s",
             m_strPath.c_str(), reason);
  return STG_E_DOCFILECORRUPT;
}

// All or nothing: a range that runs past the end of the file, a failed seek and a short read each
// give false.
bool COleCompoundFile::ReadAt(uint64_t offset, void* buffer, uint32_t size) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Comparing with the remainder avoids an overflow in offset + size. The first test must come
  // first, or the subtraction could wrap. With a length of 1000, offset 900 and size 200 fail
  // because 200 > 100.
  if (offset > m_nFileLength || size > m_nFileLength - offset) return false;
  return m_file.Seek(static_cast<LONGLONG>(offset), CFileCE::begin) == static_cast<LONGLONG>(offset) &&
         m_file.Read(buffer, size) == size;
}

bool COleCompoundFile::FollowChain(const std::vector<uint32_t>& table, uint32_t start, uint32_t limit, uint64_t needed,
                                   std::vector<uint32_t>* chain, CDesignMemoryCharge* charge,
                                   const char** reason) const {
  chain->clear();
  // A chain can hold each sector once: one longer than that loops.
  const uint64_t most = std::min<uint64_t>(limit, table.size());
  // Without a known length the worst case is charged and reserved, so the vector does not grow
  // during the walk.
  const uint64_t length = needed ? needed : most;
  if (needed > most) {
    *reason = "a stream longer than its sectors can hold";
    return false;
  }
  if (!charge->Add(length * sizeof(uint32_t))) {
    *reason = "out of memory";
    return false;
  }
  chain->reserve(static_cast<size_t>(length));
  uint32_t sector = start;
  while (needed == 0 || chain->size() < needed) {
    if (sector == kEndOfChain) {
      if (needed == 0) return true;
      *reason = "a sector chain that ends early";
      return false;
    }
    if (sector >= limit || sector >= table.size()) {
      *reason = "a sector chain that leaves the file";
      return false;
    }
    // With needed 0, the table {1, 2, 0} entered at 0 yields 0, 1, 2 and is refused on returning
    // to 0, as three sectors are all there are. The end marker is tested earlier, so a chain that
    // uses every sector still ends normally.
    if (chain->size() >= most) {
      *reason = "a sector chain that loops";
      return false;
    }
    chain->push_back(sector);
    sector = table[sector];
  }
  return true;
}

HRESULT COleCompoundFile::Load() {
  const LONGLONG length = m_file.GetLength();
  BYTE header[512];
  // A negative length is caught here too, before the cast to unsigned.
  if (length < 512) return STG_E_INVALIDHEADER;
  m_nFileLength = static_cast<uint64_t>(length);
  if (!ReadAt(0, header, sizeof header) || std::memcmp(header, kSignature, 8) != 0) return STG_E_INVALIDHEADER;
  const uint16_t major = Little16(header + 0x1A);
  m_nSectorShift = Little16(header + 0x1E);
  if (Little16(header + 0x1C) != 0xFFFE) return Refuse("not little-endian");
  // Besides matching version and size, this bounds the shift before it is used: 9 gives 512 bytes,
  // 12 gives 4096.
  if (!((major == 3 && m_nSectorShift == 9) || (major == 4 && m_nSectorShift == 12))) return Refuse("unknown version");
  if (Little16(header + 0x20) != 6) return Refuse("mini sectors not of 64 bytes");
  if (Little32(header + 0x38) != kMiniStreamCutoff) return Refuse("mini stream cut-off not 4096");
  m_bVersion4 = major == 4;
  m_nSectorSize = 1u << m_nSectorShift;
  // The header occupies one sector-sized block, and sector 0 starts right after it.
  if (m_nFileLength <= m_nSectorSize) return Refuse("no sectors");
  // A partial last sector counts, since it starts inside the file; ReadSector still fails on it
  // because it reads whole sectors.
  m_nFileSectors = static_cast<uint32_t>(
      std::min<uint64_t>(SectorsFor(m_nFileLength - m_nSectorSize, m_nSectorSize), kMaxRegularSector));
  const uint32_t fatSectors = Little32(header + 0x2C);
  const uint32_t firstDirectory = Little32(header + 0x30);
  const uint32_t firstMiniFat = Little32(header + 0x3C);
  const uint32_t miniFatSectors = Little32(header + 0x40);
  uint32_t difatSector = Little32(header + 0x44);
  const uint32_t difatSectors = Little32(header + 0x48);
  // The counts are checked before they size the reservations and loops below.
  if (fatSectors == 0 || fatSectors > m_nFileSectors || difatSectors > m_nFileSectors ||
      miniFatSectors > m_nFileSectors)
    return Refuse("table sizes beyond the file");

  // Where the allocation table lies: the header's list, then the extension chain.
  std::vector<uint32_t> fatList;
  if (!m_charge.Add(uint64_t{fatSectors} * sizeof(uint32_t))) return STG_E_INSUFFICIENTMEMORY;
  fatList.reserve(fatSectors);
  for (int i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i)
    fatList.push_back(Little32(header + 0x4C + 4 * i));
  const uint32_t perSector = m_nSectorSize / 4;
  std::vector<BYTE> sector(m_nSectorSize);
  std::vector<bool> seenDifat(m_nFileSectors, false);
  // Needed only when the header's list is too short: 200 table sectors take 109 from the header
  // and 91 from one extension sector.
  for (uint32_t n = 0; n < difatSectors && fatList.size() < fatSectors; ++n) {
    if (difatSector >= m_nFileSectors || seenDifat[difatSector])
      return Refuse("an allocation-table chain that loops or leaves the file");
    seenDifat[difatSector] = true;
    if (!ReadSector(difatSector, sector.data())) return Refuse("a sector that cannot be read");
    // The last slot of an extension sector links to the next one, so a 512-byte sector lists 127
    // table sectors, not 128.
    for (uint32_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
      fatList.push_back(Little32(&sector[4 * i]));
    difatSector = Little32(&sector[4 * (perSector - 1)]);
  }
  if (fatList.size() < fatSectors) return Refuse("an allocation table shorter than its count");

  if (!m_charge.Add(uint64_t{fatSectors} * m_nSectorSize)) return STG_E_INSUFFICIENTMEMORY;
  m_vecFat.reserve(size_t{fatSectors} * perSector);
  for (uint32_t fatSector : fatList) {
    // The range test also refuses reserved markers left in the list.
    if (fatSector >= m_nFileSectors || !ReadSector(fatSector, sector.data()))
      return Refuse("an allocation-table sector outside the file");
    for (uint32_t i = 0; i < perSector; ++i) m_vecFat.push_back(Little32(&sector[4 * i]));
  }

  // The directory.
  const char* reason = "";
  std::vector<uint32_t> chain;
  // Covers the temporary chain only, apart from m_charge, which covers the tables kept with the
  // file.
  CDesignMemoryCharge chainCharge;
  if (!FollowChain(m_vecFat, firstDirectory, m_nFileSectors, 0, &chain, &chainCharge, &reason)) return Refuse(reason);
  if (chain.empty()) return Refuse("no directory");
  const uint64_t entryCount = uint64_t{chain.size()} * (m_nSectorSize / kEntrySize);
  if (!m_charge.Add(entryCount * sizeof(CEntry))) return STG_E_INSUFFICIENTMEMORY;
  m_vecEntries.reserve(static_cast<size_t>(entryCount));
  for (uint32_t directorySector : chain) {
    if (!ReadSector(directorySector, sector.data())) return Refuse("a directory sector that cannot be read");
    for (uint32_t offset = 0; offset < m_nSectorSize; offset += kEntrySize) {
      const BYTE* e = &sector[offset];
      CEntry entry;
      // The name field is 64 bytes long, hence the clamp. A length of 10 leaves 8 bytes, four
      // UTF-16 units; an odd length loses its last byte.
      const uint16_t nameBytes = std::min<uint16_t>(Little16(e + 0x40), 64);
      // The name length counts the terminator.
      if (nameBytes >= 2) entry.m_strName = host::Utf16LeBytesToUtf8(e, (nameBytes - 2) & ~1u);
      entry.m_nType = e[0x42];
      entry.m_nLeft = Little32(e + 0x44);
      entry.m_nRight = Little32(e + 0x48);
      entry.m_nChild = Little32(e + 0x4C);
      entry.m_nStart = Little32(e + 0x74);
      // Version 3 files may leave garbage in the size's high half.
      entry.m_nSize = m_bVersion4 ? Little64(e + 0x78) : Little32(e + 0x78);
      m_vecEntries.push_back(entry);
    }
  }
  // Entry 0 exists, because the chain is not empty and each sector holds at least four entries.
  if (m_vecEntries[kRoot].m_nType != eEntryRoot) return Refuse("no root entry");
  std::vector<bool> seen(m_vecEntries.size(), false);
  // Marked first, so that a link back to the root counts as a loop.
  seen[kRoot] = true;
  if (!CheckTree(m_vecEntries[kRoot].m_nChild, &seen, 0))
    return Refuse("a directory tree that loops or leaves the directory");

  // The mini stream and its allocation table.
  m_nMiniStreamSize = m_vecEntries[kRoot].m_nSize;
  // When the size is 0 both mini tables stay empty, and FollowChain then refuses any non-empty
  // stream below the cut-off, as it needs more sectors than there are.
  if (m_nMiniStreamSize > 0) {
    if (!FollowChain(m_vecFat, m_vecEntries[kRoot].m_nStart, m_nFileSectors,
                     SectorsFor(m_nMiniStreamSize, m_nSectorSize), &m_vecMiniStreamChain, &m_charge, &reason))
      return Refuse(reason);
    if (!FollowChain(m_vecFat, firstMiniFat, m_nFileSectors, 0, &chain, &chainCharge, &reason)) return Refuse(reason);
    if (!m_charge.Add(uint64_t{chain.size()} * m_nSectorSize)) return STG_E_INSUFFICIENTMEMORY;
    for (uint32_t miniFatSector : chain) {
      if (!ReadSector(miniFatSector, sector.data()))
        return Refuse("a mini allocation-table sector that cannot be read");
      for (uint32_t i = 0; i < perSector; ++i) m_vecMiniFat.push_back(Little32(&sector[4 * i]));
    }
  }
  return S_OK;
}

// Marks each entry it reaches and refuses one reached twice. CollectChildren has no loop check of
// its own and relies on this.
bool COleCompoundFile::CheckTree(uint32_t id, std::vector<bool>* seen, int depth) const {
  if (id == kNoEntry) return true;
  if (depth > kMaxStorageDepth || id >= m_vecEntries.size() || (*seen)[id]) return false;
  // Siblings iteratively (a tree may be a long list of them), children by recursion.
  std::vector<uint32_t> pending{id};
  (*seen)[id] = true;
  while (!pending.empty()) {
    const uint32_t current = pending.back();
    pending.pop_back();
    const CEntry& entry = m_vecEntries[current];
    // An empty entry or a second root below the root is refused.
    if (entry.m_nType != eEntryStorage && entry.m_nType != eEntryStream) return false;
    for (uint32_t next : {entry.m_nLeft, entry.m_nRight}) {
      if (next == kNoEntry) continue;
      // Entries are marked when pushed, not when popped, so one linked from two places is caught
      // while still pending.
      if (next >= m_vecEntries.size() || (*seen)[next]) return false;
      (*seen)[next] = true;
      pending.push_back(next);
    }
    // A stream's child link is not followed, and GetChildren ignores it as well.
    if (entry.m_nType == eEntryStorage && !CheckTree(entry.m_nChild, seen, depth + 1)) return false;
  }
  return true;
}

void COleCompoundFile::CollectChildren(uint32_t id, std::vector<uint32_t>* out) const {
  // In order: left subtree, the entry, right subtree (the tree was checked to be one).
  std::vector<uint32_t> stack;
  uint32_t current = id;
  // For B with left A and right C, the stack takes B then A; A is delivered, then B, and then C
  // through B's right link. The explicit stack keeps a long list of siblings from deepening the
  // call stack.
  while (current != kNoEntry || !stack.empty()) {
    while (current != kNoEntry) {
      stack.push_back(current);
      current = m_vecEntries[current].m_nLeft;
    }
    current = stack.back();
    stack.pop_back();
    out->push_back(current);
    current = m_vecEntries[current].m_nRight;
  }
}

std::vector<uint32_t> COleCompoundFile::GetChildren(uint32_t parent) const {
  std::vector<uint32_t> children;
  if (parent < m_vecEntries.size() && m_vecEntries[parent].m_nType != eEntryStream)
    CollectChildren(m_vecEntries[parent].m_nChild, &children);
  return children;
}

uint32_t COleCompoundFile::FindChild(uint32_t parent, const std::string& name) const {
  const std::string wanted = Upper(name);
  // Scans every child instead of searching by the tree's order, so a file sorted by another rule
  // still works; the first match wins.
  for (uint32_t child : GetChildren(parent))
    if (Upper(m_vecEntries[child].m_strName) == wanted) return child;
  return kNoEntry;
}

std::unique_ptr<COleStreamReader> COleCompoundFile::OpenStream(uint32_t id, HRESULT* hr) {
  // An unsuccessful FindChild can be passed straight in: kNoEntry is out of range and gives "not
  // found".
  if (id >= m_vecEntries.size() || m_vecEntries[id].m_nType != eEntryStream) {
    *hr = STG_E_FILENOTFOUND;
    return nullptr;
  }
  const CEntry& entry = m_vecEntries[id];
  std::unique_ptr<COleStreamReader> reader(new COleStreamReader());
  // Keeps the file open for as long as the reader lives, even if the caller lets go of it.
  reader->m_pFile = shared_from_this();
  reader->m_nSize = entry.m_nSize;
  reader->m_bMini = entry.m_nSize < kMiniStreamCutoff;
  const char* reason = "";
  bool ok = true;
  if (entry.m_nSize == 0) {
    // An empty stream has no sectors, whatever its start says.
  } else if (reader->m_bMini) {
    const uint64_t miniSectors = m_nMiniStreamSize / kMiniSectorSize;
    ok = FollowChain(m_vecMiniFat, entry.m_nStart,
                     static_cast<uint32_t>(std::min<uint64_t>(miniSectors, kMaxRegularSector)),
                     SectorsFor(entry.m_nSize, kMiniSectorSize), &reader->m_vecChain, &reader->m_charge, &reason);
  } else {
    ok = FollowChain(m_vecFat, entry.m_nStart, m_nFileSectors, SectorsFor(entry.m_nSize, m_nSectorSize),
                     &reader->m_vecChain, &reader->m_charge, &reason);
  }
  if (!ok) {
    *hr = std::strcmp(reason, "out of memory") == 0 ? STG_E_INSUFFICIENTMEMORY : Refuse(reason);
    return nullptr;
  }
  *hr = S_OK;
  return reader;
}

uint32_t COleStreamReader::Read(void* buffer, uint32_t size) {
  BYTE* out = static_cast<BYTE*>(buffer);
  uint32_t delivered = 0;
  COleCompoundFile& file = *m_pFile;
  while (delivered < size && m_nPosition < m_nSize) {
    const uint32_t unit = m_bMini ? kMiniSectorSize : file.m_nSectorSize;
    const uint32_t within = static_cast<uint32_t>(m_nPosition % unit);
    // Each pass stays within one sector. At position 100 of a 300-byte mini stream, with 500 bytes
    // asked for, within is 36 and n is min(500, 28, 200) = 28.
    const uint32_t n =
        static_cast<uint32_t>(std::min<uint64_t>({size - delivered, unit - within, m_nSize - m_nPosition}));
    const uint32_t sector = m_vecChain[static_cast<size_t>(m_nPosition / unit)];
    uint64_t offset;
    if (m_bMini) {
      // A mini sector lies in the mini stream, which lies in regular sectors.
      const uint64_t inMini = uint64_t{sector} * kMiniSectorSize + within;
      if (inMini + n > file.m_nMiniStreamSize) return delivered;
      // With 512-byte sectors, mini sector 10 and within 36 give inMini 676: index 1 of the chain,
      // remainder 164. If that entry is 7, the offset is 8 * 512 + 164 = 4260. Sector sizes are
      // multiples of 64, so a mini sector never straddles two regular ones.
      offset = (uint64_t{file.m_vecMiniStreamChain[static_cast<size_t>(inMini / file.m_nSectorSize)]} + 1)
               << file.m_nSectorShift;
      offset += inMini % file.m_nSectorSize;
    } else {
      offset = ((uint64_t{sector} + 1) << file.m_nSectorShift) + within;
    }
    // Bytes already copied are still reported. The position stays at the failed piece, so the next
    // call tries it again.
    if (!file.ReadAt(offset, out + delivered, n)) return delivered;
    delivered += n;
    m_nPosition += n;
  }
  return delivered;
}
