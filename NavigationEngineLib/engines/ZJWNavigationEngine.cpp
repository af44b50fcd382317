/*
 * Reads the index of a paged terrain design, loads its tiles from a container and answers
 * elevation, normal and section queries over the tiles held in memory. LoadDesign must succeed
 * first, then ContinueLoading builds the paging scheme; until then elevation queries return
 * kNoValue. The scheme turns page keys into entries that may carry a tile model, and OnPagedEntry
 * adds these to m_mapPages, stitched to their neighbours, or takes them out again. Queries walk
 * across the triangles, starting from the last one a location handle found. Handles point at
 * triangles inside tiles, so they are reset before a tile is released.
 */
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "NavigationEngineLib/engines/TINSection.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/storage/CompoundStorage.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "NavigationEngineLib/surface/TINDesignLocationHandle.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

bool ReadBytes(CSimpleStream& stream, void* buffer, UINT size) { return stream.Read(buffer, size); }

// Fails on a short read and leaves value untouched, so callers can chain reads with || and stop at
// the first failure.
template <class T>
bool ReadValue(CSimpleStream& stream, T& value) {
  uint8_t bytes[sizeof(T)];
  if (!stream.Read(bytes, sizeof(T))) return false;
  // Little-endian on disk; the host is little-endian too, but spell it out for the integers.
  if constexpr (std::is_integral_v<T>) {
    // Assembled in the unsigned type and converted at the end, so negative numbers survive: bytes
    // FF FF FF FF become 0xFFFFFFFF and then -1 in an int32_t, while 34 12 becomes 0x1234 in a
    // uint16_t.
    std::make_unsigned_t<T> raw = 0;
    for (size_t i = 0; i < sizeof(T); ++i) raw |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    value = static_cast<T>(raw);
  } else {
    std::memcpy(&value, bytes, sizeof(T));
  }
  return true;
}

// A name is stored as a 16-bit count followed by that many wide characters.
bool ReadName(CSimpleStream& stream, std::string& name) {
  uint16_t count = 0;
  return ReadValue(stream, count) && ReadWideChars(stream, &name, count);
}

// Minor versions whose surface records carry a flags byte before the id and a further 16-bit field
// after it. Adding a version here changes how ReadZJWIndex steps through every record and also
// makes it accept that version.
bool HasFlagsByte(uint8_t minor) { return minor == 2 || minor == 3 || minor == 4 || minor == 6; }

// A pair's second half (alternate B) is the surface with side slopes, which the paging manager
// follows through m_nSideSlopeSurface; alternate A repeats the primary.
CReferenceSurfaceEntry MakeEntry(std::string name, double offset, uint16_t primary, uint16_t alternateA,
                                 uint16_t alternateB, int type) {
  CReferenceSurfaceEntry entry;
  entry.m_strName = std::move(name);
  entry.m_dOffset = offset;
  entry.m_nSurface = primary;
  entry.m_nSideSlopeSurface = alternateB;
  entry.m_nAlternateSurface = alternateA;
  entry.m_nType = type;
  return entry;
}

}  // namespace

// Returns 0 on success, 2 for version 1.0 and 1 for any other failure. The fields follow each
// other without padding or lengths to skip by, so each must be read in order even when its value
// is not used. On failure the index may be partly filled; LoadDesign clears it.
int ReadZJWIndex(CSimpleStream& stream, CZJWIndex& index) {
  index = CZJWIndex{};
  char tag[8];
  if (!ReadBytes(stream, tag, 8) || std::memcmp(tag, "VKQINDEX", 8) != 0) return 1;
  if (!ReadValue(stream, index.m_nMajor) || !ReadValue(stream, index.m_nMinor)) return 1;
  if (index.m_nMajor == 1 && index.m_nMinor == 0) return 2;
  // Accepts 1.1, 1.2, 1.3, 1.4 and 1.6; a 1.5 index is refused.
  if (index.m_nMajor != 1 || (index.m_nMinor != 1 && !HasFlagsByte(index.m_nMinor))) return 1;
  uint16_t surfaces = 0;
  if (!ReadValue(stream, index.m_nOriginEasting) || !ReadValue(stream, index.m_nOriginNorthing) ||
      !ReadValue(stream, index.m_nGridSize) || !ReadValue(stream, surfaces) || surfaces == 0)
    return 1;
  const bool flagged = HasFlagsByte(index.m_nMinor);
  // The halves of a pair may come in separate records and in either order, so what has been seen
  // is carried from one record to the next.
  bool firstHalfSeen = false, secondHalfSeen = false;
  uint16_t firstHalf = 0, secondHalf = 0;
  for (uint16_t i = 0; i < surfaces; ++i) {
    uint8_t flags = 0;
    uint16_t id = 0, unused = 0;
    std::string name;
    if (flagged && !ReadValue(stream, flags)) return 1;
    if (!ReadValue(stream, id)) return 1;
    if (flagged && !ReadValue(stream, unused)) return 1;
    if (!ReadName(stream, name)) return 1;
    // Without either pair bit the record is a surface of its own. Version 1.1 has no flags byte,
    // so flags stays 0 and all its surfaces come this way.
    if ((flags & 0x03) == 0) {
      index.m_vecEntries.push_back(MakeEntry(std::move(name), 0, id, id, id, eDesignReferenceSurface));
      continue;
    }
    // Bit 0x02 marks the first half and 0x01 the second. A record with flags 2 and id 5 followed
    // by one with flags 1 and id 6 gives one entry with primary and alternate surface 5 and side
    // slope surface 6. A record with both bits set completes a pair alone, with its id in both
    // halves.
    if (flags & 0x02) {
      firstHalf = id;
      firstHalfSeen = true;
    }
    if (flags & 0x01) {
      secondHalf = id;
      secondHalfSeen = true;
    }
    // The entry is made when the second of the two halves arrives and takes the name of that
    // record. A half whose partner never comes produces no entry.
    if (firstHalfSeen && secondHalfSeen) {
      index.m_vecEntries.push_back(
          MakeEntry(std::move(name), 0, firstHalf, firstHalf, secondHalf, ePagedReferenceSurfacePair));
      // Both marks are cleared so that the next pair starts afresh and cannot borrow a half from
      // this one.
      firstHalfSeen = secondHalfSeen = false;
    }
  }
  // Offset surfaces follow the plain ones. Each names a surface id and a distance, and all three
  // surface fields of its entry hold that same id.
  uint16_t offsets = 0;
  if (!ReadValue(stream, offsets)) return 1;
  for (uint16_t i = 0; i < offsets; ++i) {
    uint16_t id = 0;
    double offset = 0;
    std::string name;
    if (!ReadValue(stream, id) || !ReadValue(stream, offset) || !ReadName(stream, name)) return 1;
    index.m_vecEntries.push_back(MakeEntry(std::move(name), offset, id, id, id, eOffsetReferenceSurface));
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

CZJWPagingScheme::CZJWPagingScheme(int32_t originEasting, int32_t originNorthing, int32_t gridSize, std::string path,
                                   uint8_t minorVersion)
    : CGriddedPagingScheme(originEasting, originNorthing, gridSize, std::move(path), kWindowWidth, nullptr),
      m_nMinorVersion(minorVersion) {}

// The root storage belongs to the base class, whose destructor runs after this one, so the child
// storage is released while the root is still there.
CZJWPagingScheme::~CZJWPagingScheme() {
  if (m_pSurfaceStorage != nullptr) m_pSurfaceStorage->Release();
}

// Gives the storage that holds the pages of a surface, or null when it cannot be opened. The
// scheme keeps ownership: callers must not release the result, and asking for another surface may
// release it. The callers here hold m_mutex, because this method changes the cached child without
// locking.
CSimpleStorage* CZJWPagingScheme::OpenSurfaceStorage(uint16_t surface) {
  if (!IsStorageOpen() && OpenStorage(false) != eStorageOpened) return nullptr;
  CSimpleStorage* root = GetStorage();
  // Version 1.1 and the flat container keep every page in the root storage.
  if (m_nMinorVersion == 1 || dynamic_cast<CCompoundStorage*>(root) != nullptr) return root;
  // Only one child storage is kept open, so a run of pages from the same surface reuses it and a
  // change of surface replaces it.
  if (m_pSurfaceStorage != nullptr && m_nSurfaceStorageId == surface) return m_pSurfaceStorage;
  if (m_pSurfaceStorage != nullptr) m_pSurfaceStorage->Release();
  m_pSurfaceStorage = nullptr;
  // Forgotten before the new open, so a failed open leaves no id that claims a child is cached,
  // and the next call tries again.
  m_nSurfaceStorageId = -1;
  int code = eStorageOpened;
  m_pSurfaceStorage = OpenChildStorage("Surface-" + std::to_string(surface), root, &code);
  if (m_pSurfaceStorage != nullptr) m_nSurfaceStorageId = surface;
  return m_pSurfaceStorage;
}

std::shared_ptr<CZJWPagedEntry> CZJWPagingScheme::LoadPage(const CPageKey& key, const std::atomic<bool>& stop) {
  std::lock_guard lock(m_mutex);
  return LoadPageLocked(key, stop);
}

// Does the work of LoadPage for callers that already hold m_mutex, such as
// GetTrainingStartPosition. Returns null only when the entry itself cannot be allocated; other
// failures come back as an entry without a model and with a nonzero m_nResult.
std::shared_ptr<CZJWPagedEntry> CZJWPagingScheme::LoadPageLocked(const CPageKey& key, const std::atomic<bool>& stop) {
  CPageKey pageKey = key;
  // Priority only matters while a page is waiting to be loaded, so entries carry 0, the same form
  // under which the engine files its pages.
  pageKey.priority = 0;
  const std::string name = DescribeKey(pageKey);
  std::shared_ptr<CZJWPagedEntry> entry;
  try {
    entry = std::make_shared<CZJWPagedEntry>(name, GetId(), ePagedEntryLoad, pageKey);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const DWORD started = GetCurrentTickCount();
  entry->m_dwCreated = started;
  CSimpleStorage* storage = OpenSurfaceStorage(pageKey.id);
  if (storage == nullptr) {
    entry->m_nResult = 1;
    return entry;
  }
  // Holds a tile status, or -1 as a local mark for a page that the container does not have. The
  // mark is turned into result 1 before it leaves this method.
  int status = eTileInvalid;
  std::shared_ptr<CPagedTINModel> model;
  DWORD readStarted = started;
  // Each attempt opens a new stream and builds a new model, so nothing half read carries over.
  // Only a failed read is tried again: a missing page, lack of memory or a stop request ends the
  // loop at once.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    int code = eStorageOpened;
    std::unique_ptr<CSimpleStream> stream(OpenStorageStream(pageKey, storage, &code));
    if (!stream) {
      status = code == eStorageNotFound ? -1 : code == eStorageOutOfMemory ? eTileOutOfMemory : eTileInvalid;
      break;
    }
    model.reset(new (std::nothrow) CPagedTINModel());
    if (!model) {
      status = eTileOutOfMemory;
      break;
    }
    readStarted = GetCurrentTickCount();
    status = LoadTile(*model, *stream, m_origin, stop);
    if (status == eTileLoaded || status == eTileOutOfMemory || status == eTileStopped) break;
    WriteTraceIfEnabled(Trace(eTraceWarning), "ZJWNavigationEngine: Read failed for page %s. Retrying...",
                        name.c_str());
    model.reset();
  }
  if (status == eTileInvalid)
    WriteTraceIfEnabled(Trace(eTraceError), "ZJWNavigationEngine: Invalid page %s", name.c_str());
  if (status == eTileOutOfMemory)
    WriteTraceIfEnabled(Trace(eTraceError),
                        "ZJWNavigationEngine: Out of memory reading surface data, page %s will not be loaded",
                        name.c_str());
  // A model leaves here only when its tile loaded completely, so receivers can take a non-null
  // m_pModel as a finished one.
  if (status != eTileLoaded) model.reset();
  entry->m_pModel = std::move(model);
  // A page the container does not hold is no failure: the surface simply has no data there.
  entry->m_nResult = status == -1 ? 1 : static_cast<uint32_t>(status);
  const DWORD now = GetCurrentTickCount();
  // The open time runs up to the start of the last read, so it includes earlier failed attempts.
  // With ticks 1000 at the start, 1040 at the last read and 1100 now, it is 40 and the read time
  // 60. If no stream opened, the open time is 0 and everything counts as read time.
  entry->m_dwOpenTime = readStarted - started;
  entry->m_dwReadTime = now - readStarted;
  return entry;
}

std::shared_ptr<CPagedEntry> CZJWPagingScheme::CreateLoadEntry(const CPageKey& key, const std::atomic<bool>& stop,
                                                               bool) {
  return LoadPage(key, stop);
}

// Needs neither the storage nor the lock, since an unload entry carries just the key and the
// scheme id.
std::shared_ptr<CPagedEntry> CZJWPagingScheme::CreateUnloadEntry(const CPageKey& key) {
  CPageKey pageKey = key;
  pageKey.priority = 0;
  try {
    return std::make_shared<CZJWPagedEntry>(DescribeKey(pageKey), GetId(), ePagedEntryUnload, pageKey);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The boundary is kept as a page of its own kind at cell 0, 0 of the surface. The caller receives
// the stream and has to dispose of it.
CSimpleStream* CZJWPagingScheme::OpenBoundaryStream(uint16_t surface) {
  std::lock_guard lock(m_mutex);
  const DWORD started = GetCurrentTickCount();
  CSimpleStorage* storage = OpenSurfaceStorage(surface);
  int code = eStorageOpened;
  CSimpleStream* stream = OpenStorageStream(CPageKey{0, 0, surface, ePageBoundary, 0}, storage, &code);
  if (stream != nullptr)
    WriteTraceIfEnabled(Trace(eTraceInfo), "ZJWPagingScheme: boundary for surface %hu loaded in %dms", surface,
                        static_cast<int>(GetCurrentTickCount() - started));
  return stream;
}

// Appends ten page keys: the 3 by 3 block with the largest total tile memory plus the largest tile
// from the ring around it. Nothing is appended when the surface has no tile with a usable size.
// Some keys may name cells without a page, which LoadPage reports as holding no data.
void CZJWPagingScheme::SelectDensestPages(uint16_t surface, std::vector<CPageKey>& keys) {
  std::lock_guard lock(m_mutex);
  CSimpleStorage* storage = OpenSurfaceStorage(surface);
  if (storage == nullptr || !storage->BeginIndex()) return;
  std::map<std::pair<int, int>, uint32_t> counts;
  int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
  CPageKey key;
  std::vector<CPageKey> pages;
  // The keys are gathered first and the index closed before any stream is opened on the same
  // storage.
  while (storage->NextIndexEntry(&key))
    if (key.kind == ePageSurfaceTile && key.id == surface) pages.push_back(key);
  storage->EndIndex();
  for (const CPageKey& page : pages) {
    int code = eStorageOpened;
    std::unique_ptr<CSimpleStream> stream(OpenStorageStream(page, storage, &code));
    const uint32_t size = stream ? EstimateTileMemory(*stream) : 0;
    if (size == 0) continue;
    // The first usable tile sets the bounds; starting from 0 would stretch the search to cell 0, 0
    // for a design that lies far from it.
    if (counts.empty()) {
      minColumn = maxColumn = page.x;
      minRow = maxRow = page.y;
    }
    counts[{page.x, page.y}] = size;
    minColumn = std::min<int>(minColumn, page.x);
    maxColumn = std::max<int>(maxColumn, page.x);
    minRow = std::min<int>(minRow, page.y);
    maxRow = std::max<int>(maxRow, page.y);
  }
  if (counts.empty()) return;
  // The 16 cells at distance two from the centre, which are the outer edge of a 5 by 5 block.
  static constexpr std::array<std::array<int, 2>, 16> kRing = {{{2, -2},
                                                                {1, -2},
                                                                {0, -2},
                                                                {-1, -2},
                                                                {-2, -2},
                                                                {-2, -1},
                                                                {-2, 0},
                                                                {-2, 1},
                                                                {-2, 2},
                                                                {-1, 2},
                                                                {0, 2},
                                                                {1, 2},
                                                                {2, 2},
                                                                {2, 1},
                                                                {2, 0},
                                                                {2, -1}}};
  // Cells without a page count as 0, so blocks and rings may reach past the bounds. Using find
  // keeps the map from growing during the search.
  const auto count = [&counts](int column, int row) -> uint32_t {
    const auto it = counts.find({column, row});
    return it == counts.end() ? 0 : it->second;
  };
  uint32_t bestScore = 0;
  int bestColumn = minColumn, bestRow = minRow;
  size_t bestRing = 0;
  for (int row = minRow; row <= maxRow; ++row)
    for (int column = minColumn; column <= maxColumn; ++column) {
      // The score is the block total plus the one best ring tile. Nine tiles of 100 with ring
      // tiles of 40 and 70 score 900 + 70 = 970.
      uint32_t score = 0;
      for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) score += count(column + dc, row + dr);
      size_t ring = 0;
      uint32_t largest = 0;
      for (size_t i = 0; i < kRing.size(); ++i)
        if (const uint32_t c = count(column + kRing[i][0], row + kRing[i][1]); c > largest) {
          largest = c;
          ring = i;
        }
      score += largest;
      // A tie keeps the earlier centre, so the lowest row wins and, within it, the lowest column.
      if (score > bestScore) {
        bestScore = score;
        bestColumn = column;
        bestRow = row;
        bestRing = ring;
      }
    }
  const auto make = [surface](int column, int row) {
    return CPageKey{static_cast<int16_t>(column), static_cast<int16_t>(row), surface, ePageSurfaceTile, 0};
  };
  for (int dc = -1; dc <= 1; ++dc)
    for (int dr = -1; dr <= 1; ++dr) keys.push_back(make(bestColumn + dc, bestRow + dr));
  keys.push_back(make(bestColumn + kRing[bestRing][0], bestRow + kRing[bestRing][1]));
}

// Looks for a point that is certain to lie on the surface, using the first tile listed for it.
// Other tiles are not tried; on failure point is left unchanged and false is returned.
bool CZJWPagingScheme::GetTrainingStartPosition(uint16_t surface, C3DCoord& point) {
  std::lock_guard lock(m_mutex);
  CSimpleStorage* storage = OpenSurfaceStorage(surface);
  bool found = false;
  if (storage != nullptr && storage->BeginIndex()) {
    CPageKey key, first;
    bool listed = false;
    while (!listed && storage->NextIndexEntry(&key))
      if (key.kind == ePageSurfaceTile && key.id == surface) {
        first = key;
        listed = true;
      }
    storage->EndIndex();
    const std::atomic<bool> stop{false};
    // The lock is already held here, hence the locked variant. The local stop flag stays false, so
    // the load is not cut short.
    const std::shared_ptr<CZJWPagedEntry> page = listed ? LoadPageLocked(first, stop) : nullptr;
    const CTINTriangle* triangle = page && page->m_pModel ? page->m_pModel->GetFirstTriangle() : nullptr;
    if (triangle != nullptr) {
      const C3DCoord* a = triangle->GetVertex(0);
      const C3DCoord* b = triangle->GetVertex(1);
      const C3DCoord* c = triangle->GetVertex(2);
      // Halfway between a and b, then halfway from there to c, which falls inside the triangle and
      // not on an edge. Corners (0,0), (4,0) and (0,4) give (2,0) and then (1,2).
      const double x = ((a->x + b->x) / 2 + c->x) / 2, y = ((a->y + b->y) / 2 + c->y) / 2;
      const double z = CTINModel::HeightOnPlane(triangle, triangle->GetNormal(), x, y);
      if (z != kNoValue) {
        // Vertices are relative to the tile's origin, so the origin is added back to x and y; the
        // height is used as it is.
        point = {x + page->m_pModel->GetOriginX(), y + page->m_pModel->GetOriginY(), z};
        found = true;
      }
    }
  }
  if (!found) WriteTraceIfEnabled(Trace(eTraceError), "Unable to get training mode start position!");
  return found;
}

// ---------------------------------------------------------------------------------------------

CZJWNavigationEngine::CZJWNavigationEngine() : m_pScratchHandle(std::make_shared<CTINDesignLocationHandle>()) {
  m_vecHandles.push_back(m_pScratchHandle);
}

CZJWNavigationEngine::~CZJWNavigationEngine() {
  // The handles may outlive the engine: none may keep a triangle of a page freed here.
  ForEachHandle([](CTINDesignLocationHandle& handle) { handle.Reset(); });
  for (auto& [key, page] : m_mapPages)
    if (page->m_pModel) ReleaseTile(*page->m_pModel);
  m_mapPages.clear();
}

// Reads just the index; ContinueLoading does the rest. An engine takes one design: once an index
// has been read, further calls return 1. After a failure the index is empty again and another path
// may be tried. Result 2 from ReadZJWIndex is passed on.
int CZJWNavigationEngine::LoadDesign(const std::string& path) {
  if (m_bLoaded || m_bIndexRead) return 1;
  int code = eStorageOpened;
  CStoragePtr storage(OpenStorageFile(path, &code, true));
  if (!storage) return 1;
  HRESULT hr = S_OK;
  std::unique_ptr<CSimpleStream> stream(storage->OpenHeaderStream(&hr));
  if (!stream) return 1;
  const int result = ReadZJWIndex(*stream, m_index);
  if (result != 0) {
    m_index = CZJWIndex{};
    return result;
  }
  m_strPath = path;
  m_bIndexRead = true;
  return 0;
}

bool CZJWNavigationEngine::ContinueLoading() {
  if (m_bLoaded) return true;
  if (!m_bIndexRead) return false;
  try {
    auto scheme = std::make_shared<CZJWPagingScheme>(m_index.m_nOriginEasting, m_index.m_nOriginNorthing,
                                                     m_index.m_nGridSize, m_strPath, m_index.m_nMinor);
    if (!scheme->IsUsable()) {
      // A grid of 0 m pages nothing: such a design could never answer an elevation.
      WriteTraceIfEnabled(Trace(eTraceError), "JXD paging details: grid size %dm cannot be paged",
                          int{m_index.m_nGridSize});
      return false;
    }
    // The message shares the scheme with m_pScheme. Both allocations come before either member is
    // set, so running out of memory leaves the engine unchanged and the call can be repeated.
    m_pSchemeMessage = std::make_shared<CPagingSchemeMessage>(scheme, 0);
    m_pScheme = std::move(scheme);
  } catch (const std::bad_alloc&) {
    return false;
  }
  WriteTraceIfEnabled(Trace(eTraceInfo), "JXD paging details: Origin (%dE %dN)   Grid size %dm",
                      m_index.m_nOriginEasting, m_index.m_nOriginNorthing, int{m_index.m_nGridSize});
  m_bLoaded = true;
  return true;
}

// The engine holds its handles weakly, so a caller may drop one at any time. Expired ones are
// pruned first, and the lock keeps each handle alive while the action runs on it.
void CZJWNavigationEngine::ForEachHandle(const std::function<void(CTINDesignLocationHandle&)>& action) {
  std::erase_if(m_vecHandles, [](const std::weak_ptr<CTINDesignLocationHandle>& h) { return h.expired(); });
  for (const auto& weak : m_vecHandles)
    if (auto handle = weak.lock()) action(*handle);
}

std::shared_ptr<CDesignLocationHandle> CZJWNavigationEngine::CreateLocationHandle() {
  auto handle = std::make_shared<CTINDesignLocationHandle>();
  std::erase_if(m_vecHandles, [](const std::weak_ptr<CTINDesignLocationHandle>& h) { return h.expired(); });
  m_vecHandles.push_back(handle);
  return handle;
}

CTINDesignLocationHandle* CZJWNavigationEngine::HandleFor(CDesignLocationHandle* handle) {
  // Only handles this engine made are cleared when their page goes; any other walks on the
  // engine's own.
  auto* tin = dynamic_cast<CTINDesignLocationHandle*>(handle);
  if (tin != nullptr)
    for (const auto& weak : m_vecHandles)
      if (auto held = weak.lock(); held.get() == tin) return tin;
  return m_pScratchHandle.get();
}

// Returns 0 with the model set, 1 when the page arrived but has no model, and 2 when no page is
// held for the point. The search is limited to the surface of the last page delivered to
// LoadPageEntry.
int CZJWNavigationEngine::FindPage(double x, double y, CPagedTINModel** model) const {
  CPageKey key;
  if (!m_pScheme || !m_pScheme->KeyAt(x, y, m_nCurrentSurface, key)) return 2;
  key.priority = 0;
  const auto it = m_mapPages.find(key);
  if (it == m_mapPages.end()) return 2;
  if (!it->second->m_pModel) return 1;
  *model = it->second->m_pModel.get();
  return 0;
}

// Puts the handle on some triangle of the page that covers the point, ready for a walk. Returns
// false, with the handle reset, when that page has no model or no usable triangle.
bool CZJWNavigationEngine::SeedFromPage(CTINDesignLocationHandle& handle, double x, double y) {
  handle.Reset();
  CPagedTINModel* model = nullptr;
  if (FindPage(x, y, &model) != 0) return false;
  m_nRandom = m_nRandom * 1103515245u + 12345u;
  // Any complete triangle of the page will do as the start of the walk.
  const size_t count = model->GetTriangleCount();
  // Starts at a varying index and tries each triangle at most once, wrapping at the end. With 10
  // triangles and a shifted value of 23 the order is 3, 4, 5 and so on round to 2. An empty model
  // skips the loop, so there is no division by zero.
  for (size_t i = 0; i < count && handle.m_pCurrent == nullptr; ++i)
    handle.m_pCurrent = model->GetTriangle(((m_nRandom >> 8) + i) % count);
  handle.m_bValid = handle.m_pCurrent != nullptr;
  return handle.m_bValid;
}

// On success used.m_pCurrent is not null, which GetDesignElevation relies on; on failure the
// handle is reset. A handle with no position is seeded on the first pass, and then the second pass
// simply tries from another start.
const CTINTriangle* CZJWNavigationEngine::Locate(const C3DCoord& point, CTINDesignLocationHandle& used) {
  // A walk from the handle's last triangle first; when it finds nothing (the way crosses a page
  // that is not loaded), a fresh search from the point's own page.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if ((!used.m_bValid || used.m_pCurrent == nullptr) && !SeedFromPage(used, point.x, point.y)) {
      used.Reset();
      return nullptr;
    }
    const CTINTriangle* triangle = used.m_pCurrent->GetOwner()->Walk(used, point.x, point.y);
    if (triangle != nullptr && used.m_pCurrent != nullptr) return triangle;
    used.Reset();
  }
  return nullptr;
}

double CZJWNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) {
  if (!m_bLoaded) return kNoValue;
  CTINDesignLocationHandle* used = HandleFor(handle);
  const CTINTriangle* triangle = Locate(point, *used);
  if (triangle == nullptr) return kNoValue;
  // The owner is taken from the handle after the walk, because the walk may have ended in a
  // different tile from the one it started in.
  return used->m_pCurrent->GetOwner()->HeightOnPlaneAtWorld(triangle, GetHandleNormal(*used), point.x, point.y);
}

void CZJWNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                      CDesignLocationHandle* handle, double halfWidth) {
  // Set before any early return, so a section with no design or no surface under its centre still
  // has a defined kind.
  section.m_nKind = 0;
  if (!m_bLoaded) return;
  CTINDesignLocationHandle* used = HandleFor(handle);
  const CTINTriangle* start = Locate(centre, *used);
  // The section runs over the pages present: it ends where the linked surface does.
  if (start != nullptr && start->GetOwner() != nullptr)
    AddTINSectionPolyline(*start->GetOwner(), start, section, centre, halfWidth);
}

// Must be called before GetReferenceSurfaces, which empties the entry list this reads. Once there
// are entries it returns true, even when no triangle is found and the grid origin at height 0
// stands in.
bool CZJWNavigationEngine::GetReferencePoint(C3DCoord& point) {
  if (!m_bLoaded || m_index.m_vecEntries.empty()) return false;
  uint16_t surface = 0;
  // The first plain surface or pair decides; offset entries are passed over. For a pair of 5 and
  // 6, m_bSideSlope picks 6 and otherwise 5.
  for (const CReferenceSurfaceEntry& entry : m_index.m_vecEntries) {
    if (entry.m_nType == eDesignReferenceSurface) {
      surface = entry.m_nSurface;
      break;
    }
    if (entry.m_nType == ePagedReferenceSurfacePair) {
      surface = m_bSideSlope ? entry.m_nSideSlopeSurface : entry.m_nAlternateSurface;
      break;
    }
  }
  if (!m_pScheme || !m_pScheme->GetTrainingStartPosition(surface, point))
    point = {double(m_index.m_nOriginEasting), double(m_index.m_nOriginNorthing), 0};
  return true;
}

int CZJWNavigationEngine::GetDesignPlaneNormal(const C3DCoord& first, CDesignLocationHandle* firstHandle,
                                               const C3DCoord* extra,
                                               std::shared_ptr<CDesignLocationHandle> extraHandle,
                                               const C3DCoord& second, CDesignLocationHandle* secondHandle,
                                               const C3DCoord& third, CDesignLocationHandle* thirdHandle,
                                               C3DCoord& normal, C3DCoord& reference) {
  const C3DCoord* points[4] = {&first, &second, &third, extra};
  bool withoutModel = false;
  // All points are checked before deciding, so a page that is not loaded (3) outranks one without
  // a model (0). In both cases normal and reference are left alone. The extra point is optional
  // and may be null.
  for (const C3DCoord* p : points) {
    if (p == nullptr) continue;
    CPagedTINModel* model = nullptr;
    const int found = FindPage(p->x, p->y, &model);
    if (found == 2) return 3;
    if (found == 1) withoutModel = true;
  }
  if (withoutModel) return 0;
  return CNavigationEngine::GetDesignPlaneNormal(first, firstHandle, extra, std::move(extraHandle), second,
                                                 secondHandle, third, thirdHandle, normal, reference);
}

// Hands the entries over rather than copying them, so a second call adds nothing.
void CZJWNavigationEngine::GetReferenceSurfaces(std::vector<CReferenceSurfaceEntry>& entries) {
  for (CReferenceSurfaceEntry& entry : m_index.m_vecEntries) entries.push_back(std::move(entry));
  m_index.m_vecEntries.clear();
}

void CZJWNavigationEngine::OnPagedEntry(std::shared_ptr<const CPagedEntry> entry) {
  if (!entry) return;
  // Entries can still arrive from a scheme that is no longer in use. Their keys could match pages
  // of this design, so the scheme id is compared before anything is stored or removed.
  if (!m_pScheme || entry->m_nSchemeId != m_pScheme->GetId()) {
    WriteTraceIfEnabled(Trace(eTraceInfo),
                        "NavigationEngine: Page \"%s\" discarded because it comes from a different design",
                        entry->m_strName.c_str());
    return;
  }
  switch (entry->m_eAction) {
    case ePagedEntryLoad:
      if (auto page = std::dynamic_pointer_cast<const CZJWPagedEntry>(entry)) LoadPageEntry(page);
      break;
    case ePagedEntryUnload: UnloadPageEntry(entry->m_key); break;
    case ePagedEntryUnloadAll:
      // Handles go first: once the tiles are released, their triangles must not be reached through
      // a handle.
      ForEachHandle([](CTINDesignLocationHandle& handle) { handle.Reset(); });
      for (auto& [key, page] : m_mapPages)
        if (page->m_pModel) ReleaseTile(*page->m_pModel);
      m_mapPages.clear();
      break;
  }
}

void CZJWNavigationEngine::LoadPageEntry(const std::shared_ptr<const CZJWPagedEntry>& entry) {
  // Set even for a page without a model or one already held, so the queries follow the surface of
  // the latest load.
  m_nCurrentSurface = entry->m_key.id;
  CPageKey key = entry->m_key;
  key.priority = 0;
  if (m_mapPages.count(key) != 0) {
    WriteTraceIfEnabled(Trace(eTraceFatal), "ZJW page %s already loaded!", entry->m_strName.c_str());
    return;
  }
  if (CPagedTINModel* model = entry->m_pModel.get()) {
    // Stitching takes the neighbours by side: 0 west, 1 south, 2 east, 3 north.
    const auto at = [this, &key](int dc, int dr) -> CPagedTINModel* {
      // Computed as int and narrowed, then compared: east of column 32767 the sum is 32768 but the
      // narrowed value is -32768, so that side has no neighbour instead of one from the far end of
      // the grid.
      CPageKey other = key;
      other.x = static_cast<int16_t>(key.x + dc);
      other.y = static_cast<int16_t>(key.y + dr);
      if (other.x != key.x + dc || other.y != key.y + dr) return nullptr;  // beyond the 16-bit grid
      const auto it = m_mapPages.find(other);
      return it == m_mapPages.end() ? nullptr : it->second->m_pModel.get();
    };
    CPagedTINModel* const neighbours[CPagedTINModel::kSideCount] = {at(-1, 0), at(0, -1), at(1, 0), at(0, 1)};
    // The result is 0 when all sides match, otherwise the side number plus one: 3 is logged as
    // boundary 2, the east side. A mismatch is only reported and the page is still kept.
    if (const int mismatch = StitchNeighbours(*model, neighbours); mismatch != 0)
      WriteTraceIfEnabled(Trace(eTraceError),
                          "Failed to link square (SL%s) into the TIN model. (boundary %d didn't match)",
                          entry->m_strName.c_str(), mismatch - 1);
  }
  // Pages without a model are filed as well, which lets FindPage tell an empty page from one that
  // has not arrived.
  m_mapPages.emplace(key, entry);
  if (m_bVerbosePagingLogging)
    WriteTraceIfEnabled(Trace(eTraceInfo), "SL%s %dms(%d,%dms,%dms)", entry->m_strName.c_str(),
                        static_cast<int>(GetCurrentTickCount() - entry->m_dwCreated),
                        entry->m_pModel ? static_cast<int>(entry->m_pModel->GetTriangleCount()) : 0,
                        static_cast<int>(entry->m_dwOpenTime), static_cast<int>(entry->m_dwReadTime));
}

void CZJWNavigationEngine::UnloadPageEntry(const CPageKey& entryKey) {
  CPageKey key = entryKey;
  key.priority = 0;
  const auto it = m_mapPages.find(key);
  if (it == m_mapPages.end()) return;
  // This copy keeps the page alive after the erase, for the departing pointer and for the trace at
  // the end.
  const std::shared_ptr<const CZJWPagedEntry> page = it->second;
  if (CPagedTINModel* departing = page->m_pModel.get()) {
    // Links from other tiles are cut before the triangles are released, or a later walk could step
    // into the departed tile. All pages are visited, not just the four neighbours.
    for (auto& [otherKey, other] : m_mapPages)
      if (other != page && other->m_pModel) ForgetTile(*other->m_pModel, *departing);
    // Only handles standing in the departing tile lose their place. The owner is read through the
    // triangle itself, so this has to come before ReleaseTile.
    ForEachHandle([departing](CTINDesignLocationHandle& handle) {
      if (handle.m_pCurrent != nullptr && handle.m_pCurrent->GetOwner() == departing) handle.Reset();
    });
    ReleaseTile(*departing);
  }
  m_mapPages.erase(it);
  if (m_bVerbosePagingLogging)
    WriteTraceIfEnabled(Trace(eTraceInfo), "SU%s in %dms", page->m_strName.c_str(),
                        static_cast<int>(GetCurrentTickCount() - page->m_dwCreated));
}
